// Sheafer driven through its entry point as the host drives it, with a host service entry of
// our own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "testing/array_samples.h"
#include "testing/fake_host.h"
#include "testing/foreign_writer.h"
#include "testing/host_arrays.h"
#include "testing/plugin_loader.h"

using namespace varstore::testing;

namespace {

// Selectors count up from 1 without gaps, so their order here is the contract with the entry
// point. kNextItemType comes out as 30, which makes 31 the first number past the end.
enum : int32_t {
  kLastStatus = 1, kNewBundle, kClearBundle, kBundleVersion, kCompare, kSetBlockSize, kSetPosition,
  kGetPosition, kGetDataLength, kBlockSizeInMemory, kWriteInteger, kReadInteger, kWriteLongint,
  kReadLongint, kWriteReal, kReadReal, kWriteDate, kReadDate, kWriteString, kReadString,
  kWriteText, kReadText, kWritePicture, kReadPicture, kWriteArray, kReadArray, kWriteBlock,
  kReadBlock, kDispose, kNextItemType,
};

// Each test gets a freshly started plug-in and one empty bundle, with the fake host reporting
// process 1. The process fields are static and outlive a test, so SetUp sets them back before
// anything runs.
class SheaferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin.loaded());
    FakeHost::process = 1;
    FakeHost::processError = 0;
    plugin.Start();
    ASSERT_NE(plugin.data, 0);
    bundle = plugin.Value(kNewBundle);
    ASSERT_NE(bundle, 0);
  }
  void TearDown() override {
    // A test may have disposed of the bundle itself, so only a block that is still valid is freed.
    if (IsValidBlock(BlockHandle(bundle))) FreeRelocatableBlock(BlockHandle(bundle));
    plugin.Stop();
    EXPECT_EQ(plugin.data, 0);
  }
  // Asking for the status does not change it, but the next command on a bundle replaces it. Check
  // it before calling anything else.
  int32_t Status() { return plugin.Value(kLastStatus); }
  int32_t On(int32_t selector) { return plugin.Value(selector, {&bundle}); }
  // Arguments travel as addresses, so T must be exactly the type the selector expects. The
  // compiler cannot catch a mismatch, which is why calls name T outright.
  template <class T>
  int32_t Write(int32_t selector, T value) {
    return plugin.Value(selector, {&bundle, &value});
  }
  // The pointer is fetched anew on each use, because a relocatable block may move when it grows.
  uint8_t* Header() { return Bytes(BlockHandle(bundle)); }

  LoadedPlugin plugin{"Sheafer"};
  int32_t bundle = 0;
};

TEST_F(SheaferTest, ExportsItsLibraryExit) {
  // The exit routine is looked up by its exported name, outside the selector dispatch, so renaming
  // the export would fail here first.
  auto wep = reinterpret_cast<int32_t (*)(int32_t)>(plugin.symbol("_WEP"));
  ASSERT_NE(wep, nullptr);
  EXPECT_EQ(wep(0), 1);
}

TEST_F(SheaferTest, NewBundleHeaderAndNextItemType) {
  EXPECT_EQ(Size(BlockHandle(bundle)), 32);
  // Four-byte block size 32, data length 0 and position 0, low byte first, then version 4 and a
  // flags byte whose bit 0 marks this byte order. Items start right after, at offset 14.
  const uint8_t expect[14] = {32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1};
  EXPECT_EQ(std::memcmp(Header(), expect, 14), 0);
  EXPECT_EQ(On(kGetDataLength), 0);
  EXPECT_EQ(On(kGetPosition), 0);
  // Type 5 is the answer when no item is left, and -39 is the status that goes with it.
  EXPECT_EQ(On(kNextItemType), 5);
  EXPECT_EQ(Status(), -39);
  EXPECT_EQ(On(kBundleVersion), 4);
  EXPECT_EQ(Status(), 0);
}

