// Panewell's dispatcher: one handler per selector.
#include "plugins/system/panewell/commands.h"

#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "plugins/system/panewell/outline.h"
#include "plugins/system/panewell/params.h"
#include "plugins/system/panewell/screens.h"
#include "plugins/system/panewell/windows.h"
#include "well/contract.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace panewell {

namespace {

// How many leading parameters each selector reads, from selector 0.
constexpr uint8_t kParamCounts[kLastSelector + 1] = {
    0,                    // 0
    0, 0, 1, 2, 3,        // 1..5
    1, 1, 1, 1, 2,        // 6..10
    1, 1, 2, 0, 1,        // 11..15
    2, 1, 2, 2, 3,        // 16..20
    3, 8, 6, 3, 3,        // 21..25
    5, 5, 5, 5, 4,        // 26..30
    4, 4, 0, 0, 1,        // 31..35
    4, 1, 5, 3, 3,        // 36..40
    5, 4, 2, 1, 2,        // 41..45
    0,                    // 46
};

// Indexes kParamCounts straight away, so the selector must already lie in 0..kLastSelector;
// Dispatch tests the range first. A command that reads nothing passes even with a null params
// array. A handler that starts reading another parameter needs its count raised in the table, or a
// null pointer there gets through.
bool HasParams(int32_t selector, void** params) {
  int n = kParamCounts[selector];
  if (n > 0 && !params) return false;
  for (int i = 0; i < n; ++i)
    if (!params[i]) return false;
  return true;
}

// The commands whose first parameter is a window.
bool TakesWindow(int32_t selector) {
  // Must agree with the switch in Dispatch: a selector left out here gets w = 0 and valid = false,
  // whatever its first parameter holds. Selector 14 sits inside the range but takes no parameters
  // at all.
  return selector == 4 || (selector >= 6 && selector <= 21 && selector != 14) ||
         (selector >= 23 && selector <= 27) ||
         selector == 35 || selector == 44 || selector == 45;
}

void Version(ResultCell* result) { well::VersionResult("Panewell", result); }

void DebugText(ResultCell* result) { well::DebugTextResult(result); }

// Sets the length byte to zero before the window is checked, so a window that isn't listed yields
// an empty title rather than whatever the host's buffer held.
void WindowTitle(WindowRef w, ResultCell* result) {
  uint8_t* s = static_cast<uint8_t*>(result->address);
  s[0] = 0;
  if (IsListedWindow(w)) GetWindowTitle(w, s);
}

// The picture arrives as the host's copy, which it frees after the call: the window keeps a
// copy of its own, and the picture it held before is freed. An empty picture leaves the window
// without one.
void SetPicture(WindowRef w, BlockHandle picture) {
  BlockHandle copy = GetRelocatableBlockSize(picture) > 0 ? picture : 0;
  // DuplicateBlock replaces the handle in copy with that of the duplicate. It runs before the
  // window is touched, so a failure changes nothing.
  if (copy != 0 && DuplicateBlock(&copy) != 0) return;  // memory short: the window keeps its own
  // The old handle is fetched before SetWindowPicture replaces it, and freed only once the window
  // no longer holds it.
  BlockHandle old = GetWindowPicture(w);
  SetWindowPicture(w, copy);
  if (old != 0 && old != copy) FreePicture(old);
}

void ContentRectOf(WindowRef w, ShortRect* r) { WindowRects(w, r, nullptr); }

// Selector 24 answers the middle of the content, 25 a point a quarter of the way down. With top
// 100 and bottom 300 the vertical results are 200 and 150; the horizontal one is the middle in
// both cases.
void Centre(int32_t selector, WindowRef w, void** params) {
  ShortRect c;
  ContentRectOf(w, &c);
  *IntegerInOut(params, 1) = int16_t((c.left + c.right) / 2);
  *IntegerInOut(params, 2) =
      int16_t(selector == 24 ? (c.top + c.bottom) / 2 : c.top + (c.bottom - c.top) / 4);
}

// Selector 26 takes the content rectangle, 27 the structure rectangle. The result goes to
// parameters 1 to 4, after the window.
void RelativeRect(int32_t selector, WindowRef w, void** params) {
  ShortRect c;
  ShortRect s;
  WindowRects(w, &c, &s);
  ShortRect r = selector == 26 ? c : s;
  RelativeToTopLevel(w, &r);
  RectToParams(r, params, 1);
}

// Selector 28 adds the margins of the given window kind to the four values in place, and 29
// subtracts them, so one undoes the other for the same kind.
void FrameMargins(int32_t selector, void** params) {
  ShortRect m = FrameMarginsOfKind(IntegerParam(params, 0));
  int sign = selector == 28 ? 1 : -1;
  *IntegerInOut(params, 1) = int16_t(*IntegerInOut(params, 1) + sign * m.left);
  *IntegerInOut(params, 2) = int16_t(*IntegerInOut(params, 2) + sign * m.top);
  *IntegerInOut(params, 3) = int16_t(*IntegerInOut(params, 3) + sign * m.right);
  *IntegerInOut(params, 4) = int16_t(*IntegerInOut(params, 4) + sign * m.bottom);
}

void RectangleForm(int32_t selector, void** params) {
  int16_t* a = IntegerInOut(params, 0);
  int16_t* b = IntegerInOut(params, 1);
  int16_t* c = IntegerInOut(params, 2);
  int16_t* d = IntegerInOut(params, 3);
  switch (selector) {
    case 30: {  // centre and size to a rectangle
      // All four inputs are read before any is overwritten, since the right and bottom edges still
      // need the centre. Halving drops an odd unit: centre 100 with width 41 gives 80 to 120.
      int16_t h = *a, v = *b, halfWidth = int16_t(*c / 2), halfHeight = int16_t(*d / 2);
      *a = int16_t(h - halfWidth);
      *b = int16_t(v - halfHeight);
      *c = int16_t(h + halfWidth);
      *d = int16_t(v + halfHeight);
      break;
    }
    // Both edges count as inside: left 10 and right 19 make a width of 10, and selector 32 turns
    // that back into 10 + 10 - 1 = 19.
    case 31:  // rectangle to left, top, width, height
      *c = int16_t(*c - *a + 1);
      *d = int16_t(*d - *b + 1);
      break;
    case 32:  // and back
      *c = int16_t(*a + *c - 1);
      *d = int16_t(*b + *d - 1);
      break;
    default: break;
  }
}

// Selector 39 answers the centre of the usable screen area, 40 a point a third of the way down.
// For top 20 and bottom 620 that is 320 or 220.
void ScreenPoint(int32_t selector, void** params) {
  ShortRect u = UsableScreenRect(IntegerParam(params, 0));
  *IntegerInOut(params, 1) = int16_t(u.left + (u.right - u.left) / 2);
  *IntegerInOut(params, 2) =
      int16_t(u.top + (u.bottom - u.top) / (selector == 39 ? 2 : 3));
}

}  // namespace

