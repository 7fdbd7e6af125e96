// Waits on the virtual clock and the scripted mouse, and beeps.
#include "host/mantlet/clock.h"
#include "plugins/system/inputwell/tests/input_fixture.h"

namespace {

using Waits = InputHost;

std::string Elapsed(InputHost& t, const std::string& statement) {
  return t.Out("$t := Inputwell.Ticks()\n" + statement + "\nprint(Inputwell.Ticks() - $t)");
}

TEST_F(Waits, PauseLetsTheTicksPass) {
  EXPECT_EQ(Elapsed(*this, "Inputwell.Pause(1)"), "1\n");
  EXPECT_EQ(Elapsed(*this, "Inputwell.Pause(600)"), "600\n");
  EXPECT_EQ(Elapsed(*this, "Inputwell.Pause(0)"), "0\n");
  // A negative count waits none (it would otherwise wait for about 2^32 ticks).
  EXPECT_EQ(Elapsed(*this, "Inputwell.Pause(-5)"), "0\n");
}

TEST_F(Waits, BeepsEachAfterTwentyTicks) {
  EXPECT_EQ(Elapsed(*this, "Inputwell.Beep(0)"), "0\n");
  EXPECT_EQ(AlertBeepCount(), 0);
  EXPECT_EQ(Elapsed(*this, "Inputwell.Beep(3)"), "60\n");
  ASSERT_EQ(AlertBeepCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(AlertBeepDuration(i), 1);
  EXPECT_EQ(Elapsed(*this, "Inputwell.Beep(-2)"), "0\n");
  EXPECT_EQ(AlertBeepCount(), 3);
}

// The mouse rests at `from` for `after` ticks, then clicks at `at`.
void ScriptClickAfter(ShortPoint from, uint32_t after, ShortPoint at) {
  MouseScriptStep steps[] = {{after, from, 0, 0, 0}, {2, at, 1, 0, 0}, {1, at, 0, 0, 0}};
  ScriptMousePath(steps, 3);
}

TEST_F(Waits, DoubleClickAnswers) {
  struct Case {
    uint32_t after;  // ticks before the second click
    int16_t dh, dv;  // its distance from where the mouse was
    const char* expected;
  } cases[] = {
      {5, 0, 0, "True\n"},   {5, 1, -1, "True\n"},  {5, 2, 0, "False\n"},
      {5, 0, -2, "False\n"}, {29, 0, 0, "True\n"},  {40, 0, 0, "False\n"},
  };
  for (const Case& c : cases) {
    ResetInputScript();
    FlushEvents(kEveryEvent);
    ScriptClickAfter(P(100, 100), c.after, P(int16_t(100 + c.dh), int16_t(100 + c.dv)));
    EXPECT_EQ(Out("print(Inputwell.WaitForDoubleClick())"), c.expected)
        << c.after << " ticks, " << c.dh << "," << c.dv;
  }
}

TEST_F(Waits, NoClickEndsTheDoubleClickWaitAfterTheInterval) {
  SetDoubleClickInterval(12);
  SetMouseState(P(40, 40), false);
  EXPECT_EQ(Elapsed(*this, "print(Inputwell.WaitForDoubleClick())"), "False\n12\n");
}

TEST_F(Waits, MouseDownWaitEndsOnThePress) {
  ScriptClickAfter(P(10, 10), 25, P(10, 10));
  EXPECT_EQ(Elapsed(*this, "Inputwell.WaitForMouseDown()"), "25\n");
  // With no mouse at all the button never goes down: the wait ends at once.
  ResetInputScript();
  EXPECT_EQ(Elapsed(*this, "Inputwell.WaitForMouseDown()"), "0\n");
}

}  // namespace
