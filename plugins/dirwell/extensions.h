// File types expressed by extensions: the 'ExtW' tables of the open resource files, and renaming
// a file to the extension of a type.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace dirwell {

// Whether any 'ExtW' table is in the resource chain. When none is (the host has not opened our
// resource file), a built-in copy of our own table answers in its place.
bool ChainHasExtensionTables();
// The first entry with the extension (compared over three characters, case-sensitively).
bool FileTypeFromExtension(const char* extension, FourCharCode* type);

// Walks every 'ExtW' resource of the open resource files; in each the first entry with the type
// gives its extension (out: 4 bytes) and, when asked, its description (34 bytes). Later
// resources are searched too, so the last one holding the type wins.
bool ExtensionFromFileType(FourCharCode type, char* extension, char* description);

// Renames the file at path (a 260-byte buffer) to the type's extension: the last dot's three or
// fewer characters are replaced, or a dot and the extension appended. 0 with the new path in the
// buffer; -50 for a type no table lists; a Windows error (the path unchanged) when the move fails.
// A move never replaces a file already holding the new name.
int32_t RenameExtensionForType(char* path, FourCharCode type);

}  // namespace dirwell
