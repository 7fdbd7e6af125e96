// Panewell's window commands, driven through host code on windows the test opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/windows.h"
#include "runtime/testkit/testkit.h"

namespace {

// Windows are opened directly through the window library and then handled by host code, so each
// test can compare the plug-in's answers with the library's.
struct PanewellWindows : ::testing::Test {
  testkit::TestHost host{"Panewell"};

  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    // Under the virtual clock, ticks don't pass by themselves. That is what lets tests require
    // that no tick went by.
    UseVirtualClock(true);
    ShortRect screen{0, 0, 768, 1024};
    int16_t depth = 32;
    ASSERT_EQ(SetGraphicsDevices(1, &screen, &depth), 0);
  }
  void TearDown() override {
    CloseAllWindows();
    UseVirtualClock(false);
  }

  // A window whose content is at (left, top) of the given size.
  WindowRef Open(int16_t kind, bool visible, int16_t left = 100, int16_t top = 100,
                 const char* title = "\x05Sales") {
    // ShortRect takes top before left, the reverse of this function's parameters. The content is
    // 200 wide and 150 high.
    ShortRect r{top, left, int16_t(top + 150), int16_t(left + 200)};
    // Titles are length-prefixed: the \x05 in the default is the length of "Sales".
    WindowRef w = NewColorWindow(&r, reinterpret_cast<const uint8_t*>(title), visible, kind,
                                 kWindowInFront, true, 0);
    EXPECT_NE(w, 0u);
    return w;
  }

  std::string Eval(const std::string& e) { return host.Eval(e); }
  // Host code handles windows as longints, so the reference is written as a signed number.
  std::string W(WindowRef w) { return std::to_string(int32_t(w)); }
};

TEST_F(PanewellWindows, VersionAndDebugText) {
  EXPECT_EQ(Eval("Panewell.Version"), "Panewell v2.6");
  EXPECT_EQ(Eval("Panewell.DebugText"), "Debug logging disabled!");
}

TEST_F(PanewellWindows, FloatingWindowsAreSkippedUnlessAskedFor) {
  WindowRef palette = Open(kWindowFloating, true);
  // A floating window is the only one open, and it doesn't count as the front window.
  EXPECT_EQ(Eval("Panewell.FrontWindow"), "0");
  EXPECT_EQ(Eval("Panewell.FirstVisibleWindow(false)"), "0");
  EXPECT_EQ(Eval("Panewell.FirstVisibleWindow(true)"), W(palette));
  EXPECT_EQ(Eval("Panewell.IsFloating(" + W(palette) + ")"), "True");

  WindowRef doc = Open(kWindowDocument, true);
  // Being hidden, this window must not show up in the answers below, although it stands first in
  // the list.
  Open(kWindowDocument, false);  // hidden, in front of everything
  EXPECT_EQ(Eval("Panewell.FrontWindow"), W(doc));
  EXPECT_EQ(Eval("Panewell.IsFloating(" + W(doc) + ")"), "False");
  EXPECT_EQ(Eval("Panewell.NextVisibleWindow(" + W(doc) + "; true)"), W(palette));
  // Only the floating window lies behind doc, so without floating ones the walk reaches the end
  // and answers 0.
  EXPECT_EQ(Eval("Panewell.NextVisibleWindow(" + W(doc) + "; false)"), "0");
  // A window that is not in the list starts the walk from the head.
  EXPECT_EQ(Eval("Panewell.NextVisibleWindow(987654; false)"), W(doc));
}

TEST_F(PanewellWindows, ValidityTitlesAndVisibility) {
  WindowRef w = Open(kWindowDocument, true);
  EXPECT_EQ(Eval("Panewell.IsWindow(" + W(w) + ")"), "True");
  EXPECT_EQ(Eval("Panewell.IsWindow(0)"), "False");
  // A number that matches no open window.
  EXPECT_EQ(Eval("Panewell.IsWindow(" + W(w + 1000) + ")"), "False");
  EXPECT_EQ(Eval("Panewell.WindowTitle(" + W(w) + ")"), "Sales");
  EXPECT_EQ(host.Run("Panewell.SetWindowTitle(" + W(w) + "; \"Orders\")"), "");
  EXPECT_EQ(Eval("Panewell.WindowTitle(" + W(w) + ")"), "Orders");
  // For an unknown window the commands that answer give an empty or zero value, and those that
  // change something end without a script error.
  EXPECT_EQ(Eval("Panewell.WindowTitle(12345)"), "");
  EXPECT_EQ(host.Run("Panewell.SetWindowTitle(12345; \"x\")"), "");

  EXPECT_EQ(Eval("Panewell.IsVisible(" + W(w) + ")"), "True");
  EXPECT_EQ(host.Run("Panewell.ShowWindow(" + W(w) + "; false)"), "");
  EXPECT_EQ(Eval("Panewell.IsVisible(" + W(w) + ")"), "False");
  EXPECT_EQ(Eval("Panewell.IsVisible(12345)"), "False");
  EXPECT_EQ(host.Run("Panewell.ShowWindow(12345; true)"), "");
  EXPECT_EQ(Eval("Panewell.WindowProcess(12345)"), "0");
}

