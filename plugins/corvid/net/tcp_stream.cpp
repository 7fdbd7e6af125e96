// The TCP stream.
#include "plugins/corvid/net/tcp_stream.h"

#include <new>

#include "plugins/corvid/net/names.h"

namespace ws = winsock;

namespace corvid {

namespace {

// Call it directly after the failed call, since another WinSock call in between may replace the
// error it reads.
Status lastStatus() { return WinSockStatus(ws::WSAGetLastError()); }

// The sum may wrap past 32 bits, which passed() allows for. The longest wait, 65535 seconds, is
// 65,535,000 ms, well inside the signed range that passed() needs.
uint32_t deadlineAfter(uint16_t seconds) { return ClockMillis() + uint32_t(seconds) * 1000; }

// The signed difference keeps the order right across a wrap of the clock: with the clock at
// 0xFFFFFFF0 and the deadline at 0x10 it is -32, so not yet passed. A plain comparison would time
// out at once.
bool passed(uint32_t deadline) { return int32_t(ClockMillis() - deadline) > 0; }

// While a stream waits, the platform's event wait also wakes for its socket.
class SocketInterest {
 public:
  SocketInterest(ws::SOCKET s, int16_t events) : s_(s) {
    // A failed registration is no error: the polling works without it, and the destructor then has
    // nothing to undo.
    registered_ = s != ws::INVALID_SOCKET && ws::RegisterSocketWait(s, events) == 0;
  }
  ~SocketInterest() {
    if (registered_) ws::UnregisterSocketWait(s_);
  }
  // A copy would unregister the same socket a second time.
  SocketInterest(const SocketInterest&) = delete;
  SocketInterest& operator=(const SocketInterest&) = delete;

 private:
  ws::SOCKET s_;
  bool registered_;
};

// Takes address and port in host byte order and stores them in network order.
ws::sockaddr_in inetAddress(uint32_t address, uint16_t port) {
  ws::sockaddr_in a{};
  a.sin_family = ws::AF_INET;
  a.sin_port = ws::htons(port);
  a.sin_addr.s_addr = ws::htonl(address);
  return a;
}

const ws::sockaddr* asAddress(const ws::sockaddr_in* a) {
  return reinterpret_cast<const ws::sockaddr*>(a);
}

}  // namespace

// The caller owns the stream returned. When Open fails, the delete also closes a socket that was
// created but could not be made non-blocking.
TcpStream* NewTcpStream(Status* status) {
  TcpStream* stream = new (std::nothrow) TcpStream;
  if (!stream) {
    *status = StatusMemory;
    return nullptr;
  }
  *status = stream->Open();
  if (*status) {
    delete stream;
    return nullptr;
  }
  return stream;
}

TcpStream::~TcpStream() { Close(); }

Status TcpStream::Open() {
  socket = ws::socket(ws::AF_INET, ws::SOCK_STREAM, 0);
  if (socket == ws::INVALID_SOCKET) return lastStatus();
  uint32_t on = 1;
  // The waits depend on this mode: connect, accept, send and recv must report WSAEWOULDBLOCK
  // instead of blocking, or the idle routine would not get its turn.
  if (ws::ioctlsocket(socket, ws::FIONBIO, &on) != 0) return lastStatus();
  return 0;
}

Status TcpStream::Close() {
  // Shutdown clears `connected`, and its status is dropped; only the result of closesocket is
  // returned.
  if (connected) Shutdown(nullptr, nullptr, false);
  Status s = 0;
  if (socket != ws::INVALID_SOCKET) {
    if (ws::closesocket(socket) != 0) s = lastStatus();
    socket = ws::INVALID_SOCKET;  // a second close must not reach a socket that took the number
  }
  return s;
}

// Each round polls, then calls the idle routine, then checks the deadline. A socket that is ready
// therefore wins over an expired deadline, and even a timeout of 0 gets one poll and one idle
// call. A nonzero answer from the idle routine ends the wait and is returned as is. Success means
// that one of the kinds is ready, not which.
Status TcpStream::WaitSocket(int kinds, uint32_t deadline, CallState* cs, IdleProc idle) {
  SocketInterest interest(socket, int16_t(kinds));
  for (;;) {
    // select overwrites the sets with its result, so they are rebuilt for every poll.
    ws::fd_set readable, writable, exceptional;
    ws::FdZero(&readable);
    ws::FdZero(&writable);
    ws::FdZero(&exceptional);
    if (kinds & 1) ws::FdAdd(socket, &readable);
    if (kinds & 2) ws::FdAdd(socket, &writable);
    if (kinds & 4) ws::FdAdd(socket, &exceptional);
    ws::timeval zero{0, 0};
    int n = ws::select(0, (kinds & 1) ? &readable : nullptr, (kinds & 2) ? &writable : nullptr,
                       (kinds & 4) ? &exceptional : nullptr, &zero);
    if (n == ws::SOCKET_ERROR) return lastStatus();
    if (n > 0) return 0;
    if (idle) {
      if (Status s = idle(cs)) return s;
    }
    if (passed(deadline)) return StatusTimedOut;
  }
}

Status TcpStream::IdleStep(int kinds, CallState* cs, IdleProc idle) {
  if (!idle) return 0;
  SocketInterest interest(socket, int16_t(kinds));
  return idle(cs);
}

Status TcpStream::Connect(CallState* cs, IdleProc idle, uint32_t address, uint16_t port,
                          uint16_t timeout) {
  ws::sockaddr_in any = inetAddress(0, 0);
  // Address 0 and port 0 leave the choice of both to the system.
  if (ws::bind(socket, asAddress(&any), sizeof any) != 0) return lastStatus();
  ws::sockaddr_in peer = inetAddress(address, port);
  if (ws::connect(socket, asAddress(&peer), sizeof peer) != 0) {
    if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) return lastStatus();
    if (Status s = WaitSocket(2, deadlineAfter(timeout), cs, idle)) return s;
    // Writable only says the connect finished; whether it succeeded is the socket's error.
    int32_t error = 0;
    int length = sizeof error;
    if (ws::getsockopt(socket, ws::SOL_SOCKET, ws::SO_ERROR, reinterpret_cast<char*>(&error),
                       &length) != 0)
      return lastStatus();
    if (error) return WinSockStatus(error);
  }
  connected = true;
  return 0;
}

