// Byte order and address text. No glibc network header here: it defines htons and its kin as
// macros, which would rewrite these definitions.
#include <cstdio>

#include "runtime/win32/winsock/internal.h"

namespace winsock {

uint16_t htons(uint16_t value) { return __builtin_bswap16(value); }
uint16_t ntohs(uint16_t value) { return __builtin_bswap16(value); }
uint32_t htonl(uint32_t value) { return __builtin_bswap32(value); }
uint32_t ntohl(uint32_t value) { return __builtin_bswap32(value); }

uint32_t inet_addr(const char* text) {
  uint32_t a;
  if (!text || !wsposix::ParseAddress(text, &a)) return INADDR_NONE;
  return __builtin_bswap32(a);
}

char* inet_ntoa(in_addr address) {
  static thread_local char text[16];
  uint32_t a = __builtin_bswap32(address.s_addr);
  snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF,
           a & 0xFF);
  return text;
}

}  // namespace winsock
