// The menu commands: creating menus and submenus, adding and changing items, reading them.
#pragma once

#include <cstdint>

#include "host/mantlet/menus.h"
#include "host/ostra.h"

namespace choicewell {

// Command characters with a meaning: 27 an item with a submenu (its mark is the submenu's id),
// 29 and 30 the icon size codes 1 and 2.
constexpr int16_t kSubmenuCommand = 27;
constexpr int16_t kIconSize1Command = 29;
constexpr int16_t kIconSize2Command = 30;
// Host code numbers icons by resource number: the layer's icon number + 256.
constexpr int16_t kIconResourceBase = 256;

// How a new menu is filled once it exists.
typedef void (*MenuFiller)(MenuHandle menu, const void* source);

// Selectors 2 to 5: a new menu p5 (in/out: the id it got) titled p3, put into the bar before
// menu p1 or, with p2 of 1 or more, made the submenu of item p2 of menu p1.
void CreateMenu(int16_t p1, int16_t p2, const uint8_t* title, int16_t* id, MenuFiller fill,
                const void* source);
void FillFromItemList(MenuHandle menu, const void* items);
void FillWithInstalledFonts(MenuHandle menu, const void* unused);

void AddFontItems(int16_t p, int16_t after);
void DeleteMenu(int16_t p);

void MenuTitle(int16_t p, uint8_t* out);
void ItemText(int16_t p, int16_t item, uint8_t* out);
int16_t GetItemIcon(int16_t p, int16_t item, int16_t* size);
void SetItemIcon(int16_t p, int16_t item, int16_t icon, int16_t size);
bool ItemEnabled(int16_t p, int16_t item);
// A one-character string of the item's mark or command character; empty for 0.
void CharacterAsString(int16_t character, uint8_t* out);
int16_t FirstCharacter(const uint8_t* s);
int16_t FindItem(int16_t p, const uint8_t* text);

}  // namespace choicewell
