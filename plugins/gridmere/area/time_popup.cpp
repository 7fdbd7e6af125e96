/*
 * Lets the user pick a time of day, in steps of five minutes, from a temporary pop-up menu that
 * draws itself as a grid. ChooseTime creates the state block, links it to the menu through a
 * definition stub and runs the pop-up; the platform then calls TimeMenuDef to size, place, draw
 * and track it. Draw derives the columns and selected rows from the clock, and Choose turns mouse
 * positions into rows and the rows back into the clock. ChosenTimeSeconds reads the result before
 * the blocks are freed.
 */
#include "area/time_popup.h"

#include <cstring>

#include "area/records.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace gridmere {

namespace {

constexpr int16_t kTimeMenuId = 24876;   // the temporary menu of a cell pop-up
// Three columns of 30 pixels side by side; below the 144-pixel grid, 16 pixels remain for the line
// with the chosen time.
constexpr int16_t kWidth = 90, kHeight = 160;
constexpr int16_t kRow = 12;             // every column is cut into rows of 12 pixels
constexpr int16_t kColumnHeight = 144;   // twelve rows
constexpr int16_t kHalfWidth = 30;       // the AM/PM column and each column of hours

// The state held by a menu's definition stub, or 0.
BlockHandle StateOf(MenuHandle menu) {
  // Each size test covers the 4 bytes read next, 6 + 4 = 10 here and 10 + 4 = 14 for the stub. The
  // handles are copied with memcpy because these offsets are not multiples of four.
  if (!menu || !IsValidBlock(menu) || GetRelocatableBlockSize(menu) < 10) return 0;
  uint32_t stub = 0;
  std::memcpy(&stub, static_cast<const uint8_t*>(BlockData(menu)) + 6, 4);
  if (!stub || !IsValidBlock(stub) || GetRelocatableBlockSize(stub) < 14) return 0;
  uint32_t state = 0;
  std::memcpy(&state, static_cast<const uint8_t*>(BlockData(stub)) + 10, 4);
  if (!state || !IsValidBlock(state) || GetRelocatableBlockSize(state) < int32_t(sizeof(TimeState)))
    return 0;
  return state;
}

// The resource's clock: 255 in its time cycle byte is a 12-hour clock. A missing resource
// reads as a 24-hour clock.
const uint8_t* TimeFormats(const TimeState& s) {
  BlockHandle h = s.timeFormats;
  // 20 bytes take in the time cycle byte at 10 and the two four-character texts at 12 and 16 that
  // Draw reads.
  if (!h || !IsValidBlock(h) || GetRelocatableBlockSize(h) < 20) return nullptr;
  return static_cast<const uint8_t*>(BlockData(h));
}

bool TwelveHours(const TimeState& s) {
  const uint8_t* f = TimeFormats(s);
  return f && f[10] == 255;
}

// The non-zero characters of a four-character text of the resource.
void BuildText(const uint8_t* four, uint8_t* out) {
  // Builds a Pascal string of up to four characters, so `out` needs 5 bytes. A, M, 0, 0 becomes
  // length 2 followed by AM.
  out[0] = 0;
  for (int i = 0; i < 4; ++i)
    if (four[i]) out[++out[0]] = four[i];
}

// Rows count from 1: row 3 covers pixels 24 to 36 below the column's top.
ShortRect RowRect(const ShortRect& column, int16_t row) {
  return ShortRect{int16_t(column.top + kRow * (row - 1)), column.left, int16_t(column.top + kRow * row),
                   column.right};
}

// The cell of the hour column that shows `row`: with a 24-hour clock rows 13..24 are the rows
// of the right half.
ShortRect HourRect(const TimeState& s, int16_t row) {
  ShortRect c = s.hourColumn;
  // halfSelected is 0 only with a 24-hour clock, where the column is 60 pixels wide. Row 15 then
  // becomes row 3 of the right half, which shows hour 14.
  if (s.halfSelected == 0) {
    if (row > 12) {
      row = int16_t(row - 12);
      c.left = int16_t(c.left + kHalfWidth);
    } else {
      c.right = int16_t(c.left + kHalfWidth);
    }
  }
  return RowRect(c, row);
}

void DrawCentred(const uint8_t* text, const ShortRect& r) {
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  int16_t width = PascalStringWidth(text);
  MovePenTo(int16_t(r.left + (r.right - r.left - width) / 2),
            int16_t(r.top + (r.bottom - r.top + fm.ascent - fm.descent) / 2));
  DrawPascalString(text);
}

void DrawNumber(int32_t n, const ShortRect& r) {
  uint8_t text[16];
  NumberToDecimalString(n, text);
  DrawCentred(text, r);
}

void InvertRow(const ShortRect& column, int16_t row) {
  // Row 0 means no selection, as for the AM/PM column of a 24-hour clock.
  if (row <= 0) return;
  ShortRect r = RowRect(column, row);
  InvertRectArea(&r);
}

void InvertHour(const TimeState& s) {
  if (s.hourRow <= 0) return;
  ShortRect r = HourRect(s, s.hourRow);
  InvertRectArea(&r);
}

// The clock's time from the rows.
void TimeFromRows(TimeState& s) {
  // Rows start at hour 0, so row 4 is 3 in the morning and 4 + 11 = 15 in the afternoon. Row 1,
  // labelled 12 on a 12-hour clock, gives 0 or 12.
  int16_t hour = int16_t(s.hourRow - 1);
  if (s.halfSelected == 2) hour = int16_t(s.hourRow + 11);
  s.clock.hour = hour;
  s.clock.minute = int16_t(s.minuteRow * 5 - 5);
}

void DrawTimeLine(const TimeState& s, const ShortRect& m) {
  ShortRect strip{int16_t(m.top + 146), m.left, int16_t(m.top + 158), m.right};
  EraseRectArea(&strip);
  // Rounded down to five minutes exactly as in ChosenTimeSeconds, so the line shows what will be
  // returned: 13:47 is 49620 seconds and becomes 49500, 13:45.
  int32_t seconds = (int32_t(s.clock.hour) * 3600 + int32_t(s.clock.minute) * 60) / 300 * 300;
  uint8_t text[256];
  FormatTimeText(uint32_t(seconds), false, text);
  DrawCentred(text, strip);
}

// Has to run before Choose can hit anything, because it stores the column rectangles that Choose
// tests. The minute column gets the last 30 pixels with either clock.
void Draw(TimeState& s, const ShortRect& m) {
  bool twelve = TwelveHours(s);
  if (twelve) {
    s.halfSelected = s.clock.hour < 12 ? 1 : 2;
    s.hourRow = int16_t(s.clock.hour < 12 ? s.clock.hour + 1 : s.clock.hour - 11);
    s.halfColumn = ShortRect{m.top, m.left, int16_t(m.top + 2 * kRow), int16_t(m.left + kHalfWidth)};
    s.hourColumn = ShortRect{m.top, s.halfColumn.right, int16_t(m.top + kColumnHeight),
                             int16_t(s.halfColumn.right + kHalfWidth)};
  } else {
    s.halfSelected = 0;
    s.hourRow = int16_t(s.clock.hour + 1);
    // Zero width, so no point lies in it and Choose cannot select a half with a 24-hour clock.
    s.halfColumn = ShortRect{m.top, m.left, int16_t(m.top + 2 * kRow), m.left};
    s.hourColumn = ShortRect{m.top, m.left, int16_t(m.top + kColumnHeight), int16_t(m.left + 2 * kHalfWidth)};
  }
  s.minuteRow = int16_t(s.clock.minute / 5 + 1);
  s.minuteColumn = ShortRect{m.top, s.hourColumn.right, int16_t(m.top + kColumnHeight), m.right};
  if (twelve) {
    // Cannot be null here, since TwelveHours is true only when the resource was found.
    const uint8_t* f = TimeFormats(s);
    BuildText(f + 12, s.morningText);
    BuildText(f + 16, s.eveningText);
    DrawCentred(s.morningText, RowRect(s.halfColumn, 1));
    DrawCentred(s.eveningText, RowRect(s.halfColumn, 2));
    for (int16_t row = 1; row <= 12; ++row) DrawNumber(row == 1 ? 12 : row - 1, RowRect(s.hourColumn, row));
  } else {
    for (int16_t row = 1; row <= 24; ++row) DrawNumber(row - 1, HourRect(s, row));
  }
  for (int16_t row = 1; row <= 12; ++row) DrawNumber((row - 1) * 5, RowRect(s.minuteColumn, row));
  // Inverted after the texts are drawn, so the selected cells show their labels reversed.
  InvertRow(s.halfColumn, s.halfSelected);
  InvertHour(s);
  InvertRow(s.minuteColumn, s.minuteRow);
  MovePenTo(m.left, int16_t(m.top + kColumnHeight));
  DrawLineTo(int16_t(m.right - 1), int16_t(m.top + kColumnHeight));
  DrawTimeLine(s, m);
}

void Choose(TimeState& s, const ShortRect& m, ShortPoint p, int16_t* item) {
  // Adding a full row makes the count start at 1: 30 pixels below the top gives 42 / 12 = 3. The
  // column tests below keep it within 1 to 12 before the right half of the hours adds its 12.
  int16_t row = int16_t((p.v - m.top + kRow) / kRow);
  if (s.halfSelected == 0 && PointInRect(p, &s.hourColumn) && p.h >= s.hourColumn.left + kHalfWidth)
    row = int16_t(row + 12);
  bool changed = false;
  if (PointInRect(p, &s.halfColumn)) {
    if (row != s.halfSelected && row >= 1 && row <= 2) {
      // The old row is inverted back before the field changes, as InvertRow would otherwise no
      // longer know where the highlight is. The other two columns follow the same order.
      InvertRow(s.halfColumn, s.halfSelected);
      s.halfSelected = row;
      InvertRow(s.halfColumn, s.halfSelected);
      changed = true;
    }
  } else if (PointInRect(p, &s.hourColumn)) {
    if (row != s.hourRow) {
      InvertHour(s);
      s.hourRow = row;
      InvertHour(s);
      changed = true;
    }
  } else if (PointInRect(p, &s.minuteColumn)) {
    if (row != s.minuteRow) {
      InvertRow(s.minuteColumn, s.minuteRow);
      s.minuteRow = row;
      InvertRow(s.minuteColumn, s.minuteRow);
      changed = true;
    }
  }
  // Before the first Draw the rows are still 0; the test keeps the preset time from being
  // overwritten then.
  if (s.hourRow > 0 && s.minuteRow > 0) TimeFromRows(s);
  if (changed) DrawTimeLine(s, m);
  // The whole pop-up counts as its single item, including the time line, so a release there
  // accepts the time shown. A release outside chooses nothing.
  if (item) *item = PointInRect(p, &m) ? 1 : 0;
}

// The screen that holds p: the device list with colour drawing, else the screen rectangle of
// the plug-in's globals. False when none does.
bool ScreenHolding(ShortPoint p, ShortRect* screen) {
  if (gGlobals && !gGlobals->colourAvailable) {
    *screen = gGlobals->screenRect;
    return PointInRect(p, screen);
  }
  for (GraphicsDevice d = FirstGraphicsDevice(); d; d = NextGraphicsDevice(d)) {
    if (GetDeviceBounds(d, screen) == kNoErr && PointInRect(p, screen)) return true;
  }
  return false;
}

}  // namespace

