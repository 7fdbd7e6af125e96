// Picture files, text files and packed documents.
#include "plugins/bytewell/tables/tests/table_fixture.h"

#include "host/mantlet/memory.h"

namespace {

using tabletest::TableTest;

struct Documents : TableTest {
  BlockHandle Block(const std::string& bytes) {
    BlockHandle h = AllocRelocatableBlock(int32_t(bytes.size()));
    std::memcpy(BlockData(h), bytes.data(), bytes.size());
    return h;
  }
  static std::string Bytes(BlockHandle h) {
    return std::string(static_cast<char*>(BlockData(h)), size_t(GetRelocatableBlockSize(h)));
  }
};

TEST_F(Documents, PictureFilesBothWays) {
  // A host picture: size word and frame in native order, then opcodes, then the trailer.
  std::string native = std::string("\x20\x00" "\x01\x00\x02\x00\x30\x00\x40\x00", 10) +
                       std::string("\x00\x11\x02\xFF", 4) + std::string("\x00\x00\x00\x00\x01\x00", 6);
  BlockHandle picture = Block(native);
  std::string file = Path("p.pict");
  TextValue path = Text(file);
  auto prompt = Pascal(""), creator = Pascal("ttxt");
  ASSERT_EQ(Call(18, {&picture, &path, prompt.data(), creator.data()}), 0);
  std::string s = Read(file);
  ASSERT_EQ(s.size(), 512u + 14);
  EXPECT_EQ(s.substr(0, 512), std::string(512, '0'));
  EXPECT_EQ(s.substr(512, 10), std::string("\x00\x20" "\x00\x01\x00\x02\x00\x30\x00\x40", 10));
  EXPECT_EQ(Bytes(picture), native);  // the host's picture is left as it was

  BlockHandle back = Block("old");
  ASSERT_EQ(Call(17, {&path, prompt.data(), &back}), 0);
  EXPECT_EQ(Bytes(back), native);
  FreeRelocatableBlock(back);

  // A file too short for a picture gives no picture and leaves the variable alone.
  Write(file, std::string(515, '0'));
  BlockHandle kept = Block("kept");
  EXPECT_EQ(Call(17, {&path, prompt.data(), &kept}), -39);
  EXPECT_EQ(Bytes(kept), "kept");
  FreeRelocatableBlock(kept);
  FreeRelocatableBlock(picture);
}

TEST_F(Documents, TextFilesAndDialogs) {
  std::string file = Path("t.txt");
  Write(file, std::string(20000, 'x'));
  TextValue path = Text(file);
  TextValue text = Text("before");
  auto prompt = Pascal("Pick one");
  ASSERT_EQ(Call(19, {&path, prompt.data(), &text}), 0);
  EXPECT_EQ(text.length, 16384);

  // An empty path asks; the path chosen comes back.
  TextValue none = Text("");
  posixfiles::state().dialogReplies = {Path("chosen.txt")};
  TextValue out = Text("written\rlines");
  auto creator = Pascal("ttxt");
  ASSERT_EQ(Call(20, {&out, &none, prompt.data(), creator.data()}), 0);
  EXPECT_EQ(Read(Path("chosen.txt")), "written\rlines");
  EXPECT_EQ(testkit::TextBytes(none), Path("chosen.txt"));
  // Writing over a file replaces it.
  TextValue again = Text("new");
  ASSERT_EQ(Call(20, {&again, &none, prompt.data(), creator.data()}), 0);
  EXPECT_EQ(Read(Path("chosen.txt")), "new");
  // A cancelled dialog does nothing and says 0.
  TextValue empty = Text("");
  posixfiles::state().dialogReplies = {""};
  EXPECT_EQ(Call(19, {&empty, prompt.data(), &text}), 0);
  EXPECT_EQ(empty.length, 0);
  TextValue missing = Text(Path("none.txt"));
  EXPECT_EQ(Call(19, {&missing, prompt.data(), &text}), -43);
}

TEST_F(Documents, PackAndUnpack) {
  std::string doc = Path("report.osd");
  Write(doc, "document bytes");
  Write(Path("report.osr"), "resources");
  TextValue path = Text(doc);
  int16_t status = 99;
  ResultCell cell{};
  bool handled = false;
  std::vector<void*> params = {&path, &status};
  bytewell::TableCommand(21, params.data(), &cell, &handled);
  ASSERT_TRUE(handled);
  ASSERT_EQ(status, 0);
  BlockHandle packed = cell.handle;
  std::string p = Bytes(packed);
  ASSERT_EQ(p.size(), 28u + 14 + 9);
  EXPECT_EQ(p.substr(0, 8), "????OSDB");  // the type of .osd from Bytewell's 'ExtW' table
  EXPECT_EQ(p.substr(20, 8), std::string("\0\0\0\x0E\0\0\0\x09", 8));
  EXPECT_EQ(p.substr(28), "document bytesresources");

  std::string target = Path("copy.osd");
  TextValue to = Text(target);
  ASSERT_EQ(Call(22, {&packed, &to}), 0);
  EXPECT_EQ(Read(target), "document bytes");
  EXPECT_EQ(Read(Path("copy.osr")), "resources");

  // Lengths that run past the block are refused before anything is written.
  std::string bad = p;
  bad[23] = 0x7F;
  BlockHandle broken = Block(bad);
  TextValue other = Text(Path("other.osd"));
  EXPECT_EQ(Call(22, {&broken, &other}), -50);
  EXPECT_FALSE(posixfiles::Exists(Path("other.osd").c_str()));
  BlockHandle tiny = Block("short");
  EXPECT_EQ(Call(22, {&tiny, &other}), -50);
  BlockHandle null = 0;
  EXPECT_EQ(Call(22, {&null, &other}), -50);

  // Without a companion: no companion comes back.
  std::string lone = Path("lone.dat");
  Write(lone, "alone");
  TextValue lonePath = Text(lone);
  bytewell::TableCommand(21, params.data(), &cell, &handled);
  params[0] = &lonePath;
  bytewell::TableCommand(21, params.data(), &cell, &handled);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(GetRelocatableBlockSize(cell.handle), 28 + 5);
  TextValue loneTo = Text(Path("lone2.dat"));
  ASSERT_EQ(Call(22, {&cell.handle, &loneTo}), 0);
  EXPECT_EQ(Read(Path("lone2.dat")), "alone");
  EXPECT_FALSE(posixfiles::Exists(Path("lone2.rsr").c_str()));

  // Short of memory: no block, and the status says so.
  params[0] = &lonePath;
  SetMemoryFailureAfter(1);
  bytewell::TableCommand(21, params.data(), &cell, &handled);
  SetMemoryFailureAfter(0);
  EXPECT_EQ(status, -108);
  EXPECT_EQ(cell.handle, 0u);

  // A file that cannot be read gives no block and its error.
  TextValue gone = Text(Path("gone.dat"));
  params[0] = &gone;
  bytewell::TableCommand(21, params.data(), &cell, &handled);
  EXPECT_EQ(status, -43);
  EXPECT_EQ(cell.handle, 0u);
  for (BlockHandle h : {packed, broken, tiny}) FreeRelocatableBlock(h);
}

}  // namespace
