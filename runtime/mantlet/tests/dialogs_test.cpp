// Dialogs and alerts from resources: items, texts, rectangles, hits from scripted clicks and
// keys, default and cancel items, alert texts and the alert reply queue.
#include "host/mantlet/clock.h"
#include "host/mantlet/controls.h"
#include "host/mantlet/dialogs.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/input.h"
#include "host/mantlet/textedit.h"
#include "host/mantlet/windows.h"
#include "runtime/mantlet/tests/resource_fixture.h"

#include <string>

namespace {

// Four ASCII letters with the first in the highest byte: 0x44, 0x4C, 0x4F, 0x47 are D, L, O, G.
constexpr FourCharCode kDLOG = 0x444C4F47, kDITL = 0x4449544C, kALRT = 0x414C5254;

// Low byte first, whatever the host's order: 200 becomes C8 00. The resources built below rely on
// this for their numbers and rectangles.
std::string le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string rect(int t, int l, int b, int r) { return le16(t) + le16(l) + le16(b) + le16(r); }

// One 'DITL' entry.
std::string item(int type, int t, int l, int b, int r, const std::string& data) {
  // Four zero bytes, the rectangle, the type, the length and the data. The length is one byte, so
  // the data may have at most 255.
  std::string s = std::string(4, '\0') + rect(t, l, b, r) + char(type) + char(data.size()) + data;
  // The part before the data is 14 bytes, so only odd data needs a filler to start the next entry
  // at an even offset: "draft" gets one, "Cancel" does not.
  if (data.size() & 1) s += '\0';
  return s;
}

ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

// Gives the address of a temporary, such as the event from Key(13). It lives until the end of the
// full expression, so the pointer is good for that one call and must not be kept.
const InputEvent* Ev(const InputEvent& e) { return &e; }

// Builds a resource file with dialog 200 and alert 300 in memory terms the tests know by number:
// item numbers, rectangles and the corner (100, 100) are repeated in the tests and must change
// together with SetUp.
class Dialogs : public ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    UseVirtualEventClock(true);
    ResetInputScript();
    ClearAlertReplies();
    NewFile("dialogs.rsrc");
    // Items: 1 OK, 2 Cancel, 3 a check box, 4 a static text, 5 an edit text, 6 a user item,
    // 7 a disabled static text.
    std::string ditl = le16(6) + item(4, 150, 200, 170, 270, "OK") +
                       item(4, 150, 110, 170, 180, "Cancel") +
                       item(5, 100, 20, 118, 200, "Wrap lines") +
                       item(8, 10, 20, 30, 280, "Name of ^0:") +
                       item(16, 40, 20, 56, 200, "draft") + item(0, 70, 220, 90, 280, "") +
                       item(8 + 128, 120, 20, 140, 100, "note");
    // The list starts with its item count less one, so 6 stands for seven items. The 128 added to
    // the last type is the disabled bit.
    Add(kDITL, 200, ditl);
    // The title is written as two literals because F is a hex digit: in one piece the escape would
    // swallow it and both length and text would be wrong. The braces around 1, 0 make two bytes of
    // those values; parentheses would mean a count and a character.
    std::string dlog = rect(100, 100, 280, 400) + le16(kWindowMovableModal) + std::string{1, 0} +
                       std::string{0, 0} + std::string(4, '\0') + le16(200) + "\x04" "Find";
    Add(kDLOG, 200, dlog);
    std::string alertItems = le16(1) + item(4, 60, 150, 80, 210, "OK") +
                             item(8, 10, 60, 50, 280, "^0 could not be saved: ^1");
    Add(kDITL, 300, alertItems);
    // The word after the rectangle names the item list, here also 300.
    Add(kALRT, 300, rect(120, 120, 220, 420) + le16(300) + le16(0));
  }
  void TearDown() override {
    // The windows go while the resources and the virtual clock are still in place; the base class
    // takes its part down last.
    CloseAllWindows();
    ResetInputScript();
    ClearAlertReplies();
    SetAlertFallback(nullptr);
    UseVirtualEventClock(false);
    ResourceTest::TearDown();
  }
  InputEvent Click(ShortPoint local, uint16_t mods = 0) {
    // Turns the local point into a global one by the dialog's corner at (100, 100).
    ScriptMouseClick(P(int16_t(local.h + 100), int16_t(local.v + 100)), 2, mods);
    InputEvent e{};
    // Takes only the press, kind 1. The two held ticks and the release stay in the script for
    // HandleDialogEvent to track.
    EXPECT_TRUE(TakeNextEvent(1 << 1, &e));
    return e;
  }
  InputEvent Key(uint8_t ch, uint16_t mods = 0) {
    InputEvent e{};
    // A key-down event made by hand. It does not pass through the queue, so tests hand it straight
    // to HandleDialogEvent.
    e.what = 3;
    e.message = ch;
    e.modifiers = mods;
    return e;
  }
};