TEST_F(SheaferTest, WritesCutOffWhatFollowedAndTheBlockGrowsInSteps) {
  EXPECT_EQ(Write<int32_t>(kWriteLongint, 42), 0);
  EXPECT_EQ(Status(), 0);
  // A longint item is one type byte and four value bytes.
  EXPECT_EQ(On(kGetDataLength), 5);
  EXPECT_EQ(On(kNextItemType), 5);  // at the end: nothing left
  int32_t zero = 0;
  plugin.Value(kSetPosition, {&bundle, &zero});
  EXPECT_EQ(On(kNextItemType), 9);
  EXPECT_EQ(Write<int16_t>(kWriteInteger, 7), 0);
  // The integer written at position 0 takes 1 + 2 bytes, and the old 5-byte longint does not
  // survive behind it.
  EXPECT_EQ(On(kGetDataLength), 3);
  plugin.Value(kSetPosition, {&bundle, &zero});
  for (int i = 0; i < 20; ++i) Write<int32_t>(kWriteLongint, i);  // 100 bytes of items
  EXPECT_EQ(On(kGetDataLength), 100);
  EXPECT_EQ(On(kBlockSizeInMemory), 128);  // 14 + 100 rounded up to 32s
  plugin.Value(kSetPosition, {&bundle, &zero});
  for (int i = 0; i < 20; ++i) EXPECT_EQ(On(kReadLongint), i);
  // A read at the end answers 0, the same as a stored 0 would, so only the status tells them
  // apart.
  EXPECT_EQ(On(kReadLongint), 0);
  EXPECT_EQ(Status(), -39);
}

// Items carry no names, so the reads below must follow the order of the writes.
TEST_F(SheaferTest, EveryValueTypeRoundTrips) {
  Write<int16_t>(kWriteInteger, -5);
  Write<int32_t>(kWriteLongint, 1 << 30);
  Write<double>(kWriteReal, 6.02214076e23);
  Write<DateValue>(kWriteDate, DateValue{1, 2, 2003});
  uint8_t s[256] = {3, 'a', 'b', 'c'};
  plugin.Value(kWriteString, {&bundle, s});
  TextValue text{5, BlockOf("texts")};
  plugin.Value(kWriteText, {&bundle, &text});
  BlockHandle pic = BlockOf(std::string(10, '\1') + "pict");
  plugin.Value(kWritePicture, {&bundle, &pic});
  HostArray arr = NewArray(kTypeTextArray, 2);
  SetText(arr, 1, "first");
  SetText(arr, 2, "second");
  plugin.Value(kWriteArray, {&bundle, &arr});
  int32_t raw = int32_t(BlockOf("raw block"));
  plugin.Value(kWriteBlock, {&bundle, &raw});
  EXPECT_EQ(Status(), 0);
  int32_t zero = 0;
  plugin.Value(kSetPosition, {&bundle, &zero});

  EXPECT_EQ(On(kReadInteger), -5);
  EXPECT_EQ(On(kReadLongint), 1 << 30);
  double r = 0;
  ResultCell cell{};
  // Reals, dates, strings and texts are written through cell.address, so it must point at storage
  // of the right type before each call. Pictures come back in cell.handle instead.
  cell.address = &r;
  plugin.Call(kReadReal, {&bundle}, &cell);
  EXPECT_EQ(r, 6.02214076e23);
  DateValue d{};
  cell.address = &d;
  plugin.Call(kReadDate, {&bundle}, &cell);
  EXPECT_EQ(d.year, 2003);
  uint8_t s2[256] = {};
  cell.address = s2;
  plugin.Call(kReadString, {&bundle}, &cell);
  EXPECT_EQ(std::memcmp(s, s2, 4), 0);
  TextValue t2{0, 0};
  cell.address = &t2;
  plugin.Call(kReadText, {&bundle}, &cell);
  EXPECT_EQ(StringOf(t2.handle, t2.length), "texts");
  cell.handle = 0;
  plugin.Call(kReadPicture, {&bundle}, &cell);
  EXPECT_EQ(StringOf(cell.handle), StringOf(pic));
  BlockHandle pic2 = cell.handle;
  // The target starts with no elements, so the read itself has to size it to the two that were
  // stored.
  HostArray arr2 = NewArray(kTypeTextArray, 0);
  plugin.Value(kReadArray, {&bundle, &arr2});
  EXPECT_EQ(+arr2.count, 2);
  EXPECT_EQ(GetText(arr2, 2), "second");
  int32_t raw2 = On(kReadBlock);
  EXPECT_EQ(StringOf(BlockHandle(raw2)), "raw block");
  EXPECT_EQ(Status(), 0);
  // Type 5 here shows that the nine reads consumed exactly what the nine writes stored.
  EXPECT_EQ(On(kNextItemType), 5);

  // The test owns both the blocks it passed in and the ones the reads handed back. Writing copied
  // the contents, so each handle is freed once.
  for (BlockHandle h : {text.handle, pic, BlockHandle(raw), t2.handle, pic2, BlockHandle(raw2)})
    FreeRelocatableBlock(h);
  FreeArray(arr);
  FreeArray(arr2);
}

