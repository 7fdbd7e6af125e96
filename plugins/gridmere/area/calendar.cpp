/*
 * Runs a date picker inside a pop-up menu and hands back the date that was highlighted at release.
 * ChooseDate builds a state block, a menu and a stub that links the two; the menu layer then calls
 * DateMenuProc to size, place, draw and track. Drawing has to come before tracking, because it
 * stores the column, grid and day rectangles that Choose tests the mouse against. Highlights are
 * made by inverting pixels, so the state and the screen must change together. The date arithmetic
 * and the screen placement use none of that state.
 */
#include "area/calendar.h"

#include <algorithm>
#include <cstring>

#include "area/records.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace gridmere {

namespace {

constexpr int16_t kCalendarWidth = 250;
constexpr int16_t kCalendarHeight = 144;
constexpr int16_t kBand = 12;      // a year or month row
constexpr int16_t kDayRow = 18;    // a row of the day grid
constexpr int16_t kScrollFirstYearMin = kCalendarFirstYear;
constexpr int16_t kScrollFirstYearMax = kCalendarLastYear - 9;
constexpr uint32_t kScrollTicks = 5;   // a held arrow scrolls once per 6 ticks at most

// The state block that a calendar menu's definition stub holds; 0 for any other menu.
BlockHandle StateOfMenu(MenuHandle menu) {
  // Fourteen bytes cover the definition handle at offset 6 here, and below they cover the stub,
  // whose state handle ends at byte 14.
  if (!menu || !IsValidBlock(menu) || GetRelocatableBlockSize(menu) < 14) return 0;
  uint32_t stub;
  std::memcpy(&stub, static_cast<const uint8_t*>(BlockData(menu)) + 6, 4);
  if (!stub || !IsValidBlock(stub) || GetRelocatableBlockSize(stub) < 14) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(stub));
  uint16_t mark;
  uint32_t number, state;
  std::memcpy(&mark, p, 2);
  std::memcpy(&number, p + 2, 4);
  std::memcpy(&state, p + 10, 4);
  // The state handle is believed only behind the right mark and DateMenuProc's own number. This
  // relies on RegisterMenuDefinition returning the same number each time for one procedure, since
  // ChooseDate stored the result of an earlier call.
  if (mark != 0x4EF9 || number != RegisterMenuDefinition(&DateMenuProc)) return 0;
  if (!state || !IsValidBlock(state) ||
      GetRelocatableBlockSize(state) < int32_t(sizeof(CalendarState)))
    return 0;
  return state;
}

// A name of the long-date names block (16-byte Pascal strings), cut to 15 characters; empty
// when the block does not hold it.
void DateName(BlockHandle names, int32_t offset, uint8_t* out) {
  out[0] = 0;
  // A names block that is gone or too short is replaced by a newly fetched one; if that fails too,
  // out stays empty.
  if (!names || !IsValidBlock(names) || GetRelocatableBlockSize(names) < offset + 16) {
    names = GetInternationalResource(1);
    if (!names || GetRelocatableBlockSize(names) < offset + 16) return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(names)) + offset;
  int n = std::min<int>(p[0], 15);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, p + 1, size_t(n));
}
void MonthName(BlockHandle names, int16_t month, uint8_t* out) {
  // Seven weekday names of 16 bytes fill the first 112 bytes, so January is at 112 and December at
  // 112 + 16 * 11 = 288.
  DateName(names, 112 + 16 * (month - 1), out);
}
void WeekdayName(BlockHandle names, int16_t weekday, uint8_t* out) {   // 1 Sunday
  DateName(names, 16 * (weekday - 1), out);
}

// Baseline of text centred vertically in a row: the row shrunk by half the difference between
// its height and the text's.
int16_t Baseline(const ShortRect& row) {
  FontMetrics fm;
  GetCurrentFontMetrics(&fm);
  int16_t text = int16_t(fm.ascent + fm.descent);
  // With ascent 9 and descent 2, an 18-pixel row gives (18 - 11) / 2 = 3 and a baseline 12 below
  // its top.
  return int16_t(row.top + (row.bottom - row.top - text) / 2 + fm.ascent);
}

