// Colours, patterns and fonts by name, read from the plug-in's resources.
//
// 'pltt' (palette): a 16-byte header whose first 16 bits are the entry count, then 16-byte
// entries, each starting with red, green and blue (16 bits each). 'PAT#': a 16-bit count, then
// 8-byte patterns. Both little-endian, as every payload of the plug-in's resource file.
#include <cstring>

#include "host/mantlet/graphics_text.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/text.h"
#include "host/mantlet/windows.h"
#include "scrollery.h"

namespace scrollery {
namespace {

constexpr FourCharCode kTypePalette = 0x706C7474;   // 'pltt'
constexpr FourCharCode kTypePatterns = 0x50415423;  // 'PAT#'

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Item k (from 1) of a string list whose name equals `name`; 0 when none. The list ends at its
// first empty item.
int16_t FindNameInList(int16_t listId, const uint8_t* name) {
  if (!listId || !name[0]) return 0;
  uint8_t item[256];
  for (int16_t k = 1; k < 1000; ++k) {
    item[0] = 0;
    GetStringFromList(item, listId, k);
    if (!item[0]) return 0;
    if (PascalStringsEqual(item, name, false, false)) return k;
  }
  return 0;
}

bool PaletteEntry(BlockHandle palette, int32_t index, RGBColor* out) {
  if (!palette || index < 0) return false;
  int32_t size = GetRelocatableBlockSize(palette);
  const auto* p = static_cast<const uint8_t*>(BlockData(palette));
  if (!p || size < 16) return false;
  int32_t count = Le16(p);
  if (index >= count || 16 + int64_t(index + 1) * 16 > size) return false;
  const uint8_t* e = p + 16 + index * 16;
  *out = RGBColor{Le16(e), Le16(e + 2), Le16(e + 4)};
  return true;
}

}  // namespace

void ColorFromNameOrIndex(const uint8_t* name, int16_t index, RGBColor* out) {
  PickListGlobals* g = Globals();
  int16_t k = g ? FindNameInList(g->colourNamesId, name) : 0;
  if (k > 0) {
    PaletteEntry(FindResourceByIdAllFiles(kTypePalette, g->paletteId), k - 1, out);
    return;
  }
  if (index < 1) return;
  PaletteEntry(GetWindowPalette(FrontmostWindow()), index - 1, out);
}

void PatternFromName(const uint8_t* name, int16_t* flag, Pattern* pattern) {
  PickListGlobals* g = Globals();
  int16_t k = g ? FindNameInList(g->patternNamesId, name) : 0;
  if (k <= 0) {
    *flag = 0;
    return;
  }
  BlockHandle list = FindResourceByIdAllFiles(kTypePatterns, g->patternListId);
  int32_t size = list ? GetRelocatableBlockSize(list) : 0;
  const auto* p = static_cast<const uint8_t*>(BlockData(list));
  if (!p || size < 2 || k > Le16(p) || 2 + int64_t(k) * 8 > size) {
    *flag = 0;
    return;
  }
  *flag = 1;
  memcpy(pattern, p + 2 + (k - 1) * 8, sizeof(Pattern));
}

bool FontNumberFromName(const uint8_t* name, int16_t* number) {
  if (!name || !name[0]) return false;
  int16_t n = GetFontNumberByName(name);
  if (n != 0) {
    *number = n;
    return true;
  }
  uint8_t system[256];
  GetFontNameByNumber(0, system);
  if (system[0] && PascalStringsEqual(name, system, false, false)) {
    *number = 0;
    return true;
  }
  return false;
}

int16_t FontLineHeight() {
  FontMetrics m;
  GetCurrentFontMetrics(&m);
  return int16_t(m.ascent + m.descent + m.leading);
}

}  // namespace scrollery
