// Varstow driven through its entry point as the host drives it, over documents in a temporary
// folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/mantlet/memory.h"
#include "testing/array_samples.h"
#include "testing/fake_host.h"
#include "testing/foreign_writer.h"
#include "testing/host_arrays.h"
#include "testing/plugin_loader.h"

using namespace varstore::testing;
namespace fs = std::filesystem;

namespace {

// Selector numbers for the plug-in's entry point. They run from 1 without gaps, which makes
// kDisposeBlock 23, so a new name in the middle would shift every selector after it. The status
// test relies on 24 being the first number past the end.
enum : int32_t {
  kLastStatus = 1, kCreate, kOpen, kClose, kWriteInteger, kReadInteger, kWriteLongint,
  kReadLongint, kWriteReal, kReadReal, kWriteDate, kReadDate, kWriteString, kReadString,
  kWriteText, kReadText, kWritePicture, kReadPicture, kWriteArray, kReadArray, kWriteBlock,
  kReadBlock, kDisposeBlock,
};

// A length-prefixed string as the plug-in takes it: byte 0 holds the length and the characters
// start at byte 1, with no closing zero needed. The text must be at most 255 bytes, because the
// length has one byte.
struct Pascal {
  uint8_t s[256] = {};
  explicit Pascal(const std::string& v) {
    s[0] = uint8_t(v.size());
    std::memcpy(s + 1, v.data(), v.size());
  }
};

class VarstowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin.loaded());
    // Statuses are kept per process number and one test switches that number, so each test starts
    // again as process 1.
    FakeHost::process = 1;
    FakeHost::processError = 0;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/varstow-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    plugin.Start();
    ASSERT_NE(plugin.data, 0);
  }
  void TearDown() override {
    plugin.Stop();
    fs::remove_all(dir);
  }
  // Asking for the status is a call of its own and leaves the status as it was, so a test may ask
  // for it repeatedly.
  int32_t Status() { return plugin.Value(kLastStatus); }
  std::string PathOf(const std::string& name) { return dir + "/" + name; }
  // Host code names documents by Windows paths; C: is the root.
  std::string HostPathOf(const std::string& name) {
    // For example /tmp/a/values becomes C:\tmp\a\values.
    std::string p = "C:" + PathOf(name);
    for (char& ch : p)
      if (ch == '/') ch = '\\';
    return p;
  }
  // The status of the creation is checked before Open, whose own status would replace it.
  int32_t CreateAndOpen(const std::string& name) {
    Pascal n(HostPathOf(name)), creator("OSTR"), type("DATA");
    plugin.Value(kCreate, {n.s, creator.s, type.s});
    EXPECT_EQ(Status(), 0);
    return Open(name);
  }
  int32_t Open(const std::string& name) {
    Pascal n(HostPathOf(name));
    return plugin.Value(kOpen, {n.s});
  }
  // Takes the caller's variable by reference because the plug-in sets it to 0 on closing.
  void Close(int32_t& doc) { plugin.Value(kClose, {&doc}); }
  // Passes the value by address, so T decides how many bytes lie there. Callers with literals
  // therefore name the type, as in Write<int16_t>, instead of letting it be deduced as int.
  template <class T>
  void Write(int32_t doc, int32_t selector, T value) {
    plugin.Value(selector, {&doc, &value});
    EXPECT_EQ(Status(), 0) << selector;
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  LoadedPlugin plugin{"Varstow"};
  std::string dir;
};

TEST_F(VarstowTest, ExportsItsLibraryExit) {
  auto wep = reinterpret_cast<int32_t (*)(int32_t)>(plugin.symbol("_WEP"));
  ASSERT_NE(wep, nullptr);
  EXPECT_EQ(wep(0), 1);
}

