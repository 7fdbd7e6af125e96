/*
 * Checks the AppleSingle and AppleDouble encoder and decoder against exact byte offsets, by round
 * trips and with damaged containers. Info supplies the file record and Encode turns it into
 * container bytes; Le and SetLe then read or patch single fields at fixed offsets. The fault cases
 * start from a good container and change one thing each, so they depend on the layout that the
 * first test pins down. The last test builds its container by hand, because it needs an entry for
 * a resource fork.
 */
#include "plugins/corvid/codecs/applesingle.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

// The negative icon position and the date before 2000 exercise the sign handling of those fields.
CodecFileInfo Info(const std::string& name, size_t length) {
  CodecFileInfo info;
  info.name = name;
  info.type = FourCC("TEXT");
  info.creator = FourCC("ttxt");
  info.finderFlags = 0x0100;
  info.iconVertical = 12;
  info.iconHorizontal = -5;
  info.folderId = 3;
  // Bytes 1 to 16 make both ends of this block recognizable in the layout test.
  for (int i = 0; i < 16; ++i) info.extendedFinderInfo[i] = uint8_t(i + 1);
  info.creationDate = kSecondsAt2000 + 100;
  info.modificationDate = kSecondsAt2000 - 100;  // before 2000
  info.backupDate = 0;
  info.attributes = 0x21;
  info.dataLength = length;
  return info;
}

std::string Encode(bool single, const CodecFileInfo& info, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  // A failed expectation does not stop the test; the bytes written so far are still returned.
  EXPECT_EQ(0, AppleSingleEncode(single, info, &in, out));
  return test::Str(out);
}

// Reads a little-endian number from the highest byte down: the bytes 34 12 give 0x1234. The string
// must reach to offset + bytes.
uint32_t Le(const std::string& s, size_t offset, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[offset + i]);
  return v;
}

// The inverse of Le. It overwrites in place and never lengthens the string.
void SetLe(std::string& s, size_t offset, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i, value >>= 8) s[offset + i] = char(value);
}

TEST(AppleSingle, SingleLayoutFieldByField) {
  std::string c = Encode(true, Info("a", 10), "0123456789");
  // 26 bytes of header and five descriptors of 12 make 86; the entries add 1 + 32 + 16 + 4 + 10,
  // which gives 149.
  ASSERT_EQ(149u, c.size());
  EXPECT_EQ(kAppleSingleMagic, Le(c, 0, 4));
  // The explicit length is needed because the string starts with a zero byte, which would
  // otherwise end it.
  EXPECT_EQ(std::string("\x00\x16\x05\x00", 4), c.substr(0, 4));
  EXPECT_EQ(kAppleContainerVersion, Le(c, 4, 4));
  EXPECT_EQ(std::string(16, '\0'), c.substr(8, 16));
  EXPECT_EQ(5u, Le(c, 24, 2));
  // Entries lie back to back, each offset being the one before plus its length: 86 + 1 = 87, 87 +
  // 32 = 119, and so on. The data come last.
  const struct { uint32_t id, offset, length; } entries[] = {
      {3, 86, 1}, {9, 87, 32}, {8, 119, 16}, {10, 135, 4}, {1, 139, 10}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].id, Le(c, 26 + 12 * i, 4)) << i;
    EXPECT_EQ(entries[i].offset, Le(c, 30 + 12 * i, 4)) << i;
    EXPECT_EQ(entries[i].length, Le(c, 34 + 12 * i, 4)) << i;
  }
  EXPECT_EQ("a", c.substr(86, 1));
  // Finder information: type, creator, flags, icon position, folder, in native order.
  EXPECT_EQ(FourCC("TEXT"), Le(c, 87, 4));
  EXPECT_EQ(FourCC("ttxt"), Le(c, 91, 4));
  EXPECT_EQ(0x0100u, Le(c, 95, 2));
  EXPECT_EQ(12u, Le(c, 97, 2));
  // -5 as a 16-bit two's complement number.
  EXPECT_EQ(0xFFFBu, Le(c, 99, 2));
  EXPECT_EQ(3u, Le(c, 101, 2));
  // The extended information starts 16 bytes into the Finder entry, at 87 + 16 = 103, and ends at
  // 118.
  EXPECT_EQ(1, c[103]);
  EXPECT_EQ(16, c[118]);
  // Dates count from 2000, signed; the access date is unknown.
  EXPECT_EQ(100u, Le(c, 119, 4));
  EXPECT_EQ(uint32_t(-100), Le(c, 123, 4));
  // A backup date of 0 in the record is converted like the other dates, so it becomes the negated
  // offset, modulo 2^32.
  EXPECT_EQ(uint32_t(0 - kSecondsAt2000), Le(c, 127, 4));
  EXPECT_EQ(0x80000000u, Le(c, 131, 4));
  // The attributes are big-endian, unlike the other numbers: 0x21 stands in the last of the four
  // bytes.
  EXPECT_EQ(std::string("\0\0\0\x21", 4), c.substr(135, 4));
  EXPECT_EQ("0123456789", c.substr(139));
}

TEST(AppleSingle, DoubleHeaderLayout) {
  std::string c = Encode(false, Info("a", 10), "0123456789");
  // 26 + 4 * 12 = 74 bytes of header and descriptors, then 1 + 32 + 16 + 4 of entries. The ten
  // data bytes are not part of this file.
  ASSERT_EQ(127u, c.size());
  EXPECT_EQ(std::string("\x07\x16\x05\x00", 4), c.substr(0, 4));
  EXPECT_EQ(4u, Le(c, 24, 2));
  EXPECT_EQ(74u, Le(c, 30, 4));
  // An empty data fork makes AppleSingle write no data entry either.
  EXPECT_EQ(4u, Le(Encode(true, Info("a", 0), ""), 24, 2));
}

