// File and folder references over the platform layer's file calls.
#include "plugins/corvid/files/file_refs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/text.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

// Turns host text, paths and dialog answers into references made of volume, folder id and name,
// and does the file work on them through the platform layer. Path text is made absolute and walked
// folder by folder to an id, then MakeFileRef looks up the last name. Its kErrNotFound still
// leaves a filled reference, and the creating and numbering functions build on that to find free
// names. Where the layer has file specs, calls go through a FileSpec, otherwise through the three
// parts. Streams keep their first error and must be closed to learn of a late one.
constexpr int32_t kPathBytes = 2048;
constexpr int32_t kCopyChunk = 2048;
constexpr int32_t kLinuxPathBytes = 4096;

// Writes a length byte and then at most maximum bytes, so pascal needs room for maximum + 1.
// Longer input is cut without notice: 70 bytes with a maximum of 63 give a length byte of 63 and
// lose the last 7. A negative length gives an empty string.
void setPascalBytes(uint8_t* pascal, const void* bytes, int32_t length, int32_t maximum) {
  if (length > maximum) length = maximum;
  if (length < 0) length = 0;
  pascal[0] = uint8_t(length);
  if (length) memcpy(pascal + 1, bytes, size_t(length));
}

void setPascalC(uint8_t* pascal, const char* c, int32_t maximum) {
  setPascalBytes(pascal, c, int32_t(strlen(c)), maximum);
}

FileSpec specOf(VolumeRef volume, int32_t folderId, const uint8_t* name) {
  FileSpec spec{};
  spec.volume = volume;
  spec.folderId = folderId;
  setPascalBytes(spec.name, name + 1, name[0], 63);
  return spec;
}

// The Linux file behind a reference, for what the layer does not offer (identity, modes).
Status linuxPathOf(const ToolkitFileRef& ref, char* out) {
  return LinuxPathOfFileItem(ref.volume, ref.folderId, ref.name, out, kLinuxPathBytes);
}

// The name as the Windows side sees it, for the length checks of names we make.
int32_t nameLength(const char* name) { return int32_t(strlen(name)); }

}  // namespace

// --- Folders -------------------------------------------------------------------------------

Status GetVolumeAndFolder(VolumeRef volume, VolumeRef* volumeOut, int32_t* folderOut) {
  // Volume 0 asks for the default volume and its current folder; another value is looked up as a
  // working folder, which yields the volume and folder behind it. The outputs are written only on
  // success.
  WorkingFolderBlock block{};
  block.volume = volume;
  LayerError e = volume == 0 ? GetDefaultVolumeAndFolderByBlock(&block)
                             : GetWorkingFolderInfoByBlockSync(&block);
  if (e) return e;
  *volumeOut = block.volume;
  *folderOut = block.folderId;
  return 0;
}

Status CurrentFolderRef(FolderRef* folder) {
  VolumeRef volume = 0;
  int32_t id = 0;
  Status s = GetVolumeAndFolder(0, &volume, &id);
  if (s) return s;
  folder->volume = volume;
  folder->folderId = id;
  return 0;
}

