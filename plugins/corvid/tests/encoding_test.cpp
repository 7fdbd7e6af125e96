// Encoding and decoding files through host code (commands 65 and 66) on a scratch drive T:.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"
#include "plugins/corvid/codecs/encodings.h"
#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

// Runs EncodeFile and DecodeFile from host code on a scratch drive and checks the status, the path
// handed back and the files left behind. Run passes both paths through host variables and replaces
// the caller's output path with what the command left there. WriteEncoded goes straight to the
// codec instead, so a test can record a name that no source file on the drive carries. The fixture
// makes the folders enc and dec, and tests that decode in a loop remove each result so that the
// next round finds the same names free. The last test runs an example script and compares its
// whole output.
constexpr uint32_t kCreated = 3600000000u;   // platform seconds, in 2018
constexpr uint32_t kModified = 3600086400u;  // a day later

// Forty rounds of all 256 values give 10240 bytes, including zero, carriage return and line feed,
// which a codec working on text could damage.
std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 40; round++)
    for (int b = 0; b < 256; b++) s += char(b);
  return s;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  // With the error code, a folder that cannot be opened gives an empty set instead of an
  // exception.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

CatalogInfoBlock CatalogOf(const std::string& windowsPath) {
  CatalogInfoBlock block{};
  // A Pascal string: one length byte and then the characters, so a path given here may have at
  // most 63 bytes.
  uint8_t name[64];
  name[0] = uint8_t(windowsPath.size());
  memcpy(name + 1, windowsPath.data(), windowsPath.size());
  block.name = name;
  // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this function
  // has to return the block.
  EXPECT_EQ(GetCatalogInfoByBlock(&block), 0) << windowsPath;
  // The name points into a local buffer, so it is cleared before the block outlives it.
  block.name = nullptr;
  return block;
}

void SetTypeAndDates(const std::string& windowsPath) {
  CatalogInfoBlock block{};
  uint8_t name[64];
  name[0] = uint8_t(windowsPath.size());
  memcpy(name + 1, windowsPath.data(), windowsPath.size());
  block.name = name;
  // The block is read first so that the fields not changed below go back as they were.
  ASSERT_EQ(GetCatalogInfoByBlock(&block), 0);
  block.fileType = ::FourCC("RPRT");
  block.creator = ::FourCC("ZZAP");
  block.creationDate = kCreated;
  block.modificationDate = kModified;
  ASSERT_EQ(SetCatalogInfoByBlock(&block), 0);
}

class Encoding : public ::testing::Test {
 protected:
  TestDrive t;
  testkit::TestHost host{"Corvid"};

  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    t.MakeFolder("enc");
    t.MakeFolder("dec");
  }

  // Runs a command on the two paths; answers its status, the output path left in `out`.
  int16_t Run(int selector, const std::string& in, std::string& out, int16_t encoding) {
    host.SetText("inPath", in);
    host.SetText("outPath", out);
    // A selector other than 65 means decoding. Run(65, in, out, 1) executes "status :=
    // Corvid.EncodeFile(inPath; outPath; 1)".
    std::string command = selector == 65 ? "EncodeFile" : "DecodeFile";
    EXPECT_EQ(host.Run("status := Corvid." + command + "(inPath; outPath; " +
                       std::to_string(encoding) + ")"),
              "");
    // Tests pass the same string in and out, so one that needs the folder again has to set it anew
    // before the next call.
    out = host.GetText("outPath");
    return int16_t(std::stoi(host.Eval("status")));  // a longint variable: the getters want the kind
  }

  // Encoded data of `data` recording `name`, written to the file `below`.
  void WriteEncoded(int16_t encoding, const std::string& name, const std::string& data,
                    const std::string& below) {
    // The type and creator are set here because no file on the drive stands behind this data to
    // supply them.
    corvid::CodecFileInfo info;
    info.name = name;
    info.type = ::FourCC("TEXT");
    info.creator = ::FourCC("ZZAP");
    info.dataLength = data.size();
    corvid::MemorySource source(data.data(), data.size());
    corvid::VectorSink sink;
    ASSERT_EQ(corvid::EncodeData(encoding, info, source, sink, nullptr), 0);
    t.Write(below, std::string(sink.bytes.begin(), sink.bytes.end()));
  }
};

// What survives a round trip depends on what the format records. A false keepsName means that
// decoding falls back to a numbered temp name; a false value in the other two flags means only
// that the property is not checked.
struct RoundTrip {
  int16_t encoding;
  const char* encodedName;  // derived by command 65
  bool keepsName;
  bool keepsTypeAndCreator;
  bool keepsDates;
};

