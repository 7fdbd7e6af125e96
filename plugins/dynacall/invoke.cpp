// Calling a described procedure with host variables as its arguments, through libffi.
//
// On x86-64 there is one calling convention, so the descriptor's convention is kept but changes
// nothing. Type codes map to libffi types as follows:
//   2, 3, 4 (8-, 16-, 32-bit integers): a 64-bit slot (ffi_type_sint64) holding the 32-bit value
//            sign-extended (type 2: its low byte, zero-extended). The callee reads the low half
//            of the register for an int; a pointer parameter gets the whole slot, which carries
//            an address below 2 GB (GlobalLock's) intact.
//   5 (zero-terminated string): ffi_type_pointer, the real address of the bytes.
//   6 (double): ffi_type_double.
// Results: 2 ffi_type_uint8, 3 ffi_type_sint16 (sign-extended into longints and reals),
// 4 ffi_type_sint32, 5 ffi_type_pointer, 6 ffi_type_double, 1 ffi_type_void.
#include <ffi.h>

#include <cmath>
#include <cstring>

#include "dynacall.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/text.h"

namespace dynacall {

namespace {

constexpr int32_t kTextBuffer = 32001;
constexpr int32_t kMaxText = 32000;

// What was done to a string-type argument before the call, to finish or undo it after.
struct PreparedString {
  VariableRecord* variable = nullptr;
  int16_t originalLength = 0;
  bool newHandle = false;       // text: the handle was made for the call
  uint8_t* bytes = nullptr;     // text: the locked buffer
  uint8_t copy[257] = {0};      // string: its characters, zero-terminated
};

// The platform's error for a failed block operation; -108 when it left none.
LayerError MemoryError() {
  LayerError e = LastMemoryError();
  return e != kNoErr ? e : LayerError(kErrMemory);
}

// A real truncated toward zero into the 32-bit range (NaN gives 0).
int32_t TruncateToLongint(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

bool IsNumberKind(uint8_t type) {
  return type == kTypeReal || type == kTypeBoolean || type == kTypeLongint || type == kTypeTime;
}

double NumberAsDouble(const VariableRecord* v) {
  switch (v->type) {
    case kTypeReal: return v->value.real;
    case kTypeBoolean: return v->value.boolean ? 1.0 : 0.0;
    default: return double(v->value.longint);
  }
}

int32_t NumberAsLongint(const VariableRecord* v) {
  switch (v->type) {
    case kTypeReal: return TruncateToLongint(v->value.real);
    case kTypeBoolean: return v->value.boolean ? 1 : 0;
    default: return v->value.longint;
  }
}

int32_t StringCapacity(const VariableRecord* v) {
  int32_t max = v->value.string.maxLength;
  return (max < 1 || max > 255) ? 255 : max;
}

LayerError PrepareString(VariableRecord* v, PreparedString* p) {
  p->variable = v;
  if (v->type == kTypeString) {
    int32_t length = v->value.string.chars[0];
    std::memcpy(p->copy, v->value.string.chars + 1, size_t(length));
    ConvertTextToNativeCharset(p->copy, p->copy, length, 0);
    p->copy[length] = 0;
    return kNoErr;
  }
  TextValue& t = v->value.text;
  // The buffer holds 32,000 characters and the zero after them; a longer text would not fit.
  if (t.length > kMaxText) return -11;
  p->originalLength = t.length < 0 ? 0 : t.length;
  if (t.handle && IsValidBlock(t.handle)) {
    if (ResizeRelocatableBlock(t.handle, kTextBuffer) != kNoErr) {
      return MemoryError();
    }
  } else {
    BlockHandle h = AllocRelocatableBlock(kTextBuffer);
    if (!h) {
      return MemoryError();
    }
    t.handle = h;
    t.length = 0;
    p->originalLength = 0;
    p->newHandle = true;
  }
  LockBlock(t.handle);
  p->bytes = static_cast<uint8_t*>(BlockData(t.handle));
  int32_t length = p->originalLength;
  p->bytes[length] = 0;
  ConvertTextToNativeCharset(p->bytes, p->bytes, length, 0);
  return kNoErr;
}

// A text given back as it came: characters back in the host's set, the buffer at its length.
void UndoText(PreparedString* p) {
  TextValue& t = p->variable->value.text;
  ConvertTextToHostCharset(p->bytes, p->bytes, p->originalLength);
  UnlockBlock(t.handle);
  if (p->newHandle) {
    FreeRelocatableBlock(t.handle);
    t.handle = 0;
  } else {
    ResizeRelocatableBlock(t.handle, p->originalLength);
  }
  t.length = p->originalLength;
}

void UndoAll(PreparedString* prepared, int count) {
  for (int i = 0; i < count; ++i)
    if (prepared[i].variable && prepared[i].variable->type == kTypeText) UndoText(&prepared[i]);
}

// After the call: the argument takes what the callee left zero-terminated in its buffer.
int16_t FinishString(PreparedString* p) {
  VariableRecord* v = p->variable;
  if (v->type == kTypeString) {
    int32_t length = int32_t(strnlen(reinterpret_cast<char*>(p->copy), size_t(StringCapacity(v))));
    ConvertTextToHostCharset(p->copy, v->value.string.chars + 1, length);
    v->value.string.chars[0] = uint8_t(length);
    return 0;
  }
  int32_t length = int32_t(strnlen(reinterpret_cast<char*>(p->bytes), kTextBuffer));
  if (length > kMaxText) {
    UndoText(p);
    return -11;
  }
  TextValue& t = v->value.text;
  UnlockBlock(t.handle);
  if (ResizeRelocatableBlock(t.handle, length) != kNoErr) {
    t.length = 0;  // the buffer no longer holds the old text, and cannot hold the new
    return MemoryError();
  }
  uint8_t* bytes = static_cast<uint8_t*>(BlockData(t.handle));
  ConvertTextToHostCharset(bytes, bytes, length);
  t.length = int16_t(length);
  return 0;
}

int16_t StoreNumberResult(VariableRecord* v, int32_t value) {
  switch (v->type) {
    case kTypeReal: v->value.real = double(value); return 0;
    case kTypeBoolean: v->value.boolean = value != 0; return 0;
    case kTypeLongint:
    case kTypeTime: v->value.longint = value; return 0;
    default: return -7;
  }
}

int16_t StoreDoubleResult(VariableRecord* v, double value) {
  switch (v->type) {
    case kTypeReal: v->value.real = value; return 0;
    case kTypeBoolean: v->value.boolean = value != 0.0; return 0;
    case kTypeLongint:
    case kTypeTime: v->value.longint = TruncateToLongint(value); return 0;
    default: return -9;
  }
}

int16_t StoreStringResult(VariableRecord* v, const char* s) {
  if (!s) return -13;
  if (v->type == kTypeText) {
    size_t length = strnlen(s, kMaxText + 1);
    if (length > size_t(kMaxText)) return -11;
    TextValue& t = v->value.text;
    BlockHandle h = t.handle;
    if (h && IsValidBlock(h)) {
      if (ResizeRelocatableBlock(h, int32_t(length)) != kNoErr) {
        return MemoryError();
      }
    } else {
      h = AllocRelocatableBlock(int32_t(length));
      if (!h) {
        return MemoryError();
      }
      t.handle = h;
    }
    ConvertTextToHostCharset(s, BlockData(h), int32_t(length));
    t.length = int16_t(length);
    return 0;
  }
  if (v->type == kTypeString) {
    int32_t capacity = StringCapacity(v);
    size_t length = strnlen(s, size_t(capacity) + 1);
    if (length > size_t(capacity)) return -12;
    ConvertTextToHostCharset(s, v->value.string.chars + 1, int32_t(length));
    v->value.string.chars[0] = uint8_t(length);
    return 0;
  }
  return -3;
}

}  // namespace

int16_t InvokeProcedure(ProcedureDescriptor* d, void** params) {
  if (!d->procedure) return -1;
  int count = d->argumentCount;
  if (count < 0 || count > kMaxArguments) return -5;

  ffi_type* types[kMaxArguments];
  void* values[kMaxArguments];
  int64_t integers[kMaxArguments];
  double doubles[kMaxArguments];
  void* pointers[kMaxArguments];
  PreparedString prepared[kMaxArguments];

  for (int i = 0; i < count; ++i) {
    auto* v = static_cast<VariableRecord*>(params[i + 1]);
    int16_t status = 0;
    if (!v) {
      status = -14;
    } else {
      switch (d->argumentTypes[i]) {
        case kTypeInt8:
        case kTypeInt16:
        case kTypeInt32: {
          if (!IsNumberKind(v->type)) {
            status = -2;
            break;
          }
          int32_t n = NumberAsLongint(v);
          integers[i] = d->argumentTypes[i] == kTypeInt8 ? int64_t(uint8_t(n)) : int64_t(n);
          types[i] = &ffi_type_sint64;
          values[i] = &integers[i];
          break;
        }
        case kTypeCString: {
          if (v->type != kTypeText && v->type != kTypeString) {
            status = -3;
            break;
          }
          // The same variable twice shares one buffer, prepared and finished once.
          int same = -1;
          for (int j = 0; j < i && same < 0; ++j)
            if (prepared[j].variable == v) same = j;
          if (same >= 0) {
            pointers[i] = pointers[same];
            types[i] = &ffi_type_pointer;
            values[i] = &pointers[i];
            break;
          }
          LayerError e = PrepareString(v, &prepared[i]);
          if (e != kNoErr) {
            prepared[i].variable = nullptr;
            status = e;
            break;
          }
          pointers[i] = v->type == kTypeString ? static_cast<void*>(prepared[i].copy)
                                               : static_cast<void*>(prepared[i].bytes);
          types[i] = &ffi_type_pointer;
          values[i] = &pointers[i];
          break;
        }
        case kTypeDouble:
          if (!IsNumberKind(v->type)) {
            status = -4;
            break;
          }
          doubles[i] = NumberAsDouble(v);
          types[i] = &ffi_type_double;
          values[i] = &doubles[i];
          break;
        default: status = -5; break;
      }
    }
    if (status != 0) {
      // Arguments already prepared go back as they came.
      UndoAll(prepared, i);
      return status;
    }
  }

  union {
    ffi_arg integer;
    double real;
    void* pointer;
  } returned;
  returned.integer = 0;
  int16_t resultType = d->resultType;
  ffi_type* resultFfi = nullptr;
  switch (resultType) {
    case kTypeVoid: resultFfi = &ffi_type_void; break;
    case kTypeInt8: resultFfi = &ffi_type_uint8; break;
    case kTypeInt16: resultFfi = &ffi_type_sint16; break;
    case kTypeInt32: resultFfi = &ffi_type_sint32; break;
    case kTypeCString: resultFfi = &ffi_type_pointer; break;
    case kTypeDouble: resultFfi = &ffi_type_double; break;
    default: break;  // no call is made
  }
  if (resultFfi) {
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(count), resultFfi, types) != FFI_OK) {
      UndoAll(prepared, count);
      return -5;
    }
    ffi_call(&cif, d->procedure, &returned, values);
  }

  int16_t status = 0;
  for (int i = 0; i < count; ++i) {
    if (!prepared[i].variable) continue;
    int16_t s = FinishString(&prepared[i]);
    if (s != 0 && status == 0) status = s;
  }
  if (status != 0) return status;

  auto* result = static_cast<VariableRecord*>(params[count + 1]);
  if (!result) return 0;
  switch (resultType) {
    case kTypeInt8: return StoreNumberResult(result, int32_t(uint8_t(returned.integer)));
    case kTypeInt16: return StoreNumberResult(result, int32_t(int16_t(returned.integer)));
    case kTypeInt32: return StoreNumberResult(result, int32_t(returned.integer));
    case kTypeCString: return StoreStringResult(result, static_cast<const char*>(returned.pointer));
    case kTypeDouble: return StoreDoubleResult(result, returned.real);
    default: return -10;
  }
}

}  // namespace dynacall
