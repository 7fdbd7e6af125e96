/*
 * Tells a modal loop when further waiting is pointless and which presses count, using the opening
 * time and ask-once flag that StartModalLoop sets.
 */
#include "modal_loop.h"

#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"

ModalLoopState StartModalLoop(void) { return ModalLoopState{EventTicks(), false}; }

bool NothingLeftToAnswer(ModalLoopState* loop, const char* where) {
  bool scriptLeft = InputScriptActive() && !MouseScriptUsedUp();
  if (scriptLeft || QueuedEventCount() > 0) return false;
  if (!loop->askedForInput) {
    // Only one request per loop: if it queues nothing, this call and later idle ones return true.
    loop->askedForInput = true;
    CheckInputScript(where);
    if (QueuedEventCount() > 0) return false;
  }
  return true;
}

bool TakeDialogMouseDown(const ModalLoopState* loop, DialogRef dialog, const InputEvent& event,
                         ShortPoint* local) {
  if (event.when < loop->openedAt) return false;
  *local = event.where;
  // *local is already overwritten when a press outside the port is refused.
  GlobalPointToLocal(local);
  ShortRect port;
  GetPortRect(GetWindowPort(dialog), &port);
  if (!PointInRect(*local, &port)) {
    SoundAlertBeep(2);
    return false;
  }
  return true;
}
