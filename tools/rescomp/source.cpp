// The compiler's reader: a tokenizer that keeps line numbers, and one entry at a time.
#include "tools/rescomp/source.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "tools/rescomp/charset.h"

namespace rescomp {
namespace {

// The kind is kept apart from the text so that a quoted "end" or "hex" is never taken for the
// keyword with the same letters.
enum class Kind { Word, String, Code };

struct Token {
  Kind kind;
  std::string text;  // words as written; strings and codes in host characters
  int line;
};

// Binary mode keeps the bytes unchanged, which matters because the same function loads raw
// payloads for the file item.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// The trailing slash is kept, so the result can be put straight before a file name: "src/main.r"
// gives "src/", and "main.r" gives an empty string, meaning the current folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Handles one source file. Tokenize fills tokens_ completely before parsing starts, and from then
// on only at_ moves, so references to tokens held by Entry and Item stay valid. Errors are added
// to the shared Compilation and false is returned; nothing is thrown.
class Reader {
 public:
  Reader(const std::string& path, Compilation* out) : path_(path), out_(out) {}

  void Run() {
    std::string text;
    if (!ReadFile(path_, &text)) {
      out_->errors.push_back(path_ + ": cannot be read");
      return;
    }
    // Recorded before any includes, so the source comes ahead of the files it pulls in when the
    // inputs are listed.
    out_->inputs.push_back(path_);
    // If any text was malformed, no entry is parsed: the missing token would cause misleading
    // follow-up errors. Tokenize has by then reported the bad text on each affected line.
    if (!Tokenize(text)) return;
    while (at_ < tokens_.size()) {
      // Entry returns false when it stopped somewhere inside an entry. Skipping past the next
      // 'end' lets the following entry still be checked.
      if (!Entry()) SkipPastEnd();
    }
  }

 private:
  void Error(int line, const std::string& message) {
    out_->errors.push_back(path_ + ":" + std::to_string(line) + ": " + message);
  }

