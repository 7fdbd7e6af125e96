/*
 * Assigns popups to columns and runs them when a cell asks for one. RunPopupCommand stores an
 * entry mode with either a menu set or a reference to a host array; ShowCellPopup later picks a
 * calendar, a time chooser, the menu set or a value list by the column's type and settings. A true
 * answer means that *chosen holds new text for the editor, while a menu set records its choice in
 * its own block and in host variables. Value lists are borrowed blocks that can change between
 * calls, so UsableListCount measures them again before elements are read.
 */
#include "area/popup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "area/calendar.h"
#include "area/time_popup.h"
#include "cell_text.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_icons.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/menus.h"
#include "host/mantlet/text.h"
#include "list_host.h"

namespace gridmere {

namespace {

constexpr uint8_t kCheckMark = 0x12;
constexpr uint8_t kInterprocessMark = 0xD7;

// A data handle of 0 is what UsableListCount takes for no list.
void ClearValueList(ColumnRecord& c) {
  c.popupListData = 0;
  c.popupListType = 5;
  c.popupListCount = 0;
}

// The size is tested before the four bytes are read, so a shorter block simply fails the test.
bool BeginsWithMenuSetSignature(BlockHandle h) {
  if (!h || !IsValidBlock(h) || GetRelocatableBlockSize(h) < 4) return false;
  uint32_t code;
  std::memcpy(&code, BlockData(h), 4);
  return code == FourCC("MSft");
}

// Gives a range of columns an entry mode and, for modes 2 and 3, the source of their popup. A menu
// set handle other than 0 takes precedence over the array, even when its signature does not match
// and 0 is stored.
void SetCellPopup(const Params& p) {
  ColumnRecord* c = Columns();
  int16_t n = BoundColumns();
  if (!c || n <= 0) return;
  int16_t first, last;
  ColumnRange2(p, &first, &last);
  int16_t mode = p.Integer(2);
  const VariableRecord* source = p.Variable(3);
  BlockHandle menuSet = BlockHandle(uint32_t(p.Longint(4)));
  for (int16_t i = first; i <= last; ++i) {
    ColumnRecord& col = c[i];
    int32_t type = gArea->arrayInfo[i].type;
    col.entryMode = mode;
    bool listTaken = false;
    if (mode == 2 || mode == 3) {
      // Boolean and picture columns have no popup, so they fall back to mode 1.
      if (type == kListBoolean || type == kListPicture) {
        col.entryMode = 1;
      } else if (menuSet != 0) {
        col.popupMenuSet = BeginsWithMenuSetSignature(menuSet) ? menuSet : 0;
      } else {
        col.popupMenuSet = 0;
        // The array must have the column's own type, with one exception: a real array serves a
        // double column, as both store 8-byte elements.
        if (source && source->value.array.count >= 1 &&
            (source->type == type || (source->type == kListReal && type == kListDouble))) {
          // The column keeps the array's handle and not a copy, so later changes to the array show
          // in the popup. The count is capped before it is narrowed to 16 bits.
          col.popupListData = source->value.array.data;
          col.popupListType = type;
          col.popupListCount = int16_t(std::min<int32_t>(source->value.array.count, kMaxRows));
          listTaken = true;
        }
      }
    }
    // Without this, a list from an earlier call would stay attached to the column.
    if (!listTaken) ClearValueList(col);
  }
}

// The buffer needs room for 256 bytes: the length byte and up to 255 characters, beyond which the
// text is cut.
void SetPascal(uint8_t* out, const std::string& s) {
  size_t n = std::min<size_t>(s.size(), 255);
  out[0] = uint8_t(n);
  std::memcpy(out + 1, s.data(), n);
}

std::string FromPascal(const uint8_t* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Bytes per element for the types of fixed size. Strings are absent because their width stands at
// the start of their block, and 0 makes UsableListCount treat the list as empty.
int32_t ListElementSize(int32_t type) {
  switch (type) {
    case kListReal:
    case kListDouble: return 8;
    case kListInteger: return 2;
    case kListLongint: return 4;
    case kListDate:
    case kListText: return 6;
    default: return 0;
  }
}

// The texts of the list's items, written into the fresh menu in one pass (the menu record's
// layout is the platform's: after the title, each item's text, icon, command, mark and style,
// then a zero byte).
bool AppendItems(MenuHandle menu, const std::vector<std::string>& items) {
  int32_t size = GetRelocatableBlockSize(menu);
  if (size < 16) return false;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(menu));
  // The title is a Pascal string at offset 14, so with an empty title the items start at 15. The
  // byte there must be the zero that ends the item list.
  int32_t at = 15 + p[14];   // the title's end: a fresh menu holds no items yet
  if (at >= size || p[at] != 0) return false;
  int64_t grown = at;
  // An item takes its length byte, its text and four attribute bytes: "abc" takes 8. The sum is
  // 64-bit so that it can be compared with INT32_MAX before it is narrowed.
  for (const std::string& s : items) grown += 1 + int64_t(s.size()) + 4;
  grown += 1;
  if (grown > INT32_MAX || ResizeRelocatableBlock(menu, int32_t(grown)) != kNoErr) return false;
  // The address is fetched anew because resizing may have moved the block. Item texts come from
  // Pascal strings, so their lengths fit one byte.
  uint8_t* q = static_cast<uint8_t*>(BlockData(menu)) + at;
  for (const std::string& s : items) {
    *q++ = uint8_t(s.size());
    std::memcpy(q, s.data(), s.size());
    q += s.size();
    *q++ = 0;   // icon
    *q++ = 0;   // command
    *q++ = 0;   // mark
    *q++ = 0;   // style
  }
  *q = 0;
  return true;
}

// The text an item shows for a value: the menu reads an empty text as the end of its items
// and a leading "-" as a separator line, so those show as a space and an en dash.
std::string ItemText(const uint8_t* value) {
  std::string s = FromPascal(value);
  if (s.empty()) return " ";
  if (s[0] == '-') s[0] = char(0xD0);
  return s;
}

// The bound variable of a menu of a set, looked up as host code names it.
bool LookUpVariable(const uint8_t* name, VariableRecord* out) {
  if (name[0] == 0) return false;
  // RunSelectLine puts the name into a line of host code, so a name with a line break or a zero
  // byte is refused here.
  for (int i = 1; i <= name[0]; ++i)
    if (name[i] == '\r' || name[i] == '\n' || name[i] == 0) return false;
  ServiceBlock b{};
  // A leading interprocess mark is not part of the name passed on; it selects service 125 instead.
  // A marked name of 5 bytes is looked up as the 4 after the mark, and a mark alone is refused.
  int skip = name[1] == kInterprocessMark ? 1 : 0;
  b.name[0] = uint8_t(name[0] - skip);
  std::memcpy(b.name + 1, name + 1 + skip, b.name[0]);
  if (b.name[0] == 0) return false;
  VariableRecord rec{};
  b.pointer = &rec;
  CallHostService(skip ? int16_t(125) : int16_t(kServiceGetVariable), &b);
  if (b.error != kHostNoError) return false;
  // Only 12 bytes are copied, so the rest of *out keeps what the caller put there.
  std::memcpy(out, &rec, 12);
  return true;
}

bool NamesTextArray(const uint8_t* name) {
  VariableRecord rec{};
  if (!LookUpVariable(name, &rec)) return false;
  return rec.type == kTypeTextArray || rec.type == kTypeStringArray;
}

// For the name "cities" and element 3, the host executes "cities:=3". Callers test the name with
// NamesTextArray first.
void RunSelectLine(const uint8_t* name, int32_t element) {
  std::string line = FromPascal(name) + ":=" + std::to_string(element);
  BlockHandle text = AllocRelocatableBlock(int32_t(line.size()));
  if (!text) return;
  std::memcpy(BlockData(text), line.data(), line.size());
  ServiceBlock b{};
  // The service gets the block's handle in the pointer field, not the address of the text. The
  // block stays ours and is freed after the call.
  b.pointer = reinterpret_cast<void*>(uintptr_t(text));
  CallHostService(kServiceExecuteCode, &b);
  FreeRelocatableBlock(text);
}

// --- menu sets ------------------------------------------------------------------------------

constexpr int32_t kSetMenuCount = 76;
constexpr int32_t kSetLastMenu = 78;
constexpr int32_t kSetLastItem = 80;
constexpr int32_t kSetFirstItem = 82;
constexpr int32_t kSetMarkCharacter = 84;
constexpr int32_t kSetMarkingMode = 86;
constexpr int32_t kSetText = 90;
constexpr int32_t kSetValue = 154;
constexpr int32_t kSetEntries = 174;
// Entry k starts at 174 + 26 * k, so entry 2 is at 226.
constexpr int32_t kSetEntrySize = 26;
constexpr int16_t kFirstSetMenuId = 50;
constexpr int16_t kLastSetMenuId = 255;   // a submenu's id travels in an item's mark byte

int16_t ReadI16(const uint8_t* p, int32_t at) {
  int16_t v;
  std::memcpy(&v, p + at, 2);
  return v;
}
void WriteI16(uint8_t* p, int32_t at, int16_t v) { std::memcpy(p + at, &v, 2); }

// A working copy of one entry of the set, with its item count added. Being a copy, it stays
// readable when the set's block moves during menu calls.
struct SetEntry {
  MenuHandle menu;
  int16_t parent;
  int16_t parentItem;
  uint8_t name[16];
  int16_t items;
};

// One item that opens a submenu. Its mark byte holds the target's index in the stored form and the
// target's menu id while the set is on screen.
struct SubmenuLink {
  int16_t menu, item, target;   // entry indexes; item from 1
};

// The id is the first two bytes of a menu record.
void SetMenuIdField(MenuHandle menu, int16_t id) {
  if (menu && IsValidBlock(menu) && GetRelocatableBlockSize(menu) >= 2)
    std::memcpy(BlockData(menu), &id, 2);
}

// Reads the set and checks it before anything of it is followed: the signature, a menu count
// the block holds, distinct menus in their stored form (each id its own index), parents that
// lead back to the first menu, and submenu items that name each other menu at most once and
// never form a loop.
bool ReadMenuSet(BlockHandle set, std::vector<SetEntry>* entries, std::vector<SubmenuLink>* links) {
  if (!BeginsWithMenuSetSignature(set)) return false;
  int32_t size = GetRelocatableBlockSize(set);
  if (size < kSetEntries) return false;
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(set));
  int16_t n = ReadI16(p, kSetMenuCount);
  // Three menus need 174 + 78 = 252 bytes. The product is taken in 64 bits, so a large count
  // cannot wrap past the test.
  if (n < 1 || kSetEntries + int64_t(n) * kSetEntrySize > size) return false;
  entries->clear();
  links->clear();
  for (int16_t k = 0; k < n; ++k) {
    const uint8_t* e = p + kSetEntries + int32_t(k) * kSetEntrySize;
    SetEntry s{};
    std::memcpy(&s.menu, e, 4);
    s.parent = ReadI16(e, 6);
    s.parentItem = ReadI16(e, 8);
    // The name is cut to 15 characters to fit name[16] with its length byte.
    int len = std::min<int>(e[10], 15);
    s.name[0] = uint8_t(len);
    std::memcpy(s.name + 1, e + 11, size_t(len));
    entries->push_back(s);
  }
  // For each menu, the index of the menu holding the item that opens it, or -1 while none is
  // known. It catches a second reference at once and is climbed later to find loops.
  std::vector<int16_t> referencedBy(size_t(n), -1);
  for (int16_t k = 0; k < n; ++k) {
    SetEntry& s = (*entries)[size_t(k)];
    // The append of nothing is made for its error code: a handle that the menu calls do not accept
    // ends the reading here.
    if (!s.menu || !IsValidBlock(s.menu) || AppendMenuItemLists(s.menu, nullptr, 0) != kNoErr)
      return false;
    for (int16_t j = 0; j < k; ++j)
      if ((*entries)[size_t(j)].menu == s.menu) return false;
    if (GetMenuId(s.menu) != k) return false;
    if (k > 0 && (s.parent < 0 || s.parent >= n)) return false;
    s.items = MenuItemCount(s.menu);
    for (int16_t i = 1; i <= s.items; ++i) {
      if (GetMenuItemCommandKey(s.menu, i) != kMenuSubmenuCharacter) continue;
      int16_t target = GetMenuItemMark(s.menu, i);
      // Targets start at 1, so no item can open the first menu, and a menu cannot open itself.
      if (target < 1 || target >= n || target == k || referencedBy[size_t(target)] >= 0) return false;
      referencedBy[size_t(target)] = k;
      links->push_back(SubmenuLink{k, i, target});
    }
  }
  for (int16_t k = 1; k < n; ++k) {
    // Parents upward reach the first menu; so do the menus that lead here, or they end unled.
    int16_t j = k;
    // The step limit ends the climb when parents form a ring. If menus 1 and 2 name each other as
    // parent, j never becomes 0 and the set is refused.
    int steps = 0;
    while (j != 0 && steps++ <= n) j = (*entries)[size_t(j)].parent;
    if (j != 0) return false;
    j = referencedBy[size_t(k)];
    steps = 0;
    while (j > 0) {
      if (j == k || ++steps > n) return false;
      j = referencedBy[size_t(j)];
    }
  }
  return true;
}

// Answers 0 when no id from the given one up to 255 is free, which includes a start of 256.
int16_t NextFreeMenuId(int16_t from) {
  for (int32_t id = from; id <= kLastSetMenuId; ++id)
    if (!FindMenuById(int16_t(id))) return int16_t(id);
  return 0;
}

// Writes back indexes as ids and as submenu marks. ReadMenuSet accepts a set in this form alone,
// so without this step the set could not be shown a second time.
void PutStoredForm(const std::vector<SetEntry>& entries, const std::vector<SubmenuLink>& links) {
  for (size_t k = 0; k < entries.size(); ++k) SetMenuIdField(entries[k].menu, int16_t(k));
  for (const SubmenuLink& l : links) SetMenuItemMark(entries[size_t(l.menu)].menu, l.item, l.target);
}

// Shows a set in four stages: check it, swap indexes for free menu ids, run the popup, and swap
// back. After that the choice goes into the set's block and then to host variables.
void MenuSetPopup(BlockHandle set, ShortPoint global) {
  std::vector<SetEntry> entries;
  std::vector<SubmenuLink> links;
  if (!ReadMenuSet(set, &entries, &links)) return;
  // Ids for the time the set is shown: the first menu the lowest free one from 50, each submenu
  // the next free one after the last given.
  std::vector<int16_t> ids(entries.size(), 0);
  // The ids are all found before a menu is changed, so running out of them leaves the set in its
  // stored form. The search resumes after the last id because the menus are not installed yet and
  // would not be found. With 50 and 52 in use, the first menu gets 51 and the first submenu 53.
  int16_t id = NextFreeMenuId(kFirstSetMenuId);
  if (id == 0) return;
  ids[0] = id;
  for (const SubmenuLink& l : links) {
    id = NextFreeMenuId(int16_t(id + 1));
    if (id == 0) return;
    ids[size_t(l.target)] = id;
  }
  for (size_t k = 0; k < entries.size(); ++k) SetMenuIdField(entries[k].menu, ids[k]);
  for (const SubmenuLink& l : links)
    SetMenuItemMark(entries[size_t(l.menu)].menu, l.item, ids[size_t(l.target)]);
  for (const SetEntry& e : entries) InstallMenu(e.menu, kInstallHierarchical);

  int16_t firstItem, value;
  uint8_t text[65];
  {
    // This address is used inside these braces only, because the block can move while the menu is
    // up.
    const uint8_t* p = static_cast<const uint8_t*>(BlockData(set));
    firstItem = ReadI16(p, kSetFirstItem);
    value = ReadI16(p, kSetValue);
    int len = std::min<int>(p[kSetText], 63);
    text[0] = uint8_t(len);
    std::memcpy(text + 1, p + kSetText + 1, size_t(len));
  }
  uint8_t passed[65];
  if (GetHostVersion() < 851) {   // older hosts pass the text zero-terminated
    std::memcpy(passed, text + 1, text[0]);
    passed[text[0]] = 0;
  } else {
    std::memcpy(passed, text, size_t(text[0]) + 1);
  }
  int32_t choice = PopUpMenuChoose(entries[0].menu, global.v, global.h, firstItem, passed,
                                   int16_t(-value));
  for (size_t k = 0; k < entries.size(); ++k) UninstallMenu(ids[k]);
  // The high half is the menu's id and the low half the item: 0x00330002 is item 2 of menu 51. The
  // id is turned back into an index through ids.
  int16_t chosenId = int16_t(uint32_t(choice) >> 16), item = int16_t(choice & 0xFFFF);
  int16_t k = -1;
  for (size_t j = 0; j < ids.size(); ++j)
    if (ids[j] == chosenId) k = int16_t(j);
  // The stored form goes back before host code runs, so that code finds the set as it was made.
  PutStoredForm(entries, links);
  // Dismissing the popup ends here, with the stored form already restored and nothing recorded.
  if (choice == 0 || k < 0 || item < 1 || item > entries[size_t(k)].items) return;

  uint8_t* p = static_cast<uint8_t*>(BlockData(set));
  // The previous choice is read before it is overwritten, since both its mark and its array may
  // have to be cleared.
  int16_t previousMenu = ReadI16(p, kSetLastMenu), previousItem = ReadI16(p, kSetLastItem);
  WriteI16(p, kSetLastMenu, k);
  WriteI16(p, kSetLastItem, item);
  uint8_t mark = p[kSetMarkCharacter];
  int32_t mode;
  std::memcpy(&mode, p + kSetMarkingMode, 4);
  MenuHandle chosenMenu = entries[size_t(k)].menu;
  // The previous choice comes from the block, so its indexes are checked before use. Items that
  // open a submenu are left out because their mark is the target's index, and changing it would
  // break the set.
  auto markable = [&](int16_t m, int16_t i) {
    return m >= 0 && m < int16_t(entries.size()) && i >= 1 && i <= entries[size_t(m)].items &&
           GetMenuItemCommandKey(entries[size_t(m)].menu, i) != kMenuSubmenuCharacter;
  };
  // Mode 1 moves the mark from the previous item to the new one, and mode 2 toggles the chosen
  // item. Other modes leave the marks alone.
  if (mode == 1) {
    if (markable(previousMenu, previousItem)) SetMenuItemMark(entries[size_t(previousMenu)].menu, previousItem, 0);
    if (markable(k, item)) SetMenuItemMark(chosenMenu, item, mark);
  } else if (mode == 2 && markable(k, item)) {
    SetMenuItemMark(chosenMenu, item, GetMenuItemMark(chosenMenu, item) ? 0 : mark);
  }
  // The first item to show next time must lie in the first menu, so a choice deeper down is traced
  // to the item its branch hangs from. For a choice in menu 2 under menu 1, which hangs from item
  // 4 of the first menu, this gives 4.
  int16_t first = item;
  if (k != 0) {
    int16_t j = k;
    for (size_t steps = 0; entries[size_t(j)].parent != 0 && steps < entries.size(); ++steps)
      j = entries[size_t(j)].parent;
    first = entries[size_t(j)].parentItem;
  }
  WriteI16(p, kSetFirstItem, first);

  uint8_t chosenName[16], previousName[16];
  std::memcpy(chosenName, entries[size_t(k)].name, 16);
  previousName[0] = 0;
  if (previousMenu >= 0 && previousMenu < int16_t(entries.size()))
    std::memcpy(previousName, entries[size_t(previousMenu)].name, 16);
  // Host code runs last, working from names copied out of the set. Item 3 selects element 3 of the
  // array named by its menu; if the previous choice was in a menu with another name, that array is
  // set to element 0.
  if (NamesTextArray(chosenName)) RunSelectLine(chosenName, item);
  if (previousName[0] && !PascalStringsEqual(previousName, chosenName, false, false) &&
      NamesTextArray(previousName))
    RunSelectLine(previousName, 0);
}

// --- the value list ---------------------------------------------------------------------------

// The text of element `element` (from 1) of a Text list the list still holds.
std::string ListText(const ValueList& list, int32_t element) {
  // Elements are 6 bytes each and element 0 is passed over by counting from 1. The length is held
  // to the size of the text's own block, and a missing text reads as empty.
  BlockLock lock(list.data);
  TextValue t;
  std::memcpy(&t, lock.bytes() + int64_t(element) * 6, 6);
  if (!t.handle || t.length <= 0 || !IsValidBlock(t.handle)) return std::string();
  int32_t n = std::min<int32_t>(t.length, GetRelocatableBlockSize(t.handle));
  return std::string(static_cast<const char*>(BlockData(t.handle)), size_t(std::max(n, 0)));
}

// Offers the list as a menu with the item equal to the current text checked, and answers true with
// the chosen element's text. An unusable list still shows a menu, with one disabled item.
bool ValueListPopup(int32_t column, ShortPoint global, const std::string& current,
                    std::string* chosen) {
  ColumnRecord& col = Columns()[column];
  int32_t type = gArea->arrayInfo[column].type;
  ValueList list{col.popupListData, col.popupListType, col.popupListCount};
  if (list.type != type) list.count = 0;   // the column was bound to other values since
  uint8_t format[82];
  // Format and separator are copied now, and the column record is not read again after the menu
  // has been up.
  std::memcpy(format, col.format, sizeof format);
  uint8_t separator = gArea->decimalSeparator;

  static const uint8_t kNoTitle[1] = {0};
  MenuHandle menu = NewEmptyMenu(kCellPopupMenuId, kNoTitle);
  if (!menu) return false;
  InstallMenu(menu, kInstallHierarchical);
  int32_t n = UsableListCount(list);
  int16_t found = 0;
  if (n > 0) {
    switch (type) {
      case kListReal:
      case kListDouble: {
        double v = ListValueNumber(current, separator);
        found = int16_t(FindValueInList(list, &v, 8));
        break;
      }
      case kListInteger:
      case kListLongint: {
        // The fraction is dropped, so "3.7" looks for 3. FindValueInList takes a 64-bit value for
        // both integer widths.
        int64_t v = int64_t(std::trunc(ListValueNumber(current, separator)));
        found = int16_t(FindValueInList(list, &v, 8));
        break;
      }
      case kListString: {
        uint8_t s[256];
        SetPascal(s, current);
        found = int16_t(FindValueInList(list, s, s[0] + 1));
        break;
      }
      case kListText:
        found = int16_t(FindValueInList(list, current.data(), int32_t(current.size())));
        break;
      default: break;
    }
    std::vector<std::string> items;
    items.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      uint8_t text[256];
      FormatListValue(list, i, format, text);
      items.push_back(ItemText(text));
    }
    // If the menu cannot be filled, n becomes 0 and the disabled item below takes the place of the
    // list.
    if (!AppendItems(menu, items)) n = 0, found = 0;
    if (found) SetMenuItemMark(menu, found, kCheckMark);
  }
  if (n <= 0) {
    uint8_t text[256];
    GetListString(6, 5, text);
    if (text[0] == 0) SetPascal(text, "-");
    AppendMenuItemLiteral(menu, text);
    SetMenuItemDisabled(menu, 1);
  }
  // The item found, or 0, is where the menu opens. A choice counts when it names this menu and an
  // item from 1 to n.
  int32_t choice = PopUpMenuChoose(menu, global.v, global.h, found, kNoTitle, 0);
  FreeMenu(menu);
  int16_t item = int16_t(choice & 0xFFFF);
  if (n <= 0 || int16_t(uint32_t(choice) >> 16) != kCellPopupMenuId || item < 1 || item > n)
    return false;
  // Read back with an empty format, so that the editor's text reads as the value again; the
  // list is checked once more, as everything else of it.
  if (item > UsableListCount(list)) return false;
  if (list.type == kListText) {   // the whole text, not the part that an item shows
    *chosen = ListText(list, item);
    return true;
  }
  uint8_t empty[1] = {0}, text[256];
  FormatListValue(list, item - 1, empty, text);
  *chosen = FromPascal(text);
  // A real reads back with the area's decimal separator, as the editor's own text does.
  if ((type == kListReal || type == kListDouble) && separator != '.')
    std::replace(chosen->begin(), chosen->end(), '.', char(separator));
  return true;
}

}  // namespace

