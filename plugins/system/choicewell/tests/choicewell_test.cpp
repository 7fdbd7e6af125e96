// Choicewell through host code: menus made, changed and read back, submenus, arrays, the
// scripted mouse choosing from what was built, and the native menu bar hidden and restored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "host/win32/native_menus.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }

// The ids of the bar's menus, left to right, and the left edges of their titles.
struct BarMenu {
  int16_t id;
  int16_t left;
};
std::vector<BarMenu> Bar() {
  std::vector<BarMenu> out;
  BlockHandle list = CopyMenuBarList();
  if (!list) return out;
  const uint8_t* b = static_cast<const uint8_t*>(BlockData(list));
  int16_t length;
  std::memcpy(&length, b, 2);
  for (int32_t i = 1; i <= length / 6; ++i) {
    BlockHandle menu;
    int16_t left;
    std::memcpy(&menu, b + 6 * i, 4);
    std::memcpy(&left, b + 6 * i + 4, 2);
    out.push_back({GetMenuId(menu), left});
  }
  FreeRelocatableBlock(list);
  return out;
}

std::vector<int16_t> BarIds() {
  std::vector<int16_t> ids;
  for (const BarMenu& m : Bar()) ids.push_back(m.id);
  return ids;
}

class ChoicewellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMenuBar();
    ResetNativeMenus();
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(host.Run("var id: integer\nvar size: integer"), "");
  }
  void TearDown() override {
    ClearMenuBar();
    ResetNativeMenus();
    ResetInputScript();
  }
  // Makes a menu at the end of the bar from an item list and answers its id.
  int16_t Make(int16_t wanted, const std::string& title, const std::string& items,
               int16_t menu = 0, int16_t item = 0) {
    host.SetInteger("id", wanted);
    std::string code = "Choicewell.CreateMenu(" + std::to_string(menu) + "; " +
                       std::to_string(item) + "; \"" + title + "\"; \"" + items + "\"; id)";
    EXPECT_EQ(host.Run(code), "") << code;
    return host.GetInteger("id");
  }
  std::string Eval(const std::string& e) { return host.Eval("Choicewell." + e); }
  TestHost host{"Choicewell"};
};

TEST_F(ChoicewellTest, VersionAndDebugText) {
  EXPECT_EQ(Eval("Version()"), "Choicewell v2.6");
  EXPECT_EQ(Eval("DebugText()"), "Debug logging disabled!");
  EXPECT_EQ(Eval("MenuBarHeight()"), std::to_string(MenuBarHeight()));
}

TEST_F(ChoicewellTest, CreatingMenusInTheBar) {
  EXPECT_EQ(Make(200, "File", "Open;Close"), 200);
  EXPECT_EQ(Make(300, "Edit", "Cut;Copy;Paste"), 300);
  // 200 is taken: the highest free id from 235 down.
  EXPECT_EQ(Make(200, "Tools", "One"), 235);
  EXPECT_EQ(Make(200, "More", "Two"), 234);
  // An id below 1 could never be named again: a free one is chosen instead.
  EXPECT_EQ(Make(0, "Zero", "Z"), 233);
  EXPECT_EQ(BarIds(), (std::vector<int16_t>{200, 300, 235, 234, 233}));
  // Before menu 300, named by its id.
  EXPECT_EQ(Make(150, "View", "Zoom", 300), 150);
  EXPECT_EQ(BarIds(), (std::vector<int16_t>{200, 150, 300, 235, 234, 233}));
  // A negative menu is no position: nothing is installed or kept.
  int32_t blocks = LiveBlockCount();
  Make(160, "Lost", "x", -2);
  EXPECT_EQ(FindMenuById(160), 0u);
  EXPECT_EQ(LiveBlockCount(), blocks);

  EXPECT_EQ(Eval("ItemCount(300)"), "3");
  EXPECT_EQ(Eval("MenuTitle(300)"), "Edit");
  EXPECT_EQ(Eval("ItemText(300; 3)"), "Paste");
  EXPECT_EQ(Eval("FindItem(300; \"COPY\")"), "2");  // case ignored
  EXPECT_EQ(Eval("FindItem(300; \"Cop\")"), "0");

  // Positions in the bar: 1 the first menu; from 2 on the bar's second menu is passed over;
  // the last position and beyond are ids.
  EXPECT_EQ(Eval("MenuTitle(1)"), "File");
  EXPECT_EQ(Eval("MenuTitle(2)"), "Edit");
  EXPECT_EQ(Eval("MenuTitle(3)"), "Tools");
  EXPECT_EQ(Eval("MenuTitle(6)"), "");

  ASSERT_EQ(host.Run("Choicewell.DeleteMenu(300)\nChoicewell.RedrawMenuBar()"), "");
  EXPECT_EQ(FindMenuById(300), 0u);
  EXPECT_EQ(Eval("MenuTitle(300)"), "");
}