  // Quoted text between `quote`s, escapes resolved, UTF-8 turned into host characters.
  bool Quoted(const std::string& text, size_t& i, char quote, int& line, std::string* value) {
    int start = line;
    std::string utf8;
    std::string host;
    // Converts the plain text gathered so far and appends it to the result. It runs before each \x
    // byte and at the closing quote, so converted text and raw bytes keep their order.
    auto flush = [&]() {
      std::string converted;
      size_t bad = 0;
      if (!Utf8ToHost(utf8, &converted, &bad)) {
        Error(line, "a character the host's character set does not have (or not UTF-8)");
        return false;
      }
      host += converted;
      utf8.clear();
      return true;
    };
    // Starts on the character after the opening quote. On success i is left just past the closing
    // one; on failure it stays within the text and Tokenize skips the rest of that line.
    for (++i; i < text.size(); ++i) {
      char c = text[i];
      if (c == quote) {
        ++i;
        if (!flush()) return false;
        *value = host;
        return true;
      }
      if (c == '\n') {
        Error(start, "text not closed on its line");
        return false;
      }
      if (c != '\\') {
        utf8 += c;
        continue;
      }
      if (++i >= text.size()) break;
      char e = text[i];
      switch (e) {
        case 'n': utf8 += '\n'; break;
        case 'r': utf8 += '\r'; break;
        case 't': utf8 += '\t'; break;
        case '0': utf8 += '\0'; break;
        case '\\': utf8 += '\\'; break;
        case '"': utf8 += '"'; break;
        case '\'': utf8 += '\''; break;
        case 'x': {
          if (i + 2 >= text.size() || !isxdigit(uint8_t(text[i + 1])) ||
              !isxdigit(uint8_t(text[i + 2]))) {
            Error(line, "\\x needs two hex digits");
            return false;
          }
          // A \x byte is already a host character and must bypass the UTF-8 conversion. For
          // "a\xAAb", "a" is converted first, then 0xAA is added as it is, then "b" is gathered
          // anew.
          if (!flush()) return false;
          host += char(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
          // Skips the two digits; the loop's own step then moves past the second one.
          i += 2;
          break;
        }
        default:
          Error(line, std::string("unknown escape \\") + e);
          return false;
      }
    }
    Error(start, "text not closed on its line");
    return false;
  }

  // Splits the whole text and continues after a bad quoted text, so several such faults show up in
  // one run. Commas count as blanks, so "1, 2" and "1 2" give the same tokens.
  bool Tokenize(const std::string& text) {
    int line = 1;
    bool ok = true;
    for (size_t i = 0; i < text.size();) {
      char c = text[i];
      if (c == '\n') {
        ++line;
        ++i;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
        ++i;
      } else if (c == '#') {
        while (i < text.size() && text[i] != '\n') ++i;
      } else if (c == '"' || c == '\'') {
        std::string value;
        if (!Quoted(text, i, c, line, &value)) {
          // The rest of the line is dropped because its quotes can no longer be paired reliably.
          // The newline itself is left for the main loop, which has to count it.
          ok = false;
          while (i < text.size() && text[i] != '\n') ++i;
          continue;
        }
        tokens_.push_back({c == '"' ? Kind::String : Kind::Code, value, line});
      } else {
        size_t start = i;
        while (i < text.size() && !strchr(" \t\r\n,#\"'", text[i])) ++i;
        // A word also ends at a quote, a comma or #, so 1"x" gives a word and a string with no
        // blank between them.
        tokens_.push_back({Kind::Word, text.substr(start, i - start), line});
      }
    }
    return ok;
  }

  bool More() const { return at_ < tokens_.size(); }
  const Token& Peek() const { return tokens_[at_]; }
  // Gives a line for errors at the end of the input, where there is no current token to point at.
  int LastLine() const { return tokens_.empty() ? 1 : tokens_.back().line; }
  bool PeekWord(const char* w) const {
    return More() && Peek().kind == Kind::Word && Peek().text == w;
  }

  // The point where parsing resumes after a broken entry. Without a further 'end' it uses up all
  // remaining tokens, which ends the loop in Run.
  void SkipPastEnd() {
    while (More() && !PeekWord("end")) ++at_;
    if (More()) ++at_;
  }

  // A number token; false (and a message) when it is not one within [low, high].
  bool Number(const Token& t, int64_t low, int64_t high, int64_t* value) {
    // Four-char codes are accepted only where the range reaches 32 bits: le32, be32 and the type
    // in a map. With le16, 'TEXT' falls through to "a number was expected".
    if (t.kind == Kind::Code && high >= 0xFFFFFFFFLL) {
      if (t.text.size() != 4) {
        Error(t.line, "a four-char code needs four characters");
        return false;
      }
      *value = 0;
      // The first character ends up in the most significant byte, so 'TEXT' becomes 0x54455854.
      for (char c : t.text) *value = (*value << 8) | uint8_t(c);
      return true;
    }
    if (t.kind != Kind::Word) {
      Error(t.line, "a number was expected");
      return false;
    }
    errno = 0;
    char* end = nullptr;
    const char* s = t.text.c_str();
    bool negative = *s == '-';
    const char* digits = negative ? s + 1 : s;
    // The base is chosen here rather than by strtoll, whose automatic mode would read a leading
    // zero as octal. So 010 is ten, 0x10 is sixteen, and -0x10 is minus sixteen.
    int base = (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) ? 16 : 10;
    long long v;
    if (negative) {
      v = std::strtoll(s, &end, base);
    } else {
      v = (long long)std::strtoull(s, &end, base);
    }
    // *end is non-zero when characters are left over, as with the x in 012x. errno was cleared
    // above because the conversion sets it on overflow but does not reset it on success.
    if (t.text.empty() || *end || errno == ERANGE || (negative && t.text.size() < 2)) {
      Error(t.line, "'" + t.text + "' is not a number");
      return false;
    }
    if (v < low || v > high) {
      Error(t.line, t.text + " is out of range (" + std::to_string(low) + " to " +
                        std::to_string(high) + ")");
      return false;
    }
    *value = v;
    return true;
  }

  // These bits go unchanged into CompiledResource::attributes and from there to
  // SetResourceAttributes, so they must match the kRes constants used for the listing.
  static bool IsAttribute(const std::string& w, uint8_t* bit) {
    static const struct {
      const char* name;
      uint8_t bit;
    } names[] = {{"sysheap", 64}, {"purgeable", 32}, {"locked", 16}, {"protected", 8},
                 {"preload", 4}};
    for (const auto& n : names) {
      if (w == n.name) {
        *bit = n.bit;
        return true;
      }
    }
    return false;
  }

  // Appends the low bytes of v in the chosen order: 0x1234 in two bytes is 34 12 when little and
  // 12 34 otherwise. A negative number arrives in two's complement, so -2 as le16 gives FE FF.
  static void Put(std::string& out, uint64_t v, int bytes, bool little) {
    for (int i = 0; i < bytes; ++i) {
      int shift = little ? 8 * i : 8 * (bytes - 1 - i);
      out += char((v >> shift) & 0xFF);
    }
  }

  // Values of an item: the tokens up to the next word that is not a number.
  std::vector<Token> Values() {
    // Takes everything up to the next item name or 'end' before any value is checked. When an item
    // fails, at_ is therefore already at the next item and Entry can go on from there.
    std::vector<Token> values;
    while (More() && !(Peek().kind == Kind::Word && IsItem(Peek().text))) {
      values.push_back(tokens_[at_++]);
    }
    return values;
  }

  // Every item handled in Item must be listed here too, or Entry rejects it and Values takes it
  // for a value. 'end' is in the set so that values stop before it, though Entry handles it
  // itself.
  static bool IsItem(const std::string& w) {
    static const std::set<std::string> items = {"pstring", "cstring", "text",  "strings", "byte",
                                                "le16",    "be16",    "le32",  "be32",    "hex",
                                                "file",    "textfile", "map",  "fixed",   "end"};
    return items.count(w) > 0;
  }

  // Checks all values before Item appends the first, and an empty list is an error, so "text end"
  // is rejected.
  bool Strings(const std::vector<Token>& values, int line, const std::string& item) {
    if (values.empty()) {
      Error(line, item + " needs at least one text");
      return false;
    }
    for (const auto& v : values) {
      if (v.kind != Kind::String) {
        Error(v.line, item + " takes texts in double quotes");
        return false;
      }
    }
    return true;
  }

  bool Include(const Token& t, bool asText, std::string* bytes) {
    std::string path = t.text;
    // Relative names are resolved from the source's folder, not the working folder:
    // "data/blob.bin" named in "src/main.r" is read from "src/data/blob.bin".
    if (path.empty() || path[0] != '/') path = FolderOf(path_) + path;
    std::string raw;
    if (!ReadFile(path, &raw)) {
      Error(t.line, "cannot read " + path);
      return false;
    }
    // Recorded as soon as the file is read, so included files appear in the depfile beside the
    // sources.
    out_->inputs.push_back(path);
    if (!asText) {
      *bytes += raw;
      return true;
    }
    std::string host;
    size_t bad = 0;
    if (!Utf8ToHost(raw, &host, &bad)) {
      Error(t.line, path + ": a character the host's character set does not have (or not UTF-8)"
                    " at byte " + std::to_string(bad));
      return false;
    }
    *bytes += host;
    return true;
  }

  // Appends the item's bytes to the resource, so several items in one entry form a single payload
  // in source order. After a failure the payload may be incomplete; Entry then discards the
  // resource.
  bool Item(const Token& item, CompiledResource* r) {
    const std::string& w = item.text;
    std::vector<Token> values = Values();
    std::string& out = r->bytes;
    if (w == "pstring" || w == "cstring" || w == "text" || w == "strings") {
      if (!Strings(values, item.line, w)) return false;
      if (w == "strings") {
        // The limit keeps the count positive when its two bytes are read as a signed number.
        if (values.size() > 0x7FFF) {
          Error(item.line, "too many strings");
          return false;
        }
        Put(out, values.size(), 2, true);
      }
      for (const auto& v : values) {
        // The length goes into a single byte, so 256 characters would be stored as 0. The size is
        // counted in host characters, after the conversion from UTF-8.
        if ((w == "pstring" || w == "strings") && v.text.size() > 255) {
          Error(v.line, "a Pascal string holds at most 255 characters");
          return false;
        }
        if (w == "pstring" || w == "strings") out += char(v.text.size());
        out += v.text;
        if (w == "cstring") out += '\0';
      }
      return true;
    }
    if (w == "byte" || w == "le16" || w == "be16" || w == "le32" || w == "be32") {
      // The third letter tells the widths apart: '1' in le16 and be16 means two bytes, '3' in le32
      // and be32 means four.
      int bytes = w == "byte" ? 1 : (w[2] == '1' ? 2 : 4);
      bool little = w[0] == 'l';
      // The range covers both signed and unsigned readings of the width: -128 to 255 for byte,
      // -32768 to 65535 for two bytes. Thus -1 and 255 store the same byte.
      int64_t low = -(int64_t(1) << (8 * bytes - 1)), high = (int64_t(1) << (8 * bytes)) - 1;
      if (values.empty()) {
        Error(item.line, w + " needs at least one number");
        return false;
      }
      for (const auto& v : values) {
        int64_t n = 0;
        if (!Number(v, low, high, &n)) return false;
        Put(out, uint64_t(n), bytes, little);
      }
      return true;
    }
    if (w == "hex") {
      std::string digits;
      for (const auto& v : values) {
        if (v.kind != Kind::Word) {
          Error(v.line, "hex takes hex digits");
          return false;
        }
        for (char c : v.text) {
          if (!isxdigit(uint8_t(c))) {
            Error(v.line, "'" + v.text + "' is not hex");
            return false;
          }
          digits += c;
        }
      }
      // Digits are joined across tokens before this check, so "a bc d" is valid and gives AB CD;
      // only the total has to be even.
      if (digits.size() % 2) {
        Error(item.line, "hex needs an even number of digits");
        return false;
      }
      for (size_t i = 0; i < digits.size(); i += 2) {
        out += char(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
      }
      return true;
    }
    if (w == "file" || w == "textfile") {
      if (values.size() != 1 || values[0].kind != Kind::String) {
        Error(item.line, w + " takes one file name in double quotes");
        return false;
      }
      return Include(values[0], w == "textfile", &out);
    }
    if (w == "fixed") {
      // Texts in fields of a stated width, zero-filled: the records of tables such as 'ExtW'.
      if (values.empty() || values.size() % 2) {
        Error(item.line, "fixed takes pairs: width \"text\"");
        return false;
      }
      for (size_t i = 0; i < values.size(); i += 2) {
        int64_t width = 0;
        if (!Number(values[i], 1, 0x10000, &width)) return false;
        if (values[i + 1].kind != Kind::String) {
          Error(values[i + 1].line, "fixed takes a text in double quotes after its width");
          return false;
        }
        const std::string& text = values[i + 1].text;
        // A text exactly as long as its field is accepted and then has no zero after it: 3 "txt"
        // fills all three bytes.
        if (int64_t(text.size()) > width) {
          Error(values[i + 1].line, "the text is longer than its field of " +
                                        std::to_string(width) + " bytes");
          return false;
        }
        out += text;
        out.append(size_t(width) - text.size(), '\0');
      }
      return true;
    }
    if (w == "map") {
      // 'XRMP': a native count, then (type, local number, installed number) entries.
      if (values.empty() || values.size() % 3) {
        Error(item.line, "map takes entries of three: 'TYPE' local installed");
        return false;
      }
      if (values.size() / 3 > 0x7FFF) {
        Error(item.line, "too many map entries");
        return false;
      }
      // The count is of entries, not values. Each entry takes 4 + 2 + 2 bytes, so two entries make
      // a payload of 2 + 16 = 18 bytes.
      Put(out, values.size() / 3, 2, true);
      for (size_t i = 0; i < values.size(); i += 3) {
        int64_t type = 0, local = 0, installed = 0;
        if (values[i].kind != Kind::Code) {
          Error(values[i].line, "a map entry starts with its type in single quotes");
          return false;
        }
        if (!Number(values[i], 0, 0xFFFFFFFFLL, &type) ||
            !Number(values[i + 1], -32768, 32767, &local) ||
            !Number(values[i + 2], -32768, 32767, &installed)) {
          return false;
        }
        Put(out, uint64_t(type), 4, true);
        Put(out, uint64_t(local), 2, true);
        Put(out, uint64_t(installed), 2, true);
      }
      return true;
    }
    Error(item.line, "unknown item '" + w + "'");
    return false;
  }

  // Parses type, id, optional name, attributes and then items up to 'end', in that fixed order.
  // False means at_ may still be inside the entry and the caller has to skip; true means 'end' has
  // been consumed, even if some items failed.
  bool Entry() {
    const Token& head = tokens_[at_++];
    if (head.kind != Kind::Word || head.text != "resource") {
      Error(head.line, "'resource' expected");
      return false;
    }
    CompiledResource r;
    r.file = path_;
    r.line = head.line;
    if (!More() || Peek().kind != Kind::Code || Peek().text.size() != 4) {
      Error(head.line, "a resource type of four characters in single quotes expected");
      return false;
    }
    // r.type starts at 0 and each character shifts the earlier ones up, so 'STR ' becomes
    // 0x53545220.
    for (char c : tokens_[at_++].text) r.type = (r.type << 8) | uint8_t(c);
    int64_t id = 0;
    // The token is consumed only after it proves valid. If 'end' stands where the id belongs, at_
    // still points at it and the skip stops there instead of running into the next entry.
    if (!More() || !Number(tokens_[at_], -32768, 32767, &id)) {
      if (!More()) Error(head.line, "a resource id expected");
      return false;
    }
    ++at_;
    r.id = int16_t(id);
    if (More() && Peek().kind == Kind::String) {
      const Token& name = tokens_[at_++];
      if (name.text.size() > 255) {
        Error(name.line, "a resource name holds at most 255 characters");
        return false;
      }
      // An empty name "" is treated the same as no name at all.
      r.hasName = !name.text.empty();
      r.name = name.text;
    }
    uint8_t bit = 0;
    // Attributes may come in any order and repeat, since the bits are combined with OR. The first
    // other token ends the list and must then be an item or 'end'.
    while (More() && Peek().kind == Kind::Word && IsAttribute(Peek().text, &bit)) {
      r.attributes |= bit;
      ++at_;
    }
    bool ok = true;
    while (true) {
      if (!More()) {
        Error(LastLine(), "'end' missing for the resource of line " + std::to_string(head.line));
        return false;
      }
      const Token& t = tokens_[at_];
      if (t.kind == Kind::Word && t.text == "end") {
        ++at_;
        break;
      }
      if (t.kind != Kind::Word || !IsItem(t.text)) {
        Error(t.line, t.kind == Kind::Word ? "unknown item '" + t.text + "'"
                                           : "an item name expected before this value");
        return false;
      }
      ++at_;
      // A failed item does not stop the entry: the remaining items are still checked, so their
      // errors are reported in the same run.
      if (!Item(t, &r)) ok = false;
    }
    if (ok) out_->resources.push_back(std::move(r));
    // True even when items failed, because at_ is already past 'end'. Returning false would make
    // Run skip the whole next entry.
    return true;
  }

  std::string path_;
  Compilation* out_;
  std::vector<Token> tokens_;
  size_t at_ = 0;
};

}  // namespace

void CompileSource(const std::string& path, Compilation* out) { Reader(path, out).Run(); }

std::string TypeText(uint32_t type) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto c = uint8_t(type >> shift);
    // The quote and the backslash are escaped too, because callers print the result between single
    // quotes: a type containing ' shows it as \x27.
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
      out += char(c);
    } else {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace rescomp
