// Menus: records and items, the bar and its list, pop-up choices from the scripted mouse,
// submenus, and custom definition procedures.
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "host/mantlet/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

ShortPoint P(int16_t h, int16_t v) { return ShortPoint{v, h}; }
const uint8_t* PS(const char* s) {
  static uint8_t buf[8][256];
  static int k = 0;
  uint8_t* b = buf[k++ % 8];
  b[0] = uint8_t(std::strlen(s));
  std::memcpy(b + 1, s, b[0]);
  return b;
}
std::string Str(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
std::string ItemText(MenuHandle m, int16_t i) {
  uint8_t t[256];
  GetMenuItemString(m, i, t);
  return Str(t);
}

struct Menus : ::testing::Test {
  void SetUp() override {
    UseVirtualClock(true);
    ResetInputScript();
    ClearMenuBar();
  }
  void TearDown() override {
    ClearMenuBar();
    ResetInputScript();
    UseVirtualClock(false);
  }
};

TEST_F(Menus, RecordLayoutAndItemList) {
  MenuHandle m = NewEmptyMenu(300, PS("Edit"));
  ASSERT_TRUE(m);
  AppendMenuItems(m, PS("Undo/Z;-;Cut/X;(Copy;Paste!\x12<B^3"));
  ASSERT_EQ(MenuItemCount(m), 5);
  EXPECT_EQ(ItemText(m, 1), "Undo");
  EXPECT_EQ(GetMenuItemCommandKey(m, 1), 'Z');
  EXPECT_FALSE(MenuItemIsEnabled(m, 2));   // the separator
  EXPECT_FALSE(MenuItemIsEnabled(m, 4));   // '(' disabled it
  EXPECT_TRUE(MenuItemIsEnabled(m, 5));
  EXPECT_EQ(GetMenuItemMark(m, 5), 0x12);
  EXPECT_EQ(GetMenuItemStyle(m, 5), kStyleBold);
  EXPECT_EQ(GetMenuItemIcon(m, 5), 3);
  // The record as host code reads it: the id in the first word, the flags at +10.
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(m));
  int16_t id;
  uint32_t flags;
  std::memcpy(&id, p, 2);
  std::memcpy(&flags, p + 10, 4);
  EXPECT_EQ(id, 300);
  EXPECT_EQ(flags & 0x3F, 0x2Fu);  // menu, 1, 2 (set but a separator), 3, 5; not 4
  EXPECT_EQ(Str(p + 14), "Edit");
  // Literal texts keep the characters that are metacharacters in a list.
  AppendMenuItemLiteral(m, PS("a;b(c"));
  EXPECT_EQ(ItemText(m, 6), "a;b(c");
  // Inserting and removing moves the enable flags with the items.
  AddMenuItemAfter(m, PS("New"), 0);
  EXPECT_EQ(ItemText(m, 1), "New");
  EXPECT_FALSE(MenuItemIsEnabled(m, 5));   // Copy moved from 4 to 5
  RemoveMenuItem(m, 1);
  EXPECT_FALSE(MenuItemIsEnabled(m, 4));
  EXPECT_TRUE(MenuItemIsEnabled(m, 3));
  SetMenuItemDisabled(m, 0);               // the whole menu
  EXPECT_FALSE(MenuItemIsEnabled(m, 1));
  SetMenuItemEnabled(m, 0);
  SetMenuItemString(m, 1, PS("Redo"));
  EXPECT_EQ(ItemText(m, 1), "Redo");
  FreeMenu(m);
  EXPECT_EQ(MenuItemCount(m), 0);
}

TEST_F(Menus, BarListAndLookup) {
  MenuHandle file = NewEmptyMenu(128, PS("File"));
  MenuHandle edit = NewEmptyMenu(129, PS("Edit"));
  MenuHandle pop = NewEmptyMenu(200, PS(""));
  InstallMenu(edit, 0);
  InstallMenu(file, 129);     // before Edit
  InstallMenu(pop, kInstallHierarchical);
  EXPECT_EQ(FindMenuById(128), file);
  EXPECT_EQ(FindMenuById(200), pop);
  EXPECT_EQ(FindMenuById(999), 0u);
  BlockHandle list = CopyMenuBarList();
  ASSERT_TRUE(list);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(list));
  int16_t n6;
  uint32_t first, second;
  std::memcpy(&n6, p, 2);
  std::memcpy(&first, p + 6, 4);
  std::memcpy(&second, p + 12, 4);
  EXPECT_EQ(n6 / 6, 2);
  EXPECT_EQ(first, file);
  EXPECT_EQ(second, edit);
  FreeRelocatableBlock(list);
  UninstallMenu(128);
  EXPECT_EQ(FindMenuById(128), 0u);
  FreeMenu(file);
  FreeMenu(edit);
  EXPECT_EQ(FindMenuById(129), 0u);
  FreeMenu(pop);
}

