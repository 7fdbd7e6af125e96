#include "sort_engine.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// Generator: the runtime library's linear congruential generator, started once per plug-in.

static uint32_t gSortGenerator = 1;

uint32_t SortGeneratorState() { return gSortGenerator; }
void SetSortGeneratorState(uint32_t state) { gSortGenerator = state; }

static int32_t NextRandom() {
  gSortGenerator = gSortGenerator * 214013u + 2531011u;
  return static_cast<int32_t>((gSortGenerator >> 16) & 0x7FFF);
}

// A random row of lo..hi. Ranges wider than the generator's 15 bits take two values, so that
// pivots of long arrays are not drawn from their first 32,768 rows only.
static int32_t RandomRow(int32_t lo, int32_t hi) {
  const uint32_t n = static_cast<uint32_t>(hi - lo) + 1;
  uint32_t r = static_cast<uint32_t>(NextRandom());
  if (n > 32768) r = (r << 15) | static_cast<uint32_t>(NextRandom());
  return lo + static_cast<int32_t>(r % n);
}

// ---------------------------------------------------------------------------------------------
// Range stack

void PushSortRange(SortRangeStack* stack, int32_t lo, int32_t hi) {
  if (stack->top + 1 >= kSortRangeStackSlots) return;  // cannot happen: larger halves are pushed
  stack->top = static_cast<int16_t>(stack->top + 1);
  stack->ranges[stack->top] = SortRange{lo, hi};
}

void PopSortRange(SortRangeStack* stack, SortRange* out) {
  if (stack->top < 0) return;
  *out = stack->ranges[stack->top];
  stack->top = static_cast<int16_t>(stack->top - 1);
}

bool SortRangeStackEmpty(const SortRangeStack* stack) { return stack->top == -1; }

// ---------------------------------------------------------------------------------------------
// Element moves

static uint8_t* ElementAddress(const SortKeyEntry& e, int32_t row) {
  uint8_t* base = static_cast<uint8_t*>(e.data);
  switch (e.type) {
    case kListReal:
    case kListDouble:
      return base + static_cast<int64_t>(row) * 8;
    case kListInteger:
      return base + static_cast<int64_t>(row) * 2;
    case kListLongint:
    case kListPicture:
      return base + static_cast<int64_t>(row) * 4;
    case kListDate:
    case kListText:
      return base + static_cast<int64_t>(row) * 6;
    case kListString:
      return base + static_cast<int64_t>(row) * e.width;
    default:
      return base;
  }
}

static int32_t FixedElementSize(int32_t type) {
  switch (type) {
    case kListReal:
    case kListDouble:
      return 8;
    case kListInteger:
      return 2;
    case kListLongint:
    case kListPicture:
      return 4;
    case kListDate:
    case kListText:
      return 6;
    default:
      return 0;
  }
}

// A string slot never takes more than its width, whatever its length byte claims.
static void CopyStringSlot(uint8_t* dst, const uint8_t* src, int16_t width) {
  if (width < 1) return;
  if (src[0] <= width - 1) {
    CopyPascal(dst, src);
  } else {
    std::memmove(dst + 1, src + 1, static_cast<size_t>(width - 1));
    dst[0] = static_cast<uint8_t>(width - 1);
  }
}

static void MoveOneElement(const SortKeyEntry& e, int32_t destination, int32_t source) {
  if (e.type == kListBoolean) {
    CopyBooleanBit(e.data, destination, e.data, source);
  } else if (e.type == kListString) {
    CopyStringSlot(ElementAddress(e, destination), ElementAddress(e, source), e.width);
  } else if (int32_t size = FixedElementSize(e.type); size > 0) {
    std::memmove(ElementAddress(e, destination), ElementAddress(e, source), static_cast<size_t>(size));
  }
}

void MoveSortElement(SortDescriptor* d, int32_t destination, int32_t source) {
  SortKeyEntry* entries = SortEntries(d);
  for (int16_t i = d->currentLevel < 0 ? 0 : d->currentLevel; i < d->arrayCount; ++i) {
    MoveOneElement(entries[i], destination, source);
  }
}

