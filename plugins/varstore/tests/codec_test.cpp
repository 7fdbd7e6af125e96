// The value-stream codec over an in-memory transport: every value and array type written and
// read back, streams of other writers, and damaged streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "codec/array_layout.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "testing/array_samples.h"
#include "testing/foreign_writer.h"
#include "testing/host_arrays.h"
#include "testing/memory_transport.h"

using namespace varstore;
using namespace varstore::testing;

namespace {

// Tests write through the codec into t, go back to its start and read the same bytes. The block
// count taken in SetUp lets a test prove at its end that no block was left over.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    codec.SetRealElementSize(kHostRealSize);
    // The codec keeps the address of the member t, so a test may assign a fresh MemoryTransport to
    // t and go on with the same codec.
    codec.transport = &t;
    blocksBefore = LiveBlockCount();
  }
  void Rewind() { t.position = 0; }
  // Only the bytes and the position are replaced; partialReads and hideRemaining stay as the test
  // set them.
  void ReadFrom(std::vector<uint8_t> bytes) {
    t.data = std::move(bytes);
    t.position = 0;
  }

  MemoryTransport t;
  ValueCodec codec;
  int32_t blocksBefore = 0;
};

TEST_F(CodecTest, ScalarsRoundTrip) {
  uint8_t s[256] = {5, 'h', 'e', 'l', 'l', 'o'};
  BlockHandle textBlock = BlockOf("a text");
  TextValue text{6, textBlock};
  // The explicit length of 13 is needed because the first byte is zero: 10 bytes of size and
  // frame, then "pic".
  BlockHandle picture = BlockOf(std::string("\x00\x10\x00\x01\x00\x02\x00\x03\x00\x04pic", 13));
  ASSERT_EQ(WriteIntegerItem(codec, -1234), 0);
  ASSERT_EQ(WriteLongintItem(codec, -123456789), 0);
  ASSERT_EQ(WriteRealItem(codec, -2.75e100), 0);
  ASSERT_EQ(WriteDateItem(codec, DateValue{31, 12, 1999}), 0);
  ASSERT_EQ(WriteStringItem(codec, s), 0);
  ASSERT_EQ(WriteTextItem(codec, text), 0);
  ASSERT_EQ(WritePictureItem(codec, picture), 0);
  // The same block goes out twice, as a picture and as a plain block, since the two are read by
  // different methods.
  ASSERT_EQ(WriteHandleItem(codec, picture), 0);
  ASSERT_EQ(WriteTextItem(codec, TextValue{0, 0}), 0);
  ASSERT_EQ(WritePictureItem(codec, 0), 0);
  // Type bytes carry this writer's order and real form.
  EXPECT_EQ(t.data[0], 8 | 0x40 | 0x80);
  Rewind();

  int16_t i = 0;
  int32_t l = 0;
  double r = 0;
  DateValue d{};
  uint8_t s2[256] = {};
  TextValue t2{0, 0};
  BlockHandle p2 = 0, h2 = 0;
  EXPECT_EQ(ReadIntegerItem(codec, &i), 0);
  EXPECT_EQ(ReadLongintItem(codec, &l), 0);
  EXPECT_EQ(ReadRealItem(codec, &r), 0);
  EXPECT_EQ(ReadDateItem(codec, &d), 0);
  EXPECT_EQ(ReadStringItem(codec, s2), 0);
  EXPECT_EQ(ReadTextItem(codec, &t2), 0);
  EXPECT_EQ(ReadPictureItem(codec, &p2), 0);
  EXPECT_EQ(ReadHandleItem(codec, &h2), 0);
  EXPECT_EQ(i, -1234);
  EXPECT_EQ(l, -123456789);
  EXPECT_EQ(r, -2.75e100);
  EXPECT_EQ(d.day, 31);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 1999);
  EXPECT_EQ(std::memcmp(s, s2, 6), 0);
  EXPECT_EQ(StringOf(t2.handle, t2.length), "a text");
  EXPECT_EQ(StringOf(p2), StringOf(picture));
  EXPECT_EQ(StringOf(h2), StringOf(picture));
  // An empty text reads back with a block of its own; an empty picture as no block.
  TextValue empty{3, 0};
  EXPECT_EQ(ReadTextItem(codec, &empty), 0);
  // The cell started with length 3, so this 0 was set by the read.
  EXPECT_EQ(empty.length, 0);
  ASSERT_TRUE(IsValidBlock(empty.handle));
  EXPECT_EQ(GetRelocatableBlockSize(empty.handle), 0);
  BlockHandle none = 0;
  EXPECT_EQ(ReadPictureItem(codec, &none), 0);
  // The caller gets a real block of size 0 here and has to free it like the others.
  EXPECT_TRUE(IsValidBlock(none));
  EXPECT_EQ(GetRelocatableBlockSize(none), 0);
  // Nothing is left after the last item, so a further read reports the end of the data.
  EXPECT_EQ(ReadIntegerItem(codec, &i), kErrEndOfFile);
  for (BlockHandle h : {textBlock, picture, t2.handle, p2, h2, empty.handle, none})
    FreeRelocatableBlock(h);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, WrongItemTypeConsumesOnlyTheTypeByte) {
  ASSERT_EQ(WriteLongintItem(codec, 77), 0);
  Rewind();
  int16_t i = 5;
  EXPECT_EQ(ReadIntegerItem(codec, &i), kStatusWrongItemType);
  EXPECT_EQ(i, 5);
  // The rest of the item stays unread, so a caller who wants to try another type must first set
  // the position back, as is done below.
  EXPECT_EQ(t.position, 1u);
  TextValue text{0, 0};
  t.position = 0;
  EXPECT_EQ(ReadTextItem(codec, &text), kStatusWrongItemType);
  // The unary plus passes a copy of the value, so the macro needs no reference to the field
  // itself.
  EXPECT_EQ(+text.handle, 0u);
}

