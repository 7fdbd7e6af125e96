// Writing and reading 100,000 records of a six-field table: through the table engine, through
// the commands with host arrays, with python3-dbf (memos included) and with shapelib (no memos).
// Each reports records per second; the ratios to the peers are printed after the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

#include "host/mantlet/memory.h"
#include "plugins/bytewell/tables/dbf_engine.h"
#include "plugins/bytewell/tables/table_commands.h"
#include "plugins/bytewell/tables/tests/posix_files.h"
#include "runtime/ostra/host.h"
#include "runtime/testkit/testkit.h"
#include "well/host_entry.h"

#ifdef BENCH_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// Measures one full pass per iteration: make an empty table, write kRecords records, then open the
// file again and read them back. Engine and Commands share MakeTable, PythonDbf runs a generated
// script in a child process, and Shapelib is built only with BENCH_HAVE_SHAPELIB. The clock also
// covers making the table and opening and closing files. Average seconds per pass go into gSeconds
// under a short key, and main divides those values after the run, then deletes the scratch folder.
constexpr int32_t kRecords = 100000;
std::map<std::string, double> gSeconds;  // by benchmark, for the ratios

std::string Folder() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/bytewell-bench-XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return dir;
}

// Notes differ in length with r: 60 to 259 letters follow the prefix, so record 1 takes 18 + 61 =
// 79 bytes and record 199 takes 20 + 259 = 279. The script in PythonDbf builds the same text, and
// the two must stay alike for the ratio to mean anything.
std::string Note(int32_t r) {
  return "Memo of record " + std::to_string(r) + ": " + std::string(size_t(60 + r % 200), 'm');
}

// Name, type letter, width and decimals, in the form that sscanf in MakeTable reads. NOTE has to
// stay last, because a table without memos takes the first five entries.
const char* kFields[] = {"NAME C 20 0", "AMOUNT N 10 2", "DAY D 8 0", "FLAG L 1 0",
                         "COUNT N 8 0", "NOTE M 10 0"};

// Stores a length byte and then the characters, with no closing zero. Text over 255 characters is
// cut, so p needs at most 256 bytes.
void SetPascal(uint8_t* p, const std::string& s) {
  p[0] = uint8_t(std::min<size_t>(s.size(), 255));
  std::memcpy(p + 1, s.data(), p[0]);
}

// An empty table of the six fields at path, through the engine.
void MakeTable(bytewell::DbfContext* ctx, const std::string& path, bool memos) {
  using namespace bytewell;
  // Leftovers of the last iteration go first. The memo path comes from swapping the last three
  // characters, so path must end in a three-letter extension: engine.dbf gives engine.dbt.
  unlink(path.c_str());
  std::string memoPath = path.substr(0, path.size() - 3) + "dbt";
  unlink(memoPath.c_str());
  SetDeletionSlot(ctx);
  int n = memos ? 6 : 5;
  // Byte 0 of a dBASE record is its deletion mark, so the fields start at 1: NAME at 1, AMOUNT at
  // 21, DAY at 31, FLAG at 39, COUNT at 40 and NOTE at 48. After the loop, offset is the record
  // length: 58 with memos, 48 without.
  uint32_t offset = 1;
  for (int i = 1; i <= n; ++i) {
    char name[16], type[4];
    int w = 0, d = 0;
    std::sscanf(kFields[i - 1], "%15s %3s %d %d", name, type, &w, &d);
    DbfField& f = ctx->fields[i];
    f.name[0] = uint8_t(std::strlen(name));
    std::memcpy(f.name + 1, name, f.name[0]);
    f.type = uint8_t(type[0]);
    f.width = uint8_t(w);
    f.decimals = uint8_t(d);
    f.offset = uint16_t(offset);
    offset += uint32_t(w);
  }
  ctx->fieldCount = int16_t(n);
  ctx->recordLength = int16_t(offset);
  // The header is a 32-byte block, 32 bytes for each field and one end byte: 225 bytes for six
  // fields, 193 for five.
  ctx->headerLength = int16_t(32 * (n + 1) + 1);
  ctx->version = memos ? 0x83 : 3;
  posixfiles::Create(path.c_str(), 0, 0);
  TableFileRef ref = 0;
  posixfiles::Open(path.c_str(), kOpenReadWrite, &ref);
  WriteDbfHeader(ctx, ref);
  posixfiles::Close(ref);
  if (memos) {
    posixfiles::Create(memoPath.c_str(), 0, 0);
    posixfiles::Open(memoPath.c_str(), kOpenReadWrite, &ref);
    // A dBASE III memo file opens with a 512-byte block whose first bytes hold the number of the
    // next free block, low byte first. Block 0 is this header itself, so an empty file says 1.
    uint8_t block[512] = {1};
    posixfiles::WriteAt(ref, 0, 512, block);
    posixfiles::Close(ref);
  }
}

