#include "tools/rescomp/charset.h"

#include <cstdint>

#include "host/mantlet/text.h"

namespace rescomp {
namespace {

// The length a UTF-8 lead byte announces; only asked of characters the platform converted.
size_t SequenceLength(uint8_t lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

bool Utf8ToHost(const std::string& utf8, std::string* host, size_t* bad) {
  int32_t substituted = 0;
  *host = Utf8ToHostString(utf8, &substituted);
  if (substituted == 0) return true;
  // Each character, and each malformed byte, gave one host byte; the first one that became the
  // stand-in without being one is the offending character.
  size_t at = 0;
  for (char h : *host) {
    if (uint8_t(h) == kUnmappedCharacter && utf8[at] != char(kUnmappedCharacter)) break;
    at += SequenceLength(uint8_t(utf8[at]));
  }
  *bad = at;
  return false;
}

std::string HostToUtf8(const std::string& host) {
  return HostTextToUtf8String(host.data(), int32_t(host.size()));
}

}  // namespace rescomp
