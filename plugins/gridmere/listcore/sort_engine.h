// The sort engine: reorders the rows of a set of parallel arrays by up to 15 keys. Row j of the
// set is element j of every array; element 0 of each is the engine's swap and pivot cell, so rows
// run from 1. The engine calls no host service and cannot fail: it orders the rows in working
// memory of its own and moves each array once, and sorts in place, array by array at every
// partition step, when that memory cannot be had.
#pragma once

#include <cstdint>

#include "list_support.h"

constexpr int16_t kMaxSortKeyLevels = 15;
constexpr int32_t kSortScratchSlotSize = 256;
constexpr int kSortRangeStackSlots = 128;

struct SortKeyEntry {
  void* data;         // element 0 of the array's locked element data
  int32_t type;       // ListElementType
  int32_t direction;  // 1 ascending, 2 descending; read for key entries only
  int16_t width;      // slot size of a String array
};

// Header of a descriptor block; `arrayCount` SortKeyEntry records follow it (SortEntries).
// Key entries come first (level 0 = first key), then every array that only follows the rows.
struct alignas(8) SortDescriptor {
  int16_t arrayCount;
  int16_t keyLevelCount;
  int16_t currentLevel;  // element moves touch entries from this one on
  int32_t rowCount;      // rows 1..rowCount are sorted
};

inline SortKeyEntry* SortEntries(SortDescriptor* d) { return reinterpret_cast<SortKeyEntry*>(d + 1); }
inline constexpr int32_t SortDescriptorSize(int16_t arrayCount) {
  return static_cast<int32_t>(sizeof(SortDescriptor) + sizeof(SortKeyEntry) * arrayCount);
}

struct SortRange {
  int32_t lo;
  int32_t hi;
};

struct SortRangeStack {
  int16_t top;  // -1 empty
  SortRange ranges[kSortRangeStackSlots];
};

void PushSortRange(SortRangeStack* stack, int32_t lo, int32_t hi);
void PopSortRange(SortRangeStack* stack, SortRange* out);
bool SortRangeStackEmpty(const SortRangeStack* stack);

// Sorts rows range.lo..range.hi by the key of level previousLevel + 1, then every run of equal
// keys by the deeper levels. Callers pass 1..rowCount and -1. range.lo is consumed.
void SortByKeyLevel(SortDescriptor* d, SortRange* range, int16_t previousLevel);
void SortRangeAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void SortRangeDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);

int32_t PartitionIntegerAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionIntegerDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionLongintAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionLongintDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionRealAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionRealDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionDoubleAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionDoubleDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionDateAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionDateDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionStringAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionStringDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionTextAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
int32_t PartitionTextDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void PartitionBooleanAscending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void PartitionBooleanDescending(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);

void ChooseIntegerPivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseLongintPivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseRealPivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseDoublePivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseDatePivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseStringPivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);
void ChooseTextPivot(SortDescriptor* d, const SortKeyEntry* key, int32_t lo, int32_t hi);

bool FindEqualIntegerRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualLongintRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualRealRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualDoubleRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualBooleanRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualDateRun(const void* data, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualStringRun(const void* data, int16_t width, int32_t lo, int32_t hi, SortRange* run);
bool FindEqualTextRun(const void* data, int32_t lo, int32_t hi, SortRange* run);

void MoveSortElement(SortDescriptor* d, int32_t destination, int32_t source);
// The save area holds kSortScratchSlotSize bytes per entry of the descriptor.
void SaveScratchElements(SortDescriptor* d, uint8_t* saveArea);
void RestoreScratchElements(SortDescriptor* d, const uint8_t* saveArea);

// The engine's pseudo-random generator, exposed so tests can start from a known state.
uint32_t SortGeneratorState();
void SetSortGeneratorState(uint32_t state);
