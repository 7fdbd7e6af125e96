// The saved-message reader. Lines are read in pieces of at most the line buffer's size less one
// byte; a piece that continues a longer line is never taken for the start of a line, so a long
// line cannot pass for a header line, a delimiter or the empty line that ends a header.
#include "plugins/corvid/mail/message_reader.h"

#include <algorithm>
#include <cstring>

#include "host/mantlet/text.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/uuencode.h"
#include "plugins/corvid/host_entry.h"
#include "plugins/corvid/strings.h"

namespace corvid {

namespace {

constexpr int16_t kListMimeWordsLocal = 15015;
// NextPiece() cuts many lines out of one block of this size, so the file is sought and read once
// per block and not once per line.
constexpr uint32_t kChunk = 65536;

// The words when the resource file is not open.
const char* const kBuiltInWords[] = {
    "MIME-Version: 1.0", "Content-Type", "multipart", "mixed", "alternative", "boundary", "text",
    "plain", "charset", "us-ascii", "macintosh", "Content-Transfer-Encoding", "base64",
    "quoted-printable", "8bit", "binary", "x-uuencode", "application", "octet-stream",
    "x-macbinary", "mac-binhex40", "name", "inline",
};

// Changes ASCII letters alone and leaves bytes from 0x80 up as they are, so a comparison does not
// depend on a locale.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

std::string upperCopy(const std::string& s) {
  std::string u = s;
  if (!u.empty()) FoldTextCase(reinterpret_cast<uint8_t*>(u.data()), int32_t(u.size()), true);
  return u;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The -1 lets callers test both digits before combining them: for "3D", 3 * 16 + 13 gives 61, the
// equals sign.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Text in a named character set, into host text (file names are host text too). Sets we do not
// know keep their ASCII and lose the rest.
std::string toHostCharset(const std::string& charset, const std::string& bytes) {
  std::string cs = upperCopy(charset);
  std::string out = bytes;
  if (cs == "UTF-8" || cs == "UTF8") {
    // The output starts as long as the input, and that length is the room the conversion gets. The
    // result is then held between 0 and that room, so a negative count yields an empty string and
    // a larger one cannot stretch the text.
    int32_t n = Utf8ToHostText(bytes.data(), int32_t(bytes.size()), out.data(), int32_t(out.size()),
                               nullptr);
    out.resize(size_t(std::min<int32_t>(std::max<int32_t>(n, 0), int32_t(out.size()))));
  } else if (cs == "ISO-8859-1" || cs == "WINDOWS-1252" || cs == "LATIN1") {
    if (!out.empty()) ConvertTextToHostCharset(out.data(), out.data(), int32_t(out.size()));
  } else {
    // One underscore per byte, not per character: a two-byte character of an unknown set turns
    // into two underscores.
    for (char& c : out)
      if (static_cast<unsigned char>(c) >= 0x80) c = '_';
  }
  return out;
}

// Characters outside the alphabet, the "=" padding included, are passed over, so line ends inside
// the text do no harm. `count` is the number of bits not yet written; a rest below 8 is dropped at
// the end. "TWE=" brings in 18 bits, gives "Ma" and leaves 2 bits behind.
std::string base64Bytes(const std::string& text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    bits = (bits << 6) | uint32_t(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(char((bits >> count) & 0xFF));
    }
  }
  return out;
}

// A parameter name that starts at `at`: at the value's start or after a separator.
bool startsParameter(const std::string& value, size_t at) {
  // Keeps a search for "name" from stopping inside "filename", where the preceding character is an
  // "e".
  return at == 0 || value[at - 1] == ';' || isBlank(value[at - 1]);
}

}  // namespace

std::string MimeWordText(int16_t item) {
  uint8_t text[256];
  ReadListItem(kListMimeWordsLocal, item, text);
  // The list item is a length byte followed by its characters, so an empty item has length 0 and
  // falls through to the built-in words. Those are numbered from 1: item 6 is kBuiltInWords[5],
  // "boundary". An item outside the table gives an empty string, which FindNoCase() matches
  // nowhere.
  if (text[0] > 0) return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  if (item >= 1 && size_t(item) <= std::size(kBuiltInWords)) return kBuiltInWords[item - 1];
  return "";
}

// `from` has to be a real position, not npos, because the loop bound adds the word's length to it.
// A position near or past the end simply finds nothing.
size_t FindNoCase(const std::string& text, const std::string& word, size_t from) {
  if (word.empty() || word.size() > text.size()) return std::string::npos;
  for (size_t i = from; i + word.size() <= text.size(); i++) {
    size_t k = 0;
    while (k < word.size() && upper(uint8_t(text[i + k])) == upper(uint8_t(word[k]))) k++;
    if (k == word.size()) return i;
  }
  return std::string::npos;
}

// List order wins over position in the text: an earlier item found late in the text beats a later
// item found at its start. `limit` applies to where the first match begins, so a word whose first
// occurrence lies at or after it does not count.
int16_t FirstListedWord(const int16_t* items, int16_t count, const std::string& text, size_t limit) {
  for (int16_t i = 0; i < count; i++) {
    size_t at = FindNoCase(text, MimeWordText(items[i]));
    if (at != std::string::npos && (limit == std::string::npos || at < limit)) return int16_t(i + 1);
  }
  return 0;
}

// The main type is looked for before the slash, so a parameter that happens to contain
// "application" cannot decide it. For "text/plain; charset=us-ascii" the slash is at 4 and "text"
// at 0, which leads to the charset search after the semicolon and to kPartTextAscii. A text type
// without a listed charset is kPartOther, and its subtype plays no part.
int16_t ClassifyContentType(const std::string& value) {
  static const int16_t kMain[] = {kWordApplication, kWordText, kWordMultipart, kWordFourthType};
  static const int16_t kApplication[] = {kWordBinHex, kWordOctetStream, kWordAppleHeader};
  static const int16_t kCharsets[] = {kWordCharsetAscii, kWordCharsetMac};
  size_t slash = value.find('/');
  switch (FirstListedWord(kMain, 4, value, slash)) {
    case 3: return kPartMultipart;
    case 4: return kPartBinHex;
    case 1: {
      if (slash == std::string::npos) return kPartOther;
      size_t semi = value.find(';', slash);
      // The subtype ends at the semicolon so that a file name in the parameters is not searched.
      // In "application/mac-binhex40; name=x" the slash is at 11 and the semicolon at 24, which
      // leaves the 12 characters "mac-binhex40".
      std::string sub = value.substr(slash + 1, semi == std::string::npos ? std::string::npos
                                                                          : semi - slash - 1);
      switch (FirstListedWord(kApplication, 3, sub)) {
        case 1: return kPartBinHex;
        case 2: return kPartOctetStream;
        case 3: return kPartAppleHeader;
      }
      return kPartOther;
    }
    case 2: {
      size_t semi = value.find(';');
      if (semi == std::string::npos) return kPartOther;
      switch (FirstListedWord(kCharsets, 2, value.substr(semi + 1))) {
        case 1: return kPartTextAscii;
        case 2: return kPartTextMac;
      }
      return kPartOther;
    }
  }
  return kPartOther;
}

int16_t ClassifyTransferEncoding(const std::string& value) {
  // The position returned is used directly as a TransferKind, so this order must match that enum:
  // base64 1, quoted-printable 2, uuencode 3. An encoding not listed gives 0, kTransferNone.
  static const int16_t kEncodings[] = {kWordBase64, kWordQuotedPrintable, kWordUuencode};
  return FirstListedWord(kEncodings, 3, value);
}

// Blanks are held back until what follows them is known. Between two encoded words they vanish, so
// "=?utf-8?Q?a?= =?utf-8?Q?b?=" gives "ab"; next to plain text they are written, so "x
// =?utf-8?Q?b?=" gives "x b". A "=?" that does not open a complete word in B or Q form is copied
// as ordinary characters.
std::string DecodeEncodedWords(const std::string& text) {
  std::string out;
  size_t i = 0;
  bool lastWasEncoded = false;
  std::string pendingBlanks;  // blanks between two encoded words vanish
  while (i < text.size()) {
    if (text.compare(i, 2, "=?") == 0) {
      size_t q1 = text.find('?', i + 2);
      size_t q2 = q1 == std::string::npos ? q1 : text.find('?', q1 + 1);
      // The search starts behind the second question mark. A Q payload may open with an escape, as
      // in "?Q?=41?=", and starting on that mark would take its "?=" for the end of the word.
      size_t end = q2 == std::string::npos ? q2 : text.find("?=", q2 + 1);
      // The form must be exactly one character between the two question marks.
      if (end != std::string::npos && q2 == q1 + 2) {
        std::string charset = text.substr(i + 2, q1 - i - 2);
        size_t star = charset.find('*');  // a language after the set
        if (star != std::string::npos) charset.resize(star);
        char form = char(upper(uint8_t(text[q1 + 1])));
        std::string payload = text.substr(q2 + 1, end - q2 - 1);
        std::string bytes;
        bool known = true;
        if (form == 'B') {
          bytes = base64Bytes(payload);
        } else if (form == 'Q') {
          // An underscore stands for a blank, and "=" counts as an escape when two hexadecimal
          // digits follow it: "a_b=3F" becomes "a b?". Any other "=" stays in the text.
          for (size_t k = 0; k < payload.size(); k++) {
            if (payload[k] == '_') bytes.push_back(' ');
            else if (payload[k] == '=' && k + 2 < payload.size() && hexValue(payload[k + 1]) >= 0 &&
                     hexValue(payload[k + 2]) >= 0) {
              bytes.push_back(char(hexValue(payload[k + 1]) * 16 + hexValue(payload[k + 2])));
              k += 2;
            } else bytes.push_back(payload[k]);
          }
        } else {
          known = false;
        }
        if (known) {
          if (!lastWasEncoded) out += pendingBlanks;
          out += toHostCharset(charset, bytes);
          pendingBlanks.clear();
          lastWasEncoded = true;
          i = end + 2;
          continue;
        }
      }
    }
    if (isBlank(text[i])) {
      pendingBlanks.push_back(text[i++]);
      continue;
    }
    out += pendingBlanks;
    pendingBlanks.clear();
    lastWasEncoded = false;
    out.push_back(text[i++]);
  }
  // Blanks at the very end are kept after plain text and dropped after an encoded word.
  if (!lastWasEncoded) out += pendingBlanks;
  return out;
}

std::string SafeAttachmentName(const std::string& name, size_t maximum) {
  std::string safe = SafeDecodedName(name);
  for (char& c : safe) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*')
      c = '_';
  }
  // Blanks at either end are lost by most file systems' users; trailing dots by Windows.
  while (!safe.empty() && safe.front() == ' ') safe.erase(safe.begin());
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  // Comes after the trimming, because removing leading blanks can bring a dot to the front: "
  // .profile" ends as "_profile".
  if (!safe.empty() && safe[0] == '.') safe[0] = '_';
  if (safe.size() > maximum) {
    size_t dot = safe.rfind('.');
    std::string extension;
    // An extension is kept when it has at most 8 bytes with its dot and takes less than half the
    // limit, so the stem always has room. With a maximum of 26, a 40-byte name ending in ".txt"
    // keeps 22 bytes of stem and the 4 of the extension.
    if (dot != std::string::npos && dot > 0 && safe.size() - dot <= 8 && safe.size() - dot < maximum / 2)
      extension = safe.substr(dot);
    safe = safe.substr(0, maximum - extension.size()) + extension;
    // The cut can leave a blank at the end of the stem, or a dot when no extension is kept, so the
    // trimming is repeated at that place. The length test stops it once the stem is used up.
    while (!safe.empty() && safe.size() > extension.size() &&
           (safe[safe.size() - extension.size() - 1] == ' ' ||
            (extension.empty() && safe.back() == '.')))
      safe.erase(safe.size() - extension.size() - 1, 1);
  }
  return safe;
}

