// Heapwell through host code: memory figures, and text, pictures and typed data between host
// values and the clipboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/mantlet/clipboard.h"
#include "host/mantlet/memory.h"
#include "runtime/testkit/testkit.h"

namespace {

using testkit::TestHost;

// Runs the plug-in through script lines given to a TestHost and checks the outcome against the
// clipboard, which the tests fill and read with direct layer calls. Because one side of each
// transfer bypasses the plug-in, an error in reading cannot cancel out an error in writing. The
// fixture empties the clipboard around each test, since that state lives outside the fixture. Raw
// calls with a prepared result cell cover what a script cannot see, such as a cell left unwritten.
std::string ClipboardBytes(FourCharCode type) {
  // With no block to fill, the call only reports the size; a negative answer means the type is
  // absent, which is kept apart from present but empty.
  int32_t n = ReadClipboardData(0, type);
  if (n < 0) return "<none>";
  BlockHandle h = AllocRelocatableBlock(0);
  ReadClipboardData(h, type);
  // The explicit length keeps zero bytes inside the data.
  std::string bytes(static_cast<const char*>(BlockData(h)), size_t(n));
  FreeRelocatableBlock(h);
  return bytes;
}

// ASSERT_EQ returns from this helper only, so a failed write marks the test as failed but its
// remaining lines still run.
void Put(FourCharCode type, const std::string& bytes) {
  ASSERT_EQ(WriteClipboardData(int32_t(bytes.size()), type, bytes.data()), kNoErr);
}

class HeapwellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a host that
    // reported problems.
    ASSERT_EQ(host.Problems(), "");
    ClearClipboard();
  }
  void TearDown() override { ClearClipboard(); }
  TestHost host{"Heapwell"};
};

TEST_F(HeapwellTest, VersionDebugAndMemoryFigures) {
  EXPECT_EQ(host.Eval("Heapwell.Version()"), "Heapwell v2.6");
  EXPECT_EQ(host.Eval("Heapwell.DebugText()"), "Debug logging disabled!");
  // Read once and compared with all six commands, which therefore have to agree with each other as
  // well as with the layer.
  const std::string figure = std::to_string(AvailableMemorySize());
  for (const char* name : {"FreeMemory", "LargestFreeBlock", "ContiguousMemory",
                           "PurgeableMemory", "CompactedMemory", "SystemMemory"})
    EXPECT_EQ(host.Eval(std::string("Heapwell.") + name + "()"), figure) << name;
  EXPECT_EQ(host.Run("Heapwell.CompactMemory()"), "");
  // A 32-bit process's address space: 2 GB less the two 64 KB guard areas.
  EXPECT_EQ(host.Eval("Heapwell.TotalVirtualMemory()"), std::to_string(0x7FFE0000));
  // The figure depends on the size of the running process, so only its range can be checked. Zero
  // is valid: it is the answer once the process uses the whole address space or more.
  long available = std::stol(host.Eval("Heapwell.AvailableVirtualMemory()"));
  EXPECT_GE(available, 0);
  EXPECT_LE(available, 0x7FFE0000L);
}

