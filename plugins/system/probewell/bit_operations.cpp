// 32-bit bit operations on host longints. Shifts and masks work on the unsigned form, so no
// value of p1 or bit number leads to an undefined shift.
#include "plugins/system/probewell/commands.h"

namespace probewell {

int16_t BitNumber(int16_t p2) {
  // 31, not 32: bit number 31 is reached only through a negative p2.
  return int16_t((p2 % 31) & 0x1F);
}

bool BitOperation(int32_t selector, int32_t p1, int32_t p2, int32_t* answer) {
  uint32_t value = uint32_t(p1);
  int16_t n = BitNumber(int16_t(p2));
  uint32_t mask = 1u << n;
  switch (selector) {
    case 46: *answer = int32_t(value & uint32_t(p2)); return true;
    case 47: *answer = int32_t(value | uint32_t(p2)); return true;
    case 48: *answer = int32_t(value ^ uint32_t(p2)); return true;
    case 49: *answer = int32_t(~value); return true;
    case 50: *answer = p1 >> n; return true;  // the sign bit is copied
    case 51: *answer = int32_t(value << n); return true;
    case 52: *answer = int32_t(value & mask) > 0 ? 1 : 0; return true;
    case 53: *answer = int32_t(value | mask); return true;
    case 54: *answer = int32_t(value & ~mask); return true;
    case 55: *answer = int32_t(value ^ mask); return true;
    default: return false;
  }
}

}  // namespace probewell