void Dispatch(int32_t selector, void** params, ResultCell* result) {
  // The range test comes first because HasParams indexes a table by selector, and HasParams comes
  // before WindowParam reads the first parameter.
  if (selector < 1 || selector > kLastSelector || !HasParams(selector, params)) return;
  // Outline area calls may come without a result cell, so case 42 must never touch result; the
  // other cases can rely on it.
  if (!result && selector != kOutlineAreaSelector) return;
  WindowRef w = TakesWindow(selector) ? WindowParam(params, 0) : 0;
  bool valid = w != 0 && IsListedWindow(w);
  switch (selector) {
    case 1: Version(result); break;
    case 2: result->value = int32_t(NextVisibleWindow(0, false)); break;
    case 3: result->value = int32_t(NextVisibleWindow(0, BooleanParam(params, 0))); break;
    case 4: result->value = int32_t(NextVisibleWindow(w, BooleanParam(params, 1))); break;
    case 5:
      ListVisibleWindows(static_cast<HostArray*>(params[0]), BooleanParam(params, 1),
                         IntegerParam(params, 2));
      break;
    case 6: SetBoolean(result, valid); break;
    case 7: SetBoolean(result, valid && GetWindowKind(w) == kWindowFloating); break;
    case 8: SetInteger(result, valid ? WindowProcess(w) : 0); break;
    // Called without the valid test, because WindowTitle has to write an empty string even for a
    // window that isn't listed.
    case 9: WindowTitle(w, result); break;
    case 10:
      if (valid) SetWindowTitle(w, static_cast<const uint8_t*>(params[1]));
      break;
    case 11:
      if (valid) ActivateAndRaiseWindow(w);
      break;
    case 12: SetBoolean(result, IsWindowVisible(w)); break;  // the layer refuses non-windows
    case 13: ShowOrHideWindow(w, BooleanParam(params, 1)); break;
    case 14: RedrawFrontWindow(); break;
    case 15: SetBoolean(result, valid && GetWindowPicture(w) != 0); break;
    case 16:
      if (!valid) break;
      if (IntegerParam(params, 1) != 0) FreezeWindowContent(w);
      else ThawWindowContent(w);
      break;
    case 17:
      // For an invalid window the result cell stays as the host passed it.
      if (valid) result->handle = PictureOfWindowContent(w);
      break;
    case 18:
      if (valid) SetPicture(w, *static_cast<BlockHandle*>(params[1]));
      break;
    case 19:
      // -1 is let through although it is no listed window; any other unlisted value leaves the
      // result unset.
      if (valid || w == WindowRef(-1))
        SetInteger(result, SetPaletteOfWindow(w, IntegerParam(params, 1)));
      break;
    case 20:
      if (valid) PlaceWindow(w, IntegerParam(params, 1), IntegerParam(params, 2), false);
      break;
    case 21:
      if (valid) ChangeWindowSize(w, IntegerParam(params, 1), IntegerParam(params, 2), false);
      break;
    case 22: {
      ShortRect a;
      ShortRect b;
      // Two rectangles of four parameters each, starting at 0 and at 4.
      RectFromParams(params, 0, &a);
      RectFromParams(params, 4, &b);
      ZoomOutline(a, b, false);
      break;
    }
    case 23:
      if (valid) {
        ShortRect r;
        RectFromParams(params, 1, &r);
        SetWindowContentRect(w, r, BooleanParam(params, 5));
      }
      break;
    case 24:
    case 25:
      if (valid) Centre(selector, w, params);
      break;
    case 26:
    case 27:
      if (valid) RelativeRect(selector, w, params);
      break;
    case 28:
    case 29: FrameMargins(selector, params); break;
    case 30:
    case 31:
    case 32: RectangleForm(selector, params); break;
    case 33: SetInteger(result, ScreenCount()); break;
    case 34: SetInteger(result, MainScreenNumber()); break;
    case 35:
      if (valid) {
        // The structure rectangle, frame included, decides the screen. An invalid window answers
        // 0.
        ShortRect s;
        WindowRects(w, nullptr, &s);
        SetInteger(result, ScreenNumberOfDevice(DeviceForRect(s)));
      } else {
        SetInteger(result, 0);
      }
      break;
    case 36: {
      ShortRect r;
      RectFromParams(params, 0, &r);
      SetInteger(result, ScreenNumberOfDevice(DeviceForRect(r)));
      break;
    }
    case 37: SetInteger(result, ScreenDepth(IntegerParam(params, 0))); break;
    case 38: RectToParams(UsableScreenRect(IntegerParam(params, 0)), params, 1); break;
    case 39:
    case 40: ScreenPoint(selector, params); break;
    case 41: {
      ShortRect r;
      // The rectangle is read from parameters 1 to 4, adjusted in place and written back to the
      // same four.
      RectFromParams(params, 1, &r);
      FitRectOnScreen(IntegerParam(params, 0), &r);
      RectToParams(r, params, 1);
      break;
    }
    case 42: OutlineAreaEvent(params); break;
    case 43:
      // The block handle travels as a longint; zero means no block and is skipped.
      if (LongintParam(params, 0) != 0)
        EnableOutline(BlockHandle(LongintParam(params, 0)), BooleanParam(params, 1));
      break;
    case 44: SetInteger(result, NativeWindowState(w)); break;
    case 45: SetNativeWindowState(w, IntegerParam(params, 1)); break;
    case 46: DebugText(result); break;
    default: break;
  }
}

}  // namespace panewell
