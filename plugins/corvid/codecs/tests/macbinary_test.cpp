/*
 * Checks the MacBinary II encoder and decoder on files held in strings. Encode and Decode wrap the
 * two calls, and Get and Set read and change header fields by offset. A file is a 128-byte header,
 * the data, and zeros up to the next multiple of 128. The header carries a CRC, so a test that
 * changes a field must call Reseal afterwards if it wants to reach the checks behind the CRC.
 */
#include "plugins/corvid/codecs/macbinary.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

// The values are picked to show mistakes in the layout: the flags differ in their two bytes, which
// are stored apart, one icon position is negative, and the dates need all 32 bits unsigned.
CodecFileInfo Info(size_t length) {
  CodecFileInfo info;
  info.name = "notes.txt";
  info.type = FourCC("TEXT");
  info.creator = FourCC("ttxt");
  info.finderFlags = 0xC1A5;
  info.iconVertical = 40;
  info.iconHorizontal = -3;
  info.folderId = 7;
  info.creationDate = 3000000000u;
  info.modificationDate = 3100000000u;
  info.dataLength = length;
  return info;
}

std::string Encode(const CodecFileInfo& info, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(0, MacBinaryEncode(info, in, out));
  return test::Str(out);
}

// Hands back whatever was written before a failure, which the tests for refused and cut files rely
// on. The info may be left out.
int16_t Decode(const std::string& file, std::string* data, CodecFileInfo* info = nullptr) {
  MemorySource in(file.data(), file.size());
  VectorSink out;
  int16_t status = MacBinaryDecode(in, out, info);
  *data = test::Str(out);
  return status;
}

// Reads big-endian, up to four bytes. The cast keeps bytes above 127 from being sign-extended into
// the bits already gathered. The string must reach past the last byte read, as no bounds are
// checked.
uint32_t Get(const std::string& s, size_t offset, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | uint8_t(s[offset + i]);
  return v;
}

// The counterpart of Get: it fills from the last byte back, so the value 0x1234 at offset 124 puts
// 0x12 at 124 and 0x34 at 125.
void Set(std::string& s, size_t offset, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) s[offset + i] = char(value);
}

// Has to come after the last change to the header, because the CRC is worked out from the bytes as
// they stand. The CRC's own two bytes at 124 are not part of its range.
void Reseal(std::string& file) {
  Set(file, 124, MacBinaryHeaderCrc(reinterpret_cast<const uint8_t*>(file.data())), 2);
}

TEST(MacBinary, HeaderFields) {
  std::string file = Encode(Info(300), std::string(300, 'd'));
  ASSERT_EQ(512u, file.size());  // 128 + 300 + 84 of padding
  // The flags 0xC1A5 appear as 0xC1 at offset 73 and 0xA5 at 101, and the icon position -3 as
  // 0xFFFD at 77.
  const struct { size_t offset; int bytes; uint32_t value; } fields[] = {
      {0, 1, 0}, {1, 1, 9}, {65, 4, FourCC("TEXT")}, {69, 4, FourCC("ttxt")}, {73, 1, 0xC1},
      {74, 1, 0}, {75, 2, 40}, {77, 2, 0xFFFD}, {79, 2, 7}, {81, 1, 0}, {82, 1, 0},
      {83, 4, 300}, {87, 4, 0}, {91, 4, 3000000000u}, {95, 4, 3100000000u}, {99, 2, 0},
      {101, 1, 0xA5}, {116, 4, 0}, {120, 2, 0}, {122, 1, 129}, {123, 1, 129}, {126, 2, 0},
  };
  for (const auto& f : fields) EXPECT_EQ(f.value, Get(file, f.offset, f.bytes)) << f.offset;
  EXPECT_EQ("notes.txt", file.substr(2, 9));
  // The name field has 63 bytes from offset 2. Nine are used, so the 54 from offset 11 must be
  // zero.
  EXPECT_EQ(std::string(63 - 9, '\0'), file.substr(11, 54));
  EXPECT_EQ(MacBinaryHeaderCrc(reinterpret_cast<const uint8_t*>(file.data())), Get(file, 124, 2));
  EXPECT_EQ(std::string(84, '\0'), file.substr(428));
}

TEST(MacBinary, PaddingToBlocks) {
  // Data that already fills whole blocks gets no padding: 128 + 256 = 384. An empty file is the
  // header alone, and a single byte takes a full block.
  EXPECT_EQ(384u, Encode(Info(256), std::string(256, 'x')).size());
  EXPECT_EQ(128u, Encode(Info(0), "").size());
  EXPECT_EQ(256u, Encode(Info(1), "x").size());
}

TEST(MacBinary, RoundTrip) {
  std::string data = test::RandomBytes(5000, 4);
  std::string back;
  CodecFileInfo info;
  ASSERT_EQ(0, Decode(Encode(Info(data.size()), data), &back, &info));
  EXPECT_EQ(data, back);
  EXPECT_EQ("notes.txt", info.name);
  EXPECT_EQ(FourCC("TEXT"), info.type);
  EXPECT_EQ(FourCC("ttxt"), info.creator);
  // The header holds both bytes of 0xC1A5, but decoding gives back only the low one.
  EXPECT_EQ(0x00A5, info.finderFlags);
  EXPECT_EQ(3000000000u, info.creationDate);
  EXPECT_EQ(3100000000u, info.modificationDate);
  EXPECT_TRUE(info.hasTypeAndCreator && info.hasFinderFlags && info.hasDates);
}

