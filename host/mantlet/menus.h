// Menus of the platform layer: menu records, the menu bar, pop-up menus and submenus, custom
// menu definition procedures.
//
// A menu is a BlockHandle (memory.h) whose data is the menu record, fields in native order:
//   +0 id (16 bits), +2 width, +4 height, +6 definition (32 bits: 0 for the standard drawing, or
//   the handle of a definition stub, below), +10 enable flags (32 bits: bit 0 the menu itself,
//   bit i item i; items 32 and above are always enabled), +14 the title (Pascal string), then
//   one entry per item: its text (Pascal string), icon number, command character, mark
//   character and style (one byte each); a zero byte ends the list.
// A 'MENU' resource holds the same bytes. Items are numbered from 1. Host code may keep menu
// handles and read the id from the first word, as menu sets do.
//
// A definition stub is a block of 14 bytes: +0 0x4EF9 (16 bits), +2 the number under which the
// procedure was registered (RegisterMenuDefinition), +6 4 bytes not used, +10 32 bits of the
// owner's (a state handle). The layer calls the registered procedure for the menu's four
// messages: 0 draw, 1 choose, 2 size (the procedure sets the record's width and height), 3 pop-up
// placement (hitPoint.v holds the left and hitPoint.h the top where the pop-up is asked to appear;
// the procedure sets *menuRect). Drawing happens in the screen's port, global coordinates.
#pragma once

#include <cstdint>

#include "host/mantlet/api.h"
#include "host/mantlet/memory.h"
#include "host/ostra.h"

