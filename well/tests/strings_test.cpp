/*
 * Checks the Pascal string, C string and four-character code helpers on exact bytes, mostly at
 * their edges: results that would pass 255 characters, empty text, positions outside the string
 * and characters above 127. Pascal inputs and outputs are P objects, built from ordinary text and
 * read back with str(), so expectations are plain strings. Several cases pass one object as both
 * input and output, which makes in-place use part of what the helpers must keep supporting.
 */
#include "well/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "well/byte_order.h"
#include "well/tests/pascal_string.h"

namespace {

using namespace well;

TEST(PascalStrings, JoiningAndAppendingCutAt255) {
  std::string a(200, 'a'), b(200, 'b');
  P out("");
  JoinPascalStrings(P(a), P(b), out);
  EXPECT_EQ(out.str(), (a + b).substr(0, 255));
  P self("xy");  // the output may be an input
  JoinPascalStrings(self, self, self);
  EXPECT_EQ(self.str(), "xyxy");

  // 250 characters leave room for five, so the ten digits are cut after the 5.
  P p(std::string(250, 'p'));
  AppendCStringToPascal("1234567890", p);
  EXPECT_EQ(p.str(), std::string(250, 'p') + "12345");
  P q("ab");
  AppendPascalToPascal(q, q);
  EXPECT_EQ(q.str(), "abab");
  P r(std::string(254, 'r'));
  AppendCharsToPascal(r, '!', 5);
  EXPECT_EQ(r.str(), std::string(254, 'r') + "!");
  P rep("");
  PascalOfRepeatedChar('z', 300, rep);
  EXPECT_EQ(rep.str(), std::string(255, 'z'));
  // A negative count counts as zero and must clear the 255 characters left by the call before.
  PascalOfRepeatedChar('z', -3, rep);
  EXPECT_EQ(rep.str(), "");
}

TEST(PascalStrings, Substrings) {
  // Positions start at 1 and both ends are included: 3 to 5 gives "cde". A start below 1 is read
  // as 1, an end past the text stops at its last character, and a start past the end gives an
  // empty string.
  struct Case {
    int start, end;
    const char* result;
  } cases[] = {
      {0, 300, "abcdefghij"}, {3, 5, "cde"}, {5, 3, ""}, {-4, 2, "ab"},
      {10, 10, "j"},          {11, 20, ""},  {1, 0, ""},
  };
  for (const Case& c : cases) {
    P out("");
    PascalSubstring(P("abcdefghij"), int16_t(c.start), int16_t(c.end), out);
    EXPECT_EQ(out.str(), c.result) << c.start << ".." << c.end;
  }
  P in_place("abcdefghij");
  PascalSubstring(in_place, 4, 6, in_place);
  EXPECT_EQ(in_place.str(), "def");
  std::string longText(255, 'x');
  longText[199] = 'y';
  P out("");
  PascalSubstring(P(longText), 200, 255, out);  // positions past 127 work like low ones
  // 200 to 255 with both ends is 56 characters: the y and 55 x.
  EXPECT_EQ(out.str(), "y" + std::string(55, 'x'));
  EXPECT_EQ(FindCharInPascal('y', P(longText)), 200);
}

TEST(PascalStrings, FindAndKeep) {
  // The result is the position of the first match, counted from 1, so -1 rather than an index
  // means absent.
  EXPECT_EQ(FindCharInPascal('c', P("abcabc")), 3);
  EXPECT_EQ(FindCharInPascal('z', P("abc")), -1);
  EXPECT_EQ(FindCharInPascal('a', P("")), -1);
  struct Case {
    const char *text, *kept;
  } cases[] = {
      {"1234.5", "1234.5"},
      {"-7 metres", "-7"},
      {"1,234.50 USD", "1234.50"},
      {"abc9", "9"},  // the last character counts too
      {"", ""},
  };
  for (const Case& c : cases) {
    P s(c.text);
    KeepCharactersInSet(s, P("1234567890.-"));
    EXPECT_EQ(s.str(), c.kept) << c.text;
  }
}

TEST(PascalStrings, CleanText) {
  struct Case {
    const char *text, *clean;
  } cases[] = {
      {"  a b\tc  ", "abc"},
      {"line1\rline2\n", "line1\rline2"},
      {"\x01x\x7F\x8Ey", "xy"},  // controls, delete and accented letters go
      {"", ""},
  };
  for (const Case& c : cases) {
    P s(c.text);
    CleanPascalText(s);
    EXPECT_EQ(s.str(), c.clean) << c.text;
  }
  // Tab and return count as text but line feed does not, in line with the second case above, where
  // only the line feed goes.
  EXPECT_TRUE(IsTextCharacter(9) && IsTextCharacter(13) && IsTextCharacter(' ') && IsTextCharacter(255));
  EXPECT_FALSE(IsTextCharacter(10) || IsTextCharacter(0) || IsTextCharacter(31));
  EXPECT_TRUE(IsBlankCharacter(' ') && IsBlankCharacter(127) && IsBlankCharacter(0x8E));
  EXPECT_FALSE(IsBlankCharacter(13) || IsBlankCharacter('!') || IsBlankCharacter('~'));
  EXPECT_EQ(UpperCaseChar('q'), 'Q');
  EXPECT_EQ(UpperCaseChar(0x8E), 0x83);  // é to É
}

TEST(CStrings, CopyFillAndConvert) {
  char buf[300];
  CopyCString(buf, "ab");
  AppendCString(buf, "cd");
  AppendCharsToCString(buf, '-', 3);
  EXPECT_STREQ(buf, "abcd---");
  FillCString(buf, 'x', 4);
  EXPECT_STREQ(buf, "xxxx");
  EXPECT_EQ(CStringLength(buf), 4);
  EXPECT_EQ(CStringLength(nullptr), 0);

  CStringFromPascalConverted(P("caf\x8E"), buf);  // é: host 0x8E, Windows 0xE9
  EXPECT_STREQ(buf, "caf\xE9");
  P back("");
  PascalFromCStringConverted(buf, back);
  EXPECT_EQ(back.str(), "caf\x8E");
  CStringFromPascal(P("caf\x8E"), buf);  // raw
  EXPECT_STREQ(buf, "caf\x8E");
  std::string longC(400, 'L');
  PascalFromCString(longC.c_str(), back);
  EXPECT_EQ(back.str(), std::string(255, 'L'));
}

TEST(FourCharCodes, StorageOrderAndSwaps) {
  FourCharCode text = FourCharCodeFromPascal(P("TEXT"));
  // The code keeps its characters in reading order in memory, so on a little-endian machine its
  // number is the byte-swapped FourCC constant.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "TEXT");
  EXPECT_EQ(SwapBytes32(text), FourCC("TEXT"));  // the platform's form
  EXPECT_EQ(FourCharCodeFromPascal(P("TEX")), 0u);
  EXPECT_EQ(FourCharCodeFromPascal(P("TEXTS")), text);
  // Starts at 1 so that the 0 for a too short string must have been stored by the call.
  FourCharCode stored = 1;
  StoreFourCharCode(P("ab"), &stored);
  EXPECT_EQ(stored, 0u);
  P out("");
  PascalFromFourCharCode(text, out);
  EXPECT_EQ(out.str(), "TEXT");
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

}  // namespace