TEST_F(SheaferTest, ReadingAnotherTypeRecords59) {
  Write<int32_t>(kWriteLongint, 1);
  int32_t zero = 0;
  plugin.Value(kSetPosition, {&bundle, &zero});
  On(kReadInteger);
  EXPECT_EQ(Status(), 59);
  // The refused read has consumed the type byte but not the value. The position is now inside the
  // item, and a caller who wants to retry must set it back to 0.
  EXPECT_EQ(On(kGetPosition), 1);
}

TEST_F(SheaferTest, ArrayWriteReservesTheWholeItemOnce) {
  HostArray a = NewArray(kTypeLongintArray, 999);
  plugin.Value(kWriteArray, {&bundle, &a});
  // An array of count 999 also stores its element 0, so 1000 longints take 4000 bytes. The 7 bytes
  // before them are the type byte, a 2-byte current element and a 4-byte count.
  EXPECT_EQ(On(kGetDataLength), 7 + 4000);
  // 14 + 4007 = 4021 bytes, which rounds up to 126 steps of 32, or 4032.
  EXPECT_EQ(On(kBlockSizeInMemory), (14 + 4007 + 31) / 32 * 32);
  FreeArray(a);
}

TEST_F(SheaferTest, ComparedBundlesIncludeTheirHeaders) {
  int32_t other = plugin.Value(kNewBundle);
  Write<int32_t>(kWriteLongint, 3);
  plugin.Value(kWriteLongint, {&other, &bundle});  // any longint; make it equal below
  int32_t zero = 0;
  plugin.Value(kSetPosition, {&other, &zero});
  int32_t three = 3;
  // Writing at position 0 replaces the first longint, so both bundles now hold one item of 3 with
  // length 5 and position 5.
  plugin.Value(kWriteLongint, {&other, &three});
  EXPECT_EQ(plugin.Value(kCompare, {&bundle, &other}), 1);
  plugin.Value(kSetPosition, {&other, &zero});
  EXPECT_EQ(plugin.Value(kCompare, {&bundle, &other}), 0);  // positions differ
  // Two empty values are equal; an empty value and a bundle are not.
  int32_t none = 0;
  // A block of 2 bytes is too short to hold a header and counts as an empty value, just like 0.
  int32_t tiny = int32_t(AllocZeroedRelocatableBlock(2));
  EXPECT_EQ(plugin.Value(kCompare, {&none, &tiny}), 1);
  EXPECT_EQ(plugin.Value(kCompare, {&none, &bundle}), 0);
  FreeRelocatableBlock(BlockHandle(other));
  FreeRelocatableBlock(BlockHandle(tiny));
}

