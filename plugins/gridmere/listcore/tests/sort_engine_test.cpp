// The sort engine over sets of parallel arrays, checked against std::stable_sort of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "sort_engine.h"

namespace {

// One array of the set: raw element bytes with element 0 as the scratch element.
struct Column {
  // Decides how `bytes` is read. Real and Double both hold 8-byte doubles here.
  int32_t type;
  // 1 ascending, 2 descending; it has no effect on a column that only follows.
  int32_t direction;
  // Slot size of a String column, length byte included; 0 for the other types.
  int16_t width;
  // Holds rows + 1 elements, so row r sits at r * element size, or at bit r for a Boolean column.
  std::vector<uint8_t> bytes;
};

// Gives 0 for Boolean, whose elements are single bits. Code that multiplies a row by this size
// must handle Boolean columns first, or every row would land on byte 0.
int32_t ElementSize(const Column& c) {
  switch (c.type) {
    case kListReal: case kListDouble: return 8;
    case kListInteger: return 2;
    case kListLongint: case kListPicture: return 4;
    case kListDate: case kListText: return 6;
    case kListString: return c.width;
    default: return 0;
  }
}

// T must be the element layout that `type` stands for, since only the bytes are kept. Element 0
// stays filled with 0xEE, a pattern that shows whether the sort put the swap cell back.
template <class T>
Column ScalarColumn(int32_t type, int32_t direction, const std::vector<T>& rows) {
  Column c{type, direction, 0, std::vector<uint8_t>((rows.size() + 1) * sizeof(T), 0xEE)};
  // An empty vector may give a null data pointer, which memcpy must not receive even for 0 bytes.
  if (!rows.empty()) std::memcpy(c.bytes.data() + sizeof(T), rows.data(), rows.size() * sizeof(T));
  return c;
}

// Each row needs width - 1 characters or fewer, as nothing is cut here. Element 0 gets the text
// "zzz", so a lost swap cell shows up as a changed string; that takes a width of at least 4.
Column StringColumn(int32_t direction, int16_t width, const std::vector<std::string>& rows) {
  Column c{kListString, direction, width, std::vector<uint8_t>((rows.size() + 1) * width, 0)};
  c.bytes[0] = 3;
  std::memcpy(&c.bytes[1], "zzz", 3);
  for (size_t i = 0; i < rows.size(); ++i) {
    uint8_t* slot = &c.bytes[(i + 1) * width];
    slot[0] = static_cast<uint8_t>(rows[i].size());
    std::memcpy(slot + 1, rows[i].data(), rows[i].size());
  }
  return c;
}

Column BooleanColumn(int32_t direction, const std::vector<bool>& rows) {
  // Bits 0..rows need rows / 8 + 1 bytes: 7 rows fit one byte with the scratch bit, 8 rows need a
  // second.
  Column c{kListBoolean, direction, 0, std::vector<uint8_t>(rows.size() / 8 + 1, 0)};
  c.bytes[0] = 1;  // scratch element set
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]) c.bytes[(i + 1) / 8] |= static_cast<uint8_t>(1u << ((i + 1) % 8));
  }
  return c;
}

// Texts own their blocks for the test's lifetime; an empty optional handle is written as 0.
struct TextStore {
  // Blocks to free at the end. Columns hold copies of the handles and never free them, so the
  // store must outlive the columns built from it.
  std::vector<BlockHandle> blocks;
  ~TextStore() {
    for (BlockHandle h : blocks) FreeRelocatableBlock(h);
  }
  // Without a handle the length is still that of `s`: Make("none", false) gives length 4 and
  // handle 0, a value that must sort as empty text in spite of its length.
  TextValue Make(const std::string& s, bool withHandle = true) {
    TextValue t{static_cast<int16_t>(s.size()), 0};
    if (!withHandle) return t;
    t.handle = AllocRelocatableBlock(static_cast<int32_t>(s.size()));
    std::memcpy(BlockData(t.handle), s.data(), s.size());
    // The block is relocatable; the lock keeps its characters at one address while the sort
    // compares them.
    LockBlock(t.handle);
    blocks.push_back(BlockHandle{t.handle});
    return t;
  }
};

std::string TextOf(const TextValue& t) {
  // The handle is tested before the length, so a text without a block reads as empty whatever
  // length it carries.
  if (t.handle == 0) return {};
  return std::string(static_cast<const char*>(BlockData(t.handle)), static_cast<size_t>(t.length));
}

// Sorts the columns in place: the first `keys` are keys, the rest follow.
void Sort(std::vector<Column>& columns, int16_t keys, int32_t rows, bool saveScratch = true) {
  // Backing the descriptor with 64-bit words gives it the 8-byte alignment SortDescriptor asks
  // for, which a byte vector would not promise. The + 7 rounds the size up to whole words.
  std::vector<uint64_t> block((SortDescriptorSize(static_cast<int16_t>(columns.size())) + 7) / 8);
  auto* d = reinterpret_cast<SortDescriptor*>(block.data());
  d->arrayCount = static_cast<int16_t>(columns.size());
  d->keyLevelCount = keys;
  // Level 0 makes element moves touch the arrays from the first entry on, so whole rows travel
  // together.
  d->currentLevel = 0;
  d->rowCount = rows;
  // Entry order is column order, which is why callers put their key columns first and followers
  // last.
  for (size_t i = 0; i < columns.size(); ++i) {
    SortEntries(d)[i] = SortKeyEntry{columns[i].bytes.data(), columns[i].type, columns[i].direction,
                                     columns[i].width};
  }
  std::vector<uint8_t> save(columns.size() * kSortScratchSlotSize);
  // The sort uses element 0 as its swap and pivot cell, so the values there must be saved before
  // it starts and written back after it ends.
  if (saveScratch) SaveScratchElements(d, save.data());
  // SortByKeyLevel changes range.lo, so the range is built afresh for each sort. With no rows it
  // is 1..0.
  SortRange range{1, rows};
  // -1 as the previous level starts at key 0; equal runs then go on to the deeper keys.
  SortByKeyLevel(d, &range, -1);
  if (saveScratch) RestoreScratchElements(d, save.data());
}

