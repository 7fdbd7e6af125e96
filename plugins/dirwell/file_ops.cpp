// Copy, move, rename, delete and folder listing over the Windows file calls.
#include "plugins/dirwell/file_ops.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "host/win32/files.h"
#include "plugins/dirwell/file_info.h"
#include "plugins/dirwell/parameters.h"
#include "well/file_specs.h"
#include "well/host_arrays.h"
#include "well/paths.h"
#include "well/strings.h"
#include "well/text_values.h"

namespace dirwell {

namespace {

// Copies, moves, renames, deletes and lists files and folders, with the command functions turning
// host parameters into paths for the path functions above them. Paths are joined in fixed 260-byte
// buffers, and one that would not fit is refused instead of cut short. ListFolderEntries marks a
// folder by a trailing backslash, which the recursive copy and removal depend on. Where a document
// has a companion resource file, the document goes first; copy, move and rename then undo that
// step if the companion cannot follow.
constexpr int32_t kNoSuchEntry = -51;

// a + b into out (260 bytes); false when the result would pass 259 characters.
bool JoinPath(const char* a, const char* b, char* out) {
  // Both lengths are taken before anything is written, and out is untouched on refusal. 200 + 59
  // characters pass, 200 + 60 do not. No separator is added, so a must already end with one where
  // it is needed.
  size_t n = std::strlen(a), m = std::strlen(b);
  if (n + m > size_t(well::kMaxPathLength)) return false;
  // memmove, because callers pass the same buffer as a and out to append in place; b must not
  // overlap out.
  std::memmove(out, a, n);
  std::memcpy(out + n, b, m + 1);
  return true;
}

// Also the length check for a path that comes in as a bare pointer: after it the path is known to
// fit the buffer.
bool CopyPath(const char* path, char* out) { return JoinPath(path, "", out); }

// A new name stays in the folder: a name holding a separator or a drive, or naming the folder
// itself or its parent, would send the file elsewhere.
bool IsPlainName(const char* name) {
  if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  // So "sub\x" and "C:x" are refused, while "..x" is an ordinary name.
  return std::strpbrk(name, "\\/:") == nullptr;
}

// Folds only the letters a to z. If s is the shorter one, its NUL differs from the prefix and the
// loop ends before reading past it.
bool StartsWithIgnoringCase(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    char a = *s >= 'a' && *s <= 'z' ? char(*s - 32) : *s;
    char b = *prefix >= 'a' && *prefix <= 'z' ? char(*prefix - 32) : *prefix;
    if (a != b) return false;
  }
  return true;
}

// Removes a folder this plug-in has just made, with everything in it (the undo of a copy).
void RemoveTree(const char* path) {
  // The listing is complete and its search closed before the first deletion, so the folder is not
  // changed while it is being enumerated.
  std::vector<std::string> names;
  if (ListFolderEntries(path, &names, Listing::kEverything) == 0) {
    char folder[well::kPathBufferSize];
    if (CopyPath(path, folder) && AppendBackslash(folder)) {
      for (const std::string& n : names) {
        char child[well::kPathBufferSize];
        if (!JoinPath(folder, n.c_str(), child)) continue;
        // The listing's final backslash means a folder: it is stripped and the subfolder removed
        // by recursion.
        if (!n.empty() && n.back() == '\\') {
          well::RemoveTrailingBackslash(child);
          RemoveTree(child);
        } else {
          // DeleteFileA refuses a read-only file, and CopyFileA carries that attribute over to the
          // copy, so it is cleared first.
          SetFileAttributesA(child, FILE_ATTRIBUTE_NORMAL);
          DeleteFileA(child);
        }
      }
    }
  }
  // Comes last, since Windows removes only an empty folder. Failures are not reported; the caller
  // returns the error that led to the undo.
  RemoveDirectoryA(path);
}

}  // namespace

// Renames within the same folder. "C:\docs\a.txt" with "b.txt" is split into "C:\docs\" and
// "a.txt" and moved to "C:\docs\b.txt".
int32_t RenameInFolder(const char* path, const char* newName) {
  if (!IsPlainName(newName)) return ERROR_INVALID_NAME;
  char source[well::kPathBufferSize], folder[well::kPathBufferSize], name[well::kPathBufferSize];
  if (!CopyPath(path, source)) return ERROR_BAD_PATHNAME;
  DWORD e = well::SplitFullPath(source, folder, name);
  if (e != ERROR_SUCCESS) return int32_t(e);
  char target[well::kPathBufferSize];
  // JoinPath adds no separator, so this relies on the folder part ending with its backslash.
  if (!JoinPath(folder, newName, target)) return ERROR_BAD_PATHNAME;
  // MoveFileA fails when the target name is already taken, so no other file is overwritten.
  if (!MoveFileA(source, target)) return int32_t(GetLastError());
  return 0;
}

