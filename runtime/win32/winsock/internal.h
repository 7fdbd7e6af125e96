// What the WinSock layer's files share: the registry of SOCKET numbers, the start-up count and
// the thread's WinSock error.
#pragma once

#include <cstdint>

#include "host/win32/winsock.h"
#include "runtime/win32/winsock/posix.h"

namespace wsimpl {

struct SocketEntry {
  int fd = -1;
  int type = 0;             // WinSock kind: 1 stream, 2 datagram, 3 raw
  bool nonBlocking = false; // WinSock sockets block until FIONBIO says otherwise
  bool sendShut = false;    // our side shut its sending direction
  bool connecting = false;  // a non-blocking connect is under way
  bool listening = false;
  int waitRegistrations = 0;
};

// All answer false with WSANOTINITIALISED or WSAENOTSOCK set when they cannot serve.
bool Started();
winsock::SOCKET AddSocket(const SocketEntry& entry);
bool FindSocket(winsock::SOCKET s, SocketEntry* entry);
bool UpdateSocket(winsock::SOCKET s, const SocketEntry& entry);
bool RemoveSocket(winsock::SOCKET s, SocketEntry* entry);
void CloseAllSockets();

// Sets the thread's WinSock error and answers SOCKET_ERROR, the usual failure result.
int Fail(int error);

uint16_t MappedPort(uint16_t port);

}  // namespace wsimpl
