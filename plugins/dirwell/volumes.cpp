// Volumes, special folders, the host's files and its default folder.
#include "plugins/dirwell/volumes.h"

#include <cstring>

#include "host/hostglobals.h"
#include "host/mantlet/memory.h"
#include "host/win32/files.h"
#include "plugins/dirwell/parameters.h"
#include "plugins/dirwell/win32_extras.h"
#include "well/byte_order.h"
#include "well/file_specs.h"
#include "well/host_entry.h"
#include "well/host_environment.h"
#include "well/paths.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace dirwell {

namespace {

// Finds volumes, special folders and the host's files and gives them to host code as paths,
// statuses or numbers. A command unpacks its parameters, calls a helper or the host's services,
// and writes its result cell or returns a number. Names arrive as Pascal strings, length byte
// first, and are copied before helpers that change them in place. The default folder is state
// shared with the host: one function writes it through the host's globals and DefaultFolderCommand
// reads it back.
constexpr int16_t kServiceGetApplicationFile = 115;
constexpr FourCharCode kHostApplicationFolder = 0x7A717620;  // 'zqv ', the host maker's creator

void RootOfLetter(char letter, uint8_t* out) {
  out[0] = 3;
  out[1] = uint8_t(letter);
  out[2] = ':';
  out[3] = '\\';
}

HostGlobalsTable* HostGlobals() { return static_cast<HostGlobalsTable*>(well::GetHostGlobalsTable()); }

}  // namespace

// The system drive comes first, then the others by letter: with system drive C and drives A, C and
// T the result is CAT. The buffer needs 27 bytes, 26 letters and the zero, which is not counted in
// the return value.
int32_t DriveLetterList(char* letters) {
  int32_t count = 0;
  char system[well::kPathBufferSize];
  if (GetSystemDirectoryA(system, sizeof system) > 0) letters[count++] = well::UpperCaseChar(uint8_t(system[0]));
  DWORD bits = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    char letter = char('A' + i);
    if ((bits & (1u << i)) && (count == 0 || letters[0] != letter)) letters[count++] = letter;
  }
  letters[count] = '\0';
  return count;
}

// Keeps just the first character: t:\temp becomes T:\. The buffer must hold four bytes even for a
// one-letter name. An empty name stays empty, and callers answer that as no drive.
void NormalizeDriveRoot(uint8_t* name) {
  if (name[0] == 0) return;
  uint8_t letter = well::UpperCaseChar(name[1]);
  RootOfLetter(char(letter), name);
}

LayerError VolumeRefFromName(uint8_t* name, VolumeRef* volume) {
  if (name[0] == 0 || name[name[0]] != '\\') well::AppendCStringToPascal("\\", name);
  VolumeInfoBlock block{};
  block.name = name;
  block.volume = 0;
  block.index = -1;
  LayerError e = GetVolumeInfoByBlock(&block);
  if (e != kNoErr) return e;
  *volume = block.volume;
  return kNoErr;
}

void VolumeNameByIndex(int16_t n, uint8_t* out) {
  out[0] = 0;
  if (n >= 1 && n <= 26) {
    if (GetLogicalDrives() & (1u << (n - 1))) RootOfLetter(char(64 + n), out);
  } else if (n <= -1) {
    char letters[28];
    int32_t count = DriveLetterList(letters);
    if (-int32_t(n) <= count) RootOfLetter(letters[-int32_t(n) - 1], out);
  }
}

int32_t FreeBytesOfVolume(const char* root) {
  // Types below DRIVE_REMOVABLE are an unknown drive and a root that does not exist. A drive that
  // exists but cannot tell its space gives 0 instead.
  if (GetDriveTypeA(root) < DRIVE_REMOVABLE) return -1;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
    return 0;
  return int32_t(bytesPerSector * sectorsPerCluster * freeClusters);
}

// Expects a root as NormalizeDriveRoot makes it, in upper case. Returns 1 for protected, 0 for
// writable and -1 for no such drive.
int32_t VolumeWriteProtected(const char* root) {
  char letter = root[0];
  if (letter < 'A' || letter > 'Z' || !(GetLogicalDrives() & (1u << (letter - 'A')))) return -1;
  if (GetDriveTypeA(root) == DRIVE_CDROM) return 1;
  // A probe file made for writing and gone when closed. A file of the probe's name that is
  // already there is never touched: another name is tried.
  static const char* const kProbes[] = {"ppx.tst", "ppx1.tst", "ppx2.tst", "ppx3.tst", "ppx4.tst"};
  for (const char* probe : kProbes) {
    char path[16];
    std::memcpy(path, root, 3);
    std::strcpy(path + 3, probe);
    // CREATE_NEW fails when the name is taken instead of opening that file, so the delete on close
    // can hit just the probe made here.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, 0);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return 0;
    }
    DWORD e = GetLastError();
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return 1;
  }
  return 1;
}

