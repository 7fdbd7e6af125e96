// Dragging rows, columns and cells with the scripted mouse: moves inside one area, drops on a
// second area and on drop areas through the drag library, the flavours that decide a drop, the
// XOR feedback that leaves the pixels as they were, and the automatic scroll near the edges.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "area/drop_areas.h"
#include "area/field_mode.h"
#include "host/drag.h"
#include "host/mantlet/files.h"
#include "host/win32/files.h"
#include "host/win32/modules.h"
#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

// The library as the tests reach it: the same module the plug-in loaded.
struct TestLibrary {
  DragInstallTrackingFn installTracking = nullptr;
  DragRemoveTrackingFn removeTracking = nullptr;
};

std::function<void(int16_t)> gOnTrack;
int16_t TestTracking(int16_t message, WindowRef, int32_t, DragDescriptor*) {
  if (gOnTrack) gOnTrack(message);
  return 0;
}

class GridDrag : public GridTest {
 protected:
  static constexpr ShortRect kFirst{10, 10, 100, 390};
  static constexpr ShortRect kSecond{110, 10, 195, 390};

  void SetUp() override {
    CurrentWindowsFolder(savedFolder_, sizeof savedFolder_);
    std::string plugins = testkit::PluginDir();
    ASSERT_EQ(MapDrive('B', plugins.substr(0, plugins.rfind('/')).c_str(), kDriveFixed, false), 0);
    ASSERT_TRUE(SetCurrentDirectoryA("B:\\"));
    GridTest::SetUp();
    ASSERT_EQ(Out("Gridmere.DragLibraryLoaded(loaded)", "loaded"), 1);
    OpenForm(kFirst);
    HMODULE m = LoadLibraryA("B:\\WINOPK\\WQZ_DRAG.DLL");
    ASSERT_NE(m, 0u);
    lib_.installTracking = DragInstallTrackingFn(GetProcAddress(m, "WQZ_InstallTrackingHandler"));
    lib_.removeTracking = DragRemoveTrackingFn(GetProcAddress(m, "WQZ_RemoveTrackingHandler"));
    module_ = m;
    gOnTrack = nullptr;
  }
  void TearDown() override {
    if (form_ && lib_.removeTracking) lib_.removeTracking(TestTracking, form().window());
    gOnTrack = nullptr;
    GridTest::TearDown();
    if (module_) FreeLibrary(module_);
    SetCurrentWindowsFolder(savedFolder_);
  }

  // Adds an area of the form by selector; its handle goes into the host variable `name`.
  int32_t AddArea(int32_t selector, const std::string& name, const ShortRect& r) {
    int32_t i = form().AddArea(*host().Plugin("Gridmere"), selector, name, r);
    host().SetLongint(name, form().Area(i).handle);
    return i;
  }
  int32_t AddSecond() { return AddArea(1, "second", kSecond); }
  // Runs a command with an integer out-parameter `var` and answers it.
  int Out(const std::string& call, const std::string& var) {
    host().SetInteger(var, -99);
    Run(call);
    return Number(var);
  }
  // Row `row` (0-based) selected and the window drawn, so the press changes no highlight.
  void Ready(const std::string& area, int row) {
    Run("Gridmere.SelectRow(" + area + "; " + std::to_string(row + 1) + ")");
    Update();
  }
  const gridmere::ListAreaRecord& RecordOf(int32_t i) const {
    return *static_cast<const gridmere::ListAreaRecord*>(BlockData(BlockHandle(form_->Area(i).handle)));
  }
  // Text arrays `prefix`1.. of n rows bound to the variable's area.
  void Bind(const std::string& area, const std::string& prefix, int rows) {
    std::vector<std::string> names;
    for (int i = 1; i <= rows; ++i) names.push_back(prefix + std::to_string(i));
    host().SetTextArray(prefix, names);
    ASSERT_EQ(Number("Gridmere.SetArrays(" + area + "; 1; 1; " + prefix + ")"), 0);
  }
  void Serve() {
    for (int i = 0; i < 600 && InputScriptActive() && !MouseScriptUsedUp(); ++i) {
      form().RunEvents(50);
      host().AdvanceTicks(1);
    }
    form().RunEvents(50);
    // Past the double-click interval: a click that started no drag reports itself.
    host().AdvanceTicks(40);
    form().Idle();
    form().RunEvents(50);
  }
  // The global point in the middle of visible row `row` (0-based from the top) of area i.
  ShortPoint RowPoint(int32_t i, int row, int dh = 40) const {
    const gridmere::ListAreaRecord& r = RecordOf(i);
    return Global(r.listRect.left + dh, r.listRect.top + row * r.rowHeight + r.rowHeight / 2);
  }
  // Press at `from`, move to `to` over 8 ticks, rest there `rest` ticks, release.
  void DragPath(ShortPoint from, ShortPoint to, uint16_t modifiers = 0, uint32_t rest = 2) {
    std::vector<MouseScriptStep> steps;
    steps.push_back({2, from, 1, 0, modifiers});
    for (int k = 1; k <= 8; ++k) {
      ShortPoint p{int16_t(from.v + (to.v - from.v) * k / 8), int16_t(from.h + (to.h - from.h) * k / 8)};
      steps.push_back({1, p, 1, 0, modifiers});
    }
    steps.push_back({rest, to, 1, 0, modifiers});
    steps.push_back({2, to, 0, 0, 0});
    ScriptMousePath(steps.data(), int32_t(steps.size()));
    Serve();
  }
  std::vector<uint32_t> WindowPixels() const {
    ShortRect all;
    GetPortRect(Port(), &all);
    return Pixels(all);
  }
  void WatchTracking(std::function<void(int16_t)> f) {
    gOnTrack = std::move(f);
    ASSERT_EQ(lib_.installTracking(TestTracking, form().window(), 0), 0);
  }
  std::vector<std::string> Texts(const std::string& name) { return host().GetTextArray(name); }
  std::string Event() { return host().Eval("GRQEvt"); }

