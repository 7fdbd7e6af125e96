// Reading Panewell's parameters and writing its results.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "host/ostra.h"

namespace panewell {

// Each slot holds the address of a variable, read here without a check: the slot must be filled
// and point to a value of this width.
inline int16_t IntegerParam(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
inline int16_t* IntegerInOut(void** params, int i) { return static_cast<int16_t*>(params[i]); }
inline int32_t LongintParam(void** params, int i) { return *static_cast<int32_t*>(params[i]); }
inline bool BooleanParam(void** params, int i) { return *static_cast<uint8_t*>(params[i]) != 0; }
inline WindowRef WindowParam(void** params, int i) { return WindowRef(LongintParam(params, i)); }

// The value is cut to 16 bits first, so 40000 is stored as -25536.
inline void SetInteger(ResultCell* result, int32_t v) { result->value = int16_t(v); }
inline void SetBoolean(ResultCell* result, bool v) { result->value = v ? 1 : 0; }

// Four integer parameters from i on, in the order left, top, right, bottom.
inline void RectFromParams(void** params, int i, ShortRect* r) {
  // The parameters run left, top, right, bottom, while the fields of ShortRect run top, left,
  // bottom, right. Going through AssignRect keeps the two orders apart.
  AssignRect(r, IntegerParam(params, i), IntegerParam(params, i + 1), IntegerParam(params, i + 2),
             IntegerParam(params, i + 3));
}
// Writes through the same slots, so the caller's own four variables change.
inline void RectToParams(const ShortRect& r, void** params, int i) {
  *IntegerInOut(params, i) = r.left;
  *IntegerInOut(params, i + 1) = r.top;
  *IntegerInOut(params, i + 2) = r.right;
  *IntegerInOut(params, i + 3) = r.bottom;
}

}  // namespace panewell