TEST_F(CodecTest, OldPictureInTheCellIsFreedRawBlockIsNot) {
  BlockHandle a = BlockOf("abc");
  ASSERT_EQ(WritePictureItem(codec, a), 0);
  ASSERT_EQ(WriteHandleItem(codec, a), 0);
  Rewind();
  BlockHandle old1 = BlockOf("old"), old2 = BlockOf("old");
  BlockHandle cell = old1;
  EXPECT_EQ(ReadPictureItem(codec, &cell), 0);
  // The read gave back the block the picture cell held before, which is why old1 is missing from
  // the blocks freed at the end.
  EXPECT_FALSE(IsValidBlock(old1));
  BlockHandle cell2 = old2;
  EXPECT_EQ(ReadHandleItem(codec, &cell2), 0);
  // ReadHandleItem only replaces the handle in the cell. The old block still belongs to the
  // caller, who frees it below.
  EXPECT_TRUE(IsValidBlock(old2));
  for (BlockHandle h : {a, old2, cell, cell2}) FreeRelocatableBlock(h);
}

// ---------------------------------------------------------------------------------------------
// Arrays

HostArray Filled(uint8_t type, int32_t n, int32_t width = 0) { return SampleArray(type, n, width); }

// Comparing with an empty string makes a failed test print which element differs.
void ExpectSameArrays(const HostArray& a, const HostArray& b) { EXPECT_EQ(ArrayDifference(a, b), ""); }