void SaveScratchElements(SortDescriptor* d, uint8_t* saveArea) {
  SortKeyEntry* entries = SortEntries(d);
  for (int16_t i = 0; i < d->arrayCount; ++i) {
    uint8_t* slot = saveArea + static_cast<int32_t>(i) * kSortScratchSlotSize;
    const SortKeyEntry& e = entries[i];
    if (e.type == kListBoolean) {
      CopyBooleanBit(slot, 0, e.data, 0);
    } else if (e.type == kListString) {
      CopyStringSlot(slot, static_cast<const uint8_t*>(e.data), e.width);
    } else if (int32_t size = FixedElementSize(e.type); size > 0) {
      std::memcpy(slot, e.data, static_cast<size_t>(size));
    }
  }
}

void RestoreScratchElements(SortDescriptor* d, const uint8_t* saveArea) {
  SortKeyEntry* entries = SortEntries(d);
  for (int16_t i = 0; i < d->arrayCount; ++i) {
    const uint8_t* slot = saveArea + static_cast<int32_t>(i) * kSortScratchSlotSize;
    const SortKeyEntry& e = entries[i];
    if (e.type == kListBoolean) {
      CopyBooleanBit(e.data, 0, slot, 0);
    } else if (e.type == kListString) {
      CopyStringSlot(static_cast<uint8_t*>(e.data), slot, e.width);
    } else if (int32_t size = FixedElementSize(e.type); size > 0) {
      std::memcpy(e.data, slot, static_cast<size_t>(size));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Key types: how a value is reached, held as a pivot, ordered and found equal.

namespace {

template <class T>
T LoadScalar(const SortKeyEntry* key, int32_t row) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(key->data) + static_cast<int64_t>(row) * sizeof(T), sizeof(T));
  return v;
}

template <class T>
struct ScalarKey {
  using View = T;
  using Cell = T;
  static View At(const SortKeyEntry* key, int32_t row) { return LoadScalar<T>(key, row); }
  static View Keep(Cell& cell, View v) { cell = v; return cell; }
  static bool After(View a, View b) { return a > b; }
  static bool Equal(View a, View b) { return a == b; }
};

struct RealKey : ScalarKey<double> {
  static bool Equal(double a, double b) { return !(a < b) && !(a > b); }  // unordered counts as equal
};

struct DateKey {
  using View = DateValue;
  using Cell = DateValue;
  static View At(const SortKeyEntry* key, int32_t row) { return LoadScalar<DateValue>(key, row); }
  static View Keep(Cell& cell, View v) { cell = v; return cell; }
  static bool After(const View& a, const View& b) { return DateIsGreater(a, b); }
  static bool Equal(const View& a, const View& b) { return DatesEqual(a, b); }
};

struct TextKey {
  using View = TextValue;
  using Cell = TextValue;
  static View At(const SortKeyEntry* key, int32_t row) { return LoadScalar<TextValue>(key, row); }
  static View Keep(Cell& cell, View v) { cell = v; return cell; }
  static bool After(const View& a, const View& b) { return TextIsGreater(a, b); }
  static bool Equal(const View& a, const View& b) { return TextsEqual(a, b); }
};

struct StringKey {
  using View = const uint8_t*;
  struct Cell {
    uint8_t bytes[256];
  };
  static View At(const SortKeyEntry* key, int32_t row) {
    return static_cast<const uint8_t*>(key->data) + static_cast<int64_t>(row) * key->width;
  }
  static View Keep(Cell& cell, View v) {
    CopyPascal(cell.bytes, v);
    return cell.bytes;
  }
  static bool After(View a, View b) { return PascalIsGreater(a, b); }
  static bool Equal(View a, View b) { return PascalEqual(a, b); }
};

template <class K, bool Descending>
bool SortsAfter(const typename K::View& a, const typename K::View& b) {
  return Descending ? K::After(b, a) : K::After(a, b);
}

// Median of three random rows, in ascending terms for both directions; left at row lo.
template <class K>
void ChoosePivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  const int32_t a = RandomRow(lo, hi);
  const int32_t b = RandomRow(lo, hi);
  const int32_t c = RandomRow(lo, hi);
  typename K::Cell ca, cb;
  const typename K::View va = K::Keep(ca, K::At(key, a));
  const typename K::View vb = K::Keep(cb, K::At(key, b));
  const typename K::View vc = K::At(key, c);
  int32_t pivot;
  if (K::After(va, vb)) {  // v[b] before v[a]
    pivot = K::After(vb, vc) ? b : (K::After(va, vc) ? c : a);
  } else {
    pivot = K::After(vc, vb) ? b : (K::After(vc, va) ? c : a);
  }
  if (pivot == lo) return;
  MoveSortElement(d, 0, lo);
  MoveSortElement(d, lo, pivot);
  MoveSortElement(d, pivot, 0);
}

template <class K, bool Descending>
int32_t Partition(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  ChoosePivot<K>(d, key, lo, hi);
  typename K::Cell cell;
  const typename K::View pivot = K::Keep(cell, K::At(key, lo));
  MoveSortElement(d, 0, lo);
  int32_t m = lo;
  bool done = false;
  int32_t i = lo;
  int32_t j = hi;
  do {
    if (j > i) {
      m = i;
    } else {
      done = true;
    }
    while (!SortsAfter<K, Descending>(pivot, K::At(key, j)) && j > lo) --j;
    if (j > i || !done) {
      if (j > i) {
        MoveSortElement(d, i, j);
        m = j;
      } else {
        done = true;
      }
      while (!SortsAfter<K, Descending>(K::At(key, i), pivot) && i < hi) ++i;
      if (j > i) MoveSortElement(d, j, i);
    }
  } while (!done);
  MoveSortElement(d, m, 0);
  // The scans crossed over rows equal to the pivot: split in their middle to stay balanced.
  if (i - j > 1) return static_cast<int32_t>((static_cast<int64_t>(i) + j) / 2);
  return m;
}

template <bool Descending>
void PartitionBoolean(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  const bool back = !Descending;  // ascending: true at the back
  int32_t i = lo;
  int32_t j = hi;
  while (i < j) {
    while (TestBooleanBit(key->data, j) == back && j > i) --j;
    while (TestBooleanBit(key->data, i) != back && i < j) ++i;
    if (i < j) {
      MoveSortElement(d, 0, i);
      MoveSortElement(d, i, j);
      MoveSortElement(d, j, 0);
    }
  }
}

template <class K>
bool FindEqualRun(const SortKeyEntry* key, int32_t lo, int32_t hi, SortRange* run) {
  int32_t count = 1;
  bool found = false;
  int32_t k = lo;
  while (k < hi) {
    if (K::Equal(K::At(key, k + 1), K::At(key, k))) {
      ++count;
      found = true;
    } else if (found) {
      break;
    }
    ++k;
  }
  run->lo = k - count + 1;
  run->hi = k;
  return found;
}

struct BooleanKey {
  using View = bool;
  static View At(const SortKeyEntry* key, int32_t row) { return TestBooleanBit(key->data, row); }
  static bool Equal(View a, View b) { return a == b; }
};

SortKeyEntry KeyOf(const void* data, int32_t type, int16_t width = 0) {
  return SortKeyEntry{const_cast<void*>(data), type, 1, width};
}

}  // namespace

