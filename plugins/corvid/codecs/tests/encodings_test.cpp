/*
 * Runs the numbered encodings through the shared calls FindEncoding, EncodeData and DecodeData,
 * and checks the file name helpers beside them. Numbers 1 to 8 are known, and the loops over that
 * range hold each one to the same rules. A round trip encodes into one sink for data and one for a
 * header, then decodes from sources over both. Most formats leave the header sink empty, and
 * AppleDouble is refused when no header is passed.
 */
#include "plugins/corvid/codecs/encodings.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

// The length must be the size of the data encoded with it, as it becomes dataLength. Both dates
// lie above 2147483647, so they survive only as unsigned 32-bit values.
CodecFileInfo Info(size_t length) {
  CodecFileInfo info;
  info.name = "photo.jpg";
  info.type = FourCC("JPEG");
  info.creator = FourCC("JVWR");
  info.creationDate = 3200000000u;
  info.modificationDate = 3200000100u;
  info.dataLength = length;
  return info;
}

TEST(Encodings, Table) {
  for (int16_t n = 1; n <= 8; ++n) {
    ASSERT_NE(nullptr, FindEncoding(n)) << n;
    EXPECT_EQ(n, FindEncoding(n)->number);
    // Base64 is the one encoding that keeps no name, which is why the round trip below expects an
    // empty name for it.
    EXPECT_EQ(n != kEncodingBase64, FindEncoding(n)->recordsName) << n;
  }
  for (int16_t n : {0, 9, -1}) EXPECT_EQ(nullptr, FindEncoding(n));
  // The range runs one past each end, so unknown numbers must answer false here too.
  for (int16_t n = -1; n <= 9; ++n) {
    EXPECT_EQ(n == 1 || n == 2 || n == 7 || n == 8, IsFileCommandEncoding(n)) << n;
  }
}

TEST(Encodings, EveryEncodingRoundTrips) {
  std::string data = test::RandomBytes(3000, 11);
  for (int16_t n = 1; n <= 8; ++n) {
    MemorySource in(data.data(), data.size());
    VectorSink encoded, header;
    ASSERT_EQ(0, EncodeData(n, Info(data.size()), in, encoded, &header)) << n;
    // A header sink is passed for every number, so this also catches an encoding that writes a
    // header it does not declare.
    EXPECT_EQ(FindEncoding(n)->usesHeaderFile, !header.bytes.empty()) << n;

    MemorySource encodedIn(encoded.bytes.data(), encoded.bytes.size());
    MemorySource headerIn(header.bytes.data(), header.bytes.size());
    VectorSink decoded;
    CodecFileInfo info;
    ASSERT_EQ(0, DecodeData(n, encodedIn, decoded, &headerIn, &info)) << n;
    EXPECT_EQ(data, test::Str(decoded)) << n;
    EXPECT_EQ(n == kEncodingBase64 ? "" : "photo.jpg", info.name) << n;
    if (n != kEncodingBase64) {
      EXPECT_TRUE(info.hasTypeAndCreator) << n;
      EXPECT_EQ(FourCC("JPEG"), info.type) << n;
    }
  }
}

TEST(Encodings, ChainedEncodingsAreBase64OfTheContainer) {
  std::string data = "plain data";
  MemorySource in1(data.data(), data.size()), in2(data.data(), data.size());
  VectorSink single, chained, unused;
  ASSERT_EQ(0, EncodeData(kEncodingAppleSingle, Info(data.size()), in1, single, nullptr));
  ASSERT_EQ(0, EncodeData(kEncodingAppleSingleBase64, Info(data.size()), in2, chained, &unused));
  VectorSink expected;
  ASSERT_EQ(0, Base64Encode(0, single.bytes.data(), single.bytes.size(), nullptr, expected));
  EXPECT_EQ(expected.bytes, chained.bytes);

  // AppleDouble: the data unchanged, the header alone in its own sink.
  MemorySource in3(data.data(), data.size());
  VectorSink out, header;
  ASSERT_EQ(0, EncodeData(kEncodingAppleDouble, Info(data.size()), in3, out, &header));
  EXPECT_EQ(data, test::Str(out));
  EXPECT_EQ(kAppleDoubleMagic, uint32_t(header.bytes[0] | header.bytes[1] << 8 | header.bytes[2] << 16));
}

