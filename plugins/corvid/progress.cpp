// The progress window's part in the idle routine.
#include "plugins/corvid/progress.h"

#include "host/mantlet/events.h"

namespace corvid {

bool ProgressClickCancels(ProgressWindow* pw, ShortPoint where) {
  if (!pw || !pw->window || !pw->cancelButton) return false;
  int v = where.v - pw->origin.v, h = where.h - pw->origin.h;
  const ShortRect& r = pw->buttonRect;
  return v >= r.top && v < r.bottom && h >= r.left && h < r.right;
}

void AnimateProgressWindow(ProgressWindow* pw) {
  uint32_t now = EventTicks();
  if (!pw || !pw->window || int32_t(now - pw->lastAnimationTicks) <= 0) return;
  pw->barberPhase = int16_t((pw->barberPhase + 4) % 16);  // at most one step a tick
  pw->lastAnimationTicks = now;
}

void FlashCancelButton(ProgressWindow* pw) {
  if (pw && pw->cancelButton) pw->flashes++;
}

}  // namespace corvid
