// What the table tests share: a host with variables, the Linux file operations, a scratch
// folder, host tables served by a small fake of the record services, and raw command calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/mantlet/memory.h"
#include "plugins/bytewell/tables/table_commands.h"
#include "plugins/bytewell/tables/tests/posix_files.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"
#include "well/host_entry.h"
#include "well/value_text.h"

namespace tabletest {

// ---------------------------------------------------------------------------------------------
// Host tables: fields of a type each, records of field values held as texts or numbers.

struct FakeValue {
  // The field's type in FakeTable decides which member holds the value; the others stay at their
  // defaults.
  std::string text;  // alpha, text
  double real = 0;
  DateValue date{};
  int32_t number = 0;  // integer, longint, time, Boolean
};

// Rows in records and pending are indexed like types, so each needs an unused slot 0: a table of
// three fields has four entries in all of them.
struct FakeTable {
  std::vector<int16_t> types;                  // by field from 1 (types[0] unused)
  std::vector<std::vector<FakeValue>> records;
  std::vector<FakeValue> pending;              // the record being created
  bool creating = false;
  // Counts from 0 and may run past the last record, which FieldOf then reports.
  size_t current = 0;
};

inline std::vector<FakeTable>& Tables() {
  static std::vector<FakeTable> t;
  return t;
}

// Table numbers start at 1, so table 1 is Tables()[0]. Success clears the block's error, which is
// why the services built on this do not set it themselves.
inline FakeTable* TableOf(ServiceBlock* b) {
  if (b->table < 1 || size_t(b->table) > Tables().size()) {
    b->error = kHostNoSuchTable;
    return nullptr;
  }
  b->error = 0;
  return &Tables()[size_t(b->table - 1)];
}

// Call it after TableOf, which has cleared the error; this only sets it on failure. With four
// entries in types, fields 1 to 3 pass and 4 is refused.
inline FakeValue* FieldOf(ServiceBlock* b, FakeTable* t) {
  if (b->field < 1 || size_t(b->field) >= t->types.size()) {
    b->error = kHostNoSuchField;
    return nullptr;
  }
  // Must come before the check for a current record: a new record can be filled while the table is
  // still empty, and the current one stays untouched.
  if (t->creating) return &t->pending[size_t(b->field)];
  if (t->current >= t->records.size()) {
    b->error = 4002;  // no current record
    return nullptr;
  }
  return &t->records[t->current][size_t(b->field)];
}

inline void InstallFakeTableServices() {
  using ostra::Host;
  Host::RegisterService(kServiceCountTables, [](ServiceBlock* b) {
    b->error = 0;
    b->value1 = int32_t(Tables().size());
  });
  Host::RegisterService(kServiceCountFields, [](ServiceBlock* b) {
    // Slot 0 is no field, hence the minus one.
    if (FakeTable* t = TableOf(b)) b->value1 = int32_t(t->types.size() - 1);
  });
  Host::RegisterService(kServiceGetFieldProperties, [](ServiceBlock* b) {
    FakeTable* t = TableOf(b);
    if (!t) return;
    // Checked here and not through FieldOf, which needs a current record: an empty table still has
    // field properties.
    if (b->field < 1 || size_t(b->field) >= t->types.size()) {
      b->error = kHostNoSuchField;
      return;
    }
    b->value1 = t->types[size_t(b->field)];
  });
  Host::RegisterService(kServiceCountSelectedRecords, [](ServiceBlock* b) {
    // There is no real selection; all records of the table count as selected.
    if (FakeTable* t = TableOf(b)) b->value1 = int32_t(t->records.size());
  });
  Host::RegisterService(kServiceFirstRecord, [](ServiceBlock* b) {
    if (FakeTable* t = TableOf(b)) t->current = 0;
  });
  Host::RegisterService(kServiceNextRecord, [](ServiceBlock* b) {
    // Stepping past the last record is no error here. The next field access answers 4002.
    if (FakeTable* t = TableOf(b)) ++t->current;
  });
  Host::RegisterService(kServiceCreateRecord, [](ServiceBlock* b) {
    if (FakeTable* t = TableOf(b)) {
      t->creating = true;
      t->pending.assign(t->types.size(), FakeValue{});
    }
  });
  Host::RegisterService(kServiceSaveRecord, [](ServiceBlock* b) {
    if (FakeTable* t = TableOf(b)) {
      t->records.push_back(t->pending);
      // From here field calls go to the current record again, which saving does not move to the
      // new one.
      t->creating = false;
    }
  });
  Host::RegisterService(kServiceGetFieldValue, [](ServiceBlock* b) {
    FakeTable* t = TableOf(b);
    FakeValue* v = t ? FieldOf(b, t) : nullptr;
    if (!v) return;
    switch (t->types[size_t(b->field)]) {
      case well::kFieldAlpha:
        // A length byte and at most 80 characters fit in text81, so a text of 100 is cut to 80.
        // The copy below uses the cut length.
        b->text81[0] = uint8_t(std::min<size_t>(v->text.size(), 80));
        std::memcpy(b->text81 + 1, v->text.data(), b->text81[0]);
        break;
      case well::kFieldText: {
        TextValue tv = testkit::MakeText(v->text);  // a copy the caller frees
        b->textLength = tv.length;
        b->textHandle = tv.handle;
        break;
      }
      case well::kFieldReal: b->real = v->real; break;
      case well::kFieldDate: b->date = v->date; break;
      case well::kFieldBoolean:
      // Booleans travel in the 16-bit member with the integers; the default below serves longints
      // and times.
      case well::kFieldInteger: b->integer = int16_t(v->number); break;
      default: b->longint = v->number; break;
    }
  });
  Host::RegisterService(kServiceSetFieldValue, [](ServiceBlock* b) {
    FakeTable* t = TableOf(b);
    FakeValue* v = t ? FieldOf(b, t) : nullptr;
    if (!v) return;
    switch (t->types[size_t(b->field)]) {
      case well::kFieldAlpha: v->text.assign(reinterpret_cast<char*>(b->text81 + 1), b->text81[0]); break;
      case well::kFieldText: {
        TextValue tv{b->textLength, b->textHandle};
        // The record keeps its own copy of the bytes and does not depend on the handle afterwards.
        v->text = testkit::TextBytes(tv);
        break;
      }
      case well::kFieldReal: v->real = b->real; break;
      case well::kFieldDate: v->date = b->date; break;
      case well::kFieldBoolean:
      case well::kFieldInteger: v->number = b->integer; break;
      default: v->number = b->longint; break;
    }
  });
}

// ---------------------------------------------------------------------------------------------

struct TableTest : ::testing::Test {
  // No plug-in is named, since Call goes to TableCommand directly.
  testkit::TestHost host{std::vector<std::string>{}};
  std::string dir;

