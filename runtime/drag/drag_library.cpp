// The host's drag library: handlers installed per window, and a drag that follows the mouse (the
// scripted mouse in tests) until the release, telling the tracking handlers of each window it
// passes over when it enters, moves inside and leaves, and asking the receive handlers of the
// window under the release, in the order they were installed, until one takes the drop.
//
// Host code runs inside handlers and may remove handlers, close windows or start another drag:
// every call goes through a copy of the list, and each entry is checked to be still installed and
// its window still open right before it is called.
#include <cstdlib>
#include <optional>
#include <vector>

#include "host/drag.h"
#include "host/mantlet/input.h"

#define DRAG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <typename Handler>
struct Installed {
  Handler handler;
  WindowRef window;
  int32_t refCon;
};

template <typename Handler>
std::vector<Installed<Handler>>& Table() {
  static std::vector<Installed<Handler>> table;
  return table;
}

template <typename Handler>
int16_t Install(Handler handler, WindowRef window, int32_t refCon) {
  if (!handler || !IsValidWindow(window)) return kDragParamError;
  for (auto& e : Table<Handler>()) {
    if (e.handler == handler && e.window == window) {
      e.refCon = refCon;
      return kDragNoError;
    }
  }
  Table<Handler>().push_back({handler, window, refCon});
  return kDragNoError;
}

template <typename Handler>
int16_t Remove(Handler handler, WindowRef window) {
  auto& table = Table<Handler>();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->handler == handler && it->window == window) {
      table.erase(it);
      return kDragNoError;
    }
  }
  return kDragHandlerMissing;
}

// The entry as it stands now, or null when it was removed meanwhile.
template <typename Handler>
const Installed<Handler>* StillInstalled(const Installed<Handler>& e) {
  for (auto& now : Table<Handler>())
    if (now.handler == e.handler && now.window == e.window) return &now;
  return nullptr;
}

template <typename Handler>
std::vector<Installed<Handler>> HandlersOf(WindowRef window) {
  std::vector<Installed<Handler>> out;
  if (!window || !IsValidWindow(window)) return out;
  for (auto& e : Table<Handler>())
    if (e.window == window) out.push_back(e);
  return out;
}

void Tell(int16_t message, WindowRef window, DragDescriptor* descriptor) {
  for (auto& e : HandlersOf<DragTrackingHandler>(window)) {
    const Installed<DragTrackingHandler>* now = StillInstalled(e);
    if (!now || !IsValidWindow(window)) continue;
    now->handler(message, window, now->refCon, descriptor);
  }
}

bool Receive(WindowRef window, DragDescriptor* descriptor) {
  for (auto& e : HandlersOf<DragReceiveHandler>(window)) {
    const Installed<DragReceiveHandler>* now = StillInstalled(e);
    if (!now || !IsValidWindow(window)) continue;
    if (now->handler(window, now->refCon, descriptor) == kDragNoError) return true;
  }
  return false;
}

WindowRef WindowUnder(ShortPoint global) {
  WindowRef window = 0;
  FindWindowAtPoint(global, &window);
  return window;
}

bool gTracking = false;

// The dragged outline: the region moved by the mouse's offset, framed in gray with XOR on the main
// screen, so framing it twice at the same place leaves the pixels as they were.
class Outline {
 public:
  Outline(RegionHandle shape, ShortPoint start) : start_(start), shown_(NewRegion()) {
    if (shown_) CopyRegion(shape, shown_);
    Toggle();
  }
  ~Outline() {
    Toggle();
    if (shown_) FreeRegion(shown_);
  }
  void MoveTo(ShortPoint where) {
    int16_t dh = int16_t(where.h - start_.h), dv = int16_t(where.v - start_.v);
    if (dh == dh_ && dv == dv_) return;
    Toggle();
    if (shown_) OffsetRegion(shown_, int16_t(dh - dh_), int16_t(dv - dv_));
    dh_ = dh;
    dv_ = dv;
    Toggle();
  }

 private:
  void Toggle() {
    DrawingPort screen = DevicePort(MainGraphicsDevice());
    if (!shown_ || !screen) return;
    DrawingPort previous = GetCurrentDrawingPort();
    SetCurrentDrawingPort(screen);
    PenState pen;
    SavePenState(&pen);
    Pattern gray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    SetPenPattern(&gray);
    SetPenMode(kModePatXor);
    SetPenSize(1, 1);
    FrameRegion(shown_);
    RestorePenState(&pen);
    if (previous && IsValidDrawingPort(previous)) SetCurrentDrawingPort(previous);
  }

  ShortPoint start_;
  RegionHandle shown_;
  int16_t dh_ = 0, dv_ = 0;
};

}  // namespace

DRAG_EXPORT int16_t WQZ_InstallTrackingHandler(DragTrackingHandler handler, WindowRef window,
                                               int32_t refCon) {
  return Install(handler, window, refCon);
}

DRAG_EXPORT int16_t WQZ_InstallReceiveHandler(DragReceiveHandler handler, WindowRef window,
                                              int32_t refCon) {
  return Install(handler, window, refCon);
}

DRAG_EXPORT int16_t WQZ_RemoveTrackingHandler(DragTrackingHandler handler, WindowRef window) {
  return Remove(handler, window);
}

DRAG_EXPORT int16_t WQZ_RemoveReceiveHandler(DragReceiveHandler handler, WindowRef window) {
  return Remove(handler, window);
}

DRAG_EXPORT int16_t WQZ_TrackDrag(DragDescriptor* descriptor, const InputEvent* mouseDown,
                                  RegionHandle region) {
  if (!descriptor || !mouseDown || !region || !IsValidBlock(region)) return kDragParamError;
  if (descriptor->flavourCount < 0 || descriptor->flavourCount > 10) return kDragParamError;
  if (gTracking) return kDragAlreadyTracking;
  gTracking = true;
  std::optional<Outline> outline(std::in_place, region, mouseDown->where);
  WindowRef current = WindowUnder(mouseDown->where);
  Tell(kDragEnterWindow, current, descriptor);
  ShortPoint where = mouseDown->where;
  while (MouseStillDown()) {
    GetGlobalMouseLocation(&where);
    outline->MoveTo(where);
    WindowRef under = WindowUnder(where);
    if (under != current) {
      Tell(kDragLeaveWindow, current, descriptor);
      current = under;
      Tell(kDragEnterWindow, current, descriptor);
    }
    Tell(kDragInWindow, current, descriptor);
  }
  outline.reset();  // gone before the windows hear of the release
  GetGlobalMouseLocation(&where);
  WindowRef dropped = WindowUnder(where);
  if (dropped != current) {
    Tell(kDragLeaveWindow, current, descriptor);
    current = dropped;
    Tell(kDragEnterWindow, current, descriptor);
    Tell(kDragInWindow, current, descriptor);
  }
  Tell(kDragLeaveWindow, current, descriptor);
  Receive(dropped, descriptor);
  gTracking = false;
  return kDragNoError;
}

DRAG_EXPORT int32_t WQZ_WaitMouseMoved(ShortPoint start) {
  while (MouseStillDown()) {
    ShortPoint where;
    GetGlobalMouseLocation(&where);
    if (std::abs(where.h - start.h) > 2 || std::abs(where.v - start.v) > 2) return 1;
  }
  return 0;
}
