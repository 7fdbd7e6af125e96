/*
 * Connects the list routines to the host and to the plug-in's own resources. The service entry,
 * the re-entry guard, the map name and the colour flag are kept as file-wide state, which the
 * plug-in sets at start before the other routines are of use. Resource lookups turn a local id
 * into an installed one through GridResourceId, where 0 means not found, and host requests go
 * through CallHostService. The readers of lists, palettes and patterns check the block's size
 * before they copy from it.
 */
#include "list_host.h"

#include <cstring>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"

namespace {

HostServiceEntry gEntry = nullptr;
HostCallSave gSave = nullptr;
HostCallRestore gRestore = nullptr;
uint8_t gMapName[64] = {0};
bool gColour = true;

// Item `index` of a loaded 'STR#' block; false past its end.
bool StringListItem(BlockHandle list, int16_t index, uint8_t* out) {
  out[0] = 0;
  int32_t size = GetRelocatableBlockSize(list);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(list));
  if (!p || size < 2 || index < 1) return false;
  int16_t count;
  std::memcpy(&count, p, 2);
  if (index > count) return false;
  int32_t at = 2;
  // Items are Pascal strings back to back after the 2-byte count, so earlier ones must be stepped
  // over. If item 1 is "ab", item 2 starts at 2 + 1 + 2 = 5.
  for (int16_t i = 1; i < index; ++i) {
    if (at >= size) return false;
    at += 1 + p[at];
  }
  // The whole item must lie inside the block, not just its length byte. A copied item can take 256
  // bytes of out.
  if (at >= size || at + 1 + p[at] > size) return false;
  std::memcpy(out, p + at, size_t(p[at]) + 1);
  return true;
}

// The item (from 1) of the product's 'STR#' local id whose text equals name, up to the first
// empty item; 0 when none.
int16_t FindNameInList(int16_t localId, const uint8_t* name) {
  int16_t id = GridResourceId(FourCC("STR#"), localId);
  if (id == 0) return 0;
  BlockHandle list = FindResourceByIdAllFiles(FourCC("STR#"), id);
  if (!list) return 0;
  EnsureResourceLoaded(list);
  uint8_t item[256];
  for (int16_t k = 1; StringListItem(list, k, item) && item[0] > 0; ++k)
    if (PascalStringsEqual(item, name, false, false)) return k;
  return 0;
}

}  // namespace

void SetListHostEntry(HostServiceEntry entry) { gEntry = entry; }
HostServiceEntry ListHostEntry(void) { return gEntry; }

void SetHostCallGuard(HostCallSave save, HostCallRestore restore) {
  gSave = save;
  gRestore = restore;
}

// True means only that the host was called. Whether the service worked is in block->error, which
// callers must check as well.
bool CallHostService(int16_t n, ServiceBlock* block) {
  if (!gEntry) {
    block->error = kHostUnknownKey;
    return false;
  }
  // The token stays in a local variable, so nested calls each restore their own.
  uintptr_t token = gSave ? gSave() : 0;
  gEntry(n, block);
  if (gRestore) gRestore(token);
  return true;
}

int32_t GetHostVersion(void) {
  ServiceBlock b{};
  if (!CallHostService(kServiceGetHostEnvironment, &b) || b.error != kHostNoError) return 0;
  int32_t v = b.value2;
  // A raw 0x500 (1280) becomes 768, while 0x600 (1536) stays 1536.
  return v < 0x600 ? v - 512 : v;
}

int16_t GetProcessNumber(void) {
  // A host that does not answer has version 0 and so also ends here with process 1.
  if (GetHostVersion() < 768) return 1;
  ServiceBlock b{};
  if (!CallHostService(kServiceCurrentProcessNumber, &b) || b.error != kHostNoError) return 1;
  return int16_t(b.value1);
}

// The name is copied, cut to 63 characters, so the caller's buffer need not outlive the call.
void SetListMapName(const uint8_t* name) {
  size_t n = name[0] > 63 ? 63 : name[0];
  gMapName[0] = uint8_t(n);
  std::memcpy(gMapName + 1, name + 1, n);
}

int16_t GridResourceId(FourCharCode type, int16_t localId) {
  if (gMapName[0] == 0) return 0;
  return MappedIdFromNamedMap(gMapName, type, localId);
}

void GetListString(int16_t localId, int16_t index, uint8_t* out) {
  out[0] = 0;
  int16_t id = GridResourceId(FourCC("STR#"), localId);
  if (id != 0) GetStringFromList(out, id, index);
}

int16_t ShowMessageAlert(const uint8_t* text) {
  static const uint8_t kEmpty[1] = {0};
  SetAlertTexts(text, kEmpty, kEmpty, kEmpty);
  int16_t id = GridResourceId(FourCC("ALRT"), 1);
  return RunStopAlert(id, nullptr);
}

