// GetComputerNameA from the host name, GetUserNameA from the password entry.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

#include "host/win32/system.h"

namespace {

// Copies `value` with its NUL when it fits; *size in: the buffer's bytes.
BOOL answer(const std::string& value, char* buffer, DWORD* size, DWORD failure, bool countNul) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD needed = DWORD(value.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(failure);
    return 0;
  }
  std::memcpy(buffer, value.c_str(), needed);
  *size = countNul ? needed : needed - 1;
  return 1;
}

}  // namespace

extern "C" WIN32_API BOOL GetComputerNameA(char* buffer, DWORD* size) {
  char host[256];
  if (gethostname(host, sizeof host) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  host[sizeof host - 1] = 0;
  std::string name;
  for (const char* p = host; *p && *p != '.' && name.size() < MAX_COMPUTERNAME_LENGTH; ++p)
    name += char(std::toupper(static_cast<unsigned char>(*p)));
  // Windows asks for room for the longest name whatever this one's length.
  if (size && buffer && *size < MAX_COMPUTERNAME_LENGTH + 1) {
    *size = MAX_COMPUTERNAME_LENGTH + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  return answer(name, buffer, size, ERROR_BUFFER_OVERFLOW, false);
}

extern "C" WIN32_API BOOL GetUserNameA(char* buffer, DWORD* size) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) != 0 || !found) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  return answer(found->pw_name, buffer, size, ERROR_INSUFFICIENT_BUFFER, true);
}
