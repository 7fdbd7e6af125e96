// WinSock 1.1, as the plug-ins call it, over non-blocking BSD sockets.
//
// A SOCKET is a 32-bit number of the layer's own registry, never a Linux descriptor. Errors come
// from WSAGetLastError in WinSock's numbering (one table maps errno to it; h_errno answers become
// 11001..11004).
//
// glibc declares socket, select, fd_set, timeval and friends at global scope, and any C++ header
// may bring them in, so the WinSock declarations live in namespace `winsock`. Each entry point
// still has a plain, unmangled symbol ("ws_" and its name), so it never stands in for glibc's
// function of the same name anywhere in the process.
#pragma once

#include <cstdint>

#include "host/win32/base.h"

#define WINSOCK_ENTRY(name) __asm__("ws_" #name) WIN32_API

namespace winsock {

typedef uint32_t SOCKET;
constexpr SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
constexpr int SOCKET_ERROR = -1;

constexpr WORD MakeWord(BYTE low, BYTE high) { return WORD(low | (WORD(high) << 8)); }

// Address families, socket kinds, protocols.
enum : int {
  AF_UNSPEC = 0,
  AF_INET = 2,
  SOCK_STREAM = 1,
  SOCK_DGRAM = 2,
  SOCK_RAW = 3,
  IPPROTO_IP = 0,
  IPPROTO_ICMP = 1,
  IPPROTO_TCP = 6,
  IPPROTO_UDP = 17,
};

constexpr uint32_t INADDR_ANY = 0;
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001u;  // host byte order
constexpr uint32_t INADDR_NONE = 0xFFFFFFFFu;

// ioctlsocket commands.
constexpr int32_t FIONREAD = 0x4004667F;
constexpr int32_t FIONBIO = int32_t(0x8004667Eu);

// shutdown directions.
enum : int { SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2 };

// send and recv flags.
enum : int { MSG_OOB = 1, MSG_PEEK = 2 };

// Socket options.
enum : int {
  SOL_SOCKET = 0xFFFF,
  SO_REUSEADDR = 0x0004,
  SO_KEEPALIVE = 0x0008,
  SO_BROADCAST = 0x0020,
  SO_LINGER = 0x0080,
  SO_SNDBUF = 0x1001,
  SO_RCVBUF = 0x1002,
  SO_ERROR = 0x1007,
  SO_TYPE = 0x1008,
  TCP_NODELAY = 0x0001,
};

// WinSock error numbers.
enum : int {
  WSABASEERR = 10000,
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAESOCKTNOSUPPORT = 10044,
  WSAEOPNOTSUPP = 10045,
  WSAEPFNOSUPPORT = 10046,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETOOMANYREFS = 10059,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAELOOP = 10062,
  WSAENAMETOOLONG = 10063,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSASYSNOTREADY = 10091,
  WSAVERNOTSUPPORTED = 10092,
  WSANOTINITIALISED = 10093,
  WSAHOST_NOT_FOUND = 11001,
  WSATRY_AGAIN = 11002,
  WSANO_RECOVERY = 11003,
  WSANO_DATA = 11004,
};

#pragma pack(push, 2)
struct in_addr {
  uint32_t s_addr;  // network byte order
};

struct sockaddr {
  uint16_t sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  int16_t sin_family;
  uint16_t sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
#pragma pack(pop)
static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16, "WinSock addresses");

// Answers of the name services: one per thread, valid until that thread's next look-up.
struct hostent {
  char* h_name;
  char** h_aliases;
  int16_t h_addrtype;
  int16_t h_length;
  char** h_addr_list;  // addresses in network byte order, null-terminated list
};

struct timeval {
  int32_t tv_sec;
  int32_t tv_usec;
};

constexpr int WINSOCK_FD_SETSIZE = 64;  // glibc owns the name FD_SETSIZE
struct fd_set {
  uint32_t fd_count;
  SOCKET fd_array[WINSOCK_FD_SETSIZE];
};

// The set operations WinSock offers as macros; glibc owns the macro names.
inline void FdZero(fd_set* set) { set->fd_count = 0; }
inline void FdAdd(SOCKET s, fd_set* set) {
  for (uint32_t i = 0; i < set->fd_count; i++)
    if (set->fd_array[i] == s) return;
  if (set->fd_count < WINSOCK_FD_SETSIZE) set->fd_array[set->fd_count++] = s;
}
inline bool FdIsSet(SOCKET s, const fd_set* set) {
  for (uint32_t i = 0; i < set->fd_count; i++)
    if (set->fd_array[i] == s) return true;
  return false;
}

struct linger {
  uint16_t l_onoff;
  uint16_t l_linger;
};

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  uint16_t iMaxSockets;
  uint16_t iMaxUdpDg;
  char* lpVendorInfo;
};

// A blocking hook: called while a blocking call waits; answers whether it handled a message.
typedef BOOL (*BlockingHookProc)(void);

// Start-up and errors.
int WSAStartup(WORD versionRequested, WSADATA* data) WINSOCK_ENTRY(WSAStartup);
int WSACleanup(void) WINSOCK_ENTRY(WSACleanup);
int WSAGetLastError(void) WINSOCK_ENTRY(WSAGetLastError);
void WSASetLastError(int error) WINSOCK_ENTRY(WSASetLastError);