std::string Text(DialogRef d, int16_t i) {
  uint8_t t[256];
  GetDialogItemText(d, i, t);
  return FromPascal(t);
}

TEST_F(Dialogs, ItemsFromTheResources) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  ASSERT_TRUE(d);
  EXPECT_TRUE(IsDialogWindow(d));
  EXPECT_TRUE(IsWindowVisible(d));
  EXPECT_EQ(GetWindowKind(d), kWindowMovableModal);
  uint8_t title[256];
  GetWindowTitle(d, title);
  EXPECT_EQ(FromPascal(title), "Find");
  ASSERT_EQ(DialogItemCount(d), 7);
  int16_t type;
  ControlRef c;
  ShortRect r;
  ASSERT_TRUE(GetDialogItemInfo(d, 3, &type, &c, &r));
  EXPECT_EQ(type, kItemCheckBox);
  EXPECT_EQ(GetControlKind(c), kControlCheckBox);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 200);
  ASSERT_TRUE(GetDialogItemInfo(d, 7, &type, &c, &r));
  // The disabled bit stays in the type that is handed back, so callers must mask it off before
  // comparing kinds.
  EXPECT_EQ(type, kItemStaticText | kItemDisabled);
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(Text(d, 1), "OK");
  EXPECT_EQ(Text(d, 5), "draft");
  EXPECT_EQ(GetDialogFocusItem(d), 5);
  SetDialogItemText(d, 4, PStr("Search for:"));
  EXPECT_EQ(Text(d, 4), "Search for:");
  ShortRect moved{150, 20, 170, 90};
  SetDialogItemRect(d, 2, &moved);
  // Asks the control and not the item, to show that moving the item moves its control too.
  GetControlRect(GetDialogItemControl(d, 2), &r);
  EXPECT_TRUE(RectsEqual(&r, &moved));
  EXPECT_FALSE(GetDialogItemInfo(d, 8, &type, &c, &r));
  FreeDialog(d);
  EXPECT_FALSE(IsValidWindow(d));
  EXPECT_EQ(NewDialogFromResource(999, kWindowInFront), 0u);
}

TEST_F(Dialogs, ScriptedClickAnswersTheItemItHits) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  int16_t hit = 0;
  struct Case {
    ShortPoint where;
    bool answers;
    int16_t item;
  } cases[] = {
      {P(230, 160), true, 1},  {P(140, 160), true, 2}, {P(50, 110), true, 3},
      {P(50, 20), true, 4},    {P(240, 80), true, 6},  {P(50, 130), false, 0},
      {P(290, 10), false, 0},
  };
  // Points are local. (50, 130) lies in the disabled text and (290, 10) just right of the label's
  // edge at 280; both answer false with the item set to 0.
  for (const Case& k : cases) {
    AdvanceVirtualTicks(MouseScriptTicksLeft());
    InputEvent e = Click(k.where);
    EXPECT_EQ(HandleDialogEvent(d, Ev(e), &hit), k.answers) << k.where.h << "," << k.where.v;
    EXPECT_EQ(hit, k.item);
  }
  // A press on OK released off it answers nothing.
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  // These are global points: local (230, 160) on OK, then (230, 100), above its top of 150.
  ScriptMouseDrag(P(330, 260), P(330, 200), 3, 0);
  InputEvent e{};
  ASSERT_TRUE(TakeNextEvent(1 << 1, &e));
  EXPECT_FALSE(HandleDialogEvent(d, Ev(e), &hit));
  // An inactive button is not hit.
  HighlightControl(GetDialogItemControl(d, 1), kControlInactive);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  e = Click(P(230, 160));
  EXPECT_FALSE(HandleDialogEvent(d, Ev(e), &hit));
}

