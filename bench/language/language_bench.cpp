// Host code as users write it: a loop with an arithmetic and a text append, arrays filled and
// read element by element; arrays handed back to the host as every plug-in hands them (the old
// array freed, the new one taken over); a dBASE table read into host arrays through Bytewell's
// commands from host code. Counters give the time per iteration, element or record, which
// stays flat as the sizes grow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "host/mantlet/memory.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"

namespace {

// Runs `code` once and turns a non-empty answer, the host's error text, into a failed benchmark.
// SkipWithError does not unwind, so the caller carries on with its next statement.
void Run(benchmark::State& state, testkit::TestHost& host, const std::string& code) {
  std::string error = host.Run(code);
  if (!error.empty()) state.SkipWithError(error.c_str());
}


void Loop(benchmark::State& state) {
  testkit::TestHost host{std::vector<std::string>{"none"}};
  // The limit becomes part of the script text, built once before timing. For 10000 the body runs
  // 10000 times and leaves t as "n10000". t is replaced on each turn instead of growing, so the
  // cost of a turn does not rise with i.
  std::string code = "i := 0\nt := \"\"\nwhile i < " + std::to_string(state.range(0)) +
                     "\n  i := i + 1\n  t := \"n\" & i\nend\n";
  for (auto _ : state) Run(state, host, code);
  state.SetItemsProcessed(state.range(0) * int64_t(state.iterations()));
}
BENCHMARK(Loop)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void ArrayElements(benchmark::State& state) {
  testkit::TestHost host{std::vector<std::string>{"none"}};
  std::string n = std::to_string(state.range(0));
  // One item is a write to both arrays in the first loop and a read of counts in the second.
  // Indexes run from 1 to n. The script resets total and i itself because every pass runs in the
  // same host.
  std::string code = "array names: text[" + n + "]\narray counts: longint[" + n +
                     "]\ni := 1\nwhile i <= " + n +
                     "\n  names[i] := \"name \" & i\n  counts[i] := i * 2\n  i := i + 1\nend\n"
                     "total := 0\ni := 1\nwhile i <= size(names)\n  total := total + counts[i]\n"
                     "  i := i + 1\nend\n";
  for (auto _ : state) Run(state, host, code);
  state.SetItemsProcessed(state.range(0) * int64_t(state.iterations()));
}
BENCHMARK(ArrayElements)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A plug-in's new text array of n elements replaces the old one of n.
void HandArrayBack(benchmark::State& state) {
  testkit::TestHost host{std::vector<std::string>{"none"}};
  // The array calls in the loop take no host argument, so the service entry is handed over once,
  // ahead of them.
  well::WellStart(ostra::OstraHostService);
  int32_t n = int32_t(state.range(0));
  // A length byte, then the name. The hex escape ends at 'n' because that is no hex digit; a name
  // starting with a to f would be drawn into the escape.
  const uint8_t name[] = "\x05names";
  for (auto _ : state) {
    BlockHandle data = well::NewHostArrayData(kTypeTextArray, n, 0);
    // A null block stops the test before it is handed over. The cast to int16_t holds for sizes up
    // to 32767, and the largest registered size is 32000.
    if (!data || well::SetHostArrayByName(name, kTypeTextArray, int16_t(n), data) != 0)
      state.SkipWithError("the host did not take the array");
  }
  state.SetItemsProcessed(int64_t(n) * int64_t(state.iterations()));
}
BENCHMARK(HandArrayBack)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMicrosecond);

