// Save-and-restore helpers for the drawing state that the progress window changes.
#pragma once

#include <cstdint>

#include "host/mantlet/graphics.h"

namespace corvid {

struct PortTextState {
  int16_t font;
  int16_t size;
  int16_t style;
};

void SavePortText(PortTextState* out);
void RestorePortText(const PortTextState* state);
void SaveForeColor(RGBColor* out);
void RestoreForeColor(const RGBColor* colour);
void BlackPattern(Pattern* out);
void MainScreenBounds(ShortRect* out);

}  // namespace corvid
