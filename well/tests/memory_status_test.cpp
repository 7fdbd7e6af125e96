/*
 * Checks the memory figures by range and by comparison, since their real values depend on the
 * machine and change while the test runs.
 */
#include "well/memory_status.h"

#include <gtest/gtest.h>

namespace {

using well::MemoryStatusField;

TEST(MemoryStatus, FieldsByNumber) {
  int32_t load = MemoryStatusField(1);
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
  // Totals are positive longints and no available amount exceeds its total.
  struct Pair {
    int16_t total, available;
  } pairs[] = {{2, 3}, {4, 5}, {6, 7}};
  for (const Pair& p : pairs) {
    EXPECT_GT(MemoryStatusField(p.total), 0) << p.total;
    EXPECT_GE(MemoryStatusField(p.available), 0) << p.available;
    EXPECT_LE(MemoryStatusField(p.available), MemoryStatusField(p.total)) << p.available;
  }
  // Numbers on either side of 1 to 7 give 0 and not an error.
  for (int16_t n : {0, 8, -1}) EXPECT_EQ(MemoryStatusField(n), 0) << n;
}

}  // namespace