int32_t ConnectNetworkShare(const uint8_t* server, const uint8_t* share, const uint8_t* localName,
                            const uint8_t* password) {
  char s[256], h[256], local[256], secret[256];
  well::CStringFromPascal(server, s);
  well::CStringFromPascal(share, h);
  // The 3 stands for two leading backslashes and the one between: server and share need 6 + 5 + 3
  // = 14. Tested before remote is filled, so that the joined name fits.
  if (std::strlen(s) + std::strlen(h) + 3 > size_t(well::kMaxPathLength)) return int32_t(ERROR_BAD_NET_NAME);
  char remote[well::kPathBufferSize] = "\\\\";
  well::AppendCString(remote, s);
  well::AppendCString(remote, "\\");
  well::AppendCString(remote, h);
  well::CStringFromPascal(localName, local);
  well::CStringFromPascal(password, secret);
  DWORD e = WNetAddConnectionA(remote, secret, local);
  std::memset(secret, 0, sizeof secret);  // the password is kept nowhere
  return e == ERROR_SUCCESS ? 0 : int32_t(GetLastError());
}

void FolderPartOfText(TextValue* text) {
  char path[well::kPathBufferSize], folder[well::kPathBufferSize], name[well::kPathBufferSize];
  if (well::PathFromTextValue(text, path) != ERROR_SUCCESS) return;
  if (well::SplitFullPath(path, folder, name) != ERROR_SUCCESS) return;
  ReplaceTextWithPath(text, folder);
}

LayerError SetHostDefaultFolderFromText(const TextValue* path) {
  FileSpec spec;
  LayerError e = well::FileSpecFromTextPath(&spec, path);
  if (e != kNoErr) return e;
  int32_t id = 0;
  e = well::FolderIdOfSpec(&spec, &id);
  if (e != kNoErr) return e;
  HostGlobalsTable* g = HostGlobals();
  // The three pointers are checked before the first write, so a null one cannot leave a new folder
  // id beside the old volume. The number is the negated reference: -3 is stored as 3, and
  // DefaultFolderCommand negates it back.
  if (!g || !g->defaultFolderId || !g->defaultVolumeRef || !g->defaultVolumeNumber) return kErrParam;
  *g->defaultFolderId = id;
  *g->defaultVolumeRef = spec.volume;
  *g->defaultVolumeNumber = int16_t(-spec.volume);
  return kNoErr;
}

// --- commands

void SpecialFolderCommand(void** params, ResultCell* result) {
  uint8_t volumeName[256];
  std::memcpy(volumeName, StringParam(params, 0), size_t(StringParam(params, 0)[0]) + 1);
  FourCharCode type = well::SwapBytes32(well::FourCharCodeFromPascal(StringParam(params, 1)));
  TextValue* out = TextResult(result);
  // The host's own folder is settled before the volume name is looked at, so here that name may
  // fit no volume.
  if (type == kHostApplicationFolder) {
    ServiceBlock block{};
    FileSpec spec;
    TextValue empty{0, 0};
    if (well::CallHostService(kServiceGetApplicationFile, &block) != kHostNoError) {
      well::TextValueFromCString("", out);
      return;
    }
    uint8_t name[64];
    uint8_t n = block.name[0] > 63 ? 63 : block.name[0];
    std::memcpy(name + 1, block.name + 1, n);
    name[0] = n;
    LayerError e = well::FileSpecFromFolderRef(&spec, int16_t(block.value1), name);
    // A file that is not found still gives a spec that a path can be made from, so that error is
    // let through.
    if ((e != kNoErr && e != kErrNotFound) || well::TextPathFromFileSpec(&empty, &spec) != kNoErr) {
      well::TextValueFromCString("", out);
      return;
    }
    FolderPartOfText(&empty);
    *out = empty;
    return;
  }
  VolumeRef volume = kSystemVolume;
  if (volumeName[0] != 0 && VolumeRefFromName(volumeName, &volume) != kNoErr) return;
  VolumeRef foundVolume = 0;
  int32_t foundFolder = 0;
  if (FindSpecialFolder(volume, type, BooleanParam(params, 2), &foundVolume, &foundFolder) != kNoErr)
    return;
  FileSpec spec{};
  spec.volume = foundVolume;
  spec.folderId = foundFolder;
  spec.name[0] = 0;
  well::TextPathFromFileSpec(out, &spec);
}