const RoundTrip kRoundTrips[] = {
    {1, "report.dat.hqx", true, true, false},
    {2, "report.dat.b64", false, false, false},
    {7, "report.dat.uu", true, false, false},
    {8, "report.dat.bin", true, true, true},
};

TEST_F(Encoding, EveryEncodingRoundTripsWithWhatItRecords) {
  std::string data = AllBytes();
  t.Write("src\\report.dat", data);
  SetTypeAndDates("T:\\src\\report.dat");
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.encoding);
    // The trailing backslash marks a folder, which makes the command derive the file name and hand
    // back the full path.
    std::string encoded = "T:\\enc\\";
    ASSERT_EQ(Run(65, "T:\\src\\report.dat", encoded, c.encoding), 0);
    EXPECT_EQ(encoded, std::string("T:\\enc\\") + c.encodedName);  // the derived name comes back
    CatalogInfoBlock made = CatalogOf(encoded);
    EXPECT_EQ(made.fileType, ::FourCC("TEXT"));
    EXPECT_EQ(made.creator, ::FourCC("ZVH "));

    std::string decoded = "T:\\dec\\";
    ASSERT_EQ(Run(66, encoded, decoded, c.encoding), 0);
    EXPECT_EQ(decoded, c.keepsName ? "T:\\dec\\report.dat" : "T:\\dec\\temp1.txt");
    // Dropping the three characters "T:\" leaves the path relative to the drive, as TestDrive
    // takes it.
    std::string below = decoded.substr(3);
    EXPECT_EQ(t.Read(below), data);
    CatalogInfoBlock info = CatalogOf(decoded);
    if (c.keepsTypeAndCreator) {
      EXPECT_EQ(info.fileType, ::FourCC("RPRT"));
      EXPECT_EQ(info.creator, ::FourCC("ZZAP"));
    }
    if (c.keepsDates) {
      EXPECT_EQ(info.creationDate, kCreated);
      EXPECT_EQ(info.modificationDate, kModified);
    }
    // Otherwise report.dat would be taken in the next round and the decoded file would get a
    // numbered name.
    std::filesystem::remove(t.Linux(below));
  }
  EXPECT_EQ(Entries(t.Linux("dec")).size(), 0u);
}

TEST_F(Encoding, ExplicitOutputsAreMadeNewAndLeftAsNamed) {
  t.Write("src\\a.txt", "some text\r");
  t.Write("enc\\taken.hqx", "mine");
  std::string out = "T:\\enc\\taken.hqx";
  // The named output exists, so the command answers -48 and the file keeps its contents.
  EXPECT_EQ(Run(65, "T:\\src\\a.txt", out, 1), -48);
  EXPECT_EQ(t.Read("enc\\taken.hqx"), "mine");

  out = "T:\\enc\\a.hqx";
  ASSERT_EQ(Run(65, "T:\\src\\a.txt", out, 1), 0);
  EXPECT_EQ(out, "T:\\enc\\a.hqx");  // an explicit path is not written back
  std::string decoded = "T:\\dec\\plain.txt";
  ASSERT_EQ(Run(66, out, decoded, 1), 0);
  EXPECT_EQ(decoded, "T:\\dec\\plain.txt");
  EXPECT_EQ(t.Read("dec\\plain.txt"), "some text\r");
  decoded = "T:\\dec\\plain.txt";
  EXPECT_EQ(Run(66, out, decoded, 1), -48);
  EXPECT_EQ(t.Read("dec\\plain.txt"), "some text\r");

  // An empty output path puts the output beside the input.
  out = "";
  // The name is derived here too, so the path comes back although the variable went in empty.
  ASSERT_EQ(Run(65, "T:\\src\\a.txt", out, 7), 0);
  EXPECT_EQ(out, "T:\\src\\a.txt.uu");
  // An empty input path asks for the file.
  PushFileDialogReplyPath("T:\\src\\a.txt");
  out = "T:\\enc\\";
  ASSERT_EQ(Run(65, "", out, 2), 0);
  EXPECT_EQ(out, "T:\\enc\\a.txt.b64");
  // Cancelling the dialog answers 10000, the status whose text says the operation was cancelled.
  PushFileDialogReplyCancel();
  out = "T:\\enc\\";
  EXPECT_EQ(Run(65, "", out, 2), 10000);
  EXPECT_EQ(FileDialogFailureCount(), 0);
}