Status TcpStream::Listen(CallState* cs, IdleProc idle, uint32_t remoteAddress, uint16_t remotePort,
                         uint16_t* localPortInOut, uint16_t timeout) {
  (void)cs;
  (void)idle;
  (void)timeout;
  // Bind where the peer can reach us: the interface of the route to a named peer; any peer may
  // come by any of our addresses, so then every one of them (our own name may resolve to an
  // address no peer uses, such as 127.0.1.1).
  uint32_t own = 0;
  if (remoteAddress != 0) {
    if (Status s = LocalAddressFor(remoteAddress, &own)) return s;
  }
  // The peer filter is only stored here; Accept applies it to each arriving connection, with 0
  // matching anything.
  remoteFilterAddress = remoteAddress;
  remoteFilterPort = remotePort;
  localPort = localPortInOut ? *localPortInOut : 0;
  ws::sockaddr_in a = inetAddress(own, localPort);
  if (ws::bind(socket, asAddress(&a), sizeof a) != 0) return lastStatus();
  // Only a requested port of 0 needs the question to the system; a fixed port is already in the
  // caller's variable.
  if (localPort == 0 && localPortInOut) {
    ws::sockaddr_in chosen{};
    int length = sizeof chosen;
    if (ws::getsockname(socket, reinterpret_cast<ws::sockaddr*>(&chosen), &length) != 0)
      return lastStatus();
    *localPortInOut = ws::ntohs(chosen.sin_port);
  }
  if (ws::listen(socket, 3) != 0) return lastStatus();
  return 0;
}

Status TcpStream::Accept(CallState* cs, IdleProc idle, uint16_t timeout) {
  // One deadline covers the whole loop, so rejected peers do not extend the wait. A timeout of 0
  // means 65535 seconds, a little over 18 hours.
  uint32_t deadline = deadlineAfter(timeout == 0 ? 65535 : timeout);
  for (;;) {
    if (Status s = WaitSocket(1, deadline, cs, idle)) return s;
    ws::sockaddr_in peer{};
    int length = sizeof peer;
    ws::SOCKET accepted = ws::accept(socket, reinterpret_cast<ws::sockaddr*>(&peer), &length);
    if (accepted == ws::INVALID_SOCKET) {
      // The peer may have gone again between the poll and the accept: wait on.
      if (ws::WSAGetLastError() == ws::WSAEWOULDBLOCK) continue;
      return lastStatus();
    }
    bool wrongAddress = remoteFilterAddress != 0 && ws::ntohl(peer.sin_addr.s_addr) != remoteFilterAddress;
    bool wrongPort = remoteFilterPort != 0 && ws::ntohs(peer.sin_port) != remoteFilterPort;
    if (wrongAddress || wrongPort) {
      ws::closesocket(accepted);
      // WaitSocket returns before its deadline check when a connection is ready, so without this
      // test a steady run of wrong peers could hold the loop past the deadline.
      if (passed(deadline)) return StatusTimedOut;
      continue;
    }
    // The accepted socket takes the listener's place, so the same stream object goes on as the
    // connection and accepts no further peers. The listener is closed first, while its handle is
    // still at hand.
    ws::closesocket(socket);
    socket = accepted;
    connected = true;
    return 0;
  }
}

