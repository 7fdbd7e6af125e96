// What the list area's sort dialog and the pick-list dialog share in their modal loops: when a
// loop that waits for input is answered as cancelled, and which presses are for the dialog.
#pragma once

#include <cstdint>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/events.h"

struct ModalLoopState {
  uint32_t openedAt;    // presses stamped before the dialog opened are not for it
  bool askedForInput;   // the runtime was asked once to answer a loop left without input
};

ModalLoopState StartModalLoop(void);
// After a wait that brought no event: true when nothing scripted is left to come and nobody can
// answer, so the dialog is cancelled. The first time the runtime may answer with a cancelling key
// instead (false: the loop goes on and takes it).
bool NothingLeftToAnswer(ModalLoopState* loop, const char* where);
// A mouse-down for the dialog: stamped since it opened and inside its port (a press outside
// beeps). *local gets the point in the dialog's coordinates.
bool TakeDialogMouseDown(const ModalLoopState* loop, DialogRef dialog, const InputEvent& event,
                         ShortPoint* local);
