// File information and attributes.
#include "plugins/dirwell/file_info.h"

#include <cstring>

#include "host/mantlet/files.h"
#include "host/win32/files.h"
#include "plugins/dirwell/extensions.h"
#include "plugins/dirwell/parameters.h"
#include "well/byte_order.h"
#include "well/dates.h"
#include "well/file_specs.h"
#include "well/paths.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace dirwell {

// Reads and changes what is known about a single file or folder. The type, size, read-only and
// visibility queries go through GetFileInfo, which joins the layer's catalog data with the Windows
// attributes in one record from which each command picks its fields. The date commands and the
// setters convert the path themselves and call the library or Windows directly. Setting a type is
// really a rename, after which the caller's text must be replaced by the new path.
int16_t GetWin32Attributes(const char* path, bool* folder, bool* hidden, bool* readOnly) {
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES) return kErrNotFound;
  *folder = a & FILE_ATTRIBUTE_DIRECTORY;
  *hidden = a & FILE_ATTRIBUTE_HIDDEN;
  *readOnly = a & FILE_ATTRIBUTE_READONLY;
  return kNoErr;
}

namespace {

// Reads the attributes first and changes one bit, because SetFileAttributesA replaces the whole
// set. Clearing read-only (0x01) in 0x21 writes 0x20, so the archive bit survives. A path without
// attributes answers kErrNotFound, a failed write the Windows error.
int32_t SetAttributeBit(const char* path, DWORD bit, bool on) {
  DWORD a = GetFileAttributesA(path);
  if (a == INVALID_FILE_ATTRIBUTES) return kErrNotFound;
  a = on ? (a | bit) : (a & ~bit);
  if (!SetFileAttributesA(path, a)) return int32_t(GetLastError());
  return 0;
}

}  // namespace

int32_t SetReadOnlyAttribute(const char* path, bool on) {
  return SetAttributeBit(path, FILE_ATTRIBUTE_READONLY, on);
}

int32_t SetHiddenAttribute(const char* path, bool on) {
  return SetAttributeBit(path, FILE_ATTRIBUTE_HIDDEN, on);
}

// True for folders as well as files; use IsFolder to tell them apart.
bool PathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const char* path) {
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The buffer must hold 260 bytes. A path of 258 characters grows to 259 and its NUL still fits;
// one of 259 without a final backslash is refused. An empty path becomes "\".
bool AppendBackslash(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == '\\') return true;
  if (n + 1 > size_t(well::kMaxPathLength)) return false;
  path[n] = '\\';
  path[n + 1] = '\0';
  return true;
}

// The fields are filled only after the last check that can fail, so on an error the record is all
// zeros.
int16_t GetFileInfo(const TextValue* path, FileInfoRecord* record) {
  std::memset(record, 0, sizeof *record);
  FileSpec spec;
  LayerError e = well::FileSpecFromTextPath(&spec, path);
  if (e != kNoErr) return e;
  CatalogInfoBlock block{};
  e = well::GetSpecCatalogInfo(&block, &spec);
  if (e != kNoErr) return e;
  char windowsPath[well::kPathBufferSize];
  // The catalog works from a FileSpec but the attribute calls need a Windows path, so the same
  // text is converted a second time.
  if (well::PathFromTextValue(path, windowsPath) != ERROR_SUCCESS) return kErrBadName;
  bool folder = false, hidden = false, readOnly = false;
  e = GetWin32Attributes(windowsPath, &folder, &hidden, &readOnly);
  if (e != kNoErr) return e;
  bool isFolder = block.attributes & kAttrFolder;
  record->isFolder = isFolder;
  record->creation = block.creationDate;
  record->modification = block.modificationDate;
  // For a folder this block is skipped, and its type and sizes keep the zeros from the memset.
  if (!isFolder) {
    record->fileType = block.fileType;
    if (record->fileType == 0 && !ChainHasExtensionTables()) {
      // The layer found no table for the extension; ours answers in its place.
      const char* slash = std::strrchr(windowsPath, '\\');
      char extension[4];
      // Only the part after the last backslash is examined, so a dot in a folder's name is not
      // taken for an extension: "C:\a.b\readme" passes just "readme".
      well::ExtensionOfPath(slash ? slash + 1 : windowsPath, extension);
      FourCharCode type = 0;
      if (extension[0] && FileTypeFromExtension(extension, &type)) record->fileType = type;
    }
    // The lengths are made unsigned before they are added, so two large forks do not overflow a
    // signed sum.
    record->physicalSize = uint32_t(block.dataPhysicalLength) + uint32_t(block.resourcePhysicalLength);
    record->logicalSize = uint32_t(block.dataLogicalLength) + uint32_t(block.resourceLogicalLength);
    record->dataSize = uint32_t(block.dataLogicalLength);
    record->resourceSize = uint32_t(block.resourceLogicalLength);
  }
  record->readOnly = readOnly;
  record->hidden = hidden;
  // -1 keeps a file apart from an empty folder, whose count is 0.
  record->entryCount = isFolder ? block.entryCount : int16_t(-1);
  return kNoErr;
}

// The answer has no room for an error code, so a failure gives the empty string.
void FileTypeCommand(void** params, ResultCell* result) {
  uint8_t* out = StringResult(result);
  FileInfoRecord info;
  if (GetFileInfo(TextParam(params, 0), &info) != kNoErr) {
    out[0] = 0;
    return;
  }
  // The record and the string conversion use opposite byte orders; SetTypeCommand makes the same
  // swap on the way in.
  well::PascalFromFourCharCode(well::SwapBytes32(info.fileType), out);
}

