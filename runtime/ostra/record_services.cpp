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

}  // namespace ostra
