#include "host/mantlet/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A Pascal string from a C++ string of host bytes.
struct P {
  uint8_t s[256];
  explicit P(const std::string& text) {
    s[0] = uint8_t(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator const uint8_t*() const { return s; }
};

TEST(Charset, EveryMappableCharacterRoundTripsAndLengthsHold) {
  int mapped = 0;
  for (int b = 0; b < 256; ++b) {
    uint8_t host = uint8_t(b), win = 0, back = 0;
    ConvertTextToNativeCharset(&host, &win, 1, 1);
    if (b < 0x80) {
      EXPECT_EQ(win, host);
    }
    if (win == kUnmappedCharacter && b != kUnmappedCharacter) continue;
    ++mapped;
    ConvertTextToHostCharset(&win, &back, 1);
    EXPECT_EQ(back, host) << "host byte " << b;
  }
  // All but 25 of Mac Roman's upper half (mathematical signs, ligatures, lone accents, the
  // dotless i and the maker's logo) are in Windows-1252 too.
  EXPECT_EQ(mapped, 256 - 25);
  for (int b = 0; b < 256; ++b) {
    uint8_t win = uint8_t(b), host = 0, back = 0;
    ConvertTextToHostCharset(&win, &host, 1);
    if (host == kUnmappedCharacter && b != kUnmappedCharacter) continue;
    ConvertTextToNativeCharset(&host, &back, 1, 0);
    EXPECT_EQ(back, win) << "windows byte " << b;
  }
}

TEST(Charset, KnownCharactersAndSubstitutes) {
  struct Case {
    uint8_t host, windows;
  } cases[] = {
      {0x8E, 0xE9},  // e acute
      {0x80, 0xC4},  // A diaeresis
      {0xA7, 0xDF},  // sharp s
      {0xDB, 0x80},  // euro sign
      {0xD2, 0x93},  // left double quotation mark
      {0xCA, 0xA0},  // no-break space
      {0xB0, '?'},   // infinity: Windows-1252 has none
      {0xF0, '?'},   // the maker's logo
  };
  for (const Case& c : cases) {
    uint8_t w = 0;
    ConvertTextToNativeCharset(&c.host, &w, 1, 1);
    EXPECT_EQ(w, c.windows) << int(c.host);
  }
  uint8_t text[] = {'a', 0x8E, 0xB0, 'z'};  // in place, length kept
  ConvertTextToNativeCharset(text, text, 4, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 4), "a\xE9?z");
  uint8_t fromWindows[] = {0x8A, 0xA4};  // S caron and the currency sign have no host character
  ConvertTextToHostCharset(fromWindows, fromWindows, 2);
  EXPECT_EQ(fromWindows[0], '?');
  EXPECT_EQ(fromWindows[1], '?');
}

TEST(Charset, Utf8BothWays) {
  const std::string host = "Caf\x8E \xDB" "5 \xD2q\xD3";  // Café €5 “q”
  std::string utf8 = HostTextToUtf8String(host.data(), int32_t(host.size()));
  EXPECT_EQ(utf8, "Caf\xC3\xA9 \xE2\x82\xAC" "5 \xE2\x80\x9Cq\xE2\x80\x9D");
  int32_t missing = -1;
  EXPECT_EQ(Utf8ToHostString(utf8, &missing), host);
  EXPECT_EQ(missing, 0);
  for (int b = 0; b < 256; ++b) {  // every host character has a UTF-8 form
    char c = char(b);
    EXPECT_EQ(Utf8ToHostString(HostTextToUtf8String(&c, 1)), std::string(1, c)) << b;
  }
}

TEST(Charset, Utf8WithoutHostCharacterOrMalformed) {
  struct Case {
    const char* utf8;
    const char* host;
    int32_t substituted;
  } cases[] = {
      {"\xC5\xA0x", "?x", 1},          // S caron
      {"\xF0\x9F\x98\x80", "?", 1},    // an emoji: one character, one substitute
      {"a\xFF" "b", "a?b", 1},         // a byte that starts nothing
      {"\xC3", "?", 1},                // cut sequence
      {"\xC0\xAF", "??", 2},           // overlong slash
      {"\xED\xA0\x80", "???", 3},      // a surrogate
  };
  for (const Case& c : cases) {
    int32_t missing = 0;
    EXPECT_EQ(Utf8ToHostString(c.utf8, &missing), c.host) << c.utf8;
    EXPECT_EQ(missing, c.substituted) << c.utf8;
  }
}

TEST(Charset, Utf8OutputIsCutBetweenCharacters) {
  const char host[] = {'a', char(0xDB), 'b'};  // euro sign takes three bytes
  char out[4];
  EXPECT_EQ(HostTextToUtf8(host, 3, out, sizeof out), 5);
  EXPECT_STREQ(out, "a");
  char big[8];
  EXPECT_EQ(HostTextToUtf8(host, 3, big, sizeof big), 5);
  EXPECT_STREQ(big, "a\xE2\x82\xAC" "b");
  uint8_t few[2];
  EXPECT_EQ(Utf8ToHostText("abc", 3, few, 2, nullptr), 3);
  EXPECT_EQ(few[1], 'b');
}

TEST(Charset, WindowsTextAndUtf8) {
  // Every byte the set defines round-trips; the five it leaves undefined read as the stand-in.
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    char c = char(b);
    std::string utf8 = WindowsTextToUtf8String(std::string_view(&c, 1));
    if (utf8 == "?" && c != '?') {
      ++undefined;
      continue;
    }
    int32_t missing = -1;
    EXPECT_EQ(Utf8ToWindowsString(utf8, &missing), std::string(1, c)) << b;
    EXPECT_EQ(missing, 0) << b;
  }
  EXPECT_EQ(undefined, 5);
  EXPECT_EQ(WindowsTextToUtf8String("\x80 \x8A\xE9\xFF"), "\xE2\x82\xAC \xC5\xA0\xC3\xA9\xC3\xBF");
  struct Case {
    const char* utf8;
    const char* windows;
    int32_t substituted;
  } cases[] = {
      {"\xE4\xB8\xAD", "?", 1},       // a character the set lacks
      {"\xC2\x81", "?", 1},            // a C1 control: 0x81 is no Windows-1252 character
      {"a\xFF" "b", "a?b", 1},         // a byte that starts nothing
      {"\xC0\xAF", "??", 2},           // overlong slash: no separator slips through
      {"\xC0\x80", "??", 2},           // overlong NUL
  };
  for (const Case& c : cases) {
    int32_t missing = 0;
    EXPECT_EQ(Utf8ToWindowsString(c.utf8, &missing), c.windows) << c.utf8;
    EXPECT_EQ(missing, c.substituted) << c.utf8;
  }
}

