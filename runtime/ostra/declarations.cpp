/*
 * Turns declaration text into command and area records, and writes a command back as text.
 * ParseDeclarations cuts the text into lines and strips comments, then reads the rest through a
 * LineReader, either as an area or with parseCommand, which calls parseParameter inside the
 * parentheses. These two helpers return an empty string on success and otherwise what they
 * expected, and ParseDeclarations puts the line number in front. A line that fails adds nothing to
 * the result, and parsing goes on with the next one.
 */
#include "runtime/ostra/declarations.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <strings.h>

#include "host/ostra.h"

namespace ostra {

namespace {

// Indexed by the Kind value, so the order must match the enum: KindName casts a Kind to an index,
// and KindFromName casts the index back.
const char* const kKindNames[] = {"integer", "longint", "real",    "boolean",  "string", "text",
                                  "date",    "time",    "picture", "variable", "array"};

// A cursor over one line. It holds a reference, so the string must outlive it. The take methods
// skip white space and then move on only if the token matches, so callers can try one token after
// another.
struct LineReader {
  const std::string& s;
  size_t i = 0;
  explicit LineReader(const std::string& line) : s(line) {}
  void skipSpace() {
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) i++;
  }
  bool atEnd() {
    skipSpace();
    return i >= s.size();
  }
  bool take(char c) {
    skipSpace();
    if (i < s.size() && s[i] == c) {
      i++;
      return true;
    }
    return false;
  }
  bool takeArrow() {
    skipSpace();
    // After skipSpace i is at most s.size(), where compare sees an empty rest and does not throw.
    if (s.compare(i, 2, "->") == 0) {
      i += 2;
      return true;
    }
    return false;
  }
  // The result may be empty or begin with a digit; isName turns down both where a name is needed.
  std::string word() {
    skipSpace();
    size_t start = i;
    while (i < s.size() && (isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) i++;
    return s.substr(start, i - start);
  }
  bool number(int32_t& out) {
    skipSpace();
    size_t start = i;
    if (i < s.size() && s[i] == '-') i++;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) i++;
    // With no digits, or a lone '-', the cursor goes back to where the number would start. A
    // number outside 32 bits fails too but leaves the cursor behind it; the callers give up the
    // line either way.
    if (i == start || (i == start + 1 && s[start] == '-')) {
      i = start;
      return false;
    }
    long v = strtol(s.substr(start, i - start).c_str(), nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
  }
};

bool isName(const std::string& w) {
  return !w.empty() && (isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_');
}

// "<kind>[&] <pname>"; answers "" or what was expected.
std::string parseParameter(LineReader& r, ParameterDecl& p) {
  std::string kind = r.word();
  if (kind.empty()) return "a parameter kind";
  if (!KindFromName(kind, p.kind)) return "a parameter kind, not '" + kind + "'";
  p.inOut = r.take('&');
  p.name = r.word();
  if (!isName(p.name)) return "a parameter name after '" + kind + "'";
  return "";
}

std::string parseCommand(LineReader& r, CommandDecl& c) {
  if (!r.number(c.selector)) return "a selector number";
  c.name = r.word();
  if (!isName(c.name)) return "a command name after the selector";
  // The parentheses may be missing altogether: "12 Beep" parses like "12 Beep()".
  if (r.take('(')) {
    if (!r.take(')')) {
      for (;;) {
        ParameterDecl p;
        bool optional = r.take('[');
        std::string e = parseParameter(r, p);
        if (!e.empty()) return e;
        if (optional && !r.take(']')) return "']' after optional parameter '" + p.name + "'";
        p.optional = optional;
        // p is not stored yet, so back() is the parameter before it: in "([real a]; real b)" the
        // check fails at b.
        if (!optional && !c.params.empty() && c.params.back().optional)
          return "only optional parameters after optional parameter '" + c.params.back().name +
                 "'";
        c.params.push_back(p);
        if (r.take(')')) break;
        if (!r.take(';')) return "';' or ')' after parameter '" + p.name + "'";
      }
    }
  }
  if (r.takeArrow()) {
    std::string kind = r.word();
    if (!KindFromName(kind, c.result) || c.result == Kind::Variable || c.result == Kind::Array)
      return "a result kind after '->'";
    c.hasResult = true;
  }
  if (!r.atEnd()) return "the end of the line after the declaration of " + c.name;
  return "";
}

}  // namespace

const char* KindName(Kind k) { return kKindNames[int(k)]; }

// The match is exact, so only lower-case kinds are found; on failure out keeps its value.
bool KindFromName(const std::string& name, Kind& out) {
  for (int i = 0; i < int(sizeof kKindNames / sizeof kKindNames[0]); i++)
    if (name == kKindNames[i]) {
      out = Kind(i);
      return true;
    }
  return false;
}

uint8_t TypeOfKind(Kind k) {
  switch (k) {
    case Kind::Integer: return kTypeInteger;
    case Kind::Longint: return kTypeLongint;
    case Kind::Real: return kTypeReal;
    case Kind::Boolean: return kTypeBoolean;
    case Kind::String: return kTypeString;
    case Kind::Text: return kTypeText;
    case Kind::Date: return kTypeDate;
    case Kind::Time: return kTypeTime;
    case Kind::Picture: return kTypePicture;
    default: return 0;
  }
}

bool ParseDeclarations(const std::string& text, Declarations& out,
                       std::vector<std::string>& errors) {
  // The caller's list may already hold entries, so success means that this call added none.
  size_t before = errors.size();
  std::set<std::string> names;
  size_t pos = 0;
  int lineNo = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // After the last line pos lies past the end, which stops the loop. A text that ends in a
    // newline gives one more, empty line, which is skipped below.
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    lineNo++;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    LineReader r(line);
    if (r.atEnd()) continue;
    std::string e;
    size_t save = r.i;
    if (r.word() == "area") {
      AreaDecl a;
      a.line = lineNo;
      if (!r.number(a.selector)) e = "a selector number after 'area'";
      else if (!isName(a.name = r.word())) e = "an area name after the selector";
      else if (!r.atEnd()) e = "the end of the line after the area " + a.name;
      if (e.empty()) out.areas.push_back(a);
    } else {
      // word() has eaten the selector, such as the "12" of "12 Beep", so parseCommand must start
      // from the saved place.
      r.i = save;
      CommandDecl c;
      c.line = lineNo;
      e = parseCommand(r, c);
      if (e.empty()) {
        // Names are compared in lower case: after Beep, BEEP is an error and the first one stays.
        // The key is stored only once the line has parsed, so a broken line does not reserve its
        // name.
        std::string key = c.name;
        for (char& ch : key) ch = char(tolower(static_cast<unsigned char>(ch)));
        if (!names.insert(key).second) e = "a new name; '" + c.name + "' is declared twice";
        else out.commands.push_back(c);
      }
    }
    if (!e.empty()) errors.push_back("line " + std::to_string(lineNo) + ": expected " + e);
  }
  return errors.size() == before;
}

// Writes a form that parseCommand can read again, with parentheses even when there are no
// parameters.
std::string DescribeCommand(const CommandDecl& c) {
  std::string s = std::to_string(c.selector) + " " + c.name + "(";
  for (size_t i = 0; i < c.params.size(); i++) {
    const ParameterDecl& p = c.params[i];
    if (i) s += "; ";
    if (p.optional) s += "[";
    s += KindName(p.kind);
    if (p.inOut) s += "&";
    s += " " + p.name;
    if (p.optional) s += "]";
  }
  s += ")";
  if (c.hasResult) s += std::string(" -> ") + KindName(c.result);
  return s;
}

}  // namespace ostra
