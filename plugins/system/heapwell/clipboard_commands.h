// Text, pictures and data of any type between host values and the platform's clipboard.
#pragma once

#include <cstdint>

#include "host/ostra.h"

namespace heapwell {

// The clipboard type named by a string parameter's first four characters; 0 when shorter.
FourCharCode ClipboardTypeFromParam(const uint8_t* string);
// Bytes of that type on the clipboard; 0 when there are none.
int32_t ClipboardDataSize(FourCharCode type);
void ClipboardToText(TextValue* result);
int16_t TextToClipboard(const TextValue* text);
void ClipboardToPicture(ResultCell* result);
int16_t PictureToClipboard(BlockHandle picture);
int16_t CopyClipboardType(FourCharCode source, FourCharCode target, int16_t clearFirst);

}  // namespace heapwell
