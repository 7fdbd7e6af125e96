// The shared entry point.
#include "well/entry_shell.h"

#include "well/host_entry.h"

namespace well {

bool HasParams(const CommandShape& shape, void** params) {
  if (shape.params > shape.first && !params) return false;
  for (int i = shape.first; i < shape.params; ++i)
    if (!params[i]) return false;
  return true;
}

void EmptyResult(const CommandShape& shape, ResultCell* result) {
  switch (shape.result) {
    case kInteger: result->value = kErrParam; break;
    case kLongint:
    case kBoolean: result->value = 0; break;
    case kString:
      if (result->address) static_cast<uint8_t*>(result->address)[0] = 0;
      break;
    case kDate:
      if (result->address) *static_cast<DateValue*>(result->address) = DateValue{0, 0, 0};
      break;
    default: break;  // texts keep what they hold
  }
}

namespace {

void Start(const EntryShell& shell, void** params, intptr_t* data) {
  if (params) WellStart(reinterpret_cast<HostServiceEntry>(params[3]));
  if (shell.start) shell.start(params, data);
}

void Command(const EntryShell& shell, int32_t selector, void** params, intptr_t* data,
             ResultCell* result) {
  if (shell.shapes && !HasParams(shell.shapes[selector - 1], params)) {
    if (result) EmptyResult(shell.shapes[selector - 1], result);
    return;
  }
  if (shell.dispatchWithData) {
    shell.dispatchWithData(selector, params, data, result);
  } else if (shell.dispatch) {
    shell.dispatch(selector, params, result);
  }
}

}  // namespace

void RunEntry(const EntryShell& shell, int32_t selector, void** params, intptr_t* data,
              ResultCell* result) {
  // Nothing may cross the entry point: a start or a command that ran out of memory, or failed in
  // some other way, reports nothing (or what the plug-in's failure answer says).
  if (selector == kSelectorStart) {
    try {
      Start(shell, params, data);
    } catch (...) {
    }
    return;
  }
  if (selector == kSelectorStop) {
    try {
      if (shell.stop) shell.stop(data);
    } catch (...) {
    }
    return;
  }
  if (selector < 1 || selector > shell.lastSelector) return;
  if (!result && !(shell.runsWithoutResult && shell.runsWithoutResult(selector))) return;
  try {
    Command(shell, selector, params, data, result);
  } catch (...) {
    if (result && shell.failed) {
      try {
        shell.failed(selector, result);
      } catch (...) {
      }
    }
  }
}

}  // namespace well