TEST_F(Dialogs, KeysDefaultAndCancel) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  int16_t hit = 0;
  // Return (13) and Enter (3) choose item 1 although no default was set, while Escape needs a
  // cancel item named first.
  EXPECT_TRUE(HandleDialogEvent(d, Ev(Key(13)), &hit));
  EXPECT_EQ(hit, 1);
  EXPECT_TRUE(HandleDialogEvent(d, Ev(Key(3)), &hit));
  EXPECT_EQ(hit, 1);
  EXPECT_FALSE(HandleDialogEvent(d, Ev(Key(27)), &hit));  // no cancel item yet
  SetDialogCancelItem(d, 2);
  EXPECT_TRUE(HandleDialogEvent(d, Ev(Key(27)), &hit));
  EXPECT_EQ(hit, 2);
  EXPECT_TRUE(HandleDialogEvent(d, Ev(Key('.', kModCommand)), &hit));
  EXPECT_EQ(hit, 2);
  EXPECT_FALSE(HandleDialogEvent(d, Ev(Key('x', kModCommand)), &hit));
  // Typing replaces the selected text of the edit item (all of it at first).
  EXPECT_TRUE(HandleDialogEvent(d, Ev(Key('a')), &hit));
  EXPECT_EQ(hit, 5);
  HandleDialogEvent(d, Ev(Key('b')), &hit);
  // Backspace takes the b away again, so a, b, backspace, c leaves "ac".
  HandleDialogEvent(d, Ev(Key(8)), &hit);
  HandleDialogEvent(d, Ev(Key('c')), &hit);
  EXPECT_EQ(Text(d, 5), "ac");
  // Selects the range 0 to 1, the "a", which the next key replaces.
  SelectDialogItemText(d, 5, 0, 1);
  HandleDialogEvent(d, Ev(Key('Z')), &hit);
  EXPECT_EQ(Text(d, 5), "Zc");
}

TEST_F(Dialogs, UpdateEventDrawsItemsAndUserItems) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  // Static so that the lambda can count without a capture and still convert to a plain function
  // pointer. It is set to 0 again for repeated runs in one process.
  static int calls = 0;
  calls = 0;
  SetDialogUserItemProc(d, 6, [](DialogRef, int16_t item) {
    ++calls;
    EXPECT_EQ(item, 6);
    ShortRect r{70, 220, 90, 280};
    PaintRectWithPen(&r);
  });
  InputEvent e{};
  // Kind 6 is the update event, and its message carries the window.
  ASSERT_TRUE(TakeNextEvent(1 << 6, &e));
  EXPECT_EQ(uint32_t(e.message), d);
  int16_t hit;
  EXPECT_FALSE(HandleDialogEvent(d, Ev(e), &hit));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(WindowNeedsUpdate(d));
  DrawingPort port = GetWindowPort(d);
  ShortRect user{70, 220, 90, 280};
  // The user item's procedure fills its whole rectangle, 60 wide and 20 high, so exactly 1200
  // pixels are black.
  EXPECT_EQ(CountPortPixels(port, &user, 0x000000), 60 * 20);
  ShortRect label{10, 20, 30, 280};
  EXPECT_GT(CountPortPixels(port, &label, 0x000000), 20);  // the static text
}

TEST_F(Dialogs, AlertTextsAndScriptedAnswers) {
  SetAlertTexts(PStr("Report"), PStr("disk full"), nullptr, nullptr);
  PushAlertReply(1);
  EXPECT_EQ(RunStopAlert(300, nullptr), 1);
  ASSERT_EQ(AlertCallCount(), 1);
  int16_t id;
  uint8_t text[256];
  ASSERT_TRUE(GetAlertCall(0, &id, text));
  EXPECT_EQ(id, 300);
  EXPECT_EQ(FromPascal(text), "Report could not be saved: disk full");
  EXPECT_EQ(AlertFailureCount(), 0);
  EXPECT_EQ(WindowCount(), 0);  // the alert's window is gone
  // No reply and no fallback: the default item, counted as a failure.
  EXPECT_EQ(RunNoteAlert(300, nullptr), 1);
  EXPECT_EQ(AlertFailureCount(), 1);
  // The fallback sees the text with ^0 and ^1 already filled in. The texts set at the top still
  // hold, so "disk full" is found and the answer is 2.
  SetAlertFallback([](int16_t, const char* message) -> int16_t {
    return std::string(message).find("disk full") != std::string::npos ? 2 : 0;
  });
  EXPECT_EQ(RunCautionAlert(300, nullptr), 2);
  // There is no alert 301, which is answered with -1 and not with an item.
  EXPECT_EQ(RunStopAlert(301, nullptr), -1);
}

}  // namespace

