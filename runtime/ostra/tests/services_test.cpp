// Host services as plug-ins call them.
#include <gtest/gtest.h>

#include <cstring>

#include "host/hostglobals.h"
#include "host/mantlet/events.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;
// Hosts here load one known plug-in, whatever else the folder holds.

void named(ServiceBlock& b, const std::string& name) { testkit::SetPascal(b.name, name); }

TEST(Services, GetVariableCopiesOnlyTheValueItHolds) {
  TestHost host({"TestProbe"});
  host.SetLongint("n", 77);
  host.SetText("t", "hello");
  host.SetLongintArray("a", {1, 2, 3});
  host.SetString("s", "a string longer than a record");
  struct Case {
    const char* name;
    uint8_t type;
    // Offset of the first byte that must stay untouched. A longint takes 2 bytes for the front of
    // the record and 4 for the value, so buffer[6] must still be 0xEE.
    size_t bytes;
  } cases[] = {{"n", kTypeLongint, 6}, {"t", kTypeText, 8}, {"a", kTypeLongintArray, 12}, {"s", kTypeString, 12},
               {"missing", kTypeUndefined, 2}};
  for (const Case& c : cases) {
    uint8_t buffer[300];
    memset(buffer, 0xEE, sizeof buffer);
    ServiceBlock b{};
    named(b, c.name);
    b.pointer = buffer;
    host.Service(kServiceGetVariable, &b);
    EXPECT_EQ(b.error, 0) << c.name;
    EXPECT_EQ(buffer[0], c.type) << c.name;
    EXPECT_EQ(buffer[c.bytes], 0xEE) << c.name << ": wrote past the value";
  }
  // A string comes cut to what a 12-byte record holds.
  uint8_t buffer[300];
  ServiceBlock b{};
  named(b, "s");
  b.pointer = buffer;
  host.Service(kServiceGetVariable, &b);
  // The characters follow a length byte at offset 4, which leaves 12 - 4 - 1 = 7 of them.
  EXPECT_EQ(testkit::PascalBytes(buffer + 4), "a strin");
}

// One block and one record serve all three calls, so setFlag stays 1 throughout and only the name
// and value change. The calls cover a variable that does not exist yet, one whose declared type
// refuses the value, and a text held in a block.
TEST(Services, SetVariableMakesAndConvertsVariables) {
  TestHost host({"TestProbe"});
  VariableRecord r{};
  r.type = kTypeInteger;
  r.value.integer = -5;
  ServiceBlock b{};
  named(b, "small");
  b.pointer = &r;
  b.setFlag = 1;
  host.Service(kServiceSetVariable, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(host.TypeOf("small"), kTypeInteger);
  EXPECT_EQ(host.GetInteger("small"), -5);

  // A declared variable keeps its type; a value it cannot take is refused.
  ASSERT_EQ(host.Run("var d: date"), "");
  named(b, "d");
  // r still holds the integer -5 here, which is what the date variable refuses.
  host.Service(kServiceSetVariable, &b);
  EXPECT_EQ(b.error, -50);
  EXPECT_EQ(host.TypeOf("d"), kTypeDate);

  // A text is copied: the caller keeps its own block.
  TextValue t = testkit::MakeText("copied");
  r.type = kTypeText;
  r.value.text = t;
  named(b, "t");
  host.Service(kServiceSetVariable, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(host.GetText("t"), "copied");
  // Equal text alone would not prove a copy, since both records could name one block; different
  // handles do. Reading again after the caller's block is freed shows that the variable does not
  // lean on it.
  BlockHandle mine = t.handle, hosts = host.Record("t")->value.text.handle;
  EXPECT_NE(hosts, mine);
  FreeRelocatableBlock(t.handle);
  EXPECT_EQ(host.GetText("t"), "copied");
}

TEST(Services, SetVariableTakesArrayDataAndFreesTheOld) {
  TestHost host({"TestProbe"});
  host.SetTextArray("names", {"x", "y"});
  // Counted once the array exists, so the later figures show only what replacing it changes.
  int32_t live = LiveBlockCount();
  ASSERT_EQ(host.Run("e := TestProbe.SetTextArray(\"names\"; 3)"), "");
  EXPECT_EQ(host.GetLongint("e"), 0);
  EXPECT_EQ(host.GetTextArray("names"), (std::vector<std::string>{"e1", "e2", "e3"}));
  // Old: block + 3 elements; new: block + 4 elements.
  EXPECT_EQ(LiveBlockCount(), live + 1);
  // This call replaces 5 blocks with 5, so the count must stand still.
  ASSERT_EQ(host.Run("e := TestProbe.SetTextArray(\"names\"; 3)"), "");
  EXPECT_EQ(LiveBlockCount(), live + 1);
}

// Here the services are reached from inside the plug-in instead of by a direct call. GetVar
// answers with the type and value as text, and gives "type 5" for a name that has no variable.
TEST(Services, VariablesByNameFromAPlugin) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("n := 12\ne := TestProbe.SetVar(\"m\"; 99)\ng := TestProbe.GetVar(\"n\")"), "");
  EXPECT_EQ(host.GetLongint("m"), 99);
  EXPECT_EQ(host.GetText("g"), "longint 12");
  EXPECT_EQ(host.Eval("TestProbe.GetVar(\"nothing\")"), "type 5");
}

