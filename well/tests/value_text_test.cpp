/*
 * Checks the conversion of host values to text and back, the storing of text in host fields,
 * ten-byte reals and the table wrappers. A fake host answers the service calls and records them,
 * so a test compares the result first and then uses host.last or host.count to see what was sent,
 * or that nothing was. Field numbers in the fixture's table select a type by position, and
 * expected values in the field tests depend on that order.
 */
#include "well/value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "host/mantlet/memory.h"
#include "well/host_records.h"
#include "well/reals.h"
#include "well/tests/fake_host.h"
#include "well/tests/pascal_string.h"

namespace {

using namespace well;

// Field numbers start at 1, so field 1 is alpha, field 3 real and field 9 the picture. Inserting a
// type in the list shifts the numbers used by the tests below.
struct ValueText : ::testing::Test {
  fake::Host host;
  ValueText() {
    // Table 1: one field of each type the conversion knows, and a picture field.
    host.tables = {{kFieldAlpha, kFieldText, kFieldReal, kFieldInteger, kFieldLongint, kFieldDate,
                    kFieldBoolean, kFieldTime, kFieldPicture}};
  }
  // The caller frees the block; SetHostFieldFromText does not take it over.
  TextValue text(const std::string& s) {
    TextValue t{int16_t(s.size()), AllocRelocatableBlock(int32_t(s.size()))};
    std::memcpy(BlockData(t.handle), s.data(), s.size());
    return t;
  }
};

TEST_F(ValueText, FormatThroughTheHost) {
  P out("");
  TextFromInteger(-42, P("###"), out);
  // The fake appends the format it received in brackets, so the text itself proves that the format
  // travelled with the value.
  EXPECT_EQ(out.str(), "-42[###]");
  const ServiceBlock& b = host.last(kServiceFormatValue)->block;
  EXPECT_EQ(b.value1, kTypeInteger);
  EXPECT_EQ(b.integer, -42);
  EXPECT_EQ(b.longint, -42);  // sign-extended

  TextFromLongint(70000, P(""), out);
  EXPECT_EQ(out.str(), "70000");
  // The integer slot gets the low 16 bits, 70000 - 65536 = 4464, while the longint slot carries
  // the whole value.
  EXPECT_EQ(host.last(kServiceFormatValue)->block.integer, int16_t(70000 & 0xFFFF));

  TextFromReal(2.5, P("0.00"), out);
  EXPECT_EQ(out.str(), "2.50[0.00]");
  DateValue d{21, 12, 2026};
  // Dates and times take a format number instead of a format string; the fake shows it after the
  // #.
  TextFromDate(&d, 4, out);
  EXPECT_EQ(out.str(), "21.12.2026#4");
  TextFromTime(47109, 2, out);
  // 47109 is 13 * 3600 + 5 * 60 + 9.
  EXPECT_EQ(out.str(), "13:05:09#2");

  TextFromInteger(1, P(std::string(100, '#')), out);  // the format travels cut at 81
  EXPECT_EQ(host.last(kServiceFormatValue)->block.text81[0], 81);

  host.formatError = 7;  // the host refuses the format
  // Old text in the output shows that a refused format clears it instead of leaving it.
  out = P("stale");
  TextFromInteger(5, P("bad"), out);
  EXPECT_EQ(out.str(), "");
}

TEST_F(ValueText, RealsFromText) {
  // Blankness is judged before the filter runs. "   " and "none" both filter down to an empty
  // string, yet the first is the number 0 and the second is no number.
  struct Case {
    const char* text;
    const char* filtered;   // left in the caller's string
    const char* evaluated;  // what the host was given; null: the host is not asked
    double value;
    bool number;            // false: the text holds no number
  } cases[] = {
      {"1,234.50 dollars", "1234.50", "1234.50", 1234.5, true},
      {"-7", "-7", "-7", -7, true},
      {"about 3", "3", "3", 3, true},  // the last character counts
      // Longer than host code's whole numbers: read as a real.
      {"12345678901234567890", "12345678901234567890", "12345678901234567890.", 1.2345678901234567e19, true},
      {"   ", "", nullptr, 0, true},  // blank, as a number never set: 0
      {"", "", nullptr, 0, true},
      {"none", "", nullptr, 0, false},  // nothing left: no number
      {"-", "-", nullptr, 0, false},
      {".", ".", nullptr, 0, false},
      {"1.2.3", "1.2.3", nullptr, 0, false},
      {"12-31-1999", "12-31-1999", nullptr, 0, false},
  };
  for (const Case& c : cases) {
    int asked = host.count(kServiceEvaluate);
    P s(c.text);
    EXPECT_DOUBLE_EQ(RealFromText(s), c.value) << c.text;
    EXPECT_EQ(s.str(), c.filtered) << c.text;
    EXPECT_EQ(host.count(kServiceEvaluate), asked + (c.evaluated ? 1 : 0)) << c.text;
    if (c.evaluated) {
      EXPECT_EQ(host.last(kServiceEvaluate)->text, c.evaluated) << c.text;
    }
    // A fresh copy is needed because the first call rewrote s: "none" is empty by now and would
    // pass as blank.
    P again(c.text);
    // Starts at -1 so that the 0 expected for a refused text must have been written by the call.
    double v = -1;
    EXPECT_EQ(RealFromNumberText(again, &v), c.number) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
  }
  EXPECT_EQ(LongFromPascal(P("  -12x")), -12);
}

TEST_F(ValueText, DatesFromAndToText) {
  // Starts with a valid date, so fields that were not written would show.
  DateValue d{1, 1, 1};
  DateFromText(P("12/21/2026"), &d);
  EXPECT_EQ(d.day, 21);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 2026);
  // Eight digits without separators are read as year, month and day.
  DateFromText(P("20240229"), &d);
  EXPECT_EQ(d.day, 29);
  DateFromText(P("no date"), &d);
  // The OR is 0 only when all three fields are 0, the value for a text that holds no date.
  EXPECT_EQ(d.day | d.month | d.year, 0);
  P out("");
  DateValue x{5, 3, 2024};
  ShortDateTextFromDate(&x, out);
  EXPECT_EQ(out.str(), "3/5/2024");
}

