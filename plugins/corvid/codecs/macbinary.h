// MacBinary II: a 128-byte header with the file's name and Finder information, the data fork,
// and zero padding to a multiple of 128. Files here have no resource fork: the encoder records
// an empty one and the decoder reads none.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

constexpr int16_t StatusMacBinaryBadHeader = 10081;
constexpr int16_t StatusMacBinaryBadCrc = 10082;
constexpr size_t kMacBinaryHeaderSize = 128;

// The header's fields in native order.
struct MacBinaryHeader {
  int8_t oldVersion = 0;
  uint8_t nameLength = 0;
  std::string name;               // nameLength bytes
  uint32_t type = 0;
  uint32_t creator = 0;
  uint16_t finderFlags = 0;       // high byte from offset 73, low byte from offset 101
  uint8_t zero74 = 0;
  int16_t iconVertical = 0;
  int16_t iconHorizontal = 0;
  int16_t folderId = 0;
  uint8_t protectedFlag = 0;
  uint32_t dataLength = 0;
  uint32_t resourceLength = 0;
  uint32_t creationDate = 0;
  uint32_t modificationDate = 0;
  uint16_t commentLength = 0;
  uint32_t unpackedLength = 0;
  uint16_t secondaryHeaderLength = 0;
  uint8_t writerVersion = 0;
  uint8_t readerVersion = 0;
  uint16_t crc = 0;
};

// The header CRC (CRC-16/XMODEM of bytes 0 to 123).
uint16_t MacBinaryHeaderCrc(const uint8_t* header);

// Reads the header's fields and classifies it: kind 1 a file, 2 and 3 folder entries, 0
// rejected (StatusMacBinaryBadHeader or StatusMacBinaryBadCrc).
int16_t CheckMacBinaryHeader(const uint8_t* header, int highestOldVersion, int* kind,
                             MacBinaryHeader* fields);

// Writes the header from `info` (name of at most 63 characters) and the info.dataLength bytes
// of `data`. A source that ends before that length gives StatusStreamError.
int16_t MacBinaryEncode(const CodecFileInfo& info, ByteSource& data, ByteSink& out);

// Decodes into `out`; on success `info` (when given) receives the name (made safe), type,
// creator, Finder flags (bits 15, 14 and 8 cleared), icon position, folder and dates. Data that
// end before the header's data fork length give StatusMacBinaryBadHeader.
int16_t MacBinaryDecode(ByteSource& input, ByteSink& out, CodecFileInfo* info);

}  // namespace corvid