// The extended forms are tried first and win over a plain name parameter, wherever each stands in
// the value. Matches must lie behind the first semicolon, so the type itself is not searched.
std::string NameParameter(const std::string& value, size_t maximum) {
  size_t semi = value.find(';');
  if (semi == std::string::npos) return "";
  const std::string word = MimeWordText(kWordName);
  // The extended form: name*=set'language'text, or name*0*=..., name*1=... in pieces.
  std::string extended;
  std::string charset;
  bool haveExtended = false;
  // Pass -1 looks for "name*=", the later passes for pieces 0 to 99. Each pass searches the whole
  // value again, so pieces are joined by number and not by where they stand: name*1="b.txt";
  // name*0="a" gives "ab.txt". The first missing number ends the name.
  for (int piece = -1; piece < 100; piece++) {
    bool found = false;
    for (size_t at = FindNoCase(value, word, semi); at != std::string::npos;
         at = FindNoCase(value, word, at + 1)) {
      if (!startsParameter(value, at)) continue;
      size_t p = at + word.size();
      if (p >= value.size() || value[p] != '*') continue;
      p++;
      bool encoded;
      if (piece < 0) {
        encoded = true;
        if (p >= value.size() || value[p] != '=') continue;
      } else {
        // The digits alone do not settle a match: piece 1 also fits the start of "name*10=", but
        // the next character is then "0" and the test for "=" below rejects it.
        std::string digits = std::to_string(piece);
        if (value.compare(p, digits.size(), digits) != 0) continue;
        p += digits.size();
        encoded = p < value.size() && value[p] == '*';
        if (encoded) p++;
        if (p >= value.size() || value[p] != '=') continue;
      }
      p++;
      std::string text;
      if (p < value.size() && value[p] == '"') {
        size_t close = value.find('"', p + 1);
        if (close == std::string::npos) continue;
        text = value.substr(p + 1, close - p - 1);
      } else {
        size_t e = p;
        while (e < value.size() && value[e] != ';' && !isBlank(value[e])) e++;
        text = value.substr(p, e - p);
      }
      // The set and language are taken from the single form or from piece 0; in a later piece an
      // apostrophe is part of the name. "utf-8'en'%e2%82%ac" gives the set "utf-8" and leaves
      // "%e2%82%ac" to decode.
      if (encoded && (piece <= 0)) {
        size_t a = text.find('\'');
        size_t b = a == std::string::npos ? a : text.find('\'', a + 1);
        if (b != std::string::npos) {
          charset = text.substr(0, a);
          text = text.substr(b + 1);
        }
      }
      // Percent escapes are undone for a piece marked as encoded; in an unmarked piece a "%" is an
      // ordinary character.
      if (encoded) {
        std::string bytes;
        for (size_t k = 0; k < text.size(); k++) {
          if (text[k] == '%' && k + 2 < text.size() && hexValue(text[k + 1]) >= 0 &&
              hexValue(text[k + 2]) >= 0) {
            bytes.push_back(char(hexValue(text[k + 1]) * 16 + hexValue(text[k + 2])));
            k += 2;
          } else {
            bytes.push_back(text[k]);
          }
        }
        text = bytes;
      }
      extended += text;
      haveExtended = found = true;
      break;
    }
    if (piece < 0 && found) break;  // the single extended form stands alone
    if (piece >= 0 && !found) break;
  }
  // Conversion waits until all the pieces are joined, since a character of several bytes may be
  // split between two of them and neither half could be converted alone.
  if (haveExtended) return SafeAttachmentName(toHostCharset(charset, extended), maximum);
  // The plain form allows blanks around the equals sign. The first occurrence with one decides the
  // result, and an opening quote without a closing one gives no name at all.
  for (size_t at = FindNoCase(value, word, semi); at != std::string::npos;
       at = FindNoCase(value, word, at + 1)) {
    if (!startsParameter(value, at)) continue;
    size_t p = at + word.size();
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) p++;
    if (p >= value.size() || value[p] != '=') continue;
    p++;
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) p++;
    std::string text;
    if (p < value.size() && value[p] == '"') {
      size_t close = value.find('"', p + 1);
      if (close == std::string::npos) return "";
      text = value.substr(p + 1, close - p - 1);
    } else {
      size_t e = p;
      while (e < value.size() && value[e] != ';' && !isBlank(value[e])) e++;
      text = value.substr(p, e - p);
    }
    return SafeAttachmentName(DecodeEncodedWords(text), maximum);
  }
  return "";
}

