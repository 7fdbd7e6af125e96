// The list sort engine against std::stable_sort of the same rows (key plus two follower arrays).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "sort_engine.h"

namespace {

struct Set {
  std::vector<uint64_t> block;
  SortDescriptor* d;
};

Set Describe(const std::vector<SortKeyEntry>& entries, int32_t rows) {
  Set s;
  s.block.resize((SortDescriptorSize(static_cast<int16_t>(entries.size())) + 7) / 8);
  s.d = reinterpret_cast<SortDescriptor*>(s.block.data());
  s.d->arrayCount = static_cast<int16_t>(entries.size());
  s.d->keyLevelCount = 1;
  s.d->currentLevel = 0;
  s.d->rowCount = rows;
  std::copy(entries.begin(), entries.end(), SortEntries(s.d));
  return s;
}

constexpr int32_t kLongints = 1000000;
constexpr int32_t kTexts = 100000;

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
    a = keys;
    std::iota(b.begin(), b.end(), 0);
    std::fill(c.begin(), c.end(), 1.5);
    Set s = Describe({{a.data(), kListLongint, 1, 0}, {b.data(), kListLongint, 1, 0}, {c.data(), kListDouble, 1, 0}},
                     kLongints);
    state.ResumeTiming();
    SortRange r{1, kLongints};
    SortByKeyLevel(s.d, &r, -1);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(EngineLongints)->Unit(benchmark::kMillisecond);

void StableSortLongints(benchmark::State& state) {
  const auto keys = RandomLongints();
  struct Row { int32_t key; int32_t b; double c; };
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

struct Texts {
  std::vector<BlockHandle> blocks;
  std::vector<TextValue> values;
  Texts() {
    std::mt19937 rng(2);
    values.resize(kTexts + 1);
    for (int32_t i = 0; i <= kTexts; ++i) {
      std::string s;
      const int len = 4 + static_cast<int>(rng() % 20);
      for (int k = 0; k < len; ++k) s.push_back(static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 26));
      BlockHandle h = AllocRelocatableBlock(len);
      std::memcpy(BlockData(h), s.data(), s.size());
      LockBlock(h);
      blocks.push_back(h);
      values[i] = TextValue{static_cast<int16_t>(len), h};
    }
  }
  ~Texts() {
    for (BlockHandle h : blocks) FreeRelocatableBlock(h);
  }
};

void EngineTexts(benchmark::State& state) {
  Texts t;
  std::vector<TextValue> a(kTexts + 1);
  std::vector<int32_t> b(kTexts + 1);
  std::vector<int16_t> c(kTexts + 1);
  for (auto _ : state) {
    state.PauseTiming();
    a = t.values;
    std::iota(b.begin(), b.end(), 0);
    std::fill(c.begin(), c.end(), int16_t{3});
    Set s = Describe({{a.data(), kListText, 1, 0}, {b.data(), kListLongint, 1, 0}, {c.data(), kListInteger, 1, 0}},
                     kTexts);
    state.ResumeTiming();
    SortRange r{1, kTexts};
    SortByKeyLevel(s.d, &r, -1);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(EngineTexts)->Unit(benchmark::kMillisecond);

void StableSortTexts(benchmark::State& state) {
  Texts t;
  struct Row { TextValue key; int32_t b; int16_t c; };
  std::vector<Row> rows(kTexts);
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t i = 0; i < kTexts; ++i) rows[i] = Row{t.values[i + 1], i, 3};
    state.ResumeTiming();
    std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return TextIsGreater(y.key, x.key); });
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(StableSortTexts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