void Engine(benchmark::State& state, bool memos) {
  using namespace bytewell;
  SetTableFileOps(posixfiles::Ops());
  std::string path = Folder() + (memos ? "/engine.dbf" : "/engine_plain.dbf");
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto* ctx = new DbfContext();
    ctx->ops = posixfiles::Ops();
    MakeTable(ctx, path, memos);
    // The context that made the file is dropped, and the next one gets the layout from
    // ReadDbfHeader, as for a table that already exists.
    delete ctx;
    // One command's worth of writing: a context, every record, one finish.
    ctx = new DbfContext();
    ctx->ops = posixfiles::Ops();
    posixfiles::Open(path.c_str(), kOpenReadWrite, &ctx->ref);
    if (ReadDbfHeader(ctx) != 0) state.SkipWithError("header");
    uint8_t v[256];
    for (int32_t r = 1; r <= kRecords; ++r) {
      SetPascal(v, "Name " + std::to_string(r));
      WriteDbfField(ctx, r, nullptr, 1, v);
      // The remainder keeps the text to eight characters at most, inside AMOUNT's width of 10:
      // record 12345 gives 12345.45, and record 100000 gives 0.0.
      SetPascal(v, std::to_string(r % 100000) + "." + std::to_string(r % 100));
      WriteDbfField(ctx, r, nullptr, 2, v);
      SetPascal(v, "20240315");
      WriteDbfField(ctx, r, nullptr, 3, v);
      SetPascal(v, r % 2 ? "T" : "F");
      WriteDbfField(ctx, r, nullptr, 4, v);
      SetPascal(v, std::to_string(r));
      WriteDbfField(ctx, r, nullptr, 5, v);
      if (memos) {
        std::string note = Note(r);
        // A note reaches 281 bytes, more than a length byte can count, so it goes in as a pointer
        // and a separate length and not through v.
        WriteMemo(ctx, r, 6, reinterpret_cast<const uint8_t*>(note.data()), int32_t(note.size()));
      }
    }
    if (FinishDbf(ctx) != 0) state.SkipWithError("finish");
    posixfiles::Close(ctx->ref);
    delete ctx;
    // Reading it all back.
    ctx = new DbfContext();
    ctx->ops = posixfiles::Ops();
    posixfiles::Open(path.c_str(), kOpenReadWrite, &ctx->ref);
    ReadDbfHeader(ctx);
    size_t bytes = 0;
    std::string memo;
    // The bound is the count held by the reopened context, not kRecords, so the check after the
    // loop shows whether the write pass left the right count in the file.
    for (int32_t r = 1; r <= ctx->recordCount; ++r) {
      for (int16_t f = 1; f <= 5; ++f) {
        ReadDbfField(ctx, r, nullptr, f, v);
        bytes += v[0];
      }
      if (memos) {
        ReadDbfField(ctx, r, nullptr, 6, v);
        ReadMemo(ctx, v, &memo);
        bytes += memo.size();
      }
    }
    if (ctx->recordCount != kRecords) state.SkipWithError("count");
    FinishDbf(ctx);
    posixfiles::Close(ctx->ref);
    delete ctx;
    benchmark::DoNotOptimize(bytes);
  }
  // Average over the iterations. A pass writes and reads its records but counts them once, so 0.25
  // s per pass gives 400,000 records/s.
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
  gSeconds[memos ? "engine" : "engine_plain"] = s;
  state.counters["records/s"] = double(kRecords) / s;
}

