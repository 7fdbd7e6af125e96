// WinSock start-up and name resolution.
#include "plugins/corvid/net/names.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "host/win32/winsock.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/net/net_stream.h"
#include "plugins/corvid/strings.h"

namespace ws = winsock;

namespace corvid {

bool gWinSockStarted = false;

namespace {

ws::WSADATA gWinSockData;

// One per blocking look-up, on the caller's stack; nested look-ups keep their own deadline.
struct BlockingCallRecord {
  ws::BlockingHookProc previousHook;
  BlockingCallRecord* previous;
  uint32_t deadline;
  Status status;
};

BlockingCallRecord* gBlockingCall = nullptr;

BOOL BlockingHook() {
  BlockingCallRecord* record = gBlockingCall;
  if (record && int32_t(ClockMillis() - record->deadline) >= 0 && record->status == 0) {
    record->status = StatusLookupTimedOut;
    ws::WSACancelBlockingCall();
  }
  // The host's messages are the platform's events; the waits that own them take them, so the
  // hook only gives the background tasks their time.
  RunBackgroundTasks();
  return 0;
}

// Runs a blocking look-up under the hook; answers the WinSock error, else the record's status.
template <class Call>
Status blockingLookup(Call call, ws::hostent** answer) {
  BlockingCallRecord record{nullptr, gBlockingCall, ClockMillis() + kLookupDeadlineMillis, 0};
  gBlockingCall = &record;
  record.previousHook = ws::WSASetBlockingHook(BlockingHook);
  *answer = call();
  int error = *answer ? 0 : ws::WSAGetLastError();
  gBlockingCall = record.previous;
  if (record.previousHook) ws::WSASetBlockingHook(record.previousHook);
  if (*answer) return 0;
  if (error) return WinSockStatus(error);
  return record.status ? record.status : WinSockStatus(ws::WSANO_DATA);
}

}  // namespace

void StartWinSock() {
  gWinSockStarted = false;
  if (ws::WSAStartup(ws::MakeWord(1, 1), &gWinSockData) != 0) return;
  if ((gWinSockData.wVersion & 0xFF) == 1 && (gWinSockData.wVersion >> 8) == 1)
    gWinSockStarted = true;
  else
    ws::WSACleanup();
}

void StopWinSock() {
  if (gWinSockStarted) ws::WSACleanup();
  gWinSockStarted = false;
}

Status LocalHostAddress(uint32_t* address) {
  char name[256];
  *address = 0;
  if (ws::gethostname(name, sizeof name) != 0) return WinSockStatus(ws::WSAGetLastError());
  ws::hostent* h = ws::gethostbyname(name);
  uint32_t a = ws::INADDR_LOOPBACK;  // a host whose own name does not resolve still has loopback
  if (h && h->h_addr_list && h->h_addr_list[0]) {
    memcpy(&a, h->h_addr_list[0], 4);
    a = ws::ntohl(a);
  }
  *address = a;
  return 0;
}

Status LocalAddressFor(uint32_t remote, uint32_t* address) {
  if (remote == 0) return LocalHostAddress(address);
  // A datagram socket "connected" to the peer learns the local address of the route to it.
  ws::SOCKET s = ws::socket(ws::AF_INET, ws::SOCK_DGRAM, 0);
  if (s == ws::INVALID_SOCKET) return LocalHostAddress(address);
  ws::sockaddr_in peer{};
  peer.sin_family = ws::AF_INET;
  peer.sin_port = ws::htons(9);
  peer.sin_addr.s_addr = ws::htonl(remote);
  ws::sockaddr_in local{};
  int length = sizeof local;
  bool ok = ws::connect(s, reinterpret_cast<ws::sockaddr*>(&peer), sizeof peer) == 0 &&
            ws::getsockname(s, reinterpret_cast<ws::sockaddr*>(&local), &length) == 0 &&
            local.sin_addr.s_addr != 0;
  ws::closesocket(s);
  if (!ok) return LocalHostAddress(address);
  *address = ws::ntohl(local.sin_addr.s_addr);
  return 0;
}

bool IsDottedQuad(const char* text) {
  long a, b, c, d;
  if (sscanf(text, "%ld.%ld.%ld.%ld", &a, &b, &c, &d) != 4) return false;
  for (long n : {a, b, c, d})
    if (n < 0 || n > 255) return false;
  return true;
}

Status ResolveHost(const char* name, uint32_t* address) {
  *address = 0;
  if (IsDottedQuad(name)) {
    uint32_t a = ws::inet_addr(name);
    // A quad with something after it, or the one address that reads as "none": not an address.
    if (a == ws::INADDR_NONE) return WinSockStatus(ws::WSAHOST_NOT_FOUND);
    *address = ws::ntohl(a);
    return 0;
  }
  ws::hostent* h;
  Status s = blockingLookup([name] { return ws::gethostbyname(name); }, &h);
  if (s) return s;
  if (!h->h_addr_list || !h->h_addr_list[0]) return WinSockStatus(ws::WSANO_DATA);
  uint32_t a;
  memcpy(&a, h->h_addr_list[0], 4);
  *address = ws::ntohl(a);
  return 0;
}

Status AddressToDotted(uint32_t address, char* out) {
  ws::in_addr a{ws::htonl(address)};
  const char* text = ws::inet_ntoa(a);
  if (!text) {
    out[0] = 0;
    return WinSockStatus(ws::WSAGetLastError());
  }
  CopyCBounded(out, text, 15);
  return 0;
}

Status AddressToName(uint32_t address, char* out) {
  out[0] = 0;
  uint32_t network = ws::htonl(address);
  ws::hostent* h;
  Status s = blockingLookup(
      [&network] { return ws::gethostbyaddr(reinterpret_cast<const char*>(&network), 4, ws::AF_INET); },
      &h);
  if (s) return s;
  CopyCBounded(out, h->h_name ? h->h_name : "", 255);
  return 0;
}

Status ResolveHostName(const uint8_t* host, uint32_t* address) {
  char* name = nullptr;
  *address = 0;
  if (PascalToNewC(host, 0, &name)) return StatusMemory;
  Status s = ResolveHost(name, address);
  FreeCString(&name);
  return s;
}

Status AddressToText(uint32_t address, bool dotted, uint8_t* out) {
  char text[256];
  Status s = dotted ? AddressToDotted(address, text) : AddressToName(address, text);
  if (s) {
    out[0] = 0;
    return s;
  }
  CToPascalBounded(text, out, 255);
  return 0;
}

}  // namespace corvid
