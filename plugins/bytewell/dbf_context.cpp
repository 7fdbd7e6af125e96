// The current table context of the dBASE commands.
#include "plugins/bytewell/dbf_context.h"

#include "host/mantlet/memory.h"

namespace bytewell {

namespace {
BlockHandle gDbfContext = 0;
}  // namespace

BlockHandle CurrentDbfContext() { return gDbfContext; }

DbfContextScope::DbfContextScope()
    : block_(AllocRelocatableBlock(kDbfContextSize)), outer_(gDbfContext) {
  if (block_) gDbfContext = block_;
}

DbfContextScope::~DbfContextScope() {
  if (!block_) return;
  gDbfContext = outer_;
  while (BlockLockCount(block_) > 0) UnlockBlock(block_);
  FreeRelocatableBlock(block_);
}

}  // namespace bytewell