namespace {

TEST_F(Dialogs, EditTextTakesClicksWithShift) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  TextEditRef te = GetDialogItemEdit(d, 5);
  ASSERT_TRUE(te);
  EXPECT_TRUE(TextEditIsActive(te));
  // A click at the start, then a Shift-click after the third character.
  ShortPoint start, third;
  TextEditPointOfOffset(te, 0, &start);
  TextEditPointOfOffset(te, 3, &third);
  start.v = int16_t(start.v + 2);
  third.v = int16_t(third.v + 2);
  int16_t hit;
  InputEvent e = Click(start);
  EXPECT_TRUE(HandleDialogEvent(d, Ev(e), &hit));
  EXPECT_EQ(hit, 5);
  // Waits out the double-click time, so the second press counts as a new click and only Shift
  // extends the selection.
  AdvanceVirtualTicks(MouseScriptTicksLeft() + DoubleClickInterval() + 1);
  e = Click(third, kModShift);
  EXPECT_TRUE(HandleDialogEvent(d, Ev(e), &hit));
  int32_t a, b;
  GetTextEditSelection(te, &a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  // The selection 0 to 3 is "dra", so typing X over it leaves "Xft".
  HandleDialogEvent(d, Ev(Key('X')), &hit);
  EXPECT_EQ(Text(d, 5), "Xft");
  SetDialogItemText(d, 5, PStr("new"));
  EXPECT_EQ(Text(d, 5), "new");
  // The caret blinks while the dialog idles.
  bool shown = TextEditCaretShown(te);
  AdvanceVirtualTicks(CaretBlinkInterval());
  DialogIdle(d);
  EXPECT_NE(TextEditCaretShown(te), shown);
  FreeDialog(d);
  // The edit record belongs to the dialog and goes with it, so the handle must not be used after
  // FreeDialog.
  EXPECT_FALSE(IsValidTextEdit(te));
}

}  // namespace

namespace {

// A modal loop as the plug-ins write them: wait, serve, until OK or Cancel.
int16_t ModalLoop(DialogRef d, int* rounds, int most = 1000) {
  for (*rounds = 0; *rounds < most; ++*rounds) {
    InputEvent e;
    // The mask 126 has bits 1 to 6, from the press to the update. The result is not looked at: a
    // wait that ends without an event still goes to the dialog.
    WaitForNextEvent(126, &e, 6, 0);
    int16_t hit;
    // The item is read only after a true answer. Hits on other items keep the loop running.
    if (HandleDialogEvent(d, &e, &hit) && (hit == 1 || hit == 2)) return hit;
  }
  return 0;
}

TEST_F(Dialogs, ModalLoopEndsOnAScriptedClickLater) {
  DialogRef d = NewDialogFromResource(200, kWindowInFront);
  // The mouse rests for a second, then clicks Cancel.
  MouseScriptStep steps[] = {{60, P(10, 10), 0, 0, 0}, {3, P(240, 260), 1, 0, 0},
                             {1, P(240, 260), 0, 0, 0}};
  // The rest lies outside the dialog, and (240, 260) is local (140, 160), on Cancel. Sixty ticks
  // at six a wait take several rounds before the press is due.
  ScriptMousePath(steps, 3);
  int rounds = 0;
  EXPECT_EQ(ModalLoop(d, &rounds), 2);
  EXPECT_GT(rounds, 1);            // the update, the waits, then the click
  EXPECT_FALSE(WindowNeedsUpdate(d));
  // With nothing scripted any more the same loop fails the test instead of spinning.
  EXPECT_DEATH(ModalLoop(d, &rounds, 1000000), "input script used up");
}

}  // namespace
