// Global memory blocks and raw memory at addresses host code gives. The addresses are the
// user's to choose (that is what these commands are for); only a null one is refused, and then
// nothing is read or written.
#include <cstring>

#include "dynacall.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace dynacall {

namespace {

int32_t Longint(void** params, int i) { return params[i] ? *static_cast<int32_t*>(params[i]) : 0; }

// Addresses travel as 32-bit longints: global blocks are mapped below 2 GB so theirs fit.
uint8_t* AddressOf(int32_t value) {
  return reinterpret_cast<uint8_t*>(uintptr_t(uint32_t(value)));
}

void PokeText(uint8_t* address, const TextValue* text) {
  if (!text || !text->handle || !IsValidBlock(text->handle)) return;
  int32_t length = text->length;
  if (length < 0) return;
  if (length > GetRelocatableBlockSize(text->handle)) length = GetRelocatableBlockSize(text->handle);
  std::memcpy(address, BlockData(text->handle), size_t(length));
  ConvertTextToNativeCharset(address, address, length, 0);
  address[length] = 0;
}

void PeekText(const uint8_t* address, TextValue* text) {
  if (!text) return;
  size_t length = strnlen(reinterpret_cast<const char*>(address), 32001);
  if (length < 1 || length > 32000) return;
  if (text->handle && IsValidBlock(text->handle)) {
    if (ResizeRelocatableBlock(text->handle, int32_t(length)) != kNoErr) return;
  } else {
    BlockHandle h = AllocRelocatableBlock(int32_t(length));
    if (!h) return;
    text->handle = h;
  }
  uint8_t* bytes = static_cast<uint8_t*>(BlockData(text->handle));
  std::memcpy(bytes, address, length);
  ConvertTextToHostCharset(bytes, bytes, int32_t(length));
  text->length = int16_t(length);
}

}  // namespace

void MemoryCommand(int32_t selector, void** params, ResultCell* result) {
  int32_t p1 = Longint(params, 0);
  switch (selector) {
    case 1: result->value = int32_t(GlobalAlloc(UINT(p1), DWORD(Longint(params, 1)))); return;
    case 2: result->value = int32_t(GlobalFree(HGLOBAL(p1))); return;
    case 3:
      result->value = int32_t(uint32_t(reinterpret_cast<uintptr_t>(GlobalLock(HGLOBAL(p1)))));
      return;
    case 4: result->value = GlobalUnlock(HGLOBAL(p1)); return;
    case 5: result->value = int32_t(GlobalSize(HGLOBAL(p1))); return;
    case 6:
      result->value = int32_t(
          GlobalReAlloc(HGLOBAL(p1), DWORD(Longint(params, 1)), UINT(Longint(params, 2))));
      return;
    default: break;
  }

  uint8_t* address = AddressOf(p1);
  if (!address) {
    if (selector >= 12 && selector <= 14) result->value = 0;
    return;
  }
  switch (selector) {
    case 7: *address = uint8_t(Longint(params, 1)); return;
    case 8: {
      uint16_t v = uint16_t(Longint(params, 1));
      std::memcpy(address, &v, 2);
      return;
    }
    case 9: {
      int32_t v = Longint(params, 1);
      std::memcpy(address, &v, 4);
      return;
    }
    case 10: {
      double v = params[1] ? *static_cast<double*>(params[1]) : 0.0;
      std::memcpy(address, &v, 8);
      return;
    }
    case 11: PokeText(address, static_cast<const TextValue*>(params[1])); return;
    case 12: result->value = *address; return;
    case 13: {
      int16_t v;
      std::memcpy(&v, address, 2);
      result->value = v;
      return;
    }
    case 14: std::memcpy(&result->value, address, 4); return;
    case 15:
      if (result->address) std::memcpy(result->address, address, 8);
      return;
    case 16: PeekText(address, static_cast<TextValue*>(result->address)); return;
    default: return;
  }
}

}  // namespace dynacall
