// Text editing: typing, selection with Shift-clicks and drags, the clipboard, wrapping, caret
// blinking and activation, drawing into the window.
#include "host/mantlet/clipboard.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/textedit.h"
#include "host/mantlet/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr FourCharCode kText = 0x54455854;

// Takes horizontal before vertical, while ShortPoint stores v first. Both are int16_t, so a
// swapped pair would compile without complaint.
ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

// Fixture that gives each test an active text edit in a served window under the virtual clock. The
// content's corner is at (100, 100) on the screen, and the helpers add that 100 to turn local
// points into the global ones the mouse script takes. Moving the window in SetUp means changing
// those offsets too.
struct TextEdit : ::testing::Test {
  WindowRef window = 0;
  TextEditRef te = 0;
  ShortRect view{10, 10, 110, 210};
  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    ShortRect b{100, 100, 300, 400};
    window = NewColorWindow(&b, nullptr, true, kWindowPlainBox, kWindowInFront, false, 0);
    BeginWindowUpdate(window);
    EndWindowUpdate(window);
    // NewTextEdit is handed only rectangles, so the window's port, font and size are made current
    // before the call.
    SetCurrentDrawingPort(GetWindowPort(window));
    SetTextFont(ApplicationFontNumber());
    SetTextSize(12);
    te = NewTextEdit(&view, &view);
    ASSERT_TRUE(te);
    TextEditActivate(te);
  }
  void TearDown() override {
    // The text edit goes first, while the window it draws in still exists.
    DisposeTextEdit(te);
    CloseAllWindows();
    ResetInputScript();
    UseVirtualClock(false);
  }
  std::string Text() {
    char buf[512];
    // The count sets the string's length, so no terminator is relied on. A test's text has to fit
    // in the 512 bytes.
    int32_t n = CopyTextEditText(te, buf, sizeof buf);
    return std::string(buf, size_t(n));
  }
  void Set(const std::string& s) { SetTextEditText(te, s.data(), int32_t(s.size())); }
  std::pair<int32_t, int32_t> Sel() {
    int32_t a, b;
    GetTextEditSelection(te, &a, &b);
    return {a, b};
  }
  ShortPoint At(int32_t offset) {
    ShortPoint p;
    TextEditPointOfOffset(te, offset, &p);
    // Two pixels down puts the point inside the line and off its top edge, where a click could
    // fall to the line above.
    p.v = int16_t(p.v + 2);
    return p;
  }
  // Clicks at a text offset. The script is set before TextEditClick because tracking reads the
  // scripted mouse. Afterwards the clock runs past the script's end and one tick beyond the
  // double-click interval, so the next Click counts as a fresh single click.
  void Click(int32_t offset, bool shift) {
    ShortPoint local = At(offset);
    ScriptMouseClick(P(int16_t(local.h + 100), int16_t(local.v + 100)), 1, shift ? kModShift : 0);
    TextEditClick(te, local, shift);
    AdvanceVirtualTicks(MouseScriptTicksLeft() + DoubleClickInterval() + 1);
  }
};

TEST_F(TextEdit, TypingAndKeys) {
  for (char c : std::string("helo")) TextEditKey(te, uint8_t(c));
  EXPECT_EQ(Text(), "helo");
  // Left moves the caret from 4 to 3, so the 'l' lands before the 'o'. Right then steps from 4 to
  // 5, and backspace takes the 'o'.
  TextEditKey(te, 28);  // left
  TextEditKey(te, 'l');
  EXPECT_EQ(Text(), "hello");
  TextEditKey(te, 29);
  TextEditKey(te, 8);   // backspace
  EXPECT_EQ(Text(), "hell");
  SetTextEditSelection(te, 0, 1);
  TextEditKey(te, 127);
  EXPECT_EQ(Text(), "ell");
  // False reports a key that the text edit does not handle.
  EXPECT_FALSE(TextEditKey(te, 1));
  TextEditInsert(te, "sh", 2);   // before the insertion point, which moves along
  EXPECT_EQ(Text(), "shell");
  EXPECT_EQ(Sel(), std::make_pair(2, 2));
}

TEST_F(TextEdit, ShiftClickExtendsFromTheAnchor) {
  Set("The quick brown fox");
  Click(4, false);
  EXPECT_EQ(Sel(), std::make_pair(4, 4));
  Click(9, true);
  EXPECT_EQ(Sel(), std::make_pair(4, 9));
  Click(16, true);   // the far end stays the anchor
  EXPECT_EQ(Sel(), std::make_pair(4, 16));
  // A click before the selection moves its start and keeps its end: with 4 to 16 selected,
  // clicking at 2 gives 2 to 16, not 2 to 4.
  Click(2, true);
  EXPECT_EQ(Sel(), std::make_pair(2, 16));
  // A press that moves selects what it passes over.
  ShortPoint from = At(4), to = At(9);
  ScriptMouseDrag(P(int16_t(from.h + 100), int16_t(from.v + 100)),
                  P(int16_t(to.h + 100), int16_t(to.v + 100)), 3, 0);
  TextEditClick(te, from, false);
  EXPECT_EQ(Sel(), std::make_pair(4, 9));
  // Two clicks in quick succession select the word.
  AdvanceVirtualTicks(MouseScriptTicksLeft() + DoubleClickInterval() + 1);
  ShortPoint w = At(12);
  // Calls TextEditClick directly, since Click would let the double-click interval run out between
  // the two. Offset 12 lies in "brown", which spans 10 to 15.
  ScriptMouseClick(P(int16_t(w.h + 100), int16_t(w.v + 100)), 1, 0);
  TextEditClick(te, w, false);
  TextEditClick(te, w, false);
  EXPECT_EQ(Sel(), std::make_pair(10, 15));
}

