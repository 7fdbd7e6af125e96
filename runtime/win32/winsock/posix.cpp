// Linux calls of the WinSock layer. Every descriptor is non-blocking (SOCK_NONBLOCK, accept4),
// sends never raise SIGPIPE (MSG_NOSIGNAL), and errno becomes a WinSock number in one table.
#include "runtime/win32/winsock/posix.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace wsposix {

namespace {

struct ErrnoEntry {
  int e;
  int wsa;
};

// The one table from errno to WinSock numbers.
const ErrnoEntry kErrnoTable[] = {
    {EINTR, 10004},        {EBADF, 10009},           {EACCES, 10013},         {EPERM, 10013},
    {EFAULT, 10014},       {EINVAL, 10022},          {EMFILE, 10024},         {ENFILE, 10024},
    {EWOULDBLOCK, 10035},  {EINPROGRESS, 10035},     {EALREADY, 10037},       {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},     {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},  {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049},  {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},       {ECONNABORTED, 10053},   {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {ENOMEM, 10055},          {EISCONN, 10056},        {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},    {ETIMEDOUT, 10060},      {ECONNREFUSED, 10061},
    {ELOOP, 10062},        {ENAMETOOLONG, 10063},    {EHOSTDOWN, 10064},      {EHOSTUNREACH, 10065},
};

constexpr int kWsaShutdown = 10058, kWsaReset = 10054, kWsaNoProtoOpt = 10042,
              kWsaSockTNoSupport = 10044, kWsaFault = 10014;
constexpr int kWsaHostNotFound = 11001, kWsaTryAgain = 11002, kWsaNoRecovery = 11003,
              kWsaNoData = 11004;

sockaddr_in toLinux(Inet a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  sa.sin_addr.s_addr = htonl(a.address);
  return sa;
}

Inet fromLinux(const sockaddr_in& sa) { return {ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)}; }

int lastError() { return FromErrno(errno); }

int linuxFlags(int flags) {
  int f = 0;
  if (flags & 1) f |= MSG_OOB;
  if (flags & 2) f |= MSG_PEEK;
  return f;
}

bool linuxOption(int level, int option, int* l, int* o) {
  if (level == 0xFFFF) {
    *l = SOL_SOCKET;
    switch (option) {
      case 0x0004: *o = SO_REUSEADDR; return true;
      case 0x0008: *o = SO_KEEPALIVE; return true;
      case 0x0020: *o = SO_BROADCAST; return true;
      case 0x1001: *o = SO_SNDBUF; return true;
      case 0x1002: *o = SO_RCVBUF; return true;
      case 0x1008: *o = SO_TYPE; return true;
    }
    return false;
  }
  if (level == 6 && option == 0x0001) {
    *l = IPPROTO_TCP;
    *o = TCP_NODELAY;
    return true;
  }
  return false;
}

int fromAddrInfo(int e) {
  switch (e) {
    case 0: return 0;
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_FAIL: return kWsaNoRecovery;
    case EAI_NODATA:
    case EAI_ADDRFAMILY: return kWsaNoData;
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return lastError();
    default: return kWsaHostNotFound;
  }
}

}  // namespace

int FromErrno(int e) {
  for (const ErrnoEntry& entry : kErrnoTable)
    if (entry.e == e) return entry.wsa;
  return 10022;  // nothing closer: an invalid argument
}

int OpenSocket(int type, int protocol, int* fd) {
  int t;
  switch (type) {
    case 1: t = SOCK_STREAM; break;
    case 2: t = SOCK_DGRAM; break;
    case 3: t = SOCK_RAW; break;
    default: return kWsaSockTNoSupport;
  }
  int s = ::socket(AF_INET, t | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (s < 0) return lastError();
  *fd = s;
  return 0;
}

void CloseFd(int fd) { ::close(fd); }

int Bind(int fd, Inet a) {
  sockaddr_in sa = toLinux(a);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? 0 : lastError();
}

int Connect(int fd, Inet a) {
  sockaddr_in sa = toLinux(a);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
  return lastError();  // EINPROGRESS reads as WSAEWOULDBLOCK, as WinSock has it
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog) == 0 ? 0 : lastError(); }

int Accept(int fd, int* accepted, Inet* peer) {
  sockaddr_in sa{};
  socklen_t length = sizeof sa;
  int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s < 0) return lastError();
  *accepted = s;
  *peer = fromLinux(sa);
  return 0;
}

int Send(int fd, const char* bytes, int length, int flags, bool sendShut, int* sent) {
  ssize_t n = ::send(fd, bytes, size_t(length), linuxFlags(flags) | MSG_NOSIGNAL);
  if (n < 0) {
    if (errno == EPIPE) return sendShut ? kWsaShutdown : kWsaReset;
    return lastError();
  }
  *sent = int(n);
  return 0;
}

int SendTo(int fd, const char* bytes, int length, int flags, Inet to, int* sent) {
  sockaddr_in sa = toLinux(to);
  ssize_t n = ::sendto(fd, bytes, size_t(length), linuxFlags(flags) | MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  if (n < 0) return errno == EPIPE ? kWsaShutdown : lastError();
  *sent = int(n);
  return 0;
}

int Recv(int fd, char* bytes, int length, int flags, int* received) {
  ssize_t n = ::recv(fd, bytes, size_t(length), linuxFlags(flags));
  if (n < 0) return lastError();
  *received = int(n);
  return 0;
}

int RecvFrom(int fd, char* bytes, int length, int flags, Inet* from, int* received) {
  sockaddr_in sa{};
  socklen_t l = sizeof sa;
  ssize_t n = ::recvfrom(fd, bytes, size_t(length), linuxFlags(flags),
                         reinterpret_cast<sockaddr*>(&sa), &l);
  if (n < 0) return lastError();
  *received = int(n);
  if (from) *from = fromLinux(sa);
  return 0;
}

int Shutdown(int fd, int how) {
  int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
  return ::shutdown(fd, h) == 0 ? 0 : lastError();
}

int LocalName(int fd, Inet* a) {
  sockaddr_in sa{};
  socklen_t l = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &l) != 0) return lastError();
  *a = fromLinux(sa);
  return 0;
}