TEST_F(SheaferTest, BigEndianHeaderIsTurnedAround) {
  Write<int32_t>(kWriteLongint, 9);
  // The same header in the other byte order: block size 32, length 5, position 0, version 4, flags
  // bit 0 clear. The item behind it stays as our writer left it and still reads as 9, so an item's
  // byte order does not come from the header.
  const uint8_t big[14] = {0, 0, 0, 32, 0, 0, 0, 5, 0, 0, 0, 0, 4, 0};
  std::memcpy(Header(), big, 14);
  EXPECT_EQ(On(kGetDataLength), 5);
  EXPECT_EQ(0, std::memcmp(Header(), big, 14));  // a read-only command turns nothing around
  EXPECT_EQ(On(kReadLongint), 9);
  // ReadLongint moves the position and so has to write the header, which is when it is turned to
  // our order and flags bit 0 is set.
  EXPECT_EQ(Header()[0], 32);
  EXPECT_EQ(Header()[13], 1);
}

TEST_F(SheaferTest, VersionsAboveOursAreRefusedButTold) {
  // Offset 12 is the version byte. With 7 there, kBundleVersion still answers, while a command
  // that needs the header's layout is refused with 54.
  Header()[12] = 7;
  EXPECT_EQ(On(kBundleVersion), 7);
  EXPECT_EQ(Status(), 0);
  On(kGetDataLength);
  EXPECT_EQ(Status(), 54);
  Header()[12] = 2;
  On(kGetDataLength);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Header()[12], 2);  // read, not written
  // Setting the position changes the header, and that brings an older version up to 4. The Write
  // helper serves here because the new position is an int32_t argument like any other.
  Write<int32_t>(kSetPosition, 0);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Header()[12], 4);
}

TEST_F(SheaferTest, NoBundleDamagedBundlesAndBadNumbersGive54) {
  BlockHandle freed = AllocRelocatableBlock(32);
  FreeRelocatableBlock(freed);
  BlockHandle small = AllocZeroedRelocatableBlock(20);
  struct Case {
    const char* what;
    int32_t block;
  } cases[] = {{"zero", 0}, {"two", 2}, {"never issued", 0x7F00FFFF}, {"freed", int32_t(freed)},
               {"under 32 bytes", int32_t(small)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t b = c.block;
    // Selector 31 is no command, yet it gives 54 too: the bundle is checked before the selector is
    // looked at.
    for (int32_t sel : {int32_t(kClearBundle), int32_t(kGetDataLength), int32_t(kReadLongint),
                        int32_t(kWriteLongint), int32_t(kDispose), 31}) {
      ResultCell r{};
      // A marker value in the cell shows that a refused command leaves the caller's result
      // untouched.
      r.value = 12345;
      plugin.Call(sel, {&b, &b}, &r);
      EXPECT_EQ(Status(), 54) << sel;
      if (sel != kWriteLongint) {
        EXPECT_EQ(r.value, 12345) << sel;
      }
    }
    EXPECT_EQ(plugin.Value(kBundleVersion, {&b}), 0);
    EXPECT_EQ(Status(), 54);
    // The size in memory is answered for any live block, bundle or not, so the 20-byte block
    // reports 20 and dead numbers report 0.
    EXPECT_EQ(plugin.Value(kBlockSizeInMemory, {&b}), c.block == int32_t(small) ? 20 : 0);
  }
  FreeRelocatableBlock(small);

  // Header fields that point outside the block.
  struct Damage {
    const char* what;
    // Length 100 would need 114 bytes in a block of 32, and position 1 lies past a length of 0.
    // Each turn overwrites both fields, so one case's damage does not carry into the next.
    int32_t length, position;
  } damages[] = {{"length past the block", 100, 0}, {"negative length", -1, 0},
                 {"position past the length", 0, 1}, {"negative position", 0, -5}};
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::memcpy(Header() + 4, &d.length, 4);
    std::memcpy(Header() + 8, &d.position, 4);
    EXPECT_EQ(On(kReadLongint), 0);
    EXPECT_EQ(Status(), 54);
    // Peeking at the type reads at the stored position as well, so it needs the same bounds check
    // as a read.
    On(kNextItemType);
    EXPECT_EQ(Status(), 54);
  }
}