TEST_F(Encoding, OnlyTheFileEncodingsAreAccepted) {
  t.Write("src\\a.txt", "x");
  // The values lie between and around the accepted 1, 2, 7 and 8. Encoding refuses them with 10072
  // and decoding with 10073.
  for (int16_t encoding : {0, 3, 4, 5, 6, 9, -1}) {
    SCOPED_TRACE(encoding);
    std::string out = "T:\\enc\\";
    EXPECT_EQ(Run(65, "T:\\src\\a.txt", out, encoding), 10072);
    out = "T:\\dec\\";
    EXPECT_EQ(Run(66, "T:\\src\\a.txt", out, encoding), 10073);
  }
  // A refused encoding must not leave even an empty output file behind.
  EXPECT_EQ(Entries(t.Linux("enc")).size(), 0u);
  EXPECT_EQ(Entries(t.Linux("dec")).size(), 0u);
  std::string out = "T:\\enc\\";
  // With a valid encoding, the missing input is what gets reported, and again no output is made.
  EXPECT_EQ(Run(65, "T:\\src\\missing.txt", out, 1), -43);
  EXPECT_EQ(Entries(t.Linux("enc")).size(), 0u);
}

TEST_F(Encoding, RecordedNamesStayInsideTheFolder) {
  struct Case {
    const char* recorded;
  } cases[] = {{"../x"}, {".hidden"}, {"a/b"}, {"..\\..\\up"}, {"C:evil"}, {"what?.txt"}};
  // Base64 is left out because it records no name.
  for (int16_t encoding : {1, 7, 8}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(encoding) + " " + c.recorded);
      WriteEncoded(encoding, c.recorded, "payload", "in.enc");
      std::string decoded = "T:\\dec\\";
      ASSERT_EQ(Run(66, "T:\\in.enc", decoded, encoding), 0);
      ASSERT_EQ(decoded.rfind("T:\\dec\\", 0), 0u) << decoded;
      // "T:\dec\" is seven characters long, so the rest is the leaf name.
      std::string leaf = decoded.substr(7);
      EXPECT_EQ(leaf.find_first_of("/\\:"), std::string::npos) << leaf;
      EXPECT_NE(leaf[0], '.') << leaf;
      EXPECT_EQ(t.Read("dec\\" + leaf), "payload");
      EXPECT_EQ(Entries(t.Linux("dec")).size(), 1u);
      // A name such as "../x" that was followed literally would put a file here, beside in.enc.
      EXPECT_EQ(Entries(t.dir()), (std::set<std::string>{"dec", "enc", "in.enc"}));
      std::filesystem::remove(t.Linux("dec/" + leaf));
    }
  }
}

TEST_F(Encoding, AnExistingFileIsNeverReplaced) {
  t.Write("dec\\report.txt", "old");
  t.Write("dec\\report1.txt", "older");
  // report.txt and report1.txt are both taken, so the decoder has to count on to report2.txt.
  for (int16_t encoding : {1, 7, 8}) {
    SCOPED_TRACE(encoding);
    WriteEncoded(encoding, "report.txt", "new", "in.enc");
    std::string decoded = "T:\\dec\\";
    ASSERT_EQ(Run(66, "T:\\in.enc", decoded, encoding), 0);
    EXPECT_EQ(decoded, "T:\\dec\\report2.txt");
    EXPECT_EQ(t.Read("dec\\report2.txt"), "new");
    EXPECT_EQ(t.Read("dec\\report.txt"), "old");
    EXPECT_EQ(t.Read("dec\\report1.txt"), "older");
    // Removed so that the next encoding arrives at report2.txt as well, not at a higher number.
    std::filesystem::remove(t.Linux("dec/report2.txt"));
  }
}

// A name with letters beyond ASCII: the paths that come back are host text and name the files.
TEST_F(Encoding, PathsComeBackAsHostTextThatNamesTheFile) {
  t.Write("src\\caf\xc3\xa9 \xc3\xa0 la carte.txt", "menu");  // UTF-8 on Linux, Windows-1252 on the drive
  for (int16_t encoding : {1, 7, 8}) {
    SCOPED_TRACE(encoding);
    std::string encoded = "T:\\enc\\";
    ASSERT_EQ(Run(65, "T:\\src\\caf\xc3\xa9 \xc3\xa0 la carte.txt", encoded, encoding), 0);
    // A search limited to position 0 tests for a prefix; the extension after the last full stop
    // differs with each encoding.
    ASSERT_EQ(encoded.rfind("T:\\enc\\caf\xc3\xa9 \xc3\xa0 la carte.txt.", 0), 0u) << encoded;
    std::string decoded = "T:\\dec\\";
    ASSERT_EQ(Run(66, encoded, decoded, encoding), 0);  // the answer passed back as it came
    EXPECT_EQ(decoded, "T:\\dec\\caf\xc3\xa9 \xc3\xa0 la carte.txt");
    EXPECT_EQ(t.Read(decoded.substr(3)), "menu");
    std::filesystem::remove(t.Linux(decoded.substr(3)));
  }
}

