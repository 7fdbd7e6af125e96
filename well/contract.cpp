/*
 * Writes two fixed answers as Pascal strings: the version is built by appends in the host's own
 * buffer, the debug text passes through a local one.
 */
#include "well/contract.h"

#include "well/strings.h"
#include "well/text_values.h"

namespace well {

void VersionResult(const char* pluginName, ResultCell* result) {
  auto* s = static_cast<uint8_t*>(result->address);
  if (!s) return;
  PascalFromCString(pluginName, s);
  AppendCStringToPascal(" v", s);
  AppendCStringToPascal("2.6", s);
}

void DebugTextResult(ResultCell* result) {
  auto* t = static_cast<TextValue*>(result->address);
  if (!t) return;
  uint8_t s[256];
  PascalFromCString("Debug logging disabled!", s);
  TextValueFromPascal(s, t);
}

}  // namespace well
