// AppleSingle and AppleDouble writer and reader.
#include "plugins/corvid/codecs/applesingle.h"

#include <cstring>
#include <string>

namespace corvid {

namespace {
// Packs a file's name, Finder information, dates, attributes and optional data into one container,
// and takes such a container apart again. Encoding works out the whole descriptor table first and
// then writes the bodies in table order, so the offsets hold without seeking the sink. Decoding
// walks the table, seeks to each body it knows, streams data to the sink at once and keeps the
// rest in local buffers until the table is done. Put and Get fix the byte order for both
// directions.
constexpr size_t kNameLimit = 31;
// Longest name kept from a container; longer ones are cut.
constexpr size_t kNameReadLimit = 255;

// Stores the low byte first, so 0x00051600 in 4 bytes becomes 00 16 05 00. Bits above the given
// width are dropped.
void Put(uint8_t* p, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    p[i] = uint8_t(value);
    value >>= 8;
  }
}
// Starts at the last byte so that p[0] ends up lowest, which reverses Put: 00 16 05 00 gives
// 0x00051600.
uint32_t Get(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// A failed seek, a failed read and a short read all give the same status. The offset is absolute,
// so bodies may stand in any order.
int16_t ReadAt(ByteSource& input, uint64_t offset, uint8_t* buffer, size_t length) {
  if (input.Seek(offset) != 0) return StatusStreamError;
  return ReadFully(input, buffer, length) == int64_t(length) ? 0 : StatusStreamError;
}
}  // namespace

int16_t AppleSingleEncode(bool single, const CodecFileInfo& info, ByteSource* data, ByteSink& out) {
  size_t nameLength = info.name.size() < kNameLimit ? info.name.size() : kNameLimit;
  uint64_t dataLength = single ? info.dataLength : 0;
  // Descriptor lengths are 32 bits wide, so longer data cannot be described and is refused before
  // anything is written.
  if (dataLength > UINT32_MAX || (dataLength > 0 && data == nullptr)) return StatusStreamError;

  struct Entry {
    uint32_t id;
    uint32_t length;
  };
  // The order here must match the order of the writes below, since offsets are summed from it.
  // Data stands last so that a count of 4 simply leaves it out.
  Entry entries[5] = {{kAppleEntryName, uint32_t(nameLength)},
                      {kAppleEntryFinderInfo, 32},
                      {kAppleEntryDates, 16},
                      {kAppleEntryFileInfo, 4},
                      {kAppleEntryData, uint32_t(dataLength)}};
  int count = dataLength > 0 ? 5 : 4;

  // Zeroing leaves bytes 8 to 23, between the version and the entry count, as zero.
  uint8_t header[kAppleHeaderSize + 5 * kAppleDescriptorSize] = {};
  Put(header, single ? kAppleSingleMagic : kAppleDoubleMagic, 4);
  Put(header + 4, kAppleContainerVersion, 4);
  Put(header + 24, uint32_t(count), 2);
  // The first body follows the descriptors in use. With 5 entries and an 8-byte name: name at 26 +
  // 60 = 86, Finder information at 94, dates at 126, file information at 142, data at 146.
  uint32_t offset = uint32_t(kAppleHeaderSize + kAppleDescriptorSize * count);
  for (int i = 0; i < count; ++i) {
    uint8_t* d = header + kAppleHeaderSize + kAppleDescriptorSize * i;
    Put(d, entries[i].id, 4);
    Put(d + 4, offset, 4);
    Put(d + 8, entries[i].length, 4);
    offset += entries[i].length;
  }
  int16_t status = out.Write(header, kAppleHeaderSize + kAppleDescriptorSize * count);
  if (status == 0) status = out.Write(reinterpret_cast<const uint8_t*>(info.name.data()), nameLength);

  // Finder information, each field in the order the catalog record holds it.
  uint8_t finder[32] = {};
  Put(finder, info.type, 4);
  Put(finder + 4, info.creator, 4);
  Put(finder + 8, info.finderFlags, 2);
  Put(finder + 10, uint16_t(info.iconVertical), 2);
  Put(finder + 12, uint16_t(info.iconHorizontal), 2);
  Put(finder + 14, uint16_t(info.folderId), 2);
  std::memcpy(finder + 16, info.extendedFinderInfo, 16);
  if (status == 0) status = out.Write(finder, sizeof finder);

  uint8_t dates[16];
  // Dates are stored relative to kSecondsAt2000. An earlier date wraps modulo 2^32, which is its
  // negative offset in two's complement.
  Put(dates, info.creationDate - kSecondsAt2000, 4);
  Put(dates + 4, info.modificationDate - kSecondsAt2000, 4);
  Put(dates + 8, info.backupDate - kSecondsAt2000, 4);
  Put(dates + 12, kAppleAccessDateUnknown, 4);
  if (status == 0) status = out.Write(dates, sizeof dates);

  // The attributes go in the last of the four bytes, where the decoder picks them up as
  // fileInfo[3].
  uint8_t fileInfo[4] = {0, 0, 0, info.attributes};
  if (status == 0) status = out.Write(fileInfo, sizeof fileInfo);

  uint8_t block[16384];
  uint64_t left = dataLength;
  while (status == 0 && left > 0) {
    // The request is capped at what is left, so a source longer than info.dataLength cannot push
    // the body past the length already written in its descriptor.
    int64_t got = data->Read(block, left < sizeof block ? size_t(left) : sizeof block);
    if (got <= 0) {
      status = StatusStreamError;
      break;
    }
    status = out.Write(block, size_t(got));
    left -= uint64_t(got);
  }
  return status;
}

// Data go to `out` as soon as their entry is met, so a later failure can leave bytes there
// already; `info` is not touched until the table has been read.
int16_t AppleSingleDecode(ByteSource& input, ByteSink* out, CodecFileInfo* info) {
  uint8_t header[kAppleHeaderSize];
  if (ReadAt(input, 0, header, sizeof header) != 0) return StatusStreamError;
  uint32_t magic = Get(header, 4);
  if (Get(header + 4, 4) != kAppleContainerVersion ||
      (magic != kAppleSingleMagic && magic != kAppleDoubleMagic)) {
    return StatusBadAppleHeader;
  }
  uint32_t count = Get(header + 24, 2);

  std::string name;
  uint8_t finder[32];
  uint8_t dates[16];
  uint8_t fileInfo[4];
  bool haveFinder = false, haveDates = false, haveFileInfo = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t d[kAppleDescriptorSize];
    // Seeks back to the table each time, because reading a body moves the input. The descriptor
    // with index 2 starts at 26 + 24 = 50.
    if (ReadAt(input, kAppleHeaderSize + uint64_t(kAppleDescriptorSize) * i, d, sizeof d) != 0) {
      return StatusStreamError;
    }
    uint32_t id = Get(d, 4);
    uint32_t offset = Get(d + 4, 4);
    uint32_t length = Get(d + 8, 4);
    switch (id) {
      case kAppleEntryData:
        if (length > 0 && out != nullptr) {
          if (input.Seek(offset) != 0) return StatusStreamError;
          uint8_t block[16384];
          uint64_t left = length;
          while (left > 0) {
            int64_t got = input.Read(block, left < sizeof block ? size_t(left) : sizeof block);
            if (got <= 0) return StatusStreamError;  // failed, or shorter than its entry says
            int16_t status = out->Write(block, size_t(got));
            // A sink failure is passed on as it is, while trouble on the input side becomes
            // StatusStreamError.
            if (status != 0) return status;
            left -= uint64_t(got);
          }
        }
        break;
      case kAppleEntryName: {
        size_t n = length < kNameReadLimit ? length : kNameReadLimit;
        name.assign(n, '\0');
        if (ReadAt(input, offset, reinterpret_cast<uint8_t*>(name.data()), n) != 0) return StatusStreamError;
        break;
      }
      case kAppleEntryDates:
        if (ReadAt(input, offset, dates, sizeof dates) != 0) return StatusStreamError;
        haveDates = true;
        break;
      case kAppleEntryFinderInfo:
        if (ReadAt(input, offset, finder, sizeof finder) != 0) return StatusStreamError;
        haveFinder = true;
        break;
      case kAppleEntryFileInfo:
        if (ReadAt(input, offset, fileInfo, sizeof fileInfo) != 0) return StatusStreamError;
        haveFileInfo = true;
        break;
      default:
        break;  // a resource fork or an entry this system does not use
    }
  }