TEST_F(ChoicewellTest, DiacriticsCountWhenFindingItems) {
  Make(200, "Caf\xC3\xA9", "Caf\xC3\xA9;Cafe");
  EXPECT_EQ(Eval("FindItem(200; \"CAFE\")"), "2");
  EXPECT_EQ(Eval("FindItem(200; \"caf\xC3\xA9\")"), "1");
}

TEST_F(ChoicewellTest, SubmenuOfAnItem) {
  int16_t file = Make(200, "File", "New;Open;Recent");
  int16_t recent = Make(210, "Recent", "First;Second", file, 3);
  EXPECT_EQ(recent, 210);
  EXPECT_EQ(BarIds(), (std::vector<int16_t>{200}));  // in the pop-up list, not the bar
  ASSERT_NE(FindMenuById(210), 0u);
  EXPECT_EQ(GetMenuItemCommandKey(FindMenuById(200), 3), kMenuSubmenuCharacter);
  EXPECT_EQ(GetMenuItemMark(FindMenuById(200), 3), 210);
  EXPECT_EQ(Eval("ItemCommandKey(200; 3)"), "\x1B");

  // The user chooses through the bar: first an item of File, then one of its submenu.
  host.UseVirtualClock(true);
  RedrawMenuBar();
  int16_t left = Bar()[0].left;
  int16_t bar = MenuBarHeight();
  ScriptMouseDrag(P(int16_t(left + 5), 5), P(int16_t(left + 10), int16_t(bar + 20)), 4, 0);
  EXPECT_EQ(TrackMenuBar(P(int16_t(left + 5), 5)), (200 << 16) | 2);
  AdvanceVirtualTicks(MouseScriptTicksLeft());

  int16_t width;
  std::memcpy(&width, static_cast<uint8_t*>(BlockData(FindMenuById(200))) + 2, 2);
  ASSERT_GT(width, 0);
  int16_t itemThree = int16_t(bar + 2 * kMenuItemHeight + 8);
  const MouseScriptStep steps[] = {
      {2, P(int16_t(left + 5), 5), 1, 0, 0},
      {3, P(int16_t(left + 10), itemThree), 1, 0, 0},
      {3, P(int16_t(left + width + 10), itemThree), 1, 0, 0},
      {3, P(int16_t(left + width + 10), int16_t(itemThree + kMenuItemHeight)), 1, 0, 0},
      {1, P(int16_t(left + width + 10), int16_t(itemThree + kMenuItemHeight)), 0, 0, 0},
  };
  ScriptMousePath(steps, 5);
  EXPECT_EQ(TrackMenuBar(P(int16_t(left + 5), 5)), (210 << 16) | 2);
  host.UseVirtualClock(false);
}

TEST_F(ChoicewellTest, ItemProperties) {
  Make(200, "Format", "Plain;Bold;Italic");
  ASSERT_EQ(host.Run("Choicewell.SetItemText(200; 1; \"Regular\")\n"
                     "Choicewell.SetItemStyle(200; 2; 1)\n"
                     "Choicewell.SetItemMark(200; 3; \"\xE2\x88\x9A\")\n"
                     "Choicewell.SetItemCommandKey(200; 2; \"B\")\n"
                     "Choicewell.EnableItem(200; 3; 0)"),
            "");
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"ItemText(200; 1)", "Regular"},
      {"ItemStyle(200; 2)", "1"},
      {"ItemStyle(200; 1)", "0"},
      {"ItemMark(200; 3)", "\xE2\x88\x9A"},
      {"ItemMark(200; 1)", ""},
      {"ItemCommandKey(200; 2)", "B"},
      {"ItemCommandKey(200; 1)", ""},
      {"ItemEnabled(200; 2)", "True"},
      {"ItemEnabled(200; 3)", "False"},
      {"ItemEnabled(200; 40)", "True"},
      {"ItemEnabled(200; -1)", "True"},
      {"ItemEnabled(999; 1)", "True"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
  EXPECT_FALSE(MenuItemIsEnabled(FindMenuById(200), 3));

  // Empty strings remove the mark and the command key; the menu itself can be disabled.
  ASSERT_EQ(host.Run("Choicewell.SetItemCommandKey(200; 2; \"\")\n"
                     "Choicewell.SetItemMark(200; 3; \"\")\n"
                     "Choicewell.EnableItem(200; 3; 1)\nChoicewell.EnableItem(200; 0; 0)"),
            "");
  EXPECT_EQ(GetMenuItemCommandKey(FindMenuById(200), 2), 0);
  EXPECT_EQ(Eval("ItemMark(200; 3)"), "");
  EXPECT_EQ(Eval("ItemEnabled(200; 3)"), "True");
  EXPECT_EQ(Eval("ItemEnabled(200; 0)"), "False");

  ASSERT_EQ(host.Run("Choicewell.RemoveItem(200; 1)"), "");
  EXPECT_EQ(Eval("ItemCount(200)"), "2");
  EXPECT_EQ(Eval("ItemText(200; 1)"), "Bold");
  ASSERT_EQ(host.Run("Choicewell.AddItems(200; \"Under;Over\"; 1)"), "");
  EXPECT_EQ(Eval("ItemText(200; 2)"), "Under");
  EXPECT_EQ(Eval("ItemText(200; 3)"), "Over");
  EXPECT_EQ(Eval("ItemCount(200)"), "4");
}

