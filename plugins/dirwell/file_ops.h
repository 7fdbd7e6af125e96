// Creating folders; copying, moving, renaming and deleting files and folders, with the
// companion resource file when asked; and listing a folder's entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/ostra.h"

namespace dirwell {

// Host arrays hold at most this many entries (their counts cross the host's services in 16 bits).
constexpr int32_t kMaxListedEntries = 32767;

// Paths are Windows paths in 260-byte buffers; results are 0 or a Windows error.
int32_t RenameInFolder(const char* path, const char* newName);
int32_t MoveToFolder(const char* path, const char* destinationFolder);
int32_t DeletePath(const char* path);
int32_t CreateFolder(const char* path);
int32_t CopyFileWithCompanion(const char* source, const char* destination, bool withCompanion);
int32_t CopyTree(const char* source, const char* destination);

// What a listing holds: what a user is shown (names beginning with a point left out, at most
// kMaxListedEntries), or everything in the folder, as a copy needs.
enum class Listing { kShown, kEverything };
// The folder's entries in search order; a folder's name ends with "\". -51 when the path is not
// a folder.
int32_t ListFolderEntries(const char* folder, std::vector<std::string>* names,
                          Listing listing = Listing::kShown);
int32_t CountFolderEntries(const char* folder, int32_t* count);
// The n-th shown entry, counted from 1; -51 when n is below 1 or there are fewer entries.
int32_t NthFolderEntry(const char* folder, int32_t n, std::string* name);

// The commands, by selector.
int32_t CreateFolderCommand(void** params);                              // 30
int32_t ListFolderByNameCommand(void** params);                          // 38
int32_t ListFolderCommand(void** params);                                // 39
int32_t CountEntriesCommand(void** params);                              // 40
void EntryPathCommand(void** params, ResultCell* result);                // 41
int32_t CopyCommand(int32_t selector, void** params);                    // 42, 43
int32_t CopyIntoFolderCommand(int32_t selector, void** params);          // 44, 45
int32_t MoveIntoFolderCommand(int32_t selector, void** params);          // 46, 47
int32_t RenameCommand(int32_t selector, void** params);                  // 48, 49
int32_t DeleteCommand(int32_t selector, void** params);                  // 50, 51

}  // namespace dirwell