TEST(AppleSingle, RoundTrip) {
  std::string data = test::RandomBytes(40000, 9);
  std::string c = Encode(true, Info("report.txt", data.size()), data);
  test::ChunkedSource in(c, 777);
  VectorSink out;
  CodecFileInfo info;
  ASSERT_EQ(0, AppleSingleDecode(in, &out, &info));
  EXPECT_EQ(data, test::Str(out));
  // The length of 0 does not matter, since dataLength is not compared below.
  CodecFileInfo want = Info("report.txt", 0);
  EXPECT_EQ("report.txt", info.name);
  EXPECT_EQ(want.type, info.type);
  EXPECT_EQ(want.creator, info.creator);
  EXPECT_EQ(want.finderFlags, info.finderFlags);
  EXPECT_EQ(want.iconVertical, info.iconVertical);
  EXPECT_EQ(want.iconHorizontal, info.iconHorizontal);
  EXPECT_EQ(want.folderId, info.folderId);
  EXPECT_EQ(0, std::memcmp(want.extendedFinderInfo, info.extendedFinderInfo, 16));
  EXPECT_EQ(want.creationDate, info.creationDate);
  EXPECT_EQ(want.modificationDate, info.modificationDate);
  EXPECT_EQ(want.backupDate, info.backupDate);
  EXPECT_EQ(want.attributes, info.attributes);
  EXPECT_TRUE(info.hasTypeAndCreator && info.hasFinderLayout && info.hasExtendedFinderInfo &&
              info.hasDates && info.hasAttributes);
}

TEST(AppleSingle, ContainerInsideALargerFile) {
  std::string c = Encode(true, Info("x.bin", 3), "xyz");
  std::string message = std::string(5000, 'm') + c + "trailing text";
  FILE* f = tmpfile();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(message.size(), fwrite(message.data(), 1, message.size(), f));
  // The range starts at the container, so its entry offsets count from byte 5000. The end is cut
  // to the stream's length, and the trailing text must not show up in the output.
  StdioRangeSource in(f, 5000, UINT64_MAX);
  VectorSink out;
  CodecFileInfo info;
  ASSERT_EQ(0, AppleSingleDecode(in, &out, &info));
  EXPECT_EQ("xyz", test::Str(out));
  EXPECT_EQ("x.bin", info.name);
  fclose(f);
}

TEST(AppleSingle, Faults) {
  std::string good = Encode(true, Info("a", 10), "0123456789");
  std::string version1 = good;
  SetLe(version1, 4, 0x00010000, 4);
  std::string badMagic = good;
  SetLe(badMagic, 0, 0x00051601, 4);
  std::string dataBeyondEnd = good;
  // The data descriptor is the fifth, so its length field is 4 * 12 = 48 bytes behind the first
  // one's at 34.
  SetLe(dataBeyondEnd, 34 + 48, 1000, 4);  // data entry longer than the file
  std::string tooManyEntries = good;
  // 60 descriptors would need 26 + 720 = 746 bytes, but the container has 149.
  SetLe(tooManyEntries, 24, 60, 2);
  // Wrong header values give StatusBadAppleHeader, missing bytes StatusStreamError. The cut at 145
  // leaves 6 of the 10 data bytes, which start at 139.
  const struct { const char* what; std::string container; int16_t status; } cases[] = {
      {"version 1", version1, StatusBadAppleHeader},
      {"bad magic", badMagic, StatusBadAppleHeader},
      {"short header", good.substr(0, 20), StatusStreamError},
      {"data beyond the end", dataBeyondEnd, StatusStreamError},
      {"descriptors beyond the end", tooManyEntries, StatusStreamError},
      {"cut inside the data", good.substr(0, 145), StatusStreamError},
  };
  for (const auto& c : cases) {
    MemorySource in(c.container.data(), c.container.size());
    VectorSink out;
    EXPECT_EQ(c.status, AppleSingleDecode(in, &out, nullptr)) << c.what;
  }
}

TEST(AppleSingle, OnlyTheEntriesPresentAreReported) {
  // A container with just a name and a resource fork entry, which is skipped.
  std::string c(26 + 24, '\0');
  SetLe(c, 0, kAppleSingleMagic, 4);
  SetLe(c, 4, kAppleContainerVersion, 4);
  SetLe(c, 24, 2, 2);
  SetLe(c, 26, kAppleEntryResource, 4);
  // The two descriptors end at 26 + 24 = 50, where the three bytes "RSR" begin; the name follows
  // at 53.
  SetLe(c, 30, 50, 4);
  SetLe(c, 34, 3, 4);
  SetLe(c, 38, kAppleEntryName, 4);
  SetLe(c, 42, 53, 4);
  // Six bytes cover ".hidde"; the final "n" belongs to no entry and must not appear in the name.
  SetLe(c, 46, 6, 4);
  c += "RSR.hidden";
  MemorySource in(c.data(), c.size());
  VectorSink out;
  CodecFileInfo info;
  ASSERT_EQ(0, AppleSingleDecode(in, &out, &info));
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ("_hidde", info.name);  // made safe
  EXPECT_FALSE(info.hasTypeAndCreator || info.hasDates || info.hasAttributes);
}

}  // namespace
}  // namespace corvid
