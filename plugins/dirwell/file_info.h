// What is known about one file or folder: its type (its extension), dates, sizes, read-only and
// hidden attributes, existence, and the split of a path into folder and name.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace dirwell {

struct FileInfoRecord {
  uint8_t isFolder;
  FourCharCode creator;       // always 0
  FourCharCode fileType;      // the layer's four-char value; 0 for folders
  uint32_t creation;          // platform seconds
  uint32_t modification;
  uint32_t physicalSize;      // both forks; 0 for folders
  uint32_t logicalSize;
  uint32_t dataSize;
  uint32_t resourceSize;
  uint8_t readOnly;
  uint8_t spare;
  uint8_t hidden;
  int16_t entryCount;         // a folder's entries; -1 for a file
};

// Paths: NUL-terminated Windows paths of at most 259 characters.
int16_t GetWin32Attributes(const char* path, bool* folder, bool* hidden, bool* readOnly);
int32_t SetReadOnlyAttribute(const char* path, bool on);
int32_t SetHiddenAttribute(const char* path, bool on);
bool PathExists(const char* path);
bool IsFolder(const char* path);
// Appends "\" unless the path ends with one; false (the path unchanged) when it would not fit.
bool AppendBackslash(char* path);
int16_t GetFileInfo(const TextValue* path, FileInfoRecord* record);

// The commands, by selector.
void FileTypeCommand(void** params, ResultCell* result);                        // 2
int32_t SetTypeCommand(int32_t selector, void** params);                        // 3, 5, 7
int32_t CreatorAndTypeCommand(void** params);                                   // 6
void FileDateCommand(int32_t selector, void** params, ResultCell* result);      // 8..10, 12..14
int32_t SetFileDateCommand(int32_t selector, void** params);                    // 11, 15
int32_t FileSizeCommand(int32_t selector, void** params);                       // 20..22
int32_t ReadOnlyCommand(void** params);                                         // 23
int32_t SetReadOnlyCommand(void** params);                                      // 24
int32_t VisibleCommand(void** params);                                          // 27
int32_t SetVisibleCommand(void** params);                                       // 28
bool PathExistsCommand(void** params);                                          // 35
void PathPartCommand(int32_t selector, void** params, ResultCell* result);      // 36, 37

}  // namespace dirwell
