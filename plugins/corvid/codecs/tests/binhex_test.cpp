#include "plugins/corvid/codecs/binhex.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/crc16.h"
#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

CodecFileInfo Info(const std::string& name, size_t length) {
  CodecFileInfo info;
  info.name = name;
  info.type = FourCC("TEXT");
  info.creator = FourCC("ttxt");
  info.finderFlags = 0xC1A0;
  info.dataLength = length;
  return info;
}

std::string Encode(const CodecFileInfo& info, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(0, BinHexEncode(info, in, out));
  return test::Str(out);
}

int16_t Decode(const std::string& text, std::string* data, CodecFileInfo* info = nullptr,
               size_t chunk = 1 << 20) {
  test::ChunkedSource in(text, chunk);
  VectorSink out;
  int16_t status = BinHexDecode(in, out, info);
  *data = test::Str(out);
  return status;
}

// The 6-bit text of a stream of already escaped bytes, as one line behind the header line.
std::string Pack(const std::string& bytes) {
  std::string text;
  unsigned bits = 0;
  int count = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    count += 8;
    while (count >= 6) {
      text.push_back(kBinHexAlphabet[(bits >> (count - 6)) & 63]);
      count -= 6;
    }
  }
  if (count > 0) text.push_back(kBinHexAlphabet[(bits << (6 - count)) & 63]);
  return std::string(kBinHexHeaderLine) + "\r\n\r\n:" + text + ":\r\n";
}

