/*
 * Sets answers in the fake host and checks how the library turns them into flags, a globals
 * pointer and an interface code.
 */
#include "well/host_environment.h"

#include <gtest/gtest.h>

#include "well/tests/fake_host.h"

namespace {

using namespace well;

// Number n stands for bit 31 - n, so 1 is bit 30, 5 is bit 26 and 31 is bit 0.
TEST(HostEnvironment, FlagsCountFromTheTopBit) {
  fake::Host host;
  host.environmentFlags = (1u << 30) | (1u << 26);
  struct Case {
    int16_t n;
    bool set;
  } cases[] = {{1, true}, {5, true}, {4, false}, {3, false}, {0, false}, {31, false}, {-1, false},
               {32, false}};
  for (const Case& c : cases) EXPECT_EQ(TestHostEnvironmentBit(c.n), c.set) << c.n;
  host.environmentFlags = 1;
  EXPECT_TRUE(TestHostEnvironmentBit(31));
}

TEST(HostEnvironment, GlobalsAndInterfaceCode) {
  fake::Host host;
  int table = 0;
  host.globals = &table;
  EXPECT_EQ(GetHostGlobalsTable(), &table);
  host.interfaceCode = -1;
  // The code -1 is passed on as 2, while 1 comes through unchanged.
  EXPECT_EQ(GetHostInterfaceCode(), 2);
  host.interfaceCode = 1;
  EXPECT_EQ(GetHostInterfaceCode(), 1);
  host.failService = kServiceGetGlobalsTable;
  host.failError = 1;
  // A failed service gives null, not the pointer set earlier.
  EXPECT_EQ(GetHostGlobalsTable(), nullptr);
}

}  // namespace
