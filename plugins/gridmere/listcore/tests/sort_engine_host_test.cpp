// The sort engine under the pick-list plug-in's multi-array sort, driven from host code through
// the real host: a few thousand rows, two key levels, a follower that tells each row's origin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/testkit/testkit.h"

namespace {

constexpr int kRows = 3000;

int32_t KeyOf(int i) { return (i * 7919) % 13; }
const char* const kPool[] = {"a", "A", "b"};  // ordered A, a, b
int RankOf(const std::string& t) { return t == "A" ? 0 : (t == "a" ? 1 : 2); }

TEST(SortEngineThroughHost, TwoLevelsKeepEveryRowTogether) {
  const std::string script = "array k: longint[" + std::to_string(kRows) + "]\n" +
                             "array f: text[" + std::to_string(kRows) + "]\n" +
                             "array g: real[" + std::to_string(kRows) + "]\n" +
                             "array pool: text[3]\n"
                             "pool[1] := \"a\"\npool[2] := \"A\"\npool[3] := \"b\"\n"
                             "i := 1\n"
                             "while i <= size(k)\n"
                             "  k[i] := (i * 7919) % 13\n"
                             "  f[i] := pool[i % 3 + 1]\n"
                             "  g[i] := i\n"
                             "  i := i + 1\n"
                             "end\n"
                             "r := Scrollery.SortArrays(k; \">\"; f; \"<\"; g; \"=\")\n";
  // Once over shuffled rows, and once more over rows that are already in order.
  for (int times : {1, 2}) {
    SCOPED_TRACE(times);
    std::string code = script;
    if (times == 2) code += "r := Scrollery.SortArrays(k; \">\"; f; \"<\"; g; \"=\")\n";
    testkit::TestHost host({"Scrollery"});
    ASSERT_EQ(host.Run(code), "");
    EXPECT_EQ(host.GetInteger("r"), 1);
    const std::vector<int32_t> k = host.GetLongintArray("k");
    const std::vector<std::string> f = host.GetTextArray("f");
    const std::vector<double> g = host.GetRealArray("g");
    ASSERT_EQ(k.size(), static_cast<size_t>(kRows));
    std::vector<bool> seen(kRows + 1, false);
    for (int r = 0; r < kRows; ++r) {
      const int origin = static_cast<int>(g[r]);
      ASSERT_TRUE(origin >= 1 && origin <= kRows && !seen[origin]) << r;
      seen[origin] = true;
      ASSERT_EQ(k[r], KeyOf(origin)) << r;
      ASSERT_EQ(f[r], kPool[origin % 3]) << r;
      if (r > 0) {
        ASSERT_LE(k[r - 1], k[r]) << r;
        if (k[r - 1] == k[r]) {
          ASSERT_GE(RankOf(f[r - 1]), RankOf(f[r])) << r;
        }
      }
    }
  }
}

}  // namespace
