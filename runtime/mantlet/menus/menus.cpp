// Menus: records in blocks, item lists, the bar and the pop-up list.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/menus.h"
#include "host/mantlet/resources.h"
#include "runtime/mantlet/menus/menus_internal.h"

namespace mantlet::menus {

// Decodes the block into a separate Menu, and `*out` is assigned only when the whole record has
// parsed, so a failed read leaves it as it was. The stored form is a 14-byte header in host byte
// order, a length-prefixed title, then the items, each a length-prefixed text followed by icon,
// command, mark and style bytes.
bool ReadMenu(MenuHandle h, Menu* out) {
  if (!h || !IsValidBlock(h)) return false;
  int32_t size = GetRelocatableBlockSize(h);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(h));
  // The smallest record is the 14-byte header plus the title's length byte.
  if (size < 15) return false;
  Menu m;
  std::memcpy(&m.id, p, 2);
  std::memcpy(&m.width, p + 2, 2);
  std::memcpy(&m.height, p + 4, 2);
  std::memcpy(&m.definition, p + 6, 4);
  std::memcpy(&m.flags, p + 10, 4);
  int32_t at = 14;
  uint8_t tl = p[at];
  if (int64_t(at) + 1 + tl > size) return false;
  m.title.assign(reinterpret_cast<const char*>(p + at + 1), tl);
  at += 1 + tl;
  // A zero length byte ends the list; running exactly to the end of the block is accepted too.
  while (at < size && p[at] != 0) {
    uint8_t n = p[at];
    // The text and its four attribute bytes must both fit before either is read.
    if (int64_t(at) + 1 + n + 4 > size) return false;
    Item it;
    it.text.assign(reinterpret_cast<const char*>(p + at + 1), n);
    at += 1 + n;
    it.icon = p[at];
    it.command = p[at + 1];
    it.mark = p[at + 2];
    it.style = p[at + 3];
    at += 4;
    if (m.items.size() == size_t(kMaxMenuItems)) return false;  // more than the count can say
    m.items.push_back(std::move(it));
  }
  *out = std::move(m);
  return true;
}

// Builds the whole record in a local buffer before touching the block, so a failed resize leaves
// the old record readable. Texts longer than 255 bytes are cut to what the length byte can hold.
bool WriteMenu(MenuHandle h, const Menu& m) {
  std::vector<uint8_t> b(14);
  std::memcpy(b.data(), &m.id, 2);
  std::memcpy(b.data() + 2, &m.width, 2);
  std::memcpy(b.data() + 4, &m.height, 2);
  std::memcpy(b.data() + 6, &m.definition, 4);
  std::memcpy(b.data() + 10, &m.flags, 4);
  b.push_back(uint8_t(std::min<size_t>(m.title.size(), 255)));
  b.insert(b.end(), m.title.begin(), m.title.begin() + b.back());
  for (const Item& it : m.items) {
    uint8_t n = uint8_t(std::min<size_t>(it.text.size(), 255));
    b.push_back(n);
    b.insert(b.end(), it.text.begin(), it.text.begin() + n);
    b.push_back(it.icon);
    b.push_back(it.command);
    b.push_back(it.mark);
    b.push_back(it.style);
  }
  b.push_back(0);
  if (ResizeRelocatableBlock(h, int32_t(b.size())) != kNoErr) return false;
  // The address is fetched after the resize because growing the block may move it.
  std::memcpy(BlockData(h), b.data(), b.size());
  return true;
}

// Bit 0 of the flags covers the whole menu and bits 1 to 31 the items of those numbers. Items from
// 32 on have no bit and follow the menu alone. A text that starts with '-' is disabled whatever
// its bit says.
bool ItemEnabled(const Menu& m, int16_t item) {
  if (!(m.flags & 1)) return false;
  if (item < 1 || item > int16_t(m.items.size())) return false;
  if (!m.items[size_t(item - 1)].text.empty() && m.items[size_t(item - 1)].text[0] == '-')
    return false;
  if (item >= 32) return true;
  return (m.flags >> item) & 1;
}

