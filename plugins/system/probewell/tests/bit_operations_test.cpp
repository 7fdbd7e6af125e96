// Bit operations as host code calls them: a table of operands and answers.
#include <gtest/gtest.h>

#include <string>

#include "plugins/system/probewell/commands.h"
#include "runtime/testkit/testkit.h"

namespace {

TEST(ProbewellBits, OperationsThroughHostCode) {
  testkit::TestHost host({"Probewell"});
  ASSERT_EQ(host.Problems(), "");
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"Probewell.BitAnd(12; 10)", "8"},
      {"Probewell.BitAnd(-1; 2147483647)", "2147483647"},
      {"Probewell.BitOr(12; 3)", "15"},
      {"Probewell.BitXor(-1; 1)", "-2"},
      {"Probewell.BitNot(0)", "-1"},
      {"Probewell.BitNot(-2147483648)", "2147483647"},
      // Shifts: the bit number is p2 modulo 31, so 31 shifts by 0 and 32 by 1.
      {"Probewell.ShiftRight(-8; 1)", "-4"},
      {"Probewell.ShiftRight(-2147483648; 30)", "-2"},
      {"Probewell.ShiftLeft(5; 31)", "5"},
      {"Probewell.ShiftLeft(5; 32)", "10"},
      {"Probewell.ShiftLeft(1; 30)", "1073741824"},
      {"Probewell.ShiftLeft(3; 30)", "-1073741824"},
      // A negative p2 keeps its sign in the remainder: -1 reaches bit 31.
      {"Probewell.ShiftLeft(1; -1)", "-2147483648"},
      {"Probewell.ShiftRight(-2147483648; -1)", "-1"},
      // Testing bit 31 answers false even when it is set: the masked value is not above 0.
      {"Probewell.TestBit(-1; -1)", "False"},
      {"Probewell.TestBit(-2147483648; -1)", "False"},
      {"Probewell.TestBit(4; 2)", "True"},
      {"Probewell.TestBit(4; 33)", "True"},
      {"Probewell.TestBit(4; 1)", "False"},
      {"Probewell.SetBit(0; 3)", "8"},
      {"Probewell.SetBit(0; -1)", "-2147483648"},
      {"Probewell.ClearBit(15; 0)", "14"},
      {"Probewell.ClearBit(-1; -1)", "2147483647"},
      {"Probewell.ToggleBit(8; 3)", "0"},
      {"Probewell.ToggleBit(8; 34)", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;
}

TEST(ProbewellBits, BitNumbers) {
  struct Case {
    int16_t p2, n;
  } cases[] = {{0, 0}, {1, 1}, {30, 30}, {31, 0}, {32, 1}, {62, 0}, {-1, 31}, {-30, 2},
               {-31, 0}, {32767, 0}, {-32768, 31}};
  for (const Case& c : cases) EXPECT_EQ(probewell::BitNumber(c.p2), c.n) << c.p2;
}

}  // namespace
