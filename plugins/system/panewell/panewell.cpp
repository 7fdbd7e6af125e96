// Panewell, the window plug-in of the Well family: its entry point.
//
// Selectors 1 to 46; 0 and anything above 46 do nothing. Nothing is allocated at start and
// there is no per-process state: the plug-in keeps only the host's service entry (held by the
// Well library).
#include <cstdint>

#include "host/ostra.h"
#include "plugins/system/panewell/commands.h"
#include "well/entry_shell.h"

namespace panewell {
namespace {

// The outline area replies through its event.
bool RunsWithoutResult(int32_t selector) { return selector == kOutlineAreaSelector; }

constexpr well::EntryShell kEntry{
    .lastSelector = kLastSelector, .dispatch = Dispatch, .runsWithoutResult = RunsWithoutResult};

}  // namespace
}  // namespace panewell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(panewell::kEntry, selector, params, data, result);
}