#define LIST_PARTITION(Name, Key)                                                                 \
  int32_t Partition##Name##Ascending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo,      \
                                     int32_t hi) {                                                \
    return Partition<Key, false>(d, key, lo, hi);                                                 \
  }                                                                                               \
  int32_t Partition##Name##Descending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo,     \
                                      int32_t hi) {                                               \
    return Partition<Key, true>(d, key, lo, hi);                                                  \
  }                                                                                               \
  void Choose##Name##Pivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {  \
    ChoosePivot<Key>(d, key, lo, hi);                                                             \
  }

LIST_PARTITION(Integer, ScalarKey<int16_t>)
LIST_PARTITION(Longint, ScalarKey<int32_t>)
LIST_PARTITION(Real, RealKey)
LIST_PARTITION(Double, RealKey)
LIST_PARTITION(Date, DateKey)
LIST_PARTITION(String, StringKey)
LIST_PARTITION(Text, TextKey)
#undef LIST_PARTITION

void PartitionBooleanAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  PartitionBoolean<false>(d, key, lo, hi);
}
void PartitionBooleanDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  PartitionBoolean<true>(d, key, lo, hi);
}

bool FindEqualIntegerRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListInteger);
  return FindEqualRun<ScalarKey<int16_t>>(&key, lo, hi, run);
}
bool FindEqualLongintRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListLongint);
  return FindEqualRun<ScalarKey<int32_t>>(&key, lo, hi, run);
}
bool FindEqualRealRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListReal);
  return FindEqualRun<RealKey>(&key, lo, hi, run);
}
bool FindEqualDoubleRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListDouble);
  return FindEqualRun<RealKey>(&key, lo, hi, run);
}
bool FindEqualBooleanRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListBoolean);
  return FindEqualRun<BooleanKey>(&key, lo, hi, run);
}
bool FindEqualDateRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListDate);
  return FindEqualRun<DateKey>(&key, lo, hi, run);
}
bool FindEqualStringRun(const void* data, int16_t width, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListString, width);
  return FindEqualRun<StringKey>(&key, lo, hi, run);
}
bool FindEqualTextRun(const void* data, int32_t lo, int32_t hi, SortRange* run) {
  const SortKeyEntry key = KeyOf(data, kListText);
  return FindEqualRun<TextKey>(&key, lo, hi, run);
}