TEST(Encodings, WriteFailuresAreReported) {
  std::string data = test::RandomBytes(100000, 12);
  for (int16_t n = 1; n <= 8; ++n) {
    MemorySource in(data.data(), data.size());
    VectorSink encoded, header;
    ASSERT_EQ(0, EncodeData(n, Info(data.size()), in, encoded, &header));

    MemorySource again(data.data(), data.size());
    // 100000 bytes of input are far more than the 1000 given to the failing sinks, so the error
    // comes up with most of the data still to write.
    test::FailingSink failing(1000), failingHeader(1000);
    EXPECT_EQ(StatusStreamError, EncodeData(n, Info(data.size()), again, failing, &failingHeader)) << n;

    MemorySource encodedIn(encoded.bytes.data(), encoded.bytes.size());
    MemorySource headerIn(header.bytes.data(), header.bytes.size());
    test::FailingSink decodedOut(1000);
    // The input was encoded without error above, so the failure can only come from the output
    // sink. The file information may be null.
    EXPECT_EQ(StatusStreamError, DecodeData(n, encodedIn, decodedOut, &headerIn, nullptr)) << n;
  }
}

TEST(Encodings, UnknownNumbersDoNothing) {
  std::string data = "x";
  MemorySource in(data.data(), data.size());
  VectorSink out;
  // An unknown number returns 0 with nothing written, so 0 alone does not prove that a conversion
  // took place. FindEncoding tells the two apart.
  EXPECT_EQ(0, EncodeData(9, Info(1), in, out, nullptr));
  EXPECT_EQ(0, DecodeData(0, in, out, nullptr, nullptr));
  EXPECT_TRUE(out.bytes.empty());
}

TEST(Encodings, AppleDoubleNeedsItsHeader) {
  std::string data = "x";
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(StatusStreamNotOpened, EncodeData(kEncodingAppleDouble, Info(1), in, out, nullptr));
  EXPECT_EQ(StatusStreamNotOpened, DecodeData(kEncodingAppleDoubleBase64, in, out, nullptr, nullptr));
  // The missing header is noticed before any data goes out, in both directions.
  EXPECT_TRUE(out.bytes.empty());
}

TEST(Encodings, AppleDoubleHeaderName) {
  EXPECT_EQ("%notes.txt", AppleDoubleHeaderName("notes.txt"));
  // 70 letters are cut to 62, so that with the percent sign the name has 63 characters.
  EXPECT_EQ("%" + std::string(62, 'n'), AppleDoubleHeaderName(std::string(70, 'n')));
}

// The expected names can be worked out in three steps: separators and NUL become underscores, then
// the second dot of a pair, then a leading dot. "../../x" gives ".._.._x", then ".__.__x", then
// "___.__x".
TEST(SafeDecodedName, Cases) {
  const struct { std::string in, out; } cases[] = {
      {"report.txt", "report.txt"},
      {"", ""},
      {"a/b", "a_b"},
      {"a\\b", "a_b"},
      {"disk:folder:file", "disk_folder_file"},
      {std::string("a\0b", 3), "a_b"},
      {"..", "__"},
      {"...", "__."},
      {"a..b", "a._b"},
      {".profile", "_profile"},
      {"../../x", "___.__x"},
      {"C:\\Windows\\x.dll", "C__Windows_x.dll"},
  };
  for (const auto& c : cases) {
    std::string safe = SafeDecodedName(c.in);
    EXPECT_EQ(c.out, safe) << c.in;
    EXPECT_EQ(safe, SafeDecodedName(safe)) << "applying it twice changes nothing";
  }
}

}  // namespace
}  // namespace corvid
