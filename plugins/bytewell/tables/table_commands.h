// Selectors 17 to 34 of Bytewell: picture, text and packed-document files (17-22), dBASE III
// tables (23-30) and fixed-width column files (31-34). The plug-in's dispatcher hands every one
// of these selectors here.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace bytewell {

// *handled is true for the selectors served here; the status (or the block, for 21) is in
// result as the dispatcher's table says, and also returned.
int16_t TableCommand(int32_t selector, void** params, ResultCell* result, bool* handled);

// The handlers, by family (params as the dispatcher passes them).
// These store their result themselves: 21 puts a block in the cell, and a table command whose
// context cannot be allocated leaves the cell untouched.
int16_t DbfCommand(int32_t selector, void** params, ResultCell* result);
int16_t ColumnCommand(int32_t selector, void** params);
int16_t DocumentCommand(int32_t selector, void** params, ResultCell* result);

}  // namespace bytewell
