// A small host for the library's tests: a service entry that answers the services the library
// calls, from variables, tables and answers a test sets up, and records what it was asked.
#pragma once

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "host/ostra.h"
#include "well/host_entry.h"

namespace fake {

// The first byte holds the length and the characters follow it, so the bytes 3, 'a', 'b', 'c' give
// "abc". Passing the length also keeps zero bytes inside the text.
inline std::string Str(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The constructor puts the object in the static slot and gives the library Entry, which forwards
// each request to that object. Keep one Host alive at a time: a second takes over the slot, and
// the first to go clears it for both.
struct Host {
  struct Call {
    int service;
    // Copied before the request is served, so it shows what the library asked and not the answer.
    // Pointers and handles in it still refer to the caller's memory.
    ServiceBlock block;
    std::string text;  // for service 18: the characters of the text placed, read during the call
  };

  std::map<std::string, VariableRecord> variables;
  std::vector<std::vector<int16_t>> tables;  // field types by table (from 1) and field (from 1)
  std::vector<Call> calls;
  int32_t selection = 0;
  int16_t realSize = 8;
  int16_t formatError = 0;        // answer of service 47
  int16_t failService = 0;        // this service answers failError
  int16_t failError = 0;
  uint32_t environmentFlags = 0;  // service 56, +272
  void* globals = nullptr;        // service 159, +266
  int16_t interfaceCode = 0;      // service 164, +272

  // A static local gives the tests one slot without a separate definition, and the reference
  // returned lets the constructor and destructor assign to it.
  static Host*& current() {
    static Host* h = nullptr;
    return h;
  }
  Host() {
    current() = this;
    well::WellStart(&Entry);
  }
  // The map owns the data blocks of its array variables, so they are freed here. The library loses
  // its entry before the slot is cleared, because Entry would otherwise call through a null
  // pointer.
  ~Host() {
    for (auto& [name, v] : variables)
      if (v.type >= kTypeArray2D && v.type <= kTypeBooleanArray) FreeRelocatableBlock(v.value.array.data);
    well::WellStart(nullptr);
    current() = nullptr;
  }

  int count(int service) const {
    int n = 0;
    for (const Call& c : calls) n += c.service == service;
    return n;
  }
  // Searches from the newest call back. The pointer goes into the vector, so it holds only until
  // another call is recorded.
  const Call* last(int service) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->service == service) return &*it;
    return nullptr;
  }

  static void Entry(int32_t service, ServiceBlock* b) { current()->serve(int16_t(service), b); }

