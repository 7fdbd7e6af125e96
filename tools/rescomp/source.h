// The compiler's source format (FORMAT.md): resources written as text, one entry each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct CompiledResource {
  uint32_t type = 0;          // four-char code, first character in the most significant byte
  int16_t id = 0;
  bool hasName = false;
  std::string name;           // host characters
  uint8_t attributes = 0;
  std::string bytes;          // the payload
  std::string file;           // where the entry starts, for messages
  int line = 0;
};

struct Compilation {
  std::vector<CompiledResource> resources;
  std::vector<std::string> inputs;   // every file read, sources and included files
  std::vector<std::string> errors;   // "file:line: message"
};

// Compiles one source file into `out`; errors are appended, the rest of the file still checked.
void CompileSource(const std::string& path, Compilation* out);

// Four-char code as text: printable characters as they are, others as \xHH.
std::string TypeText(uint32_t type);

}  // namespace rescomp
