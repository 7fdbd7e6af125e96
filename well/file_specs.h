// File specifications between the forms host code and the platform layer use: Windows paths in
// host texts, FileSpecs, working-folder references and open files; the companion resource file's
// existence; and the dates of a file.
//
// Everything here goes through the platform layer's file calls, which also answer the errors.
#pragma once

#include <cstdint>

#include "host/mantlet/files.h"
#include "host/ostra.h"
#include "host/win32/base.h"

namespace well {

// The layer's MakeFileSpec: 0, or -43 when the item does not exist (the file spec is still made).
LayerError BuildFileSpec(FileSpec* spec, int16_t volume, int32_t folderId, const uint8_t* name);
// A volume or working-folder reference resolved to its real volume and folder; on 0 or -43 the
// spec is built and that error returned; on any other error nothing is built.
LayerError FileSpecFromFolderRef(FileSpec* spec, int16_t reference, const uint8_t* name);
// The open file's volume, parent folder and name.
LayerError FileSpecFromRefNum(FileSpec* spec, FileRef ref);
// The file spec is cleared first; an empty path gives 0 and the cleared spec. A drive root ("X:\")
// gives {its volume, 1, the root}; -35 when the drive is not mapped. Otherwise one trailing
// backslash is removed, in the caller's buffer, and the path's folder and name make the file spec.
LayerError MakeFileSpecFromPath(FileSpec* spec, char* path);
// The text as a Windows path, then as above. A path longer than 259 characters is refused with
// -37 rather than cut, so no other file is ever named.
LayerError FileSpecFromTextPath(FileSpec* spec, const TextValue* text);
// The file spec's Windows path becomes the text (a new block; the old one is not freed). On failure
// the text is left alone.
LayerError TextPathFromFileSpec(TextValue* text, const FileSpec* spec);
// The catalog information of the file spec's item, looked up by name.
LayerError GetSpecCatalogInfo(CatalogInfoBlock* block, const FileSpec* spec);
// For a folder its own id, for a file its parent's.
LayerError FolderIdOfSpec(const FileSpec* spec, int32_t* id);

// The companion resource file's path of a document (CompanionResourceName) and whether that file
// exists. A resource file has no companion: out empty, false.
bool CompanionResourcePath(const char* path, char* out);

// The size of a file (low 32 bits), opened for reading; 0 when it cannot be opened.
uint32_t FileSizeOfPath(const char* path);

// A path made absolute and split into its folder (ending in a backslash) and its last name; a
// trailing backslash of the path is removed in place first. A path with no name part (a drive
// root) goes whole into the name and the folder is empty. 0, or a Windows error:
// ERROR_INVALID_DRIVE for a drive that is not mapped, ERROR_BAD_PATHNAME for a malformed or too
// long path. folder: 260 bytes; name: 260 bytes.
DWORD SplitFullPath(char* path, char* folder, char* name);

// File dates, in the platform layer's seconds (local time since 1904).
enum : int16_t {
  kFileDateCreated = 1,
  kFileDateModified = 2,
};
// 0, -50 for another `which`, or the layer's error for a path it cannot find.
LayerError GetFileDateSeconds(const char* path, int16_t which, uint32_t* seconds);
// Sets only the chosen date. Seconds that cannot be turned into a file's time give -50 and
// nothing is set.
LayerError SetFileDateSeconds(const char* path, int16_t which, uint32_t seconds);

}  // namespace well