TEST(Services, ProcessesKeepTheirOwnVariables) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("x := 1\n◊shared := 10"), "");
  host.SetProcess(2);
  EXPECT_FALSE(host.Exists("x"));
  EXPECT_EQ(host.GetLongint("◊shared"), 10);
  EXPECT_EQ(host.Eval("TestProbe.Process()"), "2");
  EXPECT_EQ(host.Eval("TestProbe.GetVar(\"x\")"), "type 5");
  // Process 2 makes an x of its own and raises the shared variable from 10 to 11. Back in process
  // 1, x must still be 1 while the shared one reads 11.
  ASSERT_EQ(host.Run("x := 2\n◊shared := ◊shared + 1"), "");
  // A switch made by host code outlasts the Run that made it, so the reads below are answered for
  // process 1.
  ASSERT_EQ(host.Run("setprocess(1)"), "");
  EXPECT_EQ(host.Process(), 1);
  EXPECT_EQ(host.GetLongint("x"), 1);
  EXPECT_EQ(host.GetLongint("◊shared"), 11);
  EXPECT_EQ(host.Eval("TestProbe.GetVar(\"◊shared\")"), "longint 11");

  // Service 125 names interprocess variables without the mark.
  VariableRecord r{};
  ServiceBlock b{};
  named(b, "shared");
  b.pointer = &r;
  host.Service(125, &b);
  EXPECT_EQ(r.type, kTypeLongint);
  // EXPECT_EQ takes its arguments by reference, which a field of a packed record cannot give, so
  // the value is copied out first.
  int32_t shared = r.value.longint;
  EXPECT_EQ(shared, 11);
}

// Code run by the plug-in works on the caller's variables: with n at 5, Eval gives 5 * 3 + 1 = 16,
// and Run then raises n to 6. Run itself answers 0 for success.
TEST(Services, HostCodeThroughServices) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("n := 5"), "");
  EXPECT_EQ(host.Eval("TestProbe.Eval(\"n * 3 + 1\")"), "16");
  EXPECT_EQ(host.Eval("TestProbe.Run(\"n := n + 1\")"), "0");
  EXPECT_EQ(host.GetLongint("n"), 6);
  // Host code run by a plug-in may call the plug-in again.
  EXPECT_EQ(host.Eval("TestProbe.Run(\"k := TestProbe.Echo(41) + 1\")"), "0");
  // Host code called the plug-in, whose host code called the plug-in again: Echo gave back 41 and
  // the inner code added 1.
  EXPECT_EQ(host.GetLongint("k"), 42);
  // An error there fails the statement that called the plug-in.
  std::string e = host.Run("x := TestProbe.Run(\"y := \")");
  // The message reads from the outside in: the place in the outer code, the plug-in call, then the
  // place in the inner code.
  EXPECT_NE(e.find("test:1: in host code run by TestProbe.Run: code run by TestProbe:1: expected a value"),
            std::string::npos) << e;
  EXPECT_EQ(host.Run("z := 1"), "");  // and nothing of it is left over
}

