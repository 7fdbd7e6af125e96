// The locale calls answer for the C locale only, which reads as English (United States).
#include <cstring>

#include "host/win32/system.h"

namespace {

// Answers locale queries from a fixed table, whatever the user's settings. GetLocaleInfoA looks an
// item up here only for the locales it accepts; an unknown item or locale leaves a null value,
// which it reports as ERROR_INVALID_PARAMETER.
const char* localeValue(LCTYPE type) {
  // The flag is masked off because there are no user overrides to skip.
  switch (type & ~LOCALE_NOUSEROVERRIDE) {
    case LOCALE_SABBREVLANGNAME: return "ENU";
    case LOCALE_SCOUNTRY: return "United States";
    case LOCALE_SABBREVCTRYNAME: return "USA";
    case LOCALE_IDEFAULTCOUNTRY: return "1";
    case LOCALE_SENGLANGUAGE: return "English";
    case LOCALE_SENGCOUNTRY: return "United States";
    default: return nullptr;
  }
}

}  // namespace

extern "C" WIN32_API LCID GetSystemDefaultLCID(void) { return LOCALE_ENGLISH_US; }
extern "C" WIN32_API LCID GetUserDefaultLCID(void) { return LOCALE_ENGLISH_US; }

extern "C" WIN32_API int GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int size) {
  const char* value = nullptr;
  if (locale == LOCALE_ENGLISH_US || locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_USER_DEFAULT)
    value = localeValue(type);
  if (!value || size < 0 || (size > 0 && !buffer)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Counts the NUL: "ENU" needs 4, so size 0 returns 4, size 3 fails and size 4 copies.
  int needed = int(std::strlen(value)) + 1;
  if (size == 0) return needed;
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, value, size_t(needed));
  return needed;
}
