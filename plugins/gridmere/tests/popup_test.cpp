// Cell pop-ups: command 60 through the host, value lists and menu sets chosen from with the
// scripted mouse, the calendar (its days, months, years, scroll limits and placement), the
// arrow in pop-up cells, and small reference images of the open calendar and a value list.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "area/calendar.h"
#include "area/popup.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/menus.h"
#include "host/mantlet/resources.h"
#include "list_host.h"
#include "plugins/gridmere/tests/grid_fixture.h"
#include "runtime/ostra/host.h"

namespace {

using gridmere::ValueList;

std::string Str(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A press that rests on each point for its ticks and is released on the last one.
struct Stop {
  ShortPoint where;
  uint32_t ticks;
};
void ScriptPress(const std::vector<Stop>& stops) {
  std::vector<MouseScriptStep> steps;
  for (const Stop& s : stops) steps.push_back(MouseScriptStep{s.ticks, s.where, 1, 0, 0});
  steps.push_back(MouseScriptStep{1, stops.back().where, 0, 0, 0});
  ScriptMousePath(steps.data(), int32_t(steps.size()));
}

// The calendar's geometry as it draws it, for a calendar whose rectangle is m.
struct CalendarGeometry {
  ShortRect m, years, months, grid;
  explicit CalendarGeometry(const ShortRect& r) : m(r) {
    DrawingPort previous = GetCurrentDrawingPort();
    DrawingPort scratch = OpenColorDrawingPort();
    SetTextFont(1);
    SetTextSize(9);
    SetTextStyle(0);
    int16_t digits = PascalStringWidth(reinterpret_cast<const uint8_t*>("\x04" "8888"));
    BlockHandle names = GetInternationalResource(1);
    int16_t widest = 0;
    for (int j = 0; j < 12; ++j)
      widest = std::max(widest, PascalStringWidth(static_cast<const uint8_t*>(BlockData(names)) + 112 + 16 * j));
    CloseColorDrawingPort(scratch);
    if (previous) SetCurrentDrawingPort(previous);
    years = ShortRect{m.top, int16_t(m.right - digits - 10), m.bottom, m.right};
    months = ShortRect{m.top, int16_t(years.left - widest - 10), m.bottom, years.left};
    grid = ShortRect{int16_t(m.top + 18), m.left, m.bottom, months.left};
  }
  static ShortRect At(ShortPoint click) {
    return ShortRect{int16_t(click.v + 5), int16_t(click.h + 5), int16_t(click.v + 149),
                     int16_t(click.h + 255)};
  }
  ShortPoint YearBand(int band) const {
    return ShortPoint{int16_t(years.top + 12 * (band - 1) + 6), int16_t(years.left + 8)};
  }
  ShortPoint Month(int month) const {
    return ShortPoint{int16_t(months.top + 12 * (month - 1) + 6), int16_t(months.left + 6)};
  }
  ShortPoint Day(int year, int month, int day) const {
    ClockRecord first{int16_t(year), int16_t(month), 1, 0, 0, 0, 0}, out{};
    SecondsToDateRecord(DateRecordToSeconds(&first), &out);
    int k = out.dayOfWeek + day + 5;
    int w = (grid.right - grid.left) / 7;
    return ShortPoint{int16_t(grid.top + 18 * (k / 7) + 9), int16_t(grid.left + w * (k % 7) + w / 2)};
  }
  ShortPoint DateLine() const { return ShortPoint{int16_t(m.top + 8), int16_t(m.left + 20)}; }
  ShortPoint Outside() const { return ShortPoint{int16_t(m.bottom + 30), int16_t(m.left + 20)}; }
};

class PopupTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    ClockRecord today{2026, 12, 27, 10, 30, 0, 0};
    SetVirtualSeconds(DateRecordToSeconds(&today));
  }
  void TearDown() override {
    SetScriptExhaustedCancels(false);
    SetScriptExhaustedHandler(nullptr);
    GridTest::TearDown();
  }

  // The plug-in's records worked on by the pop-up code of this test, as a command of the
  // plug-in would: the globals and the area current and locked, the services and resources of
  // the host at hand.
  class InPlugin {
   public:
    explicit InPlugin(PopupTest& t) : t_(t) {
      SetListHostEntry(&ostra::OstraHostService);
      SetListMapName(reinterpret_cast<const uint8_t*>("\x0DGridmere\xAA map"));
      if (ostra::Plugin* p = t.host().Plugin("Gridmere"); p && p->resourceFile)
        SelectResourceFile(p->resourceFile);
      globals_ = BlockHandle(t.Number("Gridmere.Globals"));
      LockBlock(globals_);
      gridmere::gGlobals = static_cast<gridmere::ListPluginGlobals*>(BlockData(globals_));
      area_ = t.Handle();
      gridmere::AddLiveArea(area_);
      LockBlock(area_);
      gridmere::SetCurrentArea(area_);
      columns_ = gridmere::gArea->columns;
      if (columns_) LockBlock(columns_);
    }
    ~InPlugin() {
      if (columns_ && IsValidBlock(columns_)) UnlockBlock(columns_);
      if (IsValidBlock(area_)) UnlockBlock(area_);
      gridmere::RemoveLiveArea(area_);
      gridmere::SetCurrentArea(0);
      gridmere::gGlobals = nullptr;
      UnlockBlock(globals_);
    }

   private:
    PopupTest& t_;
    BlockHandle globals_ = 0, area_ = 0, columns_ = 0;
  };

  // The pop-up of a column (from 1) shown at a local point, the editor holding `current`.
  bool Show(int column, ShortPoint local, const std::string& current, std::string* chosen) {
    InPlugin scope(*this);
    return gridmere::ShowCellPopup(column - 1, local, current, chosen);
  }
  // The global top left of a standard menu popped up at global p with `item` under it.
  static ShortPoint ItemPoint(ShortPoint p, int under, int item) {
    int top = p.v - (under > 0 ? (under - 1) * kMenuItemHeight : 0);
    return ShortPoint{int16_t(top + (item - 1) * kMenuItemHeight + 8), int16_t(p.h + 12)};
  }
  std::string ReferencePath(const std::string& name) {
    return testkit::SourcePath("plugins/gridmere/tests/data/" + name);
  }
};

// --- command 60 ---------------------------------------------------------------------------------