  TestLibrary lib_;
  HMODULE module_ = 0;
  char savedFolder_[400] = {0};
};

TEST_F(GridDrag, FlavourAndOptionCommandsKeepWhatTheyAreGiven) {
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\"; \"a name longer than fifteen\")\n"
      "Gridmere.SetAcceptFlavours(area; 3; \"CELL\")\n"
      "Gridmere.SetAcceptFlavours(area; 4; \"NONE\")");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Record().flavours[0][0] + 1), 4), "ROWS");
  EXPECT_EQ(Record().flavours[0][1][0], 15);
  EXPECT_EQ(Record().flavours[0][2][0], 0);
  EXPECT_EQ(Record().flavours[5][0][0], 4);
  for (int t = 0; t < 6; ++t)
    if (t != 0 && t != 5) EXPECT_EQ(Record().flavours[t][0][0], 0) << t;
  struct Case {
    int margin, stored;
  } cases[] = {{45, 30}, {-5, 0}, {12, 12}};
  for (auto& c : cases) {
    Run("Gridmere.SetDragOptions(area; 1; " + std::to_string(c.margin) + "; 1)");
    EXPECT_EQ(Record().dropMargin, c.stored) << c.margin;
  }
  EXPECT_EQ(Record().dragNeedsOption, 1);
  EXPECT_EQ(Record().dragSelectedRows, 1);
}

TEST_F(GridDrag, ANewAreaReportsNoDragYet) {
  EXPECT_EQ(Record().dropMargin, 30);
  Run("var r: integer\nvar c: integer\nvar k: integer\nvar t: longint\nvar p: integer\n"
      "var f: integer\nvar m: integer\nvar s: longint\n"
      "Gridmere.DragSourceRow(area; r)\nGridmere.DragSourceColumn(area; c)\n"
      "Gridmere.DropTarget(area; t; p)\nGridmere.DropKind(area; k)\n"
      "Gridmere.MovedRow(area; f; m; s)");
  for (const char* v : {"r", "c", "t", "p", "k", "s"}) EXPECT_EQ(host().Eval(v), "0") << v;
}

// Rows moved inside one area by a plain press (row drag mode 4): the arrays follow, a drop on
// the insertion point just below the row itself moves nothing and posts nothing.
TEST_F(GridDrag, InternalRowMovesInsideTheArea) {
  OpenForm(kAreaRect);
  struct Case {
    int from, to;  // visible rows pressed and released on
    std::vector<std::string> order;
    std::string moved;  // MovedRow's from, to; empty: no event
  } cases[] = {
      {1, 4, {"r1", "r3", "r4", "r2", "r5"}, "2 4"},
      {3, 0, {"r4", "r1", "r2", "r3", "r5"}, "4 1"},
      {1, 2, {"r1", "r2", "r3", "r4", "r5"}, ""},
      {2, 2, {"r1", "r2", "r3", "r4", "r5"}, ""},
  };
  for (auto& c : cases) {
    Bind("area", "r", 5);
    Run("Gridmere.SetRowOptions(area; 0; 0; 4; 0; 1; 0)");
    Ready("area", c.from);
    host().SetLongint("GRQEvt", 0);
    std::vector<uint32_t> before = WindowPixels();
    DragPath(RowPoint(index_, c.from), RowPoint(index_, c.to));
    EXPECT_EQ(Texts("r"), c.order) << c.from << " to " << c.to;
    if (c.moved.empty()) {
      EXPECT_EQ(Event(), "1") << "only the click";
      EXPECT_TRUE(WindowPixels() == before) << "the marks are gone";
    } else {
      EXPECT_EQ(Event(), "-5");
      Run("var f: integer\nvar t: integer\nvar s: longint\nGridmere.MovedRow(area; f; t; s)");
      EXPECT_EQ(host().Eval("f") + " " + host().Eval("t"), c.moved);
      EXPECT_EQ(host().GetLongint("s"), int32_t(Handle()));
      EXPECT_EQ(Number("Gridmere.SelectedRow(area)"), Number("t"));
    }
  }
}

TEST_F(GridDrag, AnInternalMoveScrollsWhileThePointerRestsBelowTheList) {
  OpenForm(kAreaRect);
  Bind("area", "r", 30);
  Run("Gridmere.SetRowOptions(area; 0; 0; 4; 0; 1; 0)");
  Update();
  ASSERT_LT(Record().lastVisibleRow, 29);
  const auto& r = Record();
  ShortPoint below = Global(r.listRect.left + 40, r.listRect.bottom + 2);
  DragPath(RowPoint(index_, 0), below, 0, 60);
  EXPECT_EQ(Record().lastVisibleRow, 29) << "scrolled to the end";
  std::vector<std::string> names = Texts("r");
  EXPECT_EQ(names.back(), "r1") << "dropped after the last row";
  EXPECT_EQ(names.front(), "r2");
}