std::string BoundaryOfType(const std::string& value) {
  size_t m = FindNoCase(value, MimeWordText(kWordMultipart));
  if (m == std::string::npos) return "";
  const std::string word = MimeWordText(kWordBoundary);
  for (size_t at = FindNoCase(value, word, m); at != std::string::npos;
       at = FindNoCase(value, word, at + 1)) {
    // The quote must open this parameter's value, not a later one's.
    size_t p = at + word.size();
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) p++;
    if (p >= value.size() || value[p] != '=') continue;
    p++;
    while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) p++;
    if (p >= value.size() || value[p] != '"') return "";
    size_t close = value.find('"', p + 1);
    // An empty boundary would leave the bare delimiter "--", which FindDelimiterLine() would find
    // in ordinary text, such as a line holding two dashes and a blank.
    if (close == std::string::npos || close == p + 1) return "";
    return "--" + value.substr(p + 1, close - p - 1);
  }
  return "";
}

// --- The reader ----------------------------------------------------------------------------

Status MessageReader::Open(const ToolkitFileRef& file, uint32_t bufferSize) {
  Close();
  bufferSize_ = bufferSize < 16 ? 16 : bufferSize;
  uint64_t length = 0;
  if (Status s = FileRefLength64(file, &length)) return s;
  // The stream's marks are 31-bit.
  if (length > 0x7FFFFFFF) return StatusStreamError;
  if (Status s = OpenFileRefStream(file, "rb", &file_)) {
    file_.reset();
    return s;
  }
  fileSize_ = uint32_t(length);
  // Reserving here makes a lack of memory show up as a status of Open(). Later use stays within
  // these sizes, one block and one piece of at most bufferSize_ - 1 bytes, so the vectors need not
  // grow while reading.
  try {
    piece_.reserve(bufferSize_);
    chunk_.reserve(kChunk);
  } catch (...) {
    Close();
    return StatusMemory;
  }
  // Kept for MessageHeaderValue() and HeaderTextSize(). A length of 0 also stands for a message
  // without an empty line, which is accepted, so a failed read is told apart through readError_.
  // The error is copied first because Close() resets it.
  headerLength_ = HeaderLength(0);
  if (readError_) {
    Status s = readError_;
    Close();
    return s;
  }
  return 0;
}

