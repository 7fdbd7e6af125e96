// Corvid's status codes: 0 success, WinSock errors negated, platform errors, and our own codes
// from 9995 up.
#pragma once

#include <cstdint>

namespace corvid {

typedef int16_t Status;

enum : Status {
  StatusOk = 0,
  StatusMemory = -108,
  StatusHostEvent = 9995,
  StatusFileExists = 9996,
  StatusCancelled = 10000,
  StatusNoSuchCommand = 10001,
  StatusBadArrayType = 10002,
  StatusNotAnObject = 10004,
  StatusNoNetwork = 10026,
  StatusTimedOut = 10064,
  StatusPeerClosed = 10071,
  StatusLookupTimedOut = 10074,
};

// A WinSock error as a status.
inline Status WinSockStatus(int error) { return Status(-error); }

}  // namespace corvid
