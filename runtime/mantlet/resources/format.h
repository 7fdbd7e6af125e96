// The resource file's layout, read and written field by field, big-endian.
//
//   header (16 bytes at 0): data offset, map offset, data length, map length (32 bits each)
//   data area: one entry per resource, a 32-bit length followed by the bytes
//   map: a copy of the header, 4 bytes for the loader's map handle, 2 for the file reference,
//        16-bit map attributes, 16-bit offsets (from the map) of the type list and name list;
//        type list: 16-bit type count - 1, then per type: type, 16-bit count - 1, 16-bit offset
//        of its reference list (from the type list); reference lists: 12 bytes per resource,
//        id, 16-bit name offset (from the name list, 0xFFFF for none), attribute byte, 24-bit
//        data offset (from the data area), 4 bytes for the loader's handle; name list: Pascal
//        strings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/ostra.h"

namespace mantlet::resources {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kDataStart = 256;        // where this writer puts the data area
constexpr uint32_t kMapHeaderSize = 28;     // header copy, handle, file reference, attributes, offsets
constexpr uint32_t kTypeEntrySize = 8;
constexpr uint32_t kReferenceSize = 12;
constexpr uint32_t kMaxDataOffset = 0xFFFFFF;
constexpr uint16_t kNoName = 0xFFFF;
// Its 16-bit offsets keep a real map far below this; a larger one is damage, not a map.
constexpr uint32_t kMaxMapLength = 0x1000000;

// One resource as the file lists it.
struct FileResource {
  FourCharCode type = 0;
  int16_t id = 0;
  bool hasName = false;
  std::string name;                          // bytes of the name, at most 255
  uint8_t attributes = 0;
  uint32_t dataPosition = 0;                 // absolute position of the bytes (after the length)
  uint32_t dataLength = 0;
};

struct FileLayout {
  uint16_t mapAttributes = 0;
  std::vector<FourCharCode> types;          // in the order of the type list
  std::vector<FileResource> resources;      // type by type, each in the order of its list
};

// Reads `count` bytes at `position`; false when they cannot be read.
using ReadAt = std::function<bool(uint64_t position, void* bytes, uint32_t count)>;

// Reads and checks the layout of a file of `fileSize` bytes: every offset, count and length is
// held against the file, so a damaged file gives kErrNoResource and nothing is read past its end.
LayerError ParseResourceFile(const ReadAt& read, uint64_t fileSize, FileLayout* layout);

// A resource to write: its data comes from `bytes`.
struct OutResource {
  FourCharCode type = 0;
  int16_t id = 0;
  bool hasName = false;
  std::string name;
  uint8_t attributes = 0;
  std::vector<uint8_t> bytes;
  uint32_t dataPosition = 0;                 // out: absolute position of the bytes in the image
};

// Lays out a whole file. Resources of one type must be adjacent, types in `resources` order.
// A file that the format cannot hold (a data offset past 24 bits, a map offset past 16) gives
// kErrResTooLarge and no image.
LayerError SerializeResourceFile(std::vector<OutResource>& resources, uint16_t mapAttributes,
                                 std::vector<uint8_t>* image);

}  // namespace mantlet::resources
