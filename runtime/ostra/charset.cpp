/*
 * Passes whole strings to the platform layer's two converters, the first as pointer and 32-bit
 * length.
 */
#include "runtime/ostra/charset.h"

#include "host/mantlet/text.h"

namespace ostra {

std::string MacRomanToUtf8(const std::string& text) {
  return HostTextToUtf8String(text.data(), int32_t(text.size()));
}

std::string Utf8ToMacRoman(const std::string& text) { return Utf8ToHostString(text); }

}  // namespace ostra
