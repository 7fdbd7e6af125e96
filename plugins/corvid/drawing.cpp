// Drawing state helpers.
#include "plugins/corvid/drawing.h"

#include "host/mantlet/graphics_text.h"

namespace corvid {

// Copies the current text settings and foreground colour into structs the caller owns and sets
// them back later, so each restore needs an earlier save.
void SavePortText(PortTextState* out) {
  int16_t mode;
  // The mode has no field in PortTextState, so RestorePortText leaves it as it finds it.
  GetTextState(&out->font, &out->size, &out->style, &mode);
}

void RestorePortText(const PortTextState* state) {
  SetTextFont(state->font);
  SetTextSize(state->size);
  SetTextStyle(state->style);
}

void SaveForeColor(RGBColor* out) { GetForeColorRGB(out); }

void RestoreForeColor(const RGBColor* colour) { SetForeColorRGB(colour); }

void BlackPattern(Pattern* out) {
  for (uint8_t& row : out->bits) row = 0xFF;
}

void MainScreenBounds(ShortRect* out) {
  *out = ShortRect{};
  GetDeviceBounds(MainGraphicsDevice(), out);
}

}  // namespace corvid