TEST_F(ValueText, HostRealSize) {
  EXPECT_TRUE(HostRealsAreDoubles());
  // The property wanted is named by a code in the longint slot.
  EXPECT_EQ(uint32_t(host.last(kServiceGetHostProperty)->block.longint), FourCC("real"));
  // Ten bytes stands for the extended form, so the answer must turn to false.
  host.realSize = 10;
  EXPECT_FALSE(HostRealsAreDoubles());
}

TEST_F(ValueText, SetFieldsFromText) {
  // Each text goes through its field type's own conversion. "1,5.25 kg" loses the comma and the
  // unit and becomes 15.25, and a boolean looks only at the first character left after cleaning.
  struct Case {
    int16_t field;
    const char* text;
  } cases[] = {
      {1, "Smith"}, {3, "1,5.25 kg"}, {4, "-12"}, {5, "123456"}, {6, "12/21/2026"},
      {7, "True"},  {7, "no"},        {8, "13:05:09"},
  };
  for (const Case& c : cases) {
    TextValue t = text(c.text);
    EXPECT_EQ(SetHostFieldFromText(1, c.field, &t), 0) << c.text;
    const ServiceBlock& b = host.last(kServiceSetFieldValue)->block;
    EXPECT_EQ(b.table, 1);
    EXPECT_EQ(b.field, c.field);
    switch (c.field) {
      case 1: EXPECT_EQ(fake::Str(b.text81), "Smith"); break;
      case 3: EXPECT_DOUBLE_EQ(b.real, 15.25); break;
      case 4: EXPECT_EQ(b.integer, -12); break;
      case 5: EXPECT_EQ(b.longint, 123456); break;
      // Packs the date into one number: 21 * 10000 + 12 * 100 + 26 = 211226.
      case 6: EXPECT_EQ(b.date.day * 10000 + b.date.month * 100 + b.date.year % 100, 211226); break;
      case 7: EXPECT_EQ(b.integer, c.text[0] == 'T' ? 1 : 0); break;
      case 8: EXPECT_EQ(b.longint, 47109); break;
    }
    FreeRelocatableBlock(t.handle);
  }
  TextValue longAlpha = text(std::string(100, 'a'));
  SetHostFieldFromText(1, 1, &longAlpha);
  EXPECT_EQ(host.last(kServiceSetFieldValue)->block.text81[0], 81);
  FreeRelocatableBlock(longAlpha.handle);

  // A real field: blank is 0; a text without a number is refused and nothing is stored.
  int stores = host.count(kServiceSetFieldValue);
  TextValue blank = text("    ");
  EXPECT_EQ(SetHostFieldFromText(1, 3, &blank), 0);
  EXPECT_DOUBLE_EQ(host.last(kServiceSetFieldValue)->block.real, 0);
  // "n/a" has no number characters but is not blank, so it is refused before the store call. Of
  // the two texts only the blank one adds to the count.
  TextValue stray = text("n/a");
  EXPECT_EQ(SetHostFieldFromText(1, 3, &stray), kErrParam);
  EXPECT_EQ(host.count(kServiceSetFieldValue), stores + 1);
  FreeRelocatableBlock(blank.handle);
  FreeRelocatableBlock(stray.handle);

  TextValue memo = text("a memo");
  SetHostFieldFromText(1, 2, &memo);
  // A text field passes the caller's own handle, not a copy, so the block has to stay alive until
  // the call returns.
  EXPECT_EQ(host.last(kServiceSetFieldValue)->block.textHandle, +memo.handle);
  EXPECT_EQ(host.last(kServiceSetFieldValue)->text, "a memo");
  FreeRelocatableBlock(memo.handle);
}

