// uuencode encoder and decoder.
#include "plugins/corvid/codecs/uuencode.h"

#include <cctype>

#include "plugins/corvid/codecs/pump.h"

namespace corvid {

namespace {
// Character of a 6-bit value; 0 is written as the grave accent so that no line ends in blanks.
inline uint8_t UuChar(unsigned v) { return v == 0 ? uint8_t('`') : uint8_t(32 + v); }
// Bounds the memory a long line before the begin line can take. A begin line with a three-digit
// mode needs 6 + 3 + 1 + 31 = 41 characters, so the cut does not touch its name.
constexpr size_t kSearchLineKept = 300;
}  // namespace

// A constructor has no status to answer, so a failure while writing the begin line shows in the
// status of Write or Finish.
UuEncoder::UuEncoder(ByteSink& out, const std::string& name) : out_(out) {
  out_.Put("begin 644 ", 10);
  out_.Put(name.data(), name.size() < kUuNameLength ? name.size() : kUuNameLength);
  out_.Put("\r\n", 2);
}

// `count` is 1 to 45; a count of 0 would write a line that is not the grave accent line Finish
// puts at the end.
void UuEncoder::EncodeLine(const uint8_t* bytes, size_t count) {
  // The longest line takes 1 + 60 + 2 = 63 bytes, which fits the 64 reserved.
  uint8_t* p = out_.Reserve(64);
  uint8_t* start = p;
  *p++ = uint8_t(32 + count);
  for (size_t i = 0; i < count; i += 3) {
    // The last group is padded with zero bytes.
    unsigned b0 = bytes[i];
    // A group cut short reads no byte past `count`; the decoder drops the pad bytes by means of
    // the count character.
    unsigned b1 = i + 1 < count ? bytes[i + 1] : 0;
    unsigned b2 = i + 2 < count ? bytes[i + 2] : 0;
    *p++ = UuChar(b0 >> 2);
    *p++ = UuChar(((b0 & 3) << 4) | (b1 >> 4));
    *p++ = UuChar(((b1 & 15) << 2) | (b2 >> 6));
    *p++ = UuChar(b2 & 63);
  }
  *p++ = '\r';
  *p++ = '\n';
  out_.Commit(size_t(p - start));
}

// Between calls line_ holds fewer than 45 bytes, so lines come out the same however the input is
// split. With 40 bytes held and 100 arriving, 5 complete the held line, 90 go out as two lines
// straight from `data`, and 5 are kept.
int16_t UuEncoder::Write(const uint8_t* data, size_t length) {
  if (lineFill_ > 0) {
    while (lineFill_ < 45 && length > 0) {
      line_[lineFill_++] = *data++;
      --length;
    }
    // The input ran out before the line was full, so nothing is encoded yet.
    if (lineFill_ < 45) return out_.error();
    EncodeLine(line_, 45);
    lineFill_ = 0;
  }
  while (length >= 45) {
    EncodeLine(data, 45);
    data += 45;
    length -= 45;
  }
  for (; length > 0; --length) line_[lineFill_++] = *data++;
  return out_.error();
}

// Call once, after the last Write: a second call would write the closing lines again.
int16_t UuEncoder::Finish() {
  if (lineFill_ > 0) EncodeLine(line_, lineFill_);
  lineFill_ = 0;
  // The empty line ends the data for every decoder; "end" follows it.
  out_.Put("`\r\nend\r\n", 8);
  return out_.Flush();
}

bool IsUuBeginLine(const char* text, size_t length) {
  // The length is tested first, since the code below reads nine characters without looking at it
  // again.
  if (length < 9 || std::string(text, 6) != "begin ") return false;
  for (size_t i = 6; i < 9; ++i) {
    if (text[i] < '0' || text[i] > '7') return false;
  }
  return true;
}

// Runs at the end of a line while the begin line is sought. A match takes the name and moves on to
// the data; otherwise the search goes on with an empty line.
void UuDecoder::EndSearchLine() {
  if (IsUuBeginLine(searchLine_.data(), searchLine_.size())) {
    // The name follows the mode and one blank, whatever the number of digits in the mode.
    size_t pos = 6;
    while (pos < searchLine_.size() && searchLine_[pos] >= '0' && searchLine_[pos] <= '7') ++pos;
    if (pos < searchLine_.size() && searchLine_[pos] == ' ') ++pos;
    // `pos` is at most the line's size, so a begin line without a name gives an empty string here.
    std::string raw = searchLine_.substr(pos, kUuNameLength);
    name_ = SafeDecodedName(raw);
    state_ = State::LineStart;
  }
  searchLine_.clear();
  searchLineStarted_ = false;
}

// A data line that lies whole in the buffer, with exactly the characters its count needs and a
// line end after them, is decoded in one pass. Answers the characters used (the count character
// and the data), or 0 when the line needs the character-by-character path.
size_t UuDecoder::DecodeWholeLine(const uint8_t* line, size_t available) {
  size_t count = size_t((line[0] - 32) & 63);
  size_t chars = (count + 2) / 3 * 4;
  // The line end must be in the buffer too: "#86)C" has count 3 and 4 characters, so line[5] is
  // tested and at least 6 characters must be available.
  if (chars + 1 >= available || (line[chars + 1] != '\r' && line[chars + 1] != '\n')) return 0;
  // A count is at most 63, which makes 21 groups and 63 bytes.
  uint8_t bytes[66];
  const uint8_t* p = line + 1;
  for (size_t g = 0; g < chars / 4; ++g, p += 4) {
    unsigned v[4];
    for (int k = 0; k < 4; ++k) {
      // Nothing has been put out yet, so the slower path can take the line from its start and
      // report the fault after delivering the bytes before it.
      if (p[k] < 32 || p[k] > 96) return 0;
      v[k] = (p[k] - 32) & 63;
    }
    bytes[3 * g] = uint8_t((v[0] << 2) | (v[1] >> 4));
    bytes[3 * g + 1] = uint8_t((v[1] << 4) | (v[2] >> 2));
    bytes[3 * g + 2] = uint8_t((v[2] << 6) | v[3]);
  }
  // Puts `count` bytes rather than whole groups, which leaves out the padding of the last one.
  out_.Put(bytes, count);
  owed_ = 0;
  return chars + 1;
}

// Takes the text in pieces of any size: all that must survive a split, such as the phase, the bits
// held and the bytes owed, is in fields.
int16_t UuDecoder::Write(const uint8_t* data, size_t length) {
  if (status_ != 0) return status_;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = data[i];
    switch (state_) {
      case State::SeekBegin:
        if (c == '\r' || c == '\n') {
          // Empty lines, and the LF of a CR LF pair, have started no line and are passed over.
          if (searchLineStarted_) EndSearchLine();
        } else {
          searchLineStarted_ = true;
          if (searchLine_.size() < kSearchLineKept) searchLine_.push_back(char(c));
        }
        break;
      case State::LineStart:
        if (c == '\r' || c == '\n') break;  // line ends of CR LF files, empty lines
        if (c >= 32 && c <= 96) {
          // The mask makes both the blank (0) and the grave accent (64) a count of 0, which ends
          // the data.
          owed_ = (c - 32) & 63;
          if (owed_ == 0) {
            state_ = State::Done;
          } else if (size_t taken = DecodeWholeLine(data + i, length - i); taken > 0) {
            // The loop adds the last step: for "#86)C" 5 characters were taken, so i moves by 4
            // and then by 1 onto the line end.
            i += taken - 1;  // the line end that follows is skipped as at every line start
          } else {
            phase_ = 0;
            state_ = State::InLine;
          }
        } else if (c == 'e') {
          state_ = State::Done;
        } else {
          status_ = StatusUudecodeBadData;
        }
        break;
      case State::InLine:
        if (c == '\r' || c == '\n') {
          if (owed_ > 0) status_ = StatusUudecodeBadData;
          state_ = State::LineStart;
        } else if (c >= 32 && c <= 96) {
          uint8_t v = uint8_t((c - 32) & 63);
          uint8_t byte = 0;
          switch (phase_) {
            case 0: bits_ = v; break;
            case 1: byte = uint8_t((bits_ << 2) | (v >> 4)); bits_ = v; break;
            case 2: byte = uint8_t((bits_ << 4) | (v >> 2)); bits_ = v; break;
            case 3: byte = uint8_t((bits_ << 6) | v); break;
          }
          // The first character of a group completes no byte. Once nothing is owed, pad characters
          // and extra ones at the line's end are read but not put out.
          if (phase_ > 0 && owed_ > 0) {
            out_.Put(byte);
            --owed_;
          }
          phase_ = (phase_ + 1) & 3;
        } else {
          status_ = StatusUudecodeBadData;
        }
        break;
      case State::Done:
        // Whatever follows the end of the data is ignored, and the sink's error is still answered.
        return out_.error();
    }
    if (status_ != 0) return status_;
  }
  return out_.error();
}

