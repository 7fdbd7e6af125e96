// The table context: one block per call, nested calls each with their own, freed on leaving.
#include "plugins/bytewell/dbf_context.h"

#include <gtest/gtest.h>

#include "host/mantlet/memory.h"

namespace {

TEST(DbfContext, OneBlockPerCallFreedOnLeaving) {
  int32_t live = LiveBlockCount();
  EXPECT_EQ(bytewell::CurrentDbfContext(), 0u);
  {
    bytewell::DbfContextScope outer;
    ASSERT_TRUE(outer.allocated());
    BlockHandle first = bytewell::CurrentDbfContext();
    EXPECT_EQ(GetRelocatableBlockSize(first), bytewell::kDbfContextSize);
    LockBlock(first);  // a command that ends with its context still locked
    {
      bytewell::DbfContextScope inner;  // a table command run from inside another
      ASSERT_TRUE(inner.allocated());
      EXPECT_NE(bytewell::CurrentDbfContext(), first);
    }
    EXPECT_EQ(bytewell::CurrentDbfContext(), first);
  }
  EXPECT_EQ(bytewell::CurrentDbfContext(), 0u);
  EXPECT_EQ(LiveBlockCount(), live);
}

TEST(DbfContext, NoMemoryNoContext) {
  SetMemoryFailureAfter(1);
  {
    bytewell::DbfContextScope scope;
    EXPECT_FALSE(scope.allocated());
    EXPECT_EQ(bytewell::CurrentDbfContext(), 0u);
  }
  SetMemoryFailureAfter(0);
}

}  // namespace
