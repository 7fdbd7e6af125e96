// Varstow: host variables and arrays written to document files and read back in order.
#include "varstow/varstow.h"

#include <cstring>

#include "codec/byte_order.h"
#include "codec/item_commands.h"
#include "codec/process_status.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "varstow/document_file.h"
#include "varstow/document_transport.h"

namespace varstow {

namespace {

// StreamState, the block in the data cell: +0 the transfer buffer's handle, then the status
// table. The buffer's index and fill live in the transport while a command runs; the buffer is
// empty between commands.
constexpr int32_t kBufferAt = 0;
constexpr int32_t kTableBase = 4;

HostServiceEntry gHost = nullptr;
varstore::ValueCodec gCodec;

enum : int32_t {
  kLastStatus = 1,
  kCreateDocument,
  kOpenDocument,
  kCloseDocument,
  kWriteInteger,
  kReadInteger,
  kWriteLongint,
  kReadLongint,
  kWriteReal,
  kReadReal,
  kWriteDate,
  kReadDate,
  kWriteString,
  kReadString,
  kWriteText,
  kReadText,
  kWritePicture,
  kReadPicture,
  kWriteArray,
  kReadArray,
  kWriteBlock,
  kReadBlock,
  kDisposeBlock,
};

BlockHandle BufferOf(BlockHandle state) {
  return BlockHandle(varstore::LoadU32(static_cast<uint8_t*>(BlockData(state)) + kBufferAt));
}

void Start(void** params, intptr_t* data) {
  gHost = params ? reinterpret_cast<HostServiceEntry>(params[3]) : nullptr;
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

void Dispatch(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  if (selector == kSelectorStart) return Start(params, data);
  if (selector == kSelectorStop) return Stop(data);
  if (selector <= 0 || !data) return;
  BlockHandle state = BlockHandle(*data);
  if (!varstore::HasProcessStatusTable(state, kTableBase)) return;
  if (GetRelocatableBlockSize(BufferOf(state)) < kTransferBufferSize) return;
  int32_t slot = varstore::SelectProcessErrorSlot(state, kTableBase, gHost);
  if (selector == kLastStatus) {
    result->value = varstore::GetProcessError(state, kTableBase);
    return;
  }
  int16_t status = RunCommand(selector, state, params, result);
  gCodec.transport = nullptr;
  varstore::SetProcessError(state, kTableBase, slot, status);
}

}  // namespace varstow
