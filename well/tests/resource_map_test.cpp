// The resource-number map through a stand-in host entry.
#include "well/resource_map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "well/host_entry.h"

namespace {

int32_t gMapNumber = 0;
int16_t gHostError = 0;
int gCalls = 0;

void FakeHost(int32_t service, ServiceBlock* block) {
  ++gCalls;
  if (service != kServiceGetResourceMapId) {
    block->error = -1;
    return;
  }
  block->value1 = gMapNumber;
  block->error = gHostError;
}

std::string Native16(int16_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string Entry(FourCharCode type, int16_t local, int16_t installed) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += char((type >> (8 * i)) & 0xFF);
  return out + Native16(local) + Native16(installed);
}

class ResourceMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/resource_map_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    gMapNumber = 0;
    gHostError = 0;
  }
  void TearDown() override {
    while (ResourceFileRef f = CurrentResourceFile()) CloseResourceFile(f);
    std::filesystem::remove_all(dir_);
  }
  void OpenWithMap(const std::string& file, int16_t id, const std::string& payload) {
    std::string path = dir_ + "/" + file;
    ASSERT_EQ(CreateResourceFileAtPath(path.c_str()), kNoErr);
    ASSERT_GT(OpenResourceFileAtPath(path.c_str(), kResPermReadWrite), 0);
    BlockHandle h = AllocRelocatableBlock(int32_t(payload.size()));
    std::memcpy(BlockData(h), payload.data(), payload.size());
    AddResourceToCurrentFile(h, FourCC("XRMP"), id, nullptr);
    ASSERT_EQ(LastResourceError(), kNoErr);
  }
  std::string dir_;
};

TEST_F(ResourceMapTest, FirstEntryWithTypeAndLocalNumberWins) {
  // The plug-in's file lies below the current one, as in the host's chain.
  OpenWithMap("plugin.rsrc", 15000,
              Native16(4) + Entry(FourCC("STR#"), 1, 15001) + Entry(FourCC("CURS"), 1, 15100) +
                  Entry(FourCC("STR#"), 2, 15002) + Entry(FourCC("STR#"), 2, 16002));
  OpenWithMap("host.rsrc", 15001, Native16(1) + Entry(FourCC("STR#"), 1, 99));
  gMapNumber = 15000;
  struct Case {
    FourCharCode type;
    int16_t local, expected;
  } cases[] = {
      {FourCC("STR#"), 1, 15001}, {FourCC("CURS"), 1, 15100},
      {FourCC("STR#"), 2, 15002},  // two matching entries: the first
      {FourCC("STR#"), 3, 0},      // the type has entries, but not this number
      {FourCC("PICT"), 1, 0},
  };
  for (const auto& c : cases) {
    gCalls = 0;
    EXPECT_EQ(well::ResourceMapLookup(FakeHost, c.type, c.local), c.expected) << c.local;
    EXPECT_EQ(gCalls, 1);
  }
  // The host's number picks the map.
  gMapNumber = 15001;
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 1), 99);
  // Only the low 16 bits name it.
  gMapNumber = 0x70000 + 15000;
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 1), 15001);
  // Through the plug-in's own entry once it has started.
  well::WellStart(nullptr);
  EXPECT_EQ(well::ResourceMapLookup(FourCC("STR#"), 1), 0);
  well::WellStart(FakeHost);
  EXPECT_EQ(well::ResourceMapLookup(FourCC("CURS"), 1), 15100);
  well::WellStart(nullptr);
}

TEST_F(ResourceMapTest, NoMapGivesZero) {
  OpenWithMap("plugin.rsrc", 15000, Native16(1) + Entry(FourCC("STR#"), 1, 15001));
  gMapNumber = 14999;
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 1), 0);
  gMapNumber = 15000;
  gHostError = 4001;
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 1), 0);
  EXPECT_EQ(well::ResourceMapLookup(nullptr, FourCC("STR#"), 1), 0);
  // A map cut short in the middle of an entry reads no further than its end.
  OpenWithMap("short.rsrc", 15002, Native16(3) + Entry(FourCC("STR#"), 1, 7) + "\x01");
  gMapNumber = 15002;
  gHostError = 0;
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 1), 7);
  EXPECT_EQ(well::ResourceMapLookup(FakeHost, FourCC("STR#"), 2), 0);
}

}  // namespace