// A document is a sequence without names or index, so the second half must read the items in
// exactly the order the first half wrote them.
TEST_F(VarstowTest, EveryValueTypeRoundTripsThroughADocument) {
  int32_t doc = CreateAndOpen("values");
  ASSERT_GT(doc, 0);
  Write<int16_t>(doc, kWriteInteger, -300);
  Write<int32_t>(doc, kWriteLongint, -2000000000);
  Write<double>(doc, kWriteReal, 1.0 / 3);
  Write<DateValue>(doc, kWriteDate, DateValue{29, 2, 2024});
  Pascal s("a string");
  plugin.Value(kWriteString, {&doc, s.s});
  TextValue text{4, BlockOf("text")};
  Write(doc, kWriteText, text);
  BlockHandle pic = BlockOf(std::string(10, '\0') + "picture");
  Write(doc, kWritePicture, pic);
  HostArray reals = NewArray(kTypeRealArray, 3);
  // An array with count 3 has elements 0 to 3, hence the <= here; element 3 gets 3.25, which is
  // checked after reading.
  for (int i = 0; i <= 3; ++i) Set<double>(reals, i, i + 0.25);
  Write(doc, kWriteArray, reals);
  HostArray strings = NewArray(kTypeStringArray, 2, 16);
  SetString(strings, 2, "second");
  Write(doc, kWriteArray, strings);
  int32_t raw = int32_t(BlockOf("raw"));
  Write(doc, kWriteBlock, raw);
  Close(doc);
  EXPECT_EQ(doc, 0);
  EXPECT_EQ(Status(), 0);

  doc = Open("values");
  ASSERT_GT(doc, 0);
  EXPECT_EQ(plugin.Value(kReadInteger, {&doc}), -300);
  EXPECT_EQ(plugin.Value(kReadLongint, {&doc}), -2000000000);
  double r = 0;
  ResultCell cell{};
  // Results that don't fit the plain return value are stored where cell.address points, so it is
  // moved to a new variable before each such read. The picture comes back in cell.handle instead.
  cell.address = &r;
  plugin.Call(kReadReal, {&doc}, &cell);
  EXPECT_EQ(r, 1.0 / 3);
  DateValue d{};
  cell.address = &d;
  plugin.Call(kReadDate, {&doc}, &cell);
  EXPECT_EQ(d.day, 29);
  uint8_t s2[256] = {};
  cell.address = s2;
  plugin.Call(kReadString, {&doc}, &cell);
  // Nine bytes are the length byte and the eight characters of "a string".
  EXPECT_EQ(std::memcmp(s.s, s2, 9), 0);
  TextValue t2{0, 0};
  cell.address = &t2;
  plugin.Call(kReadText, {&doc}, &cell);
  EXPECT_EQ(StringOf(t2.handle, t2.length), "text");
  cell.handle = 0;
  plugin.Call(kReadPicture, {&doc}, &cell);
  BlockHandle pic2 = cell.handle;
  EXPECT_EQ(StringOf(pic2), StringOf(pic));
  // Starts with count 0, so the read has to give the array its size as well as its elements.
  HostArray reals2 = NewArray(kTypeRealArray, 0);
  plugin.Value(kReadArray, {&doc, &reals2});
  EXPECT_EQ(+reals2.count, 3);
  EXPECT_EQ(Get<double>(reals2, 3), 3.25);
  HostArray strings2 = NewArray(kTypeStringArray, 0, 16);
  plugin.Value(kReadArray, {&doc, &strings2});
  EXPECT_EQ(GetString(strings2, 2), "second");
  int32_t raw2 = plugin.Value(kReadBlock, {&doc});
  EXPECT_EQ(StringOf(BlockHandle(raw2)), "raw");
  EXPECT_EQ(Status(), 0);
  // All items have been consumed, so one more read returns 0 and reports the end of the file, -39.
  EXPECT_EQ(plugin.Value(kReadInteger, {&doc}), 0);
  EXPECT_EQ(Status(), -39);
  // The block read belongs to host code, which gives it back through the store.
  plugin.Value(kDisposeBlock, {&raw2});
  EXPECT_EQ(Status(), 0);
  EXPECT_FALSE(IsValidBlock(BlockHandle(raw2)));
  Close(doc);

  // Writing leaves the source blocks with the caller, and the blocks read back are the caller's
  // too. raw2 is missing here because kDisposeBlock has already freed it.
  for (BlockHandle h : {text.handle, pic, BlockHandle(raw), t2.handle, pic2}) FreeRelocatableBlock(h);
  for (HostArray* a : {&reals, &strings, &reals2, &strings2}) FreeArray(*a);
}