void DrawLeft(const uint8_t* s, const ShortRect& row) {
  MovePenTo(int16_t(row.left + 5), Baseline(row));
  DrawPascalString(s);
}

void DrawCentred(const uint8_t* s, const ShortRect& cell) {
  int16_t w = PascalStringWidth(s);
  MovePenTo(int16_t((cell.left + cell.right - w) / 2), Baseline(cell));
  DrawPascalString(s);
}

ShortRect Band(const ShortRect& column, int16_t band) {   // band from 1
  return ShortRect{int16_t(column.top + kBand * (band - 1)), column.left,
                   int16_t(column.top + kBand * band), column.right};
}

// The first visible year sits in band 2, under the arrow. A chosen year that has scrolled away
// gives a band outside 2..11, which InvertYearBand ignores.
int16_t YearBand(const CalendarState& s) { return int16_t(s.year - s.firstYear + 2); }

void InvertYearBand(const CalendarState& s, int16_t band) {
  if (band < 2 || band > 11) return;
  ShortRect r = Band(s.yearColumn, band);
  InvertRectArea(&r);
}

void DrawYear(const CalendarState& s, int16_t band, int16_t year) {
  ShortRect r = Band(s.yearColumn, band);
  // Erasing gives the inversion below a known start, so the chosen year regains its highlight when
  // it scrolls back into view.
  EraseRectArea(&r);
  uint8_t text[16];
  NumberToDecimalString(year, text);
  DrawLeft(text, r);
  if (year == s.year) InvertRectArea(&r);
}

void PaintTriangle(int16_t left, int16_t baseV, int16_t apexV) {
  ShortPoint points[4] = {{baseV, int16_t(left + 12)}, {baseV, int16_t(left + 24)},
                          {apexV, int16_t(left + 18)}, {baseV, int16_t(left + 12)}};
  PolygonHandle poly = NewPolygon(points, 4);
  if (!poly) return;
  PaintPolygon(poly);
  FreePolygon(poly);
}

ShortRect DateLine(const CalendarState& s, const ShortRect& m) {
  return ShortRect{int16_t(m.top + 2), s.dayGrid.left, int16_t(m.top + 18), s.dayGrid.right};
}

void DrawDateLine(const CalendarState& s, const ShortRect& m) {
  ShortRect strip = DateLine(s, m);
  EraseRectArea(&strip);
  // In January 1904 with day 0 the result is negative, and the strip stays blank.
  int64_t seconds = CalendarSeconds(s.year, s.month, s.day, GetCurrentSeconds() % 86400);
  // A date the platform's seconds cannot hold shows no text rather than a wrapped one.
  if (seconds < 0 || seconds > int64_t(UINT32_MAX)) return;
  uint8_t text[256];
  FormatDateText(uint32_t(seconds), 2, text);
  DrawCentred(text, strip);
}

ShortRect DayCell(const ShortRect& grid, int32_t k) {
  // Whole division can leave up to six pixels at the right that belong to no day. Cells 0 to 6
  // hold the initials, and 7 starts the first week.
  int16_t w = int16_t((grid.right - grid.left) / 7);
  int16_t top = int16_t(grid.top + kDayRow * (k / 7));
  int16_t left = int16_t(grid.left + w * (k % 7));
  return ShortRect{top, left, int16_t(top + kDayRow), int16_t(left + w)};
}

int16_t WeekdayOfFirst(int16_t month, int16_t year) {
  ClockRecord r{year, month, 1, 0, 0, 0, 0};
  ClockRecord out{};
  SecondsToDateRecord(DateRecordToSeconds(&r), &out);
  // Falling back to Sunday keeps the cell index in DrawDayGrid within the grid when the conversion
  // gives no usable weekday.
  return out.dayOfWeek >= 1 && out.dayOfWeek <= 7 ? out.dayOfWeek : int16_t(1);
}

