// BinHex 4.0 encoder and decoder.
#include "plugins/corvid/codecs/binhex.h"

#include <array>
#include <cstring>

#include "plugins/corvid/codecs/crc16.h"
#include "plugins/corvid/codecs/pump.h"

namespace corvid {

namespace {
// Writes a file as BinHex text and reads it back with a state machine fed one character at a time.
// The writer passes section bytes through the CRC, the run-marker escape, the packing into
// characters and the line breaks, in that order. The decoder goes the other way: Write skips the
// preamble and joins characters into bytes, TakeByte expands runs, and SectionByte hands the
// result to the current stage. A failure in status_ stops further input, and the file information
// is built in Finish only after all three CRCs matched.
constexpr uint8_t kRunMarker = 0x90;
constexpr size_t kNameLimit = 31;
constexpr int kLineLength = 64;
// What identifies a header line before the data. Only the start is compared, since encoders
// word the rest of it differently.
constexpr size_t kHeaderPrefixLength = 28;  // "(This file must be converted"

// The marks differ from those of the Base64 map: here 125 is a bad character, 126 is skipped and
// 127 is the colon that ends the data.
constexpr std::array<uint8_t, 256> MakeDecodeMap() {
  std::array<uint8_t, 256> map{};
  for (auto& v : map) v = 125;
  for (int i = 0; i < 64; ++i) map[uint8_t(kBinHexAlphabet[i])] = uint8_t(i);
  for (uint8_t c : {uint8_t('\r'), uint8_t('\n'), uint8_t(' '), uint8_t('\t')}) map[c] = 126;
  map[uint8_t(':')] = 127;
  return map;
}
constexpr std::array<uint8_t, 256> kMap = MakeDecodeMap();

// BinHex fields have the high byte first, so 258 in 4 bytes is 00 00 01 02.
void PutBigEndian(uint8_t* p, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    p[i] = uint8_t(value);
    value >>= 8;
  }
}
uint32_t GetBigEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

// The encoder's packing of bytes into characters and lines.
class BinHexWriter {
 public:
  explicit BinHexWriter(ByteSink& sink) : out_(sink) {}

  // Bypasses the CRC, the packing and the column count; meant for the text ahead of the data.
  void PutRaw(const void* data, size_t length) { out_.Put(data, length); }
  void StartData() {
    out_.Put(':');
    column_ = 1;  // the opening ":" counts towards the first line
  }
  // One byte of a section: counted by the CRC, escaped when it is the run marker.
  void PutByte(uint8_t b) {
    crc_ = Crc16Update(crc_, b);
    Pack(b);
    // The added zero is packed but not counted by the CRC, because the decoder turns the pair back
    // into one byte before its own CRC. Other repeated bytes are written out in full, never as
    // runs.
    if (b == kRunMarker) Pack(0);
  }
  void PutBytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) PutByte(p[i]);
  }
  void PutCrc() {
    // A copy is needed because PutByte changes crc_ while the two bytes go out. They are escaped
    // like other bytes, and the reset afterwards starts the next section at 0.
    uint16_t crc = crc_;
    PutByte(uint8_t(crc >> 8));
    PutByte(uint8_t(crc));
    crc_ = 0;
  }
  // Pushes out the bits of an unfinished group with one zero byte.
  void FinishData() {
    // In phase 1 two bits are waiting and one character carries them out; in phase 2 four bits are
    // waiting and two characters follow, which decode to one extra zero byte.
    if (phase_ != 0) Pack(0);
    out_.Put(":\r\n", 3);
  }
  int16_t Flush() { return out_.Flush(); }
  int16_t error() const { return out_.error(); }

 private:
  void PutChar(unsigned v) {
    out_.Put(uint8_t(kBinHexAlphabet[v & 63]));
    if (++column_ == kLineLength) {
      out_.Put('\r');
      out_.Put('\n');
      column_ = 0;
    }
  }
  void Pack(uint8_t b) {
    // Three bytes make four characters. 0x05 puts out 1 and keeps 1; 0x41 then puts out (1 << 4) |
    // 4 = 20 and keeps 1 for the third byte.
    switch (phase_) {
      case 0: PutChar(b >> 2); bits_ = b & 3; phase_ = 1; break;
      case 1: PutChar((unsigned(bits_) << 4) | (b >> 4)); bits_ = b & 15; phase_ = 2; break;
      default:
        PutChar((unsigned(bits_) << 2) | (b >> 6));
        PutChar(b & 63);
        phase_ = 0;
        break;
    }
  }

  OutputBuffer out_;
  int column_ = 0;
  int phase_ = 0;
  uint8_t bits_ = 0;
  uint16_t crc_ = 0;
};
}  // namespace

