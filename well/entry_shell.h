// The entry point that the plug-ins share: the service entry kept at start, the plug-in's own start
// and stop, the range of its selectors, the result cell, the parameters each command must have,
// and nothing thrown back into the host.
//
// A plug-in describes itself in one constant and exports
//
//   OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data,
//                               ResultCell* result) {
//     well::RunEntry(kEntry, selector, params, data, result);
//   }
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace well {

// How a command answers when a parameter it reads is missing: an integer status -50, a longint or
// Boolean 0, an empty string, the null date; a text keeps what it holds, and a command without a
// result leaves the cell alone.
enum ResultKind : uint8_t { kNone, kInteger, kLongint, kBoolean, kString, kText, kDate };

struct CommandShape {
  uint8_t params;        // parameters the command reads: from `first` on, all must be there
  ResultKind result;
  uint8_t first = 0;     // leading parameters the command does not read may be left out
};

struct EntryShell {
  int32_t lastSelector;  // commands are 1..lastSelector; every other selector does nothing
  // The command dispatcher, one of the two forms: without or with the data cell.
  void (*dispatch)(int32_t selector, void** params, ResultCell* result) = nullptr;
  void (*dispatchWithData)(int32_t selector, void** params, intptr_t* data,
                           ResultCell* result) = nullptr;
  // After the service entry is kept at -1, and at -2; the data cell may be null.
  void (*start)(void** params, intptr_t* data) = nullptr;
  void (*stop)(intptr_t* data) = nullptr;
  // Selectors that run without a result cell: area procedures reply through their event.
  bool (*runsWithoutResult)(int32_t selector) = nullptr;
  // A command that threw: what its result cell then answers (otherwise it is left as it was).
  void (*failed)(int32_t selector, ResultCell* result) = nullptr;
  // By selector from 1 (lastSelector entries), or null when the dispatcher checks for itself.
  const CommandShape* shapes = nullptr;
};

void RunEntry(const EntryShell& shell, int32_t selector, void** params, intptr_t* data,
              ResultCell* result);

// The shape checks on their own: are the parameters there, and the answer when they are not.
bool HasParams(const CommandShape& shape, void** params);
void EmptyResult(const CommandShape& shape, ResultCell* result);

}  // namespace well
