// Opening and printing: programs start with their arguments as given, documents through their
// program, and the empty, missing and too long paths.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "plugins/system/startwell/tests/startwell_fixture.h"

namespace {

struct Shell : StartHost {
  std::string program;  // T:\bin\record, which writes its arguments one a line to args.txt
  void SetUp() override {
    StartHost::SetUp();
    ASSERT_EQ(mkdir((drive + "/bin").c_str(), 0755), 0);
    std::string path = drive + "/bin/record";
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + drive +
                               "/args.txt'\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    program = "T:\\bin\\record";
  }
  void Write(const std::string& name, const std::string& content) {
    std::ofstream(drive + "/" + name) << content;
  }
  // What the started program received, once it has ended.
  std::string Arguments() {
    WaitForStartedPrograms();
    std::ifstream in(drive + "/args.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// A document name full of what a shell would act on reaches the program as one argument.
TEST_F(Shell, ProgramGetsTheDocumentAsOneArgument) {
  std::string name = "a b;$(touch pwned)`id`'.txt";
  Write(name, "x");
  EXPECT_EQ(Out("print(Startwell.OpenWith(" + Q(program) + "; " + Q("T:\\" + name) + "))"), "0\n");
  EXPECT_EQ(Arguments(), drive + "/" + name + "\n");
  struct stat st;
  EXPECT_NE(stat((drive + "/pwned").c_str(), &st), 0);
  ASSERT_EQ(RecordedRequestCount(), 1);
  RecordedRequest r;
  ASSERT_TRUE(GetRecordedRequest(0, &r));
  EXPECT_STREQ(r.kind, "open");
  EXPECT_NE(r.value, 0u);
}

// Parameters that name no file are passed as they are, unparsed.
TEST_F(Shell, ParametersThatAreNoFileArePassedWhole) {
  EXPECT_EQ(Out("print(Startwell.OpenWith(" + Q(program) + "; \"-x 1 | rm -rf /\"))"), "0\n");
  EXPECT_EQ(Arguments(), "-x 1 | rm -rf /\n");
}

TEST_F(Shell, DocumentsOpenWithTheirAssociatedProgram) {
  Write("notes.txt", "hello");
  // No program for the extension yet.
  EXPECT_EQ(Out("print(Startwell.OpenDocument(\"T:\\\\notes.txt\"))"), "1155\n");
  SetShellAssociation(".TXT", program.c_str());
  EXPECT_EQ(Out("print(Startwell.OpenDocument(\"T:\\\\notes.txt\"))"), "0\n");
  EXPECT_EQ(Arguments(), drive + "/notes.txt\n");
  // Only a document given to OpenWith: the same.
  std::remove((drive + "/args.txt").c_str());
  EXPECT_EQ(Out("print(Startwell.OpenWith(\"\"; \"T:\\\\notes.txt\"))"), "0\n");
  EXPECT_EQ(Arguments(), drive + "/notes.txt\n");
}

TEST_F(Shell, EmptyMissingAndTooLongPaths) {
  std::string tooLong = "T:\\" + std::string(270, 'a');
  struct Case {
    std::string call;
    const char* expected;
  } cases[] = {
      {"Startwell.OpenDocument(\"\")", "-50\n"},
      {"Startwell.OpenWith(\"\"; \"\")", "-50\n"},
      {"Startwell.PrintDocument(" + Q(program) + "; \"\")", "-50\n"},
      {"Startwell.OpenDocument(\"T:\\\\none.txt\")", "2\n"},
      {"Startwell.OpenWith(\"T:\\\\bin\\\\none\"; \"\")", "2\n"},
      {"Startwell.OpenDocument(" + Q(tooLong) + ")", "-50\n"},
      {"Startwell.OpenWith(" + Q(program) + "; " + Q(tooLong) + ")", "-50\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Out("print(" + c.call + ")"), c.expected) << c.call;
  EXPECT_EQ(RecordedRequestCount(), 0);
}

// There is no printer: the request is recorded and fails as it would without one.
TEST_F(Shell, PrintingFindsNoPrinter) {
  Write("notes.txt", "hello");
  EXPECT_EQ(Out("print(Startwell.PrintDocument(" + Q(program) + "; \"T:\\\\notes.txt\"))"),
            "1155\n");
  ASSERT_EQ(RecordedRequestCount(), 1);
  RecordedRequest r;
  ASSERT_TRUE(GetRecordedRequest(0, &r));
  EXPECT_STREQ(r.kind, "print");
  EXPECT_EQ(std::string(r.parameters), "T:\\notes.txt");
}

}  // namespace
