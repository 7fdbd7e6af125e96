// BinHex 4.0: name, type, creator, Finder flags and both forks in 7-bit text, with run-length
// escapes and a CRC after each section. Files here have no resource fork: the encoder writes an
// empty one and the decoder checks one without keeping it.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/codecs/output_buffer.h"

namespace corvid {

constexpr int16_t StatusBinHexBadData = 10024;
constexpr int16_t StatusBinHexBadCrc = 10025;

// The line that opens a BinHex 4.0 file (45 characters).
inline constexpr char kBinHexHeaderLine[46] = "(This file must be converted with BinHex 4.0)";
// The alphabet in value order, and the decoding map: values 0 to 63 for the alphabet, 126 for
// characters that are skipped (CR, LF, blank, tab), 127 for ":", 125 for every other character.
inline constexpr char kBinHexAlphabet[65] =
    "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
extern const uint8_t kBinHexDecodeMap[256];

bool IsBinHexHeaderLine(const char* text, size_t length);

// Encodes `info` (name cut to 31 characters, type, creator, Finder flags) and the
// info.dataLength bytes of `data`. A source that ends before that length gives StatusStreamError.
int16_t BinHexEncode(const CodecFileInfo& info, ByteSource& data, ByteSink& out);

// Decodes the data fork into `out`. The encoded data begin at the first line that starts with
// ":" after a line that starts "(This file must be converted" (or at a ":" that opens the
// input, blank lines aside); any text before, such as mail headers, is skipped.
class BinHexDecoder final : public ByteSink {
 public:
  explicit BinHexDecoder(ByteSink& out) : out_(out) {}
  int16_t Write(const uint8_t* data, size_t length) override;
  // Answers StatusBinHexBadData when the data ended before every section was read.
  int16_t Finish();
  // Name (made safe), type, creator and Finder flags (bits 15, 14 and 8 cleared), and the
  // length of the skipped resource fork; valid once Finish answered 0.
  const CodecFileInfo& info() const { return info_; }

 private:
  enum class Stage : uint8_t {
    NameLength, Name, Version, Info, HeaderCrc, Data, DataCrc, Resource, ResourceCrc, Done
  };
  void ScanPreamble(uint8_t c);
  void TakeByte(uint8_t b);       // after run-length decoding
  void SectionByte(uint8_t b);
  void EnterStage(Stage stage);
  void CheckCrc();

  OutputBuffer out_;
  // Before the data: where in the current line we are and what was seen.
  bool started_ = false;
  bool atLineStart_ = true;
  bool headerSeen_ = false;
  bool textSeen_ = false;
  size_t headerMatch_ = 0;        // characters of the header line matched on this line
  bool headerPossible_ = true;
  bool stopped_ = false;
  // 6-bit unpacking and run-length decoding.
  int phase_ = 0;
  uint8_t bits_ = 0;
  bool marker_ = false;
  uint8_t last_ = 0;
  // Sections.
  Stage stage_ = Stage::NameLength;
  uint32_t left_ = 1;             // bytes still due in the current section
  uint16_t crc_ = 0;
  uint16_t received_ = 0;
  uint8_t infoBytes_[18] = {};
  size_t infoFill_ = 0;
  uint32_t dataLength_ = 0;
  uint32_t resourceLength_ = 0;
  std::string name_;
  CodecFileInfo info_;
  int16_t status_ = 0;
};

int16_t BinHexDecode(ByteSource& input, ByteSink& out, CodecFileInfo* info);

}  // namespace corvid
