// A PascalString built from a C++ string, for the Well library's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

struct P {
  uint8_t s[256];
  explicit P(const std::string& text) {
    s[0] = uint8_t(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  operator uint8_t*() { return s; }
  operator const uint8_t*() const { return s; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
};
