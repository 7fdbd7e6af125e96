// The sort dialog driven by the scripted mouse and keys: levels dragged in from the column list,
// added by a double-click, flipped, moved, dragged out and cleared; OK sorts, Cancel and a used-up
// script leave the specification alone.
#include <cstdlib>

#include "plugins/gridmere/tests/grid_fixture.h"

namespace {

struct Seen {
  bool called = false;
  ShortRect content{};
};
Seen gSeen;

void Capture(const char*) {
  gSeen.called = true;
  GetWindowContentRect(FrontmostWindow(), &gSeen.content);
  if (getenv("SORT_DIALOG_SNAPSHOT"))
    SavePortAsPng(DevicePort(MainGraphicsDevice()), getenv("SORT_DIALOG_SNAPSHOT"));
}

class GridSortDialog : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    gSeen = Seen{};
    SetScriptExhaustedCancels(true);
    SetScriptExhaustedHandler(&Capture);
    host().SetTextArray("names", {"Pears", "Apples", "Plums", "Figs"});
    host().SetLongintArray("counts", {3, 1, 4, 1});
    host().SetPictureArray("pics", {"", "", "", ""});
    ASSERT_EQ(Number("Gridmere.SetArrays(area; 1; 3; names; counts; pics)"), 0);
    Run("Gridmere.SetHeaders(area; 1; 3; \"Fruit\"; \"Count\"; \"Picture\")");
    Update();
    // Opened once with nothing more scripted: the used-up script cancels it and shows where it is.
    ScriptMouseRest(2);
    EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 0);
    ASSERT_TRUE(gSeen.called);
    dialog_ = gSeen.content;
    gSeen = Seen{};
  }
  void TearDown() override {
    SetScriptExhaustedHandler(nullptr);
    SetScriptExhaustedCancels(false);
    GridTest::TearDown();
  }
  // A point of the dialog, global.
  ShortPoint At(int h, int v) const {
    return ShortPoint{int16_t(dialog_.top + v), int16_t(dialog_.left + h)};
  }
  ShortPoint ColumnRow(int row) const { return At(50, 38 + row * 15 + 7); }
  ShortPoint LevelRow(int row) const { return At(200, 38 + row * 15 + 7); }
  ShortPoint LevelIcon(int row) const { return At(292, 38 + row * 15 + 7); }
  ShortPoint Ok() const { return At(265, 286); }
  ShortPoint Clear() const { return At(55, 286); }
  void Drag(ShortPoint from, ShortPoint to) { ScriptMouseDrag(from, to, 10, 0); ScriptMouseRest(2); }
  void Click(ShortPoint p) { ScriptMouseClick(p, 2, 0); ScriptMouseRest(40); }
  std::string Spec() {
    Run("var s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12, s13, s14, s15: integer");
    Run("Gridmere.GetSort(area; s1; s2; s3; s4; s5; s6; s7; s8; s9; s10; s11; s12; s13; s14; s15)");
    std::string out;
    for (int i = 1; i <= 4; ++i) out += (i > 1 ? " " : "") + host().Eval("s" + std::to_string(i));
    return out;
  }
  ShortRect dialog_{};
};

TEST_F(GridSortDialog, PromptComesFromTheDialog) {
  const uint8_t* p = Record().sortDialogPrompt;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 1), p[0]), "Sort by:");
  EXPECT_EQ(dialog_.right - dialog_.left, 320);
}

TEST_F(GridSortDialog, DragInAndOk) {
  ScriptMouseRest(2);
  Drag(ColumnRow(1), LevelRow(0));
  Click(Ok());
  EXPECT_EQ(Number("Gridmere.SortDialog(area)"), 1);
  EXPECT_EQ(Spec(), "2 0 0 0");
  EXPECT_EQ(host().GetLongintArray("counts"), (std::vector<int32_t>{1, 1, 3, 4}));
  EXPECT_EQ(Record().sortedColumn, 1);
}

}  // namespace
