// The clipboard: typed entries in memory.
#include <cstring>
#include <vector>

#include "host/mantlet/clipboard.h"

namespace {

// Holds a process-wide list with at most one entry per type, in the order the types were first
// written. Writing a type again replaces its bytes in place, and reading copies them into the
// caller's block. Clearing raises the change count; writing does not.
struct Entry {
  FourCharCode type;
  std::vector<uint8_t> bytes;
};

struct State {
  std::vector<Entry> entries;
  int32_t changes = 0;
};

State& state() {
  static State* s = new State;
  return *s;
}

// The pointer goes into the vector, so it is good only until an entry is added or the list is
// cleared.
Entry* find(FourCharCode type) {
  for (Entry& e : state().entries)
    if (e.type == type) return &e;
  return nullptr;
}

}  // namespace

extern "C" {

// Returns the byte count or an error code; a destination of 0 asks for the count alone.
int32_t ReadClipboardData(BlockHandle destination, FourCharCode type) {
  Entry* e = find(type);
  if (!e) return kErrNoClipboardType;
  int32_t n = int32_t(e->bytes.size());
  if (!destination) return n;
  if (!IsValidBlock(destination)) return kErrBadHandle;
  LayerError err = ResizeRelocatableBlock(destination, n);
  if (err != kNoErr) return err;
  if (n) std::memcpy(BlockData(destination), e->bytes.data(), size_t(n));
  return n;
}

LayerError WriteClipboardData(int32_t length, FourCharCode type, const void* data) {
  if (length < 0 || (length > 0 && !data)) return kErrParam;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> bytes(p, p + length);
  if (Entry* e = find(type)) e->bytes = std::move(bytes);
  else state().entries.push_back(Entry{type, std::move(bytes)});
  return kNoErr;
}

LayerError ClearClipboard(void) {
  state().entries.clear();
  ++state().changes;
  return kNoErr;
}

bool ClipboardHasType(FourCharCode type) { return find(type) != nullptr; }
int16_t ClipboardTypeCount(void) { return int16_t(state().entries.size()); }
int32_t ClipboardChangeCount(void) { return state().changes; }

}  // extern "C"