TEST_F(PopupTest, CommandBindsColumnsToTheirPopUps) {
  host().SetTextArray("names", {"a", "b", "c"});
  host().SetLongintArray("counts", {1, 2, 3});
  host().SetBooleanArray("flags", {true, false, true});
  host().SetRealArray("sizes", {1.5, 2.5, 3.5});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 4; names; counts; flags; sizes)"), 0);
  host().SetTextArray("choices", {"x", "y"});
  host().SetIntegerArray("small", {1, 2, 3, 4});
  host().SetLongintArray("big", {10, 20, 30, 40, 50});
  host().SetRealArray("reals", {0.5, 0.25});
  host().SetTextArray("nothing", {});
  BlockHandle set = AllocZeroedRelocatableBlock(200);
  uint32_t signature = FourCC("MSft");
  std::memcpy(BlockData(set), &signature, 4);
  BlockHandle other = AllocZeroedRelocatableBlock(200);
  host().SetLongint("set", int32_t(set));
  host().SetLongint("other", int32_t(other));
  const auto names = [&](const char* n) { return host().Array(n)->data; };
  struct Case {
    const char* call;
    int column;                 // from 1
    int mode;
    BlockHandle data;
    int32_t type, count;
    BlockHandle menuSet;
  } cases[] = {
      {"Gridmere.SetCellPopup(area; 1; 2; choices; 0)", 1, 2, names("choices"), 18, 2, 0},
      {"Gridmere.SetCellPopup(area; 2; 3; big; 0)", 2, 3, names("big"), 16, 5, 0},
      // Another type, or an empty array, clears the list.
      {"Gridmere.SetCellPopup(area; 2; 2; small; 0)", 2, 2, 0, 5, 0, 0},
      {"Gridmere.SetCellPopup(area; 1; 2; nothing; 0)", 1, 2, 0, 5, 0, 0},
      // Reals of the host are the columns' own.
      {"Gridmere.SetCellPopup(area; 4; 2; reals; 0)", 4, 2, names("reals"), 114, 2, 0},
      // A menu set replaces the list; a block without the signature is no menu set.
      {"Gridmere.SetCellPopup(area; 1; 2; choices; set)", 1, 2, 0, 5, 0, set},
      {"Gridmere.SetCellPopup(area; 1; 2; choices; other)", 1, 2, 0, 5, 0, 0},
      // Modes without a pop-up clear the list and keep the menu set.
      {"Gridmere.SetCellPopup(area; 1; 2; choices; set)\nGridmere.SetCellPopup(area; 1; 1; choices; 0)",
       1, 1, 0, 5, 0, set},
      // Boolean columns edit without a pop-up, their menu set left alone.
      {"Gridmere.SetCellPopup(area; 3; 2; choices; set)", 3, 1, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    Run(c.call);
    const auto& col = Column(c.column - 1);
    EXPECT_EQ(col.entryMode, c.mode) << c.call;
    EXPECT_EQ(col.popupListData, c.data) << c.call;
    EXPECT_EQ(col.popupListType, c.type) << c.call;
    EXPECT_EQ(col.popupListCount, c.count) << c.call;
    EXPECT_EQ(col.popupMenuSet, c.menuSet) << c.call;
  }
  // Column 0 or less is every column.
  Run("Gridmere.SetCellPopup(area; 0; 0; choices; 0)");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Column(i).entryMode, 0) << i;
  FreeRelocatableBlock(set);
  FreeRelocatableBlock(other);
}

// --- the calendar -------------------------------------------------------------------------------

TEST(Calendar, DaysAndSeconds) {
  struct Days { int month, year, days; } days[] = {
      {2, 2000, 29}, {2, 1900, 28}, {2, 2100, 28}, {2, 2024, 29}, {2, 2023, 28},
      {1, 2023, 31}, {4, 2023, 30}, {6, 2023, 30}, {9, 2023, 30}, {11, 2023, 30}, {12, 2023, 31}};
  for (const Days& d : days)
    EXPECT_EQ(gridmere::DaysInMonth(int16_t(d.month), int16_t(d.year)), d.days) << d.month << "/" << d.year;
  struct Seconds { int year, month, day; int64_t seconds; } seconds[] = {
      {1904, 1, 1, 0},
      {1904, 1, 0, -86400},             // day 0 is the last day of the month before
      {1904, 3, 1, 60 * 86400},
      {2040, 2, 6, int64_t(49710) * 86400},   // the last day the platform's seconds reach
      {2039, 13, 1, gridmere::CalendarSeconds(2040, 1, 1, 0)},
  };
  for (const Seconds& s : seconds)
    EXPECT_EQ(gridmere::CalendarSeconds(s.year, s.month, s.day, 0), s.seconds) << s.year << "-" << s.month << "-" << s.day;
  // The platform's seconds agree wherever they reach.
  ClockRecord r{2026, 12, 27, 0, 0, 0, 0};
  EXPECT_EQ(gridmere::CalendarSeconds(2026, 12, 27, 0), int64_t(DateRecordToSeconds(&r)));
}

// Placement: 5 pixels below and right of the point, kept on the screen, opened to the left of
// the point at the right edge.
TEST_F(PopupTest, CalendarPlacementKeepsItOnTheScreen) {
  ShortRect screen{0, 0, 768, 1024};
  struct Case { ShortPoint where; ShortRect placed; } cases[] = {
      {{100, 200}, {105, 205, 249, 455}},
      {{700, 200}, {619, 205, 763, 455}},     // up from the bottom
      {{100, 900}, {105, 645, 249, 895}},     // left of the point
      {{700, 900}, {619, 645, 763, 895}},
      {{-40, 200}, {-35, 205, 109, 455}},     // off every screen: left as it is
  };
  GetDeviceBounds(MainGraphicsDevice(), &screen);
  ASSERT_EQ(screen.right, 1024);
  for (const Case& c : cases) {
    ShortRect r{0, 0, 0, 0};
    int16_t item = 0;
    // The layer passes the left in the point's vertical field and the top in the other.
    gridmere::DateMenuProc(kMenuPopUpPlace, 0, &r, ShortPoint{c.where.h, c.where.v}, &item);
    EXPECT_TRUE(RectsEqual(&r, &c.placed))
        << c.where.v << "," << c.where.h << ": " << r.top << " " << r.left << " " << r.bottom << " " << r.right;
  }
}

