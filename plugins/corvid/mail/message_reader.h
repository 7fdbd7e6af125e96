// The saved-message reader: a mail message stored in a file (as POP3 downloads write it), read
// line by line for its header block, header values with unfolding, the MIME content type and
// transfer encoding, multipart delimiters, BinHex and uuencoded blocks, and byte ranges.
//
// Offsets are byte offsets from the start of the file, held in 32 bits; a file of 2 GiB or more
// (past what the file layer can position in) is refused when the reader opens it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/corvid/codecs/codec_io.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/status.h"

namespace corvid {

constexpr Status StatusNoSuchHeader = 10022;
constexpr Status StatusNoAttachment = 10023;
constexpr Status StatusBadOffset = 10019;
constexpr Status StatusBadLength = 10020;

constexpr uint32_t kReaderLineBuffer = 2048;
// Header values are collected up to the longest text host code holds.
constexpr uint32_t kMaxHeaderValue = 32767;

// Items of the MIME word list the reader looks for.
enum MimeWord : int16_t {
  kWordContentType = 2, kWordMultipart = 3, kWordBoundary = 6, kWordText = 7,
  kWordCharsetAscii = 10, kWordCharsetMac = 11, kWordTransferEncoding = 12, kWordBase64 = 13,
  kWordQuotedPrintable = 14, kWordUuencode = 17, kWordApplication = 18, kWordOctetStream = 19,
  kWordAppleHeader = 20, kWordBinHex = 21, kWordName = 22, kWordFourthType = 23,
};

// Kinds of part a content type names.
enum PartKind : int16_t {
  kPartOther = 1, kPartTextAscii = 2, kPartTextMac = 3, kPartOctetStream = 4, kPartBinHex = 5,
  kPartAppleHeader = 6, kPartMultipart = 7, kPartUuencoded = 8,
};

// Transfer encodings.
enum TransferKind : int16_t { kTransferNone = 0, kTransferBase64 = 1, kTransferQp = 2, kTransferUu = 3 };

// The text of a MIME word: the resource file's, or the built-in copy.
std::string MimeWordText(int16_t item);
// The 1-based position in `items` of the first item whose text occurs in `text` before `limit`
// (npos: anywhere); 0 when none does. Items are tried in list order.
int16_t FirstListedWord(const int16_t* items, int16_t count, const std::string& text,
                        size_t limit = std::string::npos);
// Position of the first occurrence of `word` in `text`, letters compared in upper case; npos when
// absent or when the word is empty.
size_t FindNoCase(const std::string& text, const std::string& word, size_t from = 0);
int16_t ClassifyContentType(const std::string& value);
int16_t ClassifyTransferEncoding(const std::string& value);
// The name parameter of a content type: quoted, plain, or in the extended form with a character
// set and continuations; encoded words are decoded. Made safe for a folder and cut to `maximum`
// bytes (the extension kept). Empty when there is none.
std::string NameParameter(const std::string& value, size_t maximum);
// "--" and the quoted boundary parameter of a multipart type; empty when there is none.
std::string BoundaryOfType(const std::string& value);
// A name from a message made fit for a folder: no path separators, no "..", no leading dot, no
// control or reserved character, no trailing dot or blank, cut to `maximum` bytes keeping a short
// extension. Empty stays empty.
std::string SafeAttachmentName(const std::string& name, size_t maximum);
// Decodes the encoded words of a header text (base64 and Q forms) into host text.
std::string DecodeEncodedWords(const std::string& text);

// A delimiter line found: where it starts, its length with its line end, whether it closes.
struct DelimiterLine {
  uint32_t offset = 0;
  uint32_t length = 0;  // 0: not found
  bool closing = false;
};

class MessageReader {
 public:
  MessageReader() = default;
  ~MessageReader() { Close(); }
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  Status Open(const ToolkitFileRef& file, uint32_t bufferSize = kReaderLineBuffer);
  void Close();

  uint32_t fileSize() const { return fileSize_; }
  uint32_t headerLength() const { return headerLength_; }

  // Line pieces: at most bufferSize - 1 bytes each, line end included. `lineStart` tells a
  // piece that begins a line from the rest of a line longer than the buffer.
  Status SeekTo(uint32_t offset);
  // False at the end of the file or on a read error (see readError()).
  bool NextPiece(const uint8_t** bytes, uint32_t* length, bool* lineStart);
  Status readError() const { return readError_; }
  uint32_t position() const { return position_; }
  // Up to `count` bytes at `offset` (fewer at the end of the file).
  Status BytesAt(uint32_t offset, uint32_t count, std::string* out);

  // Length of the header block at `offset` through its empty line; 0 when none comes first.
  uint32_t HeaderLength(uint32_t offset);
  // The same, for a part: the empty line must lie before `end`.
  uint32_t HeaderLengthWithin(uint32_t offset, uint32_t end);
  Status FindHeaderLine(uint32_t start, uint32_t end, const std::string& name,
                        uint32_t* lineOffset, uint32_t* valueOffset);
  Status HeaderValue(uint32_t start, uint32_t end, const std::string& name, std::string* value);
  Status HeaderValueOfWord(uint32_t start, uint32_t end, int16_t item, std::string* value);
  Status MessageHeaderValue(const std::string& name, std::string* value);
  Status FindDelimiterLine(uint32_t start, uint32_t end, const std::string& delimiter,
                           DelimiterLine* found);
  // flags: 1 BinHex, 2 uuencode. Kind 0 when nothing is found.
  // `startsLine` false: the start lies inside a line, whose rest is not looked at.
  Status FindEncodedBlock(uint32_t start, int flags, int16_t* kind, uint32_t* offset,
                          bool startsLine = true);
  bool IsAttachmentPart(uint32_t offset, uint32_t end);
  Status CountCrLf(uint32_t start, uint32_t end, uint32_t* count);
  Status HeaderTextSize(bool countCrLfAsOne, uint32_t* size);

  // A source over [start, end) of the file (end cut to the file size), for the decoders.
  class RangeSource;
  std::unique_ptr<ByteSource> Range(uint32_t start, uint32_t end);

 private:
  Status fill();

  std::unique_ptr<FileRefStream> file_;
  uint32_t bufferSize_ = kReaderLineBuffer;
  uint32_t fileSize_ = 0;
  uint32_t headerLength_ = 0;
  // Read-ahead of the file from chunkStart_, and the piece handed out last.
  std::vector<uint8_t> chunk_;
  uint32_t chunkStart_ = 0;
  uint32_t chunkUsed_ = 0;
  uint32_t position_ = 0;
  bool atLineStart_ = true;
  std::vector<uint8_t> piece_;
  Status readError_ = 0;
};

// Reads [offset, offset + length) of a file, cut to what remains and to `maximum`, into `out`.
// An offset past the end gives 10019.
Status ReadFileRange(const ToolkitFileRef& file, int32_t offset, int32_t length, int32_t maximum,
                     std::string* out);

// The names of the files an extraction wrote, in order.
class NameList {
 public:
  Status AddName(const std::string& name);
  size_t count() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }
  void ClearNames() { names_.clear(); }

 private:
  std::vector<std::string> names_;
};

}  // namespace corvid
