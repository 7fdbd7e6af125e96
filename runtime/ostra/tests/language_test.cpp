// Host code: what it computes, and how it says what is wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;
// Hosts here load one known plug-in, whatever else the folder holds.

TEST(Language, Expressions) {
  TestHost host({"TestProbe"});
  // A failed expression is compared like any other, because Eval returns its message in the same
  // string as a value, after "error: ". Run, used in the later tests, returns the message without
  // that prefix and an empty string on success.
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"7 % 3", "1"},
      {"-2147483647 - 1", "-2147483648"},
      {"2147483647 + 1", "2147483648"},  // leaves the longint range as a real
      {"0.1 + 0.2 = 0.3", "False"},
      {"1.5 * 2", "3"},
      {"\"a\" & \"b\" & 3", "ab3"},
      {"\"n = \" & 1 + 1", "n = 2"},
      {"3 < 4 and not (2 > 5)", "True"},
      {"1 = 2 or 2 = 2", "True"},
      {"\"abc\" < \"abd\"", "True"},
      {"\"é\" & \"ö\"", "éö"},
      {"date(28; 2; 2024) + 1", "02/29/2024"},
      {"date(1; 3; 2024) - date(1; 3; 2023)", "366"},
      {"time(1; 2; 3) + 60", "01:03:03"},
      {"format(1234.5; \"#,##0.00\")", "1,234.50"},
      {"format(time(13; 5; 0); 3)", "1:05 PM"},
      {"process()", "1"},
      {".5 + 12.", "12.5"},
      {"--2", "2"},
      {"-.25", "-0.25"},
      // Lone numbers, as plug-ins hand number texts to the host to read.
      {"007", "7"},
      {"-2147483648", "-2147483648"},
      {"2147483648", "2147483648"},
      {"-0.5", "-0.5"},
      {"12.", "12"},
      {"-", "error: test:1: expected a value before the end of the line"},
      {".", "error: test:1: expected a value, not '.'"},
      {"1234567890123456789", "error: test:1: the number 1234567890123456789 is too long"},
  };
  // The cases share one host, so each has to stand by itself. process() gives 1 because no case
  // here switches the process first.
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;
}

// Sum and Fact are called above their definitions, so methods have to be known before the first
// statement runs. Fact also calls itself, so each call needs its own n: the multiplication by n
// comes after the inner call has returned.
TEST(Language, ControlFlowAndMethods) {
  TestHost host({"TestProbe"});
  std::string code = R"(// methods may come after their first use
total := Sum(4)
if total > 5
  print("big " & total)
else if total > 2
  print("middle")
else
  print("small")
end
print(Fact(10))
method Sum(n)
  $s := 0
  $i := 1
  while $i <= n
    $s := $s + $i
    $i := $i + 1
  end
  return $s
end
method Fact(n)
  if n <= 1
    return 1
  end
  return n * Fact(n - 1)
end
)";
  ASSERT_EQ(host.Run(code), "");
  // Sum(4) adds 1 + 2 + 3 + 4 = 10, which is over 5, so the first branch prints and the 'else if'
  // that would also hold is passed over.
  EXPECT_EQ(host.Output(), "big 10\n3628800\n");
  EXPECT_FALSE(host.Exists("$s"));  // locals stay in their call
}

TEST(Language, TheHostsOwnMethodsGiveWayToTheScripts) {
  TestHost host({"TestProbe"});
  // Always there, doing nothing, for plug-ins that run them.
  EXPECT_EQ(host.Run("Compiler_GRQ\nNoteTableChange(1)"), "");
  // An empty error alone would not show that the built-in methods do nothing; the empty output
  // shows that they print nothing either.
  EXPECT_EQ(host.Output(), "");
  // A script's own method of the name takes their place.
  EXPECT_EQ(host.Run("method Compiler_GRQ\n  print(\"declared\")\nend\n"
                     "method NoteTableChange(t)\n  print(\"changed \" & t)\nend\n"
                     "Compiler_GRQ\nNoteTableChange(\"People\")"),
            "");
  EXPECT_EQ(host.Output(), "declared\nchanged People\n");
}