extern "C" {

typedef BlockHandle MenuHandle;

enum : int16_t { kMenuDraw = 0, kMenuChoose = 1, kMenuSize = 2, kMenuPopUpPlace = 3 };
constexpr int16_t kMenuSubmenuCharacter = 0x1B;   // command character of an item with a submenu
constexpr int16_t kInstallHierarchical = -1;      // InstallMenu: a pop-up or submenu
constexpr int16_t kMenuItemHeight = 16;           // of the standard menus

typedef void (*MenuDefProc)(int16_t message, MenuHandle menu, ShortRect* menuRect,
                            ShortPoint hitPoint, int16_t* item);
// A number for the procedure, to be written at +2 of a definition stub; the same procedure
// answers the same number.
MANTLET_API uint32_t RegisterMenuDefinition(MenuDefProc proc);
// A new 14-byte stub for a registered procedure and the owner's 32 bits; null on failure.
MANTLET_API BlockHandle NewMenuDefinitionStub(uint32_t procNumber, uint32_t ownerData);

// Records.
MANTLET_API MenuHandle NewEmptyMenu(int16_t id, const uint8_t* title);
// A copy of a 'MENU' resource as a new menu; null when it is missing or damaged.
MANTLET_API MenuHandle NewMenuFromResource(int16_t resourceId);
// Takes the menu out of the bar or the pop-up list first.
MANTLET_API void FreeMenu(MenuHandle menu);
MANTLET_API int16_t GetMenuId(MenuHandle menu);
MANTLET_API void GetMenuTitle(MenuHandle menu, uint8_t* title);
MANTLET_API void SetMenuTitle(MenuHandle menu, const uint8_t* title);
MANTLET_API int16_t MenuItemCount(MenuHandle menu);

// Items. AppendMenuItems reads the text as an item list: ';' or a return separates items, and
// within an item '^' + character sets the icon (character - '0'), '!' + character the mark,
// '<' + B I U O S the style, '/' + character the command key, '(' disables it. The other
// calls take their text literally. A text beginning with '-' is a separator line.
MANTLET_API void AppendMenuItems(MenuHandle menu, const uint8_t* items);
MANTLET_API void AppendMenuItemLiteral(MenuHandle menu, const uint8_t* text);
// Inserts the items of the list (as AppendMenuItems) after item `after` (0: first).
MANTLET_API void AddMenuItemAfter(MenuHandle menu, const uint8_t* items, int16_t after);
// Several item lists at once, read and written in one pass: AppendMenuItemLists as
// AppendMenuItems called for each list in turn, AddMenuItemListsAfter as AddMenuItemAfter with
// list i (from 0) after item `after` + i. A menu holds at most kMaxMenuItems items, the most its
// count can say; every call that adds items stops there. These answer kNoErr, kErrParam when
// items were left out at that limit (those before it are in), kErrBadHandle for a block that is
// not a menu, kErrMemory when the menu could not grow.
constexpr int16_t kMaxMenuItems = 32767;
MANTLET_API LayerError AppendMenuItemLists(MenuHandle menu, const uint8_t* const* lists, int32_t count);
MANTLET_API LayerError AddMenuItemListsAfter(MenuHandle menu, const uint8_t* const* lists, int32_t count,
                                             int16_t after);
MANTLET_API void RemoveMenuItem(MenuHandle menu, int16_t item);
// The names of the installed fonts, one item each, in the font table's order.
MANTLET_API void AppendInstalledFontsToMenu(MenuHandle menu);

MANTLET_API void GetMenuItemString(MenuHandle menu, int16_t item, uint8_t* text);
// Calls visit(context, item, text) for items 1, 2, ... in one reading of the menu, until visit
// answers false; answers the number of items visited (0 for a block that is not a menu).
typedef bool (*MenuItemTextVisitor)(void* context, int16_t item, const uint8_t* text);
MANTLET_API int16_t VisitMenuItemStrings(MenuHandle menu, MenuItemTextVisitor visit, void* context);
MANTLET_API void SetMenuItemString(MenuHandle menu, int16_t item, const uint8_t* text);
MANTLET_API int16_t GetMenuItemIcon(MenuHandle menu, int16_t item);
MANTLET_API void SetMenuItemIcon(MenuHandle menu, int16_t item, int16_t icon);
MANTLET_API int16_t GetMenuItemCommandKey(MenuHandle menu, int16_t item);
MANTLET_API void SetMenuItemCommandKey(MenuHandle menu, int16_t item, int16_t character);
MANTLET_API int16_t GetMenuItemMark(MenuHandle menu, int16_t item);
MANTLET_API void SetMenuItemMark(MenuHandle menu, int16_t item, int16_t mark);
MANTLET_API int16_t GetMenuItemStyle(MenuHandle menu, int16_t item);   // the style byte
MANTLET_API void SetMenuItemStyle(MenuHandle menu, int16_t item, int16_t style);
// Item 0 is the whole menu.
MANTLET_API void SetMenuItemEnabled(MenuHandle menu, int16_t item);
MANTLET_API void SetMenuItemDisabled(MenuHandle menu, int16_t item);
MANTLET_API bool MenuItemIsEnabled(MenuHandle menu, int16_t item);

// The bar and the list of pop-ups and submenus.
// beforeId: the bar menu to insert before (0, or an id not in the bar: at the end);
// kInstallHierarchical: into the pop-up list. A menu already installed is left where it is.
MANTLET_API void InstallMenu(MenuHandle menu, int16_t beforeId);
MANTLET_API void UninstallMenu(int16_t id);
// Searches the bar, then the pop-up list; null when no installed menu has the id.
MANTLET_API MenuHandle FindMenuById(int16_t id);
// A copy of the menu list, the caller's to free: +0 6 x the number of bar menus (16 bits),
// +2 the right edge of the last title, +4 0, then per bar menu 6 bytes {handle, left edge of its
// title}; then 6 x the number of pop-ups (16 bits), 4 bytes 0, and 6 bytes per pop-up {handle, 0}.
MANTLET_API BlockHandle CopyMenuBarList(void);
MANTLET_API void RedrawMenuBar(void);
MANTLET_API void ClearMenuBar(void);   // empties the bar and the pop-up list (menus stay)

// Choosing with the mouse (the scripted mouse in tests); each answers (menu id << 16) | item,
// 0 when nothing was chosen. Submenus open beside the items that lead to them.
// A press in the bar: its menus open under their titles while the button is held.
MANTLET_API int32_t TrackMenuBar(ShortPoint start);
// A pop-up at global (top, left), placed so that `item` (0: none) lies under that point. text
// and value are what host menus pass along with a pop-up; they do not change the choice.
MANTLET_API int32_t PopUpMenuChoose(MenuHandle menu, int16_t top, int16_t left, int16_t item,
                                    const uint8_t* text, int16_t value);
// The item of the bar's menus whose command character is `key` (case ignored), as above.
MANTLET_API int32_t MenuItemForKey(int16_t key);

}  // extern "C"
