// The socket calls. Linux descriptors are always non-blocking; a socket that WinSock would let
// block (no FIONBIO yet) waits in poll here until the call can complete.
#include <map>
#include <mutex>

#include "host/mantlet/events.h"
#include "runtime/win32/winsock/internal.h"

namespace {

using namespace winsock;
using wsimpl::Fail;
using wsimpl::SocketEntry;

// Carries out the socket calls by taking a copy of the socket's entry from the registry, checking
// and converting the arguments, and passing the descriptor to wsposix. An error number that comes
// back becomes the thread's last error plus SOCKET_ERROR or INVALID_SOCKET. Accepting, sending and
// receiving run through retryWhileBlocking, which makes a non-blocking descriptor behave as a
// blocking socket. Calls that change a socket's state edit their copy and store it with
// UpdateSocket. The port map has a lock of its own and redirects the destination ports of connect
// and sendto.
std::mutex portMapLock;
// Callers hold portMapLock. The map is never freed, so calls made during exit still find it.
std::map<uint16_t, uint16_t>& portMap() {
  static auto* m = new std::map<uint16_t, uint16_t>;
  return *m;
}

// sockaddr_in holds network byte order and wsposix::Inet host order. A swap undoes itself, so one
// helper serves both directions: port 80, 0x0050, becomes 0x5000 and back.
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// A WinSock address as the Linux side takes it; 0 or the WinSock error.
int readAddress(const sockaddr* name, int length, wsposix::Inet* a) {
  if (!name || length < int(sizeof(sockaddr_in))) return WSAEFAULT;
  const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(name);
  if (in->sin_family != AF_INET) return WSAEAFNOSUPPORT;
  a->address = swap32(in->sin_addr.s_addr);
  a->port = swap16(in->sin_port);
  return 0;
}

// *length is the room on entry and the size written on return; it is left alone when name is null
// or the room is too small.
int writeAddress(const wsposix::Inet& a, sockaddr* name, int* length) {
  if (!name) return 0;  // the caller does not want it
  if (!length || *length < int(sizeof(sockaddr_in))) return WSAEFAULT;
  sockaddr_in* in = reinterpret_cast<sockaddr_in*>(name);
  *in = sockaddr_in{};
  in->sin_family = AF_INET;
  in->sin_port = swap16(a.port);
  in->sin_addr.s_addr = swap32(a.address);
  *length = int(sizeof(sockaddr_in));
  return 0;
}

// Runs a call that may answer WSAEWOULDBLOCK; a blocking-mode socket waits for `want` and retries.
template <class Call>
int retryWhileBlocking(const SocketEntry& e, int16_t want, Call call) {
  // Readiness is only a hint: another thread may take the data or the connection before the retry,
  // which then answers WSAEWOULDBLOCK again. The entry is the caller's copy, so a FIONBIO made
  // during the wait does not reach a call already under way.
  for (;;) {
    int error = call();
    if (error != WSAEWOULDBLOCK || e.nonBlocking) return error;
    wsposix::WaitFd(e.fd, want);
  }
}

}  // namespace

namespace wsimpl {
// A port with no mapping comes back unchanged. Mappings are not chained: with 80 to 8080 and 8080
// to 9090, port 80 gives 8080.
uint16_t MappedPort(uint16_t port) {
  std::lock_guard<std::mutex> hold(portMapLock);
  auto it = portMap().find(port);
  return it == portMap().end() ? port : it->second;
}
}  // namespace wsimpl

