// Writing and reading 1,000,000-element longint and real arrays and 100,000 short texts through
// both stores (a document with Varstow, a bundle with Sheafer), each beside a plain
// fwrite/fread or memcpy of the same bytes in the same run: the limit they are measured against.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/array_layout.h"
#include "codec/value_stream.h"
#include "host/mantlet/memory.h"
#include "sheafer/sheafer.h"
#include "testing/fake_host.h"
#include "testing/host_arrays.h"
#include "testing/memory_transport.h"
#include "varstow/varstow.h"

using namespace varstore;
using namespace varstore::testing;

namespace {

// These counts leave out element 0, which the arrays have in addition.
constexpr int32_t kBigCount = 1000000;
constexpr int32_t kTextCount = 100000;

// Starts both stores with the fake host's entry in the fourth parameter. Each start call gets the
// address of that store's own field, and every later call must pass the same field again.
struct Stores {
  intptr_t varstow = 0;
  intptr_t sheafer = 0;
  Stores() {
    void* params[4] = {nullptr, nullptr, nullptr, reinterpret_cast<void*>(&FakeHost::Entry)};
    varstow::Dispatch(kSelectorStart, params, &varstow, nullptr);
    sheafer::Dispatch(kSelectorStart, params, &sheafer, nullptr);
  }
};

// Built on first use and then shared, so each store is started once per process, however many
// benchmarks run.
Stores& TheStores() {
  static Stores s;
  return s;
}

// This and the next function name the same file, once for the C library and once for the host.
// With process id 42 they give /tmp/varstore-bench-42 and C:\tmp\varstore-bench-42. They must
// change together, or the clean-up would miss the file.
std::string DocumentPath() { return "/tmp/varstore-bench-" + std::to_string(getpid()); }
std::string HostDocumentPath() { return "C:\\tmp\\varstore-bench-" + std::to_string(getpid()); }

HostArray Source(uint8_t type) {
  int32_t n = type == kTypeTextArray ? kTextCount : kBigCount;
  HostArray a = NewArray(type, n);
  // Runs from 0 to n inclusive, so element 0 gets a value as well. The largest longint is
  // 7,000,000.
  for (int32_t i = 0; i <= n; ++i) {
    if (type == kTypeLongintArray) Set<int32_t>(a, i, i * 7);
    if (type == kTypeRealArray) Set<double>(a, i, i * 0.5);
    if (type == kTypeTextArray) SetText(a, i, "text " + std::to_string(i));
  }
  return a;
}

// The stream image of the array, made by the codec once, for the plain runs.
std::vector<uint8_t> Image(const HostArray& a) {
  MemoryTransport t;
  ValueCodec c;
  // The element size has to be set before the array is written, since it shapes the bytes of a
  // real array.
  c.SetRealElementSize(kHostRealSize);
  c.transport = &t;
  WriteArrayItem(c, a);
  return t.data;
}

// Each pass creates a document, opens it, writes the array, opens it again and reads the array
// into a new one. All of that is timed, the removal of the previous file included.
void Varstow(benchmark::State& state, uint8_t type) {
  Stores& s = TheStores();
  HostArray a = Source(type);
  std::string path = DocumentPath();
  std::string hostPath = HostDocumentPath();
  uint8_t name[256];
  name[0] = uint8_t(hostPath.size());
  std::memcpy(name + 1, hostPath.data(), hostPath.size());
  uint8_t code[5] = {4, 'O', 'S', 'T', 'R'};
  // The size of the codec's image serves as the byte count, so the rates compare directly with the
  // plain runs. It is doubled at the end because each byte is written and read.
  int64_t bytes = int64_t(Image(a).size());
  for (auto _ : state) {
    std::remove(path.c_str());
    void* create[4] = {name, code, code, nullptr};
    ResultCell r{};
    varstow::Dispatch(2, create, &s.varstow, &r);
    void* open[4] = {name, nullptr, nullptr, nullptr};
    varstow::Dispatch(3, open, &s.varstow, &r);
    int32_t doc = r.value;
    void* write[4] = {&doc, &a, nullptr, nullptr};
    varstow::Dispatch(19, write, &s.varstow, &r);
    varstow::Dispatch(4, write, &s.varstow, &r);
    varstow::Dispatch(3, open, &s.varstow, &r);
    // The second open answers a new reference. `read` holds the address of `doc`, so it must be
    // stored before the read call.
    doc = r.value;
    HostArray b = NewArray(type, 0);
    void* read[4] = {&doc, &b, nullptr, nullptr};
    varstow::Dispatch(20, read, &s.varstow, &r);
    varstow::Dispatch(1, read, &s.varstow, &r);
    // Checks the status and the element count; the values themselves are not compared.
    if (r.value != 0 || b.count != a.count) state.SkipWithError("round trip failed");
    varstow::Dispatch(4, read, &s.varstow, &r);
    FreeArray(b);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * bytes * 2);
  FreeArray(a);
}

// The same round trip with a bundle held in memory, so no path or file is involved. The array read
// back and the bundle are both released in every pass.
void Sheafer(benchmark::State& state, uint8_t type) {
  Stores& s = TheStores();
  HostArray a = Source(type);
  int64_t bytes = int64_t(Image(a).size());
  for (auto _ : state) {
    ResultCell r{};
    sheafer::Dispatch(2, nullptr, &s.sheafer, &r);
    int32_t bundle = r.value;
    void* write[4] = {&bundle, &a, nullptr, nullptr};
    sheafer::Dispatch(25, write, &s.sheafer, &r);
    // The position goes back to 0 after the write, so that the read starts at the item just
    // written.
    int32_t zero = 0;
    void* rewind[4] = {&bundle, &zero, nullptr, nullptr};
    sheafer::Dispatch(7, rewind, &s.sheafer, &r);
    HostArray b = NewArray(type, 0);
    void* read[4] = {&bundle, &b, nullptr, nullptr};
    sheafer::Dispatch(26, read, &s.sheafer, &r);
    sheafer::Dispatch(1, read, &s.sheafer, &r);
    if (r.value != 0 || b.count != a.count) state.SkipWithError("round trip failed");
    FreeArray(b);
    // The bundle reference is itself a block handle, and the benchmark frees it directly.
    FreeRelocatableBlock(BlockHandle(bundle));
  }
  state.SetBytesProcessed(state.iterations() * bytes * 2);
  FreeArray(a);
}

// The limit for the document: the same bytes written with fwrite and read back with fread.
void PlainFile(benchmark::State& state, uint8_t type) {
  HostArray a = Source(type);
  std::vector<uint8_t> image = Image(a);
  // Sized once before the loop, so the timed part holds file work and no allocation.
  std::vector<uint8_t> back(image.size());
  std::string path = DocumentPath() + "-plain";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(image.data(), 1, image.size(), f);
    // Closing flushes the buffered bytes, which must reach the file before it is opened for
    // reading.
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(back.data(), 1, back.size(), f);
    std::fclose(f);
    if (got != image.size()) state.SkipWithError("short read");
    benchmark::DoNotOptimize(back.data());
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * int64_t(image.size()) * 2);
  FreeArray(a);
}

