// Any bytes as a settings record applied to an area of three columns: the reader must bound
// every read, and a refused record must leave the area exactly as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "area/records.h"
#include "area/settings_record.h"
#include "host/mantlet/memory.h"

namespace {

constexpr int kColumns = 3;

// One list area in which the fields not set below stay zero. Its constructor and destructor set
// and clear the global gArea, so two of these must not be alive at once.
struct Area {
  BlockHandle record = 0, columns = 0;
  Area() {
    record = AllocZeroedRelocatableBlock(gridmere::AreaRecordSize(kColumns));
    columns = AllocZeroedRelocatableBlock(kColumns * int32_t(sizeof(gridmere::ColumnRecord)));
    LockBlock(record);
    LockBlock(columns);
    auto* a = static_cast<gridmere::ListAreaRecord*>(BlockData(record));
    a->signature = gridmere::kAreaSignature;
    a->columns = columns;
    a->columnCount = kColumns;
    a->rowCount = 20;
    a->eventKey = 92;
    gridmere::gArea = a;
  }
  ~Area() {
    auto* a = gridmere::gArea;
    // Both handles start at zero, so a block found here came with decoding. It is freed before the
    // record that holds its handle.
    for (BlockHandle* owned : {&a->rowSelection, &a->cellSelection})
      if (*owned) FreeRelocatableBlock(*owned);
    gridmere::gArea = nullptr;
    UnlockBlock(columns);
    UnlockBlock(record);
    FreeRelocatableBlock(columns);
    FreeRelocatableBlock(record);
  }
  // Handles are copied as plain values: a replaced handle counts as a change, but the contents of
  // its block are not compared.
  std::vector<uint8_t> Snapshot() const {
    const uint8_t* a = static_cast<const uint8_t*>(BlockData(record));
    const uint8_t* c = static_cast<const uint8_t*>(BlockData(columns));
    std::vector<uint8_t> out(a, a + sizeof(gridmere::ListAreaRecord));
    out.insert(out.end(), c, c + kColumns * sizeof(gridmere::ColumnRecord));
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit of 65536 bytes also keeps the cast of size to int32_t exact.
  if (size > 1 << 16) return 0;
  Area area;
  std::vector<uint8_t> before = area.Snapshot();
  // The second snapshot is taken only after a refusal, since an accepted record may change the
  // area.
  if (!gridmere::DecodeSettings(data, int32_t(size)) && area.Snapshot() != before) abort();
  return 0;
}
