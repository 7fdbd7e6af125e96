// The file layout: what the writer puts where, and damaged files refused without reading past
// their end.
#include <functional>

#include "resource_fixture.h"

namespace {

// Checks the resource file format at the level of single bytes. Sample writes a file through the
// ordinary calls and returns its raw contents; the tests then read fields at known offsets, or
// overwrite them, save the result under another name and open it. Fields are big-endian. Offsets
// stored in the map header count from the start of the map, a reference list's offset counts from
// the type list, and a resource's offset counts from the start of the data area.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

class ResourceFormatTest : public ResourceTest {
 protected:
  // Two types; 'TEXT' 5 named "Five".
  std::vector<uint8_t> Sample() {
    ResourceFileRef f = NewFile("sample.rsrc");
    Add(FourCC("TEXT"), 5, "hello", "Five");
    Add(FourCC("TEXT"), 6, "world");
    Add(FourCC("PICT"), 1, "pict");
    // Just one resource gets an attribute, so the layout test can tell a set attribute byte from a
    // clear one.
    SetResourceAttributes(FindResourceByIdCurrentFile(FourCC("TEXT"), 6), kResPreload);
    // Closing puts the pending resources on disk, so the bytes can be read back only after it.
    CloseResourceFile(f);
    return ReadAll(Path("sample.rsrc"));
  }
};

TEST_F(ResourceFormatTest, WriterLaysOutHeaderDataAndMapBigEndian) {
  std::vector<uint8_t> b = Sample();
  uint32_t data = Get32(b, 0), map = Get32(b, 4), dataLength = Get32(b, 8), mapLength = Get32(b, 12);
  EXPECT_EQ(data, 256u);
  // Each resource is stored as a 4-byte length and its data: 12 bytes of lengths and 14 of data
  // make 26, which puts the map at 256 + 26 = 282.
  EXPECT_EQ(dataLength, 3u * 4 + 5 + 5 + 4);
  EXPECT_EQ(map, data + dataLength);
  EXPECT_EQ(map + mapLength, b.size());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b[map + i], b[i]) << "header copy byte " << i;
  // First resource: length then bytes.
  EXPECT_EQ(Get32(b, data), 5u);
  EXPECT_EQ(std::string(b.begin() + data + 4, b.begin() + data + 9), "hello");

  size_t typeList = map + Get16(b, map + 24);
  size_t names = map + Get16(b, map + 26);
  EXPECT_EQ(Get16(b, map + 24), 28);
  EXPECT_EQ(Get16(b, typeList), 1);  // two types, stored less one
  EXPECT_EQ(Get32(b, typeList + 2), FourCC("TEXT"));
  EXPECT_EQ(Get16(b, typeList + 6), 1);  // two resources
  // A reference entry takes 12 bytes: number, name offset, one attribute byte and a 24-bit data
  // offset come first. The second 'TEXT' entry therefore begins at refs + 12.
  size_t refs = typeList + Get16(b, typeList + 8);
  EXPECT_EQ(Get16(b, refs), 5);
  EXPECT_EQ(Get16(b, refs + 2), 0);  // first name
  EXPECT_EQ(b[refs + 4], 0);
  EXPECT_EQ((b[refs + 5] << 16) | (b[refs + 6] << 8) | b[refs + 7], 0);
  EXPECT_EQ(Get16(b, refs + 12), 6);
  EXPECT_EQ(Get16(b, refs + 14), 0xFFFF);  // no name
  EXPECT_EQ(b[refs + 16], kResPreload);
  // "hello" takes 4 + 5 bytes, so the next resource starts 9 bytes into the data area.
  EXPECT_EQ((b[refs + 17] << 16) | (b[refs + 18] << 8) | b[refs + 19], 9);
  EXPECT_EQ(b[names], 4);
  EXPECT_EQ(std::string(b.begin() + names + 1, b.begin() + names + 5), "Five");
}

TEST_F(ResourceFormatTest, EmptyFileHasAnEmptyTypeList) {
  ASSERT_EQ(CreateResourceFileAtPath(Path("e.rsrc").c_str()), kNoErr);
  std::vector<uint8_t> b = ReadAll(Path("e.rsrc"));
  // With no resources the map is its 28-byte header and the 2-byte type count, directly after the
  // 256 bytes in front.
  ASSERT_EQ(b.size(), 256u + 30);
  EXPECT_EQ(Get32(b, 4), 256u);
  EXPECT_EQ(Get32(b, 12), 30u);
  // The count is stored less one, so zero types wraps to 0xFFFF.
  EXPECT_EQ(Get16(b, 256 + 28), 0xFFFF);
  ResourceFileRef f = OpenResourceFileAtPath(Path("e.rsrc").c_str(), kResPermRead);
  ASSERT_GT(f, 0);
  EXPECT_EQ(CountResourceTypesCurrentFile(), 0);
}