// An empty path means the current folder. *folder is written only once the whole path has been
// found, so a failure leaves it as it was.
Status FolderRefFromPath(FolderRef* folder, const uint8_t* path, int32_t length) {
  if (length <= 0) return CurrentFolderRef(folder);
  // The path made absolute first, "." and ".." collapsed without leaving the drive, so that
  // the walk below only ever steps into folders.
  char raw[kPathBytes];
  // The closing zero needs a byte as well, so 2047 bytes is the longest path taken.
  if (length >= kPathBytes) return kErrBadName;
  memcpy(raw, path, size_t(length));
  raw[length] = 0;
  char full[kPathBytes];
  int32_t n = FullWindowsPath(raw, full, kPathBytes);
  if (n < 0) return Status(n);
  // The shortest full path is a drive root such as "C:\", three characters. A path with no colon
  // in second place has no drive to look up.
  if (n < 3 || full[1] != ':') return kErrNoSuchVolume;

  uint8_t volumeName[8];
  setPascalBytes(volumeName, full, 2, 7);
  VolumeInfoBlock info{};
  info.name = volumeName;
  info.index = -1;
  LayerError e = GetVolumeInfoByBlock(&info);
  if (e) return e;

  int32_t current = kRootFolderId;
  int32_t at = 3;  // after "X:\"
  while (at < n) {
    // For "C:\Docs\New\", 12 characters, the first component runs from 3 to 7 and the second from
    // 8 to 11; at then becomes 12 and the walk ends. A trailing or doubled backslash gives a
    // component of length 0, which is skipped.
    int32_t end = at;
    while (end < n && full[end] != '\\') end++;
    int32_t componentLength = end - at;
    // Checked before the copy, because setPascalBytes would cut the name and the walk could step
    // into a different folder.
    if (componentLength > 63) return kErrBadName;
    if (componentLength > 0) {
      uint8_t component[64];
      setPascalBytes(component, full + at, componentLength, 63);
      CatalogInfoBlock block{};
      block.name = component;
      block.volume = info.volume;
      block.folderId = current;
      block.index = 0;
      e = GetCatalogInfoByBlock(&block);
      // A missing folder must not answer kErrNotFound: callers take that code to mean that the
      // file name is free and go on to create it. A file standing where a folder is needed gets
      // the same answer as a missing folder.
      if (e == kErrNotFound || (e == 0 && !(block.attributes & kAttrFolder))) return kErrFolderNotFound;
      if (e) return e;
      // folderId goes into the call as the parent and comes back as the id of the folder found,
      // which is the parent for the next component.
      current = block.folderId;
    }
    at = end + 1;
  }
  folder->volume = info.volume;
  folder->folderId = current;
  return 0;
}

Status FolderRefFromText(const TextValue* text, FolderRef* folder) {
  char* c = nullptr;
  Status s = TextToNewC(text, &c);
  if (s) return s;
  s = FolderRefFromPath(folder, reinterpret_cast<const uint8_t*>(c), int32_t(strlen(c)));
  FreeCString(&c);
  return s;
}

// On success *out is a new string that the caller must free with FreeCString, as FolderRefToText
// does.
Status FolderRefPath(const FolderRef& folder, char** out) {
  *out = nullptr;
  char path[kPathBytes];
  // An empty name asks for the path of the folder itself instead of an item in it.
  uint8_t empty[1] = {0};
  LayerError e = NativePathOfFolderItem(folder.folderId, folder.volume, empty, path);
  if (e) return e;
  size_t n = strlen(path);
  if (n == 0 || path[n - 1] != '\\') {
    path[n] = '\\';
    path[n + 1] = 0;
  }
  Status s = NewEmptyC(kPathBytes, out);
  if (s) return s;
  CopyCBounded(*out, path, kPathBytes - 1);
  return 0;
}

Status FolderRefToText(const FolderRef& folder, TextValue* text) {
  char* path = nullptr;
  Status s = FolderRefPath(folder, &path);
  if (s) return s;
  ConvertTextToHostCharset(path, path, int32_t(strlen(path)));
  s = CToText(path, text);
  FreeCString(&path);
  return s;
}

// --- File references -----------------------------------------------------------------------

void ClearFileRef(ToolkitFileRef* ref) { memset(ref, 0, sizeof *ref); }

// Deletes the file only if it carries the mark that CreateTempFile sets. Clearing the mark keeps a
// second release from deleting a file made later under the same name. The result of the deletion
// is not reported.
void ReleaseFileRef(ToolkitFileRef* ref) {
  if (ref->temporary) DeleteFileRef(*ref);
  ref->temporary = 0;
}

// Only the bit of value 2 counts: an answer of 6 passes and 5 does not. If the query itself fails,
// the calls that take volume, folder and name are used.
bool HasFileSpecs() {
  int32_t answer = 0;
  return FileSystemAttribute(FourCC("fs  "), &answer) && (answer & 2);
}

FileSpec SpecOfFileRef(const ToolkitFileRef& ref) {
  return specOf(ref.volume, ref.folderId, ref.name);
}

// The folder id comes before the volume in this initialiser, the reverse of the argument order of
// MakeFileRef.
FolderRef FolderOfFileRef(const ToolkitFileRef& ref) { return FolderRef{ref.folderId, ref.volume}; }

