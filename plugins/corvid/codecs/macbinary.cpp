// MacBinary II encoder and decoder.
#include "plugins/corvid/codecs/macbinary.h"

#include <cstring>

#include "plugins/corvid/codecs/crc16.h"

namespace corvid {

namespace {
// The name field runs from offset 2 to offset 64, and the type follows at 65. A name copied
// without this limit would overwrite the type.
constexpr size_t kNameField = 63;

// Stores the low `bytes` bytes of `value` big-endian, filling from the last byte backwards: Put(p,
// 0x1234, 2) leaves 12 34. Higher bits are dropped without notice.
void Put(uint8_t* p, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    p[i] = uint8_t(value);
    value >>= 8;
  }
}
// The inverse of Put. `bytes` must be at most 4, or the first bytes are shifted out of the result.
uint32_t Get(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// The caller chooses the status for a source that ends early: for the encoder that is a stream
// error, for the decoder a bad file. Blocks copied before a failure stay in the sink.
int16_t CopyExactly(ByteSource& source, ByteSink& sink, uint64_t length, int16_t shortStatus) {
  uint8_t block[16384];
  while (length > 0) {
    // Asking for no more than what is left keeps the bytes behind the fork, such as padding, out
    // of the output and `length` from wrapping below zero.
    int64_t got = source.Read(block, length < sizeof block ? size_t(length) : sizeof block);
    if (got < 0) return StatusStreamError;
    if (got == 0) return shortStatus;
    int16_t status = sink.Write(block, size_t(got));
    if (status != 0) return status;
    length -= uint64_t(got);
  }
  return 0;
}
}  // namespace

// The sum stops before offset 124 because the CRC itself is stored there.
uint16_t MacBinaryHeaderCrc(const uint8_t* header) { return Crc16Update(0, header, 124); }

int16_t CheckMacBinaryHeader(const uint8_t* h, int highestOldVersion, int* kind,
                             MacBinaryHeader* fields) {
  *kind = 0;
  MacBinaryHeader f;
  f.oldVersion = int8_t(h[0]);
  f.nameLength = h[1];
  // The length byte can say up to 255, so the copy is limited to the field. nameLength keeps the
  // raw value for the check below.
  f.name.assign(reinterpret_cast<const char*>(h + 2), f.nameLength <= kNameField ? f.nameLength : kNameField);
  f.type = Get(h + 65, 4);
  f.creator = Get(h + 69, 4);
  f.finderFlags = uint16_t((h[73] << 8) | h[101]);
  f.zero74 = h[74];
  f.iconVertical = int16_t(Get(h + 75, 2));
  f.iconHorizontal = int16_t(Get(h + 77, 2));
  f.folderId = int16_t(Get(h + 79, 2));
  f.protectedFlag = h[81];
  f.dataLength = Get(h + 83, 4);
  f.resourceLength = Get(h + 87, 4);
  f.creationDate = Get(h + 91, 4);
  f.modificationDate = Get(h + 95, 4);
  f.commentLength = uint16_t(Get(h + 99, 2));
  f.unpackedLength = Get(h + 116, 4);
  f.secondaryHeaderLength = uint16_t(Get(h + 120, 2));
  f.writerVersion = h[122];
  f.readerVersion = h[123];
  f.crc = uint16_t(Get(h + 124, 2));
  // Handed over before the checks, so a caller also gets the fields of a rejected header.
  if (fields != nullptr) *fields = f;

  if (f.oldVersion > highestOldVersion || f.zero74 != 0 || f.nameLength == 0 || f.nameLength > 31) {
    return StatusMacBinaryBadHeader;
  }
  bool crcMatches = f.crc == MacBinaryHeaderCrc(h);
  // A file without type or creator (every plain file here) is written with zeros there; its
  // header checksum tells it from data that merely starts like a header.
  if ((f.type == 0 || f.creator == 0) && !crcMatches) return StatusMacBinaryBadHeader;
  // Only a header with both type and creator set gets here with a mismatch; it counts as a damaged
  // header, not as other data.
  if (!crcMatches) return StatusMacBinaryBadCrc;
  *kind = 1;
  // Folder entries are told apart by creator alone; a "fold" entry with another creator stays kind
  // 1.
  if (f.oldVersion == 1 && f.type == FourCC("fold")) {
    if (f.creator == 0xFFFFFFFFu) *kind = 2;
    if (f.creator == 0xFFFFFFFEu) *kind = 3;
  }
  return 0;
}

// Fields not set below, among them the old version and the resource length, stay zero from the
// array's initializer.
int16_t MacBinaryEncode(const CodecFileInfo& info, ByteSource& data, ByteSink& out) {
  // The header has 32 bits for the length, so a longer fork could not be recorded.
  if (info.dataLength > UINT32_MAX) return StatusStreamError;
  uint8_t h[kMacBinaryHeaderSize] = {};
  size_t nameLength = info.name.size() < kNameField ? info.name.size() : kNameField;
  h[1] = uint8_t(nameLength);
  std::memcpy(h + 2, info.name.data(), nameLength);
  Put(h + 65, info.type, 4);
  Put(h + 69, info.creator, 4);
  h[73] = uint8_t(info.finderFlags >> 8);
  Put(h + 75, uint16_t(info.iconVertical), 2);
  // Negative positions are stored in two's complement: -5 becomes FF FB.
  Put(h + 77, uint16_t(info.iconHorizontal), 2);
  Put(h + 79, uint16_t(info.folderId), 2);
  Put(h + 83, uint32_t(info.dataLength), 4);
  Put(h + 91, info.creationDate, 4);
  Put(h + 95, info.modificationDate, 4);
  h[101] = uint8_t(info.finderFlags);
  h[122] = 129;
  h[123] = 129;
  // Must come after the other fields, since the sum covers bytes 0 to 123.
  Put(h + 124, MacBinaryHeaderCrc(h), 2);

  int16_t status = out.Write(h, sizeof h);
  if (status == 0) status = CopyExactly(data, out, info.dataLength, StatusStreamError);
  // 300 data bytes leave a remainder of 44 and get 84 zeros; a multiple of 128 gets none.
  size_t remainder = size_t(info.dataLength % kMacBinaryHeaderSize);
  if (status == 0 && remainder != 0) {
    uint8_t zeros[kMacBinaryHeaderSize] = {};
    status = out.Write(zeros, kMacBinaryHeaderSize - remainder);
  }
  return status;
}

// Reads header and data fork in one pass and leaves whatever follows the fork unread in `input`.
int16_t MacBinaryDecode(ByteSource& input, ByteSink& out, CodecFileInfo* info) {
  uint8_t h[kMacBinaryHeaderSize];
  int64_t got = ReadFully(input, h, sizeof h);
  if (got < 0) return StatusStreamError;
  if (got != int64_t(sizeof h)) return StatusMacBinaryBadHeader;  // too short to hold a header
  int kind = 0;
  MacBinaryHeader f;
  int16_t status = CheckMacBinaryHeader(h, 1, &kind, &f);
  if (status != 0) return status;
  // Folder entries pass the header check with status 0, so they have to be refused here, before
  // anything is written.
  if (kind != 1) return StatusMacBinaryBadHeader;
  // A file shorter than its data fork length is cut off, not a smaller file.
  status = CopyExactly(input, out, f.dataLength, StatusMacBinaryBadHeader);
  if (status != 0) return status;
  // Filled only after the whole fork was copied, so a failed decode leaves the caller's record
  // untouched.
  if (info != nullptr) {
    *info = CodecFileInfo();
    info->name = SafeDecodedName(f.name);
    info->type = f.type;
    info->creator = f.creator;
    info->finderFlags = uint16_t(f.finderFlags & ~kFinderFlagsClearedOnDecode);
    info->iconVertical = f.iconVertical;
    info->iconHorizontal = f.iconHorizontal;
    info->folderId = f.folderId;
    info->creationDate = f.creationDate;
    info->modificationDate = f.modificationDate;
    info->dataLength = f.dataLength;
    info->resourceLength = f.resourceLength;
    info->hasTypeAndCreator = true;
    info->hasFinderFlags = true;
    info->hasDates = true;
  }
  return 0;
}

}  // namespace corvid