template <class T>
std::vector<T> Rows(const Column& c, int32_t rows) {
  // Result index 0 is row 1, because the scratch element is skipped. The copy through memcpy
  // avoids reading the byte buffer as a T.
  std::vector<T> out(static_cast<size_t>(rows));
  if (!out.empty()) std::memcpy(out.data(), c.bytes.data() + sizeof(T), out.size() * sizeof(T));
  return out;
}

std::vector<std::string> StringRows(const Column& c, int32_t rows) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= rows; ++i) {
    const uint8_t* slot = &c.bytes[static_cast<size_t>(i) * c.width];
    out.emplace_back(reinterpret_cast<const char*>(slot + 1), slot[0]);
  }
  return out;
}

std::vector<bool> BooleanRows(const Column& c, int32_t rows) {
  std::vector<bool> out;
  for (int32_t i = 1; i <= rows; ++i) out.push_back(TestBooleanBit(c.bytes.data(), i));
  return out;
}

TEST(SortEngine, ScalarKeysInBothDirections) {
  // Values are written as int32_t for both types; integer cases are narrowed before the sort and
  // widened after it, so their values must fit 16 bits.
  struct Case {
    const char* name;
    int32_t type;
    int32_t direction;
    std::vector<int32_t> in;
    std::vector<int32_t> out;
  };
  const std::vector<Case> cases = {
      {"longint up", kListLongint, 1, {5, -3, 9, 0, -3, 2147483647, -2147483647 - 1},
       {-2147483647 - 1, -3, -3, 0, 5, 9, 2147483647}},
      {"longint down", kListLongint, 2, {5, -3, 9, 0}, {9, 5, 0, -3}},
      {"integer up", kListInteger, 1, {300, -300, 7, 32767, -32768}, {-32768, -300, 7, 300, 32767}},
      {"integer down", kListInteger, 2, {1, 3, 2, 3}, {3, 3, 2, 1}},
      {"all equal", kListLongint, 1, {4, 4, 4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 4, 4, 4, 4, 4, 4}},
      {"one row", kListLongint, 2, {42}, {42}},
      {"no rows", kListLongint, 1, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<Column> cols;
    if (c.type == kListInteger) {
      std::vector<int16_t> v(c.in.begin(), c.in.end());
      cols.push_back(ScalarColumn<int16_t>(c.type, c.direction, v));
    } else {
      cols.push_back(ScalarColumn<int32_t>(c.type, c.direction, c.in));
    }
    const int32_t n = static_cast<int32_t>(c.in.size());
    // Taken before the sort to prove that element 0 comes back byte for byte.
    const std::vector<uint8_t> scratch(cols[0].bytes.begin(), cols[0].bytes.begin() + ElementSize(cols[0]));
    Sort(cols, 1, n);
    std::vector<int32_t> got;
    if (c.type == kListInteger) {
      for (int16_t v : Rows<int16_t>(cols[0], n)) got.push_back(v);
    } else {
      got = Rows<int32_t>(cols[0], n);
    }
    EXPECT_EQ(got, c.out) << c.name;
    EXPECT_TRUE(std::equal(scratch.begin(), scratch.end(), cols[0].bytes.begin())) << c.name;
  }
}

TEST(SortEngine, RealsDatesAndBooleans) {
  for (int32_t type : {kListReal, kListDouble}) {
    std::vector<Column> cols{ScalarColumn<double>(type, 1, {2.5, -1e300, 0.0, 1e-9, -0.5})};
    Sort(cols, 1, 5);
    EXPECT_EQ(Rows<double>(cols[0], 5), (std::vector<double>{-1e300, -0.5, 0.0, 1e-9, 2.5}));
  }
  const std::vector<DateValue> dates = {{1, 2, 2001}, {0, 0, 0}, {31, 12, 2000}, {2, 2, 2001}, {1, 1, 2001}};
  std::vector<Column> up{ScalarColumn<DateValue>(kListDate, 1, dates)};
  Sort(up, 1, 5);
  // Turns a date into text such as "31/12/2000", so that a failed comparison prints readable
  // values.
  auto key = [](const DateValue& d) { return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year); };
  std::vector<std::string> got;
  for (const DateValue& d : Rows<DateValue>(up[0], 5)) got.push_back(key(d));
  EXPECT_EQ(got, (std::vector<std::string>{"0/0/0", "31/12/2000", "1/1/2001", "1/2/2001", "2/2/2001"}));
  std::vector<Column> down{ScalarColumn<DateValue>(kListDate, 2, dates)};
  Sort(down, 1, 5);
  // The empty date is first when ascending, so descending must leave it in the last row.
  EXPECT_EQ(key(Rows<DateValue>(down[0], 5).back()), "0/0/0");

  const std::vector<bool> bits = {true, false, true, true, false, false, true, false, false, true, false};
  for (int32_t direction : {1, 2}) {
    std::vector<Column> cols{BooleanColumn(direction, bits)};
    Sort(cols, 1, 11);
    std::vector<bool> want = bits;
    // Ascending puts false before true: six false rows, then five true ones. Equal bits cannot be
    // told apart, so the stable reference has just one possible answer.
    std::stable_sort(want.begin(), want.end(), [&](bool a, bool b) { return direction == 1 ? (!a && b) : (a && !b); });
    EXPECT_EQ(BooleanRows(cols[0], 11), want) << direction;
    EXPECT_TRUE(TestBooleanBit(cols[0].bytes.data(), 0));
  }
  // All equal: the scans stay inside the range and nothing moves.
  std::vector<Column> same{BooleanColumn(1, std::vector<bool>(9, true)),
                           ScalarColumn<int32_t>(kListLongint, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9})};
  Sort(same, 1, 9);
  EXPECT_EQ(Rows<int32_t>(same[1], 9), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(SortEngine, StringsUseThePlatformOrderAndFullWidth) {
  // 255 characters and the length byte fill a 256-byte slot completely. `nearly` differs only in
  // its last character, so a comparison that stopped one byte short would see the two as equal.
  const std::string longest(255, 'q');
  const std::string nearly = std::string(254, 'q') + "a";
  std::vector<Column> cols{StringColumn(1, 256, {"pear", longest, "Apple", "apple", nearly, "", "banana"})};
  Sort(cols, 1, 7);
  std::vector<std::string> want = {"pear", longest, "Apple", "apple", nearly, "", "banana"};
  // The expected order comes from the platform's comparison, not from std::string, because case
  // and accented letters may order differently from plain byte values.
  std::stable_sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
    uint8_t pa[256], pb[256];
    pa[0] = static_cast<uint8_t>(a.size()); std::memcpy(pa + 1, a.data(), a.size());
    pb[0] = static_cast<uint8_t>(b.size()); std::memcpy(pb + 1, b.data(), b.size());
    return CompareStringsForOrder(pa, pb) < 0;
  });
  EXPECT_EQ(StringRows(cols[0], 7), want);
  EXPECT_EQ(StringRows(cols[0], 7).back(), longest);
  EXPECT_EQ(cols[0].bytes[0], 3);  // the scratch string is back
}

