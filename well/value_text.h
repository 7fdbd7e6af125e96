// Host values to text and back, through the host's own services, so that files follow the
// host's formats: formatting by host service 47, reading reals by the host's evaluator (31),
// dates by the platform's date reader, and storing a text into a host field of any type (18).
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// The text that stands for the empty value of a field.
constexpr char kNullFieldText[] = "$NULL";

// Host field types that SetHostFieldFromText converts to.
enum : int16_t {
  kFieldAlpha = 0,
  kFieldReal = 1,
  kFieldText = 2,
  kFieldPicture = 3,
  kFieldDate = 4,
  kFieldBoolean = 6,
  kFieldInteger = 8,
  kFieldLongint = 9,
  kFieldTime = 11,
};

// Formatting by the host (service 47). The format string is cut at 81 characters; the output is
// empty when the host refuses.
void TextFromInteger(int16_t value, const uint8_t* format, uint8_t* out);
void TextFromLongint(int32_t value, const uint8_t* format, uint8_t* out);
void TextFromReal(double value, const uint8_t* format, uint8_t* out);
void TextFromDate(const DateValue* date, int16_t formatNumber, uint8_t* out);
void TextFromTime(int32_t secondsOfDay, int16_t formatNumber, uint8_t* out);

// The platform's short date form ("12/21/2026") of the date's midnight.
void ShortDateTextFromDate(const DateValue* date, uint8_t* out);
// 0, 0, 0 when the text holds no date.
void DateFromText(const uint8_t* text, DateValue* out);
// Keeps, in the caller's string, only digits, points and minus signs, and has the host evaluate
// what is left; 0 when the host cannot.
double RealFromText(uint8_t* text);
// The same, telling a number from a text that holds none: a blank text (nothing or only blanks,
// as a number never set) reads as 0; a text whose kept characters are not one number (an
// optional minus sign, digits with at most one point) is not given to the host and answers
// false, so a stray text never stops the host's code.
bool RealFromNumberText(uint8_t* text, double* value);
int32_t LongFromPascal(const uint8_t* text);

// Converts the text to the type of the host field and stores it in the table's current record.
// "$NULL" (exactly) stores the field's empty value. Boolean fields take true for a text starting
// with T, Y or 1 (either case), time fields "h:m:s" as seconds; a picture field is left alone.
// A real field takes a blank text as 0 and refuses a text that is not a number (-50, nothing
// stored). Otherwise returns the host's error word.
int16_t SetHostFieldFromText(int16_t table, int16_t field, const TextValue* text);

}  // namespace well
