// The byte-file commands driven through host code on a scratch drive, as a user's code would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "plugins/bytewell/file_dialogs.h"
#include "plugins/bytewell/tests/host_code_fixture.h"
#include "well/file_specs.h"

namespace {

class ByteFiles : public BytewellHostCode {
 protected:
  // Opens T:\name for reading and writing into the host variable ref.
  void OpenRef(const std::string& name) {
    host.SetInteger("ref", 0);
    host.SetText("path", "T:\\" + name);
    ASSERT_EQ(host.Run("ref := Bytewell.Open(path; \"\")"), "");
    ASSERT_GT(host.GetInteger("ref"), 0);
  }
};

TEST_F(ByteFiles, CreateWriteSearchReadCloseAndReopen) {
  EXPECT_EQ(Printed(R"(
var path: text
var ref, status: integer
path := "T:\\notes.txt"
ref := Bytewell.Create(path; "ostr"; "TEXT"; "")
print(ref > 0)
print(Bytewell.WriteText(ref; "alpha\rbeta\r\rdelta"))
print(Bytewell.FileLength(ref) & " " & Bytewell.GetMark(ref))
print(Bytewell.SetMark(ref; 0; -1) & " " & Bytewell.GetMark(ref))
print(Bytewell.SearchForward(ref; "beta") & " " & Bytewell.GetMark(ref))
print(Bytewell.SearchForward(ref; "beta") & " " & Bytewell.GetMark(ref))
print(Bytewell.SearchForward(ref; "gamma") & " " & Bytewell.GetMark(ref))
print(Bytewell.SearchBackward(ref; "alpha") & " " & Bytewell.GetMark(ref))
print(Bytewell.SearchBackward(ref; "alpha") & " " & Bytewell.GetMark(ref))
print(Bytewell.ReadBytes(ref; 3) & " " & Bytewell.GetMark(ref))
Bytewell.Close(ref)
print(ref)
)"),
            "True\n0\n17 17\n0 0\n0 6\n0 6\n-39 6\n0 0\n-40 0\nalp 3\n0\n");
  EXPECT_EQ(drive.Read("notes.txt"), "alpha\rbeta\r\rdelta");

  // Reopened through the dialog: an empty path asks, and receives the path chosen.
  PushFileDialogReplyPath("T:\\NOTES.TXT");
  EXPECT_EQ(Printed(R"(
path := ""
ref := Bytewell.OpenReadOnly(path; "Where are the notes?")
print(ref > 0)
print(path)
print(Bytewell.PathOfFile(ref))
var line: text
while Bytewell.GetMark(ref) < Bytewell.FileLength(ref)
  line := Bytewell.ReadToDelimiter(ref; "\r")
  print("[" & line & "] " & Bytewell.GetMark(ref))
end
print("[" & Bytewell.ReadToDelimiter(ref; "\r") & "] " & Bytewell.GetMark(ref))
print(Bytewell.WriteText(ref; "x"))
Bytewell.Close(ref)
)"),
            "True\nT:\\notes.txt\nT:\\notes.txt\n[alpha] 6\n[beta] 11\n[] 12\n[delta] 17\n[] 17\n"
            "-61\n");
  ASSERT_EQ(FileDialogCallCount(), 1);
  FileDialogRequest asked;
  ASSERT_TRUE(GetFileDialogCall(0, &asked));
  EXPECT_EQ(asked.kind, kDialogOpenFile);
  EXPECT_STREQ(asked.prompt, "Where are the notes?");
  EXPECT_EQ(asked.typeCount, 1);
  EXPECT_EQ(asked.types[0], 0x54455854u);  // 'TEXT'
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

// The type and creator strings reach the file in the layer's order, first character first.
TEST_F(ByteFiles, CreatedFilesCarryTheirTypeAndCreator) {
  EXPECT_EQ(Printed(R"(
var path: text
var ref: integer
path := "T:\\data.bin"
ref := Bytewell.Create(path; "ostr"; "DATA"; "")
print(ref > 0)
Bytewell.Close(ref)
)"),
            "True\n");
  char path[260] = "T:\\data.bin";
  FileSpec spec;
  ASSERT_EQ(well::MakeFileSpecFromPath(&spec, path), kNoErr);
  CatalogInfoBlock info{};
  ASSERT_EQ(well::GetSpecCatalogInfo(&info, &spec), kNoErr);
  EXPECT_EQ(FourCharCode(info.fileType), 0x44415441u);  // 'DATA'
  EXPECT_EQ(FourCharCode(info.creator), 0x6F737472u);   // 'ostr'
}

TEST_F(ByteFiles, CancelledDialogsGiveZeroAndLeaveThePathEmpty) {
  PushFileDialogReplyCancel();
  PushFileDialogReplyCancel();
  EXPECT_EQ(Printed(R"(
var path: text
path := ""
print(Bytewell.Open(path; "Open what?"))
print("[" & path & "]")
print(Bytewell.Create(path; "ostr"; "TEXT"; "Save as?"))
print("[" & path & "]")
)"),
            "0\n[]\n0\n[]\n");
  ASSERT_EQ(FileDialogCallCount(), 2);
  FileDialogRequest save;
  ASSERT_TRUE(GetFileDialogCall(1, &save));
  EXPECT_EQ(save.kind, kDialogSaveFile);
  EXPECT_STREQ(save.prompt, "Save as?");
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

TEST_F(ByteFiles, CreateThroughTheSaveDialogReplacesAnExistingFile) {
  drive.Write("old.txt", "old contents");
  PushFileDialogReplyPath("T:\\old.txt");
  EXPECT_EQ(Printed(R"(
var path: text
var ref: integer
path := ""
ref := Bytewell.Create(path; "ostr"; "TEXT"; "Save the report as")
print(path)
print(Bytewell.FileLength(ref))
print(Bytewell.WriteText(ref; "new"))
Bytewell.Close(ref)
)"),
            "T:\\old.txt\n0\n0\n");
  EXPECT_EQ(drive.Read("old.txt"), "new");
}

TEST_F(ByteFiles, OpeningAFileThatIsNotThere) {
  EXPECT_EQ(Printed(R"(
var path: text
path := "T:\\missing.txt"
print(Bytewell.Open(path; ""))
path := "Q:\\anything.txt"
print(Bytewell.OpenReadOnly(path; "") < 0)
)"),
            "-43\nTrue\n");
  EXPECT_EQ(FileDialogCallCount(), 0);
}

// Every command that takes a reference answers the layer's error for one that is not open.
TEST_F(ByteFiles, ReferencesThatAreNotOpen) {
  struct Case {
    const char* expression;
    const char* answer;
  } cases[] = {
      {"Bytewell.GetMark(77)", "-51"},
      {"Bytewell.SetMark(77; 0; -1)", "-51"},
      {"Bytewell.SearchForward(77; \"a\")", "-51"},
      {"Bytewell.SearchBackward(77; \"a\")", "-51"},
      {"Bytewell.ReadBytes(77; 4)", ""},
      {"Bytewell.ReadToDelimiter(77; \"\\r\")", ""},
      {"Bytewell.WriteText(77; \"abc\")", "-51"},
      {"Bytewell.FileLength(77)", "-51"},
      {"Bytewell.SetFileLength(77; 10)", "-51"},
      {"Bytewell.PathOfFile(77)", ""},
      {"Bytewell.GetMark(0)", "-51"},
      {"Bytewell.GetMark(-3)", "-51"},
  };
  for (const Case& c : cases) EXPECT_EQ(host.Eval(c.expression), c.answer) << c.expression;
}

TEST_F(ByteFiles, CloseZeroesItsVariableWhateverTheReference) {
  for (int16_t ref : {int16_t(77), int16_t(0), int16_t(-1)}) {
    host.SetInteger("ref", ref);
    ASSERT_EQ(host.Run("Bytewell.Close(ref)"), "");
    EXPECT_EQ(host.GetInteger("ref"), 0) << ref;
  }
  drive.Write("a.txt", "abc");
  OpenRef("a.txt");
  int16_t open = host.GetInteger("ref");
  ASSERT_EQ(host.Run("Bytewell.Close(ref)"), "");
  EXPECT_EQ(host.GetInteger("ref"), 0);
  EXPECT_EQ(host.Eval("Bytewell.GetMark(" + std::to_string(open) + ")"), "-51");
}

TEST_F(ByteFiles, SettingTheMark) {
  drive.Write("ten.bin", "0123456789");
  OpenRef("ten.bin");
  struct Case {
    int32_t start;  // the mark before
    int32_t offset;
    int16_t mode;
    int16_t status;
    int32_t mark;  // the mark after
  } cases[] = {
      {5, -5, -1, 0, 0},   // from the start, a negative offset is raised to 0
      {5, 4, -1, 0, 4},    //
      {5, 20, -1, -39, 10},
      {5, 3, 1, 0, 10},    // from the end, a positive offset is lowered to 0
      {5, -4, 1, 0, 6},    //
      {5, -20, 1, -40, 0},
      {5, -2, 0, 0, 3},    // any other mode moves from the mark
      {5, 2, 3, 0, 7},     //
      {5, -9, 0, -40, 0},  // before the start: the mark stays at the start
      {5, 9, 7, -39, 10},  // past the end: at the end
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run("Bytewell.SetMark(ref; " + std::to_string(c.start) + "; -1)"), "");
    std::string call = "Bytewell.SetMark(ref; " + std::to_string(c.offset) + "; " +
                       std::to_string(c.mode) + ")";
    EXPECT_EQ(host.Eval(call), std::to_string(c.status)) << call;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(c.mark)) << call;
  }
}

// The searches read the file a buffer at a time: a match must be found wherever it falls
// against the buffer's edges, forwards and backwards.
TEST_F(ByteFiles, SearchesFindMatchesAcrossBufferEdges) {
  const std::string needle = "NEEDLE";
  const int32_t size = 20000;
  for (int32_t at : {0, 1, 8186, 8187, 8191, 8192, 8193, 16378, 16383, 16384, 19994}) {
    std::string bytes(size_t(size), 'x');
    bytes.replace(size_t(at), needle.size(), needle);
    drive.Write("big.bin", bytes);
    OpenRef("big.bin");
    EXPECT_EQ(host.Eval("Bytewell.SearchForward(ref; \"NEEDLE\")"), "0") << at;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(at)) << at;
    ASSERT_EQ(host.Run("Bytewell.SetMark(ref; 0; 1)"), "");
    EXPECT_EQ(host.Eval("Bytewell.SearchBackward(ref; \"NEEDLE\")"), "0") << at;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(at)) << at;
    // Past the match forwards, before it backwards: nothing more, and the mark stays.
    ASSERT_EQ(host.Run("Bytewell.SetMark(ref; " + std::to_string(at + 1) + "; -1)"), "");
    EXPECT_EQ(host.Eval("Bytewell.SearchForward(ref; \"NEEDLE\")"), "-39") << at;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(at + 1)) << at;
    ASSERT_EQ(host.Run("Bytewell.SetMark(ref; " + std::to_string(at + 5) + "; -1)"), "");
    EXPECT_EQ(host.Eval("Bytewell.SearchBackward(ref; \"NEEDLE\")"), "-40") << at;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(at + 5)) << at;
    ASSERT_EQ(host.Run("Bytewell.Close(ref)"), "");
  }
}

