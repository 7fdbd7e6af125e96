// The mouse's location, the window part under a point, and posted clicks.
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "plugins/system/inputwell/commands.h"

namespace inputwell {

namespace {

void StorePoint(void** params, ShortPoint p) {
  *static_cast<int16_t*>(params[0]) = p.h;
  *static_cast<int16_t*>(params[1]) = p.v;
}

}  // namespace

void GlobalMouseCommand(void** params) {
  ShortPoint p{};
  GetMouseLocation(&p);
  LocalPointToGlobal(&p);
  StorePoint(params, p);
}

void LocalMouseCommand(void** params) {
  ShortPoint p{};
  GetMouseLocation(&p);
  StorePoint(params, p);
}

int16_t WindowPartAtPoint(int16_t h, int16_t v, int32_t* window) {
  DrawingPort kept = GetCurrentDrawingPort();
  ShortPoint p{v, h};
  // Without an active window there are no local coordinates to convert from: the point is
  // taken as global.
  if (WindowRef active = ActiveWindow()) {
    SetCurrentDrawingPort(GetWindowPort(active));
    LocalPointToGlobal(&p);
  }
  WindowRef hit = 0;
  int16_t part = FindWindowAtPoint(p, &hit);
  if (window) *window = int32_t(hit);
  SetCurrentDrawingPort(kept);
  return part;
}

void PostClick(int16_t h, int16_t v) {
  ShortPoint p{v, h};
  LocalPointToGlobal(&p);
  InputEvent* entry = nullptr;
  if (PostEventGetEntry(kMouseDown, 0, &entry) == kNoErr && entry) entry->where = p;
  entry = nullptr;
  if (PostEventGetEntry(kMouseUp, 0, &entry) == kNoErr && entry) entry->where = p;
}

}  // namespace inputwell