// False means that the selector is not handled here.
bool RunPopupCommand(int32_t selector, const Params& p) {
  if (selector != 60) return false;
  SetCellPopup(p);
  return true;
}

// The number of elements that can be read: the smaller of the stated count and what the block
// holds. Element 0 takes up space but is not offered, hence the minus 1. A longint block of 44
// bytes holds 11 elements, so a count of 12 gives 10.
int32_t UsableListCount(const ValueList& list) {
  if (!list.data || list.count < 1 || !IsValidBlock(list.data)) return 0;
  int32_t size = GetRelocatableBlockSize(list.data);
  int32_t elements = 0;
  if (list.type == kListString) {
    if (size < 2) return 0;
    int16_t width;
    std::memcpy(&width, BlockData(list.data), 2);
    if (width < 1) return 0;
    // The width precedes the elements: 86 bytes at width 21 are 4 elements, 3 of them usable.
    elements = (size - 2) / width;
  } else {
    int32_t each = ListElementSize(list.type);
    if (each == 0) return 0;
    elements = size / each;
  }
  return std::max(0, std::min(list.count, elements - 1));
}

// The index counts from 0, while elements in the block count from 1. The output starts as an empty
// string and stays so for an index out of range or an unhandled type.
void FormatListValue(const ValueList& list, int32_t index, const uint8_t* format, uint8_t* out) {
  out[0] = 0;
  if (index < 0 || index >= UsableListCount(list)) return;
  BlockLock lock(list.data);
  const uint8_t* base = lock.bytes();
  int32_t element = index + 1;
  switch (list.type) {
    case kListReal:
    case kListDouble: {
      double v;
      std::memcpy(&v, base + int64_t(element) * 8, 8);
      FormatRealValue(v, format, out);
      break;
    }
    case kListInteger: {
      int16_t v;
      std::memcpy(&v, base + int64_t(element) * 2, 2);
      FormatIntegerValue(v, format, out);
      break;
    }
    case kListLongint: {
      int32_t v;
      std::memcpy(&v, base + int64_t(element) * 4, 4);
      FormatLongintValue(v, format, out);
      break;
    }
    case kListDate: {
      DateValue d;
      std::memcpy(&d, base + int64_t(element) * 6, 6);
      FormatDateValue(d, DateFormatNumber(format), out);
      break;
    }
    case kListText:
      FormatCellText(kListText, base, 0, element, format, out);
      break;
    case kListString: {
      int16_t width;
      std::memcpy(&width, base, 2);
      FormatCellText(kListString, base + 2, width, element, format, out);
      break;
    }
    default: break;
  }
}