// A dBASE III table of n records (five fields, and a memo with `memos`) written as bytes.
std::string Table(int32_t n, bool memos) {
  // mkdtemp writes the final name into its argument, so this must be a writable array and not a
  // string literal.
  char tmpl[] = "/tmp/language-bench-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string path = dir + "/table.dbf";
  FILE* f = std::fopen(path.c_str(), "wb");
  FILE* memo = memos ? std::fopen((dir + "/table.dbt").c_str(), "wb") : nullptr;
  struct Field {
    const char* name;
    char type;
    uint8_t width, decimals;
  } fields[] = {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"DAY", 'D', 8, 0},
                {"FLAG", 'L', 1, 0},  {"COUNT", 'N', 8, 0}, {"NOTE", 'M', 10, 0}};
  int fieldCount = memos ? 6 : 5;
  // One flag byte plus the field widths: 48 bytes, or 58 with the memo field. These widths, the
  // `fields` table and the record format below must agree.
  uint16_t recordLength = uint16_t(1 + 20 + 10 + 8 + 1 + 8 + (memos ? 10 : 0));
  // The fixed part, 32 bytes per field and the closing '\r': 193 bytes for five fields, 225 for
  // six.
  uint16_t headerLength = uint16_t(32 + 32 * fieldCount + 1);
  uint8_t header[32] = {uint8_t(memos ? 0x83 : 3), 124, 1, 1};
  // The numbers go out in the machine's own byte order, which is the order dBASE expects on a
  // little-endian machine.
  std::memcpy(header + 4, &n, 4);
  std::memcpy(header + 8, &headerLength, 2);
  std::memcpy(header + 10, &recordLength, 2);
  std::fwrite(header, 1, 32, f);
  for (const Field& d : fields) {
    // NOTE stands last in `fields`, so stopping at five drops the memo field alone.
    if (&d - fields == fieldCount) break;
    uint8_t b[32] = {0};
    std::memcpy(b, d.name, std::strlen(d.name));
    b[11] = uint8_t(d.type);
    b[16] = d.width;
    b[17] = d.decimals;
    std::fwrite(b, 1, 32, f);
  }
  std::fputc('\r', f);
  for (int32_t r = 1; r <= n; r++) {
    char rec[80];
    // Record 101 gets the amount 101.01. At 1,000,000 the amount fills its ten columns exactly, so
    // a larger table needs wider fields. The memo number is always formatted, but without memos
    // recordLength cuts it off.
    std::snprintf(rec, sizeof rec, " %-20s%10.2f20240315%c%8d%10d", ("Name " + std::to_string(r)).c_str(),
                  r + (r % 100) / 100.0, r % 2 ? 'T' : 'F', r, r);  // memo r in block r
    std::fwrite(rec, 1, recordLength, f);
    if (memo) {
      char block[512] = {0};
      std::snprintf(block, sizeof block, "Memo of record %d: %s\x1A\x1A", r,
                    std::string(size_t(60 + r % 200), 'm').c_str());
      // The head fills block 0 and must come before the first memo, or memo r would not land in
      // block r. It stores n + 1, the first block after the last memo.
      if (r == 1) {
        char head[512] = {0};
        int32_t next = n + 1;
        std::memcpy(head, &next, 4);
        std::fwrite(head, 1, 512, memo);
      }
      std::fwrite(block, 1, 512, memo);
    }
  }
  std::fputc(0x1A, f);
  std::fclose(f);
  if (memo) std::fclose(memo);
  return path;
}

void ReadTable(benchmark::State& state) {
  int32_t n = int32_t(state.range(0));
  bool memos = state.range(1) != 0;
  std::string path = Table(n, memos);
  testkit::TestHost host{"Bytewell"};
  std::string windows = "C:" + path;
  std::string quoted;  // backslashes doubled inside the host text
  for (char c : windows) quoted += c == '/' ? std::string("\\\\") : std::string(1, c);
  // Records are read in windows of 32767, so 100000 records take four passes, the last starting at
  // 98302. `read` adds up the sizes that came back, and the arrays are left holding the last
  // window.
  std::string code = "var path: text\npath := \"" + quoted +
                     "\"\nvar ref: integer\nref := Bytewell.OpenReadOnly(path; \"\")\n" +
                     R"(array fields: integer[6]
array arrays: text[6]
array names: text[0]
array notes: text[0]
array amounts: real[0]
array days: date[0]
array flags: boolean[0]
array counts: longint[0]
count := )" + std::string(memos ? "6" : "5") + R"(
resize(fields; count)
resize(arrays; count)
i := 1
while i <= count
  fields[i] := i
  i := i + 1
end
arrays[1] := "names"
arrays[2] := "amounts"
arrays[3] := "days"
arrays[4] := "flags"
arrays[5] := "counts"
if count = 6
  arrays[6] := "notes"
end
first := 1
read := 0
while first <= )" + std::to_string(n) + R"(
  e := Bytewell.RecordsToArrays(ref; first; first + 32766; fields; arrays)
  read := read + size(names)
  first := first + 32767
end
Bytewell.Close(ref)
)";
  for (auto _ : state) Run(state, host, code);
  // The variables of the last run are still in the host, so its total can be checked after the
  // timing.
  if (host.Eval("read") != std::to_string(n)) state.SkipWithError("not every record was read");
  state.SetItemsProcessed(int64_t(n) * int64_t(state.iterations()));
  if (memos && host.Eval("notes[size(notes)]").find("Memo of record " + std::to_string(n) + ": ") != 0)
    state.SkipWithError("the last memo did not come back");
  // Both files must go first, since rmdir removes only an empty directory.
  unlink(path.c_str());
  if (memos) unlink((path.substr(0, path.size() - 3) + "dbt").c_str());
  rmdir(path.substr(0, path.rfind('/')).c_str());
}
BENCHMARK(ReadTable)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"records", "memos"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