TEST(SortEngine, TextsWithoutHandleSortAsEmptyAndCaseFormsNoRun) {
  TextStore store;
  const std::vector<TextValue> texts = {store.Make("delta"), store.Make("Alpha"), store.Make("", false),
                                        store.Make("alpha"), store.Make("charlie")};
  // Second key separates "Alpha" and "alpha" only if they formed a run; they must not.
  std::vector<Column> cols{ScalarColumn<TextValue>(kListText, 1, texts),
                           ScalarColumn<int32_t>(kListLongint, 2, {1, 2, 3, 4, 5})};
  // The second key is descending. Had "Alpha" (2) and "alpha" (4) counted as equal, it would put 4
  // before 2; the expected 3, 2, 4, 5, 1 shows that the first key alone settled them.
  Sort(cols, 2, 5);
  std::vector<std::string> got;
  for (const TextValue& t : Rows<TextValue>(cols[0], 5)) got.push_back(TextOf(t));
  EXPECT_EQ(got, (std::vector<std::string>{"", "Alpha", "alpha", "charlie", "delta"}));
  EXPECT_EQ(Rows<int32_t>(cols[1], 5), (std::vector<int32_t>{3, 2, 4, 5, 1}));
}

TEST(SortEngine, MultiKeyRandomRowsMatchStableSortAndStayAligned) {
  // The fixed seed gives the same rows on every run, so a failing trial can be repeated.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 3000);
    std::vector<int16_t> k1(n);
    std::vector<std::string> k2(n);
    std::vector<double> k3(n);
    std::vector<bool> k4(n);
    std::vector<int32_t> id(n);
    for (int32_t i = 0; i < n; ++i) {
      // Small pools force ties at each level: 5 integers, 6 strings, 4 doubles and 2 Booleans make
      // 240 combinations for up to 3000 rows, so the last key and full ties are reached often.
      k1[i] = static_cast<int16_t>(rng() % 5);
      k2[i] = std::string(1 + rng() % 2, static_cast<char>('a' + rng() % 3));
      k3[i] = static_cast<double>(rng() % 4) / 2;
      k4[i] = rng() % 2;
      id[i] = i;
    }
    // The low four bits of the trial number choose the directions. Trial 5 gives 2, 1, 2, 1.
    // Sixteen trials run through all combinations, and 40 trials visit each at least twice.
    const int32_t d1 = 1 + trial % 2, d2 = 1 + (trial / 2) % 2, d3 = 1 + (trial / 4) % 2, d4 = 1 + (trial / 8) % 2;
    std::vector<Column> cols{ScalarColumn<int16_t>(kListInteger, d1, k1), StringColumn(d2, 8, k2),
                             ScalarColumn<double>(kListDouble, d3, k3), BooleanColumn(d4, k4),
                             ScalarColumn<int32_t>(kListLongint, 1, id)};
    Sort(cols, 4, n);

    std::vector<int32_t> ref = id;
    // Sorts row numbers instead of rows; the first key that differs decides. Plain std::string
    // order is good enough for k2, which holds only the lowercase letters a to c.
    std::stable_sort(ref.begin(), ref.end(), [&](int32_t a, int32_t b) {
      if (k1[a] != k1[b]) return d1 == 1 ? k1[a] < k1[b] : k1[a] > k1[b];
      if (k2[a] != k2[b]) return d2 == 1 ? k2[a] < k2[b] : k2[a] > k2[b];
      if (k3[a] != k3[b]) return d3 == 1 ? k3[a] < k3[b] : k3[a] > k3[b];
      if (k4[a] != k4[b]) return d4 == 1 ? static_cast<bool>(k4[b]) : static_cast<bool>(k4[a]);
      return false;
    });
    const auto g1 = Rows<int16_t>(cols[0], n);
    const auto g2 = StringRows(cols[1], n);
    const auto g3 = Rows<double>(cols[2], n);
    const auto g4 = BooleanRows(cols[3], n);
    const auto gid = Rows<int32_t>(cols[4], n);
    for (int32_t r = 0; r < n; ++r) {
      // Keys in the reference order; rows equal in every key may come in any order.
      ASSERT_EQ(g1[r], k1[ref[r]]) << trial << " row " << r;
      ASSERT_EQ(g2[r], k2[ref[r]]) << trial << " row " << r;
      ASSERT_EQ(g3[r], k3[ref[r]]) << trial << " row " << r;
      ASSERT_EQ(g4[r], k4[ref[r]]) << trial << " row " << r;
      // The follower array moved with its row.
      const int32_t o = gid[r];
      // gid[r] names the row's origin, so every key in the row must equal what that origin held.
      // Matching sorted keys alone would miss an array that moved on its own.
      ASSERT_TRUE(g1[r] == k1[o] && g2[r] == k2[o] && g3[r] == k3[o] && g4[r] == k4[o]) << trial << " row " << r;
    }
    // A row written twice over another could pass the checks above. Sorted, the ids must again be
    // 0..n-1, each once.
    std::vector<int32_t> ids = gid;
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids, id) << "rows lost or duplicated in trial " << trial;
  }
}