TEST_F(ByteFiles, ReadingToADelimiterLineByLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string delimiter;  // host code's spelling
    std::string lines;      // each read as [line] mark
  } cases[] = {
      {"two letters", "ab\rcd", "\\r", "[ab] 3\n[cd] 5\n"},
      {"ends with the delimiter", "ab\rcd\r", "\\r", "[ab] 3\n[cd] 6\n"},
      {"empty lines", "\r\ra\r", "\\r", "[] 1\n[] 2\n[a] 4\n"},
      {"two-byte delimiter", "one\r\ntwo\r\n\r\n", "\\r\\n", "[one] 5\n[two] 10\n[] 12\n"},
      {"no delimiter at all", "just one line", "\\r", "[just one line] 13\n"},
      {"a delimiter across the buffer's edge", std::string(8191, 'L') + "\r\nz", "\\r\\n",
       "[" + std::string(8191, 'L') + "] 8193\n[z] 8194\n"},
      // Longer than a text holds: the line comes in parts and the mark moves past each.
      {"a line longer than a text", std::string(40000, 'w') + "\rz", "\\r",
       "[" + std::string(32767, 'w') + "] 32767\n[" + std::string(7233, 'w') + "] 40001\n[z] 40002\n"},
      {"a last line longer than a text", std::string(40000, 'w'), "\\r",
       "[" + std::string(32767, 'w') + "] 32767\n[" + std::string(7233, 'w') + "] 40000\n"},
  };
  for (const Case& c : cases) {
    drive.Write("lines.txt", c.bytes);
    OpenRef("lines.txt");
    // Bounded, so that a read that leaves the mark in place fails instead of looping.
    EXPECT_EQ(Printed("var reads: longint\nreads := 0\n"
                      "while Bytewell.GetMark(ref) < Bytewell.FileLength(ref) and reads < 9\n"
                      "  reads := reads + 1\n"
                      "  print(\"[\" & Bytewell.ReadToDelimiter(ref; \"" + c.delimiter +
                      "\") & \"] \" & Bytewell.GetMark(ref))\nend"),
              c.lines)
        << c.name;
    // At the end: an empty text, the mark where it was.
    EXPECT_EQ(Printed("print(\"[\" & Bytewell.ReadToDelimiter(ref; \"" + c.delimiter +
                      "\") & \"] \" & Bytewell.GetMark(ref))"),
              "[] " + std::to_string(c.bytes.size()) + "\n")
        << c.name;
    ASSERT_EQ(host.Run("Bytewell.Close(ref)"), "");
  }
}

