// Drawing the user's attention: beeps, a flashing host window, a message box.
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/win32/native_menus.h"
#include "host/win32/process_windows.h"
#include "plugins/system/startwell/commands.h"
#include "well/host_records.h"

namespace startwell {

namespace {

constexpr uint32_t kFlashTicks = 15;  // 250 ms

}  // namespace

uint32_t HostTopLevelWindow() {
  HWND w = well::NativeWindowFromHostWindow(nullptr);
  for (HWND parent = w ? GetParent(w) : 0; parent; parent = GetParent(w)) w = parent;
  return w;
}

void NotifyUser(const uint8_t* message, bool flash, bool beep) {
  HWND w = HostTopLevelWindow();
  if (flash || beep) {
    for (int i = 0; i < 2; ++i) {
      if (beep) MessageBeep(MB_ICONINFORMATION);
      if (flash) FlashWindow(w, 1);
      // A wait on the platform clock rather than a spin on the tick count: it sleeps, and
      // under the virtual clock of tests it moves time on.
      WaitTicks(kFlashTicks);
      if (flash) FlashWindow(w, 1);
    }
  }
  if (message && message[0]) {
    char text[256];
    std::memcpy(text, message + 1, message[0]);
    text[message[0]] = '\0';
    char caption[256];
    GetWindowTextA(w, caption, sizeof caption);
    MessageBoxA(0, text, caption, MB_ICONINFORMATION);
  }
}

void StopFlashing() { FlashWindow(HostTopLevelWindow(), 0); }

}  // namespace startwell