TEST_F(CodecTest, EveryArrayTypeRoundTrips) {
  const uint8_t types[] = {kTypeRealArray, kTypeIntegerArray, kTypeLongintArray, kTypeDateArray,
                           kTypeTextArray, kTypePictureArray, kTypeStringArray, kTypeBooleanArray,
                           kTypePointerArray};
  for (uint8_t type : types) {
    // Count 0 leaves element 0 alone; 9 and 100 give boolean arrays that need more than one byte
    // of bits.
    for (int32_t n : {0, 1, 9, 100}) {
      SCOPED_TRACE(::testing::Message() << "type " << int(type) << " n " << n);
      t = MemoryTransport();
      HostArray a = Filled(type, n, 20);
      ASSERT_EQ(WriteArrayItem(codec, a), 0);
      // The head takes 7 bytes: type 1, current element 2, count 4. ArrayItemSize covers what
      // follows, so a longint array with n = 9 takes 7 + 10 * 4 = 47 bytes.
      ASSERT_EQ(t.data.size(), size_t(7 + ArrayItemSize(a)));
      // An integer behind the array shows whether the array read stops exactly at its end.
      ASSERT_EQ(WriteIntegerItem(codec, 99), 0);
      Rewind();
      // The destination starts with count 3, so the reads for n = 0 and 1 have to shrink it and
      // those for 9 and 100 have to grow it.
      HostArray b = NewArray(type, 3, 20);
      ASSERT_EQ(ReadArrayItem(codec, &b), 0);
      ExpectSameArrays(a, b);
      int16_t after = 0;
      EXPECT_EQ(ReadIntegerItem(codec, &after), 0);
      EXPECT_EQ(after, 99);
      FreeArray(a);
      FreeArray(b);
    }
  }
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, EmptyArraysStillCarryElementZero) {
  HostArray b = NewArray(kTypeBooleanArray, 0);
  ASSERT_EQ(WriteArrayItem(codec, b), 0);
  EXPECT_EQ(t.data.size(), 7u + 1);  // one byte of bits
  HostArray s = NewArray(kTypeStringArray, 0, 12);
  t = MemoryTransport();
  ASSERT_EQ(WriteArrayItem(codec, s), 0);
  EXPECT_EQ(t.data.size(), 7u + 2 + 12);  // the width and one slot
  FreeArray(b);
  FreeArray(s);
}

// Row i gets count i + 2, so rows = 4 gives five rows with counts 2 to 6. The outer array owns
// them all.
HostArray TwoDimensional(uint8_t rowType, int32_t rows, int32_t width = 0) {
  HostArray a = NewArray(kTypeArray2D, rows);
  for (int32_t i = 0; i <= rows; ++i) SetRow(a, i, Filled(rowType, i + 2, width));
  return a;
}