// Sockets.
SOCKET socket(int af, int type, int protocol) WINSOCK_ENTRY(socket);
int closesocket(SOCKET s) WINSOCK_ENTRY(closesocket);
int ioctlsocket(SOCKET s, int32_t command, uint32_t* argument) WINSOCK_ENTRY(ioctlsocket);
int bind(SOCKET s, const sockaddr* name, int length) WINSOCK_ENTRY(bind);
int connect(SOCKET s, const sockaddr* name, int length) WINSOCK_ENTRY(connect);
int listen(SOCKET s, int backlog) WINSOCK_ENTRY(listen);
SOCKET accept(SOCKET s, sockaddr* address, int* length) WINSOCK_ENTRY(accept);
int send(SOCKET s, const char* buffer, int length, int flags) WINSOCK_ENTRY(send);
int recv(SOCKET s, char* buffer, int length, int flags) WINSOCK_ENTRY(recv);
int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to,
           int toLength) WINSOCK_ENTRY(sendto);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from,
             int* fromLength) WINSOCK_ENTRY(recvfrom);
int shutdown(SOCKET s, int how) WINSOCK_ENTRY(shutdown);
int getsockname(SOCKET s, sockaddr* name, int* length) WINSOCK_ENTRY(getsockname);
int getpeername(SOCKET s, sockaddr* name, int* length) WINSOCK_ENTRY(getpeername);
int getsockopt(SOCKET s, int level, int option, char* value, int* length)
    WINSOCK_ENTRY(getsockopt);
int setsockopt(SOCKET s, int level, int option, const char* value, int length)
    WINSOCK_ENTRY(setsockopt);
// Waits with poll underneath; a null timeout waits for ever, a zero one only looks.
int select(int ignored, fd_set* readable, fd_set* writable, fd_set* exceptional,
           const timeval* timeout) WINSOCK_ENTRY(select);

// Byte order and addresses.
uint16_t htons(uint16_t value) WINSOCK_ENTRY(htons);
uint16_t ntohs(uint16_t value) WINSOCK_ENTRY(ntohs);
uint32_t htonl(uint32_t value) WINSOCK_ENTRY(htonl);
uint32_t ntohl(uint32_t value) WINSOCK_ENTRY(ntohl);
// INADDR_NONE for text that is not an address, with nothing after it but blanks.
uint32_t inet_addr(const char* text) WINSOCK_ENTRY(inet_addr);
// Dotted text in a buffer of the thread, valid until its next call.
char* inet_ntoa(in_addr address) WINSOCK_ENTRY(inet_ntoa);

// Name services. They consult the runtime's hosts table ("localhost" and dotted quads always
// answer); the machine's resolver only when the program switched it on. A look-up that has to
// wait calls the blocking hook until it is answered or cancelled (WSAEINTR).
int gethostname(char* name, int length) WINSOCK_ENTRY(gethostname);
hostent* gethostbyname(const char* name) WINSOCK_ENTRY(gethostbyname);
hostent* gethostbyaddr(const char* address, int length, int type) WINSOCK_ENTRY(gethostbyaddr);
BlockingHookProc WSASetBlockingHook(BlockingHookProc hook) WINSOCK_ENTRY(WSASetBlockingHook);
int WSAUnhookBlockingHook(void) WINSOCK_ENTRY(WSAUnhookBlockingHook);
int WSACancelBlockingCall(void) WINSOCK_ENTRY(WSACancelBlockingCall);
BOOL WSAIsBlocking(void) WINSOCK_ENTRY(WSAIsBlocking);

// Our own: while registered, the platform's event wait also wakes when the socket is ready for
// what `events` asks (1 readable, 2 writable, 4 exceptional). Registrations nest; each
// unregister ends the latest one, and closing the socket ends all of them.
int RegisterSocketWait(SOCKET s, int16_t events) WINSOCK_ENTRY(RegisterSocketWait);
int UnregisterSocketWait(SOCKET s) WINSOCK_ENTRY(UnregisterSocketWait);

// Switches of the runtime, for tests and the ostra program.
// The next start-ups fail with this error (WSASYSNOTREADY, ...); 0 lets them succeed again.
void WinSockFailStartup(int error) WINSOCK_ENTRY(WinSockFailStartup);
// Hosts table: a name (matched without regard to case) and its IPv4 address in host byte order.
void WinSockAddHost(const char* name, uint32_t address) WINSOCK_ENTRY(WinSockAddHost);
// A name whose look-up never answers, until it is cancelled.
void WinSockAddSilentHost(const char* name) WINSOCK_ENTRY(WinSockAddSilentHost);
void WinSockClearHosts(void) WINSOCK_ENTRY(WinSockClearHosts);
// Names missing from the table go to the machine's resolver (off by default).
void WinSockUseSystemResolver(bool on) WINSOCK_ENTRY(WinSockUseSystemResolver);
// What gethostname answers; null or empty gives the machine's name back.
void WinSockSetHostName(const char* name) WINSOCK_ENTRY(WinSockSetHostName);
// connect and sendto to `port` go to `to` instead (a well-known port pointed at a test server).
void WinSockMapPort(uint16_t port, uint16_t to) WINSOCK_ENTRY(WinSockMapPort);
void WinSockClearPortMap(void) WINSOCK_ENTRY(WinSockClearPortMap);
// Sockets open now, for tests that check nothing leaks.
int32_t WinSockOpenSocketCount(void) WINSOCK_ENTRY(WinSockOpenSocketCount);

}  // namespace winsock