// Answers 0 when the name exists and kErrNotFound when it is free. The reference is filled in both
// cases, so a caller can pass it straight to CreateFileWithType. It starts out cleared, so it
// never carries the temporary mark.
Status MakeFileRef(VolumeRef volume, int32_t folderId, const uint8_t* name, ToolkitFileRef* ref) {
  ClearFileRef(ref);
  if (HasFileSpecs()) {
    FileSpec spec{};
    LayerError e = MakeFileSpec(volume, folderId, name, &spec);
    if (e == 0 || e == kErrNotFound) {
      ref->volume = spec.volume;
      ref->folderId = spec.folderId;
      memcpy(ref->name, spec.name, sizeof ref->name);
    }
    return e;
  }
  ref->volume = volume;
  ref->folderId = folderId;
  setPascalBytes(ref->name, name + 1, name[0], 63);
  FileRef file = 0;
  // Without file specs, opening the file for reading is the test for existence. A file that is
  // there but cannot be opened therefore gives the error of the open, not 0.
  LayerError e = OpenFileAt(volume, folderId, ref->name, kPermRead, &file);
  if (e == 0) CloseFileByRef(file);
  return e;
}

Status MakeFileRefInFolder(ToolkitFileRef* ref, const FolderRef* folder, const uint8_t* name,
                           int32_t length) {
  // Refused here because setPascalBytes would cut a long name silently, and the reference would
  // then stand for another file. A null folder means the current one.
  if (length <= 0 || length > kMaxFileNameLength) return kErrBadName;
  FolderRef current;
  if (!folder) {
    Status s = CurrentFolderRef(&current);
    if (s) return s;
    folder = &current;
  }
  uint8_t pascal[64];
  setPascalBytes(pascal, name, length, 63);
  return MakeFileRef(folder->volume, folder->folderId, pascal, ref);
}

// Splits at the last backslash. In "C:\Docs\a.txt" that is index 7, so the first 8 bytes go to
// FolderRefFromPath and the remaining 13 - 7 - 1 = 5 are the name. Without a backslash the name is
// taken in the current folder.
Status FileRefFromPath(ToolkitFileRef* ref, const uint8_t* path, int32_t length) {
  if (length <= 0) return kErrBadName;
  int32_t last = -1;
  for (int32_t i = 0; i < length; i++)
    if (path[i] == '\\') last = i;
  if (last < 0) return MakeFileRefInFolder(ref, nullptr, path, length);
  FolderRef folder;
  Status s = FolderRefFromPath(&folder, path, last + 1);
  if (s) return s;
  return MakeFileRefInFolder(ref, &folder, path + last + 1, length - last - 1);
}

// The folder argument serves only a bare name; text with a backslash is resolved by its own path
// and the argument is ignored.
Status FileRefFromText(const FolderRef* folder, const TextValue* text, ToolkitFileRef* ref) {
  char* c = nullptr;
  Status s = TextToNewC(text, &c);
  if (s) return s;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c);
  int32_t n = int32_t(strlen(c));
  const char* slash = strrchr(c, '\\');
  // Empty text, or a path that ends in a backslash, names no file; it is refused before any folder
  // is looked up.
  if (n == 0 || (slash && slash[1] == 0))
    s = kErrBadName;
  else if (slash)
    s = FileRefFromPath(ref, bytes, n);
  else
    s = MakeFileRefInFolder(ref, folder, bytes, n);
  FreeCString(&c);
  return s;
}

Status FileRefLength(const ToolkitFileRef& ref, int32_t* length) {
  CatalogInfoBlock record;
  Status s = GetFileInfoRecord(ref.volume, ref.folderId, ref.name, &record);
  *length = s ? 0 : record.dataLogicalLength;
  return s;
}

Status FileRefLength64(const ToolkitFileRef& ref, uint64_t* length) {
  *length = 0;
  // The size comes from stat because the layer's int32_t lengths cannot express files of 2 GB and
  // more. Any failure of stat is reported as kErrNotFound, and *length is then 0.
  char path[kLinuxPathBytes];
  Status s = linuxPathOf(ref, path);
  if (s) return s;
  struct stat st;
  if (stat(path, &st) != 0) return kErrNotFound;
  *length = uint64_t(st.st_size);
  return 0;
}

Status FileRefPath(const ToolkitFileRef& ref, char** out) {
  *out = nullptr;
  char path[kPathBytes];
  LayerError e = NativePathOfFolderItem(ref.folderId, ref.volume, ref.name, path);
  if (e) return e;
  Status s = NewEmptyC(kPathBytes, out);
  if (s) return s;
  CopyCBounded(*out, path, kPathBytes - 1);
  return 0;
}

