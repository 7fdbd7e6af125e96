// Small helpers for the Dirwell tests: host-code literals of Windows paths.
#pragma once

#include <string>

// A host-code text literal: backslashes and quotes escaped.
inline std::string Q(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}