void KeepTimePopupOnScreen(ShortRect* r, ShortPoint p) {
  ShortRect screen;
  if (!r || !ScreenHolding(p, &screen)) return;
  if (r->top >= screen.top && r->left >= screen.left && r->bottom <= screen.bottom && r->right <= screen.right)
    return;
  // The 5-pixel margin applies only to a rectangle that does not fit as it is. With a screen
  // bottom of 480, a bottom of 500 moves up by 25.
  if (r->bottom > screen.bottom - 5) {
    ShiftRect(r, 0, int16_t(screen.bottom - 5 - r->bottom));
  } else if (r->top < screen.top + 5) {
    ShiftRect(r, 0, int16_t(screen.top + 5 - r->top));
  }
  // Flips to the other side of the point: placed 5 pixels to its right and 90 wide, it moves by
  // 100 and ends 5 pixels to its left.
  if (r->right > screen.right) ShiftRect(r, int16_t(-(r->right - r->left + 10)), 0);
}

// Starts at the current time, which stays if PresetTime refuses its value. The caller owns the
// block and gives it back with FreeTimeState, which does not touch the resource held in it.
BlockHandle NewTimeState() {
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(sizeof(TimeState)));
  if (!h) return 0;
  TimeState* s = static_cast<TimeState*>(BlockData(h));
  SecondsToDateRecord(GetCurrentSeconds(), &s->clock);
  s->timeFormats = GetInternationalResource(0);
  return h;
}