TEST(SortEngine, LargeLongintArrayMatchesStableSort) {
  std::mt19937 rng(11);
  // Far more rows than a 16-bit index can number. With 1000 possible keys about 200 rows share
  // each value, so partitions meet many elements equal to the pivot.
  const int32_t n = 200000;
  std::vector<int32_t> keys(n), follow(n);
  for (int32_t i = 0; i < n; ++i) {
    keys[i] = static_cast<int32_t>(rng() % 1000);
    follow[i] = i;
  }
  std::vector<Column> cols{ScalarColumn<int32_t>(kListLongint, 2, keys), ScalarColumn<int32_t>(kListLongint, 1, follow)};
  Sort(cols, 1, n);
  std::vector<int32_t> want = keys;
  std::stable_sort(want.begin(), want.end(), std::greater<int32_t>());
  const auto got = Rows<int32_t>(cols[0], n);
  ASSERT_EQ(got, want);
  const auto f = Rows<int32_t>(cols[1], n);
  // The follower holds the original index, so looking up the key there shows that both arrays made
  // the same moves.
  for (int32_t r = 0; r < n; ++r) ASSERT_EQ(keys[f[r]], got[r]);
}

TEST(SortEngine, RangeStackAndRunFinder) {
  SortRangeStack s;
  // -1 marks the stack as empty and has to be set by hand, since the struct has no initialiser.
  s.top = -1;
  SortRange r{9, 9};
  PopSortRange(&s, &r);  // empty: nothing happens
  EXPECT_EQ(r.lo, 9);
  PushSortRange(&s, 1, 5);
  PushSortRange(&s, 7, 8);
  // Last in, first out: 7..8 comes back before 1..5.
  PopSortRange(&s, &r);
  EXPECT_EQ(r.lo, 7);
  EXPECT_FALSE(SortRangeStackEmpty(&s));
  PopSortRange(&s, &r);
  EXPECT_TRUE(SortRangeStackEmpty(&s));

  // Index 0 is the scratch cell, so rows 1..6 hold 1, 2, 2, 2, 3, 3. Of the runs 2..4 and 5..6 the
  // finder reports 2..4.
  const int32_t v[] = {0, 1, 2, 2, 2, 3, 3};
  SortRange run{};
  EXPECT_TRUE(FindEqualLongintRun(v, 1, 6, &run));
  EXPECT_EQ(run.lo, 2);
  EXPECT_EQ(run.hi, 4);
  // Rows 1 and 2 differ, so there is no run, yet the output is still written: hi goes from the
  // earlier 4 to 2, the end of the range.
  EXPECT_FALSE(FindEqualLongintRun(v, 1, 2, &run));
  EXPECT_EQ(run.lo, 2);
  EXPECT_EQ(run.hi, 2);
}

