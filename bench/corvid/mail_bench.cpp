// Sending a message with a 20 MiB attachment in Base64 through aiosmtpd on loopback: our SMTP
// transaction against curl's smtp:// with the same file, in the same run, each to its own
// server. The ratio ours / curl is printed at the end.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "plugins/corvid/mail/smtp.h"
#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/peer.h"
#include "runtime/mantlet/files/test_drive.h"

// Sends one message with a 20 MiB file attached, through the SMTP functions in one benchmark and
// through a curl process in the other, timing whole sessions by hand. The first call of fixture()
// starts the plug-in and writes the file that both share. Each benchmark holds its own Sink, a
// server process that lives until the function returns, so the two servers don't run at the same
// time.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kAttachment = size_t(20) << 20;

std::string sourceDir() {
  const char* s = getenv("OSTRA_SOURCE_DIR");
  return s && *s ? s : OSTRA_SOURCE_DIR_DEFAULT;
}

// aiosmtpd on a free loopback port, writing what it receives into a scratch folder.
struct Sink {
  pid_t pid = -1;
  int input = -1;
  uint16_t port = 0;
  std::filesystem::path folder;
  Sink() {
    folder = std::filesystem::temp_directory_path() / ("corvid-bench-smtp-" + std::to_string(getpid()));
    std::filesystem::create_directory(folder);
    port = corvid_test::FreePort();
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, in[0], 0);
    posix_spawn_file_actions_adddup2(&a, out[1], 1);
    posix_spawn_file_actions_addclose(&a, in[1]);  // or the server never sees its input end
    posix_spawn_file_actions_addclose(&a, out[0]);
    std::string script = sourceDir() + "/plugins/corvid/tests/smtp_sink.py";
    std::string p = std::to_string(port), dir = folder.string();
    const char* argv[] = {"/usr/bin/python3", script.c_str(), "serve", p.c_str(), dir.c_str(), nullptr};
    if (posix_spawn(&pid, "/usr/bin/python3", &a, nullptr, const_cast<char**>(argv), environ)) pid = -1;
    posix_spawn_file_actions_destroy(&a);
    // The parent gives up the child's ends. With out[1] still open here, the read below would
    // never see the end of output if the child died early.
    close(in[0]);
    close(out[1]);
    input = in[1];
    char c;
    // Waits until the child has written six bytes or closed its output, so no mail is sent before
    // it has spoken.
    std::string said;
    while (said.size() < 6 && read(out[0], &c, 1) == 1) said += c;
    close(out[0]);
  }
  // Closing input ends the child's standard input, its sign to stop; waiting first would hang. The
  // folder is removed after the child has exited, and the error_code form reports a failure
  // without throwing from the destructor.
  ~Sink() {
    if (input >= 0) close(input);
    if (pid > 0) waitpid(pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

struct Fixture {
  TestDrive drive;
  corvid_test::Plugin plugin;
  std::string linuxFile;
  Fixture() {
    plugin.Start();
    std::string bytes(kAttachment, 0);
    uint32_t x = 12345;
    // A linear congruential generator with a fixed start, wrapping at 32 bits, gives the same
    // bytes on every run; the top byte of x is used.
    for (char& b : bytes) b = char((x = x * 1103515245 + 12345) >> 24);
    drive.Write("big.bin", bytes);
    linuxFile = drive.Linux("big.bin");
  }
  ~Fixture() { plugin.Stop(); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_CorvidSmtpSend(benchmark::State& state) {
  Fixture& f = fixture();
  Sink sink;
  // SmtpConnect is given an address but no port, so port 25 is mapped to the server's port until
  // the map is cleared after the loop.
  winsock::WinSockMapPort(25, sink.port);
  corvid::MailMessage m;
  // The last argument is the length of the text and has to change with it.
  m.AddField(corvid::kFieldFrom, 0, reinterpret_cast<const uint8_t*>("me@example.org"), 14);
  m.AddField(corvid::kFieldTo, 0, reinterpret_cast<const uint8_t*>("you@example.org"), 15);
  m.AddField(corvid::kFieldBody, 0, reinterpret_cast<const uint8_t*>("attached"), 8);
  TextValue path = corvid_test::NewText(f.drive.Path("big.bin"));
  corvid::ToolkitFileRef file;
  if (corvid::FileRefFromText(nullptr, &path, &file) != 0) state.SkipWithError("no file");
  m.AddAttachment(2, file);
  for (auto _ : state) {
    auto start = Clock::now();
    corvid::SmtpConnection c(60);
    corvid::Status s = corvid::SmtpConnect(&c, 0x7F000001);
    // Each step runs only if the one before returned 0. SmtpQuit is called either way and is part
    // of the time.
    if (!s) s = corvid::SmtpHello(&c);
    if (!s) s = corvid::SmtpTransaction(&c, &m, true, 1, 0);
    corvid::SmtpQuit(&c);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (s) state.SkipWithError(("status " + std::to_string(s)).c_str());
  }
  FreeRelocatableBlock(path.handle);
  winsock::WinSockClearPortMap();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachment));
}

void BM_CurlSmtpSend(benchmark::State& state) {
  Fixture& f = fixture();
  Sink sink;
  std::string url = "smtp://127.0.0.1:" + std::to_string(sink.port);
  // The form parts have empty names: this one takes the file and encodes it in Base64, the other
  // is the body text.
  std::string form = "=@" + f.linuxFile + ";encoder=base64";
  for (auto _ : state) {
    auto start = Clock::now();
    const char* argv[] = {"curl", "-s", url.c_str(), "--mail-from", "me@example.org", "--mail-rcpt",
                          "you@example.org", "-F", "=attached", "-F", form.c_str(), nullptr};
    pid_t pid;
    // status keeps -1 when curl can't be started, so one test covers that and a failing exit. The
    // time includes starting the process.
    int status = -1;
    if (posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
      waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (status != 0) state.SkipWithError("curl failed");
  }
  // Counts the file's bytes, not the Base64 text, which is about a third longer.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachment));
}

BENCHMARK(BM_CorvidSmtpSend)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlSmtpSend)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("Corvid / curl, time to send 20 MiB in Base64 through aiosmtpd",
                      "BM_CorvidSmtpSend", "BM_CurlSmtpSend");
  benchmark::Shutdown();
  return 0;
}