void DrawDayGrid(CalendarState& s, const ShortRect& m) {
  s.daysInMonth = DaysInMonth(s.month, s.year);
  EraseRectArea(&s.dayGrid);
  for (int16_t c = 0; c < 7; ++c) {
    uint8_t name[16], initial[2] = {0, 0};
    WeekdayName(s.dateNames, int16_t(c + 1), name);
    if (name[0]) initial[0] = 1, initial[1] = name[1];
    DrawCentred(initial, DayCell(s.dayGrid, c));
  }
  int16_t weekday = WeekdayOfFirst(s.month, s.year);
  for (int16_t d = 1; d <= 31; ++d) {
    if (d > s.daysInMonth) {
      // An empty rectangle cannot be hit, so a day this month lacks does not answer at the place
      // it had in a longer month.
      s.dayCells[d - 1] = ShortRect{0, 0, 0, 0};
      continue;
    }
    // When the first is a Sunday (1), day 1 gets cell 7, the start of the row below the initials.
    // The farthest case, a first on Saturday and day 31, gets 7 + 31 + 5 = 43, still in the last
    // of the seven rows.
    s.dayCells[d - 1] = DayCell(s.dayGrid, weekday + d + 5);
    uint8_t text[16];
    NumberToDecimalString(d, text);
    DrawCentred(text, s.dayCells[d - 1]);
  }
  // The cut stays in the state: day 31 of January becomes 28 or 29 in February and is not restored
  // on going back to January.
  if (s.day > s.daysInMonth) s.day = s.daysInMonth;
  if (s.day > 0) InvertRectArea(&s.dayCells[s.day - 1]);
  DrawDateLine(s, m);
}

void DrawCalendar(CalendarState& s, const ShortRect& m) {
  // The literal is split so that the hex escape ends at the length byte and does not swallow the
  // first 8.
  static const uint8_t kWidest[] = "\x04" "8888";
  s.yearColumn = ShortRect{m.top, int16_t(m.right - PascalStringWidth(kWidest) - 10), m.bottom,
                           m.right};
  // Normally the chosen year lands in band 6 with four years above it. Near the ends the window
  // stops: 1906 shows 1904 to 1913, and 2037 shows 2030 to 2039.
  s.firstYear = s.year <= kCalendarFirstYear + 3   ? kScrollFirstYearMin
                : s.year >= kCalendarLastYear - 4 ? kScrollFirstYearMax
                                                   : int16_t(s.year - 4);
  EraseRectArea(&s.yearColumn);
  for (int16_t b = 2; b <= 11; ++b) DrawYear(s, b, int16_t(s.firstYear + b - 2));
  ShortRect up = Band(s.yearColumn, 1), down = Band(s.yearColumn, 12);
  EraseRectArea(&up);
  EraseRectArea(&down);
  int16_t left = s.yearColumn.left;
  PaintTriangle(left, int16_t(s.yearColumn.top + 11), int16_t(s.yearColumn.top + 5));
  PaintTriangle(left, int16_t(s.yearColumn.bottom - 10), int16_t(s.yearColumn.bottom - 4));

  int16_t widest = 0;
  for (int16_t j = 1; j <= 12; ++j) {
    uint8_t name[16];
    MonthName(s.dateNames, j, name);
    widest = std::max(widest, PascalStringWidth(name));
  }
  // The layout runs from right to left: year column, then months as wide as the longest name, then
  // the day grid in what is left. The widths depend on the font that CalendarFont has set.
  s.monthColumn = ShortRect{m.top, int16_t(s.yearColumn.left - widest - 10), m.bottom,
                            s.yearColumn.left};
  EraseRectArea(&s.monthColumn);
  for (int16_t j = 1; j <= 12; ++j) {
    uint8_t name[16];
    MonthName(s.dateNames, j, name);
    DrawLeft(name, Band(s.monthColumn, j));
  }
  ShortRect monthRow = Band(s.monthColumn, s.month);
  InvertRectArea(&monthRow);
  s.dayGrid = ShortRect{int16_t(m.top + 18), m.left, m.bottom, s.monthColumn.left};
  DrawDayGrid(s, m);
}