TEST_F(ResourceFormatTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = Sample();
  // These offsets come from the intact file and are captured by value, so they still point at the
  // right fields whatever a case has altered.
  const size_t map = Get32(good, 4);
  const size_t typeList = map + 28;
  const size_t refs = typeList + Get16(good, typeList + 8);
  // Each case breaks one thing. The last one stores a length of 0xFFFFFFFC: adding the 4 bytes of
  // the length field gives 0 in 32 bits, so a bounds check done with such a sum would let it
  // through.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"shorter than the header", [](auto& b) { b.resize(10); }},
      {"map cut short", [](auto& b) { b.resize(b.size() - 3); }},
      {"data cut short", [](auto& b) { b.resize(260); }},
      {"data offset past the end", [](auto& b) { Put32(b, 0, 0x7FFFFFF0); }},
      {"data length past the end", [](auto& b) { Put32(b, 8, 0xFFFFFFFF); }},
      {"map offset past the end", [](auto& b) { Put32(b, 4, uint32_t(b.size())); }},
      {"map length past the end", [](auto& b) { Put32(b, 12, Get32(b, 12) + 1); }},
      {"map too short for its header", [](auto& b) { Put32(b, 12, 20); }},
      {"map larger than any map can be",
       [](auto& b) {
         // The file is grown so that the map still ends inside it: 0x80 + 0x1000001 = 0x1000081,
         // below 0x1000100. It cannot be refused for running past the end.
         b.resize(0x1000100);
         Put32(b, 4, 0x80);
         Put32(b, 12, 0x1000001);
       }},
      {"type list offset past the map", [=](auto& b) { Put16(b, map + 24, 0xFFF0); }},
      {"type list inside the map header", [=](auto& b) { Put16(b, map + 24, 4); }},
      {"name list offset past the map", [=](auto& b) { Put16(b, map + 26, 0xFFF0); }},
      {"too many types", [=](auto& b) { Put16(b, typeList, 0x7FFF); }},
      {"too many resources of a type", [=](auto& b) { Put16(b, typeList + 6, 0x4000); }},
      {"reference list past the map", [=](auto& b) { Put16(b, typeList + 8, 0xFF00); }},
      {"name offset past the map", [=](auto& b) { Put16(b, refs + 2, 0x0100); }},
      {"name length past the map", [=](auto& b) { b[map + Get16(b, map + 26)] = 200; }},
      {"data entry past the data area", [=](auto& b) { b[refs + 5] = 0x7F; }},
      {"resource length past the data area", [](auto& b) { Put32(b, 256, 0x00FFFFFF); }},
      {"resource length wrapping around", [](auto& b) { Put32(b, 256, 0xFFFFFFFC); }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps the damage from adding up.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    std::string path = Path("damaged.rsrc");
    WriteAll(path, bytes);
    // Opened for writing on purpose: a refused open has to leave the bytes alone even when it
    // would be allowed to change them.
    EXPECT_EQ(OpenResourceFileAtPath(path.c_str(), kResPermReadWrite), -1) << c.what;
    EXPECT_EQ(LastResourceError(), kErrNoResource) << c.what;
    EXPECT_EQ(ReadAll(path), bytes) << c.what << ": the file was changed";
  }
  // The undamaged sample still opens.
  WriteAll(Path("good.rsrc"), good);
  EXPECT_GT(OpenResourceFileAtPath(Path("good.rsrc").c_str(), kResPermRead), 0);
}

TEST_F(ResourceFormatTest, TypeListedTwiceIsReadAsOne) {
  // A file whose type list names 'TEXT' twice, as other writers may leave it.
  std::vector<uint8_t> b = Sample();
  size_t map = Get32(b, 4);
  size_t typeList = map + 28;
  // Type entries are 8 bytes after the 2-byte count, so the second starts at typeList + 10. Its
  // count and list offset stay as they were, which turns 'PICT' 1 into 'TEXT' 1 and gives 2 + 1 =
  // 3 resources of one type.
  Put32(b, typeList + 10, FourCC("TEXT"));  // the 'PICT' entry becomes a second 'TEXT'
  WriteAll(Path("twice.rsrc"), b);
  ASSERT_GT(OpenResourceFileAtPath(Path("twice.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(CountResourceTypesCurrentFile(), 1);
  EXPECT_EQ(CountResourcesCurrentFile(FourCC("TEXT")), 3);
  EXPECT_EQ(DataOf(FourCC("TEXT"), 1), "pict");
}

}  // namespace
