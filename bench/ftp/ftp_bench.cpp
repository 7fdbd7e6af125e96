// FTP transfers of a 256 MiB file against vsftpd on loopback: our RETR and STOR against curl's
// on the same server in the same run (both in active mode, which is what our client speaks), and
// the CPU time of a download that waits two seconds on a server that sends nothing. The ratios
// curl time / our time are printed at the end (above 1: we are faster).
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <fcntl.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "plugins/corvid/ftp/ftp_session.h"
#include "plugins/corvid/net/names.h"
#include "plugins/corvid/tests/ftp_servers.h"

namespace {

using Clock = std::chrono::steady_clock;
// Both test files have this size and the byte counters multiply by it, so the reported rates match
// what was transferred.
constexpr size_t kSize = size_t(256) << 20;

// CPU time used so far by all threads of this process, without child processes. Callers subtract
// two readings; time spent asleep adds nothing.
double cpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Holds the server and the files that the transfers need. ok turns true only at the end of the
// constructor, so main can tell a failed setup from a finished one.
struct Setup {
  corvid_test::Vsftpd server;
  std::string local;  // a scratch folder of the benchmark's own
  bool ok = false;
  Setup() {
    char pattern[] = "/tmp/corvid-ftpbench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    local = pattern;
    std::string big(kSize, '\0');
    // Takes bits 24 to 31 of the product, which gives varied bytes that are the same in each run:
    // i = 1 gives 0x9E, and i = 2 gives 0x13C, cut to 0x3C.
    for (size_t i = 0; i < kSize; i++) big[i] = char((i * 2654435761u) >> 24);
    // The same bytes go to both places: the server's copy is the source for downloads, the local
    // one for uploads.
    corvid_test::WriteFileBytes(server.Pub("big.bin"), big);
    corvid_test::WriteFileBytes(local + "/up.bin", big);
    ok = server.Ready();
  }
  ~Setup() {
    std::error_code ec;
    std::filesystem::remove_all(local, ec);
  }
};

// Borrowed from main, which sets it once the setup has succeeded and clears it before the object
// goes away. The benchmarks and url() use it without a null check, so they must run in between.
Setup* gSetup = nullptr;

// Returns a logged-in session that the caller must delete, or null. A nonzero status means
// failure, so after a failed connect no login is tried.
corvid::FtpSession* login() {
  corvid::FtpSession* session = new corvid::FtpSession();
  if (corvid::FtpConnect(session, 0x7F000001, 30) ||
      corvid::FtpLogin(session, "anonymous", "bench", nullptr, 0, nullptr)) {
    delete session;
    return nullptr;
  }
  return session;
}

// Turns a Linux path into a reference by way of drive C: "/tmp/x/down.bin" becomes
// "C:\tmp\x\down.bin". It returns true if the reference can be used.
bool fileRef(const std::string& linuxPath, bool create, corvid::ToolkitFileRef* ref) {
  std::string windows = "C:" + linuxPath;
  for (char& c : windows)
    if (c == '/') c = '\\';
  corvid::Status s = corvid::FileRefFromPath(ref, reinterpret_cast<const uint8_t*>(windows.data()),
                                             int32_t(windows.size()));
  // With create set, -43 is not yet a failure: the file is created through the reference that was
  // just filled in, and that result decides. Without create, -43 makes the function return false.
  if (create && s == -43) s = corvid::CreateFileWithType(*ref, FourCC("ZVH "), FourCC("TEXT"));
  return s == 0;
}

int runCurl(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // A local string, because argv needs a writable char* and a literal does not give one.
  std::string curl = "/usr/bin/curl";
  argv.push_back(curl.data());
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/usr/bin/curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // Gives curl's own exit code, or -1 if a signal ended it. Callers treat anything but 0 as a
  // failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names a file in the server's pub folder, the one that server.Pub() reaches on disk. That lets
// BM_CurlStor upload through the URL and then delete the file directly.
std::string url(const std::string& name) {
  return "ftp://127.0.0.1:" + std::to_string(gSetup->server.port()) + "/pub/" + name;
}

void BM_CorvidRetr(benchmark::State& state) {
  // One login serves all iterations and lies outside the measured time. Curl's figure, in
  // contrast, includes process start, connection and login each time.
  corvid::FtpSession* session = login();
  if (!session) return state.SkipWithError("no login");
  for (auto _ : state) {
    std::string path = gSetup->local + "/down.bin";
    // Removes the last iteration's file, so each download begins with a newly created, empty one.
    unlink(path.c_str());
    corvid::ToolkitFileRef ref;
    if (!fileRef(path, true, &ref)) return state.SkipWithError("no local file");
    auto start = Clock::now();
    corvid::Status s = corvid::FtpRetrieve(session, "pub/big.bin", ref, 30, nullptr);
    // The benchmark is registered with manual time, so this value is what counts for the
    // iteration; unlinking and creating the file stay out of it.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (s) return state.SkipWithError("RETR failed");
  }
  // Three iterations make 3 * 268,435,456 = 805,306,368 bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
  delete session;
}

void BM_CurlRetr(benchmark::State& state) {
  for (auto _ : state) {
    std::string path = gSetup->local + "/curl-down.bin";
    unlink(path.c_str());
    auto start = Clock::now();
    // "-P -" asks curl for active mode, with the address of its control connection for the data
    // connection.
    int rc = runCurl({"-s", "-P", "-", "-o", path, url("big.bin")});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (rc != 0) return state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_CorvidStor(benchmark::State& state) {
  corvid::FtpSession* session = login();
  if (!session) return state.SkipWithError("no login");
  corvid::ToolkitFileRef ref;
  // Nothing is created here: up.bin was written by Setup, and if it is missing the benchmark must
  // stop rather than send an empty file.
  if (!fileRef(gSetup->local + "/up.bin", false, &ref)) return state.SkipWithError("no file");
  int n = 0;
  for (auto _ : state) {
    // A new name for each upload, so no iteration overwrites an earlier file.
    std::string remote = "pub/ours" + std::to_string(n++) + ".bin";
    auto start = Clock::now();
    corvid::Status s = corvid::FtpStore(session, ref, remote.c_str(), 30, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (s) return state.SkipWithError("STOR failed");
    // substr(4) drops "pub/", since Pub() already stands for that folder: "pub/ours0.bin" becomes
    // "ours0.bin". Deleting after the clock has stopped keeps 256 MiB files from piling up, at no
    // cost to the result.
    unlink(gSetup->server.Pub(remote.substr(4)).c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
  delete session;
}

void BM_CurlStor(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    std::string name = "curl" + std::to_string(n++) + ".bin";
    auto start = Clock::now();
    // "-T" makes curl upload the local file to the URL, again in active mode.
    int rc = runCurl({"-s", "-P", "-", "-T", gSetup->local + "/up.bin", url(name)});
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (rc != 0) return state.SkipWithError("curl failed");
    unlink(gSetup->server.Pub(name).c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

// A download from a server that answers 150 and then sends nothing: the client waits two
// seconds for data and should sleep through them.
void BM_StalledDownloadCpu(benchmark::State& state) {
  if (!corvid_test::FaultFtpd::Installed()) return state.SkipWithError("no pyftpdlib");
  corvid_test::FaultFtpd stall("stall");
  corvid_test::WriteFileBytes(stall.Root("slow.bin"), "x");
  if (!stall.Ready()) return state.SkipWithError("no server");
  corvid::FtpSession* session = new corvid::FtpSession();
  if (corvid::FtpConnect(session, 0x7F000001, 5) ||
      corvid::FtpLogin(session, "carol", "pw", nullptr, 0, nullptr))
    return state.SkipWithError("no login");
  double cpu = 0;
  for (auto _ : state) {
    std::string path = gSetup->local + "/slow.bin";
    unlink(path.c_str());
    corvid::ToolkitFileRef ref;
    fileRef(path, true, &ref);
    // CPU time and wall time are read around the same call, so the two can be compared: a client
    // that polled in a busy loop would use about as much CPU time as the wait lasts.
    double before = cpuSeconds();
    auto start = Clock::now();
    corvid::Status s = corvid::FtpRetrieve(session, "slow.bin", ref, 2, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpu += cpuSeconds() - before;
    // The timeout is the expected result here. Any other status, success included, means that the
    // wait was not measured.
    if (s != corvid::StatusTimedOut) state.SkipWithError("the wait did not time out");
  }
  // Average per wait in milliseconds: 0.003 s of CPU time over one iteration shows as 3.
  state.counters["cpu_ms_per_wait"] = cpu * 1000 / double(state.iterations());
  session->loggedIn = false;  // the stalled server answers nothing more
  delete session;
  gSetup->server.Ready();  // port 21 leads back to vsftpd
}

// Fixed counts keep the amount of data known: three iterations move 768 MiB per benchmark, while
// the library would otherwise pick the count itself.
BENCHMARK(BM_CorvidRetr)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlRetr)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvidStor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlStor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StalledDownloadCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!corvid_test::Vsftpd::Installed()) {
    fprintf(stderr, "vsftpd is not installed\n");
    return 1;
  }
  corvid::StartWinSock();
  Setup setup;
  if (!setup.ok) {
    fprintf(stderr, "vsftpd did not start\n");
    return 1;
  }
  // Set only after the check above, so the benchmarks never see a setup that failed.
  gSetup = &setup;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Speeds: curl's time over ours.
  reporter.PrintRatio("RETR speed, ours / curl's", "BM_CurlRetr", "BM_CorvidRetr");
  reporter.PrintRatio("STOR speed, ours / curl's", "BM_CurlStor", "BM_CorvidStor");
  // setup is destroyed when main returns, so the pointer is cleared while the object still exists.
  gSetup = nullptr;
  corvid::StopWinSock();
  benchmark::Shutdown();
  return 0;
}
