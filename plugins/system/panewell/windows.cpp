// Panewell's window commands.
#include "plugins/system/panewell/windows.h"

#include <algorithm>
#include <utility>

#include "host/hostglobals.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/system/panewell/native.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"
#include "well/host_environment.h"
#include "well/host_records.h"

namespace panewell {

namespace {

constexpr int16_t kHostGetWindowProcess = 90;
constexpr int32_t kMostListedWindows = 100;
constexpr int kZoomSteps = 12;

const HostGlobalsTable* Globals() {
  return static_cast<const HostGlobalsTable*>(well::GetHostGlobalsTable());
}

// The host port the zoom outline is drawn in; the main screen when the host names none, since
// the outline's rectangles are global.
DrawingPort HostDrawingPort() {
  const HostGlobalsTable* g = Globals();
  if (g && g->currentPort) {
    DrawingPort port = *static_cast<const DrawingPort*>(g->currentPort);
    if (IsValidDrawingPort(port)) return port;
  }
  return DevicePort(MainGraphicsDevice());
}

// The top-level native window of a native window.
HWND TopLevelOf(HWND window) {
  for (HWND parent = GetParent(window); parent != 0; parent = GetParent(window)) window = parent;
  return window;
}

// The native window of p1 for the state commands: its own, or for 0 the host's active
// document window's top-level ancestor.
HWND StateWindow(WindowRef window) {
  if (window != 0) return NativeHandleOfWindow(window);
  HWND active = HWND(SendMdiClientMessage(WM_MDIGETACTIVE, 0, 0));
  return active ? TopLevelOf(active) : 0;
}

}  // namespace

WindowRef WindowListHead() {
  const HostGlobalsTable* g = Globals();
  if (g && g->windowList) return *static_cast<const WindowRef*>(g->windowList);
  return FirstWindowInList();
}

bool IsListedWindow(WindowRef window) {
  if (window == 0) return false;
  for (WindowRef w = WindowListHead(); w != 0; w = NextWindowInList(w))
    if (w == window) return true;
  return false;
}

WindowRef NextVisibleWindow(WindowRef start, bool includeFloating) {
  WindowRef w = IsListedWindow(start) ? NextWindowInList(start) : WindowListHead();
  for (; w != 0; w = NextWindowInList(w)) {
    if (!IsWindowVisible(w)) continue;
    if (!includeFloating && GetWindowKind(w) == kWindowFloating) continue;
    return w;
  }
  return 0;
}

int16_t WindowProcess(WindowRef window) {
  ServiceBlock block{};
  block.pointer = reinterpret_cast<void*>(uintptr_t(window));
  if (well::CallHostService(kHostGetWindowProcess, &block) != kHostNoError) return 0;
  return int16_t(block.value1);
}

void ListVisibleWindows(HostArray* array, bool includeFloating, int16_t process) {
  if (!array || array->type != kTypeLongintArray) return;
  WindowRef found[kMostListedWindows];
  int32_t n = 0;
  // Windows past the hundredth are left out.
  for (WindowRef w = WindowListHead(); w != 0 && n < kMostListedWindows; w = NextWindowInList(w)) {
    if (!IsWindowVisible(w)) continue;
    if (!includeFloating && GetWindowKind(w) == kWindowFloating) continue;
    if (process != 0 && WindowProcess(w) != process) continue;
    found[n++] = w;
  }
  if (well::ResizeHostArray(array, n) != 0) return;
  int32_t* elements = static_cast<int32_t*>(BlockData(array->data));
  if (!elements) return;
  elements[0] = 0;
  for (int32_t i = 0; i < n; ++i) elements[i + 1] = int32_t(found[i]);
}

void RedrawFrontWindow() {
  WindowRef w = NextVisibleWindow(0, false);
  if (w == 0) return;
  DrawingPort saved = GetCurrentDrawingPort();
  DrawingPort port = GetWindowPort(w);
  SetCurrentDrawingPort(port);
  ShortRect r;
  GetPortRect(port, &r);
  BlockHandle picture = GetWindowPicture(w);
  if (picture != 0) DrawPictureInRect(picture, &r);
  else AddRectToUpdate(&r);
  SetCurrentDrawingPort(saved);
}

BlockHandle PictureOfWindowContent(WindowRef window) {
  DrawingPort windowPort = GetWindowPort(window);
  const PixelMap* source = GetPortPixelMap(windowPort);
  if (!source) return 0;
  ShortRect r;
  GetPortRect(windowPort, &r);
  if (RectIsEmpty(&r)) return 0;
  DrawingPort saved = GetCurrentDrawingPort();
  // The copy goes to an off-screen world of the window's size: a port on the screen would
  // draw the copy over the screen's own pixels.
  OffscreenWorld world = 0;
  if (NewOffscreenWorld(&world, 32, &r, nullptr, 0, 0) != 0) return 0;
  SetCurrentDrawingPort(world);
  BlockHandle picture = BeginPictureRecording(&r);
  if (picture != 0) {
    CopyBitsWithMode(source, GetPortPixelMap(world), &r, &r, kModeSrcCopy, 0);
    EndPictureRecording();
  }
  SetCurrentDrawingPort(saved);
  FreeOffscreenWorld(world);
  return picture;
}

void FreezeWindowContent(WindowRef window) {
  BlockHandle picture = PictureOfWindowContent(window);
  if (picture == 0) return;
  // A picture frozen before would be lost with nothing holding it.
  BlockHandle old = GetWindowPicture(window);
  SetWindowPicture(window, picture);
  if (old != 0) FreePicture(old);
}

void ThawWindowContent(WindowRef window) {
  BlockHandle picture = GetWindowPicture(window);
  SetWindowPicture(window, 0);
  if (picture != 0) FreePicture(picture);
}

int16_t SetPaletteOfWindow(WindowRef window, int16_t palette) {
  BlockHandle loaded = LoadPalette(palette);
  int16_t status = LastResourceError();
  if (status == 0 && loaded != 0 && window != WindowRef(-1)) SetWindowPalette(window, loaded, true);
  return status;
}

void WindowRects(WindowRef window, ShortRect* content, ShortRect* structure) {
  // The layer's native rectangles are in the same screen coordinates as its global ones, so
  // the native outer rectangle is the structure and the content region's box the content.
  ShortRect n{0, 0, 0, 0};
  NativeRect native;
  RECT outer;
  if (GetWindowRect(NativeHandleOfWindow(window), &outer)) {
    native = NativeRect{outer.left, outer.top, outer.right, outer.bottom};
    NativeRectToRect(&native, &n);
  }
  ShortRect b{0, 0, 0, 0};
  RegionHandle rgn = NewRegion();
  if (rgn != 0) {
    GetWindowContentRegion(window, rgn);
    GetRegionBounds(rgn, &b);
    FreeRegion(rgn);
  }
  if (content) *content = b;
  if (structure) *structure = n;
}

void RelativeToTopLevel(WindowRef window, ShortRect* r) {
  NativeRect native;
  RectToNativeRect(r, &native);
  // The host names native windows only for its main window; the others are their own.
  HWND handle = well::NativeWindowFromHostWindow(reinterpret_cast<void*>(uintptr_t(window)));
  if (handle == 0) handle = NativeHandleOfWindow(window);
  RECT top{0, 0, 0, 0};
  if (handle != 0) GetWindowRect(TopLevelOf(handle), &top);
  RECT moved{native.left, native.top, native.right, native.bottom};
  OffsetRect(&moved, -top.left, -top.top);
  native = NativeRect{moved.left, moved.top, moved.right, moved.bottom};
  NativeRectToRect(&native, r);
}

void SetWindowContentRect(WindowRef window, const ShortRect& r, bool zoom) {
  ShortRect c;
  ShortRect s;
  WindowRects(window, &c, &s);
  if (RectsEqual(&c, &r)) return;
  // A size that a 16-bit width or height cannot hold would wrap into another window: refused.
  int32_t width = int32_t(r.right) - r.left, height = int32_t(r.bottom) - r.top;
  if (width > INT16_MAX || height > INT16_MAX || width < INT16_MIN || height < INT16_MIN) return;
  if (zoom) {
    // The outline's target may lie past the 16-bit range; it is cut to it.
    auto moved = [](int16_t side, int16_t from, int16_t to) {
      return int16_t(std::clamp<int32_t>(int32_t(side) - from + to, INT16_MIN, INT16_MAX));
    };
    ShortRect t{moved(s.top, c.top, r.top), moved(s.left, c.left, r.left),
                moved(s.bottom, c.bottom, r.bottom), moved(s.right, c.right, r.right)};
    ZoomOutline(s, t, true);
  }
  ChangeWindowSize(window, int16_t(width), int16_t(height), false);
  PlaceWindow(window, r.left, r.top, false);
}

void HostGrayPattern(Pattern* out) {
  const HostGlobalsTable* g = Globals();
  if (g && g->grayPattern) *out = *static_cast<const Pattern*>(g->grayPattern);
  else GetStandardPattern(2, out);
}

void ZoomOutline(ShortRect a, ShortRect b, bool decelerating) {
  DrawingPort saved = GetCurrentDrawingPort();
  SetCurrentDrawingPort(HostDrawingPort());
  PenState pen;
  SavePenState(&pen);  // the port is the host's: it gets its pen back
  Pattern gray;
  HostGrayPattern(&gray);
  SetPenPattern(&gray);
  SetPenMode(kModeNotPatXor);

  int32_t f = FixedFromRatio(1, 12);
  const int32_t increment = f;
  const int32_t shrink = FixedFromRatio(5, 7);
  if (decelerating) {
    std::swap(a, b);
    f = FixedFromRatio(1, 1);
  }
  // The side differences of two 16-bit rectangles reach 65535, past a 16.16 fixed-point number:
  // each step is worked out in 64 bits, a + round(difference x f), which is what the fixed-point
  // product gives wherever it fits. f stays within 0..1, so every step lies between a and b.
  const int64_t dTop = int64_t(b.top) - a.top;
  const int64_t dLeft = int64_t(b.left) - a.left;
  const int64_t dBottom = int64_t(b.bottom) - a.bottom;
  const int64_t dRight = int64_t(b.right) - a.right;
  auto side = [&f](int16_t from, int64_t difference) {
    int64_t v = from + ((difference * f + 0x8000) >> 16);
    return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
  };

  ShortRect remembered[3] = {};
  uint32_t next = CurrentTicks() + 1;
  for (int i = 0; i < kZoomSteps; ++i) {
    ShortRect step{side(a.top, dTop), side(a.left, dLeft), side(a.bottom, dBottom), side(a.right, dRight)};
    FrameRectangle(&step);
    while (CurrentTicks() <= next) WaitTicks(1);
    next = CurrentTicks() + 1;
    if (!RectIsEmpty(&remembered[0])) FrameRectangle(&remembered[0]);  // erases it
    remembered[0] = remembered[1];
    remembered[1] = remembered[2];
    remembered[2] = step;
    f = decelerating ? MultiplyFixed(f, shrink) : f + increment;
  }
  for (const ShortRect& r : remembered)
    if (!RectIsEmpty(&r)) FrameRectangle(&r);

  RestorePenState(&pen);
  SetCurrentDrawingPort(saved);
}

int16_t NativeWindowState(WindowRef window) {
  HWND native = StateWindow(window);
  if (IsIconic(native)) return -1;
  if (IsZoomed(native)) return 1;
  return 0;
}

void SetNativeWindowState(WindowRef window, int16_t state) {
  HWND native = StateWindow(window);
  switch (state) {
    case 0: ShowWindow(native, SW_RESTORE); break;
    case 1: ShowWindow(native, SW_SHOWMAXIMIZED); break;
    case -1: ShowWindow(native, SW_MINIMIZE); break;
    default: break;
  }
}

}  // namespace panewell