// The array starts with no elements and is resized inside the method, so the caller sees four
// squares only if the method works on the caller's array and not on a copy. Swap needs the same of
// plain variables: x and y go in as 3 and 8 and are printed as 8 and 3.
TEST(Language, MethodFillsAnArrayAndCallsAPluginInPlace) {
  TestHost host({"TestProbe"});
  std::string code = R"(method FillSquares(a; n)
  resize(a; n)
  var i: longint
  i := 1
  while i <= n
    a[i] := i * i
    i := i + 1
  end
end
array squares: longint[0]
FillSquares(squares; 4)
x := 3
y := 8
TestProbe.Swap(x; y)
print(size(squares) & " " & squares[4] & " " & x & " " & y)
)";
  ASSERT_EQ(host.Run(code), "");
  EXPECT_EQ(host.Output(), "4 16 8 3\n");
  EXPECT_EQ(host.GetLongintArray("squares"), (std::vector<int32_t>{1, 4, 9, 16}));
}

TEST(Language, DeclarationsAndArraysOfEveryKind) {
  TestHost host({"TestProbe"});
  SetMoveBlocksOnResize(true);  // a pointer kept across a resize shows up
  // Each variable is declared before it is assigned, so the values must fit themselves to the
  // declared types. Two arrays are resized after they were declared, one of them with rows, to
  // show that old elements stay and new ones are usable.
  std::string code = R"(var n: longint
var r: real
var k: integer
var s: string(5)
var b: boolean
var d: date
var t: time
var txt: text
n := 2.6
k := 7
r := 1
d := date(1; 1; 2000)
array ai: integer[2]
array al: longint[2]
array ar: real[2]
array ab: boolean[9]
array at: text[2]
array as: string(3)[2]
array ad: date[2]
array ap: picture[1]
array m: longint[2, 3]
ai[1] := -5
al[2] := 100000
ar[1] := 0.25
ab[9] := true
at[2] := "two"
as[1] := "abc"
ad[2] := date(2; 2; 2002)
m[2][3] := 23
array gs: string(3)[1, 2]
resize(gs; 2)
gs[2][2] := "xyz"
resize(at; 3)
at[3] := "three"
)";
  ASSERT_EQ(host.Run(code), "");
  // Assigning 2.6 to a longint rounds to 3; cutting off the fraction would give 2.
  EXPECT_EQ(host.GetLongint("n"), 3);
  // The whole number 1 was assigned to r, yet the declared type stays.
  EXPECT_EQ(host.TypeOf("r"), kTypeReal);
  EXPECT_EQ(host.TypeOf("k"), kTypeInteger);
  EXPECT_EQ(host.TypeOf("s"), kTypeString);
  EXPECT_EQ(host.TypeOf("t"), kTypeTime);
  EXPECT_EQ(host.GetIntegerArray("ai"), (std::vector<int16_t>{-5, 0}));
  EXPECT_EQ(host.GetLongintArray("al"), (std::vector<int32_t>{0, 100000}));
  EXPECT_EQ(host.GetRealArray("ar"), (std::vector<double>{0.25, 0}));
  // Script elements count from 1 and these host vectors from 0, so element 9 is bits[8]. In the
  // same way the second date is found at index 1 below.
  std::vector<bool> bits(9, false);
  bits[8] = true;
  EXPECT_EQ(host.GetBooleanArray("ab"), bits);
  // The resize from 2 to 3 elements kept "two", and element 1, which was not assigned, reads back
  // as an empty text.
  EXPECT_EQ(host.GetTextArray("at"), (std::vector<std::string>{"", "two", "three"}));
  EXPECT_EQ(host.GetTextArray("as"), (std::vector<std::string>{"abc", ""}));
  EXPECT_EQ(host.GetDateArray("ad")[1].year, 2002);
  EXPECT_EQ(host.Eval("m[2][3]"), "23");
  EXPECT_EQ(host.Eval("size(m[1])"), "3");
  EXPECT_EQ(host.Eval("gs[2][2]"), "xyz");  // rows added later keep the declared width
  EXPECT_EQ(host.Run("gs[1][1] := \"long\""), "test:1: this string array holds at most 3 characters");
  // Element layouts the plug-ins read: a Boolean array of 9 holds 3 bytes, element 9 is bit
  // value 2 of byte 1; a string array of width 4 starts with its width.
  HostArray* ab = host.Array("ab");
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(GetRelocatableBlockSize(ab->data), 3);
  // Element 9 is in byte 9 / 8 = 1, at bit 9 % 8 = 1 counted from the lowest, which has the value
  // 2.
  EXPECT_EQ(static_cast<uint8_t*>(BlockData(ab->data))[1], 2);
  HostArray* as = host.Array("as");
  // Blocks have room for element 0 as well, so two declared strings take three slots. Each slot is
  // 4 bytes for a string(3), and the 2 bytes in front hold that width: 4 * 3 + 2 = 14.
  EXPECT_EQ(GetRelocatableBlockSize(as->data), 4 * 3 + 2);
  EXPECT_EQ(*static_cast<int16_t*>(BlockData(as->data)), 4);
  EXPECT_EQ(GetRelocatableBlockSize(host.Array("ar")->data), 8 * 3);
  // This array was resized to 3, so with element 0 it has four slots of 6 bytes; the picture array
  // below has one element and so two slots of 4.
  EXPECT_EQ(GetRelocatableBlockSize(host.Array("at")->data), 6 * 4);
  EXPECT_EQ(GetRelocatableBlockSize(host.Array("ap")->data), 4 * 2);
  // The outer block of a two-dimensional array has 12 bytes for each row, row 0 included, and its
  // size does not depend on the 3 columns.
  EXPECT_EQ(GetRelocatableBlockSize(host.Array("m")->data), 12 * 3);
  // An array takes a number as its current element.
  ASSERT_EQ(host.Run("at := 2"), "");
  EXPECT_EQ(host.Array("at")->current, 2);
  // The switch is set by a free function and not through this host, so it is put back for the
  // tests that run after this one.
  SetMoveBlocksOnResize(false);
}

