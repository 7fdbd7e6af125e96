// UTF-8 source text to the host's character set (Mac Roman) and back, for the compiler's
// string literals, included text files and the dump.
#pragma once

#include <string>

namespace rescomp {

// False when the text is not UTF-8 or holds a character Mac Roman has not; *bad is then the
// byte offset of the first such character.
bool Utf8ToHost(const std::string& utf8, std::string* host, size_t* bad);
std::string HostToUtf8(const std::string& host);

}  // namespace rescomp
