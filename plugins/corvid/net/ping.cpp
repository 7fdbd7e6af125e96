// Ping over an ICMP socket of WinSock. Where the system offers no ICMP socket to us, there is no
// echo library to fall back on either, and the ping answers as for a library that cannot be
// loaded.
#include "plugins/corvid/net/ping.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/win32/winsock.h"
#include "plugins/corvid/net/names.h"

namespace ws = winsock;

namespace corvid {

namespace {

uint16_t gPingSequence = 1;

constexpr int32_t kEchoHeader = 12;    // ICMP header and our tick count
constexpr int32_t kReceiveSlack = 72;  // an IPv4 header of up to 60 bytes and the echo header
constexpr uint32_t kSendDeadlineMillis = 65535u * 1000u;
constexpr uint32_t kReplyWaitMillis = 1000;

uint32_t steadyMillis() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void putLittle16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t getLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Waits until the socket is ready for `kind` (1 readable, 2 writable) or `millis` pass: 0,
// StatusTimedOut, or the WinSock error negated.
Status waitFor(ws::SOCKET s, int kind, uint32_t millis) {
  uint32_t start = steadyMillis();
  for (;;) {
    uint32_t spent = steadyMillis() - start;
    if (spent >= millis) return StatusTimedOut;
    uint32_t step = millis - spent;
    if (step > 1000) step = 1000;
    ws::fd_set set;
    ws::FdZero(&set);
    ws::FdAdd(s, &set);
    ws::timeval tv{int32_t(step / 1000), int32_t(step % 1000 * 1000)};
    int n = ws::select(0, kind == 1 ? &set : nullptr, kind == 2 ? &set : nullptr, nullptr, &tv);
    if (n < 0) return WinSockStatus(ws::WSAGetLastError());
    if (n > 0) return 0;
  }
}

// Whether the datagram is the echo reply to our request `sequence`. A raw socket sees every
// ICMP message of the machine (on loopback our own request among them) and is answered with the
// IPv4 header in front; a datagram socket sees only replies to itself, under the identifier the
// system gave it.
bool isOurReply(const uint8_t* bytes, int32_t got, EchoSocketKind kind, uint16_t sequence) {
  int32_t start = 0;
  if (got > 0 && (bytes[0] >> 4) == 4) start = (bytes[0] & 0x0F) * 4;
  if (got - start < 8) return false;
  const uint8_t* message = bytes + start;
  if (message[0] != 0 || message[1] != 0) return false;  // not an echo reply
  if (kind == EchoSocketKind::Raw && getLittle16(message + 4) != kEchoIdentifier) return false;
  return getLittle16(message + 6) == sequence;
}

// One try: the request out, then up to a second for its reply.
Status echoOnce(ws::SOCKET s, EchoSocketKind kind, uint32_t address, const uint8_t* data,
                int32_t length, std::vector<uint8_t>* buffer, int16_t* reached) {
  uint16_t sequence = gPingSequence;
  BuildEchoRequest(sequence, ClockMillis(), data, length, buffer->data());
  ws::sockaddr_in to{};
  to.sin_family = ws::AF_INET;
  to.sin_port = 0;
  to.sin_addr.s_addr = ws::htonl(address);
  for (;;) {
    if (Status w = waitFor(s, 2, kSendDeadlineMillis)) return w;
    int sent = ws::sendto(s, reinterpret_cast<const char*>(buffer->data()), kEchoHeader + length,
                          0, reinterpret_cast<const ws::sockaddr*>(&to), sizeof to);
    if (sent >= 0) break;
    int error = ws::WSAGetLastError();
    if (error != ws::WSAEWOULDBLOCK) return WinSockStatus(error);
  }
  gPingSequence++;

  uint32_t start = steadyMillis();
  for (;;) {
    uint32_t spent = steadyMillis() - start;
    if (spent >= kReplyWaitMillis) return StatusTimedOut;
    if (Status w = waitFor(s, 1, kReplyWaitMillis - spent)) return w;
    ws::sockaddr_in from{};
    int fromLength = sizeof from;
    int got = ws::recvfrom(s, reinterpret_cast<char*>(buffer->data()), int(buffer->size()), 0,
                           reinterpret_cast<ws::sockaddr*>(&from), &fromLength);
    if (got < 0) {
      int error = ws::WSAGetLastError();
      if (error == ws::WSAEWOULDBLOCK) continue;
      // A reply longer than our buffer is someone else's.
      if (error == ws::WSAEMSGSIZE) continue;
      return WinSockStatus(error);
    }
    // Only the address we asked counts: a raw socket also sees the replies to other pings.
    if (ws::ntohl(from.sin_addr.s_addr) == address &&
        isOurReply(buffer->data(), got, kind, sequence)) {
      *reached = 1;
      return 0;
    }
  }
}

// The socket of that kind: 0, the WinSock error negated, or StatusNoIcmpLibrary when the system
// does not give us one.
Status openEchoSocket(EchoSocketKind kind, ws::SOCKET* s) {
  int type = kind == EchoSocketKind::Raw ? ws::SOCK_RAW : ws::SOCK_DGRAM;
  *s = ws::socket(ws::AF_INET, type, ws::IPPROTO_ICMP);
  if (*s != ws::INVALID_SOCKET) return 0;
  int error = ws::WSAGetLastError();
  switch (error) {
    case ws::WSAEACCES:  // not ours to have: a raw socket without privilege, or a datagram one
                         // outside the groups the system lets ping
    case ws::WSAEPROTONOSUPPORT:
    case ws::WSAESOCKTNOSUPPORT:
    case ws::WSAEOPNOTSUPP:
      return StatusNoIcmpLibrary;
    default:
      return WinSockStatus(error);
  }
}

}  // namespace

uint16_t InternetChecksum(const uint8_t* bytes, int32_t length) {
  uint32_t sum = 0;
  int32_t i = 0;
  for (; i + 1 < length; i += 2) sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
  if (i < length) sum += uint32_t(bytes[i] << 8);
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum = (sum >> 16) + (sum & 0xFFFF);
  return uint16_t(~sum);
}

void BuildEchoRequest(uint16_t sequence, uint32_t ticks, const uint8_t* data, int32_t length,
                      uint8_t* out) {
  out[0] = 8;  // echo request
  out[1] = 0;
  out[2] = out[3] = 0;
  putLittle16(out + 4, kEchoIdentifier);
  putLittle16(out + 6, sequence);
  out[8] = uint8_t(ticks);
  out[9] = uint8_t(ticks >> 8);
  out[10] = uint8_t(ticks >> 16);
  out[11] = uint8_t(ticks >> 24);
  if (length > 0) memcpy(out + kEchoHeader, data, size_t(length));
  uint16_t sum = InternetChecksum(out, kEchoHeader + length);
  out[2] = uint8_t(sum >> 8);
  out[3] = uint8_t(sum);
}

Status SendEchoOver(EchoSocketKind kind, uint32_t address, const uint8_t* data, int32_t length,
                    int16_t* reached) {
  ws::SOCKET s;
  if (Status o = openEchoSocket(kind, &s)) return o;
  uint32_t on = 1;
  if (ws::ioctlsocket(s, ws::FIONBIO, &on) != 0) {
    Status e = WinSockStatus(ws::WSAGetLastError());
    ws::closesocket(s);
    return e;
  }
  std::vector<uint8_t> buffer;
  Status status = 0;
  try {
    buffer.resize(size_t(length) + kReceiveSlack);
  } catch (...) {
    status = StatusMemory;
  }
  for (int i = 0; !status && i < kEchoTries; i++) {
    status = echoOnce(s, kind, address, data, length, &buffer, reached);
    if (status == StatusTimedOut) status = 0;  // a silent try: the next one
    else break;
  }
  ws::closesocket(s);
  return status;
}

Status SendEcho(CallState*, IdleProc, uint16_t, uint32_t address, const uint8_t* data,
                int32_t length, int16_t* reached) {
  // The datagram kind first: where the system allows it, it needs no privilege.
  Status s = SendEchoOver(EchoSocketKind::Datagram, address, data, length, reached);
  if (s != StatusNoIcmpLibrary) return s;
  return SendEchoOver(EchoSocketKind::Raw, address, data, length, reached);
}

Status CommandPing(ToolkitContext* context, void** params, ResultCell*) {
  const uint8_t* host = static_cast<const uint8_t*>(params[0]);
  const TextValue* text = static_cast<const TextValue*>(params[1]);
  int16_t* reached = static_cast<int16_t*>(params[2]);
  int16_t timeout = *static_cast<int16_t*>(params[3]);
  if (timeout <= 0) timeout = context->timeoutSeconds;

  uint32_t address = 0;
  Status s = ResolveHostName(host, &address);
  int16_t answered = 0;
  if (!s) {
    std::vector<uint8_t> data;
    if (text->handle && text->length > 0) {
      int32_t n = text->length;
      int32_t size = GetRelocatableBlockSize(text->handle);
      if (n > size) n = size;
      const uint8_t* bytes = static_cast<const uint8_t*>(BlockData(text->handle));
      data.assign(bytes, bytes + n);
    }
    CallState cs{nullptr};
    s = SendEcho(&cs, IdleRoutine, uint16_t(timeout), address, data.data(), int32_t(data.size()),
                 &answered);
  }
  *reached = s ? -1 : answered;
  return s;
}

}  // namespace corvid
