// Windows paths as host code names files: extensions, drive roots, companion resource files and
// the type-to-extension tables of 'ExtW' resources.
//
// Paths hold at most 259 characters in 260-byte buffers. A path that would not fit is refused
// with ERROR_BAD_PATHNAME rather than cut, so no operation ever names a different file.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "host/win32/base.h"
#include "well/text_values.h"

namespace well {

constexpr int32_t kMaxPathLength = kPathBufferSize - 1;

// The host text as a Windows path (converted to the Windows set): 0, or ERROR_BAD_PATHNAME when
// the text is longer than 259 characters (out is then empty).
DWORD PathFromTextValue(const TextValue* text, char* out);

// The characters after the last dot of the path's last component when at most three follow it,
// else empty; dots in folder names never count. out: 4 bytes.
void ExtensionOfPath(const char* path, char* out);
// Exactly a drive letter, a colon and a backslash ("X:\").
bool IsDriveRootPath(const char* path);
// Removes one trailing backslash, in place.
void RemoveTrailingBackslash(char* path);
// Gives the path the extension: when the last dot of its last component has at most three
// characters after it they are replaced, otherwise a dot and the extension are appended. 0, or ERROR_BAD_PATHNAME when the
// result would pass 259 characters (out is then empty). out: 260 bytes, may be the path.
DWORD PathWithExtension(const char* path, const char* extension, char* out);

// The companion resource file's path of a document: the same name with the extension "rsr"
// ("osd", the host's data files, becomes "osr"). False, and out empty, when the path is itself a
// resource file (extension "rsr", any case) or the companion's path would be too long.
bool CompanionResourceName(const char* path, char* out);

// 'ExtW' resources: whole 40-byte entries {file type as a 32-bit little-endian value whose most
// significant byte is the first character; three extension characters; a 33-byte NUL-terminated
// description}. Extensions compare over at most three characters, case-sensitively.
constexpr int32_t kExtensionEntrySize = 40;
constexpr int32_t kDescriptionSize = 34;  // the longest description and a NUL
// The first entry with the extension gives the type.
bool FileTypeFromExtensionEntries(const uint8_t* entries, int32_t size, const char* extension,
                                  FourCharCode* type);
// The first entry with the type gives its extension (out: 4 bytes) and, when asked, its
// description.
bool ExtensionFromFileTypeEntries(const uint8_t* entries, int32_t size, FourCharCode type,
                                  char* extension, char* description);

}  // namespace well