namespace winsock {

void WinSockMapPort(uint16_t port, uint16_t to) {
  std::lock_guard<std::mutex> hold(portMapLock);
  portMap()[port] = to;
}

void WinSockClearPortMap(void) {
  std::lock_guard<std::mutex> hold(portMapLock);
  portMap().clear();
}

SOCKET socket(int af, int type, int protocol) {
  if (!wsimpl::Started()) return INVALID_SOCKET;
  if (af != AF_INET) {
    WSASetLastError(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  SocketEntry e;
  int error = wsposix::OpenSocket(type, protocol, &e.fd);
  if (error) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  e.type = type;
  return wsimpl::AddSocket(e);
}

int closesocket(SOCKET s) {
  SocketEntry e;
  // Removing the entry first makes the number invalid before its descriptor goes, and of two
  // threads closing the same socket only one gets the entry, so the descriptor is closed once.
  if (!wsimpl::Started() || !wsimpl::RemoveSocket(s, &e)) return SOCKET_ERROR;
  // The descriptor number returns to the kernel: forget every wait on it first.
  for (int i = 0; i < e.waitRegistrations; i++) UnregisterWaitDescriptor(e.fd);
  wsposix::CloseFd(e.fd);
  return 0;
}

int ioctlsocket(SOCKET s, int32_t command, uint32_t* argument) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (!argument) return Fail(WSAEFAULT);
  if (command == FIONBIO) {
    // Only the entry changes, since the descriptor is non-blocking in either mode; the flag
    // decides whether later calls wait.
    e.nonBlocking = *argument != 0;
    wsimpl::UpdateSocket(s, e);
    return 0;
  }
  if (command == FIONREAD) {
    // Linux refuses a byte count on a listening TCP socket, so zero is answered without asking.
    if (e.listening) {
      *argument = 0;
      return 0;
    }
    int error = wsposix::PendingBytes(e.fd, argument);
    return error ? Fail(error) : 0;
  }
  return Fail(WSAEINVAL);
}

int bind(SOCKET s, const sockaddr* name, int length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  wsposix::Inet a;
  int error = readAddress(name, length, &a);
  if (!error) error = wsposix::Bind(e.fd, a);
  return error ? Fail(error) : 0;
}

int connect(SOCKET s, const sockaddr* name, int length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  wsposix::Inet a;
  int error = readAddress(name, length, &a);
  if (error) return Fail(error);
  // Nothing maps the port back, so getpeername later reports the mapped port, not the one asked
  // for here.
  a.port = wsimpl::MappedPort(a.port);
  error = wsposix::Connect(e.fd, a);
  if (error == WSAEWOULDBLOCK) {
    if (e.nonBlocking) {
      // Select hands this flag to Poll so that a failed connect shows as exceptional; it stays set
      // until getsockopt reads SO_ERROR.
      e.connecting = true;
      wsimpl::UpdateSocket(s, e);
      return Fail(WSAEWOULDBLOCK);
    }
    // Writable only means that the connect has ended, well or badly. The outcome is in the pending
    // error, without which a refused connect would pass for a success.
    wsposix::WaitFd(e.fd, 2);
    int pending = 0;
    error = wsposix::PendingError(e.fd, &pending);
    if (!error) error = pending;
  }
  return error ? Fail(error) : 0;
}

int listen(SOCKET s, int backlog) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  int error = wsposix::Listen(e.fd, backlog);
  if (error) return Fail(error);
  e.listening = true;
  wsimpl::UpdateSocket(s, e);
  return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return INVALID_SOCKET;
  // Checked before accepting, because a connection taken off the queue cannot be put back. It also
  // means that writeAddress below has no failure left to report.
  if (address && (!length || *length < int(sizeof(sockaddr_in)))) {
    WSASetLastError(WSAEFAULT);
    return INVALID_SOCKET;
  }
  int fd = -1;
  wsposix::Inet peer{};
  int error = retryWhileBlocking(e, 1, [&] { return wsposix::Accept(e.fd, &fd, &peer); });
  if (error) {
    WSASetLastError(error);
    return INVALID_SOCKET;
  }
  writeAddress(peer, address, length);
  // Only type and mode carry over; the listening state and wait registrations belong to the
  // listener.
  SocketEntry accepted;
  accepted.fd = fd;
  accepted.type = e.type;
  accepted.nonBlocking = e.nonBlocking;  // an accepted socket takes the listener's mode
  return wsimpl::AddSocket(accepted);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  int sent = 0;
  // The first answer other than WSAEWOULDBLOCK ends the wait, and its count is returned as it is:
  // nothing here goes back for a remainder.
  int error = retryWhileBlocking(
      e, 2, [&] { return wsposix::Send(e.fd, buffer, length, flags, e.sendShut, &sent); });
  return error ? Fail(error) : sent;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  int received = 0;
  int error = retryWhileBlocking(
      e, 1, [&] { return wsposix::Recv(e.fd, buffer, length, flags, &received); });
  return error ? Fail(error) : received;
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  // Without an address this is a plain send to the connected peer, whose port connect has already
  // mapped.
  if (!to) return send(s, buffer, length, flags);
  wsposix::Inet a;
  int error = readAddress(to, toLength, &a);
  if (error) return Fail(error);
  a.port = wsimpl::MappedPort(a.port);
  int sent = 0;
  error = retryWhileBlocking(
      e, 2, [&] { return wsposix::SendTo(e.fd, buffer, length, flags, a, &sent); });
  return error ? Fail(error) : sent;
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (length < 0 || (length > 0 && !buffer)) return Fail(WSAEFAULT);
  // Checked before receiving, since a datagram read and then refused would be lost.
  if (from && (!fromLength || *fromLength < int(sizeof(sockaddr_in)))) return Fail(WSAEFAULT);
  int received = 0;
  wsposix::Inet peer{};
  int error = retryWhileBlocking(
      e, 1, [&] { return wsposix::RecvFrom(e.fd, buffer, length, flags, &peer, &received); });
  if (error) return Fail(error);
  writeAddress(peer, from, fromLength);
  return received;
}

int shutdown(SOCKET s, int how) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (how < SD_RECEIVE || how > SD_BOTH) return Fail(WSAEINVAL);
  int error = wsposix::Shutdown(e.fd, how);
  if (error) return Fail(error);
  // Recorded only after the shutdown succeeded and only when it covers sending, because send
  // passes the flag on to explain a broken pipe.
  if (how != SD_RECEIVE) {
    e.sendShut = true;
    wsimpl::UpdateSocket(s, e);
  }
  return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  // Needed here because writeAddress takes a null name as an address not wanted and would answer
  // success.
  if (!name) return Fail(WSAEFAULT);
  wsposix::Inet a;
  int error = wsposix::LocalName(e.fd, &a);
  if (!error) error = writeAddress(a, name, length);
  return error ? Fail(error) : 0;
}