TEST_F(ChoicewellTest, ItemIcons) {
  Make(200, "Icons", "A;B;C");
  ASSERT_EQ(host.Run("Choicewell.SetItemIcon(200; 1; 257; 1)\n"
                     "Choicewell.SetItemIcon(200; 2; 300; 2)\n"
                     "Choicewell.SetItemIcon(200; 3; 260; 0)"),
            "");
  struct Case {
    int16_t item;
    int16_t icon;
    int16_t size;
  } cases[] = {{1, 257, 1}, {2, 300, 2}, {3, 260, 0}};
  for (const Case& c : cases) {
    host.SetInteger("size", 9);
    ASSERT_EQ(host.Run("n := Choicewell.ItemIcon(200; " + std::to_string(c.item) + "; size)"), "");
    EXPECT_EQ(host.GetLongint("n"), c.icon) << c.item;
    EXPECT_EQ(host.GetInteger("size"), c.size) << c.item;
  }
  EXPECT_EQ(GetMenuItemIcon(FindMenuById(200), 1), 1);
  EXPECT_EQ(GetMenuItemCommandKey(FindMenuById(200), 2), 30);
  // Size 0 clears a size code; icon 0 (256 less than the first) takes the icon away.
  ASSERT_EQ(host.Run("Choicewell.SetItemIcon(200; 2; 256; 0)\nn := Choicewell.ItemIcon(200; 2; size)"), "");
  EXPECT_EQ(host.GetLongint("n"), 0);
  EXPECT_EQ(host.GetInteger("size"), 0);
  EXPECT_EQ(GetMenuItemCommandKey(FindMenuById(200), 2), 0);
  // A command key that is no size code stays when the size is cleared.
  ASSERT_EQ(host.Run("Choicewell.SetItemCommandKey(200; 3; \"K\")\nChoicewell.SetItemIcon(200; 3; 258; 0)"), "");
  EXPECT_EQ(GetMenuItemCommandKey(FindMenuById(200), 3), 'K');
}