void MessageReader::Close() {
  if (file_) file_->Close();
  file_.reset();
  // The read-ahead must go with the file: NextPiece() tests the block by offset alone and would
  // otherwise hand out bytes of the previous file.
  chunk_.clear();
  chunkStart_ = chunkUsed_ = 0;
  fileSize_ = headerLength_ = 0;
  readError_ = 0;
}

// Does not touch the file; the next NextPiece() reads if the block does not cover the offset. The
// offset is taken as the start of a line, so a caller starting inside one clears atLineStart_
// afterwards. A stored read error is forgotten. The methods that search or read lines share this
// one position, so calling one of them during a NextPiece() loop moves the loop.
Status MessageReader::SeekTo(uint32_t offset) {
  position_ = offset;
  atLineStart_ = true;
  readError_ = 0;
  return 0;
}

// Needs position_ below fileSize_, which NextPiece() checks, since the remaining size is an
// unsigned subtraction. On failure the block is emptied, so that its old contents are not taken
// for the bytes at the new chunkStart_.
Status MessageReader::fill() {
  chunk_.resize(kChunk);
  chunkStart_ = position_;
  chunkUsed_ = 0;
  if (file_->Seek(position_) != 0) {
    chunk_.clear();
    return StatusStreamError;
  }
  uint32_t want = std::min<uint32_t>(kChunk, fileSize_ - position_);
  int64_t n = ReadFully(*file_, chunk_.data(), want);
  if (n < 0) {
    chunk_.clear();
    return StatusStreamError;
  }
  chunk_.resize(size_t(n));
  return 0;
}

