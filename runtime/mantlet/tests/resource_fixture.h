// A scratch folder and small helpers for the resource tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"

// Gives each resource test its own scratch folder and converts between C++ strings and the forms
// the resource calls take: length-prefixed strings of at most 255 bytes, and relocatable blocks. A
// test calls NewFile, which leaves the new file current, then Add, which puts resources into the
// current file, and reads them back through DataOf. The chain of open files outlives a fixture
// object, so TearDown closes it before the folder is deleted.
struct PStr {
  uint8_t bytes[256];
  explicit PStr(const std::string& s) {
    bytes[0] = uint8_t(s.size());
    std::memcpy(bytes + 1, s.data(), s.size());
  }
  operator const uint8_t*() const { return bytes; }
};

inline std::string FromPascal(const uint8_t* p) { return std::string(p + 1, p + 1 + p[0]); }

// The block is the caller's until AddResourceToCurrentFile accepts it. An empty string gives a
// block of size zero.
inline BlockHandle BlockOf(const std::string& s) {
  BlockHandle h = AllocRelocatableBlock(int32_t(s.size()));
  if (!s.empty()) std::memcpy(BlockData(h), s.data(), s.size());
  return h;
}

inline std::string BytesOf(BlockHandle h) {
  const char* p = static_cast<const char*>(BlockData(h));
  return std::string(p, p + GetRelocatableBlockSize(h));
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/resource_test_XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds the
    // real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Whatever a test left open goes, so the next one starts with an empty chain.
    while (ResourceFileRef f = CurrentResourceFile()) {
      CloseResourceFile(f);
      // A file whose close fails stays open and current, so carrying on would loop forever.
      if (LastResourceError() != kNoErr) break;
    }
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A new file, open read-write and current.
  ResourceFileRef NewFile(const std::string& name) {
    EXPECT_EQ(CreateResourceFileAtPath(Path(name).c_str()), kNoErr);
    ResourceFileRef f = OpenResourceFileAtPath(Path(name).c_str(), kResPermReadWrite);
    EXPECT_GT(f, 0);
    return f;
  }
  void Add(FourCharCode type, int16_t id, const std::string& data, const char* name = nullptr) {
    AddResourceToCurrentFile(BlockOf(data), type, id, name ? PStr(name).bytes : nullptr);
    ASSERT_EQ(LastResourceError(), kNoErr);
  }
  std::string DataOf(FourCharCode type, int16_t id) {
    BlockHandle h = FindResourceByIdAllFiles(type, id);
    // The marker tells a missing resource from one that exists with no data.
    return h ? BytesOf(h) : "<missing>";
  }

  std::string dir_;
};