void FileRefNameC(const ToolkitFileRef& ref, char* buffer, int32_t maximum) {
  PascalToCBounded(ref.name, buffer, maximum);
}

Status FileRefToText(const ToolkitFileRef& ref, bool nameOnly, TextValue* text) {
  if (nameOnly) {
    char name[kMaxFileNameLength + 1];
    FileRefNameC(ref, name, kMaxFileNameLength);
    return CToText(name, text);
  }
  char* path = nullptr;
  Status s = FileRefPath(ref, &path);
  if (s) return s;
  // The layer's paths are Windows text; host code reads and passes back host text.
  ConvertTextToHostCharset(path, path, int32_t(strlen(path)));
  s = CToText(path, text);
  FreeCString(&path);
  return s;
}

// This goes by place and name, so two hard links to one file count as different here, unlike in
// the device and inode test of CopyFileRefContents.
bool SameFileRef(const FileSpec& spec, const ToolkitFileRef& ref) {
  if (spec.volume != ref.volume || spec.folderId != ref.folderId) return false;
  return PascalStringsEqual(spec.name, ref.name, false, true);
}

Status DeleteFileRef(const ToolkitFileRef& ref) {
  if (HasFileSpecs()) {
    FileSpec spec = SpecOfFileRef(ref);
    return DeleteFileFromSpec(&spec);
  }
  return DeleteFileAt(ref.volume, ref.folderId, ref.name);
}

Status OpenFileRefFork(int16_t fork, int8_t permission, const ToolkitFileRef& ref, FileRef* out) {
  if (fork != 0) return kErrNotFound;  // resource forks are not kept beside Linux files
  if (HasFileSpecs()) {
    FileSpec spec = SpecOfFileRef(ref);
    return OpenDataForkFromSpec(&spec, permission, out);
  }
  return OpenFileAt(ref.volume, ref.folderId, ref.name, permission, out);
}

Status GetFileInfoRecord(VolumeRef volume, int32_t folderId, const uint8_t* name,
                         CatalogInfoBlock* record) {
  memset(record, 0, sizeof *record);
  if (name[0] > 63) return kErrBadName;  // names of references never are
  record->name = const_cast<uint8_t*>(name);  // read only: the look-up is by name
  record->volume = volume;
  record->folderId = folderId;
  record->index = 0;
  return GetFileInfoByBlock(record);
}

// The record keeps a pointer to name, not a copy, so name must stay alive as long as the record is
// in use, for example until SetCatalogInfoByBlock has returned. The look-up finds folders too; a
// caller that needs a file must test kAttrFolder.
Status GetCatalogRecord(VolumeRef volume, int32_t folderId, const uint8_t* name,
                        CatalogInfoBlock* record) {
  memset(record, 0, sizeof *record);
  if (name[0] > 63) return kErrBadName;  // names of references never are
  record->name = const_cast<uint8_t*>(name);  // read only: the look-up is by name
  record->volume = volume;
  record->folderId = folderId;
  record->index = 0;
  return GetCatalogInfoByBlock(record);
}

// --- Creating ------------------------------------------------------------------------------

Status CreateFileWithType(const ToolkitFileRef& ref, FourCharCode creator, FourCharCode type) {
  if (HasFileSpecs()) {
    FileSpec spec = SpecOfFileRef(ref);
    return CreateFileFromSpec(&spec, creator, type, 0);
  }
  return CreateFileAt(ref.volume, ref.folderId, ref.name, creator, type);
}

Status CreateNamedFile(ToolkitFileRef* ref, const FolderRef* folder, const char* name,
                       FourCharCode creator, FourCharCode type) {
  Status s = MakeFileRefInFolder(ref, folder, reinterpret_cast<const uint8_t*>(name),
                                 nameLength(name));
  // A look-up that succeeds is the failure case here, since the name is taken. Only kErrNotFound
  // leads on to the creation.
  if (s == 0) return kErrExists;
  if (s != kErrNotFound) return s;
  return CreateFileWithType(*ref, creator, type);
}

