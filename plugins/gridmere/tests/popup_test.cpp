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

}  // namespace