TEST(Strings, EqualityByFlags) {
  struct Case {
    const char *a, *b;
    bool caseSensitive, diacriticsSensitive, equal;
  } cases[] = {
      {"Name", "Name", true, true, true},
      {"Name", "name", true, true, false},
      {"Name", "name", false, true, true},
      {"caf\x8E", "cafe", false, true, false},     // é vs e, accents count
      {"caf\x8E", "cafe", true, false, true},      // é vs e, accents ignored
      {"CAF\x83", "caf\x8E", false, true, true},   // É vs é
      {"CAF\x83", "cafe", false, false, true},
      {"\xBE", "\xAE", false, true, true},         // æ vs Æ
      {"ab", "abc", false, false, false},
      {"", "", true, true, true},
      {"Stra\xA7" "e", "STRASSE", false, false, false},  // ß is one letter, not two
  };
  for (const Case& c : cases)
    EXPECT_EQ(PascalStringsEqual(P(c.a), P(c.b), c.caseSensitive, c.diacriticsSensitive), c.equal)
        << c.a << " / " << c.b;
}

TEST(Strings, OrderForPeople) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"apple", "Banana", -1},   // letters regardless of case
      {"Banana", "apple", 1},
      {"abc", "abc", 0},
      {"ab", "abc", -1},         // a prefix first
      {"cote", "c\x99te", -1},   // the plain letter before the accented one
      {"c\x99te", "cotf", -1},   // but the accent never outweighs a later letter
      {"ABC", "abc", -1},        // upper case before lower case
      {"\x8E", "f", -1},         // é sorts with e
      {"Zebra", "\x80rger", 1},  // Ä with A
      {"10", "9", -1},           // characters, not numbers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringsForOrder(P(c.a), P(c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(CompareStringsForOrder(P(c.b), P(c.a)), -c.order) << c.b << " / " << c.a;
  }
}

TEST(Strings, UpperAndLowerCaseKeepAccents) {
  std::string s = "abc\x88\x8E\x9F\xBE\xCF\xD8\xA7\xB5 1!";  // à é ü æ œ ÿ ß µ
  UpperCaseBytes(s.data(), int32_t(s.size()));
  EXPECT_EQ(s, "ABC\xCB\x83\x86\xAE\xCE\xD9\xA7\xB5 1!");
  FoldTextToLowerCase(s.data(), int32_t(s.size()));
  EXPECT_EQ(s, "abc\x88\x8E\x9F\xBE\xCF\xD8\xA7\xB5 1!");
}

TEST(Numbers, DecimalStrings) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"123", 123},        {"-45", -45},       {"+7", 7},
      {"  42", 42},        {"12abc", 12},      {"abc", 0},
      {"", 0},             {"-", 0},           {"2147483647", 2147483647},
      {"99999999999", 2147483647},             {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalStringToNumber(P(c.text)), c.value) << c.text;
  for (int32_t v : {0, 7, -1, 123456, INT32_MAX, INT32_MIN}) {
    uint8_t s[256];
    NumberToDecimalString(v, s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), std::to_string(v));
  }
}

}  // namespace