TEST_F(Menus, PopUpAnswersTheItemUnderTheRelease) {
  MenuHandle m = NewEmptyMenu(77, PS(""));
  AppendMenuItems(m, PS("One;Two;(Three;Four"));
  InstallMenu(m, kInstallHierarchical);
  // Opened at (300, 200) with item 2 under the point: item k spans 200 + 16 (k - 2).
  ScriptMouseDrag(P(310, 205), P(320, 240), 4, 0);   // released over item 4
  EXPECT_EQ(PopUpMenuChoose(m, 200, 300, 2, nullptr, 0), (77 << 16) | 4);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  ScriptMouseDrag(P(310, 205), P(320, 222), 4, 0);   // over the disabled item 3
  EXPECT_EQ(PopUpMenuChoose(m, 200, 300, 2, nullptr, 0), 0);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  ScriptMouseDrag(P(310, 205), P(10, 500), 4, 0);    // outside the menu
  EXPECT_EQ(PopUpMenuChoose(m, 200, 300, 2, nullptr, 0), 0);
  FreeMenu(m);
}

TEST_F(Menus, SubmenuChoice) {
  MenuHandle m = NewEmptyMenu(50, PS(""));
  AppendMenuItems(m, PS("Plain;More"));
  SetMenuItemCommandKey(m, 2, kMenuSubmenuCharacter);
  SetMenuItemMark(m, 2, 51);
  MenuHandle sub = NewEmptyMenu(51, PS(""));
  AppendMenuItems(sub, PS("Alpha;Beta"));
  InstallMenu(m, kInstallHierarchical);
  InstallMenu(sub, kInstallHierarchical);
  // m opens at top 200, left 300 with item 1 under the point; More is 216..232; the submenu
  // opens at its right edge with its first item level with More.
  MouseScriptStep steps[] = {{2, P(305, 205), 1, 0, 0}, {2, P(310, 220), 1, 0, 0},
                             {2, P(500, 236), 1, 0, 0}, {1, P(500, 236), 0, 0, 0}};
  // Find where the submenu lies: right of m, whose width depends on the font.
  ScriptMousePath(steps, 2);
  MouseScriptStep probe{1, P(310, 220), 0, 0, 0};
  ScriptMousePath(&probe, 1);
  EXPECT_EQ(PopUpMenuChoose(m, 200, 300, 1, nullptr, 0), 0);  // released on More itself
  const uint8_t* rec = static_cast<const uint8_t*>(BlockData(m));
  int16_t width;
  std::memcpy(&width, rec + 2, 2);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  steps[2].where = P(int16_t(300 + width + 5), 236);
  steps[3].where = steps[2].where;
  ScriptMousePath(steps, 4);
  EXPECT_EQ(PopUpMenuChoose(m, 200, 300, 1, nullptr, 0), (51 << 16) | 2);
  FreeMenu(m);
  FreeMenu(sub);
}

struct DefCall {
  int16_t message;
  ShortPoint point;
};
std::vector<DefCall> gCalls;
uint32_t gOwner = 0;

void TestMenuDef(int16_t message, MenuHandle menu, ShortRect* r, ShortPoint p, int16_t* item) {
  gCalls.push_back(DefCall{message, p});
  uint8_t* rec = static_cast<uint8_t*>(BlockData(menu));
  uint32_t stub;
  std::memcpy(&stub, rec + 6, 4);
  std::memcpy(&gOwner, static_cast<uint8_t*>(BlockData(stub)) + 10, 4);
  switch (message) {
    case kMenuSize: {
      int16_t w = 90, h = 40;
      std::memcpy(rec + 2, &w, 2);
      std::memcpy(rec + 4, &h, 2);
      break;
    }
    case kMenuPopUpPlace:
      // The point carries the left in v and the top in h.
      *r = ShortRect{int16_t(p.h + 5), int16_t(p.v + 5), int16_t(p.h + 45), int16_t(p.v + 95)};
      break;
    case kMenuDraw:
      PaintRectWithPen(r);
      break;
    case kMenuChoose:
      *item = (p.h >= r->left && p.h < r->right && p.v >= r->top && p.v < r->bottom) ? 1 : 0;
      break;
  }
}