// Through selectors 28 and 27 with host arrays (a host array holds at most 32,767 elements, so
// the records go in four commands of 25,000).
void Commands(benchmark::State& state) {
  using namespace bytewell;
  testkit::TestHost host{std::vector<std::string>{"none"}};
  well::WellStart(ostra::OstraHostService);
  SetTableFileOps(posixfiles::Ops());
  std::string path = Folder() + "/commands.dbf";
  // Must divide kRecords, or the last command would run past the final record.
  constexpr int32_t kChunk = 25000;
  std::vector<std::string> names, notes;
  std::vector<double> amounts;
  std::vector<DateValue> days;
  std::vector<bool> flags;
  std::vector<int32_t> counts;
  // The source vectors are built before the clock starts. Every write command gets the same 25,000
  // values, so record 25,001 holds what record 1 holds.
  for (int32_t r = 1; r <= kChunk; ++r) {
    names.push_back("Name " + std::to_string(r));
    amounts.push_back(r + (r % 100) / 100.0);
    days.push_back(DateValue{15, 3, 2024});
    flags.push_back(r % 2);
    counts.push_back(r);
    notes.push_back(Note(r));
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    auto* ctx = new DbfContext();
    ctx->ops = posixfiles::Ops();
    MakeTable(ctx, path, true);
    delete ctx;
    // The two arrays pair up by position: field 1 goes with the host array called names, field 6
    // with notes.
    host.SetIntegerArray("fields", {1, 2, 3, 4, 5, 6});
    host.SetTextArray("arrays", {"names", "amounts", "days", "flags", "counts", "notes"});
    for (int32_t first = 1; first <= kRecords; first += kChunk) {
      // Copying the vectors into host arrays is inside the timed loop, so the result includes it.
      host.SetTextArray("names", names);
      host.SetRealArray("amounts", amounts);
      host.SetDateArray("days", days);
      host.SetBooleanArray("flags", flags);
      host.SetLongintArray("counts", counts);
      host.SetTextArray("notes", notes);
      TableFileRef ref = 0;
      posixfiles::Open(path.c_str(), kOpenReadWrite, &ref);
      // Parameters go in by address, so ref and first must outlive the call. first takes the
      // values 1, 25001, 50001 and 75001; the read command below also gets last, which is
      // inclusive, as in 1 to 25000.
      std::vector<void*> p = {&ref, &first, host.Array("fields"), host.Array("arrays")};
      ResultCell cell{};
      bool handled = false;
      if (TableCommand(28, p.data(), &cell, &handled) != 0) state.SkipWithError("write");
      posixfiles::Close(ref);
    }
    size_t got = 0;
    for (int32_t first = 1; first <= kRecords; first += kChunk) {
      int32_t last = first + kChunk - 1;
      TableFileRef ref = 0;
      posixfiles::Open(path.c_str(), kOpenReadWrite, &ref);
      std::vector<void*> p = {&ref, &first, &last, host.Array("fields"), host.Array("arrays")};
      ResultCell cell{};
      bool handled = false;
      if (TableCommand(27, p.data(), &cell, &handled) != 0) state.SkipWithError("read");
      posixfiles::Close(ref);
      got += size_t(host.Array("notes")->count);
    }
    if (got != size_t(kRecords)) state.SkipWithError("count");
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
  gSeconds["commands"] = s;
  state.counters["records/s"] = double(kRecords) / s;
}

// Timing covers the whole child process, so starting the interpreter and importing dbf count too.
// An uncaught Python exception gives a nonzero exit status, which is how a failure is noticed.
void PythonDbf(benchmark::State& state) {
  std::string script = Folder() + "/peer.py";
  FILE* f = std::fopen(script.c_str(), "w");
  // The script passes through fprintf, so percent signs meant for Python are doubled; the single
  // %d in range takes kRecords.
  std::fprintf(f,
               "import dbf, datetime, sys\n"
               "path = sys.argv[1]\n"
               "t = dbf.Table(path, 'NAME C(20); AMOUNT N(10,2); DAY D; FLAG L; COUNT N(8,0); "
               "NOTE M', dbf_type='db3')\n"
               "t.open(dbf.READ_WRITE)\n"
               "day = datetime.date(2024, 3, 15)\n"
               "for r in range(1, %d + 1):\n"
               "  t.append(('Name %%d' %% r, r + (r %% 100) / 100.0, day, r %% 2 == 1, r,\n"
               "            'Memo of record %%d: ' %% r + 'm' * (60 + r %% 200)))\n"
               "t.close()\n"
               "t = dbf.Table(path)\n"
               "t.open()\n"
               "n = 0\n"
               "for rec in t:\n"
               "  n += len(rec.name) + len(rec.note) + int(rec.count) + int(rec.flag)\n"
               "  x = rec.amount, rec.day\n"
               "t.close()\n"
               "print(len(t))\n",
               kRecords);
  std::fclose(f);
  std::string path = Folder() + "/python.dbf";
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    unlink(path.c_str());
    std::string memo = Folder() + "/python.dbt";
    unlink(memo.c_str());
    std::string cmd = "/usr/bin/python3 " + script + " " + path + " > /dev/null";
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("python3-dbf failed");
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
  gSeconds["python"] = s;
  state.counters["records/s"] = double(kRecords) / s;
}

#ifdef BENCH_HAVE_SHAPELIB
// Writes the five fields without NOTE, to match engine_plain. Record numbers start at 0 here,
// hence r + 1 in the values.
void Shapelib(benchmark::State& state) {
  std::string path = Folder() + "/shapelib.dbf";
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    unlink(path.c_str());
    DBFHandle h = DBFCreate(path.c_str());
    DBFAddField(h, "NAME", FTString, 20, 0);
    DBFAddField(h, "AMOUNT", FTDouble, 10, 2);
    DBFAddNativeFieldType(h, "DAY", 'D', 8, 0);
    DBFAddNativeFieldType(h, "FLAG", 'L', 1, 0);
    DBFAddField(h, "COUNT", FTInteger, 8, 0);
    for (int32_t r = 0; r < kRecords; ++r) {
      std::string name = "Name " + std::to_string(r + 1);
      DBFWriteStringAttribute(h, r, 0, name.c_str());
      DBFWriteDoubleAttribute(h, r, 1, (r + 1) + ((r + 1) % 100) / 100.0);
      DBFWriteStringAttribute(h, r, 2, "20240315");
      DBFWriteLogicalAttribute(h, r, 3, (r + 1) % 2 ? 'T' : 'F');
      DBFWriteIntegerAttribute(h, r, 4, r + 1);
    }
    // Closing writes the pending record and the final record count to the file, so it must come
    // before the table is opened for reading.
    DBFClose(h);
    h = DBFOpen(path.c_str(), "rb");
    size_t bytes = 0;
    int n = DBFGetRecordCount(h);
    for (int r = 0; r < n; ++r) {
      // The returned string sits in a buffer that shapelib reuses, so its length is taken before
      // the next read.
      bytes += std::strlen(DBFReadStringAttribute(h, r, 0));
      bytes += size_t(DBFReadDoubleAttribute(h, r, 1));
      bytes += std::strlen(DBFReadStringAttribute(h, r, 2));
      bytes += std::strlen(DBFReadLogicalAttribute(h, r, 3));
      bytes += size_t(DBFReadIntegerAttribute(h, r, 4));
    }
    DBFClose(h);
    if (n != kRecords) state.SkipWithError("count");
    benchmark::DoNotOptimize(bytes);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
             double(state.iterations());
  gSeconds["shapelib"] = s;
  state.counters["records/s"] = double(kRecords) / s;
}
BENCHMARK(Shapelib)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

void EngineWithMemos(benchmark::State& state) { Engine(state, true); }
void EngineWithoutMemos(benchmark::State& state) { Engine(state, false); }
BENCHMARK(EngineWithMemos)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(EngineWithoutMemos)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Commands)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PythonDbf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Peer time over our time: 2 s against 0.25 s prints 8.0x, and above 1 means ours is faster. The
  // count calls come first because indexing the map would add a zero entry for a benchmark that
  // was filtered out or not built; such a pair prints nothing.
  auto ratio = [](const char* ours, const char* peer, const char* what) {
    if (gSeconds.count(ours) && gSeconds.count(peer) && gSeconds[ours] > 0)
      std::printf("%-52s %.1fx\n", what, gSeconds[peer] / gSeconds[ours]);
  };
  ratio("engine", "python", "engine with memos vs python3-dbf (speed ratio)");
  ratio("commands", "python", "commands with host arrays vs python3-dbf (speed ratio)");
  ratio("engine_plain", "shapelib", "engine without memos vs shapelib (speed ratio)");
  std::string cmd = "rm -rf '" + Folder() + "'";
  if (std::system(cmd.c_str()) != 0) return 1;
  return 0;
}
