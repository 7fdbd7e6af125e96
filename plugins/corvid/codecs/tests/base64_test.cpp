/*
 * Checks the Base64 encoder and decoder with published vectors, line lengths, split input and
 * faults. Encode and Decode wrap the one-call functions for strings, and most tests compare their
 * results with known text or with the original data. Encoding through separate writes or from a
 * source is compared with Encode's output, so those tests rely on the vectors and line tests that
 * check Encode itself.
 */
#include "plugins/corvid/codecs/base64.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

std::string Encode(const std::string& data, int lineLength) {
  VectorSink out;
  EXPECT_EQ(0, Base64Encode(lineLength, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, out));
  return test::Str(out);
}

// `data` receives what was decoded even when the status is an error; the bad character test
// depends on that. The default chunk is larger than the texts used here.
int16_t Decode(const std::string& text, std::string* data, size_t chunk = 1 << 20) {
  test::ChunkedSource in(text, chunk);
  VectorSink out;
  int16_t status = Base64Decode(in, out);
  *data = test::Str(out);
  return status;
}

// RFC 4648, section 10, each followed by the line end of the last line.
TEST(Base64, PublishedVectors) {
  const struct { const char* plain; const char* encoded; } cases[] = {
      {"", ""},
      {"f", "Zg==\r\n"},
      {"fo", "Zm8=\r\n"},
      {"foo", "Zm9v\r\n"},
      {"foob", "Zm9vYg==\r\n"},
      {"fooba", "Zm9vYmE=\r\n"},
      {"foobar", "Zm9vYmFy\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.encoded, Encode(c.plain, 0)) << c.plain;
    std::string back;
    EXPECT_EQ(0, Decode(c.encoded, &back));
    EXPECT_EQ(c.plain, back);
  }
}

TEST(Base64, LinesOfTheGivenLength) {
  std::string line57(57, 'x');
  std::string one = Encode(line57, 76);
  // 57 bytes are 19 groups of three and give 76 characters, exactly one line, plus CR LF.
  ASSERT_EQ(78u, one.size());
  EXPECT_EQ("\r\n", one.substr(76));

  std::string two = Encode(line57 + "y", 76);
  EXPECT_EQ(one + "eQ==\r\n", two);

  // Pad characters count against the line length: with 4, "Zg==" fills its line exactly.
  EXPECT_EQ("Zg==\r\n", Encode("f", 4));
  // Lines may break inside a group of four, and the padding can end up on a line of its own.
  EXPECT_EQ("Zm\r\n9v\r\nYg\r\n==\r\n", Encode("foob", 2));
}

TEST(Base64, DecodesAnyLineStructure) {
  std::string data = test::RandomBytes(1000, 1);
  std::string encoded = Encode(data, 76);
  std::string lf, wrapped;
  for (char c : encoded) {
    if (c != '\r') lf.push_back(c);
  }
  for (char c : encoded) {
    if (c == '\r' || c == '\n') continue;
    wrapped.push_back(c);
    // The size includes the line feeds already added, so the first line has 19 characters and
    // later ones 18. Neither is a multiple of 4, so breaks fall inside groups.
    if (wrapped.size() % 19 == 0) wrapped += "\n";
  }
  for (const std::string& text : {encoded, lf, wrapped}) {
    // Chunks of 1, 3 and 7 do not line up with groups of four, so the decoder has to carry partial
    // groups over.
    for (size_t chunk : {1, 3, 7, 1024}) {
      std::string back;
      ASSERT_EQ(0, Decode(text, &back, chunk));
      EXPECT_EQ(data, back);
    }
  }
}

TEST(Base64, RoundTripsEveryLengthAcrossWrites) {
  // Lengths from 0 to 69 cover all three remainders modulo 3, and with them each form of padding.
  for (size_t n = 0; n < 70; ++n) {
    std::string data = test::RandomBytes(n, unsigned(n));
    VectorSink out;
    Base64Encoder encoder(out, 10);
    // Feed one byte at a time so that groups span writes.
    for (char c : data) ASSERT_EQ(0, encoder.Write(reinterpret_cast<const uint8_t*>(&c), 1));
    ASSERT_EQ(0, encoder.Finish());
    EXPECT_EQ(Encode(data, 10), test::Str(out));
    std::string back;
    ASSERT_EQ(0, Decode(test::Str(out), &back));
    EXPECT_EQ(data, back) << n;
  }
}

TEST(Base64, BadCharacterStopsWithWhatWasDecoded) {
  std::string back;
  EXPECT_EQ(StatusBase64BadData, Decode("Zm9v*YmFy", &back));
  EXPECT_EQ("foo", back);
  // "Yg" holds 12 bits, enough for the "b", which must come out although the bad character cuts
  // the group short.
  EXPECT_EQ(StatusBase64BadData, Decode("Zm9vYg-", &back));
  EXPECT_EQ("foob", back);
}

TEST(Base64, EncodesAFileSource) {
  std::string data = test::RandomBytes(5000, 2);
  test::ChunkedSource in(data, 333);
  VectorSink out;
  // With a source given, the text pointer may be null.
  ASSERT_EQ(0, Base64Encode(0, nullptr, 0, &in, out));
  EXPECT_EQ(Encode(data, 0), test::Str(out));
}

TEST(Base64, WriteFailureIsReported) {
  std::string data(100000, 'a');
  test::FailingSink sink(10);
  EXPECT_EQ(StatusStreamError,
            Base64Encode(0, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, sink));
}

TEST(Base64, DecodeMapMarksSkippedAndInvalidCharacters) {
  for (int c = 0; c < 256; ++c) {
    uint8_t v = kBase64DecodeMap[c];
    // 126 marks characters to skip. "=" is among them, so padding is passed over just like a line
    // end.
    if (c == '\r' || c == '\n' || c == '=') {
      EXPECT_EQ(126, v);
    } else if (v < 64) {
      // A value below 64 must lead back to the same character through the encoding table.
      EXPECT_EQ(uint8_t(c), uint8_t(kBase64Table[v]));
    } else {
      // Taken together, the condition rules out just one value, 64, which is the index of the pad
      // character in the encoding table.
      EXPECT_TRUE(v == 126 || (v > 64 && v != 126)) << c;
    }
  }
  EXPECT_EQ('=', kBase64Table[64]);
}

}  // namespace
}  // namespace corvid