// ---------------------------------------------------------------------------------------------
// Properties over random sets: every level ordered by its type's rule, each row's values kept
// together across all arrays, element 0 of every array restored.

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool BitOf(const Column& c, int32_t row) { return TestBooleanBit(c.bytes.data(), row); }
// Not for Boolean columns, whose element size of 0 would give the address of element 0 for any
// row.
const uint8_t* SlotOf(const Column& c, int32_t row) {
  return c.bytes.data() + static_cast<size_t>(row) * static_cast<size_t>(ElementSize(c));
}
template <class T>
T ValueOf(const Column& c, int32_t row) {
  T v;
  // The bytes are copied out because the buffer is not an array of T.
  std::memcpy(&v, SlotOf(c, row), sizeof(T));
  return v;
}

// One level of the order, from the rules: -1 or 1 ordered, 0 equal keys (the next level decides),
// 2 ordered as equal without being equal (no deeper level decides).
int ReferenceCompare(const Column& c, int32_t a, int32_t b) {
  // Types missing from the switch keep 0 and so count as equal. The result is worked out in
  // ascending order first, and the direction is applied in one place at the end.
  int r = 0;
  switch (c.type) {
    case kListInteger: {
      const int16_t x = ValueOf<int16_t>(c, a), y = ValueOf<int16_t>(c, b);
      r = x < y ? -1 : (x > y ? 1 : 0);
      break;
    }
    case kListLongint: {
      const int32_t x = ValueOf<int32_t>(c, a), y = ValueOf<int32_t>(c, b);
      r = x < y ? -1 : (x > y ? 1 : 0);
      break;
    }
    case kListReal:
    case kListDouble: {
      const double x = ValueOf<double>(c, a), y = ValueOf<double>(c, b);
      if (std::isnan(x) || std::isnan(y)) {
        // Two NaNs give 2, not 0: neither comes first, but NaN is not equal to NaN, so they form
        // no run and the next key must not be expected to order them.
        r = std::isnan(x) && std::isnan(y) ? 2 : (std::isnan(x) ? 1 : -1);  // NaN after numbers
      } else {
        // 0.0 and -0.0 compare equal and give 0, so they do form a run although their bytes
        // differ.
        r = x < y ? -1 : (x > y ? 1 : 0);
      }
      break;
    }
    case kListDate: {
      const DateValue x = ValueOf<DateValue>(c, a), y = ValueOf<DateValue>(c, b);
      r = DateIsGreater(x, y) ? 1 : (DateIsGreater(y, x) ? -1 : (DatesEqual(x, y) ? 0 : 2));
      break;
    }
    case kListText: {
      const TextValue x = ValueOf<TextValue>(c, a), y = ValueOf<TextValue>(c, b);
      // Neither text greater and yet not equal gives 2. Ordering and equality are separate tests,
      // and this result keeps a difference between them from being read as a run.
      r = TextIsGreater(x, y) ? 1 : (TextIsGreater(y, x) ? -1 : (TextsEqual(x, y) ? 0 : 2));
      break;
    }
    case kListString: {
      const uint8_t *x = SlotOf(c, a), *y = SlotOf(c, b);
      r = PascalIsGreater(x, y) ? 1 : (PascalIsGreater(y, x) ? -1 : (PascalEqual(x, y) ? 0 : 2));
      break;
    }
    case kListBoolean:
      r = BitOf(c, a) == BitOf(c, b) ? 0 : (BitOf(c, a) ? 1 : -1);
      break;
  }
  // Descending swaps only -1 and 1. The results 0 and 2 mean the same in both directions.
  return (c.direction == 2 && (r == 1 || r == -1)) ? -r : r;
}

// Whether row a of `after` holds what row b of `before` held.
bool SameElement(const Column& after, int32_t a, const Column& before, int32_t b) {
  // Bits have no slot to compare, so Boolean goes first.
  if (after.type == kListBoolean) return BitOf(after, a) == BitOf(before, b);
  // Only the length and the characters count for a string; the bytes after them in the slot may
  // differ.
  if (after.type == kListString) return PascalEqual(SlotOf(after, a), SlotOf(before, b));
  // A byte comparison can match a NaN with itself and tells -0.0 from 0.0, which == could not do.
  // For a text it demands the same length and handle, so the element itself must have moved.
  return std::memcmp(SlotOf(after, a), SlotOf(before, b), static_cast<size_t>(ElementSize(after))) == 0;
}

bool SameScratch(const Column& after, const Column& before) {
  if (after.type == kListBoolean) return BitOf(after, 0) == BitOf(before, 0);
  return SameElement(after, 0, before, 0);
}

// Values from small pools so that every level has runs, with the awkward ones among them.
struct RandomColumns {
  // All columns draw from this one generator, so the data of a set depend on each call made before
  // it.
  std::mt19937 rng;
  // Owns the blocks behind the text columns, so this object must live until the sets it made have
  // been checked.
  TextStore texts;
  std::vector<TextValue> textPool;
  // The texts with a block come first and the two without a block last, because a column picks
  // from the front of the pool according to its spread.
  explicit RandomColumns(uint32_t seed) : rng(seed) {
    for (const char* s : {"", "a", "A", "b", "ab", "Ab", "\x8E", "e", "zz"}) textPool.push_back(texts.Make(s));
    textPool.push_back(texts.Make("none", false));
    textPool.push_back(TextValue{0, 0});
  }
  uint32_t Pick(uint32_t n) { return rng() % n; }

