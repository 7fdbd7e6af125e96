// Controls: the registry, geometry and part codes, drawing, and tracking with the mouse.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/mantlet/controls.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "runtime/mantlet/windows/windows_internal.h"

namespace {

// Keeps the controls of windows as records behind numeric ids, draws them into their window's
// port, and turns mouse points into part codes. Calls look the id up afresh, so an unknown id ends
// in a neutral result or no action. Changes to what a control shows are drawn at once if it is
// visible. Drawing, hit testing and thumb dragging share one geometry helper, so what is seen and
// what is hit agree. A close hook drops the records of a window that goes away.
struct Control {
  ControlRef id = 0;
  WindowRef window = 0;
  ShortRect rect{};
  uint8_t title[256] = {0};
  bool visible = true;
  int16_t value = 0, minimum = 0, maximum = 0;
  int16_t kind = 0;
  int16_t highlight = 0;
  int32_t refCon = 0;
  ControlActionProc action = nullptr;
};

// The map owns the records and order holds the same ids, oldest first. Both must change together,
// because the loops over order use ctl(id) without a null check. The unique_ptr keeps a record's
// address fixed when the map grows.
struct State {
  std::unordered_map<ControlRef, std::unique_ptr<Control>> controls;
  std::vector<ControlRef> order;   // creation order
  ControlRef next = 0x43000001;
};

State& state() {
  static State* s = new State;
  return *s;
}

Control* ctl(ControlRef id) {
  auto& m = state().controls;
  auto it = m.find(id);
  return it == m.end() ? nullptr : it->second.get();
}

void forget(ControlRef id) {
  auto& o = state().order;
  o.erase(std::remove(o.begin(), o.end(), id), o.end());
  state().controls.erase(id);
}

// The ids are gathered first because forget() erases from order, which would invalidate the
// iterator of a loop running over it.
void closingWindow(WindowRef w) {
  std::vector<ControlRef> gone;
  for (ControlRef id : state().order)
    if (ctl(id)->window == w) gone.push_back(id);
  for (ControlRef id : gone) forget(id);
}

const bool kRegistered = mantlet::windows::RegisterCloseHook(closingWindow);

// A square control counts as horizontal.
bool vertical(const Control& c) {
  return c.rect.bottom - c.rect.top > c.rect.right - c.rect.left;
}

// Scroll-bar geometry along its length: arrow size, track start and end, thumb start.
struct BarGeometry {
  int32_t start, end;      // the bar along its axis
  int32_t arrow;           // length of each arrow
  int32_t trackStart, trackEnd;
  int32_t thumbStart, thumbLength;
  bool thumb;              // no thumb when the range is empty or the bar is inactive
};

BarGeometry barGeometry(const Control& c) {
  BarGeometry g{};
  bool v = vertical(c);
  g.start = v ? c.rect.top : c.rect.left;
  g.end = v ? c.rect.bottom : c.rect.right;
  int32_t len = g.end - g.start;
  // Both arrows must fit, so a bar shorter than 32 gets arrows of half its length: 20 long gives
  // 10 each, an empty track and no thumb.
  g.arrow = std::min<int32_t>(16, len / 2);
  g.trackStart = g.start + g.arrow;
  g.trackEnd = g.end - g.arrow;
  g.thumbLength = 16;
  int32_t room = g.trackEnd - g.trackStart - g.thumbLength;
  // room is the distance the thumb can travel, negative when the track is shorter than the thumb.
  // Requiring maximum above minimum also keeps the division by range below from dividing by zero.
  g.thumb = c.maximum > c.minimum && c.highlight != kControlInactive && room >= 0;
  if (g.thumb) {
    int32_t range = int32_t(c.maximum) - c.minimum;
    // The product can exceed 32 bits, hence int64_t. A bar from 0 to 100 has its track at 16 to 84
    // and room 52, so value 50 in the range 0 to 100 puts the thumb at 16 + 26 = 42.
    g.thumbStart = g.trackStart + int32_t(int64_t(c.value - c.minimum) * room / range);
  }
  return g;
}

ShortRect alongBar(const Control& c, int32_t from, int32_t to) {
  if (vertical(c)) return ShortRect{int16_t(from), c.rect.left, int16_t(to), c.rect.right};
  return ShortRect{c.rect.top, int16_t(from), c.rect.bottom, int16_t(to)};
}

// Gives 0 where there is nothing to press; a hidden or inactive control does so for any point,
// which keeps it out of hit testing and tracking.
int16_t partAt(const Control& c, ShortPoint p) {
  if (!c.visible || c.highlight == kControlInactive || !PointInRect(p, &c.rect)) return 0;
  switch (c.kind) {
    case kControlPushButton: return kControlPartButton;
    case kControlCheckBox:
    case kControlRadioButton: return kControlPartCheckBox;
    case kControlScrollBar: {
      BarGeometry g = barGeometry(c);
      int32_t at = vertical(c) ? p.v : p.h;
      // The tests run from the top or left end, so each relies on the earlier ones having failed.
      // Ends are exclusive: with the thumb at 42 to 58, point 57 is on the thumb and 58 pages
      // down.
      if (at < g.trackStart) return kControlPartUpArrow;
      if (at >= g.trackEnd) return kControlPartDownArrow;
      if (!g.thumb) return 0;
      if (at < g.thumbStart) return kControlPartPageUp;
      if (at >= g.thumbStart + g.thumbLength) return kControlPartPageDown;
      return kControlPartThumb;
    }
    default: return 0;
  }
}

const Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

// Leaves the clip set to the title area, so a caller that goes on to draw outside it has to set
// the clip again.
void drawTitle(const Control& c, int16_t left, int16_t right, bool centred) {
  SetTextFont(SystemFontNumber());
  SetTextSize(12);
  SetTextStyle(0);
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  int16_t width = PascalStringWidth(c.title);
  int16_t h = centred ? int16_t((left + right - width) / 2) : left;
  // Centres the height of the text, not its baseline: in a rect from 0 to 20 with ascent 12 and
  // descent 3 the base is 29 / 2 = 14, and the text covers 2 to 17.
  int16_t base = int16_t((c.rect.top + c.rect.bottom + fm.ascent - fm.descent) / 2);
  ShortRect clip{c.rect.top, left, c.rect.bottom, right};
  SetClipRect(&clip);
  MovePenTo(h, base);
  DrawPascalString(c.title);
}

void drawArrow(const ShortRect& box, bool vert, bool first, bool pressed) {
  EraseRectArea(&box);
  FrameRectangle(&box);
  // A small filled triangle pointing away from the track.
  int16_t cx = int16_t((box.left + box.right) / 2), cy = int16_t((box.top + box.bottom) / 2);
  // Four lines of 1, 3, 5 and 7 pixels form the triangle. At i = 0 the tip is drawn, at centre - 2
  // for the first arrow and centre + 1 for the last, and the later lines step toward the track.
  for (int16_t i = 0; i < 4; ++i) {
    if (vert) {
      int16_t y = first ? int16_t(cy - 2 + i) : int16_t(cy + 1 - i);
      MovePenTo(int16_t(cx - i), y);
      DrawLineTo(int16_t(cx + i), y);
    } else {
      int16_t x = first ? int16_t(cx - 2 + i) : int16_t(cx + 1 - i);
      MovePenTo(x, int16_t(cy - i));
      DrawLineTo(x, int16_t(cy + i));
    }
  }
  if (pressed) {
    ShortRect in = box;
    InsetRectBy(&in, 1, 1);
    InvertRectArea(&in);
  }
}

void draw(const Control& c) {
  if (!c.visible || !IsValidWindow(c.window)) return;
  mantlet::windows::PortScope scope(GetWindowPort(c.window));
  if (!scope.ok()) return;
  ResetPen();
  RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  SetForeColorRGB(&black);
  SetBackColorRGB(&white);
  SetTextMode(kModeSrcOr);
  bool inactive = c.highlight == kControlInactive;
  ShortRect r = c.rect;
  switch (c.kind) {
    case kControlPushButton: {
      EraseRoundedRectangle(&r, 16, 16);
      FrameRoundedRectangle(&r, 16, 16);
      drawTitle(c, int16_t(r.left + 4), int16_t(r.right - 4), true);
      // drawTitle() left the clip 4 pixels in from each side; without widening it the inversion
      // would miss the button's ends.
      SetClipRect(&r);
      if (c.highlight == kControlPartButton) {
        ShortRect in = r;
        InsetRectBy(&in, 1, 1);
        InvertRoundedRectangle(&in, 14, 14);
      }
      break;
    }
    case kControlCheckBox:
    case kControlRadioButton: {
      EraseRectArea(&r);
      int16_t top = int16_t((r.top + r.bottom) / 2 - 6);
      ShortRect box{top, int16_t(r.left + 2), int16_t(top + 12), int16_t(r.left + 14)};
      if (c.kind == kControlCheckBox) {
        FrameRectangle(&box);
        if (c.value) {
          MovePenTo(box.left, box.top);
          DrawLineTo(int16_t(box.right - 1), int16_t(box.bottom - 1));
          MovePenTo(int16_t(box.right - 1), box.top);
          DrawLineTo(box.left, int16_t(box.bottom - 1));
        }
      } else {
        FrameOval(&box);
        if (c.value) {
          ShortRect dot = box;
          InsetRectBy(&dot, 3, 3);
          PaintOval(&dot);
        }
      }
      if (c.highlight == kControlPartCheckBox) {
        ShortRect in = box;
        InsetRectBy(&in, 1, 1);
        SetPenSize(2, 2);
        FrameRectangle(&in);
        SetPenSize(1, 1);
      }
      drawTitle(c, int16_t(r.left + 18), r.right, false);
      break;
    }
    case kControlScrollBar: {
      bool vert = vertical(c);
      BarGeometry g = barGeometry(c);
      FrameRectangle(&r);
      ShortRect first = alongBar(c, g.start, g.trackStart);
      ShortRect last = alongBar(c, g.trackEnd, g.end);
      drawArrow(first, vert, true, c.highlight == kControlPartUpArrow);
      drawArrow(last, vert, false, c.highlight == kControlPartDownArrow);
      // Reaches one pixel into both arrow boxes so that the frame lines fall on the arrows' own
      // borders. The inset that follows then leaves just the inside of the track to fill.
      ShortRect track = alongBar(c, g.trackStart - 1, g.trackEnd + 1);
      FrameRectangle(&track);
      InsetRectBy(&track, 1, 1);
      if (g.thumb) {
        FillRectWithPattern(&track, &kGray);
        ShortRect thumb = alongBar(c, g.thumbStart, g.thumbStart + g.thumbLength);
        EraseRectArea(&thumb);
        FrameRectangle(&thumb);
        if (c.highlight == kControlPartPageUp || c.highlight == kControlPartPageDown) {
          ShortRect page = c.highlight == kControlPartPageUp
                               ? alongBar(c, g.trackStart, g.thumbStart)
                               : alongBar(c, g.thumbStart + g.thumbLength, g.trackEnd);
          InsetRectBy(&page, vert ? 1 : 0, vert ? 0 : 1);
          InvertRectArea(&page);
        }
      } else {
        EraseRectArea(&track);
      }
      break;
    }
    default:
      FrameRectangle(&r);
      break;
  }
  // An inactive scroll bar is already told apart by its empty track. For the others the clip is
  // set again because drawTitle() may have narrowed it.
  if (inactive && c.kind != kControlScrollBar) {
    // Dimmed: white over every other pixel.
    SetClipRect(&r);
    SetPenPattern(&kGray);
    SetPenMode(kModePatBic);
    ShortRect in = r;
    InsetRectBy(&in, 1, 1);
    PaintRectWithPen(&in);
  }
}

void redraw(Control* c) {
  if (c) draw(*c);
}

}  // namespace