const uint8_t kBinHexDecodeMap[256] = {
#define E(i) kMap[i], kMap[i + 1], kMap[i + 2], kMap[i + 3]
#define R(i) E(i), E(i + 4), E(i + 8), E(i + 12)
    R(0), R(16), R(32), R(48), R(64), R(80), R(96), R(112),
    R(128), R(144), R(160), R(176), R(192), R(208), R(224), R(240),
#undef R
#undef E
};

// Stricter than the decoder, which is content with the first 28 characters of the line.
bool IsBinHexHeaderLine(const char* text, size_t length) {
  return length >= 45 && std::memcmp(text, kBinHexHeaderLine, 45) == 0;
}

int16_t BinHexEncode(const CodecFileInfo& info, ByteSource& data, ByteSink& out) {
  // The data length field has 32 bits.
  if (info.dataLength > UINT32_MAX) return StatusStreamError;
  BinHexWriter writer(out);
  writer.PutRaw(kBinHexHeaderLine, 45);
  writer.PutRaw("\r\n\r\n", 4);
  writer.StartData();

  size_t nameLength = info.name.size() < kNameLimit ? info.name.size() : kNameLimit;
  writer.PutByte(uint8_t(nameLength));
  writer.PutBytes(reinterpret_cast<const uint8_t*>(info.name.data()), nameLength);
  writer.PutByte(0);  // version
  // Type, creator, flags, data length and resource length: 4 + 4 + 2 + 4 + 4 = 18 bytes. The
  // decoder reads the same offsets from infoBytes_.
  uint8_t fields[18];
  PutBigEndian(fields, info.type, 4);
  PutBigEndian(fields + 4, info.creator, 4);
  PutBigEndian(fields + 8, info.finderFlags, 2);
  PutBigEndian(fields + 10, uint32_t(info.dataLength), 4);
  PutBigEndian(fields + 14, 0, 4);  // no resource fork
  writer.PutBytes(fields, sizeof fields);
  // This CRC covers everything from the name length byte to here.
  writer.PutCrc();

  uint8_t block[16384];
  uint64_t left = info.dataLength;
  int16_t status = 0;
  while (left > 0) {
    int64_t got = data.Read(block, left < sizeof block ? size_t(left) : sizeof block);
    if (got <= 0) {
      status = StatusStreamError;  // failed, or fewer bytes than the catalog said
      break;
    }
    writer.PutBytes(block, size_t(got));
    left -= uint64_t(got);
  }
  // The text is left without a data CRC or closing colon, so it cannot decode as a complete file.
  // The read failure is returned whatever the flush gives.
  if (status != 0) {
    writer.Flush();
    return status;
  }
  writer.PutCrc();  // data
  writer.PutCrc();  // empty resource fork: 0x0000
  writer.FinishData();
  return writer.Flush();
}

