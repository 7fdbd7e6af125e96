// The host's table and record services.
#include "well/host_records.h"

#include "well/host_entry.h"

namespace well {

namespace {

// Zeroes the whole block before setting the numbers, so fields a service does not use reach the
// host as 0, and a count reads 0 when no entry was started.
ServiceBlock tableBlock(int16_t table, int16_t field = 0) {
  ServiceBlock block{};
  block.table = table;
  block.field = field;
  return block;
}

// The flag goes into both flag fields; callers get only the error word, as the block is local.
int16_t navigate(int16_t service, int16_t table, uint8_t flag) {
  ServiceBlock block = tableBlock(table);
  block.flag1 = block.flag2 = flag;
  return CallHostService(service, &block);
}

}  // namespace

int16_t CountHostTables() {
  ServiceBlock block{};
  CallHostService(kServiceCountTables, &block);
  return int16_t(block.value1);
}

int16_t CountHostFields(int16_t table) {
  ServiceBlock block = tableBlock(table);
  CallHostService(kServiceCountFields, &block);
  return int16_t(block.value1);
}

int16_t GetHostFieldType(int16_t table, int16_t field) {
  ServiceBlock block = tableBlock(table, field);
  CallHostService(kServiceGetFieldProperties, &block);
  return int16_t(block.value1);
}

// Writes *count on failure too, so check the error before using the count; count must not be null.
int16_t CountHostSelection(int16_t table, int32_t* count) {
  ServiceBlock block = tableBlock(table);
  int16_t error = CallHostService(kServiceCountSelectedRecords, &block);
  *count = block.value1;
  return error;
}

int16_t GoToFirstHostRecord(int16_t table, uint8_t flag) {
  return navigate(kServiceFirstRecord, table, flag);
}

int16_t GoToNextHostRecord(int16_t table, uint8_t flag) {
  return navigate(kServiceNextRecord, table, flag);
}

int16_t CreateHostRecord(int16_t table) {
  ServiceBlock block = tableBlock(table);
  return CallHostService(kServiceCreateRecord, &block);
}

int16_t SaveHostRecord(int16_t table) {
  ServiceBlock block = tableBlock(table);
  return CallHostService(kServiceSaveRecord, &block);
}

// One block field serves both ways: the host window goes in through pointer and the native handle
// is read back from it. Without the error check, a failed call could pass the host window off as a
// handle.
HWND NativeWindowFromHostWindow(void* hostWindow) {
  ServiceBlock block{};
  block.pointer = hostWindow;
  if (CallHostService(kServiceGetNativeWindow, &block) != kHostNoError) return 0;
  return HWND(reinterpret_cast<uintptr_t>(block.pointer));
}

}  // namespace well