// Choosing with the mouse: days, months (a day past the month's end follows it), years, the
// scroll arrows and their limits, a preset outside the years, and a release outside.
TEST_F(PopupTest, CalendarChoosesByTheMouse) {
  ShortPoint click{120, 300};
  CalendarGeometry g(CalendarGeometry::At(click));
  enum Kind { kDay, kMonth, kYearBand, kUp, kDown, kLine, kOut };
  struct Target { Kind kind; int a, b, c; uint32_t ticks; };
  struct Case {
    const char* name;
    DateValue preset;
    std::vector<Target> path;
    bool chosen;
    DateValue date;
  } cases[] = {
      {"a day", {15, 1, 2024}, {{kDay, 2024, 1, 20, 2}}, true, {20, 1, 2024}},
      {"leap February", {31, 1, 2024}, {{kMonth, 2, 0, 0, 2}}, true, {29, 2, 2024}},
      {"plain February", {31, 1, 2023}, {{kMonth, 2, 0, 0, 2}}, true, {28, 2, 2023}},
      {"2000 is a leap year", {31, 1, 2000}, {{kMonth, 2, 0, 0, 2}}, true, {29, 2, 2000}},
      {"a year band", {10, 6, 2024}, {{kYearBand, 2, 0, 0, 2}}, true, {10, 6, 2020}},
      {"a year, then a day of it", {1, 3, 2024}, {{kYearBand, 11, 0, 0, 2}, {kDay, 2029, 3, 9, 2}},
       true, {9, 3, 2029}},
      {"released outside", {15, 1, 2024}, {{kDay, 2024, 1, 20, 2}, {kOut, 0, 0, 0, 2}}, false, {0, 0, 0}},
      {"a preset past the years", {5, 5, 2040}, {{kLine, 0, 0, 0, 2}}, true, {27, 12, 2026}},
      {"a preset before them", {5, 5, 1903}, {{kLine, 0, 0, 0, 2}}, true, {27, 12, 2026}},
      // No day chosen yet: the date line would show the day before the platform's first one.
      {"no day", {0, 1, 1904}, {{kLine, 0, 0, 0, 2}}, true, {0, 1, 1904}},
      {"no day, then one", {0, 1, 1904}, {{kDay, 1904, 1, 1, 2}}, true, {1, 1, 1904}},
      // The first year shown is 1906; the arrow scrolls to 1904 and no further.
      {"scrolled to the first year", {2, 7, 1910}, {{kUp, 0, 0, 0, 200}, {kYearBand, 2, 0, 0, 2}},
       true, {2, 7, 1904}},
      {"scrolled to the last year", {2, 7, 2035}, {{kDown, 0, 0, 0, 200}, {kYearBand, 11, 0, 0, 2}},
       true, {2, 7, 2039}},
  };
  for (const Case& c : cases) {
    std::vector<Stop> stops;
    for (const Target& t : c.path) {
      ShortPoint p;
      switch (t.kind) {
        case kDay: p = g.Day(t.a, t.b, t.c); break;
        case kMonth: p = g.Month(t.a); break;
        case kYearBand: p = g.YearBand(t.a); break;
        case kUp: p = g.YearBand(1); break;
        case kDown: p = g.YearBand(12); break;
        case kLine: p = g.DateLine(); break;
        default: p = g.Outside(); break;
      }
      stops.push_back(Stop{p, t.ticks});
    }
    ScriptPress(stops);
    DateValue chosen{0, 0, 0};
    bool ok = gridmere::ChooseDate(click, &c.preset, &chosen);
    EXPECT_EQ(ok, c.chosen) << c.name;
    if (ok && c.chosen) {
      EXPECT_EQ(chosen.day, c.date.day) << c.name;
      EXPECT_EQ(chosen.month, c.date.month) << c.name;
      EXPECT_EQ(chosen.year, c.date.year) << c.name;
    }
    ResetInputScript();
  }
}

// Near the screen's right edge the calendar opens to the left of the point, and is chosen from
// there.
TEST_F(PopupTest, CalendarNearTheRightEdgeOpensToTheLeft) {
  ShortPoint click{120, 900};
  CalendarGeometry g(ShortRect{125, 645, 269, 895});
  DateValue preset{1, 6, 2025};
  ScriptPress({{g.Day(2025, 6, 17), 2}});
  DateValue chosen{0, 0, 0};
  ASSERT_TRUE(gridmere::ChooseDate(click, &preset, &chosen));
  EXPECT_EQ(chosen.day, 17);
  EXPECT_EQ(chosen.month, 6);
  EXPECT_EQ(chosen.year, 2025);
}

// A held arrow scrolls at most one year per 6 ticks: 30 ticks on it move the first year by 5
// at most.
TEST_F(PopupTest, CalendarScrollsAtMostOneYearPerSixTicks) {
  ShortPoint click{120, 300};
  CalendarGeometry g(CalendarGeometry::At(click));
  DateValue preset{1, 1, 2026};   // first year 2022
  ScriptPress({{g.YearBand(1), 30}, {g.YearBand(2), 2}});
  DateValue chosen{0, 0, 0};
  ASSERT_TRUE(gridmere::ChooseDate(click, &preset, &chosen));
  EXPECT_LT(chosen.year, 2022);
  EXPECT_GE(chosen.year, 2017);
}

// --- value lists ----------------------------------------------------------------------------------

