// WinHelpA: no help viewer exists here. Requests fail as they do on a machine whose help file
// cannot be found, and the last one is kept so callers' tests can see what was asked.
#include <cstring>
#include <mutex>

#include "host/win32/system.h"

namespace {

std::mutex gLock;
WinHelpRequest gLast;
int32_t gCount = 0;

void copyCut(char* out, size_t capacity, const char* in) {
  size_t n = in ? strnlen(in, capacity - 1) : 0;
  if (n) std::memcpy(out, in, n);
  out[n] = 0;
}

}  // namespace

extern "C" WIN32_API BOOL WinHelpA(HWND window, const char* helpFile, UINT command, uintptr_t data) {
  {
    std::lock_guard<std::mutex> hold(gLock);
    std::memset(&gLast, 0, sizeof gLast);
    gLast.window = window;
    copyCut(gLast.helpFile, sizeof gLast.helpFile, helpFile);
    gLast.command = command;
    if (command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND)
      copyCut(gLast.data, sizeof gLast.data, reinterpret_cast<const char*>(data));
    ++gCount;
  }
  // Closing a viewer that never opened succeeds.
  if (command == HELP_QUIT) return 1;
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

extern "C" WIN32_API int32_t LastWinHelpRequest(WinHelpRequest* last) {
  std::lock_guard<std::mutex> hold(gLock);
  if (last) *last = gLast;
  return gCount;
}
