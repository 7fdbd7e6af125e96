// Cell values as text, the same for the list area, its clipboard export and the pick-list:
// formats completed from the defaults, the Boolean text pair, the "#" mask of String columns,
// and one element of a column formatted through the host's own value formatting.
#pragma once

#include <cstdint>

#include "list_support.h"

constexpr int kFormatCapacity = 81;   // a format holds at most 81 characters (82 bytes)

// Fills an empty format (or, for Booleans, splits one) from 'STR#' `formatListId`: item 1
// Integer, 2 Longint, 3 Real, 4 Boolean, 5 Date, 6 Picture. Text and String keep theirs.
void CompleteFormat(int32_t type, uint8_t* format, int16_t formatListId);
// Splits "true;false" in place into two Pascal strings back to back; "True" and "False" when
// the text has no ";" before its last character.
void SplitBooleanFormat(uint8_t* format);
// The true and false texts of a completed Boolean format.
const uint8_t* BooleanTrueText(const uint8_t* format);
const uint8_t* BooleanFalseText(const uint8_t* format);

// The mask's "#"s, from the last, take the value's characters from its last; "#"s left over
// become 0xCA, value characters left over are dropped. An empty value gives an empty result.
void ApplyStringMask(const uint8_t* value, const uint8_t* mask, uint8_t* out);

// Whether a Longint format shows a time of day ("&/" first), and whether it leaves 0 blank
// (a fourth character "-"). A date format leaves the empty date blank with a second "-".
bool TimeFormatBlanksZero(const uint8_t* format);
bool DateFormatBlanksEmpty(const uint8_t* format);
int16_t DateFormatNumber(const uint8_t* format);

// Host formatting of one value: kinds 1 real, 8 integer, 9 longint (a time with a time
// format), 4 date. False when the host cannot format it (out is then empty).
bool FormatRealValue(double value, const uint8_t* format, uint8_t* out);
bool FormatIntegerValue(int16_t value, const uint8_t* format, uint8_t* out);
bool FormatLongintValue(int32_t value, const uint8_t* format, uint8_t* out);
bool FormatDateValue(const DateValue& value, int16_t formatNumber, uint8_t* out);

// Element `element` of a column (data = element 0; for String arrays past the width word) as
// the text the cell shows, cut to 255 characters. Text elements are copied (at most 255
// characters; a text without a block is empty); pictures give an empty text.
void FormatCellText(int32_t type, const void* data, int16_t width, int32_t element,
                    const uint8_t* format, uint8_t* out);