// Finds a free name but creates nothing, so the name can be lost before the caller uses it.
// CreateUniqueFile and RenameFileRefUnique repeat the search for that reason.
Status MakeUniqueFileRef(ToolkitFileRef* ref, const FolderRef* folder, const char* name) {
  FolderRef current;
  if (!folder) {
    Status s = CurrentFolderRef(&current);
    if (s) return s;
    folder = &current;
  }
  char base[256];
  CopyCBounded(base, name, 255);
  const char* dot = strrchr(name, '.');
  char extension[256];
  if (dot) {
    CopyCBounded(extension, dot, 255);
    base[dot - name] = 0;
  } else {
    CopyCBounded(extension, ".txt", 255);
  }
  // Digits at the end of the base are taken as a number to count on from. "a9.txt" splits into "a"
  // and 9 and is followed by "a10.txt"; "notes" has no digits, counts from 0 and gives
  // "notes1.txt". Leading zeros are lost, so "img007.png" leads to "img8.png".
  size_t digits = strlen(base);
  while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') digits--;
  unsigned long n = strtoul(base + digits, nullptr, 10);
  base[digits] = 0;
  for (;;) {
    if (n == 0xFFFFFFFFul) return kErrBadName;
    char candidate[600];
    snprintf(candidate, sizeof candidate, "%s%lu%s", base, ++n, extension);
    Status s = MakeFileRefInFolder(ref, folder, reinterpret_cast<const uint8_t*>(candidate),
                                   nameLength(candidate));
    // Not found means free, and ref already names the candidate. An answer of 0 means taken and
    // goes round again; any other error, such as a name grown too long, ends the search.
    if (s == kErrNotFound) return 0;
    if (s != 0) return s;
  }
}

Status CreateUniqueFile(ToolkitFileRef* ref, const FolderRef* folder, const char* name,
                        FourCharCode creator, FourCharCode type) {
  // Another process may take the name between the search and the creation: search again.
  for (int attempt = 0; attempt < 100; attempt++) {
    Status s = MakeUniqueFileRef(ref, folder, name);
    if (s) return s;
    s = CreateFileWithType(*ref, creator, type);
    // Only kErrExists, a name lost to someone else, is worth a new search; after 100 such losses
    // the caller gets that code.
    if (s != kErrExists) return s;
  }
  return kErrExists;
}

Status CreateNumberedTextFile(ToolkitFileRef* ref, const FolderRef* folder, const char* base,
                              FourCharCode creator, FourCharCode type) {
  for (unsigned long n = 1; n < 0xFFFFFFFFul; n++) {
    char candidate[600];
    // Digits already in the base are kept, unlike in MakeUniqueFileRef: "temp" gives "temp1.txt"
    // and then "temp2.txt", while "a9" gives "a91.txt". At most 255 characters of the base are
    // used, which fits the buffer with number and suffix.
    snprintf(candidate, sizeof candidate, "%.255s%lu.txt", base, n);
    Status s = MakeFileRefInFolder(ref, folder, reinterpret_cast<const uint8_t*>(candidate),
                                   nameLength(candidate));
    if (s == 0) continue;
    if (s != kErrNotFound) return s;
    s = CreateFileWithType(*ref, creator, type);
    if (s != kErrExists) return s;  // taken since the look-up: the next number
  }
  return kErrBadName;
}

namespace {

// base + n for the first n from *next on whose name is free; *next moves past it.
Status numberedFrom(VolumeRef volume, int32_t folderId, const char* base, int32_t baseLength,
                    unsigned long* next, ToolkitFileRef* ref) {
  if (baseLength > kMaxFileNameLength) baseLength = kMaxFileNameLength;
  if (baseLength < 0) baseLength = 0;
  for (; *next < 0xFFFFFFFFul; ++*next) {
    char digits[16];
    int32_t digitCount = snprintf(digits, sizeof digits, "%lu", *next);
    // The digits are never cut, because shortened numbers would repeat names already tried. A base
    // two characters below the limit can take the numbers 1 to 99, and 100 answers kErrBadName.
    if (baseLength + digitCount > kMaxFileNameLength) return kErrBadName;
    uint8_t name[64];
    setPascalBytes(name, base, baseLength, 63);
    memcpy(name + 1 + baseLength, digits, size_t(digitCount));
    // setPascalBytes counted the base alone, so the length byte is set again: "temp" with 12 gives
    // 4 + 2 = 6.
    name[0] = uint8_t(baseLength + digitCount);
    Status s = MakeFileRef(volume, folderId, name, ref);
    if (s == kErrNotFound) {
      // Moves past the number handed out, so that a caller that loses this name, as CreateTempFile
      // may, goes on with the next one.
      ++*next;
      return 0;
    }
    if (s != 0) return s;
  }
  return kErrBadName;
}

}  // namespace

