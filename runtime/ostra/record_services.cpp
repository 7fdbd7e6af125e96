// The host services on tables, records and fields, over the host's Tables.
//
// Every service reads its table at +0 (and field at +2) and answers in the error word: 0,
// 4001 no such table, 4003 no such field, -50 no current record, a value the field cannot
// take, or a database that cannot be opened. The flag bytes of the navigation services (+8,
// +9) are accepted and change nothing: records are never locked here.
//
// Field values travel by the field's type: alpha at +310 (a string of at most 81 characters),
// real +288, text +392 (length) and +394 (handle), date +298, Boolean and integer +308, longint
// and time +304, picture +394 (handle). A text or picture that GetFieldValue answers is a new
// block that belongs to the caller; SetFieldValue copies the caller's block, which stays the
// caller's.
#include "runtime/ostra/record_services.h"

#include <cstring>

#include "host/mantlet/memory.h"
#include "runtime/ostra/host.h"

namespace ostra {

namespace {

Tables* tablesOf(ServiceBlock* b) {
  Tables* t = Host::Current()->OpenTables();
  if (!t) b->error = kTableBadRequest;
  return t;
}

void setPascal(uint8_t* p, size_t capacity, const std::string& s) {
  size_t n = s.size() < capacity ? s.size() : capacity;
  p[0] = uint8_t(n);
  if (n) memcpy(p + 1, s.data(), n);
}

// A copy of the bytes of a block the caller hands in; false for a block that is not one.
bool bytesOfBlock(BlockHandle h, int32_t length, std::string& out) {
  out.clear();
  if (!h) return length == 0;
  if (!IsValidBlock(h) || length < 0 || length > GetRelocatableBlockSize(h)) return false;
  out = TextOfBlock(h, length);
  return true;
}

}  // namespace

void CreateRecordService(ServiceBlock* b) {
  if (Tables* t = tablesOf(b)) b->error = t->CreateRecord(b->table);
}

void SaveRecordService(ServiceBlock* b) {
  if (Tables* t = tablesOf(b)) b->error = t->SaveRecord(b->table);
}

void NextRecordService(ServiceBlock* b) {
  if (Tables* t = tablesOf(b)) b->error = t->NextRecord(b->table);
}

void GoToSelectedRecordService(ServiceBlock* b) {
  if (Tables* t = tablesOf(b)) b->error = t->GoToSelected(b->table, b->record);
}

void CountSelectedRecordsService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  int32_t n = 0;
  b->error = t->CountSelected(b->table, n);
  b->value1 = n;
}

void FirstRecordService(ServiceBlock* b) {
  if (Tables* t = tablesOf(b)) b->error = t->FirstRecord(b->table);
}

void CountTablesService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  b->value1 = t->CountTables();
  b->error = kHostNoError;
}

void CountFieldsService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  int16_t n = 0;
  b->error = t->CountFields(b->table, n);
  b->value1 = n;
}

// 12: +272 the field type, +276 the alpha length (0 for other types), +280 and +284 the
// attribute byte and word (0: no field here is indexed, unique or mandatory), +10 its name.
void GetFieldPropertiesService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  const FieldDef* f = nullptr;
  b->error = t->Field(b->table, b->field, &f);
  if (!f) return;
  b->value1 = f->type;
  b->value2 = f->type == kFieldAlpha ? f->length : 0;
  b->value3 = 0;
  b->value4 = 0;
  setPascal(b->name, 255, f->name);
}

void GetFieldValueService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  const FieldDef* f = nullptr;
  if ((b->error = t->Field(b->table, b->field, &f)) != kHostNoError) return;
  Value v;
  if ((b->error = t->GetField(b->table, b->field, v)) != kHostNoError) return;
  switch (f->type) {
    case kFieldAlpha: setPascal(b->text81, 81, v.text); break;
    case kFieldReal: b->real = v.real; break;
    case kFieldText: {
      BlockHandle h = NewTextBlock(v.text);
      if (!h) {
        b->error = kTableBadRequest;
        return;
      }
      b->textLength = int16_t(v.text.size());
      b->textHandle = h;
      break;
    }
    case kFieldPicture: {
      BlockHandle h = v.picture;
      if (h && DuplicateBlock(&h) != kNoErr) {
        b->error = kTableBadRequest;
        return;
      }
      b->textHandle = h;
      break;
    }
    case kFieldDate: b->date = v.date; break;
    case kFieldBoolean:
    case kFieldInteger: b->integer = int16_t(v.num); break;
    default: b->longint = v.num; break;  // longint, time
  }
  b->error = kHostNoError;
}

