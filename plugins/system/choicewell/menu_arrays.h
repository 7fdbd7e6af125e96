// Menus filled from host arrays and read back into them. Only text and string arrays take part.
#pragma once

#include <cstdint>

#include "host/mantlet/menus.h"
#include "host/ostra.h"

namespace choicewell {

// MenuFiller sources: the name of an array (a PascalString), an array parameter.
void FillFromNamedArray(MenuHandle menu, const void* name);
void FillFromArray(MenuHandle menu, const void* array);

void AddItemsFromNamedArray(int16_t p, const uint8_t* name, int16_t after);
void AddItemsFromArray(int16_t p, const HostArray* array, int16_t after);

// The menu's title as element 0 and its items as 1..C; answers C, 0 for an empty or missing
// menu (the array is left alone), -1 for an array that is not a text array.
int16_t MenuToNamedArray(int16_t p, const uint8_t* name);
int16_t MenuToArray(int16_t p, HostArray* array);

}  // namespace choicewell
