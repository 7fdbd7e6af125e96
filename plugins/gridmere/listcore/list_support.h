// Small routines shared by the list area and the pick-list: Pascal strings, the bits of Boolean
// arrays, comparisons of dates and texts, and the typed copy of one array element.
#pragma once

#include <cstdint>

#include "host/ostra.h"

// Element types of host arrays as the list routines see them.
enum ListElementType : int32_t {
  kListReal = 14,
  kListDouble = 114,
  kListInteger = 15,
  kListLongint = 16,
  kListDate = 17,
  kListText = 18,
  kListPicture = 19,
  kListString = 21,
  kListBoolean = 22,
};

// Pascal strings.
void CopyPascal(uint8_t* dst, const uint8_t* src);
bool PascalIsGreater(const uint8_t* a, const uint8_t* b);
bool PascalEqual(const uint8_t* a, const uint8_t* b);
void ConcatPascal(uint8_t* a, const uint8_t* b);

// Boolean arrays keep element k in byte k / 8 under mask 1 << (k mod 8).
bool TestBooleanBit(const void* data, int32_t k);
void CopyBooleanBit(void* dst, int32_t i, const void* src, int32_t j);
bool BooleanBitsEqual(const void* a, int32_t i, const void* b, int32_t j);

// Dates: year, month, day; the empty date 0/0/0 comes before every other date.
bool DateIsGreater(const DateValue& a, const DateValue& b);
bool DatesEqual(const DateValue& a, const DateValue& b);
// Texts: ordered for people by the platform, equal only byte for byte; no handle is empty.
bool TextIsGreater(const TextValue& a, const TextValue& b);
bool TextsEqual(const TextValue& a, const TextValue& b);

// Values.
int16_t SortSpecColumn(int16_t entry);
bool IsTimeFormat(int32_t type, const uint8_t* format);
int32_t RoundReal(double x);
void CopyArrayElement(void* srcData, int32_t srcType, int16_t srcWidth, int32_t srcIndex,
                      void* dstData, int32_t dstType, int16_t dstWidth, int32_t dstIndex);