TEST(Language, TestKitValuesReadBackInHostCode) {
  TestHost host({"TestProbe"});
  host.SetReal("r", 2.5);
  host.SetText("t", "Grüße");
  // The fields are day, month, year, as the formatted date below confirms.
  host.SetDate("d", DateValue{24, 9, 1958});
  host.SetBoolean("b", true);
  // Times are counted in seconds, so 3600 reads back as one hour.
  host.SetTime("tm", 3600);
  host.SetTextArray("names", {"Ann", "Bo"});
  host.SetStringArray("codes", {"ab", "cd"}, 8);
  host.SetPicture("p", "PICTDATA");
  EXPECT_EQ(host.Eval("r * 2"), "5");
  EXPECT_EQ(host.Eval("t & \"!\""), "Grüße!");
  // Each accented letter is one byte here, where UTF-8 would take two. The literal is split before
  // the 'e' because 'e' is a hex digit and would otherwise be read as part of the \xA7 escape.
  EXPECT_EQ(host.GetTextRaw("t"), "Gr\x9F\xA7" "e");  // Mac Roman in the host
  EXPECT_EQ(host.Eval("format(d; 6)"), "1958-09-24");
  EXPECT_EQ(host.Eval("b"), "True");
  EXPECT_EQ(host.Eval("tm"), "01:00:00");
  EXPECT_EQ(host.Eval("names[2] & codes[1]"), "Boab");
  // The picture goes through a plain assignment and through an array element, and its bytes must
  // come out unchanged both ways.
  ASSERT_EQ(host.Run("q := p\narray pics: picture[1]\npics[1] := p"), "");
  EXPECT_EQ(host.GetPicture("q"), "PICTDATA");
  EXPECT_EQ(host.GetPictureArray("pics"), (std::vector<std::string>{"PICTDATA"}));
}

