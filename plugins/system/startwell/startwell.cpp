// Startwell, the programs and processes plug-in of the Well family: the entry point and its
// command table.
//
// Selectors 1 to 13; 0 and anything above 13 do nothing. The plug-in keeps no state beyond the
// host's service entry (held by the Well library) and the process-list functions it binds once.
#include <cstdint>

#include "host/ostra.h"
#include "plugins/system/startwell/commands.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace startwell {

namespace {

constexpr int32_t kLastSelector = 13;

using enum well::ResultKind;

// By selector, from 1. Selector 11 needs its message; the flags left out are false.
constexpr well::CommandShape kShapes[kLastSelector] = {
    {0, kString},  {0, kLongint}, {1, kInteger}, {2, kInteger}, {2, kInteger},  // 1..5
    {2, kInteger}, {2, kBoolean}, {0, kBoolean}, {0, kInteger}, {0, kLongint},  // 6..10
    {1, kInteger}, {0, kInteger}, {0, kText},                                   // 11..13
};

void SetInteger(ResultCell* result, int32_t value) { result->value = int16_t(value); }

const TextValue* Text(void** params, int i) { return static_cast<const TextValue*>(params[i]); }
bool Flag(void** params, int i) { return params[i] && *static_cast<const uint8_t*>(params[i]) != 0; }

void Version(ResultCell* result) { well::VersionResult("Startwell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  switch (selector) {
    case 1: Version(result); break;
    case 2: result->value = 1; break;
    case 3: SetInteger(result, OpenCommand(3, Text(params, 0), nullptr)); break;
    case 4:
    case 5: SetInteger(result, OpenCommand(selector, Text(params, 0), Text(params, 1))); break;
    case 6: SetInteger(result, QuitProgram(Text(params, 0), Text(params, 1))); break;
    case 7: result->value = ProgramIsRunning(Text(params, 0), Text(params, 1)) ? 1 : 0; break;
    case 8: result->value = HostIsFrontmost() ? 1 : 0; break;
    case 9: SetInteger(result, BringHostToFront()); break;
    case 10: result->value = kErrParam; break;
    case 11:
      NotifyUser(static_cast<const uint8_t*>(params[0]), Flag(params, 2), Flag(params, 3));
      SetInteger(result, 0);
      break;
    case 12:
      StopFlashing();
      SetInteger(result, 0);
      break;
    case 13: DebugText(result); break;
    default: break;
  }
}

constexpr well::EntryShell kEntry{
    .lastSelector = kLastSelector, .dispatch = Dispatch, .shapes = kShapes};

}  // namespace

}  // namespace startwell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(startwell::kEntry, selector, params, data, result);
}