TEST(Services, EvaluateIntoAPresetRecord) {
  TestHost host({"TestProbe"});
  BlockHandle code = AllocRelocatableBlock(7);
  // The 7 bytes leave out the terminating null, so the block's size is the only length the service
  // is given.
  memcpy(BlockData(code), "2.5 * 2", 7);
  VariableRecord r{};
  // The type is set before the call and must be the type of the answer.
  r.type = kTypeReal;
  ServiceBlock b{};
  // The pointer field carries the handle's number itself, not the address of the code.
  b.pointer = reinterpret_cast<void*>(uintptr_t(code));
  b.result = &r;
  host.Service(kServiceEvaluate, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(r.type, kTypeReal);
  double real = r.value.real;
  EXPECT_EQ(real, 5.0);
  FreeRelocatableBlock(code);
}

TEST(Services, EnvironmentPropertiesGlobalsAndWindows) {
  TestHost host({"TestProbe"});
  ServiceBlock b{};
  b.longint = int32_t(FourCC("real"));
  host.Service(kServiceGetHostProperty, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.integer, 8);
  // The block is cleared between calls so that an answer left by one cannot pass for the answer of
  // the next.
  b = ServiceBlock{};
  b.longint = int32_t(FourCC("what"));
  host.Service(kServiceGetHostProperty, &b);
  EXPECT_EQ(b.error, -1);

  b = ServiceBlock{};
  host.Service(kServiceGetGlobalsTable, &b);
  auto* g = static_cast<HostGlobalsTable*>(b.pointer);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->defaultFolderId, nullptr);
  EXPECT_EQ(*g->defaultFolderId, 0);

  b = ServiceBlock{};
  host.Service(kServiceGetNativeWindow, &b);
  EXPECT_NE(b.pointer, nullptr);

  b = ServiceBlock{};
  host.Service(kServiceGetHostEnvironment, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_GE(b.value2, 0x600);

  b = ServiceBlock{};
  host.Service(9999, &b);
  EXPECT_EQ(b.error, -1);

  // Service 23 answers the calling plug-in's map number.
  host.Plugin("TestProbe")->mapNumber = 7;
  EXPECT_EQ(host.Eval("TestProbe.MapNumber()"), "7");
}

TEST(Services, FormatValue) {
  TestHost host({"TestProbe"});
  struct Case {
    int32_t kind;
    // Times are given as seconds: 50709 is 14 * 3600 + 5 * 60 + 9, shown as "2:05 PM". 90000 gives
    // "25:00:00", so hours do not wrap at a day.
    double number;
    // A # leaves out a digit that is not needed and a 0 forces it: 0.5 gives ".5" with "###.##"
    // but "0.50" with "##0.00". Digits beyond the pattern are kept, so 123456 with "##0" stays
    // whole.
    const char* format;
    // Picks the layout for dates and times, which leave the format text empty.
    int32_t formatNumber;
    // In the order day, month, year: {24, 9, 1958} is shown as "09/24/1958".
    DateValue date;
    const char* expected;
  } cases[] = {
      {kTypeReal, 1234567.891, "###,###,##0.00", 0, {}, "1,234,567.89"},
      {kTypeReal, -1234.5, "###,##0.00", 0, {}, "-1,234.50"},
      {kTypeReal, 0.5, "##0.00", 0, {}, "0.50"},
      {kTypeReal, 0.5, "###.##", 0, {}, ".5"},
      {kTypeReal, 2.0, "#.##", 0, {}, "2"},
      {kTypeReal, 0, "###", 0, {}, ""},
      {kTypeReal, 0.125, "0.00", 0, {}, "0.13"},
      {kTypeReal, 3.75, "", 0, {}, "3.75"},
      {kTypeReal, 42, "$#,##0", 0, {}, "$42"},
      {kTypeReal, 99.5, "0.0 %", 0, {}, "99.5 %"},
      {kTypeReal, 123456, "##0", 0, {}, "123456"},
      {kTypeReal, -0.001, "0.00", 0, {}, "0.00"},
      {kTypeLongint, 42, "00000", 0, {}, "00042"},
      {kTypeLongint, -2147483647 - 1, "###,###,###,##0", 0, {}, "-2,147,483,648"},
      {kTypeInteger, -32768, "", 0, {}, "-32768"},
      {kTypeLongint, 5551234, "###-####", 0, {}, "555-1234"},
      {kTypeDate, 0, "", 0, {24, 9, 1958}, "09/24/1958"},
      {kTypeDate, 0, "", 2, {24, 9, 1958}, "Sep 24, 1958"},
      {kTypeDate, 0, "", 3, {24, 9, 1958}, "September 24, 1958"},
      {kTypeDate, 0, "", 4, {5, 3, 2024}, "03/05/24"},
      {kTypeDate, 0, "", 5, {5, 3, 2024}, "Tuesday, March 5, 2024"},
      {kTypeDate, 0, "", 6, {5, 3, 2024}, "2024-03-05"},
      {kTypeDate, 0, "", 0, {0, 0, 0}, "00/00/0000"},
      {kTypeDate, 0, "", 3, {0, 0, 0}, ""},
      {kTypeTime, 45030, "", 0, {}, "12:30:30"},
      {kTypeTime, 45030, "", 2, {}, "12:30"},
      {kTypeTime, 50709, "", 3, {}, "2:05 PM"},
      {kTypeTime, 309, "", 4, {}, "12:05:09 AM"},
      {kTypeTime, 90000, "", 1, {}, "25:00:00"},
  };
  for (const Case& c : cases) {
    ServiceBlock b{};
    b.value1 = c.kind;
    b.value2 = c.formatNumber;
    // The number goes into all three numeric fields so that one table can serve reals, integers,
    // longints and times.
    b.real = c.number;
    b.longint = int32_t(c.number);
    b.integer = int16_t(c.number);
    b.date = c.date;
    // text81 carries the format in and the result out, so it has to be filled again for each case.
    testkit::SetPascal(b.text81, c.format);
    host.Service(kServiceFormatValue, &b);
    EXPECT_EQ(b.error, 0) << c.format;
    EXPECT_EQ(testkit::PascalBytes(b.text81), c.expected)
        << "kind " << c.kind << " value " << c.number << " format '" << c.format << "' #"
        << c.formatNumber;
  }
  // Unknown kinds and format numbers are errors with an empty text.
  for (auto [kind, number] : {std::pair{kTypeText, 0}, std::pair{kTypeDate, 99},
                              std::pair{kTypeTime, 17}}) {
    ServiceBlock b{};
    b.value1 = kind;
    b.value2 = number;
    // A valid date leaves the format number 99 as the only thing to refuse in the date case.
    b.date = DateValue{1, 1, 2000};
    host.Service(kServiceFormatValue, &b);
    EXPECT_EQ(b.error, -50);
    EXPECT_EQ(b.text81[0], 0);
  }
}

}  // namespace

