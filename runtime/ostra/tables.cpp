// The host's tables over SQLite.
//
// The structure lives in two tables of its own (ostra_tables, ostra_fields), so a database file
// opened again knows its tables; table n keeps its records in the SQLite table tn, field m in
// its column fm. Alpha and text values are stored as blobs of host bytes (Mac Roman, compared
// byte by byte as host code compares texts), pictures as blobs of their block, dates as the
// number yyyymmdd so that they sort in date order (0 is no date).
#include "runtime/ostra/tables.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstring>
#include <map>

#include "host/mantlet/memory.h"

namespace ostra {

// What one process has of a table: its selection and its current record.
struct Cursor {
  // Holds ids and not data: a record's values are read when it becomes current, in loadCurrent, or
  // on request in ReadSelectionRange. The order is by rid after SelectWhere and by the levels
  // after SortSelection.
  std::vector<int64_t> selection;  // row ids
  int32_t position = -1;           // index of the current record in the selection, -1 none
  // Can be true while position is -1: a record from CreateRecord is current but not yet in the
  // selection. While it is true, values must have exactly one entry per field, since SaveRecord
  // indexes it by field.
  bool hasRecord = false;
  bool isNew = false;  // made by CreateRecord and not saved yet
  // 0 until a new record is saved; afterwards it names the row that SaveRecord updates.
  int64_t rowid = 0;
  // SetField changes only these values. Whatever reloads or replaces the current record before
  // SaveRecord drops the changes.
  std::vector<Value> values;  // the current record, one value per field
};

struct Tables::Table {
  // Equals the table's index in tables_ plus 1; find depends on that, so tables may be neither
  // removed nor reordered.
  int16_t number = 0;
  std::string name;
  std::vector<FieldDef> fields;
  // An entry appears when a process first uses the table, with an empty selection and no current
  // record. Processes share the stored records but not their position or unsaved changes.
  std::map<int32_t, Cursor> cursors;  // by process number
};

namespace {

// A prepared statement that finalizes itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  Statement(sqlite3* db, const std::string& sql) {
    // Only the first statement in the SQL would be compiled. On failure s is null, so callers test
    // the object before they bind or step.
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s, nullptr) != SQLITE_OK) s = nullptr;
  }
  ~Statement() { sqlite3_finalize(s); }
  // A copy would finalize the same statement a second time.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return s != nullptr; }
};

// The one list of field types: DefineField refuses a type that is not here, and names are
// translated in both directions through it.
const struct {
  const char* name;
  int16_t type;
} kFieldTypes[] = {
    {"alpha", kFieldAlpha},     {"real", kFieldReal},       {"text", kFieldText},
    {"picture", kFieldPicture}, {"date", kFieldDate},       {"boolean", kFieldBoolean},
    {"integer", kFieldInteger}, {"longint", kFieldLongint}, {"time", kFieldTime},
};

bool knownFieldType(int16_t type) {
  for (const auto& k : kFieldTypes)
    if (k.type == type) return true;
  return false;
}

// The value type host code sees for a field type.
uint8_t valueTypeOfField(int16_t type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText: return kTypeText;
    case kFieldReal: return kTypeReal;
    case kFieldPicture: return kTypePicture;
    case kFieldDate: return kTypeDate;
    case kFieldBoolean: return kTypeBoolean;
    case kFieldTime: return kTypeTime;
    case kFieldInteger: return kTypeInteger;
    default: return kTypeLongint;
  }
}

// What a field holds before anything is set. These values agree with the column defaults of
// columnDeclaration, so an open record and a stored row look alike after a field is added: date
// 0/0/0 becomes 0, and a picture without a block becomes NULL.
Value emptyValue(int16_t type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText: return Value::Text("");
    case kFieldReal: return Value::Real(0);
    case kFieldDate: return Value::Date(DateValue{0, 0, 0});
    case kFieldBoolean: return Value::Boolean(false);
    case kFieldTime: return Value::Time(0);
    case kFieldPicture: {
      Value v;
      v.type = kTypePicture;
      return v;
    }
    default: return Value::Longint(0);
  }
}

// SQLite adds a NOT NULL column to an existing table only with a default that is not NULL, and
// rows already stored then read as that default. Pictures stay nullable because NULL means no
// picture, which differs from an empty block.
const char* columnDeclaration(int16_t type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText: return "BLOB NOT NULL DEFAULT x''";
    case kFieldPicture: return "BLOB";
    case kFieldReal: return "REAL NOT NULL DEFAULT 0";
    default: return "INTEGER NOT NULL DEFAULT 0";
  }
}

