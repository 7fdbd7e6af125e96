// The host's version, its settings resource, and its database structure: table and field
// attributes, structure lists, the table and field under a point, and host name lists.
#include <cstring>

#include "host/mantlet/graphics.h"
#include "host/mantlet/input.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "plugins/system/probewell/commands.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"
#include "well/host_records.h"
#include "well/text_values.h"

namespace probewell {

namespace {

constexpr int16_t kServiceGetTableProperties = 11;
constexpr int16_t kServiceFindFieldAtPoint = 48;
constexpr int16_t kServiceFindTableAndFieldAtPoint = 49;
constexpr int16_t kServiceGetFieldDetails = 131;

constexpr FourCharCode kSettingsType = 0x43555354;  // 'CUST'
constexpr int16_t kSettingsId = 0;
constexpr int16_t kLastSetting = 26;
constexpr int16_t kResourceNotFound = -192;
constexpr int32_t kNameSize = 32;  // a name of a host name list: a PascalString of 31 at most

// known, when given, tells whether the host answered (false: no such table, or no answer).
int16_t TableFlag(int16_t table, uint8_t* name, bool* known = nullptr) {
  ServiceBlock block{};
  block.table = table;
  bool answered = well::CallHostService(kServiceGetTableProperties, &block) == 0;
  if (known) *known = answered;
  if (!answered) {
    name[0] = 0;
    return -1;
  }
  std::memcpy(name, block.name, 256);
  return int16_t(block.value1);
}

int16_t FieldFlag(int16_t table, int16_t field, uint8_t* name, bool* known = nullptr) {
  ServiceBlock block{};
  block.table = table;
  block.field = field;
  bool answered = well::CallHostService(well::kHostGetFieldProperties, &block) == 0;
  if (known) *known = answered;
  if (!answered) {
    name[0] = 0;
    return -1;
  }
  std::memcpy(name, block.name, 256);
  return int16_t(block.value4 & 0x100);
}

// The settings resource, or null with the resource error in *error.
BlockHandle SettingsResource(int16_t index, int16_t* error) {
  if (index < 0 || index > kLastSetting) {
    *error = kErrParam;
    return 0;
  }
  BlockHandle h = FindResourceByIdAllFiles(kSettingsType, kSettingsId);
  if (!h) {
    int16_t e = LastResourceError();
    *error = e ? e : kResourceNotFound;
    return 0;
  }
  // A resource too short for the setting has no such setting.
  if (GetRelocatableBlockSize(h) < (index + 1) * 2) {
    *error = kErrParam;
    return 0;
  }
  *error = 0;
  return h;
}

// Stores `name` as element j of a text array whose data is locked at `data`.
void StoreTextElement(uint8_t* data, int32_t j, const uint8_t* name) {
  TextValue t{};
  well::TextValueFromPascal(name, &t);
  std::memcpy(data + j * int32_t(sizeof(TextValue)), &t, sizeof t);
}

}  // namespace

void HostVersionCommand(ResultCell* result) {
  uint8_t* out = static_cast<uint8_t*>(result->address);
  ServiceBlock block{};
  well::CallHostService(well::kHostGetHostEnvironment, &block);
  uint16_t version = uint16_t(block.value2);
  out[0] = 5;
  out[1] = uint8_t('0' + (version >> 8));
  out[2] = '.';
  out[3] = uint8_t('0' + ((version >> 4) & 0x0F));
  out[4] = '.';
  out[5] = uint8_t('0' + (version & 0x0F));
}

int16_t GetSettingCommand(void** params) {
  const int16_t* index = Param<int16_t>(params, 0);
  if (!index) return kErrParam;
  int16_t error = 0;
  BlockHandle h = SettingsResource(*index, &error);
  if (!h) return error;
  int16_t value;
  std::memcpy(&value, static_cast<uint8_t*>(BlockData(h)) + *index * 2, 2);
  return value;
}

int16_t SetSettingCommand(void** params) {
  const int16_t* index = Param<int16_t>(params, 0);
  const int16_t* value = Param<int16_t>(params, 1);
  if (!index || !value) return kErrParam;
  int16_t error = 0;
  BlockHandle h = SettingsResource(*index, &error);
  if (!h) return error;
  // Changed in memory only: the plug-in's resource file is never written.
  LockBlock(h);
  std::memcpy(static_cast<uint8_t*>(BlockData(h)) + *index * 2, value, 2);
  UnlockBlock(h);
  return LastResourceError();
}

// A table or field the host does not know (its error, a flag of -1) is not flagged: the answer
// for the error is false, never true for something that does not exist.
bool TableFlaggedCommand(void** params) {
  const int16_t* table = Param<int16_t>(params, 0);
  if (!table) return false;
  uint8_t name[256];
  bool known = false;
  int16_t flag = TableFlag(*table, name, &known);
  return known && flag != 0;
}

bool FieldFlaggedCommand(void** params) {
  const int16_t* table = Param<int16_t>(params, 0);
  const int16_t* field = Param<int16_t>(params, 1);
  if (!table || !field) return false;
  uint8_t name[256];
  bool known = false;
  int16_t flag = FieldFlag(*table, *field, name, &known);
  return known && flag != 0;
}

void FieldDetailsCommand(void** params) {
  const int16_t* table = Param<int16_t>(params, 0);
  const int16_t* field = Param<int16_t>(params, 1);
  int16_t* a = Param<int16_t>(params, 2);
  int16_t* b = Param<int16_t>(params, 3);
  int16_t* c = Param<int16_t>(params, 4);
  uint8_t* name = Param<uint8_t>(params, 5);
  if (!table || !field || !a || !b || !c || !name) return;
  *a = *b = *c = 0;
  name[0] = 0;
  ServiceBlock block{};
  block.table = *table;
  block.field = *field;
  if (well::CallHostService(kServiceGetFieldDetails, &block) != 0) return;
  *a = int16_t(block.value1);
  *b = int16_t(block.value2);
  *c = int16_t(block.value4);
  std::memcpy(name, block.name, 256);
}

void StructureListCommand(void** params) {
  const int16_t* table = Param<int16_t>(params, 0);
  const uint8_t* skip = Param<uint8_t>(params, 1);
  HostArray* numbers = Param<HostArray>(params, 2);
  HostArray* names = Param<HostArray>(params, 3);
  if (!table || !skip || !numbers || !names) return;
  if (numbers->type != kTypeIntegerArray || names->type != kTypeTextArray) return;
  int16_t tables = well::CountHostTables();
  int16_t n;
  if (*table == 0)
    n = tables;
  else if (*table > 0 && *table <= tables)
    n = well::CountHostFields(*table);
  else
    return;
  bool skipFlagged = *skip != 0;
  uint8_t name[256];
  auto flagOf = [&](int16_t k) {
    return *table == 0 ? TableFlag(k, name) : FieldFlag(*table, k, name);
  };
  int32_t count = 0;
  for (int16_t k = 1; k <= n; ++k)
    if (!skipFlagged || flagOf(k) == 0) ++count;
  if (well::ResizeHostArray(numbers, count) != 0 || well::ResizeHostArray(names, count) != 0)
    return;
  LockBlock(numbers->data);
  LockBlock(names->data);
  uint8_t* numberData = static_cast<uint8_t*>(BlockData(numbers->data));
  uint8_t* nameData = static_cast<uint8_t*>(BlockData(names->data));
  int32_t j = 0;
  for (int16_t k = 1; k <= n && j < count; ++k) {
    // The flags are asked again: a host may answer differently between the two walks, and the
    // arrays hold only `count` elements.
    if (flagOf(k) != 0 && skipFlagged) continue;
    ++j;
    std::memcpy(numberData + j * 2, &k, 2);
    StoreTextElement(nameData, j, name);
  }
  UnlockBlock(names->data);
  UnlockBlock(numbers->data);
}

void StructureAtPointCommand(void** params) {
  const int16_t* h = Param<int16_t>(params, 0);
  const int16_t* v = Param<int16_t>(params, 1);
  int16_t* table = Param<int16_t>(params, 2);
  int16_t* field = Param<int16_t>(params, 3);
  if (!h || !v || !table || !field) return;
  ServiceBlock block{};
  // No point given: the mouse, in global coordinates.
  ShortPoint where{*v, *h};
  if (*h == 0 && *v == 0) {
    GetMouseLocation(&where);
    LocalPointToGlobal(&where);
  }
  block.value1 = where.h;
  block.value2 = where.v;
  if (*table != 0) {
    block.table = *table;
    well::CallHostService(kServiceFindFieldAtPoint, &block);
    *field = block.field;
  } else {
    well::CallHostService(kServiceFindTableAndFieldAtPoint, &block);
    *table = block.table;
    *field = block.field;
  }
}

void HostNameListCommand(int16_t service, void** params) {
  HostArray* names = Param<HostArray>(params, 0);
  const uint8_t* first = Param<uint8_t>(params, 1);
  const uint8_t* second = Param<uint8_t>(params, 2);
  if (!names || !first || !second || names->type != kTypeTextArray) return;
  bool takeFirst = *first != 0, takeSecond = *second != 0;
  if (!takeFirst && !takeSecond) return;
  ServiceBlock block{};
  well::CallHostService(service, &block);
  BlockHandle list = BlockHandle(reinterpret_cast<uintptr_t>(block.pointer));
  if (!list || !IsValidBlock(list)) return;
  // The counts are believed only as far as the block holds names.
  int32_t held = GetRelocatableBlockSize(list) / kNameSize;
  int32_t firstCount = block.value1 < 0 ? 0 : block.value1 > held ? held : block.value1;
  int32_t secondCount = block.value2 < 0 ? 0 : block.value2;
  if (secondCount > held - firstCount) secondCount = held - firstCount;
  int32_t count = (takeFirst ? firstCount : 0) + (takeSecond ? secondCount : 0);
  if (well::ResizeHostArray(names, count) == 0 && count > 0) {
    LockBlock(list);
    LockBlock(names->data);
    const uint8_t* source = static_cast<const uint8_t*>(BlockData(list));
    uint8_t* data = static_cast<uint8_t*>(BlockData(names->data));
    int32_t j = 0;
    for (int32_t k = 0; k < firstCount + secondCount && j < count; ++k) {
      bool inFirst = k < firstCount;
      if (inFirst ? !takeFirst : !takeSecond) continue;
      uint8_t name[256];
      name[0] = source[k * kNameSize] > kNameSize - 1 ? uint8_t(kNameSize - 1) : source[k * kNameSize];
      std::memcpy(name + 1, source + k * kNameSize + 1, name[0]);
      StoreTextElement(data, ++j, name);
    }
    UnlockBlock(names->data);
    UnlockBlock(list);
  }
  FreeRelocatableBlock(list);
}

}  // namespace probewell
