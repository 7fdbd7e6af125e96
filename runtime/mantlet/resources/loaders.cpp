// Typed loaders and resource-number maps, over the lookups of the manager.
//
// Payloads keep the byte order of the platform the resources were made for: counts and codes
// inside 'STR#' and 'XRMP' are little-endian ("native") 16- and 32-bit values.
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "runtime/mantlet/resources/manager.h"

namespace {

int16_t Native16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }
uint32_t Native32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A lookup that always has the data, whatever the automatic-loading switch says.
BlockHandle LoadedResource(FourCharCode type, int16_t id) {
  BlockHandle h = FindResourceByIdAllFiles(type, id);
  if (h) EnsureResourceLoaded(h);
  return LastResourceError() == kNoErr ? h : 0;
}

}  // namespace

extern "C" {

BlockHandle LoadStringResource(int16_t id) { return LoadedResource(FourCC("STR "), id); }

BlockHandle LoadTextResource(int16_t id) { return LoadedResource(FourCC("TEXT"), id); }

BlockHandle LoadPictureResource(int16_t id) { return LoadedResource(FourCC("PICT"), id); }

void GetStringFromList(uint8_t* out, int16_t list, int16_t index) {
  out[0] = 0;
  BlockHandle h = LoadedResource(FourCC("STR#"), list);
  if (!h) return;
  int32_t size = GetRelocatableBlockSize(h);
  const auto* p = static_cast<const uint8_t*>(BlockData(h));
  if (size < 2 || index < 1 || index > Native16(p)) return;
  // Walk the packed items; an item that runs past the block ends the walk.
  int32_t at = 2;
  for (int16_t i = 1; i < index; ++i) {
    if (at >= size) return;
    if (int64_t(at) + 1 + p[at] > size) return;
    at += 1 + p[at];
  }
  if (at >= size || int64_t(at) + 1 + p[at] > size) return;
  std::memcpy(out, p + at, size_t(1 + p[at]));
}

bool FindResourceMapEntry(BlockHandle map, FourCharCode type, int16_t local, int16_t* installed) {
  using mantlet::resources::SetError;
  int32_t size = GetRelocatableBlockSize(map);
  const auto* p = static_cast<const uint8_t*>(BlockData(map));
  if (!p) {
    SetError(kErrBadHandle);
    return false;
  }
  int32_t count = size >= 2 ? Native16(p) : 0;
  for (int32_t i = 0; i < count && 2 + (i + 1) * 8 <= size; ++i) {
    const uint8_t* e = p + 2 + i * 8;
    if (Native32(e) == type && Native16(e + 4) == local) {
      if (installed) *installed = Native16(e + 6);
      SetError(kNoErr);
      return true;
    }
  }
  SetError(kErrNoResource);
  return false;
}

int16_t MappedIdFromNamedMap(const uint8_t* mapName, FourCharCode type, int16_t local) {
  BlockHandle map = FindResourceByNameAllFiles(FourCC("XRMP"), mapName);
  if (!map) return 0;
  EnsureResourceLoaded(map);
  int16_t installed = 0;
  return FindResourceMapEntry(map, type, local, &installed) ? installed : 0;
}

}  // extern "C"