  // `spread` bounds the variety of values: small numbers make long runs, and 1 gives a column with
  // a single value. For Boolean, 1 means all false and more means both values.
  Column Make(int32_t type, int32_t direction, int32_t rows, uint32_t spread) {
    switch (type) {
      case kListInteger: {
        std::vector<int16_t> v(rows);
        // Centres the values on zero: a spread of 9 gives -4..4.
        for (auto& x : v) x = static_cast<int16_t>(static_cast<int32_t>(Pick(spread)) - static_cast<int32_t>(spread / 2));
        return ScalarColumn<int16_t>(type, direction, v);
      }
      case kListLongint: {
        std::vector<int32_t> v(rows);
        // Above 1000 the full 32-bit range is used, extremes and negatives included; below that, a
        // spread of 9 gives -2..6.
        for (auto& x : v) x = spread > 1000 ? static_cast<int32_t>(rng()) : static_cast<int32_t>(Pick(spread)) - 2;
        return ScalarColumn<int32_t>(type, direction, v);
      }
      case kListReal:
      case kListDouble: {
        // The order matters, since a small spread uses only the front. A spread of 1 makes every
        // row NaN, so nothing is equal and deeper levels never decide; 3 adds both zeros, equal in
        // value but not in bytes.
        const double pool[] = {kNaN, 0.0, -0.0, 1.5, -2.0, 1e300, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::infinity(), 3.25};
        std::vector<double> v(rows);
        for (auto& x : v) x = pool[Pick(std::min<uint32_t>(spread, 9))];
        return ScalarColumn<double>(type, direction, v);
      }
      case kListDate: {
        std::vector<DateValue> v(rows);
        for (auto& x : v) {
          // About one date in five is empty and some years are negative, which tests that the
          // empty date sorts before year -5. Days can pass 31 at larger spreads, as the values are
          // ordered as numbers only.
          x = Pick(5) == 0 ? DateValue{0, 0, 0}
                           : DateValue{static_cast<int16_t>(1 + Pick(spread)), static_cast<int16_t>(1 + Pick(2)),
                                       static_cast<int16_t>(Pick(3) == 0 ? -5 : 2000 + static_cast<int>(Pick(2)))};
        }
        return ScalarColumn<DateValue>(type, direction, v);
      }
      case kListText: {
        std::vector<TextValue> v(rows);
        // Spreads up to 9 pick texts that have a block; 10 and more also reach the two without
        // one.
        for (auto& x : v) x = textPool[Pick(std::min<uint32_t>(spread, static_cast<uint32_t>(textPool.size())))];
        return ScalarColumn<TextValue>(type, direction, v);
      }
      case kListString: {
        const char* pool[] = {"", "apple", "Apple", "b", "banana", "\x8E" "t\x8E", "et\x8E", "zzz"};
        std::vector<std::string> v(rows);
        for (auto& x : v) x = pool[Pick(std::min<uint32_t>(spread, 8))];
        // Width 10 holds nine characters, more than the longest entry in the pool.
        return StringColumn(direction, 10, v);
      }
      default: {
        std::vector<bool> v(rows);
        for (size_t i = 0; i < v.size(); ++i) v[i] = spread > 1 && Pick(2) == 1;
        return BooleanColumn(direction, v);
      }
    }
  }
};

// Random picks elsewhere use Pick(8), so that number must change along with this list.
constexpr int32_t kEveryType[] = {kListInteger, kListLongint, kListReal,   kListDouble,
                                  kListDate,    kListText,    kListString, kListBoolean};

// Sorts and checks; `columns` ends with a longint id follower holding 0..rows-1.
void SortAndCheck(std::vector<Column> columns, int16_t keys, int32_t rows, const std::string& label) {
  // The set arrives by value and is copied again, so the unsorted bytes stay available for
  // comparison. Text elements in both copies share their blocks, which is harmless because the
  // sort moves handles, not characters.
  const std::vector<Column> before = columns;
  Sort(columns, keys, rows);
  const Column& ids = columns.back();
  std::vector<int32_t> seen(static_cast<size_t>(rows), 0);
  for (int32_t r = 1; r <= rows; ++r) {
    const int32_t id = ValueOf<int32_t>(ids, r);
    // An id must be in range and new. As there are `rows` rows and `rows` ids, passing this for
    // each row proves that none was lost or doubled. An ASSERT here leaves only this helper; the
    // calling test goes on with its next set.
    ASSERT_TRUE(id >= 0 && id < rows && seen[static_cast<size_t>(id)]++ == 0) << label << ": row " << r;
    for (size_t c = 0; c < columns.size(); ++c) {
      // Id i started in row i + 1, because element 0 is not a row.
      ASSERT_TRUE(SameElement(columns[c], r, before[c], id + 1)) << label << ": array " << c << " row " << r;
    }
  }
  for (int32_t r = 1; r < rows; ++r) {
    // Walks the keys for two neighbouring rows until one settles their order. Only 0 leads on to
    // the next key: -1 is correct order, and 2 means neither comes first but they are no run, so
    // deeper keys may stand in any order.
    for (int16_t k = 0; k < keys; ++k) {
      const int c = ReferenceCompare(columns[static_cast<size_t>(k)], r, r + 1);
      ASSERT_NE(c, 1) << label << ": level " << k << " out of order at row " << r;
      if (c != 0) break;
    }
  }
  for (size_t c = 0; c < columns.size(); ++c) {
    ASSERT_TRUE(SameScratch(columns[c], before[c])) << label << ": element 0 of array " << c;
  }
}

