// GetKeyboardState over the platform layer's keyboard: the modifier flags of the key map and
// of the scripted mouse step, as the layer's own events carry them.
#include <cstring>

#include "host/mantlet/input.h"
#include "host/win32/keyboard.h"

extern "C" {

BOOL GetKeyboardState(BYTE* keyState) {
  if (!keyState) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memset(keyState, 0, 256);
  uint16_t mods = CurrentModifierFlags();
  if (mods & kModShift) keyState[VK_SHIFT] = 0x80;
  if (mods & kModControl) keyState[VK_CONTROL] = 0x80;
  if (mods & kModOption) keyState[VK_MENU] = 0x80;
  if (mods & kModCommand) keyState[VK_LWIN] = 0x80;
  // Caps Lock is a toggle: the flag says it is on, which the low bit reports.
  if (mods & kModCapsLock) keyState[VK_CAPITAL] = 0x01;
  return 1;
}

}  // extern "C"