TEST(Language, ErrorsGiveTheLineAndWhatWasExpected) {
  TestHost host({"TestProbe"});
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"x := 1\ny := (2 + \n", "test:2: expected a value before the end of the line"},
      {"x := 1\n\nif x = 1\nprint(x)\n", "test:5: expected 'end' for the 'if' of line 3"},
      {"end", "test:1: 'end' without 'if' or 'while'"},
      {"x := \"open", "test:1: expected '\"' to end the text"},
      {"x := 1 +* 2", "test:1: expected a value, not '*'"},
      {"x = 1", "test:1: expected ':=' or a call"},
      {"x := 1 2", "test:1: expected the end of the line"},
      {"print(undefinedThing)", "test:1: unknown variable undefinedThing"},
      {"Nothing(1)", "test:1: unknown method Nothing"},
      {"x := \"a\" + 1", "test:1: cannot use '+' on a text and a longint (texts join with '&')"},
      {"x := 1 / 0", "test:1: division by zero"},
      {"array a: longint[2]\na[3] := 1", "test:2: element 3 is out of range 0..2"},
      {"var n: longint\nn := \"text\"", "test:2: cannot use a text as a longint (assigning to n)"},
      {"var s: string(2)\ns := \"abc\"", "test:2: a string holds at most 2 characters (assigning to s)"},
      {"var k: integer\nk := 40000", "test:2: 40000 is out of range for a integer (assigning to k)"},
      {"if 1\nend", "test:1: expected a boolean condition after 'if'"},
      {"return 1", "test:1: 'return' outside a method"},
      {"method M()\nend\nmethod M()\nend", "test:3: method M is defined twice (line 1)"},
      {"x := date(30; 2; 2024)", "test:1: there is no date 30.2.2024"},
      {"x := 1 ~ 2", "test:1: unexpected character '~'"},
      {"array t: time[3]", "test:1: there are no time arrays; use a longint array"},
  };
  // The whole message is compared, so rewording an error in the runtime means changing its case
  // here.
  for (const Case& c : cases) EXPECT_EQ(host.Run(c.code), c.error) << c.code;
  // Deep nesting is refused, not followed down the stack.
  EXPECT_EQ(host.Run("x := " + std::string(100000, '(') + "1"),
            "test:1: expected fewer than 200 levels of nesting");
  EXPECT_EQ(host.Run("x := " + std::string(100000, '-') + "1"),
            "test:1: expected fewer than 200 levels of nesting");
  std::string ifs;
  for (int i = 0; i < 1000; i++) ifs += "if true\n";
  EXPECT_EQ(host.Run(ifs), "test:199: expected fewer than 200 levels of nesting");
}

TEST(Language, ScriptFilesAreUtf8AndErrorsNameTheFile) {
  TestHost host({"TestProbe"});
  std::string path = testing::TempDir() + "/language_test_script.ost";
  {
    // The inner block closes the stream, so the text is written out before RunFile opens the file.
    std::ofstream f(path);
    f << "◊greeting := \"Grüß dich\"\nprint(◊greeting)\nprint(nothing)\n";
  }
  std::string e = host.RunFile(path);
  EXPECT_EQ(host.Output(), "Grüß dich\n");
  EXPECT_EQ(e, path + ":3: unknown variable nothing");
  EXPECT_EQ(host.GetTextRaw("◊greeting"), "Gr\x9F\xA7 dich");
  // The checks above are EXPECTs, which carry on after a failure, so the file is removed in that
  // case too.
  std::remove(path.c_str());
}

// Names are looked up once per place in the code and remembered; what they find must still
// follow the current process, the frame's locals as they come and go, and the case of names.
TEST(Language, NamesFindTheirVariableWhereverTheCodeRuns) {
  TestHost host({"TestProbe"});
  // In the first loop the same 'who' is read in process 1 and then in process 2, and must give
  // "one" and "two", while the ◊ names are shared by both. In Hidden, x is the process variable on
  // the first pass and the new local on the second, hence "1,5,". Depth gives each call its own x,
  // and Outer must still find its own $v after Inner has set one of the same name.
  std::string code = R"(setprocess(1)
Who := "one"
setprocess(2)
WHO := "two"
◊seen := ""
◊p := 1
while ◊p <= 2
  setprocess(◊p)
  ◊seen := ◊seen & who & ";"
  ◊p := ◊p + 1
end
setprocess(1)
x := 1
method Hidden()
  $n := 0
  $out := ""
  while $n < 2
    $out := $out & x & ","
    if $n = 0
      var x: longint
      x := 5
    end
    $n := $n + 1
  end
  return $out
end
method Depth(x)
  if x > 0
    return x & "." & Depth(x - 1) & "." & x
  end
  return "|"
end
method Outer()
  $v := "outer"
  return Inner() & $v
end
method Inner()
  $v := "inner"
  return $v & "+"
end
print(◊seen)
print(Hidden() & " " & x)
print(Depth(3) & " " & x)
print(Outer())
)";
  ASSERT_EQ(host.Run(code), "");
  EXPECT_EQ(host.Output(), "one;two;\n1,5, 1\n3.2.1.|.1.2.3 1\ninner+outer\n");
  // The script ended in process 1, so the host is switched before the other variable called who is
  // read.
  host.SetProcess(2);
  EXPECT_EQ(host.GetText("who"), "two");
  // A frame of many locals (parameters, declared and '$' names) finds each of them.
  std::string many = "method Many(p1; p2; p3)\n";
  std::string sum = "p1 + p2 + p3";
  for (int i = 1; i <= 30; i++) {
    // Odd numbers become '$' locals and even ones declared locals. The sum reads them in the other
    // case, $L1 as $l1 and d2 as D2, so finding them must ignore case.
    std::string n = (i % 2 ? "$L" : "var d") + std::to_string(i);
    many += i % 2 ? n + " := " + std::to_string(i) + "\n"
                  : n + ": longint\nd" + std::to_string(i) + " := " + std::to_string(i) + "\n";
    sum += i % 2 ? " + $l" + std::to_string(i) : " + D" + std::to_string(i);
  }
  many += "  return " + sum + "\nend\nprint(Many(100; 200; 300))\n";
  host.ClearOutput();
  ASSERT_EQ(host.Run(many), "");
  // The parameters add up to 600 and the numbers 1 to 30 to 465, which makes 1065. A name that
  // found the wrong slot would change the sum.
  EXPECT_EQ(host.Output(), "1065\n");
  EXPECT_FALSE(host.Exists("d2"));
}