// Answers the position from 1 of the first equal element, or 0. The value's form follows the list
// type: a double for reals, an int64_t for both integer types, a Pascal string for strings, and
// plain characters with their length for texts. Date lists find nothing.
int32_t FindValueInList(const ValueList& list, const void* value, int32_t length) {
  int32_t n = UsableListCount(list);
  if (n < 1 || !value) return 0;
  BlockLock lock(list.data);
  const uint8_t* base = lock.bytes();
  for (int32_t element = 1; element <= n; ++element) {
    switch (list.type) {
      case kListReal:
      case kListDouble: {
        double v, want;
        std::memcpy(&v, base + int64_t(element) * 8, 8);
        std::memcpy(&want, value, 8);
        // The comparison is exact, so a cell showing 0.33 does not find a stored third.
        if (v == want) return element;
        break;
      }
      case kListInteger:
      case kListLongint: {
        int64_t want;
        std::memcpy(&want, value, 8);
        int64_t v;
        if (list.type == kListInteger) {
          int16_t s;
          std::memcpy(&s, base + int64_t(element) * 2, 2);
          v = s;
        } else {
          int32_t l;
          std::memcpy(&l, base + int64_t(element) * 4, 4);
          v = l;
        }
        if (v == want) return element;
        break;
      }
      case kListString: {
        int16_t width;
        std::memcpy(&width, base, 2);
        const uint8_t* s = base + 2 + int64_t(element) * width;
        // The stored length is held to the element's width less its length byte. Characters are
        // compared byte by byte, so case matters.
        int len = std::min<int>(s[0], width - 1);
        const uint8_t* want = static_cast<const uint8_t*>(value);
        if (length >= 1 && want[0] == len && std::memcmp(s + 1, want + 1, size_t(len)) == 0)
          return element;
        break;
      }
      case kListText: {
        TextValue t;
        std::memcpy(&t, base + int64_t(element) * 6, 6);
        int32_t len = 0;
        const uint8_t* chars = nullptr;
        if (t.handle && t.length > 0 && IsValidBlock(t.handle)) {
          len = std::min<int32_t>(t.length, GetRelocatableBlockSize(t.handle));
          chars = static_cast<const uint8_t*>(BlockData(t.handle));
        }
        // An empty value matches an empty or missing text, and memcmp is not reached with a null
        // address.
        if (len == length && (len == 0 || std::memcmp(chars, value, size_t(len)) == 0))
          return element;
        break;
      }
      default: return 0;
    }
  }
  return 0;
}