// Ten thousand short texts need far more than one 4096-byte buffer, so elements and their lengths
// fall across refills.
TEST_F(VarstowTest, LongTextArraysGoThroughTheBufferAndTheMarkComesBack) {
  int32_t doc = CreateAndOpen("texts");
  HostArray texts = NewArray(kTypeTextArray, 10000);
  for (int i = 0; i <= 10000; ++i) SetText(texts, i, "t" + std::to_string(i));
  // One element longer than the buffer's direct limit goes around it.
  TextValue old = Get<TextValue>(texts, 5000);
  // Element 5000 already holds "t5000"; its block is released before the long text takes its
  // place.
  FreeRelocatableBlock(old.handle);
  SetText(texts, 5000, std::string(5000, 'L'));
  HostArray pics = NewArray(kTypePictureArray, 3);
  // 3000 bytes exceed the 2048-byte direct limit while "small" goes through the buffer. Element 2
  // is left unset and must come back empty.
  SetPicture(pics, 1, std::string(3000, 'P'));
  SetPicture(pics, 3, "small");
  Write(doc, kWriteArray, texts);
  Write(doc, kWriteArray, pics);
  Write<int32_t>(doc, kWriteLongint, 4242);
  Close(doc);

  doc = Open("texts");
  HostArray back = NewArray(kTypeTextArray, 0);
  plugin.Value(kReadArray, {&doc, &back});
  EXPECT_EQ(Status(), 0);
  ASSERT_EQ(+back.count, 10000);
  EXPECT_EQ(GetText(back, 0), "t0");
  EXPECT_EQ(GetText(back, 4999), "t4999");
  EXPECT_EQ(GetText(back, 5000), std::string(5000, 'L'));
  EXPECT_EQ(GetText(back, 10000), "t10000");
  HostArray pics2 = NewArray(kTypePictureArray, 0);
  plugin.Value(kReadArray, {&doc, &pics2});
  EXPECT_EQ(GetPicture(pics2, 1), std::string(3000, 'P'));
  EXPECT_EQ(GetPicture(pics2, 2), "");
  EXPECT_EQ(GetPicture(pics2, 3), "small");
  // This value follows the arrays directly. It reads correctly only if the bytes buffered beyond
  // the last array were given back to the file mark.
  EXPECT_EQ(plugin.Value(kReadLongint, {&doc}), 4242);
  EXPECT_EQ(Status(), 0);
  Close(doc);
  for (HostArray* a : {&texts, &pics, &back, &pics2}) FreeArray(*a);
}

TEST_F(VarstowTest, StreamsOfOtherWritersRead) {
  for (bool big : {false, true}) {
    ForeignWriter w(big, true);
    w.Real(-0.1);
    // 1e-310 is below the smallest normal double, so it also checks that the conversion keeps
    // subnormal values.
    w.RealArray({1.5, -2.5, 1e-310});
    w.TextArray({"x", "yz"});
    w.Longint(-9);
    std::string name = big ? "big" : "little";
    WriteFile(name, w.bytes);
    int32_t doc = Open(name);
    double r = 0;
    ResultCell cell{};
    cell.address = &r;
    plugin.Call(kReadReal, {&doc}, &cell);
    // Truncated, not rounded: at most one unit below in magnitude.
    EXPECT_NEAR(r, -0.1, 1e-17);
    HostArray reals = NewArray(kTypeRealArray, 0);
    plugin.Value(kReadArray, {&doc, &reals});
    EXPECT_EQ(Status(), 0);
    // Three reals of 8 bytes each, elements 0 to 2.
    EXPECT_EQ(Size(reals.data), 24);
    EXPECT_EQ(Get<double>(reals, 1), -2.5);
    EXPECT_EQ(Get<double>(reals, 2), 1e-310);
    HostArray texts = NewArray(kTypeTextArray, 0);
    plugin.Value(kReadArray, {&doc, &texts});
    EXPECT_EQ(GetText(texts, 1), "yz");
    EXPECT_EQ(plugin.Value(kReadLongint, {&doc}), -9);
    Close(doc);
    FreeArray(reals);
    FreeArray(texts);
  }
}