// Keeps the name and changes the folder: "C:\a\x.txt" into "D:\b" becomes "D:\b\x.txt". An
// existing file of that name makes the move fail.
int32_t MoveToFolder(const char* path, const char* destinationFolder) {
  char source[well::kPathBufferSize], folder[well::kPathBufferSize], name[well::kPathBufferSize];
  if (!CopyPath(path, source)) return ERROR_BAD_PATHNAME;
  DWORD e = well::SplitFullPath(source, folder, name);
  if (e != ERROR_SUCCESS) return int32_t(e);
  char target[well::kPathBufferSize];
  if (!CopyPath(destinationFolder, target) || !AppendBackslash(target) ||
      !JoinPath(target, name, target))
    return ERROR_BAD_PATHNAME;
  if (!MoveFileA(source, target)) return int32_t(GetLastError());
  return 0;
}

// A folder must be empty, because RemoveDirectoryA does not delete contents; otherwise its Windows
// error is returned.
int32_t DeletePath(const char* path) {
  BOOL ok = IsFolder(path) ? RemoveDirectoryA(path) : DeleteFileA(path);
  return ok ? 0 : int32_t(GetLastError());
}

// Makes only the last level of the path; the parent folder must exist. An existing folder is an
// error, which CopyTree depends on.
int32_t CreateFolder(const char* path) {
  char folder[well::kPathBufferSize];
  if (!CopyPath(path, folder) || !AppendBackslash(folder)) return ERROR_BAD_PATHNAME;
  return CreateDirectoryA(folder, nullptr) ? 0 : int32_t(GetLastError());
}

int32_t CopyFileWithCompanion(const char* source, const char* destination, bool withCompanion) {
  // The last argument makes the copy fail if the destination exists. The deletion at the end can
  // therefore hit only a file this call has made.
  if (!CopyFileA(source, destination, 1)) return int32_t(GetLastError());
  char companion[well::kPathBufferSize];
  // No companion wanted or none found: the document alone is a complete copy.
  if (!withCompanion || !well::CompanionResourcePath(source, companion)) return 0;
  char destinationCompanion[well::kPathBufferSize];
  int32_t e = 0;
  if (!well::CompanionResourceName(destination, destinationCompanion))
    e = ERROR_INVALID_NAME;  // the destination is itself a resource file: no name for the companion
  else if (!CopyFileA(companion, destinationCompanion, 1))
    e = int32_t(GetLastError());
  // A document copied without the companion it asked for is no copy: the new file goes again.
  if (e != 0) DeleteFileA(destination);
  return e;
}

// Calls itself for each entry. Files are copied without looking for a companion, because a
// resource file in the folder is listed and copied as an entry of its own.
int32_t CopyTree(const char* source, const char* destination) {
  if (!IsFolder(source)) return CopyFileWithCompanion(source, destination, false);
  char from[well::kPathBufferSize], to[well::kPathBufferSize];
  // The final backslash serves the joins and also the prefix test below: "C:\data2\" does not
  // begin with "C:\data\", but without the backslashes it would seem to lie inside it.
  if (!CopyPath(source, from) || !AppendBackslash(from)) return ERROR_BAD_PATHNAME;
  if (!CopyPath(destination, to) || !AppendBackslash(to)) return ERROR_BAD_PATHNAME;
  char fullFrom[well::kPathBufferSize], fullTo[well::kPathBufferSize];
  // Relative paths and ".." are resolved first, so that two spellings of one folder can be
  // compared.
  if (GetFullPathNameA(from, sizeof fullFrom, fullFrom, nullptr) == 0 ||
      GetFullPathNameA(to, sizeof fullTo, fullTo, nullptr) == 0)
    return ERROR_BAD_PATHNAME;
  // A folder copied into itself would copy its own copy again and again.
  if (StartsWithIgnoringCase(fullTo, fullFrom)) return ERROR_INVALID_PARAMETER;
  // Everything, names beginning with a point too: a copy holds all its source holds.
  std::vector<std::string> names;
  // Read before the destination is made, so a source that cannot be listed leaves no new folder.
  int32_t e = ListFolderEntries(source, &names, Listing::kEverything);
  if (e != 0) return e;
  // Fails if the destination exists. This early return must not reach RemoveTree, which would then
  // delete a folder that was there before.
  e = CreateFolder(destination);
  if (e != 0) return e;
  for (const std::string& n : names) {
    char childFrom[well::kPathBufferSize], childTo[well::kPathBufferSize];
    if (!JoinPath(from, n.c_str(), childFrom) || !JoinPath(to, n.c_str(), childTo)) {
      e = ERROR_BAD_PATHNAME;
      break;
    }
    // Takes off the mark of a folder entry, "sub\" becoming "sub"; the recursive call adds its own
    // backslash.
    well::RemoveTrailingBackslash(childFrom);
    well::RemoveTrailingBackslash(childTo);
    // A failing inner call has already removed its own folder; the loop then stops and the rest is
    // removed below.
    e = CopyTree(childFrom, childTo);
    if (e != 0) break;
  }
  // A copy that stopped half way leaves nothing behind; the folder was ours.
  if (e != 0) RemoveTree(destination);
  return e;
}