TEST_F(ByteFiles, ReadingBytes) {
  drive.Write("big.bin", std::string(20000, 'q'));
  OpenRef("big.bin");
  struct Case {
    int16_t count;
    size_t length;  // of the text read
    int32_t mark;   // after
  } cases[] = {
      {32000, 16384, 16384},  // at most 16,384 bytes at a time
      {0, 0, 16384},
      {-4, 0, 16384},
      {10000, 3616, 20000},   // what there was before the end
      {10, 0, 20000},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(host.Run("t := Bytewell.ReadBytes(ref; " + std::to_string(c.count) + ")"), "");
    EXPECT_EQ(host.GetText("t"), std::string(c.length, 'q')) << c.count;
    EXPECT_EQ(host.Eval("Bytewell.GetMark(ref)"), std::to_string(c.mark)) << c.count;
  }
}

TEST_F(ByteFiles, FileLengthsAndWritesAtTheMark) {
  drive.Write("a.txt", "abcdef");
  OpenRef("a.txt");
  EXPECT_EQ(Printed(R"(
print(Bytewell.SetMark(ref; 2; -1) & " " & Bytewell.WriteText(ref; "XY") & " " & Bytewell.GetMark(ref))
print(Bytewell.WriteText(ref; ""))
print(Bytewell.SetFileLength(ref; 3) & " " & Bytewell.FileLength(ref))
print(Bytewell.SetFileLength(ref; -1) & " " & Bytewell.FileLength(ref))
Bytewell.Close(ref)
)"),
            "0 0 4\n0\n0 3\n-50 3\n");
  EXPECT_EQ(drive.Read("a.txt"), "abX");
}

