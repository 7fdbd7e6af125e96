// The stream interface that the network commands and the protocol clients use, and the calling
// convention its blocking operations share: a caller-owned CallState, an idle routine called
// between polls (null: never called), and a timeout in seconds.
#pragma once

#include <cstdint>

#include "host/mantlet/events.h"
#include "plugins/corvid/progress.h"
#include "plugins/corvid/registry.h"
#include "plugins/corvid/status.h"

namespace corvid {

struct CallState {
  ProgressWindow* progress;  // null when the command shows no progress window
};

typedef Status (*IdleProc)(CallState* state);

class NetStream : public RegisteredObject {
 public:
  NetStream() : RegisteredObject(ObjectKind::TcpStream) {}
  bool connected = false;

  virtual Status Open() = 0;
  virtual Status Close() = 0;
  virtual Status Connect(CallState* cs, IdleProc idle, uint32_t address, uint16_t port,
                         uint16_t timeout) = 0;
  virtual Status Listen(CallState* cs, IdleProc idle, uint32_t remoteAddress, uint16_t remotePort,
                        uint16_t* localPort, uint16_t timeout) = 0;
  virtual Status Accept(CallState* cs, IdleProc idle, uint16_t timeout) = 0;
  virtual Status ListenAndAccept(CallState* cs, IdleProc idle, uint32_t remoteAddress,
                                 uint16_t remotePort, uint16_t* localPort, uint16_t timeout) = 0;
  virtual Status Shutdown(CallState* cs, IdleProc idle, bool both) = 0;
  virtual Status SendAll(CallState* cs, IdleProc idle, const uint8_t* data, uint32_t length,
                         uint16_t timeout) = 0;
  virtual Status Receive(CallState* cs, IdleProc idle, uint8_t* buffer, uint32_t capacity,
                         uint32_t* received, bool* closed, uint16_t timeout) = 0;
  virtual Status GetState(CallState* cs, IdleProc idle, int16_t* state) = 0;
  virtual Status HasPendingData(CallState* cs, IdleProc idle, bool* pending) = 0;
  virtual Status WaitReadable(CallState* cs, IdleProc idle, uint16_t timeout) = 0;
};

// The toolkit's idle routine: background tasks, one event, the progress window, cancellation.
Status IdleRoutine(CallState* state);
// Handles the event for the progress window; true when it cancels the running operation.
bool HandleProgressEvent(CallState* state, const InputEvent* event);

// The runtime's millisecond clock (it follows the platform's ticks, virtual clock included).
uint32_t ClockMillis();

}  // namespace corvid
