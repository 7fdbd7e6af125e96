// The TCP stream: a non-blocking WinSock socket whose every wait is a zero-timeout poll with the
// idle routine between polls.
#pragma once

#include "host/win32/winsock.h"
#include "plugins/corvid/net/net_stream.h"

namespace corvid {

class TcpStream : public NetStream {
 public:
  TcpStream() = default;
  ~TcpStream() override;

  winsock::SOCKET socket = winsock::INVALID_SOCKET;
  uint32_t remoteFilterAddress = 0;
  uint16_t remoteFilterPort = 0;
  uint16_t localPort = 0;

  Status Open() override;
  Status Close() override;
  Status Connect(CallState* cs, IdleProc idle, uint32_t address, uint16_t port,
                 uint16_t timeout) override;
  Status Listen(CallState* cs, IdleProc idle, uint32_t remoteAddress, uint16_t remotePort,
                uint16_t* localPortInOut, uint16_t timeout) override;
  Status Accept(CallState* cs, IdleProc idle, uint16_t timeout) override;
  Status ListenAndAccept(CallState* cs, IdleProc idle, uint32_t remoteAddress, uint16_t remotePort,
                         uint16_t* localPortInOut, uint16_t timeout) override;
  Status Shutdown(CallState* cs, IdleProc idle, bool both) override;
  Status SendAll(CallState* cs, IdleProc idle, const uint8_t* data, uint32_t length,
                 uint16_t timeout) override;
  Status Receive(CallState* cs, IdleProc idle, uint8_t* buffer, uint32_t capacity,
                 uint32_t* received, bool* closed, uint16_t timeout) override;
  Status GetState(CallState* cs, IdleProc idle, int16_t* state) override;
  Status HasPendingData(CallState* cs, IdleProc idle, bool* pending) override;
  Status WaitReadable(CallState* cs, IdleProc idle, uint16_t timeout) override;

  // Kinds: 1 readable, 2 writable, 4 exceptional; the deadline is a ClockMillis value.
  Status WaitSocket(int kinds, uint32_t deadline, CallState* cs, IdleProc idle);
  // One call of the idle routine between the steps of an operation, with the socket registered
  // for `kinds`: the host gets its turn, and the routine's sleep ends as soon as the socket is
  // ready for the next step. Without a socket it is a plain call. Its answer is returned.
  Status IdleStep(int kinds, CallState* cs, IdleProc idle);
};

// A new stream with its socket open; null and the status when that fails.
TcpStream* NewTcpStream(Status* status);

}  // namespace corvid
