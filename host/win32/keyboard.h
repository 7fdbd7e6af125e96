// The keyboard state of the Windows calls, read from the platform layer's key map and modifier
// flags (host/mantlet/input.h): there is one keyboard, the same one the key map describes.
#pragma once

#include "host/win32/base.h"

extern "C" {

// Virtual keys the layer reports.
enum : BYTE {
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,      // the Option (Alt) key
  VK_CAPITAL = 0x14,   // Caps Lock
  VK_LWIN = 0x5B,      // the Command key
};

// Fills 256 entries, one per virtual key: 0x80 while the key is held, 0x01 while a toggle key
// (Caps Lock) is on. Answers FALSE (ERROR_INVALID_PARAMETER) for a null buffer.
WIN32_API BOOL GetKeyboardState(BYTE* keyState);

}  // extern "C"