// The limit for the bundle: the same bytes copied into memory and out again.
void PlainMemory(benchmark::State& state, uint8_t type) {
  HostArray a = Source(type);
  std::vector<uint8_t> image = Image(a);
  for (auto _ : state) {
    // Both vectors are made anew in each pass, so their allocation and zero fill count towards the
    // time.
    std::vector<uint8_t> block(image.size());
    std::memcpy(block.data(), image.data(), image.size());
    std::vector<uint8_t> back(image.size());
    std::memcpy(back.data(), block.data(), block.size());
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(image.size()) * 2);
  FreeArray(a);
}

}  // namespace

// Each capture passes the element type as the extra argument and adds its label to the name, as in
// Varstow/Longints. Every store is followed by its plain limit, so the two lines stand together in
// the report.
BENCHMARK_CAPTURE(Varstow, Longints, kTypeLongintArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainFile, Longints, kTypeLongintArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sheafer, Longints, kTypeLongintArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainMemory, Longints, kTypeLongintArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Varstow, Reals, kTypeRealArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainFile, Reals, kTypeRealArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sheafer, Reals, kTypeRealArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainMemory, Reals, kTypeRealArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Varstow, Texts, kTypeTextArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainFile, Texts, kTypeTextArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sheafer, Texts, kTypeTextArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainMemory, Texts, kTypeTextArray)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