TEST_F(SheaferTest, BlockSizesBelowOneAndNegativePositionsAreRefused) {
  // The bundle is empty, so 10 lies past its end and gives -39, while a negative position has its
  // own status, -40.
  int32_t zero = 0, minus = -3, far = 10;
  plugin.Value(kSetBlockSize, {&bundle, &zero});
  EXPECT_EQ(Status(), -50);
  plugin.Value(kSetPosition, {&bundle, &minus});
  EXPECT_EQ(Status(), -40);
  plugin.Value(kSetPosition, {&bundle, &far});
  EXPECT_EQ(Status(), -39);
  EXPECT_EQ(On(kGetPosition), 0);
  // A block size of 0 stored by someone else stops growth with a status, not a division.
  std::memset(Header(), 0, 4);
  // Three 5-byte items fill 14 + 15 = 29 of the 32 bytes. The fourth needs 34, and with a step of
  // 0 there is no size to round up to, so it and the fifth are refused whole.
  for (int i = 0; i < 5; ++i) Write<int32_t>(kWriteLongint, i);
  EXPECT_EQ(Status(), -50);
  EXPECT_EQ(On(kGetDataLength), 15);  // what fitted in the 32-byte block
  int32_t big = 4096;
  plugin.Value(kSetBlockSize, {&bundle, &big});
  Write<int32_t>(kWriteLongint, 1);
  EXPECT_EQ(Status(), 0);
  // The fourth item now fits: 14 + 20 = 34 bytes round up to one step of 4096.
  EXPECT_EQ(On(kBlockSizeInMemory), 4096);
}

TEST_F(SheaferTest, ClearAndDispose) {
  Write<int32_t>(kWriteLongint, 1);
  On(kClearBundle);
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(On(kGetDataLength), 0);
  EXPECT_EQ(Size(BlockHandle(bundle)), 32);
  On(kDispose);
  EXPECT_EQ(Status(), 0);
  EXPECT_FALSE(IsValidBlock(BlockHandle(bundle)));
  // The variable still holds the old number, which no longer names a block, so a second dispose is
  // refused and frees nothing twice.
  On(kDispose);
  EXPECT_EQ(Status(), 54);
}

TEST_F(SheaferTest, StatusesArePerProcess) {
  FakeHost::process = 3;
  // Asking for the next type at the end of a bundle is an easy way to record -39, a status that
  // stands out from the 0 of a slot not yet used.
  On(kNextItemType);
  EXPECT_EQ(Status(), -39);
  FakeHost::process = 2;
  EXPECT_EQ(Status(), 0);
  Write<int32_t>(kWriteLongint, 1);
  EXPECT_EQ(Status(), 0);
  FakeHost::process = 3;
  EXPECT_EQ(Status(), -39);
  // Numbers no slot can stand for share slot 0 and never index past the table.
  for (int32_t p : {-1, -40000, 40000, 0x7FFFFFFF}) {
    FakeHost::process = p;
    On(kNextItemType);
    FakeHost::process = 0;
    EXPECT_EQ(Status(), -39) << p;
    // This puts slot 0 back to 0, so the next number has to record its own -39 to pass.
    On(kGetPosition);
  }
  // A host error on the process number means process 0 as well.
  FakeHost::processError = 5;
  On(kNextItemType);
  FakeHost::processError = 0;
  FakeHost::process = 0;
  EXPECT_EQ(Status(), -39);
  // Selector 0 and selectors above the last leave the cell alone.
  ResultCell r{};
  r.value = 777;
  plugin.Call(0, {&bundle}, &r);
  EXPECT_EQ(r.value, 777);
  plugin.Call(31, {&bundle}, &r);
  EXPECT_EQ(r.value, 777);
  // The bundle was good, so the call with an unknown selector recorded 0 over the earlier -39,
  // though it ran no command.
  EXPECT_EQ(Status(), 0);
}

