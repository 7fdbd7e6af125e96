// Varstow: host variables and arrays written to document files and read back in order.
#include "varstow/varstow.h"

#include <cstdint>
#include <cstring>

#include "codec/byte_order.h"
#include "codec/item_commands.h"
#include "codec/process_status.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "varstow/document_file.h"
#include "varstow/document_transport.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"

namespace varstow {

namespace {

// StreamState, the block in the data cell: +0 the transfer buffer's handle, then the status
// table. The buffer's index and fill live in the transport while a command runs; the buffer is
// empty between commands.
constexpr int32_t kBufferAt = 0;
constexpr int32_t kTableBase = 4;

varstore::ValueCodec gCodec;

enum : int32_t {
  kLastStatus = 1,
  kCreateDocument,
  kOpenDocument,
  kCloseDocument,
  kWriteInteger,  // the codec's value commands, a write and its read for each kind of value
  kReadBlock = kWriteInteger + varstore::kItemCommandCount - 1,
  kDisposeBlock,
};

BlockHandle BufferOf(BlockHandle state) {
  return BlockHandle(varstore::LoadU32(static_cast<uint8_t*>(BlockData(state)) + kBufferAt));
}

void Start(void**, intptr_t* data) {
  *data = 0;
  gCodec.SetRealElementSize(varstore::kHostRealSize);
  BlockHandle state = AllocRelocatableBlock(kTableBase + varstore::StatusTableBytes(0));
  BlockHandle buffer = AllocRelocatableBlock(kTransferBufferSize);
  // Without both blocks the plug-in runs no command; nothing is written into a block it lacks.
  if (!state || !buffer) {
    FreeRelocatableBlock(state);
    FreeRelocatableBlock(buffer);
    return;
  }
  auto* p = static_cast<uint8_t*>(BlockData(state));
  varstore::StoreU32(p + kBufferAt, buffer);
  varstore::InitProcessStatusTable(p + kTableBase);
  *data = intptr_t(state);
}

void Stop(intptr_t* data) {
  BlockHandle state = BlockHandle(*data);
  if (state && IsValidBlock(state)) {
    if (GetRelocatableBlockSize(state) >= kTableBase) FreeRelocatableBlock(BufferOf(state));
    FreeRelocatableBlock(state);
  }
  *data = 0;
}

template <class T>
T* Param(void** params, int i) {
  return params ? static_cast<T*>(params[i]) : nullptr;
}

// The four bytes after the length byte, the first one most significant.
FourCharCode CodeAfterLength(const uint8_t* s) {
  return (uint32_t(s[1]) << 24) | (uint32_t(s[2]) << 16) | (uint32_t(s[3]) << 8) | s[4];
}

int16_t RunValueCommand(int32_t selector, int16_t ref, BlockHandle buffer, void** params,
                        ResultCell* result) {
  DocumentTransport transport(ref, buffer);
  gCodec.transport = &transport;
  return varstore::RunItemCommand(gCodec, selector - kWriteInteger, Param<void>(params, 1), result);
}

int16_t RunCommand(int32_t selector, BlockHandle state, void** params, ResultCell* result) {
  const int32_t* p1 = Param<int32_t>(params, 0);
  switch (selector) {
    case kCreateDocument: {
      auto* name = Param<uint8_t>(params, 0);
      auto* creator = Param<uint8_t>(params, 1);
      auto* type = Param<uint8_t>(params, 2);
      if (!name || !creator || !type) return kErrParam;
      return docfile::CreateFileByName(name, 0, CodeAfterLength(creator), CodeAfterLength(type));
    }
    case kOpenDocument: {
      auto* name = Param<uint8_t>(params, 0);
      if (!name) return kErrParam;
      int16_t ref = 0;
      LayerError e = docfile::OpenFileByName(name, 0, &ref);
      result->value = e ? 0 : ref;
      return e;
    }
    case kCloseDocument: {
      if (!p1) return kErrParam;
      LayerError e = docfile::CloseFileByRef(int16_t(*p1 & 0xFFFF));
      *const_cast<int32_t*>(p1) = 0;
      return e;
    }
    case kDisposeBlock: {
      if (!p1 || *p1 == 0) return 0;
      FreeRelocatableBlock(BlockHandle(*p1));
      return LastMemoryError();
    }
    default:
      if (selector > kLastSelector) return 0;
      if (!p1) return kErrParam;
      return RunValueCommand(selector, int16_t(*p1 & 0xFFFF), BufferOf(state), params, result);
  }
}

}  // namespace

namespace {

void Command(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  // A state block whose transfer buffer is missing or short runs nothing.
  if (data && varstore::HasProcessStatusTable(BlockHandle(*data), kTableBase) &&
      GetRelocatableBlockSize(BufferOf(BlockHandle(*data))) < kTransferBufferSize)
    return;
  varstore::RunStatusCommand(data, kTableBase, well::gHostEntry, selector, params, result,
                             RunCommand);
  gCodec.transport = nullptr;
}

// Selectors above the last run too: they record status 0.
constexpr well::EntryShell kEntry{
    .lastSelector = INT32_MAX, .dispatchWithData = Command, .start = Start, .stop = Stop};

}  // namespace

void Dispatch(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(kEntry, selector, params, data, result);
}

}  // namespace varstow
