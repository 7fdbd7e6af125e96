// Incoming mail. Extracting the attachments of a 20 MiB saved message (four Base64 attachments
// of 5 MiB and a text part) with the message reader, against munpack extracting the same file;
// and downloading 200 messages of 100 KiB from dovecot on loopback with the POP3 session,
// against curl fetching the same messages over one connection. Each run writes into a fresh
// scratch folder. The ratios are printed at the end.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "host/mantlet/files.h"
#include "plugins/corvid/codecs/base64.h"
#include "plugins/corvid/files/file_refs.h"
#include "plugins/corvid/mail/message_decoder.h"
#include "plugins/corvid/mail/message_reader.h"
#include "plugins/corvid/mail/pop3_session.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/tests/dovecot.h"

namespace {

// The mailbox is filled with this many messages and both download benchmarks count from 1 up to
// it, so the two sides fetch the same set.
constexpr int kMessages = 200;

// Quiet: stdout to /dev/null.
bool runQuiet(const std::vector<std::string>& args) {
  // The pointers lead into the strings of args, so args must stay unchanged until the spawn is
  // done; the closing null ends the list for posix_spawn.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The redirection is carried out in the child, so this process can still print its own results.
  // The child's stderr is left alone and its errors stay visible.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int status = 0;
  int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  // The order matters: pid is set by a successful spawn, so waitpid must not run after a failed
  // one. A status of 0 means a normal exit with code 0; a nonzero code or death by a signal gives
  // false.
  return spawned == 0 && waitpid(pid, &status, 0) >= 0 && status == 0;
}

// Dovecot with 200 messages of 100 KiB, stopped when the program ends.
corvid_test::DovecotServer* mailbox() {
  // The lambda runs once, on the first call, and its result is kept. That holds for a null result
  // too: after a failed start the second download benchmark gets null as well and is skipped
  // without another try.
  static std::unique_ptr<corvid_test::DovecotServer> server = [] {
    auto d = std::make_unique<corvid_test::DovecotServer>();
    std::string line(74, 'x');
    for (int n = 1; n <= kMessages; n++) {
      // In a maildir's cur folder the flags follow ":2,", and none are set here. Both numbers grow
      // with n, so no two names collide.
      std::ofstream m(d->maildir() + "/cur/" + std::to_string(1700000000 + n) + ".b" + std::to_string(n) + ":2,",
                      std::ios::binary);
      m << "From: a@example.org\r\nSubject: message " << n << "\r\n\r\n";
      // Adds whole lines of 74 + 2 = 76 bytes until the body reaches 102,400 bytes: 1,348 lines,
      // or 102,448 bytes.
      for (size_t size = 0; size < 100 * 1024; size += line.size() + 2) m << line << "\r\n";
    }
    if (!d->Start() || !d->Ready()) d.reset();
    return d;
  }();
  return server.get();
}


// Owns the temporary folder, the big message in it and the mapping of drive B to it. The message
// reader and the POP3 session reach the folder through B:, munpack and curl through dir, so both
// sides work on the same disk.
struct Scratch {
  std::string dir;
  std::string message;
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/corvid-mail-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. On failure dir
    // stays empty, which the destructor checks before it deletes anything.
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    message = dir + "/big.eml";
    std::ofstream m(message, std::ios::binary);
    m << "From: a@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
      << "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n\r\n--xyz\r\n"
      << "Content-Type: text/plain\r\n\r\nFour files.\r\n";
    // The fixed seed gives the same attachment bytes in each run, so results of different runs can
    // be compared.
    std::mt19937 rng(22);
    for (int i = 0; i < 4; i++) {
      // 5 << 20 is 5,242,880 bytes, which Base64 turns into 6,990,508 characters before line
      // breaks are counted.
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
    // With an error_code remove_all reports failure there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  // Returns the bare name, because callers put either "B:\" or dir in front. The benchmarks start
  // counting at 0, 100, 200 and 300, so with five iterations their folders (out1 to out5, out101
  // to out105 and so on) stay apart. An existing folder is used again without an error.
  std::string freshFolder(int n) {
    std::string name = "out" + std::to_string(n);
    std::filesystem::create_directory(dir + "/" + name);
    return name;
  }
};

// Built on the first call, which the benchmarks make before their timed loops, so writing the big
// message is not measured. It is destroyed at program exit.
Scratch& scratch() {
  static Scratch s;
  return s;
}

void BM_ReaderExtract(benchmark::State& state) {
  Scratch& s = scratch();
  corvid::ToolkitFileRef file;
  const char path[] = "B:\\big.eml";
  // The length leaves out the terminating null: sizeof path is 11, the path has 10 characters.
  corvid::FileRefFromPath(&file, reinterpret_cast<const uint8_t*>(path), int32_t(sizeof path - 1));
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folderPath = "B:\\" + s.freshFolder(++n) + "\\";
    corvid::FolderRef folder;
    corvid::FolderRefFromPath(&folder, reinterpret_cast<const uint8_t*>(folderPath.data()),
                              int32_t(folderPath.size()));
    state.ResumeTiming();
    // A new reader for each iteration, so opening and parsing the message are timed along with the
    // extraction, as they are in a new munpack process.
    corvid::MessageReader reader;
    int32_t count = 0;
    corvid::NameList names;
    // A zero status is not enough: the count must be 4, so the text part may not be counted and no
    // attachment may be missing.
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
    // The measured time covers starting the process, the extraction and the wait for its exit.
    int spawned = posix_spawn(&pid, "/usr/bin/munpack", &quiet, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0 ||
        waitpid(pid, &status, 0) < 0 || status != 0)
      state.SkipWithError("munpack failed");
  }
}

void BM_Pop3Download(benchmark::State& state) {
  corvid_test::DovecotServer* server = mailbox();
  if (!server) {
    state.SkipWithError("dovecot did not come up");
    return;
  }
  Scratch& s = scratch();
  corvid::StartWinSock();
  // Pop3Connect is given no port, so port 110 is redirected to the one the test server listens on.
  // The mapping is cleared after the loop.
  winsock::WinSockMapPort(110, server->port());
  int n = 200;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folderPath = "B:\\" + s.freshFolder(++n) + "\\";
    corvid::FolderRef folder;
    corvid::FolderRefFromPath(&folder, reinterpret_cast<const uint8_t*>(folderPath.data()),
                              int32_t(folderPath.size()));
    state.ResumeTiming();
    corvid::Pop3Session session(30);
    // The address is loopback as a 32-bit number, its top byte 0x7F being 127. Connecting, logging
    // in and quitting are all inside the timed part, as they are for curl.
    corvid::Status st = corvid::Pop3Connect(&session, 0x7F000001);
    if (!st) st = corvid::Pop3Login(&session, "carol", server->password.c_str(), false);
    // A nonzero status ends the loop and skips the steps after it, so st still holds the first
    // error when it is reported below.
    for (int k = 1; !st && k <= kMessages; k++) {
      corvid::ToolkitFileRef file;
      st = corvid::CreateNumberedAttachmentFile(&file, folder, "m");
      if (!st) st = corvid::Pop3Retrieve(&session, false, uint32_t(k), file);
    }
    if (!st) st = corvid::Pop3Quit(&session);
    if (st) state.SkipWithError(("download failed: " + std::to_string(st)).c_str());
  }
  winsock::WinSockClearPortMap();
}

