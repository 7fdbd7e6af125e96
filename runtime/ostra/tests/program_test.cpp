// The ostra program as people run it: exit status, messages, the command listing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "runtime/testkit/testkit.h"

namespace {

// Runs the built ostra program through the shell and checks its exit status and printed text. Most
// tests write a small script to the temporary folder, pass its path with options to run, and
// compare the Outcome. Exact comparisons also prove that no stray message was printed, since both
// output streams are merged; searches are used where other text may surround the answer. Scripts
// and inputs have fixed names in a shared folder, so tests clear old results where leftovers could
// change the answer.
struct Outcome {
  int status;
  std::string output;  // stdout and stderr together
};

// The arguments go to the shell unquoted, so paths in them must not contain spaces. A status of -1
// means the program could not be started or did not exit normally.
Outcome run(const std::string& args, const std::string& input = "") {
  std::string cmd = testkit::PluginDir() + "/../bin/ostra " + args + " 2>&1";
  std::string inputPath;
  // popen opens the pipe for reading only, so the input has to come from a file. A lone line break
  // counts as input; an empty string leaves standard input as the test has it.
  if (!input.empty()) {
    inputPath = testing::TempDir() + "/program_test_input";
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // command starts.
    std::ofstream(inputPath) << input;
    cmd += " < " + inputPath;
  }
  Outcome o{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return o;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
  int st = pclose(p);
  o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  // Removed only after pclose has waited for the program, which may read its input until it ends.
  if (!inputPath.empty()) std::remove(inputPath.c_str());
  return o;
}

// Returns the full path. A file of the same name is overwritten, and removing it is left to the
// caller.
std::string script(const std::string& name, const std::string& text) {
  std::string path = testing::TempDir() + "/" + name;
  std::ofstream(path) << text;
  return path;
}

TEST(Program, RunsTheHelloExample) {
  Outcome o = run(testkit::SourcePath("examples/hello.ost"));
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("Linkwell v2.6\n"), std::string::npos);
  EXPECT_NE(o.output.find("Debug logging disabled!\n"), std::string::npos);
}

TEST(Program, RunsTheTablesExampleOverADatabaseFile) {
  std::string db = testing::TempDir() + "/program_test_books.db";
  // A database left by an earlier run would raise the first count above 4.
  std::remove(db.c_str());
  std::string example = testkit::SourcePath("examples/tables.ost");
  Outcome o = run(example + " --db " + db);
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output,
            "4 books in all\n3 of them from 1998 on:\n"
            "  1998  The Long Winter Garden, M. Okafor  12.50\n"
            "  2004  Salt and Iron, R. Lindqvist  18.00\n"
            "  2011  A Map of Small Towns, J. Haddad  22.40\n");
  // The second run finds the table and its books, and adds them again.
  o = run(example + " --db " + db);
  EXPECT_EQ(o.status, 0) << o.output;
  // Only the first line is compared: 4 books from the first run and 4 more make 8.
  EXPECT_EQ(o.output.substr(0, o.output.find('\n')), "8 books in all");
  std::remove(db.c_str());
}

TEST(Program, AScriptErrorFailsWithItsLine) {
  // The open parenthesis is on the second line, hence the ":2:" in the message.
  std::string path = script("program_test_bad.ost", "print(1)\nx := (\n");
  Outcome o = run(path);
  EXPECT_EQ(o.status, 1);
  // The whole script is read before it runs: nothing is printed.
  EXPECT_EQ(o.output, path + ":2: expected a value before the end of the line\n");
  std::remove(path.c_str());
}

TEST(Program, TestPluginsLoadOnlyWhenNamed) {
  std::string path = script("program_test_probe.ost", "print(TestProbe.Echo(9))\n");
  Outcome o = run(path);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.output.find("unknown plug-in TestProbe"), std::string::npos) << o.output;
  // The exact output below shows that the database and drive options are accepted after the script
  // without printing anything.
  o = run(path + " --plugin TestProbe --db /tmp/x.db --drive T=/tmp");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_EQ(o.output, "9\n");
  std::remove(path.c_str());
}

TEST(Program, ListsCommands) {
  Outcome o = run("--commands Linkwell");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output,
            "Linkwell\n  1 Version() -> string\n  2 Reserved2() -> longint\n"
            "  10 Reserved10() -> longint\n  21 DebugText() -> text\n");
  o = run("--commands TestProbe");
  // The & marks parameters that the command changes.
  EXPECT_NE(o.output.find("  3 Swap(longint& a; longint& b)\n"), std::string::npos);
  EXPECT_NE(o.output.find("  area 30 Box\n"), std::string::npos);
}

TEST(Program, DrivesAndDialogsFromAScript) {
  std::string dir = testing::TempDir() + "/program_test_drive";
  mkdir(dir.c_str(), 0755);
  char real[4096];
  // The program prints the resolved path, which can differ from dir through links or doubled
  // slashes.
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  // The script asks for DATA.TXT, so the lookup must ignore case and answer with the name as it is
  // on disk.
  std::ofstream(std::string(real) + "/Data.txt") << "x";
  // C++ turns each four backslashes into two in the script file.
  std::string path = script("program_test_drive.ost",
                            "print(TestProbe.LinuxPath(\"Q:\\\\DATA.TXT\"))\n"
                            "print(TestProbe.AskFile(\"Where?\"))\nprint(TestProbe.AskFile(\"Again?\"))\n");
  // The dialogs ask on the terminal: a path, then an empty line that cancels.
  Outcome o = run(path + " --plugin TestProbe --drive q=" + dir, "Q:\\Data.txt\n\n");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find(std::string(real) + "/Data.txt\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Open a file: Where?\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("Q:\\Data.txt\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("(cancelled)\n"), std::string::npos) << o.output;

  // The drive is given as q above and as Q here; the script says Q: in both runs.
  o = run(path + " --plugin TestProbe --drive Q=" + dir + "/missing");
  EXPECT_EQ(o.status, 2);
  // The message is the whole output, so the script did not start. It repeats the folder as given,
  // not resolved.
  EXPECT_EQ(o.output, "ostra: cannot map drive Q: to " + dir + "/missing (no such folder)\n");
  std::remove(path.c_str());
  // The file goes first, because rmdir removes only an empty folder.
  std::remove((std::string(real) + "/Data.txt").c_str());
  rmdir(dir.c_str());
}

