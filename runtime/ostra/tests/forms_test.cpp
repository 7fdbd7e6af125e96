// Host forms: areas get their lifecycle, platform and host events with the form's port current,
// and the form acts on the replies (focus moves, refusals, unused events).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/input.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/forms.h"
#include "runtime/ostra/host.h"

namespace {

struct Seen {
  std::string name;
  int16_t code;
  ShortRect rect;
  DrawingPort port;
};
std::vector<Seen> gSeen;
bool gRefuseFocusLoss = false;

// An area procedure as a plug-in has it: selector 7 serves the areas.
void AreaEntry(int32_t selector, void** params, intptr_t*, ResultCell*) {
  if (selector != 7) return;
  auto* ev = static_cast<AreaEvent*>(params[0]);
  auto* rect = static_cast<ShortRect*>(params[1]);
  auto* name = static_cast<uint8_t*>(params[2]);
  auto* handle = static_cast<int32_t*>(params[3]);
  gSeen.push_back(Seen{std::string(reinterpret_cast<char*>(name + 1), name[0]), ev->what, *rect,
                       GetCurrentDrawingPort()});
  switch (ev->what) {
    case 16: *handle = 0x1234; break;
    case 17: *handle = 0; break;
    case 20: ev->message = 101; break;
    case 6: PaintRectWithPen(rect); break;
    case 22: if (gRefuseFocusLoss) ev->message = 103; break;
    case 3: ev->message = (ev->message & 0xFF) == 9 ? 110 : 0; break;
    case 1: ev->message = 0; break;
    default: ev->message = 112; break;
  }
}

std::vector<int16_t> CodesOf(const std::string& name) {
  std::vector<int16_t> out;
  for (const Seen& s : gSeen)
    if (s.name == name) out.push_back(s.code);
  return out;
}

struct Forms : ::testing::Test {
  ostra::Host host;
  ostra::Plugin plugin;
  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    plugin.name = "TestAreas";
    plugin.entry = AreaEntry;
    gSeen.clear();
    gRefuseFocusLoss = false;
  }
  void TearDown() override {
    CloseAllWindows();
    ResetInputScript();
    UseVirtualClock(false);
  }
};

TEST_F(Forms, AreasLiveFromCreationToDestruction) {
  {
    ostra::Form form(host, ShortRect{100, 100, 300, 400}, "Orders");
    ASSERT_TRUE(form.ok());
    int32_t a = form.AddArea(plugin, 7, "List", ShortRect{10, 10, 100, 150});
    form.AddArea(plugin, 7, "Other", ShortRect{110, 10, 190, 150});
    EXPECT_EQ(form.Area(a).handle, 0x1234);
    EXPECT_EQ(form.FindArea("list"), a);
    EXPECT_EQ(CodesOf("List"), (std::vector<int16_t>{16, 20, 21}));
    EXPECT_EQ(CodesOf("Other"), (std::vector<int16_t>{16, 20}));
    EXPECT_EQ(gSeen[0].port, GetWindowPort(form.window()));
    EXPECT_EQ(form.Replies()[1].reply, 101);
    // The update event of the form's window reaches every area, which draws in its rectangle.
    AreaEvent e{};
    ASSERT_TRUE(TakeNextEvent(1 << 6, reinterpret_cast<InputEvent*>(&e)));
    EXPECT_TRUE(form.HandleEvent(e));
    DrawingPort port = GetWindowPort(form.window());
    ShortRect r{10, 10, 100, 150};
    EXPECT_EQ(CountPortPixels(port, &r, 0x000000), 90 * 140);
    EXPECT_FALSE(WindowNeedsUpdate(form.window()));
    gSeen.clear();
  }
  EXPECT_EQ(CodesOf("List"), (std::vector<int16_t>{17}));
  EXPECT_EQ(CodesOf("Other"), (std::vector<int16_t>{17}));
}

