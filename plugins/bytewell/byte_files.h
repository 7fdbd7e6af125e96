// The byte-file commands: create, open and close files, query and move the mark, read, write,
// search, and list the open files. Each handler reads its parameters from the command's
// parameter array and answers its status (or writes its text result).
#pragma once

#include <cstdint>

#include "host/mantlet/files.h"
#include "host/ostra.h"

namespace bytewell {

// Mark modes as host code gives them: -1 from the start, 1 from the end, others from the mark.
enum : int16_t {
  kHostMarkFromStart = -1,
  kHostMarkFromEnd = 1,
};

constexpr int32_t kMaxReadCount = 16384;
constexpr int32_t kMaxTextLength = 32767;

int16_t CreateFileCommand(void** params);              // 2
int16_t OpenFileCommand(void** params, int8_t permission);  // 3, 4
void CloseFileCommand(void** params);                  // 5
void PathOfFileCommand(void** params, ResultCell* result);  // 6
int16_t ListOpenFilesCommand(void** params);           // 7
int32_t GetMarkCommand(void** params);                 // 8
int16_t SetMarkCommand(void** params);                 // 9
int16_t SearchForwardCommand(void** params);           // 10
int16_t SearchBackwardCommand(void** params);          // 11
void ReadBytesCommand(void** params, ResultCell* result);  // 12
// The status is dropped by the dispatcher (the result is a text); it tells tests what happened.
int16_t ReadToDelimiterCommand(void** params, ResultCell* result);  // 13
int16_t WriteTextCommand(void** params);               // 14
int32_t FileLengthCommand(void** params);              // 15
int16_t SetFileLengthCommand(void** params);           // 16

// Searches from byte `from` towards the end for the first place the pattern occurs, reading
// the file a buffer at a time. 0 with *found set, -39 when it does not occur, or a read error.
// The mark is left wherever the reads put it.
LayerError FindForward(FileRef ref, int32_t from, const uint8_t* pattern, int32_t length,
                       int32_t* found);
// The last place at or before byte `from` where the pattern starts; -40 when there is none.
LayerError FindBackward(FileRef ref, int32_t from, const uint8_t* pattern, int32_t length,
                        int32_t* found);

}  // namespace bytewell
