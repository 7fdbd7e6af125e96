// The host's tables: their structure, records and selections, stored in SQLite (in memory, or
// the file of --db). Host code reaches them through its built-ins, plug-ins through the record
// services; both go through this one class.
//
// Each process has, for each table, its own current selection (a list of records in the order
// they were selected) and at most one current record, a copy held here: field values are set in
// that copy and written by SaveRecord. Moving to another record, or making a new one, drops unsaved
// changes, as the host has always done. Record numbers are SQLite row ids and never reach host
// code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ostra/values.h"

struct sqlite3;

namespace ostra {

// Host field types.
enum : int16_t {
  kFieldAlpha = 0,
  kFieldReal = 1,
  kFieldText = 2,
  kFieldPicture = 3,
  kFieldDate = 4,
  kFieldBoolean = 6,
  kFieldInteger = 8,
  kFieldLongint = 9,
  kFieldTime = 11,
};

// Host errors of the table calls (the service block's error word).
enum : int16_t {
  kTableNoError = 0,
  kTableNoSuchTable = 4001,
  kTableNoSuchField = 4003,
  kTableBadRequest = -50,  // no current record, a value the field cannot take, a storage fault
};

constexpr int16_t kMaxAlphaLength = 80;  // an alpha value travels in an 81-character slot
constexpr int16_t kMaxTables = 255;
constexpr int16_t kMaxFields = 511;

struct FieldDef {
  std::string name;
  int16_t type = kFieldAlpha;
  int16_t length = 0;  // alpha fields: at most this many characters
};

// "alpha", "real", ... (ignoring case) to a field type; false when unknown.
bool FieldTypeOfName(const std::string& name, int16_t& type);
const char* FieldTypeName(int16_t type);

class Tables {
 public:
  // An empty path keeps the tables in memory.
  explicit Tables(std::string path);
  ~Tables();
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Opens the database and reads the structure it holds; false with `Error()` set.
  bool Open();
  // What the last failing call found, for messages to people.
  const std::string& Error() const { return error_; }
  // The host process whose selections and current records the calls below use.
  void SetProcess(int32_t process) { process_ = process; }

  // --- structure. Tables and fields are numbered from 1 in the order they were defined; names
  // compare ignoring ASCII case.
  int16_t CountTables() const { return int16_t(tables_.size()); }
  int16_t FindTable(const std::string& name) const;  // 0 when there is none
  // Defines a table, or answers the number of the one of that name.
  int16_t DefineTable(const std::string& name, int16_t& number);
  // Defines a field, or answers the number of the one of that name when its type (and length)
  // are the same.
  int16_t DefineField(int16_t table, const std::string& name, int16_t type, int16_t length,
                      int16_t& number);
  int16_t CountFields(int16_t table, int16_t& count) const;
  int16_t FindField(int16_t table, const std::string& name) const;  // 0 when there is none
  // 4001, 4003 or 0 with the field's definition.
  int16_t Field(int16_t table, int16_t field, const FieldDef** out) const;
  const std::string& TableName(int16_t table) const;

  // --- records and selections
  int16_t CreateRecord(int16_t table);
  // Stores the current record; a new record joins the end of the selection and stays current.
  int16_t SaveRecord(int16_t table);
  int16_t SelectAll(int16_t table, int32_t& count);
  // Records whose field compares with the value as `op` says: "=", "<>", "<", "<=", ">", ">=".
  // Texts compare byte by byte, dates in date order.
  int16_t SelectWhere(int16_t table, int16_t field, const std::string& op, const Value& value,
                      int32_t& count);
  int16_t CountSelected(int16_t table, int32_t& count) const;
  int16_t FirstRecord(int16_t table);
  // Past the last record of the selection there is no current record; that is not an error.
  int16_t NextRecord(int16_t table);
  int16_t GoToSelected(int16_t table, int32_t position);  // 1-based
  int16_t AtEnd(int16_t table, bool& atEnd) const;        // true when there is no current record
  // Values come in the field's own kind: texts for alpha and text, longints for integers and
  // longints, and so on. A picture value holds its own block.
  int16_t GetField(int16_t table, int16_t field, Value& out);
  // The value is converted to the field's kind; an alpha value is cut at the field's length.
  int16_t SetField(int16_t table, int16_t field, const Value& value);
  // The fields of the records at selection positions first..last (1-based; last is lowered to
  // the selection's end), one column of values per field, as GetField gives them. The current
  // record stays as it is.
  // Sorts the current selection by the levels, first level first: a field and whether it goes
  // down. Records equal at every level keep their order; texts go byte by byte, dates in date
  // order. The first record of the sorted selection becomes current.
  struct SortLevel {
    int16_t field;
    bool descending;
  };
  int16_t SortSelection(int16_t table, const std::vector<SortLevel>& levels);
  int16_t ReadSelectionRange(int16_t table, int32_t first, int32_t last,
                             const std::vector<int16_t>& fields,
                             std::vector<std::vector<Value>>& columns);

 private:
  struct Table;
  Table* find(int16_t table) const;
  struct Cursor& cursorOf(Table& t) const;
  int16_t fail(int16_t error, const std::string& message);
  int16_t storageFault(const char* what);
  int16_t loadCurrent(Table& t);
  bool exec(const std::string& sql);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<Table>> tables_;
  std::string error_;
  int32_t process_ = 1;
};

}  // namespace ostra
