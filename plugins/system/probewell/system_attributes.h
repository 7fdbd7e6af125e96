// The platform's attribute queries, as Probewell asks them. The platform layer has no attribute
// table yet, so the plug-in answers the two attributes it reads from what this machine is.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace probewell {

// The error of a query for an attribute that is not known.
constexpr int16_t kUndefinedAttribute = -5551;

// Codes with the first character in the most significant byte.
constexpr FourCharCode kAttributeGraphics = 0x71642020;  // 'qd  '
constexpr FourCharCode kAttributeFpu = 0x66707520;       // 'fpu '

// 0 and the response in *response, or kUndefinedAttribute with *response untouched.
int16_t QuerySystemAttribute(FourCharCode selector, int32_t* response);

}  // namespace probewell