// Host code clicks and types into a modal dialog; one that the script leaves unanswered is
// cancelled, with a note, and the script goes on.
TEST(Program, InputFromTheScriptAndCancelledDialogs) {
  // The probe's dialog spans (100, 100) to (300, 200) on the screen, so this click lands 50 across
  // and 70 down inside it, on item 1.
  std::string path = script("program_test_input.ost",
                            "click(150; 170)\n"
                            "print(TestProbe.Ask())\n"
                            "typetext(\"note\")\n"
                            "print(TestProbe.Ask())\n"
                            "print(\"after\")\n");
  Outcome o = run(path + " --plugin TestProbe");
  EXPECT_EQ(o.status, 0) << o.output;
  // Item 1 with an empty edit text leaves the space before the line break.
  EXPECT_NE(o.output.find("1 \n"), std::string::npos) << o.output;
  // Typing presses no button, so the second dialog ends as item 2 when the input runs out, with
  // the typed text still readable.
  EXPECT_NE(o.output.find("2 note\nafter\n"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("ostra: input script used up in WaitForNextEvent"), std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("answered as cancelled\n"), std::string::npos) << o.output;
  std::remove(path.c_str());
}

// An alert that a plug-in shows asks on the terminal.
TEST(Program, AlertsAskOnTheTerminal) {
  std::string path = script("program_test_alert.ost", "Sheafer.WriteInteger(0; 5)\nprint(\"after\")\n");
  // The single line break answers the alert; without it the program would read the test's own
  // standard input.
  Outcome o = run(path + " --plugin Sheafer", "\n");
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("Alert 15001: This is not a bundle."), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("after\n"), std::string::npos) << o.output;
  std::remove(path.c_str());
}

// The screen and each window the script leaves open become PNG files of the right sizes.
TEST(Program, SnapshotSavesTheScreenAndEachWindow) {
  std::string dir = testing::TempDir() + "/program_test_snapshot";
  // Pictures from an earlier run could satisfy the checks below or break the one for a missing
  // third window.
  std::system(("rm -rf " + dir).c_str());
  std::string s = script("snapshot.ost",
                         "var f: longint\n"
                         "f := OpenForm(\"One\"; 40; 60; 240; 160)\n"
                         "f := OpenForm(\"Two\"; 300; 200; 400; 300)\n");
  Outcome o = run(s + " --snapshot " + dir);
  EXPECT_EQ(o.status, 0) << o.output;
  // Reads the size from the file's first 24 bytes: the 8-byte signature, the length and type of
  // the first chunk, then width at 16 and height at 20. A missing, short or foreign file gives -1,
  // -1.
  auto pngSize = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return std::pair<int, int>{-1, -1};
    // The most significant byte comes first: 0, 0, 4, 0 is 4 * 256 = 1024.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return std::pair<int, int>{be(16), be(20)};
  };
  EXPECT_EQ(pngSize(dir + "/screen.png"), (std::pair<int, int>{1024, 768}));
  // Front to back: "Two" was opened last. Frames are a little larger than the content.
  auto front = pngSize(dir + "/window-1.png");
  auto back = pngSize(dir + "/window-2.png");
  // "Two" is 400 - 300 = 100 wide and "One" 240 - 40 = 200; the frame may add up to 9.
  EXPECT_GE(front.first, 100);
  EXPECT_LT(front.first, 110);
  EXPECT_GE(back.first, 200);
  EXPECT_LT(back.first, 210);
  // No third picture means that just the two windows were saved.
  EXPECT_EQ(pngSize(dir + "/window-3.png").first, -1);
}

// A pop-up that the script leaves with the button held is pictured open, before the program
// lets it go; the final pictures show the screen after it closed.
TEST(Program, SnapshotPicturesALoopLeftWaiting) {
  std::string dir = testing::TempDir() + "/program_test_waiting";
  std::system(("rm -rf " + dir).c_str());
  Outcome o = run(testkit::SourcePath("examples/grid_edit.ost") + " --snapshot " + dir);
  EXPECT_EQ(o.status, 0) << o.output;
  EXPECT_NE(o.output.find("answered as cancelled"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("After the calendar:"), std::string::npos) << o.output;
  // A file that cannot be opened reads as an empty string.
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string open = bytes(dir + "/waiting-1/screen.png"), closed = bytes(dir + "/screen.png");
  // The sizes are checked first, since a missing picture would also differ from a real one.
  EXPECT_GT(open.size(), 100u);
  EXPECT_GT(closed.size(), 100u);
  EXPECT_NE(open, closed);
  // The script was left waiting once, so there is no second set of pictures.
  EXPECT_TRUE(bytes(dir + "/waiting-2/screen.png").empty());
}

// A wrong command line exits with 2, a script that cannot be read with 1, the status that script
// errors also give.
TEST(Program, UsageErrors) {
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("--bogus x.ost").status, 2);
  EXPECT_EQ(run("/nonexistent/script.ost").status, 1);
}

}  // namespace
