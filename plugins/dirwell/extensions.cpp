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

// Translates between four-character file types and three-character extensions, and renames a file
// to suit a type. Both lookups search either the tables in the resource chain or, when there are
// none at all, the built-in table; the two sources are never mixed. The built-in entries are first
// laid out in the resource's byte form, so the same library parsers read both.
// RenameExtensionForType uses the type lookup and then moves the file.
constexpr FourCharCode kExtensionTableType = 0x45787457;  // 'ExtW'

// The same entries as the 'ExtW' resource of our resource file, for when no table is in the
// resource chain (a host that does not open its plug-ins' resource files).
struct BuiltInEntry {
  // Sized for exactly four characters and a NUL, so shorter types are padded with a space, as "CSV
  // " is.
  const char type[5];
  // Exactly three characters and a NUL; BuiltInEntries copies three bytes without looking at the
  // length.
  const char extension[4];
  const char* description;
};
constexpr BuiltInEntry kBuiltInTable[] = {
    {"TEXT", "txt", "Text document"},     {"PICT", "pct", "Picture"},
    {"OSDB", "osd", "Ostra data file"},   {"OSTR", "ost", "Ostra structure file"},
    {"rsrc", "rsr", "Resource file"},     {"BINA", "bin", "Binary file"},
    {"CSV ", "csv", "Comma-separated text"}, {"HTML", "htm", "Web page"},
};
constexpr int32_t kBuiltInCount = int32_t(sizeof kBuiltInTable / sizeof kBuiltInTable[0]);

// The built-in table in the resource's own form, 40 bytes an entry.
const uint8_t* BuiltInEntries() {
  // Filled on the first call and kept for the life of the module, so the returned pointer stays
  // valid and callers must not free it.
  static uint8_t table[kBuiltInCount * well::kExtensionEntrySize];
  static bool made = false;
  if (!made) {
    // The zeros end the descriptions: strncpy writes at most bytes 7 to 38 of an entry, so byte 39
    // stays 0 even for a text of 32 characters or more.
    std::memset(table, 0, sizeof table);
    for (int32_t i = 0; i < kBuiltInCount; ++i) {
      uint8_t* e = table + i * well::kExtensionEntrySize;
      const char* t = kBuiltInTable[i].type;
      // The type little-endian, its first character in the most significant byte.
      e[0] = uint8_t(t[3]);
      // For "PICT" the four bytes are T, C, I, P, which read as a little-endian number give
      // 0x50494354.
      e[1] = uint8_t(t[2]);
      e[2] = uint8_t(t[1]);
      e[3] = uint8_t(t[0]);
      // No NUL is stored after the extension; the description starts directly behind it at byte 7.
      std::memcpy(e + 4, kBuiltInTable[i].extension, 3);
      std::strncpy(reinterpret_cast<char*>(e + 7), kBuiltInTable[i].description, 32);
    }
    made = true;
  }
  return table;
}

}  // namespace

bool ChainHasExtensionTables() { return CountResourcesAllFiles(kExtensionTableType) > 0; }

// Stops at the first table with a match, unlike ExtensionFromFileType, which goes on to the last.
bool FileTypeFromExtension(const char* extension, FourCharCode* type) {
  if (ChainHasExtensionTables()) {
    int16_t count = CountResourcesAllFiles(kExtensionTableType);
    for (int16_t i = 1; i <= count; ++i) {
      BlockHandle h = FindResourceByIndexAllFiles(kExtensionTableType, i);
      if (!h) continue;
      // The block is relocatable, so it stays locked while the parser holds a pointer into it; the
      // lock ends with each pass, also on the early return.
      BlockLock lock(h);
      if (well::FileTypeFromExtensionEntries(lock.bytes(), GetRelocatableBlockSize(h), extension, type))
        return true;
    }
    // Once the chain holds a table, a miss is final and the built-in entries are not tried.
    return false;
  }
  return well::FileTypeFromExtensionEntries(BuiltInEntries(), kBuiltInCount * well::kExtensionEntrySize,
                                            extension, type);
}

bool ExtensionFromFileType(FourCharCode type, char* extension, char* description) {
  if (!ChainHasExtensionTables())
    return well::ExtensionFromFileTypeEntries(BuiltInEntries(), kBuiltInCount * well::kExtensionEntrySize,
                                              type, extension, description);
  bool found = false;
  int16_t count = CountResourcesAllFiles(kExtensionTableType);
  for (int16_t i = 1; i <= count; ++i) {
    BlockHandle h = FindResourceByIndexAllFiles(kExtensionTableType, i);
    if (!h) continue;
    int32_t size = GetRelocatableBlockSize(h);
    // Too small for even one entry, so there is nothing to parse.
    if (size < well::kExtensionEntrySize) continue;
    char e[4];
    char d[well::kDescriptionSize];
    BlockLock lock(h);
    // Each table is parsed into the locals e and d, and only a hit is copied out, so a later table
    // without the type cannot disturb an earlier answer.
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
  // Done only after the move succeeded; the extra byte carries the NUL.
  std::memcpy(path, renamed, std::strlen(renamed) + 1);
  return 0;
}

}  // namespace dirwell
