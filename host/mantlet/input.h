// The interactive half of events: the mouse, the keyboard state, beeps, the double-click
// interval, and the script that tests drive them with.
//
// There is one mouse and one keyboard. Without a script the button is up and no key is down
// (the ostra program has no pointer). A test scripts the mouse as a path of steps over ticks of
// the virtual clock: each step holds a position and a button state for a number of ticks, and
// a change of the button between steps is a mouse-down or mouse-up event, queued (events.h) for
// that step's first tick. Tracking loops poll MouseStillDown, which under a script lets one tick pass per call,
// so a press held for n ticks is seen by n polls. A tracking loop or a modal wait that finds the
// script used up while it still waits would never end: it calls the exhausted-script handler
// (WaitForNextEvent does so after an hour of virtual ticks without an event for its mask),
// which by default prints where that happened and aborts, failing the test at once (the ostra
// program answers such a loop as cancelled instead, SetScriptExhaustedCancels).
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/events.h"
#include "host/ostra.h"

extern "C" {

#pragma pack(push, 2)
struct MouseScriptStep {
  uint32_t ticks;       // how long the step lasts, at least 1
  ShortPoint where;     // global
  uint8_t buttonDown;   // 1 down, 0 up
  uint8_t spare;
  uint16_t modifiers;   // modifier flags held during the step (kModCommand ... of ostra.h)
};
#pragma pack(pop)

// Appends steps to the mouse script; the script starts (or restarts after it was used up) at the
// current tick. Turns scripting on.
MANTLET_API void ScriptMousePath(const MouseScriptStep* steps, int32_t count);
// Shorthands: a click (down for `held` ticks, then up for 1 tick) at a global point, and a
// press that moves from one point to another over `ticks` ticks before it is released.
MANTLET_API void ScriptMouseClick(ShortPoint where, uint32_t held, uint16_t modifiers);
MANTLET_API void ScriptMouseDrag(ShortPoint from, ShortPoint to, uint32_t ticks,
                                 uint16_t modifiers);
// Appends a key press to the script: one tick with the button up where the script leaves the
// mouse, and a key-down event (character in the low byte of the message, key code in the next)
// queued for that tick with the modifiers.
MANTLET_API void ScriptKeyPress(uint8_t charCode, uint8_t keyCode, uint16_t modifiers);
// Appends `ticks` ticks of the mouse resting, button up, where the script leaves it.
MANTLET_API void ScriptMouseRest(uint32_t ticks);
// Forgets the script (and the mouse and key events still queued) and turns scripting
// off; mouse up, no keys down, beeps forgotten.
MANTLET_API void ResetInputScript(void);
MANTLET_API bool InputScriptActive(void);
// True once every scripted step has passed.
MANTLET_API bool MouseScriptUsedUp(void);
// Ticks from now to the end of the script (0 when used up or none).
MANTLET_API uint32_t MouseScriptTicksLeft(void);

typedef void (*ScriptExhaustedHandler)(const char* where);
// Null restores the default (message on stderr, abort).
MANTLET_API void SetScriptExhaustedHandler(ScriptExhaustedHandler handler);
// Where no person can answer (the ostra program), a loop that finds the script used up is
// answered as cancelled instead: the handler gets the message, the button goes up away from
// every window, and an Escape key-down is queued, so a modal dialog takes its cancel item and a
// tracking loop ends outside what it tracks. A wait then counts 10 seconds of ticks without an
// event, not an hour, with or without a script (no script is one used up from the start). While
// that Escape is still queued, nothing more is queued: a loop that takes no keys waits on.
MANTLET_API void SetScriptExhaustedCancels(bool on);
// Modal loops call this when they wait and the queue holds nothing for them: under a script
// that is used up, the handler runs.
MANTLET_API void CheckInputScript(const char* where);

// Sets the mouse directly (global position and button), as a script that has run out: queries
// see it, and a tracking loop that would wait for its release fails at once.
MANTLET_API void SetMouseState(ShortPoint where, bool down);

// The mouse position in the current port's local coordinates, and in global ones.
MANTLET_API void GetMouseLocation(ShortPoint* local);
MANTLET_API void GetGlobalMouseLocation(ShortPoint* global);
MANTLET_API bool MouseButtonIsDown(void);
// True while the button is held; under a script one tick passes per call.
MANTLET_API bool MouseStillDown(void);

// The key map: 128 bits, one per key code; TestBit(map, n) reads key code
// 8 * (n / 8) + 7 - n % 8 (so bits 48, 60, 61, 63 are Command, Control, Option, Shift).
MANTLET_API void ReadKeyMap(uint8_t keys[16]);
MANTLET_API void SetKeyIsDown(int16_t keyCode, bool down);
// Sets the modifier keys of the key map (and of the events made from now) from flags.
MANTLET_API void SetModifierKeys(uint16_t modifiers);
// The modifier flags now: the keys held, and those of the current scripted step.
MANTLET_API uint16_t CurrentModifierFlags(void);

// Key codes of the modifier keys.
enum : int16_t {
  kKeyCodeCommand = 55, kKeyCodeShift = 56, kKeyCodeCapsLock = 57, kKeyCodeOption = 58,
  kKeyCodeControl = 59,
};

MANTLET_API uint32_t DoubleClickInterval(void);          // ticks, 30 by default
MANTLET_API void SetDoubleClickInterval(uint32_t ticks);
MANTLET_API uint32_t CaretBlinkInterval(void);           // ticks, 32

// Beeps are recorded, not sounded.
MANTLET_API void SoundAlertBeep(int16_t duration);
MANTLET_API int32_t AlertBeepCount(void);
MANTLET_API int16_t AlertBeepDuration(int32_t index);    // from 0
MANTLET_API void ClearAlertBeeps(void);

// Takes the next event of the mask without waiting: the first due event of the queue (where the
// scripted mouse's presses and releases are queued for their ticks), then update events of the
// windows (message: the window). A null event and false when there is none. WaitForNextEvent
// (events.h) serves update events the same way once the queue has nothing for its mask.
MANTLET_API bool TakeNextEvent(uint16_t mask, InputEvent* event);

}  // extern "C"