  // The host tables, dialog replies and ordered failures are statics that outlive a test, so they
  // are cleared here. A test fills them after this has run.
  void SetUp() override {
    well::WellStart(ostra::OstraHostService);
    bytewell::SetTableFileOps(posixfiles::Ops());
    InstallFakeTableServices();
    Tables().clear();
    posixfiles::state().dialogReplies.clear();
    posixfiles::state().createFailures = 0;
    // mkdtemp writes the folder's final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/bytewell-tables-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // Closes what a test left open. The iterator moves on before the close, and the entries stay
    // in the map until the clear below.
    for (auto it = posixfiles::state().open.begin(); it != posixfiles::state().open.end();)
      close((it++)->second.first);
    posixfiles::state().open.clear();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // A missing file reads as an empty string, so this alone cannot tell it from an empty file.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are readable
    // on return. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Goes around the commands, straight to the file operations. A failure is recorded in the test
  // and gives 0, which is no open reference.
  int16_t Open(const std::string& path) {
    int16_t ref = 0;
    EXPECT_EQ(posixfiles::Open(path.c_str(), bytewell::kOpenReadWrite, &ref), 0) << path;
    return ref;
  }
  void Close(int16_t ref) { EXPECT_EQ(posixfiles::Close(ref), 0); }

  // Runs a selector with the parameters; answers the cell's value.
  int32_t Call(int32_t selector, std::vector<void*> params) {
    ResultCell cell{};
    // A recognisable start value: a command that never sets its result answers 23130, not a 0 that
    // would pass for success.
    cell.value = 0x5A5A;
    bool handled = false;
    // The commands get bare pointers in parameter order, so what they point to must live until
    // this returns.
    bytewell::TableCommand(selector, params.data(), &cell, &handled);
    EXPECT_TRUE(handled);
    return cell.value;
  }

  // A text parameter (the caller keeps it alive; freed at the end of the test's host).
  TextValue Text(const std::string& s) { return testkit::MakeText(s); }
  // Room for the length byte and 255 characters. Keep the vector in a variable while its data() is
  // in use.
  static std::vector<uint8_t> Pascal(const std::string& s) {
    std::vector<uint8_t> p(256, 0);
    testkit::SetPascal(p.data(), s);
    return p;
  }

  // Creates a table with selector 23 from "NAME TYPE WIDTH DECIMALS" lines.
  int16_t CreateTable(const std::string& path, const std::vector<std::string>& fields) {
    std::vector<std::string> names, types;
    std::vector<int16_t> widths, decimals;
    for (const std::string& f : fields) {
      std::istringstream in(f);
      std::string n, t;
      // Missing numbers stay 0, so "NOTE M" is enough for a memo field, while "PRICE N 8 2" gives
      // width 8 and 2 decimals.
      int w = 0, d = 0;
      in >> n >> t >> w >> d;
      names.push_back(n);
      types.push_back(t);
      widths.push_back(int16_t(w));
      decimals.push_back(int16_t(d));
    }
    // The command takes host arrays, so the columns become host variables. It may write to them,
    // as with a memo field's width, and a test can look at cWidths afterwards.
    host.SetTextArray("cNames", names);
    host.SetTextArray("cTypes", types);
    host.SetIntegerArray("cWidths", widths);
    host.SetIntegerArray("cDecimals", decimals);
    TextValue p = Text(path);
    auto type = Pascal("DBF "), creator = Pascal("OSTR"), memo = Pascal("DBT "), prompt = Pascal("");
    // The order is that of Bytewell.CreateTable in host code: four arrays, path, file type,
    // creator, memo file type, prompt. The answer is the command's status, 0 for success.
    return int16_t(Call(23, {host.Array("cNames"), host.Array("cTypes"), host.Array("cWidths"),
                             host.Array("cDecimals"), &p, type.data(), creator.data(), memo.data(),
                             prompt.data()}));
  }
};

}  // namespace tabletest
