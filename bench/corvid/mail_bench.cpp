// Extracting the attachments of a 20 MiB saved message (four Base64 attachments of 5 MiB and a
// text part) with the message reader, against munpack extracting the same file. Each run writes
// into a fresh scratch folder. The ratio reader / munpack is printed at the end.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "host/mantlet/files.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/mail/message_decoder.h"
#include "plugins/corvid/mail/message_reader.h"

extern char** environ;

namespace {


struct Scratch {
  std::string dir;
  std::string message;
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/corvid-mail-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    message = dir + "/big.eml";
    std::ofstream m(message, std::ios::binary);
    m << "From: a@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
      << "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n\r\n--xyz\r\n"
      << "Content-Type: text/plain\r\n\r\nFour files.\r\n";
    std::mt19937 rng(22);
    for (int i = 0; i < 4; i++) {
      std::string data(5 << 20, '\0');
      for (char& c : data) c = char(rng());
      corvid::VectorSink encoded;
      corvid::Base64Encode(76, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, encoded);
      m << "--xyz\r\nContent-Type: application/octet-stream; name=\"file" << i << ".bin\"\r\n"
        << "Content-Transfer-Encoding: base64\r\n\r\n";
      m.write(reinterpret_cast<const char*>(encoded.bytes.data()), std::streamsize(encoded.bytes.size()));
      m << "\r\n";
    }
    m << "--xyz--\r\n";
    m.close();
    MapDrive('B', dir.c_str(), kDriveFixed, false);
  }
  ~Scratch() {
    UnmapDrive('B');
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string freshFolder(int n) {
    std::string name = "out" + std::to_string(n);
    std::filesystem::create_directory(dir + "/" + name);
    return name;
  }
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void BM_ReaderExtract(benchmark::State& state) {
  Scratch& s = scratch();
  corvid::ToolkitFileRef file;
  const char path[] = "B:\\big.eml";
  corvid::FileRefFromPath(&file, reinterpret_cast<const uint8_t*>(path), int32_t(sizeof path - 1));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folderPath = "B:\\" + s.freshFolder(++n) + "\\";
    corvid::FolderRef folder;
    corvid::FolderRefFromPath(&folder, reinterpret_cast<const uint8_t*>(folderPath.data()),
                              int32_t(folderPath.size()));
    state.ResumeTiming();
    corvid::MessageReader reader;
    int32_t count = 0;
    corvid::NameList names;
    if (reader.Open(file) != 0 ||
        corvid::ListAttachments(reader, false, false, &count, folder, "big", &names) != 0 || count != 4)
      state.SkipWithError("extraction failed");
  }
}

void BM_Munpack(benchmark::State& state) {
  Scratch& s = scratch();
  int n = 100;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = s.dir + "/" + s.freshFolder(++n);
    state.ResumeTiming();
    const char* argv[] = {"munpack", "-q", "-C", folder.c_str(), s.message.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    posix_spawn_file_actions_t quiet;  // it lists what it wrote
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawn(&pid, "/usr/bin/munpack", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0 ||
        waitpid(pid, &status, 0) < 0 || status != 0)
      state.SkipWithError("munpack failed");
  }
}

BENCHMARK(BM_ReaderExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Munpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each run's real time per iteration, to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double a = times_["BM_ReaderExtract/iterations:5/real_time"];
    double b = times_["BM_Munpack/iterations:5/real_time"];
    if (a > 0 && b > 0) printf("reader / munpack: %.2f\n", a / b);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