Status MakeNumberedFileRef(VolumeRef volume, int32_t folderId, const char* base,
                           int32_t baseLength, ToolkitFileRef* ref) {
  // The count starts at 1 on every call and nothing is created, so two calls in a row give the
  // same name unless a file was made in between.
  unsigned long next = 1;
  return numberedFrom(volume, folderId, base, baseLength, &next, ref);
}

Status CreateTempFile(ToolkitFileRef* ref) {
  ClearFileRef(ref);
  // Only this user's private folder: a shared one would let others see, replace or link the
  // files we write there.
  VolumeRef volume = 0;
  int32_t folderId = 0;
  LayerError e = FindSpecialFolder(kSystemVolume, FourCC("temp"), true, &volume, &folderId);
  if (e) return e;
  unsigned long next = 1;
  for (;;) {
    Status s = numberedFrom(volume, folderId, "temp", 4, &next, ref);
    if (s) return s;
    char linuxPath[kLinuxPathBytes];
    // Here kErrNotFound is the answer wanted: the open below relies on the path having been filled
    // in although no file is there yet.
    s = linuxPathOf(*ref, linuxPath);
    if (s == 0) continue;  // made since the look-up
    if (s != kErrNotFound) return s;
    // Made here rather than through the layer: exclusively, never through a link, and readable
    // by this user alone.
    int fd = open(linuxPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // taken since the look-up: the next number
      return kErrIO;
    }
    close(fd);
    CatalogInfoBlock record;
    // The open call gives the file no type or creator, so they are set in this second step. Dates
    // of 0 leave the file's own.
    s = GetCatalogRecord(ref->volume, ref->folderId, ref->name, &record);
    if (s == 0) {
      record.creator = FourCC("ZVH ");
      record.fileType = FourCC("TEXT");
      record.modificationDate = 0;
      record.creationDate = 0;
      s = SetCatalogInfoByBlock(&record);
    }
    if (s) {
      // Removed by hand because the temporary mark is not set yet, so ReleaseFileRef would leave
      // the file behind.
      unlink(linuxPath);
      return s;
    }
    ref->temporary = 1;
    return 0;
  }
}

// --- Renaming and copying ------------------------------------------------------------------

Status RenameFileRef(ToolkitFileRef* ref, const uint8_t* newName) {
  uint8_t name[64];
  setPascalBytes(name, newName + 1, newName[0], 63);
  LayerError e;
  if (HasFileSpecs()) {
    FileSpec spec = SpecOfFileRef(*ref);
    e = RenameFileFromSpec(&spec, name);
  } else {
    e = RenameFileAt(ref->volume, ref->folderId, ref->name, name);
  }
  // The reference takes the new name only when the rename worked, so after a failure it still
  // names the file where it is.
  if (e == 0) memcpy(ref->name, name, sizeof ref->name);
  return e;
}

Status RenameFileRefUnique(ToolkitFileRef* ref, const char* newName) {
  uint8_t name[64];
  setPascalC(name, newName, 63);
  Status s = RenameFileRef(ref, name);
  // The layer's rename never replaces a file; when the name is taken (also in a race), the
  // next free numbered variant.
  FolderRef folder = FolderOfFileRef(*ref);
  // Each round searches again from newName, so a name lost to another process is passed over the
  // next time. If "a.txt" is taken, "a1.txt" is tried first. When all rounds fail, the file keeps
  // its old name and ref still fits it.
  for (int attempt = 0; s == kErrExists && attempt < 100; attempt++) {
    ToolkitFileRef free;
    s = MakeUniqueFileRef(&free, &folder, newName);
    if (s) return s;
    s = RenameFileRef(ref, free.name);
  }
  return s;
}