// A library drag between two areas of one form: the flavours decide whether the second area
// takes it; names compare without case but with their accents.
TEST_F(GridDrag, LibraryRowDragsBetweenAreasFollowTheFlavours) {
  struct Case {
    const char* sent;
    const char* accepted;
    bool dropped;
    const char* acceptedColumns = "";
    const char* kind = "1";  // what the second area takes it as
  } cases[] = {
      {"ROWS", "ROWS", true},
      {"Text", "TEXT", true},
      {"caf\x8E", "CAF\x83", true},   // e acute and E acute: only the case differs
      {"cafe", "caf\x8E", false},     // an accent is no case
      {"ROWS", "COLS", false},
      {"ROWS", "", false},
      {"ROWS", "ROWS", true, "ROWS", "1"},  // the row table comes first
      {"ROWS", "", true, "ROWS", "2"},
  };
  for (auto& c : cases) {
    OpenForm(kFirst);
    int32_t second = AddSecond();
    Bind("area", "a", 5);
    Bind("second", "b", 5);
    host().SetTextRaw("sent", c.sent);
    host().SetTextRaw("accepted", c.accepted);
    host().SetTextRaw("columns", c.acceptedColumns);
    Run("Gridmere.SetSendFlavours(area; 1; sent)\nGridmere.SetAcceptFlavours(second; 1; accepted)\n"
        "Gridmere.SetAcceptFlavours(second; 2; columns)");
    Update();
    host().SetLongint("GRQEvt", 0);
    DragPath(RowPoint(index_, 1), RowPoint(second, 2));
    Run("var t: longint\nvar p: integer\nvar r: integer\nvar k: integer\nvar at: integer\n"
        "t := 0\np := 0\nGridmere.DropTarget(area; t; p)\nGridmere.DragSourceRow(area; r)\n"
        "Gridmere.DropKind(second; k)\nGridmere.DropTargetRow(second; at)");
    std::string what = std::string(c.sent) + " / " + c.accepted;
    EXPECT_EQ(Texts("a"), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"})) << what;
    EXPECT_EQ(Texts("b"), (std::vector<std::string>{"b1", "b2", "b3", "b4", "b5"})) << what;
    if (c.dropped) {
      EXPECT_EQ(host().GetLongint("t"), form().Area(second).handle) << what;
      EXPECT_EQ(host().Eval("p"), "1") << what;
      EXPECT_EQ(host().Eval("r"), "2") << what;
      EXPECT_EQ(host().Eval("k"), c.kind) << what;
      if (std::string(c.kind) == "1") EXPECT_EQ(host().Eval("at"), "3") << what;
      EXPECT_EQ(Event(), "-5") << what;
    } else {
      EXPECT_EQ(host().GetLongint("t"), 0) << what;
      EXPECT_EQ(Event(), "1") << what;
    }
  }
}

// A drop on the source itself moves the row, unless the drag carries the selected rows.
TEST_F(GridDrag, ALibraryDropOnItsOwnAreaMovesTheRow) {
  OpenForm(kAreaRect);
  struct Case {
    int selectedRows;
    std::vector<std::string> order;
  } cases[] = {
      {0, {"a2", "a3", "a1", "a4", "a5"}},
      {1, {"a1", "a2", "a3", "a4", "a5"}},
  };
  for (auto& c : cases) {
    Bind("area", "a", 5);
    Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(area; 1; \"rows\")\n"
        "Gridmere.SetDragOptions(area; 0; 30; " + std::to_string(c.selectedRows) + ")");
    Update();
    DragPath(RowPoint(index_, 0), RowPoint(index_, 3));
    EXPECT_EQ(Texts("a"), c.order) << c.selectedRows;
    Run("var t: longint\nvar p: integer\nGridmere.DropTarget(area; t; p)");
    EXPECT_EQ(host().GetLongint("t"), int32_t(Handle()));
  }
}

// Host code that runs while the library follows the mouse (here as the window hears the drag
// leave, the last message before the drop) may shrink or declare anew the array being dragged;
// the drop on the area itself then moves no element the array no longer holds.
TEST_F(GridDrag, ArraysChangedDuringALibraryDragAreReadAgainBeforeTheMove) {
  OpenForm(kAreaRect);
  struct Case {
    const char* code;
    std::vector<std::string> after;
  } cases[] = {
      {"resize(a; 2)", {"a1", "a2"}},
      {"array a: text[3]\na[1] := \"n1\"\na[2] := \"n2\"\na[3] := \"n3\"", {"n1", "n2", "n3"}},
  };
  for (auto& c : cases) {
    Bind("area", "a", 5);
    Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(area; 1; \"rows\")");
    Update();
    host().SetLongint("GRQEvt", 0);
    bool ran = false;
    WatchTracking([&](int16_t message) {
      if (message != kDragLeaveWindow || ran) return;
      ran = true;
      Run(c.code);
    });
    DragPath(RowPoint(index_, 0), RowPoint(index_, 3));
    lib_.removeTracking(TestTracking, form().window());
    EXPECT_TRUE(ran) << c.code;
    EXPECT_EQ(Texts("a"), c.after) << c.code;
    EXPECT_EQ(Event(), "-5") << c.code;
  }
}

// While the drag passes over the second area its insertion mark shows; once the drag ended
// outside every area the window holds the pixels it held before.
TEST_F(GridDrag, DropFeedbackLeavesThePixelsAsTheyWere) {
  int32_t second = AddSecond();
  Bind("area", "a", 5);
  Bind("second", "b", 5);
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(second; 1; \"ROWS\")");
  Ready("area", 1);
  std::vector<uint32_t> before = WindowPixels();
  int differing = 0;
  WatchTracking([&](int16_t message) {
    if (message == kDragInWindow && WindowPixels() != before) ++differing;
  });
  // Over the second area, then out of the window to the right, released there.
  const auto& r = RecordOf(second);
  std::vector<MouseScriptStep> steps = {
      {2, RowPoint(index_, 1), 1, 0, 0},        {3, RowPoint(second, 1), 1, 0, 0},
      {3, RowPoint(second, 2), 1, 0, 0},        {3, Global(r.listRect.right + 200, 30), 1, 0, 0},
      {2, Global(r.listRect.right + 200, 30), 0, 0, 0}};
  ScriptMousePath(steps.data(), int32_t(steps.size()));
  Serve();
  EXPECT_GT(differing, 0) << "the mark was drawn";
  EXPECT_TRUE(WindowPixels() == before);
  Run("var t: longint\nvar p: integer\nt := 0\nGridmere.DropTarget(area; t; p)");
  EXPECT_EQ(host().GetLongint("t"), 0);
}

TEST_F(GridDrag, ALibraryDragScrollsTheTargetWhileThePointerRestsBelowIt) {
  int32_t second = AddSecond();
  Bind("area", "a", 3);
  Bind("second", "b", 20);
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(second; 1; \"ROWS\")");
  Update();
  ASSERT_LT(RecordOf(second).lastVisibleRow, 19);
  const auto& r = RecordOf(second);
  DragPath(RowPoint(index_, 0), Global(r.listRect.left + 40, r.listRect.bottom + 3), 0, 60);
  EXPECT_EQ(RecordOf(second).lastVisibleRow, 19);
  EXPECT_EQ(Out("Gridmere.DropTargetRow(second; at)", "at"), 21) << "below the last row";
}

// Drop areas: they take library drags of their flavours, highlight while the drag is over them,
// and keep the window's handlers while another drop area of the window remains.
TEST_F(GridDrag, DropAreasTakeTheirFlavoursAndKeepTheWindowsHandlers) {
  Bind("area", "a", 5);
  int32_t one = AddArea(2, "one", ShortRect{120, 10, 190, 180});
  int32_t two = AddArea(2, "two", ShortRect{120, 200, 190, 380});
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.DropAreaFlavours(one; \"rows\")\n"
      "Gridmere.DropAreaFlavours(two; \"ROWS\")");
  Ready("area", 1);
  ShortPoint inTwo = Global(300, 150);
  std::vector<uint32_t> before = WindowPixels();
  bool lit = false;
  WatchTracking([&](int16_t message) {
    if (message == kDragInWindow && GetPortPixel(Port(), 300, 150) != before[150 * 400 + 300])
      lit = true;
  });
  DragPath(RowPoint(index_, 1), inTwo);
  EXPECT_TRUE(lit) << "highlighted while the drag is over it";
  EXPECT_TRUE(WindowPixels() == before);
  Run("var t: longint\nvar p: integer\nGridmere.DropTarget(area; t; p)");
  EXPECT_EQ(host().GetLongint("t"), form().Area(two).handle);
  EXPECT_EQ(host().Eval("p"), "1");
  // The first drop area goes; the second still takes the next drag.
  form().Send(one, 17, 0);
  EXPECT_EQ(form().Area(one).handle, 0);
  host().SetLongint("t", 0);
  DragPath(RowPoint(index_, 2), inTwo);
  Run("Gridmere.DropTarget(area; t; p)");
  EXPECT_EQ(host().GetLongint("t"), form().Area(two).handle);
  EXPECT_EQ(Out("Gridmere.DragSourceRow(area; r)", "r"), 3);
}

TEST_F(GridDrag, DropAreaCommandsRefuseHandlesThatAreNoDropAreas) {
  int32_t drop = AddArea(2, "drop", ShortRect{120, 10, 190, 180});
  BlockHandle freed = AllocRelocatableBlock(64);
  FreeRelocatableBlock(freed);
  struct Case {
    int32_t handle;
    const char* command;
    bool refused;
  } cases[] = {
      {0, "DropAreaAccepts(h; 0; 0)", true},
      {int32_t(freed), "DropAreaFlavours(h; \"X\")", true},
      {0x7FFF1234, "DropAreaAccepts(h; 0; 0)", true},
      {int32_t(Handle()), "DropAreaAccepts(h; 0; 0)", true},   // a list area
      {int32_t(Handle()), "DropAreaFlavours(h; \"X\")", true},
      {form().Area(drop).handle, "DropAreaAccepts(h; 0; 1)", false},
  };
  for (auto& c : cases) {
    ClearAlertReplies();
    PushAlertReply(1);
    host().SetLongint("h", c.handle);
    Run(std::string("Gridmere.") + c.command);
    EXPECT_EQ(AlertCallCount(), c.refused ? 1 : 0) << c.handle << " " << c.command;
  }
  const auto* r = static_cast<const gridmere::DropAreaRecord*>(BlockData(BlockHandle(form().Area(drop).handle)));
  EXPECT_EQ(r->acceptsRowMoves, 0);
  EXPECT_EQ(r->acceptsColumnMoves, 1);
  EXPECT_EQ(Record().flavours[3][0][0], 0) << "the list area was left alone";
}

// Internal moves onto other areas of the window (row drag mode 5): a list area that accepts row
// drops, a drop area whose flags allow it (with no flavours at all), and nothing otherwise.
TEST_F(GridDrag, InternalMovesEndOnOtherAreasOfTheWindow) {
  struct Case {
    int secondAccepts;  // 1: the second list area accepts row drops
    int dropAllows;     // the drop area's row flag
    bool onDropArea;
    std::string moved;  // from, to, target: "l" the second list area, "d" the drop area
  } cases[] = {
      {1, 1, false, "2 3 l"},
      {0, 1, false, ""},
      {0, 1, true, "2 0 d"},
      {0, 0, true, ""},
  };
  for (auto& c : cases) {
    OpenForm(kFirst);
    int32_t second = AddArea(1, "second", ShortRect{110, 10, 195, 250});
    int32_t drop = AddArea(2, "drop", ShortRect{110, 260, 195, 390});
    Bind("area", "a", 5);
    Bind("second", "b", 5);
    Run("Gridmere.SetRowOptions(area; 0; 0; 5; 0; 1; 0)\n"
        "Gridmere.SetRowOptions(second; 0; 0; 0; " + std::to_string(c.secondAccepts) + "; 1; 0)\n"
        "Gridmere.DropAreaAccepts(drop; " + std::to_string(c.dropAllows) + "; 1)");
    Ready("area", 1);
    host().SetLongint("GRQEvt", 0);
    Run("var f: integer\nvar t: integer\nvar s: longint\nf := 0\nt := 0\ns := 0");
    std::vector<uint32_t> before = WindowPixels();
    ShortPoint to = c.onDropArea ? Global(320, 150) : RowPoint(second, 2);
    DragPath(RowPoint(index_, 1), to);
    Run("Gridmere.MovedRow(area; f; t; s)");
    EXPECT_EQ(Texts("a"), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5"}));
    EXPECT_TRUE(WindowPixels() == before) << "no marks are left";
    if (c.moved.empty()) {
      EXPECT_EQ(Event(), "1");
      EXPECT_EQ(host().GetLongint("s"), 0);
      continue;
    }
    EXPECT_EQ(Event(), "-5");
    int32_t target = form().Area(c.moved.back() == 'l' ? second : drop).handle;
    EXPECT_EQ(host().Eval("f") + " " + host().Eval("t") + " " + c.moved.back(), c.moved);
    EXPECT_EQ(host().GetLongint("s"), target);
  }
}

// Columns moved by a header drag (column drag mode 1): the arrays and the sort levels follow.
TEST_F(GridDrag, AnInternalColumnMoveCarriesItsSortLevel) {
  OpenForm(kAreaRect);
  host().SetTextArray("x", {"x1", "x2"});
  host().SetTextArray("y", {"y2", "y1"});
  host().SetTextArray("z", {"z1", "z2"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; x; y; z)"), 0);
  Run("Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 1; 0)\n"
      "Gridmere.SetColumnWidths(area; 1; 3; 60; 60; 60)\n"
      "Gridmere.SetSortOptions(area; 0; 0; 0; \"\"; 0)\n"
      "Gridmere.Sort(area; -2; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0; 0)");
  Update();
  ASSERT_EQ(Record().sortSpec[0], -2);
  BlockHandle x = Column(0).array, y = Column(1).array;
  const auto& r = Record();
  int v = (r.headerRect.top + r.headerRect.bottom) / 2;
  int right = r.columnLeft[3] + 5;
  ASSERT_LT(right, r.listRect.right);
  DragPath(Global(r.columnLeft[0] + 5, v), Global(right, v + 40));
  Run("var f: integer\nvar t: integer\nvar s: longint\nGridmere.MovedColumn(area; f; t; s)");
  EXPECT_EQ(host().Eval("f") + " " + host().Eval("t"), "1 3");
  EXPECT_EQ(host().GetLongint("s"), int32_t(Handle()));
  EXPECT_EQ(Event(), "-7");
  // Column 2 (descending) is now column 1; the one dragged went last.
  EXPECT_EQ(Record().sortSpec[0], -1);
  EXPECT_EQ(Column(0).array, y);
  EXPECT_EQ(Column(2).array, x);
}

// A cell dragged onto another cell of its own area reports -8; onto itself nothing.
TEST_F(GridDrag, CellDragsReportDropsOnOtherCells) {
  OpenForm(kAreaRect);
  struct Case {
    int toRow;
    std::string event;
  } cases[] = {{3, "-8"}, {1, "1"}};
  for (auto& c : cases) {
    BindSample(5);
    Run("Gridmere.SetCellMode(area; 1; 1; 10)\nGridmere.SetSendFlavours(area; 3; \"CELL\")\n"
        "Gridmere.SetAcceptFlavours(area; 3; \"CELL\")");
    Update();
    host().SetLongint("GRQEvt", 0);
    DragPath(RowPoint(index_, 1, 20), RowPoint(index_, c.toRow, 26));
    EXPECT_EQ(Event(), c.event) << c.toRow;
    Run("var k: integer\nvar rr: integer\nvar cc: integer\nGridmere.DropKind(area; k)\n"
        "Gridmere.DropTargetRow(area; rr)\nGridmere.DropTargetColumn(area; cc)");
    EXPECT_EQ(host().Eval("k"), "3");
    EXPECT_EQ(host().Eval("rr"), std::to_string(c.toRow + 1));
    EXPECT_EQ(host().Eval("cc"), "1");
  }
}

// Across host processes: the drop names the process that owns the area that took it.
TEST_F(GridDrag, TheDropNamesTheProcessOfTheTargetArea) {
  host().SetProcess(2);
  int32_t second = AddSecond();
  host().SetProcess(1);
  host().SetLongint("second", form().Area(second).handle);
  Bind("area", "a", 3);
  Bind("second", "b", 3);
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(second; 1; \"ROWS\")");
  Update();
  DragPath(RowPoint(index_, 0), RowPoint(second, 1));
  Run("var t: longint\nvar p: integer\nGridmere.DropTarget(area; t; p)");
  EXPECT_EQ(host().GetLongint("t"), form().Area(second).handle);
  EXPECT_EQ(host().Eval("p"), "2");
}

// Host code that destroys the source area while the library follows the mouse: the drag ends
// and nothing of the area is touched afterwards.
TEST_F(GridDrag, ASourceDestroyedDuringTheDragEndsItCleanly) {
  int32_t second = AddSecond();
  Bind("area", "a", 3);
  Bind("second", "b", 3);
  Run("Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(second; 1; \"ROWS\")");
  Update();
  bool destroyed = false;
  BlockHandle source = Handle();
  WatchTracking([&](int16_t message) {
    if (message == kDragInWindow && !destroyed) {
      destroyed = true;
      form().Send(index_, 17, 0);
    }
  });
  DragPath(RowPoint(index_, 0), RowPoint(second, 1));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(IsValidBlock(source)) << "the area's record is gone";
  // The second area took the drop and still draws.
  Update();
  EXPECT_EQ(Out("Gridmere.DropKind(second; k)", "k"), 1);
  EXPECT_EQ(AlertCallCount(), 0);
}

// The four handlers through the entry point, as the host may call them.
TEST_F(GridDrag, TheHandlersAnswerThroughTheEntryPoint) {
  int32_t drop = AddArea(2, "drop", ShortRect{120, 10, 190, 180});
  Run("Gridmere.DropAreaFlavours(drop; \"ROWS\")");
  Update();
  DropResultRecord result{0, 0};
  DragDescriptor d{};
  d.result = &result;
  d.flavourCount = 1;
  std::memcpy(d.flavours[0], "\x04ROWS", 5);
  DragDescriptor* address = &d;
  void* window = reinterpret_cast<void*>(uintptr_t(form().window()));
  intptr_t ref = *host().DataCell("Gridmere");
  SetMouseState(Global(50, 150), true);
  auto track = [&](int32_t selector, int16_t message) {
    ResultCell cell{};
    std::vector<void*> params = {&message, window, reinterpret_cast<void*>(ref), &address};
    EXPECT_TRUE(host().Call("Gridmere", selector, params, &cell));
    return int16_t(cell.value & 0xFFFF);
  };
  auto receive = [&](int32_t selector) {
    ResultCell cell{};
    std::vector<void*> params = {window, reinterpret_cast<void*>(ref), &address};
    EXPECT_TRUE(host().Call("Gridmere", selector, params, &cell));
    return int16_t(cell.value & 0xFFFF);
  };
  EXPECT_EQ(track(-5, kDragEnterWindow), 0);
  EXPECT_EQ(track(-5, kDragInWindow), 0);
  EXPECT_EQ(track(-3, kDragInWindow), 0);
  EXPECT_EQ(receive(-4), kDragNotAccepted) << "the list area accepts nothing";
  EXPECT_EQ(receive(-6), 0);
  EXPECT_EQ(result.area, form().Area(drop).handle);
  EXPECT_EQ(result.process, 1);
  SetMouseState(Global(50, 150), false);
}

}  // namespace

namespace {

// The example through the ostra program, started in the build folder as `make run` starts it.
TEST(GridDragExample, TwoRowsMoveFromTheStockIntoTheCart) {
  std::string plugins = testkit::PluginDir();
  std::string build = plugins.substr(0, plugins.rfind('/'));
  std::string cmd = "cd '" + build + "' && ./bin/ostra '" +
                    testkit::SourcePath("examples/grid_drag.ost") + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  for (const char* line :
       {"Dropped on the cart at row 2, 2 rows\n",
        "Stock: Apples (120) Dates (480) Figs (600) Grapes (720)\n",
        "Cart: Lemons (90) Bananas (240) Cherries (360) Melons (310)\n",
        "Fields shown: 0\n", "Deliveries: Lemons (9) Bananas (24) Cherries (36) Melons (31)\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
}

}  // namespace

namespace {

TEST_F(GridDrag, ALibraryColumnDropOnItsOwnAreaMovesTheColumn) {
  OpenForm(kAreaRect);
  host().SetTextArray("x", {"x1", "x2"});
  host().SetTextArray("y", {"y1", "y2"});
  host().SetTextArray("z", {"z1", "z2"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; x; y; z)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 3; 60; 60; 60)\n"
      "Gridmere.SetSendFlavours(area; 2; \"COLS\")\nGridmere.SetAcceptFlavours(area; 2; \"cols\")");
  Update();
  BlockHandle x = Column(0).array, y = Column(1).array, z = Column(2).array;
  host().SetLongint("GRQEvt", 0);
  const auto& r = Record();
  int v = (r.headerRect.top + r.headerRect.bottom) / 2;
  DragPath(Global(r.columnLeft[0] + 5, v), Global(r.columnLeft[3] + 10, v));
  EXPECT_EQ(Out("Gridmere.DropKind(area; k)", "k"), 2);
  EXPECT_EQ(Out("Gridmere.DropTargetColumn(area; c)", "c"), 4);
  EXPECT_EQ(Out("Gridmere.DragSourceColumn(area; c)", "c"), 1);
  EXPECT_EQ(Event(), "-7");
  EXPECT_EQ(Column(0).array, y);
  EXPECT_EQ(Column(1).array, z);
  EXPECT_EQ(Column(2).array, x);
}

// Row drag mode 6: out of the area's zone (here out of the window to the left) and back, the
// move goes on inside and no mark is left.
TEST_F(GridDrag, AnInternalMoveThatComesBackGoesOnInsideTheArea) {
  OpenForm(kAreaRect);
  Bind("area", "r", 5);
  Run("Gridmere.SetRowOptions(area; 0; 0; 6; 0; 1; 0)");
  Ready("area", 0);
  std::vector<MouseScriptStep> steps = {
      {2, RowPoint(index_, 0), 1, 0, 0},       {3, RowPoint(index_, 1), 1, 0, 0},
      {4, Global(-100, 60), 1, 0, 0},          {4, Global(-60, 70), 1, 0, 0},
      {4, RowPoint(index_, 3), 1, 0, 0},       {2, RowPoint(index_, 3), 0, 0, 0}};
  ScriptMousePath(steps.data(), int32_t(steps.size()));
  Serve();
  EXPECT_EQ(Texts("r"), (std::vector<std::string>{"r2", "r3", "r1", "r4", "r5"}));
  EXPECT_EQ(Event(), "-5");
  std::vector<uint32_t> shown = WindowPixels();
  Update();
  EXPECT_TRUE(WindowPixels() == shown) << "the same as a fresh draw";
}

TEST_F(GridDrag, ADropAreaInDesignModeShowsItsNameInAFrame) {
  int32_t drop = AddArea(2, "drop", ShortRect{120, 10, 190, 180});
  (void)drop;
  form().DesignMode();
  uint32_t frame = Pixel(10, 150), inside = Pixel(100, 180);
  EXPECT_NE(frame, inside);
  bool text = false;
  for (int h = 15; h < 60 && !text; ++h)
    for (int v = 122; v < 136 && !text; ++v) text = Pixel(h, v) == frame;
  EXPECT_TRUE(text) << "the name is drawn";
  EXPECT_EQ(form().Replies().back().reply, 102);
}

// Without the library: rows still move inside the area, drop areas register but take nothing.
class GridNoLibrary : public GridTest {
 protected:
  void SetUp() override {
    CurrentWindowsFolder(saved_, sizeof saved_);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\tmp"));
    GridTest::SetUp();
  }
  void TearDown() override {
    GridTest::TearDown();
    SetCurrentWindowsFolder(saved_);
  }
  char saved_[400] = {0};
};

TEST_F(GridNoLibrary, RowsStillMoveInsideTheArea) {
  host().SetInteger("loaded", 7);
  Run("Gridmere.DragLibraryLoaded(loaded)");
  ASSERT_EQ(Number("loaded"), 0);
  BindSample(5);
  int32_t drop = form().AddArea(*host().Plugin("Gridmere"), 2, "drop", ShortRect{150, 300, 190, 390});
  EXPECT_NE(form().Area(drop).handle, 0);
  Run("Gridmere.SetRowOptions(area; 0; 0; 4; 0; 1; 0)\n"
      "Gridmere.SetSendFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(area; 1; \"ROWS\")");
  Update();
  const auto& r = Record();
  ScriptMouseDrag(Global(r.listRect.left + 30, r.listRect.top + 8),
                  Global(r.listRect.left + 30, r.listRect.top + 3 * r.rowHeight + 8), 6, 0);
  for (int i = 0; i < 100 && !MouseScriptUsedUp(); ++i) {
    form().RunEvents(50);
    host().AdvanceTicks(1);
  }
  form().RunEvents(50);
  EXPECT_EQ(host().GetTextArray("names"),
            (std::vector<std::string>{"row 2", "row 3", "row 1", "row 4", "row 5"}));
}

}  // namespace

namespace {

// A drag command on a handle that is no list area: the alert names the command.
TEST_F(GridDrag, DragCommandsOnBadHandlesNameThemselves) {
  struct Case {
    const char* call;
    const char* name;
  } cases[] = {
      {"SetSendFlavours(h; 1; \"ROWS\")", "SetSendFlavours"},
      {"SetDragOptions(h; 0; 30; 0)", "SetDragOptions"},
      {"DropTarget(h; t; p)", "DropTarget"},
      {"DropTargetColumn(h; c)", "DropTargetColumn"},
      {"DropAreaFlavours(h; \"ROWS\")", "DropAreaFlavours"},
  };
  host().SetLongint("h", 0x7FFF1234);
  for (auto& c : cases) {
    ClearAlertReplies();
    PushAlertReply(1);
    Run(std::string("var t: longint\nvar p: integer\nvar c: integer\nGridmere.") + c.call);
    ASSERT_EQ(AlertCallCount(), 1) << c.call;
    uint8_t text[256] = {0};
    int16_t id = 0;
    ASSERT_TRUE(GetAlertCall(0, &id, text));
    std::string shown(reinterpret_cast<char*>(text + 1), text[0]);
    EXPECT_EQ(shown.rfind(c.name, 0), 0u) << shown;
    EXPECT_EQ(shown.find("(area"), std::string::npos) << shown;
  }
}

}  // namespace

namespace {

// A drag from another window over the gap between two areas that both accept it: the first in
// registry order takes it, the other shows nothing.
TEST_F(GridDrag, OfTwoAreasUnderTheMouseTheFirstRegisteredTakesTheDrop) {
  int32_t second = AddSecond();
  Bind("area", "a", 3);
  Bind("second", "b", 3);
  Run("Gridmere.SetAcceptFlavours(area; 1; \"ROWS\")\nGridmere.SetAcceptFlavours(second; 1; \"ROWS\")");
  Update();
  ostra::Form other(host().host(), ShortRect{300, 40, 400, 440}, "Other");
  ASSERT_TRUE(other.ok());
  int32_t source = other.AddArea(*host().Plugin("Gridmere"), 1, "source", ShortRect{10, 10, 90, 390});
  host().SetLongint("source", other.Area(source).handle);
  host().SetTextArray("s", {"s1", "s2"});
  Run("Gridmere.SetArrays(source; 1; 1; s)\nGridmere.SetSendFlavours(source; 1; \"ROWS\")");
  ShortRect all{0, 0, 100, 400};
  AddWindowRectToUpdate(other.window(), &all);
  other.Update();
  int gap = (RecordOf(index_).listRect.bottom + RecordOf(second).listRect.top) / 2;
  ASSERT_LT(gap, RecordOf(second).listRect.top);
  bool secondShown = false;
  WatchTracking([&](int16_t message) {
    if (message == kDragInWindow && RecordOf(second).dropHighlighted == 1) secondShown = true;
  });
  std::vector<MouseScriptStep> steps = {
      {2, ShortPoint{340, 100}, 1, 0, 0}, {3, ShortPoint{330, 100}, 1, 0, 0},
      {4, Global(100, gap), 1, 0, 0},     {2, Global(100, gap), 0, 0, 0}};
  ScriptMousePath(steps.data(), int32_t(steps.size()));
  for (int i = 0; i < 200 && !MouseScriptUsedUp(); ++i) {
    other.RunEvents(50);
    host().AdvanceTicks(1);
  }
  other.RunEvents(50);
  EXPECT_FALSE(secondShown);
  Run("var t: longint\nvar p: integer\nGridmere.DropTarget(source; t; p)");
  EXPECT_EQ(host().GetLongint("t"), int32_t(Handle()));
  EXPECT_EQ(Out("Gridmere.DropKind(second; k)", "k"), 1);
}

}  // namespace

namespace {

// An internal move over another area resting just below its list: the area scrolls to its end
// and the move points below the last row.
TEST_F(GridDrag, AnInternalMoveScrollsTheAreaItRestsBelow) {
  int32_t second = AddSecond();
  Bind("area", "a", 3);
  Bind("second", "b", 20);
  Run("Gridmere.SetRowOptions(area; 0; 0; 5; 0; 1; 0)\nGridmere.SetRowOptions(second; 0; 0; 0; 1; 1; 0)");
  Update();
  ASSERT_LT(RecordOf(second).lastVisibleRow, 19);
  const auto& r = RecordOf(second);
  DragPath(RowPoint(index_, 0), Global(r.listRect.left + 40, r.listRect.bottom + 2), 0, 60);
  EXPECT_EQ(RecordOf(second).lastVisibleRow, 19);
  Run("var f: integer\nvar t: integer\nvar s: longint\nGridmere.MovedRow(area; f; t; s)");
  EXPECT_EQ(host().Eval("f") + " " + host().Eval("t"), "1 21");
  EXPECT_EQ(host().GetLongint("s"), form().Area(second).handle);
  std::vector<uint32_t> shown = WindowPixels();
  Update();
  EXPECT_TRUE(WindowPixels() == shown) << "no marks are left";
}

}  // namespace

namespace {

// Column drag mode 2: a header dragged onto a second area that accepts column drops reports
// the column it would land before there; the source's columns stay.
TEST_F(GridDrag, AnInternalColumnMoveEndsOnAnotherArea) {
  int32_t second = AddSecond();
  host().SetTextArray("x", {"x1"});
  host().SetTextArray("y", {"y1"});
  ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 2; x; y)"), 0);
  ASSERT_EQ(Number("Gridmere.SetArrays(second; 1; 2; x; y)"), 0);
  Run("Gridmere.SetColumnWidths(area; 1; 2; 80; 80)\nGridmere.SetColumnWidths(second; 1; 2; 80; 80)\n"
      "Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 2; 0)\n"
      "Gridmere.SetColumnOptions(second; 1; 0; 1; 0; 0; 0; 1)");
  Update();
  BlockHandle x = Column(0).array;
  std::vector<uint32_t> before = WindowPixels();
  const auto& r = Record();
  const auto& t = RecordOf(second);
  int v = (r.headerRect.top + r.headerRect.bottom) / 2;
  int tv = (t.headerRect.top + t.headerRect.bottom) / 2;
  host().SetLongint("GRQEvt", 0);
  DragPath(Global(r.columnLeft[0] + 5, v), Global(t.columnLeft[1] + 10, tv));
  Run("var f: integer\nvar m: integer\nvar s: longint\nGridmere.MovedColumn(area; f; m; s)");
  EXPECT_EQ(host().Eval("f") + " " + host().Eval("m"), "1 2");
  EXPECT_EQ(host().GetLongint("s"), form().Area(second).handle);
  EXPECT_EQ(Event(), "-7");
  EXPECT_EQ(Column(0).array, x);
  EXPECT_TRUE(WindowPixels() == before) << "no marks are left";
}

}  // namespace

namespace {

// With the first column locked, a column moves only on its own side of the lock.
TEST_F(GridDrag, LockedColumnsStayApartFromTheOthers) {
  struct Case {
    int from, over;      // columns (0-based) pressed and released over
    std::string moved;   // MovedColumn's from and to; empty: nothing moved
  } cases[] = {
      {2, 0, "3 2"},     // onto the locked column: before the first scrollable one
      {0, 2, ""},        // the locked column stays the last locked one
      {2, 1, "3 2"},
  };
  for (auto& c : cases) {
    OpenForm(kAreaRect);
    host().SetTextArray("x", {"x1"});
    host().SetTextArray("y", {"y1"});
    host().SetTextArray("z", {"z1"});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; x; y; z)"), 0);
    Run("Gridmere.SetColumnWidths(area; 1; 3; 70; 70; 70)\nGridmere.SetLockedColumns(area; 1)\n"
        "Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 1; 0)\n"
        "Gridmere.SetSortOptions(area; 0; 0; 0; \"\"; 0)");
    Update();
    ASSERT_EQ(Record().lockedColumns, 1);
    host().SetLongint("GRQEvt", 0);
    const auto& r = Record();
    int v = (r.headerRect.top + r.headerRect.bottom) / 2;
    DragPath(Global(r.columnLeft[c.from] + 10, v), Global(r.columnLeft[c.over] + 15, v + 40));
    Run("var f: integer\nvar m: integer\nvar s: longint\nGridmere.MovedColumn(area; f; m; s)");
    std::string what = std::to_string(c.from) + " over " + std::to_string(c.over);
    if (c.moved.empty()) {
      EXPECT_EQ(host().GetLongint("s"), 0) << what;
      EXPECT_NE(Event(), "-7") << what;
    } else {
      EXPECT_EQ(host().Eval("f") + " " + host().Eval("m"), c.moved) << what;
      EXPECT_EQ(Event(), "-7") << what;
    }
  }
}

}  // namespace

namespace {

// Field mode: a row move reports itself and changes no array; a column move takes the column's
// field along.
TEST_F(GridDrag, InFieldModeRowsReportTheirMoveAndColumnsTakeTheirFields) {
  OpenForm(kAreaRect);
  Run("t := newtable(\"People\")\nfName := newfield(t; \"Name\"; \"alpha\"; 20)\n"
      "fAge := newfield(t; \"Age\"; \"longint\")\ni := 1\nwhile i <= 5\n  newrecord(t)\n"
      "  setfield(t; fName; \"P\" & i)\n  setfield(t; fAge; i * 10)\n  saverecord(t)\n"
      "  i := i + 1\nend\nn := selectall(t)");
  ASSERT_EQ(Number("Gridmere.SetFields(area; t; 1; 2; fName; fAge)"), 0);
  Run("Gridmere.SetRowOptions(area; 0; 0; 4; 0; 1; 0)\nGridmere.SetColumnWidths(area; 1; 2; 80; 80)\n"
      "Gridmere.SetColumnOptions(area; 1; 0; 1; 0; 0; 1; 0)\nGridmere.SetSortOptions(area; 0; 0; 0; \"\"; 0)");
  Update();
  auto entries = [&] {
    const auto* list = static_cast<const gridmere::FieldListHeader*>(BlockData(Record().fieldList));
    return reinterpret_cast<const gridmere::FieldEntry*>(list + 1);
  };
  std::vector<std::string> before = host().GetTextArray("◊aGRQAlph1");
  host().SetLongint("GRQEvt", 0);
  DragPath(RowPoint(index_, 0), RowPoint(index_, 3));
  EXPECT_EQ(Event(), "-5");
  Run("var f: integer\nvar m: integer\nvar s: longint\nGridmere.MovedRow(area; f; m; s)");
  EXPECT_EQ(host().Eval("f") + " " + host().Eval("m"), "1 3");
  EXPECT_EQ(host().GetTextArray("◊aGRQAlph1"), before);
  ASSERT_EQ(entries()[0].field, 1);
  const auto& r = Record();
  int v = (r.headerRect.top + r.headerRect.bottom) / 2;
  DragPath(Global(r.columnLeft[0] + 10, v), Global(r.columnLeft[2] + 10, v + 40));
  Run("Gridmere.MovedColumn(area; f; m; s)");
  EXPECT_EQ(host().Eval("f") + " " + host().Eval("m"), "1 2");
  EXPECT_EQ(entries()[0].field, 2);
  EXPECT_EQ(entries()[1].field, 1);
}

}  // namespace
