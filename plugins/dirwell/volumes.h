// Volumes (drive roots by index, free space, whether a volume can be written, network shares),
// special folders, the host's files and program, and the host's default folder.
#pragma once

#include <cstdint>

#include "host/mantlet/files.h"
#include "host/ostra.h"

namespace dirwell {

// The system drive's letter first, then every other present drive A..Z; NUL-terminated, at most
// 27 letters. Answers the count.
int32_t DriveLetterList(char* letters);
// "" stays ""; otherwise the first character upper-cased, ":" and "\".
void NormalizeDriveRoot(uint8_t* name);
LayerError VolumeRefFromName(uint8_t* name, VolumeRef* volume);
void VolumeNameByIndex(int16_t n, uint8_t* out);
int32_t FreeBytesOfVolume(const char* root);
int32_t VolumeWriteProtected(const char* root);
int32_t ConnectNetworkShare(const uint8_t* server, const uint8_t* share, const uint8_t* localName,
                            const uint8_t* password);
// The folder that holds the path's item (ending with "\"); the text is left alone on failure.
void FolderPartOfText(TextValue* text);
// The host's default folder set from a path, as selector 58 does: 0 or the layer's error.
LayerError SetHostDefaultFolderFromText(const TextValue* path);

// The commands, by selector.
void SpecialFolderCommand(void** params, ResultCell* result);   // 29
void WindowsFolderCommand(ResultCell* result);                  // 31
void HostFileCommand(int32_t selector, ResultCell* result);     // 32, 33
void HostProgramCommand(ResultCell* result);                    // 34
void VolumeByIndexCommand(void** params, ResultCell* result);   // 52
int32_t FreeBytesCommand(void** params);                        // 53
int32_t VolumeLockedCommand(void** params);                     // 54
int32_t ConnectShareCommand(void** params);                     // 55
void DefaultFolderCommand(ResultCell* result);                  // 57
int32_t SetDefaultFolderCommand(void** params);                 // 58

}  // namespace dirwell
