// Array commands. Elements become items one by one, each read as an item list, as a string
// given to the menu commands is.
#include "menu_arrays.h"

#include <cstring>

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

// Element i (0 the title) of the menu's array form, as a PascalString.
void MenuElement(MenuHandle menu, int16_t i, uint8_t* out) {
  if (i == 0) GetMenuTitle(menu, out);
  else GetMenuItemString(menu, i, out);
}

// Fills elements 0..count of a text array's data block with new texts.
void FillTextElements(MenuHandle menu, int16_t count, BlockHandle data) {
  BlockLock lock(data);
  uint8_t* elements = lock.bytes();
  if (!elements || GetRelocatableBlockSize(data) < int32_t(sizeof(TextValue)) * (count + 1)) return;
  for (int16_t i = 0; i <= count; ++i) {
    uint8_t s[256];
    MenuElement(menu, i, s);
    TextValue t;
    well::TextValueFromPascal(s, &t);
    std::memcpy(elements + size_t(i) * sizeof(TextValue), &t, sizeof t);
  }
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

void FillFromNamedArray(MenuHandle menu, const void* source) {
  const uint8_t* name = static_cast<const uint8_t*>(source);
  int32_t count = NamedItemArrayCount(name);
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t s[256] = {0};
    well::PascalFromNamedArrayElement(name, i, s);
    AppendMenuItems(menu, s);
  }
}

void FillFromArray(MenuHandle menu, const void* source) {
  const HostArray* array = static_cast<const HostArray*>(source);
  if (!IsItemArrayType(array->type)) return;
  for (int32_t i = 1; i <= array->count; ++i) {
    uint8_t s[256] = {0};
    well::PascalFromArrayElement(array, i, s);
    AppendMenuItems(menu, s);
  }
}

void AddItemsFromNamedArray(int16_t p, const uint8_t* name, int16_t after) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu) return;
  int32_t count = NamedItemArrayCount(name);
  for (int32_t i = 1; i <= count; ++i) {
    uint8_t s[256] = {0};
    well::PascalFromNamedArrayElement(name, i, s);
    AddMenuItemAfter(menu, s, int16_t(after + i - 1));
  }
}

void AddItemsFromArray(int16_t p, const HostArray* array, int16_t after) {
  MenuHandle menu = MenuFromParam(p);
  if (!menu || !IsItemArrayType(array->type)) return;
  for (int32_t i = 1; i <= array->count; ++i) {
    uint8_t s[256] = {0};
    well::PascalFromArrayElement(array, i, s);
    AddMenuItemAfter(menu, s, int16_t(after + i - 1));
  }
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