bool MessageReader::NextPiece(const uint8_t** bytes, uint32_t* length, bool* lineStart) {
  *length = 0;
  if (!file_ || readError_ || position_ >= fileSize_) return false;
  piece_.clear();
  *lineStart = atLineStart_;
  // A piece ends with a line feed, a full buffer or the end of the file, and may be put together
  // from two blocks. With the default buffer of 2048, a line of 3000 bytes comes as 2047 bytes
  // with lineStart true and then 953 with it false. The bytes stay valid until the next call,
  // which reuses piece_.
  while (piece_.size() + 1 < bufferSize_ && position_ < fileSize_) {
    if (position_ < chunkStart_ || position_ >= chunkStart_ + chunk_.size()) {
      if (Status s = fill()) {
        readError_ = s;
        return false;
      }
      if (chunk_.empty()) break;  // the file ended before its recorded size
    }
    const uint8_t* from = chunk_.data() + (position_ - chunkStart_);
    size_t avail = chunk_.size() - (position_ - chunkStart_);
    size_t room = bufferSize_ - 1 - piece_.size();
    size_t take = std::min(avail, room);
    const void* lf = memchr(from, '\n', take);
    if (lf) take = size_t(static_cast<const uint8_t*>(lf) - from) + 1;
    piece_.insert(piece_.end(), from, from + take);
    position_ += uint32_t(take);
    if (lf) break;
  }
  if (piece_.empty()) return false;
  atLineStart_ = piece_.back() == '\n';
  *bytes = piece_.data();
  *length = uint32_t(piece_.size());
  return true;
}