TEST_F(PanewellWindows, ListWindowsFillsOnlyLongintArrays) {
  WindowRef back = Open(kWindowDocument, true);
  WindowRef palette = Open(kWindowFloating, true);
  Open(kWindowDocument, false);
  WindowRef front = Open(kWindowDocument, true);

  // Six old elements, more than any result here, so the comparison also shows that the array is
  // shortened to the windows found.
  host.SetLongintArray("wins", {7, 7, 7, 7, 7, 7});
  EXPECT_EQ(host.Run("Panewell.ListWindows(wins; false; 0)"), "");
  EXPECT_EQ(host.GetLongintArray("wins"),
            (std::vector<int32_t>{int32_t(front), int32_t(back)}));
  // The floating window appears at its place in the front-to-back order, between the two
  // documents; the hidden one stays out of both lists.
  EXPECT_EQ(host.Run("Panewell.ListWindows(wins; true; 0)"), "");
  EXPECT_EQ(host.GetLongintArray("wins"),
            (std::vector<int32_t>{int32_t(front), int32_t(palette), int32_t(back)}));

  // An array of another type keeps its elements, and the script runs on without an error.
  host.SetTextArray("names", {"a", "b"});
  EXPECT_EQ(host.Run("Panewell.ListWindows(names; true; 0)"), "");
  EXPECT_EQ(host.GetTextArray("names"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PanewellWindows, ContentRectanglesAndCentres) {
  WindowRef w = Open(kWindowDocument, true, 100, 80);
  ShortRect content;
  ShortRect structure;
  GetWindowContentRect(w, &content);
  GetWindowStructureRect(w, &structure);
  ASSERT_EQ(host.Run("Panewell.ContentCentre(" + W(w) + "; h; v)\n"
                     "Panewell.AlertPosition(" + W(w) + "; ah; av)\n"
                     "Panewell.ContentRect(" + W(w) + "; l; t; r; b)\n"
                     "Panewell.StructureRect(" + W(w) + "; sl; st; sr; sb)"),
            "");
  // The content runs from 100 to 300 across and from 80 to 230 down, so its centre is 200, 155.
  // The alert point has the same h but lies a quarter of the height down: 80 + 37 = 117.
  EXPECT_EQ(host.GetInteger("h"), 200);
  EXPECT_EQ(host.GetInteger("v"), 155);
  EXPECT_EQ(host.GetInteger("ah"), 200);
  EXPECT_EQ(host.GetInteger("av"), 80 + 150 / 4);
  // Relative to the window's own top-level frame.
  EXPECT_EQ(host.GetInteger("l"), content.left - structure.left);
  EXPECT_EQ(host.GetInteger("t"), content.top - structure.top);
  // Both edges are measured from the structure's left, so the content keeps its width.
  EXPECT_EQ(host.GetInteger("r"), content.right - structure.left);
  EXPECT_EQ(host.GetInteger("b"), content.bottom - structure.top);
  // The structure is measured from its own corner: it starts at 0, 0, and its right and bottom are
  // its width and height.
  EXPECT_EQ(host.GetInteger("sl"), 0);
  EXPECT_EQ(host.GetInteger("st"), 0);
  EXPECT_EQ(host.GetInteger("sr"), structure.right - structure.left);
  EXPECT_EQ(host.GetInteger("sb"), structure.bottom - structure.top);
}

TEST_F(PanewellWindows, SetContentRectMovesAndSizesTheWindow) {
  WindowRef w = Open(kWindowDocument, true, 100, 80);
  // Read before the call so that any tick spent on a zoom shows, even though zoom is asked for.
  uint32_t before = CurrentTicks();
  // The rectangle the window has already: neither zoom nor move.
  EXPECT_EQ(host.Run("Panewell.SetContentRect(" + W(w) + "; 100; 80; 300; 230; true)"), "");
  EXPECT_EQ(CurrentTicks(), before);

  struct Case {
    int16_t left, top, right, bottom;
    bool zoom;
  } cases[] = {{150, 120, 450, 320, false}, {20, 40, 120, 90, true}, {300, 200, 500, 350, true}};
  for (const Case& c : cases) {
    // Taken anew for each case, since the zooms move the clock on.
    before = CurrentTicks();
    std::string args = std::to_string(c.left) + "; " + std::to_string(c.top) + "; " +
                       std::to_string(c.right) + "; " + std::to_string(c.bottom);
    EXPECT_EQ(host.Run("Panewell.SetContentRect(" + W(w) + "; " + args + "; " +
                       (c.zoom ? "true" : "false") + ")"),
              "");
    ShortRect r;
    GetWindowContentRect(w, &r);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right, c.right);
    EXPECT_EQ(r.bottom, c.bottom);
    // The zoom takes its twelve steps of a tick or more.
    if (c.zoom) EXPECT_GE(CurrentTicks() - before, 12u);
    else EXPECT_EQ(CurrentTicks(), before);
  }
}

TEST_F(PanewellWindows, ZoomOutlineLeavesTheScreenAsItWas) {
  WindowRef w = Open(kWindowDocument, true, 100, 80);
  (void)w;
  // The screen's own pixels are compared, not the window's, because the outline travels across the
  // desktop too.
  DrawingPort screen = DevicePort(MainGraphicsDevice());
  const PixelMap* map = GetPortPixelMap(screen);
  ASSERT_NE(map, nullptr);
  ShortRect all{0, 0, 768, 1024};
  int32_t rows = all.bottom - all.top;
  // A copy of the whole pixel memory. The mask takes the top two bits off rowBytes, and dividing
  // by 4 turns bytes into 32-bit pixels, which fits the screen depth of 32 set up above.
  std::vector<uint32_t> before(static_cast<const uint32_t*>(map->baseAddress),
                               static_cast<const uint32_t*>(map->baseAddress) +
                                   rows * (map->rowBytes & 0x3FFFFFFF) / 4);
  EXPECT_EQ(host.Run("Panewell.ZoomRects(10; 10; 50; 50; 400; 300; 700; 600)"), "");
  std::vector<uint32_t> after(static_cast<const uint32_t*>(map->baseAddress),
                              static_cast<const uint32_t*>(map->baseAddress) +
                                  rows * (map->rowBytes & 0x3FFFFFFF) / 4);
  EXPECT_TRUE(before == after);
}

// Rectangles at the ends of the 16-bit range: the zoom's side differences and the new size are
// computed in a width that holds them, the screen is left as it was, and a content rectangle
// whose size does not fit a window is refused.
TEST_F(PanewellWindows, ExtremeRectanglesNeitherOverflowNorWrap) {
  WindowRef w = Open(kWindowDocument, true, 100, 80);
  DrawingPort screen = DevicePort(MainGraphicsDevice());
  const PixelMap* map = GetPortPixelMap(screen);
  ASSERT_NE(map, nullptr);
  // Returns a fresh copy on each call, so an earlier snapshot isn't changed by later drawing.
  auto pixels = [&] {
    const auto* p = static_cast<const uint32_t*>(map->baseAddress);
    return std::vector<uint32_t>(p, p + 768 * (map->rowBytes & 0x3FFFFFFF) / 4);
  };
  std::vector<uint32_t> before = pixels();
  // From -32768 to 32767 is a distance of 65535, more than 16 bits hold with a sign. The cases
  // grow, shrink and cross over between such extremes.
  const char* zooms[] = {
      "-32768; -32768; 32767; 32767; 32767; 32767; -32768; -32768",
      "32767; 32767; -32768; -32768; -32768; -32768; 32767; 32767",
      "-32768; 0; 32767; 10; 0; -32768; 10; 32767",
  };
  for (const char* z : zooms) {
    EXPECT_EQ(host.Run(std::string("Panewell.ZoomRects(") + z + ")"), "") << z;
    // One snapshot serves all the zooms, so a trace left by an earlier one would also fail the
    // later ones.
    EXPECT_TRUE(pixels() == before) << z;
  }
  ShortRect was;
  GetWindowContentRect(w, &was);
  // Too wide and too high, then only too wide, then only too high, so each side has to be checked
  // by itself.
  const char* refused[] = {"-32768; -32768; 32767; 32767", "-32768; 10; 32767; 20", "10; -32768; 20; 32767"};
  for (const char* r : refused) {
    for (const char* zoom : {"true", "false"}) {
      EXPECT_EQ(host.Run("Panewell.SetContentRect(" + W(w) + "; " + r + "; " + zoom + ")"), "") << r;
      ShortRect now;
      GetWindowContentRect(w, &now);
      // Refusal shows only in the unchanged rectangle; the script gets no error.
      EXPECT_TRUE(RectsEqual(&now, &was)) << r << " " << zoom;
    }
  }
  // A rectangle at the far corner of the range still fits, and is taken; the outline's target
  // lies past the range and is cut to it (the window leaves the screen, so the screen changes).
  EXPECT_EQ(host.Run("Panewell.SetContentRect(" + W(w) + "; 32000; 32000; 32700; 32700; true)"), "");
  ShortRect now;
  GetWindowContentRect(w, &now);
  EXPECT_EQ(now.left, 32000);
  EXPECT_EQ(now.bottom, 32700);
}

TEST_F(PanewellWindows, FreezeKeepsAPictureOfTheContent) {
  WindowRef w = Open(kWindowDocument, true);
  EXPECT_EQ(Eval("Panewell.HasPicture(" + W(w) + ")"), "False");
  // Taken before the freeze and kept in a host variable, so that it can be handed back to the
  // window further down.
  EXPECT_EQ(host.Run("pic := Panewell.ContentPicture(" + W(w) + ")"), "");
  EXPECT_FALSE(host.GetPicture("pic").empty());
  EXPECT_EQ(host.Run("Panewell.FreezeContent(" + W(w) + "; 1)"), "");
  EXPECT_EQ(Eval("Panewell.HasPicture(" + W(w) + ")"), "True");
  // Asks the window library directly, so HasPicture isn't the only witness.
  EXPECT_NE(GetWindowPicture(w), 0u);
  EXPECT_EQ(host.Run("Panewell.RedrawFrontWindow"), "");
  // Mode 0 drops the picture that mode 1 stored.
  EXPECT_EQ(host.Run("Panewell.FreezeContent(" + W(w) + "; 0)"), "");
  EXPECT_EQ(Eval("Panewell.HasPicture(" + W(w) + ")"), "False");
  // A picture given by host code is the window's own copy: it outlives the host's temporary.
  EXPECT_EQ(host.Run("Panewell.SetWindowPicture(" + W(w) + "; pic)"), "");
  EXPECT_EQ(Eval("Panewell.HasPicture(" + W(w) + ")"), "True");
  EXPECT_GT(GetRelocatableBlockSize(GetWindowPicture(w)), 0);
  // The variable is declared but never given a picture; passing an empty one takes the window's
  // picture away.
  EXPECT_EQ(host.Run("var none: picture\nPanewell.SetWindowPicture(" + W(w) + "; none)"), "");
  EXPECT_EQ(Eval("Panewell.HasPicture(" + W(w) + ")"), "False");
}

TEST_F(PanewellWindows, PaletteErrorsComeBack) {
  WindowRef w = Open(kWindowDocument, true);
  // No resource 3001 is set up here. Only a result other than 0 is required, not a certain error
  // code.
  EXPECT_NE(Eval("Panewell.SetPalette(" + W(w) + "; 3001)"), "0");
  EXPECT_NE(Eval("Panewell.SetPalette(-1; 3001)"), "0");
}

TEST_F(PanewellWindows, NativeStates) {
  WindowRef w = Open(kWindowDocument, true);
  struct Case {
    int state;
    const char* expected;
  } cases[] = {{1, "1"}, {2, "1"}, {-1, "-1"}, {7, "-1"}, {0, "0"}, {-1, "-1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(host.Run("Panewell.SetWindowState(" + W(w) + "; " + std::to_string(c.state) + ")"),
              "");
    EXPECT_EQ(Eval("Panewell.WindowState(" + W(w) + ")"), c.expected) << c.state;
  }
  EXPECT_EQ(Eval("Panewell.WindowState(0)"), "0");
  // A window of 0 is passed over without a script error.
  EXPECT_EQ(host.Run("Panewell.SetWindowState(0; 1)"), "");
}

TEST_F(PanewellWindows, MovingAndSizingNeedAListedWindow) {
  WindowRef w = Open(kWindowDocument, true, 100, 80);
  // The unlisted window comes last in the same script, so the empty result covers all three calls.
  EXPECT_EQ(host.Run("Panewell.MoveWindow(" + W(w) + "; 30; 60)\n"
                     "Panewell.SizeWindow(" + W(w) + "; 90; 70)\n"
                     "Panewell.MoveWindow(4444; 0; 0)"),
            "");
  ShortRect r;
  GetWindowContentRect(w, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 60);
  // Moving keeps the size and sizing keeps the corner: 30 + 90 = 120 and 60 + 70 = 130.
  EXPECT_EQ(r.right, 120);
  EXPECT_EQ(r.bottom, 130);
  EXPECT_EQ(host.Run("Panewell.ActivateWindow(" + W(w) + ")"), "");
  EXPECT_EQ(ActiveWindow(), w);
}

}  // namespace