std::string Crc(const std::string& bytes) {
  uint16_t crc = Crc16Update(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return {char(crc >> 8), char(crc & 0xFF)};
}

// A stream with name "a", no resource fork and the given data, each section with its CRC; the
// data go through the run-length stage as `escapedData`.
std::string Stream(const std::string& data, const std::string& escapedData) {
  std::string header = std::string("\x01" "a" "\x00" "TEXTttxt\x00\x00", 13);
  uint32_t n = uint32_t(data.size());
  header += {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  header += std::string(4, '\0');
  return header + Crc(header) + escapedData + Crc(data) + std::string(2, '\0');
}

TEST(Crc16, XmodemCheckValue) {
  EXPECT_EQ(0x31C3, Crc16Update(0, reinterpret_cast<const uint8_t*>("123456789"), 9));
}

TEST(BinHex, Layout) {
  std::string text = Encode(Info("report.txt", 1000), test::RandomBytes(1000, 1));
  ASSERT_EQ(0u, text.find(std::string(kBinHexHeaderLine) + "\r\n\r\n:"));
  std::string body = text.substr(49);
  // Lines of 64 characters, the opening ":" counted; the closing ":" never breaks a line.
  size_t start = 0, end;
  std::vector<std::string> lines;
  while ((end = body.find("\r\n", start)) != std::string::npos) {
    lines.push_back(body.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(body.size(), start);
  ASSERT_GT(lines.size(), 2u);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(64u, lines[i].size()) << i;
  EXPECT_EQ(':', lines.back().back());
  EXPECT_LE(lines.back().size(), 65u);
}

TEST(BinHex, RoundTripsNameTypeAndData) {
  for (size_t n : {0, 1, 2, 3, 100, 5000}) {
    std::string data = test::RandomBytes(n, unsigned(n) + 7);
    data += std::string(3, '\x90');  // run markers must be escaped
    std::string text = Encode(Info("report.txt", data.size()), data);
    for (size_t chunk : {1, 13, 4096}) {
      std::string back;
      CodecFileInfo info;
      ASSERT_EQ(0, Decode(text, &back, &info, chunk)) << n;
      EXPECT_EQ(data, back);
      EXPECT_EQ("report.txt", info.name);
      EXPECT_EQ(FourCC("TEXT"), info.type);
      EXPECT_EQ(FourCC("ttxt"), info.creator);
      EXPECT_EQ(0x00A0, info.finderFlags);  // bits 15, 14 and 8 cleared
    }
  }
}

TEST(BinHex, EncodedStreamMatchesTheSections) {
  // The data byte 0x90 is sent as 0x90 0x00; the CRC covers the byte before escaping.
  CodecFileInfo info = Info("a", 1);
  info.finderFlags = 0;
  std::string text = Encode(info, "\x90");
  std::string expected = Pack(Stream("\x90", std::string("\x90\x00", 2)));
  // Our encoder pushes out the last bits with one zero byte: compare up to the final ":".
  EXPECT_EQ(expected.substr(0, expected.size() - 3).substr(50),
            text.substr(50, expected.size() - 53));
}

TEST(BinHex, RunLengthDecoding) {
  std::string back;
  ASSERT_EQ(0, Decode(Pack(Stream("AAAA", std::string("A\x90\x04", 3))), &back));
  EXPECT_EQ("AAAA", back);
  ASSERT_EQ(0, Decode(Pack(Stream("\x90\x90\x90", std::string("\x90\x00\x90\x03", 4))), &back));
  EXPECT_EQ("\x90\x90\x90", back);
}

TEST(BinHex, EmptyDataForkWritesNothing) {
  VectorSink out;
  std::string text = Encode(Info("e", 0), "");
  MemorySource in(text.data(), text.size());
  CodecFileInfo info;
  ASSERT_EQ(0, BinHexDecode(in, out, &info));
  EXPECT_TRUE(out.bytes.empty());
  EXPECT_EQ("e", info.name);
}

TEST(BinHex, StartsAtTheLineAfterTheHeaderLine) {
  std::string text = Encode(Info("m.txt", 5), "hello");
  std::string back;
  const std::string preambles[] = {
      "From: someone\r\nSubject: see: attached\r\n:-) a smile\r\n\r\n",
      "",
      "\r\n\r\n",
  };
  for (const std::string& preamble : preambles) {
    EXPECT_EQ(0, Decode(preamble + text, &back)) << preamble;
    EXPECT_EQ("hello", back);
  }
  // Without the header line, a ":" that opens the input still starts the data.
  EXPECT_EQ(0, Decode(text.substr(49), &back));
  EXPECT_EQ("hello", back);
  // Text with colons and no header line is not BinHex.
  EXPECT_EQ(StatusBinHexBadData, Decode("Subject: x\r\n" + text.substr(49), &back));
}

TEST(BinHex, Faults) {
  std::string good = Pack(Stream("hello", "hello"));
  std::string back;

  std::string badCrc = Stream("hello", "hello");
  badCrc[badCrc.size() - 3] ^= 1;  // data CRC
  EXPECT_EQ(StatusBinHexBadCrc, Decode(Pack(badCrc), &back));
  EXPECT_EQ("hello", back);  // the whole data fork was written first

  std::string badHeaderCrc = Stream("hello", "hello");
  badHeaderCrc[20] ^= 1;
  EXPECT_EQ(StatusBinHexBadCrc, Decode(Pack(badHeaderCrc), &back));
  EXPECT_EQ("", back);

  std::string longName = Stream("hello", "hello");
  longName[0] = 32;
  EXPECT_EQ(StatusBinHexBadData, Decode(Pack(longName), &back));

  std::string badChar = good;
  badChar[60] = '7';  // not in the alphabet
  EXPECT_EQ(StatusBinHexBadData, Decode(badChar, &back));

  // Data that end early, by an early ":" or by the end of the input.
  std::string cut = good.substr(0, good.size() - 8);
  EXPECT_EQ(StatusBinHexBadData, Decode(cut, &back));
  EXPECT_EQ(StatusBinHexBadData, Decode(cut + ":\r\n", &back));
  EXPECT_EQ(StatusBinHexBadData, Decode(std::string(kBinHexHeaderLine) + "\r\n", &back));
  EXPECT_EQ(StatusBinHexBadData, Decode("", &back));
}

TEST(BinHex, HeaderLineTest) {
  EXPECT_TRUE(IsBinHexHeaderLine(kBinHexHeaderLine, 45));
  std::string line = std::string(kBinHexHeaderLine) + "\r\n";
  EXPECT_TRUE(IsBinHexHeaderLine(line.data(), line.size()));
  EXPECT_FALSE(IsBinHexHeaderLine(kBinHexHeaderLine, 44));
  EXPECT_FALSE(IsBinHexHeaderLine("(This file must be converted with BinHex 5.0)", 45));
}

TEST(BinHex, NameIsMadeSafe) {
  std::string back;
  CodecFileInfo info;
  ASSERT_EQ(0, Decode(Encode(Info("a:b/c\\..", 1), "x"), &back, &info));
  EXPECT_EQ("a_b_c_._", info.name);
}

TEST(BinHex, ShortSourceIsAnError) {
  MemorySource in("abc", 3);
  VectorSink out;
  EXPECT_EQ(StatusStreamError, BinHexEncode(Info("a", 10), in, out));
}

}  // namespace
}  // namespace corvid