// MacBinary of a plain file (no type, no creator, as every file here) decodes again, and an
// input too short for a header answers the header's status.
TEST_F(Encoding, MacBinaryOfPlainFilesAndTooShortInputs) {
  t.Write("src\\plain.txt", "plain text");
  std::string encoded = "T:\\enc\\";
  ASSERT_EQ(Run(65, "T:\\src\\plain.txt", encoded, 8), 0);
  std::string decoded = "T:\\dec\\";
  ASSERT_EQ(Run(66, encoded, decoded, 8), 0);
  EXPECT_EQ(decoded, "T:\\dec\\plain.txt");
  EXPECT_EQ(t.Read("dec\\plain.txt"), "plain text");
  std::filesystem::remove(t.Linux("dec/plain.txt"));
  // A MacBinary header takes 128 bytes, so 127 is the longest input that is still too short.
  for (size_t n : {size_t(0), size_t(1), size_t(127)}) {
    SCOPED_TRACE(n);
    t.Write("tiny.bin", std::string(n, 'x'));
    decoded = "T:\\dec\\";
    EXPECT_EQ(Run(66, "T:\\tiny.bin", decoded, 8), 10081);
    EXPECT_EQ(Entries(t.Linux("dec")).size(), 0u);
  }
}

TEST_F(Encoding, InputThatEndsEarlyGivesTheCodecsErrorAndLeavesNothing) {
  std::string data = AllBytes();
  t.Write("src\\long.dat", data);
  // Base64 records no length and takes a short last quantum, so it cannot tell an early end.
  for (int16_t encoding : {1, 7, 8}) {
    SCOPED_TRACE(encoding);
    std::string encoded = "T:\\enc\\";
    ASSERT_EQ(Run(65, "T:\\src\\long.dat", encoded, encoding), 0);
    std::string bytes = t.Read(encoded.substr(3));
    // Half the encoded bytes ends the input well before the data is complete in all three formats.
    size_t cut = bytes.size() / 2;
    std::string shortened = bytes.substr(0, cut);
    t.Write("short.enc", shortened);

    corvid::MemorySource source(shortened.data(), shortened.size());
    corvid::DiscardSink sink;
    // The codec is run directly on the same bytes to learn its status, so the test ties the
    // command to the codec and not to a fixed number. The check for nonzero below keeps it from
    // passing on a cut that decodes without error.
    int16_t expected = corvid::DecodeData(encoding, source, sink, nullptr, nullptr);
    ASSERT_NE(expected, 0);

    std::string decoded = "T:\\dec\\";
    EXPECT_EQ(Run(66, "T:\\short.enc", decoded, encoding), expected);
    // After a failure the folder path stays as it was given; no derived name is written back.
    EXPECT_EQ(decoded, "T:\\dec\\");
    decoded = "T:\\dec\\named.dat";
    EXPECT_EQ(Run(66, "T:\\short.enc", decoded, encoding), expected);
    // Covers both attempts, the derived name and the explicit one: the partly written output is
    // gone.
    EXPECT_EQ(Entries(t.Linux("dec")).size(), 0u);
  }
}

}  // namespace

namespace {

TEST(EncodingExample, ScriptRoundTripsEveryFileEncodingOnTheScratchDrive) {
  TestDrive t;
  testkit::TestHost host{"Corvid", "Bytewell"};
  ASSERT_EQ(host.Problems(), "");
  ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/encode.ost")), "");
  // The decoded files stay on the drive while the script runs, so the numbers climb: the original
  // holds run1-sample.txt, encoding 1 takes run1-sample1.txt, 7 takes 2 and 8 takes 3. Encoding 2
  // has no name to go by and gets temp1.txt.
  EXPECT_EQ(host.Output(),
            "Original: T:\\run1-sample.txt\n"
            "Encoding 1: T:\\run1-sample.txt.hqx decodes to T:\\run1-sample1.txt, the same text\n"
            "Encoding 2: T:\\run1-sample.txt.b64 decodes to T:\\temp1.txt, the same text\n"
            "Encoding 7: T:\\run1-sample.txt.uu decodes to T:\\run1-sample2.txt, the same text\n"
            "Encoding 8: T:\\run1-sample.txt.bin decodes to T:\\run1-sample3.txt, the same text\n"
            "Encoding 3 with the file command: 10072 The encoding cannot be used for encoding.\n");
}

}  // namespace
