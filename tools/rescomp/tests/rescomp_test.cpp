// The resource compiler: what it writes, what it lists, and how it reports faults in a source.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "runtime/mantlet/tests/resource_fixture.h"

namespace {

// What a finished command left behind: its exit status, or -1 if it could not be started or did
// not exit normally, and its combined output.
struct Outcome {
  int status;
  std::string output;
};

// Runs the command through the shell with stderr joined to stdout, so the tests find error
// messages and listings in the same string.
Outcome Execute(const std::string& command) {
  Outcome r{-1, ""};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  // pclose returns an encoded wait status, so the exit code has to be extracted; a process ended
  // by a signal has none and gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(FourCharCode type, int16_t id) {
  BlockHandle h = FindResourceByIdCurrentFile(type, id);
  // The marker keeps an absent resource distinct from one with an empty payload, which a later
  // test expects to be "".
  return h ? BytesOf(h) : "<missing>";
}

// The resource tests' scratch folder, with a source written into it and the compiler run there.
class RescompTest : public ResourceTest {
 protected:
  // Writes in binary mode so that bytes and line ends reach the compiler exactly as given, and
  // returns the full path, which is also the path that error messages start with.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The string is appended to a shell command, so several sources can be passed with spaces
  // between them. The output is always out.rsrc in the scratch folder.
  Outcome Compile(const std::string& sources) {
    return Execute(std::string(RESCOMP_PATH) + " -o " + dir_ + "/out.rsrc " + sources);
  }
};

TEST_F(RescompTest, SampleCompiledByTheBuildHoldsEveryPayload) {
  ResourceFileRef f = OpenResourceFileAtPath(RESCOMP_SAMPLE, kResPermRead);
  // The file stays open as the current one, which is where Bytes and the direct lookups below
  // search.
  ASSERT_GT(f, 0) << LastResourceError();
  // Texts are stored in the host's character set: u with diaeresis 0x9F, degree sign 0xA1.
  EXPECT_EQ(Bytes(FourCC("STR#"), 15001),
            std::string("\x03\x00\x0d" "First message" "\x0c" "Gr\x9f\xa7" "e, 100 \xa1" "\x00", 30));
  // The first byte is the Pascal length: six letters of "Sample" plus the host character 0xAA make
  // 7, and the whole payload is 8 bytes.
  EXPECT_EQ(Bytes(FourCC("STR "), 128), "\x07Sample\xAA");
  // The payload must equal the source text file byte for byte.
  EXPECT_EQ(Bytes(FourCC("CMDS"), 128),
            Slurp(std::string(RESCOMP_SAMPLE_SOURCES) + "/commands.txt"));
  // The explicit length of 31 is needed because the data contains zero bytes, at which a plain
  // literal would be cut off. The pieces add up as 3 + 4 + 2 + 4 + 8 + 5 + 5.
  EXPECT_EQ(Bytes(FourCC("nums"), 1),
            std::string("\x01\xff\xff"
                        "\x34\x12\xfe\xff"
                        "\x12\x34"
                        "dcba"
                        "abcd\xee\x6b\x28\x00"
                        "\x00\xff\x10\x20\xaa"
                        "z\0raw",
                        31));
  std::string ext = Bytes(FourCC("ExtW"), 128);
  // Two records of 40 bytes: a four-byte type, a 3-byte field and a 33-byte field.
  ASSERT_EQ(ext.size(), 80u);
  // A four-char code stored little-endian has its characters reversed, so 'TEXT' reads as "TXET".
  EXPECT_EQ(ext.substr(0, 4), "TXET");
  // "txt" fills its field with no zero after it, while the 13 characters of "Text document" are
  // followed by 20 zeros: 3 + 13 + 20 = 36.
  EXPECT_EQ(ext.substr(4, 36), "txt" + std::string("Text document") + std::string(20, '\0'));
  // The second record starts at offset 40, again with a reversed code, here 'PICT'.
  EXPECT_EQ(ext.substr(40, 7), "TCIPpct");
  BlockHandle map = FindResourceByIdCurrentFile(FourCC("XRMP"), 15000);
  int16_t installed = 0;
  // Looks the entry up through the resource library rather than comparing bytes, which shows that
  // the compiled map is in the layout its reader expects.
  EXPECT_TRUE(FindResourceMapEntry(map, FourCC("CURS"), 1, &installed));
  EXPECT_EQ(installed, 15100);

  EXPECT_EQ(GetResourceAttributes(FindResourceByIdCurrentFile(FourCC("STR#"), 15001)),
            kResPurgeable);
  EXPECT_EQ(GetResourceAttributes(FindResourceByIdCurrentFile(FourCC("nums"), 1)),
            kResLocked | kResPreload);
  uint8_t name[256];
  // Only the name is wanted, so null is passed for the id and the type.
  GetResourceIdTypeAndName(FindResourceByIdCurrentFile(FourCC("XRMP"), 15000), nullptr, nullptr,
                           name);
  EXPECT_EQ(std::string(name + 1, name + 1 + name[0]), "Sample map");
}

// Compares the whole listing, so the order of types, the spacing and the left-out parts (no name,
// no attributes) are all fixed here. A change to the output format of Dump must be made here as
// well.
TEST_F(RescompTest, DumpListsTypesIdsNamesSizesAndAttributes) {
  Outcome r = Execute(std::string(RESCOMP_PATH) + " --dump " + RESCOMP_SAMPLE);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, std::string(RESCOMP_SAMPLE) +
                          ": 6 types, 6 resources, map attributes 0x00\n"
                          "'CMDS' 128 \"Commands\" 51 bytes\n"
                          "'nums' 1 31 bytes locked preload\n"
                          "'ExtW' 128 80 bytes\n"
                          "'STR#' 15001 \"Messages\" 30 bytes purgeable\n"
                          "'STR ' 128 8 bytes\n"
                          "'XRMP' 15000 \"Sample map\" 18 bytes\n");
  // A plain text file serves as input that is not a resource file; it must give status 1 and a
  // message, not an empty listing.
  r = Execute(std::string(RESCOMP_PATH) + " --dump " + std::string(RESCOMP_SAMPLE_SOURCES) +
              "/commands.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not a readable resource file"), std::string::npos) << r.output;
}

