// The attributes this machine has: the graphics layer's version and a built-in floating-point
// unit, which every processor the runtime builds for carries.
#include "plugins/system/probewell/system_attributes.h"

namespace probewell {

namespace {

// The graphics layer's version in BCD: 1.0.0.
constexpr int32_t kGraphicsVersion = 0x0100;
// Floating-point units by number: 0 none; the runtime's processors all have one built in.
constexpr int32_t kBuiltInFpu = 3;

}  // namespace

int16_t QuerySystemAttribute(FourCharCode selector, int32_t* response) {
  switch (selector) {
    case kAttributeGraphics: *response = kGraphicsVersion; return 0;
    case kAttributeFpu: *response = kBuiltInFpu; return 0;
    default: return kUndefinedAttribute;
  }
}

}  // namespace probewell