extern "C" {

// Returns 0 and creates nothing for an invalid window or null bounds. The new control goes last in
// creation order and so lies on top.
ControlRef NewControlInWindow(WindowRef window, const ShortRect* bounds, const uint8_t* title,
                              bool visible, int16_t value, int16_t minimum, int16_t maximum,
                              int16_t kind, int32_t refCon) {
  (void)kRegistered;
  if (!IsValidWindow(window) || !bounds) return 0;
  State& s = state();
  auto c = std::make_unique<Control>();
  c->id = s.next++;
  c->window = window;
  c->rect = *bounds;
  if (title) std::memcpy(c->title, title, size_t(title[0]) + 1);
  c->visible = visible;
  c->minimum = minimum;
  // Raised to the minimum first, because std::clamp needs a low bound that is not above the high
  // one. Limits 10 and 3 become 10 and 10.
  c->maximum = std::max(minimum, maximum);
  c->value = std::clamp(value, c->minimum, c->maximum);
  c->kind = kind;
  c->refCon = refCon;
  ControlRef id = c->id;
  s.controls[id] = std::move(c);
  s.order.push_back(id);
  if (visible) redraw(ctl(id));
  return id;
}

void FreeControl(ControlRef control) {
  Control* c = ctl(control);
  if (!c) return;
  if (c->visible && IsValidWindow(c->window)) {
    mantlet::windows::PortScope scope(GetWindowPort(c->window));
    EraseRectArea(&c->rect);
  }
  // Destroys the record c points to, so the erasing has to come before it.
  forget(control);
}

bool IsValidControl(ControlRef control) { return ctl(control) != nullptr; }

ControlRef FirstControlOfWindow(WindowRef window) {
  for (ControlRef id : state().order)
    if (ctl(id)->window == window) return id;
  return 0;
}

// Walks on from the control's own place in creation order. The control must still exist: freeing
// it before asking for its successor yields 0 and ends a walk early.
ControlRef NextControlOfWindow(ControlRef control) {
  Control* c = ctl(control);
  if (!c) return 0;
  auto& o = state().order;
  auto it = std::find(o.begin(), o.end(), control);
  for (++it; it != o.end(); ++it)
    if (ctl(*it)->window == c->window) return *it;
  return 0;
}

void DrawWindowControls(WindowRef window) {
  for (ControlRef id : state().order)
    if (Control* c = ctl(id); c->window == window) draw(*c);
}

void DrawOneControl(ControlRef control) { redraw(ctl(control)); }

void ShowControl(ControlRef control) {
  Control* c = ctl(control);
  if (!c || c->visible) return;
  c->visible = true;
  draw(*c);
}

void HideControl(ControlRef control) {
  Control* c = ctl(control);
  if (!c || !c->visible) return;
  c->visible = false;
  if (IsValidWindow(c->window)) {
    mantlet::windows::PortScope scope(GetWindowPort(c->window));
    EraseRectArea(&c->rect);
    // The erased area is also added to the window's update area, so that whatever else lies there
    // can be drawn again.
    AddWindowRectToUpdate(c->window, &c->rect);
  }
}

bool IsControlVisible(ControlRef control) {
  Control* c = ctl(control);
  return c && c->visible;
}

// Hiding first clears the old place, and showing draws at the new one. A control that was hidden
// stays hidden and only its rect changes.
void MoveControlTo(ControlRef control, int16_t h, int16_t v) {
  Control* c = ctl(control);
  if (!c) return;
  bool shown = c->visible;
  HideControl(control);
  ShiftRect(&c->rect, int16_t(h - c->rect.left), int16_t(v - c->rect.top));
  if (shown) ShowControl(control);
}

void ResizeControl(ControlRef control, int16_t width, int16_t height) {
  Control* c = ctl(control);
  if (!c || width < 0 || height < 0) return;
  bool shown = c->visible;
  HideControl(control);
  c->rect.right = int16_t(c->rect.left + width);
  c->rect.bottom = int16_t(c->rect.top + height);
  if (shown) ShowControl(control);
}

void GetControlRect(ControlRef control, ShortRect* r) {
  if (!r) return;
  Control* c = ctl(control);
  *r = c ? c->rect : ShortRect{0, 0, 0, 0};
}

WindowRef GetControlWindow(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->window : 0;
}

int16_t GetControlKind(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->kind : -1;
}

int16_t GetControlValue(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->value : 0;
}

void SetControlValue(ControlRef control, int16_t value) {
  Control* c = ctl(control);
  if (!c) return;
  int16_t v = std::clamp(value, c->minimum, c->maximum);
  // Compared after clamping, so pushing past a limit does not repaint: with maximum 10 and value
  // 10, setting 15 ends here.
  if (v == c->value) return;
  c->value = v;
  draw(*c);
}

int16_t GetControlMinimum(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->minimum : 0;
}

// The new minimum wins over the maximum: limits 0 to 10 with value 5 and a new minimum of 20
// become 20 to 20 with value 20.
void SetControlMinimum(ControlRef control, int16_t minimum) {
  Control* c = ctl(control);
  if (!c) return;
  c->minimum = minimum;
  if (c->maximum < minimum) c->maximum = minimum;
  c->value = std::clamp(c->value, c->minimum, c->maximum);
  draw(*c);
}

int16_t GetControlMaximum(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->maximum : 0;
}

void SetControlMaximum(ControlRef control, int16_t maximum) {
  Control* c = ctl(control);
  if (!c) return;
  // Here the minimum wins again: a maximum below it is raised rather than pulling the minimum
  // down.
  c->maximum = std::max(maximum, c->minimum);
  c->value = std::clamp(c->value, c->minimum, c->maximum);
  draw(*c);
}

void GetControlTitle(ControlRef control, uint8_t* title) {
  if (!title) return;
  Control* c = ctl(control);
  if (!c) { title[0] = 0; return; }
  std::memcpy(title, c->title, size_t(c->title[0]) + 1);
}

void SetControlTitle(ControlRef control, const uint8_t* title) {
  Control* c = ctl(control);
  if (!c || !title) return;
  // memmove allows title to overlap the stored one. The length byte bounds the copy at 256 bytes,
  // the size of the field.
  std::memmove(c->title, title, size_t(title[0]) + 1);
  draw(*c);
}

int32_t GetControlRefCon(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->refCon : 0;
}

void SetControlRefCon(ControlRef control, int32_t refCon) {
  if (Control* c = ctl(control)) c->refCon = refCon;
}

void SetControlAction(ControlRef control, ControlActionProc action) {
  if (Control* c = ctl(control)) c->action = action;
}

void HighlightControl(ControlRef control, int16_t part) {
  Control* c = ctl(control);
  // Returning early on an unchanged part lets the tracking loop call this on each pass without
  // repainting.
  if (!c || c->highlight == part) return;
  c->highlight = part;
  draw(*c);
}

int16_t GetControlHighlight(ControlRef control) {
  Control* c = ctl(control);
  return c ? c->highlight : 0;
}

int16_t ControlPartAtPoint(WindowRef window, ShortPoint local, ControlRef* control) {
  if (control) *control = 0;
  // The last made lies on top.
  auto& o = state().order;
  for (auto it = o.rbegin(); it != o.rend(); ++it) {
    Control* c = ctl(*it);
    if (c->window != window) continue;
    int16_t part = partAt(*c, local);
    if (part) {
      if (control) *control = c->id;
      return part;
    }
  }
  return 0;
}

// Holds control until the mouse button is released. Other than for the thumb, the result is the
// pressed part if the mouse ends up on the control or bar part, else 0. The action may free the
// control, so c is looked up again on each pass and a vanished control ends tracking with 0.
int16_t TrackControlPress(ControlRef control, ShortPoint start, ControlActionProc action) {
  Control* c = ctl(control);
  if (!c) return 0;
  int16_t part = partAt(*c, start);
  if (!part) return 0;
  WindowRef window = c->window;
  auto mouseLocal = [&]() {
    ShortPoint g;
    GetGlobalMouseLocation(&g);
    int32_t dh = 0, dv = 0;
    mantlet::windows::LocalOffset(window, &dh, &dv);
    return ShortPoint{int16_t(g.v - dv), int16_t(g.h - dh)};
  };
  if (part == kControlPartThumb) {
    BarGeometry g = barGeometry(*c);
    int32_t grabbed = vertical(*c) ? start.v : start.h;
    int32_t offset = 0;
    // The loop only follows the mouse; the value is set once, after release, and no action is
    // called for the thumb.
    while (MouseStillDown()) {
      ShortPoint m = mouseLocal();
      offset = (vertical(*c) ? m.v : m.h) - grabbed;
      c = ctl(control);
      if (!c) return 0;
    }
    ShortPoint m = mouseLocal();
    offset = (vertical(*c) ? m.v : m.h) - grabbed;
    int32_t room = g.trackEnd - g.trackStart - g.thumbLength;
    int32_t pos = std::clamp(g.thumbStart + offset, g.trackStart, g.trackStart + room);
    int32_t range = int32_t(c->maximum) - c->minimum;
    // Inverse of the thumb formula in barGeometry(), with room / 2 added to round to the nearest
    // value. With track start 16, room 52 and range 0 to 100, pos 55 gives (39 * 100 + 26) / 52 =
    // 75. A room of 0 would divide by zero, so it gives the minimum.
    int32_t value = c->minimum + (room > 0 ? int32_t((int64_t(pos - g.trackStart) * range +
                                                      room / 2) / room)
                                           : 0);
    SetControlValue(control, int16_t(value));
    return kControlPartThumb;
  }
  ControlActionProc act = action ? action : c->action;
  bool repeating = c->kind == kControlScrollBar;
  bool inside = true;
  // The button is tested at the end, so even a very short click gets one pass and, on a scroll
  // bar, one action call.
  do {
    ShortPoint m = mouseLocal();
    c = ctl(control);
    if (!c) return 0;
    inside = partAt(*c, m) == part ||
             (!repeating && PointInRect(m, &c->rect));
    HighlightControl(control, inside ? part : 0);
    // The action gets part 0 while the mouse is off the part. partAt() measures the bar anew each
    // time, so once paging has brought the thumb under the mouse the part no longer matches and
    // the action sees 0.
    if (repeating && act) act(control, inside ? part : 0);
  } while (MouseStillDown());
  ShortPoint m = mouseLocal();
  c = ctl(control);
  if (!c) return 0;
  inside = repeating ? partAt(*c, m) == part : PointInRect(m, &c->rect);
  if (c->highlight != kControlInactive) HighlightControl(control, 0);
  return inside ? part : 0;
}

}  // extern "C"
