// Host values: what host code computes with (Value), where variables live (Variable, whose
// record never moves, since plug-ins write through its address), and the element layouts of
// host array data blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ostra.h"

namespace ostra {

// A block the host owns for as long as some Value holds it.
struct OwnedBlock {
  BlockHandle handle;
  explicit OwnedBlock(BlockHandle h) : handle(h) {}
  ~OwnedBlock();
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;
};

// A value of host code. Numbers are longints (type 9) or reals (type 1); integers read from
// variables widen to longints. Texts are Mac Roman bytes.
struct Value {
  uint8_t type = kTypeUndefined;  // 1, 2, 3, 4, 5, 6, 9, 11
  int32_t num = 0;                // longint, time (seconds), Boolean 0/1
  double real = 0;
  std::string text;
  DateValue date{0, 0, 0};
  BlockHandle picture = 0;        // borrowed, or held by `owner`
  std::shared_ptr<OwnedBlock> owner;

  static Value Longint(int64_t n);  // a real when it leaves the 32-bit range
  static Value Real(double r);
  static Value Text(std::string t);
  static Value Boolean(bool b);
  static Value Date(DateValue d);
  static Value Time(int32_t seconds);
};

bool IsNumber(const Value& v);
double AsDouble(const Value& v);
bool IsArrayType(uint8_t type);
const char* TypeName(uint8_t type);  // "longint", "text array", ...

// The default text of a value, as print and `&` show it.
std::string DefaultText(const Value& v);
void AppendDefaultText(std::string& out, const Value& v);

// A host variable. `rec` holds its type and value in the layout plug-ins read and write; texts,
// pictures and array data are blocks the variable owns.
struct Variable {
  // The record starts 6 bytes into an 8-aligned block, so its value at +2 is 8-aligned and a
  // plug-in that takes a longint or real parameter in place reads an aligned cell.
  alignas(8) uint8_t pad[6];
  VariableRecord rec;
  std::string name;
  bool declared = false;  // a declared type stays fixed
  Variable() { rec = VariableRecord{}; rec.type = kTypeUndefined; }
  ~Variable();
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;
  void Clear();  // frees what it owns; the type becomes undefined
};

// Makes `var` an empty variable of a scalar type (a text gets an empty block).
void InitScalar(Variable& var, uint8_t type);
// Stores a value into a variable: an undefined or undeclared variable takes the value's type,
// a declared one converts it. Answers "" or what went wrong.
std::string StoreValue(Variable& var, const Value& v);
// Reads a scalar variable (arrays answer their current element number).
Value LoadValue(const Variable& var);
Value ValueOfRecord(const VariableRecord& r);  // texts and strings are copied out
// Bytes of a record that hold its value: the type and spare bytes, then the value.
size_t RecordSize(const VariableRecord& r);
// Converts a value to a scalar type; "" or what went wrong.
std::string ConvertValue(const Value& v, uint8_t type, Value& out);

// Array data blocks. `width` is the string array element width (length byte included).
int32_t ArrayElementSize(uint8_t type, int32_t width);
int64_t ArrayDataSize(uint8_t type, int32_t count, int32_t width);
// The most bytes an array may take, its data block and rows together: the biggest block the
// platform makes. Bigger arrays are refused.
constexpr int64_t kMaxArrayBytes = 0x40000000;
// A new data block of count + 1 empty elements (text elements get empty blocks); 0 when memory
// is short. Two-dimensional arrays get rows of `rowType` with `rowCount` elements each (string
// rows of `width`).
BlockHandle NewArrayData(uint8_t type, int32_t count, int32_t width, uint8_t rowType = 0,
                         int32_t rowCount = 0);
// Frees the data block and every element it owns. `keep` lists handles not to free.
void FreeArrayData(uint8_t type, int32_t count, BlockHandle data,
                   const std::vector<BlockHandle>* keep = nullptr);
// Makes `var` an array (freeing what it held) of `count` empty elements.
std::string MakeArray(Variable& var, uint8_t type, int32_t count, int32_t width = 256,
                      uint8_t rowType = 0, int32_t rowCount = 0);
// Resizes keeping elements 1..min(old, new).
std::string ResizeArray(HostArray* array, int32_t count);
int32_t StringArrayWidth(const HostArray* array);
// Element access; index 0..count. Rows of a two-dimensional array are reached with RowOfArray.
std::string ReadElement(const HostArray* array, int32_t index, Value& out);
std::string WriteElement(HostArray* array, int32_t index, const Value& v);
HostArray* RowOfArray(HostArray* array, int32_t index);  // valid until the data block moves
// Handles owned by the elements of an array (texts, pictures, rows), for ownership checks.
void CollectElementHandles(uint8_t type, int32_t count, BlockHandle data,
                           std::vector<BlockHandle>& out);

// Text blocks.
BlockHandle NewTextBlock(const std::string& bytes);
std::string TextOfBlock(BlockHandle h, int32_t length);  // at most the block's size

// Dates: day numbers for date arithmetic.
int64_t DayNumber(DateValue d);
DateValue DateOfDayNumber(int64_t n);
bool IsValidDate(DateValue d);

}  // namespace ostra
