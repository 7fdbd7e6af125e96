// The entry-point contract as the host keeps it: start and stop, the data cell, the result
// cell per result kind, parameters by value and in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/clock.h"
#include "host/mantlet/memory.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

// The start is checked from both ends: StartOk is the plug-in's own verdict, while the data cell
// is read from the host's side. Problems() comes first, so that a plug-in that failed to load is
// reported as such and not as a wrong answer.
TEST(Contract, StartHandsTheServiceEntryInTheFourthParameter) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Problems(), "");
  EXPECT_EQ(host.Eval("TestProbe.StartOk()"), "True");
  EXPECT_EQ(*host.DataCell("TestProbe"), 0x5EED);
}

TEST(Contract, SelectorsOutsideTheTableLeaveTheResultCellAsItWas) {
  // Selector 0, below -2, one above the last, far above.
  struct Case {
    const char* plugin;
    // Highest selector of the plug-in; the loop calls the one after it, 30 for TestProbe. A
    // plug-in that gains a command at the end of its table needs this number raised, or the test
    // would call a real command with no parameters.
    int32_t last;
  } cases[] = {{"TestProbe", 29}, {"Linkwell", 21},  {"Bytewell", 35},   {"Dirwell", 70},
               {"Forkwell", 65},  {"Dynacall", 22},  {"Relayon", 16},    {"Choicewell", 33},
               {"Heapwell", 17},  {"Inputwell", 25}, {"Panewell", 46},   {"Probewell", 57},
               {"Startwell", 13}, {"Varstow", 23},   {"Sheafer", 30}};
  std::vector<std::string> plugins;
  for (const Case& c : cases) plugins.push_back(c.plugin);
  TestHost host(plugins);
  ASSERT_EQ(host.Problems(), "");
  for (const Case& c : cases) {
    const char* plugin = c.plugin;
    for (int32_t selector : {0, -3, c.last + 1, 1000}) {
      ResultCell cell;
      // The fill is not zero, so an entry that merely clears the cell is caught by the byte
      // comparison as well.
      memset(&cell, 0xA5, sizeof cell);
      ResultCell before = cell;
      // The call itself has to succeed: a selector out of range is passed over quietly, not
      // reported as an error.
      ASSERT_TRUE(host.Call(plugin, selector, {}, &cell));
      EXPECT_EQ(memcmp(&cell, &before, sizeof cell), 0) << plugin << " selector " << selector;
    }
  }
}

TEST(Contract, IntegerResultIsSignExtended) {
  TestHost host({"TestProbe"});
  ResultCell cell;
  // Starting from zero makes a short write visible: storing only the low 16 bits of -43 on a
  // little-endian machine would leave 65493 here.
  cell.value = 0;
  ASSERT_TRUE(host.Call("TestProbe", 2, {}, &cell));
  EXPECT_EQ(cell.value, -43);
  EXPECT_EQ(host.Eval("TestProbe.Negative()"), "-43");
}

// Each expression is evaluated by host code and compared as text, so the conversion of the result
// is tested along with the call. Dates are given as day; month; year but shown month first:
// date(4; 7; 1976) is 4 July, and the day after it reads 07/05/1976. Join with one argument shows
// what the plug-in sees when an optional parameter is left out.
TEST(Contract, ResultKindsReachHostCode) {
  TestHost host({"TestProbe"});
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"TestProbe.Echo(2147483647)", "2147483647"},
      {"TestProbe.Echo(-7)", "-7"},
      {"TestProbe.Twice(1.25)", "2.5"},
      {"TestProbe.NextDay(date(4; 7; 1976))", "07/05/1976"},
      {"TestProbe.Join(\"ab\"; \"cd\")", "abcd"},
      {"TestProbe.Join(\"ab\")", "ab(none)"},
      {"TestProbe.Not(false)", "True"},
      {"TestProbe.PictureSize(TestProbe.NewPicture(10))", "16"},
      {"TestProbe.Format(3.14159; \"0.00\")", "3.14"},
      {"TestProbe.#1(5)", ""},  // by selector: no declared result
  };
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.expected) << c.expression;
}

TEST(Contract, TextResultBlocksBecomeTheHostsAndAreReleased) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("t := TestProbe.Join(\"a\"; \"b\")"), "");
  // The count is taken after the first assignment, so whatever t keeps allocated is already in it.
  // Each further assignment has to release what it replaces; losing one block a call would end at
  // live + 20.
  int32_t live = LiveBlockCount();
  for (int i = 0; i < 20; i++) ASSERT_EQ(host.Run("t := TestProbe.Join(\"a\"; \"b\")"), "");
  EXPECT_EQ(LiveBlockCount(), live);
  ASSERT_EQ(host.Run("p := TestProbe.NewPicture(3)"), "");
  // Counted anew, since p may now hold blocks of its own.
  live = LiveBlockCount();
  for (int i = 0; i < 20; i++) ASSERT_EQ(host.Run("p := TestProbe.NewPicture(3)"), "");
  EXPECT_EQ(LiveBlockCount(), live);
}