// Replaces what names held. An empty folder answers 0 with no names, a path that is not a folder
// answers kNoSuchEntry. The errors are returned before any name is added, so names is then empty.
int32_t ListFolderEntries(const char* folder, std::vector<std::string>* names, Listing listing) {
  names->clear();
  if (!IsFolder(folder)) return kNoSuchEntry;
  char pattern[well::kPathBufferSize];
  if (!CopyPath(folder, pattern) || !AppendBackslash(pattern) || !JoinPath(pattern, "*.*", pattern))
    return ERROR_BAD_PATHNAME;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // A search without a match means an empty folder, not an error.
    return e == ERROR_NO_MORE_FILES || e == ERROR_FILE_NOT_FOUND ? 0 : int32_t(e);
  }
  bool everything = listing == Listing::kEverything;
  do {
    const char* n = data.cFileName;
    // With kEverything only "." and ".." are passed over and ".x" is kept; otherwise any name
    // starting with a point is left out. In a do loop, continue jumps to the condition, so
    // FindNextFileA still advances the search.
    if (n[0] == '.' && (!everything || n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) continue;
    std::string name = n;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += '\\';
    // The limit is tested after each entry and before the next is fetched; kEverything ignores it,
    // since a copy or removal must see all entries.
    names->push_back(name);
  } while ((everything || int32_t(names->size()) < kMaxListedEntries) &&
           FindNextFileA(search, &data));
  FindClose(search);
  return 0;
}

// Counts the same filtered and limited listing that NthFolderEntry indexes, so 1 to count are its
// valid numbers as long as the folder does not change.
int32_t CountFolderEntries(const char* folder, int32_t* count) {
  std::vector<std::string> names;
  int32_t e = ListFolderEntries(folder, &names);
  *count = int32_t(names.size());
  return e;
}

int32_t NthFolderEntry(const char* folder, int32_t n, std::string* name) {
  name->clear();
  std::vector<std::string> names;
  int32_t e = ListFolderEntries(folder, &names);
  if (e != 0) return e;
  // n counts from 1, so 1 gives names[0]. The folder is listed again on each call, in the order
  // Windows returns it.
  if (n < 1 || size_t(n) > names.size()) return kNoSuchEntry;
  *name = names[size_t(n - 1)];
  return 0;
}

// --- commands

int32_t CreateFolderCommand(void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  return CreateFolder(path);
}