void ScrollYears(CalendarState& s, int16_t direction) {   // -1 earlier years, 1 later ones
  uint32_t now = CurrentTicks();
  // Unsigned subtraction keeps the wait right when the tick counter wraps.
  if (now - s.lastScrollTicks <= kScrollTicks) return;
  if (direction < 0 && s.firstYear <= kScrollFirstYearMin) return;
  if (direction > 0 && s.firstYear >= kScrollFirstYearMax) return;
  ShortRect years{int16_t(s.yearColumn.top + kBand), s.yearColumn.left,
                  int16_t(s.yearColumn.top + 11 * kBand), s.yearColumn.right};
  // The ten year bands move as pixels, highlight included, which leaves one band to draw: the top
  // one for earlier years, the bottom one for later.
  ScrollRect(&years, 0, int16_t(direction < 0 ? kBand : -kBand), 0);
  s.firstYear = int16_t(s.firstYear + direction);
  if (direction < 0) DrawYear(s, 2, s.firstYear);
  else DrawYear(s, 11, int16_t(s.firstYear + 9));
  s.lastScrollTicks = now;
}

void Choose(CalendarState& s, const ShortRect& m, ShortPoint p) {
  if (PointInRect(p, &s.yearColumn)) {
    // Adding a band before dividing starts the count at 1: offsets 0 to 11 give band 1, 12 to 23
    // give band 2.
    int16_t band = int16_t((p.v - s.yearColumn.top + kBand) / kBand);
    if (band >= 2 && band <= 11) {
      if (band != YearBand(s)) {
        // The old highlight must go before the year changes, because YearBand reads the year from
        // the state.
        InvertYearBand(s, YearBand(s));
        s.year = int16_t(s.firstYear + band - 2);
        InvertYearBand(s, band);
        DrawDayGrid(s, m);
      }
    } else if (band == 1) {
      ScrollYears(s, -1);
    } else if (band == 12) {
      ScrollYears(s, 1);
    }
  } else if (PointInRect(p, &s.monthColumn)) {
    int16_t row = int16_t((p.v - s.monthColumn.top + kBand) / kBand);
    if (row >= 1 && row <= 12 && row != s.month) {
      ShortRect old = Band(s.monthColumn, s.month);
      InvertRectArea(&old);
      s.month = row;
      ShortRect now = Band(s.monthColumn, row);
      InvertRectArea(&now);
      DrawDayGrid(s, m);
    }
  } else if (PointInRect(p, &s.dayGrid)) {
    // A point on the initials or on a blank cell matches no day, so the earlier choice stays.
    for (int16_t d = 1; d <= s.daysInMonth && d <= 31; ++d) {
      if (!PointInRect(p, &s.dayCells[d - 1])) continue;
      if (d != s.day) {
        if (s.day >= 1 && s.day <= 31) InvertRectArea(&s.dayCells[s.day - 1]);
        InvertRectArea(&s.dayCells[d - 1]);
        s.day = d;
        DrawDateLine(s, m);
      }
      break;
    }
  }
}

// The port's text settings for the call, given back after it.
struct CalendarFont {
  // GetTextState reports mode along with the others; it is not set back because the constructor
  // leaves it alone.
  int16_t font, size, style, mode;
  CalendarFont() {
    GetTextState(&font, &size, &style, &mode);
    SetTextFont(1);
    SetTextSize(9);
    SetTextStyle(0);
  }
  ~CalendarFont() {
    SetTextFont(font);
    SetTextSize(size);
    SetTextStyle(style);
  }
};

}  // namespace

int16_t DaysInMonth(int16_t month, int16_t year) {
  static const int16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  // A century year needs to divide by 400: 2000 has a 29 February, 1900 has not.
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? int16_t(29) : kDays[month - 1];
}

