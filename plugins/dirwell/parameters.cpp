// Parameters and results of the Dirwell commands.
#include "plugins/dirwell/parameters.h"

#include "host/mantlet/memory.h"
#include "well/paths.h"
#include "well/text_values.h"

namespace dirwell {

// Converts between host texts and Windows paths for command parameters, results and variables, by
// way of the well helpers.
DWORD PathParam(void** params, int i, char* path) {
  return well::PathFromTextValue(TextParam(params, i), path);
}

void SetTextResultPath(ResultCell* result, const char* path) {
  well::TextValueFromCString(path, TextResult(result));
}

void ReplaceTextWithPath(TextValue* text, const char* path) {
  BlockHandle old = text->handle;
  well::TextValueFromCString(path, text);
  // Freed only once the new text is in place, and not while the text still uses it.
  if (old && old != text->handle) FreeRelocatableBlock(old);
}

}  // namespace dirwell