// Before the data: a line that starts with ":" opens them once the header line was seen, or
// when nothing but blank lines came before it.
void BinHexDecoder::ScanPreamble(uint8_t c) {
  if (c == '\r' || c == '\n') {
    // The header counts only once its line has ended; matching then starts afresh for the next
    // line.
    if (headerPossible_ && headerMatch_ >= kHeaderPrefixLength) headerSeen_ = true;
    atLineStart_ = true;
    headerMatch_ = 0;
    headerPossible_ = true;
    return;
  }
  if (atLineStart_ && c == ':' && (headerSeen_ || !textSeen_)) {
    started_ = true;
    return;
  }
  // Comparison stops after the prefix, and one wrong character rules out the rest of the line.
  if (headerPossible_ && headerMatch_ < kHeaderPrefixLength) {
    if (c == uint8_t(kBinHexHeaderLine[headerMatch_])) {
      ++headerMatch_;
    } else {
      headerPossible_ = false;
    }
  }
  // Blanks do not count as text, but they do end the line start, so an indented colon does not
  // open the data.
  if (c != ' ' && c != '\t') textSeen_ = true;
  atLineStart_ = false;
}

// Sets how many bytes the new stage expects. It does not step over an empty stage: SectionByte
// decrements before it tests for zero, so callers move on themselves when left_ is 0.
void BinHexDecoder::EnterStage(Stage stage) {
  stage_ = stage;
  switch (stage) {
    case Stage::NameLength: left_ = 1; break;
    case Stage::Name: break;  // set from the name length
    case Stage::Version: left_ = 1; break;
    case Stage::Info: left_ = 18; infoFill_ = 0; break;
    case Stage::HeaderCrc:
    case Stage::DataCrc:
    case Stage::ResourceCrc: left_ = 2; received_ = 0; break;
    case Stage::Data: left_ = dataLength_; break;
    case Stage::Resource: left_ = resourceLength_; break;
    case Stage::Done: left_ = 0; break;
  }
}

// Compares the CRC of the section's bytes with the one received, whose own two bytes are not fed
// into crc_, and clears it for the next section.
void BinHexDecoder::CheckCrc() {
  if (crc_ != received_) status_ = StatusBinHexBadCrc;
  crc_ = 0;
}

void BinHexDecoder::SectionByte(uint8_t b) {
  switch (stage_) {
    case Stage::NameLength:
      crc_ = Crc16Update(crc_, b);
      if (b > kNameLimit) {
        status_ = StatusBinHexBadData;
        return;
      }
      // Set directly rather than through EnterStage, because the count comes from this byte. An
      // empty name goes straight to the version.
      stage_ = Stage::Name;
      left_ = b;
      if (left_ == 0) EnterStage(Stage::Version);
      return;
    case Stage::Name:
      crc_ = Crc16Update(crc_, b);
      name_.push_back(char(b));
      if (--left_ == 0) EnterStage(Stage::Version);
      return;
    case Stage::Version:
      crc_ = Crc16Update(crc_, b);
      EnterStage(Stage::Info);
      return;
    case Stage::Info:
      crc_ = Crc16Update(crc_, b);
      infoBytes_[infoFill_++] = b;
      // This stage ends when the buffer is full, not by left_. Both fork lengths must be known
      // before the later stages are entered.
      if (infoFill_ == sizeof infoBytes_) {
        dataLength_ = GetBigEndian(infoBytes_ + 10, 4);
        resourceLength_ = GetBigEndian(infoBytes_ + 14, 4);
        EnterStage(Stage::HeaderCrc);
      }
      return;
    case Stage::HeaderCrc:
    case Stage::DataCrc:
    case Stage::ResourceCrc:
      received_ = uint16_t((received_ << 8) | b);
      if (--left_ > 0) return;
      CheckCrc();
      if (status_ != 0) return;
      if (stage_ == Stage::HeaderCrc) {
        EnterStage(Stage::Data);
        // An empty fork gets no bytes of its own, but its CRC is still expected.
        if (left_ == 0) EnterStage(Stage::DataCrc);
      } else if (stage_ == Stage::DataCrc) {
        out_.Flush();
        EnterStage(Stage::Resource);
        if (left_ == 0) EnterStage(Stage::ResourceCrc);
      } else {
        EnterStage(Stage::Done);
      }
      return;
    case Stage::Data:
      crc_ = Crc16Update(crc_, b);
      out_.Put(b);
      if (--left_ == 0) EnterStage(Stage::DataCrc);
      return;
    case Stage::Resource:
      crc_ = Crc16Update(crc_, b);  // checked, never stored
      if (--left_ == 0) EnterStage(Stage::ResourceCrc);
      return;
    case Stage::Done:
      // Bytes after the last CRC are ignored, such as the zero byte that the encoder's padding can
      // add.
      return;
  }
}