TEST_F(TextEdit, CutCopyPasteThroughTheClipboard) {
  Set("alpha beta");
  SetTextEditSelection(te, 0, 5);
  ASSERT_EQ(TextEditCopy(te), kNoErr);
  char buf[16];
  // Starts empty; the read makes room for the five bytes copied out below.
  BlockHandle h = AllocRelocatableBlock(0);
  ASSERT_EQ(ReadClipboardData(h, kText), 5);
  std::memcpy(buf, BlockData(h), 5);
  EXPECT_EQ(std::string(buf, 5), "alpha");
  FreeRelocatableBlock(h);
  SetTextEditSelection(te, 6, 10);
  ASSERT_EQ(TextEditPaste(te), kNoErr);
  EXPECT_EQ(Text(), "alpha alpha");
  EXPECT_EQ(Sel(), std::make_pair(11, 11));
  SetTextEditSelection(te, 0, 6);
  ASSERT_EQ(TextEditCut(te), kNoErr);
  EXPECT_EQ(Text(), "alpha");
  // A zero handle asks for the size alone. The cut took "alpha " with its space, hence 6.
  EXPECT_EQ(ReadClipboardData(0, kText), 6);
  TextEditSelectAll(te);
  TextEditClear(te);
  EXPECT_EQ(Text(), "");
  ClearClipboard();
  EXPECT_EQ(TextEditPaste(te), kErrNoClipboardType);
  // Shift-click after a paste selects the pasted text.
  WriteClipboardData(6, kText, "gamma!");
  Set("xy");
  SetTextEditSelection(te, 1, 1);
  TextEditPaste(te);
  EXPECT_EQ(Text(), "xgamma!y");
  // The paste leaves the caret at 1 + 6 = 7, which becomes the fixed end.
  Click(1, true);
  EXPECT_EQ(Sel(), std::make_pair(1, 7));
}

TEST_F(TextEdit, WrapsAtSpacesAndReturns) {
  std::string s;
  for (int i = 0; i < 12; ++i) s += "word ";
  s += "\rlast";
  Set(s);
  int32_t lines = TextEditLineCount(te);
  // A lower bound, because the exact number of lines depends on the font's widths.
  EXPECT_GE(lines, 3);
  ShortPoint p = At(int32_t(s.size()));
  // Takes off the 2 that At added, leaving the top of the last line.
  EXPECT_EQ(p.v - 2, view.top + (lines - 1) * TextEditLineHeight(te));
  // Every line starts with a word, never inside one.
  for (int32_t off = 0; off < int32_t(s.size()); ++off) {
    ShortPoint q = At(off);
    // An offset at the left edge begins a line. Offset 0 is left out because no character comes
    // before it.
    if (q.h == view.left && off > 0) {
      EXPECT_TRUE(s[size_t(off - 1)] == ' ' || s[size_t(off - 1)] == '\r') << off;
    }
  }
  EXPECT_EQ(TextEditOffsetOfPoint(te, P(500, 500)), int32_t(s.size()));
  EXPECT_EQ(TextEditOffsetOfPoint(te, P(0, 0)), 0);
}

TEST_F(TextEdit, CaretBlinksOnIdleOnlyWhileActive) {
  Set("abc");
  EXPECT_TRUE(TextEditCaretShown(te));
  TextEditIdle(te);
  EXPECT_TRUE(TextEditCaretShown(te));   // not yet an interval
  AdvanceVirtualTicks(CaretBlinkInterval());
  // The first full interval turns the caret off and the second turns it on again. After
  // deactivation a further interval changes nothing.
  TextEditIdle(te);
  EXPECT_FALSE(TextEditCaretShown(te));
  AdvanceVirtualTicks(CaretBlinkInterval());
  TextEditIdle(te);
  EXPECT_TRUE(TextEditCaretShown(te));
  TextEditDeactivate(te);
  EXPECT_FALSE(TextEditCaretShown(te));
  AdvanceVirtualTicks(CaretBlinkInterval());
  TextEditIdle(te);
  EXPECT_FALSE(TextEditCaretShown(te));
}

TEST_F(TextEdit, DrawsIntoTheWindowWithTheSelectionInverted) {
  Set("MMMM");
  DrawingPort port = GetWindowPort(window);
  ShortRect line{10, 10, int16_t(10 + TextEditLineHeight(te)), 210};
  int32_t withCaret = CountPortPixels(port, &line, 0x000000);
  TextEditDeactivate(te);
  int32_t text = CountPortPixels(port, &line, 0x000000);
  EXPECT_GT(text, 20);
  // The caret adds one black pixel per row of the line. This holds only while its column covers no
  // black pixel of a letter.
  EXPECT_EQ(withCaret, text + TextEditLineHeight(te));
  TextEditActivate(te);
  TextEditSelectAll(te);
  // Inverting turns the white around the letters black, so the count more than doubles.
  // Deactivating must bring back exactly the earlier count.
  EXPECT_GT(CountPortPixels(port, &line, 0x000000), text * 2);
  TextEditDeactivate(te);
  EXPECT_EQ(CountPortPixels(port, &line, 0x000000), text);
  ShortRect below{40, 10, 110, 210};
  EXPECT_EQ(CountPortPixels(port, &below, 0x000000), 0);
}

}  // namespace
