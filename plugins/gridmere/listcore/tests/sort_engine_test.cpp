// The sort engine over sets of parallel arrays, checked against std::stable_sort of the same rows.
#include <gtest/gtest.h>

#include <algorithm>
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
  int32_t type;
  int32_t direction;
  int16_t width;
  std::vector<uint8_t> bytes;
};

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

template <class T>
Column ScalarColumn(int32_t type, int32_t direction, const std::vector<T>& rows) {
  Column c{type, direction, 0, std::vector<uint8_t>((rows.size() + 1) * sizeof(T), 0xEE)};
  if (!rows.empty()) std::memcpy(c.bytes.data() + sizeof(T), rows.data(), rows.size() * sizeof(T));
  return c;
}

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
  Column c{kListBoolean, direction, 0, std::vector<uint8_t>(rows.size() / 8 + 1, 0)};
  c.bytes[0] = 1;  // scratch element set
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i]) c.bytes[(i + 1) / 8] |= static_cast<uint8_t>(1u << ((i + 1) % 8));
  }
  return c;
}

// Texts own their blocks for the test's lifetime; an empty optional handle is written as 0.
struct TextStore {
  std::vector<BlockHandle> blocks;
  ~TextStore() {
    for (BlockHandle h : blocks) FreeRelocatableBlock(h);
  }
  TextValue Make(const std::string& s, bool withHandle = true) {
    TextValue t{static_cast<int16_t>(s.size()), 0};
    if (!withHandle) return t;
    t.handle = AllocRelocatableBlock(static_cast<int32_t>(s.size()));
    std::memcpy(BlockData(t.handle), s.data(), s.size());
    LockBlock(t.handle);
    blocks.push_back(BlockHandle{t.handle});
    return t;
  }
};

std::string TextOf(const TextValue& t) {
  if (t.handle == 0) return {};
  return std::string(static_cast<const char*>(BlockData(t.handle)), static_cast<size_t>(t.length));
}

// Sorts the columns in place: the first `keys` are keys, the rest follow.
void Sort(std::vector<Column>& columns, int16_t keys, int32_t rows, bool saveScratch = true) {
  std::vector<uint64_t> block((SortDescriptorSize(static_cast<int16_t>(columns.size())) + 7) / 8);
  auto* d = reinterpret_cast<SortDescriptor*>(block.data());
  d->arrayCount = static_cast<int16_t>(columns.size());
  d->keyLevelCount = keys;
  d->currentLevel = 0;
  d->rowCount = rows;
  for (size_t i = 0; i < columns.size(); ++i) {
    SortEntries(d)[i] = SortKeyEntry{columns[i].bytes.data(), columns[i].type, columns[i].direction,
                                     columns[i].width};
  }
  std::vector<uint8_t> save(columns.size() * kSortScratchSlotSize);
  if (saveScratch) SaveScratchElements(d, save.data());
  SortRange range{1, rows};
  SortByKeyLevel(d, &range, -1);
  if (saveScratch) RestoreScratchElements(d, save.data());
}

