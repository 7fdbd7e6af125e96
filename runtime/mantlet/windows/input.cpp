// The mouse, the key map, beeps and the scripted input of tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "runtime/mantlet/events/events_internal.h"
#include "runtime/mantlet/windows/windows_internal.h"

namespace {

// A wait that finds nothing for an hour of virtual ticks under a used-up script is a modal loop
// that would never end.
constexpr uint32_t kEmptyWaitLimit = 60 * 60 * 60;
// Where the loop is answered as cancelled, ten seconds of ticks are enough to tell.
constexpr uint32_t kCancelWaitLimit = 60 * 10;
// The key-down a cancelled wait gets: Escape, key code 0x35.
constexpr int32_t kEscapeMessage = (0x35 << 8) | 27;
// Where a cancelled script leaves the mouse: away from every window.
constexpr ShortPoint kAway{-30000, -30000};

constexpr uint16_t kMouseMask = (1 << kMouseDown) | (1 << kMouseUp);
constexpr uint16_t kKeyMask = (1 << kKeyDown) | (1 << kKeyUp);

struct Step {
  uint32_t start;   // absolute tick
  uint32_t ticks;
  ShortPoint where;
  bool down;
  uint16_t modifiers;
};

struct State {
  bool scripted = false;
  std::vector<Step> steps;
  uint32_t emptyTicks = 0;      // virtual ticks of waits that found nothing, in a row
  ShortPoint mouse{0, 0};       // outside a script
  bool down = false;
  uint16_t keyModifiers = 0;
  uint8_t keys[16] = {0};
  uint32_t doubleClick = 30;
  std::vector<int16_t> beeps;
  ScriptExhaustedHandler handler = nullptr;
  bool cancels = false;         // answer used-up loops as cancelled
  uint32_t escapeAt = 0;        // the tick of the Escape last queued for a cancel
  bool escapeQueued = false;
};

State& state() {
  static State* s = new State;
  return *s;
}

uint32_t scriptEnd(const State& s) {
  return s.steps.empty() ? 0 : s.steps.back().start + s.steps.back().ticks;
}

bool usedUp(const State& s, uint32_t now) {
  return s.steps.empty() || int32_t(now - scriptEnd(s)) >= 0;
}

// The step in force now; the last one once the script is used up; null without steps.
const Step* stepNow(const State& s, uint32_t now) {
  if (s.steps.empty()) return nullptr;
  for (const Step& st : s.steps)
    if (int32_t(now - st.start) >= 0 && int32_t(now - (st.start + st.ticks)) < 0) return &st;
  if (int32_t(now - s.steps.front().start) < 0) return nullptr;
  return &s.steps.back();
}

void mouseNow(ShortPoint* where, bool* down, uint16_t* mods) {
  State& s = state();
  uint32_t now = CurrentTicks();
  const Step* st = stepNow(s, now);
  if (st) {
    *where = st->where;
    *down = st->down;
    // Keys held for the steps are let go with the last one: a used-up script holds none.
    *mods = usedUp(s, now) ? 0 : st->modifiers;
  } else {
    *where = s.mouse;
    *down = s.down;
    *mods = 0;
  }
}

void setKey(uint8_t* keys, int16_t code, bool down) {
  if (code < 0 || code > 127) return;
  uint8_t bit = uint8_t(1u << (code % 8));
  if (down) keys[code / 8] |= bit;
  else keys[code / 8] &= uint8_t(~bit);
}

bool matches(uint16_t mask, int16_t what) {
  if (what >= 0 && what < 16) return (mask >> what) & 1;
  return mask == 0xFFFF;
}

}  // namespace