// Gives the file the extension that belongs to the type. Selector 3 reads the type from the second
// parameter and 7 from the third; 5 reads none and passes the empty string. The text parameter is
// both input and output.
int32_t SetTypeCommand(int32_t selector, void** params) {
  TextValue* text = TextInOut(params, 0);
  char path[well::kPathBufferSize];
  DWORD bad = well::PathFromTextValue(text, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  static const uint8_t kEmpty[1] = {0};
  const uint8_t* typeString = selector == 3 ? StringParam(params, 1)
                              : selector == 7 ? StringParam(params, 2)
                                              : kEmpty;
  FourCharCode type = well::SwapBytes32(well::FourCharCodeFromPascal(typeString));
  int32_t e = RenameExtensionForType(path, type);
  // The file now has another name, so without this the caller's text would still hold the old
  // path. On an error the text is left alone.
  if (e == 0) ReplaceTextWithPath(text, path);
  return e;
}

// Both output strings are set on either outcome: the creator is emptied, and the type is emptied
// too when the information cannot be read.
int32_t CreatorAndTypeCommand(void** params) {
  uint8_t* creator = StringInOut(params, 1);
  uint8_t* type = StringInOut(params, 2);
  creator[0] = 0;
  FileInfoRecord info;
  int16_t e = GetFileInfo(TextParam(params, 0), &info);
  if (e != kNoErr) {
    type[0] = 0;
    return e;
  }
  well::PascalFromFourCharCode(well::SwapBytes32(info.fileType), type);
  return 0;
}

void FileDateCommand(int32_t selector, void** params, ResultCell* result) {
  // 8 to 10 ask for the creation date and 12 to 14 for the modification date. Selector 13, for
  // example, gives the modification date and kind 13 - 12 = 1, the time of day.
  int16_t which = selector < 12 ? well::kFileDateCreated : well::kFileDateModified;
  int32_t kind = selector < 12 ? selector - 8 : selector - 12;  // 0 date, 1 time of day, 2 seconds
  uint32_t seconds = 0;
  char path[well::kPathBufferSize];
  // The date is not read when the path is bad, since || stops at the first failure; seconds then
  // stays 0.
  bool failed = PathParam(params, 0, path) != ERROR_SUCCESS ||
                well::GetFileDateSeconds(path, which, &seconds) != kNoErr;
  if (kind == 0)
    well::HostDateFromSeconds(failed, seconds, DateResult(result));
  else if (kind == 1)
    result->value = well::TimeOfDayFromSeconds(failed, seconds);
  else
    result->value = failed ? 0 : int32_t(seconds);
}

int32_t SetFileDateCommand(int32_t selector, void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  // The second parameter gives the day and the third the time of day; both are joined into one
  // count of seconds.
  const DateValue* d = DateParam(params, 1);
  // A date the platform's seconds cannot hold would wrap to another one: refused, date unchanged.
  uint32_t seconds = 0;
  if (!well::SecondsFromDateAndTimeChecked(d->day, d->month, d->year, LongintParam(params, 2), &seconds))
    return kErrParam;
  return well::SetFileDateSeconds(path, selector == 11 ? well::kFileDateCreated : well::kFileDateModified,
                                  seconds);
}

// Selector 20 answers the logical size of both forks, 21 the physical size of both, 22 the data
// fork alone. A failure answers 0, the same as a folder or an empty file.
int32_t FileSizeCommand(int32_t selector, void** params) {
  FileInfoRecord info;
  if (GetFileInfo(TextParam(params, 0), &info) != kNoErr) return 0;
  if (selector == 20) return int32_t(info.logicalSize);
  if (selector == 21) return int32_t(info.physicalSize);
  return int32_t(info.dataSize);
}

// The error code comes back in the same integer as the answer, so a caller must test for 1 and 0
// and not just for non-zero.
int32_t ReadOnlyCommand(void** params) {
  FileInfoRecord info;
  int16_t e = GetFileInfo(TextParam(params, 0), &info);
  if (e != kNoErr) return e;
  return info.readOnly ? 1 : 0;
}

int32_t SetReadOnlyCommand(void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  return SetReadOnlyAttribute(path, BooleanParam(params, 1));
}

int32_t VisibleCommand(void** params) {
  FileInfoRecord info;
  int16_t e = GetFileInfo(TextParam(params, 0), &info);
  if (e != kNoErr) return e;
  // The record says hidden and the command says visible, so the sense is turned round here and
  // again in SetVisibleCommand.
  return info.hidden ? 0 : 1;
}

int32_t SetVisibleCommand(void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  // Visible true clears the hidden bit, visible false sets it.
  return SetHiddenAttribute(path, !BooleanParam(params, 1));
}

// A path that cannot be converted counts as not existing; no error code is given.
bool PathExistsCommand(void** params) {
  char path[well::kPathBufferSize];
  return PathParam(params, 0, path) == ERROR_SUCCESS && PathExists(path);
}

void PathPartCommand(int32_t selector, void** params, ResultCell* result) {
  const TextValue* text = TextParam(params, 0);
  char path[well::kPathBufferSize];
  char folder[well::kPathBufferSize];
  char name[well::kPathBufferSize];
  if (well::PathFromTextValue(text, path) == ERROR_SUCCESS &&
      well::SplitFullPath(path, folder, name) == ERROR_SUCCESS) {
    // Selector 36 gives the folder part and 37 the name.
    SetTextResultPath(result, selector == 36 ? folder : name);
    return;
  }
  // What cannot be split comes back as it was given.
  TextValue copy;
  // A duplicate is handed out so that the result does not share the parameter's own handle. If it
  // cannot be made, the result cell is not written here.
  if (well::DuplicateTextValue(text, &copy) == kNoErr) *TextResult(result) = copy;
}

}  // namespace dirwell