template <class T>
std::vector<T> Rows(const Column& c, int32_t rows) {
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
  auto key = [](const DateValue& d) { return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year); };
  std::vector<std::string> got;
  for (const DateValue& d : Rows<DateValue>(up[0], 5)) got.push_back(key(d));
  EXPECT_EQ(got, (std::vector<std::string>{"0/0/0", "31/12/2000", "1/1/2001", "1/2/2001", "2/2/2001"}));
  std::vector<Column> down{ScalarColumn<DateValue>(kListDate, 2, dates)};
  Sort(down, 1, 5);
  EXPECT_EQ(key(Rows<DateValue>(down[0], 5).back()), "0/0/0");

  const std::vector<bool> bits = {true, false, true, true, false, false, true, false, false, true, false};
  for (int32_t direction : {1, 2}) {
    std::vector<Column> cols{BooleanColumn(direction, bits)};
    Sort(cols, 1, 11);
    std::vector<bool> want = bits;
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
  const std::string longest(255, 'q');
  const std::string nearly = std::string(254, 'q') + "a";
  std::vector<Column> cols{StringColumn(1, 256, {"pear", longest, "Apple", "apple", nearly, "", "banana"})};
  Sort(cols, 1, 7);
  std::vector<std::string> want = {"pear", longest, "Apple", "apple", nearly, "", "banana"};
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
  Sort(cols, 2, 5);
  std::vector<std::string> got;
  for (const TextValue& t : Rows<TextValue>(cols[0], 5)) got.push_back(TextOf(t));
  EXPECT_EQ(got, (std::vector<std::string>{"", "Alpha", "alpha", "charlie", "delta"}));
  EXPECT_EQ(Rows<int32_t>(cols[1], 5), (std::vector<int32_t>{3, 2, 4, 5, 1}));
}

TEST(SortEngine, MultiKeyRandomRowsMatchStableSortAndStayAligned) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int32_t n = 1 + static_cast<int32_t>(rng() % 3000);
    std::vector<int16_t> k1(n);
    std::vector<std::string> k2(n);
    std::vector<double> k3(n);
    std::vector<bool> k4(n);
    std::vector<int32_t> id(n);
    for (int32_t i = 0; i < n; ++i) {
      k1[i] = static_cast<int16_t>(rng() % 5);
      k2[i] = std::string(1 + rng() % 2, static_cast<char>('a' + rng() % 3));
      k3[i] = static_cast<double>(rng() % 4) / 2;
      k4[i] = rng() % 2;
      id[i] = i;
    }
    const int32_t d1 = 1 + trial % 2, d2 = 1 + (trial / 2) % 2, d3 = 1 + (trial / 4) % 2, d4 = 1 + (trial / 8) % 2;
    std::vector<Column> cols{ScalarColumn<int16_t>(kListInteger, d1, k1), StringColumn(d2, 8, k2),
                             ScalarColumn<double>(kListDouble, d3, k3), BooleanColumn(d4, k4),
                             ScalarColumn<int32_t>(kListLongint, 1, id)};
    Sort(cols, 4, n);

    std::vector<int32_t> ref = id;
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
      ASSERT_TRUE(g1[r] == k1[o] && g2[r] == k2[o] && g3[r] == k3[o] && g4[r] == k4[o]) << trial << " row " << r;
    }
    std::vector<int32_t> ids = gid;
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(ids, id) << "rows lost or duplicated in trial " << trial;
  }
}

TEST(SortEngine, LargeLongintArrayMatchesStableSort) {
  std::mt19937 rng(11);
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
  for (int32_t r = 0; r < n; ++r) ASSERT_EQ(keys[f[r]], got[r]);
}

TEST(SortEngine, RangeStackAndRunFinder) {
  SortRangeStack s;
  s.top = -1;
  SortRange r{9, 9};
  PopSortRange(&s, &r);  // empty: nothing happens
  EXPECT_EQ(r.lo, 9);
  PushSortRange(&s, 1, 5);
  PushSortRange(&s, 7, 8);
  PopSortRange(&s, &r);
  EXPECT_EQ(r.lo, 7);
  EXPECT_FALSE(SortRangeStackEmpty(&s));
  PopSortRange(&s, &r);
  EXPECT_TRUE(SortRangeStackEmpty(&s));

  const int32_t v[] = {0, 1, 2, 2, 2, 3, 3};
  SortRange run{};
  EXPECT_TRUE(FindEqualLongintRun(v, 1, 6, &run));
  EXPECT_EQ(run.lo, 2);
  EXPECT_EQ(run.hi, 4);
  EXPECT_FALSE(FindEqualLongintRun(v, 1, 2, &run));
  EXPECT_EQ(run.lo, 2);
  EXPECT_EQ(run.hi, 2);
}

}  // namespace