// Long flat chains of one operator are one node: evaluating and freeing them takes no stack
// per operator. Nesting that does go down the stack, through calls as well, is refused.
TEST(Language, LongChainsRunAndDeepNestingIsRefused) {
  TestHost host({"TestProbe"});
  // Builds n terms joined by n - 1 operators. With 30001 twos and '-', the result is 2 - 30000 * 2
  // = -59998, which holds only if the chain is worked from left to right.
  auto chain = [](const std::string& term, const std::string& op, int n) {
    std::string s = term;
    for (int i = 1; i < n; i++) s += " " + op + " " + term;
    return s;
  };
  struct Case {
    std::string expression;
    std::string expected;
  } cases[] = {
      {chain("1", "+", 30000), "30000"},
      {chain("2", "-", 30001), "-59998"},
      {chain("1", "*", 30000), "1"},
      {chain("\"a\"", "&", 30000), std::string(30000, 'a')},
      {chain("true", "and", 30000), "True"},
      {chain("false", "or", 30000), "False"},
      {"1 - 2 - 3 + 4 * 2 % 3", "-2"},  // left to right within a precedence
      {"\"x\" & 1 + 2 & 3 * 2", "x36"},
      {"false and (1 / 0 = 1) or true", "True"},  // 'and' skips what cannot matter
  };
  // The expression is cut to 40 characters so that a failure does not print a chain of 30000
  // terms.
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression.substr(0, 40);
  std::string deep = "M(n - 1)";
  // Each round wraps the call in one more addition and pair of brackets, so one call of M goes
  // about 20 levels down and adds 20 to the result. This stays far below the 200 levels allowed in
  // the source, so it is the depth of the running calls that is tested.
  for (int i = 0; i < 20; i++) deep = "1 + (" + deep + ")";
  std::string nested = "method M(n)\n  if n > 0\n    return " + deep + "\n  end\n  return 0\nend\n" +
                       "print(M(100))\nprint(M(190))\n";
  // M(100) gives 100 * 20 = 2000 and stays within the 3000 levels. M(190) would need at least 190
  // * 20 = 3800, so it is refused, at the 'return' line where the nesting happens.
  EXPECT_EQ(host.Run(nested), "test:3: expressions and calls nest too deeply (3000 levels)");
  EXPECT_EQ(host.Output(), "2000\n");
  // M is still defined from the run before. If the refused run had left its depth counted, even
  // these ten calls could be refused.
  EXPECT_EQ(host.Run("print(M(10))"), "");  // nothing is left over from the refusal
}

