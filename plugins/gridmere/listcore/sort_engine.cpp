#include "sort_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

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

// NaN sorts after every number ascending and is equal to nothing, itself included: it never
// joins a run, and as an ordinary member of the order it never stops a partition's scans.
struct RealKey : ScalarKey<double> {
  static bool After(double a, double b) {
    if (a != a) return b == b;
    return b == b && a > b;
  }
  static bool Equal(double a, double b) { return a == b; }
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
// In-place driver and levels: every partition step moves the elements of every following array.
// The sort falls back on it when the working memory of the ordering pass below is not there.

template <bool Descending>
static void InPlaceSortRange(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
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

static void InPlaceSortByKeyLevel(SortDescriptor* d, SortRange* range, int16_t previousLevel) {
  const int16_t level = static_cast<int16_t>(previousLevel + 1);
  if (level < 0 || level >= d->keyLevelCount || level >= d->arrayCount || level >= kMaxSortKeyLevels) return;
  d->currentLevel = level;
  const SortKeyEntry* key = &SortEntries(d)[level];
  if (key->direction == 1) {
    InPlaceSortRange<false>(d, key, range->lo, range->hi);
  } else {
    InPlaceSortRange<true>(d, key, range->lo, range->hi);
  }
  if (level + 1 >= d->keyLevelCount) return;
  do {
    SortRange run{0, 0};
    if (FindEqualKeyRun(key, range->lo, range->hi, &run)) {
      SortRange sub = run;
      InPlaceSortByKeyLevel(d, &sub, level);
    }
    range->lo = run.hi + 1;
  } while (range->hi > range->lo);
}

// ---------------------------------------------------------------------------------------------
// Ordering pass: the rows of the range are ordered as a list of (code, row) records by every key
// level at once, then each following array is gathered into its new order in one pass. No array
// moves before the order is complete, and each array is touched once instead of at every
// partition step. The order is the one the levels describe: a level orders the rows by its
// type's rule; rows whose keys are exactly equal are ordered by the next level; rows whose keys
// order as equal without being exactly equal (a NaN, or texts that differ only where the order
// does not look) are left to any order by the deeper levels.

namespace {

struct TextRef {
  const uint8_t* chars;  // null: no block, an empty text
  int32_t length;        // 0 when there is no block
};

struct LevelPlan {
  int32_t type;
  bool descending;
  const uint8_t* data;
  int16_t width;
  const TextRef* texts;  // Text keys: the characters of rows lo.., looked up once per sort
  int32_t lo;
};

bool IsCodedType(int32_t type) {
  switch (type) {
    case kListInteger:
    case kListLongint:
    case kListReal:
    case kListDouble:
    case kListDate:
    case kListBoolean:
      return true;
    default:
      return false;
  }
}

// Keys whose code takes 32 bits at most.
bool IsNarrowCodedType(int32_t type) {
  return type == kListInteger || type == kListLongint || type == kListBoolean;
}

bool IsOrderedType(int32_t type) { return IsCodedType(type) || type == kListString || type == kListText; }

constexpr uint64_t kNaNCode = ~uint64_t{0};

// Unsigned order of the codes is the ascending order of the values; equal codes are equal keys.
uint64_t RealCode(double v) {
  if (v != v) return kNaNCode;          // after every number, +infinity included
  if (v == 0) return uint64_t{1} << 63;  // -0 and +0 are one value
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

uint64_t DateCode(const DateValue& v) {
  if (v.day == 0 && v.month == 0 && v.year == 0) return 0;  // the empty date before every other
  const uint64_t y = static_cast<uint16_t>(v.year ^ 0x8000);
  const uint64_t m = static_cast<uint16_t>(v.month ^ 0x8000);
  const uint64_t dd = static_cast<uint16_t>(v.day ^ 0x8000);
  return ((y << 32) | (m << 16) | dd) + 1;
}

uint64_t AscendingCode(int32_t type, const uint8_t* data, int32_t row) {
  switch (type) {
    case kListInteger: {
      int16_t v;
      std::memcpy(&v, data + static_cast<int64_t>(row) * 2, 2);
      return static_cast<uint16_t>(v) ^ 0x8000u;
    }
    case kListLongint: {
      int32_t v;
      std::memcpy(&v, data + static_cast<int64_t>(row) * 4, 4);
      return static_cast<uint32_t>(v) ^ 0x80000000u;
    }
    case kListReal:
    case kListDouble: {
      double v;
      std::memcpy(&v, data + static_cast<int64_t>(row) * 8, 8);
      return RealCode(v);
    }
    case kListDate: {
      DateValue v;
      std::memcpy(&v, data + static_cast<int64_t>(row) * 6, 6);
      return DateCode(v);
    }
    case kListBoolean:
      return TestBooleanBit(data, row) ? 1 : 0;
    default:
      return 0;
  }
}

inline uint64_t CodeOf(const LevelPlan& p, int32_t row) {
  const uint64_t c = AscendingCode(p.type, p.data, row);
  return p.descending ? ~c : c;
}

inline bool IsNaNCode(const LevelPlan& p, uint64_t code) {
  return (p.type == kListReal || p.type == kListDouble) && code == (p.descending ? 0 : kNaNCode);
}

inline int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Keys that order as equal but are not equal still need a fixed place for the sort to be
// consistent: by length, then by bytes.
int ByteTie(const uint8_t* a, int32_t aLength, const uint8_t* b, int32_t bLength) {
  if (aLength != bLength) return aLength < bLength ? -1 : 1;
  if (aLength <= 0 || a == nullptr || b == nullptr) return 2;
  const int c = Sign(std::memcmp(a, b, static_cast<size_t>(aLength)));
  return c == 0 ? 2 : c;
}

// TextIsGreater in three ways, with the block looked up beforehand.
int TextOrder(const TextRef& a, const TextRef& b) {
  if (a.chars != nullptr && b.chars != nullptr) return CompareTextForOrder(a.chars, b.chars, a.length, b.length);
  if (a.chars == nullptr && b.chars == nullptr) return 0;
  if (a.chars == nullptr) return b.length > 0 ? -1 : 0;
  return a.length > 0 ? 1 : 0;
}

// TextsEqual over looked-up texts: no block counts as length 0.
bool TextSame(const TextRef& a, const TextRef& b) {
  if (a.length != b.length) return false;
  return a.length <= 0 || std::memcmp(a.chars, b.chars, static_cast<size_t>(a.length)) == 0;
}

// -1 or 1: this level orders the two rows; 0: the keys are equal, the next level decides; 2: the
// keys order as equal without being equal, no deeper level decides.
int CompareAtLevel(const LevelPlan& p, int32_t a, int32_t b) {
  switch (p.type) {
    case kListString: {
      const uint8_t* pa = p.data + static_cast<int64_t>(a) * p.width;
      const uint8_t* pb = p.data + static_cast<int64_t>(b) * p.width;
      const int c = CompareStringsForOrder(pa, pb);
      if (c != 0) return p.descending ? -c : c;
      if (PascalEqual(pa, pb)) return 0;
      return ByteTie(pa + 1, pa[0], pb + 1, pb[0]);
    }
    case kListText: {
      const TextRef& ta = p.texts[a - p.lo];
      const TextRef& tb = p.texts[b - p.lo];
      const int c = TextOrder(ta, tb);
      if (c != 0) return p.descending ? -c : c;
      if (TextSame(ta, tb)) return 0;
      return ByteTie(ta.chars, ta.length, tb.chars, tb.length);
    }
    default: {
      if (!IsCodedType(p.type)) return 2;
      const uint64_t ca = CodeOf(p, a);
      const uint64_t cb = CodeOf(p, b);
      if (ca != cb) return ca < cb ? -1 : 1;
      return IsNaNCode(p, ca) ? 2 : 0;
    }
  }
}

struct RowRecord {
  uint64_t code;  // the first level's code when it has one
  int32_t row;
};

struct RowOrder {
  const LevelPlan* plans;
  int count;
  bool firstCoded;
  bool operator()(const RowRecord& a, const RowRecord& b) const {
    if (a.code != b.code) return a.code < b.code;
    int level = 0;
    if (firstCoded) {
      if (IsNaNCode(plans[0], a.code)) return false;
      level = 1;
    }
    for (; level < count; ++level) {
      const int c = CompareAtLevel(plans[level], a.row, b.row);
      if (c != 0) return c < 0;
    }
    return false;
  }
};

int32_t MovedElementSize(const SortKeyEntry& e) {
  if (e.type == kListString) return e.width > 0 ? e.width : 0;
  if (e.type == kListBoolean) return 1;
  return FixedElementSize(e.type);
}

template <size_t Size>
void GatherFixed(uint8_t* base, const RowRecord* order, int64_t n, int32_t lo, uint8_t* buffer) {
  for (int64_t k = 0; k < n; ++k) {
    std::memcpy(buffer + k * static_cast<int64_t>(Size), base + static_cast<int64_t>(order[k].row) * Size, Size);
  }
  std::memcpy(base + static_cast<int64_t>(lo) * Size, buffer, static_cast<size_t>(n) * Size);
}

void GatherArray(const SortKeyEntry& e, const RowRecord* order, int64_t n, int32_t lo, uint8_t* buffer) {
  uint8_t* base = static_cast<uint8_t*>(e.data);
  switch (e.type) {
    case kListBoolean:
      for (int64_t k = 0; k < n; ++k) buffer[k] = TestBooleanBit(base, order[k].row) ? 1 : 0;
      for (int64_t k = 0; k < n; ++k) {
        const int64_t row = lo + k;
        const uint8_t mask = static_cast<uint8_t>(1u << (row % 8));
        if (buffer[k] != 0) {
          base[row / 8] = static_cast<uint8_t>(base[row / 8] | mask);
        } else {
          base[row / 8] = static_cast<uint8_t>(base[row / 8] & ~mask);
        }
      }
      return;
    case kListString: {
      const int64_t w = e.width;
      if (w < 1) return;
      for (int64_t k = 0; k < n; ++k) {
        uint8_t* slot = buffer + k * w;
        std::memcpy(slot, base + order[k].row * w, static_cast<size_t>(w));
        if (slot[0] > w - 1) slot[0] = static_cast<uint8_t>(w - 1);  // never more than the slot
      }
      std::memcpy(base + lo * w, buffer, static_cast<size_t>(n * w));
      return;
    }
    default:
      switch (FixedElementSize(e.type)) {
        case 2: GatherFixed<2>(base, order, n, lo, buffer); return;
        case 4: GatherFixed<4>(base, order, n, lo, buffer); return;
        case 6: GatherFixed<6>(base, order, n, lo, buffer); return;
        case 8: GatherFixed<8>(base, order, n, lo, buffer); return;
        default: return;  // a type without elements to move stays as it is
      }
  }
}

// Orders rows lo..hi by `count` levels and moves every array from entry `firstMoved` on. False,
// with nothing moved, when the working memory cannot be had.
bool OrderRows(SortDescriptor* d, LevelPlan* plans, int count, int16_t firstMoved, int32_t lo, int32_t hi) {
  if (hi <= lo || count < 1) return true;
  if (!IsOrderedType(plans[0].type)) return true;  // no order for pictures: the rows stay
  const int64_t n = static_cast<int64_t>(hi) - lo + 1;

  SortKeyEntry* entries = SortEntries(d);
  int64_t widest = 0;
  for (int16_t i = firstMoved; i < d->arrayCount; ++i) widest = std::max<int64_t>(widest, MovedElementSize(entries[i]));
  int textLevels = 0;
  for (int k = 0; k < count; ++k) textLevels += plans[k].type == kListText ? 1 : 0;

  auto* records = static_cast<RowRecord*>(std::malloc(static_cast<size_t>(n) * sizeof(RowRecord)));
  auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n * std::max<int64_t>(widest, 1))));
  TextRef* texts = nullptr;
  if (textLevels > 0) texts = static_cast<TextRef*>(std::malloc(static_cast<size_t>(n * textLevels) * sizeof(TextRef)));
  if (records == nullptr || buffer == nullptr || (textLevels > 0 && texts == nullptr)) {
    std::free(records);
    std::free(buffer);
    std::free(texts);
    return false;
  }

  TextRef* nextTexts = texts;
  for (int k = 0; k < count; ++k) {
    LevelPlan& p = plans[k];
    p.lo = lo;
    if (p.type != kListText) continue;
    p.texts = nextTexts;
    for (int64_t r = 0; r < n; ++r) {
      TextValue v;
      std::memcpy(&v, p.data + (lo + r) * 6, 6);
      const void* chars = v.handle == 0 ? nullptr : BlockData(v.handle);
      nextTexts[r] = TextRef{static_cast<const uint8_t*>(chars), chars == nullptr ? 0 : v.length};
    }
    nextTexts += n;
  }

  const bool firstCoded = IsCodedType(plans[0].type);
  if (count == 1 && IsNarrowCodedType(plans[0].type)) {
    // One key of at most 32 bits: code and row fit one word, sorted as plain numbers in the first
    // half of the records, then spread out from the back so no word is overwritten unread.
    auto* words = reinterpret_cast<uint64_t*>(records);
    for (int64_t r = 0; r < n; ++r) {
      const int32_t row = static_cast<int32_t>(lo + r);
      words[r] = (CodeOf(plans[0], row) << 32) | static_cast<uint32_t>(row);
    }
    std::sort(words, words + n);
    for (int64_t r = n - 1; r >= 0; --r) {
      const uint64_t w = words[r];
      records[r] = RowRecord{w >> 32, static_cast<int32_t>(w & 0xFFFFFFFFu)};
    }
  } else {
    for (int64_t r = 0; r < n; ++r) {
      const int32_t row = static_cast<int32_t>(lo + r);
      records[r] = RowRecord{firstCoded ? CodeOf(plans[0], row) : 0, row};
    }
    if (firstCoded && count == 1) {
      std::sort(records, records + n, [](const RowRecord& a, const RowRecord& b) { return a.code < b.code; });
    } else {
      std::sort(records, records + n, RowOrder{plans, count, firstCoded});
    }
  }

  // Two entries over one array move it once.
  for (int16_t i = firstMoved; i < d->arrayCount; ++i) {
    if (entries[i].data == nullptr) continue;
    bool seen = false;
    for (int16_t j = firstMoved; j < i && !seen; ++j) seen = entries[j].data == entries[i].data;
    if (!seen) GatherArray(entries[i], records, n, lo, buffer);
  }
  std::free(records);
  std::free(buffer);
  std::free(texts);
  return true;
}

LevelPlan PlanOf(const SortKeyEntry& key, bool descending) {
  return LevelPlan{key.type, descending, static_cast<const uint8_t*>(key.data), key.width, nullptr, 0};
}

template <bool Descending>
void SortOneLevel(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  if (hi <= lo) return;
  LevelPlan plan = PlanOf(*key, Descending);
  const int16_t firstMoved = d->currentLevel < 0 ? 0 : d->currentLevel;
  if (!OrderRows(d, &plan, 1, firstMoved, lo, hi)) InPlaceSortRange<Descending>(d, key, lo, hi);
}

}  // namespace

void SortRangeAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  SortOneLevel<false>(d, key, lo, hi);
}
void SortRangeDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi) {
  SortOneLevel<true>(d, key, lo, hi);
}

void SortByKeyLevel(SortDescriptor* d, SortRange* range, int16_t previousLevel) {
  const int16_t level = static_cast<int16_t>(previousLevel + 1);
  if (level < 0 || level >= d->keyLevelCount || level >= d->arrayCount || level >= kMaxSortKeyLevels) return;
  d->currentLevel = level;
  const int16_t end = std::min<int16_t>(std::min(d->keyLevelCount, d->arrayCount), kMaxSortKeyLevels);
  LevelPlan plans[kMaxSortKeyLevels];
  const SortKeyEntry* entries = SortEntries(d);
  int count = 0;
  for (int16_t k = level; k < end; ++k) plans[count++] = PlanOf(entries[k], entries[k].direction != 1);
  if (!OrderRows(d, plans, count, level, range->lo, range->hi)) {
    InPlaceSortByKeyLevel(d, range, previousLevel);
    return;
  }
  if (count > 1 && range->hi > range->lo) range->lo = range->hi;  // consumed, as the run pass leaves it
}
