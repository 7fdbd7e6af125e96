// Choicewell: menus of the host's menu bar built and changed from host code, and the native
// menu bar of the host's main window hidden and restored. Every other selector is left alone.
#include "host/mantlet/graphics.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "host/ostra.h"
#include "menu_arrays.h"
#include "menu_commands.h"
#include "menu_ids.h"
#include "native_menu_bar.h"
#include "well/contract.h"
#include "well/entry_shell.h"
#include "well/host_entry.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace choicewell {
namespace {

// Turns numbered host calls into menu operations. Each call enters through OstraPack and RunEntry,
// and Dispatch unpacks the parameters and picks the menu function by selector. Parameters arrive
// as addresses: the helpers read a 16-bit number through one or reinterpret it as a string or
// array, and output cells such as a menu id are passed on as raw pointers. Numbers go back in the
// result's value, texts are written at its address. The only state kept between calls is the
// menu-bar block made by Start, held in the host's data cell and released by Stop.
int16_t Int(void** params, int i) { return *static_cast<int16_t*>(params[i]); }
uint8_t* Str(void** params, int i) { return static_cast<uint8_t*>(params[i]); }
HostArray* Arr(void** params, int i) { return static_cast<HostArray*>(params[i]); }

}  // namespace

void Dispatch(int32_t selector, void** params, BlockHandle state, ResultCell* result) {
  switch (selector) {
    case 1: well::VersionResult("Choicewell", result); break;
    case 2:
      // The filler and its source must match, since the source travels as an untyped pointer. With
      // the second number below 1 the menu is installed by the id from the first. With 3, say, it
      // becomes the submenu of item 3 of that menu, whose mark then holds the new id. The id
      // finally chosen is written back through params[4].
      CreateMenu(Int(params, 0), Int(params, 1), Str(params, 2), static_cast<int16_t*>(params[4]),
                 FillFromItemList, Str(params, 3));
      break;
    case 3:
      CreateMenu(Int(params, 0), Int(params, 1), Str(params, 2), static_cast<int16_t*>(params[4]),
                 FillFromNamedArray, Str(params, 3));
      break;
    case 4:
      CreateMenu(Int(params, 0), Int(params, 1), Str(params, 2), static_cast<int16_t*>(params[4]),
                 FillFromArray, Arr(params, 3));
      break;
    case 5:
      CreateMenu(Int(params, 0), Int(params, 1), Str(params, 2), static_cast<int16_t*>(params[4]),
                 FillWithInstalledFonts, nullptr);
      break;
    case 6:
      if (MenuHandle menu = MenuFromParam(Int(params, 0)))
        AddMenuItemAfter(menu, Str(params, 1), Int(params, 2));
      break;
    case 7:
      AddItemsFromNamedArray(Int(params, 0), Str(params, 1), Int(params, 2));
      break;
    case 8:
      AddItemsFromArray(Int(params, 0), Arr(params, 1), Int(params, 2));
      break;
    case 9:
      // Font names pass through a scratch menu and go in one at a time, each after the one before.
      // After item 2, three fonts are inserted after 2, 3 and 4, which keeps their order.
      AddFontItems(Int(params, 0), Int(params, 2));
      break;
    case 10:
      DeleteMenu(Int(params, 0));
      break;
    case 11:
      if (MenuHandle menu = MenuFromParam(Int(params, 0))) RemoveMenuItem(menu, Int(params, 1));
      break;
    case 12:
      RedrawMenuBar();
      break;
    case 13:
      MenuTitle(Int(params, 0), static_cast<uint8_t*>(result->address));
      break;
    case 14:
      ItemText(Int(params, 0), Int(params, 1), static_cast<uint8_t*>(result->address));
      break;
    case 15:
      if (MenuHandle menu = MenuFromParam(Int(params, 0)))
        SetMenuItemString(menu, Int(params, 1), Str(params, 2));
      break;
    case 16:
      result->value = GetItemIcon(Int(params, 0), Int(params, 1), static_cast<int16_t*>(params[2]));
      break;
    case 17:
      // The icon size shares the item's command key slot, so size 1 or 2 replaces a keyboard
      // shortcut. Size 0 clears the slot only if it holds an icon size.
      SetItemIcon(Int(params, 0), Int(params, 1), Int(params, 2), Int(params, 3));
      break;
    case 18:
      // A missing menu also answers 1, as do items from 32 up, which have no flag of their own.
      result->value = ItemEnabled(Int(params, 0), Int(params, 1)) ? 1 : 0;
      break;
    case 19:
      if (MenuHandle menu = MenuFromParam(Int(params, 0))) {
        if (Int(params, 2) != 0) SetMenuItemEnabled(menu, Int(params, 1));
        else SetMenuItemDisabled(menu, Int(params, 1));
      }
      break;
    case 20: {
      MenuHandle menu = MenuFromParam(Int(params, 0));
      result->value = menu ? (GetMenuItemStyle(menu, Int(params, 1)) & 0xFF) : 0;
      break;
    }
    case 21:
      if (MenuHandle menu = MenuFromParam(Int(params, 0)))
        SetMenuItemStyle(menu, Int(params, 1), Int(params, 2));
      break;
    case 22: {
      MenuHandle menu = MenuFromParam(Int(params, 0));
      CharacterAsString(menu ? GetMenuItemMark(menu, Int(params, 1)) : 0,
                        static_cast<uint8_t*>(result->address));
      break;
    }
    case 23:
      // An empty string passes 0, the value that selector 22 reads back as an empty string.
      if (MenuHandle menu = MenuFromParam(Int(params, 0)))
        SetMenuItemMark(menu, Int(params, 1), FirstCharacter(Str(params, 2)));
      break;
    case 24: {
      MenuHandle menu = MenuFromParam(Int(params, 0));
      CharacterAsString(menu ? GetMenuItemCommandKey(menu, Int(params, 1)) : 0,
                        static_cast<uint8_t*>(result->address));
      break;
    }
    case 25:
      if (MenuHandle menu = MenuFromParam(Int(params, 0)))
        SetMenuItemCommandKey(menu, Int(params, 1), FirstCharacter(Str(params, 2)));
      break;
    case 26: {
      MenuHandle menu = MenuFromParam(Int(params, 0));
      result->value = menu ? MenuItemCount(menu) : 0;
      break;
    }
    case 27:
      // Answers the first matching item, or 0 if there is no match or no menu.
      result->value = FindItem(Int(params, 0), Str(params, 1));
      break;
    case 28:
      // The menu is checked before the array, so an empty menu answers 0 even where the array's
      // type would give -1.
      result->value = MenuToNamedArray(Int(params, 0), Str(params, 1));
      break;
    case 29:
      result->value = MenuToArray(Int(params, 0), Arr(params, 1));
      break;
    case 30:
      result->value = MenuBarHeight();
      break;
    case 31:
      HideNativeMenuBar(state);
      break;
    case 32:
      RestoreNativeMenuBar(state);
      break;
    case 33: well::DebugTextResult(result); break;
    default:
      break;
  }
}

namespace {

void Start(void**, intptr_t* data) {
  if (data) *data = intptr_t(NewMenuBarState());
}

void Stop(intptr_t* data) {
  BlockHandle state = data ? BlockHandle(*data) : 0;
  // The bar must be restored before the block is freed, because restoring takes that block as its
  // state.
  RestoreNativeMenuBar(state);
  FreeRelocatableBlock(state);
  // A cleared cell keeps a later command from using the freed handle.
  if (data) *data = 0;
}

// Without a data cell there is no menu-bar state; the native bar commands then do nothing.
void Command(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  Dispatch(selector, params, data ? BlockHandle(*data) : 0, result);
}

// The last selector equals the highest case in Dispatch, so a new case has to raise both together.
constexpr well::EntryShell kEntry{
    .lastSelector = 33, .dispatchWithData = Command, .start = Start, .stop = Stop};

}  // namespace

}  // namespace choicewell

OSTRA_EXPORT void OstraPack(int32_t selector, void** params, intptr_t* data, ResultCell* result) {
  well::RunEntry(choicewell::kEntry, selector, params, data, result);
}

