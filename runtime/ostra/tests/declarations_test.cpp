// Command declarations: the text form plug-ins ship.
#include <gtest/gtest.h>

#include "runtime/ostra/declarations.h"

namespace {

using namespace ostra;

// DescribeCommand writes a declaration back in one fixed form, so comparing its text checks the
// selector, kinds, marks and result at once: the trailing comment is gone and a bare Stop gains
// its parentheses.
TEST(Declarations, ParsesCommandsParametersAndAreas) {
  Declarations d;
  std::vector<std::string> errors;
  ASSERT_TRUE(ParseDeclarations(
      "# comment line\n"
      "1 Version() -> string\n"
      "\n"
      "12 Fill(array a; longint& n; [text label]) # trailing comment\n"
      "3 Stop\n"
      "area 30 Box\n",
      d, errors));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(d.commands.size(), 3u);
  EXPECT_EQ(DescribeCommand(d.commands[0]), "1 Version() -> string");
  EXPECT_EQ(DescribeCommand(d.commands[1]), "12 Fill(array a; longint& n; [text label])");
  EXPECT_TRUE(d.commands[1].params[1].inOut);
  EXPECT_TRUE(d.commands[1].params[2].optional);
  EXPECT_FALSE(d.commands[1].hasResult);
  EXPECT_EQ(d.commands[1].line, 4);
  EXPECT_EQ(DescribeCommand(d.commands[2]), "3 Stop()");
  ASSERT_EQ(d.areas.size(), 1u);
  EXPECT_EQ(d.areas[0].selector, 30);
  EXPECT_EQ(d.areas[0].name, "Box");
}

// Each case must give exactly one error, so the parser has to stop at the first fault of a line
// and not report what follows from it. The last case has two lines: names are compared without
// regard to case, so a clashes with A, and the later line is the one blamed.
TEST(Declarations, BadLinesAreReportedAndLeftOut) {
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"Version() -> string", "line 1: expected a selector number"},
      {"1 (longint a)", "line 1: expected a command name after the selector"},
      {"1 A(number a)", "line 1: expected a parameter kind, not 'number'"},
      {"1 A(longint)", "line 1: expected a parameter name after 'longint'"},
      {"1 A(longint a longint b)", "line 1: expected ';' or ')' after parameter 'a'"},
      {"1 A([longint a)", "line 1: expected ']' after optional parameter 'a'"},
      {"1 A([longint a]; text b)", "line 1: expected only optional parameters after optional parameter 'a'"},
      {"1 A() -> array", "line 1: expected a result kind after '->'"},
      {"1 A() -> longint extra", "line 1: expected the end of the line after the declaration of A"},
      {"area Box", "line 1: expected a selector number after 'area'"},
      {"1 A()\n2 a()", "line 2: expected a new name; 'a' is declared twice"},
  };
  for (const Case& c : cases) {
    Declarations d;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParseDeclarations(c.line, d, errors)) << c.line;
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0], c.error);
  }
}

}  // namespace
