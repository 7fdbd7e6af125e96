// Drawing resource icons of the three kinds ('ICN#' with its colour variants, 'ICON', 'cicn')
// into a rectangle of the current port, and the placeholder label of an area.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace forkwell {

constexpr FourCharCode kBlankKind = FourCC("    ");
constexpr int16_t kSelectedMode = 0x4000;

// The icon square for a rectangle: 12, 16, 32 or 64 pixels by its smaller side, at its top-left.
void IconRect(ShortRect* r);
// The pixel depth of the current port.
int16_t ScreenDepth();
// -50 for a kind that is none of the three.
LayerError DrawIconOfKind(const ShortRect* r, int16_t mode, int16_t id, FourCharCode kind);
bool HitTestIcon(ShortPoint p, const ShortRect* r, int16_t id, FourCharCode kind);
void DrawAreaLabel(const ShortRect* r, const uint8_t* text);
// Follows the mouse while its button is down, drawing the pressed look while it is over the
// icon (the alternate id, when there is one, in the button's own mode); the icon is drawn
// plainly after release. Whether the button was released over the icon.
bool TrackIcon(const ShortRect* r, int16_t mode, int16_t alternateId, int16_t id,
               FourCharCode kind);
// The same for a rectangle that shows its pressed look inverted.
bool TrackInvert(const ShortRect* r);

}  // namespace forkwell