Status TcpStream::ListenAndAccept(CallState* cs, IdleProc idle, uint32_t remoteAddress,
                                  uint16_t remotePort, uint16_t* localPortInOut, uint16_t timeout) {
  if (Status s = Listen(cs, idle, remoteAddress, remotePort, localPortInOut, timeout)) return s;
  return Accept(cs, idle, timeout);
}

Status TcpStream::Shutdown(CallState* cs, IdleProc idle, bool both) {
  (void)cs;
  (void)idle;
  // Cleared even if the call below fails, so Close does not try the shutdown again.
  connected = false;
  if (ws::shutdown(socket, both ? ws::SD_BOTH : ws::SD_SEND) != 0) return lastStatus();
  return 0;
}

// The timeout limits the time without progress, not the whole transfer: each wait gets a fresh
// deadline, and a long send may take many times `timeout`.
Status TcpStream::SendAll(CallState* cs, IdleProc idle, const uint8_t* data, uint32_t length,
                          uint16_t timeout) {
  uint32_t lastProgress = ClockMillis();
  while (length > 0) {
    if (Status s = WaitSocket(2, deadlineAfter(timeout), cs, idle)) return s;
    // send takes a signed int, so one call is offered at most 1 GiB; it may accept less, and the
    // loop goes on with the rest.
    int chunk = length > 0x40000000u ? 0x40000000 : int(length);
    int n = ws::send(socket, reinterpret_cast<const char*>(data), chunk, 0);
    if (n == ws::SOCKET_ERROR) {
      if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) return lastStatus();
      // Covers a socket that polls as writable but still refuses the data: WaitSocket would
      // succeed each time, so the time since the last accepted bytes is checked here.
      if (int32_t(ClockMillis() - (lastProgress + uint32_t(timeout) * 1000)) >= 0)
        return StatusTimedOut;
      continue;
    }
    data += n;
    length -= uint32_t(n);
    lastProgress = ClockMillis();
  }
  return 0;
}

Status TcpStream::Receive(CallState* cs, IdleProc idle, uint8_t* buffer, uint32_t capacity,
                          uint32_t* received, bool* closed, uint16_t timeout) {
  *received = 0;
  if (closed) *closed = false;
  Status status = 0;
  // The idle routine gets a turn even when data is already there, so a caller reading in a loop
  // still lets the host run and can be cancelled.
  if (idle) {
    SocketInterest interest(socket, 1);
    status = idle(cs);
  }
  int chunk = capacity > 0x40000000u ? 0x40000000 : int(capacity);
  // Reads first and waits only when nothing is there. The first bytes to arrive end the call, so
  // `received` may be well below `capacity`.
  while (status == 0) {
    int n = ws::recv(socket, reinterpret_cast<char*>(buffer), chunk, 0);
    if (n > 0) {
      *received = uint32_t(n);
      return 0;
    }
    if (n == 0) {
      if (closed) *closed = true;
      return StatusPeerClosed;
    }
    if (ws::WSAGetLastError() != ws::WSAEWOULDBLOCK) return lastStatus();
    status = WaitSocket(1, deadlineAfter(timeout), cs, idle);
  }
  return status;
}

Status TcpStream::GetState(CallState* cs, IdleProc idle, int16_t* state) {
  *state = 255;
  if (idle) {
    SocketInterest interest(socket, 1);
    if (Status s = idle(cs)) return s;
  }
  ws::fd_set readable;
  ws::FdZero(&readable);
  ws::FdAdd(socket, &readable);
  ws::timeval zero{0, 0};
  int n = ws::select(0, &readable, nullptr, nullptr, &zero);
  if (n == ws::SOCKET_ERROR) return lastStatus();
  if (n == 0) {
    *state = 8;
    return 0;
  }
  // A readable socket with no bytes waiting is at the end of the stream, hence state 0; with 5
  // bytes waiting it is 8, even if the peer has already closed behind them.
  uint32_t waiting = 0;
  if (ws::ioctlsocket(socket, ws::FIONREAD, &waiting) != 0) return lastStatus();
  *state = waiting ? 8 : 0;
  return 0;
}

Status TcpStream::HasPendingData(CallState* cs, IdleProc idle, bool* pending) {
  *pending = false;
  if (idle) {
    SocketInterest interest(socket, 1);
    if (Status s = idle(cs)) return s;
  }
  // A quiet connection and one the peer has closed both give false here; GetState tells them
  // apart.
  uint32_t waiting = 0;
  if (ws::ioctlsocket(socket, ws::FIONREAD, &waiting) != 0) return lastStatus();
  *pending = waiting > 0;
  return 0;
}

// The peer's close also makes the socket readable, so success does not promise that bytes are
// waiting.
Status TcpStream::WaitReadable(CallState* cs, IdleProc idle, uint16_t timeout) {
  return WaitSocket(1, deadlineAfter(timeout), cs, idle);
}

}  // namespace corvid