TEST_F(ValueText, NullTextStoresEmptyValues) {
  // Taken before the loop, so the comparison at the end shows that the temporary empty block for
  // field 2 is freed.
  int32_t live = LiveBlockCount();
  for (int16_t field = 1; field <= 8; ++field) {
    TextValue t = text("$NULL");
    EXPECT_EQ(SetHostFieldFromText(1, field, &t), 0);
    const fake::Host::Call* call = host.last(kServiceSetFieldValue);
    // Every value slot is checked whatever the field type, since the block starts zeroed and a
    // null text must leave it so.
    const ServiceBlock& b = call->block;
    EXPECT_EQ(b.text81[0], 0);
    EXPECT_EQ(b.real, 0);
    EXPECT_EQ(b.integer, 0);
    EXPECT_EQ(b.longint, 0);
    EXPECT_EQ(b.date.day | b.date.month | b.date.year, 0);
    if (field == 2) {
      EXPECT_EQ(b.textLength, 0);
      EXPECT_NE(b.textHandle, 0u);  // an empty text of its own
      EXPECT_NE(b.textHandle, +t.handle);
      // The temporary block is gone by now, so its handle is good only for comparing; the
      // characters come from what the fake kept during the call.
      EXPECT_EQ(call->text, "");
    }
    EXPECT_EQ(t.length, 5);  // the caller's text stays
    FreeRelocatableBlock(t.handle);
  }
  EXPECT_EQ(LiveBlockCount(), live);
  TextValue lower = text("$null");  // only the exact word stands for the empty value
  SetHostFieldFromText(1, 1, &lower);
  EXPECT_EQ(fake::Str(host.last(kServiceSetFieldValue)->block.text81), "$null");
  FreeRelocatableBlock(lower.handle);
}

TEST_F(ValueText, SetFieldErrorsAndPictures) {
  TextValue t = text("5");
  EXPECT_EQ(SetHostFieldFromText(2, 1, &t), kHostNoSuchTable);
  EXPECT_EQ(SetHostFieldFromText(1, 99, &t), kHostNoSuchField);
  int before = host.count(kServiceSetFieldValue);
  // The call reports success without asking the host to store anything, hence the unchanged count.
  EXPECT_EQ(SetHostFieldFromText(1, 9, &t), 0);  // a picture field is left alone
  EXPECT_EQ(host.count(kServiceSetFieldValue), before);
  FreeRelocatableBlock(t.handle);
}

