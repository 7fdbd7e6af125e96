// Sorting several host arrays together (command 20), and the dialog's columns by one column.
#include <cstring>

#include "host/mantlet/memory.h"
#include "list_support.h"
#include "scrollery.h"

namespace scrollery {
namespace {

// A plain call fills and uses slots 0 to 9. After a call that ended in '*', the next one writes
// from slot 10 on, and slots 0 to 14 are then examined.
constexpr int kSlotsSingle = 10;
constexpr int kSlotsContinued = 15;

// Booleans get 0 here because they are packed as bits; ExamineSlot works out their size itself.
// For strings the width comes from the array's own block.
int32_t ElementBytes(int32_t type, int16_t width) {
  switch (type) {
    case kListDouble: return 8;
    case kListInteger: return 2;
    case kListLongint: return 4;
    case kListDate: case kListText: return 6;
    case kListPicture: return 4;
    case kListString: return width;
    default: return 0;
  }
}

// What the pairs hold, checked before anything moves. A slot that is not present ends the list.
enum class Check { Usable, End, Refused };

// One accepted slot, ready to become a sort entry. The data pointer points into a relocatable
// block, so it holds only as long as that block does not move.
struct Candidate {
  int32_t type;
  int16_t width;
  int32_t direction;  // 1 ascending, 2 descending, 0 follows the rows
  uint8_t* data;      // element 0
};

// The slot's array, looked at again now: its block must still be live and hold its elements.
Check ExamineSlot(const MultiSortBuffer& buffer, int k, int32_t* rows, Candidate* out) {
  if (!buffer.flags[k].present) return Check::End;
  const SortSlot& slot = buffer.slots[k];
  switch (buffer.flags[k].direction) {
    case '>': out->direction = 1; break;
    case '<': out->direction = 2; break;
    case '=': out->direction = 0; break;
    default: return Check::Refused;
  }
  switch (slot.type) {
    // Only reals need translating. The other types pass through unchanged, so their host type
    // numbers must equal the kList numbers tested below.
    case kTypeRealArray: out->type = kListDouble; break;
    case kTypeIntegerArray: case kTypeLongintArray: case kTypeDateArray: case kTypeTextArray:
    case kTypePictureArray: case kTypeStringArray: case kTypeBooleanArray:
      out->type = slot.type;
      break;
    default: return Check::Refused;
  }
  // Pictures cannot be compared: they only follow the rows.
  if (out->type == kListPicture && out->direction != 0) return Check::Refused;
  if (slot.count < 0 || !IsValidBlock(slot.data)) return Check::Refused;
  int64_t size = GetRelocatableBlockSize(slot.data);
  auto* data = static_cast<uint8_t*>(BlockData(slot.data));
  out->width = 0;
  // A string array's block starts with a two-byte element width; element 0 comes after it.
  if (out->type == kListString) {
    if (size < 2) return Check::Refused;
    memcpy(&out->width, data, 2);
    if (out->width < 1) return Check::Refused;
    data += 2;
    size -= 2;
  }
  // Element 0 comes before rows 1 to count, hence the extra one. Five longints need 6 * 4 = 24
  // bytes; five booleans need 6 bits, rounded up to 1 byte.
  int64_t need = out->type == kListBoolean ? (int64_t(slot.count) + 1 + 7) / 8
                                           : (int64_t(slot.count) + 1) * ElementBytes(out->type, out->width);
  if (need > size) return Check::Refused;
  // The first array sets the row count, which starts at -1, and each later one must match it.
  if (*rows < 0)
    *rows = slot.count;
  else if (slot.count != *rows)
    return Check::Refused;
  out->data = data;
  return Check::Usable;
}

}  // namespace

// 1 when sorted or when the pairs wait for a continuation; 0 when a pair cannot be used, and
// then nothing moves, so parallel arrays never fall out of step.
int16_t SortArraysCommand(PickSettings* settings, void** params) {
  auto* buffer = static_cast<MultiSortBuffer*>(BlockData(settings->sortBuffer));
  if (!buffer) return 0;
  bool continued = buffer->complete == 0;
  int base = continued ? 10 : 0;
  for (int k = 0; k < 10; ++k) {
    auto* v = static_cast<VariableRecord*>(params[2 * k]);
    const auto* direction = static_cast<const uint8_t*>(params[2 * k + 1]);
    SortSlot& slot = buffer->slots[base + k];
    slot = SortSlot{};
    if (v) {
      slot.type = v->type;
      slot.count = v->value.array.count;
      slot.data = v->value.array.data;
    }
    // An empty direction string marks the pair as absent, which ends the list there. So slots 10
    // and up are reached only when all ten pairs of the first call are present.
    bool present = v && direction && direction[0] > 0;
    buffer->flags[base + k].present = present ? 1 : 0;
    buffer->flags[base + k].direction = present ? direction[1] : 0;
  }
  // The parameter after the ten pairs. With '*' the pairs are only stored, and no array is
  // examined or moved until a call without it.
  const auto* more = static_cast<const uint8_t*>(params[20]);
  if (more && more[0] > 0 && more[1] == '*') {
    buffer->complete = 0;
    return 1;
  }
  buffer->complete = 1;
  int used = continued ? kSlotsContinued : kSlotsSingle;

  // All slots are examined before the first element moves, so a refusal at the last one still
  // leaves every array as it was.
  Candidate candidates[kSlotsContinued];
  int count = 0;
  int32_t rows = -1;
  for (int k = 0; k < used; ++k) {
    Check c = ExamineSlot(*buffer, k, &rows, &candidates[count]);
    if (c == Check::End) break;
    if (c == Check::Refused) return 0;
    ++count;
  }
  // No pairs at all counts as success, but a list that starts with a follower has no key to sort
  // by and fails.
  if (count == 0 || candidates[0].direction == 0) return count == 0 ? 1 : 0;

  alignas(8) uint8_t block[sizeof(SortDescriptor) + sizeof(SortKeyEntry) * kSlotsContinued];
  auto* d = reinterpret_cast<SortDescriptor*>(block);
  *d = SortDescriptor{0, 0, 0, rows};
  // Only the keys before the first '=' become key levels: '>', '=', '<' gives one level, and the
  // third array just follows. Followers get direction 1, but no level counts them.
  bool followerSeen = false;
  for (int i = 0; i < count; ++i) {
    SortKeyEntry& e = SortEntries(d)[d->arrayCount++];
    e.data = candidates[i].data;
    e.type = candidates[i].type;
    e.direction = candidates[i].direction ? candidates[i].direction : 1;
    e.width = candidates[i].width;
    if (candidates[i].direction == 0)
      followerSeen = true;
    else if (!followerSeen)
      ++d->keyLevelCount;
  }
  // The entries hold raw element addresses, so the blocks must stay put until the sort and the
  // restore are done.
  for (int i = 0; i < count; ++i) LockBlock(buffer->slots[i].data);
  if (rows > 1) {
    // Shared between calls, so this sort must not be entered again while it runs.
    static uint8_t save[kSortScratchSlotSize * kSlotsContinued];
    SaveScratchElements(d, save);
    SortRange range{1, rows};
    SortByKeyLevel(d, &range, -1);
    RestoreScratchElements(d, save);
  }
  for (int i = 0; i < count; ++i) UnlockBlock(buffer->slots[i].data);
  return 1;
}

// Sorts all the dialog's columns by one of them. The sort takes its single key from entry 0, so
// the chosen column trades places with entry 0 for the duration. Afterwards both entries go back,
// leaving the columns in their displayed order with only the rows rearranged.
void SortByColumn(int column, int16_t direction) {
  PickDialogState& d = Dialog();
  SortDescriptor* cols = d.columns();
  if (column < 0 || column >= cols->arrayCount || cols->rowCount < 2) return;
  int32_t type = d.entry(column)->type;
  if (type == kListPicture) return;
  SortKeyEntry saved0 = *d.entry(0);
  SortKeyEntry chosen = *d.entry(column);
  *d.entry(column) = saved0;
  *d.entry(0) = chosen;
  d.entry(0)->direction = direction == 2 ? 2 : 1;
  cols->keyLevelCount = 1;
  cols->currentLevel = 0;
  static uint8_t save[kSortScratchSlotSize * kMaxColumns];
  SaveScratchElements(cols, save);
  SortRange range{1, cols->rowCount};
  SortByKeyLevel(cols, &range, -1);
  RestoreScratchElements(cols, save);
  *d.entry(0) = saved0;
  *d.entry(column) = chosen;
  // Set after the restore, because the copy put back still carries the old direction. Any value
  // but 2 means ascending.
  d.entry(column)->direction = direction == 2 ? 2 : 1;
}

}  // namespace scrollery
