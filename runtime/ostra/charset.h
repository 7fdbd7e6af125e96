// The host's character set at the borders with Linux: script files and the terminal are UTF-8,
// host texts are Mac Roman. Both directions keep every character that both sets hold; a UTF-8
// character Mac Roman lacks becomes '?'.
#pragma once

#include <string>

namespace ostra {

std::string MacRomanToUtf8(const std::string& text);
std::string Utf8ToMacRoman(const std::string& text);

}  // namespace ostra
