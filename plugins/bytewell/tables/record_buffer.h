// Fixed-length records of a file, read and written a window of records at a time.
//
// Records outside the window are always on disk; the window is written back when another part
// of the file is needed and at Flush. Records past the end are made from a blank template.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/bytewell/tables/table_files.h"

namespace bytewell {

class RecordBuffer {
 public:
  // base: offset of record 1; count: the records the file holds now.
  void Init(const TableFileOps* ops, TableFileRef ref, int32_t base, int32_t recordLength,
            int32_t count, const std::vector<uint8_t>& blank);
  int32_t count() const { return count_; }
  bool grew() const { return count_ > initialCount_; }
  bool wrote() const { return wrote_; }
  // Record r, 1..count.
  LayerError Read(int32_t r, const uint8_t** bytes);
  // Record r from 1; records up to r are appended blank when r is past the end.
  LayerError Write(int32_t r, uint8_t** bytes);
  LayerError Flush();

 private:
  LayerError Load(int32_t r);
  const TableFileOps* ops_ = nullptr;
  TableFileRef ref_ = 0;
  int64_t base_ = 0;
  int32_t length_ = 1;
  int32_t count_ = 0;
  int32_t initialCount_ = 0;
  int32_t chunk_ = 1;
  int32_t first_ = 1;     // first record of the window
  int32_t records_ = 0;   // records in the window
  bool dirty_ = false;
  bool wrote_ = false;
  std::vector<uint8_t> window_;
  std::vector<uint8_t> blank_;
};

}  // namespace bytewell
