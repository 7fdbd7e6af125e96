// Plug-in commands that call host services, run from host code through the ostra program as
// people run it: the answers come from the host's real tables, windows, files and settings.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/testkit/testkit.h"

namespace {

struct Outcome {
  int status;
  std::string output;  // stdout, then stderr
};

// A folder of its own for each test, the program's current folder while it runs.
struct ProgramServices : ::testing::Test {
  std::string dir;
  void SetUp() override {
    std::string pattern = testing::TempDir() + "/program_services_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    ASSERT_NE(mkdtemp(buf.data()), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(buf.data(), real), nullptr);
    dir = real;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

  // The Windows path of a file of the folder (C: is the root).
  std::string windows(const std::string& leaf) const {
    std::string w = "C:" + dir + "/" + leaf;
    for (char& c : w)
      if (c == '/') c = '\\';
    return w;
  }

  Outcome run(const std::string& code, const std::string& args = "") {
    std::string script = dir + "/script.ost";
    std::ofstream(script) << code;
    std::string err = dir + "/stderr.txt";
    std::string cmd = "cd '" + dir + "' && " + testkit::PluginDir() + "/../bin/ostra script.ost " +
                      args + " 2>'" + err + "'";
    Outcome o{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
    int st = pclose(p);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(err);
    o.output += std::string(std::istreambuf_iterator<char>(in), {});
    return o;
  }
};

TEST_F(ProgramServices, ProbewellReadsTheTablesFieldsAndPrintSettings) {
  Outcome o = run(
      "t := newtable(\"People\")\n"
      "newfield(t; \"Name\"; \"alpha\"; 20)\n"
      "newfield(t; \"Age\"; \"integer\")\n"
      "u := newtable(\"Places\")\n"
      "array nums: integer[0]\n"
      "array names: text[0]\n"
      "Probewell.StructureList(0; false; nums; names)\n"
      "print(\"tables \" & size(names) & \" \" & names[1] & \" \" & names[2] & \" \" & nums[2])\n"
      "Probewell.StructureList(1; true; nums; names)\n"
      "print(\"fields \" & size(names) & \" \" & names[1] & \" \" & names[2])\n"
      "print(\"flagged \" & Probewell.TableFlagged(2) & \" \" & Probewell.FieldFlagged(1; 2))\n"
      "var a, b, c: integer\n"
      "var n: string\n"
      "Probewell.FieldDetails(1; 1; a; b; c; n)\n"
      "print(\"details \" & a & \" \" & b & \" \" & c & \" \" & n)\n"
      "var tb, fd: integer\n"
      "tb := 0\n"
      "Probewell.StructureAtPoint(20; 20; tb; fd)\n"
      "print(\"at point \" & tb & \" \" & fd)\n"
      "array list: text[0]\n"
      "Probewell.NameList(list; true; true)\n"
      "print(\"names \" & size(list) & \" \" & list[1] & \" \" & list[3])\n"
      "\xE2\x97\x8Ashared := 1\n"
      "Probewell.OtherNameList(list; false; true)\n"
      "print(\"others \" & size(list) & \" \" & list[1])\n"
      "var s, o1, o2, o3, l, tp, r, bt: integer\n"
      "s := Probewell.SetPrintLayout(600; 3; 4; 36; 36; 576; 756)\n"
      "s := Probewell.GetPrintLayout(o1; o2; o3; l; tp; r; bt)\n"
      "print(\"print \" & s & \" \" & o1 & \" \" & l & \" \" & r)\n"
      "print(\"version \" & Probewell.HostVersion())\n");
  EXPECT_EQ(o.status, 0) << o.output;
  for (const char* line : {"tables 2 People Places 2\n", "fields 2 Name Age\n",
                           "flagged False False\n", "details 0 20 0 Name\n", "at point 0 0\n",
                           "names 4 People People.Name\n",
                           "others 1 shared\n", "print 0 600 36 576\n",
                           "version 6.6.0\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;
}

TEST_F(ProgramServices, PanewellListsWindowsByProcess) {
  Outcome o = run(
      "f := OpenForm(\"One\"; 10; 40; 110; 140)\n"
      "setprocess(2)\n"
      "g := OpenForm(\"Two\"; 210; 40; 310; 140)\n"
      "setprocess(1)\n"
      "array w: longint[0]\n"
      "Panewell.ListWindows(w; false; 2)\n"
      "print(\"process 2: \" & size(w) & \" \" & Panewell.WindowTitle(w[1]) & \" \" & "
      "Panewell.WindowProcess(w[1]))\n"
      "Panewell.ListWindows(w; false; 1)\n"
      "print(\"process 1: \" & size(w) & \" \" & Panewell.WindowTitle(w[1]))\n"
      "Panewell.ListWindows(w; false; 0)\n"
      "print(\"all: \" & size(w))\n");
  EXPECT_EQ(o.status, 0) << o.output;
  for (const char* line : {"process 2: 1 Two 2\n", "process 1: 1 One\n", "all: 2\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;
}

// The current folder is where the program started: relative paths and the default folder start
// there; the database of --db is the structure and data file, named with its folder.
TEST_F(ProgramServices, DirwellFindsTheFilesAndFoldersOfTheHost) {
  Outcome o = run(
      "t := newtable(\"Books\")\n"
      "print(\"structure \" & Dirwell.StructureFilePath())\n"
      "print(\"data \" & Dirwell.DataFilePath())\n"
      "print(\"default \" & Dirwell.DefaultFolder())\n"
      "print(\"made \" & Dirwell.CreateFolder(\"made\"))\n"
      "print(\"host folder \" & Dirwell.SpecialFolder(\"\"; \"zqv \"; false))\n"
      "print(\"program \" & Dirwell.HostProgramPath())\n",
      "--db books.db");
  EXPECT_EQ(o.status, 0) << o.output;
  struct stat st;
  EXPECT_EQ(stat((dir + "/made").c_str(), &st), 0) << "the folder is made in the current folder";
  EXPECT_EQ(stat((dir + "/books.db").c_str(), &st), 0);
  std::string program = testkit::PluginDir() + "/../bin/ostra";
  char real[PATH_MAX];
  ASSERT_NE(realpath(program.c_str(), real), nullptr);
  std::string programWin = "C:" + std::string(real);
  for (char& c : programWin)
    if (c == '/') c = '\\';
  std::string folderWin = programWin.substr(0, programWin.find_last_of('\\') + 1);
  for (const std::string& line :
       {"structure " + windows("books.db") + "\n", "data " + windows("books.db") + "\n",
        "default " + windows("") + "\n", std::string("made 0\n"),
        "host folder " + folderWin + "\n", "program " + programWin + "\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;

  // With the tables in memory there is no file to name.
  o = run("print(\"[\" & Dirwell.StructureFilePath() & \"][\" & Dirwell.DataFilePath() & \"]\")\n");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("[][]\n"), std::string::npos) << o.output;
}

// Inputwell's tracking follows the scripted mouse in the program's global coordinates, and the
// keys held for a step are let go when the script ends.
TEST_F(ProgramServices, InputwellFollowsTheScriptedInput) {
  std::ifstream example(testkit::SourcePath("examples/input.ost"));
  std::string code((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(code.empty());
  Outcome o = run(code);
  EXPECT_EQ(o.status, 0) << o.output;
  for (const char* line :
       {"The outline was let go at 160, 130\n", "The mouse rests at 160, 130\n",
        "Double click: True\n", "Command held: 1, button down: True\n",
        "Afterwards: 0, button down: False\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;
}

// A button area on a host form, worked by scripted clicks and drags: released inside it is a
// click, dragged out or pressed outside it is none. The form plays each gesture out whole.
TEST_F(ProgramServices, AFormsAreaTakesScriptedClicksAndDrags) {
  Outcome o = run(
      "f := OpenForm(\"Buttons\"; 100; 100; 300; 200)\n"
      "a := AddFormArea(f; \"Forkwell\"; 25; \"Go\"; 10; 10; 90; 50)\n"
      "var b: longint\n"
      "b := FormAreaHandle(f; \"Go\")\n"
      "Forkwell.PictureButtonProperties(b; 0; 0; 0; true)\n"
      "n := RunFormEvents(f)\n"
      "click(130; 130; 0; 3)\n"
      "n := RunFormEvents(f)\n"
      "print(\"click \" & n & \" \" & Forkwell.PictureButtonClicked(b))\n"
      "drag(130; 130; 250; 190; 5)\n"
      "n := RunFormEvents(f)\n"
      "print(\"dragged out \" & Forkwell.PictureButtonClicked(b))\n"
      "drag(250; 190; 140; 140; 5)\n"
      "n := RunFormEvents(f)\n"
      "print(\"pressed outside \" & Forkwell.PictureButtonClicked(b))\n"
      "click(150; 140)\n"
      "n := RunFormEvents(f)\n"
      "print(\"again \" & Forkwell.PictureButtonClicked(b) & \" \" & inputticksleft())\n");
  EXPECT_EQ(o.status, 0) << o.output;
  for (const char* line : {"click 2 True\n", "dragged out False\n", "pressed outside False\n",
                           "again True 0\n"})
    EXPECT_NE(o.output.find(line), std::string::npos) << line << "\n" << o.output;
}

// The message box's caption is the title of the host's main window.
TEST_F(ProgramServices, StartwellNotifiesUnderTheHostsName) {
  Outcome o = run("print(Startwell.NotifyUser(\"Import done\"; 0; false; false))\n");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("0\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Ostra: Import done\n"), std::string::npos) << o.output;
}

}  // namespace
