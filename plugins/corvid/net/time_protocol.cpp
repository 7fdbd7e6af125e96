// The time protocol: the server sends the seconds since 1900 as four bytes, most significant
// first, and closes.
#include "plugins/corvid/net/time_protocol.h"

#include "plugins/corvid/net/names.h"
#include "plugins/corvid/net/tcp_stream.h"

namespace corvid {

namespace {

bool isLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

}  // namespace

void TimeToDate(uint32_t seconds, int16_t hourOffset, DateValue* date, int32_t* secondsOfDay) {
  seconds += uint32_t(int32_t(hourOffset) * 3600);
  uint32_t d = seconds / 86400 + 1;
  int32_t year = 1900;
  // 1900 to 1903 have 365 days each: 1900 is no leap year.
  for (int i = 0; i < 4 && d > 365; i++) {
    year++;
    d -= 365;
  }
  // Then whole four-year cycles, each starting with a leap year.
  uint32_t k = (d - 1) / 1461;
  year += int32_t(k) * 4;
  d -= 1461 * k;
  if (d > 366) {
    year++;
    d -= 366;
    while (d > 365) {
      year++;
      d -= 365;
    }
  }
  static const uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int32_t month = 1;
  for (; month < 12; month++) {
    uint32_t length = kMonthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    if (d <= length) break;
    d -= length;
  }
  date->day = int16_t(d);
  date->month = int16_t(month);
  date->year = int16_t(year);
  *secondsOfDay = int32_t(seconds % 86400);
}

Status CommandServerTime(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  DateValue* date = static_cast<DateValue*>(params[1]);
  int32_t* secondsOfDay = static_cast<int32_t*>(params[2]);
  int16_t hourOffset = *static_cast<int16_t*>(params[3]);
  uint16_t timeout = uint16_t(context->timeoutSeconds);

  uint8_t bytes[4] = {0, 0, 0, 0};
  uint32_t received = 0;
  uint32_t address = 0;
  Status s = ResolveHostName(host, &address);
  if (!s) {
    TcpStream* stream = NewTcpStream(&s);
    if (stream) {
      CallState cs{nullptr};
      s = stream->Connect(&cs, IdleRoutine, address, kTimePort, timeout);
      if (!s) s = stream->WaitReadable(&cs, IdleRoutine, timeout);
      if (!s) s = stream->Receive(&cs, IdleRoutine, bytes, 4, &received, nullptr, timeout);
      stream->Shutdown(nullptr, nullptr, false);  // the answer is in; how the close goes is not
      delete stream;
    }
  }
  if (!s && received == 4) {
    uint32_t seconds = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                       uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
    TimeToDate(seconds, hourOffset, date, secondsOfDay);
    return 0;
  }
  *date = DateValue{0, 0, 0};
  *secondsOfDay = -1;
  return s;
}

}  // namespace corvid