TEST_F(RescompTest, FaultsAreReportedWithFileAndLine) {
  struct Case {
    const char* source;
    const char* message;  // after "file:line: "
    int line;
  } cases[] = {
      {"resource 'STR ' 1 pstring \"x\"\n", "'end' missing", 1},
      {"resource 'STR' 1 end\n", "four characters in single quotes", 1},
      {"\nresource 'STR ' 40000 end\n", "40000 is out of range", 2},
      {"resource 'STR ' 1\n  le16 70000\nend\n", "70000 is out of range", 2},
      {"resource 'STR ' 1\n  le32 'abc'\nend\n", "four-char code needs four characters", 2},
      {"resource 'STR ' 1\n  frobnicate 3\nend\n", "unknown item 'frobnicate'", 2},
      {"resource 'STR ' 1\n  pstring \"open\nend\n", "text not closed", 2},
      {"resource 'STR ' 1\n  text \"\\q\"\nend\n", "unknown escape", 2},
      {"resource 'STR ' 1\n  hex abc\nend\n", "even number of digits", 2},
      {"resource 'STR ' 1\n  hex zz\nend\n", "'zz' is not hex", 2},
      {"resource 'STR ' 1\n  text \"\xe2\x98\x83\"\nend\n", "character set does not have", 2},
      {"resource 'STR ' 1\n\n  file \"nowhere.bin\"\nend\n", "cannot read", 3},
      {"resource 'STR ' 1\n  le16 012x\nend\n", "'012x' is not a number", 2},
      {"resource 'XRMP' 1 map 'STR#' 1 end\n", "entries of three", 1},
      {"resource 'ExtW' 1\n fixed 3 \"long\"\nend\n", "longer than its field of 3", 2},
      {"resource 'STR ' 1 end\nresource 'STR ' 1 end\n", "is already defined at", 2},
      {"pstring \"x\"\n", "'resource' expected", 1},
  };
  for (const auto& c : cases) {
    // The same file is overwritten for each case, so the cases do not depend on each other.
    std::string path = Write("bad.r", c.source);
    Outcome r = Compile(path);
    EXPECT_EQ(r.status, 1) << c.source;
    std::string where = path + ":" + std::to_string(c.line) + ": ";
    // Position and message are searched for separately, so the message column may hold just a part
    // of the text, even one from its middle such as "is already defined at".
    EXPECT_NE(r.output.find(where), std::string::npos) << c.source << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << "\n" << r.output;
    // Checked after each case: a source with errors must not leave an output file under the
    // requested name.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.rsrc")) << c.source;
  }
  // 256 is the first length that does not fit the single length byte of a Pascal string.
  std::string longName(256, 'n');
  Outcome r = Compile(Write("long.r", "resource 'STR ' 1 pstring \"" + longName + "\" end\n"));
  EXPECT_NE(r.output.find("at most 255"), std::string::npos) << r.output;
}