// Reads a number out of formatted text by dropping what cannot belong to it. With a comma as
// separator, "1.234,5 kg" is kept as "1234.5". Text without such characters, and results that are
// not finite, give 0.
double ListValueNumber(const std::string& text, uint8_t decimalSeparator) {
  std::string kept;
  for (char ch : text) {
    uint8_t c = uint8_t(ch);
    if (c == decimalSeparator) kept += '.';
    else if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == 'E' || c == 'e') kept += char(c);
  }
  if (kept.empty()) return 0;
  double v = std::strtod(kept.c_str(), nullptr);
  return std::isfinite(v) ? v : 0;
}

// Answers seconds since midnight, or -1 when the text is not a time. "1:30 PM" gives 13 * 3600 +
// 30 * 60 = 48600.
int32_t PresetTimeFromText(const std::string& text) {
  size_t i = 0, n = text.size();
  auto blanks = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  // Stopping after three digits keeps the value small; one such as 123 then fails the range test
  // at the end.
  auto number = [&](int32_t* out) {
    size_t start = i;
    int32_t v = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9' && i - start < 3) v = v * 10 + (text[i++] - '0');
    *out = v;
    return i > start;
  };
  blanks();
  int32_t h, m, s = 0;
  if (!number(&h) || i >= n || text[i] != ':') return -1;
  ++i;
  if (!number(&m)) return -1;
  if (i < n && text[i] == ':') {
    ++i;
    if (!number(&s)) return -1;
  }
  blanks();
  if (i < n) {
    char a = char(text[i] | 0x20);
    if ((a != 'a' && a != 'p') || i + 1 >= n || (text[i + 1] | 0x20) != 'm') return -1;
    // The 12-hour range is tested before conversion, because 12 becomes 0: "12:05 am" is 300
    // seconds, and 0 or 13 with a suffix is refused.
    if (h < 1 || h > 12) return -1;
    h = h % 12 + (a == 'p' ? 12 : 0);
    i += 2;
    blanks();
    if (i < n) return -1;
  }
  if (h > 23 || m > 59 || s > 59) return -1;
  return h * 3600 + m * 60 + s;
}

