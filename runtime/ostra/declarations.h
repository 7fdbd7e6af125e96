// Command declarations of a plug-in: which selectors host code may call by name, with what
// parameters and result. The text form, one command a line ('#' starts a comment):
//
//   <selector> <Name>(<kind> <pname>; <kind>& <pname>; [<kind> <pname>]) -> <kind>
//   area <selector> <Name>
//
// The parser takes the text alone, so the declarations can come from a file or a resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostra {

enum class Kind {
  Integer, Longint, Real, Boolean, String, Text, Date, Time, Picture, Variable, Array
};

const char* KindName(Kind k);
bool KindFromName(const std::string& name, Kind& out);
uint8_t TypeOfKind(Kind k);  // the ValueType of a variable of this kind (Variable, Array: 0)

struct ParameterDecl {
  Kind kind = Kind::Longint;
  bool inOut = false;     // '&': the plug-in gets the variable's own storage
  bool optional = false;  // '[ ]': may be left out at the end of a call
  std::string name;
};

struct CommandDecl {
  int32_t selector = 0;
  std::string name;
  std::vector<ParameterDecl> params;
  bool hasResult = false;
  Kind result = Kind::Longint;
  int line = 0;
};

struct AreaDecl {
  int32_t selector = 0;
  std::string name;
  int line = 0;
};

struct Declarations {
  std::vector<CommandDecl> commands;
  std::vector<AreaDecl> areas;
};

// Parses the declarations; a line that does not parse is left out and described in `errors`
// as "line N: what was expected". Answers true when every line parsed.
bool ParseDeclarations(const std::string& text, Declarations& out,
                       std::vector<std::string>& errors);

// One command as `--commands` lists it: "12 Name(longint a; text& b; [real c]) -> text".
std::string DescribeCommand(const CommandDecl& c);

}  // namespace ostra