TEST_F(RescompTest, DuplicateAcrossSourcesNamesBothPlaces) {
  std::string a = Write("a.r", "resource 'TEXT' 5 text \"a\" end\n");
  std::string b = Write("b.r", "# another file\nresource 'TEXT' 5 text \"b\" end\n");
  Outcome r = Compile(a + " " + b);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(b + ":2: 'TEXT' 5 is already defined at " + a + ":1"),
            std::string::npos)
      << r.output;
}

TEST_F(RescompTest, IncludedFilesAreFoundBesideTheSourceAndListedInTheDepfile) {
  std::filesystem::create_directories(dir_ + "/src/data");
  // The length is given explicitly because the data starts with a zero byte and would otherwise be
  // an empty string.
  Write("src/data/blob.bin", std::string("\x00\x01\x02", 3));
  // The included name is relative to src, not to the folder the test runs in. The second entry has
  // no items and checks that an empty payload can be written and read back.
  std::string src = Write("src/main.r", "resource 'blob' 1 file \"data/blob.bin\" end\n"
                                        "resource 'none' 2 end\n");
  Outcome r = Execute(std::string(RESCOMP_PATH) + " -o " + dir_ + "/out.rsrc --depfile " + dir_ +
                  "/out.d " + src);
  ASSERT_EQ(r.status, 0) << r.output;
  // The source comes before the file it includes, in the order in which they were read.
  EXPECT_EQ(Slurp(dir_ + "/out.d"), dir_ + "/out.rsrc: " + src + " " + dir_ + "/src/data/blob.bin\n");
  // Opening makes the new file current, so the Bytes calls below read from it.
  ASSERT_GT(OpenResourceFileAtPath((dir_ + "/out.rsrc").c_str(), kResPermRead), 0);
  EXPECT_EQ(Bytes(FourCC("blob"), 1), std::string("\x00\x01\x02", 3));
  EXPECT_EQ(Bytes(FourCC("none"), 2), "");
  // A later failing build leaves the last good output alone.
  CloseResourceFile(CurrentResourceFile());
  // Keeps the good output's bytes, so the comparison after the failing build would notice any
  // change, not just a missing file.
  std::string before = Slurp(dir_ + "/out.rsrc");
  Write("src/main.r", "resource 'blob' 1 file \"data/missing.bin\" end\n");
  EXPECT_EQ(Compile(src).status, 1);
  EXPECT_EQ(Slurp(dir_ + "/out.rsrc"), before);
  // The temporary file must not be left behind either.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.rsrc.tmp"));
}

TEST_F(RescompTest, TextFileWithoutAHostCharacterNamesItsByte) {
  // "é" converts, a literal '?' is no fault, the snowman at byte 5 has no host character.
  Write("notes.txt", "\xc3\xa9?ab\xe2\x98\x83z");
  // The é takes two bytes, so with ?, a and b the snowman starts at byte 5; counting characters
  // would give 4.
  std::string src = Write("main.r", "resource 'TEXT' 1 textfile \"notes.txt\" end\n");
  Outcome r = Compile(src);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("does not have (or not UTF-8) at byte 5"), std::string::npos) << r.output;
  // A malformed byte is named the same way.
  Write("notes.txt", "ab\xff" "c");
  r = Compile(src);
  EXPECT_NE(r.output.find("at byte 2"), std::string::npos) << r.output;
}

}  // namespace