// Takes a point local to the area's window and the editor's current text. False means that the
// editor's text stays as it is, whether the user cancelled or the column has no popup that yields
// text.
bool ShowCellPopup(int32_t column, ShortPoint where, const std::string& current, std::string* chosen) {
  if (!gArea || !Columns() || column < 0 || column >= BoundColumns() || !chosen) return false;
  ShowArrowCursor();
  ShortPoint global = where;
  {
    // The conversion works in the current port, so the area's window is made current for it and
    // the former port is put back.
    DrawingPort previous = GetCurrentDrawingPort();
    if (gArea->window && IsValidDrawingPort(gArea->window)) SetCurrentDrawingPort(gArea->window);
    LocalPointToGlobal(&global);
    if (previous && IsValidDrawingPort(previous)) SetCurrentDrawingPort(previous);
  }
  const ColumnRecord& col = Columns()[column];
  int32_t type = gArea->arrayInfo[column].type;
  if (type == kListDate) {
    DateParseCache cache{};
    LongDateRecord read{};
    // Text that does not parse as a date leaves the preset at zeros.
    DateValue preset{0, 0, 0};
    if (InitDateParseCache(&cache) == kNoErr &&
        ParseDateText(current.data(), int32_t(current.size()), &cache, &read) >= 0)
      preset = DateValue{read.day, read.month, read.year};
    DateValue date;
    if (!ChooseDate(global, &preset, &date)) return false;
    uint8_t text[256];
    if (!FormatDateValue(date, 0, text)) return false;
    *chosen = FromPascal(text);
    return true;
  }
  // Times are longint columns with a time format, so this test must come before the value list,
  // which would treat them as plain numbers.
  if (type == kListLongint && IsTimeFormat(type, col.format)) {
    bool withSeconds = gArea->editTimeWithSeconds != 0;
    int32_t seconds;
    if (!ChooseTime(global, PresetTimeFromText(current), &seconds)) return false;
    ServiceBlock b{};
    b.value1 = kTypeTime;
    b.value2 = withSeconds ? 1 : 2;   // the host's time forms with and without seconds
    b.longint = seconds;
    if (!CallHostService(kServiceFormatValue, &b) || b.error != kHostNoError) return false;
    *chosen = FromPascal(b.text81);
    return true;
  }
  if (type == kListBoolean || type == kListPicture) return false;
  if (col.popupMenuSet) {
    // A choice in a menu set changes the bound arrays, not the editor's text.
    MenuSetPopup(col.popupMenuSet, global);
    return false;
  }
  return ValueListPopup(column, global, current, chosen);
}

