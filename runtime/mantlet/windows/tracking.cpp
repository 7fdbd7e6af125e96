// Dragging and growing windows with the mouse.
#include <algorithm>

#include "host/mantlet/input.h"
#include "runtime/mantlet/windows/windows_internal.h"

using namespace mantlet::gfx;

namespace {

// Frames r on the screen in XOR (twice erases it).
void xorFrame(const ShortRect& r) {
  // The scope aims drawing at the screen port and puts the caller's port, pen and colours back on
  // return.
  mantlet::windows::PortScope scope(mantlet::windows::ScreenPort());
  if (!scope.ok()) return;
  Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  SetPenPattern(&gray);
  SetPenMode(kModePatXor);
  SetPenSize(1, 1);
  FrameRectangle(&r);
}

// Caps instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

extern "C" {

// Only an outline follows the mouse; the window itself moves once, after the release. Without
// limits the screen bounds decide.
void TrackWindowDrag(WindowRef window, ShortPoint start, const ShortRect* limits) {
  if (!IsValidWindow(window)) return;
  ShortRect box;
  if (limits) {
    box = *limits;
  } else {
    IRect s = mantlet::windows::ScreenBounds();
    box = toShort(s);
  }
  ShortRect outline;
  GetWindowStructureRect(window, &outline);
  ShortRect shown = outline;
  ShortPoint mouse = start;
  xorFrame(shown);
  while (MouseStillDown()) {
    GetGlobalMouseLocation(&mouse);
    // Offset from the starting outline, not from the last one shown, so the steps never add up.
    ShortRect next = outline;
    ShiftRect(&next, int16_t(mouse.h - start.h), int16_t(mouse.v - start.v));
    // One outline is on the screen at a time: the old is erased by drawing it again before the new
    // appears, and an unmoved mouse draws nothing.
    if (!RectsEqual(&next, &shown)) {
      xorFrame(shown);
      shown = next;
      xorFrame(shown);
    }
  }
  // The outline has to go before PlaceWindow, which copies the window's pixels from the screen.
  xorFrame(shown);
  GetGlobalMouseLocation(&mouse);
  // A release outside the limits leaves the window where it was.
  if (!PointInRect(mouse, &box)) return;
  int32_t dh = mouse.h - start.h, dv = mouse.v - start.v;
  if (!dh && !dv) return;
  ShortRect content;
  GetWindowContentRect(window, &content);
  PlaceWindow(window, clamp16(content.left + dh), clamp16(content.top + dv), false);
}

// Does not resize the window: it returns the new size, height in the high word and width in the
// low one, or 0 when nothing changed. 300 wide by 200 high gives 0x00C8012C.
int32_t TrackWindowGrow(WindowRef window, ShortPoint start, const ShortRect* limits) {
  if (!IsValidWindow(window)) return 0;
  ShortRect content;
  GetWindowContentRect(window, &content);
  int32_t width0 = content.right - content.left, height0 = content.bottom - content.top;
  auto sizeAt = [&](ShortPoint m, int32_t* w, int32_t* h) {
    *w = width0 + m.h - start.h;
    *h = height0 + m.v - start.v;
    // Here limits is no area: left and right bound the width, top and bottom the height.
    if (limits) {
      if (*w < limits->left) *w = limits->left;
      if (*w > limits->right) *w = limits->right;
      if (*h < limits->top) *h = limits->top;
      if (*h > limits->bottom) *h = limits->bottom;
    }
    if (*w < 1) *w = 1;
    if (*h < 1) *h = 1;
  };
  ShortPoint mouse = start;
  int32_t w = width0, h = height0;
  ShortRect shown = content;
  xorFrame(shown);
  while (MouseStillDown()) {
    GetGlobalMouseLocation(&mouse);
    sizeAt(mouse, &w, &h);
    ShortRect next{content.top, content.left, clamp16(content.top + h), clamp16(content.left + w)};
    if (!RectsEqual(&next, &shown)) {
      xorFrame(shown);
      shown = next;
      xorFrame(shown);
    }
  }
  xorFrame(shown);
  GetGlobalMouseLocation(&mouse);
  sizeAt(mouse, &w, &h);
  if (w == width0 && h == height0) return 0;
  return int32_t((uint32_t(h & 0xFFFF) << 16) | uint32_t(w & 0xFFFF));
}

// Works in the local coordinates of the current port and moves nothing itself: the result is the
// offset, dv in the high word and dh in the low one, or kDragOutsideSlop.
int32_t DragRegionOutline(RegionHandle region, ShortPoint start, const ShortRect* limit,
                          const ShortRect* slop, int16_t axis) {
  Rgn shape;
  if (!readRgn(region, &shape)) return 0;
  DrawingPort portId = GetCurrentDrawingPort();
  auto mouse = [&]() {
    ShortPoint m;
    GetGlobalMouseLocation(&m);
    GlobalPointToLocal(&m);
    if (limit) {
      m.h = std::clamp(m.h, limit->left, int16_t(limit->right - 1));
      m.v = std::clamp(m.v, limit->top, int16_t(limit->bottom - 1));
    }
    return m;
  };
  // The slop is tested against the unclamped mouse, since the clamped one stays within limit
  // however far the hand goes.
  auto inSlop = [&](ShortPoint m) {
    ShortPoint raw;
    GetGlobalMouseLocation(&raw);
    GlobalPointToLocal(&raw);
    (void)m;
    return !slop || PointInRect(raw, slop);
  };
  RegionHandle shown = NewRegion();
  if (!shown) return 0;
  Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
  auto toggle = [&](int32_t dh, int32_t dv) {
    mantlet::windows::PortScope scope(portId);
    if (!scope.ok()) return;
    Rgn r = shape;
    r.offset(dh, dv);
    writeRgn(shown, r);
    SetPenPattern(&gray);
    SetPenMode(kModePatXor);
    SetPenSize(1, 1);
    FrameRegion(shown);
  };
  int32_t dh = 0, dv = 0;
  bool visible = true;
  toggle(0, 0);
  bool inside = true;
  do {
    ShortPoint m = mouse();
    // Axis 1 leaves only horizontal movement, axis 2 only vertical.
    int32_t nh = axis == 2 ? 0 : m.h - start.h, nv = axis == 1 ? 0 : m.v - start.v;
    inside = inSlop(m);
    // visible tells whether an outline is on the screen now, so each XOR drawing gets its matching
    // erase.
    if (nh != dh || nv != dv || inside != visible) {
      if (visible) toggle(dh, dv);
      dh = nh;
      dv = nv;
      visible = inside;
      if (visible) toggle(dh, dv);
    }
  } while (MouseStillDown());
  if (visible) toggle(dh, dv);
  FreeRegion(shown);
  ShortPoint m = mouse();
  if (!inSlop(m)) return kDragOutsideSlop;
  dh = axis == 2 ? 0 : m.h - start.h;
  dv = axis == 1 ? 0 : m.v - start.v;
  // The 16-bit casts keep a negative dh out of the high word: dv 2 and dh -1 give 0x0002FFFF.
  return int32_t((uint32_t(uint16_t(dv)) << 16) | uint32_t(uint16_t(dh)));
}

}  // extern "C"
