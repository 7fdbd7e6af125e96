// The host's character set at the borders with Linux: script files and the terminal are UTF-8,
// host texts are Mac Roman. The platform layer converts; a UTF-8 character that Mac Roman
// lacks becomes '?'.
#pragma once

#include <string>

namespace ostra {

std::string MacRomanToUtf8(const std::string& text);
std::string Utf8ToMacRoman(const std::string& text);

}  // namespace ostra