// Flushes even after a fault, so the bytes decoded before it reach the sink. A decoding fault
// takes precedence over a flush error, and that over an early end.
int16_t UuDecoder::Finish() {
  if (status_ == 0 && state_ == State::SeekBegin && searchLineStarted_) EndSearchLine();
  int16_t error = out_.Flush();
  if (status_ == 0 && error != 0) status_ = error;
  if (status_ == 0 && state_ != State::Done) status_ = StatusUudecodeBadData;  // ended early
  return status_;
}

bool TypeByExtension(const std::string& name, uint32_t* type, uint32_t* creator) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot - 1 != 3) return false;
  std::string ext;
  // The cast keeps characters above 127 from reaching toupper as negative values, for which it is
  // undefined.
  for (size_t i = dot + 1; i < name.size(); ++i) ext.push_back(char(std::toupper(uint8_t(name[i]))));
  static const struct { const char* ext; uint32_t type; uint32_t creator; } kTable[] = {
      {"JPG", FourCC("JPEG"), FourCC("JVWR")},
      {"GIF", FourCC("GIFf"), FourCC("JVWR")},
      {"SIT", FourCC("SIT!"), FourCC("SITD")},
  };
  for (const auto& entry : kTable) {
    if (ext == entry.ext) {
      *type = entry.type;
      *creator = entry.creator;
      return true;
    }
  }
  return false;
}

int16_t Uuencode(const std::string& name, ByteSource& input, ByteSink& out) {
  UuEncoder encoder(out, name);
  int16_t status = PumpSource(input, encoder);
  // Finish also runs after a failed pump, but the pump's status is then the one answered.
  int16_t finish = encoder.Finish();
  return status != 0 ? status : finish;
}

int16_t Uudecode(ByteSource& input, ByteSink& out, CodecFileInfo* info) {
  UuDecoder decoder(out);
  int16_t status = PumpSource(input, decoder);
  int16_t finish = decoder.Finish();
  if (status == 0) status = finish;
  // On failure `info` is left as it was. With an unknown extension the name is set and
  // hasTypeAndCreator is false, while type and creator keep their old values.
  if (status == 0 && info != nullptr) {
    info->name = decoder.name();
    info->hasTypeAndCreator = TypeByExtension(info->name, &info->type, &info->creator);
  }
  return status;
}

}  // namespace corvid
