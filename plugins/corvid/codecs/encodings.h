// The encoding numbers of the file-encoding commands and the two dispatchers that map a number
// to its codec. The plug-in opens the files (and the AppleDouble header file) and hands them in
// as sources and sinks; the chained encodings run their two codecs back to back, without
// temporary files.
//
// How the plug-in uses them: it reads the input's catalog information and name into a
// CodecFileInfo, opens the input as a StdioRangeSource and the output as a StdioSink, and calls
// EncodeData or DecodeData. After a decode with status 0 it applies the fields the has* flags
// mark to the output file, and renames the output after info.name (already made safe with
// SafeDecodedName) when it is not empty, finding a free name itself.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"

namespace corvid {

constexpr int16_t kEncodingBinHex = 1;
constexpr int16_t kEncodingBase64 = 2;
constexpr int16_t kEncodingAppleSingle = 3;
constexpr int16_t kEncodingAppleDouble = 4;
constexpr int16_t kEncodingAppleSingleBase64 = 5;
constexpr int16_t kEncodingAppleDoubleBase64 = 6;
constexpr int16_t kEncodingUuencode = 7;
constexpr int16_t kEncodingMacBinary = 8;

struct EncodingEntry {
  int16_t number;
  const char* name;
  bool fileCommands;     // accepted by the encode-file and decode-file commands
  bool recordsName;      // the decoder reports the file name recorded in the data
  bool usesHeaderFile;   // AppleDouble: the header lives in a companion file
};

// The entry of an encoding number, or null for a number that names none.
const EncodingEntry* FindEncoding(int16_t number);
// True for 1, 2, 7 and 8, the encodings the encode-file and decode-file commands accept.
bool IsFileCommandEncoding(int16_t number);

// The name of the AppleDouble header file of a data file: "%" and the name cut to 62 characters.
std::string AppleDoubleHeaderName(const std::string& dataName);

// Encodes the info.dataLength bytes of `data`, described by `info`, into `out`. Encodings 4 and
// 6 also write the AppleDouble header (6: in Base64) into `headerOut`, without which they answer
// StatusStreamNotOpened before writing anything. A number that names no encoding answers 0 and
// writes nothing.
int16_t EncodeData(int16_t encoding, const CodecFileInfo& info, ByteSource& data, ByteSink& out,
                   ByteSink* headerOut);

// Decodes `in` into `out`. Encodings 4 and 6 read the AppleDouble header (6: in Base64) from
// `headerIn`, without which they answer StatusStreamNotOpened. Encoding 3 needs a source that can
// seek. `info` (when given) is cleared and receives what the data record: the name (made safe)
// for 1, 3, 4, 5, 6, 7 and 8, and the metadata each codec carries. A number that names no
// encoding answers 0 and writes nothing.
int16_t DecodeData(int16_t encoding, ByteSource& in, ByteSink& out, ByteSource* headerIn,
                   CodecFileInfo* info);

}  // namespace corvid