// Holds handles, not menu contents, so edits to an installed menu are seen through the lists. The
// object is never destroyed, so references to it stay good for the life of the process.
MenuLists& Lists() {
  static MenuLists* l = new MenuLists;
  return *l;
}

}  // namespace mantlet::menus

using namespace mantlet::menus;

namespace {

// The enable flags when an item is inserted at index pos (0-based): bits above it move up by
// one, the new item's bit is set as asked; items 32 and above have no bit.
void flagsForInsert(Menu& m, size_t pos, bool enabled) {
  uint32_t item = uint32_t(pos + 1);
  if (item < 32) {
    uint32_t low = m.flags & ((1u << item) - 1);
    // Inserting a disabled item 2 into flags 0111 (binary) keeps low bits 11, moves bit 2 up to
    // bit 3 and leaves bit 2 clear, giving 1011. Item 31 is handled apart because shifting a
    // 32-bit value by 32 is undefined; the old bit 31 drops off.
    uint32_t high = item < 31 ? (m.flags >> item) << (item + 1) : 0;
    m.flags = low | high | (enabled ? (1u << item) : 0);
  }
}

void parseItems(const uint8_t* list, std::vector<Item>* items, std::vector<bool>* enabled);

// Inserts item lists in turn: list i at index at(i, count so far), as one insertion each would,
// but in one pass over the menu. The items before the insertion point are `front`; those after
// it wait reversed on `back`, so moving the point on or inserting costs one step per item.
// Stops at kMaxMenuItems; false when items were left out for that.
template <class At>
bool insertLists(Menu& m, const uint8_t* const* lists, int32_t count, At at) {
  if (!lists) count = 0;
  std::vector<Item> front, back;
  size_t total = m.items.size();
  size_t point = std::min(at(0, total), total);
  front.reserve(total);
  for (size_t i = 0; i < point; ++i) front.push_back(std::move(m.items[i]));
  for (size_t i = total; i > point; --i) back.push_back(std::move(m.items[i - 1]));
  bool whole = true;
  std::vector<Item> add;
  std::vector<bool> on;
  for (int32_t i = 0; i < count && whole; ++i) {
    // The point only moves on: each list goes at or after where the one before it went.
    size_t target = std::min(std::max(at(i, total), front.size()), total);
    // With items A B C, lists "X;Y" and "Z" and points 1 and 2, the first list gives A | X Y B C.
    // The second moves X across to `front` and puts Z after it, so the result is A X Z Y B C, the
    // same as two separate insertions.
    while (front.size() < target) {
      front.push_back(std::move(back.back()));
      back.pop_back();
    }
    add.clear();
    on.clear();
    parseItems(lists[i], &add, &on);
    // ReadMenu refuses menus above the limit, so the subtraction below cannot go under zero. After
    // the cut `on` may be longer than `add`, and its extra entries are not used.
    if (total + add.size() > size_t(kMaxMenuItems)) {
      add.resize(size_t(kMaxMenuItems) - total);
      whole = false;
    }
    // Runs in ascending order, because each call shifts the bits above its item and the next
    // item's position counts the ones already placed.
    for (size_t k = 0; k < add.size(); ++k) flagsForInsert(m, front.size() + k, on[k]);
    // Pushed last to first so that the first new item ends up on top of `back`, next to the
    // insertion point.
    for (size_t k = add.size(); k > 0; --k) back.push_back(std::move(add[k - 1]));
    total += add.size();
  }
  m.items = std::move(front);
  m.items.reserve(total);
  for (size_t i = back.size(); i > 0; --i) m.items.push_back(std::move(back[i - 1]));
  return whole;
}

// Reads a length-prefixed list in which ';' or a carriage return separates items. '^', '!', '/'
// and '<' take the next byte as icon digit, mark, command key or style letter, and '(' disables
// the item. "(Cut/X;Paste<B" gives a disabled Cut with command X and an enabled, bold Paste.
void parseItems(const uint8_t* list, std::vector<Item>* items, std::vector<bool>* enabled) {
  if (!list) return;
  size_t n = list[0];
  const uint8_t* p = list + 1;
  Item cur;
  bool on = true;
  bool any = false;
  auto flush = [&]() {
    // Empty stretches add nothing, so "A;;B" is two items and a trailing separator is harmless.
    if (!any) return;
    items->push_back(cur);
    enabled->push_back(on);
    cur = Item();
    on = true;
    any = false;
  };
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == ';' || c == '\r') { flush(); continue; }
    any = true;
    // A marker in the last position has no byte to take and becomes ordinary text. The byte taken
    // is not examined as a separator: "A!;B" is one item, AB, with mark ';'.
    if ((c == '^' || c == '!' || c == '<' || c == '/') && i + 1 < n) {
      uint8_t v = p[++i];
      if (c == '^') cur.icon = uint8_t(v - '0');
      else if (c == '!') cur.mark = v;
      else if (c == '/') cur.command = v;
      else {
        switch (v) {
          case 'B': cur.style |= kStyleBold; break;
          case 'I': cur.style |= kStyleItalic; break;
          case 'U': cur.style |= kStyleUnderline; break;
          case 'O': cur.style |= kStyleOutline; break;
          case 'S': cur.style |= kStyleShadow; break;
          default: break;
        }
      }
      continue;
    }
    if (c == '(') { on = false; continue; }
    cur.text.push_back(char(c));
  }
  flush();
}