uint32_t MessageReader::HeaderLength(uint32_t offset) { return HeaderLengthWithin(offset, fileSize_); }

Status MessageReader::BytesAt(uint32_t offset, uint32_t count, std::string* out) {
  out->clear();
  SeekTo(offset);
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  // The last piece can hold more than is wanted, so the append is cut to what is still missing.
  while (out->size() < count && NextPiece(&p, &n, &lineStart))
    out->append(reinterpret_cast<const char*>(p), std::min<size_t>(n, count - out->size()));
  return readError_;
}

Status MessageReader::FindHeaderLine(uint32_t start, uint32_t end, const std::string& name,
                                     uint32_t* lineOffset, uint32_t* valueOffset) {
  if (name.empty()) return StatusNoSuchHeader;
  // The colon belongs to the comparison, so a header whose name merely begins with the wanted one
  // does not match. It also puts the value offset behind the colon: "Content-Type:" has 13 bytes,
  // so a line at 100 has its value at 113.
  std::string wanted = upperCopy(name.back() == ':' ? name : name + ":");
  end = std::min(end, fileSize_);
  SeekTo(start);
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  while (position_ < end) {
    // Taken before the read, because NextPiece() moves position_ past the piece.
    uint32_t at = position_;
    if (!NextPiece(&p, &n, &lineStart)) break;
    if (!lineStart || n < wanted.size()) continue;
    std::string head(reinterpret_cast<const char*>(p), wanted.size());
    if (upperCopy(head) == wanted) {
      *lineOffset = at;
      *valueOffset = at + uint32_t(wanted.size());
      return 0;
    }
  }
  return readError_ ? readError_ : StatusNoSuchHeader;
}

// Collects the header line and the lines folded under it. A CR LF is reduced to its CR and the
// blank that begins a folded line is kept: "Subject: Hi\r\n there\r\n" gives "Hi", a CR and "
// there", the last CR being removed at the end.
Status MessageReader::HeaderValue(uint32_t start, uint32_t end, const std::string& name,
                                  std::string* value) {
  value->clear();
  uint32_t line = 0, at = 0;
  if (Status s = FindHeaderLine(start, end, name, &line, &at)) return s;
  end = std::min(end, fileSize_);
  SeekTo(at);
  atLineStart_ = false;  // the rest of the header line
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  bool first = true;
  bool skipping = true;
  bool afterCr = false;
  while (position_ < end && NextPiece(&p, &n, &lineStart)) {
    uint32_t i = 0;
    // A new line that does not begin with a blank or tab is the next header or the empty line. A
    // piece that continues a long line belongs to the value whatever it begins with.
    if (!first && lineStart && p[0] != ' ' && p[0] != '\t') break;
    if (first) {
      while (skipping && i < n && p[i] <= 32) i++;
      if (i < n) skipping = false;
    }
    first = false;
    for (; i < n; i++) {
      // afterCr outlives the piece, because a full buffer can separate a CR from its LF.
      bool dropped = p[i] == '\n' && afterCr;
      afterCr = p[i] == '\r';
      // Past the limit the lines are still read to their end, but their bytes are not stored.
      if (!dropped && value->size() < kMaxHeaderValue) value->push_back(char(p[i]));
    }
  }
  if (readError_) {
    value->clear();
    return readError_;
  }
  if (!value->empty() && (value->back() == '\r' || value->back() == '\n')) value->pop_back();
  return 0;
}

Status MessageReader::HeaderValueOfWord(uint32_t start, uint32_t end, int16_t item,
                                        std::string* value) {
  return HeaderValue(start, end, MimeWordText(item), value);
}

