// Command 63: the time protocol client, and the conversion of its seconds to a host date.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/context.h"

namespace corvid {

// Seconds since 1 January 1900, 00:00, moved by a signed hour offset (the sum wraps in 32 bits),
// as a date and the seconds of that day.
void TimeToDate(uint32_t seconds, int16_t hourOffset, DateValue* date, int32_t* secondsOfDay);

Status CommandServerTime(ToolkitContext* context, void** params, ResultCell* result);

constexpr uint16_t kTimePort = 37;

}  // namespace corvid