int getpeername(SOCKET s, sockaddr* name, int* length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (!name) return Fail(WSAEFAULT);
  wsposix::Inet a;
  int error = wsposix::PeerName(e.fd, &a);
  if (!error) error = writeAddress(a, name, length);
  return error ? Fail(error) : 0;
}

int getsockopt(SOCKET s, int level, int option, char* value, int* length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (!value || !length) return Fail(WSAEFAULT);
  if (level == SOL_SOCKET && option == SO_LINGER) {
    if (*length < int(sizeof(linger))) return Fail(WSAEFAULT);
    linger* l = reinterpret_cast<linger*>(value);
    int error = wsposix::GetLinger(e.fd, &l->l_onoff, &l->l_linger);
    if (error) return Fail(error);
    *length = int(sizeof(linger));
    return 0;
  }
  if (*length < int(sizeof(int32_t))) return Fail(WSAEFAULT);
  int v = 0, error;
  if (level == SOL_SOCKET && option == SO_ERROR) {
    // The outcome of a finished non-blocking connect, as WinSock numbers it.
    error = wsposix::PendingError(e.fd, &v);
    // Once the outcome has been read, good or bad, the connect is over and select stops treating
    // the socket as connecting.
    if (!error && e.connecting) {
      e.connecting = false;
      wsimpl::UpdateSocket(s, e);
    }
  } else {
    error = wsposix::GetOption(e.fd, level, option, &v);
  }
  if (error) return Fail(error);
  int32_t v32 = v;
  // Copied byte by byte, so the caller's buffer needs no int32_t alignment.
  for (size_t i = 0; i < sizeof v32; i++) value[i] = reinterpret_cast<const char*>(&v32)[i];
  *length = int(sizeof v32);
  return 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  SocketEntry e;
  if (!wsimpl::FindSocket(s, &e)) return SOCKET_ERROR;
  if (!value) return Fail(WSAEFAULT);
  int error;
  if (level == SOL_SOCKET && option == SO_LINGER) {
    if (length < int(sizeof(linger))) return Fail(WSAEFAULT);
    const linger* l = reinterpret_cast<const linger*>(value);
    error = wsposix::SetLinger(e.fd, l->l_onoff, l->l_linger);
  } else {
    // WinSock takes a BOOL option of any length from one byte up.
    int32_t v = 0;
    // Four bytes or more give the first four as the value; one to three give the first byte alone,
    // so a one-byte 1 arrives as 1.
    if (length >= int(sizeof v)) {
      for (size_t i = 0; i < sizeof v; i++) reinterpret_cast<char*>(&v)[i] = value[i];
    } else if (length >= 1) {
      v = value[0];
    } else {
      return Fail(WSAEFAULT);
    }
    error = wsposix::SetOption(e.fd, level, option, v);
  }
  return error ? Fail(error) : 0;
}

}  // namespace winsock
