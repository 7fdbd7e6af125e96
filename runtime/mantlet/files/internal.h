// Shared by the platform layer's file sources only: the drive table, the folder-id table and the
// resolution of the layer's names to Linux paths.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/mantlet/files.h"

namespace mantlet::files {

constexpr int kMaxWindowsPath = 259;
constexpr int kDriveCount = 26;

struct Drive {
  bool mapped = false;
  std::string dir;     // Linux directory, no trailing '/' except for "/" itself
  int16_t type = 0;
  bool readOnly = false;
};

Drive& DriveAt(int index);           // 0 = A
VolumeRef VolumeOfDrive(int index);  // -1 - index
int DriveOfVolume(VolumeRef volume); // -1 when not a plain volume reference
int SystemDrive();                   // the drive whose directory is "/", else C:, else the first

// Windows-1252 <-> UTF-8 of one name or path (separators pass unchanged).
std::string Utf8FromWindows(const std::string& windows);
std::string WindowsFromUtf8(const std::string& utf8);
// Host (Mac Roman) Pascal name <-> Windows-1252.
std::string WindowsFromHostName(const uint8_t* pascal);
void HostNameFromWindows(const std::string& windows, uint8_t* pascal);  // cut to 63 bytes
bool SameNameIgnoringCase(const std::string& a, const std::string& b);   // both Windows-1252

// A full Windows path ("X:\a\b", no trailing '\' except at the root), or a LayerError.
LayerError MakeFullPath(const std::string& path, std::string& out);
// The Linux path of a full Windows path, each component found ignoring case when it is not
// there exactly; *drive the drive index.
LayerError LinuxOfFullPath(const std::string& full, std::string& linuxPath, int* drive);
// Both of the above for any Windows path: its full form, its Linux path and its drive.
LayerError ResolveWindowsPath(const std::string& path, std::string& full, std::string& linuxPath,
                              int* drive);
// The Linux path of name inside the Linux folder dir, found ignoring case when need be.
std::string ChildLinuxPath(const std::string& dir, const std::string& windowsName);
// After this layer (or the Windows calls) made linuxPath: keeps the folder's listing current.
void NoteCreated(const std::string& linuxPath);
// After a name in linuxPath's folder went or came otherwise: the listing is read again.
void NoteFolderChange(const std::string& linuxPath);
// The drive and the Windows path of a Linux path; false when no drive holds it.
bool WindowsOfLinuxPath(const std::string& linuxPath, int* drive, std::string& windows);
// The Windows path of a Linux path below the given drive's directory ("X:\..."); false when it
// is not below it.
bool WindowsOfLinuxPathOnDrive(int drive, const std::string& linuxPath, std::string& windows);
// Whether a Linux name can be named on Windows at all: names holding a separator or a character
// Windows refuses are left out of listings, so a listed name always leads back to its file.
bool NameFitsWindows(const std::string& utf8Name);

// Folder ids.
int32_t FolderIdOfLinuxDir(int drive, const std::string& linuxDir);   // 0 when it is no folder
bool LinuxDirOfFolderId(int drive, int32_t folderId, std::string& linuxDir);
void NoteRename(const std::string& fromLinux, const std::string& toLinux);

// The default volume and folder.
int DefaultDrive();
int32_t DefaultFolderId();
void SetDefault(int drive, int32_t folderId);

// A volume, working-folder reference or 0 turned into a drive and folder (folder 0 in: the
// reference's own folder).
LayerError ResolveVolume(VolumeRef volume, int* drive, int32_t* folderId);

// An item named the layer's way.
struct Item {
  int drive = -1;
  int32_t parentId = 0;
  std::string parentLinux;
  std::string leaf;        // Windows-1252; for a root "X:\"
  std::string linuxPath;
  bool isRoot = false;
  bool exists = false;
  bool isFolder = false;
};
// -35, -37, -120 (no such folder) or 0 (exists tells whether the item is there).
LayerError ResolveItem(VolumeRef volume, int32_t folderId, const uint8_t* name, Item& item);

// Errno to a LayerError.
LayerError LayerErrorOfErrno(int error);

// Extended attributes of what Linux cannot hold.
struct ExtraInfo {
  bool haveType = false;
  FourCharCode type = 0;
  std::string typeExtension;   // the extension the type was set under
  FourCharCode creator = 0;
  uint16_t finderFlags = 0;
  bool haveCreation = false;
  int64_t creationUnix = 0;
  bool haveBackup = false;
  uint32_t backupDate = 0;
};
void ReadExtraInfo(const std::string& linuxPath, ExtraInfo& info);
void WriteExtraInfo(const std::string& linuxPath, const ExtraInfo& info);
std::string ExtensionOfName(const std::string& windowsName);  // at most three chars, no dot

}  // namespace mantlet::files