Status CopyFileRefContents(const ToolkitFileRef& source, const ToolkitFileRef& destination) {
  // A copy onto itself would empty the file before reading it.
  char a[kLinuxPathBytes], b[kLinuxPathBytes];
  struct stat sa, sb;
  // Device and inode are compared instead of paths, so two links to one file are caught as well.
  // If a path or a stat fails, the test is passed over and the opens below report the trouble.
  if (linuxPathOf(source, a) == 0 && linuxPathOf(destination, b) == 0 && stat(a, &sa) == 0 &&
      stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
    return kErrParam;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kCopyChunk));
  if (!buffer) return StatusMemory;
  // The source first: a source that cannot be opened leaves the destination as it was.
  std::unique_ptr<FileRefStream> in, out;
  Status s = OpenFileRefStream(source, "rb", &in);
  if (s == 0) s = OpenFileRefStream(destination, "wb", &out);
  int32_t length = 0;
  if (s == 0) s = StreamLength(*in, &length);
  // Copies the length measured at the start: 5000 bytes go as 2048, 2048 and 904. Data added to
  // the source meanwhile is not copied. A source that ends early makes Read return 0 with no error
  // stored, hence the fallback to StatusStreamError.
  while (s == 0 && length > 0) {
    int32_t n = length < kCopyChunk ? length : kCopyChunk;
    int64_t got = in->Read(buffer, size_t(n));
    if (got <= 0) {
      s = in->error() ? in->error() : StatusStreamError;
      break;
    }
    s = out->Write(buffer, size_t(got));
    length -= int32_t(got);
  }
  free(buffer);
  Status closeIn = in ? in->Close() : 0;
  // A late write error may show only when the destination is closed, so this result counts if the
  // copy went well. An earlier error takes precedence.
  Status closeOut = out ? out->Close() : 0;
  (void)closeIn;
  return s ? s : closeOut;
}

// --- Streams -------------------------------------------------------------------------------

FileRefStream::~FileRefStream() { Close(); }

// Returns the bytes read, 0 at the end of the file and -1 on an error. An error stays in the
// stream, and later reads, seeks and writes fail at once.
int64_t FileRefStream::Read(uint8_t* buffer, size_t capacity) {
  if (error_ || !file_) return -1;
  // The layer counts in int32_t, so a larger capacity is served only in part and the caller has to
  // read again.
  int32_t count = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(capacity);
  LayerError e = ReadFileBytes(file_, &count, buffer);
  // End of file is no error here: count then holds the bytes that were still left, and a count of
  // 0 is what ends the loop in ReadWholeFile.
  if (e && e != kErrEndOfFile) {
    error_ = StatusStreamError;
    return -1;
  }
  return count;
}

int16_t FileRefStream::Seek(uint64_t offset) {
  if (error_ || !file_) return StatusStreamError;
  // The mark is an int32_t, so an offset above 2147483647 would not fit and is refused before the
  // cast.
  if (offset > 0x7FFFFFFF || SetFileMark(file_, kMarkFromStart, int32_t(offset)) != 0)
    error_ = StatusStreamError;
  return error_;
}

int16_t FileRefStream::Write(const uint8_t* data, size_t length) {
  if (error_ || !file_) return StatusStreamError;
  while (length > 0) {
    // Written in pieces of at most 1 GiB to stay within int32_t; 3 GiB, for example, take three
    // calls.
    int32_t count = length > 0x40000000 ? 0x40000000 : int32_t(length);
    int32_t asked = count;
    // The call overwrites count with what it wrote, so the request is kept in asked; a short write
    // is a failure even when the layer reports none.
    if (WriteFileBytes(file_, &count, data) != 0 || count != asked) {
      error_ = StatusStreamError;
      return error_;
    }
    data += count;
    length -= size_t(count);
  }
  return 0;
}

// May be called again: the handle is cleared even if closing failed, so it is closed once, and
// later calls just return the stored error. The destructor closes too but drops the result, so
// code that writes must call this itself.
Status FileRefStream::Close() {
  if (!file_) return error_;
  if (CloseFileByRef(file_) != 0 && !error_) error_ = StatusStreamError;
  file_ = 0;
  return error_;
}

// Only the first letter of mode counts: w empties the file, a starts at its end, and others read.
// The file should exist already, so EncodeFile creates its header file before opening it. On
// failure *out is null, which is why callers test their streams before closing them.
Status OpenFileRefStream(const ToolkitFileRef& ref, const char* mode,
                         std::unique_ptr<FileRefStream>* out) {
  out->reset();
  bool writing = mode[0] == 'w' || mode[0] == 'a';
  FileRef file = 0;
  if (OpenFileRefFork(0, writing ? kPermReadWrite : kPermRead, ref, &file) != 0)
    return StatusOpenFailed;
  LayerError e = 0;
  if (mode[0] == 'w') e = SetFileLength(file, 0);
  if (e == 0) e = SetFileMark(file, mode[0] == 'a' ? kMarkFromEnd : kMarkFromStart, 0);
  if (e) {
    // No stream owns the handle yet, so it has to be closed here.
    CloseFileByRef(file);
    return StatusOpenFailed;
  }
  out->reset(new FileRefStream(file));
  return 0;
}

