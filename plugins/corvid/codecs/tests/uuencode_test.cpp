/*
 * Tests the uuencode encoder and decoder against each other and against texts written by hand.
 * Encode and Decode wrap the library calls around in-memory sources and sinks, and Lines splits
 * encoded text for layout checks. The round trips vary the data length and the read size, because
 * the decoder has a fast path for whole lines and a slower one for lines split between writes. The
 * hand-written cases fix what happens at early ends, faults, odd names and known extensions.
 */
#include "plugins/corvid/codecs/uuencode.h"

#include <gtest/gtest.h>

#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

// The status is checked with EXPECT_EQ because the ASSERT macros return without a value and so
// need a void function.
std::string Encode(const std::string& name, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(0, Uuencode(name, in, out));
  return test::Str(out);
}

// Fills `data` even when the status is a failure, so that a test can check the bytes decoded
// before the fault.
int16_t Decode(const std::string& text, std::string* data, CodecFileInfo* info = nullptr,
               size_t chunk = 1 << 20) {
  test::ChunkedSource in(text, chunk);
  VectorSink out;
  int16_t status = Uudecode(in, out, info);
  *data = test::Str(out);
  return status;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  // Holds only when the text ends with CR LF, as whatever follows the last line end is not in the
  // answered lines.
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

TEST(Uuencode, LineLayout) {
  const struct { size_t length; std::vector<std::string> dataLines; } cases[] = {
      {0, {}},
      {1, {"!"}},
      {45, {"M"}},
      {90, {"M", "M"}},
      {91, {"M", "M", "!"}},
      {50, {"M", "%"}},
  };
  for (const auto& c : cases) {
    auto lines = Lines(Encode("f.bin", std::string(c.length, 'A')));
    // Three lines come on top of the data lines: the begin line, the grave accent line and "end".
    ASSERT_EQ(c.dataLines.size() + 3, lines.size()) << c.length;
    EXPECT_EQ("begin 644 f.bin", lines[0]);
    for (size_t i = 0; i < c.dataLines.size(); ++i) {
      const std::string& line = lines[1 + i];
      EXPECT_EQ(c.dataLines[i], line.substr(0, 1));
      size_t count = size_t(line[0] - 32);
      // One count character, then four characters for each started group of three bytes: count 45
      // gives 1 + 60 = 61, and count 1 gives 1 + 4 = 5.
      EXPECT_EQ(1 + (count + 2) / 3 * 4, line.size());
    }
    // The empty line ends the data before "end", also for an empty file.
    EXPECT_EQ("`", lines[lines.size() - 2]);
    EXPECT_EQ("end", lines.back());
  }
  // The pad bytes are encoded with the last byte; zero values are written as grave accents.
  EXPECT_EQ("!00``", Lines(Encode("x", "A"))[1]);
  // "A" is 65: 65 >> 2 is 16, written as "0", and its low two bits shifted up give 16 again, so
  // "00" comes before the two pad characters. The name of 40 characters is cut to 31.
  EXPECT_EQ("begin 644 " + std::string(31, 'n'), Lines(Encode(std::string(40, 'n'), "A"))[0]);
}

TEST(Uuencode, RoundTripsAcrossChunkSplits) {
  // 44, 45 and 46 lie around the full line of 45 bytes, and 0 gives a file without data lines.
  for (size_t n : {0, 1, 2, 3, 44, 45, 46, 1000, 4096}) {
    std::string data = test::RandomBytes(n, unsigned(n));
    std::string encoded = Encode("data.bin", data);
    for (size_t chunk : {1, 7, 1024}) {
      std::string back;
      CodecFileInfo info;
      ASSERT_EQ(0, Decode(encoded, &back, &info, chunk)) << n;
      EXPECT_EQ(data, back);
      EXPECT_EQ("data.bin", info.name);
    }
  }
}

TEST(Uuencode, DecodesLineEndsOfEveryKind) {
  std::string data = test::RandomBytes(200, 3);
  std::string crlf = Encode("a", data), lf, cr;
  // Dropping one of the two characters turns CR LF into LF alone or CR alone; the encoded data
  // itself contains neither.
  for (char c : crlf) {
    if (c != '\r') lf.push_back(c);
    if (c != '\n') cr.push_back(c);
  }
  for (const std::string& text : {crlf, lf, cr}) {
    std::string back;
    ASSERT_EQ(0, Decode(text, &back));
    EXPECT_EQ(data, back);
  }
}

TEST(Uuencode, DecoderEndsAndFaults) {
  // "#" is 35 - 32 = 3 bytes. "86)C" has the values 24, 22, 9 and 35, which join to 97, 98 and 99,
  // or "abc". Bytes complete before a fault are still delivered: without "C" the third byte is
  // missing and "ab" remains.
  const struct { std::string text; int16_t status; std::string data; } cases[] = {
      {"begin 644 a\n#86)C\nend\n", 0, "abc"},                            // no empty line
      {"begin 644 a\n#86)C\n`\nM garbage after the end\n", 0, "abc"},
      {"mail text\n\nbegin 644 a\n#86)C\n`\nend\n", 0, "abc"},           // text before begin
      {"begin 644 a\n#86)C\n", StatusUudecodeBadData, "abc"},            // no end
      {"begin 644 a\n#86)C", StatusUudecodeBadData, "abc"},
      {"no begin line\n#86)C\nend\n", StatusUudecodeBadData, ""},
      {"begin 644 a\n#86)\nend\n", StatusUudecodeBadData, "ab"},         // line shorter than its count
      {"begin 644 a\n#86\x7f" "C\nend\n", StatusUudecodeBadData, "a"},
      {"begin 644 a\nx86)C\nend\n", StatusUudecodeBadData, ""},          // not a count
  };
  for (const auto& c : cases) {
    std::string back;
    EXPECT_EQ(c.status, Decode(c.text, &back)) << c.text;
    EXPECT_EQ(c.data, back) << c.text;
  }
}

TEST(Uuencode, NameFromTheBeginLine) {
  // The mode may have more than three digits, path separators and a leading dot become
  // underscores, and the name is cut to 31 characters.
  const struct { std::string line, name; } cases[] = {
      {"begin 644 report.txt", "report.txt"},
      {"begin 0755 tool", "tool"},
      {"begin 644 ../../etc/passwd", "___.__etc_passwd"},
      {"begin 644 .profile", "_profile"},
      {"begin 644 " + std::string(40, 'n'), std::string(31, 'n')},
  };
  for (const auto& c : cases) {
    std::string back;
    CodecFileInfo info;
    ASSERT_EQ(0, Decode(c.line + "\r\n#86)C\r\n`\r\nend\r\n", &back, &info));
    EXPECT_EQ(c.name, info.name);
  }
}

TEST(Uuencode, BeginLineTest) {
  EXPECT_TRUE(IsUuBeginLine("begin 644 x", 11));
  EXPECT_TRUE(IsUuBeginLine("begin 777", 9));
  // Eight characters hold just two digits of the mode; in the next case 8 is not an octal digit.
  EXPECT_FALSE(IsUuBeginLine("begin 64", 8));
  EXPECT_FALSE(IsUuBeginLine("begin 684 x", 11));
  EXPECT_FALSE(IsUuBeginLine("Begin 644 x", 11));
}

TEST(Uuencode, TypeByExtension) {
  const struct { const char* name; bool found; uint32_t type, creator; } cases[] = {
      {"PHOTO.jpg", true, FourCC("JPEG"), FourCC("JVWR")},
      {"a.GiF", true, FourCC("GIFf"), FourCC("JVWR")},
      {"x.y.sit", true, FourCC("SIT!"), FourCC("SITD")},
      {"archive.sitx", false, 0, 0},
      {"jpg", false, 0, 0},
      {"a.jp", false, 0, 0},
  };
  for (const auto& c : cases) {
    // Both start at 0 so that the false cases also show that the outputs are left untouched.
    uint32_t type = 0, creator = 0;
    EXPECT_EQ(c.found, TypeByExtension(c.name, &type, &creator)) << c.name;
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.creator, creator);
  }
  std::string back;
  CodecFileInfo info;
  ASSERT_EQ(0, Decode(Encode("PHOTO.jpg", "xyz"), &back, &info));
  EXPECT_TRUE(info.hasTypeAndCreator);
  EXPECT_EQ(FourCC("JPEG"), info.type);
}

}  // namespace
}  // namespace corvid
