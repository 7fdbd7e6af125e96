// Both stores driven through host code, as a user drives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "host/mantlet/dialogs.h"
#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host.Problems(), "");
    // As host code writes it: each backslash doubled inside the quotes.
    path = "C:\\\\tmp\\\\varstore-host-test-" + std::to_string(getpid());
  }
  void TearDown() override { unlink(("/tmp/varstore-host-test-" + std::to_string(getpid())).c_str()); }
  // Runs host code and answers what it printed, or its error.
  std::string Printed(const std::string& code) {
    host.ClearOutput();
    std::string e = host.Run(code);
    return e.empty() ? host.Output() : "error: " + e;
  }

  testkit::TestHost host{"Varstow", "Sheafer", "Dirwell"};
  std::string path;
};

TEST_F(HostTest, TheExampleReadsBackWhatItSaved) {
  // A longer document left where the example keeps its own: the example starts afresh, so
  // nothing of it reads back after the example's items.
  {
    std::ofstream old("/tmp/varstore-example.vst", std::ios::binary | std::ios::trunc);
    old << std::string(4000, '\x08');
  }
  ASSERT_EQ(host.RunFile(testkit::SourcePath("examples/varstore.ost")), "");
  const std::string out = host.Output();
  for (const char* line :
       {"Document written, status 0\n", "Document integer: 12\n", "Document date: 09/24/1958\n",
        "Document text: A text kept beside its numbers.\n", "Document name 3: the codec, price -3\n",
        "Document codes: AB-1 CD-22; flags: False True False True\n",
        "Reading past the end, status -39\n", "Bundle written: 196 bytes of items, status 0\n",
        "Next item in the bundle is of type 8\n", "Bundle real: 0.125\n",
        "Bundle name 2: Sheafer, price 120.25\n", "Bundle read to position 196, status 0\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin\n" << out;
}

TEST_F(HostTest, PicturesAndTwoDimensionalArraysThroughBothStores) {
  host.SetPicture("pic", std::string("\x00\x20\x00\x00\x00\x00\x00\x10\x00\x10picture", 17));
  ASSERT_EQ(host.Run("var b: longint\n"
                     "array m: longint[2, 3]\n"
                     "m[1][1] := 11\n"
                     "m[2][3] := 23\n"
                     "b := Sheafer.NewBundle()\n"
                     "Sheafer.WritePicture(b; pic)\n"
                     "Sheafer.WriteArray(b; m)\n"
                     "Sheafer.SetPosition(b; 0)\n"
                     "var pic2: picture\n"
                     "pic2 := Sheafer.ReadPicture(b)\n"
                     "array m2: longint[1, 1]\n"
                     "Sheafer.ReadArray(b; m2)\n"
                     "Sheafer.DisposeBundle(b)\n"),
            "");
  EXPECT_EQ(host.GetPicture("pic2"), host.GetPicture("pic"));
  EXPECT_EQ(Printed("print(size(m2) & \" \" & m2[1][1] & \" \" & m2[2][3])"), "2 11 23\n");

  ASSERT_EQ(host.Run("var d: longint\n"
                     "Varstow.CreateDocument(\"" + path + "\"; \"OSTR\"; \"DATA\")\n"
                     "d := Varstow.OpenDocument(\"" + path + "\")\n"
                     "Varstow.WritePicture(d; pic)\n"
                     "Varstow.WriteArray(d; m)\n"
                     "Varstow.CloseDocument(d)\n"
                     "d := Varstow.OpenDocument(\"" + path + "\")\n"
                     "var pic3: picture\n"
                     "pic3 := Varstow.ReadPicture(d)\n"
                     "array m3: longint[1, 1]\n"
                     "Varstow.ReadArray(d; m3)\n"
                     "Varstow.CloseDocument(d)\n"),
            "");
  EXPECT_EQ(host.GetPicture("pic3"), host.GetPicture("pic"));
  EXPECT_EQ(Printed("print(size(m3) & \" \" & m3[2][3] & \" \" & Varstow.LastStatus())"),
            "2 23 0\n");
}

TEST_F(HostTest, ReadingIntoAnArrayOfAnotherTypeEmptiesIt) {
  EXPECT_EQ(Printed("var b: longint\n"
                    "b := Sheafer.NewBundle()\n"
                    "array reals: real[2]\n"
                    "Sheafer.WriteArray(b; reals)\n"
                    "Sheafer.SetPosition(b; 0)\n"
                    "array texts: text[3]\n"
                    "texts[1] := \"gone\"\n"
                    "Sheafer.ReadArray(b; texts)\n"
                    "print(Sheafer.LastStatus() & \" \" & size(texts))\n"
                    "Sheafer.DisposeBundle(b)\n"),
            "59 0\n");
}

TEST_F(HostTest, EachProcessSeesItsOwnLastStatus) {
  // The bundle is kept where every process sees it.
  ASSERT_EQ(host.Run("var ◊b: longint\n◊b := Sheafer.NewBundle()"), "");
  host.SetProcess(2);
  EXPECT_EQ(Printed("Sheafer.ReadLongint(◊b)\nprint(Sheafer.LastStatus())"), "-39\n");
  host.SetProcess(3);
  EXPECT_EQ(Printed("Sheafer.WriteLongint(◊b; 5)\nprint(Sheafer.LastStatus())"), "0\n");
  host.SetProcess(2);
  EXPECT_EQ(Printed("print(Sheafer.LastStatus())"), "-39\n");
  // A bundle number that is no bundle is refused, not followed.
  EXPECT_EQ(Printed("Sheafer.ReadLongint(12345)\nprint(Sheafer.LastStatus())"), "54\n");
  host.SetProcess(3);
  EXPECT_EQ(Printed("Sheafer.DisposeBundle(◊b)\nprint(Sheafer.LastStatus())"), "0\n");
}

// String array items whose stored slots hold no string (width 0 or 1) are refused: the array
// comes back empty with the bad-item status, never with characters made up. A length byte that
// claims more than its stored slot held reads only what the slot held.
TEST_F(HostTest, StringArraysOfSlotsTooNarrowAreRefused) {
  const std::string file = "/tmp/varstore-host-test-" + std::to_string(getpid());
  // A string array item: type byte 21 (little-endian, this writer's), current 0, count 3, the
  // slot width, then four slots.
  auto item = [](uint8_t width, const std::string& slots) {
    return std::string("\xd5\0\0\x03\0\0\0", 7) + char(width) + '\0' + slots;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* printed;  // status, size, element 1 in brackets
  } cases[] = {
      {"width 0", item(0, std::string(4, '\x05')), "-50 0\n"},
      {"width 1", item(1, std::string(4, '\x05')), "-50 0\n"},
      {"width 3, a length past its slot", item(3, std::string("\0\0\0\x09" "ab\0\0\0\0\0\0", 12)),
       "0 3 [ab]\n"},
      {"width 3", item(3, std::string("\0\0\0\x02" "ab\x01" "z\0\0\0\0", 12)), "0 3 [ab]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << c.bytes;
    }
    EXPECT_EQ(Printed("var d: longint\n"
                      "d := Varstow.OpenDocument(\"" + path + "\")\n"
                      "array r: string(10)[2]\n"
                      "r[1] := \"old\"\n"
                      "Varstow.ReadArray(d; r)\n"
                      "var status: longint\n"
                      "status := Varstow.LastStatus()\n"
                      "Varstow.CloseDocument(d)\n"
                      "if size(r) > 0\n"
                      "  print(status & \" \" & size(r) & \" [\" & r[1] & \"]\")\n"
                      "else\n"
                      "  print(status & \" \" & size(r))\n"
                      "end"),
              c.printed);
  }
}

// A block of this length holding these bytes, as another plug-in's buffer would.
BlockHandle BlockOf(const std::string& bytes) {
  BlockHandle b = AllocRelocatableBlock(int32_t(bytes.size()));
  if (b) std::memcpy(BlockData(b), bytes.data(), bytes.size());
  return b;
}
std::string BytesOf(BlockHandle b) {
  return std::string(static_cast<const char*>(BlockData(b)), size_t(GetRelocatableBlockSize(b)));
}

// Blocks that are no bundle, though 32 bytes or more: every command refuses them with 54, and
// not one byte of them changes, whether the command reads or writes.
TEST_F(HostTest, BlocksThatAreNoBundleAreRefusedUntouched) {
  std::string zeros(40, '\0');
  std::string text = "Another plug-in's buffer, never a bundle at all.";
  std::string oldVersion(32, '\0');  // version 0: no writer ever made one
  std::string strayFlag = std::string("\0\0\0\x20\0\0\0\0\0\0\0\0\x04\x81", 14) + std::string(18, '\0');
  std::string bigLength = std::string("\0\0\0\x20\0\0\x01\0\0\0\0\0\x02\0", 14) + std::string(18, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    const char* version;  // BundleVersion and its status: a later version still tells its own
  } cases[] = {{"zeros", zeros, "0 54"}, {"text", text, "45 0"}, {"version 0", oldVersion, "0 54"},
               {"a flag no writer sets", strayFlag, "0 54"},
               {"an old big-endian header whose length passes the block", bigLength, "0 54"}};
  const char* commands[] = {"Sheafer.GetDataLength(b)", "Sheafer.GetPosition(b)",
                            "Sheafer.NextItemType(b)",  "Sheafer.ReadLongint(b)",
                            "Sheafer.WriteLongint(b; 7)", "Sheafer.SetPosition(b; 0)",
                            "Sheafer.SetBlockSize(b; 64)", "Sheafer.ClearBundle(b)",
                            "Sheafer.DisposeBundle(b)"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockHandle b = BlockOf(c.bytes);
    ASSERT_NE(b, 0u);
    host.SetLongint("b", int32_t(b));
    for (const char* command : commands) {
      EXPECT_EQ(Printed(std::string(command) + "\nprint(Sheafer.LastStatus())"), "54\n") << command;
      ASSERT_TRUE(IsValidBlock(b)) << command;
      EXPECT_EQ(BytesOf(b), c.bytes) << command;
    }
    EXPECT_EQ(Printed("print(Sheafer.BundleVersion(b) & \" \" & Sheafer.LastStatus())"),
              std::string(c.version) + "\n");
    EXPECT_EQ(Printed("print(Sheafer.CompareBundles(b; b))"), "False\n");
    EXPECT_EQ(BytesOf(b), c.bytes);
    FreeRelocatableBlock(b);
  }
}

// Commands that only read a bundle leave its bytes alone, even a header of another writer's
// byte order or an older version; the first command that changes the bundle brings the header
// to ours.
TEST_F(HostTest, ReadOnlyCommandsNeverWrite) {
  ASSERT_EQ(host.Run("var b: longint\nb := Sheafer.NewBundle()\nSheafer.WriteLongint(b; 9)\n"
                     "Sheafer.SetPosition(b; 0)"),
            "");
  BlockHandle b = BlockHandle(host.GetLongint("b"));
  const std::string big("\0\0\0\x20\0\0\0\x05\0\0\0\0\x02\0", 14);
  std::memcpy(BlockData(b), big.data(), big.size());
  const std::string before = BytesOf(b);
  EXPECT_EQ(Printed("print(Sheafer.GetDataLength(b) & \" \" & Sheafer.GetPosition(b) & \" \" & "
                    "Sheafer.NextItemType(b) & \" \" & Sheafer.BundleVersion(b) & \" \" & "
                    "Sheafer.CompareBundles(b; b) & \" \" & Sheafer.LastStatus())"),
            "5 0 9 4 True 0\n");
  EXPECT_EQ(BytesOf(b), before);
  EXPECT_EQ(Printed("print(Sheafer.ReadLongint(b))"), "9\n");
  const uint8_t* p = static_cast<const uint8_t*>(BlockData(b));
  EXPECT_EQ(p[0], 32);  // our byte order now
  EXPECT_EQ(p[12], 4);
  EXPECT_EQ(p[13], 1);
  EXPECT_EQ(Printed("Sheafer.DisposeBundle(b)\nprint(Sheafer.LastStatus())"), "0\n");
}

// A command given no bundle shows the platform's stop alert with Sheafer's own text.
TEST_F(HostTest, NoBundleShowsTheStopAlert) {
  ClearAlertReplies();
  PushAlertReply(1);
  EXPECT_EQ(Printed("Sheafer.ReadLongint(0)\nprint(Sheafer.LastStatus())"), "54\n");
  ASSERT_EQ(AlertCallCount(), 1);
  int16_t id = 0;
  uint8_t text[256] = {0};
  ASSERT_TRUE(GetAlertCall(0, &id, text));
  EXPECT_NE(id, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]),
            "This is not a bundle. Make one with NewBundle before writing values into it.");
  EXPECT_EQ(AlertFailureCount(), 0);
  ClearAlertReplies();
}

}  // namespace
