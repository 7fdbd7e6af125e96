// Linkwell, the alias plug-in of the Well family. Its dispatcher answers only its version,
// two commands that return 0 and the debug text; every other selector is left alone.
#include "host/ostra.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace linkwell {

void Dispatch(int32_t selector, void**, ResultCell* result) {
  switch (selector) {
    case 1: well::VersionResult("Linkwell", result); break;
    case 2:
    case 10:
      result->value = 0;
      break;
    case 21: well::DebugTextResult(result); break;
    default:
      break;
  }
}

constexpr well::EntryShell kEntry{.lastSelector = 21, .dispatch = Dispatch};

}  // namespace linkwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(linkwell::kEntry, selector, params, data, result);
}

