// Menu commands over the platform's menu manager. A menu parameter that names no installed
// menu makes each of them do nothing.
#include "menu_commands.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "menu_ids.h"

namespace choicewell {
namespace {

constexpr int16_t kFontScratchMenuId = 31000;
constexpr int32_t kEnableFlagsOffset = 10;

}  // namespace

void CreateMenu(int16_t p1, int16_t p2, const uint8_t* title, int16_t* id, MenuFiller fill,
                const void* source) {
  int16_t before = MenuIdFromParam(p1);
  *id = NewMenuId(*id);
  if (*id < 1) return;
  MenuHandle menu = NewEmptyMenu(*id, title);
  if (!menu) return;
  fill(menu, source);
  if (before < 1) {
    // Neither the bar nor the pop-up list would hold it, so nothing could name it again.
    FreeMenu(menu);
    return;
  }
  if (p2 < 1) {
    InstallMenu(menu, before);
    return;
  }
  InstallMenu(menu, kInstallHierarchical);
  if (MenuHandle parent = FindMenuById(before)) {
    SetMenuItemMark(parent, p2, *id);
    SetMenuItemCommandKey(parent, p2, kSubmenuCommand);
  }
}

void FillFromItemList(MenuHandle menu, const void* items) {
  AppendMenuItems(menu, static_cast<const uint8_t*>(items));
}

void FillWithInstalledFonts(MenuHandle menu, const void*) { AppendInstalledFontsToMenu(menu); }

void AddFontItems(int16_t p, int16_t after) {
  MenuHandle target = MenuFromParam(p);
  if (!target) return;
  uint8_t empty[1] = {0};
  MenuHandle fonts = NewEmptyMenu(kFontScratchMenuId, empty);
  if (!fonts) return;
  AppendInstalledFontsToMenu(fonts);
  int16_t count = MenuItemCount(fonts);
  for (int16_t i = 1; i <= count; ++i) {
    uint8_t name[256];
    GetMenuItemString(fonts, i, name);
    AddMenuItemAfter(target, name, int16_t(after + i - 1));
  }
  FreeMenu(fonts);
}

void DeleteMenu(int16_t p) {
  int16_t id = MenuIdFromParam(p);
  if (id < 1) return;
  MenuHandle menu = FindMenuById(id);
  if (!menu) return;
  UninstallMenu(id);
  FreeMenu(menu);
}

void MenuTitle(int16_t p, uint8_t* out) {
  out[0] = 0;
  if (MenuHandle menu = MenuFromParam(p)) GetMenuTitle(menu, out);
}

void ItemText(int16_t p, int16_t item, uint8_t* out) {
  int16_t id = MenuIdFromParam(p);
  if (id < 1) return;
  out[0] = 0;
  if (MenuHandle menu = FindMenuById(id)) GetMenuItemString(menu, item, out);
}

int16_t GetItemIcon(int16_t p, int16_t item, int16_t* size) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return 0;
  *size = 0;
  int16_t icon = GetMenuItemIcon(menu, item);
  if (icon == 0) return 0;
  int16_t command = GetMenuItemCommandKey(menu, item);
  if (command == kIconSize1Command) *size = 1;
  else if (command == kIconSize2Command) *size = 2;
  return int16_t(icon + kIconResourceBase);
}

void SetItemIcon(int16_t p, int16_t item, int16_t icon, int16_t size) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return;
  int16_t command = GetMenuItemCommandKey(menu, item);
  if (size == 0 && (command == kIconSize1Command || command == kIconSize2Command))
    SetMenuItemCommandKey(menu, item, 0);
  else if (size == 1)
    SetMenuItemCommandKey(menu, item, kIconSize1Command);
  else if (size == 2)
    SetMenuItemCommandKey(menu, item, kIconSize2Command);
  SetMenuItemIcon(menu, item, int16_t(icon - kIconResourceBase));
}

bool ItemEnabled(int16_t p, int16_t item) {
  // Items 32 and above have no flag and are always enabled; there is no item below 0.
  if (item >= 32 || item < 0) return true;
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return true;
  uint32_t flags;
  {
    BlockLock lock(menu);
    if (!lock.bytes() || GetRelocatableBlockSize(menu) < kEnableFlagsOffset + 4) return true;
    std::memcpy(&flags, lock.bytes() + kEnableFlagsOffset, 4);
  }
  // The flags as a 32-bit value, most significant byte first, so that bit 31 - item counted
  // from the top is the item's own.
  const uint8_t bits[4] = {uint8_t(flags >> 24), uint8_t(flags >> 16), uint8_t(flags >> 8),
                           uint8_t(flags)};
  return TestBit(bits, 31 - item);
}

void CharacterAsString(int16_t character, uint8_t* out) {
  out[0] = 0;
  if (character == 0) return;
  out[0] = 1;
  out[1] = uint8_t(character);
}

int16_t FirstCharacter(const uint8_t* s) { return s[0] ? s[1] : 0; }

int16_t FindItem(int16_t p, const uint8_t* text) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return 0;
  // One reading of the menu, not one per item.
  struct Search {
    const uint8_t* text;
    int16_t found;
  } search{text, 0};
  VisitMenuItemStrings(
      menu,
      [](void* context, int16_t item, const uint8_t* itemText) {
        Search& s = *static_cast<Search*>(context);
        if (!PascalStringsEqual(itemText, s.text, false, true)) return true;
        s.found = item;
        return false;
      },
      &search);
  return search.found;
}

}  // namespace choicewell
