// Both stores driven through host code, as a user drives them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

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

}  // namespace
