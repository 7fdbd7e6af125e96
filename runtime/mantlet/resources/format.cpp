// Reading and writing the resource file's layout (see format.h).
#include "runtime/mantlet/resources/format.h"

#include <map>

#include "host/mantlet/resources.h"

namespace mantlet::resources {
namespace {

// Turns a resource file into a list of its resources and back, building numbers byte by byte so
// that the host's own byte order does not matter. Parsing holds the whole map in memory but takes
// just the lengths from the data area, leaving the bytes to be fetched through dataPosition.
// Serializing works out the sizes and offsets first, refuses what the fields cannot hold, and then
// fills an image of the final size. The small Get and Put helpers check no bounds, so their
// callers must do so first.
uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t Get24(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }
uint32_t Get32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Overwrites bytes that must already exist; the vector does not grow here.
void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = uint8_t(v >> 8);
  out[at + 1] = uint8_t(v);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v >> 24);
  out[at + 1] = uint8_t(v >> 16);
  out[at + 2] = uint8_t(v >> 8);
  out[at + 3] = uint8_t(v);
}

}  // namespace

// Clears the layout first and fills it as it goes, so after an error it may hold part of the file
// and should not be used.
LayerError ParseResourceFile(const ReadAt& read, uint64_t fileSize, FileLayout* layout) {
  *layout = FileLayout{};
  if (fileSize < kHeaderSize) return kErrNoResource;
  uint8_t header[kHeaderSize];
  if (!read(0, header, kHeaderSize)) return kErrNoResource;
  uint64_t dataOffset = Get32(header);
  uint64_t mapOffset = Get32(header + 4);
  uint64_t dataLength = Get32(header + 8);
  uint64_t mapLength = Get32(header + 12);
  // The fields were widened to 64 bits, so these sums cannot wrap around and slip under the file
  // size.
  if (dataOffset + dataLength > fileSize || mapOffset + mapLength > fileSize) return kErrNoResource;
  // The smallest map is its 28-byte header and the 2-byte type count. The upper limit is tested
  // before the map is allocated.
  if (mapLength < kMapHeaderSize + 2 || mapLength > kMaxMapLength) return kErrNoResource;

  std::vector<uint8_t> map(mapLength);
  if (!read(mapOffset, map.data(), uint32_t(mapLength))) return kErrNoResource;
  layout->mapAttributes = Get16(&map[22]);
  uint32_t typeList = Get16(&map[24]);
  uint32_t nameList = Get16(&map[26]);
  if (typeList < kMapHeaderSize || typeList + 2 > mapLength || nameList > mapLength) {
    return kErrNoResource;
  }
  // The count is stored less one, so an empty list reads 0xFFFF.
  uint32_t typeCount = uint16_t(Get16(&map[typeList]) + 1);
  if (typeList + 2 + uint64_t(typeCount) * kTypeEntrySize > mapLength) return kErrNoResource;

  std::map<FourCharCode, size_t> seen;
  for (uint32_t t = 0; t < typeCount; ++t) {
    const uint8_t* entry = &map[typeList + 2 + t * kTypeEntrySize];
    FourCharCode type = Get32(entry);
    // Unlike the type count, this one is not cut back to 16 bits: 0xFFFF means 65536 resources,
    // and a listed type has at least one.
    uint32_t count = uint32_t(Get16(entry + 4)) + 1;
    uint64_t refs = uint64_t(typeList) + Get16(entry + 6);
    if (refs + uint64_t(count) * kReferenceSize > mapLength) return kErrNoResource;
    if (seen.emplace(type, t).second) layout->types.push_back(type);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* ref = &map[refs + i * kReferenceSize];
      FileResource r;
      r.type = type;
      r.id = int16_t(Get16(ref));
      uint16_t nameOffset = Get16(ref + 2);
      r.attributes = ref[4];
      uint64_t dataEntry = Get24(ref + 5);
      if (nameOffset != kNoName) {
        uint64_t at = uint64_t(nameList) + nameOffset;
        // The length byte must lie inside the map before map[at] may be read; the second test then
        // covers the characters.
        if (at + 1 > mapLength || at + 1 + map[at] > mapLength) return kErrNoResource;
        r.hasName = true;
        r.name.assign(reinterpret_cast<const char*>(&map[at + 1]), map[at]);
      }
      // Offsets count from the data area. The 4-byte length has to fit before it is read, and the
      // data it announces is checked afterwards.
      if (dataEntry + 4 > dataLength) return kErrNoResource;
      uint8_t lengthBytes[4];
      if (!read(dataOffset + dataEntry, lengthBytes, 4)) return kErrNoResource;
      uint64_t length = Get32(lengthBytes);
      if (dataEntry + 4 + length > dataLength) return kErrNoResource;
      r.dataPosition = uint32_t(dataOffset + dataEntry + 4);
      r.dataLength = uint32_t(length);
      layout->resources.push_back(std::move(r));
    }
  }
  // A type listed twice keeps its first place; its resources join it there.
  if (seen.size() != typeCount) {
    std::vector<FileResource> ordered;
    ordered.reserve(layout->resources.size());
    for (FourCharCode type : layout->types) {
      for (auto& r : layout->resources) {
        if (r.type == type) ordered.push_back(std::move(r));
      }
    }
    layout->resources = std::move(ordered);
  }
  return kNoErr;
}

