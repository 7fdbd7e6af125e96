// A small writer of value streams as other writers make them: big-endian numbers (type bit 6
// clear) and 10-byte extended reals (type bit 7 clear). Tests and the fuzz corpus use it; the
// plug-ins themselves only ever write their own form.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varstore::testing {

// A double as a 10-byte extended real in little-endian order (mantissa, then sign and exponent).
inline void ExtendedFromDouble(double d, uint8_t out[10]) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint32_t sign = uint32_t(bits >> 63);
  int32_t exp = int32_t((bits >> 52) & 0x7FF);
  uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  uint64_t m = 0;
  int32_t e = 0;
  if (exp == 0x7FF) {
    e = 32767;
    m = (uint64_t(1) << 63) | (frac << 11);
    if (frac) m |= uint64_t(1) << 62;
  } else if (exp == 0) {
    if (frac) {
      // A denormal double is a normal extended real.
      int32_t shift = 0;
      while (!(frac & (uint64_t(1) << 52))) {
        frac <<= 1;
        ++shift;
      }
      e = 1 - 1023 + 16383 - shift;
      m = frac << 11;
    }
  } else {
    e = exp - 1023 + 16383;
    m = (uint64_t(1) << 63) | (frac << 11);
  }
  std::memcpy(out, &m, 8);
  uint16_t se = uint16_t((sign << 15) | uint32_t(e));
  std::memcpy(out + 8, &se, 2);
}

class ForeignWriter {
 public:
  ForeignWriter(bool bigEndian, bool extendedReals) : big_(bigEndian), ext_(extendedReals) {}

  std::vector<uint8_t> bytes;

  void TypeByte(uint8_t code) { bytes.push_back(uint8_t(code | (big_ ? 0 : 0x40) | (ext_ ? 0 : 0x80))); }
  void Raw(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Number(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) {
      int shift = big_ ? 8 * (n - 1 - i) : 8 * i;
      bytes.push_back(uint8_t(v >> shift));
    }
  }
  void Short(int32_t v) { Number(uint16_t(v), 2); }
  void Long(int64_t v) { Number(uint32_t(v), 4); }
  void RealPayload(double d) {
    uint8_t b[10];
    int n = ext_ ? 10 : 8;
    if (ext_) {
      ExtendedFromDouble(d, b);
    } else {
      std::memcpy(b, &d, 8);
    }
    if (big_)
      for (int i = 0, j = n - 1; i < j; ++i, --j) std::swap(b[i], b[j]);
    Raw(b, size_t(n));
  }

  void Integer(int16_t v) { TypeByte(8); Short(v); }
  void Longint(int32_t v) { TypeByte(9); Long(v); }
  void Real(double d) { TypeByte(1); RealPayload(d); }
  void Date(int16_t d, int16_t m, int16_t y) { TypeByte(4); Short(d); Short(m); Short(y); }
  void String(const std::string& s) {
    TypeByte(24);
    bytes.push_back(uint8_t(s.size()));
    Raw(s.data(), s.size());
  }
  void Text(const std::string& s) {
    TypeByte(2);
    Short(int32_t(s.size()));
    Raw(s.data(), s.size());
  }
  // A picture whose first 10 bytes are its size and frame, as 16-bit numbers of this writer.
  void Picture(const std::vector<int16_t>& head, const std::string& rest) {
    TypeByte(3);
    Long(int64_t(head.size() * 2 + rest.size()));
    for (int16_t v : head) Short(v);
    Raw(rest.data(), rest.size());
  }

  void ArrayHead(uint8_t code, int16_t current, int32_t count) {
    TypeByte(code);
    Short(current);
    Long(count);
  }
  // Elements 0..N are given; N is their number less one.
  void IntegerArray(const std::vector<int16_t>& e, int16_t current = 0) {
    ArrayHead(15, current, int32_t(e.size()) - 1);
    for (int16_t v : e) Short(v);
  }
  void LongintArray(const std::vector<int32_t>& e, int16_t current = 0) {
    ArrayHead(16, current, int32_t(e.size()) - 1);
    for (int32_t v : e) Long(v);
  }
  void RealArray(const std::vector<double>& e, int16_t current = 0) {
    ArrayHead(14, current, int32_t(e.size()) - 1);
    for (double v : e) RealPayload(v);
  }
  void DateArray(const std::vector<std::array<int16_t, 3>>& e) {
    ArrayHead(17, 0, int32_t(e.size()) - 1);
    for (auto& d : e) {
      Short(d[0]);
      Short(d[1]);
      Short(d[2]);
    }
  }
  void TextArray(const std::vector<std::string>& e) {
    ArrayHead(18, 0, int32_t(e.size()) - 1);
    for (auto& s : e) {
      Short(int32_t(s.size()));
      Raw(s.data(), s.size());
    }
  }
  void StringArray(int width, const std::vector<std::string>& e) {
    ArrayHead(21, 0, int32_t(e.size()) - 1);
    Short(width);
    for (auto& s : e) {
      std::vector<uint8_t> slot(size_t(width), 0);
      slot[0] = uint8_t(s.size());
      std::memcpy(slot.data() + 1, s.data(), s.size());
      Raw(slot.data(), slot.size());
    }
  }
  void BooleanArray(int32_t count, const std::vector<uint8_t>& bits) {
    ArrayHead(22, 0, count);
    Raw(bits.data(), bits.size());
  }
  void PictureArray(const std::vector<std::string>& e) {
    ArrayHead(19, 0, int32_t(e.size()) - 1);
    for (auto& s : e) {
      Long(int64_t(s.size()));
      Raw(s.data(), s.size());
    }
  }

 private:
  bool big_;
  bool ext_;
};

}  // namespace varstore::testing
