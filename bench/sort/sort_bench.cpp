// The list sort engine against two sorts of the same rows in the same run: an index sort (a row
// permutation ordered by the same comparator through std::sort, then one gather pass per array)
// and std::stable_sort of the rows packed into one struct.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"
#include "sort_engine.h"

namespace {

// `d` points into `block`, whose uint64_t elements give the descriptor 8-byte alignment. Moving a
// Set keeps the pointer good because the vector's buffer moves along; a copy's `d` would still
// point into the source's block.
struct Set {
  std::vector<uint64_t> block;
  SortDescriptor* d;
};

// Builds a descriptor over the caller's arrays, which must stay in place while it is used. The
// first `keys` entries decide the order and the rest are carried along. The byte size is rounded
// up to whole 8-byte words, so 50 bytes would take 7 words.
Set Describe(const std::vector<SortKeyEntry>& entries, int16_t keys, int32_t rows) {
  Set s;
  s.block.resize((SortDescriptorSize(static_cast<int16_t>(entries.size())) + 7) / 8);
  s.d = reinterpret_cast<SortDescriptor*>(s.block.data());
  s.d->arrayCount = static_cast<int16_t>(entries.size());
  s.d->keyLevelCount = keys;
  s.d->currentLevel = 0;
  s.d->rowCount = rows;
  std::copy(entries.begin(), entries.end(), SortEntries(s.d));
  return s;
}

// Puts a column into the order of a permutation of 1-based row numbers. With order {3, 1, 2}, rows
// 20, 30, 10 become 10, 20, 30. Element 0 is left alone. `scratch` must have exactly order.size()
// + 1 elements, because the copy back runs to its end.
template <class T>
void Gather(std::vector<T>& column, const std::vector<int32_t>& order, std::vector<T>& scratch) {
  for (size_t k = 0; k < order.size(); ++k) scratch[k + 1] = column[static_cast<size_t>(order[k])];
  std::copy(scratch.begin() + 1, scratch.end(), column.begin() + 1);
}

// ---------------------------------------------------------------------------------------------
// 1,000,000 longints with two followers.

constexpr int32_t kLongints = 1000000;

// The fixed seed gives each of the three longint benchmarks the same keys. Element 0 is filled too
// but takes no part in the sorts.
std::vector<int32_t> RandomLongints() {
  std::mt19937 rng(1);
  std::vector<int32_t> v(kLongints + 1);
  for (auto& x : v) x = static_cast<int32_t>(rng());
  return v;
}

void EngineLongints(benchmark::State& state) {
  const auto keys = RandomLongints();
  std::vector<int32_t> a(kLongints + 1), b(kLongints + 1);
  std::vector<double> c(kLongints + 1);
  for (auto _ : state) {
    state.PauseTiming();
    // The engine sorts in place, so the arrays are restored before each pass; otherwise every pass
    // after the first would time input already in order. This happens with the clock stopped.
    a = keys;
    std::iota(b.begin(), b.end(), 0);
    std::fill(c.begin(), c.end(), 1.5);
    Set s = Describe({{a.data(), kListLongint, 1, 0}, {b.data(), kListLongint, 1, 0}, {c.data(), kListDouble, 1, 0}},
                     1, kLongints);
    state.ResumeTiming();
    // The range starts at row 1, which keeps element 0 out of the sort.
    SortRange r{1, kLongints};
    SortByKeyLevel(s.d, &r, -1);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(EngineLongints)->Unit(benchmark::kMillisecond);

void IndexSortLongints(benchmark::State& state) {
  const auto keys = RandomLongints();
  std::vector<int32_t> a(kLongints + 1), b(kLongints + 1), order(kLongints), s32(kLongints + 1);
  std::vector<double> c(kLongints + 1), s64(kLongints + 1);
  for (auto _ : state) {
    state.PauseTiming();
    a = keys;
    std::iota(b.begin(), b.end(), 0);
    std::fill(c.begin(), c.end(), 1.5);
    state.ResumeTiming();
    // The permutation is reset inside the timed part because building it belongs to the cost of an
    // index sort.
    std::iota(order.begin(), order.end(), 1);
    // The comparator reads `a` through the row numbers, so no column may move until the sort is
    // done. std::sort does not keep the order of equal keys.
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) { return a[x] < a[y]; });
    Gather(a, order, s32);
    Gather(b, order, s32);
    Gather(c, order, s64);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(IndexSortLongints)->Unit(benchmark::kMillisecond);

// The rows are packed with the clock stopped, so only the sort is timed. Each row carries its
// followers with it, and no gather pass is needed. Rows count from 0 here, hence keys[i + 1].
void StableSortLongints(benchmark::State& state) {
  const auto keys = RandomLongints();
  struct Row {
    int32_t key;
    int32_t b;
    double c;
  };
  std::vector<Row> rows(kLongints);
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < kLongints; ++i) rows[i] = Row{keys[i + 1], i, 1.5};
    state.ResumeTiming();
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.key < y.key; });
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(StableSortLongints)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// 32,767 rows x 15 arrays: 3 strings, 3 texts, 3 dates, 3 longints, 2 reals and an integer,
// sorted by a string, a date, a text (descending) and a longint.

constexpr int32_t kRows = 32767;
// A string slot is a length byte and up to 31 characters. The longest string made below has 7.
constexpr int16_t kWidth = 32;
using Slot = std::array<uint8_t, kWidth>;

// One full set of the fifteen columns, with the blocks its texts lie in. An object frees the
// blocks it allocated, so a Mixed must not be copied whole, or both copies would free the same
// ones. The benchmarks assign column by column and leave `blocks` alone; `source` is declared
// first and so outlives `work`.
struct Mixed {
  std::vector<BlockHandle> blocks;
  std::array<std::vector<Slot>, 3> strings;
  std::array<std::vector<TextValue>, 3> texts;
  std::array<std::vector<DateValue>, 3> dates;
  std::array<std::vector<int32_t>, 3> longints;
  std::array<std::vector<double>, 2> reals;
  std::vector<int16_t> integers;

