// Dynacall's internals: the two lists of what it handed out, the descriptor of a procedure made
// from a prototype, and the command handlers the dispatcher routes to.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "host/win32/modules.h"

namespace dynacall {

// --- lists: packed 32-bit values in a relocatable block; the block's size gives the count.
BlockHandle NewHandleList();
void DisposeHandleList(BlockHandle list);
void AppendToList(BlockHandle list, uint32_t value);
void RemoveFromList(BlockHandle list, uint32_t value);
bool ListContains(BlockHandle list, uint32_t value);

// The modules loaded by LoadLibrary and the descriptor numbers made by MakeProcedure.
extern BlockHandle moduleList;
extern BlockHandle procedureList;

// --- descriptors
constexpr int kMaxArguments = 32;

enum TypeCode : int16_t {
  kTypeNone = -1,     // a word in no list
  kTypeVoid = 1,
  kTypeInt8 = 2,
  kTypeInt16 = 3,
  kTypeInt32 = 4,
  kTypeCString = 5,
  kTypeDouble = 6,
};

struct ProcedureDescriptor {
  HMODULE module;
  FARPROC procedure;    // null when the library has no such export
  int16_t convention;   // kept as given; x86-64 has one calling convention
  int16_t resultType;
  int16_t argumentCount;
  int16_t argumentTypes[kMaxArguments];
};

int16_t TypeCodeOfWord(const uint8_t* word);
// The descriptor's reference for host code (a number of our own registry), 0 when no memory.
int32_t ParsePrototype(HMODULE module, const uint8_t* prototype, int16_t convention);
ProcedureDescriptor* DescriptorOf(int32_t reference);
void FreeDescriptor(int32_t reference);

// Calls through the descriptor; params[0] is the descriptor, then the arguments, then the
// result variable.
int16_t InvokeProcedure(ProcedureDescriptor* d, void** params);

// --- memory commands (1 to 16)
void MemoryCommand(int32_t selector, void** params, ResultCell* result);

}  // namespace dynacall
