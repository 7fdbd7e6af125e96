// uuencode, and the type and creator a decoded file takes from its name's extension.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/codecs/output_buffer.h"

namespace corvid {

constexpr int16_t StatusUudecodeBadData = 10079;
constexpr size_t kUuNameLength = 31;

// Writes "begin 644 NAME", lines of at most 45 bytes, the empty line and "end", all with CR LF.
class UuEncoder final : public ByteSink {
 public:
  UuEncoder(ByteSink& out, const std::string& name);
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();

 private:
  void EncodeLine(const uint8_t* bytes, size_t count);
  OutputBuffer out_;
  uint8_t line_[45] = {};
  size_t lineFill_ = 0;
};

// Decodes from the first begin line to the empty line or the "end" line. Write answers
// StatusUudecodeBadData at the first fault and keeps answering it; Finish also answers it when
// the data ended before the empty line or "end" (or held no begin line).
class UuDecoder final : public ByteSink {
 public:
  explicit UuDecoder(ByteSink& out) : out_(out) {}
  int16_t Write(const uint8_t* data, size_t length) override;
  int16_t Finish();
  // The name of the begin line, made safe (valid once Finish answered 0).
  const std::string& name() const { return name_; }

 private:
  enum class State : uint8_t { SeekBegin, LineStart, InLine, Done };
  void EndSearchLine();
  size_t DecodeWholeLine(const uint8_t* line, size_t available);
  OutputBuffer out_;
  State state_ = State::SeekBegin;
  std::string searchLine_;  // the start of the line being looked at for "begin"
  bool searchLineStarted_ = false;
  std::string name_;
  int owed_ = 0;   // bytes the current line still owes
  int phase_ = 0;  // position within the group of four characters
  uint8_t bits_ = 0;
  int16_t status_ = 0;
};

// True when the text starts with "begin " and three octal digits.
bool IsUuBeginLine(const char* text, size_t length);

// The type and creator for a name whose extension (the three characters after its last ".",
// in any case) is JPG, GIF or SIT; false for any other name.
bool TypeByExtension(const std::string& name, uint32_t* type, uint32_t* creator);

// Encodes the whole of `input` under `name` (cut to 31 characters).
int16_t Uuencode(const std::string& name, ByteSource& input, ByteSink& out);
// Decodes into `out`; on success `info` (when given) receives the name and, when the name's
// extension is known, the type and creator.
int16_t Uudecode(ByteSource& input, ByteSink& out, CodecFileInfo* info);

}  // namespace corvid
