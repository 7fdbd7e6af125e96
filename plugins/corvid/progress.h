// What the idle routine needs of the progress window of transfers: whether it is open, whether a
// click hits its Cancel button, the barber-pole step and the button flash. The window itself is
// drawn once the platform layer has windows; until then an open window is a record whose
// button sits at a global rectangle, and drawing does nothing.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace corvid {

struct ProgressWindow {
  uint32_t window;         // 0 until opened and after closing
  uint32_t cancelButton;   // 0 when there is no Cancel button
  ShortRect buttonRect;    // in window coordinates
  ShortPoint origin;       // global position of the window's content
  uint8_t barberPole;      // true while the total is unknown
  int16_t barberPhase;     // 0, 4, 8 or 12
  uint32_t lastAnimationTicks;
  int32_t flashes;         // how often the Cancel button was flashed
};

// True when the global point lies in the Cancel button.
bool ProgressClickCancels(ProgressWindow* pw, ShortPoint where);
void AnimateProgressWindow(ProgressWindow* pw);
void FlashCancelButton(ProgressWindow* pw);

}  // namespace corvid