// A marker followed by n means the previous byte n times in all. It has already been passed on
// once, so the loop starts at 1: 41 90 04 gives 0x41 four times. A marker followed by 0 is a
// literal 0x90, which can itself be repeated: 90 00 90 03 gives three of them. marker_ and last_
// are members, so a pair may be split between two Write calls.
void BinHexDecoder::TakeByte(uint8_t b) {
  if (marker_) {
    marker_ = false;
    if (b == 0) {
      last_ = kRunMarker;
      SectionByte(kRunMarker);
    } else {
      for (unsigned i = 1; i < b && status_ == 0; ++i) SectionByte(last_);
    }
    return;
  }
  if (b == kRunMarker) {
    marker_ = true;
    return;
  }
  last_ = b;
  SectionByte(b);
}

int16_t BinHexDecoder::Write(const uint8_t* data, size_t length) {
  // After the closing colon or a failure the remaining input is left unread.
  for (size_t i = 0; i < length && status_ == 0 && !stopped_; ++i) {
    uint8_t c = data[i];
    if (!started_) {
      ScanPreamble(c);
      continue;
    }
    uint8_t v = kBinHexDecodeMap[c];
    if (v < 64) {
      switch (phase_) {
        // Four characters give three bytes, and the spare bits wait in bits_. Values 1 and 20 give
        // (1 << 2) | (20 >> 4) = 5 and keep 4, undoing the packing of 0x05 in the writer.
        case 0: bits_ = v; phase_ = 1; break;
        case 1: TakeByte(uint8_t((bits_ << 2) | (v >> 4))); bits_ = v & 15; phase_ = 2; break;
        case 2: TakeByte(uint8_t((bits_ << 4) | (v >> 2))); bits_ = v & 3; phase_ = 3; break;
        default: TakeByte(uint8_t((bits_ << 6) | v)); phase_ = 0; break;
      }
    } else if (v == 127) {
      stopped_ = true;
    } else if (v != 126) {
      status_ = StatusBinHexBadData;
    }
  }
  if (status_ != 0) return status_;
  return out_.error();
}

int16_t BinHexDecoder::Finish() {
  int16_t error = out_.Flush();
  // An earlier decoding failure is kept in preference to a flush failure.
  if (status_ == 0 && error != 0) status_ = error;
  // Data that end before the last section was checked are not a BinHex file.
  if (status_ == 0 && stage_ != Stage::Done) status_ = StatusBinHexBadData;
  if (status_ == 0) {
    info_ = CodecFileInfo();
    info_.name = SafeDecodedName(name_);
    info_.type = GetBigEndian(infoBytes_, 4);
    info_.creator = GetBigEndian(infoBytes_ + 4, 4);
    // Bits in kFinderFlagsClearedOnDecode are not taken over from the file.
    info_.finderFlags = uint16_t(GetBigEndian(infoBytes_ + 8, 2) & ~kFinderFlagsClearedOnDecode);
    info_.dataLength = dataLength_;
    info_.resourceLength = resourceLength_;
    info_.hasTypeAndCreator = true;
    info_.hasFinderFlags = true;
  }
  return status_;
}

int16_t BinHexDecode(ByteSource& input, ByteSink& out, CodecFileInfo* info) {
  BinHexDecoder decoder(out);
  int16_t status = PumpSource(input, decoder);
  // Called even when the pump failed, so that decoded bytes are flushed. `out` may therefore hold
  // data although an error is returned, while *info changes only on full success.
  int16_t finish = decoder.Finish();
  if (status == 0) status = finish;
  if (status == 0 && info != nullptr) *info = decoder.info();
  return status;
}

}  // namespace corvid
