// The host services plug-ins call through OstraHostService. Each service is one function over
// the service block; the table at the end maps numbers to them.
//
// Errors in the block's error word: 0 success; -1 an unknown service or property key; -50 a
// request the host cannot carry out (no record address, a value the variable cannot take, an
// unknown value kind or format); 1 host code that failed (services 30 and 31; the statement
// that called the plug-in then fails with that error too).
#include <algorithm>
#include <cstring>
#include <map>

#include "host/mantlet/events.h"
#include "host/mantlet/memory.h"
#include "runtime/ostra/format.h"
#include "runtime/ostra/host.h"
#include "runtime/ostra/record_services.h"
#include "runtime/ostra/values.h"

namespace ostra {

// The services of host_services.cpp (named here so that the static library keeps them).
void RegisterHostServices(std::map<int16_t, HostService>& table);

namespace {

constexpr int16_t kServiceGetInterprocessVariable = 125;
constexpr int16_t kServiceGoToSelectedRecord = 5;
constexpr int16_t kServiceIsRecordLocked = 40;
constexpr int16_t kServiceLoadSelectionIntoArrays = 166;
constexpr int16_t kServiceConvertDoubleReal = 154;
constexpr int16_t kHostBadRequest = -50;
constexpr int16_t kHostCodeFailed = 1;

std::string nameOf(const ServiceBlock* b) {
  return std::string(reinterpret_cast<const char*>(b->name + 1), b->name[0]);
}

// Callers hand in 12-byte records, so no more is ever written: a string variable's record
// carries its first 7 characters, its length byte saying so.
constexpr size_t kCallerRecordSize = 12;

void copyRecord(const VariableRecord& from, VariableRecord* to) {
  size_t n = std::min(RecordSize(from), kCallerRecordSize);
  memcpy(to, &from, n);
  if (from.type == kTypeString && RecordSize(from) > kCallerRecordSize)
    reinterpret_cast<uint8_t*>(to)[4] = uint8_t(kCallerRecordSize - 5);
}

void getVariableNamed(ServiceBlock* b, Variable* v) {
  auto* out = static_cast<VariableRecord*>(b->pointer);
  if (!out) {
    b->error = kHostBadRequest;
    return;
  }
  if (!v) {
    out->type = kTypeUndefined;
    out->spare = 0;
  } else {
    copyRecord(v->rec, out);
  }
  b->error = kHostNoError;
}

// 19: a copy of the variable's record (at most 12 bytes); its text, picture or array data
// stays the host's.
void GetVariable(ServiceBlock* b) {
  getVariableNamed(b, Host::Current()->FindVariable(nameOf(b)));
}

// 125: the same for an interprocess variable named without its mark.
void GetInterprocessVariable(ServiceBlock* b) {
  getVariableNamed(b, Host::Current()->FindInterprocess(nameOf(b)));
}

// 20: the variable takes the record's value. An array's data block becomes the host's; a
// text or picture is copied (the plug-in keeps its own block).
void SetVariable(ServiceBlock* b) {
  Host& h = *Host::Current();
  const auto* in = static_cast<const VariableRecord*>(b->pointer);
  std::string name = nameOf(b);
  if (!in || name.empty()) {
    b->error = kHostBadRequest;
    return;
  }
  Variable& v = h.MakeVariable(name);
  if (IsArrayType(in->type)) {
    if (v.declared && !IsArrayType(v.rec.type)) {
      b->error = kHostBadRequest;
      return;
    }
    const HostArray* a = reinterpret_cast<const HostArray*>(in);
    if (IsArrayType(v.rec.type) && v.rec.value.array.data != a->data) {
      // What the new data still holds of the old (elements moved over) is not freed.
      std::vector<BlockHandle> keep{BlockHandle(a->data)};
      CollectElementHandles(a->type, a->count, a->data, keep);
      FreeArrayData(v.rec.type, v.rec.value.array.count, v.rec.value.array.data, &keep);
    } else if (!IsArrayType(v.rec.type)) {
      v.Clear();
    }
    v.rec.type = a->type;
    v.rec.spare = 0;
    v.rec.value.array.count = a->count;
    v.rec.value.array.data = a->data;
    v.rec.value.array.current = a->current;
    b->error = kHostNoError;
    return;
  }
  if (in->type == kTypeUndefined || in->type == kTypeArray2D) {
    b->error = kHostBadRequest;
    return;
  }
  if (v.rec.type == kTypeUndefined || (!v.declared && v.rec.type != in->type)) {
    InitScalar(v, in->type);
    if (in->type == kTypeString && in->value.string.maxLength > 0 &&
        in->value.string.maxLength <= 255)
      v.rec.value.string.maxLength = in->value.string.maxLength;
  }
  std::string e = StoreValue(v, ValueOfRecord(*in));
  b->error = e.empty() ? int16_t(kHostNoError) : kHostBadRequest;
}

// 23: the number of the calling plug-in's resource map.
void GetResourceMapId(ServiceBlock* b) {
  Plugin* p = Host::Current()->CallingPlugin();
  b->value1 = p ? p->mapNumber : 0;
  b->error = p ? kHostNoError : kHostUnknownKey;
}

std::string codeOf(const ServiceBlock* b) {
  BlockHandle h = BlockHandle(reinterpret_cast<uintptr_t>(b->pointer));
  return TextOfBlock(h, GetRelocatableBlockSize(h));
}

void noteFailure(Host& h, ServiceBlock* b, const std::string& error) {
  b->error = kHostCodeFailed;
  if (h.CallingPlugin()) h.pendingError = error;
}

std::string origin(Host& h) {
  Plugin* p = h.CallingPlugin();
  return p ? "code run by " + p->name : "code run by the host";
}

// 30: runs the host code whose text is the block at +266 (the whole block, no terminator).
void RunHostCode(ServiceBlock* b) {
  Host& h = *Host::Current();
  std::string error;
  if (h.RunCode(codeOf(b), origin(h), error)) b->error = kHostNoError;
  else noteFailure(h, b, error);
}

// 31: evaluates the expression of the block at +266 into the record at `result`. A record
// preset to a type gets the value in that type; texts and pictures come in new blocks that
// belong to the caller.
void EvaluateHostCode(ServiceBlock* b) {
  Host& h = *Host::Current();
  auto* out = static_cast<VariableRecord*>(b->result);
  if (!out) {
    b->error = kHostBadRequest;
    return;
  }
  Value v;
  std::string error;
  if (!h.Evaluate(codeOf(b), origin(h), v, error)) {
    noteFailure(h, b, error);
    return;
  }
  uint8_t type = out->type;
  if (type == kTypeUndefined || IsArrayType(type) || type == 0) type = v.type;
  Value c;
  if (!ConvertValue(v, type, c).empty()) {
    b->error = kHostBadRequest;
    return;
  }
  switch (type) {
    case kTypeReal: out->value.real = c.real; break;
    case kTypeInteger: out->value.integer = int16_t(c.num); break;
    case kTypeLongint:
    case kTypeTime: out->value.longint = c.num; break;
    case kTypeBoolean: out->value.boolean = c.num ? 1 : 0; break;
    case kTypeDate: out->value.date = c.date; break;
    case kTypeText:
      if (c.text.size() > 32767) {
        b->error = kHostBadRequest;
        return;
      }
      out->value.text.length = int16_t(c.text.size());
      out->value.text.handle = NewTextBlock(c.text);
      break;
    case kTypeString:
      if (c.text.size() > 255) {
        b->error = kHostBadRequest;
        return;
      }
      out->value.string.maxLength = 255;
      out->value.string.chars[0] = uint8_t(c.text.size());
      memcpy(out->value.string.chars + 1, c.text.data(), c.text.size());
      break;
    case kTypePicture: {
      BlockHandle p = c.picture;
      if (p && DuplicateBlock(&p) != kNoErr) p = 0;
      out->value.picture = p;
      break;
    }
    default:
      b->error = kHostBadRequest;
      return;
  }
  out->type = type;
  b->error = kHostNoError;
}

// 47: a value in the host's formats, into the 81-character string at +310.
void FormatValue(ServiceBlock* b) {
  std::string fmt(reinterpret_cast<const char*>(b->text81 + 1), std::min<int>(b->text81[0], 81));
  std::string out;
  bool ok = true;
  switch (b->value1) {
    case kTypeReal: out = FormatNumber(b->real, fmt); break;
    case kTypeInteger: out = FormatNumber(b->integer, fmt); break;
    case kTypeLongint: out = FormatNumber(b->longint, fmt); break;
    case kTypeDate: ok = FormatDate(b->date, b->value2, out); break;
    case kTypeTime: ok = FormatTime(b->longint, b->value2, out); break;
    default: ok = false;
  }
  if (!ok) {
    b->text81[0] = 0;
    b->error = kHostBadRequest;
    return;
  }
  if (out.size() > 81) out.resize(81);
  b->text81[0] = uint8_t(out.size());
  memcpy(b->text81 + 1, out.data(), out.size());
  b->error = kHostNoError;
}

// 91
void CurrentProcessNumber(ServiceBlock* b) {
  b->value1 = Host::Current()->CurrentProcess();
  b->error = kHostNoError;
}

// 153: 'real' answers the byte size of host reals.
void GetHostProperty(ServiceBlock* b) {
  if (uint32_t(b->longint) == FourCC("real")) {
    b->integer = 8;
    b->error = kHostNoError;
  } else {
    b->error = kHostUnknownKey;
  }
}

// 154: an 8-byte real into the host's real form at +288, which is that same form here.
void ConvertDoubleReal(ServiceBlock* b) { b->error = kHostNoError; }

// 155: the host's real at +288 into an 8-byte real, which is that same form here.
void ConvertExtendedReal(ServiceBlock* b) { b->error = kHostNoError; }

// 159
void GetGlobalsTable(ServiceBlock* b) {
  b->pointer = &Host::Current()->globals;
  b->error = kHostNoError;
}

// 161: the native window number; 0 in asks for the main window. Windows other than the main
// one have no native number until the window layer registers them.
void GetNativeWindow(ServiceBlock* b) {
  Host& h = *Host::Current();
  b->pointer = b->pointer ? nullptr
                          : reinterpret_cast<void*>(uintptr_t(uint32_t(h.mainWindowNumber)));
  b->error = kHostNoError;
}

// 165: +266 an event record in the area-event layout, +272 the process it is for. The host's
// processes share one event queue, so the event joins it.
void PostEventToProcess(ServiceBlock* b) {
  const auto* e = static_cast<const AreaEvent*>(b->pointer);
  if (!e) {
    b->error = kErrParam;
    return;
  }
  InputEvent event{e->what, e->message, uint32_t(e->when), e->where, e->modifiers};
  b->error = PostInputEvent(&event) == kNoErr ? int16_t(kHostNoError) : int16_t(kErrParam);
}

std::map<int16_t, HostService>& table() {
  static std::map<int16_t, HostService> services = {
      {kServiceCreateRecord, CreateRecordService},
      {kServiceSaveRecord, SaveRecordService},
      {kServiceNextRecord, NextRecordService},
      {kServiceGoToSelectedRecord, GoToSelectedRecordService},
      {kServiceCountSelectedRecords, CountSelectedRecordsService},
      {kServiceFirstRecord, FirstRecordService},
      {kServiceCountTables, CountTablesService},
      {kServiceCountFields, CountFieldsService},
      {kServiceGetFieldProperties, GetFieldPropertiesService},
      {kServiceGetFieldValue, GetFieldValueService},
      {kServiceSetFieldValue, SetFieldValueService},
      {kServiceIsRecordLocked, IsRecordLockedService},
      {kServiceLoadSelectionIntoArrays, LoadSelectionIntoArraysService},
      {kServiceGetVariable, GetVariable},
      {kServiceSetVariable, SetVariable},
      {kServiceGetResourceMapId, GetResourceMapId},
      {kServiceExecuteCode, RunHostCode},
      {kServiceEvaluate, EvaluateHostCode},
      {kServiceFormatValue, FormatValue},
      {kServiceCurrentProcessNumber, CurrentProcessNumber},
      {kServiceGetInterprocessVariable, GetInterprocessVariable},
      {kServiceGetHostProperty, GetHostProperty},
      {kServiceConvertDoubleReal, ConvertDoubleReal},
      {kServiceConvertExtendedReal, ConvertExtendedReal},
      {kServiceGetGlobalsTable, GetGlobalsTable},
      {kServicePostEventToProcess, PostEventToProcess},
      {kServiceGetNativeWindow, GetNativeWindow},
  };
  static bool more = (RegisterHostServices(services), true);
  (void)more;
  return services;
}

}  // namespace

void Host::RegisterService(int16_t number, HostService service) { table()[number] = service; }

HostService Host::FindService(int16_t number) {
  auto it = table().find(number);
  return it == table().end() ? nullptr : it->second;
}

extern "C" void OstraHostService(int32_t service, ServiceBlock* block) {
  if (!block) return;
  HostService s = Host::Current() ? Host::FindService(int16_t(service & 0xFFFF)) : nullptr;
  if (!s) {
    block->error = kHostUnknownKey;
    return;
  }
  try {
    s(block);
  } catch (...) {
    // Nothing may unwind into the plug-in that called.
    block->error = kHostBadRequest;
  }
}

}  // namespace ostra