// When the message has no complete header, headerLength_ is 0, the searched range is empty and the
// answer is StatusNoSuchHeader.
Status MessageReader::MessageHeaderValue(const std::string& name, std::string* value) {
  return HeaderValue(0, headerLength_, name, value);
}

// A missing delimiter is not an error: the status is 0 and found->length stays 0, so callers must
// test the length.
Status MessageReader::FindDelimiterLine(uint32_t start, uint32_t end, const std::string& delimiter,
                                        DelimiterLine* found) {
  *found = DelimiterLine{};
  if (delimiter.empty()) return 0;
  end = std::min(end, fileSize_);
  SeekTo(start);
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  while (position_ < end) {
    uint32_t at = position_;
    if (!NextPiece(&p, &n, &lineStart)) break;
    if (!lineStart || n < delimiter.size() || memcmp(p, delimiter.data(), delimiter.size()) != 0)
      continue;
    // Only the boundary itself: a longer boundary that begins with this one is another's.
    size_t k = delimiter.size();
    // For the delimiter "--ab", the line "--ab--" closes and "--ab" followed by blanks opens a
    // part, while "--abc" is passed over because of the "c".
    bool closing = k + 1 < n && p[k] == '-' && p[k + 1] == '-';
    size_t rest = closing ? k + 2 : k;
    bool other = false;
    for (size_t i = rest; i < n; i++)
      if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r' && p[i] != '\n') other = true;
    if (other) continue;
    found->offset = at;
    found->closing = closing;
    uint32_t length = n;
    bool ended = p[n - 1] == '\n';
    // Padding can make the line longer than the buffer. Its remaining pieces are added so that
    // offset plus length is the start of the next line; a last line without a line feed ends with
    // the file.
    while (!ended && NextPiece(&p, &n, &lineStart)) {
      length += n;
      ended = p[n - 1] == '\n';
    }
    found->length = length;
    return readError_;
  }
  return readError_;
}

Status MessageReader::FindEncodedBlock(uint32_t start, int flags, int16_t* kind, uint32_t* offset,
                                       bool startsLine) {
  *kind = 0;
  *offset = 0;
  if (start >= fileSize_) return 0;
  SeekTo(start);
  // Has to follow SeekTo(), which sets the flag to true.
  atLineStart_ = startsLine;
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  while (true) {
    uint32_t at = position_;
    if (!NextPiece(&p, &n, &lineStart)) break;
    if (!lineStart) continue;
    const char* text = reinterpret_cast<const char*>(p);
    if ((flags & 1) && IsBinHexHeaderLine(text, n)) {
      *kind = kPartBinHex;
      *offset = at;
      return 0;
    }
    if ((flags & 2) && IsUuBeginLine(text, n)) {
      *kind = kPartUuencoded;
      *offset = at;
      return 0;
    }
  }
  return readError_;
}

// An octet-stream part counts when its content type carries a usable name; BinHex, Apple header
// and multipart parts count without one. A part whose header does not end before `end`, or that
// has no content type, is not an attachment.
bool MessageReader::IsAttachmentPart(uint32_t offset, uint32_t end) {
  uint32_t header = HeaderLengthWithin(offset, end);
  if (header == 0) return false;
  std::string type;
  if (HeaderValueOfWord(offset, offset + header, kWordContentType, &type) != 0) return false;
  int16_t kind = ClassifyContentType(type);
  if (kind == kPartOctetStream) return !NameParameter(type, 255).empty();
  return kind == kPartBinHex || kind == kPartAppleHeader || kind == kPartMultipart;
}

uint32_t MessageReader::HeaderLengthWithin(uint32_t offset, uint32_t end) {
  SeekTo(offset);
  uint32_t sum = 0;
  const uint8_t* p;
  uint32_t n;
  bool start;
  while (position_ < end && NextPiece(&p, &n, &start)) {
    sum += n;
    // `start` matters here: when a long line fills the buffer just before its CR LF, those two
    // bytes come as a piece of their own and would look like an empty line. "A: b\r\n\r\n" gives 6
    // + 2 = 8. An empty line that runs past `end` gives 0.
    if (start && n <= 2 && p[n - 1] == '\n' && (n == 1 || p[0] == '\r'))
      return offset + sum <= end ? sum : 0;
  }
  return 0;
}