void GetCommandName(int32_t selector, uint8_t* out) {
  out[0] = 0;
  // The upper limit keeps the cast to int16_t below exact.
  if (selector < 1 || selector > 32767) return;
  GetListString(1, int16_t(selector), out);
  // "SORT(area)" has its "(" at position 5, so the length becomes 4.
  for (int i = 1; i <= out[0]; ++i) {
    if (out[i] == '(') {
      out[0] = uint8_t(i - 1);
      break;
    }
  }
}

void SetListColourAvailable(bool on) { gColour = on; }
bool ListColourAvailable(void) { return gColour; }

// The index counts from 0: entry 2 starts at 16 + 2 * 16 = 48, and the block must reach at least
// byte 54. On false, rgb is untouched.
bool PaletteEntry(BlockHandle palette, int32_t index, RGBColor* rgb) {
  int32_t size = GetRelocatableBlockSize(palette);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(palette));
  if (!p || size < kPaletteHeaderSize || index < 0) return false;
  int16_t count;
  std::memcpy(&count, p, 2);
  int64_t at = kPaletteHeaderSize + int64_t(index) * kPaletteEntrySize;
  if (index >= count || at + 6 > size) return false;
  std::memcpy(rgb, p + at, 6);
  return true;
}

// The index counts from 0, so pattern 3 starts at 2 + 3 * 8 = 26. On false, the pattern is
// untouched.
bool PatternListEntry(BlockHandle list, int32_t index, Pattern* pattern) {
  int32_t size = GetRelocatableBlockSize(list);
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(list));
  if (!p || size < 2 || index < 0) return false;
  int16_t count;
  std::memcpy(&count, p, 2);
  int64_t at = 2 + int64_t(index) * 8;
  if (index >= count || at + 8 > size) return false;
  std::memcpy(pattern->bits, p + at, 8);
  return true;
}

// The name goes first. If it is unknown, or its palette entry cannot be read, the index is tried.
bool ColorFromNameOrIndex(const uint8_t* name, int32_t index, RGBColor* rgb) {
  if (name && name[0] > 0) {
    int16_t k = FindNameInList(2, name);
    if (k > 0) {
      int16_t id = GridResourceId(FourCC("pltt"), 1);
      BlockHandle palette = id ? FindResourceByIdAllFiles(FourCC("pltt"), id) : 0;
      if (palette) {
        EnsureResourceLoaded(palette);
        // List items count from 1 and palette entries from 0, hence k - 1. The colour is copied
        // into rgb before the palette's memory is released.
        bool ok = PaletteEntry(palette, k - 1, rgb);
        ReleaseResourceMemory(palette);
        if (ok) return true;
      }
    }
  }
  if (index < 1) return false;
  BlockHandle front = GetWindowPalette(FrontmostWindow());
  return front && PaletteEntry(front, index - 1, rgb);
}

void PatternFromName(const uint8_t* name, int16_t* flag, Pattern* pattern) {
  *flag = 0;
  if (!name || name[0] == 0) return;
  int16_t k = FindNameInList(3, name);
  if (k == 0) return;
  int16_t id = GridResourceId(FourCC("PAT#"), 1);
  BlockHandle list = id ? FindResourceByIdAllFiles(FourCC("PAT#"), id) : 0;
  if (!list) return;
  EnsureResourceLoaded(list);
  Pattern p;
  if (PatternListEntry(list, k - 1, &p)) {
    *pattern = p;
    *flag = 1;
  }
}

// Without colour, fore and back are not written, and RestoreColors does not read them. The flag
// must therefore not change between a save and its restore.
void SaveColors(RGBColor* fore, RGBColor* back) {
  if (!gColour) return;
  GetForeColorRGB(fore);
  GetBackColorRGB(back);
}

void RestoreColors(const RGBColor* fore, const RGBColor* back) {
  if (!gColour) return;
  SetForeColorRGB(fore);
  SetBackColorRGB(back);
}

bool FontNumberFromName(const uint8_t* name, int16_t* number) {
  int16_t n = GetFontNumberByName(name);
  *number = n;
  // Number 0 stands both for the system font and for an unknown name, so only comparing the name
  // with that of font 0 tells them apart.
  if (n != 0) return true;
  uint8_t system[256];
  GetFontNameByNumber(0, system);
  return system[0] > 0 && PascalStringsEqual(name, system, false, false);
}

// Measures the font in effect at the call, so the caller must select its font first.
int16_t FontLineHeight(void) {
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  return int16_t(m.ascent + m.descent + m.leading);
}
