// Windows path strings, companion files and 'ExtW' tables.
#include "well/paths.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace well {

namespace {

// The start of the path's last component: after its last backslash, slash or drive colon.
const char* lastComponent(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// The last dot of the path's last component, when at most three characters follow it; else
// null. A dot in a folder's name is never taken: it would name a file of the parent folder.
const char* shortExtensionDot(const char* path) {
  const char* dot = std::strrchr(lastComponent(path), '.');
  if (!dot || std::strlen(dot + 1) > 3) return nullptr;
  return dot;
}

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

uint32_t entryType(const uint8_t* e) {
  return uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
}

int32_t entryCount(const uint8_t* entries, int32_t size) {
  return entries && size > 0 ? size / kExtensionEntrySize : 0;
}

}  // namespace

DWORD PathFromTextValue(const TextValue* text, char* out) {
  if (CStringFromTextValue(text, out, kPathBufferSize) > kMaxPathLength) {
    out[0] = '\0';
    return ERROR_BAD_PATHNAME;
  }
  return ERROR_SUCCESS;
}

void ExtensionOfPath(const char* path, char* out) {
  const char* dot = shortExtensionDot(path);
  std::strcpy(out, dot ? dot + 1 : "");
}

bool IsDriveRootPath(const char* path) {
  char c = path[0];
  return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':' && path[2] == '\\' &&
         path[3] == '\0';
}

void RemoveTrailingBackslash(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == '\\') path[n - 1] = '\0';
}

DWORD PathWithExtension(const char* path, const char* extension, char* out) {
  char buffer[kPathBufferSize * 2];
  size_t n = std::strlen(path);
  if (n > size_t(kMaxPathLength)) {
    out[0] = '\0';
    return ERROR_BAD_PATHNAME;
  }
  std::memcpy(buffer, path, n + 1);
  const char* dot = shortExtensionDot(buffer);
  size_t keep = dot ? size_t(dot - buffer) + 1 : n;
  if (!dot) buffer[keep++] = '.';
  size_t e = std::strlen(extension);
  if (keep + e > size_t(kMaxPathLength)) {
    out[0] = '\0';
    return ERROR_BAD_PATHNAME;
  }
  std::memcpy(buffer + keep, extension, e + 1);
  std::memcpy(out, buffer, keep + e + 1);
  return ERROR_SUCCESS;
}

bool CompanionResourceName(const char* path, char* out) {
  const char* dot = shortExtensionDot(path);
  if (dot && sameIgnoringCase(dot + 1, "rsr")) {  // the file is itself a resource file
    out[0] = '\0';
    return false;
  }
  const char* extension = dot && sameIgnoringCase(dot + 1, "osd") ? "osr" : "rsr";
  return PathWithExtension(path, extension, out) == ERROR_SUCCESS;
}

bool FileTypeFromExtensionEntries(const uint8_t* entries, int32_t size, const char* extension,
                                  FourCharCode* type) {
  for (int32_t i = 0, n = entryCount(entries, size); i < n; ++i) {
    const uint8_t* e = entries + i * kExtensionEntrySize;
    if (std::strncmp(reinterpret_cast<const char*>(e + 4), extension, 3) == 0) {
      *type = entryType(e);
      return true;
    }
  }
  return false;
}

bool ExtensionFromFileTypeEntries(const uint8_t* entries, int32_t size, FourCharCode type,
                                  char* extension, char* description) {
  for (int32_t i = 0, n = entryCount(entries, size); i < n; ++i) {
    const uint8_t* e = entries + i * kExtensionEntrySize;
    if (entryType(e) != type) continue;
    std::memcpy(extension, e + 4, 3);
    extension[3] = '\0';
    if (description) {
      // The stored text is meant to end in a NUL; one that does not is cut at 33 characters.
      size_t k = 0;
      while (k < 33 && e[7 + k]) ++k;
      std::memcpy(description, e + 7, k);
      description[k] = '\0';
    }
    return true;
  }
  return false;
}

}  // namespace well