namespace {

// Texts of the names into elements 1.. of a text array's data; element 0 the empty text.
LayerError FillTextElements(BlockHandle data, const std::vector<std::string>& names) {
  // One record more than there are names, for element 0: three names fill elements 1 to 3 of four.
  std::vector<TextValue> texts(names.size() + 1);
  char empty[1] = {0};
  well::TextValueFromCString(empty, &texts[0]);
  LayerError e = texts[0].handle ? kNoErr : kErrMemory;
  for (size_t i = 0; i < names.size(); ++i) {
    well::TextValueFromCString(names[i].c_str(), &texts[i + 1]);
    // A missing handle or a text shorter than its name counts as out of memory. The loop goes on
    // regardless, so that every element is set before the records are copied.
    if (!texts[i + 1].handle || texts[i + 1].length != int16_t(names[i].size())) e = kErrMemory;
  }
  BlockLock lock(data);
  // The data block must have room for all the records. They are copied on failure too, which puts
  // the handles where FreeTextElements can find them.
  std::memcpy(lock.bytes(), texts.data(), texts.size() * sizeof(TextValue));
  return e;
}

void FreeTextElements(BlockHandle data, size_t count) {
  // count leaves out element 0, hence <=.
  for (size_t i = 0; i <= count; ++i) {
    TextValue t;
    // The block's address is fetched anew on each pass, so nothing depends on where it lay before
    // the last free. Only the texts are freed; the block itself is left to the caller.
    std::memcpy(&t, static_cast<uint8_t*>(BlockData(data)) + i * sizeof t, sizeof t);
    if (t.handle) FreeRelocatableBlock(t.handle);
  }
}

}  // namespace

int32_t ListFolderByNameCommand(void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  std::vector<std::string> names;
  int32_t e = ListFolderEntries(path, &names);
  if (e != 0) return e;
  const uint8_t* arrayName = StringParam(params, 1);
  int32_t count = 0;
  // If the name does not stand for a text array, nothing is changed and the answer is 0.
  if (well::LookUpHostArrayByName(arrayName, &count) != kTypeTextArray) return 0;
  BlockHandle data = well::NewHostArrayData(kTypeTextArray, int32_t(names.size()), 0);
  if (!data) return kErrMemory;
  LayerError m = FillTextElements(data, names);
  // The host is offered the data only when every text could be made; a failure on either side ends
  // in the same cleanup.
  int16_t s = m == kNoErr
                  ? well::SetHostArrayByName(arrayName, kTypeTextArray, int16_t(names.size()), data)
                  : int16_t(m);
  if (s != 0) {  // the host did not take the data: it is still ours
    FreeTextElements(data, names.size());
    FreeRelocatableBlock(data);
  }
  return s;
}

int32_t ListFolderCommand(void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  std::vector<std::string> names;
  int32_t e = ListFolderEntries(path, &names);
  HostArray* array = ArrayOfVariable(static_cast<VariableRecord*>(params[1]));
  // Runs even if the listing failed: names is then empty, so the array is not left with the
  // entries of an earlier call. The listing's error is still reported first.
  LayerError r = well::ResizeHostArray(array, int32_t(names.size()));
  if (e != 0) return e;
  if (r != kNoErr) return r;
  // Tested after the resize, so an array of another type gets the new size but no texts.
  if (array->type != kTypeTextArray) return 0;
  return FillTextElements(array->data, names);
}

// Any failure gives the one code -51, which cannot be confused with a count.
int32_t CountEntriesCommand(void** params) {
  char path[well::kPathBufferSize];
  int32_t count = 0;
  if (PathParam(params, 0, path) != ERROR_SUCCESS || CountFolderEntries(path, &count) != 0)
    return kNoSuchEntry;
  return count;
}

// No such entry (an index out of range, no such folder, a path too long) answers the empty
// text: a path to the folder itself or to another entry would pass for the one asked for.
void EntryPathCommand(void** params, ResultCell* result) {
  char path[well::kPathBufferSize];
  std::string name;
  std::string out;
  if (PathParam(params, 0, path) == ERROR_SUCCESS &&
      NthFolderEntry(path, IntegerParam(params, 1), &name) == 0) {
    out = path;
    // The separator is added only if missing. "C:\docs" with the entry "sub\" gives
    // "C:\docs\sub\", so a folder's path keeps its final backslash.
    if (out.empty() || out.back() != '\\') out += '\\';
    out += name;
  }
  well::TextValueFromCString(out.c_str(), TextResult(result));
}

// The destination is the full path of the new file, not a folder. Selector 42 takes the companion
// along, 43 copies the document alone.
int32_t CopyCommand(int32_t selector, void** params) {
  char source[well::kPathBufferSize], destination[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, source);
  if (bad == ERROR_SUCCESS) bad = PathParam(params, 1, destination);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  return CopyFileWithCompanion(source, destination, selector == 42);
}