TEST(MacBinary, EveryDecodeChecksTheCrc) {
  std::string file = Encode(Info(10), "0123456789");
  std::string bad = file;
  bad[100] ^= 1;  // inside the CRC's range
  std::string back;
  // Good and bad files take turns, so a result remembered from an earlier call would show up as a
  // wrong status.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(0, Decode(file, &back));
    EXPECT_EQ(StatusMacBinaryBadCrc, Decode(bad, &back));
  }
}

TEST(MacBinary, HeaderChecks) {
  std::string good = Encode(Info(10), "0123456789");
  // A resealed case has a matching CRC, so only the field itself can be the reason for refusal.
  // Name length 40 fits the field, but it takes in the zeros after the nine letters of the name
  // and is refused.
  const struct { const char* what; size_t offset; int bytes; uint32_t value; bool reseal; int16_t status; } cases[] = {
      {"MacBinary I (no CRC)", 124, 2, 0, false, StatusMacBinaryBadCrc},
      {"name length 40", 1, 1, 40, true, StatusMacBinaryBadHeader},
      {"name length 0", 1, 1, 0, true, StatusMacBinaryBadHeader},
      {"byte 74 set", 74, 1, 1, true, StatusMacBinaryBadHeader},
      {"old version 2", 0, 1, 2, true, StatusMacBinaryBadHeader},
      // Without a matching checksum, no type or creator marks data that is no header at all.
      {"no type, not sealed", 65, 4, 0, false, StatusMacBinaryBadHeader},
      {"no creator, not sealed", 69, 4, 0, false, StatusMacBinaryBadHeader},
  };
  for (const auto& c : cases) {
    std::string file = good;
    Set(file, c.offset, c.value, c.bytes);
    if (c.reseal) Reseal(file);
    std::string back;
    EXPECT_EQ(c.status, Decode(file, &back)) << c.what;
    // A refused header means that no data has been written.
    EXPECT_TRUE(back.empty()) << c.what;
  }
}

// What we write for a file that has no type and creator decodes again.
TEST(MacBinary, FilesWithoutTypeOrCreatorDecode) {
  struct Case {
    uint32_t type, creator;
  } cases[] = {{0, 0}, {0, FourCC("ttxt")}, {FourCC("TEXT"), 0}};
  for (const Case& c : cases) {
    CodecFileInfo in = Info(5);
    in.type = c.type;
    in.creator = c.creator;
    // The encoder seals the header with a valid CRC, and that is what lets a zero type or creator
    // pass here, while the unsealed cases in HeaderChecks are refused.
    std::string file = Encode(in, "plain");
    std::string back;
    CodecFileInfo info;
    EXPECT_EQ(0, Decode(file, &back, &info)) << c.type << " " << c.creator;
    EXPECT_EQ("plain", back);
    EXPECT_EQ(c.type, info.type);
    EXPECT_EQ(c.creator, info.creator);
  }
}

TEST(MacBinary, FolderEntries) {
  std::string file = Encode(Info(0), "");
  file[0] = 1;
  Set(file, 65, FourCC("fold"), 4);
  Set(file, 69, 0xFFFFFFFF, 4);
  Reseal(file);
  // Starts at a value the check does not give here, so a kind left unset would be noticed.
  int kind = -1;
  EXPECT_EQ(0, CheckMacBinaryHeader(reinterpret_cast<const uint8_t*>(file.data()), 1, &kind, nullptr));
  EXPECT_EQ(2, kind);
  std::string back;
  // The header check accepts this entry, but the decoder refuses it, as it is not a file with
  // data.
  EXPECT_EQ(StatusMacBinaryBadHeader, Decode(file, &back));
  Set(file, 69, 0xFFFFFFFE, 4);
  // The creator lies within the CRC's range, so the header has to be sealed again before the
  // second check.
  Reseal(file);
  EXPECT_EQ(0, CheckMacBinaryHeader(reinterpret_cast<const uint8_t*>(file.data()), 1, &kind, nullptr));
  EXPECT_EQ(3, kind);
}

TEST(MacBinary, ShortInput) {
  std::string file = Encode(Info(300), std::string(300, 'd'));
  std::string back;
  // Too short for a header: no header, whatever the cause.
  for (size_t n : {size_t(0), size_t(1), size_t(100), size_t(127)})
    EXPECT_EQ(StatusMacBinaryBadHeader, Decode(file.substr(0, n), &back)) << n;
  // Cut inside the data fork: reported, with what was there already written.
  EXPECT_EQ(StatusMacBinaryBadHeader, Decode(file.substr(0, 200), &back));
  // Of the 200 bytes, 128 are header, which leaves 72 of the 300 data bytes.
  EXPECT_EQ(std::string(72, 'd'), back);
  // Padding is not required.
  EXPECT_EQ(0, Decode(file.substr(0, 428), &back));
}

TEST(MacBinary, EmptyDataForkStillGivesTheInfo) {
  std::string back;
  CodecFileInfo info;
  ASSERT_EQ(0, Decode(Encode(Info(0), ""), &back, &info));
  EXPECT_TRUE(back.empty());
  EXPECT_EQ(FourCC("TEXT"), info.type);
}

TEST(MacBinary, NameIsMadeSafe) {
  CodecFileInfo in = Info(1);
  in.name = "../x";
  std::string back;
  CodecFileInfo info;
  ASSERT_EQ(0, Decode(Encode(in, "1"), &back, &info));
  // Both dots and the slash become underscores, as SafeDecodedName would give for "../x".
  EXPECT_EQ("___x", info.name);
}

}  // namespace
}  // namespace corvid
