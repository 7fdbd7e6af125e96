/*
 * Checks that the range decoders work on a part of an open file given by start and end offsets,
 * without copying that part out first. The fixture's Append builds a message piece by piece, and
 * the offset it answers for one piece serves as the end of the piece before it. The tests append
 * the whole message first and then decode ranges of it into VectorSinks.
 */
#include "plugins/corvid/codecs/ranges.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/codecs/tests/test_util.h"
#include "plugins/corvid/codecs/uuencode.h"

namespace corvid {
namespace {

// A saved message with its parts at known offsets.
class MessageFile : public ::testing::Test {
 protected:
  void SetUp() override { file_ = tmpfile(); ASSERT_NE(nullptr, file_); }
  void TearDown() override { fclose(file_); }
  // Appends text; answers its offset.
  uint64_t Append(const std::string& text) {
    // The offset is the stream's current position, so it marks the end of the text only while
    // nothing else has moved that position.
    uint64_t offset = uint64_t(ftello(file_));
    fwrite(text.data(), 1, text.size(), file_);
    fflush(file_);
    return offset;
  }
  FILE* file_ = nullptr;
};

TEST_F(MessageFile, DecodesOnlyItsRange) {
  Append("From: a@b\r\n\r\n--b\r\n\r\n");
  uint64_t b64 = Append("aGVsbG8=\r\n");
  // "=E9" is one byte and "=" before CR LF joins two lines, so "!" follows the byte directly; the
  // expected text ends in a lone CR for the last CR LF.
  uint64_t qp = Append("caf=E9=\r\n!\r\n");
  uint64_t end = Append("--b--\r\n");
  VectorSink out;
  ASSERT_EQ(0, Base64DecodeRange(file_, b64, qp, out));
  EXPECT_EQ("hello", test::Str(out));
  VectorSink text;
  ASSERT_EQ(0, QpDecodeRange(file_, qp, end, text));
  EXPECT_EQ("caf\xe9!\r", test::Str(text));
  // An end past the file is cut to its length; the delimiter line then is bad Base64 ("-").
  VectorSink rest;
  EXPECT_EQ(StatusBase64BadData, Base64DecodeRange(file_, b64, UINT64_MAX, rest));
}

TEST_F(MessageFile, BinHexAndUuencodeInsideABody) {
  std::string data = test::RandomBytes(500, 3);
  CodecFileInfo info;
  info.name = "pic.gif";
  info.type = FourCC("GIFf");
  info.creator = FourCC("JVWR");
  info.dataLength = data.size();
  VectorSink hqx, uu;
  MemorySource in1(data.data(), data.size()), in2(data.data(), data.size());
  ASSERT_EQ(0, BinHexEncode(info, in1, hqx));
  ASSERT_EQ(0, Uuencode("pic.gif", in2, uu));
  Append("Subject: two: attachments\r\n\r\nSee below: here.\r\n");
  uint64_t hqxStart = Append(test::Str(hqx));
  uint64_t uuStart = Append("\r\n" + test::Str(uu));
  uint64_t end = Append("\r\n-- \r\nsignature\r\n");

  VectorSink a, b;
  CodecFileInfo got;
  // The range starts at the mail header, whose colons must not be taken for the colon that opens
  // BinHex data.
  ASSERT_EQ(0, BinHexDecodeRange(file_, 0, uuStart, a, &got));
  EXPECT_EQ(data, test::Str(a));
  EXPECT_EQ("pic.gif", got.name);
  // This range starts with the BinHex text, which the decoder has to pass over to reach the begin
  // line.
  ASSERT_EQ(0, UudecodeRange(file_, hqxStart, end, b, &got));
  EXPECT_EQ(data, test::Str(b));
  EXPECT_EQ(FourCC("GIFf"), got.type);
}

}  // namespace
}  // namespace corvid
