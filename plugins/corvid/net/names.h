// WinSock start-up and the name services: the local address, dotted quads, look-ups with a
// two-minute deadline under our blocking hook, and address to text.
#pragma once

#include <cstdint>

#include "plugins/corvid/status.h"

namespace corvid {

void StartWinSock();
void StopWinSock();
// The address of the local host's name; 127.0.0.1 when the name does not resolve.
Status LocalHostAddress(uint32_t* address);
// The local address a socket uses to reach `remote` (0: the local host's address).
Status LocalAddressFor(uint32_t remote, uint32_t* address);
bool IsDottedQuad(const char* text);
Status ResolveHost(const char* name, uint32_t* address);
Status AddressToDotted(uint32_t address, char* out);  // out holds 16 bytes
Status AddressToName(uint32_t address, char* out);    // out holds 256 bytes
Status ResolveHostName(const uint8_t* host, uint32_t* address);
Status AddressToText(uint32_t address, bool dotted, uint8_t* out);

constexpr uint32_t kLookupDeadlineMillis = 120000;

}  // namespace corvid