// ---------------------------------------------------------------------------------------------
// Driver and levels

template <bool Descending>
static void SortRange_(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  using PartitionFn = int32_t (*)(SortDescriptor*, const SortKeyEntry*, int32_t, int32_t);
  PartitionFn partition = nullptr;
  switch (key->type) {
    case kListInteger: partition = Descending ? PartitionIntegerDescending : PartitionIntegerAscending; break;
    case kListLongint: partition = Descending ? PartitionLongintDescending : PartitionLongintAscending; break;
    case kListReal: partition = Descending ? PartitionRealDescending : PartitionRealAscending; break;
    case kListDouble: partition = Descending ? PartitionDoubleDescending : PartitionDoubleAscending; break;
    case kListDate: partition = Descending ? PartitionDateDescending : PartitionDateAscending; break;
    case kListString: partition = Descending ? PartitionStringDescending : PartitionStringAscending; break;
    case kListText: partition = Descending ? PartitionTextDescending : PartitionTextAscending; break;
    case kListBoolean:
      if (hi > lo) PartitionBoolean<Descending>(d, key, lo, hi);
      return;
    default:
      return;  // no order for pictures or unknown types: the rows stay as they are
  }
  SortRangeStack stack;
  stack.top = -1;
  PushSortRange(&stack, lo, hi);
  while (!SortRangeStackEmpty(&stack)) {
    SortRange r{0, -1};
    PopSortRange(&stack, &r);
    while (r.hi > r.lo) {
      const int32_t m = partition(d, key, r.lo, r.hi);
      if (r.hi - m < m - r.lo) {
        PushSortRange(&stack, r.lo, m - 1);
        r.lo = m + 1;
      } else {
        PushSortRange(&stack, m + 1, r.hi);
        r.hi = m - 1;
      }
    }
  }
}

void SortRangeAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  SortRange_<false>(d, key, lo, hi);
}
void SortRangeDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  SortRange_<true>(d, key, lo, hi);
}

static bool FindEqualKeyRun(const SortKeyEntry* key, int32_t lo, int32_t hi, SortRange* run) {
  switch (key->type) {
    case kListInteger: return FindEqualIntegerRun(key->data, lo, hi, run);
    case kListLongint: return FindEqualLongintRun(key->data, lo, hi, run);
    case kListReal: return FindEqualRealRun(key->data, lo, hi, run);
    case kListDouble: return FindEqualDoubleRun(key->data, lo, hi, run);
    case kListBoolean: return FindEqualBooleanRun(key->data, lo, hi, run);
    case kListDate: return FindEqualDateRun(key->data, lo, hi, run);
    case kListString: return FindEqualStringRun(key->data, key->width, lo, hi, run);
    case kListText: return FindEqualTextRun(key->data, lo, hi, run);
    default:
      run->lo = hi;
      run->hi = hi;
      return false;
  }
}

void SortByKeyLevel(SortDescriptor* d, SortRange* range, int16_t previousLevel) {
  const int16_t level = static_cast<int16_t>(previousLevel + 1);
  if (level >= d->keyLevelCount || level >= d->arrayCount || level >= kMaxSortKeyLevels) return;
  d->currentLevel = level;
  const SortKeyEntry* key = &SortEntries(d)[level];
  if (key->direction == 1) {
    SortRangeAscending(d, key, range->lo, range->hi);
  } else {
    SortRangeDescending(d, key, range->lo, range->hi);
  }
  if (level + 1 >= d->keyLevelCount) return;
  do {
    SortRange run{0, 0};
    if (FindEqualKeyRun(key, range->lo, range->hi, &run)) {
      SortRange sub = run;
      SortByKeyLevel(d, &sub, level);
    }
    range->lo = run.hi + 1;
  } while (range->hi > range->lo);
}