// 5 March 1998 gives 1998 * 10000 + 3 * 100 + 5 = 19980305.
int64_t dateNumber(DateValue d) { return int64_t(d.year) * 10000 + d.month * 100 + d.day; }
// Takes the number apart again: 19980305 % 100 is day 5, 199803 % 100 is month 3, and 19980305 /
// 10000 is year 1998. 0 gives 0/0/0, the empty date.
DateValue dateOfNumber(int64_t n) {
  return DateValue{int16_t(n % 100), int16_t((n / 100) % 100), int16_t(n / 10000)};
}

// Folds A to Z only. Accented Mac Roman letters keep their bytes, so two names that differ in the
// case of such a letter count as different names.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Binds a value already in its field's kind.
int bindValue(sqlite3_stmt* s, int index, int16_t type, const Value& v) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText:
      // A non-null address even for an empty text, so SQLite stores an empty blob, not NULL.
      return sqlite3_bind_blob(s, index, v.text.empty() ? "" : v.text.data(), int(v.text.size()),
                               SQLITE_TRANSIENT);
    case kFieldPicture: {
      // A missing or invalid block is stored as NULL, which columnValue reads back as a picture
      // without a block.
      if (!v.picture || !IsValidBlock(v.picture)) return sqlite3_bind_null(s, index);
      int32_t size = GetRelocatableBlockSize(v.picture);
      // The block is relocatable, so it is locked while SQLite reads through its address.
      // SQLITE_TRANSIENT makes SQLite copy the bytes before the bind returns, which is why the
      // block can be unlocked right afterwards.
      LockBlock(v.picture);
      int rc =
          sqlite3_bind_blob(s, index, size ? BlockData(v.picture) : "", size, SQLITE_TRANSIENT);
      UnlockBlock(v.picture);
      return rc;
    }
    case kFieldReal: return sqlite3_bind_double(s, index, v.real);
    case kFieldDate: return sqlite3_bind_int64(s, index, dateNumber(v.date));
    default: return sqlite3_bind_int64(s, index, v.num);
  }
}

Value columnValue(sqlite3_stmt* s, int column, int16_t type) {
  switch (type) {
    case kFieldAlpha:
    case kFieldText: {
      // The pointer is asked for before the size, the order SQLite recommends. A blob of no bytes
      // gives a null pointer, so an empty text must not be built from it.
      const void* p = sqlite3_column_blob(s, column);
      int n = sqlite3_column_bytes(s, column);
      return Value::Text(p && n > 0 ? std::string(static_cast<const char*>(p), size_t(n)) : "");
    }
    case kFieldPicture: {
      Value v;
      v.type = kTypePicture;
      // The column type has to decide here: NULL and an empty blob both give a null pointer and
      // size 0, but the first is no picture and the second is a block of size 0.
      if (sqlite3_column_type(s, column) == SQLITE_NULL) return v;
      const void* p = sqlite3_column_blob(s, column);
      int n = sqlite3_column_bytes(s, column);
      BlockHandle h = AllocRelocatableBlock(n);
      if (!h) return v;
      if (n > 0) memcpy(BlockData(h), p, size_t(n));
      v.picture = h;
      // The handle in picture is bare; the shared pointer is what ties the block's life to the
      // value.
      v.owner = std::make_shared<OwnedBlock>(h);
      return v;
    }
    case kFieldReal: return Value::Real(sqlite3_column_double(s, column));
    case kFieldDate: return Value::Date(dateOfNumber(sqlite3_column_int64(s, column)));
    case kFieldBoolean: return Value::Boolean(sqlite3_column_int64(s, column) != 0);
    case kFieldTime: return Value::Time(int32_t(sqlite3_column_int64(s, column)));
    default: return Value::Longint(sqlite3_column_int64(s, column));
  }
}

// SQL text uses only these numbered names. The names callers give are bound as parameters into the
// structure tables, so they need no quoting and may hold any bytes.
std::string tableSql(int16_t n) { return "t" + std::to_string(n); }
std::string fieldSql(int16_t n) { return "f" + std::to_string(n); }

}  // namespace

// Ignores case, and leaves type untouched when the name is not in the list.
bool FieldTypeOfName(const std::string& name, int16_t& type) {
  for (const auto& k : kFieldTypes)
    if (strcasecmp(k.name, name.c_str()) == 0) {
      type = k.type;
      return true;
    }
  return false;
}

const char* FieldTypeName(int16_t type) {
  for (const auto& k : kFieldTypes)
    if (k.type == type) return k.name;
  return "unknown";
}

// Opens nothing. Until Open succeeds there is no database and DefineTable refuses.
Tables::Tables(std::string path) : path_(std::move(path)) {}

Tables::~Tables() {
  tables_.clear();  // values first: their pictures are blocks of the platform layer
  if (db_) sqlite3_close(db_);
}

