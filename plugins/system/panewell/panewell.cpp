// Panewell, the window plug-in of the Well family: its entry point.
//
// Selectors 1 to 46; 0 and anything above 46 do nothing. Nothing is allocated at start and
// there is no per-process state: the plug-in keeps only the host's service entry (held by the
// Well library).
#include <cstdint>

#include "host/ostra.h"
#include "plugins/system/panewell/commands.h"
#include "well/host_entry.h"

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  (void)data;  // not used
  if (selector == kSelectorStart) {
    if (params) well::WellStart(reinterpret_cast<HostServiceEntry>(params[3]));
    return;
  }
  if (selector == kSelectorStop || selector < 1 || selector > panewell::kLastSelector) return;
  try {
    panewell::Dispatch(selector, params, result);
  } catch (...) {
    // Nothing may cross the entry point; a command that ran out of memory reports nothing.
  }
}