// Runs an edit on a decoded copy and stores it only if `f` returns true, so an edit that finds no
// such item leaves the block untouched. The result of WriteMenu is not passed on; a caller that
// needs it must look at LastMemoryError.
template <class F>
void change(MenuHandle menu, F&& f) {
  Menu m;
  if (!ReadMenu(menu, &m)) return;
  if (f(m)) WriteMenu(menu, m);
}

// Item numbers start at 1. The pointer is into `m.items`, so it lasts only until that vector
// changes.
Item* itemOf(Menu& m, int16_t item) {
  if (item < 1 || item > int16_t(m.items.size())) return nullptr;
  return &m.items[size_t(item - 1)];
}

bool installed(MenuHandle h) {
  MenuLists& l = Lists();
  return std::find(l.bar.begin(), l.bar.end(), h) != l.bar.end() ||
         std::find(l.hier.begin(), l.hier.end(), h) != l.hier.end();
}

}  // namespace

extern "C" {

MenuHandle NewEmptyMenu(int16_t id, const uint8_t* title) {
  Menu m;
  m.id = id;
  // All bits set: the menu and every item number that has a bit start out enabled.
  m.flags = 0xFFFFFFFFu;
  if (title) m.title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
  // Starts empty because WriteMenu sizes the block to the encoded record.
  MenuHandle h = AllocRelocatableBlock(0);
  if (!h) return 0;
  if (!WriteMenu(h, m)) {
    FreeRelocatableBlock(h);
    return 0;
  }
  return h;
}

// The resource's record is decoded and written to a block of its own, so later edits, or FreeMenu,
// do not touch the resource. A resource that is absent and one that does not parse both give 0.
MenuHandle NewMenuFromResource(int16_t resourceId) {
  BlockHandle r = FindResourceByIdAllFiles(0x4D454E55, resourceId);  // 'MENU'
  if (!r) return 0;
  Menu m;
  if (!ReadMenu(r, &m)) return 0;
  MenuHandle h = AllocRelocatableBlock(0);
  if (!h || !WriteMenu(h, m)) {
    // `h` may be 0 here, which FreeRelocatableBlock accepts.
    FreeRelocatableBlock(h);
    return 0;
  }
  return h;
}

void FreeMenu(MenuHandle menu) {
  if (!IsValidBlock(menu)) return;
  // The handle is taken out of both lists before the block goes, or they would keep a number that
  // no longer finds a menu.
  MenuLists& l = Lists();
  l.bar.erase(std::remove(l.bar.begin(), l.bar.end(), menu), l.bar.end());
  l.hier.erase(std::remove(l.hier.begin(), l.hier.end(), menu), l.hier.end());
  FreeRelocatableBlock(menu);
}

int16_t GetMenuId(MenuHandle menu) {
  Menu m;
  return ReadMenu(menu, &m) ? m.id : 0;
}

// `title` needs room for up to 256 bytes, the length byte and 255 characters. It is set to the
// empty string first, so a bad handle still leaves a valid result.
void GetMenuTitle(MenuHandle menu, uint8_t* title) {
  if (!title) return;
  Menu m;
  title[0] = 0;
  if (!ReadMenu(menu, &m)) return;
  title[0] = uint8_t(m.title.size());
  std::memcpy(title + 1, m.title.data(), m.title.size());
}

void SetMenuTitle(MenuHandle menu, const uint8_t* title) {
  if (!title) return;
  change(menu, [&](Menu& m) {
    m.title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    return true;
  });
}

int16_t MenuItemCount(MenuHandle menu) {
  Menu m;
  return ReadMenu(menu, &m) ? int16_t(m.items.size()) : 0;
}

// The parameter's own address serves as a list of one entry. The error code is dropped, so callers
// who need to know about left-out items should use AppendMenuItemLists.
void AppendMenuItems(MenuHandle menu, const uint8_t* items) { AppendMenuItemLists(menu, &items, 1); }

// The text is not parsed, so characters such as ';' and '/' stay in the item's name. A full menu
// is left unchanged.
void AppendMenuItemLiteral(MenuHandle menu, const uint8_t* text) {
  if (!text) return;
  Item it;
  it.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
  change(menu, [&](Menu& m) {
    if (m.items.size() >= size_t(kMaxMenuItems)) return false;
    flagsForInsert(m, m.items.size(), true);
    m.items.push_back(std::move(it));
    return true;
  });
}

void AddMenuItemAfter(MenuHandle menu, const uint8_t* items, int16_t after) {
  AddMenuItemListsAfter(menu, &items, 1, after);
}

// kErrParam can mean partial success: the items that fitted are already stored when it is
// returned. The insertion point is the running total, so each list lands at the end.
LayerError AppendMenuItemLists(MenuHandle menu, const uint8_t* const* lists, int32_t count) {
  Menu m;
  if (!ReadMenu(menu, &m)) return kErrBadHandle;
  bool whole = insertLists(m, lists, std::max(count, 0), [](int32_t, size_t total) { return total; });
  if (!WriteMenu(menu, m)) return kErrMemory;
  return whole ? kNoErr : kErrParam;
}

LayerError AddMenuItemListsAfter(MenuHandle menu, const uint8_t* const* lists, int32_t count, int16_t after) {
  Menu m;
  if (!ReadMenu(menu, &m)) return kErrBadHandle;
  // List i goes after item `after` + i, so one-item lists keep their order: with `after` = 2 they
  // become items 3, 4 and so on. Sums below zero mean the front, and insertLists caps large ones
  // at the end.
  bool whole = insertLists(m, lists, std::max(count, 0), [after](int32_t i, size_t) {
    return size_t(std::max<int64_t>(int64_t(after) + i, 0));
  });
  if (!WriteMenu(menu, m)) return kErrMemory;
  return whole ? kNoErr : kErrParam;
}

void RemoveMenuItem(MenuHandle menu, int16_t item) {
  change(menu, [&](Menu& m) {
    if (!itemOf(m, item)) return false;
    m.items.erase(m.items.begin() + (item - 1));
    if (item < 32) {
      // Removing item 2 from flags 1011 (binary) keeps low bits 11 and moves bit 3 down to bit 2,
      // giving 0111 before bit 31 is set. Item 31 again avoids a shift by 32.
      uint32_t low = m.flags & ((1u << item) - 1);
      uint32_t high = item < 31 ? (m.flags >> (item + 1)) << item : 0;
      m.flags = low | high | 0x80000000u;  // the item that moves into 31 counts as enabled
    }
    return true;
  });
}

void AppendInstalledFontsToMenu(MenuHandle menu) {
  int16_t n = InstalledFontCount();
  for (int16_t i = 1; i <= n; ++i) {
    uint8_t name[256];
    InstalledFontName(i, name);
    if (name[0]) AppendMenuItemLiteral(menu, name);
  }
}

void GetMenuItemString(MenuHandle menu, int16_t item, uint8_t* text) {
  if (!text) return;
  text[0] = 0;
  Menu m;
  if (!ReadMenu(menu, &m)) return;
  if (Item* it = itemOf(m, item)) {
    text[0] = uint8_t(it->text.size());
    std::memcpy(text + 1, it->text.data(), it->text.size());
  }
}

// Walks a decoded copy, so `visit` may change the menu without disturbing the walk. The text
// buffer is reused, so its contents last only for the one call. The result counts the items
// visited, including the one at which `visit` returned false.
int16_t VisitMenuItemStrings(MenuHandle menu, MenuItemTextVisitor visit, void* context) {
  Menu m;
  if (!visit || !ReadMenu(menu, &m)) return 0;
  int16_t n = 0;
  uint8_t text[256];
  for (const Item& it : m.items) {
    ++n;
    text[0] = uint8_t(it.text.size());
    std::memcpy(text + 1, it.text.data(), it.text.size());
    if (!visit(context, n, text)) break;
  }
  return n;
}

void SetMenuItemString(MenuHandle menu, int16_t item, const uint8_t* text) {
  if (!text) return;
  change(menu, [&](Menu& m) {
    Item* it = itemOf(m, item);
    if (!it) return false;
    it->text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    return true;
  });
}

// Generates a getter and setter for one item attribute. The getter's 0 stands both for an
// attribute that is zero and for a bad menu or item. The setter keeps only the low byte, so 256 is
// stored as 0.
#define MENU_ITEM_FIELD(Get, Set, field)                                   \
  int16_t Get(MenuHandle menu, int16_t item) {                             \
    Menu m;                                                                \
    if (!ReadMenu(menu, &m)) return 0;                                     \
    Item* it = itemOf(m, item);                                            \
    return it ? it->field : 0;                                             \
  }                                                                        \
  void Set(MenuHandle menu, int16_t item, int16_t value) {                 \
    change(menu, [&](Menu& m) {                                            \
      Item* it = itemOf(m, item);                                          \
      if (!it) return false;                                               \
      it->field = uint8_t(value);                                          \
      return true;                                                         \
    });                                                                    \
  }

MENU_ITEM_FIELD(GetMenuItemIcon, SetMenuItemIcon, icon)
MENU_ITEM_FIELD(GetMenuItemCommandKey, SetMenuItemCommandKey, command)
MENU_ITEM_FIELD(GetMenuItemMark, SetMenuItemMark, mark)
MENU_ITEM_FIELD(GetMenuItemStyle, SetMenuItemStyle, style)
#undef MENU_ITEM_FIELD

void SetMenuItemEnabled(MenuHandle menu, int16_t item) {
  change(menu, [&](Menu& m) {
    // Item 0 switches the whole menu and leaves the items' own bits alone, so their states return
    // when it is enabled again. Numbers from 32 on have no bit and are ignored.
    if (item < 0 || item >= 32) return false;
    m.flags |= 1u << item;
    return true;
  });
}

void SetMenuItemDisabled(MenuHandle menu, int16_t item) {
  change(menu, [&](Menu& m) {
    if (item < 0 || item >= 32) return false;
    m.flags &= ~(1u << item);
    return true;
  });
}

bool MenuItemIsEnabled(MenuHandle menu, int16_t item) {
  Menu m;
  return ReadMenu(menu, &m) && ItemEnabled(m, item);
}

// A menu already in either list is not added again or moved. When no bar menu has the id
// `beforeId`, the search ends at the end of the bar and the menu is appended there.
void InstallMenu(MenuHandle menu, int16_t beforeId) {
  Menu m;
  if (!ReadMenu(menu, &m) || installed(menu)) return;
  MenuLists& l = Lists();
  if (beforeId == kInstallHierarchical) {
    l.hier.push_back(menu);
    return;
  }
  auto at = std::find_if(l.bar.begin(), l.bar.end(),
                         [&](MenuHandle h) { return GetMenuId(h) == beforeId; });
  l.bar.insert(at, menu);
}

// Removes one menu at most, looking in the bar before the hierarchical list. The block itself
// stays allocated and still belongs to the caller.
void UninstallMenu(int16_t id) {
  MenuLists& l = Lists();
  auto same = [&](MenuHandle h) { return GetMenuId(h) == id; };
  auto b = std::find_if(l.bar.begin(), l.bar.end(), same);
  if (b != l.bar.end()) {
    l.bar.erase(b);
    return;
  }
  auto h = std::find_if(l.hier.begin(), l.hier.end(), same);
  if (h != l.hier.end()) l.hier.erase(h);
}

MenuHandle FindMenuById(int16_t id) {
  MenuLists& l = Lists();
  for (MenuHandle h : l.bar)
    if (GetMenuId(h) == id) return h;
  for (MenuHandle h : l.hier)
    if (GetMenuId(h) == id) return h;
  return 0;
}

// Lays out a 6-byte header, 6 bytes per bar menu (handle and left edge), a second header and 6
// bytes per hierarchical menu. Headers hold the byte length of their entries: two bar menus and
// one hierarchical give 12 and 6, and 30 bytes in all. The caller owns the block returned.
BlockHandle CopyMenuBarList(void) {
  MenuLists& l = Lists();
  std::vector<BarTitle> titles = BarTitles();
  std::vector<uint8_t> b(6);
  int16_t n6 = int16_t(l.bar.size() * 6);
  int16_t right = titles.empty() ? 0 : int16_t(titles.back().right);
  std::memcpy(b.data(), &n6, 2);
  std::memcpy(b.data() + 2, &right, 2);
  for (size_t i = 0; i < l.bar.size(); ++i) {
    uint8_t e[6];
    uint32_t h = l.bar[i];
    // Indexing by bar position relies on BarTitles giving an entry for each bar menu, in bar
    // order.
    int16_t left = int16_t(titles[i].left);
    std::memcpy(e, &h, 4);
    std::memcpy(e + 4, &left, 2);
    b.insert(b.end(), e, e + 6);
  }
  int16_t h6 = int16_t(l.hier.size() * 6);
  uint8_t head[6] = {0};
  std::memcpy(head, &h6, 2);
  b.insert(b.end(), head, head + 6);
  for (MenuHandle m : l.hier) {
    uint8_t e[6] = {0};
    uint32_t h = m;
    std::memcpy(e, &h, 4);
    b.insert(b.end(), e, e + 6);
  }
  BlockHandle out = AllocRelocatableBlock(int32_t(b.size()));
  if (out) std::memcpy(BlockData(out), b.data(), b.size());
  return out;
}

// Only the lists are emptied; the menus' blocks stay allocated.
void ClearMenuBar(void) {
  Lists().bar.clear();
  Lists().hier.clear();
}

// Searches the bar alone, ignoring ASCII case, and returns the first enabled match as menu id in
// the high half and item number in the low half: menu 3, item 2 gives 0x00030002. A disabled match
// does not end the search, and 0 means none was found.
int32_t MenuItemForKey(int16_t key) {
  auto up = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  for (MenuHandle h : Lists().bar) {
    Menu m;
    if (!ReadMenu(h, &m)) continue;
    for (size_t i = 0; i < m.items.size(); ++i) {
      uint8_t c = m.items[i].command;
      // An item whose command byte is kMenuSubmenuCharacter is passed over, so that value cannot
      // act as a key.
      if (c && c != kMenuSubmenuCharacter && up(c) == up(key & 0xFF) &&
          ItemEnabled(m, int16_t(i + 1)))
        return int32_t((uint32_t(uint16_t(m.id)) << 16) | uint32_t(i + 1));
    }
  }
  return 0;
}

}  // extern "C"
