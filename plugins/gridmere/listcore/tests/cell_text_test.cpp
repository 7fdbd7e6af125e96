// Cell values as text: the "#" mask, the Boolean text pair, formats completed from a default
// list, and elements of every column type formatted through the real host's value formatting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cell_text.h"
#include "host/mantlet/memory.h"
#include "list_host.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

std::string P(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
void SetP(uint8_t* p, const std::string& s) { testkit::SetPascal(p, s); }

TEST(StringMask, FillsHashesFromTheRight) {
  struct Case { const char* value; const char* mask; std::string out; } cases[] = {
      {"1234", "##-##", "12-34"},
      {"123", "##-##", "\xCA" "1-23"},
      {"1234", "(###) ###", "(\xCA\xCA" "1) 234"},
      {"123456", "##-##", "34-56"},   // leading characters beyond the mask are dropped
      {"", "##-##", ""},
      {"ab", "no hashes", "no hashes"},
  };
  for (const Case& c : cases) {
    uint8_t value[256], mask[256], out[256];
    SetP(value, c.value);
    SetP(mask, c.mask);
    ApplyStringMask(value, mask, out);
    EXPECT_EQ(P(out), c.out) << c.value << " " << c.mask;
  }
}

TEST(BooleanFormat, SplitsAtTheFirstSemicolon) {
  struct Case { const char* format; const char* yes; const char* no; } cases[] = {
      {"Yes;No", "Yes", "No"},
      {"on;off;maybe", "on", "off;maybe"},
      {"Yes;", "True", "False"},       // a ";" in last place does not count
      {"", "True", "False"},
      {"Ja", "True", "False"},
      {";No", "", "No"},
  };
  for (const Case& c : cases) {
    uint8_t format[82];
    SetP(format, c.format);
    SplitBooleanFormat(format);
    EXPECT_EQ(P(BooleanTrueText(format)), c.yes) << c.format;
    EXPECT_EQ(P(BooleanFalseText(format)), c.no) << c.format;
  }
}

class HostFormatting : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<testkit::TestHost>(std::initializer_list<std::string>{});
    SetListHostEntry(&ostra::OstraHostService);
  }
  void TearDown() override {
    SetListHostEntry(nullptr);
    host_.reset();
  }
  std::string Cell(int32_t type, const void* data, int16_t width, int32_t element,
                   const std::string& format) {
    uint8_t f[82], out[256];
    SetP(f, format);
    if (type == kListBoolean) SplitBooleanFormat(f);
    FormatCellText(type, data, width, element, f, out);
    return P(out);
  }
  std::unique_ptr<testkit::TestHost> host_;
};

TEST(BooleanFormat, AnUnsplitFormatNeverReadsPastItsField) {
  uint8_t field[82];
  std::memset(field, 0xEE, sizeof field);
  field[0] = 60;   // "the true text", then a false length that would run far past the field
  EXPECT_EQ(BooleanTrueText(field), field);
  EXPECT_EQ(BooleanFalseText(field)[0], 0);
  field[0] = 81;
  EXPECT_EQ(BooleanFalseText(field)[0], 0);
  field[0] = 0xFF;
  EXPECT_EQ(BooleanTrueText(field)[0], 0);
}

TEST_F(HostFormatting, EveryColumnType) {
  double reals[3] = {0, 1234.5, -2};
  EXPECT_EQ(Cell(kListDouble, reals, 0, 1, "#,##0.00"), "1,234.50");
  EXPECT_EQ(Cell(kListReal, reals, 0, 2, "0.0"), "-2.0");
  int16_t ints[2] = {0, -32768};
  EXPECT_EQ(Cell(kListInteger, ints, 0, 1, "0"), "-32768");
  int32_t longs[3] = {0, 45030, 0};
  EXPECT_EQ(Cell(kListLongint, longs, 0, 1, "###,##0"), "45,030");
  // "&/" formats show a time of day; a "-" fourth leaves 0 blank.
  EXPECT_EQ(Cell(kListLongint, longs, 0, 1, "&/2"), "12:30");
  EXPECT_EQ(Cell(kListLongint, longs, 0, 2, "&/2-"), "");
  EXPECT_EQ(Cell(kListLongint, longs, 0, 2, "&/2"), "00:00");
  DateValue dates[3] = {{0, 0, 0}, {24, 9, 1958}, {0, 0, 0}};
  EXPECT_EQ(Cell(kListDate, dates, 0, 1, "2"), "Sep 24, 1958");
  EXPECT_EQ(Cell(kListDate, dates, 0, 2, "1-"), "");
  EXPECT_NE(Cell(kListDate, dates, 0, 2, "1"), "");
  uint8_t bits[1] = {0x02};
  EXPECT_EQ(Cell(kListBoolean, bits, 0, 1, "Yes;No"), "Yes");
  EXPECT_EQ(Cell(kListBoolean, bits, 0, 2, "Yes;No"), "No");
  uint8_t strings[3 * 8] = {0};
  std::memcpy(strings + 8, "\x04" "1234", 5);
  std::memcpy(strings + 16, "\x07" "abcdefg", 8);
  EXPECT_EQ(Cell(kListString, strings, 8, 1, "##-##"), "12-34");
  EXPECT_EQ(Cell(kListString, strings, 8, 2, ""), "abcdefg");
  // A text element without a block is empty text; one with a block gives its characters.
  TextValue texts[3] = {{0, 0}, {5, 0}, {0, 0}};
  EXPECT_EQ(Cell(kListText, texts, 0, 1, ""), "");
  texts[2] = testkit::MakeText("pears");
  EXPECT_EQ(Cell(kListText, texts, 0, 2, ""), "pears");
  FreeRelocatableBlock(texts[2].handle);
}

}  // namespace