Status MessageReader::CountCrLf(uint32_t start, uint32_t end, uint32_t* count) {
  *count = 0;
  end = std::min(end, fileSize_);
  SeekTo(start);
  const uint8_t* p;
  uint32_t n;
  bool lineStart;
  bool afterCr = false;
  while (position_ < end && NextPiece(&p, &n, &lineStart)) {
    // position_ already lies behind the piece, so position_ - n is its start. With `end` at 10 and
    // a piece of 8 bytes from 6, position_ is 14 and 4 bytes are examined.
    uint32_t take = std::min(n, end - (position_ - n));
    for (uint32_t i = 0; i < take; i++) {
      if (p[i] == '\n' && afterCr) ++*count;
      afterCr = p[i] == '\r';
    }
  }
  return readError_;
}

Status MessageReader::HeaderTextSize(bool countCrLfAsOne, uint32_t* size) {
  *size = headerLength_ < 4 ? 0 : headerLength_ - 4;
  if (!countCrLfAsOne || *size == 0) return 0;
  uint32_t pairs = 0;
  if (Status s = CountCrLf(0, *size, &pairs)) return s;
  *size -= pairs;
  return 0;
}

// Borrows the reader's open stream, so it must not be used after the reader closes. It keeps its
// own position and seeks before each read, because the reader moves the same stream when it fills
// its block.
class MessageReader::RangeSource final : public ByteSource {
 public:
  RangeSource(FileRefStream* file, uint32_t start, uint32_t end) : file_(file), start_(start), end_(end) {}
  int64_t Read(uint8_t* buffer, size_t capacity) override {
    if (position_ >= end_ - start_) return 0;
    size_t want = std::min<size_t>(capacity, end_ - start_ - position_);
    if (file_->Seek(start_ + position_) != 0) return -1;
    int64_t n = file_->Read(buffer, want);
    if (n < 0) return -1;
    position_ += uint32_t(n);
    return n;
  }
  int16_t Seek(uint64_t offset) override {
    // The end itself is a valid position, from which Read() returns 0.
    if (offset > end_ - start_) return StatusStreamError;
    position_ = uint32_t(offset);
    return 0;
  }

 private:
  FileRefStream* file_;
  uint32_t start_, end_;
  uint32_t position_ = 0;
};

std::unique_ptr<ByteSource> MessageReader::Range(uint32_t start, uint32_t end) {
  end = std::min(end, fileSize_);
  // A reversed range becomes an empty one; RangeSource subtracts start from end without sign, and
  // the difference would otherwise be huge.
  if (start > end) start = end;
  return std::make_unique<RangeSource>(file_.get(), start, end);
}

Status ReadFileRange(const ToolkitFileRef& file, int32_t offset, int32_t length, int32_t maximum,
                     std::string* out) {
  out->clear();
  std::unique_ptr<FileRefStream> in;
  if (Status s = OpenFileRefStream(file, "rb", &in)) return s;
  int32_t size = 0;
  Status s = StreamLength(*in, &size);
  if (!s && offset > size) s = StatusBadOffset;
  if (!s) {
    // For a file of 100 bytes, offset 90, length 50 and maximum 32 this gives 10. An offset equal
    // to the size leaves nothing to read and succeeds with an empty result.
    int32_t n = std::min(std::min(length, size - offset), maximum);
    if (n > 0) {
      out->resize(size_t(n));
      if (in->Seek(uint64_t(offset)) != 0) s = StatusStreamError;
      int64_t got = s ? -1 : ReadFully(*in, reinterpret_cast<uint8_t*>(out->data()), size_t(n));
      if (got < 0) s = StatusStreamError;
      else out->resize(size_t(got));
    }
  }
  // The stream is closed after a failure too, but the earlier error is the one returned. Any
  // error, one from closing included, empties the output.
  Status c = in->Close();
  if (!s) s = c;
  if (s) out->clear();
  return s;
}

Status NameList::AddName(const std::string& name) {
  // Turns a failed allocation into a status; the names already in the list stay as they were.
  try {
    names_.push_back(name);
  } catch (...) {
    return StatusMemory;
  }
  return 0;
}

}  // namespace corvid
