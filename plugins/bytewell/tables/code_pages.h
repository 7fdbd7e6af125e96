// The character sets a dBASE table declares in its header's language-driver byte (byte 29):
// 0x01 the DOS code page 437, 0x02 the DOS code page 850, 0x03 and 0x57 Windows-1252. Text
// fields and memos of such a table are converted between that set and the host's (Mac Roman),
// one byte for one byte; a character without a counterpart becomes '?'. Every other driver byte,
// 0 among them (the tables written here), keeps the bytes as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bytewell {

// Whether the driver byte names a set that is converted.
bool ConvertsCodePage(uint8_t driver);
// In place, n bytes.
void TableBytesToHost(uint8_t driver, uint8_t* bytes, size_t n);
void HostBytesToTable(uint8_t driver, uint8_t* bytes, size_t n);

}  // namespace bytewell
