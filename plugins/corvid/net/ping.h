// Ping: one ICMP echo request at a time, up to five tries of one second each, over an ICMP
// socket of WinSock, and command 62 on top of it.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/net/net_stream.h"

namespace corvid {

constexpr Status StatusNoIcmpLibrary = 10080;

// The identifier our echo requests carry (the kernel puts its own in on a datagram socket).
constexpr uint16_t kEchoIdentifier = 99;
constexpr int kEchoTries = 5;

// The kinds of ICMP socket: a datagram one that an unprivileged user may have, where the
// system allows it, and a raw one.
enum class EchoSocketKind { Datagram, Raw };

// Whether `address` (IPv4, host byte order) answers an echo request carrying `data`; reached
// is set to 1 when it does. The call state, idle routine and timeout are not used: the waits
// are fixed steps of one second. Five silent tries answer 0 with reached still 0; a system
// that gives us no ICMP socket of either kind answers StatusNoIcmpLibrary.
Status SendEcho(CallState* state, IdleProc idle, uint16_t timeout, uint32_t address,
                const uint8_t* data, int32_t length, int16_t* reached);
// The same over one kind of socket only.
Status SendEchoOver(EchoSocketKind kind, uint32_t address, const uint8_t* data, int32_t length,
                    int16_t* reached);

// The Internet checksum of a message (an odd final byte is padded with a zero byte), in the
// byte order in which it is stored: first byte the high one.
uint16_t InternetChecksum(const uint8_t* bytes, int32_t length);
// The echo request as it goes out: type, code, checksum, identifier, sequence, tick count (all
// but the checksum in little-endian order) and the data.
void BuildEchoRequest(uint16_t sequence, uint32_t ticks, const uint8_t* data, int32_t length,
                      uint8_t* out);

Status CommandPing(ToolkitContext* context, void** params, ResultCell* result);

}  // namespace corvid