namespace mantlet::input {

bool Scripted() { return state().scripted; }

void TrackingTick() {
  if (state().scripted) WaitTicks(1);
}

// Answers the loop as cancelled. An Escape queued for an earlier cancel and still waiting is
// not taken by this loop, and a second one would change nothing: the loop waits on.
void cancelLoop(State& s, const std::string& where, bool escape) {
  if (escape && s.escapeQueued &&
      mantlet_events::QueueHolds(kKeyDown, kEscapeMessage, s.escapeAt)) {
    s.emptyTicks = 0;
    return;
  }
  std::string message = "input script used up in " + where + ": answered as cancelled";
  if (s.handler) s.handler(message.c_str());
  s.steps.clear();
  s.mouse = kAway;
  s.down = false;
  s.emptyTicks = 0;
  if (escape) {
    InputEvent e{};
    e.what = kKeyDown;
    e.message = kEscapeMessage;
    e.when = CurrentTicks();
    e.where = kAway;
    e.modifiers = s.keyModifiers;
    s.escapeQueued = PostInputEvent(&e) == kNoErr;
    s.escapeAt = e.when;
  }
}

void ScriptExhausted(const std::string& where, bool escape) {
  State& s = state();
  if (s.cancels) {
    cancelLoop(s, where, escape);
    return;
  }
  std::string message = "input script used up in " + where +
                        ": the loop waits for mouse or key input that no step provides";
  if (s.handler) s.handler(message.c_str());
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

void ScriptExhausted(const std::string& where) { ScriptExhausted(where, true); }

bool TakeWindowEvent(uint16_t mask, InputEvent* event) {
  if (!matches(mask, kUpdateEvent)) return false;
  WindowRef w = NextWindowToUpdate();
  if (!w) return false;
  *event = InputEvent{};
  event->what = kUpdateEvent;
  event->message = int32_t(w);
  event->when = CurrentTicks();
  FillMouse(event);
  return true;
}

void FillMouse(InputEvent* event) {
  GetGlobalMouseLocation(&event->where);
  event->modifiers = CurrentModifierFlags();
}

void NoteEventTaken() { state().emptyTicks = 0; }

void NoteEmptyWait(uint32_t ticks) {
  State& s = state();
  if ((!s.scripted && !s.cancels) || !usedUp(s, CurrentTicks())) {
    s.emptyTicks = 0;
    return;
  }
  s.emptyTicks += ticks ? ticks : 1;
  if (s.emptyTicks >= (s.cancels ? kCancelWaitLimit : kEmptyWaitLimit)) {
    s.emptyTicks = 0;
    ScriptExhausted("WaitForNextEvent (an hour of virtual ticks without an event)");
  }
}

}  // namespace mantlet::input

extern "C" {

void ScriptMousePath(const MouseScriptStep* steps, int32_t count) {
  State& s = state();
  if (!steps || count <= 0) return;
  uint32_t now = CurrentTicks();
  bool wasDown;
  if (usedUp(s, now)) {
    // A fresh script starts from the mouse as it is now.
    ShortPoint w;
    uint16_t m;
    mouseNow(&w, &wasDown, &m);
    s.mouse = w;
    s.down = wasDown;
    s.steps.clear();
  } else {
    wasDown = s.steps.back().down;
  }
  uint32_t at = s.steps.empty() ? now : scriptEnd(s);
  for (int32_t i = 0; i < count; ++i) {
    Step st{at, steps[i].ticks ? steps[i].ticks : 1, steps[i].where, steps[i].buttonDown != 0,
            steps[i].modifiers};
    if (st.down != wasDown) {
      InputEvent e{};
      e.what = st.down ? kMouseDown : kMouseUp;
      e.when = at;
      e.where = st.where;
      e.modifiers = uint16_t(st.modifiers | s.keyModifiers);
      PostInputEvent(&e);
      wasDown = st.down;
    }
    s.steps.push_back(st);
    at += st.ticks;
  }
  s.scripted = true;
  s.emptyTicks = 0;
}

void ScriptMouseClick(ShortPoint where, uint32_t held, uint16_t modifiers) {
  MouseScriptStep steps[2] = {{held ? held : 1, where, 1, 0, modifiers}, {1, where, 0, 0, modifiers}};
  ScriptMousePath(steps, 2);
}

void ScriptMouseDrag(ShortPoint from, ShortPoint to, uint32_t ticks, uint16_t modifiers) {
  std::vector<MouseScriptStep> steps;
  steps.push_back({1, from, 1, 0, modifiers});
  uint32_t n = ticks ? ticks : 1;
  for (uint32_t i = 1; i <= n; ++i) {
    ShortPoint p{int16_t(from.v + (int32_t(to.v) - from.v) * int32_t(i) / int32_t(n)),
                 int16_t(from.h + (int32_t(to.h) - from.h) * int32_t(i) / int32_t(n))};
    steps.push_back({1, p, 1, 0, modifiers});
  }
  steps.push_back({1, to, 0, 0, modifiers});
  ScriptMousePath(steps.data(), int32_t(steps.size()));
}

// The tick a new step starts at and where the mouse is then.
uint32_t nextStepStart(const State& s, ShortPoint* where) {
  uint32_t now = CurrentTicks();
  if (usedUp(s, now)) {
    bool down;
    uint16_t mods;
    mouseNow(where, &down, &mods);
    return now;
  }
  *where = s.steps.back().where;
  return scriptEnd(s);
}

void ScriptKeyPress(uint8_t charCode, uint8_t keyCode, uint16_t modifiers) {
  State& s = state();
  ShortPoint where;
  uint32_t at = nextStepStart(s, &where);
  MouseScriptStep step{1, where, 0, 0, modifiers};
  ScriptMousePath(&step, 1);
  InputEvent e{};
  e.what = kKeyDown;
  e.message = int32_t(charCode) | (int32_t(keyCode) << 8);
  e.when = at;
  e.where = where;
  e.modifiers = uint16_t(modifiers | s.keyModifiers);
  PostInputEvent(&e);
}

void ScriptMouseRest(uint32_t ticks) {
  State& s = state();
  ShortPoint where;
  nextStepStart(s, &where);
  MouseScriptStep step{ticks ? ticks : 1, where, 0, 0, 0};
  ScriptMousePath(&step, 1);
}

void ResetInputScript(void) {
  State& s = state();
  s.scripted = false;
  s.steps.clear();
  FlushEvents(kMouseMask | kKeyMask);
  s.escapeQueued = false;
  s.emptyTicks = 0;
  s.down = false;
  s.keyModifiers = 0;
  std::memset(s.keys, 0, sizeof s.keys);
  s.beeps.clear();
}

bool InputScriptActive(void) { return state().scripted; }
bool MouseScriptUsedUp(void) { return usedUp(state(), CurrentTicks()); }

uint32_t MouseScriptTicksLeft(void) {
  State& s = state();
  uint32_t now = CurrentTicks();
  return usedUp(s, now) ? 0 : scriptEnd(s) - now;
}

void SetScriptExhaustedHandler(ScriptExhaustedHandler handler) { state().handler = handler; }
void SetScriptExhaustedCancels(bool on) { state().cancels = on; }

void CheckInputScript(const char* where) {
  State& s = state();
  if (!s.scripted || !usedUp(s, CurrentTicks()) || QueuedEventCount() > 0) return;
  mantlet::input::ScriptExhausted(where ? where : "a modal loop");
}

void SetMouseState(ShortPoint where, bool down) {
  State& s = state();
  s.steps.clear();
  FlushEvents(kMouseMask);
  s.mouse = where;
  s.down = down;
  // A mouse set by hand is a script that has run out: a loop that waits for its release fails
  // instead of spinning.
  s.scripted = true;
}

void GetGlobalMouseLocation(ShortPoint* global) {
  if (!global) return;
  bool down;
  uint16_t mods;
  mouseNow(global, &down, &mods);
}

void GetMouseLocation(ShortPoint* local) {
  if (!local) return;
  GetGlobalMouseLocation(local);
  GlobalPointToLocal(local);
}

bool MouseButtonIsDown(void) {
  ShortPoint w;
  bool down;
  uint16_t mods;
  mouseNow(&w, &down, &mods);
  return down;
}

bool MouseStillDown(void) {
  State& s = state();
  mantlet::input::TrackingTick();
  bool down = MouseButtonIsDown();
  if (down && s.scripted && usedUp(s, CurrentTicks())) {
    // Cancelled, the button is up away from every window: the loop ends there.
    mantlet::input::ScriptExhausted("a tracking loop (the button is still held)", false);
    return MouseButtonIsDown();
  }
  return down;
}

void ReadKeyMap(uint8_t keys[16]) {
  if (!keys) return;
  State& s = state();
  std::memcpy(keys, s.keys, 16);
  uint16_t mods = CurrentModifierFlags();
  // The key map is read with TestBit, whose bit 0 is the top bit of byte 0: key code k sits in
  // byte k / 8 at mask 1 << (k % 8).
  setKey(keys, kKeyCodeCommand, (mods & kModCommand) != 0);
  setKey(keys, kKeyCodeShift, (mods & kModShift) != 0);
  setKey(keys, kKeyCodeCapsLock, (mods & kModCapsLock) != 0);
  setKey(keys, kKeyCodeOption, (mods & kModOption) != 0);
  setKey(keys, kKeyCodeControl, (mods & kModControl) != 0);
}

void SetKeyIsDown(int16_t keyCode, bool down) { setKey(state().keys, keyCode, down); }

void SetModifierKeys(uint16_t modifiers) { state().keyModifiers = modifiers; }

uint16_t CurrentModifierFlags(void) {
  ShortPoint w;
  bool down;
  uint16_t mods;
  mouseNow(&w, &down, &mods);
  return uint16_t(mods | state().keyModifiers);
}

uint32_t DoubleClickInterval(void) { return state().doubleClick; }
void SetDoubleClickInterval(uint32_t ticks) { state().doubleClick = ticks; }
uint32_t CaretBlinkInterval(void) { return 32; }

void SoundAlertBeep(int16_t duration) { state().beeps.push_back(duration); }
int32_t AlertBeepCount(void) { return int32_t(state().beeps.size()); }

int16_t AlertBeepDuration(int32_t index) {
  State& s = state();
  return index >= 0 && size_t(index) < s.beeps.size() ? s.beeps[size_t(index)] : 0;
}

void ClearAlertBeeps(void) { state().beeps.clear(); }

bool TakeNextEvent(uint16_t mask, InputEvent* out) {
  InputEvent e{};
  bool found = mantlet_events::TakeDueEvent(mask, CurrentTicks(), &e) ||
               mantlet::input::TakeWindowEvent(mask, &e);
  if (!found) {
    e.what = kNullEvent;
    e.when = CurrentTicks();
    mantlet::input::FillMouse(&e);
  }
  if (out) *out = e;
  return found;
}

}  // extern "C"
