// Quoted-printable encoder and decoder.
#include "plugins/corvid/codecs/quoted_printable.h"

#include "plugins/corvid/codecs/pump.h"

namespace corvid {

namespace {
const char kHexDigits[] = "0123456789ABCDEF";

// Answers -1 for a byte that is no hex digit. Lower case is accepted here although the encoder
// writes upper case.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

QpEncoder::QpEncoder(ByteSink& out, int lineLength)
    : out_(out), lineLength_(lineLength > 0 ? lineLength : kQpDefaultLineLength) {}

// Only the "=" counts towards the line length; CR LF ends the line, so the column starts again at
// 0.
void QpEncoder::SoftBreak() {
  uint8_t* p = out_.Reserve(3);
  p[0] = '=';
  p[1] = '\r';
  p[2] = '\n';
  out_.Commit(3);
  column_ = 0;
}

// column_ and afterCr_ live on between calls, so a CR LF split over two writes still gives one
// line break.
int16_t QpEncoder::Write(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = data[i];
    if (b == '\r') {
      out_.Put('\r');
      out_.Put('\n');
      column_ = 0;
      afterCr_ = true;
      continue;
    }
    // The break was already written at the CR. A LF without a CR before it is no line end and goes
    // out as "=0A".
    if (b == '\n' && afterCr_) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = false;
    if (b == '\t' || (b >= 32 && b <= 126 && b != '=')) {
      // A literal must leave room for the "=" of a soft break behind it. A break at the start
      // of a line would gain nothing (only very short line lengths get there).
      if (column_ > 0 && column_ >= lineLength_ - 1) SoftBreak();
      out_.Put(b);
      column_ += 1;
    } else {
      // The escape takes three columns and a possible soft break one more. With length 76 it still
      // fits at column 72 (72 + 4 = 76), but at 73 the line is broken first.
      if (column_ > 0 && column_ + 4 > lineLength_) SoftBreak();
      uint8_t* p = out_.Reserve(3);
      p[0] = '=';
      p[1] = uint8_t(kHexDigits[b >> 4]);
      p[2] = uint8_t(kHexDigits[b & 15]);
      out_.Commit(3);
      column_ += 3;
    }
  }
  // Output is buffered, so a sink failure shows here only once a flush has met it; Finish reports
  // the rest.
  return out_.error();
}

// An unfinished last line ends in a soft break, which decodes to nothing: "abc" becomes "abc=" and
// CR LF, and no CR is added to the text.
int16_t QpEncoder::Finish() {
  if (column_ > 0) SoftBreak();
  return out_.Flush();
}

// The state is kept between calls, so an escape or line break may be split anywhere.
int16_t QpDecoder::Write(const uint8_t* data, size_t length) {
  if (status_ != 0) return status_;
  for (size_t i = 0; i < length; ++i) {
    uint8_t b = data[i];
    switch (state_) {
      case State::Normal:
        if (b == '=') {
          state_ = State::AfterEquals;
        } else if (b == '\r') {
          // The CR goes out at once and the LF behind it is only checked and dropped. A soft break
          // enters the same state without writing, and so vanishes.
          out_.Put(b);
          state_ = State::AfterCr;
        } else if (b == '\t' || (b >= 32 && b <= 126)) {
          out_.Put(b);
        } else {
          status_ = StatusQpBadData;
        }
        break;
      case State::AfterEquals:
        if (b == '\r') {
          state_ = State::AfterCr;  // a soft line break
        } else if (HexValue(b) >= 0) {
          firstDigit_ = uint8_t(HexValue(b));
          state_ = State::AfterDigit;
        } else {
          status_ = StatusQpBadData;
        }
        break;
      case State::AfterDigit:
        if (HexValue(b) >= 0) {
          // For "=41" firstDigit_ is 4 and the second digit 1, giving 0x41.
          out_.Put(uint8_t((firstDigit_ << 4) | HexValue(b)));
          state_ = State::Normal;
        } else {
          status_ = StatusQpBadData;
        }
        break;
      case State::AfterCr:
        if (b == '\n') {
          state_ = State::Normal;
        } else {
          status_ = StatusQpBadData;
        }
        break;
    }
    if (status_ != 0) return status_;
  }
  return out_.error();
}

// Flushes even after bad data, so what was decoded before the bad byte reaches the sink; the data
// error still outranks a write error.
int16_t QpDecoder::Finish() {
  int16_t error = out_.Flush();
  return status_ != 0 ? status_ : error;
}

int16_t QpEncode(int lineLength, const uint8_t* text, size_t length, ByteSource* input, ByteSink& out) {
  QpEncoder encoder(out, lineLength);
  int16_t status = input != nullptr ? PumpSource(*input, encoder) : encoder.Write(text, length);
  // Runs even when the pump failed, so that buffered output is still written; the earlier status
  // wins.
  int16_t finish = encoder.Finish();
  return status != 0 ? status : finish;
}

int16_t QpDecode(ByteSource& input, ByteSink& out) {
  QpDecoder decoder(out);
  int16_t status = PumpSource(input, decoder);
  int16_t finish = decoder.Finish();
  return status != 0 ? status : finish;
}

}  // namespace corvid