int64_t CalendarSeconds(int32_t year, int32_t month, int32_t day, int64_t secondsOfDay) {
  // Days from 1904-01-01 by the civil calendar, months outside 1..12 carried into the year.
  int64_t y = year, m = month;
  // Month 14 becomes February of the next year and month 0 December of the year before. Negative
  // months have their own formula because C++ division rounds toward zero.
  y += (m - 1) >= 0 ? (m - 1) / 12 : -((12 - m) / 12);
  m = ((m - 1) % 12 + 12) % 12 + 1;
  // Years are counted from March, so a leap day falls at the very end and the day formula below
  // needs no leap test.
  int64_t yy = m <= 2 ? y - 1 : y;
  int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  int64_t yoe = yy - era * 400;
  // Days since 1 March: that day gives 0, and 1 April gives (153 + 2) / 5 = 31. Day 0 needs no
  // special case, as it lands one day earlier.
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = era * 146097 + doe - 719468;   // from 1970-01-01
  days += 24107;                                // 1904-01-01 to 1970-01-01
  return days * 86400 + secondsOfDay;
}

void KeepPopupOnScreen(ShortRect* r, ShortPoint p) {
  if (!r) return;
  ShortRect screen{0, 0, 0, 0};
  bool found = false;
  if (!gGlobals || gGlobals->colourAvailable) {
    int guard = 0;
    for (GraphicsDevice d = FirstGraphicsDevice(); d && guard < 256; d = NextGraphicsDevice(d), ++guard) {
      ShortRect b;
      if (GetDeviceBounds(d, &b) == kNoErr && PointInRect(p, &b)) {
        screen = b;
        found = true;
        break;
      }
    }
  } else {
    screen = gGlobals->screenRect;
    found = PointInRect(p, &screen);
  }
  if (!found) return;
  // A rectangle that fits is left alone even when it is closer than 5 pixels to an edge; the
  // margin matters once some side sticks out.
  if (r->top >= screen.top && r->left >= screen.left && r->bottom <= screen.bottom &&
      r->right <= screen.right)
    return;
  int16_t height = int16_t(r->bottom - r->top), width = int16_t(r->right - r->left);
  if (r->bottom > screen.bottom - 5) {
    r->bottom = int16_t(screen.bottom - 5);
    r->top = int16_t(r->bottom - height);
  } else if (r->top < screen.top + 5) {
    r->top = int16_t(screen.top + 5);
    r->bottom = int16_t(r->top + height);
  }
  // DateMenuProc places the pop-up 5 pixels right of the point, so a shift of width + 10 puts its
  // right edge 5 pixels left of it. For a point at 500, 505..755 becomes 245..495.
  if (r->right > screen.right) {
    r->left = int16_t(r->left - width - 10);
    r->right = int16_t(r->right - width - 10);
  }
}

BlockHandle NewCalendarState() {
  // The zeroed rectangles are empty, so no mouse position hits anything until DrawCalendar has
  // filled them.
  BlockHandle h = AllocZeroedRelocatableBlock(int32_t(sizeof(CalendarState)));
  if (!h) return 0;
  ClockRecord today{};
  SecondsToDateRecord(GetCurrentSeconds(), &today);
  CalendarState* s = static_cast<CalendarState*>(BlockData(h));
  s->day = today.day;
  s->month = today.month;
  s->year = today.year;
  s->dateNames = GetInternationalResource(1);
  s->lastScrollTicks = CurrentTicks();
  return h;
}

void PresetCalendarDate(BlockHandle state, int16_t day, int16_t month, int16_t year) {
  if (!state || !IsValidBlock(state)) return;
  // One bad field rejects the whole preset and the earlier date stays. Day 31 of a shorter month
  // passes here and is cut when the grid is drawn.
  if (year < kCalendarFirstYear || year > kCalendarLastYear || month < 1 || month > 12 ||
      day < 0 || day > 31)
    return;
  CalendarState* s = static_cast<CalendarState*>(BlockData(state));
  s->day = day;
  s->month = month;
  s->year = year;
}