// Keeps the message and hands the code back, so a caller can refuse in one return statement.
// Success does not clear error_, and the const lookups such as Field and CountFields answer a code
// without setting it; the message means something only right after a failure that went through
// here.
int16_t Tables::fail(int16_t error, const std::string& message) {
  error_ = message;
  return error;
}

// Reads SQLite's message for the latest call on the connection, so it has to run before any other
// statement replaces that message.
int16_t Tables::storageFault(const char* what) {
  return fail(kTableBadRequest,
              std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
}

// For SQL that returns no rows; several statements separated by semicolons run in turn. On failure
// it only sets error_, and the caller picks the code. The message is allocated by SQLite and must
// go back through sqlite3_free, which accepts null.
bool Tables::exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  error_ = std::string("the database refused a change: ") + (message ? message : "unknown reason");
  sqlite3_free(message);
  return false;
}

// Opens the file and reads the structure into tables_. A second call returns true without reading
// again. Each failure resets db_ to null, so a later call starts over from the beginning.
bool Tables::Open() {
  if (db_) return true;
  // An empty path gives a database in memory, whose contents are gone once the connection closes.
  const char* where = path_.empty() ? ":memory:" : path_.c_str();
  if (sqlite3_open_v2(where, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error_ =
        "cannot open the database " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    // SQLite usually hands out a connection even when opening fails, and it has to be closed as
    // well; closing null does nothing.
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  // IF NOT EXISTS lets a new file and one used before take the same path: the first gets an empty
  // structure, the second keeps its own.
  if (!exec(
          "CREATE TABLE IF NOT EXISTS ostra_tables(number INTEGER PRIMARY KEY, name BLOB NOT NULL);"
          "CREATE TABLE IF NOT EXISTS ostra_fields(tbl INTEGER NOT NULL, number INTEGER NOT NULL,"
          " name BLOB NOT NULL, type INTEGER NOT NULL, length INTEGER NOT NULL,"
          " PRIMARY KEY(tbl, number));")) {
    error_ = "cannot use the database " + path_ + ": " + error_;
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  Statement tables(db_, "SELECT number, name FROM ostra_tables ORDER BY number");
  Statement fields(db_,
                   "SELECT name, type, length FROM ostra_fields WHERE tbl = ? ORDER BY number");
  if (!tables || !fields) {
    storageFault("cannot read the structure");
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(tables.s)) == SQLITE_ROW) {
    auto t = std::make_unique<Table>();
    t->number = int16_t(sqlite3_column_int(tables.s, 0));
    const void* p = sqlite3_column_blob(tables.s, 1);
    t->name.assign(p ? static_cast<const char*>(p) : "", size_t(sqlite3_column_bytes(tables.s, 1)));
    // The one field query serves each table in turn. SQLite refuses to bind a statement that has
    // been stepped and not reset.
    sqlite3_reset(fields.s);
    sqlite3_bind_int(fields.s, 1, t->number);
    while (sqlite3_step(fields.s) == SQLITE_ROW) {
      FieldDef f;
      const void* n = sqlite3_column_blob(fields.s, 0);
      f.name.assign(n ? static_cast<const char*>(n) : "",
                    size_t(sqlite3_column_bytes(fields.s, 0)));
      f.type = int16_t(sqlite3_column_int(fields.s, 1));
      f.length = int16_t(sqlite3_column_int(fields.s, 2));
      t->fields.push_back(f);
    }
    // Numbers are 1..n without gaps: a file that says otherwise is not ours to guess about.
    if (t->number != int16_t(tables_.size() + 1)) {
      // With stored numbers 1 and 3, the second turn finds 3 where 1 + 1 = 2 is due. Accepting it
      // would make find return the wrong table, because it uses the number as an index.
      error_ = "the database " + path_ + " holds a damaged table list";
      tables_.clear();
      sqlite3_close(db_);
      db_ = nullptr;
      return false;
    }
    tables_.push_back(std::move(t));
  }
  // The loop also ends on a read error, and a structure read only in part must not pass for the
  // whole one.
  if (rc != SQLITE_DONE) {
    storageFault("cannot read the structure");
    tables_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Structure

Cursor& Tables::cursorOf(Table& t) const { return t.cursors[process_]; }

// Turns a number from 1 up into an index; null means there is no such table. The tables are held
// by pointer, so a result stays valid when DefineTable adds another.
Tables::Table* Tables::find(int16_t table) const {
  if (table < 1 || size_t(table) > tables_.size()) return nullptr;
  return tables_[size_t(table - 1)].get();
}

// Returns a reference, so the empty name for an unknown table has to be an object that outlives
// the call.
const std::string& Tables::TableName(int16_t table) const {
  static const std::string none;
  Table* t = find(table);
  return t ? t->name : none;
}

// Answers 0 when no table has the name, which is unambiguous because numbers start at 1.
int16_t Tables::FindTable(const std::string& name) const {
  std::string key = lowerAscii(name);
  for (const auto& t : tables_)
    if (lowerAscii(t->name) == key) return t->number;
  return 0;
}

// A field's number is its place in the list plus 1. 0 stands for a missing table as well as a
// missing field.
int16_t Tables::FindField(int16_t table, const std::string& name) const {
  Table* t = find(table);
  if (!t) return 0;
  std::string key = lowerAscii(name);
  for (size_t i = 0; i < t->fields.size(); i++)
    if (lowerAscii(t->fields[i].name) == key) return int16_t(i + 1);
  return 0;
}

int16_t Tables::DefineTable(const std::string& name, int16_t& number) {
  number = 0;
  if (!db_) return fail(kTableBadRequest, "the database is not open");
  if (name.empty() || name.size() > 31)
    return fail(kTableBadRequest, "a table name has 1 to 31 characters");
  // Defining a name that exists answers its number and changes nothing, so a script can repeat its
  // definitions each time it runs. The name matches without regard to ASCII case.
  if ((number = FindTable(name)) != 0) return kTableNoError;
  if (tables_.size() >= size_t(kMaxTables))
    return fail(kTableBadRequest, "there can be at most " + std::to_string(kMaxTables) + " tables");
  int16_t n = int16_t(tables_.size() + 1);
  // The structure row and the SQLite table are made in one transaction; one without the other
  // would leave a listed table that cannot be read, or a tn that blocks the next definition.
  if (!exec("BEGIN")) return kTableBadRequest;
  Statement add(db_, "INSERT INTO ostra_tables(number, name) VALUES(?, ?)");
  bool ok =
      add && sqlite3_bind_int(add.s, 1, n) == SQLITE_OK &&
      sqlite3_bind_blob(add.s, 2, name.data(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(add.s) == SQLITE_DONE &&
      exec("CREATE TABLE " + tableSql(n) + "(rid INTEGER PRIMARY KEY)");
  if (!ok || !exec("COMMIT")) {
    // Holds COMMIT's reason. ROLLBACK goes through exec too and overwrites error_ if SQLite has
    // already ended the transaction and refuses it.
    std::string why = error_;
    exec("ROLLBACK");
    return fail(kTableBadRequest, "cannot define the table " + name + ": " +
                                      (ok ? why : std::string(sqlite3_errmsg(db_))));
  }
  // The list in memory grows only after COMMIT, so it does not name a table the database failed to
  // keep.
  auto t = std::make_unique<Table>();
  t->number = n;
  t->name = name;
  tables_.push_back(std::move(t));
  number = n;
  return kTableNoError;
}

int16_t Tables::DefineField(int16_t table, const std::string& name, int16_t type, int16_t length,
                            int16_t& number) {
  number = 0;
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  if (name.empty() || name.size() > 31)
    return fail(kTableBadRequest, "a field name has 1 to 31 characters");
  if (!knownFieldType(type))
    return fail(kTableBadRequest, "there is no field type " + std::to_string(type));
  if (type == kFieldAlpha) {
    if (length < 1 || length > kMaxAlphaLength)
      return fail(kTableBadRequest,
                  "an alpha field holds 1 to " + std::to_string(kMaxAlphaLength) + " characters");
  } else {
    // The length of other types is forced to 0 before the comparison with an existing field. A
    // longint defined once with length 5 and later with 0 is therefore the same field and not a
    // conflict.
    length = 0;
  }
  if (int16_t existing = FindField(table, name)) {
    const FieldDef& f = t->fields[size_t(existing - 1)];
    if (f.type != type || f.length != length)
      return fail(kTableBadRequest,
                  "table " + t->name + " already has a field " + f.name + " of type " +
                      FieldTypeName(f.type) +
                      (f.type == kFieldAlpha ? "(" + std::to_string(f.length) + ")" : ""));
    number = existing;
    return kTableNoError;
  }
  if (t->fields.size() >= size_t(kMaxFields))
    return fail(kTableBadRequest, "a table has at most " + std::to_string(kMaxFields) + " fields");
  int16_t n = int16_t(t->fields.size() + 1);
  // As in DefineTable, the structure row and the column stand or fall together.
  if (!exec("BEGIN")) return kTableBadRequest;
  Statement add(db_,
                "INSERT INTO ostra_fields(tbl, number, name, type, length) VALUES(?, ?, ?, ?, ?)");
  bool ok =
      add && sqlite3_bind_int(add.s, 1, table) == SQLITE_OK &&
      sqlite3_bind_int(add.s, 2, n) == SQLITE_OK &&
      sqlite3_bind_blob(add.s, 3, name.data(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_bind_int(add.s, 4, type) == SQLITE_OK &&
      sqlite3_bind_int(add.s, 5, length) == SQLITE_OK && sqlite3_step(add.s) == SQLITE_DONE &&
      exec("ALTER TABLE " + tableSql(table) + " ADD COLUMN " + fieldSql(n) + " " +
           columnDeclaration(type));
  if (!ok || !exec("COMMIT")) {
    std::string why = error_;
    exec("ROLLBACK");
    return fail(kTableBadRequest, "cannot define the field " + name + ": " +
                                      (ok ? why : std::string(sqlite3_errmsg(db_))));
  }
  t->fields.push_back(FieldDef{name, type, length});
  // Other processes may have a record open, and each needs a value for the new field or SaveRecord
  // would index past the end of values. Cursors without a record need nothing, since loadCurrent
  // and CreateRecord fill all fields.
  for (auto& [process, c] : t->cursors)
    if (c.hasRecord) c.values.push_back(emptyValue(type));
  number = n;
  return kTableNoError;
}

// Sets count to 0 for a missing table.
int16_t Tables::CountFields(int16_t table, int16_t& count) const {
  Table* t = find(table);
  count = t ? int16_t(t->fields.size()) : 0;
  return t ? kTableNoError : kTableNoSuchTable;
}

// The pointer leads into the table's field list, so it must not be kept across a DefineField on
// that table, which may move the list. It is null after a failure.
int16_t Tables::Field(int16_t table, int16_t field, const FieldDef** out) const {
  *out = nullptr;
  Table* t = find(table);
  if (!t) return kTableNoSuchTable;
  if (field < 1 || size_t(field) > t->fields.size()) return kTableNoSuchField;
  *out = &t->fields[size_t(field - 1)];
  return kTableNoError;
}

// ---------------------------------------------------------------------------------------------
// Records

int16_t Tables::loadCurrent(Table& t) {
  // Makes the record at the cursor's position current. The old record is dropped before anything
  // is read, so its unsaved changes are lost and a failed read leaves no current record instead of
  // a stale one.
  Cursor& c = cursorOf(t);
  c.hasRecord = false;
  c.isNew = false;
  c.values.clear();
  // A position outside the selection is no error; it means no current record. This is how
  // NextRecord ends: with 3 records it moves from index 2 to 3, and here 3 becomes -1.
  if (c.position < 0 || size_t(c.position) >= c.selection.size()) {
    c.position = -1;
    return kTableNoError;
  }
  int64_t rowid = c.selection[size_t(c.position)];
  // rid takes result column 0, so field number i + 1 is read from column i + 1. It also keeps the
  // column list valid for a table without fields.
  std::string sql = "SELECT rid";
  for (size_t i = 0; i < t.fields.size(); i++) sql += ", " + fieldSql(int16_t(i + 1));
  sql += " FROM " + tableSql(t.number) + " WHERE rid = ?";
  Statement s(db_, sql);
  if (!s || sqlite3_bind_int64(s.s, 1, rowid) != SQLITE_OK)
    return storageFault("cannot read a record");
  int rc = sqlite3_step(s.s);
  if (rc != SQLITE_ROW) {
    // Without a position a following NextRecord stays where it is and does not step past the
    // record that could not be read.
    c.position = -1;
    return rc == SQLITE_DONE
               ? fail(kTableBadRequest, "a record of the selection of " + t.name + " is gone")
               : storageFault("cannot read a record");
  }
  for (size_t i = 0; i < t.fields.size(); i++)
    c.values.push_back(columnValue(s.s, int(i + 1), t.fields[i].type));
  c.rowid = rowid;
  c.hasRecord = true;
  return kTableNoError;
}

// Touches only the cursor; no row exists until SaveRecord. The selection stays, but unsaved
// changes to the former current record are lost.
int16_t Tables::CreateRecord(int16_t table) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  c.values.clear();
  for (const FieldDef& f : t->fields) c.values.push_back(emptyValue(f.type));
  c.hasRecord = true;
  c.isNew = true;
  c.rowid = 0;
  // The new record has no place in the selection yet. NextRecord before SaveRecord therefore finds
  // nowhere to go, and its reload discards the new record.
  c.position = -1;
  return kTableNoError;
}

int16_t Tables::SaveRecord(int16_t table) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  if (!c.hasRecord)
    return fail(kTableBadRequest, "table " + t->name + " has no current record to save");
  std::string sql;
  if (c.isNew) {
    // SQLite does not accept an empty column list, so a record without fields is inserted in this
    // form.
    if (t->fields.empty()) {
      sql = "INSERT INTO " + tableSql(t->number) + " DEFAULT VALUES";
    } else {
      // Two fields of table 1 give INSERT INTO t1(f1, f2) VALUES(?, ?), with the marks in field
      // order.
      sql = "INSERT INTO " + tableSql(t->number) + "(";
      std::string marks;
      for (size_t i = 0; i < t->fields.size(); i++) {
        sql += (i ? ", " : "") + fieldSql(int16_t(i + 1));
        marks += i ? ", ?" : "?";
      }
      sql += ") VALUES(" + marks + ")";
    }
  } else {
    // With no columns there is nothing to update, and SET cannot be empty.
    if (t->fields.empty()) return kTableNoError;
    sql = "UPDATE " + tableSql(t->number) + " SET ";
    for (size_t i = 0; i < t->fields.size(); i++)
      sql += (i ? ", " : "") + fieldSql(int16_t(i + 1)) + " = ?";
    sql += " WHERE rid = ?";
  }
  Statement s(db_, sql);
  if (!s) return storageFault("cannot save a record");
  for (size_t i = 0; i < t->fields.size(); i++)
    if (bindValue(s.s, int(i + 1), t->fields[i].type, c.values[i]) != SQLITE_OK)
      return storageFault("cannot save a record");
  // Parameters count from 1 and the rid mark follows those of the fields: with 3 fields it is
  // number 4.
  if (!c.isNew && sqlite3_bind_int64(s.s, int(t->fields.size() + 1), c.rowid) != SQLITE_OK)
    return storageFault("cannot save a record");
  // The cursor changes only after this succeeds. A new record whose insert fails is still new and
  // can be saved again.
  if (sqlite3_step(s.s) != SQLITE_DONE) return storageFault("cannot save a record");
  if (c.isNew) {
    // rid is an INTEGER PRIMARY KEY, which SQLite treats as the row id itself, so the last
    // inserted row id is the new record's rid.
    c.rowid = sqlite3_last_insert_rowid(db_);
    c.isNew = false;
    // A saved new record joins the end of the selection, whether or not it would meet the
    // condition that made the selection. After 3 records it gets index 3, and NextRecord from
    // there runs off the end.
    c.selection.push_back(c.rowid);
    c.position = int32_t(c.selection.size() - 1);
  }
  return kTableNoError;
}

// Field 0 means no condition, so the operator and value passed along are not looked at.
int16_t Tables::SelectAll(int16_t table, int32_t& count) {
  Value none;
  return SelectWhere(table, 0, "", none, count);
}

int16_t Tables::SelectWhere(int16_t table, int16_t field, const std::string& op, const Value& value,
                            int32_t& count) {
  count = 0;
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  std::string sql = "SELECT rid FROM " + tableSql(t->number);
  int16_t type = 0;
  Value v;
  if (field != 0) {
    if (field < 1 || size_t(field) > t->fields.size())
      return fail(kTableNoSuchField, "table " + t->name + " has no field " + std::to_string(field));
    // The operator is pasted into the SQL text, as an operator cannot be a parameter; only an
    // exact match with this list gets that far.
    static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
    bool known = false;
    for (const char* o : kOps) known = known || op == o;
    if (!known)
      return fail(kTableBadRequest,
                  "expected one of = <> < <= > >= to compare with, not '" + op + "'");
    const FieldDef& f = t->fields[size_t(field - 1)];
    type = f.type;
    if (type == kFieldPicture) return fail(kTableBadRequest, "pictures cannot be compared");
    // The value must be bound in the column's own storage class. SQLite orders the classes apart,
    // so a text parameter would never equal a blob, whatever its bytes.
    std::string e = ConvertValue(value, valueTypeOfField(type), v);
    if (!e.empty()) return fail(kTableBadRequest, e + " (comparing with field " + f.name + ")");
    sql += " WHERE " + fieldSql(field) + " " + op + " ?";
  }
  // Without this SQLite may return the rows in whatever order it finds them.
  sql += " ORDER BY rid";
  Statement s(db_, sql);
  if (!s) return storageFault("cannot select records");
  if (field != 0 && bindValue(s.s, 1, type, v) != SQLITE_OK)
    return storageFault("cannot select records");
  // Gathered apart from the cursor, so an error halfway leaves the old selection and current
  // record in place.
  std::vector<int64_t> found;
  int rc;
  while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) found.push_back(sqlite3_column_int64(s.s, 0));
  if (rc != SQLITE_DONE) return storageFault("cannot select records");
  // Positions and counts are 32-bit numbers.
  if (found.size() > size_t(INT32_MAX)) return fail(kTableBadRequest, "the selection is too large");
  c.selection = std::move(found);
  count = int32_t(c.selection.size());
  // The first record of a new selection is current, as after FirstRecord.
  c.position = count ? 0 : -1;
  return loadCurrent(*t);
}

int16_t Tables::SortSelection(int16_t table, const std::vector<SortLevel>& levels) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  if (levels.empty()) return fail(kTableBadRequest, "a sort needs at least one level");
  std::string order;
  // All levels are checked before anything is written. The first level weighs most.
  for (const SortLevel& l : levels) {
    if (l.field < 1 || size_t(l.field) > t->fields.size())
      return fail(kTableNoSuchField, "table " + t->name + " has no field " + std::to_string(l.field));
    if (t->fields[size_t(l.field - 1)].type == kFieldPicture)
      return fail(kTableBadRequest, "pictures cannot be sorted");
    // Field 2 descending and then field 1 ascending give "r.f2 DESC, r.f1 ASC, "; the final comma
    // is completed by p.pos in the query.
    order += "r." + fieldSql(l.field) + (l.descending ? " DESC, " : " ASC, ");
  }
  Cursor& c = cursorOf(*t);
  // The selection goes into a table of this connection alone, with each record's place, so
  // records equal at every level keep their order.
  if (!exec("CREATE TEMP TABLE IF NOT EXISTS ostra_sort(pos INTEGER PRIMARY KEY, rid INTEGER)") ||
      !exec("DELETE FROM temp.ostra_sort") || !exec("BEGIN"))
    return fail(kTableBadRequest, error_);
  {
    Statement insert(db_, "INSERT INTO temp.ostra_sort(pos, rid) VALUES (?, ?)");
    if (!insert) {
      exec("ROLLBACK");
      return storageFault("cannot sort the selection");
    }
    // pos is the record's present index, which the query uses as its last sort key.
    for (size_t i = 0; i < c.selection.size(); i++) {
      sqlite3_bind_int64(insert.s, 1, int64_t(i));
      sqlite3_bind_int64(insert.s, 2, c.selection[i]);
      if (sqlite3_step(insert.s) != SQLITE_DONE) {
        // The reason is taken before ROLLBACK, which would replace SQLite's message.
        int16_t e = storageFault("cannot sort the selection");
        exec("ROLLBACK");
        return e;
      }
      // Needed before the next turn can bind new values.
      sqlite3_reset(insert.s);
    }
  }
  if (!exec("COMMIT")) return fail(kTableBadRequest, error_);
  std::vector<int64_t> sorted;
  {
    // The left join keeps an id whose record has since been deleted, with NULL in its fields; an
    // inner join would drop it and shorten the selection.
    Statement s(db_, "SELECT p.rid FROM temp.ostra_sort p LEFT JOIN " + tableSql(t->number) +
                         " r ON r.rid = p.rid ORDER BY " + order + "p.pos");
    if (!s) return storageFault("cannot sort the selection");
    int rc;
    while ((rc = sqlite3_step(s.s)) == SQLITE_ROW) sorted.push_back(sqlite3_column_int64(s.s, 0));
    if (rc != SQLITE_DONE) return storageFault("cannot sort the selection");
  }
  // The result can be ignored: the next sort empties the table again before it fills it.
  exec("DELETE FROM temp.ostra_sort");
  if (sorted.size() != c.selection.size()) return fail(kTableBadRequest, "the selection changed");
  c.selection = std::move(sorted);
  c.position = c.selection.empty() ? -1 : 0;
  return loadCurrent(*t);
}

int16_t Tables::CountSelected(int16_t table, int32_t& count) const {
  Table* t = find(table);
  count = t ? int32_t(cursorOf(*t).selection.size()) : 0;
  return t ? kTableNoError : kTableNoSuchTable;
}

// An empty selection is no error: there is just no current record, which AtEnd reports.
int16_t Tables::FirstRecord(int16_t table) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  c.position = c.selection.empty() ? -1 : 0;
  return loadCurrent(*t);
}

int16_t Tables::NextRecord(int16_t table) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  // From "no current record" there is nowhere to go: it stays so.
  if (c.position >= 0) c.position++;
  return loadCurrent(*t);
}

// Unlike NextRecord, a position outside the selection is an error and leaves the current record
// and its unsaved changes as they were. Position 1 is index 0.
int16_t Tables::GoToSelected(int16_t table, int32_t position) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  if (position < 1 || size_t(position) > c.selection.size())
    return fail(kTableBadRequest,
                "the selection of " + t->name + " has no record " + std::to_string(position));
  c.position = position - 1;
  return loadCurrent(*t);
}

int16_t Tables::AtEnd(int16_t table, bool& atEnd) const {
  Table* t = find(table);
  // Asks for a current record and not for a position, so a new, unsaved record is not the end. A
  // missing table counts as the end.
  atEnd = !t || !cursorOf(*t).hasRecord;
  return t ? kTableNoError : kTableNoSuchTable;
}

int16_t Tables::GetField(int16_t table, int16_t field, Value& out) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  if (field < 1 || size_t(field) > t->fields.size())
    return fail(kTableNoSuchField, "table " + t->name + " has no field " + std::to_string(field));
  if (!c.hasRecord) return fail(kTableBadRequest, "table " + t->name + " has no current record");
  // Answers the record as it stands in memory, with changes not yet saved. A picture is still the
  // record's own block, which is why GetFieldValueService duplicates it for its caller.
  out = c.values[size_t(field - 1)];
  return kTableNoError;
}