TEST_F(ChoicewellTest, MenusFromArraysAndBack) {
  host.SetTextArray("names", {"Alpha", "Beta", "Gamma"});
  host.SetStringArray("short", {"One", "Two"}, 16);
  host.SetLongintArray("numbers", {1, 2});
  struct Case {
    const char* code;
    std::vector<std::string> items;
  } cases[] = {
      {"Choicewell.CreateMenuFromArrayName(0; 0; \"T\"; \"names\"; id)", {"Alpha", "Beta", "Gamma"}},
      {"Choicewell.CreateMenuFromArrayName(0; 0; \"T\"; \"short\"; id)", {"One", "Two"}},
      {"Choicewell.CreateMenuFromArrayName(0; 0; \"T\"; \"numbers\"; id)", {}},
      {"Choicewell.CreateMenuFromArrayName(0; 0; \"T\"; \"nothing\"; id)", {}},
      {"Choicewell.CreateMenuFromArray(0; 0; \"T\"; names; id)", {"Alpha", "Beta", "Gamma"}},
      {"Choicewell.CreateMenuFromArray(0; 0; \"T\"; short; id)", {"One", "Two"}},
      {"Choicewell.CreateMenuFromArray(0; 0; \"T\"; numbers; id)", {}},
  };
  for (const Case& c : cases) {
    ClearMenuBar();
    host.SetInteger("id", 100);
    ASSERT_EQ(host.Run(c.code), "") << c.code;
    ASSERT_EQ(Eval("MenuTitle(100)"), "T") << c.code;
    std::vector<std::string> items;
    int16_t count = MenuItemCount(FindMenuById(100));
    for (int16_t i = 1; i <= count; ++i)
      items.push_back(Eval("ItemText(100; " + std::to_string(i) + ")"));
    EXPECT_EQ(items, c.items) << c.code;
  }

  // Added after an item, one after another.
  ClearMenuBar();
  Make(100, "T", "First;Last");
  ASSERT_EQ(host.Run("Choicewell.AddItemsFromArrayName(100; \"short\"; 1)\n"
                     "Choicewell.AddItemsFromArray(100; names; 0)\n"
                     "Choicewell.AddItemsFromArray(100; numbers; 0)"),
            "");
  ASSERT_EQ(host.Run("array back: text[1]\nn := Choicewell.MenuToArray(100; back)"), "");
  EXPECT_EQ(host.GetLongint("n"), 7);
  EXPECT_EQ(host.GetTextArray("back"),
            (std::vector<std::string>{"Alpha", "Beta", "Gamma", "First", "One", "Two", "Last"}));
  ASSERT_EQ(host.Run("t := back[0]"), "");
  EXPECT_EQ(host.GetText("t"), "T");
}

// The items of a menu with their enabled states (items past 31 have none of their own).
std::vector<std::string> ItemsAndStates(MenuHandle menu) {
  std::vector<std::string> out;
  for (int16_t i = 1; i <= MenuItemCount(menu); ++i) {
    uint8_t s[256];
    GetMenuItemString(menu, i, s);
    out.push_back(std::string(reinterpret_cast<char*>(s + 1), s[0]) + (MenuItemIsEnabled(menu, i) ? "" : " (off)"));
  }
  return out;
}

// Elements added after an item go in as one insertion per element would put them, also when an
// element holds several items, none, or a disabled one, and wherever the insertion point lies.
TEST_F(ChoicewellTest, ArrayItemsGoWhereOneInsertionPerElementPutsThem) {
  const std::vector<std::string> elements = {"x;y", "(z", "", "u;v;w", "t"};
  host.SetTextArray("els", elements);
  for (int16_t after : {-5, 0, 1, 2, 3, 40}) {
    ClearMenuBar();
    Make(100, "T", "A;(B;C");
    MenuHandle reference = NewEmptyMenu(31700, reinterpret_cast<const uint8_t*>("\x01T"));
    AppendMenuItems(reference, reinterpret_cast<const uint8_t*>("\x06" "A;(B;C"));
    for (size_t i = 0; i < elements.size(); ++i) {
      std::string p = std::string(1, char(elements[i].size())) + elements[i];
      AddMenuItemAfter(reference, reinterpret_cast<const uint8_t*>(p.data()), int16_t(after + int16_t(i)));
    }
    for (const char* form : {"AddItemsFromArray(100; els; ", "AddItemsFromArrayName(100; \"els\"; "}) {
      ClearMenuBar();
      Make(100, "T", "A;(B;C");
      ASSERT_EQ(host.Run("Choicewell." + std::string(form) + std::to_string(after) + ")"), "") << form;
      EXPECT_EQ(ItemsAndStates(FindMenuById(100)), ItemsAndStates(reference)) << form << after;
    }
    FreeMenu(reference);
  }
}

