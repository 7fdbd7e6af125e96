// Dragging a gray outline or a picture across the host's port with the mouse.
#include <cstdint>

#include "host/hostglobals.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "plugins/system/inputwell/commands.h"
#include "well/host_environment.h"

namespace inputwell {

namespace {

// Tracks the mouse from a held button to its release, moving an outline or a picture over the
// host's port, then reports the last point and the content window under it. Both drags switch to
// the host's port and put the caller's port back before looking up the window. The outline is
// drawn in an XOR mode, so drawing it twice erases it; the picture uses two offscreen worlds, one
// with its image and one with the screen beneath it. When those cannot be made, the picture drag
// falls back to the outline.
constexpr int16_t kOutlinePenMode = kModeNotPatXor;
constexpr int16_t kStandardGray = 2;

const HostGlobalsTable* Globals() {
  return static_cast<const HostGlobalsTable*>(well::GetHostGlobalsTable());
}

// The port the host draws to; the current one when the host names none (or one that is gone).
DrawingPort HostPort() {
  const HostGlobalsTable* g = Globals();
  DrawingPort port = g ? DrawingPort(reinterpret_cast<uintptr_t>(g->currentPort)) : 0;
  return port && IsValidDrawingPort(port) ? port : GetCurrentDrawingPort();
}

Pattern HostGray() {
  Pattern gray;
  const HostGlobalsTable* g = Globals();
  if (g && g->grayPattern)
    gray = *static_cast<const Pattern*>(g->grayPattern);
  else
    GetStandardPattern(kStandardGray, &gray);
  return gray;
}

bool SamePoint(ShortPoint a, ShortPoint b) { return a.h == b.h && a.v == b.v; }

// Any part other than window content, such as the desktop, counts as no window and gives 0.
int32_t DropWindow(ShortPoint m) {
  int32_t window = 0;
  return WindowPartAtPoint(m.h, m.v, &window) == kPartContent ? window : 0;
}

// The outline drag over the port that is current.
int32_t TrackOutline(ShortRect r, int32_t* h, int32_t* v) {
  Pattern gray = HostGray();
  SetPenPattern(&gray);
  SetPenMode(kOutlinePenMode);
  ShortPoint m{};
  GetMouseLocation(&m);
  BringRectToPoint(&r, m);
  FrameRectangle(&r);
  ShortPoint last = m;
  while (MouseStillDown()) {
    GetMouseLocation(&m);
    // Skipping an unmoved mouse avoids erasing and redrawing in place, which would flicker.
    if (SamePoint(m, last)) continue;
    FrameRectangle(&r);
    // Shifting by the mouse's movement keeps the grip: from (50,50) to (53,48) the rectangle moves
    // by 3 and -2.
    ShiftRect(&r, int16_t(m.h - last.h), int16_t(m.v - last.v));
    FrameRectangle(&r);
    last = m;
  }
  // Erases the last outline; the number of FrameRectangle calls at one position must stay even.
  FrameRectangle(&r);
  *h = last.h;
  *v = last.v;
  return 0;
}

}  // namespace

void BringRectToPoint(ShortRect* r, ShortPoint p) {
  int16_t dh = 0, dv = 0;
  // Each axis moves on its own and only when the point is outside. With edges 10 and 30, a point
  // at 50 shifts by 20 to 30..50, one at 0 shifts by -10 to 0..20, and one on an edge shifts
  // nothing.
  if (p.h > r->right) dh = int16_t(p.h - r->right);
  else if (p.h < r->left) dh = int16_t(p.h - r->left);
  if (p.v > r->bottom) dv = int16_t(p.v - r->bottom);
  else if (p.v < r->top) dv = int16_t(p.v - r->top);
  ShiftRect(r, dh, dv);
}

int32_t DragOutline(const ShortRect& rect, int32_t* h, int32_t* v) {
  DrawingPort kept = GetCurrentDrawingPort();
  SetCurrentDrawingPort(HostPort());
  PenState pen;
  // TrackOutline changes the pen's pattern and mode, so its callers save and restore the pen
  // around it.
  SavePenState(&pen);
  TrackOutline(rect, h, v);
  RestorePenState(&pen);
  SetCurrentDrawingPort(kept);
  return DropWindow(ShortPoint{int16_t(*v), int16_t(*h)});
}

int32_t DragPicture(BlockHandle picture, int32_t* h, int32_t* v) {
  DrawingPort kept = GetCurrentDrawingPort();
  RGBColor fore, back;
  GetForeColorRGB(&fore);
  GetBackColorRGB(&back);
  DrawingPort port = HostPort();
  SetCurrentDrawingPort(port);
  RGBColor portFore, portBack;
  GetForeColorRGB(&portFore);
  GetBackColorRGB(&portBack);
  SetForeColorRGB(&fore);
  SetBackColorRGB(&back);

  ShortRect b{};
  // An unreadable frame becomes an empty one, which the test below turns into an outline drag.
  if (GetPictureFrame(picture, &b) != kNoErr) b = ShortRect{0, 0, 0, 0};
  ShortPoint m{};
  GetMouseLocation(&m);
  ShortRect r = b;
  ShiftRect(&r, m.h, m.v);
  // Moves back by half the size: a 20 by 20 frame at 0,0 with the mouse at (50,50) ends up at
  // 40..60 on both axes, centred on the mouse.
  ShiftRect(&r, int16_t(-(b.right - b.left) / 2), int16_t(-(b.bottom - b.top) / 2));

  DrawingPort world;
  GraphicsDevice device;
  GetCurrentDrawingWorld(&world, &device);
  OffscreenWorld w1 = 0, w2 = 0;
  bool made = !RectIsEmpty(&b) && NewOffscreenWorld(&w1, 0, &b, nullptr, 0, 0) == kNoErr &&
              NewOffscreenWorld(&w2, 0, &b, nullptr, 0, 0) == kNoErr;
  if (!made) {
    // The first world may exist although the second failed, so each is freed on its own.
    if (w1) FreeOffscreenWorld(w1);
    if (w2) FreeOffscreenWorld(w2);
    SetCurrentDrawingWorld(world, device);
    PenState pen;
    SavePenState(&pen);
    TrackOutline(r, h, v);
    RestorePenState(&pen);
  } else {
    LockPixelImage(w1);
    LockPixelImage(w2);
    SetCurrentDrawingWorld(w1, 0);
    DrawPictureInRect(picture, &b);
    SetCurrentDrawingWorld(world, device);
    const PixelMap* screen = GetPortPixelMap(port);
    const PixelMap* image = GetPortPixelMap(w1);
    const PixelMap* under = GetPortPixelMap(w2);
    // The screen must be saved before the image is first drawn, or the image itself would be saved
    // as background.
    CopyBitsWithMode(screen, under, &r, &b, kModeSrcCopy, 0);
    CopyBitsWithMode(image, screen, &b, &r, kModeTransparent, 0);
    ShortPoint last = m;
    while (MouseStillDown()) {
      GetMouseLocation(&m);
      if (SamePoint(m, last)) continue;
      // The order matters: put back the old background, move, save the new background, then draw.
      // Saving before restoring would leave copies of the picture along the path.
      CopyBitsWithMode(under, screen, &b, &r, kModeSrcCopy, 0);
      ShiftRect(&r, int16_t(m.h - last.h), int16_t(m.v - last.v));
      CopyBitsWithMode(screen, under, &r, &b, kModeSrcCopy, 0);
      CopyBitsWithMode(image, screen, &b, &r, kModeBlend, 0);
      last = m;
    }
    *h = last.h;
    *v = last.v;
    // Puts back the background at the last position; it has to happen before w2 is freed.
    CopyBitsWithMode(under, screen, &b, &r, kModeSrcCopy, 0);
    UnlockPixelImage(w1);
    UnlockPixelImage(w2);
    FreeOffscreenWorld(w1);
    FreeOffscreenWorld(w2);
  }
  SetForeColorRGB(&portFore);
  SetBackColorRGB(&portBack);
  SetCurrentDrawingPort(kept);
  return DropWindow(ShortPoint{int16_t(*v), int16_t(*h)});
}

}  // namespace inputwell
