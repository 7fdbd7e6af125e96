// The idle routine that every network wait calls between its polls. Its 10-tick sleep paces the
// waits; the stream registers its socket with the event wait, so data that arrives ends the
// sleep at once and a transfer never waits on the pace.
#include "host/mantlet/events.h"
#include "host/mantlet/windows.h"
#include "plugins/corvid/net/net_stream.h"

namespace corvid {

uint32_t ClockMillis() { return uint32_t(uint64_t(EventTicks()) * 1000 / 60); }

bool HandleProgressEvent(CallState* state, const InputEvent* event) {
  ProgressWindow* pw = state ? state->progress : nullptr;
  switch (event->what) {
    case kMouseDown:
      // Clicks elsewhere (menu bar, window drag) go to the window layer once it exists.
      return pw && pw->window && ProgressClickCancels(pw, event->where);
    case kKeyDown:
    case kAutoKey: {
      uint8_t c = uint8_t(event->message & 0xFF);
      bool command = (event->modifiers & kModCommand) != 0;
      bool cancel = command ? c == '.' : c == 27;
      if (cancel && pw && pw->window) FlashCancelButton(pw);
      return cancel;
    }
    case kUpdateEvent:
      // The window's own update is answered here, or it would come back at every poll.
      if (pw && pw->window && uint32_t(event->message) == pw->window) {
        BeginWindowUpdate(pw->window);
        DrawProgressWindow(pw);
        EndWindowUpdate(pw->window);
      }
      return false;
    default:
      return false;
  }
}

Status IdleRoutine(CallState* state) {
  RunBackgroundTasks();
  InputEvent event;
  bool got = WaitForNextEvent(kEveryEvent, &event, 10, 0);
  if (event.what == kHostEvent) return StatusHostEvent;
  ProgressWindow* pw = state ? state->progress : nullptr;
  if (pw && pw->window && pw->barberPole) AnimateProgressWindow(pw);
  if (got && HandleProgressEvent(state, &event)) return StatusCancelled;
  return StatusOk;
}

}  // namespace corvid
