// Files, folders and volumes of the platform layer, and the drive table beneath them.
//
// Host code names files by Windows paths ("C:\Data\notes.txt", Windows-1252); the layer names
// them by FileSpec {volume, folder id, name}. Underneath, each drive letter maps to a Linux
// directory (C: is / unless changed). Names cross to Linux as UTF-8; a name that is not found
// exactly is looked up again ignoring case, as Windows would find it.
//
// Volume references are small negatives, one per drive (A: -1 ... C: -3 ... Z: -26); -32768 is
// the system volume (the drive holding /, normally C:). Working-folder references are -100 and
// below. Folder ids are 32-bit numbers of a table keyed by (device, inode): a drive's root is 2
// and the root's parent 1; an id stays the same for the life of the process, also when the folder
// is renamed or moved. Names in FileSpecs and parameter blocks are Pascal strings in the host's
// character set, at most 63 bytes (longer: -37); native paths are Windows-1252, at most 259
// characters (longer ones are refused, never cut).
//
// Open files: FileRef numbers 1 and up, checked on every use (-51 for one not open). One table
// of open files serves the platform calls and the Windows calls, so "open for writing" (-49) and
// sharing conflicts answer as they would there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/mantlet/api.h"
#include "host/ostra.h"

extern "C" {

typedef int16_t VolumeRef;
typedef int16_t FileRef;

// File-system errors of the layer besides the shared ones of ostra.h.
constexpr LayerError kErrDirFull = -33;
constexpr LayerError kErrDiskFull = -34;
constexpr LayerError kErrNoSuchVolume = -35;
constexpr LayerError kErrIO = -36;
constexpr LayerError kErrBadName = -37;
constexpr LayerError kErrFileNotOpen = -38;
constexpr LayerError kErrTooManyFiles = -42;
constexpr LayerError kErrWriteProtected = -44;
constexpr LayerError kErrFileLocked = -45;
constexpr LayerError kErrVolumeLocked = -46;
constexpr LayerError kErrFileBusy = -47;
constexpr LayerError kErrOpenForWriting = -49;
constexpr LayerError kErrWriteAccess = -61;      // the file is open without write permission
constexpr LayerError kErrPermission = -54;
constexpr LayerError kErrFolderNotFound = -120;
constexpr LayerError kErrBadMove = -122;

constexpr VolumeRef kSystemVolume = -32768;
constexpr int32_t kRootParentId = 1;
constexpr int32_t kRootFolderId = 2;

#pragma pack(push, 2)
// A file, folder or volume root named the layer's way. A drive root is {its volume, 1, "X:\"}.
struct FileSpec {          // 70 bytes, the same in memory and wherever it is copied whole
  int16_t volume;          // +0
  int32_t folderId;        // +2 the parent folder
  PascalString63 name;     // +6
};
#pragma pack(pop)
static_assert(sizeof(FileSpec) == 70, "FileSpec layout");
static_assert(offsetof(FileSpec, folderId) == 2 && offsetof(FileSpec, name) == 6, "FileSpec");

// ---------------------------------------------------------------------------------------------
// The drive table (for the ostra program and tests)

enum : int16_t {
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
};

// letter 'A'..'Z' (either case); the directory must exist. A mapped letter is replaced. A CD-ROM
// drive is always read-only. Errors: -50 bad letter or type, -43 no such directory.
MANTLET_API LayerError MapDrive(char letter, const char* linuxDir, int16_t driveType, bool readOnly);
MANTLET_API LayerError UnmapDrive(char letter);
// 0 when the letter is not mapped; else its type.
MANTLET_API int16_t DriveTypeOfLetter(char letter);
MANTLET_API bool DriveIsReadOnly(char letter);
// Bit 0 = A.
MANTLET_API uint32_t MappedDriveBits(void);

// Path conversion (for the runtime's own layers). Results are NUL-terminated.
// A Windows path made absolute, "." and ".." collapsed as GetFullPathNameA does (never above the
// root), '/' read as '\'. Relative paths start from the current folder. Answers the length, or
// -37 for a malformed path, -35 for an unmapped drive; a result longer than 259 characters is
// refused with -37 (nothing is cut).
MANTLET_API int32_t FullWindowsPath(const char* path, char* out, int32_t capacity);
// The Linux path of a Windows path, each component that does not exist exactly found again
// ignoring case. Errors as above. *readOnly (when not null) tells whether the drive is read-only.
MANTLET_API int32_t LinuxPathOfWindowsPath(const char* path, char* out, int32_t capacity,
                                           bool* readOnly);
// The Windows path of a Linux path on a mapped drive (the drive with the longest matching
// directory wins); -43 when no drive holds it, -37 when the result would pass 259 characters.
MANTLET_API int32_t WindowsPathOfLinuxPath(const char* linuxPath, char* out, int32_t capacity);
// The Linux path of a layer item (volume or working-folder reference, folder id, name), for the
// layer's other areas (resource files at a spec): 0 when it exists, -43 when not (the path is
// still written), or the error of the name.
MANTLET_API LayerError LinuxPathOfFileItem(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                           char* out, int32_t capacity);
// The process's current folder as a Windows path (initially the root of C:).
MANTLET_API int32_t CurrentWindowsFolder(char* out, int32_t capacity);
MANTLET_API LayerError SetCurrentWindowsFolder(const char* path);

// Names between Windows-1252 and UTF-8 (for the runtime's own layers). A UTF-8 character without
// a Windows-1252 counterpart becomes '?'. Answer the length, or -1 when it does not fit.
MANTLET_API int32_t Utf8NameFromWindows(const char* windows, char* out, int32_t capacity);
MANTLET_API int32_t WindowsNameFromUtf8(const char* utf8, char* out, int32_t capacity);

// ---------------------------------------------------------------------------------------------
// The shared open-file table (for the runtime's own layers)

// Access and sharing bits: what an opener does, and what it lets others do at the same time.
enum : uint32_t {
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,
};
// Records an open of the file (device, inode) with what it does (access) and allows (share);
// answers 0 with *slot set, or 32 (a sharing violation) when an open of the file refuses it.
MANTLET_API uint32_t AcquireOpenFileSlot(uint64_t device, uint64_t inode, uint32_t access,
                                         uint32_t share, int32_t* slot);
MANTLET_API void ReleaseOpenFileSlot(int32_t slot);
// Whether deleting or renaming the file is refused by an open that does not share delete.
MANTLET_API bool OpenFileBlocksDelete(uint64_t device, uint64_t inode);
// After a rename or move done by the Windows calls: keeps folder ids and open-file names right.
MANTLET_API void NoteLinuxRename(const char* fromLinux, const char* toLinux);
// After the Windows calls made a new file or folder: keeps the layer's folder listings current.
MANTLET_API void NoteLinuxCreate(const char* linuxPath);
// After the Windows calls removed linuxPath, or made it other than by creating it (a copy).
MANTLET_API void NoteLinuxFolderChange(const char* linuxPath);

// ---------------------------------------------------------------------------------------------
// Volumes and folders

// Catalog and file information (GetCatalogInfoByBlock, GetFileInfoByBlock and the Set forms).
// In: name (by name when index is 0), volume, folderId (the folder searched), index (0 by name;
// n > 0 the n-th entry of the folder; < 0 the folder folderId itself). Out: everything else; for
// index != 0 the name is written to the name buffer (64 bytes) when one is given.
struct CatalogInfoBlock {
  uint8_t* name;               // Pascal string, host character set
  int16_t volume;              // in: volume, working-folder reference or 0 (default)
  int16_t index;
  int32_t folderId;            // in: the folder searched; out: a folder's own id, a file's parent
  int32_t parentId;            // out
  uint8_t attributes;          // out: 0x10 a folder, 0x01 locked (read-only)
  uint8_t spare;
  FourCharCode fileType;       // finder information: type, creator, flags, location, folder
  FourCharCode creator;
  uint16_t finderFlags;
  ShortPoint location;
  int16_t finderFolder;
  uint8_t extendedFinderInfo[16];
  int32_t dataLogicalLength;
  int32_t dataPhysicalLength;
  int32_t resourceLogicalLength;
  int32_t resourcePhysicalLength;
  uint32_t creationDate;       // platform seconds
  uint32_t modificationDate;
  uint32_t backupDate;
  int16_t entryCount;          // a folder's number of entries
};

enum : uint8_t {
  kAttrLocked = 0x01,
  kAttrFolder = 0x10,
};

// Volume information. In: name (index -1: by name, such as "T:\" or "T:"), volume (index 0), or
// index n > 0 the n-th mapped drive. Out: volume, name (when a buffer is given), sizes.
struct VolumeInfoBlock {
  uint8_t* name;
  int16_t volume;
  int16_t index;
  int16_t driveType;
  uint8_t readOnly;
  uint8_t spare;
  uint32_t blockSize;
  uint32_t totalBlocks;
  uint32_t freeBlocks;
};

// Working folders and the default volume and folder.
struct WorkingFolderBlock {
  uint8_t* name;      // out: the volume's name "X:\" when a buffer is given
  int16_t volume;     // in: volume, working-folder reference or 0; out: the real volume
  int16_t index;      // in: 0
  int32_t folderId;   // out
};

MANTLET_API LayerError MakeFileSpec(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                    FileSpec* out);
MANTLET_API LayerError GetCatalogInfoByBlock(CatalogInfoBlock* block);
MANTLET_API LayerError SetCatalogInfoByBlock(CatalogInfoBlock* block);
MANTLET_API LayerError GetFileInfoByBlock(CatalogInfoBlock* block);
MANTLET_API LayerError SetFileInfoByBlock(CatalogInfoBlock* block);
MANTLET_API LayerError GetVolumeInfoByBlock(VolumeInfoBlock* block);
MANTLET_API LayerError GetWorkingFolderInfoByBlock(WorkingFolderBlock* block);
MANTLET_API LayerError GetWorkingFolderInfoByBlockSync(WorkingFolderBlock* block);
MANTLET_API LayerError GetDefaultVolumeAndFolderByBlock(WorkingFolderBlock* block);
MANTLET_API LayerError GetDefaultVolumeAndFolder(VolumeRef* volume, int32_t* folderId);
MANTLET_API LayerError SetDefaultVolumeAndFolder(VolumeRef volume, int32_t folderId);
// A working-folder reference for (volume, folder); the same pair gives the same reference.
MANTLET_API LayerError OpenWorkingFolder(VolumeRef volume, int32_t folderId, VolumeRef* out);
// The Windows path of a folder item: folder id and volume (or working-folder reference), name
// empty or null for the folder itself (its path then ends with "\"). out holds 260 bytes.
MANTLET_API LayerError NativePathOfFolderItem(int32_t folderId, VolumeRef volume,
                                              const uint8_t* name, char* out);
MANTLET_API LayerError NativePathOfVolumeItem(VolumeRef volume, const uint8_t* name, char* out);
// A Windows path split into a working-folder reference for its folder and its last name.
MANTLET_API LayerError FileReplyFromNativePath(const char* path, VolumeRef* folder,
                                               uint8_t* name);
// The volume of a drive root "X:\" (or "X:", "X"); 0 when the drive is not mapped.
MANTLET_API VolumeRef VolumeFromDriveRoot(const char* root);
// Special folders: 'temp' (a private folder of this user, mode 0700), 'desk', 'docs', 'pref',
// 'font', 'trsh', 'strt', 'macs' (the system folder), 'extn', 'apps'. Missing folders are made
// when create is true, else -43.
MANTLET_API LayerError FindSpecialFolder(VolumeRef volume, FourCharCode type, bool create,
                                         VolumeRef* foundVolume, int32_t* foundFolderId);
// The file system's answers to system attribute queries 'fs  ', 'stdf' and 'fold' (for the
// system query call): false for other selectors.
MANTLET_API bool FileSystemAttribute(FourCharCode selector, int32_t* answer);

// ---------------------------------------------------------------------------------------------
// Files

// Open permissions.
enum : int8_t {
  kPermCurrent = 0,     // read and write when no one else writes, else read only
  kPermRead = 1,
  kPermWrite = 2,
  kPermReadWrite = 3,
  kPermShared = 4,      // read and write, others may write too
};

// Mark modes.
enum : int16_t {
  kMarkFromStart = 1,
  kMarkFromEnd = 2,
  kMarkFromMark = 3,
};

// Open-file information: index n > 0 the n-th open file, or 0 with refNum.
struct OpenFileInfoBlock {
  uint8_t* name;        // out when a buffer of 64 bytes is given
  int16_t index;        // in
  FileRef refNum;       // in (index 0) / out
  VolumeRef volume;     // out
  int16_t spare;
  int32_t parentId;     // out
  uint8_t flags[2];     // out: flags[0] 0x01 open for writing, 0x02 a resource fork (TestBit 6)
  int16_t permission;   // out
  int32_t mark;         // out
  int32_t logicalLength;
};

MANTLET_API LayerError CreateFileFromSpec(const FileSpec* spec, FourCharCode creator,
                                          FourCharCode type, int16_t script);
MANTLET_API LayerError CreateFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                    FourCharCode creator, FourCharCode type);
MANTLET_API LayerError CreateFileByName(const uint8_t* name, VolumeRef volume,
                                        FourCharCode creator, FourCharCode type);