int32_t CopyIntoFolderCommand(int32_t selector, void** params) {
  char source[well::kPathBufferSize], destination[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, source);
  if (bad == ERROR_SUCCESS) bad = PathParam(params, 1, destination);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  char full[well::kPathBufferSize], folder[well::kPathBufferSize], name[well::kPathBufferSize];
  std::memcpy(full, source, std::strlen(source) + 1);
  DWORD e = well::SplitFullPath(full, folder, name);
  if (e != ERROR_SUCCESS) return int32_t(e);
  // Rebuilt from the split parts, so that the source and the name used in the destination agree.
  if (!JoinPath(folder, name, full)) return ERROR_BAD_PATHNAME;
  if (!AppendBackslash(destination) || !JoinPath(destination, name, destination))
    return ERROR_BAD_PATHNAME;
  // For a folder 44 and 45 do the same, as the companion choice concerns single files only.
  if (IsFolder(full)) return CopyTree(full, destination);
  return CopyFileWithCompanion(full, destination, selector == 44);
}

int32_t MoveIntoFolderCommand(int32_t selector, void** params) {
  char source[well::kPathBufferSize], destination[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, source);
  if (bad == ERROR_SUCCESS) bad = PathParam(params, 1, destination);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  char companion[well::kPathBufferSize];
  // Found before the move, while the document is still at its old path. Only selector 46 asks for
  // it, and never for a folder.
  bool withCompanion = selector == 46 && PathExists(source) && !IsFolder(source) &&
                       well::CompanionResourcePath(source, companion);
  int32_t e = MoveToFolder(source, destination);
  // The companion follows only a document that moved, so the two are never parted.
  if (e != 0 || !withCompanion) return e;
  e = MoveToFolder(companion, destination);
  if (e != 0) {  // put the document back beside the companion that could not follow
    char folder[well::kPathBufferSize], name[well::kPathBufferSize], moved[well::kPathBufferSize];
    char full[well::kPathBufferSize];
    std::memcpy(full, source, std::strlen(source) + 1);
    // Works out where the document is now, the destination folder plus its name, and moves it back
    // to its old folder. The caller still gets the error of the companion's move.
    if (well::SplitFullPath(full, folder, name) == ERROR_SUCCESS && CopyPath(destination, moved) &&
        AppendBackslash(moved) && JoinPath(moved, name, moved))
      MoveToFolder(moved, folder);
  }
  return e;
}

int32_t RenameCommand(int32_t selector, void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  // Room for 255 characters, the most a length byte can count, and the NUL.
  char newName[256];
  well::CStringFromPascalConverted(StringParam(params, 1), newName);
  char companion[well::kPathBufferSize];
  // Looked up under the old name, before the rename takes that name away.
  bool withCompanion = selector == 48 && PathExists(path) && !IsFolder(path) &&
                       well::CompanionResourcePath(path, companion);
  int32_t e = RenameInFolder(path, newName);
  if (e != 0 || !withCompanion) return e;
  char companionName[well::kPathBufferSize];
  if (!well::CompanionResourceName(newName, companionName)) {
    e = ERROR_INVALID_NAME;  // renamed to a resource file's name: its companion has no name
  } else {
    e = RenameInFolder(companion, companionName);
  }
  if (e != 0) {  // the document takes its old name again, beside its companion
    char full[well::kPathBufferSize], folder[well::kPathBufferSize], oldName[well::kPathBufferSize];
    char renamed[well::kPathBufferSize];
    std::memcpy(full, path, std::strlen(path) + 1);
    // The document now bears the new name, so its path is the old folder plus newName. The outcome
    // of renaming it back is not reported; e keeps the companion's error.
    if (well::SplitFullPath(full, folder, oldName) == ERROR_SUCCESS && JoinPath(folder, newName, renamed))
      RenameInFolder(renamed, oldName);
  }
  return e;
}

int32_t DeleteCommand(int32_t selector, void** params) {
  char path[well::kPathBufferSize];
  DWORD bad = PathParam(params, 0, path);
  if (bad != ERROR_SUCCESS) return int32_t(bad);
  char companion[well::kPathBufferSize];
  // The companion must be found before the document is deleted, since PathExists would fail
  // afterwards.
  bool withCompanion = selector == 50 && PathExists(path) && !IsFolder(path) &&
                       well::CompanionResourcePath(path, companion);
  int32_t e = DeletePath(path);
  if (e != 0 || !withCompanion) return e;
  // Reached only once the document is gone, so an error from here concerns the companion alone.
  return DeletePath(companion);
}

}  // namespace dirwell