// Array sizes are computed without overflow; arrays past the biggest block are refused with
// the line, and a refused resize leaves the array as it was.
TEST(Language, ArraysThatDoNotFitAreRefused) {
  TestHost host({"TestProbe"});
  // The sizes include element 0. A real array of 536870913 takes 8 * 536870914 = 4294967312 bytes,
  // which in 32 bits would wrap round to 16 and seem to fit. With rows, each one costs its 12
  // bytes in the outer block plus its own elements: 65537 * (12 + 4 * 65537) = 17181179920.
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"array a: real[536870913]",
       "test:1: an array of 536870913 elements would take 4294967312 bytes; an array holds at most 1073741824"},
      {"array a: string(255)[4194304]",
       "test:1: an array of 4194304 elements would take 1073742082 bytes; an array holds at most 1073741824"},
      {"array a: longint[65536, 65536]",
       "test:1: an array of 65536 elements would take 17181179920 bytes; an array holds at most 1073741824"},
      {"array a: longint[2, 2147483647]",
       "test:1: an array of 2 elements would take 8589934592 bytes; an array holds at most 1073741824"},
      {"array a: real[3]\nresize(a; 2147483647)",
       "test:2: an array of 2147483647 elements would take 17179869184 bytes; an array holds at most 1073741824"},
      {"array a: text[3]\nresize(a; 2147483647)",
       "test:2: an array of 2147483647 elements would take 12884901888 bytes; an array holds at most 1073741824"},
      {"array a: longint[2, 16384]\nresize(a; 65536)",
       "test:2: an array of 65536 elements would take 4296081424 bytes; an array holds at most 1073741824"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Run(c.code), c.error) << c.code;
  // The array a comes from the last case, whose declaration worked and whose resize was refused;
  // both of its dimensions must be as declared.
  EXPECT_EQ(host.Eval("size(a) & \" \" & size(a[2])"), "2 16384");
  ASSERT_EQ(host.Run("array b: real[3]\nb[3] := 1.5\nresize(b; 2147483647)"),
            "test:3: an array of 2147483647 elements would take 17179869184 bytes; an array holds at most 1073741824");
  // The last element is checked as well as the size, since a resize that failed halfway could keep
  // the count and lose the contents.
  EXPECT_EQ(host.Eval("size(b) & \" \" & b[3]"), "3 1.5");
}

// Longint arithmetic and comparisons are worked out in place; at the edges (leaving the range,
// dividing by zero, declared types, integers, reals) they keep the general rules.
TEST(Language, LongintArithmeticKeepsTheRulesAtItsEdges) {
  TestHost host({"TestProbe"});
  // An undeclared n may turn into a real when a result leaves the longint range, while the
  // declared k must report the same result as an error. The countdown with an integer s adds 2, 1
  // and 0 to c, hence "3 0".
  struct Case {
    const char* code;
    const char* printed;  // or the error
  } cases[] = {
      {"n := 2147483647\nn := n + 1\nprint(n)", "2147483648\n"},
      {"n := -2147483647\nn := n - 2\nprint(n)", "-2147483649\n"},
      {"var k: longint\nk := 2147483647\nk := k + 1",
       "test:3: 2147483648 is out of range for a longint (assigning to k)"},
      {"n := 7\nn := n % 0", "test:2: division by zero"},
      {"n := 5\nn := n * 3 - 20 % 6\nprint(n)", "13\n"},
      {"n := 5\nn := n / 2\nprint(n)", "2.5\n"},
      {"var s: integer\ns := 3\nc := 0\nwhile s > 0\n  s := s - 1\n  c := c + s\nend\nprint(c & \" \" & s)",
       "3 0\n"},
      {"r := 1.5\nn := 1\nn := n + r\nprint(n)", "2.5\n"},
      {"n := 1\nif n = 1\n  print(\"one\")\nend\nif n <> 1\n  print(\"not\")\nend", "one\n"},
      {"n := 2147483647\nif n + 1 > n\n  print(\"wider\")\nend", "wider\n"},
      {"n := 1\nwhile n\nend", "test:2: expected a boolean condition after 'while'"},
  };
  for (const Case& c : cases) {
    // Output from the case before must not be counted towards this one.
    host.ClearOutput();
    std::string e = host.Run(c.code);
    // One column serves both outcomes: when the run fails, its message is compared and anything
    // printed before it is ignored.
    EXPECT_EQ(e.empty() ? host.Output() : e, c.printed) << c.code;
  }
}

}  // namespace
