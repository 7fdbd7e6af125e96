// Typed loaders and resource-number maps.
#include "resource_fixture.h"

namespace {

// Tests reading of string lists, single typed resources and number maps, including contents whose
// count promises more than they hold. The helpers build such contents: integers go low byte first,
// strings follow a length byte, and a map entry is 8 bytes of type, local number and installed
// number. FindResourceMapEntry searches a block it is given, while MappedIdFromNamedMap first has
// to find the map by its resource name in the open files.
std::string Native16(int16_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Native32(uint32_t v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                     char((v >> 24) & 0xFF)};
}
std::string Pascal(const std::string& s) { return char(s.size()) + s; }
// The array reference accepts just a four-character literal with its terminator, so an entry
// cannot get a type of the wrong length.
std::string MapEntry(const char (&type)[5], int16_t local, int16_t installed) {
  return Native32(FourCC(type)) + Native16(local) + Native16(installed);
}

TEST_F(ResourceTest, StringListItemsAreReadByIndexFromOne) {
  NewFile("s.rsrc");
  Add(FourCC("STR#"), 200, Native16(3) + Pascal("one") + Pascal("") + Pascal("three"));
  // Says four items, holds two and the start of a third.
  Add(FourCC("STR#"), 201, Native16(4) + Pascal("a") + Pascal("b") + "\x09" "cut");
  Add(FourCC("STR "), 7, Pascal("single"));
  Add(FourCC("TEXT"), 7, "plain text");
  Add(FourCC("PICT"), 7, "picture");

  // The third item of list 201 claims 9 bytes where 3 follow, so it reads as empty, while item 2
  // before it is still found. An index of zero, below zero or past the count, and a missing list,
  // also give an empty string.
  struct Case {
    int16_t list, index;
    const char* expected;
  } cases[] = {{200, 1, "one"}, {200, 2, ""},  {200, 3, "three"}, {200, 4, ""},  {200, 0, ""},
               {200, -1, ""},   {201, 2, "b"}, {201, 3, ""},      {201, 4, ""},  {999, 1, ""}};
  for (const auto& c : cases) {
    // The buffer starts as a valid 9-character string, so a call that wrote nothing would not pass
    // for an empty result.
    uint8_t out[256] = {9, 'g', 'a', 'r', 'b', 'a', 'g', 'e', '!', '!'};
    GetStringFromList(out, c.list, c.index);
    EXPECT_EQ(FromPascal(out), c.expected) << c.list << " item " << c.index;
  }
  uint8_t out[256];
  GetStringFromList(out, 999, 1);
  EXPECT_EQ(LastResourceError(), kErrNoResource);

  EXPECT_EQ(BytesOf(LoadStringResource(7)), Pascal("single"));
  EXPECT_EQ(BytesOf(LoadTextResource(7)), "plain text");
  EXPECT_EQ(BytesOf(LoadPictureResource(7)), "picture");
  EXPECT_EQ(LoadTextResource(8), 0u);
  EXPECT_EQ(LastResourceError(), kErrNoResource);
  // Loaders hand over the data even with automatic loading off.
  ReleaseResourceMemory(LoadTextResource(7));
  // The release just before leaves no loaded data, so the loader itself has to bring it back. The
  // setting lasts beyond one call and is restored before the result is checked.
  SetResourceAutoLoad(false);
  BlockHandle h = LoadTextResource(7);
  SetResourceAutoLoad(true);
  EXPECT_EQ(BytesOf(h), "plain text");
}

TEST_F(ResourceTest, MapGivesTheFirstEntryWithTypeAndLocalNumber) {
  // 'STR#' 2 appears twice and the earlier entry wins, giving 15002 and not 16002. Local number 1
  // appears under two types, so matching the number alone would not do.
  std::string entries = MapEntry("STR#", 1, 15001) + MapEntry("CURS", 1, 15100) +
                        MapEntry("STR#", 2, 15002) + MapEntry("STR#", 2, 16002);
  BlockHandle map = BlockOf(Native16(4) + entries);
  struct Case {
    const char* type;
    int16_t local;
    bool found;
    int16_t installed;
  } cases[] = {
      {"STR#", 1, true, 15001}, {"CURS", 1, true, 15100}, {"STR#", 2, true, 15002},
      {"STR#", 3, false, 0},    {"PICT", 1, false, 0},    {"CURS", 2, false, 0},
  };
  for (const auto& c : cases) {
    char type[5] = {c.type[0], c.type[1], c.type[2], c.type[3], 0};
    // The first character goes into the top byte: 'STR#' becomes 0x53545223.
    FourCharCode code = (uint32_t(uint8_t(type[0])) << 24) | (uint32_t(uint8_t(type[1])) << 16) |
                        (uint32_t(uint8_t(type[2])) << 8) | uint8_t(type[3]);
    int16_t installed = 0;
    EXPECT_EQ(FindResourceMapEntry(map, code, c.local, &installed), c.found) << c.type << c.local;
    EXPECT_EQ(installed, c.installed) << c.type << c.local;
  }
  // A count larger than the entries held reads only what is there.
  BlockHandle shortMap = BlockOf(Native16(100) + MapEntry("STR#", 1, 5) + "\x01\x02");
  // The block holds one whole entry and two stray bytes, too few for another 8-byte entry, so the
  // search for local number 2 has to end there despite the count of 100.
  int16_t installed = 0;
  EXPECT_TRUE(FindResourceMapEntry(shortMap, FourCC("STR#"), 1, &installed));
  EXPECT_FALSE(FindResourceMapEntry(shortMap, FourCC("STR#"), 2, &installed));
  // The count is signed: -1 means no entries, even though one follows.
  BlockHandle negative = BlockOf(Native16(-1) + MapEntry("STR#", 1, 5));
  EXPECT_FALSE(FindResourceMapEntry(negative, FourCC("STR#"), 1, &installed));
  EXPECT_FALSE(FindResourceMapEntry(0, FourCC("STR#"), 1, &installed));
  // These blocks never became resources, so the test still owns them.
  FreeRelocatableBlock(map);
  FreeRelocatableBlock(shortMap);
  FreeRelocatableBlock(negative);
}

TEST_F(ResourceTest, NamedMapIsFoundInAnyOpenFile) {
  const std::string name = "Gridmere\xAA map";
  NewFile("lower.rsrc");
  Add(FourCC("XRMP"), 300, Native16(1) + MapEntry("CURS", 1, 17001), name.c_str());
  // This file becomes current, so the wanted map lies below it in the chain. Its own map has the
  // same type and local number but gives 99, which would show up if the name were ignored.
  NewFile("upper.rsrc");
  Add(FourCC("XRMP"), 301, Native16(1) + MapEntry("CURS", 1, 99), "Another map");
  EXPECT_EQ(MappedIdFromNamedMap(PStr(name), FourCC("CURS"), 1), 17001);
  // A number the map lacks and a map that does not exist both give 0.
  EXPECT_EQ(MappedIdFromNamedMap(PStr(name), FourCC("CURS"), 2), 0);
  EXPECT_EQ(MappedIdFromNamedMap(PStr("Missing"), FourCC("CURS"), 1), 0);
}

}  // namespace