TEST_F(Menus, DefinitionProcedureGetsItsFourMessages) {
  MenuHandle m = NewEmptyMenu(24876, PS(""));
  uint32_t number = RegisterMenuDefinition(TestMenuDef);
  ASSERT_NE(number, 0u);
  EXPECT_EQ(RegisterMenuDefinition(TestMenuDef), number);
  BlockHandle stub = NewMenuDefinitionStub(number, 0xCAFE);
  uint8_t* rec = static_cast<uint8_t*>(BlockData(m));
  std::memcpy(rec + 6, &stub, 4);
  InstallMenu(m, kInstallHierarchical);
  gCalls.clear();
  // Placed at top 105, left 205: 90 x 40.
  ScriptMouseDrag(P(210, 110), P(250, 130), 3, 0);
  EXPECT_EQ(PopUpMenuChoose(m, 100, 200, 0, nullptr, 0), (24876 << 16) | 1);
  ASSERT_GE(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[0].message, kMenuSize);
  EXPECT_EQ(gCalls[1].message, kMenuPopUpPlace);
  EXPECT_EQ(gCalls[1].point.v, 200);
  EXPECT_EQ(gCalls[1].point.h, 100);
  EXPECT_EQ(gCalls[2].message, kMenuDraw);
  for (size_t i = 3; i < gCalls.size(); ++i) EXPECT_EQ(gCalls[i].message, kMenuChoose);
  EXPECT_EQ(gOwner, 0xCAFEu);
  AdvanceVirtualTicks(MouseScriptTicksLeft());
  ScriptMouseDrag(P(210, 110), P(400, 130), 3, 0);   // released outside
  EXPECT_EQ(PopUpMenuChoose(m, 100, 200, 0, nullptr, 0), 0);
  FreeMenu(m);
  FreeRelocatableBlock(stub);
}

TEST_F(Menus, BarTrackingAndCommandKeys) {
  MenuHandle file = NewEmptyMenu(128, PS("File"));
  AppendMenuItems(file, PS("Open/O;Close/W"));
  InstallMenu(file, 0);
  RedrawMenuBar();
  ScriptMouseDrag(P(20, 5), P(30, MenuBarHeight() + 20), 4, 0);  // the second item
  EXPECT_EQ(TrackMenuBar(P(20, 5)), (128 << 16) | 2);
  EXPECT_EQ(MenuItemForKey('w'), (128 << 16) | 2);
  EXPECT_EQ(MenuItemForKey('q'), 0);
  FreeMenu(file);
}

TEST_F(Menus, InstalledFonts) {
  MenuHandle m = NewEmptyMenu(31000, PS(""));
  AppendInstalledFontsToMenu(m);
  ASSERT_EQ(MenuItemCount(m), InstalledFontCount());
  uint8_t name[256];
  InstalledFontName(1, name);
  EXPECT_EQ(ItemText(m, 1), Str(name));
  FreeMenu(m);
}

}  // namespace

#include "runtime/mantlet/tests/resource_fixture.h"

namespace {

class MenuResources : public ResourceTest {};

TEST_F(MenuResources, MenuFromItsResource) {
  NewFile("menus.rsrc");
  // id 140, width 0, height 0, no definition, flags: the menu and items 1 and 3.
  std::string rec = std::string("\x8C\x00\x00\x00\x00\x00", 6) + std::string(4, '\0') +
                    std::string("\x0B\x00\x00\x00", 4) + "\x04" "Font" + "\x05" "Plain" +
                    std::string("\x00\x00\x00\x00", 4) + "\x04" "Bold" +
                    std::string("\x00" "B" "\x00\x01", 4) + "\x06" "Italic" +
                    std::string("\x00\x00\x12\x02", 4) + std::string(1, '\0');
  Add(0x4D454E55, 140, rec);
  MenuHandle m = NewMenuFromResource(140);
  ASSERT_TRUE(m);
  EXPECT_NE(m, FindResourceByIdAllFiles(0x4D454E55, 140));  // a copy, the caller's
  EXPECT_EQ(GetMenuId(m), 140);
  ASSERT_EQ(MenuItemCount(m), 3);
  EXPECT_EQ(ItemText(m, 3), "Italic");
  EXPECT_FALSE(MenuItemIsEnabled(m, 2));
  EXPECT_TRUE(MenuItemIsEnabled(m, 3));
  EXPECT_EQ(GetMenuItemCommandKey(m, 2), 'B');
  EXPECT_EQ(GetMenuItemStyle(m, 2), kStyleBold);
  EXPECT_EQ(GetMenuItemMark(m, 3), 0x12);
  FreeMenu(m);
  // A damaged record (an item running past the end) gives no menu.
  Add(0x4D454E55, 141, rec.substr(0, 24));
  EXPECT_EQ(NewMenuFromResource(141), 0u);
  EXPECT_EQ(NewMenuFromResource(142), 0u);
}

}  // namespace
