/*
 * Keeps a status slot per host process inside a relocatable state block and wraps a store's
 * commands with it. RunStatusCommand checks the table, selects the caller's slot, then either
 * answers the status stored there or runs the command and records what it returns. Resizing can
 * move the block, so the helpers take its handle and base and work out the table's address afresh.
 */
#include "codec/process_status.h"

#include <cstring>

#include "codec/byte_order.h"
#include "host/mantlet/memory.h"

namespace varstore {

namespace {

enum : int32_t { kFlagsAt = 0, kHighestAt = 2, kCurrentAt = 4, kSlotsAt = 8 };
constexpr uint16_t kGrowFailed = 1;

uint8_t* Table(BlockHandle state, int32_t base) {
  return static_cast<uint8_t*>(BlockData(state)) + base;
}

}  // namespace

void InitProcessStatusTable(uint8_t* p) { std::memset(p, 0, StatusTableBytes(0)); }

bool HasProcessStatusTable(BlockHandle state, int32_t base) {
  if (!IsValidBlock(state)) return false;
  int32_t size = GetRelocatableBlockSize(state);
  // The head and slot 0 must fit before any field is read; only then can the size be tested
  // against the highest slot. A highest slot of 2 needs 8 + 4 * 3 = 20 bytes from base.
  if (size < base + StatusTableBytes(0)) return false;
  const uint8_t* t = Table(state, base);
  int32_t highest = LoadU16(t + kHighestAt);
  int32_t current = LoadU16(t + kCurrentAt);
  return highest <= kMaxProcessSlot && current <= highest &&
         size >= base + StatusTableBytes(highest);
}

int32_t CurrentProcessNumber(HostServiceEntry host) {
  if (!host) return 0;
  ServiceBlock b{};
  host(kServiceCurrentProcessNumber, &b);
  return b.error ? 0 : b.value1;
}

int32_t SelectProcessErrorSlot(BlockHandle state, int32_t base, HostServiceEntry host) {
  if (!HasProcessStatusTable(state, base)) return 0;
  uint8_t* t = Table(state, base);
  // Once a growth has failed it is not tried again: later callers get slot 0, even those whose own
  // slot exists.
  if (LoadU16(t + kFlagsAt) & kGrowFailed) {
    StoreU16(t + kCurrentAt, 0);
    return 0;
  }
  int32_t p = CurrentProcessNumber(host);
  // A number no slot can stand for shares slot 0 rather than index past the table.
  if (p < 0 || p > kMaxProcessSlot) p = 0;
  int32_t highest = LoadU16(t + kHighestAt);
  if (p > highest) {
    LayerError e = ResizeRelocatableBlock(state, base + StatusTableBytes(p));
    // The resize may have moved the block, so the old pointer must not be used in either branch
    // below.
    t = Table(state, base);
    if (e) {
      StoreU32(t + kSlotsAt, uint32_t(int32_t(e)));
      StoreU16(t + kFlagsAt, uint16_t(LoadU16(t + kFlagsAt) | kGrowFailed));
      StoreU16(t + kCurrentAt, 0);
      return 0;
    }
    // New slots must start as 0, no error. Growing from highest 2 to p = 5 clears 12 bytes from
    // table offset 20, slots 3 to 5.
    std::memset(t + kSlotsAt + 4 * (highest + 1), 0, size_t(4 * (p - highest)));
    StoreU16(t + kHighestAt, uint16_t(p));
  }
  StoreU16(t + kCurrentAt, uint16_t(p));
  return p;
}

void SetProcessError(BlockHandle state, int32_t base, int32_t slot, int16_t status) {
  if (!HasProcessStatusTable(state, base)) return;
  uint8_t* t = Table(state, base);
  if (slot < 0 || slot > LoadU16(t + kHighestAt)) return;
  StoreU16(t + kCurrentAt, uint16_t(slot));
  // Widened with its sign, so -39 is stored as 0xFFFFFFD9 and GetProcessError answers -39 again.
  StoreU32(t + kSlotsAt + 4 * slot, uint32_t(int32_t(status)));
}

int32_t GetProcessError(BlockHandle state, int32_t base) {
  if (!HasProcessStatusTable(state, base)) return 0;
  uint8_t* t = Table(state, base);
  return int32_t(LoadU32(t + kSlotsAt + 4 * LoadU16(t + kCurrentAt)));
}

void RunStatusCommand(const intptr_t* data, int32_t base, HostServiceEntry host, int32_t selector,
                      void** params, ResultCell* result, StatusCommand run) {
  if (!data) return;
  BlockHandle state = BlockHandle(*data);
  if (!HasProcessStatusTable(state, base)) return;
  int32_t slot = SelectProcessErrorSlot(state, base, host);
  if (selector == 1) {
    result->value = GetProcessError(state, base);
    return;
  }
  // The command finishes before SetProcessError starts, which then checks the table again and
  // writes to the slot chosen before the run.
  SetProcessError(state, base, slot, run(selector, state, params, result));
}

}  // namespace varstore