TEST(ExtendedReals, ConvertBothWays) {
  // Bytes run from low to high: eight of mantissa with its leading 1 stored, then the exponent
  // plus 16383 with the sign on top. 1.0 has exponent 0x3FFF; -2.0 has 0x4000 and the sign bit,
  // giving 0xC000. 0.1 is 1.6 * 2^-4, so its exponent is 0x3FFB.
  struct Case {
    double value;
    uint8_t bytes[10];
  } cases[] = {
      {1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
      {-2.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
  };
  for (const Case& c : cases) {
    uint8_t x[10];
    ExtendedFromReal(c.value, x);
    EXPECT_EQ(std::memcmp(x, c.bytes, 10), 0) << c.value;
    EXPECT_EQ(RealFromExtended(c.bytes), c.value);
  }
  // Covers the smallest and largest doubles, which the wider format must carry without loss.
  for (double v : {3.14159, -1e300, 5e-324, 1.7976931348623157e308, -0.0,
                   std::numeric_limits<double>::infinity()}) {
    uint8_t x[10];
    ExtendedFromReal(v, x);
    double back = RealFromExtended(x);
    EXPECT_EQ(back, v);
    // -0.0 equals 0.0, so only the sign bit tells whether the sign survived.
    EXPECT_EQ(std::signbit(back), std::signbit(v));
  }
  uint8_t nan[10];
  ExtendedFromReal(std::nan(""), nan);
  // A NaN is unequal to itself, so it cannot join the loop above.
  EXPECT_TRUE(std::isnan(RealFromExtended(nan)));
  // The nearest double of an extended value between two doubles: 1 + 2^-60 rounds to 1.
  const uint8_t between[10] = {0x08, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(RealFromExtended(between), 1.0);
  // The exponent bytes form 0x7EFF, 32511; less 16383 that is 2^16128, far above the largest
  // double, so the result is infinite.
  const uint8_t huge[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F - 1};  // 2^16384-ish
  EXPECT_TRUE(std::isinf(RealFromExtended(huge)));
  EXPECT_EQ(HostRealFromExtended(cases[0].bytes), 1.0);
}

TEST(HostRecords, TableWrappersCallTheirServices) {
  fake::Host host;
  host.tables = {{0, 1}, {2}};
  host.selection = 17;
  EXPECT_EQ(CountHostTables(), 2);
  EXPECT_EQ(CountHostFields(1), 2);
  EXPECT_EQ(GetHostFieldType(1, 2), 1);
  // Tables and fields are numbered from 1: this is the first field of the second table.
  EXPECT_EQ(GetHostFieldType(2, 1), 2);
  int32_t n = 0;
  EXPECT_EQ(CountHostSelection(1, &n), 0);
  EXPECT_EQ(n, 17);
  EXPECT_EQ(GoToFirstHostRecord(2, 1), 0);
  const ServiceBlock& first = host.last(kServiceFirstRecord)->block;
  EXPECT_EQ(first.table, 2);
  EXPECT_EQ(first.flag1, 1);
  EXPECT_EQ(first.flag2, 1);
  EXPECT_EQ(GoToNextHostRecord(2, 0), 0);
  // The second argument of both record moves arrives in flag2, here 0 and 1 above.
  EXPECT_EQ(host.last(kServiceNextRecord)->block.flag2, 0);
  EXPECT_EQ(CreateHostRecord(1), 0);
  EXPECT_EQ(host.last(kServiceCreateRecord)->block.table, 1);
  EXPECT_EQ(SaveHostRecord(1), 0);
  EXPECT_EQ(host.count(kServiceSaveRecord), 1);
  host.failService = kServiceSaveRecord;
  host.failError = 4001;
  // The host's error must come back unchanged.
  EXPECT_EQ(SaveHostRecord(9), 4001);

  EXPECT_EQ(NativeWindowFromHostWindow(nullptr), HWND(0x1234));
  int window = 0;
  EXPECT_EQ(NativeWindowFromHostWindow(&window), HWND(0));  // the host does not know it
}

}  // namespace
