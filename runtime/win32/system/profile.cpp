// WIN.INI as a table of the runtime. Linux has no such file; the values the plug-ins read have
// defaults drawn from the machine, and WriteProfileStringA changes them while the process runs.
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/mantlet/text.h"
#include "host/win32/system.h"

namespace {

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

std::mutex gLock;
std::vector<Entry> gEntries;
bool gLoaded = false;

bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Linux names are UTF-8; the profile answers in the Windows character set, through the host's.
std::string Windows1252(const std::string& utf8) {
  int32_t n = Utf8ToHostText(utf8.data(), int32_t(utf8.size()), nullptr, 0, nullptr);
  std::string out(size_t(n), '\0');
  Utf8ToHostText(utf8.data(), int32_t(utf8.size()), out.data(), n, nullptr);
  ConvertTextToNativeCharset(out.data(), out.data(), n, 1);
  return out;
}

// The user's full name from the password entry's comment field, else the login name.
std::string userFullName() {
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) != 0 || !found) return "";
  std::string full = found->pw_gecos ? found->pw_gecos : "";
  full = full.substr(0, full.find(','));
  return Windows1252(full.empty() ? std::string(found->pw_name) : full);
}

void loadDefaults() {
  gEntries.clear();
  std::string user = userFullName();
  // No user found: the key stays absent and callers get their own default.
  if (!user.empty()) gEntries.push_back({"MS User Info", "DefName", user});
  // No printer is installed, so [windows] has no device.
  gLoaded = true;
}

void ensureLoaded() {
  if (!gLoaded) loadDefaults();
}

}  // namespace

extern "C" WIN32_API DWORD GetProfileStringA(const char* section, const char* key,
                                             const char* fallback, char* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string value = fallback ? fallback : "";
  if (section && key) {
    std::lock_guard<std::mutex> hold(gLock);
    ensureLoaded();
    for (const Entry& e : gEntries) {
      if (same(e.section, section) && same(e.key, key)) {
        value = e.value;
        break;
      }
    }
  }
  DWORD n = DWORD(value.size() < size - 1 ? value.size() : size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return n;
}

extern "C" WIN32_API BOOL WriteProfileStringA(const char* section, const char* key,
                                              const char* value) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> hold(gLock);
  ensureLoaded();
  for (size_t i = gEntries.size(); i-- > 0;) {
    Entry& e = gEntries[i];
    if (!same(e.section, section) || (key && !same(e.key, key))) continue;
    if (key && value) {
      e.value = value;
      return 1;
    }
    gEntries.erase(gEntries.begin() + long(i));
  }
  if (key && value) gEntries.push_back({section, key, value});
  return 1;
}

extern "C" WIN32_API void ResetProfileStrings(void) {
  std::lock_guard<std::mutex> hold(gLock);
  loadDefaults();
}