void WindowsFolderCommand(ResultCell* result) {
  char path[well::kPathBufferSize];
  UINT n = GetWindowsDirectoryA(path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  SetTextResultPath(result, path);
}

void HostFileCommand(int32_t selector, ResultCell* result) {
  TextValue* out = TextResult(result);
  bool givenWhole = well::TestHostEnvironmentBit(5);
  ServiceBlock block{};
  well::CallHostService(well::kHostGetHostEnvironment, &block);
  // Selector 32 reads text81 and value4, other selectors name and value3. With bit 5 set the name
  // is taken as the whole path and neither value is used.
  const uint8_t* name = selector == 32 ? block.text81 : block.name;
  // A host without that file names none: the path is empty, never the folder alone.
  if (block.error != kHostNoError || name[0] == 0) {
    well::TextValueFromCString("", out);
    return;
  }
  if (givenWhole) {
    well::TextValueFromPascal(name, out);
    return;
  }
  uint8_t shortName[64];
  uint8_t n = name[0] > 63 ? 63 : name[0];
  std::memcpy(shortName + 1, name + 1, n);
  shortName[0] = n;
  FileSpec spec;
  LayerError e = well::FileSpecFromFolderRef(&spec, int16_t(selector == 32 ? block.value4 : block.value3),
                                             shortName);
  if ((e != kNoErr && e != kErrNotFound) || well::TextPathFromFileSpec(out, &spec) != kNoErr)
    well::TextValueFromCString("", out);
}

void HostProgramCommand(ResultCell* result) {
  char path[well::kPathBufferSize];
  DWORD n = GetModuleFileNameA(0, path, sizeof path);
  // A return equal to the buffer size means the path was cut; empty text is given rather than part
  // of a path.
  if (n == 0 || n >= sizeof path) path[0] = '\0';
  SetTextResultPath(result, path);
}

void VolumeByIndexCommand(void** params, ResultCell* result) {
  VolumeNameByIndex(IntegerParam(params, 0), StringResult(result));
}

int32_t FreeBytesCommand(void** params) {
  uint8_t name[256];
  // Copied because NormalizeDriveRoot writes into its argument, which would otherwise be the
  // host's parameter.
  std::memcpy(name, StringParam(params, 0), size_t(StringParam(params, 0)[0]) + 1);
  NormalizeDriveRoot(name);
  char root[256];
  well::CStringFromPascal(name, root);
  return FreeBytesOfVolume(root);
}

int32_t VolumeLockedCommand(void** params) {
  uint8_t name[256];
  std::memcpy(name, StringParam(params, 0), size_t(StringParam(params, 0)[0]) + 1);
  NormalizeDriveRoot(name);
  char root[256];
  well::CStringFromPascal(name, root);
  if (root[0] == '\0') return 255;  // no name names no drive
  // The -1 for no such drive becomes 255.
  return uint8_t(VolumeWriteProtected(root));
}

int32_t ConnectShareCommand(void** params) {
  return ConnectNetworkShare(StringParam(params, 1), StringParam(params, 2), StringParam(params, 3),
                             StringParam(params, 4));
}

void DefaultFolderCommand(ResultCell* result) {
  HostGlobalsTable* g = HostGlobals();
  if (!g || !g->defaultVolumeNumber || !g->defaultFolderId) return;
  int16_t v = *g->defaultVolumeNumber;
  // Numbers below 100 are negated back into a volume reference and joined with the folder id; from
  // 100 up the folder id is not used and the path comes from the volume item.
  if (v < 100) {
    FileSpec spec{};
    spec.volume = int16_t(-v);
    spec.folderId = *g->defaultFolderId;
    spec.name[0] = 0;
    well::TextPathFromFileSpec(TextResult(result), &spec);
    return;
  }
  char path[well::kPathBufferSize];
  if (NativePathOfVolumeItem(int16_t(-v), nullptr, path) == kNoErr) SetTextResultPath(result, path);
}

int32_t SetDefaultFolderCommand(void** params) {
  return SetHostDefaultFolderFromText(TextParam(params, 0));
}

}  // namespace dirwell
