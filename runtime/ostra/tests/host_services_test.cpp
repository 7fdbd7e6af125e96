// The host's services on its structure, environment, windows and print settings, as plug-ins
// call them, answered from the host's real state.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/mantlet/files.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/windows.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

std::string pascalOf(const uint8_t* p) { return testkit::PascalBytes(p); }

// People(Name alpha 20, Age integer, Born date, Score real, Photo picture), and a second table.
void makeTables(TestHost& host) {
  // Tables and fields are numbered from 1 in the order they are made, and the tests below use the
  // bare numbers: table 1 field 3 is Born, table 2 field 1 is City. Adding a field anywhere but at
  // the end shifts those numbers, and any addition changes the counts that are checked.
  ASSERT_EQ(host.Run("t := newtable(\"People\")\n"
                     "newfield(t; \"Name\"; \"alpha\"; 20)\n"
                     "newfield(t; \"Age\"; \"integer\")\n"
                     "newfield(t; \"Born\"; \"date\")\n"
                     "newfield(t; \"Score\"; \"real\")\n"
                     "newfield(t; \"Photo\"; \"picture\")\n"
                     "u := newtable(\"Places\")\n"
                     "newfield(u; \"City\"; \"text\")\n"),
            "");
}

TEST(HostServices, TablePropertiesAndFieldDetails) {
  TestHost host({"TestProbe"});
  makeTables(host);
  ServiceBlock b{};
  b.table = 1;
  host.Service(11, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(pascalOf(b.name), "People");
  EXPECT_EQ(int16_t(b.value1), 0);  // not flagged
  EXPECT_EQ(b.value2, 5);
  // A fresh block for the next call, so that no answer left from the last one can pass for a new
  // one.
  b = ServiceBlock{};
  b.table = 3;
  host.Service(11, &b);
  // Only tables 1 and 2 exist, so 3 is the first number past the end.
  EXPECT_EQ(b.error, 4001);

  struct Case {
    int16_t table, field, error;
    const char* name;
    // The kind of the field as a number (0 alpha, 8 integer, 2 text) and its length, which is
    // nonzero here just for the alpha field.
    int32_t type, length;
  } cases[] = {
      {1, 1, 0, "Name", 0, 20}, {1, 2, 0, "Age", 8, 0}, {2, 1, 0, "City", 2, 0},
      {1, 6, 4003, "", 0, 0},   {0, 1, 4001, "", 0, 0}, {2, 0, 4003, "", 0, 0},
  };
  for (const Case& c : cases) {
    b = ServiceBlock{};
    b.table = c.table;
    b.field = c.field;
    host.Service(131, &b);
    EXPECT_EQ(b.error, c.error) << c.table << "." << c.field;
    // After an error only the code is checked; the other cells of the block are not looked at.
    if (c.error) continue;
    EXPECT_EQ(pascalOf(b.name), c.name);
    EXPECT_EQ(int16_t(b.value1), c.type);
    EXPECT_EQ(int16_t(b.value2), c.length);
    EXPECT_EQ(int16_t(b.value4), 0);
  }

  // No field is shown at any point of the host's forms.
  b = ServiceBlock{};
  b.table = 1;
  // Set to a nonzero number so that the 0 expected below must have been written by the service.
  b.field = 7;
  b.value1 = 10;
  b.value2 = 10;
  host.Service(48, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.field, 0);
  b.table = 9;
  host.Service(48, &b);
  EXPECT_EQ(b.error, 4001);
  b = ServiceBlock{};
  b.table = 2;
  host.Service(49, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.table, 0);
  EXPECT_EQ(b.field, 0);
}

// Reads the list a name service hands out and frees its block, so it can be called once per
// answer. The pointer cell carries a block handle, not an address. Entries are 32 bytes, a length
// byte and up to 31 characters, with the value1 names of the first group followed by the value2
// names of the second: 2 tables and 6 fields make 256 bytes. An empty list may have no block, or
// one of 32 bytes.
std::vector<std::string> names(const ServiceBlock& b) {
  std::vector<std::string> out;
  BlockHandle h = BlockHandle(reinterpret_cast<uintptr_t>(b.pointer));
  if (!h) return out;
  auto* p = static_cast<const uint8_t*>(BlockData(h));
  EXPECT_EQ(GetRelocatableBlockSize(h), std::max<int32_t>(32, 32 * (b.value1 + b.value2)));
  for (int32_t i = 0; i < b.value1 + b.value2; ++i) out.push_back(pascalOf(p + 32 * i));
  FreeRelocatableBlock(h);
  return out;
}

TEST(HostServices, NameListsInTwoGroups) {
  TestHost host({"TestProbe"});
  ServiceBlock b{};
  host.Service(112, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.value1, 0);
  EXPECT_EQ(names(b), std::vector<std::string>{});
  makeTables(host);
  b = ServiceBlock{};
  host.Service(112, &b);
  EXPECT_EQ(b.value1, 2);
  EXPECT_EQ(b.value2, 6);
  EXPECT_EQ(names(b), (std::vector<std::string>{"People", "Places", "People.Name", "People.Age",
                                                "People.Born", "People.Score", "People.Photo",
                                                "Places.City"}));
  // 145: the calling process's variables, then the interprocess ones; long names are cut to 31.
  ASSERT_EQ(host.Run("Count := 1\n\xE2\x97\x8Ashared := 2\n"
                     "aVariableWithAVeryLongNameIndeed := 3"),
            "");
  b = ServiceBlock{};
  host.Service(145, &b);
  EXPECT_EQ(b.error, 0);
  std::vector<std::string> got = names(b);
  // Asserted, not just expected, because back() on the next line needs a list that is not empty.
  // The diamond that marks the variable in host code is not part of the listed name.
  ASSERT_EQ(b.value2, 1);
  EXPECT_EQ(got.back(), "shared");
  EXPECT_NE(std::find(got.begin(), got.end(), "Count"), got.end());
  // The variable's name has 32 characters, one more than an entry holds, so its final d is lost.
  EXPECT_NE(std::find(got.begin(), got.end(), "aVariableWithAVeryLongNameIndee"), got.end());
}

// A sort request as plug-ins make it: 452 + 50 x (levels - 1) bytes.
std::vector<uint8_t> sortRequest(int16_t table, std::vector<std::pair<int16_t, uint8_t>> levels) {
  // The table number is at byte 0, the number of levels at 400, and from 404 on each level takes
  // 50 bytes, with its field number first and its flag byte 4 further. With two levels the request
  // has 502 bytes, and the second level's field is at 454 and its flag at 458. No levels is
  // handled apart, as size() - 1 would wrap round to a huge number.
  std::vector<uint8_t> r(452 + 50 * (levels.empty() ? 0 : levels.size() - 1), 0);
  memcpy(r.data(), &table, 2);
  int16_t n = int16_t(levels.size());
  memcpy(r.data() + 400, &n, 2);
  for (size_t k = 0; k < levels.size(); ++k) {
    memcpy(r.data() + 404 + 50 * k, &levels[k].first, 2);
    r[408 + 50 * k] = levels[k].second;
  }
  return r;
}

// The service writes its error code into the request itself, at byte 270.
int16_t sortError(const std::vector<uint8_t>& r) {
  int16_t e;
  memcpy(&e, r.data() + 270, 2);
  return e;
}

// One record of People as the test remembers it, to work out the expected order without the host.
// Born varies only in its day, within May 1990, so the day alone orders the dates.
struct Person {
  std::string name;
  int age;
  int day;
  double score;
};

TEST(HostServices, SortSelectionOrdersTheCurrentSelection) {
  TestHost host({"TestProbe"});
  makeTables(host);
  // Records with ties at the first level, so the second decides, and a third level for ties
  // at both; a few records left out of the selection.
  std::vector<Person> people;
  // A fixed seed gives the same records on every run. The generator's high bits are used because
  // the low bits of such a sequence repeat after a few steps. Forty records share 15 possible
  // names and 4 ages, so ties are certain.
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 40; ++i) {
    // Scores are halves from 0 to 3, which a double and its decimal text both hold exactly, so
    // nothing is lost on the way through host code.
    Person p{std::string(1, char('A' + next() % 5)) + std::to_string(next() % 3), int(next() % 4),
             int(1 + next() % 28), double(next() % 7) / 2};
    people.push_back(p);
    ASSERT_EQ(host.Run("newrecord(1)\nsetfield(1; 1; \"" + p.name + "\")\nsetfield(1; 2; " +
                       std::to_string(p.age) + ")\nsetfield(1; 3; date(" + std::to_string(p.day) +
                       "; 5; 1990))\nsetfield(1; 4; " + std::to_string(p.score) +
                       ")\nsaverecord(1)"),
              "");
  }
  // Drops the records of age 3; the loop below applies the same condition to the test's own copy,
  // and the sizes are compared before any sorting.
  ASSERT_EQ(host.Run("n := selectwhere(1; 2; \"<\"; 3)"), "");
  std::vector<Person> selected;
  for (const Person& p : people)
    if (p.age < 3) selected.push_back(p);
  ASSERT_EQ(host.GetLongint("n"), int32_t(selected.size()));

  struct Case {
    // Field number and flag byte of each level, the most significant level first. Flag 3 sorts
    // upwards and 5 downwards, as the comparison next to it spells out.
    std::vector<std::pair<int16_t, uint8_t>> levels;
    bool (*before)(const Person&, const Person&);
  } cases[] = {
      {{{1, 3}}, [](const Person& a, const Person& b) { return a.name < b.name; }},
      {{{2, 5}, {1, 3}},
       [](const Person& a, const Person& b) {
         return a.age != b.age ? a.age > b.age : a.name < b.name;
       }},
      {{{4, 3}, {3, 5}, {1, 5}},
       [](const Person& a, const Person& b) {
         if (a.score != b.score) return a.score < b.score;
         if (a.day != b.day) return a.day > b.day;
         return a.name > b.name;
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> r = sortRequest(1, c.levels);
    // The request is passed where a ServiceBlock is expected and answered in place, so the vector
    // has to outlive the call.
    host.Service(13, reinterpret_cast<ServiceBlock*>(r.data()));
    ASSERT_EQ(sortError(r), 0);
    // Records equal at every level keep their order: a stable sort of the selection.
    std::vector<Person> expected = selected;
    std::stable_sort(expected.begin(), expected.end(), c.before);
    // Walks the selection in its new order and collects name and date. Age and score are not in
    // the text; they show only through the order of the records.
    ASSERT_EQ(host.Run("var got: text\ngot := \"\"\nfirstrecord(1)\nwhile not endofselection(1)\n"
                       "got := got & getfield(1; 1) & \"/\" & getfield(1; 3) & \" \"\n"
                       "nextrecord(1)\nend"),
              "");
    std::string want;
    for (const Person& p : expected) {
      char day[32];
      snprintf(day, sizeof day, "%02d/%02d/%04d", 5, p.day, 1990);
      want += p.name + "/" + day + " ";
    }
    EXPECT_EQ(host.GetText("got"), want) << c.levels.size() << " levels";
    EXPECT_EQ(host.Eval("countselection(1)"), std::to_string(selected.size()));
  }

  // 4001 stands for a table that does not exist and 4003 for a field that does not. The requests
  // refused with -50 name an existing table and fields, but have an unknown flag (4), no level at
  // all, a picture to sort by, or 16 levels.
  struct Bad {
    int16_t table;
    std::vector<std::pair<int16_t, uint8_t>> levels;
    int16_t error;
  } bad[] = {
      {3, {{1, 3}}, 4001},          {1, {{6, 3}}, 4003},  {1, {{0, 3}}, 4003},
      {1, {{1, 4}}, -50},           {1, {}, -50},         {1, {{5, 3}}, -50},  // a picture
      {1, std::vector<std::pair<int16_t, uint8_t>>(16, {1, 3}), -50},
  };
  for (const Bad& c : bad) {
    std::vector<uint8_t> r = sortRequest(c.table, c.levels);
    host.Service(13, reinterpret_cast<ServiceBlock*>(r.data()));
    EXPECT_EQ(sortError(r), c.error) << c.table << " " << c.levels.size();
  }
  // A failed sort leaves the selection as it was.
  EXPECT_EQ(host.Eval("countselection(1)"), std::to_string(selected.size()));
}

TEST(HostServices, PrintSettingsPerProcess) {
  TestHost host({"TestProbe"});
  ServiceBlock b{};
  // Nothing is handed out before the settings are opened.
  host.Service(130, &b);
  EXPECT_EQ(b.error, -50);
  host.Service(104, &b);
  EXPECT_EQ(b.error, -50);
  host.Service(105, &b);
  EXPECT_EQ(b.error, -50);

  // Service 120 has to come first, since 104 and 130 answer -50 without it. Service 130 then gives
  // the handle of the settings record. The record stays the host's and is handed out again at the
  // next opening, so the test never frees it.
  auto open = [&]() {
    ServiceBlock s{};
    host.Service(120, &s);
    EXPECT_EQ(s.error, 0);
    host.Service(104, &s);
    EXPECT_EQ(s.error, 0);
    host.Service(130, &s);
    EXPECT_EQ(s.error, 0);
    return BlockHandle(reinterpret_cast<uintptr_t>(s.pointer));
  };
  auto close = [&]() {
    ServiceBlock s{};
    host.Service(105, &s);
    return s.error;
  };
  BlockHandle one = open();
  ASSERT_TRUE(IsValidBlock(one));
  EXPECT_EQ(GetRelocatableBlockSize(one), 120);
  int16_t words[12];
  memcpy(words, BlockData(one), sizeof words);
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[7], 576);   // the page's right
  EXPECT_EQ(words[8], -18);   // the paper's top
  // A mark in the first word, to recognise this record by after another process has opened its
  // own.
  words[0] = 77;
  memcpy(BlockData(one), words, 2);
  EXPECT_EQ(close(), 0);
  // Settings closed once are closed; a second call finds nothing open.
  EXPECT_EQ(close(), -50);

  host.SetProcess(2);
  BlockHandle two = open();
  EXPECT_NE(two, one);
  memcpy(words, BlockData(two), 2);
  // The second process starts from the default 3 and does not see the 77 written by the first.
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(close(), 0);
  host.SetProcess(1);
  EXPECT_EQ(open(), one);  // the same record, with what was written into it
  memcpy(words, BlockData(one), 2);
  EXPECT_EQ(words[0], 77);
  EXPECT_EQ(close(), 0);
}

TEST(HostServices, WindowsBelongToTheProcessThatOpenedThem) {
  TestHost host({"TestProbe"});
  ASSERT_EQ(host.Run("f := OpenForm(\"One\"; 10; 40; 110; 140)\nsetprocess(3)\n"
                     "g := OpenForm(\"Two\"; 210; 40; 310; 140)\nsetprocess(1)"),
            "");
  // The list starts with the window opened last, so its head is form Two and the next one is form
  // One.
  WindowRef two = *WindowListHeadCell();
  WindowRef one = NextWindowInList(two);
  ASSERT_NE(one, 0u);
  struct Case {
    WindowRef window;
    int16_t error;
    int32_t process;
  } cases[] = {{one, 0, 1}, {two, 0, 3}, {0, -50, 0}, {0x7777, -50, 0}};
  // The last two cases name no window, once by 0 and once by a made-up number. Both give -50 and
  // leave the process cell at 0.
  for (const Case& c : cases) {
    ServiceBlock b{};
    b.pointer = reinterpret_cast<void*>(uintptr_t(c.window));
    host.Service(90, &b);
    EXPECT_EQ(b.error, c.error) << c.window;
    EXPECT_EQ(b.value1, c.process) << c.window;
  }
  // Forms are numbered in the order they were opened. The second is closed here from process 1,
  // although process 3 opened it.
  ASSERT_EQ(host.Run("CloseForm(1)\nCloseForm(2)"), "");
}

TEST(HostServices, EnvironmentNamesTheDatabaseFileAndTheProgram) {
  TestHost host({"TestProbe"});
  // Without --db the tables are in memory: no file to name.
  ServiceBlock b{};
  host.Service(56, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.name[0], 0);
  EXPECT_EQ(b.text81[0], 0);
  EXPECT_EQ(b.value2, 0x0660);

  std::string dir = host.MapTempDrive('T');
  ASSERT_NE(dir, "");
  mkdir((dir + "/data").c_str(), 0755);
  // The path is set on a running host, so the service has to read it at each call. It is a Linux
  // path inside the folder mapped as T:, which is why the answers below are paths on that drive.
  // Only the folder is made; books.db itself does not exist, and naming it must work all the same.
  host.host().databasePath = dir + "/data/books.db";
  b = ServiceBlock{};
  host.Service(56, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(pascalOf(b.name), "books.db");
  EXPECT_EQ(pascalOf(b.text81), "books.db");
  // The folder reference leads to the file's folder.
  for (int32_t ref : {b.value3, b.value4}) {
    char path[260];
    // A folder reference and a name together give a full path. Without a name, as further down,
    // the result is the folder with its closing backslash.
    ASSERT_EQ(NativePathOfFolderItem(0, int16_t(ref), b.name, path), kNoErr);
    EXPECT_STREQ(path, "T:\\data\\books.db");
  }

  // 115: the program that runs the host, and its folder.
  b = ServiceBlock{};
  host.Service(115, &b);
  EXPECT_EQ(b.error, 0);
  // This is the file name of the test program, so renaming its build target means changing it
  // here.
  EXPECT_EQ(pascalOf(b.name), "ostra_host_services_test");
  char path[260];
  ASSERT_EQ(NativePathOfFolderItem(0, int16_t(b.value1), nullptr, path), kNoErr);
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink does not end the text with a NUL, so the length it returned is used.
  std::string linuxFolder(exe, size_t(n));
  // Cuts the last slash along with the program's name, so the backslash has to be added again for
  // the comparison below.
  linuxFolder.erase(linuxFolder.find_last_of('/'));
  char win[1024];
  ASSERT_GT(WindowsPathOfLinuxPath(linuxFolder.c_str(), win, sizeof win), 0);
  EXPECT_EQ(std::string(path), std::string(win) + "\\");

  // 57 and 164: nothing to switch, the user mode.
  b = ServiceBlock{};
  b.value1 = 0;
  host.Service(57, &b);
  EXPECT_EQ(b.error, 0);
  // Starts at -1 so that the 0 checked below must be the service's own answer.
  b.value1 = -1;
  host.Service(164, &b);
  EXPECT_EQ(b.error, 0);
  EXPECT_EQ(b.value1, 0);
}

}  // namespace
