// The handle table behind BlockHandle numbers.
//
// A handle number is (generation << 24) | slot. Freed slots are reused oldest first and their
// generation moves on, so a freed number is refused long after the slot serves another block.
#include "host/mantlet/memory.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <vector>

namespace {

constexpr uint32_t kSlotBits = 24;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr int32_t kMaxBlockSize = 0x40000000;  // 1 GiB: a bigger request is out of memory

// `capacity` is what `data` can hold and `size` the part in use, so a shrink keeps the buffer. A
// positive `locks` forbids moving `data`. `generation` runs from 1 to 255 and has to equal the top
// byte of a handle for that handle to be accepted.
struct Slot {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;
  int32_t locks = 0;
  uint8_t generation = 1;
  bool live = false;
};

struct Table {
  std::vector<Slot> slots{1};  // slot 0 is never used: handle 0 is null
  std::deque<uint32_t> freeSlots;
  LayerError lastError = 0;
  int32_t failAfter = 0;
  bool moveOnResize = false;
  int32_t live = 0;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: blocks may be freed during shutdown
  return *t;
}

// Accepts a handle only if its slot is live and the generations agree. The first block gets slot 1
// at generation 1, handle 0x01000001; once it is freed the slot is at generation 2 and that number
// finds nothing. The pointer returned is into `slots`, so it must not be held across allocate,
// which may grow the vector.
Slot* lookup(BlockHandle h) {
  Table& t = table();
  uint32_t index = h & kSlotMask;
  if (h == 0 || index >= t.slots.size()) return nullptr;
  Slot& s = t.slots[index];
  if (!s.live || s.generation != uint8_t(h >> kSlotBits)) return nullptr;
  return &s;
}

// Reports failure just on the step from 1 to 0; after that the counter rests at 0 and nothing more
// fails until it is set again. Callers test the size limit first, so an oversized request does not
// use up a count.
bool injectedFailure() {
  Table& t = table();
  if (t.failAfter > 0 && --t.failAfter == 0) return true;
  return false;
}

LayerError setError(LayerError e) {
  table().lastError = e;
  return e;
}

// Room for `size` bytes; growth is geometric so repeated appends stay linear.
bool reserve(Slot& s, uint32_t size, bool exact) {
  if (size <= s.capacity) return true;
  // With capacity 100, a request for 101 gives 100 + 50 + 16 = 166 unless `exact` is set. The 1
  // GiB limit on sizes keeps this sum within 32 bits.
  uint32_t cap = exact ? size : std::max<uint32_t>(size, s.capacity + s.capacity / 2 + 16);
  auto* p = static_cast<uint8_t*>(std::realloc(s.data, cap ? cap : 1));
  // A failed realloc leaves the old buffer in place, so the slot still describes valid storage.
  if (!p) return false;
  s.data = p;
  s.capacity = cap;
  return true;
}

BlockHandle allocate(int32_t size, bool zero) {
  if (size < 0) {
    setError(kErrParam);
    return 0;
  }
  if (size > kMaxBlockSize || injectedFailure()) {
    setError(kErrMemory);
    return 0;
  }
  Table& t = table();
  uint32_t index;
  // Freed slots queue until more than 1024 are waiting before one is reused, so a stale number
  // takes longer to come round again. The queue is drawn on sooner only when the table has no slot
  // numbers left.
  if (t.freeSlots.size() > 1024 || (t.slots.size() > kSlotMask && !t.freeSlots.empty())) {
    index = t.freeSlots.front();
    t.freeSlots.pop_front();
  } else if (t.slots.size() <= kSlotMask) {
    index = uint32_t(t.slots.size());
    t.slots.emplace_back();
  } else {
    setError(kErrMemory);
    return 0;
  }
  Slot& s = t.slots[index];
  // Even an empty block has storage, so its address is never null.
  if (!reserve(s, std::max<uint32_t>(uint32_t(size), 1), true)) {
    t.freeSlots.push_back(index);
    setError(kErrMemory);
    return 0;
  }
  if (zero || size) std::memset(s.data, 0, size);
  s.size = uint32_t(size);
  s.locks = 0;
  s.live = true;
  ++t.live;
  setError(kNoErr);
  return (uint32_t(s.generation) << kSlotBits) | index;
}

}  // namespace