void BM_CurlDownload(benchmark::State& state) {
  corvid_test::DovecotServer* server = mailbox();
  if (!server) {
    state.SkipWithError("dovecot did not come up");
    return;
  }
  Scratch& s = scratch();
  int n = 300;
  for (auto _ : state) {
    state.PauseTiming();
    std::string folder = s.dir + "/" + s.freshFolder(++n);
    std::vector<std::string> args = {"/usr/bin/curl", "-s", "-S", "--user", "carol:" + server->password};
    // One curl process gets all the messages, each as a URL with its own output file: 5 + 3 * 200
    // = 605 arguments. They are built while the clock is paused.
    for (int k = 1; k <= kMessages; k++) {
      args.push_back("pop3://127.0.0.1:" + std::to_string(server->port()) + "/" + std::to_string(k));
      args.push_back("-o");
      args.push_back(folder + "/m" + std::to_string(k));
    }
    state.ResumeTiming();
    if (!runQuiet(args)) state.SkipWithError("curl failed");
  }
}

// Real time is used because the work of dovecot, curl and munpack is done in other processes and
// would not show in this one's CPU time.
BENCHMARK(BM_Pop3Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ReaderExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Munpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("reader / munpack", "BM_ReaderExtract", "BM_Munpack");
  reporter.PrintRatio("POP3 session / curl", "BM_Pop3Download", "BM_CurlDownload");
  return 0;
}