LayerError SerializeResourceFile(std::vector<OutResource>& resources, uint16_t mapAttributes,
                                 std::vector<uint8_t>* image) {
  image->clear();
  // Types in order of first appearance, each with its run of resources.
  struct TypeRun {
    FourCharCode type;
    size_t first;
    size_t count;
  };
  std::vector<TypeRun> runs;
  for (size_t i = 0; i < resources.size(); ++i) {
    // Just the previous run is compared, so resources of one type that are not adjacent would
    // produce two entries for it.
    if (runs.empty() || runs.back().type != resources[i].type) {
      runs.push_back({resources[i].type, i, 0});
    }
    ++runs.back().count;
  }
  if (runs.size() > 0x8000) return kErrResTooLarge;

  // Data area.
  uint64_t dataLength = 0;
  for (auto& r : resources) {
    // The limit applies to where an entry starts, since that is what the 24-bit field stores; the
    // last entry may reach past it.
    if (dataLength > kMaxDataOffset) return kErrResTooLarge;
    // The position skips the entry's length field. With 10 bytes in the first resource, it lies at
    // 260 and the second at 256 + 14 + 4 = 274.
    r.dataPosition = uint32_t(kDataStart + dataLength + 4);
    dataLength += 4 + uint64_t(r.bytes.size());
  }
  // Map: header, type list, reference lists, names.
  uint64_t typeListOffset = kMapHeaderSize;
  uint64_t refsOffset = 2 + runs.size() * kTypeEntrySize;  // from the type list
  // Two types and three resources put the names at 28 + 2 + 16 + 36 = 82 from the start of the
  // map.
  uint64_t namesOffset = typeListOffset + refsOffset + resources.size() * kReferenceSize;
  if (namesOffset > 0xFFFF) return kErrResTooLarge;
  uint64_t namesLength = 0;
  for (auto& r : resources) {
    if (!r.hasName) continue;
    if (r.name.size() > 255) return kErrParam;
    // A name may not start at 0xFFFF, because that offset means no name.
    if (namesLength >= kNoName) return kErrResTooLarge;
    namesLength += 1 + r.name.size();
  }
  uint64_t mapOffset = kDataStart + dataLength;
  uint64_t mapLength = namesOffset + namesLength;
  if (mapOffset + mapLength > 0xFFFFFFFFu) return kErrResTooLarge;
  for (const auto& run : runs) {
    if (run.count > 0x10000) return kErrResTooLarge;
  }

  std::vector<uint8_t>& out = *image;
  // Zero filling also supplies the fields that are not written below, such as the handle places in
  // the map and in the references.
  out.assign(mapOffset + mapLength, 0);
  Put32(out, 0, kDataStart);
  Put32(out, 4, uint32_t(mapOffset));
  Put32(out, 8, uint32_t(dataLength));
  Put32(out, 12, uint32_t(mapLength));
  for (auto& r : resources) {
    Put32(out, r.dataPosition - 4, uint32_t(r.bytes.size()));
    std::copy(r.bytes.begin(), r.bytes.end(), out.begin() + r.dataPosition);
  }

  size_t map = mapOffset;
  // The map begins with a copy of the file header, so the header has to be complete by now.
  for (uint32_t i = 0; i < kHeaderSize; ++i) out[map + i] = out[i];
  Put16(out, map + 22, mapAttributes);
  Put16(out, map + 24, uint16_t(typeListOffset));
  Put16(out, map + 26, uint16_t(namesOffset));
  size_t typeList = map + typeListOffset;
  Put16(out, typeList, uint16_t(runs.size() - 1));  // 0xFFFF for no types
  // Both running offsets follow the order of the size calculation above: references count from the
  // type list, names from the name list.
  uint64_t refAt = refsOffset;
  uint64_t nameAt = 0;
  for (size_t t = 0; t < runs.size(); ++t) {
    size_t entry = typeList + 2 + t * kTypeEntrySize;
    Put32(out, entry, runs[t].type);
    Put16(out, entry + 4, uint16_t(runs[t].count - 1));
    Put16(out, entry + 6, uint16_t(refAt));
    for (size_t i = 0; i < runs[t].count; ++i) {
      const OutResource& r = resources[runs[t].first + i];
      size_t ref = typeList + refAt + i * kReferenceSize;
      Put16(out, ref, uint16_t(r.id));
      // Undoes the sum that made dataPosition, giving the offset of the length field within the
      // data area.
      uint32_t dataEntry = r.dataPosition - 4 - kDataStart;
      if (r.hasName) {
        Put16(out, ref + 2, uint16_t(nameAt));
        size_t at = map + namesOffset + nameAt;
        out[at] = uint8_t(r.name.size());
        std::copy(r.name.begin(), r.name.end(), out.begin() + at + 1);
        nameAt += 1 + r.name.size();
      } else {
        Put16(out, ref + 2, kNoName);
      }
      out[ref + 4] = r.attributes;
      out[ref + 5] = uint8_t(dataEntry >> 16);
      out[ref + 6] = uint8_t(dataEntry >> 8);
      out[ref + 7] = uint8_t(dataEntry);
    }
    refAt += runs[t].count * kReferenceSize;  // below namesOffset, so within 16 bits
  }
  return kNoErr;
}

}  // namespace mantlet::resources
