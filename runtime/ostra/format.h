// The host's formats for numbers, dates and times (host service 47 and host code's format()).
//
// Number formats: '0' is a digit that always shows, '#' a digit that shows only when it
// matters (no leading zeros, no trailing zeros after the point), ',' groups the integer digits
// by three, the first '.' is the decimal point; any other character stands as it is. A value
// is rounded to the format's decimals; a negative value starts with '-'; digits beyond the
// format's integer places are all shown. An empty format gives the plain number.
//
// Date formats (by number): 0 and 1 "03/05/2024", 2 "Mar 5, 2024", 3 "March 5, 2024",
// 4 "03/05/24", 5 "Tuesday, March 5, 2024", 6 "2024-03-05". The null date shows
// "00/00/0000" (0, 1), "00/00/00" (4), "0000-00-00" (6) or nothing (2, 3, 5).
// Time formats (seconds since midnight): 0 and 1 "14:05:09", 2 "14:05", 3 "2:05 PM",
// 4 "2:05:09 PM"; hours of 24 and more count on in 0 to 2 (durations).
// Unknown format numbers answer false.
#pragma once

#include <cstdint>
#include <string>

#include "host/ostra.h"

namespace ostra {

std::string FormatNumber(double value, const std::string& format);
bool FormatDate(DateValue d, int32_t format, std::string& out);
bool FormatTime(int32_t seconds, int32_t format, std::string& out);

}  // namespace ostra