void SetFieldValueService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  const FieldDef* f = nullptr;
  if ((b->error = t->Field(b->table, b->field, &f)) != kHostNoError) return;
  Value v;
  switch (f->type) {
    case kFieldAlpha: {
      int n = b->text81[0] > 81 ? 81 : b->text81[0];
      v = Value::Text(std::string(reinterpret_cast<const char*>(b->text81 + 1), size_t(n)));
      break;
    }
    case kFieldText: {
      std::string bytes;
      if (!bytesOfBlock(b->textHandle, b->textLength, bytes)) {
        b->error = kTableBadRequest;
        return;
      }
      v = Value::Text(bytes);
      break;
    }
    case kFieldPicture:
      v.type = kTypePicture;
      if (b->textHandle && !IsValidBlock(b->textHandle)) {
        b->error = kTableBadRequest;
        return;
      }
      v.picture = b->textHandle;  // SetField keeps a copy of its own
      break;
    case kFieldReal: v = Value::Real(b->real); break;
    case kFieldDate: v = Value::Date(b->date); break;
    case kFieldBoolean: v = Value::Boolean(b->integer != 0); break;
    case kFieldInteger: v = Value::Longint(b->integer); break;
    case kFieldTime: v = Value::Time(b->longint); break;
    default: v = Value::Longint(b->longint); break;
  }
  if (f->type == kFieldDate && !(v.date.day == 0 && v.date.month == 0 && v.date.year == 0) &&
      !IsValidDate(v.date)) {
    b->error = kTableBadRequest;
    return;
  }
  b->error = t->SetField(b->table, b->field, v);
}

// 40: +272 0, the record is not locked; there are no locks in a host of one user.
void IsRecordLockedService(ServiceBlock* b) {
  Tables* t = tablesOf(b);
  if (!t) return;
  int16_t n = 0;
  b->error = t->CountFields(b->table, n);
  b->value1 = 0;
}

// 166: fills interprocess arrays with fields of the records at selection positions +272 to
// +276 (1-based; the end is lowered to the selection's) of the first entry's table. +266 is the
// handle of +280 request entries of 38 bytes: +0 the array's name (a string of at most 30
// characters, without the interprocess mark), +31 a kind byte (2), +34 the table, +36 the
// field. Each array is made afresh in the field's array type, one element per record. Fields
// of other tables get empty elements: there are no relations between tables here.
void LoadSelectionIntoArraysService(ServiceBlock* b) {
  constexpr int32_t kEntrySize = 38;
  Tables* t = tablesOf(b);
  if (!t) return;
  BlockHandle h = BlockHandle(reinterpret_cast<uintptr_t>(b->pointer));
  int32_t n = b->value3;
  if (n < 1 || !h || !IsValidBlock(h) || GetRelocatableBlockSize(h) / kEntrySize < n) {
    b->error = kTableBadRequest;
    return;
  }
  struct Request {
    std::string name;
    int16_t table, field;
  };
  std::vector<Request> requests;
  const uint8_t* data = static_cast<const uint8_t*>(BlockData(h));
  for (int32_t i = 0; i < n; i++) {
    const uint8_t* e = data + i * kEntrySize;
    Request r;
    r.name.assign(reinterpret_cast<const char*>(e + 1), e[0] > 30 ? 30 : e[0]);
    memcpy(&r.table, e + 34, 2);
    memcpy(&r.field, e + 36, 2);
    if (r.name.empty()) {
      b->error = kTableBadRequest;
      return;
    }
    requests.push_back(r);
  }
  int16_t main = requests[0].table;
  std::vector<int16_t> fields;
  for (const Request& r : requests) {
    const FieldDef* f = nullptr;
    if ((b->error = t->Field(r.table, r.field, &f)) != kHostNoError) return;
    if (r.table == main) fields.push_back(r.field);
  }
  std::vector<std::vector<Value>> columns;
  if ((b->error = t->ReadSelectionRange(main, b->value1, b->value2, fields, columns)) !=
      kHostNoError)
    return;
  size_t rows = columns.empty() ? 0 : columns[0].size();
  Host& host = *Host::Current();
  size_t column = 0;
  for (const Request& r : requests) {
    const FieldDef* f = nullptr;
    t->Field(r.table, r.field, &f);
    uint8_t type;
    int32_t width = 256;
    switch (f->type) {
      case kFieldAlpha:
        type = kTypeStringArray;
        width = f->length + 1;
        break;
      case kFieldReal: type = kTypeRealArray; break;
      case kFieldText: type = kTypeTextArray; break;
      case kFieldPicture: type = kTypePictureArray; break;
      case kFieldDate: type = kTypeDateArray; break;
      case kFieldBoolean: type = kTypeBooleanArray; break;
      case kFieldInteger: type = kTypeIntegerArray; break;
      default: type = kTypeLongintArray; break;  // longint, time
    }
    Variable& v = host.MakeVariable(std::string(1, char(kInterprocessMark)) + r.name);
    if (!MakeArray(v, type, int32_t(rows), width).empty()) {
      b->error = kTableBadRequest;
      return;
    }
    if (r.table != main) continue;
    const std::vector<Value>& values = columns[column++];
    HostArray* a = ArrayOfVariable(&v.rec);
    for (size_t k = 0; k < rows; k++) {
      Value e = values[k];
      if (f->type == kFieldTime) e = Value::Longint(e.num);  // a longint array holds the seconds
      if (!WriteElement(a, int32_t(k + 1), e).empty()) {
        b->error = kTableBadRequest;
        return;
      }
    }
  }
  b->error = kHostNoError;
}

}  // namespace ostra