  void serve(int16_t service, ServiceBlock* b) {
    Call call{service, *b, {}};
    // A service set to fail is still recorded, but nothing in the block changes except the error.
    if (service == failService) {
      b->error = failError;
      calls.push_back(call);
      return;
    }
    switch (service) {
      case kServiceGetVariable: {
        auto* out = static_cast<VariableRecord*>(b->pointer);
        auto it = variables.find(Str(b->name));
        // An unknown name is no error: the caller gets a zeroed record of undefined type.
        if (it == variables.end()) {
          std::memset(out, 0, sizeof *out);
          out->type = kTypeUndefined;
        } else {
          *out = it->second;
        }
        break;
      }
      case kServiceSetVariable: {
        auto* in = static_cast<VariableRecord*>(b->pointer);
        VariableRecord& v = variables[Str(b->name)];
        // The array being replaced is freed unless the same block is stored again; freeing it then
        // would leave the new record with a dead handle.
        if (v.type >= kTypeArray2D && v.type <= kTypeBooleanArray && v.value.array.data != in->value.array.data)
          FreeRelocatableBlock(v.value.array.data);
        v = *in;
        break;
      }
      case kServiceFormatValue:
        b->error = formatError;
        if (!formatError) formatValue(b);
        break;
      case kServiceEvaluate: {
        // The pointer field carries a block handle here, not an address, so it goes back through
        // an integer.
        BlockHandle code = BlockHandle(reinterpret_cast<uintptr_t>(b->pointer));
        std::string text(static_cast<const char*>(BlockData(code)), size_t(GetRelocatableBlockSize(code)));
        call.text = text;
        auto* result = static_cast<VariableRecord*>(b->result);
        size_t used = 0;
        try {
          double v = std::stod(text, &used);
          // Text that is only partly a number is refused: "12abc" parses as 12 with 3 characters
          // left over, and the throw leads to the same error as no number at all.
          if (used != text.size()) throw 1;
          result->value.real = v;
        } catch (...) {
          b->error = 1;  // not a line of host code the fake understands
        }
        break;
      }
      case kServiceGetHostProperty:
        if (uint32_t(b->longint) == FourCC("real"))
          b->integer = realSize;
        else
          b->error = kHostUnknownKey;
        break;
      case kServiceGetHostEnvironment:
        b->value1 = int32_t(environmentFlags);
        break;
      case kServiceGetGlobalsTable:
        b->pointer = globals;
        break;
      case kServiceGetInterfaceCode:
        b->value1 = interfaceCode;
        break;
      case kServiceCountTables:
        b->value1 = int32_t(tables.size());
        break;
      case kServiceCountFields:
      case kServiceGetFieldProperties:
      case kServiceSetFieldValue:
        // The table is checked before it is used as an index, and the field only after the field
        // count has been answered, since that request names no field. With one table of two
        // fields, field 3 gives kHostNoSuchField.
        if (b->table < 1 || size_t(b->table) > tables.size()) {
          b->error = kHostNoSuchTable;
        } else if (service == kServiceCountFields) {
          b->value1 = int32_t(tables[b->table - 1].size());
        } else if (b->field < 1 || size_t(b->field) > tables[b->table - 1].size()) {
          b->error = kHostNoSuchField;
        } else if (service == kServiceGetFieldProperties) {
          b->value1 = tables[b->table - 1][b->field - 1];
        } else if (b->textHandle) {
          // The text is copied now because the recorded block holds just the handle, which may be
          // dead when a test looks.
          call.text.assign(static_cast<const char*>(BlockData(b->textHandle)), size_t(b->textLength));
        }
        break;
      case kServiceCountSelectedRecords:
        b->value1 = selection;
        break;
      case kServiceGetNativeWindow:
        // Answers only when the pointer comes in as null. The value is made up and must not be
        // followed.
        if (b->pointer == nullptr)
          b->pointer = reinterpret_cast<void*>(uintptr_t(0x1234));
        else
          b->error = 1;
        break;
      default:
        break;
    }
    // Recorded last, so that text gathered while serving is part of the entry.
    calls.push_back(call);
  }

  // Formats as a host would, simply: the format string (when given) in brackets after the value.
  void formatValue(ServiceBlock* b) {
    char text[120];
    switch (b->value1) {
      case kTypeInteger: std::snprintf(text, sizeof text, "%d", b->integer); break;
      case kTypeLongint: std::snprintf(text, sizeof text, "%d", b->longint); break;
      case kTypeReal: std::snprintf(text, sizeof text, "%.2f", b->real); break;
      case kTypeDate:
        std::snprintf(text, sizeof text, "%d.%d.%d#%d", b->date.day, b->date.month, b->date.year, b->value2);
        break;
      case kTypeTime:
        // With 3661 seconds and a value2 of 1 this gives "1:01:01#1".
        std::snprintf(text, sizeof text, "%d:%02d:%02d#%d", b->longint / 3600, b->longint / 60 % 60,
                      b->longint % 60, b->value2);
        break;
      default: b->error = 1; return;
    }
    std::string s = text;
    // The field brings the format in and takes the result out, so the format must be read before
    // the lines below overwrite it. The integer 5 with format "##" becomes "5[##]".
    if (b->text81[0]) s += "[" + Str(b->text81) + "]";
    if (s.size() > 81) s.resize(81);
    b->text81[0] = uint8_t(s.size());
    std::memcpy(b->text81 + 1, s.data(), s.size());
  }
};

}  // namespace fake
