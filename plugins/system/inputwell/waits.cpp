// Waits on the clock and the mouse, and beeps.
//
// Each wait lets one tick pass per round (WaitTicks), which sleeps on the real clock and moves the
// virtual clock of tests on, so no round spins.
#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "plugins/system/inputwell/commands.h"

namespace inputwell {

namespace {

constexpr uint16_t kMouseDownMask = 1u << kMouseDown;
constexpr uint32_t kBeepPause = 20;

int Distance(int a, int b) { return a > b ? a - b : b - a; }

}  // namespace

bool WaitForDoubleClick() {
  uint32_t start = CurrentTicks();
  uint32_t interval = DoubleClickInterval();
  ShortPoint first{};
  GetMouseLocation(&first);
  LocalPointToGlobal(&first);
  InputEvent event{};
  for (;;) {
    RunBackgroundTasks();
    if (TakeNextEvent(kMouseDownMask, &event)) break;
    if (CurrentTicks() - start >= interval) return false;
    WaitTicks(1);
  }
  return Distance(event.where.h, first.h) < 2 && Distance(event.where.v, first.v) < 2;
}

void PauseTicks(int32_t ticks) {
  if (ticks <= 0) return;
  uint32_t start = CurrentTicks();
  for (;;) {
    RunBackgroundTasks();
    if (CurrentTicks() - start >= uint32_t(ticks)) return;
    WaitTicks(1);
  }
}

void WaitForMouseDown() {
  for (;;) {
    RunBackgroundTasks();
    if (MouseButtonIsDown()) return;
    // With no mouse at all (the ostra program has no pointer) the button never goes down.
    if (!InputScriptActive()) return;
    // A script that has run out with the button up never presses it again.
    if (MouseScriptUsedUp()) {
      CheckInputScript("Inputwell.WaitForMouseDown");
      return;
    }
    WaitTicks(1);
  }
}

void BeepTimes(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    PauseTicks(kBeepPause);
    SoundAlertBeep(1);
  }
}

}  // namespace inputwell
