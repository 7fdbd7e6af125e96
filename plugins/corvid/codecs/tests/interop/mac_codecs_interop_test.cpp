// BinHex 4.0 and MacBinary II against hfsutils (hcopy -b, hcopy -m on a small HFS volume made
// with hformat, types set with hattrib) and macutils (binhex, hexbin, macunpack).
#include <gtest/gtest.h>

#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/macbinary.h"
#include "plugins/corvid/codecs/tests/interop/peer.h"
#include "plugins/corvid/codecs/tests/test_util.h"

namespace corvid {
namespace {

using test::PeerFolder;

// Data with long runs (which the peers compress), run markers and random bytes.
std::string Payload(size_t n, unsigned seed) {
  std::string data = test::RandomBytes(n, seed);
  for (size_t i = 0; i + 300 < data.size(); i += 1000) {
    data.replace(i, 200, 200, 'r');
    data.replace(i + 250, 20, 20, '\x90');
  }
  return data;
}

CodecFileInfo Info(const std::string& name, size_t length) {
  CodecFileInfo info;
  info.name = name;
  info.type = FourCC("JPEG");
  info.creator = FourCC("JVWR");
  info.creationDate = 3300000000u;
  info.modificationDate = 3300000500u;
  info.dataLength = length;
  return info;
}

std::string BinHexOf(const CodecFileInfo& info, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(0, BinHexEncode(info, in, out));
  return test::Str(out);
}

std::string MacBinaryOf(const CodecFileInfo& info, const std::string& data) {
  MemorySource in(data.data(), data.size());
  VectorSink out;
  EXPECT_EQ(0, MacBinaryEncode(info, in, out));
  return test::Str(out);
}

int16_t FromBinHex(const std::string& text, std::string* data, CodecFileInfo* info) {
  MemorySource in(text.data(), text.size());
  VectorSink out;
  int16_t status = BinHexDecode(in, out, info);
  *data = test::Str(out);
  return status;
}

int16_t FromMacBinary(const std::string& file, std::string* data, CodecFileInfo* info) {
  MemorySource in(file.data(), file.size());
  VectorSink out;
  int16_t status = MacBinaryDecode(in, out, info);
  *data = test::Str(out);
  return status;
}

// A folder holding a fresh HFS volume, mounted as the hfsutils' current volume.
class HfsVolume : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEER("hformat");
    REQUIRE_PEER("hcopy");
    REQUIRE_PEER("hattrib");
    ASSERT_TRUE(dir.Run("dd if=/dev/zero of=disk.hfs bs=1k count=4096 2>/dev/null"));
    ASSERT_TRUE(dir.Run("hformat -l Codecs disk.hfs >/dev/null"));
  }
  void TearDown() override { dir.Run("humount >/dev/null 2>&1 || true"); }

  // Puts `data` on the volume as a file with a type and creator of its own.
  void PutFile(const std::string& name, const std::string& data, const char* type, const char* creator) {
    dir.Write("raw", data);
    ASSERT_TRUE(dir.Run("hcopy -r raw ':" + name + "'"));
    ASSERT_TRUE(dir.Run("hattrib -t " + std::string(type) + " -c " + creator + " ':" + name + "'"));
  }
  // "TYPE/CREA" as the volume's listing shows it.
  std::string TypeAndCreator(const std::string& name) {
    std::string line = dir.Output("hls -l ':" + name + "'");
    return line.size() > 12 ? line.substr(3, 9) : line;
  }

  PeerFolder dir;
};

using BinHexHfsInterop = HfsVolume;
using MacBinaryHfsInterop = HfsVolume;

TEST_F(BinHexHfsInterop, WeDecodeHcopy) {
  for (size_t n : {0, 1, 3, 20000}) {
    std::string data = Payload(n, unsigned(n) + 1);
    PutFile("Photo.jpg", data, "JPEG", "JVWR");
    ASSERT_TRUE(dir.Run("hcopy -b :Photo.jpg out.hqx"));
    std::string back;
    CodecFileInfo info;
    ASSERT_EQ(0, FromBinHex(dir.Read("out.hqx"), &back, &info)) << n;
    EXPECT_EQ(data, back) << n;
    EXPECT_EQ("Photo.jpg", info.name);
    EXPECT_EQ(FourCC("JPEG"), info.type);
    EXPECT_EQ(FourCC("JVWR"), info.creator);
    // The same text after mail headers still decodes from its own header line.
    std::string mail = "From: a@b\r\nSubject: re: files\r\n\r\n" + dir.Read("out.hqx");
    ASSERT_EQ(0, FromBinHex(mail, &back, &info));
    EXPECT_EQ(data, back);
    ASSERT_TRUE(dir.Run("hdel :Photo.jpg"));
  }
}