// A menu counts its items in 16 bits: an array of 40,000 elements fills it to 32,767 items and
// no further, the count never wraps, and the menu reads back whole.
TEST_F(ChoicewellTest, MenusFromLargeArraysStopAtTheMostItemsAMenuCounts) {
  std::vector<std::string> many;
  for (int i = 1; i <= 40000; ++i) many.push_back("i" + std::to_string(i));
  host.SetTextArray("many", many);
  host.SetInteger("id", 100);
  ASSERT_EQ(host.Run("Choicewell.CreateMenuFromArray(0; 0; \"Big\"; many; id)"), "");
  EXPECT_EQ(Eval("ItemCount(100)"), "32767");
  EXPECT_EQ(Eval("ItemText(100; 32767)"), "i32767");
  EXPECT_EQ(Eval("FindItem(100; \"i32000\")"), "32000");
  EXPECT_EQ(Eval("FindItem(100; \"i32768\")"), "0");
  ASSERT_EQ(host.Run("Choicewell.AddItemsFromArray(100; many; 5)\nChoicewell.AddItems(100; \"more\"; 0)"), "");
  EXPECT_EQ(Eval("ItemCount(100)"), "32767");
  ASSERT_EQ(host.Run("array back: text[1]\nn := Choicewell.MenuToArray(100; back)"), "");
  EXPECT_EQ(host.GetLongint("n"), 32767);
  std::vector<std::string> back = host.GetTextArray("back");
  ASSERT_EQ(back.size(), 32767u);
  EXPECT_EQ(back.front(), "i1");
  EXPECT_EQ(back.back(), "i32767");
  // Taking items out makes room again.
  ASSERT_EQ(host.Run("Choicewell.RemoveItem(100; 1)\nChoicewell.AddItemsFromArrayName(100; \"many\"; 0)"), "");
  EXPECT_EQ(Eval("ItemCount(100)"), "32767");
  EXPECT_EQ(Eval("ItemText(100; 1)"), "i1");
  EXPECT_EQ(Eval("ItemText(100; 2)"), "i2");
}

TEST_F(ChoicewellTest, MenuToArrays) {
  Make(100, "Colours", "Red;Green");
  ASSERT_EQ(host.Run("array named: text[5]\nn := Choicewell.MenuToArrayName(100; \"named\")"), "");
  EXPECT_EQ(host.GetLongint("n"), 2);
  EXPECT_EQ(host.GetTextArray("named"), (std::vector<std::string>{"Red", "Green"}));
  ASSERT_EQ(host.Run("t := named[0]"), "");
  EXPECT_EQ(host.GetText("t"), "Colours");

  host.SetStringArray("strings", {"keep"});
  host.SetTextArray("kept", {"kept"});
  struct Case {
    const char* code;
    int32_t result;
  } cases[] = {
      {"Choicewell.MenuToArrayName(100; \"strings\")", -1},
      {"Choicewell.MenuToArrayName(100; \"nothing\")", -1},
      {"Choicewell.MenuToArray(100; strings)", -1},
      {"Choicewell.MenuToArrayName(555; \"kept\")", 0},
      {"Choicewell.MenuToArray(555; kept)", 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run(std::string("n := ") + c.code), "") << c.code;
    EXPECT_EQ(host.GetLongint("n"), c.result) << c.code;
  }
  EXPECT_EQ(host.GetTextArray("strings"), (std::vector<std::string>{"keep"}));
  EXPECT_EQ(host.GetTextArray("kept"), (std::vector<std::string>{"kept"}));
}

TEST_F(ChoicewellTest, FontMenus) {
  MenuHandle fonts = NewEmptyMenu(31500, reinterpret_cast<const uint8_t*>("\0"));
  AppendInstalledFontsToMenu(fonts);
  int16_t count = MenuItemCount(fonts);
  ASSERT_GT(count, 0);
  uint8_t first[256];
  GetMenuItemString(fonts, 1, first);
  FreeMenu(fonts);

  host.SetInteger("id", 120);
  ASSERT_EQ(host.Run("Choicewell.CreateFontMenu(0; 0; \"Font\"; \"\"; id)"), "");
  EXPECT_EQ(Eval("ItemCount(120)"), std::to_string(count));
  Make(121, "Mixed", "Top;Bottom");
  ASSERT_EQ(host.Run("Choicewell.AddFontItems(121; \"\"; 1)"), "");
  EXPECT_EQ(Eval("ItemCount(121)"), std::to_string(count + 2));
  EXPECT_EQ(Eval("ItemText(121; 2)"), std::string(reinterpret_cast<char*>(first + 1), first[0]));
  EXPECT_EQ(Eval("ItemText(121; " + std::to_string(count + 2) + ")"), "Bottom");
  EXPECT_EQ(FindMenuById(31000), 0u);  // the scratch menu is gone
}

