// The MD5 message digest (RFC 1321), used only to prove a POP3 password without sending it.
#pragma once

#include <cstdint>

namespace corvid {

// The digest of `length` bytes as 32 lowercase hexadecimal characters, high nibble first, written
// to `output` without a terminating zero.
void ApopDigest(const uint8_t* bytes, uint16_t length, char* output);

// The 16 digest bytes of `length` bytes.
void Md5Digest(const uint8_t* bytes, uint32_t length, uint8_t digest[16]);

}  // namespace corvid
