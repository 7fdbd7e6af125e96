// Sheafer: host variables and arrays kept in memory bundles that host code holds as longints.
#include "sheafer/sheafer.h"

#include <cstdint>
#include <cstring>

#include "codec/item_commands.h"
#include "codec/process_status.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "sheafer/bundle.h"
#include "sheafer/bundle_alert.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"

namespace sheafer {

namespace {

// The status table is all the process-wide state besides the codec's.
constexpr int32_t kTableBase = 0;

varstore::ValueCodec gCodec;

enum : int32_t {
  kLastStatus = 1,
  kNewBundle,
  kClearBundle,
  kBundleVersionSel,
  kCompareBundles,
  kSetBlockSize,
  kSetPosition,
  kGetPosition,
  kGetDataLength,
  kBlockSizeInMemory,
  kWriteInteger,  // the codec's value commands, a write and its read for each kind of value
  kReadBlock = kWriteInteger + varstore::kItemCommandCount - 1,
  kDisposeBundle,
  kNextItemType,
};

void Start(void**, intptr_t* data) {
  SetAlertHost(well::gHostEntry);  // kept by the entry shell at -1
  *data = 0;
  BlockHandle table = AllocRelocatableBlock(varstore::StatusTableBytes(0));
  // Without its table the plug-in runs no command; nothing is written into a block it lacks.
  if (table) {
    varstore::InitProcessStatusTable(static_cast<uint8_t*>(BlockData(table)));
    *data = intptr_t(table);
  }
  gCodec.SetRealElementSize(varstore::kHostRealSize);
  gCodec.reservesArraySpace = true;
  FixAlertItemList();
}

void Stop(intptr_t* data) {
  BlockHandle table = BlockHandle(*data);
  if (table && IsValidBlock(table)) FreeRelocatableBlock(table);
  *data = 0;
}

template <class T>
T* Param(void** params, int i) {
  return params ? static_cast<T*>(params[i]) : nullptr;
}

// Commands that only look at a bundle: validating them writes nothing into the block.
bool OnlyReads(int32_t selector) {
  return selector == kGetPosition || selector == kGetDataLength || selector == kNextItemType ||
         selector == kDisposeBundle || selector > kLastSelector;
}

// Commands that work on a validated bundle, whose header (in our byte order) is h; the status
// is the command's.
int16_t RunBundleCommand(int32_t selector, BlockHandle bundle, const BundleHeader& header,
                         void** params, ResultCell* result) {
  // Only the value commands move items; the others work on the header themselves.
  if (selector >= kWriteInteger && selector <= kReadBlock) {
    BundleTransport transport(bundle);
    gCodec.transport = &transport;
    return varstore::RunItemCommand(gCodec, selector - kWriteInteger, Param<void>(params, 1),
                                    result);
  }
  switch (selector) {
    case kClearBundle: {
      LayerError e = ResizeRelocatableBlock(bundle, kNewBundleSize);
      if (!e) WriteNewBundleHeader(bundle);
      return e;
    }
    case kSetBlockSize: {
      const int32_t* size = Param<int32_t>(params, 1);
      if (!size || *size < 1) return kErrParam;  // growth needs a step of at least one byte
      BundleHeader h = header;
      h.blockSize = *size;
      StoreBundleHeader(bundle, h);
      return 0;
    }
    case kSetPosition: {
      const int32_t* pos = Param<int32_t>(params, 1);
      if (!pos) return kErrParam;
      BundleHeader h = header;
      if (*pos < 0) return kErrPosition;
      if (*pos > h.dataLength) return kErrEndOfFile;
      h.position = *pos;
      StoreBundleHeader(bundle, h);
      return 0;
    }
    case kGetPosition:
      result->value = header.position;
      return 0;
    case kGetDataLength:
      result->value = header.dataLength;
      return 0;
    case kDisposeBundle:
      FreeRelocatableBlock(bundle);
      return LastMemoryError();
    case kNextItemType: {
      const BundleHeader& h = header;
      if (h.position >= h.dataLength) {
        result->value = kTypeUndefined;
        return kErrEndOfFile;
      }
      result->value = static_cast<uint8_t*>(BlockData(bundle))[kBundleHeaderSize + h.position] &
                      varstore::kTypeCodeMask;
      return 0;
    }
    default:
      return 0;  // above the last command: the validation status alone is recorded
  }
}

// Every selector above 1 answers a status, those above the last the status of validating p1.
int16_t RunCommand(int32_t selector, BlockHandle, void** params, ResultCell* result) {
  const int32_t* p1 = Param<int32_t>(params, 0);
  BlockHandle bundle = p1 ? BlockHandle(*p1) : 0;
  int16_t status = 0;
  switch (selector) {
    case kNewBundle: {
      BlockHandle b = AllocZeroedRelocatableBlock(kNewBundleSize);
      if (b) {
        WriteNewBundleHeader(b);
      } else {
        status = kErrMemory;
      }
      result->value = int32_t(b);
      break;
    }
    case kBundleVersionSel: {
      BundleHeader h;
      BundleCheck check = ValidateBundle(bundle, BundleAccess::kReadOnly, &h);
      // A bundle of a later version still tells its version; a missing one has no header, and
      // a block whose header is no bundle's has no version to tell.
      if (check == BundleCheck::kBundleValid) {
        result->value = int8_t(h.version);
      } else if (check == BundleCheck::kNewerVersion) {
        result->value = int8_t(static_cast<uint8_t*>(BlockData(bundle))[12]);
      } else {
        result->value = 0;
        status = kStatusNoBundle;
      }
      break;
    }
    case kCompareBundles: {
      const int32_t* p2 = Param<int32_t>(params, 1);
      result->value = CompareBundles(bundle, p2 ? BlockHandle(*p2) : 0) ? 1 : 0;
      break;
    }
    case kBlockSizeInMemory:
      // No validation, but a number the layer never issued is no bundle.
      if (IsValidBlock(bundle)) {
        result->value = GetRelocatableBlockSize(bundle);
      } else {
        result->value = 0;
        status = kStatusNoBundle;
      }
      break;
    default: {
      BundleHeader before;
      BundleAccess access = OnlyReads(selector) ? BundleAccess::kReadOnly : BundleAccess::kChanges;
      status = StatusOf(ValidateBundle(bundle, access, &before));
      if (status || selector > kLastSelector) break;
      bool isWrite = varstore::IsWriteItemCommand(selector - kWriteInteger);
      status = RunBundleCommand(selector, bundle, before, params, result);
      gCodec.transport = nullptr;
      // A write that failed part way leaves no half item for the next read to stumble on: the
      // data ends where the item would have started, as it would after the item.
      if (status && isWrite && IsValidBlock(bundle)) {
        BundleHeader h = LoadBundleHeader(bundle);
        if (h.position != before.position || h.dataLength != before.dataLength) {
          h.dataLength = before.position;
          h.position = before.position;
          StoreBundleHeader(bundle, h);
        }
      }
      break;
    }
  }
  return status;
}

void Command(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  varstore::RunStatusCommand(data, kTableBase, well::gHostEntry, selector, params, result,
                             RunCommand);
}

// Selectors above the last run too: they record the status of validating p1.
constexpr well::EntryShell kEntry{
    .lastSelector = INT32_MAX, .dispatchWithData = Command, .start = Start, .stop = Stop};

}  // namespace

void Dispatch(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(kEntry, selector, params, data, result);
}

}  // namespace sheafer