TEST_F(BinHexHfsInterop, HcopyDecodesOurs) {
  std::string data = Payload(20000, 2);
  dir.Write("ours.hqx", BinHexOf(Info("Ours.jpg", data.size()), data));
  ASSERT_TRUE(dir.Run("hcopy -b ours.hqx :"));
  EXPECT_EQ("JPEG/JVWR", TypeAndCreator("Ours.jpg"));
  ASSERT_TRUE(dir.Run("hcopy -r :Ours.jpg back"));
  EXPECT_EQ(data, dir.Read("back"));
}

TEST_F(MacBinaryHfsInterop, WeDecodeHcopy) {
  for (size_t n : {0, 1, 128, 20000}) {
    std::string data = Payload(n, unsigned(n) + 3);
    PutFile("Notes", data, "TEXT", "ttxt");
    ASSERT_TRUE(dir.Run("hcopy -m :Notes out.bin"));
    std::string back;
    CodecFileInfo info;
    ASSERT_EQ(0, FromMacBinary(dir.Read("out.bin"), &back, &info)) << n;
    EXPECT_EQ(data, back) << n;
    EXPECT_EQ("Notes", info.name);
    EXPECT_EQ(FourCC("TEXT"), info.type);
    EXPECT_EQ(FourCC("ttxt"), info.creator);
    EXPECT_NE(0u, info.modificationDate);
    ASSERT_TRUE(dir.Run("hdel :Notes"));
  }
}

TEST_F(MacBinaryHfsInterop, HcopyDecodesOurs) {
  for (size_t n : {0, 300, 20000}) {
    std::string data = Payload(n, unsigned(n) + 4);
    dir.Write("ours.bin", MacBinaryOf(Info("Ours.gif", data.size()), data));
    ASSERT_TRUE(dir.Run("hcopy -m ours.bin :"));
    EXPECT_EQ("JPEG/JVWR", TypeAndCreator("Ours.gif"));
    ASSERT_TRUE(dir.Run("hcopy -r :Ours.gif back"));
    EXPECT_EQ(data, dir.Read("back")) << n;
    ASSERT_TRUE(dir.Run("hdel :Ours.gif"));
  }
}

TEST(MacutilsInterop, BinHexBothWays) {
  REQUIRE_PEER("binhex");
  REQUIRE_PEER("hexbin");
  PeerFolder dir;
  std::string data = Payload(20000, 5);
  // Ours to the peer: hexbin splits our BinHex into the data fork and a header of the file's
  // information. (Its MacBinary output is MacBinary I, without the CRC we require.)
  dir.Write("ours.hqx", BinHexOf(Info("Ours.jpg", data.size()), data));
  ASSERT_TRUE(dir.Run("hexbin -3 ours.hqx 2>/dev/null"));
  EXPECT_EQ(data, dir.Read("Ours.jpg.data"));
  std::string header = dir.Read("Ours.jpg.info");
  ASSERT_GE(header.size(), 73u);
  EXPECT_EQ("Ours.jpg", header.substr(2, 8));
  EXPECT_EQ("JPEGJVWR", header.substr(65, 8));
  std::string back;
  CodecFileInfo info;
  // The peer's to ours: binhex reads our MacBinary on its input and writes BinHex.
  dir.Write("ours.bin", MacBinaryOf(Info("Other.gif", data.size()), data));
  ASSERT_TRUE(dir.Run("binhex < ours.bin > peer.hqx"));
  ASSERT_EQ(0, FromBinHex(dir.Read("peer.hqx"), &back, &info));
  EXPECT_EQ(data, back);
  EXPECT_EQ("Other.gif", info.name);
  EXPECT_EQ(FourCC("JPEG"), info.type);
}

TEST(MacutilsInterop, MacunpackReadsOurMacBinary) {
  REQUIRE_PEER("macunpack");
  PeerFolder dir;
  std::string data = Payload(5000, 6);
  dir.Write("ours.bin", MacBinaryOf(Info("Unpacked", data.size()), data));
  ASSERT_TRUE(dir.Run("macunpack -3 ours.bin"));
  EXPECT_EQ(data, dir.Read("Unpacked.data"));
  std::string header = dir.Read("Unpacked.info");
  ASSERT_GE(header.size(), 73u);
  EXPECT_EQ("JPEGJVWR", header.substr(65, 8));
  EXPECT_EQ("Unpacked", header.substr(2, 8));
}

}  // namespace
}  // namespace corvid