int PeerName(int fd, Inet* a) {
  sockaddr_in sa{};
  socklen_t l = sizeof sa;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &l) != 0) return lastError();
  *a = fromLinux(sa);
  return 0;
}

int PendingBytes(int fd, uint32_t* count) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return lastError();
  *count = uint32_t(n);
  return 0;
}

int PendingError(int fd, int* error) {
  int e = 0;
  socklen_t l = sizeof e;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &l) != 0) return lastError();
  *error = e == 0 ? 0 : FromErrno(e);
  return 0;
}

int GetOption(int fd, int level, int option, int* value) {
  int l, o;
  if (!linuxOption(level, option, &l, &o)) return kWsaNoProtoOpt;
  int v = 0;
  socklen_t len = sizeof v;
  if (::getsockopt(fd, l, o, &v, &len) != 0) return lastError();
  if (l == SOL_SOCKET && o == SO_TYPE) v = v == SOCK_STREAM ? 1 : v == SOCK_DGRAM ? 2 : 3;
  *value = v;
  return 0;
}

int SetOption(int fd, int level, int option, int value) {
  int l, o;
  if (!linuxOption(level, option, &l, &o) || (l == SOL_SOCKET && o == SO_TYPE))
    return kWsaNoProtoOpt;
  return ::setsockopt(fd, l, o, &value, sizeof value) == 0 ? 0 : lastError();
}

int GetLinger(int fd, uint16_t* on, uint16_t* seconds) {
  ::linger lg{};
  socklen_t len = sizeof lg;
  if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, &len) != 0) return lastError();
  *on = uint16_t(lg.l_onoff != 0);
  *seconds = uint16_t(lg.l_linger);
  return 0;
}

int SetLinger(int fd, uint16_t on, uint16_t seconds) {
  ::linger lg{on ? 1 : 0, seconds};
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) == 0 ? 0 : lastError();
}

int Poll(PollEntry* entries, size_t count, int millis, int* ready) {
  pollfd fds[64];
  if (count > 64) return kWsaFault;
  for (size_t i = 0; i < count; i++) {
    short e = 0;
    if (entries[i].want & 1) e |= POLLIN;
    if (entries[i].want & 2) e |= POLLOUT;
    if (entries[i].want & 4) e |= POLLPRI;
    fds[i] = {entries[i].fd, e, 0};
  }
  int n;
  do {
    n = ::poll(fds, count, millis);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return lastError();
  *ready = 0;
  for (size_t i = 0; i < count; i++) {
    short r = fds[i].revents;
    int16_t got = 0;
    // A closed or failed socket is "ready": the call that follows reports what happened.
    if ((entries[i].want & 1) && (r & (POLLIN | POLLHUP | POLLERR))) got |= 1;
    if ((entries[i].want & 2) && (r & (POLLOUT | POLLHUP | POLLERR))) got |= 2;
    if ((entries[i].want & 4) && ((r & POLLPRI) || (entries[i].connecting && (r & POLLERR))))
      got |= 4;
    entries[i].got = got;
    if (got) (*ready)++;
  }
  return 0;
}

void WaitFd(int fd, int16_t want) {
  PollEntry e{fd, want, 0, false};
  int ready;
  Poll(&e, 1, -1, &ready);
}

int MachineHostName(std::string* name) {
  char buffer[256];
  if (::gethostname(buffer, sizeof buffer) != 0) return lastError();
  buffer[sizeof buffer - 1] = 0;
  *name = buffer;
  return 0;
}

bool ParseAddress(const char* text, uint32_t* hostOrder) {
  ::in_addr a{};
  if (!text || ::inet_aton(text, &a) == 0) return false;
  *hostOrder = ntohl(a.s_addr);
  return true;
}

int SystemHostByName(const std::string& name, uint32_t* address, std::string* canonical) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int e = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (e != 0) return fromAddrInfo(e);
  int status = kWsaNoData;
  for (addrinfo* p = list; p; p = p->ai_next) {
    if (p->ai_family != AF_INET) continue;
    *address = ntohl(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
    *canonical = list->ai_canonname ? list->ai_canonname : name;
    status = 0;
    break;
  }
  ::freeaddrinfo(list);
  return status;
}

int SystemHostByAddr(uint32_t address, std::string* name) {
  sockaddr_in sa = toLinux({address, 0});
  char host[NI_MAXHOST];
  int e = ::getnameinfo(reinterpret_cast<sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                        NI_NAMEREQD);
  if (e != 0) return fromAddrInfo(e);
  *name = host;
  return 0;
}

int NewSignalFd() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void Signal(int fd) {
  uint64_t one = 1;
  ssize_t n = ::write(fd, &one, sizeof one);
  (void)n;  // a full counter is still readable
}

bool WaitSignal(int fd, int millis) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, millis) > 0;
}

}  // namespace wsposix