DateValue ChosenCalendarDate(BlockHandle state) {
  if (!state || !IsValidBlock(state)) return DateValue{0, 0, 0};
  const CalendarState* s = static_cast<const CalendarState*>(BlockData(state));
  return DateValue{s->day, s->month, s->year};
}

void FreeCalendarState(BlockHandle state) {
  if (state && IsValidBlock(state)) FreeRelocatableBlock(state);
}

void DateMenuProc(int16_t message, MenuHandle menu, ShortRect* menuRect, ShortPoint hitPoint,
                  int16_t* item) {
  CalendarFont font;
  if (message == kMenuSize) {
    if (!menu || !IsValidBlock(menu) || GetRelocatableBlockSize(menu) < 14) return;
    uint8_t* p = static_cast<uint8_t*>(BlockData(menu));
    std::memcpy(p + 2, &kCalendarWidth, 2);
    std::memcpy(p + 4, &kCalendarHeight, 2);
    return;
  }
  if (!menuRect) return;
  if (message == kMenuPopUpPlace) {
    // The layer hands the left over in the point's vertical field and the top in the other.
    int16_t left = hitPoint.v, top = hitPoint.h;
    menuRect->left = int16_t(left + 5);
    menuRect->top = int16_t(top + 5);
    menuRect->right = int16_t(menuRect->left + kCalendarWidth);
    menuRect->bottom = int16_t(menuRect->top + kCalendarHeight);
    // The point is rebuilt with the vertical part first, the order in which PointInRect compares
    // it with the screen.
    KeepPopupOnScreen(menuRect, ShortPoint{top, left});
    return;
  }
  BlockHandle state = StateOfMenu(menu);
  if (!state) return;
  // s points into a relocatable block, so the lock must last through the drawing calls.
  BlockLock lock(state);
  CalendarState& s = *lock.as<CalendarState>();
  ShortRect m = *menuRect;
  if (message == kMenuDraw) {
    DrawCalendar(s, m);
  } else if (message == kMenuChoose) {
    Choose(s, m, hitPoint);
    // Item 1 is reported anywhere inside the rectangle, arrows and initials included, so a release
    // there accepts the date highlighted at that moment.
    if (item) *item = PointInRect(hitPoint, &m) ? 1 : 0;
  }
}

bool ChooseDate(ShortPoint where, const DateValue* preset, DateValue* chosen) {
  BlockHandle state = NewCalendarState();
  if (!state) return false;
  if (preset) PresetCalendarDate(state, preset->day, preset->month, preset->year);
  static const uint8_t kNoTitle[1] = {0};
  MenuHandle menu = NewEmptyMenu(kCellPopupMenuId, kNoTitle);
  BlockHandle stub = menu ? NewMenuDefinitionStub(RegisterMenuDefinition(&DateMenuProc), state) : 0;
  if (!menu || !stub) {
    if (menu) FreeMenu(menu);
    FreeCalendarState(state);
    return false;
  }
  // StateOfMenu looks for the stub at this offset, so it must be stored before the menu pops up.
  std::memcpy(static_cast<uint8_t*>(BlockData(menu)) + 6, &stub, 4);
  InstallMenu(menu, kInstallHierarchical);
  int32_t choice = PopUpMenuChoose(menu, where.v, where.h, 0, kNoTitle, 0);
  FreeMenu(menu);
  // The high half of the result is the menu id and the low half the item; both must match for the
  // choice to count.
  bool ok = (choice & 0xFFFF) == 1 && int16_t(uint32_t(choice) >> 16) == kCellPopupMenuId;
  // The date is read before the state is freed, and a cancelled choice leaves chosen as it was.
  if (ok && chosen) *chosen = ChosenCalendarDate(state);
  FreeRelocatableBlock(stub);
  FreeCalendarState(state);
  return ok;
}

}  // namespace gridmere