TEST_F(ByteFiles, ListingTheOpenFiles) {
  drive.Write("one.txt", "1");
  drive.Write("two.txt", "2");
  EXPECT_EQ(Printed(R"(
var p1, p2: text
var r1, r2: integer
p1 := "T:\\one.txt"
p2 := "T:\\two.txt"
r1 := Bytewell.OpenReadOnly(p1; "")
r2 := Bytewell.Open(p2; "")
array files: text[0]
print(Bytewell.ListOpenFiles(files; 0) & " " & size(files))
print(files[1])
print(files[2])
print(Bytewell.ListOpenFiles(files; 1) & " " & size(files))
array numbers: integer[2]
print(Bytewell.ListOpenFiles(numbers; 0) & " " & size(numbers))
Bytewell.Close(r1)
Bytewell.Close(r2)
)"),
            "0 2\nT:\\one.txt\nT:\\two.txt\n0 0\n-50 2\n");
}

TEST_F(ByteFiles, TheExampleRunsOnTheScratchDrive) {
  EXPECT_EQ(host.RunFile(testkit::SourcePath("examples/bytes.ost")), "");
  EXPECT_EQ(host.Output(),
            "Created T:\\bytes-example.txt\n"
            "Wrote 20 bytes\n"
            "\"pea\" starts at 7: pears\n"
            "\"kiwis\": -39 (not in the file)\n"
            "Searching back from the end finds \"apples\" at 0\n"
            "Line 1: [apples]\n"
            "Line 2: [pears]\n"
            "Line 3: []\n"
            "Line 4: [plums]\n"
            "Writing to a file opened read-only: -61\n"
            "After closing, the reference is 0\n");
  EXPECT_EQ(drive.Read("bytes-example.txt"), "apples\rpears\r\rplums\r");
}

