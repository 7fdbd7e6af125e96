// Forkwell's icon drawing, over the platform layer's icon plotting.
#include "plugins/forkwell/icon_drawing.h"

#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/resources.h"

namespace forkwell {

namespace {

// The height and width are taken before any edge changes, so the size survives the move: top 10,
// bottom 42 moved to top 100 gives bottom 132.
void MoveRectTo(ShortRect* r, int16_t top, int16_t left) {
  int16_t height = int16_t(r->bottom - r->top), width = int16_t(r->right - r->left);
  r->top = top;
  r->left = left;
  r->bottom = int16_t(top + height);
  r->right = int16_t(left + width);
}

// The load error is read straight after the load, before drawing calls can replace it, and is what
// a missing icon returns. The selected look is made by inverting the whole rectangle, not just the
// icon's black pixels.
LayerError DrawPlainIcon(const ShortRect* r, int16_t mode, int16_t id) {
  BlockHandle icon = LoadMonochromeIcon(id);
  LayerError e = LastResourceError();
  if (!icon) return e;
  PlotIconInRect(r, icon);
  if (mode >= kSelectedMode) InvertRectArea(r);
  return e;
}

// The 'ICN#' resource is required at every depth. Above 4 bits a colour image is required as well,
// 'icl8' before 'icl4'; with neither, nothing is drawn and the result is still 0. At 4 bits or
// less the 'ICN#' is plotted alone.
LayerError DrawIconFamily(const ShortRect* rect, int16_t mode, int16_t id) {
  ShortRect r = *rect;
  IconRect(&r);
  BlockHandle mask = FindResourceByIdAllFiles(FourCC("ICN#"), id);
  if (!mask) return 0;  // nothing to draw through
  BlockHandle color = 0;
  int16_t colorDepth = 0;
  if (ScreenDepth() > 4) {
    color = FindResourceByIdAllFiles(FourCC("icl8"), id);
    colorDepth = 8;
    if (!color) {
      color = FindResourceByIdAllFiles(FourCC("icl4"), id);
      colorDepth = 4;
    }
    if (!color) return 0;
  }
  // Looks other than 0 to 3 have no image of their own; the layer draws no overlay alone, so
  // they draw nothing.
  int16_t look = int16_t(mode & ~kSelectedMode);
  LayerError e = 0;
  if (look >= 0 && look <= 3)
    e = PlotIconFamilyInRect(&r, mask, color, color ? colorDepth : 0, mode);
  ReleaseResourceMemory(mask);
  if (color) ReleaseResourceMemory(color);
  return e;
}

// Only the rectangle's top-left corner counts here; the icon keeps the size of its own bounds. A
// missing icon returns 0, so callers can't tell it from a drawn one.
LayerError DrawColorIcon(const ShortRect* rect, int16_t mode, int16_t id) {
  ColorIcon* icon = LoadColorIcon(id);
  if (!icon) return 0;
  ShortRect r = icon->bounds;
  MoveRectTo(&r, rect->top, rect->left);
  PlotColorIconInRect(&r, icon);
  if (mode >= kSelectedMode) InvertRectArea(&r);
  FreeColorIcon(icon);
  return 0;
}

}  // namespace

// A rectangle 40 high and 20 wide has a smaller side of 20 and gets a 16-pixel square. Below 16
// the answer is 12, so a rectangle with a side under 12 gets a square that reaches past it.
void IconRect(ShortRect* r) {
  int16_t height = int16_t(r->bottom - r->top), width = int16_t(r->right - r->left);
  int16_t s = height < width ? height : width;
  int16_t size = s < 16 ? 12 : s < 32 ? 16 : s < 64 ? 32 : 64;
  r->bottom = int16_t(r->top + size);
  r->right = int16_t(r->left + size);
}

int16_t ScreenDepth() { return GetPortPixelDepth(GetCurrentDrawingPort()); }

LayerError DrawIconOfKind(const ShortRect* r, int16_t mode, int16_t id, FourCharCode kind) {
  if (kind == FourCC("ICN#")) return DrawIconFamily(r, mode, id);
  if (kind == FourCC("ICON")) return DrawPlainIcon(r, mode, id);
  if (kind == FourCC("cicn")) return DrawColorIcon(r, mode, id);
  return -50;
}

// The tested shape has to match what DrawIconOfKind paints: the moved bounds for 'cicn', the
// IconRect square for 'ICN#', the whole rectangle otherwise. A 'cicn' that doesn't load leaves an
// empty rectangle, which no point hits.
bool HitTestIcon(ShortPoint p, const ShortRect* rect, int16_t id, FourCharCode kind) {
  ShortRect r = *rect;
  if (kind == FourCC("cicn")) {
    ColorIcon* icon = LoadColorIcon(id);
    if (icon) {
      r = icon->bounds;
      MoveRectTo(&r, rect->top, rect->left);
      FreeColorIcon(icon);
    } else {
      r = ShortRect{0, 0, 0, 0};
    }
  } else if (kind == FourCC("ICN#")) {
    IconRect(&r);
  }
  return PointInRect(p, &r);
}

void DrawAreaLabel(const ShortRect* r, const uint8_t* text) {
  EraseRectArea(r);
  FrameRectangle(r);
  SetTextFont(1);
  SetTextSize(9);
  MovePenTo(int16_t(r->left + 2), int16_t(r->top + 12));
  DrawPascalString(text);
}

bool TrackIcon(const ShortRect* r, int16_t mode, int16_t alternateId, int16_t id,
               FourCharCode kind) {
  int32_t lastDrawn = -1;  // none yet
  ShortPoint p{0, 0};
  GetMouseLocation(&p);
  // Tested once before the loop, so a button already up on entry still gives a real answer.
  bool inside = HitTestIcon(p, r, id, kind);
  while (MouseStillDown()) {
    GetMouseLocation(&p);
    inside = HitTestIcon(p, r, id, kind);
    int16_t wanted = mode;
    // Pressing flips the selected bit either way: mode 1 shows as 0x4001, and a button already in
    // mode 0x4001 shows as 1.
    if (inside) wanted = int16_t(mode < kSelectedMode ? mode + kSelectedMode : mode - kSelectedMode);
    // Drawing only when the look changes keeps the icon from flickering while the mouse is held
    // still.
    if (wanted == lastDrawn) continue;
    if (wanted < kSelectedMode || alternateId == 0)
      DrawIconOfKind(r, wanted, id, kind);
    else
      DrawIconOfKind(r, mode, alternateId, kind);
    lastDrawn = wanted;
  }
  DrawIconOfKind(r, mode, id, kind);
  return inside;
}

bool TrackInvert(const ShortRect* r) {
  // Inverting twice restores the pixels, so `inverted` must follow each call exactly. The
  // rectangle starts out pressed; if the first reading in the loop is outside, it is flipped back.
  InvertRectArea(r);
  bool inverted = true;
  ShortPoint p{0, 0};
  GetMouseLocation(&p);
  bool inside = PointInRect(p, r);
  while (MouseStillDown()) {
    GetMouseLocation(&p);
    inside = PointInRect(p, r);
    if (inside != inverted) {
      InvertRectArea(r);
      inverted = inside;
    }
  }
  if (inverted) InvertRectArea(r);
  return inside;
}

}  // namespace forkwell
