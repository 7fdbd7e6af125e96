// The last-error cell. The plug-ins run on the host's one thread, but a thread-local cell costs
// nothing and keeps tests that use threads honest.
#include "host/win32/base.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {
DWORD GetLastError(void) { return lastError; }
void SetLastError(DWORD error) { lastError = error; }
}
