// The type-to-extension tables and renaming for a type.
#include "plugins/dirwell/extensions.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/win32/files.h"
#include "well/paths.h"
#include "well/text_values.h"

namespace dirwell {

namespace {

constexpr FourCharCode kExtensionTableType = 0x45787457;  // 'ExtW'

}  // namespace

bool ExtensionFromFileType(FourCharCode type, char* extension, char* description) {
  bool found = false;
  int16_t count = CountResourcesAllFiles(kExtensionTableType);
  for (int16_t i = 1; i <= count; ++i) {
    BlockHandle h = FindResourceByIndexAllFiles(kExtensionTableType, i);
    if (!h) continue;
    int32_t size = GetRelocatableBlockSize(h);
    if (size < well::kExtensionEntrySize) continue;
    char e[4];
    char d[well::kDescriptionSize];
    BlockLock lock(h);
    if (well::ExtensionFromFileTypeEntries(lock.bytes(), size, type, e, description ? d : nullptr)) {
      std::memcpy(extension, e, 4);
      if (description) std::memcpy(description, d, sizeof d);
      found = true;
    }
  }
  return found;
}

int32_t RenameExtensionForType(char* path, FourCharCode type) {
  char extension[4];
  if (!ExtensionFromFileType(type, extension, nullptr)) return kErrParam;
  char renamed[well::kPathBufferSize];
  DWORD e = well::PathWithExtension(path, extension, renamed);
  if (e != ERROR_SUCCESS) return int32_t(e);
  if (!MoveFileA(path, renamed)) return int32_t(GetLastError());
  std::memcpy(path, renamed, std::strlen(renamed) + 1);
  return 0;
}

}  // namespace dirwell