void PresetTime(BlockHandle state, int32_t seconds) {
  // Seconds outside 0 to 86399 leave the clock as it is, so -1 can stand for no preset. 50000 sets
  // 13:53:20.
  if (!state || !IsValidBlock(state) || seconds < 0 || seconds >= 86400) return;
  TimeState* s = static_cast<TimeState*>(BlockData(state));
  s->clock.hour = int16_t(seconds / 3600);
  s->clock.minute = int16_t(seconds % 3600 / 60);
  s->clock.second = int16_t(seconds % 60);
}

int32_t ChosenTimeSeconds(BlockHandle state) {
  // A missing state also gives 0, the same value as midnight.
  if (!state || !IsValidBlock(state)) return 0;
  const TimeState* s = static_cast<const TimeState*>(BlockData(state));
  return (int32_t(s->clock.hour) * 3600 + int32_t(s->clock.minute) * 60) / 300 * 300;
}

void FreeTimeState(BlockHandle state) {
  if (state && IsValidBlock(state)) FreeRelocatableBlock(state);
}

// False when nothing was chosen or a block could not be made; *chosenSeconds is written only on
// true.
bool ChooseTime(ShortPoint where, int32_t presetSeconds, int32_t* chosenSeconds) {
  BlockHandle state = NewTimeState();
  if (!state) return false;
  PresetTime(state, presetSeconds);
  static const uint8_t kNoTitle[1] = {0};
  MenuHandle menu = NewEmptyMenu(kTimeMenuId, kNoTitle);
  BlockHandle stub = menu ? NewMenuDefinitionStub(RegisterMenuDefinition(TimeMenuDef), state) : 0;
  bool chosen = false;
  if (stub) {
    // Offset 6 is where StateOf looks for the stub, so this must be done before the menu is shown.
    std::memcpy(static_cast<uint8_t*>(BlockData(menu)) + 6, &stub, 4);
    InstallMenu(menu, kInstallHierarchical);
    int32_t choice = PopUpMenuChoose(menu, where.v, where.h, 0, kNoTitle, 0);
    // The menu's ID is in the high word and the item in the low one; 1 is the only item Choose
    // reports.
    chosen = choice == ((int32_t(kTimeMenuId) << 16) | 1);
    if (chosen && chosenSeconds) *chosenSeconds = ChosenTimeSeconds(state);
  }
  // The menu refers to the stub and the stub to the state, so they are freed in that order.
  if (menu) FreeMenu(menu);
  if (stub) FreeRelocatableBlock(stub);
  FreeTimeState(state);
  return chosen;
}

}  // namespace gridmere

