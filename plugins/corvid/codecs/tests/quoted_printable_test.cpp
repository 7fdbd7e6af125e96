#include "plugins/corvid/codecs/quoted_printable.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

std::string Encode(const std::string& text, int lineLength = 0) {
  VectorSink out;
  EXPECT_EQ(0, QpEncode(lineLength, reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr, out));
  return test::Str(out);
}

int16_t Decode(const std::string& encoded, std::string* text, size_t chunk = 1 << 20) {
  test::ChunkedSource in(encoded, chunk);
  VectorSink out;
  int16_t status = QpDecode(in, out);
  *text = test::Str(out);
  return status;
}

TEST(QuotedPrintable, EncodesByByteClass) {
  const struct { std::string in, out; } cases[] = {
      {"a=b\r\n", "a=3Db\r\n"},
      {"a=b\r", "a=3Db\r\n"},
      {"x\ny", "x=0Ay=\r\n"},            // a lone LF is escaped
      {"tab\there", "tab\there=\r\n"},
      {std::string("\x00\x7f\xff", 3), "=00=7F=FF=\r\n"},
      {"trailing  \r", "trailing  \r\n"},  // blanks before a break stay as they are
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, Encode(c.in)) << c.in;
}

TEST(QuotedPrintable, SoftBreaksAtTheLineLength) {
  std::string letters(100, 'q');
  EXPECT_EQ(std::string(75, 'q') + "=\r\n" + std::string(25, 'q') + "=\r\n", Encode(letters, 76));
  // An escape that would not leave room for the soft break moves to the next line.
  EXPECT_EQ(std::string(73, 'q') + "=\r\n=3D=\r\n", Encode(std::string(73, 'q') + "=", 76));
  EXPECT_EQ(std::string(72, 'q') + "=3D=\r\n", Encode(std::string(72, 'q') + "=", 76));
  // Every encoded line stays within the length, soft break included.
  std::string mixed = test::RandomBytes(3000, 5);
  std::string encoded = Encode(mixed, 40);
  size_t start = 0;
  while (start < encoded.size()) {
    size_t end = encoded.find("\r\n", start);
    ASSERT_NE(std::string::npos, end);
    EXPECT_LE(end - start, 40u);
    start = end + 2;
  }
}

TEST(QuotedPrintable, RoundTripsHostText) {
  // Host text ends lines with CR; anything else survives unchanged.
  std::string text = "Dear reader,\rthe price is 10 = 9 + 1\tnet.\r\xe9t\xe9\r" + std::string(200, 'z');
  std::string back;
  ASSERT_EQ(0, Decode(Encode(text), &back));
  EXPECT_EQ(text, back);
  // CR LF in the input comes back as CR.
  ASSERT_EQ(0, Decode(Encode("a=b\r\n"), &back));
  EXPECT_EQ("a=b\r", back);

  std::string binary = test::RandomBytes(4000, 6);
  std::string noCr;
  for (char c : binary) noCr.push_back(c == '\r' ? 'r' : c);
  for (size_t chunk : {1, 5, 1024}) {
    ASSERT_EQ(0, Decode(Encode(noCr, 50), &back, chunk));
    EXPECT_EQ(noCr, back);
  }
}

TEST(QuotedPrintable, DecoderStates) {
  const struct { std::string in; int16_t status; std::string out; } cases[] = {
      {"=3d=3D", 0, "=="},                      // either case of hex digit
      {"ab=\r\ncd", 0, "abcd"},                 // soft break
      {"ab\r\ncd", 0, "ab\rcd"},                // hard break
      {"ab=4", 0, "ab"},                        // ends inside an escape
      {"ab\r", 0, "ab\r"},                      // ends after a CR
      {"ab\ncd", StatusQpBadData, "ab"},        // LF without CR
      {"ab= cd", StatusQpBadData, "ab"},        // "=" and a blank
      {"ab=4G", StatusQpBadData, "ab"},
      {"ab\rX", StatusQpBadData, "ab\r"},
      {"a\x01", StatusQpBadData, "a"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(c.status, Decode(c.in, &out)) << c.in;
    EXPECT_EQ(c.out, out) << c.in;
  }
}

TEST(QuotedPrintable, EncodesAFileSource) {
  std::string data = test::RandomBytes(3000, 8);
  test::ChunkedSource in(data, 100);
  VectorSink out;
  ASSERT_EQ(0, QpEncode(0, nullptr, 0, &in, out));
  EXPECT_EQ(Encode(data), test::Str(out));
}

}  // namespace
}  // namespace corvid
