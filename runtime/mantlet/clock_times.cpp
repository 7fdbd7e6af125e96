// Time texts: the time of day as the clock of the international resource shows it.
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"

namespace {

void appendByte(uint8_t* out, uint8_t c) {
  if (out[0] < 255) out[++out[0]] = c;
}

void appendDigits(uint8_t* out, int v, bool twoDigits) {
  if (twoDigits || v >= 10) appendByte(out, uint8_t('0' + v / 10 % 10));
  appendByte(out, uint8_t('0' + v % 10));
}

}  // namespace

extern "C" {

MANTLET_API void FormatTimeText(uint32_t seconds, bool withSeconds, uint8_t* out) {
  if (!out) return;
  out[0] = 0;
  uint32_t s = seconds % 86400;
  int hour = int(s / 3600), minute = int(s % 3600 / 60), second = int(s % 60);
  // What the resource says: the cycle, the texts of the two halves of the day, the separator.
  bool twelve = false;
  uint8_t separator = ':';
  uint8_t half[4] = {0, 0, 0, 0};
  BlockHandle formats = GetInternationalResource(0);
  if (formats && IsValidBlock(formats) && GetRelocatableBlockSize(formats) >= 21) {
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(formats));
    twelve = p[10] == 255;
    if (p[20]) separator = p[20];
    if (twelve) std::memcpy(half, p + (hour < 12 ? 12 : 16), 4);
  }
  int shown = hour;
  if (twelve) {
    shown = hour % 12;
    if (shown == 0) shown = 12;
  }
  appendDigits(out, shown, false);
  appendByte(out, separator);
  appendDigits(out, minute, true);
  if (withSeconds) {
    appendByte(out, separator);
    appendDigits(out, second, true);
  }
  if (twelve && (half[0] || half[1] || half[2] || half[3])) {
    appendByte(out, ' ');
    for (uint8_t c : half)
      if (c) appendByte(out, c);
  }
}

}  // extern "C"