TEST_F(SheaferTest, StatusTableThatCannotGrowSharesSlotZero) {
  // A process number this high needs a larger status table, and the growth is made to fail just
  // below.
  FakeHost::process = 200;
  SetMemoryFailureAfter(1);
  On(kGetPosition);
  SetMemoryFailureAfter(0);
  FakeHost::process = 0;
  // Slot 0 held the memory error until this process's command replaced it.
  EXPECT_EQ(Status(), 0);
  // Processes 5 and 6 would normally have slots of their own. After the failed growth they share
  // slot 0, so 6 sees the -39 that 5 recorded.
  FakeHost::process = 5;
  On(kNextItemType);
  FakeHost::process = 6;
  EXPECT_EQ(Status(), -39);
}

TEST_F(SheaferTest, CommandsWithoutStateDoNothing) {
  // The real state is kept and put back at the end, because TearDown's Stop needs it to release
  // what Start made.
  intptr_t saved = plugin.data;
  plugin.data = 0x12345;  // not a block of ours
  ResultCell r{};
  r.value = 5;
  plugin.Call(kGetDataLength, {&bundle}, &r);
  EXPECT_EQ(r.value, 5);
  plugin.data = saved;
}

TEST_F(SheaferTest, BundlesOfABigEndianWriterWithExtendedRealsRead) {
  ForeignWriter w(true, true);
  w.Real(2.5);
  w.RealArray({-1.0, 0.125});
  w.Date(3, 4, 1905);
  w.StringArray(6, {"ab", "cde"});
  // Count 9 means elements 0 to 9, ten bits in two bytes, lowest bit first. 0x05 sets elements 0
  // and 2, and 0x02 in the second byte sets element 9.
  w.BooleanArray(9, {0x05, 0x02});
  // A bundle as that writer leaves it: header fields big-endian, flags bit 0 clear.
  int32_t n = int32_t(w.bytes.size());
  // Ten spare zero bytes follow the items, so the end of the data must come from the header's
  // length and not from the block's size.
  BlockHandle b = AllocZeroedRelocatableBlock(14 + n + 10);
  uint8_t* p = Bytes(b);
  const uint8_t head[14] = {0, 0, 0, 64, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                            uint8_t(n), 0, 0, 0, 0, 4, 0};
  std::memcpy(p, head, 14);
  std::memcpy(p + 14, w.bytes.data(), size_t(n));
  int32_t foreign = int32_t(b);
  double r = 0;
  ResultCell cell{};
  cell.address = &r;
  plugin.Call(kReadReal, {&foreign}, &cell);
  EXPECT_EQ(r, 2.5);
  HostArray reals = NewArray(kTypeRealArray, 0);
  plugin.Value(kReadArray, {&foreign, &reals});
  EXPECT_EQ(Get<double>(reals, 1), 0.125);
  DateValue d{};
  cell.address = &d;
  plugin.Call(kReadDate, {&foreign}, &cell);
  EXPECT_EQ(d.year, 1905);
  HostArray strings = NewArray(kTypeStringArray, 0, 6);
  plugin.Value(kReadArray, {&foreign, &strings});
  // Element 0 is stored along with the others, so "ab" is element 0 and "cde" is element 1.
  EXPECT_EQ(GetString(strings, 1), "cde");
  HostArray bools = NewArray(kTypeBooleanArray, 0);
  plugin.Value(kReadArray, {&foreign, &bools});
  EXPECT_EQ(+bools.count, 9);
  EXPECT_TRUE(GetBool(bools, 0));
  EXPECT_FALSE(GetBool(bools, 1));
  EXPECT_TRUE(GetBool(bools, 2));
  EXPECT_TRUE(GetBool(bools, 9));
  EXPECT_EQ(Status(), 0);
  // Ending exactly at n shows that each foreign item was stepped over by its own stored size,
  // 10-byte reals included.
  EXPECT_EQ(plugin.Value(kGetPosition, {&foreign}), n);
  FreeArray(reals);
  FreeArray(strings);
  FreeArray(bools);
  FreeRelocatableBlock(b);
}

