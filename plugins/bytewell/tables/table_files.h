// What the table, column, picture, text and packer commands need of the file system.
//
// The commands reach files only through these operations, so that they read and write whole
// buffers at known offsets (one call per buffer, not per field) and can be tested over any file
// system. The platform layer's files are the default; tests and benchmarks may install their own.
// Paths are Windows paths in the Windows character set, NUL-terminated, at most 259 characters.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace bytewell {

typedef int16_t TableFileRef;

enum : int8_t {
  kOpenRead = 1,
  kOpenReadWrite = 3,
};

struct TableFileOps {
  // count bytes at offset; *got receives how many there were (fewer at the end: not an error).
  LayerError (*readAt)(TableFileRef ref, int32_t offset, int32_t count, void* buffer, int32_t* got);
  LayerError (*writeAt)(TableFileRef ref, int32_t offset, int32_t count, const void* buffer);
  LayerError (*length)(TableFileRef ref, int32_t* length);
  LayerError (*setLength)(TableFileRef ref, int32_t length);
  LayerError (*close)(TableFileRef ref);
  // The path of an open file (260 bytes).
  LayerError (*pathOf)(TableFileRef ref, char* path);
  LayerError (*open)(const char* path, int8_t permission, TableFileRef* out);
  // A new empty file; -48 when one of that name exists.
  LayerError (*create)(const char* path, FourCharCode creator, FourCharCode type);
  LayerError (*remove)(const char* path);
  // The new name must not exist (-48).
  LayerError (*rename)(const char* from, const char* to);
  bool (*exists)(const char* path);
  // Platform seconds, local time.
  LayerError (*getDates)(const char* path, uint32_t* created, uint32_t* modified);
  LayerError (*setDates)(const char* path, uint32_t created, uint32_t modified);
  // Dialogs: false when cancelled; the chosen path in path (260 bytes).
  bool (*chooseToSave)(const uint8_t* prompt, char* path);
  bool (*chooseToOpen)(const uint8_t* prompt, FourCharCode type, char* path);
  // Whether an open file may be written (null: taken as writable).
  bool (*writable)(TableFileRef ref);
};

// The operations in force: those installed last, else the platform layer's.
const TableFileOps* TableFiles();
// null restores the platform layer's.
void SetTableFileOps(const TableFileOps* ops);

// Replaces or creates the file at path with the bytes that write() puts into a new file, so that
// an existing file is given up only once its successor is complete: the bytes go to a file
// beside it first, which then takes its name. write() answers an error to abandon the new file.
LayerError ReplaceFileSafely(const char* path, FourCharCode creator, FourCharCode type,
                             LayerError (*write)(const TableFileOps* ops, TableFileRef ref,
                                                 void* context),
                             void* context);

}  // namespace bytewell
