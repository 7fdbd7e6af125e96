// Linkwell, the alias plug-in of the Well family. Its dispatcher answers only its version,
// two commands that return 0 and the debug text; every other selector is left alone.
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/ostra.h"

namespace linkwell {

HostServiceEntry gHostService = nullptr;  // kept from start for later service calls

// String helpers of the Well family, kept here until this plug-in links the Well library.
void PascalFromCString(const char* s, uint8_t* out) {
  size_t n = strlen(s);
  if (n > 255) n = 255;
  out[0] = uint8_t(n);
  memcpy(out + 1, s, n);
}

void AppendCStringToPascal(const char* s, uint8_t* p) {
  size_t n = strlen(s);
  if (n > size_t(255 - p[0])) n = size_t(255 - p[0]);
  memcpy(p + 1 + p[0], s, n);
  p[0] = uint8_t(p[0] + n);
}

// A new block with the string's characters becomes the text's; the old block is not freed.
void TextValueFromPascal(const uint8_t* p, TextValue* t) {
  BlockHandle h = AllocRelocatableBlock(p[0]);
  if (!h) return;
  if (p[0]) memcpy(BlockData(h), p + 1, p[0]);
  t->handle = h;
  t->length = p[0];
}

void Dispatch(int32_t selector, ResultCell* result) {
  switch (selector) {
    case 1: {
      uint8_t* s = static_cast<uint8_t*>(result->address);
      PascalFromCString("Linkwell", s);
      AppendCStringToPascal(" v", s);
      AppendCStringToPascal("2.6", s);
      break;
    }
    case 2:
    case 10:
      result->value = 0;
      break;
    case 21: {
      uint8_t s[256];
      PascalFromCString("Debug logging disabled!", s);
      TextValueFromPascal(s, static_cast<TextValue*>(result->address));
      break;
    }
    default:
      break;
  }
}

}  // namespace linkwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  (void)data;
  if (selector == kSelectorStart) {
    linkwell::gHostService = reinterpret_cast<HostServiceEntry>(params[3]);
    return;
  }
  if (selector == kSelectorStop) return;
  linkwell::Dispatch(selector, result);
}
