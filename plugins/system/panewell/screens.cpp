// Panewell's screens and frame margins.
#include "plugins/system/panewell/screens.h"

#include "host/mantlet/windows.h"
#include "plugins/system/panewell/windows.h"

namespace panewell {

namespace {

bool IsScreen(GraphicsDevice d) { return DeviceHasAttribute(d, kDeviceIsScreen); }

ShortRect BoundsOf(GraphicsDevice d) {
  ShortRect r{0, 0, 0, 0};
  GetDeviceBounds(d, &r);
  return r;
}

}  // namespace

// The margins are measured on a throwaway window of 10 by 10. If its content starts 20 below its
// structure, top is 20; where the structure reaches further right or down than the content, right
// and bottom are negative. All four are 0 when the window can't be made.
ShortRect FrameMarginsOfKind(int16_t kind) {
  ShortRect margins{0, 0, 0, 0};
  ShortRect bounds;
  AssignRect(&bounds, 0, 0, 10, 10);
  static const uint8_t kTitle[] = "\x05Title";
  WindowRef head = WindowListHead();
  WindowRef w = NewPlainWindow(&bounds, kTitle, false, kind, head != 0 ? head : kWindowInFront,
                               false, 0);
  if (w == 0) return margins;
  ShortRect c;
  ShortRect s;
  WindowRects(w, &c, &s);
  // Both rectangles must be read before the window goes.
  FreeWindow(w);
  margins = ShortRect{int16_t(c.top - s.top), int16_t(c.left - s.left),
                      int16_t(c.bottom - s.bottom), int16_t(c.right - s.right)};
  return margins;
}

GraphicsDevice DeviceForRect(const ShortRect& r) {
  GraphicsDevice best = MainGraphicsDevice();
  int32_t bestArea = 0;
  for (GraphicsDevice d = FirstGraphicsDevice(); d != 0; d = NextGraphicsDevice(d)) {
    if (!IsScreen(d) || !DeviceHasAttribute(d, kDeviceIsActive)) continue;
    ShortRect bounds = BoundsOf(d);
    ShortRect common;
    if (!IntersectRects(&bounds, &r, &common)) continue;
    int32_t area = int32_t(common.right - common.left) * int32_t(common.bottom - common.top);
    // Only a larger share replaces the best so far, so on a tie the earlier device in the list
    // wins.
    if (area > bestArea) {
      best = d;
      bestArea = area;
    }
  }
  return best;
}

// Devices are matched by their bounds, so of two screens with equal bounds the first one's number
// is returned. Without a match the answer is 1.
int16_t ScreenNumberOfDevice(GraphicsDevice device) {
  ShortRect wanted = BoundsOf(device);
  int16_t n = 0;
  for (GraphicsDevice d = FirstGraphicsDevice(); d != 0; d = NextGraphicsDevice(d)) {
    if (!IsScreen(d)) continue;
    ++n;
    ShortRect bounds = BoundsOf(d);
    if (RectsEqual(&bounds, &wanted)) return n;
  }
  return 1;
}

int16_t ScreenCount() {
  int16_t n = 0;
  for (GraphicsDevice d = FirstGraphicsDevice(); d != 0; d = NextGraphicsDevice(d))
    if (IsScreen(d)) ++n;
  return n;
}

int16_t MainScreenNumber() {
  int16_t n = 0;
  for (GraphicsDevice d = FirstGraphicsDevice(); d != 0; d = NextGraphicsDevice(d)) {
    if (IsScreen(d)) ++n;
    // Tested after the count, so that the main screen's own number includes itself.
    if (DeviceHasAttribute(d, kDeviceIsMain)) return n;
  }
  return 0;
}

// Devices that are not screens use up no number, because the count moves on only after IsScreen
// has said yes.
GraphicsDevice ScreenByNumber(int16_t n) {
  if (n < 1) return 0;
  int16_t i = 0;
  for (GraphicsDevice d = FirstGraphicsDevice(); d != 0; d = NextGraphicsDevice(d))
    if (IsScreen(d) && ++i == n) return d;
  return 0;
}

int16_t ScreenDepth(int16_t n) {
  GraphicsDevice d = ScreenByNumber(n);
  return d != 0 ? GetDevicePixelDepth(d) : 0;
}

ShortRect UsableScreenRect(int16_t n) {
  GraphicsDevice d = ScreenByNumber(n);
  if (d == 0) return ShortRect{0, 0, 0, 0};
  ShortRect r = BoundsOf(d);
  if (DeviceHasAttribute(d, kDeviceIsMain)) r.top = int16_t(r.top + MenuBarHeight());
  return r;
}

// For a number without a screen the usable rectangle is all zero, and an ordinary rectangle ends
// up all zero as well.
void FitRectOnScreen(int16_t n, ShortRect* r) {
  ShortRect u = UsableScreenRect(n);
  // A rectangle as wide (or as tall) as the screen takes its edges too: moved one pixel inside
  // at one edge, it would stick out one pixel at the other.
  if (u.right - u.left <= r->right - r->left) {
    r->left = u.left;
    r->right = u.right;
  }
  if (u.bottom - u.top <= r->bottom - r->top) {
    r->top = u.top;
    r->bottom = u.bottom;
  }
  // With the screen's left edge at 640, a left of 630 moves by 11 to 641. Since the rectangle is
  // narrower than the screen by now, its right edge then lies at most on the screen's, and the
  // next test doesn't move it back.
  if (r->left < u.left) ShiftRect(r, int16_t(u.left - r->left + 1), 0);
  if (u.right < r->right) ShiftRect(r, int16_t(u.right - r->right - 1), 0);
  if (r->top < u.top) ShiftRect(r, 0, int16_t(u.top - r->top + 1));
  if (u.bottom < r->bottom) ShiftRect(r, 0, int16_t(u.bottom - r->bottom - 1));
}

}  // namespace panewell