// Appends to *out without clearing it first. After an error, *out keeps what had been read up to
// then.
Status ReadWholeFile(const ToolkitFileRef& file, std::string* out) {
  std::unique_ptr<FileRefStream> in;
  if (Status s = OpenFileRefStream(file, "rb", &in)) return s;
  uint8_t buffer[4096];
  int64_t n;
  while ((n = in->Read(buffer, sizeof buffer)) > 0) out->append(reinterpret_cast<char*>(buffer), size_t(n));
  // The loop ends on 0 as well as on -1; the stored error tells a read failure from the end of the
  // file.
  Status s = in->error();
  Status c = in->Close();
  return s ? s : c;
}

Status StreamLength(FileRefStream& stream, int32_t* length) {
  *length = 0;
  if (stream.error()) return stream.error();
  int32_t n = 0;
  if (GetFileLength(stream.file(), &n) != 0) return StatusStreamError;
  *length = n;
  return 0;
}

// --- Dialogs -------------------------------------------------------------------------------

Status AskFileToOpen(ToolkitFileRef* ref) {
  ClearFileRef(ref);
  int32_t answer = 0;
  // The bit of value 1 selects the dialog that answers with a complete file spec. The other dialog
  // gives only a volume and a name, so GetVolumeAndFolder has to find the folder.
  if (FileSystemAttribute(FourCC("stdf"), &answer) && (answer & 1)) {
    StandardFileReply reply{};
    ChooseFileToOpen(nullptr, -1, nullptr, &reply);
    if (!reply.chosen) return StatusCancelled;
    ref->volume = reply.spec.volume;
    ref->folderId = reply.spec.folderId;
    memcpy(ref->name, reply.spec.name, sizeof ref->name);
    return 0;
  }
  FileDialogReply reply{};
  uint8_t prompt[1] = {0};
  ChooseFileToOpenAtPoint(ShortPoint{-1, -1}, prompt, nullptr, -1, nullptr, &reply);
  if (!reply.chosen) return StatusCancelled;
  VolumeRef volume = 0;
  int32_t folderId = 0;
  Status s = GetVolumeAndFolder(reply.volume, &volume, &folderId);
  if (s) return s;
  return MakeFileRef(volume, folderId, reply.name, ref);
}

// Only picks a place and creates nothing: ref names the chosen file, and *exists tells whether one
// is there already. Cancelling leaves ref cleared and *exists false.
Status AskFileToSave(const char* defaultName, ToolkitFileRef* ref, bool* exists) {
  ClearFileRef(ref);
  *exists = false;
  uint8_t name[32];
  setPascalC(name, defaultName, kMaxFileNameLength);
  uint8_t prompt[1] = {0};
  int32_t answer = 0;
  if (FileSystemAttribute(FourCC("stdf"), &answer) && (answer & 1)) {
    StandardFileReply reply{};
    ChooseFileToSave(prompt, name, &reply);
    if (!reply.chosen) return StatusCancelled;
    ref->volume = reply.spec.volume;
    ref->folderId = reply.spec.folderId;
    memcpy(ref->name, reply.spec.name, sizeof ref->name);
    *exists = reply.replacing != 0;
    return 0;
  }
  FileDialogReply reply{};
  ChooseFileToSaveAtPoint(ShortPoint{-1, -1}, prompt, name, nullptr, &reply);
  if (!reply.chosen) return StatusCancelled;
  VolumeRef volume = 0;
  int32_t folderId = 0;
  Status s = GetVolumeAndFolder(reply.volume, &volume, &folderId);
  if (s) return s;
  s = MakeFileRef(volume, folderId, reply.name, ref);
  if (s == 0) *exists = true;
  // A name not yet in use is a normal answer when saving, so kErrNotFound becomes 0 with *exists
  // still false; MakeFileRef has filled the reference all the same.
  return s == kErrNotFound ? Status(0) : s;
}

}  // namespace corvid
