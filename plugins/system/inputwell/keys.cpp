// The key map, Caps Lock, and key strokes posted to the host.
#include <cstring>

#include "host/mantlet/clock.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/win32/keyboard.h"
#include "plugins/system/inputwell/commands.h"
#include "well/host_entry.h"

namespace inputwell {

namespace {

// Reads the keyboard's state and sends key-down events to the process the plug-in runs in. The two
// posting commands differ only in where the character and modifier flags come from, the host's
// parameters or a settings resource, and both end in PostKeyToHost. That function makes two
// service calls on one block: the first finds the process, the second posts the event to it.
constexpr FourCharCode kKeySettingsType = ('C' << 24) | ('U' << 16) | ('S' << 8) | 'T';
constexpr int16_t kKeySettingsId = 0;

// A null pointer reads as 0, which is how an omitted flag comes to mean off.
int16_t IntegerAt(void** params, int i) {
  return params[i] ? *static_cast<int16_t*>(params[i]) : 0;
}

// The settings resource stores native 16-bit values.
uint16_t Native16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

// The map has 16 bytes, so bit must lie in 0..127.
int16_t KeyMapBit(int32_t bit) {
  uint8_t keys[16] = {};
  ReadKeyMap(keys);
  return TestBit(keys, bit) ? 1 : 0;
}

bool CapsLockOn() {
  BYTE state[256];
  if (!GetKeyboardState(state)) return false;
  return state[VK_CAPITAL] != 0;
}

int16_t PostKeyToHost(int16_t character, uint16_t flags) {
  ServiceBlock block{};
  int16_t err = well::CallHostService(well::kHostCurrentProcessNumber, &block);
  // Without a process number there is nowhere to post to, so the error goes back at once.
  if (err != kHostNoError) return err;
  AreaEvent event{};
  event.what = kAreaKeyDown;
  event.message = character;
  event.when = int32_t(CurrentTicks());
  event.modifiers = flags;
  block.pointer = &event;  // the process number stays at +272
  // Only the error word is reset; clearing the whole block would lose the process number from the
  // first call.
  block.error = kHostNoError;
  return well::CallHostService(kServicePostEventToProcess, &block);
}

void PostKeyCommand(void** params) {
  uint16_t flags = 0;
  if (IntegerAt(params, 1)) flags |= kModCommand;
  if (IntegerAt(params, 2)) flags |= kModShift;
  if (IntegerAt(params, 3)) flags |= kModOption;
  if (IntegerAt(params, 4)) flags |= kModControl;
  if (IntegerAt(params, 5)) flags |= kModCapsLock;
  PostKeyToHost(IntegerAt(params, 0), flags);
}

void PostPresetKeyCommand(int32_t selector) {
  static constexpr int kOffsets[5] = {10, 14, 18, 22, 6};  // selectors 14..18
  // The selector must be 14 to 18, as nothing checks the index: 14 gives entry 0, offset 10, and
  // 18 gives entry 4, offset 6.
  int offset = kOffsets[selector - 14];
  BlockHandle settings = FindResourceByIdAllFiles(kKeySettingsType, kKeySettingsId);
  if (!settings) return;
  EnsureResourceLoaded(settings);
  uint16_t character = 0, flags = 0;
  bool found = false;
  // A pair is two 16-bit values, four bytes: selector 17 reads at 22 and so needs at least 26
  // bytes.
  if (GetRelocatableBlockSize(settings) >= offset + 4) {
    // The lock keeps the block from moving while bytes points into it.
    LockBlock(settings);
    const uint8_t* bytes = static_cast<const uint8_t*>(BlockData(settings));
    if (bytes) {
      character = Native16(bytes + offset);
      flags = Native16(bytes + offset + 2);
      found = true;
    }
    UnlockBlock(settings);
  }
  // Posting waits until the block is unlocked; the values were copied out, so the resource is no
  // longer needed.
  if (found) PostKeyToHost(int16_t(character), flags);
}

}  // namespace inputwell