  // The seed is fixed, so each Mixed holds the same values. All columns draw from one generator,
  // so changing the order of the loops or the number of draws changes the data of everything after
  // it.
  Mixed() {
    std::mt19937 rng(3);
    // Yields one of `distinct` words, with a capital when the number divides by 3: 9 gives "Item
    // 9", 10 gives "item 10". With 60 words over 32,767 rows some 546 rows share each string, so
    // the later keys really get compared.
    auto word = [&](int distinct) {
      const uint32_t w = rng() % static_cast<uint32_t>(distinct);
      std::string s = "item " + std::to_string(w);
      if (w % 3 == 0) s[0] = 'I';
      return s;
    };
    for (auto& v : strings) {
      v.resize(kRows + 1);
      for (Slot& slot : v) {
        const std::string s = word(60);
        // Clears the bytes behind the text, so equal strings have equal slots throughout.
        slot.fill(0);
        slot[0] = static_cast<uint8_t>(s.size());
        std::memcpy(slot.data() + 1, s.data(), s.size());
      }
    }
    for (auto& v : texts) {
      v.resize(kRows + 1);
      for (TextValue& t : v) {
        const std::string s = word(2000) + " of a longer text";
        BlockHandle h = AllocRelocatableBlock(static_cast<int32_t>(s.size()));
        std::memcpy(BlockData(h), s.data(), s.size());
        // The lock keeps the block at its address while further ones are allocated; `blocks`
        // remembers it for the destructor.
        LockBlock(h);
        blocks.push_back(h);
        t = TextValue{static_cast<int16_t>(s.size()), h};
      }
    }
    for (auto& v : dates) {
      v.resize(kRows + 1);
      for (DateValue& d : v) {
        // About one date in twenty is all zeros; the others fall on 168 different days (28 days, 3
        // months, 2 years). Braces evaluate left to right, so the draws come in a fixed order.
        d = rng() % 20 == 0 ? DateValue{0, 0, 0}
                            : DateValue{static_cast<int16_t>(1 + rng() % 28), static_cast<int16_t>(1 + rng() % 3),
                                        static_cast<int16_t>(2020 + rng() % 2)};
      }
    }
    for (auto& v : longints) {
      v.resize(kRows + 1);
      for (int32_t& x : v) x = static_cast<int32_t>(rng());
    }
    for (auto& v : reals) {
      v.resize(kRows + 1);
      for (double& x : v) x = static_cast<double>(rng()) / 7.0;
    }
    integers.resize(kRows + 1);
    for (int16_t& x : integers) x = static_cast<int16_t>(rng());
  }
  ~Mixed() {
    for (BlockHandle h : blocks) FreeRelocatableBlock(h);
  }
};

// The order of the four keys, as the rules give it: -1 before, 1 after, 0 equal keys.
int CompareString(const uint8_t* a, const uint8_t* b) {
  const int c = CompareStringsForOrder(a, b);
  // 2 stands for a pair that the order test ties but the equality test tells apart. It is neither
  // before nor after.
  return c != 0 ? c : (PascalEqual(a, b) ? 0 : 2);
}
int CompareDate(const DateValue& a, const DateValue& b) {
  return DateIsGreater(a, b) ? 1 : (DateIsGreater(b, a) ? -1 : (DatesEqual(a, b) ? 0 : 2));
}
int CompareText(const TextValue& a, const TextValue& b) {
  // A text without a handle is compared as a null pointer with length 0, whatever its length field
  // says.
  const void* ac = a.handle ? BlockData(a.handle) : nullptr;
  const void* bc = b.handle ? BlockData(b.handle) : nullptr;
  const int c = CompareTextForOrder(ac, bc, ac ? a.length : 0, bc ? b.length : 0);
  return c != 0 ? c : (TextsEqual(a, b) ? 0 : 2);
}
// Whether row 1 sorts before row 2. The first key that does not answer 0 decides, and later keys
// are not looked at. For the text key an answer of 1 means before, which turns its order round. An
// answer of 2 gives false in both directions.
bool MixedBefore(const Slot& s1, const Slot& s2, const DateValue& d1, const DateValue& d2, const TextValue& t1,
                 const TextValue& t2, int32_t l1, int32_t l2) {
  int c = CompareString(s1.data(), s2.data());
  if (c != 0) return c == -1;
  c = CompareDate(d1, d2);
  if (c != 0) return c == -1;
  c = CompareText(t1, t2);
  if (c != 0) return c == 1;  // descending
  return l1 < l2;
}

void EngineMixed(benchmark::State& state) {
  const Mixed source;
  Mixed work;
  Mixed* m = &work;
  for (auto _ : state) {
    state.PauseTiming();
    work.strings = source.strings;
    work.texts = source.texts;
    work.dates = source.dates;
    work.longints = source.longints;
    work.reals = source.reals;
    work.integers = source.integers;
    // The first four entries are the keys, in the order MixedBefore tests them, and the 2 on the
    // text matches its descending test. The addresses are taken after the columns have been
    // restored. String entries also pass the slot width.
    std::vector<SortKeyEntry> e = {
        {m->strings[0].data(), kListString, 1, kWidth}, {m->dates[0].data(), kListDate, 1, 0},
        {m->texts[0].data(), kListText, 2, 0},          {m->longints[0].data(), kListLongint, 1, 0},
        {m->strings[1].data(), kListString, 1, kWidth}, {m->strings[2].data(), kListString, 1, kWidth},
        {m->texts[1].data(), kListText, 1, 0},          {m->texts[2].data(), kListText, 1, 0},
        {m->dates[1].data(), kListDate, 1, 0},          {m->dates[2].data(), kListDate, 1, 0},
        {m->longints[1].data(), kListLongint, 1, 0},    {m->longints[2].data(), kListLongint, 1, 0},
        {m->reals[0].data(), kListDouble, 1, 0},        {m->reals[1].data(), kListReal, 1, 0},
        {m->integers.data(), kListInteger, 1, 0}};
    Set s = Describe(e, 4, kRows);
    state.ResumeTiming();
    SortRange r{1, kRows};
    SortByKeyLevel(s.d, &r, -1);
    benchmark::DoNotOptimize(m->strings[0].data());
  }
}
BENCHMARK(EngineMixed)->Unit(benchmark::kMillisecond);

// Sorts row numbers first, then moves each of the fifteen arrays with its own gather pass. One
// scratch column per element type is enough because the passes follow one another.
void IndexSortMixed(benchmark::State& state) {
  const Mixed source;
  Mixed work;
  std::vector<int32_t> order(kRows);
  std::vector<Slot> ss(kRows + 1);
  std::vector<TextValue> st(kRows + 1);
  std::vector<DateValue> sd(kRows + 1);
  std::vector<int32_t> sl(kRows + 1);
  std::vector<double> sr(kRows + 1);
  std::vector<int16_t> si(kRows + 1);
  for (auto _ : state) {
    state.PauseTiming();
    work.strings = source.strings;
    work.texts = source.texts;
    work.dates = source.dates;
    work.longints = source.longints;
    work.reals = source.reals;
    work.integers = source.integers;
    state.ResumeTiming();
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
      return MixedBefore(work.strings[0][x], work.strings[0][y], work.dates[0][x], work.dates[0][y],
                         work.texts[0][x], work.texts[0][y], work.longints[0][x], work.longints[0][y]);
    });
    for (auto& v : work.strings) Gather(v, order, ss);
    for (auto& v : work.texts) Gather(v, order, st);
    for (auto& v : work.dates) Gather(v, order, sd);
    for (auto& v : work.longints) Gather(v, order, sl);
    for (auto& v : work.reals) Gather(v, order, sr);
    Gather(work.integers, order, si);
    benchmark::DoNotOptimize(work.strings[0].data());
  }
}
BENCHMARK(IndexSortMixed)->Unit(benchmark::kMillisecond);

