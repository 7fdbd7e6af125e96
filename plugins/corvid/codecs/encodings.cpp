// Encoding numbers and the dispatchers.
#include "plugins/corvid/codecs/encodings.h"

#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/macbinary.h"
#include "plugins/corvid/codecs/pump.h"
#include "plugins/corvid/codecs/uuencode.h"

namespace corvid {

namespace {
// Both dispatchers look a number up here before their switch, so an encoding needs a row here as
// well as a case there. usesHeaderFile decides whether a null header stream is refused.
const EncodingEntry kEncodings[] = {
    {kEncodingBinHex, "BinHex 4.0", true, true, false},
    {kEncodingBase64, "Base64", true, false, false},
    {kEncodingAppleSingle, "AppleSingle", false, true, false},
    {kEncodingAppleDouble, "AppleDouble", false, true, true},
    {kEncodingAppleSingleBase64, "AppleSingle in Base64", false, true, false},
    {kEncodingAppleDoubleBase64, "AppleDouble in Base64", false, true, true},
    {kEncodingUuencode, "uuencode", true, true, false},
    {kEncodingMacBinary, "MacBinary II", true, true, false},
};

// Base64 of a whole container into memory, so that the container reader can seek in it.
int16_t DecodeBase64Container(ByteSource& in, VectorSink& container) {
  return Base64Decode(in, container);
}
}  // namespace

const EncodingEntry* FindEncoding(int16_t number) {
  for (const auto& entry : kEncodings) {
    if (entry.number == number) return &entry;
  }
  return nullptr;
}

bool IsFileCommandEncoding(int16_t number) {
  const EncodingEntry* entry = FindEncoding(number);
  return entry != nullptr && entry->fileCommands;
}

std::string AppleDoubleHeaderName(const std::string& dataName) {
  std::string name(1, '%');
  // append stops at the end of a shorter name; with the "%" the result has at most 63 bytes, so a
  // 70-byte name loses its last 8.
  name.append(dataName, 0, 62);
  return name;
}

int16_t EncodeData(int16_t encoding, const CodecFileInfo& info, ByteSource& data, ByteSink& out,
                   ByteSink* headerOut) {
  const EncodingEntry* entry = FindEncoding(encoding);
  if (entry == nullptr) return 0;
  // The AppleDouble cases below dereference headerOut and rely on this test; the other encodings
  // ignore it and may pass null.
  if (entry->usesHeaderFile && headerOut == nullptr) return StatusStreamNotOpened;
  switch (encoding) {
    case kEncodingBinHex:
      return BinHexEncode(info, data, out);
    case kEncodingBase64:
      return Base64Encode(0, nullptr, 0, &data, out);
    case kEncodingAppleSingle:
      return AppleSingleEncode(true, info, &data, out);
    case kEncodingAppleDouble: {
      // The data file comes first, and if that fails the header stays unwritten.
      int16_t status = PumpSource(data, out);
      return status != 0 ? status : AppleSingleEncode(false, info, nullptr, *headerOut);
    }
    case kEncodingAppleSingleBase64: {
      // AppleSingleEncode gets the Base64 encoder as its sink, and the encoder writes on to out,
      // so no container is buffered here.
      Base64Encoder encoder(out, 0);
      int16_t status = AppleSingleEncode(true, info, &data, encoder);
      // Finish runs even after a failure, but the earlier status wins, since it tells what went
      // wrong first.
      int16_t finish = encoder.Finish();
      return status != 0 ? status : finish;
    }
    case kEncodingAppleDoubleBase64: {
      int16_t status = Base64Encode(0, nullptr, 0, &data, out);
      // A failure on the data returns before the header encoder exists, so headerOut stays
      // untouched.
      if (status != 0) return status;
      Base64Encoder encoder(*headerOut, 0);
      status = AppleSingleEncode(false, info, nullptr, encoder);
      int16_t finish = encoder.Finish();
      return status != 0 ? status : finish;
    }
    case kEncodingUuencode:
      return Uuencode(info.name, data, out);
    case kEncodingMacBinary:
      return MacBinaryEncode(info, data, out);
  }
  return 0;
}

int16_t DecodeData(int16_t encoding, ByteSource& in, ByteSink& out, ByteSource* headerIn,
                   CodecFileInfo* info) {
  const EncodingEntry* entry = FindEncoding(encoding);
  if (entry == nullptr) return 0;
  // An unknown number has returned by now and leaves *info as it was; a missing header still
  // clears it.
  if (info != nullptr) *info = CodecFileInfo();
  if (entry->usesHeaderFile && headerIn == nullptr) return StatusStreamNotOpened;
  switch (encoding) {
    case kEncodingBinHex:
      return BinHexDecode(in, out, info);
    case kEncodingBase64:
      return Base64Decode(in, out);
    case kEncodingAppleSingle:
      return AppleSingleDecode(in, &out, info);
    case kEncodingAppleDouble: {
      int16_t status = PumpSource(in, out);
      // The header carries no data; a data entry in it would only repeat the data file.
      return status != 0 ? status : AppleSingleDecode(*headerIn, nullptr, info);
    }
    case kEncodingAppleSingleBase64: {
      VectorSink container;
      int16_t status = DecodeBase64Container(in, container);
      if (status != 0) return status;
      // The source only points into container.bytes, so the vector must outlive it and stay
      // unchanged until the decoder returns.
      MemorySource source(container.bytes.data(), container.bytes.size());
      return AppleSingleDecode(source, &out, info);
    }
    case kEncodingAppleDoubleBase64: {
      VectorSink header;
      // The header's Base64 is decoded before the data, so a failure here leaves out unwritten,
      // whereas encoding 4 copies the data first. The header's contents are parsed only after the
      // data, so a bad container can still fail once out is written.
      int16_t status = DecodeBase64Container(*headerIn, header);
      if (status != 0) return status;
      status = Base64Decode(in, out);
      if (status != 0) return status;
      MemorySource source(header.bytes.data(), header.bytes.size());
      return AppleSingleDecode(source, nullptr, info);
    }
    case kEncodingUuencode:
      return Uudecode(in, out, info);
    case kEncodingMacBinary:
      return MacBinaryDecode(in, out, info);
  }
  return 0;
}

}  // namespace corvid