extern "C" {

BlockHandle AllocRelocatableBlock(int32_t size) { return allocate(size, false); }
BlockHandle AllocZeroedRelocatableBlock(int32_t size) { return allocate(size, true); }

LayerError ResizeRelocatableBlock(BlockHandle h, int32_t size) {
  Slot* s = lookup(h);
  if (!s) return setError(kErrBadHandle);
  if (size < 0) return setError(kErrParam);
  if (size > kMaxBlockSize) return setError(kErrMemory);
  uint32_t n = uint32_t(size);
  // Only a size beyond the capacity needs a new buffer, so a locked block can still shrink, or
  // grow within its spare room, at an unchanged address.
  bool grows = n > s->capacity;
  if (grows && s->locks > 0) return setError(kErrMemory);
  if (grows && injectedFailure()) return setError(kErrMemory);
  if (table().moveOnResize && s->locks == 0) {
    // Move on every resize: a fresh buffer, the old one poisoned and freed.
    uint32_t cap = std::max(n, 1u);
    auto* p = static_cast<uint8_t*>(std::malloc(cap));
    if (!p) return setError(kErrMemory);
    std::memcpy(p, s->data, std::min(n, s->size));
    std::memset(s->data, 0xA5, s->capacity);
    std::free(s->data);
    s->data = p;
    s->capacity = cap;
  } else if (!reserve(*s, n, false)) {
    return setError(kErrMemory);
  }
  // This also covers growth inside the old capacity: a block cut from 10 bytes to 4 and then set
  // to 8 reads zeros in bytes 4 to 7, not its former contents.
  if (n > s->size) std::memset(s->data + s->size, 0, n - s->size);
  s->size = n;
  return setError(kNoErr);
}

int32_t GetRelocatableBlockSize(BlockHandle h) {
  Slot* s = lookup(h);
  if (!s) {
    setError(kErrBadHandle);
    return 0;
  }
  setError(kNoErr);
  return int32_t(s->size);
}

void FreeRelocatableBlock(BlockHandle h) {
  if (h == 0) {
    setError(kNoErr);
    return;
  }
  Slot* s = lookup(h);
  if (!s) {
    setError(kErrBadHandle);
    return;
  }
  std::free(s->data);
  // Generation 255 wraps to 0, which is replaced by 1.
  uint8_t next = uint8_t(s->generation + 1);
  *s = Slot{nullptr, 0, 0, 0, next ? next : uint8_t(1), false};
  Table& t = table();
  t.freeSlots.push_back(h & kSlotMask);
  --t.live;
  setError(kNoErr);
}

void LockBlock(BlockHandle h) {
  Slot* s = lookup(h);
  if (!s) {
    setError(kErrBadHandle);
    return;
  }
  ++s->locks;
  setError(kNoErr);
}

void UnlockBlock(BlockHandle h) {
  Slot* s = lookup(h);
  if (!s) {
    setError(kErrBadHandle);
    return;
  }
  if (s->locks > 0) --s->locks;
  setError(kNoErr);
}

void* BlockData(BlockHandle h) {
  Slot* s = lookup(h);
  return s ? s->data : nullptr;
}

bool IsValidBlock(BlockHandle h) { return lookup(h) != nullptr; }

int32_t BlockLockCount(BlockHandle h) {
  Slot* s = lookup(h);
  return s ? s->locks : 0;
}

// `*h` is replaced only once the copy is complete, so on failure the caller still has the original
// handle. The original stays allocated, so after success the caller has two blocks to free and
// must have kept the old number.
LayerError DuplicateBlock(BlockHandle* h) {
  if (!h) return setError(kErrParam);
  Slot* s = lookup(*h);
  if (!s) return setError(kErrBadHandle);
  uint32_t size = s->size;
  BlockHandle copy = allocate(int32_t(size), false);
  if (!copy) return LastMemoryError();
  if (size) std::memcpy(BlockData(copy), BlockData(*h), size);  // re-read: allocate may grow the table
  *h = copy;
  return setError(kNoErr);
}

LayerError AppendBytesToBlock(BlockHandle h, const void* bytes, int32_t count) {
  Slot* s = lookup(h);
  if (!s) return setError(kErrBadHandle);
  if (count < 0) return setError(kErrParam);
  uint32_t old = s->size;
  if (int64_t(old) + count > kMaxBlockSize) return setError(kErrMemory);
  LayerError e = ResizeRelocatableBlock(h, int32_t(old + count));
  if (e) return e;
  if (count) std::memcpy(lookup(h)->data + old, bytes, count);
  return setError(kNoErr);
}

LayerError LastMemoryError(void) { return table().lastError; }

int32_t AvailableMemorySize(void) { return 0x7FFFFFFF; }

// Takes no slot in the table and is not counted in `live`, but shares the failure countdown and
// the last error with the relocatable blocks.
FixedBlock AllocFixedBlock(int32_t size) {
  if (size < 0) {
    setError(kErrParam);
    return nullptr;
  }
  if (size > kMaxBlockSize || injectedFailure()) {
    setError(kErrMemory);
    return nullptr;
  }
  void* p = std::calloc(1, size ? size : 1);
  setError(p ? kNoErr : kErrMemory);
  return p;
}

void FreeFixedBlock(FixedBlock block) {
  std::free(block);
  setError(kNoErr);
}

void FreePicture(BlockHandle picture) { FreeRelocatableBlock(picture); }

void MoveBytes(const void* source, void* destination, int32_t count) {
  if (count > 0 && source && destination) std::memmove(destination, source, count);
}

// Bits are numbered from the high end of each byte: n = 10 reads byte 1 with a shift of 7 - 2 = 5,
// which is mask 0x20. The length of `bits` is not known here, so the caller must keep n within it.
bool TestBit(const void* bits, int32_t n) {
  if (!bits || n < 0) return false;
  auto* b = static_cast<const uint8_t*>(bits);
  return (b[n >> 3] >> (7 - (n & 7))) & 1;
}

void SetMemoryFailureAfter(int32_t n) { table().failAfter = n > 0 ? n : 0; }
void SetMoveBlocksOnResize(bool on) { table().moveOnResize = on; }
int32_t LiveBlockCount(void) { return table().live; }

}  // extern "C"