TEST_F(Forms, ClicksKeysAndFocusReplies) {
  ostra::Form form(host, ShortRect{100, 100, 300, 400}, "Orders");
  form.AddArea(plugin, 7, "A", ShortRect{10, 10, 100, 150});
  form.AddArea(plugin, 7, "B", ShortRect{110, 10, 190, 150});
  form.Update();
  gSeen.clear();
  // A click in B moves the focus there and is delivered with the global point.
  ScriptMouseClick(ShortPoint{250, 150}, 2, 0);
  EXPECT_EQ(form.RunEvents(10), 1);   // the press; the release is two ticks ahead
  EXPECT_EQ(form.Focus(), 1);
  ASSERT_FALSE(CodesOf("A").empty());
  EXPECT_EQ(CodesOf("A")[0], 22);
  std::vector<int16_t> b = CodesOf("B");
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[0], 21);
  EXPECT_EQ(b[1], 1);
  // Tab answers 110: the focus goes on to the next area (round to A).
  AreaEvent tab{};
  tab.what = 3;
  tab.message = 9;
  EXPECT_TRUE(form.HandleEvent(tab));
  EXPECT_EQ(form.Focus(), 0);
  // A refused focus loss keeps the focus, and the click goes nowhere.
  gRefuseFocusLoss = true;
  gSeen.clear();
  AreaEvent click{};
  click.what = 1;
  click.where = ShortPoint{250, 150};
  EXPECT_TRUE(form.HandleEvent(click));
  EXPECT_EQ(form.Focus(), 0);
  EXPECT_TRUE(CodesOf("B").empty());
  // Edit commands go to the focused area; 112 means it did not use them.
  EXPECT_EQ(form.EditCommand(33), 112);
  EXPECT_EQ(form.EditCommand(40), 112);
  EXPECT_EQ(CodesOf("A").back(), 33);
}

}  // namespace

namespace {

TEST_F(Forms, HostCodeOpensAFormAndRunsItsEvents) {
  std::string error;
  // The host finds plug-ins by name; the test's area entry joins its list as one (the list is
  // the host's own, reached here through its read-only view).
  auto& plugins = const_cast<std::vector<std::unique_ptr<ostra::Plugin>>&>(host.Plugins());
  auto p = std::make_unique<ostra::Plugin>();
  p->name = "TestAreas";
  p->entry = AreaEntry;
  plugins.push_back(std::move(p));
  ASSERT_TRUE(host.RunCode(
      "f := OpenForm(\"Orders\"; 100; 100; 400; 300)\n"
      "a := AddFormArea(f; \"TestAreas\"; 7; \"List\"; 10; 10; 150; 100)\n"
      "h := FormAreaHandle(f; \"list\")\n"
      "n := RunFormEvents(f)\n"
      "focus := FormFocus(f)\n",
      "test", error))
      << error;
  ostra::Value v;
  ASSERT_TRUE(host.Evaluate("h", "test", v, error)) << error;
  EXPECT_EQ(v.num, 0x1234);
  ASSERT_TRUE(host.Evaluate("n", "test", v, error));
  EXPECT_EQ(v.num, 1);   // the update of the new form
  ASSERT_TRUE(host.Evaluate("focus", "test", v, error));
  EXPECT_EQ(v.num, 1);
  EXPECT_EQ(CodesOf("List"), (std::vector<int16_t>{16, 20, 21, 6, 0}));  // no cursor: the mouse is off it
  gSeen.clear();
  ASSERT_TRUE(host.RunCode("CloseForm(f)", "test", error)) << error;
  EXPECT_EQ(CodesOf("List"), (std::vector<int16_t>{17}));
  EXPECT_FALSE(host.RunCode("CloseForm(f)", "test", error));
  EXPECT_NE(error.find("there is no form"), std::string::npos) << error;
  EXPECT_FALSE(host.RunCode("g := AddFormArea(1; \"Nobody\"; 1; \"x\"; 0; 0; 10; 10)", "test", error));
  EXPECT_FALSE(host.RunCode("g := OpenForm(\"x\"; 10; 10; 5; 5)", "test", error));
  EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

}  // namespace
