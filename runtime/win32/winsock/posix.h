// The Linux side of the WinSock layer, behind names and types of neither world: glibc's socket
// headers and the WinSock declarations cannot share a file (the same names mean other things),
// so every Linux call sits in posix.cpp and speaks in plain numbers.
// Functions answer 0 or a WinSock error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wsposix {

struct Inet {
  uint32_t address;  // host byte order
  uint16_t port;     // host byte order
};

// Kinds as WinSock numbers them (1 stream, 2 datagram, 3 raw).
int OpenSocket(int type, int protocol, int* fd);
void CloseFd(int fd);
int Bind(int fd, Inet a);
int Connect(int fd, Inet a);  // a connect under way answers WSAEWOULDBLOCK
int Listen(int fd, int backlog);
int Accept(int fd, int* accepted, Inet* peer);
// Flags as WinSock numbers them (1 out-of-band, 2 peek). `sendShut` tells a broken pipe after our
// own shutdown (WSAESHUTDOWN) from one the peer caused (WSAECONNRESET).
int Send(int fd, const char* bytes, int length, int flags, bool sendShut, int* sent);
int SendTo(int fd, const char* bytes, int length, int flags, Inet to, int* sent);
int Recv(int fd, char* bytes, int length, int flags, int* received);
int RecvFrom(int fd, char* bytes, int length, int flags, Inet* from, int* received);
int Shutdown(int fd, int how);
int LocalName(int fd, Inet* a);
int PeerName(int fd, Inet* a);
int PendingBytes(int fd, uint32_t* count);
// The pending error of the socket (a finished connect's outcome) as a WinSock number, 0 for none.
int PendingError(int fd, int* error);
// Options by WinSock level and number; WSAENOPROTOOPT for one we do not carry.
int GetOption(int fd, int level, int option, int* value);
int SetOption(int fd, int level, int option, int value);
int GetLinger(int fd, uint16_t* on, uint16_t* seconds);
int SetLinger(int fd, uint16_t on, uint16_t seconds);

// Readiness: want and got are bit sets, 1 readable, 2 writable, 4 exceptional.
struct PollEntry {
  int fd;
  int16_t want;
  int16_t got;
  bool connecting;  // a failed connect shows as exceptional too
};
int Poll(PollEntry* entries, size_t count, int millis, int* ready);
// Waits for ever; what blocking-mode sockets use.
void WaitFd(int fd, int16_t want);

int FromErrno(int e);

// Names.
int MachineHostName(std::string* name);
// Address text in any form inet_aton reads; false when it is not one.
bool ParseAddress(const char* text, uint32_t* hostOrder);
// The machine's resolver (blocking: run on a thread of its own).
int SystemHostByName(const std::string& name, uint32_t* address, std::string* canonical);
int SystemHostByAddr(uint32_t address, std::string* name);
// A descriptor that turns readable once Signal is called; for waiting on a look-up's thread.
int NewSignalFd();
void Signal(int fd);
bool WaitSignal(int fd, int millis);

}  // namespace wsposix