MANTLET_API LayerError MakeFolder(const FileSpec* spec, int32_t* newFolderId);
MANTLET_API LayerError OpenDataForkFromSpec(const FileSpec* spec, int8_t permission, FileRef* out);
MANTLET_API LayerError OpenFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name,
                                  int8_t permission, FileRef* out);
MANTLET_API LayerError OpenFileByName(const uint8_t* name, VolumeRef volume, FileRef* out);
MANTLET_API LayerError CloseFileByRef(FileRef ref);
// count in: bytes asked; out: bytes moved. Reading past the end gives what there was and -39.
MANTLET_API LayerError ReadFileBytes(FileRef ref, int32_t* count, void* buffer);
MANTLET_API LayerError WriteFileBytes(FileRef ref, int32_t* count, const void* buffer);
MANTLET_API LayerError GetFileMark(FileRef ref, int32_t* mark);
// A mark past the end gives -39 with the mark at the end; before the start -40 with the mark at
// the start.
MANTLET_API LayerError SetFileMark(FileRef ref, int16_t mode, int32_t offset);
MANTLET_API LayerError GetFileLength(FileRef ref, int32_t* length);
MANTLET_API LayerError SetFileLength(FileRef ref, int32_t length);
MANTLET_API LayerError GetOpenFileInfoByBlock(OpenFileInfoBlock* block);
MANTLET_API LayerError GetOpenFileInfoByBlockSync(OpenFileInfoBlock* block);
MANTLET_API LayerError DeleteFileFromSpec(const FileSpec* spec);
MANTLET_API LayerError DeleteFileAt(VolumeRef volume, int32_t folderId, const uint8_t* name);
// The new name stays in the same folder; an existing one gives -48.
MANTLET_API LayerError RenameFileFromSpec(const FileSpec* spec, const uint8_t* newName);
MANTLET_API LayerError RenameFileAt(VolumeRef volume, int32_t folderId, const uint8_t* oldName,
                                    const uint8_t* newName);