TEST_F(SheaferTest, WithItsResourceFileOpenTheAlertFindsItsResources) {
  // OSTRA_PLUGIN_DIR must be set to the directory holding Sheafer.rsrc before this test runs.
  std::string path = std::string(std::getenv("OSTRA_PLUGIN_DIR")) + "/Sheafer.rsrc";
  ResourceFileRef file = OpenResourceFileAtPath(path.c_str(), kResPermRead);
  ASSERT_GT(file, 0);
  // SetUp started the plug-in before the file was open, so it is started again to find the
  // resources. The bundle is a block of its own and outlives the restart.
  plugin.Stop();
  plugin.Start();  // fixes the alert's item list, which already is the installed one
  int32_t none = 0;
  // A good command first leaves the status at 0, so the 54 below can only come from the call
  // without a bundle.
  On(kGetDataLength);
  plugin.Value(kReadLongint, {&none});
  EXPECT_EQ(Status(), 54);
  BlockHandle alert = FindResourceByIdAllFiles(FourCC("ALRT"), 15001);
  ASSERT_NE(alert, 0u);
  int16_t list;
  // An ALRT resource begins with an 8-byte bounds rectangle, and the id of its item list follows
  // at offset 8.
  std::memcpy(&list, Bytes(alert) + 8, 2);
  EXPECT_EQ(list, 15001);
  CloseResourceFile(file);
}

// The bundle alert asks the host for the resource map; the host may run another process's
// command meanwhile. Each command's status still lands in its own process's slot.
LoadedPlugin* gReentered = nullptr;
// The hook below captures nothing, so it reaches the plug-in and the bundle through these globals.
int32_t gReenteredBundle = 0;

TEST_F(SheaferTest, StatusLandsInTheCallersSlotAfterReentry) {
  gReentered = &plugin;
  gReenteredBundle = bundle;
  // The hook runs a whole command as process 7 in the middle of process 1's refused read, then
  // restores the number. The inner -39 must land in slot 7 and the outer 54 in slot 1, whichever
  // finishes last.
  FakeHost::duringResourceMap = [] {
    int32_t saved = FakeHost::process;
    FakeHost::process = 7;
    gReentered->Value(kNextItemType, {&gReenteredBundle});
    FakeHost::process = saved;
  };
  int32_t none = 0;
  plugin.Value(kReadLongint, {&none});
  EXPECT_EQ(FakeHost::duringResourceMap, nullptr);  // the alert did ask for the map
  EXPECT_EQ(Status(), 54);
  FakeHost::process = 7;
  EXPECT_EQ(Status(), -39);
}

TEST_F(SheaferTest, EveryArrayTypeRoundTrips) {
  for (uint8_t type : kEveryArrayType) {
    // The counts cover an array of element 0 alone, a small one that ends partway through a byte
    // of booleans, and one of some thousands of elements.
    for (int32_t n : {0, 7, 3000}) {
      HostArray a = SampleArray(type, n);
      plugin.Value(kWriteArray, {&bundle, &a});
      EXPECT_EQ(Status(), 0) << int(type);
      // A longint right behind the array shows that the read stopped exactly at the item's end. A
      // byte too many or too few would spoil it.
      int32_t marker = n;
      plugin.Value(kWriteLongint, {&bundle, &marker});
      int32_t zero = 0;
      plugin.Value(kSetPosition, {&bundle, &zero});
      // The target starts with another size than most samples have, so the read must resize it and
      // replace what it held.
      HostArray b = type == kTypeArray2D ? SampleArray(kTypeArray2D, 1) : NewArray(type, 1, 20);
      plugin.Value(kReadArray, {&bundle, &b});
      EXPECT_EQ(Status(), 0) << int(type);
      EXPECT_EQ(ArrayDifference(a, b), "") << int(type) << " n " << n;
      EXPECT_EQ(On(kReadLongint), n);
      // Back at 0, the next turn's write cuts off this turn's items, so one bundle serves every
      // type and size.
      plugin.Value(kSetPosition, {&bundle, &zero});
      FreeArray(a);
      FreeArray(b);
    }
  }
}

}  // namespace
