// Relayon, the DDE and program-start plug-in: the entry point and its command table.
//
// Selectors -1 (start), -2 (stop) and 1 to 16; 0 and every other selector do nothing and leave
// the result cell as it was. Every command writes a 32-bit result.
#include <cstdint>

#include "host/ostra.h"
#include "plugins/relayon/relayon.h"
#include "well/entry_shell.h"

namespace relayon {

namespace {

constexpr int32_t kLastSelector = 16;

// How many leading parameters each command must have, by selector from 1.
constexpr uint8_t kParamCounts[kLastSelector + 1] = {0, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1};

int32_t Longint(void** params, int i) { return *static_cast<const int32_t*>(params[i]); }
const uint8_t* PString(void** params, int i) { return static_cast<const uint8_t*>(params[i]); }

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  for (int i = 0; i < kParamCounts[selector]; ++i)
    if (!params || !params[i]) {
      result->value = selector == 1 ? 0 : kNoConversation;
      return;
    }
  if (selector == 1) {
    result->value = int32_t(StartProgram(PString(params, 0), *static_cast<const int16_t*>(params[1])));
  } else if (selector == 2) {
    result->value = InitiateConversation(PString(params, 0), PString(params, 1));
  } else if (selector == 3) {
    result->value = ExecuteCommand(Longint(params, 0), static_cast<const TextValue*>(params[1]));
  } else if (selector <= 9) {
    result->value = RequestItem(Longint(params, 0), PString(params, 1), params[2], selector - 4);
  } else if (selector <= 15) {
    result->value = PokeItem(Longint(params, 0), PString(params, 1), params[2], selector - 10);
  } else {
    result->value = TerminateConversation(static_cast<int32_t*>(params[0]));
  }
}

void Start(void**, intptr_t*) {
  RegisterConversationClass();
}

void Stop(intptr_t*) {
  TerminateAllConversations();
  UnregisterConversationClass();
}

// A command that failed by an exception reports no conversation.
void Failed(int32_t, ResultCell* result) { result->value = kNoConversation; }

constexpr well::EntryShell kEntry{.lastSelector = kLastSelector,
                                  .dispatch = Dispatch,
                                  .start = Start,
                                  .stop = Stop,
                                  .failed = Failed};

}  // namespace

}  // namespace relayon

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(relayon::kEntry, selector, params, data, result);
}
