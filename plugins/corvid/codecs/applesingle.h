// AppleSingle and AppleDouble containers, version 2: a header of numbered entries carrying the
// file's name, Finder information, dates and attributes, and in AppleSingle its data. This
// system writes and reads every integer of the container in little-endian order.
#pragma once

#include <cstdint>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

constexpr int16_t StatusBadAppleHeader = 10067;

constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr uint32_t kAppleContainerVersion = 0x00020000;
constexpr size_t kAppleHeaderSize = 26;
constexpr size_t kAppleDescriptorSize = 12;

// Entry ids.
constexpr uint32_t kAppleEntryData = 1;
constexpr uint32_t kAppleEntryResource = 2;
constexpr uint32_t kAppleEntryName = 3;
constexpr uint32_t kAppleEntryDates = 8;
constexpr uint32_t kAppleEntryFinderInfo = 9;
constexpr uint32_t kAppleEntryFileInfo = 10;

constexpr uint32_t kAppleAccessDateUnknown = 0x80000000u;

// single: AppleSingle with the info.dataLength bytes of `data` (may be null when that length is
// 0); otherwise the AppleDouble header alone. A source that ends early gives StatusStreamError.
int16_t AppleSingleEncode(bool single, const CodecFileInfo& info, ByteSource* data, ByteSink& out);

// Reads the container at the start of `input` (which must be able to seek) and writes a data
// entry into `out` when `out` is given. `info` receives the name (made safe) and what entries 8,
// 9 and 10 carry, each flagged as present.
int16_t AppleSingleDecode(ByteSource& input, ByteSink* out, CodecFileInfo* info);

}  // namespace corvid