// The list's items under the scripted mouse: the value in the editor is found and lies under the
// point, a chosen item answers its value in a form that reads back, and lists that no longer
// hold an element choose nothing there.
TEST_F(PopupTest, ValueListsAnswerTheChosenValue) {
  host().SetTextArray("names", {"alpha", "beta", "gamma"});
  host().SetLongintArray("counts", {10, 20, 30});
  host().SetRealArray("sizes", {1.5, 2.25, -3});
  host().SetDateArray("days", {{5, 3, 2024}, {25, 12, 2026}, {1, 1, 2000}});
  host().SetStringArray("codes", {"1234", "5678", "9012"}, 11);
  host().SetIntegerArray("small", {7, 8, 9});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 6; names; counts; sizes; days; codes; small)"), 0);
  Run("Gridmere.SetColumnFormat(area; 3; \"##0.0\"; 0; 0; 0; 0)");
  Run("Gridmere.SetColumnFormat(area; 5; \"##-##\"; 0; 0; 0; 0)");
  host().SetTextArray("choices", {"alpha", "beta", "gamma"});
  host().SetLongintArray("nums", {10, 20, 30});
  host().SetRealArray("reals", {1.5, 2.25, -3});
  host().SetStringArray("strings", {"1234", "5678"}, 11);
  host().SetIntegerArray("ints", {7, -8});
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  struct Case {
    const char* setup;
    int column;
    const char* current;
    int under;       // the item the editor's value finds, which opens under the point
    int choose;      // 0: released where it opened; -1: outside
    bool chosen;
    const char* text;
  } cases[] = {
      {"Gridmere.SetCellPopup(area; 1; 2; choices; 0)", 1, "beta", 2, 0, true, "beta"},
      {"", 1, "beta", 2, 3, true, "gamma"},
      {"", 1, "delta", 0, 1, true, "alpha"},
      {"", 1, "beta", 2, -1, false, ""},
      {"Gridmere.SetCellPopup(area; 2; 2; nums; 0)", 2, "2x0", 2, 0, true, "20"},
      {"", 2, "20", 2, 1, true, "10"},
      // Reals come back in a form that reads back, whatever the column shows.
      {"Gridmere.SetCellPopup(area; 3; 3; reals; 0)", 3, "2.25", 2, 3, true, "-3"},
      {"", 3, "1.5", 1, 2, true, "2.25"},
      // Strings show through the column's mask and come back as they are.
      {"Gridmere.SetCellPopup(area; 5; 2; strings; 0)", 5, "5678", 2, 0, true, "5678"},
      {"Gridmere.SetCellPopup(area; 6; 2; ints; 0)", 6, "-8", 2, 0, true, "-8"},
      // An Integer list on a Longint column is no list: its one item cannot be chosen.
      {"Gridmere.SetCellPopup(area; 2; 2; ints; 0)", 2, "20", 0, 1, false, ""},
      // A list whose array shrank shows what is left of it; one made afresh shows nothing.
      {"Gridmere.SetCellPopup(area; 1; 2; choices; 0)\nresize(choices; 1)", 1, "alpha", 1, 3, false, ""},
      {"", 1, "alpha", 1, 1, true, "alpha"},
      {"array choices: text[0]", 1, "alpha", 0, 1, false, ""},
  };
  for (const Case& c : cases) {
    if (*c.setup) Run(c.setup);
    ShortPoint to = c.choose == 0 ? at : c.choose < 0 ? ShortPoint{int16_t(at.v - 40), int16_t(at.h - 40)}
                                                     : ItemPoint(at, c.under, c.choose);
    ScriptPress({{at, 2}, {to, 2}});
    std::string chosen;
    EXPECT_EQ(Show(c.column, local, c.current, &chosen), c.chosen) << c.setup << " / " << c.current;
    if (c.chosen) EXPECT_EQ(chosen, c.text) << c.setup << " / " << c.current;
    ResetInputScript();
  }
}

// Date cells pop up the calendar, preset from the editor's text, and answer the date in the
// host's date format 0.
TEST_F(PopupTest, DateCellsChooseFromTheCalendar) {
  host().SetDateArray("days", {{5, 3, 2024}, {0, 0, 0}});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; days)"), 0);
  Run("Gridmere.SetCellPopup(area; 1; 3; days; 0)");
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  CalendarGeometry g(CalendarGeometry::At(at));
  struct Case { const char* current; ShortPoint release; bool chosen; const char* text; } cases[] = {
      {"3/5/2024", g.DateLine(), true, "03/05/2024"},
      {"3/5/2024", g.Day(2024, 3, 9), true, "03/09/2024"},
      {"March 5, 2024", g.Month(4), true, "04/05/2024"},
      {"", g.DateLine(), true, "12/27/2026"},          // no date: today
      {"2/30/2024", g.DateLine(), true, "12/27/2026"},
      {"3/5/2024", g.Outside(), false, ""},
  };
  for (const Case& c : cases) {
    ScriptPress({{c.release, 2}});
    std::string chosen;
    EXPECT_EQ(Show(1, local, c.current, &chosen), c.chosen) << c.current;
    if (c.chosen) EXPECT_EQ(chosen, c.text) << c.current;
    ResetInputScript();
  }
}

// Time-of-day Longint cells pop up the time grid, preset from the editor's text, and answer the
// time as the cell's editor shows it, with seconds when the area edits times with seconds.
TEST_F(PopupTest, TimeCellsChooseFromTheTimeGrid) {
  host().SetLongintArray("times", {5820, 0});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; times)"), 0);
  Run("Gridmere.SetColumnFormat(area; 1; \"&/2\"; 0; 0; 0; 0)\nGridmere.SetCellPopup(area; 1; 2; times; 0)");
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  const ShortPoint line{int16_t(at.v + 5 + 150), int16_t(at.h + 5 + 45)};   // the time line
  struct Case { int seconds; const char* current; ShortPoint release; bool chosen; const char* text; } cases[] = {
      {0, "1:37", line, true, "01:35"},
      {1, "1:37:50", line, true, "01:35:00"},
      {0, "1:37 PM", line, true, "13:35"},
      {0, "1:37", ShortPoint{int16_t(at.v + 300), at.h}, false, ""},
  };
  for (const Case& c : cases) {
    Run("Gridmere.SetEntryOptions(area; 1; 0; " + std::to_string(c.seconds) + "; 0; 0; \"\")");
    ScriptPress({{c.release, 2}});
    std::string chosen;
    EXPECT_EQ(Show(1, local, c.current, &chosen), c.chosen) << c.current;
    if (c.chosen) EXPECT_EQ(chosen, c.text) << c.current;
    ResetInputScript();
  }
}