extern "C" OSTRA_EXPORT void TimeMenuDef(int16_t message, MenuHandle menu, ShortRect* menuRect,
                                         ShortPoint hitPoint, int16_t* item) {
  using namespace gridmere;
  BlockHandle state = StateOf(menu);
  if (!state) {
    if (message == kMenuChoose && item) *item = 0;
    return;
  }
  // Font 1, size 9, plain while the grid is drawn; the port's own afterwards.
  int16_t font, size, style, mode;
  GetTextState(&font, &size, &style, &mode);
  SetTextFont(1);
  SetTextSize(9);
  SetTextStyle(0);
  // Stays locked while `s` points into the block, because the calls made during drawing could
  // otherwise move it.
  LockBlock(state);
  TimeState& s = *static_cast<TimeState*>(BlockData(state));
  switch (message) {
    case kMenuDraw:
      if (menuRect) Draw(s, *menuRect);
      break;
    case kMenuChoose:
      if (menuRect) Choose(s, *menuRect, hitPoint, item);
      break;
    case kMenuSize: {
      uint8_t* record = static_cast<uint8_t*>(BlockData(menu));
      // Width at offset 2 and height at offset 4 of the menu's record, two bytes each.
      std::memcpy(record + 2, &kWidth, 2);
      std::memcpy(record + 4, &kHeight, 2);
      break;
    }
    case kMenuPopUpPlace:
      if (menuRect) {
        // The left comes in the point's vertical field, the top in its horizontal one.
        int16_t left = hitPoint.v, top = hitPoint.h;
        *menuRect = ShortRect{int16_t(top + 5), int16_t(left + 5), int16_t(top + 5 + kHeight),
                              int16_t(left + 5 + kWidth)};
        // Passes the point without the 5-pixel offset, so the screen is chosen by where the pop-up
        // was asked for.
        KeepTimePopupOnScreen(menuRect, ShortPoint{top, left});
      }
      break;
    default: break;
  }
  UnlockBlock(state);
  SetTextFont(font);
  SetTextSize(size);
  SetTextStyle(style);
}
