// The compiler's output as an independent reader sees it: the `file` command names it a
// resource fork and reads the same header fields back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Runs the system's `file` command on the compiled sample and checks that its description agrees
// with header fields decoded straight from the same bytes. Capture returns a shell command's
// standard output and exit status, and Get32 decodes the numbers to compare. The test is skipped
// where `file` is not installed.
std::string Capture(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int s = pclose(p);
  *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

// Reads big-endian, and relies on the caller to ensure that at + 3 lies inside b.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

TEST(RescompInterop, FileCommandRecognisesTheOutput) {
  int status = 0;
  Capture("command -v file >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "the file command is not installed";

  std::string out = Capture(std::string("file -b ") + RESCOMP_SAMPLE, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out.rfind("Apple HFS/HFS+ resource fork", 0), 0u) << out;

  std::ifstream in(RESCOMP_SAMPLE, std::ios::binary);
  std::vector<uint8_t> b(std::istreambuf_iterator<char>(in), {});
  // The last field read below starts at offset 12 and ends at byte 15.
  ASSERT_GE(b.size(), 16u);
  char fields[128];
  std::snprintf(fields, sizeof fields, "map offset 0x%x, map length 0x%x, data length 0x%x",
                Get32(b, 4), Get32(b, 12), Get32(b, 8));
  EXPECT_NE(out.find(fields), std::string::npos) << out;
  EXPECT_NE(out.find("6 types"), std::string::npos) << out;
}

}  // namespace