  // Reached only when the table was read without error. A field whose entry was absent keeps its
  // CodecFileInfo default and its flag is not set here.
  if (info != nullptr) {
    *info = CodecFileInfo();
    info->name = SafeDecodedName(name);
    if (haveFinder) {
      info->type = Get(finder, 4);
      info->creator = Get(finder + 4, 4);
      info->finderFlags = uint16_t(Get(finder + 8, 2));
      // The cast brings the sign back: -2 is stored as FE FF, read as 65534 and turned into -2
      // again.
      info->iconVertical = int16_t(Get(finder + 10, 2));
      info->iconHorizontal = int16_t(Get(finder + 12, 2));
      info->folderId = int16_t(Get(finder + 14, 2));
      std::memcpy(info->extendedFinderInfo, finder + 16, 16);
      info->hasTypeAndCreator = info->hasFinderFlags = info->hasFinderLayout = true;
      info->hasExtendedFinderInfo = true;
    }
    if (haveDates) {
      info->creationDate = Get(dates, 4) + kSecondsAt2000;
      info->modificationDate = Get(dates + 4, 4) + kSecondsAt2000;
      info->backupDate = Get(dates + 8, 4) + kSecondsAt2000;
      info->hasDates = info->hasBackupDate = true;
    }
    if (haveFileInfo) {
      info->attributes = fileInfo[3];
      info->hasAttributes = true;
    }
  }
  return 0;
}

}  // namespace corvid