int16_t Tables::SetField(int16_t table, int16_t field, const Value& value) {
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  if (field < 1 || size_t(field) > t->fields.size())
    return fail(kTableNoSuchField, "table " + t->name + " has no field " + std::to_string(field));
  const FieldDef& f = t->fields[size_t(field - 1)];
  if (!c.hasRecord) return fail(kTableBadRequest, "table " + t->name + " has no current record");
  Value v;
  std::string e = ConvertValue(value, valueTypeOfField(f.type), v);
  if (!e.empty()) return fail(kTableBadRequest, e + " (field " + f.name + ")");
  // An alpha value that is too long is cut without an error: 14 characters set into a field of
  // length 10 keep the first 10. A long text is refused instead.
  if (f.type == kFieldAlpha && v.text.size() > size_t(f.length)) v.text.resize(size_t(f.length));
  // The limit is the largest length that fits the signed 16-bit textLength of the service block.
  if (f.type == kFieldText && v.text.size() > 32767)
    return fail(kTableBadRequest, "a text field holds at most 32,767 characters");
  if (f.type == kFieldPicture && v.picture) {
    // The record keeps a copy of its own, whatever becomes of the caller's block.
    BlockHandle h = v.picture;
    if (!IsValidBlock(h) || DuplicateBlock(&h) != kNoErr)
      return fail(kTableBadRequest, "cannot copy the picture for field " + f.name);
    v.picture = h;
    v.owner = std::make_shared<OwnedBlock>(h);
  }
  // Stored last, so a refused value leaves the field as it was. The database sees it at
  // SaveRecord.
  c.values[size_t(field - 1)] = v;
  return kTableNoError;
}