namespace {

// The globals table leads to the platform's window list and to the host's pen patterns.
TEST(GlobalsTable, LeadsToTheWindowListAndPatterns) {
  TestHost host({"TestProbe"});
  ServiceBlock b{};
  host.Service(kServiceGetGlobalsTable, &b);
  auto* g = static_cast<HostGlobalsTable*>(b.pointer);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->windowList, WindowListHeadCell());
  ASSERT_NE(g->grayPattern, nullptr);
  Pattern gray;
  GetStandardPattern(2, &gray);
  // Compared by content, because GetStandardPattern fills a local copy whose address cannot match
  // the table's.
  EXPECT_EQ(std::memcmp(g->grayPattern, &gray, sizeof gray), 0);
  EXPECT_NE(g->patternA, nullptr);
  EXPECT_NE(g->patternB, nullptr);
  EXPECT_NE(g->patternC, nullptr);
}

}  // namespace

namespace {

// A key posted for a process joins the event queue as it was given.
TEST(PostEventToProcess, QueuesTheEvent) {
  TestHost host({"TestProbe"});
  // Events already waiting would be taken before the posted one, so the queue is emptied first.
  FlushEvents(0xFFFF);
  AreaEvent key{};
  key.what = kAreaKeyDown;
  key.message = 'x';
  key.modifiers = kModShift;
  ServiceBlock b{};
  b.pointer = &key;
  b.value1 = 1;
  host.Service(kServicePostEventToProcess, &b);
  EXPECT_EQ(b.error, 0);
  InputEvent e{};
  ASSERT_TRUE(TakeNextEvent(0xFFFF, &e));
  // Packed fields are read by value.
  int16_t what = e.what;
  int32_t message = e.message;
  uint16_t modifiers = e.modifiers;
  EXPECT_EQ(what, kAreaKeyDown);
  EXPECT_EQ(message, 'x');
  EXPECT_EQ(modifiers, kModShift);

  // The cleared block has a null event pointer and process 0, and the service must refuse it.
  b = ServiceBlock{};
  host.Service(kServicePostEventToProcess, &b);
  EXPECT_EQ(b.error, kErrParam);
}

}  // namespace