// Formatting and finding values in lists of every kind, and lists that no longer hold what
// command 60 recorded.
TEST(ValueLists, FormatAndFind) {
  testkit::TestHost host({"Gridmere"});
  SetListHostEntry(&ostra::OstraHostService);
  host.SetTextArray("t", {"one", "", "three"});
  host.SetStringArray("s", {"ab", "abc"}, 4);
  host.SetIntegerArray("i", {-2, 5});
  host.SetLongintArray("l", {100000, -1});
  host.SetRealArray("r", {0.1, 2.5});
  host.SetDateArray("d", {{5, 3, 2024}, {25, 12, 2026}});
  const auto list = [&](const char* name, int32_t type, int32_t count) {
    return ValueList{host.Array(name)->data, type, count};
  };
  struct Format { ValueList list; int index; const char* format; const char* text; } formats[] = {
      {list("t", 18, 3), 2, "", "three"},
      {list("t", 18, 3), 1, "", ""},
      {list("s", 21, 2), 1, "", "abc"},
      {list("s", 21, 2), 1, "#-##", "a-bc"},
      {list("i", 15, 2), 0, "", "-2"},
      {list("l", 16, 2), 0, "###,##0", "100,000"},
      {list("r", 114, 2), 1, "0.00", "2.50"},
      {list("d", 17, 2), 1, "2", "Dec 25, 2026"},
      {list("d", 17, 2), 0, "", "03/05/2024"},
      {list("t", 18, 2), 2, "", ""},          // past the recorded count
      {list("t", 18, 9), 3, "", ""},          // past what the block holds
      {ValueList{0, 18, 3}, 0, "", ""},
  };
  for (const Format& f : formats) {
    uint8_t fmt[82], out[256];
    fmt[0] = uint8_t(std::strlen(f.format));
    std::memcpy(fmt + 1, f.format, fmt[0]);
    gridmere::FormatListValue(f.list, f.index, fmt, out);
    EXPECT_EQ(Str(out), f.text) << f.format << " " << f.index;
  }
  double tenth = 0.1, half = 0.5;
  int64_t five = 5, minusOne = -1, big = 100000 + 65536;
  uint8_t abc[] = "\x03" "abc", ab[] = "\x02" "ab", a[] = "\x01" "a";
  struct Find { ValueList list; const void* value; int32_t length; int32_t found; } finds[] = {
      {list("t", 18, 3), "three", 5, 3},
      {list("t", 18, 3), "", 0, 2},
      {list("t", 18, 3), "thre", 4, 0},
      {list("t", 18, 2), "three", 5, 0},     // beyond the recorded count
      {list("s", 21, 2), abc, 4, 2},
      {list("s", 21, 2), ab, 3, 1},
      {list("s", 21, 2), a, 2, 0},
      {list("i", 15, 2), &five, 8, 2},
      {list("l", 16, 2), &minusOne, 8, 2},
      {list("l", 16, 2), &big, 8, 0},
      {list("r", 114, 2), &tenth, 8, 1},
      {list("r", 114, 2), &half, 8, 0},
  };
  for (const Find& f : finds) EXPECT_EQ(gridmere::FindValueInList(f.list, f.value, f.length), f.found);
  SetListHostEntry(nullptr);
}

TEST(ValueLists, NumbersAndTimesReadFromText) {
  struct Number { const char* text; uint8_t separator; double value; } numbers[] = {
      {"1.234,5", ',', 1234.5}, {"1,234.5", '.', 1234.5}, {"-3", '.', -3}, {"abc", '.', 0},
      {"", '.', 0}, {"2e3 units", '.', 2000}};
  for (const Number& n : numbers) EXPECT_EQ(gridmere::ListValueNumber(n.text, n.separator), n.value) << n.text;
  struct Time { const char* text; int32_t seconds; } times[] = {
      {"14:37:50", 52670}, {"14:37", 52620}, {" 2:05 PM", 50700}, {"12:00 am", 0}, {"12:30 PM", 45000},
      {"0:00", 0}, {"24:00", -1}, {"13:00 PM", -1}, {"14", -1}, {"14:61", -1}, {"", -1}, {"1:2:3x", -1}};
  for (const Time& t : times) EXPECT_EQ(gridmere::PresetTimeFromText(t.text), t.seconds) << t.text;
}

// --- menu sets ------------------------------------------------------------------------------------

// A menu set as host code makes one: menus in their stored form (ids their indexes, submenu
// items marked with the submenu's index), each entry with its parent, the parent's item and the
// name of the array bound to it.
class MenuSet {
 public:
  struct Menu {
    std::vector<std::string> items;   // "->k" leads to menu k
    int parent, parentItem;
    std::string array;
  };
  MenuSet(const std::vector<Menu>& menus, int mode, uint8_t mark) {
    int n = int(menus.size());
    set_ = AllocZeroedRelocatableBlock(174 + 26 * n);
    uint8_t* p = static_cast<uint8_t*>(BlockData(set_));
    uint32_t signature = FourCC("MSft");
    std::memcpy(p, &signature, 4);
    int16_t count = int16_t(n);
    std::memcpy(p + 76, &count, 2);
    p[84] = mark;
    int32_t m = mode;
    std::memcpy(p + 86, &m, 4);
    for (int k = 0; k < n; ++k) {
      MenuHandle h = NewEmptyMenu(int16_t(k), reinterpret_cast<const uint8_t*>("\x00"));
      for (const std::string& item : menus[size_t(k)].items) {
        bool sub = item.rfind("->", 0) == 0;
        std::string text = sub ? "more " + item.substr(2) : item;
        uint8_t t[256];
        t[0] = uint8_t(text.size());
        std::memcpy(t + 1, text.data(), text.size());
        AppendMenuItemLiteral(h, t);
        if (sub) {
          int16_t last = MenuItemCount(h);
          SetMenuItemCommandKey(h, last, kMenuSubmenuCharacter);
          SetMenuItemMark(h, last, int16_t(std::stoi(item.substr(2))));
        }
      }
      menus_.push_back(h);
      uint8_t* e = p + 174 + 26 * k;
      std::memcpy(e, &h, 4);
      int16_t parent = int16_t(menus[size_t(k)].parent), parentItem = int16_t(menus[size_t(k)].parentItem);
      std::memcpy(e + 6, &parent, 2);
      std::memcpy(e + 8, &parentItem, 2);
      const std::string& name = menus[size_t(k)].array;
      e[10] = uint8_t(name.size());
      std::memcpy(e + 11, name.data(), name.size());
    }
  }
  ~MenuSet() {
    for (MenuHandle h : menus_) FreeMenu(h);
    FreeRelocatableBlock(set_);
  }
  BlockHandle handle() const { return set_; }
  MenuHandle menu(int k) const { return menus_[size_t(k)]; }
  int16_t Field(int offset) const {
    int16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(BlockData(set_)) + offset, 2);
    return v;
  }
  void SetField(int offset, int16_t v) { std::memcpy(static_cast<uint8_t*>(BlockData(set_)) + offset, &v, 2); }
  uint8_t* bytes() { return static_cast<uint8_t*>(BlockData(set_)); }

 private:
  BlockHandle set_ = 0;
  std::vector<MenuHandle> menus_;
};

