// Array commands. Elements become items one by one, each read as an item list, as a string
// given to the menu commands is.
#include "menu_arrays.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "menu_ids.h"
#include "well/host_arrays.h"
#include "well/text_values.h"

namespace choicewell {
namespace {

bool IsItemArrayType(uint8_t type) { return type == kTypeTextArray || type == kTypeStringArray; }

// Count of a named text or string array; -1 for anything else.
int32_t NamedItemArrayCount(const uint8_t* name) {
  int32_t count = 0;
  uint8_t type = well::LookUpHostArrayByName(name, &count);
  return IsItemArrayType(type) ? count : -1;
}

int16_t CountOfMenu(int16_t p, MenuHandle* menu) {
  *menu = MenuFromParam(p);
  return *menu ? MenuItemCount(*menu) : 0;
}

// Fills elements 0..count of a text array's data block with new texts: the title, then the
// items, read from the menu in one pass.
void FillTextElements(MenuHandle menu, int16_t count, BlockHandle data) {
  BlockLock lock(data);
  uint8_t* elements = lock.bytes();
  if (!elements || GetRelocatableBlockSize(data) < int32_t(sizeof(TextValue)) * (count + 1)) return;
  auto put = [elements](int32_t i, const uint8_t* s) {
    TextValue t;
    well::TextValueFromPascal(s, &t);
    std::memcpy(elements + size_t(i) * sizeof(TextValue), &t, sizeof t);
  };
  uint8_t title[256];
  GetMenuTitle(menu, title);
  put(0, title);
  struct Fill {
    decltype(put)& store;
    int16_t count;
  } fill{put, count};
  int16_t done = VisitMenuItemStrings(
      menu,
      [](void* context, int16_t item, const uint8_t* text) {
        Fill& f = *static_cast<Fill*>(context);
        if (item > f.count) return false;
        f.store(item, text);
        return true;
      },
      &fill);
  // A menu that lost items meanwhile still leaves every element a text of its own.
  static const uint8_t kEmpty[1] = {0};
  for (int32_t i = std::max<int32_t>(done, 0) + 1; i <= count; ++i) put(i, kEmpty);
}

// Frees the texts of a data block that never reached the host, then the block.
void FreeTextData(BlockHandle data, int16_t count) {
  {
    BlockLock lock(data);
    const uint8_t* elements = lock.bytes();
    for (int16_t i = 0; elements && i <= count; ++i) {
      TextValue t;
      std::memcpy(&t, elements + size_t(i) * sizeof(TextValue), sizeof t);
      FreeRelocatableBlock(t.handle);
    }
  }
  FreeRelocatableBlock(data);
}

}  // namespace

// The elements 1..count as item lists, handed to the menu in one call: one item at a time would
// read and write the whole menu for each. A menu stops at the most items it can count.
template <class Element>
void AddElements(MenuHandle menu, int32_t count, Element element, bool append, int16_t after) {
  if (count < 1) return;
  std::vector<std::array<uint8_t, 256>> texts(static_cast<size_t>(count));
  std::vector<const uint8_t*> lists(static_cast<size_t>(count));
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t* s = texts[size_t(i - 1)].data();
    s[0] = 0;
    element(i, s);
    lists[size_t(i - 1)] = s;
  }
  if (append) AppendMenuItemLists(menu, lists.data(), count);
  else AddMenuItemListsAfter(menu, lists.data(), count, after);
}

void FillFromNamedArray(MenuHandle menu, const void* source) {
  const uint8_t* name = static_cast<const uint8_t*>(source);
  AddElements(menu, NamedItemArrayCount(name),
              [name](int32_t i, uint8_t* s) { well::PascalFromNamedArrayElement(name, i, s); }, true, 0);
}

void FillFromArray(MenuHandle menu, const void* source) {
  const HostArray* array = static_cast<const HostArray*>(source);
  if (!IsItemArrayType(array->type)) return;
  AddElements(menu, array->count,
              [array](int32_t i, uint8_t* s) { well::PascalFromArrayElement(array, i, s); }, true, 0);
}

void AddItemsFromNamedArray(int16_t p, const uint8_t* name, int16_t after) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return;
  AddElements(menu, NamedItemArrayCount(name),
              [name](int32_t i, uint8_t* s) { well::PascalFromNamedArrayElement(name, i, s); }, false, after);
}

void AddItemsFromArray(int16_t p, const HostArray* array, int16_t after) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu || !IsItemArrayType(array->type)) return;
  AddElements(menu, array->count,
              [array](int32_t i, uint8_t* s) { well::PascalFromArrayElement(array, i, s); }, false, after);
}

int16_t MenuToNamedArray(int16_t p, const uint8_t* name) {
  MenuHandle menu;
  int16_t count = CountOfMenu(p, &menu);
  if (count < 1) return 0;
  int32_t ignored = 0;
  if (well::LookUpHostArrayByName(name, &ignored) != kTypeTextArray) return -1;
  BlockHandle data = well::NewHostArrayData(kTypeTextArray, count, 0);
  if (!data) return 0;
  FillTextElements(menu, count, data);
  if (well::SetHostArrayByName(name, kTypeTextArray, count, data) != 0) {
    FreeTextData(data, count);
    return 0;
  }
  return count;
}

int16_t MenuToArray(int16_t p, HostArray* array) {
  MenuHandle menu;
  int16_t count = CountOfMenu(p, &menu);
  if (count < 1) return 0;
  if (array->type != kTypeTextArray) return -1;
  if (well::ResizeHostArray(array, count) != kNoErr) return 0;
  FillTextElements(menu, count, array->data);
  return count;
}

}  // namespace choicewell