TEST_F(ChoicewellTest, MissingMenusChangeNothing) {
  Make(100, "Only", "A");
  // Every change to a menu that is not there is a no-operation.
  ASSERT_EQ(host.Run("Choicewell.AddItems(555; \"x\"; 0)\nChoicewell.RemoveItem(555; 1)\n"
                     "Choicewell.SetItemText(-3; 1; \"x\")\nChoicewell.DeleteMenu(555)\n"
                     "Choicewell.AddFontItems(555; \"\"; 0)"),
            "");
  EXPECT_EQ(BarIds(), (std::vector<int16_t>{100}));
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"MenuTitle(555)", ""},      {"ItemText(555; 1)", ""},    {"ItemCount(555)", "0"},
      {"ItemStyle(555; 1)", "0"},  {"ItemMark(555; 1)", ""},    {"ItemCommandKey(-4; 1)", ""},
      {"FindItem(555; \"A\")", "0"}, {"ItemEnabled(-4; 2)", "True"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;

  // Item text: empty for a missing menu, untouched for an id below 1.
  uint8_t buffer[256];
  testkit::SetPascal(buffer, "before");
  ResultCell cell;
  cell.address = buffer;
  int16_t menu = -5, item = 1;
  ASSERT_TRUE(host.Call("Choicewell", 14, {&menu, &item}, &cell));
  EXPECT_EQ(testkit::PascalBytes(buffer), "before");
  menu = 555;
  ASSERT_TRUE(host.Call("Choicewell", 14, {&menu, &item}, &cell));
  EXPECT_EQ(testkit::PascalBytes(buffer), "");

  // The icon's size stays as it was for a missing menu.
  host.SetInteger("size", 7);
  ASSERT_EQ(host.Run("n := Choicewell.ItemIcon(555; 1; size)"), "");
  EXPECT_EQ(host.GetLongint("n"), 0);
  EXPECT_EQ(host.GetInteger("size"), 7);
}

TEST_F(ChoicewellTest, NativeMenuBarHiddenAndRestored) {
  // The host's main window hangs below a frame window that owns the native menu bar.
  const HWND main = 1, frame = 500;
  ASSERT_EQ(SetParent(main, frame), 0u);
  HMENU first = CreateMenu();
  ASSERT_TRUE(SetMenu(frame, first));
  ASSERT_EQ(host.Run("Choicewell.HideNativeMenuBar()"), "");
  EXPECT_EQ(GetMenu(frame), 0u);
  // A second hide while one menu is saved keeps the first.
  HMENU other = CreateMenu();
  ASSERT_TRUE(SetMenu(frame, other));
  ASSERT_EQ(host.Run("Choicewell.HideNativeMenuBar()"), "");
  EXPECT_EQ(GetMenu(frame), other);
  ASSERT_EQ(host.Run("Choicewell.RestoreNativeMenuBar()"), "");
  EXPECT_EQ(GetMenu(frame), first);
  // Nothing saved: restoring changes nothing.
  ASSERT_EQ(host.Run("Choicewell.RestoreNativeMenuBar()"), "");
  EXPECT_EQ(GetMenu(frame), first);
  EXPECT_EQ(GetMenu(main), 0u);

  // A window without a menu bar: nothing is saved.
  SetMenu(frame, 0);
  ASSERT_EQ(host.Run("Choicewell.HideNativeMenuBar()\nChoicewell.RestoreNativeMenuBar()"), "");
  EXPECT_EQ(GetMenu(frame), 0u);
}

TEST(ChoicewellStop, StoppingRestoresTheNativeMenuBar) {
  ResetNativeMenus();
  HMENU menu = CreateMenu();
  ASSERT_TRUE(SetMenu(1, menu));
  {
    TestHost host({"Choicewell"});
    ASSERT_EQ(host.Run("Choicewell.HideNativeMenuBar()"), "");
    EXPECT_EQ(GetMenu(1), 0u);
    EXPECT_NE(*host.DataCell("Choicewell"), 0);
  }
  EXPECT_EQ(GetMenu(1), menu);
  ResetNativeMenus();
}

TEST(ChoicewellStart, WithoutStateHidingDoesNothing) {
  ResetNativeMenus();
  HMENU menu = CreateMenu();
  ASSERT_TRUE(SetMenu(1, menu));
  TestHost host({"Choicewell"});
  // Stopped, the plug-in has no state block (as after a start that found memory short): the
  // native bar commands have nothing to save in and leave the bar alone.
  ResultCell cell;
  cell.value = 0;
  ASSERT_TRUE(host.Call("Choicewell", kSelectorStop, {}, &cell));
  EXPECT_EQ(*host.DataCell("Choicewell"), 0);
  ASSERT_TRUE(host.Call("Choicewell", 31, {}, &cell));
  EXPECT_EQ(GetMenu(1), menu);
  ASSERT_TRUE(host.Call("Choicewell", 32, {}, &cell));
  EXPECT_EQ(GetMenu(1), menu);
  ResetNativeMenus();
}

}  // namespace
