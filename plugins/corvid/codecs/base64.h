// Base64 in lines of fixed length with CR LF line ends; the decoder skips line ends, blanks and
// pad characters wherever they stand.
#pragma once

#include <cstdint>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/codecs/output_buffer.h"

namespace corvid {

constexpr int16_t StatusBase64BadData = 10066;
constexpr int kBase64DefaultLineLength = 76;

// The alphabet in value order followed by the pad character, and the decoding map: values 0 to
// 63 for the alphabet, 126 for characters that are skipped, 127 for every other character.
inline constexpr char kBase64Table[66] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
extern const uint8_t kBase64DecodeMap[256];

// Encodes what is written to it into `out`; Finish pads the last group and ends the last line.
class Base64Encoder final : public ByteSink {
 public:
  Base64Encoder(ByteSink& out, int lineLength);  // 0 or less: 76
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();  // the first write failure, or 0

 private:
  void PutChar(uint8_t c);
  void EncodeGroup(uint32_t group);  // three bytes, the first in bits 23 to 16
  OutputBuffer out_;
  int lineLength_;
  int column_ = 0;
  uint32_t pending_ = 0;  // bytes of an unfinished group, the latest in the low bits
  int pendingCount_ = 0;
};

// Decodes what is written to it into `out`. Write answers StatusBase64BadData at the first
// character outside the alphabet that is not skipped, and keeps answering it.
class Base64Decoder final : public ByteSink {
 public:
  explicit Base64Decoder(ByteSink& out) : out_(out) {}
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();

 private:
  void FlushPartialGroup();
  OutputBuffer out_;
  uint32_t bits_ = 0;
  int count_ = 0;
  int16_t status_ = 0;
};

// Encodes `input` when given (read to its end), else the `length` bytes at `text`.
int16_t Base64Encode(int lineLength, const uint8_t* text, size_t length, ByteSource* input,
                     ByteSink& out);
int16_t Base64Decode(ByteSource& input, ByteSink& out);

}  // namespace corvid