// The file type of a Windows file name by its extension, through the 'ExtW' resources of the
// open resource files (0 when none lists it).
MANTLET_API FourCharCode FileTypeOfName(const char* windowsName);

// ---------------------------------------------------------------------------------------------
// File dialogs

// The reply of the point-placed dialogs: the folder as a working-folder reference.
struct FileDialogReply {
  uint8_t chosen;
  uint8_t copy;
  FourCharCode fileType;
  VolumeRef volume;
  int16_t version;
  PascalString63 name;
};

// The reply of the standard dialogs.
struct StandardFileReply {
  uint8_t chosen;
  uint8_t replacing;
  FourCharCode fileType;
  FileSpec spec;
  int16_t script;
  int16_t flags;
  uint8_t isFolder;
  uint8_t isVolume;
};

// A filter gets the catalog information of each candidate and answers true to hide it; a hook
// gets each item number (-1 first) and answers the item to act on.
typedef bool (*FileFilterProc)(CatalogInfoBlock* info);
typedef int16_t (*FileDialogHook)(int16_t item, void* dialog);

MANTLET_API void ChooseFileToOpen(FileFilterProc filter, int16_t typeCount,
                                  const FourCharCode* types, StandardFileReply* reply);
MANTLET_API void ChooseFileToSave(const uint8_t* prompt, const uint8_t* defaultName,
                                  StandardFileReply* reply);
MANTLET_API void ChooseFileToOpenAtPoint(ShortPoint where, const uint8_t* prompt,
                                         FileFilterProc filter, int16_t typeCount,
                                         const FourCharCode* types, FileDialogReply* reply);
MANTLET_API void ChooseFileToOpenWithDialog(ShortPoint where, const uint8_t* prompt,
                                            FileFilterProc filter, int16_t typeCount,
                                            const FourCharCode* types, FileDialogHook hook,
                                            FileDialogReply* reply, int16_t dialogId);
MANTLET_API void ChooseFileToSaveAtPoint(ShortPoint where, const uint8_t* prompt,
                                         const uint8_t* defaultName, FileDialogHook hook,
                                         FileDialogReply* reply);

}  // extern "C"