int16_t Tables::ReadSelectionRange(int16_t table, int32_t first, int32_t last,
                                   const std::vector<int16_t>& fields,
                                   std::vector<std::vector<Value>>& columns) {
  // Gives one column per requested field, in the order asked, even when no rows follow.
  columns.assign(fields.size(), {});
  Table* t = find(table);
  if (!t) return fail(kTableNoSuchTable, "there is no table " + std::to_string(table));
  Cursor& c = cursorOf(*t);
  for (int16_t f : fields)
    if (f < 1 || size_t(f) > t->fields.size())
      return fail(kTableNoSuchField, "table " + t->name + " has no field " + std::to_string(f));
  if (first < 1) return fail(kTableBadRequest, "selection positions start at 1");
  if (size_t(last) > c.selection.size()) last = int32_t(c.selection.size());
  // A range that starts past the end, such as first 6 in a selection of 5, succeeds with empty
  // columns.
  if (first > last || fields.empty()) return kTableNoError;
  std::string sql = "SELECT ";
  for (size_t i = 0; i < fields.size(); i++) sql += (i ? ", " : "") + fieldSql(fields[i]);
  // Reads from the database and not from the cursor: the current record stays current, and its
  // unsaved changes do not show in the result.
  sql += " FROM " + tableSql(t->number) + " WHERE rid = ?";
  Statement s(db_, sql);
  if (!s) return storageFault("cannot read records");
  for (auto& c : columns) c.reserve(size_t(last - first + 1));
  for (int32_t k = first; k <= last; k++) {
    // Resetting at the top also suits the first turn, where the statement has not run yet.
    sqlite3_reset(s.s);
    if (sqlite3_bind_int64(s.s, 1, c.selection[size_t(k - 1)]) != SQLITE_OK)
      return storageFault("cannot read records");
    int rc = sqlite3_step(s.s);
    if (rc != SQLITE_ROW)
      return rc == SQLITE_DONE
                 ? fail(kTableBadRequest, "a record of the selection of " + t->name + " is gone")
                 : storageFault("cannot read records");
    // Result column i belongs to fields[i], not to field i + 1, so the type is looked up through
    // the field number. After a failure on a later record the columns still hold the rows read
    // before it.
    for (size_t i = 0; i < fields.size(); i++)
      columns[i].push_back(columnValue(s.s, int(i), t->fields[size_t(fields[i] - 1)].type));
  }
  return kTableNoError;
}

}  // namespace ostra
