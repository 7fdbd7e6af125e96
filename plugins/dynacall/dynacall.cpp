// Dynacall's entry point: routes the commands and checks every module handle and descriptor
// reference against the lists of what this plug-in handed out. It calls no host service.
#include <cstring>

#include "dynacall.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "well/entry_shell.h"

namespace dynacall {
namespace {

// Carries each command from the entry shell through Command to a handler, which reads its
// arguments from params, where a null numeric argument counts as 0. The handlers share two lists,
// made by Start and disposed by Stop. Host code must load a module, make a descriptor from it and
// then call, since a call needs both still listed.
int32_t Longint(void** params, int i) { return params[i] ? *static_cast<int32_t*>(params[i]) : 0; }

void LoadLibraryCommand(void** params, ResultCell* result) {
  result->value = 0;
  const uint8_t* name = static_cast<const uint8_t*>(params[0]);
  if (!name) return;
  char zname[256];
  int length = name[0];
  // The length byte is at most 255, so the name and its closing zero fit in the 256 bytes.
  std::memcpy(zname, name + 1, size_t(length));
  ConvertTextToNativeCharset(zname, zname, length, 0);
  zname[length] = 0;
  HMODULE module = LoadLibraryA(zname);
  if (module) AppendToList(moduleList, module);
  result->value = int32_t(module);
}

void FreeLibraryCommand(void** params) {
  HMODULE module = HMODULE(Longint(params, 0));
  // If two loads answer the same handle it is listed twice, and each free takes out one entry, so
  // loads and frees stay paired.
  if (!ListContains(moduleList, module)) return;
  FreeLibrary(module);
  RemoveFromList(moduleList, module);
}

void MakeProcedureCommand(void** params, ResultCell* result) {
  HMODULE module = HMODULE(Longint(params, 0));
  const uint8_t* prototype = static_cast<const uint8_t*>(params[1]);
  if (!ListContains(moduleList, module)) {
    result->value = -20;
    return;
  }
  // A missing prototype is parsed as an empty string, a lone length byte of 0.
  static const uint8_t kEmpty[1] = {0};
  int16_t convention = params[2] ? *static_cast<int16_t*>(params[2]) : 0;
  int32_t reference = ParsePrototype(module, prototype ? prototype : kEmpty, convention);
  // A reference of 0 means no descriptor was made, so it is answered but not listed.
  if (reference) AppendToList(procedureList, uint32_t(reference));
  result->value = reference;
}

void CallProcedureCommand(void** params, ResultCell* result) {
  int32_t reference = Longint(params, 0);
  if (!ListContains(procedureList, uint32_t(reference))) {
    result->value = -21;
    return;
  }
  ProcedureDescriptor* d = DescriptorOf(reference);
  if (!d) {
    result->value = -21;
    return;
  }
  // Freeing a module leaves its descriptors listed, so the module is checked again here; otherwise
  // the call could jump into unloaded code.
  if (!ListContains(moduleList, d->module)) {
    result->value = -20;
    return;
  }
  // The whole params array is passed on, because InvokeProcedure finds the arguments from
  // params[1] and the result variable after them.
  result->value = InvokeProcedure(d, params);
}

void FreeProcedureCommand(void** params) {
  int32_t reference = Longint(params, 0);
  if (!ListContains(procedureList, uint32_t(reference))) return;
  FreeDescriptor(reference);
  RemoveFromList(procedureList, uint32_t(reference));
}

// 0, 21 and unknown selectors do nothing.
void Command(int32_t selector, void** params, ResultCell* result) {
  if (selector <= 16) {
    MemoryCommand(selector, params, result);
    return;
  }
  switch (selector) {
    case 17: LoadLibraryCommand(params, result); return;
    case 18: FreeLibraryCommand(params); return;
    case 19: MakeProcedureCommand(params, result); return;
    case 20: CallProcedureCommand(params, result); return;
    case 22: FreeProcedureCommand(params); return;
    default: return;
  }
}

void Start(void**, intptr_t*) {
  moduleList = NewHandleList();
  procedureList = NewHandleList();
}

// Libraries still loaded stay loaded: code of theirs may still be running elsewhere.
void Stop(intptr_t*) {
  if (procedureList && IsValidBlock(procedureList)) {
    // Entries are 4 bytes each, so a 12-byte block holds 3 references. The loop removes none,
    // which keeps the count and offsets right until the list is disposed.
    int32_t count = GetRelocatableBlockSize(procedureList) / 4;
    for (int32_t i = 0; i < count; ++i) {
      int32_t reference;
      std::memcpy(&reference, static_cast<uint8_t*>(BlockData(procedureList)) + 4 * i, 4);
      FreeDescriptor(reference);
    }
  }
  DisposeHandleList(moduleList);
  DisposeHandleList(procedureList);
  moduleList = procedureList = 0;
}

// The last selector matches the highest case in Command; change both together when adding a
// command.
constexpr well::EntryShell kEntry{
    .lastSelector = 22, .dispatch = Command, .start = Start, .stop = Stop};

}  // namespace
}  // namespace dynacall

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(dynacall::kEntry, selector, params, data, result);
}