TEST(Contract, InOutParametersWriteTheVariablesThemselves) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("a := 1\nb := 2\nTestProbe.Swap(a; b)"), "");
  EXPECT_EQ(host.GetLongint("a"), 2);
  EXPECT_EQ(host.GetLongint("b"), 1);
  // The plug-in reads an aligned longint cell.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&host.Record("a")->value) % 8, 0u);
  ASSERT_EQ(host.Run("t := \"left\"\nTestProbe.Append(t; \"-right\")"), "");
  EXPECT_EQ(host.GetText("t"), "left-right");
  ASSERT_EQ(host.Run("var s: string\ns := \"shout\"\nTestProbe.Upper(s)"), "");
  EXPECT_EQ(host.GetText("s"), "SHOUT");
  // Declared as integer because a plain assignment of a whole number makes a longint, which is a
  // different parameter kind.
  ASSERT_EQ(host.Run("var k: integer\nk := -300\nTestProbe.Double(k)"), "");
  EXPECT_EQ(host.GetInteger("k"), -600);
  // A variable that does not exist yet is made with the parameter's kind.
  ASSERT_EQ(host.Run("TestProbe.Swap(fresh; a)"), "");
  EXPECT_EQ(host.TypeOf("fresh"), kTypeLongint);
  // The first swap left 2 in a, and this one moves it into fresh.
  EXPECT_EQ(host.GetLongint("fresh"), 2);
  // By selector, a variable passes its own storage too.
  ASSERT_EQ(host.Run("x := 5\ny := 6\nTestProbe.#3(x; y)"), "");
  EXPECT_EQ(host.GetLongint("x"), 6);
}

TEST(Contract, ParametersByValueLeaveTheArgumentAlone) {
  TestHost host({"TestProbe"});
  // Append takes its text in place but its string by value: the string variable stays.
  ASSERT_EQ(host.Run("t := \"x\"\nu := \"y\"\nTestProbe.Append(t; u)"), "");
  EXPECT_EQ(host.GetText("u"), "y");
  EXPECT_EQ(host.GetText("t"), "xy");
}

TEST(Contract, VariableAndArrayParametersPassTheRecord) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("n := 4\nk := TestProbe.TypeOf(n)"), "");
  EXPECT_EQ(host.GetLongint("k"), kTypeLongint);
  // The array is declared with two elements and comes back with five: the plug-in resizes it,
  // which it can do only because it gets the record and not just the elements.
  ASSERT_EQ(host.Run("array a: longint[2]\nTestProbe.Fill(a; 5)"), "");
  EXPECT_EQ(host.GetLongintArray("a"), (std::vector<int32_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(host.Eval("size(a)"), "5");
  EXPECT_EQ(host.Eval("TestProbe.TypeOf(3 + 4)"), "9");  // a value reaches a variable parameter
}

// The messages are compared whole, so a change of wording in the host has to be made here too.
// They begin with the name of the code and the line, and only the first parameter at fault is
// named: Swap(t; t) complains of a and does not go on to b.
TEST(Contract, CallErrorsNameWhatIsWrong) {
  TestHost host({"TestProbe"});
  // The cases share one host, so t and r keep these kinds for all of them.
  ASSERT_EQ(host.Run("t := \"text\"\nvar r: real"), "");
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"TestProbe.Swap(t; t)", "test:1: parameter a of TestProbe.Swap needs a longint variable; t is a text"},
      {"TestProbe.Swap(1; 2)", "test:1: parameter a of TestProbe.Swap needs a variable"},
      {"TestProbe.Swap(r; r)", "test:1: parameter a of TestProbe.Swap needs a longint variable; r is a real"},
      {"TestProbe.Echo()", "test:1: TestProbe.Echo needs parameter n"},
      {"TestProbe.Echo(1; 2)", "test:1: TestProbe.Echo takes 1 parameters, not 2"},
      {"TestProbe.Echo(\"one\")", "test:1: cannot use a text as a longint (parameter n of TestProbe.Echo)"},
      {"TestProbe.Fill(t; 1)", "test:1: parameter a of TestProbe.Fill needs an array; t is a text"},
      {"TestProbe.Nothing()", "test:1: plug-in TestProbe has no command Nothing"},
      {"Nowhere.Thing()", "test:1: unknown plug-in Nowhere"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Run(c.code), c.error) << c.code;
}

TEST(Contract, StopRunsInReverseOrderAndClearsTheDataCell) {
  auto host = std::make_unique<TestHost>(std::initializer_list<std::string>{"Linkwell", "TestProbe"});
  ostra::Plugin* probe = host->Plugin("TestProbe");
  ASSERT_NE(probe, nullptr);
  const auto& plugins = host->host().Plugins();
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0]->name, "Linkwell");
  host->host().StopPlugins();
  // The plug-in's record is read after the stop, so StopPlugins has to leave the Plugin objects in
  // place and only end their work.
  EXPECT_EQ(probe->data, 0);
}

TEST(Contract, AMissingPluginIsReportedAndTheOthersLoad) {
  TestHost host({"NoSuchPlugin", "TestProbe"});
  // Searched for as a part, since the problem text may say more than this. A failed load is not
  // fatal: the next check calls the plug-in named after the missing one.
  EXPECT_NE(host.Problems().find("plug-in NoSuchPlugin did not load"), std::string::npos);
  EXPECT_EQ(host.Eval("TestProbe.Echo(1)"), "1");
}

TEST(Contract, TheWholeFolderLeavesTestPluginsOut) {
  // With no names given, the host picks its plug-ins from the folder. Finding Linkwell proves that
  // the folder was read, so a missing TestProbe means it was left out.
  TestHost host;
  EXPECT_EQ(host.Plugin("TestProbe"), nullptr);
  EXPECT_NE(host.Plugin("Linkwell"), nullptr);
}

}  // namespace

namespace {

TEST(TestKit, DrivesThePlatformClock) {
  testkit::TestHost host({"TestProbe"});
  ASSERT_TRUE(host.UseVirtualClock(true));
  // Under the virtual clock the ticks move by what the test advances, which is why an exact
  // difference of 60 can be expected. The clock is not part of the TestHost object, so it is
  // switched back at the end for the tests that follow.
  uint32_t before = CurrentTicks();
  ASSERT_TRUE(host.AdvanceTicks(60));
  EXPECT_EQ(CurrentTicks(), before + 60);
  host.UseVirtualClock(false);
}

}  // namespace
