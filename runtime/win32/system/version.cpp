// GetVersionExA, GetSystemInfo and GetKeyboardType from uname, sysconf and /proc/cpuinfo.
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/win32/system.h"

namespace {

// Reads "major.minor.patch" from the kernel release; missing parts stay 0.
void releaseNumbers(const char* release, DWORD* major, DWORD* minor, DWORD* build) {
  DWORD* parts[3] = {major, minor, build};
  const char* p = release;
  // "5.15.0-91" gives 5, 15 and 0: each number must be followed by a '.' for the next to be read,
  // and the text after the third is ignored.
  for (DWORD* part : parts) {
    *part = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(p, &end, 10);
    // strtoul leaves `end` at `p` when it finds no digits, so the part keeps its 0.
    if (end == p) break;
    *part = DWORD(v);
    if (*end != '.') break;
    p = end + 1;
  }
}

// One "key : value" number of /proc/cpuinfo's first processor; -1 when absent.
long cpuInfoNumber(const char* key) {
  FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (!f) return -1;
  char line[512];
  long value = -1;
  size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (line[0] == '\n') break;  // the end of the first processor
    if (std::strncmp(line, key, keyLength) != 0) continue;
    const char* colon = std::strchr(line, ':');
    // The key must be followed by a blank, so a longer word that merely begins with it does not
    // match.
    if (colon && (line[keyLength] == ' ' || line[keyLength] == '\t')) {
      value = std::strtol(colon + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return value;
}

// Accepts "x86_64" and names such as "i386" and "i686"; "aarch64" is not one.
bool isIntelFamily(const char* machine) {
  return std::strcmp(machine, "x86_64") == 0 || (machine[0] == 'i' && std::strstr(machine, "86"));
}

}  // namespace

extern "C" WIN32_API BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The caller must set the size field first, and only an exact match is accepted.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  struct utsname u;
  if (uname(&u) != 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  releaseNumbers(u.release, &info->dwMajorVersion, &info->dwMinorVersion, &info->dwBuildNumber);
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // The service-pack text tells which system really answers.
  std::string text = std::string(u.sysname) + " " + u.release;
  size_t n = text.size() < sizeof info->szCSDVersion - 1 ? text.size() : sizeof info->szCSDVersion - 1;
  std::memcpy(info->szCSDVersion, text.data(), n);
  info->szCSDVersion[n] = 0;
  return 1;
}

extern "C" WIN32_API void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  struct utsname u;
  // A failed uname counts as not Intel, and the level and revision then keep their 0 from the
  // memset.
  bool intel = uname(&u) == 0 && isIntelFamily(u.machine);
  info->wProcessorArchitecture = intel ? PROCESSOR_ARCHITECTURE_INTEL : PROCESSOR_ARCHITECTURE_UNKNOWN;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? DWORD(page) : 4096;
  info->lpMinimumApplicationAddress = 0x00010000u;
  // Both bounds are inclusive: 0x00010000 to 0x7FFEFFFF spans 0x7FFE0000 bytes, the same as
  // kUserSpace in memory.cpp. Change them together.
  info->lpMaximumApplicationAddress = 0x7FFEFFFFu;
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  if (cpus < 1) cpus = 1;
  if (cpus > 32) cpus = 32;  // the mask has 32 bits
  info->dwNumberOfProcessors = DWORD(cpus);
  // Sets one low bit per processor, so 4 give 0xF. 32 is handled apart because shifting a 32-bit
  // value by 32 is undefined.
  info->dwActiveProcessorMask = cpus == 32 ? 0xFFFFFFFFu : (1u << cpus) - 1;
  // Every processor since the Pentium reports itself as one.
  info->dwProcessorType = intel ? DWORD(PROCESSOR_INTEL_PENTIUM) : 0u;
  info->dwAllocationGranularity = 65536;
  if (intel) {
    long family = cpuInfoNumber("cpu family");
    long model = cpuInfoNumber("model");
    long stepping = cpuInfoNumber("stepping");
    // Level 5 stands in when the family cannot be read.
    info->wProcessorLevel = WORD(family > 0 ? family : 5);
    // The model goes in the high byte and the stepping in the low one: model 158 and stepping 10
    // give 0x9E0A. A value that cannot be read counts as 0.
    info->wProcessorRevision = WORD(((model > 0 ? model : 0) & 0xFF) << 8 |
                                    ((stepping > 0 ? stepping : 0) & 0xFF));
  }
}

// The answers are fixed and no device is asked; an unknown typeFlag gives 0 without setting an
// error.
extern "C" WIN32_API int GetKeyboardType(int typeFlag) {
  switch (typeFlag) {
    case 0: return 4;   // the enhanced 101/102-key keyboard
    case 1: return 0;
    case 2: return 12;  // function keys
    default: return 0;
  }
}
