// Quoted-printable. Host text ends its lines with CR; the encoded form with CR LF, so the encoder
// turns CR (and CR LF) into a hard line break and the decoder turns a hard break back into CR.
#pragma once

#include <cstdint>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/codecs/output_buffer.h"

namespace corvid {

constexpr int16_t StatusQpBadData = 10068;
constexpr int kQpDefaultLineLength = 76;

class QpEncoder final : public ByteSink {
 public:
  QpEncoder(ByteSink& out, int lineLength);  // 0 or less: 76
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();

 private:
  void SoftBreak();
  OutputBuffer out_;
  int lineLength_;
  int column_ = 0;
  bool afterCr_ = false;
};

// Write answers StatusQpBadData at the first byte that cannot stand where it stands, and keeps
// answering it. Data that end inside an escape or after a CR are not an error.
class QpDecoder final : public ByteSink {
 public:
  explicit QpDecoder(ByteSink& out) : out_(out) {}
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();

 private:
  enum class State : uint8_t { Normal, AfterEquals, AfterDigit, AfterCr };
  OutputBuffer out_;
  State state_ = State::Normal;
  uint8_t firstDigit_ = 0;
  int16_t status_ = 0;
};

// Encodes `input` when given (read to its end), else the `length` bytes at `text`.
int16_t QpEncode(int lineLength, const uint8_t* text, size_t length, ByteSource* input, ByteSink& out);
int16_t QpDecode(ByteSource& input, ByteSink& out);

}  // namespace corvid
