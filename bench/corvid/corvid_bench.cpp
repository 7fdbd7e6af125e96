// TCP streams against plain blocking sockets, through the same socat relay on loopback:
// 256 MiB each way in 128 KiB rounds (send a round, receive it back through the relay), and the
// CPU time of a two-second idle wait. The ratio stream / plain is printed at the end.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "plugins/corvid/net/names.h"
#include "plugins/corvid/net/tcp_stream.h"

// Times the same transfer twice, once over TcpStream objects and once over blocking sockets, and
// takes the CPU time of a wait in a third benchmark. In both transfers a new Relay listens on
// relay.in, the receiver listens on relay.out, and the sender connects to relay.in, upon which
// socat connects on to the receiver. Only the rounds are timed, not the set-up. main prints the
// ratio of the two transfers by their benchmark names.
extern char** environ;

namespace {

constexpr size_t kTotal = size_t(256) << 20;
// Sender and receiver share one thread, and a round is sent whole before receiving starts, so it
// has to fit in the socket buffers and socat's own along the way. 256 MiB makes 2,048 rounds.
constexpr size_t kRound = size_t(128) << 10;

// Port 0 lets the kernel choose, and getsockname reads the choice back. The socket is closed
// before returning so that socat or a listener can bind the port.
uint16_t freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t l = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
  close(fd);
  return ntohs(a.sin_port);
}

// socat relaying one connection on `in` to a new connection to `out`.
struct Relay {
  pid_t pid = -1;
  uint16_t in = 0, out = 0;
  Relay() {
    in = freePort();
    out = freePort();
    std::string listen = "TCP-LISTEN:" + std::to_string(in) + ",bind=127.0.0.1,reuseaddr";
    std::string connect = "TCP:127.0.0.1:" + std::to_string(out);
    const char* argv[] = {"socat", "-b", "131072", listen.c_str(), connect.c_str(), nullptr};
    if (posix_spawn(&pid, "/usr/bin/socat", nullptr, nullptr, const_cast<char**>(argv), environ))
      pid = -1;
    // Wait until it listens (a probe would be relayed, so look at the port instead).
    for (int i = 0; i < 500; i++) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      // SO_REUSEADDR gets past old connections on the port, but on Linux bind still fails while
      // another socket listens there, so a failed bind means socat is ready. The loop gives up
      // after 500 tries of 10 ms, about 5 s.
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(in);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bool taken = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
      close(fd);
      if (taken) break;
      usleep(10000);
    }
  }
  ~Relay() {
    // A pid of -1 marks a failed start and must not reach kill, which would take it as every
    // process it may signal. waitpid collects the child, so no zombie is left between iterations.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

double cpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

using Clock = std::chrono::steady_clock;

void BM_TcpStreamPair(benchmark::State& state) {
  corvid::StartWinSock();
  std::vector<uint8_t> out(kRound, 0x5A), in(kRound);
  for (auto _ : state) {
    // socat without its fork option serves one connection and exits, so an iteration needs a relay
    // of its own.
    Relay relay;
    corvid::CallState cs{nullptr};
    corvid::Status s;
    corvid::TcpStream* receiver = corvid::NewTcpStream(&s);
    corvid::TcpStream* sender = corvid::NewTcpStream(&s);
    uint16_t port = relay.out;
    // A nonzero status means failure, and || stops at the first. The receiver must listen before
    // the sender connects, because socat opens its second connection once it has accepted the
    // first. 0x7F000001 is 127.0.0.1.
    if (receiver->Listen(&cs, corvid::IdleRoutine, 0, 0, &port, 30) ||
        sender->Connect(&cs, corvid::IdleRoutine, 0x7F000001, relay.in, 30) ||
        receiver->Accept(&cs, corvid::IdleRoutine, 30)) {
      state.SkipWithError("no connection through socat");
      break;
    }
    auto start = Clock::now();
    for (size_t done = 0; done < kTotal; done += kRound) {
      if (sender->SendAll(&cs, corvid::IdleRoutine, out.data(), kRound, 30)) {
        state.SkipWithError("send failed");
        break;
      }
      for (size_t got = 0; got < kRound;) {
        uint32_t n = 0;
        // One call may bring only part of a round, so the loop asks for the rest until 131,072
        // bytes are in. The contents aren't checked, so the buffer is filled from its start again.
        if (receiver->Receive(&cs, corvid::IdleRoutine, in.data(), uint32_t(kRound - got), &n,
                              nullptr, 30)) {
          state.SkipWithError("receive failed");
          break;
        }
        got += n;
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    delete sender;
    delete receiver;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
  corvid::StopWinSock();
}

void BM_PlainBlockingPair(benchmark::State& state) {
  std::vector<char> out(kRound, 0x5A), in(kRound);
  for (auto _ : state) {
    Relay relay;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(relay.out);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    a.sin_port = htons(relay.in);
    if (connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      state.SkipWithError("no connection through socat");
      break;
    }
    int receiver = accept(listener, nullptr, nullptr);
    auto start = Clock::now();
    for (size_t done = 0; done < kTotal; done += kRound) {
      for (size_t sent = 0; sent < kRound;) {
        // MSG_NOSIGNAL turns a closed connection into an error return in place of a SIGPIPE that
        // would end the process. send can also take fewer bytes than offered, hence the offset.
        ssize_t n = send(sender, out.data() + sent, kRound - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
      }
      for (size_t got = 0; got < kRound;) {
        ssize_t n = recv(receiver, in.data(), kRound - got, 0);
        if (n <= 0) break;
        got += size_t(n);
      }
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    close(sender);
    close(receiver);
    close(listener);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}

// A stream that waits two seconds for a peer that says nothing: the wait should sleep.
void BM_IdleWaitCpu(benchmark::State& state) {
  corvid::StartWinSock();
  double cpu = 0;
  for (auto _ : state) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes the connection in the listen queue without an accept, so the stream has
    // a peer that never sends. The listener stays open until the wait is over.
    listen(listener, 1);
    socklen_t l = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &l);
    corvid::CallState cs{nullptr};
    corvid::Status s;
    corvid::TcpStream* stream = corvid::NewTcpStream(&s);
    stream->Connect(&cs, corvid::IdleRoutine, 0x7F000001, ntohs(a.sin_port), 5);
    double before = cpuSeconds();
    auto start = Clock::now();
    s = stream->WaitReadable(&cs, corvid::IdleRoutine, 2);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    cpu += cpuSeconds() - before;
    // Any other status means the wait ended early, and its CPU time says nothing about two idle
    // seconds.
    if (s != corvid::StatusTimedOut) state.SkipWithError("the wait did not time out");
    delete stream;
    close(listener);
  }
  // A wait that spins would show close to 2,000 ms here, one that sleeps close to 0.
  state.counters["cpu_ms_per_wait"] = cpu * 1000 / double(state.iterations());
  corvid::StopWinSock();
}

BENCHMARK(BM_TcpStreamPair)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBlockingPair)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWaitCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("TcpStream / plain blocking sockets, time for 256 MiB", "BM_TcpStreamPair",
                      "BM_PlainBlockingPair");
  benchmark::Shutdown();
  return 0;
}
