// What the menu files share: the record read out of its block, and the two lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/mantlet/menus.h"

namespace mantlet::menus {

struct Item {
  std::string text;
  uint8_t icon = 0, command = 0, mark = 0, style = 0;
};

struct Menu {
  int16_t id = 0, width = 0, height = 0;
  uint32_t definition = 0;
  uint32_t flags = 0;
  std::string title;
  std::vector<Item> items;
};

bool ReadMenu(MenuHandle h, Menu* out);   // false for a bad or damaged block
bool WriteMenu(MenuHandle h, const Menu& m);
bool ItemEnabled(const Menu& m, int16_t item);

struct MenuLists {
  std::vector<MenuHandle> bar;    // left to right
  std::vector<MenuHandle> hier;   // pop-ups and submenus
};
MenuLists& Lists();

struct BarTitle {
  int32_t left, right;
};
std::vector<BarTitle> BarTitles();   // one per bar menu, global coordinates

}  // namespace mantlet::menus