TEST_F(CodecTest, TwoDimensionalArraysRoundTripRowByRow) {
  // The three row types differ in layout: plain numbers, handles to other blocks, and slots behind
  // a width.
  for (uint8_t rowType : {kTypeLongintArray, kTypeTextArray, kTypeStringArray}) {
    t = MemoryTransport();
    HostArray a = TwoDimensional(rowType, 4, 16);
    // With this set, the write announces its total size to the transport, which records it in
    // t.reserved.
    codec.reservesArraySpace = true;
    ASSERT_EQ(WriteArrayItem(codec, a), 0);
    codec.reservesArraySpace = false;
    // The reservation counts a 7-byte head for the item and for each of its 5 rows.
    ASSERT_EQ(t.reserved.size(), 1u);
    EXPECT_EQ(t.reserved[0], int64_t(t.data.size()));
    // For two-dimensional arrays ArrayItemSize leaves out the heads of the rows too. 7 * 4 + 14 is
    // 42, which is six heads of 7 bytes: one for the item and five for the rows.
    EXPECT_EQ(t.reserved[0], ArrayItemSize(a) + 7 * 4 + 14);
    Rewind();
    // The destination has fewer rows than the stream; its row 0 decides the row code.
    HostArray b = TwoDimensional(rowType, 1, 16);
    // Growing from two rows to five: the new rows have to take their type from the stream's row
    // code.
    ASSERT_EQ(ReadArrayItem(codec, &b), 0);
    ExpectSameArrays(a, b);
    // And back to fewer rows: the dropped rows give their blocks back.
    t = MemoryTransport();
    HostArray c = TwoDimensional(rowType, 0, 16);
    ASSERT_EQ(WriteArrayItem(codec, c), 0);
    Rewind();
    // Here b shrinks from five rows to row 0 alone.
    ASSERT_EQ(ReadArrayItem(codec, &b), 0);
    ExpectSameArrays(c, b);
    FreeArray(a);
    FreeArray(b);
    FreeArray(c);
  }
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, TwoDimensionalOfAnotherRowCodeIsRefusedAndEmptied) {
  HostArray a = TwoDimensional(kTypeLongintArray, 3);
  ASSERT_EQ(WriteArrayItem(codec, a), 0);
  Rewind();
  HostArray b = TwoDimensional(kTypeTextArray, 2);
  // Row 0 of the destination holds texts and the stream holds longints, so the row codes don't
  // match.
  EXPECT_EQ(ReadArrayItem(codec, &b), kStatusWrongItemType);
  EXPECT_EQ(+b.count, 0);
  // One row record of 12 bytes remains, because element 0 exists even in an empty array.
  EXPECT_EQ(Size(b.data), 12);
  HostArray row0 = GetRow(b, 0);
  // The remaining row keeps its own type and an empty element 0, so the array can still take text
  // rows afterwards.
  EXPECT_EQ(row0.type, kTypeTextArray);
  EXPECT_EQ(+row0.count, 0);
  EXPECT_EQ(GetText(row0, 0), "");
  FreeArray(a);
  FreeArray(b);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, StringSlotsOfAnotherWidth) {
  struct Case {
    int storedWidth, ourWidth;
    std::vector<std::string> expect;
  } cases[] = {
      {20, 10, {"short", "exactly-9", "123456789"}},  // "nineteen-characters" clamped to 9
      {10, 20, {"short", "exactly-9", "nine char"}},
  };
  for (const Case& c : cases) {
    ForeignWriter w(false, false);
    // A slot of width w holds a length byte and w - 1 characters. The 18 characters stored in
    // slots of 20 are therefore cut to 9 for our width of 10, while "nine char" just fits a slot
    // of 10.
    w.StringArray(c.storedWidth, {"short", "exactly-9", c.storedWidth == 20 ? "123456789-ten-more" : "nine char"});
    // This integer reads back correctly only if the slots are consumed at their stored width and
    // not at ours.
    w.Integer(7);
    ReadFrom(w.bytes);
    HostArray b = NewArray(kTypeStringArray, 0, c.ourWidth);
    ASSERT_EQ(ReadArrayItem(codec, &b), 0);
    // The destination's width wins over the stored one. Three slots make 2 + 3 * 10 = 32 bytes in
    // the first case and 2 + 3 * 20 = 62 in the second.
    EXPECT_EQ(Width(b), c.ourWidth);
    EXPECT_EQ(Size(b.data), 2 + 3 * c.ourWidth);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetString(b, i), c.expect[i]) << i;
    int16_t next = 0;
    EXPECT_EQ(ReadIntegerItem(codec, &next), 0);
    EXPECT_EQ(next, 7);
    FreeArray(b);
  }
}

