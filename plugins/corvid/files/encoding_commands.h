// The file-encoding dispatchers over file references, and the encode-file and decode-file
// commands (65, 66). The codecs themselves live in codecs/; these only open the files, feed
// them through, and give decoded files their name and catalog information.
#pragma once

#include <cstdint>

#include "host/ostra.h"
#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/context.h"
#include "plugins/corvid/files/file_refs.h"

namespace corvid {

constexpr Status StatusBadEncodeSelector = 10072;
constexpr Status StatusBadDecodeSelector = 10073;
constexpr int16_t kListEncodingSuffixes = 15024;  // item n: the name suffix of encoding n

// Encodes the input into the output, which exists already and is written from its start.
// AppleDouble (4, 6) also makes the output's header file, which must not exist (9996). An
// encoding number that names none answers 0 and writes nothing.
Status EncodeFile(int16_t encoding, const ToolkitFileRef& input, const ToolkitFileRef& output);
// Decodes the input into the output. `info` (when given) receives what the encoded data record:
// the file name (made safe to create) and the metadata the codec carries.
Status DecodeFile(int16_t encoding, const ToolkitFileRef& input, const ToolkitFileRef& output,
                  CodecFileInfo* info);
// Gives a decoded file the type, creator, Finder information and dates its data recorded.
Status ApplyDecodedInfo(const ToolkitFileRef& file, const CodecFileInfo& info);
// The header file of an AppleDouble data file: 0 when it exists, -43 when not.
Status HeaderFileRef(const ToolkitFileRef& data, ToolkitFileRef* header);

Status CommandEncodeFile(ToolkitContext* context, void** params, ResultCell* result);
Status CommandDecodeFile(ToolkitContext* context, void** params, ResultCell* result);

}  // namespace corvid
