// A file that command 65 writes in Base64 is read back by coreutils' base64.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "runtime/mantlet/files/test_drive.h"
#include "runtime/testkit/testkit.h"

namespace {

TEST(EncodingInterop, CoreutilsDecodesOurBase64) {
  TestDrive t;
  testkit::TestHost host{"Corvid"};
  ASSERT_EQ(host.Problems(), "");
  std::string data;
  for (int i = 0; i < 5000; i++) data += char((i * 7919) & 0xFF);
  t.Write("data.bin", data);
  host.SetText("inPath", t.Path("data.bin"));
  host.SetText("outPath", t.Root());
  ASSERT_EQ(host.Run("status := Corvid.EncodeFile(inPath; outPath; 2)"), "");
  ASSERT_EQ(host.Eval("status"), "0");
  ASSERT_EQ(host.GetText("outPath"), t.Path("data.bin.b64"));

  // Our lines end in CR LF, as mail has them; base64 wants bare line feeds.
  std::string command = "tr -d '\\r' < '" + t.Linux("data.bin.b64") + "' | base64 -d > '" +
                        t.Linux("peer.bin") + "'";
  int rc = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << command;
  EXPECT_EQ(t.Read("peer.bin"), data);
}

}  // namespace