// Packs all fifteen arrays into one struct per row, so each move during the sort carries the whole
// row. `source` is only read, and the rows are refilled from it before each pass with the clock
// stopped.
void StableSortMixed(benchmark::State& state) {
  const Mixed source;
  struct Row {
    std::array<Slot, 3> strings;
    std::array<TextValue, 3> texts;
    std::array<DateValue, 3> dates;
    std::array<int32_t, 3> longints;
    std::array<double, 2> reals;
    int16_t integer;
  };
  std::vector<Row> rows(kRows);
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < kRows; ++i) {
      Row& r = rows[static_cast<size_t>(i)];
      for (int k = 0; k < 3; ++k) {
        r.strings[k] = source.strings[k][i + 1];
        r.texts[k] = source.texts[k][i + 1];
        r.dates[k] = source.dates[k][i + 1];
        r.longints[k] = source.longints[k][i + 1];
      }
      r.reals = {source.reals[0][i + 1], source.reals[1][i + 1]};
      r.integer = source.integers[i + 1];
    }
    state.ResumeTiming();
    // Element 0 of each group holds the key, the same columns the other two mixed benchmarks sort
    // by.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) {
      return MixedBefore(x.strings[0], y.strings[0], x.dates[0], y.dates[0], x.texts[0], y.texts[0], x.longints[0],
                         y.longints[0]);
    });
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(StableSortMixed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