TEST_F(HeapwellTest, ClipboardSizeByType) {
  Put(FourCC("TEXT"), "hello");
  // 300 does not fit in one byte, so a size cut to 8 bits would show as 44.
  Put(FourCC("ABCD"), std::string(300, 'x'));
  struct Case {
    const char* type;
    const char* size;
  } cases[] = {
      {"TEXT", "5"}, {"ABCD", "300"}, {"ABCDEF", "300"},  // only the first four characters
      {"PICT", "0"}, {"TEX", "0"},    {"", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host.Eval(std::string("Heapwell.ClipboardSize(\"") + c.type + "\")"), c.size)
        << c.type;
}

TEST_F(HeapwellTest, TextBothWays) {
  // No text on the clipboard: an empty text, not a missing one.
  ASSERT_EQ(host.Run("t := \"before\"\nt := Heapwell.ClipboardText()"), "");
  EXPECT_EQ(host.GetText("t"), "");
  EXPECT_EQ(host.TypeOf("t"), kTypeText);

  // A second type is put there first so that the count below proves the clear: without it TEXT
  // would be added beside ABCD and the count would be 2.
  Put(FourCC("ABCD"), "other");
  ASSERT_EQ(host.Run("r := Heapwell.TextToClipboard(\"Grüße, world\")"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  // Clearing first: only the text is left.
  EXPECT_EQ(ClipboardTypeCount(), 1);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the e
  // of "e, world" would be read as part of \xA7.
  EXPECT_EQ(ClipboardBytes(FourCC("TEXT")), "Gr\x9F\xA7" "e, world");  // Mac Roman
  ASSERT_EQ(host.Run("t := Heapwell.ClipboardText()"), "");
  EXPECT_EQ(host.GetText("t"), "Grüße, world");

  // An empty text clears the clipboard and puts nothing there.
  ASSERT_EQ(host.Run("r := Heapwell.TextToClipboard(\"\")"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(ClipboardTypeCount(), 0);
}

TEST_F(HeapwellTest, TextLongerThanATextValueGivesTheEmptyText) {
  Put(FourCC("TEXT"), std::string(70000, 'a'));
  ASSERT_EQ(host.Run("t := Heapwell.ClipboardText()"), "");
  EXPECT_EQ(host.GetText("t"), "");
  // The largest length tested that must still come back whole; the 70000 bytes above give an empty
  // text rather than the first part of the data.
  Put(FourCC("TEXT"), std::string(32767, 'b'));
  ASSERT_EQ(host.Run("t := Heapwell.ClipboardText()"), "");
  EXPECT_EQ(host.GetText("t"), std::string(32767, 'b'));
}

TEST_F(HeapwellTest, PictureGainsAndLosesItsTrailer) {
  const std::string data = "\x00\x0A\x00\x00\x00\x00\x00\x10\x00\x10\x00\xFF";
  const std::string pict(data.data(), 12);
  Put(FourCC("PICT"), pict);
  ASSERT_EQ(host.Run("var p: picture\np := Heapwell.ClipboardPicture()"), "");
  std::string read = host.GetPicture("p");
  // The six extra bytes are three 16-bit words, 0, 0 and 1, which a host picture carries after its
  // data and the clipboard's form does not.
  ASSERT_EQ(read.size(), pict.size() + 6);
  EXPECT_EQ(read.substr(0, pict.size()), pict);
  int16_t trailer[3];
  // Copied out because the trailer's place in the string need not be aligned for int16_t.
  std::memcpy(trailer, read.data() + pict.size(), 6);
  EXPECT_EQ(trailer[0], 0);
  EXPECT_EQ(trailer[1], 0);
  EXPECT_EQ(trailer[2], 1);

  Put(FourCC("TEXT"), "dropped");
  ASSERT_EQ(host.Run("r := Heapwell.PictureToClipboard(p)"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(ClipboardTypeCount(), 1);
  EXPECT_EQ(ClipboardBytes(FourCC("PICT")), pict);
}

TEST_F(HeapwellTest, PictureEdges) {
  // Nothing on the clipboard: no picture comes back, and the cell is not written.
  host.SetPicture("p", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  ASSERT_EQ(host.Run("p := Heapwell.ClipboardPicture()"), "");
  EXPECT_EQ(host.GetPicture("p").size(), 0u);
  ResultCell cell;
  // A marker value: the raw call must leave it there, which shows that the command skips the cell
  // instead of storing a zero handle.
  cell.handle = 77;
  ASSERT_TRUE(host.Call("Heapwell", 14, {}, &cell));
  EXPECT_EQ(cell.handle, 77u);
  // A picture of 6 bytes or fewer is only its trailer: the clipboard is cleared, nothing put.
  Put(FourCC("TEXT"), "x");
  // The length is given because the bytes begin with zero, where a plain C string would end.
  host.SetPicture("q", std::string("\0\0\0\0\1\0", 6));
  ASSERT_EQ(host.Run("r := Heapwell.PictureToClipboard(q)"), "");
  EXPECT_EQ(host.GetLongint("r"), 0);
  EXPECT_EQ(ClipboardTypeCount(), 0);
}

TEST_F(HeapwellTest, CopyClipboardType) {
  struct Case {
    const char* code;
    int32_t status;
    int16_t types;
    bool sourceLeft;
  } cases[] = {
      {"Heapwell.CopyClipboardType(\"TEXT\"; \"utxt\"; 0)", 0, 2, true},   // beside
      {"Heapwell.CopyClipboardType(\"TEXT\"; \"utxt\"; 1)", 0, 1, false},  // replaces
      {"Heapwell.CopyClipboardType(\"TEXT\"; \"TEXT\"; 1)", 0, 1, true},   // onto itself
      {"Heapwell.CopyClipboardType(\"NONE\"; \"utxt\"; 1)", -50, 1, true}, // nothing to copy
      {"Heapwell.CopyClipboardType(\"TE\"; \"utxt\"; 1)", -50, 1, true},
  };
  for (const Case& c : cases) {
    // Each case starts again with TEXT alone, so the expected counts do not depend on the order of
    // the cases.
    ClearClipboard();
    Put(FourCC("TEXT"), "copy me");
    ASSERT_EQ(host.Run(std::string("r := ") + c.code), "") << c.code;
    EXPECT_EQ(host.GetLongint("r"), c.status) << c.code;
    EXPECT_EQ(ClipboardTypeCount(), c.types) << c.code;
    EXPECT_EQ(ClipboardHasType(FourCC("TEXT")), c.sourceLeft) << c.code;
    // utxt is expected after a success that left two types or removed TEXT. Copying TEXT onto
    // itself gives status 0, one type and TEXT still there, so utxt must be absent; the -50 cases
    // fail on the first condition.
    bool copied = c.status == 0 && (c.types == 2 || !c.sourceLeft);
    EXPECT_EQ(ClipboardBytes(FourCC("utxt")), copied ? "copy me" : "<none>") << c.code;
  }
}

TEST_F(HeapwellTest, CopyFailsCleanlyWhenMemoryIsShort) {
  Put(FourCC("TEXT"), "copy me");
  SetMemoryFailureAfter(1);
  ResultCell cell;
  cell.value = 1234;
  // Raw string parameters are Pascal strings: a length byte and up to 255 characters, hence 256
  // bytes.
  uint8_t source[256], target[256];
  testkit::SetPascal(source, "TEXT");
  testkit::SetPascal(target, "utxt");
  int16_t clear = 1;
  int32_t before = LiveBlockCount();
  ASSERT_TRUE(host.Call("Heapwell", 16, {source, target, &clear}, &cell));
  // Turned off before the checks so that the forced failure does not reach them or later tests.
  SetMemoryFailureAfter(0);
  EXPECT_EQ(int16_t(cell.value), -108);
  // Clearing was asked for, yet TEXT must survive: the copy has to hold the source data before it
  // empties the clipboard.
  EXPECT_EQ(ClipboardTypeCount(), 1);
  EXPECT_EQ(LiveBlockCount(), before);
}

TEST_F(HeapwellTest, OtherSelectorsLeaveTheCellAlone) {
  for (int32_t selector : {0, 18, 21, 100, -3}) {
    ResultCell cell;
    // A pattern over the whole cell makes a write to any of its members visible, not just one to
    // value.
    std::memset(&cell, 0x5A, sizeof cell);
    ResultCell before = cell;
    ASSERT_TRUE(host.Call("Heapwell", selector, {}, &cell));
    EXPECT_EQ(std::memcmp(&cell, &before, sizeof cell), 0) << selector;
  }
}

}  // namespace