std::vector<Column> RandomSet(RandomColumns& gen, const std::vector<int32_t>& types, int32_t rows, uint32_t spread,
                              int followers) {
  std::vector<Column> cols;
  // Each key gets a random direction of its own, so one sort can mix ascending and descending
  // levels.
  for (int32_t type : types) cols.push_back(gen.Make(type, 1 + static_cast<int32_t>(gen.Pick(2)), rows, spread));
  // Followers use a wide spread so that neighbouring rows mostly differ and a missed move is
  // noticed. Their direction is a filler value.
  for (int f = 0; f < followers; ++f) cols.push_back(gen.Make(kEveryType[gen.Pick(8)], 1, rows, 1000));
  std::vector<int32_t> id(static_cast<size_t>(rows));
  for (int32_t i = 0; i < rows; ++i) id[static_cast<size_t>(i)] = i;
  // The id column must stay last, since SortAndCheck reads it from the back of the set.
  cols.push_back(ScalarColumn<int32_t>(kListLongint, 1, id));
  return cols;
}

TEST(SortEngineProperties, EveryTypeAloneAndBeforeAnother) {
  RandomColumns gen(21);
  for (int32_t type : kEveryType) {
    // The sizes run from no rows and one row, where there is nothing to order, through tiny sets
    // to 2000 rows.
    for (int32_t rows : {0, 1, 2, 3, 40, 2000}) {
      for (uint32_t spread : {1u, 3u, 9u}) {
        const std::string label = "type " + std::to_string(type) + " rows " + std::to_string(rows) + " spread " +
                                  std::to_string(spread);
        SortAndCheck(RandomSet(gen, {type}, rows, spread, 2), 1, rows, label);
        // With a spread of 1 the first key usually makes one run of the whole range, so the
        // longint level does all the ordering; the NaN columns are the exception and form no run.
        SortAndCheck(RandomSet(gen, {type, kListLongint}, rows, spread, 1), 2, rows, label + " two levels");
      }
    }
  }
}

TEST(SortEngineProperties, FifteenLevelsOfMixedTypes) {
  RandomColumns gen(33);
  // With 15 keys, 4 followers and the id, 20 arrays move together, up to 32767 rows, the largest
  // 16-bit signed count.
  for (int32_t rows : {0, 1, 2, 3, 500, 32767}) {
    for (uint32_t spread : {1u, 2u, 4u}) {
      std::vector<int32_t> types;
      for (int k = 0; k < kMaxSortKeyLevels; ++k) types.push_back(kEveryType[gen.Pick(8)]);
      SortAndCheck(RandomSet(gen, types, rows, spread, 4), kMaxSortKeyLevels, rows,
                   "rows " + std::to_string(rows) + " spread " + std::to_string(spread));
    }
  }
}

TEST(SortEngineProperties, LargeSetsWithFewKeys) {
  RandomColumns gen(45);
  const std::vector<std::vector<int32_t>> keySets = {
      {kListLongint}, {kListString, kListDate}, {kListText, kListReal, kListInteger}, {kListBoolean, kListDouble}};
  for (const auto& keys : keySets) {
    // 1 makes one value per key, 5 makes many ties, and 100000 gives a longint key the whole
    // 32-bit range, so few of its rows tie.
    for (uint32_t spread : {1u, 5u, 100000u}) {
      SortAndCheck(RandomSet(gen, keys, 32767, spread, 6), static_cast<int16_t>(keys.size()), 32767,
                   std::to_string(keys.size()) + " keys from type " + std::to_string(keys[0]) + " spread " +
                       std::to_string(spread));
    }
  }
}

