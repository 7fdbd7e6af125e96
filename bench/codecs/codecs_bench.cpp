// Encoding and decoding 64 MiB with each codec, file to file as the plug-in runs them, beside
// the command-line peer a user would otherwise run on the same file (coreutils base64, sharutils
// uuencode/uudecode, qprint). The summary at the end gives each codec's speed over the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "plugins/corvid/codecs/applesingle.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/codecs/binhex.h"
#include "plugins/corvid/codecs/macbinary.h"
#include "plugins/corvid/codecs/quoted_printable.h"
#include "plugins/corvid/codecs/uuencode.h"

namespace corvid {
namespace {

// Times the codecs in Codecs() and the shell commands in kPeers, three iterations each. A name
// such as base64/encode ties the parts together: it selects the codec, the input file and the
// peer, and keys the results. PrepareFiles makes the inputs on first use, outside the timed parts.
// Ours and Peer take the time by hand and pass it to Record, which keeps the best rate for
// PrintSummary, so the summary must come after the run.
constexpr size_t kSize = 64u << 20;

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/corvid-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  return folder;
}
std::string PathOf(const std::string& name) { return Folder() + "/" + name; }

void WriteFile(const std::string& name, const std::string& data) {
  std::ofstream(PathOf(name), std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// BinHex and MacBinary put the length of the data in a header ahead of it, so dataLength has to
// equal the size of plain.bin.
CodecFileInfo Info() {
  CodecFileInfo info;
  info.name = "plain.bin";
  info.type = FourCC("BINA");
  info.creator = FourCC("ZVH ");
  info.dataLength = kSize;
  return info;
}

using Codec = int16_t (*)(ByteSource&, ByteSink&);

// Runs a codec from one file to /dev/null.
int16_t RunFile(Codec codec, const std::string& input) {
  FILE* in = fopen(PathOf(input).c_str(), "rb");
  FILE* out = fopen("/dev/null", "wb");
  if (in == nullptr || out == nullptr) std::abort();
  // The range runs from 0 to the largest 64-bit value, so the codec reads on to the end of the
  // file, whatever its size.
  StdioRangeSource source(in, 0, UINT64_MAX);
  StdioSink sink(out);
  int16_t status = codec(source, sink);
  fclose(in);
  fclose(out);
  return status;
}

// Lambdas without captures turn into plain function pointers, which gives codecs with different
// parameters one signature. Keys must be a kind, a slash and encode or decode, because
// PrepareFiles, InputOf and Peer cut them at the slash and test the ending.
const std::map<std::string, Codec>& Codecs() {
  static const std::map<std::string, Codec> codecs = {
      {"base64/encode", [](ByteSource& in, ByteSink& out) { return Base64Encode(0, nullptr, 0, &in, out); }},
      {"base64/decode", [](ByteSource& in, ByteSink& out) { return Base64Decode(in, out); }},
      {"qp/encode", [](ByteSource& in, ByteSink& out) { return QpEncode(0, nullptr, 0, &in, out); }},
      {"qp/decode", [](ByteSource& in, ByteSink& out) { return QpDecode(in, out); }},
      {"uu/encode", [](ByteSource& in, ByteSink& out) { return Uuencode("plain.bin", in, out); }},
      {"uu/decode", [](ByteSource& in, ByteSink& out) { return Uudecode(in, out, nullptr); }},
      {"binhex/encode", [](ByteSource& in, ByteSink& out) { return BinHexEncode(Info(), in, out); }},
      {"binhex/decode", [](ByteSource& in, ByteSink& out) { return BinHexDecode(in, out, nullptr); }},
      {"macbinary/encode", [](ByteSource& in, ByteSink& out) { return MacBinaryEncode(Info(), in, out); }},
      {"macbinary/decode", [](ByteSource& in, ByteSink& out) { return MacBinaryDecode(in, out, nullptr); }},
      {"applesingle/encode", [](ByteSource& in, ByteSink& out) { return AppleSingleEncode(true, Info(), &in, out); }},
      {"applesingle/decode", [](ByteSource& in, ByteSink& out) { return AppleSingleDecode(in, &out, nullptr); }},
  };
  return codecs;
}

// The input file of each benchmark: the plain data for encoders, our own encoding for decoders.
std::string InputOf(const std::string& codec) {
  std::string kind = codec.substr(0, codec.find('/'));
  if (codec.ends_with("/encode")) return "plain.bin";
  return kind + ".encoded";
}

// Ours and Peer both call this before their loops; the flag makes calls after the first return at
// once.
void PrepareFiles() {
  static bool done = false;
  if (done) return;
  done = true;
  // A fixed seed gives the same bytes on every run.
  std::mt19937_64 rng(42);
  std::string plain(kSize, '\0');
  // Takes eight bytes from one random number, low byte first, so kSize must be a multiple of 8 or
  // the last step would write past the end.
  for (size_t i = 0; i < kSize; i += 8) {
    uint64_t v = rng();
    for (int j = 0; j < 8; ++j) plain[i + size_t(j)] = char(v >> (8 * j));
  }
  WriteFile("plain.bin", plain);
  for (const auto& [name, codec] : Codecs()) {
    if (!name.ends_with("/encode")) continue;
    std::string kind = name.substr(0, name.find('/'));
    FILE* in = fopen(PathOf("plain.bin").c_str(), "rb");
    FILE* out = fopen(PathOf(kind + ".encoded").c_str(), "wb");
    StdioRangeSource source(in, 0, UINT64_MAX);
    StdioSink sink(out);
    // A failed encoder would leave its decoder without valid input, so the program stops here.
    // Closing the files below flushes the encoding before a decoder opens it.
    if (codec(source, sink) != 0) std::abort();
    fclose(in);
    fclose(out);
  }
}

std::map<std::string, double>& Rates() {
  static std::map<std::string, double> rates;  // MB/s of the fastest iteration
  return rates;
}

void Record(const std::string& name, double seconds) {
  double rate = double(kSize) / 1e6 / seconds;
  double& best = Rates()[name];
  if (rate > best) best = rate;
}

void Ours(benchmark::State& state, std::string name) {
  PrepareFiles();
  Codec codec = Codecs().at(name);
  std::string input = InputOf(name);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (RunFile(codec, input) != 0) state.SkipWithError("codec failed");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    Record("ours " + name, seconds);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// The peer reads its input from the same folder and writes to /dev/null.
void Peer(benchmark::State& state, std::string name, std::string command) {
  PrepareFiles();
  // The commands name their files without a folder, so the shell changes to it first. Peer times
  // include starting the shell and the tool.
  std::string full = "cd '" + Folder() + "' && " + command;
  // Our encodings use CR LF line ends; the peers get theirs, made from the same data.
  if (name.ends_with("/decode")) {
    std::string kind = name.substr(0, name.find('/'));
    // Needs an entry for every kind that has a decode peer, since at() throws on a missing one.
    static const std::map<std::string, std::string> makePeerInput = {
        {"base64", "base64 -w 76 plain.bin > base64.peer"},
        {"qp", "qprint -e plain.bin qp.peer"},
        {"uu", "uuencode plain.bin plain.bin > uu.peer"},
    };
    // The file test skips the work when an earlier call has made the input; either way this
    // happens before the clock starts.
    if (std::system(("cd '" + Folder() + "' && [ -f " + kind + ".peer ] || " + makePeerInput.at(kind)).c_str()) != 0) {
      state.SkipWithError("peer input not made");
      return;
    }
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (std::system(full.c_str()) != 0) state.SkipWithError(("peer failed: " + command).c_str());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    Record("peer " + name, seconds);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// A peer is found by exact name. BinHex, MacBinary and AppleSingle have none here, so the summary
// shows dashes for them.
const struct { const char* name; const char* command; } kPeers[] = {
    {"base64/encode", "base64 -w 76 plain.bin > /dev/null"},
    {"base64/decode", "base64 -d base64.peer > /dev/null"},
    {"qp/encode", "qprint -e plain.bin /dev/null"},
    {"qp/decode", "qprint -d qp.peer /dev/null"},
    {"uu/encode", "uuencode plain.bin plain.bin > /dev/null"},
    {"uu/decode", "uudecode -o /dev/null uu.peer"},
};

void RegisterAll() {
  for (const auto& [name, codec] : Codecs()) {
    (void)codec;
    // Manual time is required because the benchmark functions report their own seconds with
    // SetIterationTime.
    benchmark::RegisterBenchmark(("ours/" + name).c_str(), Ours, name)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    for (const auto& peer : kPeers) {
      if (name == peer.name) {
        benchmark::RegisterBenchmark(("peer/" + name).c_str(), Peer, name, std::string(peer.command))
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
      }
    }
  }
}

void PrintSummary() {
  std::printf("\n%-20s %12s %12s %8s\n", "64 MiB", "ours MB/s", "peer MB/s", "ratio");
  for (const auto& [name, codec] : Codecs()) {
    (void)codec;
    // Indexing gives 0.0 for a benchmark that was filtered out, while the peer is looked up with
    // find, so a missing one prints dashes and no division is made. A ratio above 1 means our
    // codec is faster.
    double ours = Rates()["ours " + name];
    auto peer = Rates().find("peer " + name);
    if (peer != Rates().end() && peer->second > 0) {
      std::printf("%-20s %12.1f %12.1f %8.2f\n", name.c_str(), ours, peer->second, ours / peer->second);
    } else {
      std::printf("%-20s %12.1f %12s %8s\n", name.c_str(), ours, "-", "-");
    }
  }
}

}  // namespace
}  // namespace corvid

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  corvid::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  corvid::PrintSummary();
  std::system(("rm -rf '" + corvid::Folder() + "'").c_str());
  return 0;
}