TEST_F(CodecTest, LengthBytesNeverClaimMoreThanTheirSlot) {
  ForeignWriter w(false, false);
  w.ArrayHead(kTypeStringArray, 0, 0);
  w.Short(8);
  // The length byte says 200, but a slot of 8 has only 7 bytes after it. The read has to cut the
  // length to 7, or GetString would run past the slot.
  uint8_t slot[8] = {200, 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  w.Raw(slot, 8);
  ReadFrom(w.bytes);
  HostArray b = NewArray(kTypeStringArray, 0, 8);
  ASSERT_EQ(ReadArrayItem(codec, &b), 0);
  EXPECT_EQ(GetString(b, 0), "abcdefg");
  FreeArray(b);
}

// ---------------------------------------------------------------------------------------------
// Streams of other writers

TEST_F(CodecTest, BigEndianAndExtendedRealStreamsRead) {
  for (bool big : {false, true}) {
    for (bool ext : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "big " << big << " ext " << ext);
      // The writer marks its number order and real form in each type byte, so one codec reads all
      // four combinations without being told.
      ForeignWriter w(big, ext);
      w.Integer(-2);
      // All four bytes differ, so a wrong byte order can't go unnoticed.
      w.Longint(0x12345678);
      // A double fits an extended real without loss, so the values can be compared exactly after
      // the way through 10 bytes.
      w.Real(-1234.5625);
      w.Date(7, 8, 2001);
      w.Text("hello");
      w.Picture({14, 1, 2, 3, 4}, "data");
      w.IntegerArray({1, -2, 300});
      w.LongintArray({7, -70000, 0x01020304}, 2);
      w.RealArray({0.5, -1e200, 3.25});
      w.DateArray({{{1, 2, 3}}, {{4, 5, 6}}});
      w.TextArray({"", "one", "two words"});
      w.PictureArray({"", "abcdefghijkl"});
      ReadFrom(w.bytes);

      int16_t i = 0;
      int32_t l = 0;
      double r = 0;
      DateValue d{};
      TextValue text{0, 0};
      BlockHandle pic = 0;
      ASSERT_EQ(ReadIntegerItem(codec, &i), 0);
      ASSERT_EQ(ReadLongintItem(codec, &l), 0);
      ASSERT_EQ(ReadRealItem(codec, &r), 0);
      ASSERT_EQ(ReadDateItem(codec, &d), 0);
      ASSERT_EQ(ReadTextItem(codec, &text), 0);
      ASSERT_EQ(ReadPictureItem(codec, &pic), 0);
      EXPECT_EQ(i, -2);
      EXPECT_EQ(l, 0x12345678);
      EXPECT_EQ(r, -1234.5625);
      EXPECT_EQ(d.day, 7);
      EXPECT_EQ(d.year, 2001);
      EXPECT_EQ(StringOf(text.handle, text.length), "hello");
      // The picture's size and frame come out in our order; the rest as it was.
      HostArray picView{kTypeIntegerArray, 0, 4, pic, 0};
      EXPECT_EQ(Get<int16_t>(picView, 0), 14);
      EXPECT_EQ(Get<int16_t>(picView, 4), 4);
      EXPECT_EQ(StringOf(pic).substr(10), "data");

      // These arrays start with element 0 only, so each read has to enlarge the block.
      HostArray ia = NewArray(kTypeIntegerArray, 0), la = NewArray(kTypeLongintArray, 0),
                ra = NewArray(kTypeRealArray, 0), da = NewArray(kTypeDateArray, 0),
                ta = NewArray(kTypeTextArray, 0), pa = NewArray(kTypePictureArray, 0);
      ASSERT_EQ(ReadArrayItem(codec, &ia), 0);
      ASSERT_EQ(ReadArrayItem(codec, &la), 0);
      ASSERT_EQ(ReadArrayItem(codec, &ra), 0);
      ASSERT_EQ(ReadArrayItem(codec, &da), 0);
      ASSERT_EQ(ReadArrayItem(codec, &ta), 0);
      ASSERT_EQ(ReadArrayItem(codec, &pa), 0);
      EXPECT_EQ(Get<int16_t>(ia, 1), -2);
      EXPECT_EQ(Get<int16_t>(ia, 2), 300);
      EXPECT_EQ(la.current, 2);
      EXPECT_EQ(Get<int32_t>(la, 1), -70000);
      EXPECT_EQ(Get<int32_t>(la, 2), 0x01020304);
      // Extended elements become 8-byte doubles in a block of (N + 1) x 8 bytes.
      EXPECT_EQ(+ra.count, 2);
      EXPECT_EQ(Size(ra.data), 3 * 8);
      EXPECT_EQ(Get<double>(ra, 0), 0.5);
      EXPECT_EQ(Get<double>(ra, 1), -1e200);
      EXPECT_EQ(Get<double>(ra, 2), 3.25);
      EXPECT_EQ(Get<DateValue>(da, 1).year, 6);
      EXPECT_EQ(GetText(ta, 2), "two words");
      EXPECT_EQ(GetText(ta, 0), "");
      EXPECT_EQ(GetPicture(pa, 0), "");
      EXPECT_EQ(Size(Get<BlockHandle>(pa, 1)), 12);
      // All items together used up the stream to its last byte, so no read took too little or too
      // much.
      EXPECT_EQ(t.position, t.data.size());
      for (HostArray* a : {&ia, &la, &ra, &da, &ta, &pa}) FreeArray(*a);
      FreeRelocatableBlock(text.handle);
      FreeRelocatableBlock(pic);
    }
  }
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, PointerArraysOfTheOtherOrderAreRefused) {
  ForeignWriter w(true, false);
  w.ArrayHead(kTypePointerArray, 0, 0);
  // Count 0 still means one element, so the stream is complete and only its byte order can be the
  // ground for refusal.
  std::vector<uint8_t> element(kPointerElementSize, 1);
  w.Raw(element.data(), element.size());
  ReadFrom(w.bytes);
  HostArray p = NewArray(kTypePointerArray, 2);
  EXPECT_EQ(ReadArrayItem(codec, &p), kStatusWrongItemType);
  EXPECT_EQ(+p.count, 0);
  // The destination held elements 0 to 2 and is cut down to element 0 by the refusal.
  EXPECT_EQ(Size(p.data), kPointerElementSize);
  FreeArray(p);
}