// Choosing in a menu set: the last choice, the marks by the marking mode, the item to show
// first next time, the bound arrays' selected elements set by host code, and the stored form
// kept.
TEST_F(PopupTest, MenuSetChoicesMarkItemsAndSelectArrayElements) {
  host().SetTextArray("names", {"a", "b"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
  host().SetTextArray("fruits", {"apple", "pear", "plum"});
  host().SetTextArray("greens", {"kale", "leek"});
  host().SetTextArray("◊roots", {"beet", "yam"});
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  // Menu 0: apple, pear, plum, more 1 (-> menu 1); menu 1: kale, leek, more 2 (-> menu 2);
  // menu 2: beet, yam.
  const std::vector<MenuSet::Menu> menus = {
      {{"apple", "pear", "plum", "->1"}, 0, 0, "fruits"},
      {{"kale", "leek", "->2"}, 0, 4, "greens"},
      {{"beet", "yam"}, 1, 3, "\xD7roots"},
  };
  struct Pick { int menu, item; };   // menu 0 item i, or an item of a submenu reached through menu 0
  struct Case {
    int mode;
    std::vector<Pick> picks;
    int lastMenu, lastItem, firstItem;
    std::vector<std::pair<Pick, int>> marks;   // (item, mark) after the picks
    int fruits, greens, roots;                  // the arrays' selected elements
  } cases[] = {
      {1, {{0, 2}}, 0, 2, 2, {{{0, 2}, 0x12}}, 2, 0, 0},
      {1, {{0, 2}, {0, 3}}, 0, 3, 3, {{{0, 2}, 0}, {{0, 3}, 0x12}}, 3, 0, 0},
      // A choice in a submenu: the first menu's item that leads there shows first next time,
      // and the array of the menu chosen before goes back to no element.
      {1, {{0, 1}, {1, 2}}, 1, 2, 4, {{{0, 1}, 0}, {{1, 2}, 0x12}}, 0, 2, 0},
      {2, {{2, 1}}, 2, 1, 4, {{{2, 1}, 0x12}}, 0, 0, 1},
      {2, {{0, 1}, {0, 1}}, 0, 1, 1, {{{0, 1}, 0}}, 1, 0, 0},
      {0, {{0, 3}}, 0, 3, 3, {{{0, 3}, 0}}, 3, 0, 0},
  };
  for (const Case& c : cases) {
    MenuSet set(menus, c.mode, 0x12);
    host().SetLongint("set", int32_t(set.handle()));
    Run("Gridmere.SetCellPopup(area; 1; 2; names; set)\nfruits := 0\ngreens := 0\n◊roots := 0");
    for (const Pick& pick : c.picks) {
      int16_t first = set.Field(82);
      ShortPoint item = ItemPoint(at, first, pick.menu == 0 ? pick.item : 4);
      std::vector<Stop> path{{at, 2}, {item, 2}};
      if (pick.menu >= 1) {
        // Submenus open beside their items, their first item level with them.
        int width0 = 0, width1 = 0;
        {
          DrawingPort scratch = OpenColorDrawingPort();
          SetTextFont(SystemFontNumber());
          SetTextSize(12);
          for (int k = 1; k <= MenuItemCount(set.menu(0)); ++k) {
            uint8_t t[256];
            GetMenuItemString(set.menu(0), int16_t(k), t);
            int room = GetMenuItemCommandKey(set.menu(0), int16_t(k)) ? 30 : 0;
            width0 = std::max(width0, PascalStringWidth(t) + room + 28);
          }
          for (int k = 1; k <= MenuItemCount(set.menu(1)); ++k) {
            uint8_t t[256];
            GetMenuItemString(set.menu(1), int16_t(k), t);
            int room = GetMenuItemCommandKey(set.menu(1), int16_t(k)) ? 30 : 0;
            width1 = std::max(width1, PascalStringWidth(t) + room + 28);
          }
          CloseColorDrawingPort(scratch);
        }
        int top0 = at.v - (first > 0 ? (first - 1) * kMenuItemHeight : 0);
        int top1 = top0 + 3 * kMenuItemHeight;
        int left1 = at.h + width0;
        ShortPoint in1{int16_t(top1 + 8), int16_t(left1 + 12)};
        path.push_back({in1, 2});
        if (pick.menu == 1) {
          path.push_back({ShortPoint{int16_t(top1 + (pick.item - 1) * kMenuItemHeight + 8), in1.h}, 2});
        } else {
          ShortPoint lead{int16_t(top1 + 2 * kMenuItemHeight + 8), in1.h};
          path.push_back({lead, 2});
          int top2 = top1 + 2 * kMenuItemHeight;
          path.push_back({ShortPoint{int16_t(top2 + (pick.item - 1) * kMenuItemHeight + 8),
                                     int16_t(left1 + width1 + 12)}, 2});
        }
      }
      ScriptPress(path);
      std::string chosen;
      EXPECT_FALSE(Show(1, local, "", &chosen));   // the editor's text stays
      ResetInputScript();
    }
    EXPECT_EQ(set.Field(78), c.lastMenu) << c.mode;
    EXPECT_EQ(set.Field(80), c.lastItem) << c.mode;
    EXPECT_EQ(set.Field(82), c.firstItem) << c.mode;
    for (const auto& [pick, mark] : c.marks)
      EXPECT_EQ(GetMenuItemMark(set.menu(pick.menu), int16_t(pick.item)), mark) << c.mode << " " << pick.menu << "/" << pick.item;
    EXPECT_EQ(Number("fruits"), c.fruits) << c.mode;
    EXPECT_EQ(Number("greens"), c.greens) << c.mode;
    EXPECT_EQ(Number("◊roots"), c.roots) << c.mode;
    // The stored form: ids are the indexes again, submenu items lead to the indexes.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(GetMenuId(set.menu(k)), k);
    EXPECT_EQ(GetMenuItemMark(set.menu(0), 4), 1);
    EXPECT_EQ(GetMenuItemMark(set.menu(1), 3), 2);
    EXPECT_EQ(FindMenuById(50), 0u);
  }
}

// Damaged sets are never followed: nothing pops up (the press would otherwise choose) and the
// set and its menus stay as they were.
BlockHandle gJunk = 0;   // a block too small to be a menu

TEST_F(PopupTest, DamagedMenuSetsAreRefused) {
  gJunk = AllocZeroedRelocatableBlock(4);
  host().SetTextArray("names", {"a", "b"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
  host().SetTextArray("fruits", {"apple", "pear"});
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  const std::vector<MenuSet::Menu> good = {
      {{"apple", "pear", "->1"}, 0, 0, "fruits"}, {{"kale", "leek"}, 0, 3, ""}};
  struct Case {
    const char* name;
    std::vector<MenuSet::Menu> menus;
    void (*damage)(MenuSet&);
  } cases[] = {
      {"a count past the block", good, [](MenuSet& s) { s.SetField(76, 40); }},
      {"no menus", good, [](MenuSet& s) { s.SetField(76, 0); }},
      {"a submenu item leading to the first menu", {{{"apple", "->0"}, 0, 0, ""}}, nullptr},
      {"a submenu item leading past the menus", {{{"apple", "->5"}, 0, 0, ""}}, nullptr},
      {"two items leading to one menu", {{{"->1", "->1"}, 0, 0, ""}, {{"kale"}, 0, 1, ""}}, nullptr},
      {"submenus leading to each other",
       {{{"apple"}, 0, 0, ""}, {{"->2"}, 0, 1, ""}, {{"->1"}, 1, 1, ""}}, nullptr},
      {"parents in a loop", {{{"->1"}, 0, 0, ""}, {{"->2"}, 2, 1, ""}, {{"x"}, 1, 1, ""}}, nullptr},
      {"a menu not in its stored form", good, [](MenuSet& s) { std::memcpy(BlockData(s.menu(1)), "\x07\x00", 2); }},
      {"one menu twice", good, [](MenuSet& s) { std::memcpy(s.bytes() + 174 + 26, s.bytes() + 174, 4); }},
      {"a menu that is no menu", good, [](MenuSet& s) { std::memcpy(s.bytes() + 174 + 26, &gJunk, 4); }},
      {"no signature", good, [](MenuSet& s) { std::memcpy(s.bytes(), "MSfu", 4); }},
  };
  for (const Case& c : cases) {
    MenuSet set(c.menus, 1, 0x12);
    host().SetLongint("set", int32_t(set.handle()));
    Run("Gridmere.SetCellPopup(area; 1; 2; names; set)\nfruits := 0");
    if (c.damage) c.damage(set);
    const auto snapshot = [&] {
      std::vector<std::vector<uint8_t>> blocks;
      for (BlockHandle h : {set.handle(), set.menu(0), set.menu(c.menus.size() > 1 ? 1 : 0)}) {
        const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
        blocks.emplace_back(p, p + GetRelocatableBlockSize(h));
      }
      return blocks;
    };
    const auto before = snapshot();
    ScriptPress({{at, 2}, {ItemPoint(at, 0, 1), 2}});
    std::string chosen;
    EXPECT_FALSE(Show(1, local, "", &chosen)) << c.name;
    ResetInputScript();
    EXPECT_EQ(before, snapshot()) << c.name;
    EXPECT_EQ(Number("fruits"), 0) << c.name;
    EXPECT_EQ(FindMenuById(50), 0u) << c.name;
  }
  FreeRelocatableBlock(gJunk);
}

// --- the arrow ------------------------------------------------------------------------------------

// Cells of pop-up columns show the arrow in their right 20 pixels, and their text stays out of
// that strip; other columns show neither.
TEST_F(PopupTest, PopUpCellsShowTheArrow) {
  host().SetTextArray("names", {"a", "a rather long name that would run on"});
  host().SetTextArray("others", {"a", "a rather long name that would run on"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; names; others)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 2; 80; 80)");
  Run("Gridmere.SetCellPopup(area; 1; 2; names; 0)");
  Update();
  const auto& a = Record();
  for (int column = 0; column < 2; ++column) {
    // The second row: the first is the current one, drawn highlighted.
    int16_t top = int16_t(a.listRect.top + a.rowHeight);
    ShortRect strip{top, int16_t(a.columnLeft[column] + Column(column).width - 20),
                    int16_t(top + a.rowHeight), int16_t(a.columnLeft[column] + Column(column).width - 3)};
    int ink = CountPortPixels(Port(), &strip, 0x000000);
    if (column == 0) {
      // The arrow's triangle: 11 + 9 + 7 + 5 + 3 + 1 pixels, nothing of the text.
      EXPECT_EQ(ink, 36);
      ShortRect tip{int16_t(strip.top + (a.rowHeight - 13) / 2 + 8), int16_t(strip.left + 8),
                    int16_t(strip.top + (a.rowHeight - 13) / 2 + 9), int16_t(strip.left + 9)};
      EXPECT_EQ(CountPortPixels(Port(), &tip, 0x000000), 1);
    } else {
      EXPECT_GT(ink, 0);   // the text runs on to the column's edge
    }
  }
}

// Drawn with the clip wide open (as the cell editor redraws it), the arrow's square still stays
// inside its cell: the rows below keep their pixels.
TEST_F(PopupTest, TheArrowStaysInsideItsCell) {
  host().SetTextArray("names", {"a", "b"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 1; names)"), 0);
  Update();
  DrawingPort previous = GetCurrentDrawingPort();
  SetCurrentDrawingPort(Port());
  ShortRect all;
  GetPortRect(Port(), &all);
  SetClipRect(&all);
  ShortRect below{100, 100, 160, 200};
  PaintRectWithPen(&below);
  ShortRect cell{85, 100, 100, 200};   // ends where the painted rows begin
  {
    InPlugin scope(*this);
    gridmere::DrawPopupArrow(cell);
  }
  if (previous) SetCurrentDrawingPort(previous);
  EXPECT_EQ(CountPortPixels(Port(), &below, 0x000000), 60 * 100);
  ShortRect strip{85, 180, 100, 197};
  EXPECT_EQ(CountPortPixels(Port(), &strip, 0x000000), 36);
}

// --- reference images -----------------------------------------------------------------------------

// The screen under an open pop-up, taken when the scripted press runs out while the pop-up is
// still open (the loop is then answered as cancelled).
struct OpenPopupShot {
  static inline ShortRect rect{0, 0, 0, 0};
  static inline std::string path;
  static inline int32_t differences = -2;
  static void Take(const char*) {
    DrawingPort screen = DevicePort(MainGraphicsDevice());
    if (std::getenv("GRIDMERE_WRITE_REFERENCES")) SavePortRectAsPng(screen, &rect, path.c_str());
    differences = ComparePortRectWithPng(screen, &rect, path.c_str());
  }
};

// Small images of the open calendar and of an open value list, checked by eye when they were
// made: the chosen year, month and day inverted, the weekday initials, the date line; the
// list's items with the found one checked and the negative value shown with a dash.
TEST_F(PopupTest, ReferenceImagesOfOpenPopUps) {
  host().SetDateArray("days", {{5, 3, 2024}});
  host().SetRealArray("sizes", {1.5});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; days; sizes)"), 0);
  host().SetRealArray("reals", {1.5, 2.25, -3});
  Run("Gridmere.SetCellPopup(area; 2; 2; reals; 0)\nGridmere.SetColumnFormat(area; 2; \"##0.00\"; 0; 0; 0; 0)");
  const ShortPoint local{50, 60};
  const ShortPoint at = Global(local.h, local.v);
  struct Case { const char* file; int column; const char* current; ShortRect rect; } cases[] = {
      {"calendar.png", 1, "3/5/2024", CalendarGeometry::At(at)},
      {"value_list.png", 2, "2.25", ShortRect{int16_t(at.v - kMenuItemHeight), at.h,
                                             int16_t(at.v + 2 * kMenuItemHeight), int16_t(at.h + 70)}},
  };
  SetScriptExhaustedCancels(true);
  SetScriptExhaustedHandler(&OpenPopupShot::Take);
  for (const Case& c : cases) {
    OpenPopupShot::rect = c.rect;
    InsetRectBy(&OpenPopupShot::rect, -1, -1);
    OpenPopupShot::path = ReferencePath(c.file);
    OpenPopupShot::differences = -2;
    // The pointer rests left of the pop-ups, so that no item is highlighted.
    MouseScriptStep hold{3, ShortPoint{at.v, int16_t(at.h - 20)}, 1, 0, 0};
    ScriptMousePath(&hold, 1);   // the press never ends: the shot is taken as it runs out
    std::string chosen;
    EXPECT_FALSE(Show(c.column, local, c.current, &chosen)) << c.file;
    EXPECT_EQ(OpenPopupShot::differences, 0) << c.file;
    ResetInputScript();
  }
}

// --- through the area -----------------------------------------------------------------------------

// A press on a cell's arrow opens its pop-up; the value chosen while the button is held lands
// in the column's host array, for a value list, the calendar and the time grid.
TEST_F(PopupTest, ChoosingFromACellsArrowSetsTheArray) {
  host().SetTextArray("names", {"ant", "bee", "cat"});
  host().SetDateArray("days", {{5, 3, 2024}, {1, 1, 2000}, {0, 0, 0}});
  host().SetLongintArray("times", {0, 5820, 0});   // 1:37
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; days; times)"), 0);
  host().SetTextArray("choices", {"alpha", "beta", "gamma"});
  Run("Gridmere.SetColumnWidths(area; 1; 3; 100; 100; 100)\n"
      "Gridmere.SetColumnFormat(area; 3; \"&/2\"; 0; 0; 0; 0)\n"
      "Gridmere.SetCellPopup(area; 1; 2; choices; 0)\n"
      "Gridmere.SetCellPopup(area; 2; 3; choices; 0)\n"
      "Gridmere.SetCellPopup(area; 3; 2; choices; 0)");
  Update();
  const auto& a = Record();
  // The arrow of row 2 of a column (from 1), global.
  const auto arrow = [&](int column) {
    int16_t v = int16_t(a.listRect.top + a.rowHeight + a.rowHeight / 2);
    int16_t h = int16_t(a.columnLeft[column - 1] + Column(column - 1).width - 10);
    return Global(h, v);
  };
  const auto press = [&](const std::vector<Stop>& stops) {
    ScriptPress(stops);
    for (int i = 0; i < 20 && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(20);
      host().AdvanceTicks(1);
    }
    form().RunEvents(20);
    ResetInputScript();
  };
  // A value list: "bee" is not in it, so the list opens with its first item under the point.
  ShortPoint at = arrow(1);
  press({{at, 2}, {ItemPoint(at, 0, 3), 2}});
  EXPECT_EQ(host().GetTextArray("names"), (std::vector<std::string>{"ant", "gamma", "cat"}));
  // Released outside: nothing changes.
  press({{at, 2}, {ShortPoint{int16_t(at.v + 200), at.h}, 2}});
  EXPECT_EQ(host().GetTextArray("names"), (std::vector<std::string>{"ant", "gamma", "cat"}));
  // The calendar, preset to the cell's date.
  at = arrow(2);
  CalendarGeometry g(CalendarGeometry::At(at));
  press({{at, 2}, {g.Day(2000, 1, 15), 2}});
  DateValue d = host().GetDateArray("days")[1];
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.year, 2000);
  // The time grid, preset to the cell's time: released on its time line, the time it shows
  // (a multiple of five minutes).
  at = arrow(3);
  ShortPoint line{int16_t(at.v + 5 + 150), int16_t(at.h + 5 + 45)};
  press({{at, 2}, {line, 2}});
  EXPECT_EQ(host().GetLongintArray("times")[1], 5700);
}

}  // namespace

namespace {

// The example works a value list and the calendar through the host's scripted mouse.
TEST(GridPopupExample, ChoosesFromAListAndTheCalendar) {
  UseVirtualClock(true);
  ResetInputScript();
  {
    testkit::TestHost host{"Gridmere"};
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/grid_popup.ost")), "");
    EXPECT_EQ(host.Output(),
              "Fruits: Apple, Quince, Plum\n"
              "Picked: 2026-05-03, 2026-05-09, 2026-05-20\n");
  }
  ResetInputScript();
  UseVirtualClock(false);
}

}  // namespace