TEST(SortEngine, NaNSortsAfterEveryNumberAndFormsNoRun) {
  for (int32_t type : {kListReal, kListDouble}) {
    // Ascending, the numbers come out as -infinity, 1, 3, 3, infinity, followed by the three NaNs
    // in rows 6 to 8.
    const std::vector<double> keys = {3, kNaN, -std::numeric_limits<double>::infinity(), kNaN, 1, 3, kNaN,
                                      std::numeric_limits<double>::infinity()};
    std::vector<Column> up{ScalarColumn<double>(type, 1, keys),
                           ScalarColumn<int32_t>(kListLongint, 2, {1, 2, 3, 4, 5, 6, 7, 8})};
    Sort(up, 2, 8);
    const auto got = Rows<double>(up[0], 8);
    for (int r = 0; r < 5; ++r) EXPECT_FALSE(std::isnan(got[r])) << r;
    for (int r = 5; r < 8; ++r) EXPECT_TRUE(std::isnan(got[r])) << r;
    EXPECT_EQ(got[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(got[4], std::numeric_limits<double>::infinity());
    // The two 3s form a run that the second key orders; the NaN rows keep their own values.
    const auto second = Rows<int32_t>(up[1], 8);
    // The 3s came from rows 1 and 6. The second key is descending, so 6 stands before 1.
    EXPECT_EQ(second[2], 6);
    EXPECT_EQ(second[3], 1);

    std::vector<Column> down{ScalarColumn<double>(type, 2, keys)};
    Sort(down, 1, 8);
    const auto mirrored = Rows<double>(down[0], 8);
    // Descending mirrors the whole order, so the NaNs come first and infinity follows in row 4.
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(std::isnan(mirrored[r])) << r;
    EXPECT_EQ(mirrored[3], std::numeric_limits<double>::infinity());
    EXPECT_EQ(mirrored[7], -std::numeric_limits<double>::infinity());
  }
}

TEST(SortEngine, PartitionKeepsNaNOnItsSide) {
  const std::vector<double> keys = {kNaN, 2, kNaN, -1, 7, kNaN, 0, 2, 5};
  const int32_t n = static_cast<int32_t>(keys.size());
  for (int32_t direction : {1, 2}) {
    // The seed fixes the state from which the engine draws, which makes a failure repeatable;
    // several seeds allow for different pivots over the same data.
    for (uint32_t seed : {1u, 99u, 12345u}) {
      std::vector<Column> cols{ScalarColumn<double>(kListReal, direction, keys)};
      std::vector<uint64_t> block((SortDescriptorSize(1) + 7) / 8);
      auto* d = reinterpret_cast<SortDescriptor*>(block.data());
      *d = SortDescriptor{1, 1, 0, n};
      SortEntries(d)[0] = SortKeyEntry{cols[0].bytes.data(), kListReal, direction, 0};
      SetSortGeneratorState(seed);
      // Calls one partition step directly. It returns the row m where the pivot ended up; the rows
      // around it are split but not yet sorted.
      const int32_t m = direction == 1 ? PartitionRealAscending(d, SortEntries(d), 1, n)
                                       : PartitionRealDescending(d, SortEntries(d), 1, n);
      ASSERT_TRUE(m >= 1 && m <= n);
      for (int32_t r = 1; r <= n; ++r) {
        // The reference already includes the direction, so one rule serves both: no row before m
        // may belong after it, and no row after m may belong before it. Two NaNs give 2 and may
        // stand on either side.
        const int c = ReferenceCompare(cols[0], r, m);
        if (r < m) {
          EXPECT_NE(c, 1) << "direction " << direction << " seed " << seed << " row " << r;
        } else if (r > m) {
          EXPECT_NE(c, -1) << "direction " << direction << " seed " << seed << " row " << r;
        }
      }
    }
  }
}

TEST(SortEngine, TwoEntriesOverOneArrayMoveItOnce) {
  std::vector<Column> cols{ScalarColumn<int32_t>(kListLongint, 1, {4, 1, 3, 2}),
                           ScalarColumn<int32_t>(kListLongint, 1, {40, 10, 30, 20})};
  std::vector<uint64_t> block((SortDescriptorSize(3) + 7) / 8);
  auto* d = reinterpret_cast<SortDescriptor*>(block.data());
  *d = SortDescriptor{3, 1, 0, 4};
  SortEntries(d)[0] = SortKeyEntry{cols[0].bytes.data(), kListLongint, 1, 0};
  // Entries 1 and 2 name the same array. The sorted rows come from rows 2, 4, 3, 1; applied once
  // that gives 10, 20, 30, 40, but a second time it would give 20, 40, 30, 10.
  SortEntries(d)[1] = SortKeyEntry{cols[1].bytes.data(), kListLongint, 1, 0};
  SortEntries(d)[2] = SortKeyEntry{cols[1].bytes.data(), kListLongint, 1, 0};
  SortRange range{1, 4};
  SortByKeyLevel(d, &range, -1);
  EXPECT_EQ(Rows<int32_t>(cols[0], 4), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Rows<int32_t>(cols[1], 4), (std::vector<int32_t>{10, 20, 30, 40}));
}

TEST(SortEngine, OneLevelSortMovesFromTheCurrentLevel) {
  // A deeper level's range sort leaves the arrays of earlier levels alone.
  std::vector<Column> cols{ScalarColumn<int32_t>(kListLongint, 1, {7, 7, 7, 9}),
                           ScalarColumn<int32_t>(kListLongint, 2, {1, 3, 2, 0}),
                           ScalarColumn<int16_t>(kListInteger, 1, {10, 30, 20, 0})};
  std::vector<uint64_t> block((SortDescriptorSize(3) + 7) / 8);
  auto* d = reinterpret_cast<SortDescriptor*>(block.data());
  *d = SortDescriptor{3, 2, 1, 4};
  for (int i = 0; i < 3; ++i) {
    SortEntries(d)[i] = SortKeyEntry{cols[i].bytes.data(), cols[i].type, cols[i].direction, 0};
  }
  // The descriptor's current level is 1, so only entries 1 and 2 move. Rows 1..3 go from 1, 3, 2
  // to 3, 2, 1 and the follower to 30, 20, 10, while row 4 lies outside the range and stays.
  SortRangeDescending(d, &SortEntries(d)[1], 1, 3);
  EXPECT_EQ(Rows<int32_t>(cols[0], 4), (std::vector<int32_t>{7, 7, 7, 9}));
  EXPECT_EQ(Rows<int32_t>(cols[1], 4), (std::vector<int32_t>{3, 2, 1, 0}));
  EXPECT_EQ(Rows<int16_t>(cols[2], 4), (std::vector<int16_t>{30, 20, 10, 0}));
  // The function called sets the order, not the entry: its direction is 2, yet the rows come out
  // ascending. The range now includes row 4, so its 0 moves to the front.
  SortRangeAscending(d, &SortEntries(d)[1], 1, 4);
  EXPECT_EQ(Rows<int32_t>(cols[1], 4), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Rows<int16_t>(cols[2], 4), (std::vector<int16_t>{0, 10, 20, 30}));
}

}  // namespace