// ---------------------------------------------------------------------------------------------
// Damaged streams: a status, never a read outside the data, no half-filled block for the host.

TEST_F(CodecTest, LengthsAndCountsAreCheckedBeforeAnythingIsAllocated) {
  // The streams are spelled out in bytes. A type code with 0xC0 means low byte first and 8-byte
  // reals; arrays go on with current element (2 bytes) and count (4 bytes). A value that can't be
  // valid, such as a negative count, gives kStatusBadItem. One that is merely larger than the data
  // gives kErrEndOfFile: the first text claims 16 characters and has one. The real array has bit 7
  // clear, so its elements count 10 bytes each.
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    uint8_t arrayType;  // 0: a text item
    int16_t status;
  } cases[] = {
      {"text longer than the data", {2 | 0xC0, 0x10, 0x00, 'a'}, 0, kErrEndOfFile},
      {"text longer than a text can be", {2 | 0xC0, 0xFF, 0xFF, 'a'}, 0, kStatusBadItem},
      {"negative count", {16 | 0xC0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kTypeLongintArray, kStatusBadItem},
      {"huge count", {16 | 0xC0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}, kTypeLongintArray, kErrEndOfFile},
      {"huge text count", {18 | 0xC0, 0, 0, 0x00, 0x00, 0x00, 0x10, 0, 0}, kTypeTextArray, kErrEndOfFile},
      {"huge text element", {18 | 0xC0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 'x'}, kTypeTextArray, kErrEndOfFile},
      {"huge picture", {19 | 0xC0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, kTypePictureArray, kErrEndOfFile},
      {"negative picture size", {19 | 0xC0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kTypePictureArray, kStatusBadItem},
      {"string width 0", {21 | 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}, kTypeStringArray, kStatusBadItem},
      {"huge string slots", {21 | 0xC0, 0, 0, 0, 0, 0, 0x10, 0xFF, 0xFF, 1}, kTypeStringArray, kErrEndOfFile},
      {"huge row count", {13 | 0xC0, 0, 0, 0, 0, 0, 0x10}, kTypeArray2D, kErrEndOfFile},
      {"huge real count", {14 | 0x40, 0, 0, 0, 0, 0, 0x01, 0}, kTypeRealArray, kErrEndOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadFrom(c.stream);
    if (c.arrayType == 0) {
      // The cell starts with a text in it, so the checks below show that a failed read empties it
      // and releases the old block.
      TextValue text{4, BlockOf("old!")};
      EXPECT_EQ(ReadTextItem(codec, &text), c.status);
      EXPECT_EQ(text.length, 0);
      EXPECT_EQ(Size(text.handle), 0);
      FreeRelocatableBlock(text.handle);
    } else {
      // The destination is filled beforehand, with handles or rows where the type has them, so a
      // failed read has old contents to give back.
      HostArray a = c.arrayType == kTypeArray2D ? TwoDimensional(kTypeLongintArray, 1)
                                                : Filled(c.arrayType, 2, 10);
      EXPECT_EQ(ReadArrayItem(codec, &a), c.status);
      EXPECT_EQ(+a.count, 0);
      EXPECT_EQ(a.current, 0);
      FreeArray(a);
    }
    // Checked for each case, so a leak is reported under the name of the stream that caused it.
    EXPECT_EQ(LiveBlockCount(), blocksBefore);
  }
}

TEST_F(CodecTest, FailureMidItemLeavesNoHalfReadBlock) {
  // The transport claims more than it holds and fills reads partly, as a file can.
  t.hideRemaining = true;
  // With both flags on, a length check passes against the claimed 4096 extra bytes, and the read
  // then fails after filling part of its block. ReadFrom leaves the flags alone, so they hold for
  // each cut.
  t.partialReads = true;
  HostArray texts = Filled(kTypeTextArray, 5);
  ASSERT_EQ(WriteArrayItem(codec, texts), 0);
  BlockHandle pic = BlockOf("0123456789picture");
  ASSERT_EQ(WritePictureItem(codec, pic), 0);
  // A copy is needed because ReadFrom overwrites t.data in each round.
  std::vector<uint8_t> full = t.data;
  // Cut the stream at every place and read again: statuses only, and nothing left behind.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    ReadFrom(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
    HostArray b = Filled(kTypeTextArray, 2);
    int16_t e = ReadArrayItem(codec, &b);
    if (e) {
      EXPECT_EQ(+b.count, 0);
      // A failed read leaves element 0 as an empty text, not as one filled halfway.
      EXPECT_EQ(GetText(b, 0), "");
    }
    BlockHandle cell = 0;
    // The picture is tried only when the whole array was read; otherwise pe carries the array's
    // status on.
    int16_t pe = e ? e : ReadPictureItem(codec, &cell);
    if (pe) {
      // The picture's block reaches the cell only after a complete read.
      EXPECT_EQ(cell, 0u);
    }
    // At least one byte is missing at each cut, so one of the two reads has to fail.
    EXPECT_NE(pe, 0) << cut;
    FreeArray(b);
    FreeRelocatableBlock(cell);
  }
  FreeArray(texts);
  FreeRelocatableBlock(pic);
  EXPECT_EQ(LiveBlockCount(), blocksBefore);
}

TEST_F(CodecTest, ReadingIntoAnythingButAnArrayIsRefused) {
  HostArray a = Filled(kTypeLongintArray, 2);
  ASSERT_EQ(WriteArrayItem(codec, a), 0);
  Rewind();
  VariableRecord v{};
  v.type = kTypeLongint;
  v.value.longint = 5;
  // The destination is a longint variable seen through ArrayOfVariable, so its own type decides
  // here, although the stream holds a proper array.
  EXPECT_EQ(ReadArrayItem(codec, ArrayOfVariable(&v)), kStatusWrongItemType);
  // Unlike an array, which a failed read empties, a variable of another type keeps its value.
  EXPECT_EQ(+v.value.longint, 5);
  FreeArray(a);
}

TEST_F(CodecTest, ArraysWhoseBlocksDoNotHoldWhatTheyClaimAreNotWritten) {
  HostArray a = Filled(kTypeLongintArray, 4);
  // The block was made for elements 0 to 4, while a count of 1000 claims 1001 of them.
  a.count = 1000;
  EXPECT_EQ(WriteArrayItem(codec, a), kStatusBadItem);
  a.count = 4;
  HostArray texts = Filled(kTypeTextArray, 2);
  // The length says 50 characters, but the block holds 5.
  TextValue bad{50, BlockOf("short")};
  Set(texts, 1, bad);
  EXPECT_EQ(WriteArrayItem(codec, texts), kStatusBadItem);
  // Both arrays were refused before the first byte went out, so a failed write leaves no partial
  // item in the stream.
  EXPECT_TRUE(t.data.empty());
  FreeArray(a);
  FreeArray(texts);
}

TEST_F(CodecTest, EmptiedStringArrayKeepsAWholeSlot) {
  HostArray s = Filled(kTypeStringArray, 3, 32);
  // The stream holds a longint, so the array read below fails at the type byte and empties its
  // destination.
  ASSERT_EQ(WriteLongintItem(codec, 1), 0);
  Rewind();
  EXPECT_EQ(ReadArrayItem(codec, &s), kStatusWrongItemType);
  // The width has to survive the emptying, since later reads and writes of slots depend on it.
  EXPECT_EQ(Width(s), 32);
  // The width and one slot, 34 bytes. With a smaller block, reaching element 0 would go past its
  // end.
  EXPECT_EQ(Size(s.data), 2 + 32);
  EXPECT_EQ(GetString(s, 0), "");
  FreeArray(s);
}

}  // namespace