// Cuts a good document short at several lengths. Each read must report an error, leave the array
// empty and release every block it had allocated on the way.
TEST_F(VarstowTest, DamagedDocumentsGiveStatuses) {
  int32_t doc = CreateAndOpen("whole");
  HostArray texts = NewArray(kTypeTextArray, 50);
  // Element i holds i characters, so element 0 is empty and the cuts meet elements of different
  // lengths.
  for (int i = 0; i <= 50; ++i) SetText(texts, i, std::string(size_t(i), 'x'));
  Write(doc, kWriteArray, texts);
  Close(doc);
  std::ifstream in(PathOf("whole"), std::ios::binary);
  std::vector<uint8_t> full((std::istreambuf_iterator<char>(in)), {});
  // Taken while texts is still alive and before any target array exists, so each round must return
  // to exactly this number.
  int32_t live = LiveBlockCount();
  // The cuts run from an empty file to one that lacks only its last byte.
  for (size_t cut : {size_t(0), size_t(1), size_t(6), size_t(7), size_t(100), full.size() - 1}) {
    WriteFile("cut", std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
    doc = Open("cut");
    // Count 2 at the start shows that a failed read empties the array and doesn't merely leave it
    // untouched.
    HostArray back = NewArray(kTypeTextArray, 2);
    plugin.Value(kReadArray, {&doc, &back});
    EXPECT_NE(Status(), 0) << cut;
    EXPECT_EQ(+back.count, 0);
    Close(doc);
    FreeArray(back);
    EXPECT_EQ(LiveBlockCount(), live) << cut;
  }
  FreeArray(texts);
}

TEST_F(VarstowTest, OpeningTwiceAndBadReferences) {
  int32_t doc = CreateAndOpen("once");
  // The first reference still has the document open for writing, so the second open gives
  // reference 0 and -49.
  EXPECT_EQ(Open("once"), 0);
  EXPECT_EQ(Status(), -49);
  Pascal n(HostPathOf("once")), c("ABCD"), t("EFGH");
  plugin.Value(kCreate, {n.s, c.s, t.s});
  EXPECT_EQ(Status(), -48);
  EXPECT_EQ(Open("missing"), 0);
  EXPECT_EQ(Status(), -43);
  int32_t bad = 999;
  plugin.Value(kReadInteger, {&bad});
  EXPECT_EQ(Status(), -51);
  plugin.Value(kClose, {&bad});
  EXPECT_EQ(Status(), -51);
  // The variable is cleared even though closing failed with -51.
  EXPECT_EQ(bad, 0);
  Close(doc);
  EXPECT_EQ(Status(), 0);
}

TEST_F(VarstowTest, UnknownDrivesAndPlainLinuxPathsAreNotFound) {
  for (const std::string& name : {std::string("Q:\\nowhere"), PathOf("linux")}) {
    Pascal n(name);
    EXPECT_EQ(plugin.Value(kOpen, {n.s}), 0);
    EXPECT_NE(Status(), 0) << name;
  }
}

TEST_F(VarstowTest, StatusesArePerProcessAndOtherSelectors) {
  int32_t doc = CreateAndOpen("status");
  FakeHost::process = 2;
  // The document is still empty, so this read fails with -39, and the failure is recorded for
  // process 2.
  plugin.Value(kReadInteger, {&doc});
  EXPECT_EQ(Status(), -39);
  FakeHost::process = 1;
  Write<int16_t>(doc, kWriteInteger, 1);
  EXPECT_EQ(Status(), 0);
  FakeHost::process = 2;
  // The successful write by process 1 has not touched the status of process 2.
  EXPECT_EQ(Status(), -39);
  // Disposing of 0 counts as success, unlike the number below, which belongs to no block and gives
  // -109.
  int32_t none = 0;
  plugin.Value(kDisposeBlock, {&none});
  EXPECT_EQ(Status(), 0);
  int32_t stale = 0x7E00ABCD;
  plugin.Value(kDisposeBlock, {&stale});
  EXPECT_EQ(Status(), -109);
  // Sets a failure first, so that the 0 checked after selector 24 shows that an unknown selector
  // clears the status. The 31 shows that it leaves the result cell alone.
  plugin.Value(kReadInteger, {&doc});
  ResultCell r{};
  r.value = 31;
  plugin.Call(24, {&doc}, &r);
  EXPECT_EQ(r.value, 31);
  EXPECT_EQ(Status(), 0);
  plugin.Call(0, {&doc}, &r);
  EXPECT_EQ(r.value, 31);
  // Process numbers outside the table's range, one negative and one of 1048576, share the status
  // of process 0, which is where their failed reads are looked up.
  for (int32_t p : {-7, 1 << 20}) {
    FakeHost::process = p;
    plugin.Value(kReadInteger, {&doc});
    FakeHost::process = 0;
    EXPECT_EQ(Status(), -39) << p;
  }
  FakeHost::process = 1;
  Close(doc);
}

TEST_F(VarstowTest, EveryArrayTypeRoundTrips) {
  int32_t doc = CreateAndOpen("arrays");
  std::vector<HostArray> written;
  // Each type is written empty, small and large. The longint after each array holds its count and
  // marks where the array has to end.
  for (uint8_t type : kEveryArrayType) {
    for (int32_t n : {0, 7, 3000}) {
      written.push_back(SampleArray(type, n));
      Write(doc, kWriteArray, written.back());
      Write<int32_t>(doc, kWriteLongint, n);
    }
  }
  Close(doc);
  doc = Open("arrays");
  for (HostArray& a : written) {
    // The target already has content, so the read must replace it and not only fill an empty
    // array.
    HostArray b = a.type == kTypeArray2D ? SampleArray(kTypeArray2D, 1) : NewArray(a.type, 1, 20);
    plugin.Value(kReadArray, {&doc, &b});
    EXPECT_EQ(Status(), 0) << int(a.type);
    EXPECT_EQ(ArrayDifference(a, b), "") << int(a.type) << " count " << +a.count;
    // A read that stopped too early or too late in the array would give a wrong number here.
    EXPECT_EQ(plugin.Value(kReadLongint, {&doc}), +a.count);
    FreeArray(a);
    FreeArray(b);
  }
  Close(doc);
}

}  // namespace