// The open dialog's hook puts the prompt into the dialog, below its own items, the first time
// the dialog calls it. The dialog here is the reply queue's fallback, which calls the hook as a
// drawn dialog would before it answers.
int32_t DialogThatCallsItsHook(const FileDialogRequest*, char* out, int32_t capacity) {
  bytewell::OpenDialogHook(-1, nullptr);
  std::strncpy(out, "T:\\a.txt", size_t(capacity));
  return 1;
}

TEST_F(ByteFiles, TheOpenDialogShowsThePrompt) {
  drive.Write("a.txt", "abc");
  bytewell::ForgetPromptItem();
  SetFileDialogFallback(DialogThatCallsItsHook);
  FileSpec spec{};
  uint8_t prompt[256];
  std::string longPrompt(250, 'p');
  testkit::SetPascal(prompt, longPrompt);
  const uint8_t types[1] = {0};
  EXPECT_TRUE(bytewell::ChooseFileToOpenWithPrompt(prompt, types, bytewell::DialogPlace(0, 0),
                                                   &spec));
  SetFileDialogFallback(nullptr);
  const bytewell::PromptItem& item = bytewell::LastPromptItem();
  ASSERT_TRUE(item.added);
  EXPECT_EQ(item.heightGrowth, 30);
  EXPECT_EQ(item.itemType, 8);
  EXPECT_EQ(item.rect.left, 12);
  EXPECT_EQ(item.rect.top, 191);
  EXPECT_EQ(item.rect.bottom, 223);
  EXPECT_EQ(item.rect.right, bytewell::kOpenDialogWidth - 12);
  EXPECT_EQ(testkit::PascalBytes(item.text), longPrompt.substr(0, 240));
  FileDialogRequest asked;
  ASSERT_TRUE(GetFileDialogCall(0, &asked));
  EXPECT_EQ(asked.typeCount, -1);  // no types: every file
  EXPECT_EQ(std::string(asked.prompt), longPrompt.substr(0, 240));

  // Without a prompt the dialog is left as it is.
  bytewell::ForgetPromptItem();
  SetFileDialogFallback(DialogThatCallsItsHook);
  prompt[0] = 0;
  EXPECT_TRUE(bytewell::ChooseFileToOpenWithPrompt(prompt, types, bytewell::DialogPlace(0, 0),
                                                   &spec));
  SetFileDialogFallback(nullptr);
  EXPECT_FALSE(bytewell::LastPromptItem().added);
}

}  // namespace
