// Base64 encoder and decoder.
#include "plugins/corvid/codecs/base64.h"

#include <array>

#include "plugins/corvid/codecs/pump.h"

namespace corvid {

namespace {
// Converts bytes to Base64 lines and back through sinks that accept input in pieces of any size.
// Between Write calls the encoder keeps up to two bytes and its column, and the decoder the bits
// of up to three characters. Output gathers in an OutputBuffer, so Finish has to come last to deal
// with the partial group and flush. The free functions at the end drive both classes and call
// Finish even after a failed pump.
constexpr std::array<uint8_t, 256> MakeDecodeMap() {
  std::array<uint8_t, 256> map{};
  for (auto& v : map) v = 127;
  // Only the first 64 table entries are values; the pad at index 64 gets its mark below.
  for (int i = 0; i < 64; ++i) map[uint8_t(kBase64Table[i])] = uint8_t(i);
  // Line ends, blanks and the pad character carry no bits.
  for (uint8_t c : {uint8_t('\r'), uint8_t('\n'), uint8_t(' '), uint8_t('\t'), uint8_t('=')}) map[c] = 126;
  return map;
}
constexpr std::array<uint8_t, 256> kMap = MakeDecodeMap();

// Both characters of each 12-bit value, so that a group takes two lookups instead of four.
struct CharPair {
  uint8_t first, second;
};
// Indexed by half a group. "Man" is 0x4D616E, whose upper half 0x4D6 = 1238 gives 1238 >> 6 = 19
// (T) and 1238 & 63 = 22 (W).
constexpr std::array<CharPair, 4096> MakePairs() {
  std::array<CharPair, 4096> pairs{};
  for (unsigned i = 0; i < 4096; ++i) {
    pairs[i] = {uint8_t(kBase64Table[i >> 6]), uint8_t(kBase64Table[i & 63])};
  }
  return pairs;
}
constexpr std::array<CharPair, 4096> kPairs = MakePairs();
}  // namespace

// A plain array cannot be initialised from a std::array, so the macros spell out all elements: E
// gives 4 and R gives 16.
const uint8_t kBase64DecodeMap[256] = {
#define E(i) kMap[i], kMap[i + 1], kMap[i + 2], kMap[i + 3]
#define R(i) E(i), E(i + 4), E(i + 8), E(i + 12)
    R(0), R(16), R(32), R(48), R(64), R(80), R(96), R(112),
    R(128), R(144), R(160), R(176), R(192), R(208), R(224), R(240),
#undef R
#undef E
};

Base64Encoder::Base64Encoder(ByteSink& out, int lineLength)
    : out_(out), lineLength_(lineLength > 0 ? lineLength : kBase64DefaultLineLength) {}

// The line end is written as soon as the line is full, so column_ is below lineLength_ whenever
// this returns.
void Base64Encoder::PutChar(uint8_t c) {
  out_.Put(c);
  if (++column_ == lineLength_) {
    out_.Put('\r');
    out_.Put('\n');
    column_ = 0;
  }
}

// The group must be below 2^24, because the top index v >> 18 is not masked.
void Base64Encoder::EncodeGroup(uint32_t v) {
  const char* a = kBase64Table;
  PutChar(uint8_t(a[v >> 18]));
  PutChar(uint8_t(a[(v >> 12) & 63]));
  PutChar(uint8_t(a[(v >> 6) & 63]));
  PutChar(uint8_t(a[v & 63]));
}

int16_t Base64Encoder::Write(const uint8_t* data, size_t length) {
  // Completes a group begun by an earlier call. If the input runs out first, length is 0 and the
  // steps below do nothing.
  while (pendingCount_ > 0 && length > 0) {
    pending_ = (pending_ << 8) | *data++;
    --length;
    if (++pendingCount_ == 3) {
      EncodeGroup(pending_);
      pending_ = 0;
      pendingCount_ = 0;
    }
  }
  while (length >= 3) {
    // Whole groups that fit on the current line go out in one run; a group that straddles the
    // line end goes character by character.
    size_t fit = size_t(lineLength_ - column_) / 4;
    // With length 76 and column 0, 19 groups fit. With length 10 and column 8 none does, so two
    // characters end the line and two start the next.
    if (fit == 0) {
      EncodeGroup((uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2]);
      data += 3;
      length -= 3;
      continue;
    }
    size_t groups = fit < length / 3 ? fit : length / 3;
    // Keeps a run and its possible line end within one buffer, however long the line is.
    constexpr size_t kMaxGroups = (OutputBuffer::kSize - 2) / 4;
    if (groups > kMaxGroups) groups = kMaxGroups;
    uint8_t* p = out_.Reserve(groups * 4 + 2);
    uint8_t* start = p;
    for (size_t i = 0; i < groups; ++i, data += 3) {
      uint32_t v = (uint32_t(data[0]) << 16) | (uint32_t(data[1]) << 8) | data[2];
      CharPair high = kPairs[v >> 12];
      CharPair low = kPairs[v & 4095];
      p[0] = high.first;
      p[1] = high.second;
      p[2] = low.first;
      p[3] = low.second;
      p += 4;
    }
    length -= groups * 3;
    column_ += int(groups * 4);
    if (column_ == lineLength_) {
      *p++ = '\r';
      *p++ = '\n';
      column_ = 0;
    }
    // Two bytes more than the characters were reserved for CR LF; only what was written is
    // committed.
    out_.Commit(size_t(p - start));
  }
  if (length > 0) {  // fewer than three bytes left, and no group pending before them
    pending_ = length == 2 ? (uint32_t(data[0]) << 8) | data[1] : data[0];
    pendingCount_ = int(length);
  }
  return out_.error();
}

int16_t Base64Encoder::Finish() {
  if (pendingCount_ > 0) {
    const char* a = kBase64Table;
    // Moves the first pending byte up to bits 23 to 16. A lone "M" (0x4D) becomes 0x4D0000, which
    // gives 19 (T), 16 (Q) and then two pads.
    uint32_t v = pending_ << (pendingCount_ == 2 ? 8 : 16);
    PutChar(uint8_t(a[v >> 18]));
    PutChar(uint8_t(a[(v >> 12) & 63]));
    if (pendingCount_ == 2) PutChar(uint8_t(a[(v >> 6) & 63]));
    for (int i = pendingCount_; i < 3; ++i) PutChar(uint8_t(a[64]));
    pending_ = 0;
    pendingCount_ = 0;
  }
  // A full line was already ended by PutChar, so no blank line follows it, and empty input
  // produces no text.
  if (column_ > 0) {
    out_.Put('\r');
    out_.Put('\n');
    column_ = 0;
  }
  return out_.Flush();
}

int16_t Base64Decoder::Write(const uint8_t* data, size_t length) {
  if (status_ != 0) return status_;
  uint32_t bits = bits_;
  int count = count_;
  const uint8_t* end = data + length;
  while (data < end) {
    uint8_t v = kBase64DecodeMap[*data++];
    if (v < 64) {
      bits = (bits << 6) | v;
      if (++count == 4) {
        uint8_t* p = out_.Reserve(3);
        p[0] = uint8_t(bits >> 16);
        p[1] = uint8_t(bits >> 8);
        p[2] = uint8_t(bits);
        out_.Commit(3);
        bits = 0;
        count = 0;
      }
    } else if (v != 126) {
      // The whole bytes of the group cut short here still go out; status_ then blocks later writes
      // and keeps Finish from handling the group again.
      bits_ = bits;
      count_ = count;
      FlushPartialGroup();
      status_ = StatusBase64BadData;
      return status_;
    }
  }
  bits_ = bits;
  count_ = count;
  return out_.error();
}

// The bytes that the characters of an unfinished group already carry (one for two characters,
// two for three); the bits of a lone character make no byte.
void Base64Decoder::FlushPartialGroup() {
  if (count_ == 2) {
    // Two characters hold 12 bits, of which the low 4 are dropped: "TQ" is 1232, and 1232 >> 4 =
    // 77 = "M". Three hold 18, and the low 2 are dropped.
    out_.Put(uint8_t(bits_ >> 4));
  } else if (count_ == 3) {
    out_.Put(uint8_t(bits_ >> 10));
    out_.Put(uint8_t(bits_ >> 2));
  }
  bits_ = 0;
  count_ = 0;
}

int16_t Base64Decoder::Finish() {
  if (status_ == 0) FlushPartialGroup();
  int16_t error = out_.Flush();
  // Bad data take precedence over a flush failure.
  return status_ != 0 ? status_ : error;
}

int16_t Base64Encode(int lineLength, const uint8_t* text, size_t length, ByteSource* input,
                     ByteSink& out) {
  Base64Encoder encoder(out, lineLength);
  int16_t status = input != nullptr ? PumpSource(*input, encoder) : encoder.Write(text, length);
  // Runs even if the pump failed, so that text already buffered reaches `out`; the earlier failure
  // is the one returned.
  int16_t finish = encoder.Finish();
  return status != 0 ? status : finish;
}

int16_t Base64Decode(ByteSource& input, ByteSink& out) {
  Base64Decoder decoder(out);
  int16_t status = PumpSource(input, decoder);
  int16_t finish = decoder.Finish();
  return status != 0 ? status : finish;
}

}  // namespace corvid