void DrawPopupArrow(const ShortRect& cell) {
  if (!gArea) return;
  // A single line centres a 13-pixel arrow: in a row 19 high it starts 3 below the top. With
  // several lines it sits 10 above the first baseline instead.
  int16_t top = gArea->listLines <= 1 ? int16_t(cell.top + (gArea->rowHeight - 13) / 2)
                                      : int16_t(cell.top + gArea->listBaseline - 10);
  // The icon is plotted in a 32 by 32 square that reaches 12 past the cell's right edge; the clip
  // below admits its first 17 columns, which end 3 pixels inside the cell.
  ShortRect square{top, int16_t(cell.right - 20), int16_t(top + 32), int16_t(cell.right + 12)};
  int16_t id = GridResourceId(FourCC("ICON"), 4);
  BlockHandle icon = id ? LoadMonochromeIcon(id) : 0;
  if (!icon) return;
  RegionHandle saved = NewRegion();
  RegionHandle clip = NewRegion();
  if (!saved || !clip) {
    FreeRegion(saved);
    FreeRegion(clip);
    return;
  }
  GetClipRegion(saved);
  // The square is taller than a row: its blank part is kept out of the rows below as well.
  ShortRect strip{std::max(square.top, cell.top), square.left, std::min(square.bottom, cell.bottom),
                  int16_t(square.left + 17)};
  SetRegionToRect(clip, &strip);
  // Intersecting with the caller's clip keeps the arrow inside the part being drawn.
  IntersectRegions(clip, saved, clip);
  SetClipRegion(clip);
  RGBColor fore{}, back{};
  bool colour = gGlobals && gGlobals->colourAvailable;
  if (colour) {
    GetForeColorRGB(&fore);
    GetBackColorRGB(&back);
    RGBColor black{0, 0, 0};
    SetForeColorRGB(&black);
  }
  PlotIconInRect(&square, icon);
  if (colour) {
    SetForeColorRGB(&fore);
    SetBackColorRGB(&back);
  }
  SetClipRegion(saved);
  FreeRegion(clip);
  FreeRegion(saved);
}

}  // namespace gridmere
