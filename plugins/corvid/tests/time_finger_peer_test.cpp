// Commands 61 and 63 against real servers: xinetd's own time service and the finger daemon,
// which xinetd starts for each connection. Both listen on loopback ports of our choosing, that
// the port map points 37 and 79 at. Skipped when those programs are not installed.
#include "host/win32/winsock.h"  // first: glibc's socket headers define some of its names as macros

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugins/corvid/tests/harness.h"
#include "plugins/corvid/tests/peer.h"

extern char** environ;

namespace {

using namespace corvid_test;

constexpr const char* kXinetd = "/usr/sbin/xinetd";
constexpr const char* kFingerd = "/usr/sbin/in.fingerd";

class Xinetd {
 public:
  Xinetd() {
    char pattern[] = "/tmp/corvid-xinetd-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    timePort_ = FreePort();
    fingerPort_ = FreePort();
    std::ofstream conf(dir_ + "/xinetd.conf");
    conf << "defaults\n{\n}\n"
         << "service time\n{\n type = INTERNAL UNLISTED\n id = time-stream\n"
         << " socket_type = stream\n protocol = tcp\n wait = no\n user = root\n"
         << " bind = 127.0.0.1\n port = " << timePort_ << "\n}\n"
         << "service corvid-finger\n{\n type = UNLISTED\n socket_type = stream\n"
         << " protocol = tcp\n wait = no\n user = nobody\n server = " << kFingerd << "\n"
         << " bind = 127.0.0.1\n port = " << fingerPort_ << "\n}\n";
    conf.close();
    std::string confPath = dir_ + "/xinetd.conf", pidPath = dir_ + "/pid",
                logPath = dir_ + "/log";
    const char* argv[] = {kXinetd, "-dontfork", "-f", confPath.c_str(), "-pidfile",
                          pidPath.c_str(), "-filelog", logPath.c_str(), nullptr};
    if (posix_spawn(&pid_, kXinetd, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
  }
  ~Xinetd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Whether both services take connections, waiting a few seconds for them to come up.
  bool Ready() {
    if (pid_ <= 0) return false;
    for (int i = 0; i < 100; i++) {
      int a = ConnectLoopback(timePort_);
      if (a >= 0) {
        ReadBytes(a, 4, 2000);  // let the time service finish its answer
        close(a);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  uint16_t timePort() const { return timePort_; }
  uint16_t fingerPort() const { return fingerPort_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  uint16_t timePort_ = 0, fingerPort_ = 0;
};

class Peers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kXinetd, X_OK) != 0 || access(kFingerd, X_OK) != 0)
      GTEST_SKIP() << "xinetd and the finger daemon are not installed";
    server = std::make_unique<Xinetd>();
    ASSERT_TRUE(server->Ready()) << "xinetd did not come up";
    winsock::WinSockMapPort(37, server->timePort());
    winsock::WinSockMapPort(79, server->fingerPort());
    plugin.Start();
  }
  void TearDown() override {
    if (!server) return;
    plugin.Stop();
    winsock::WinSockClearPortMap();
    server.reset();
  }
  std::unique_ptr<Xinetd> server;
  Plugin plugin;
};

TEST_F(Peers, TimeServiceAnswersNow) {
  uint8_t host[256];
  SetPascal(host, "localhost");
  DateValue date{0, 0, 0};
  int32_t seconds = -1;
  int16_t offset = 0;
  ASSERT_EQ(plugin.Call(63, {host, &date, &seconds, &offset}), 0);
  // Back to seconds since 1970, UTC, to compare with our own clock.
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  time_t answered = timegm(&t) + seconds;
  time_t now = time(nullptr);
  EXPECT_LE(std::abs(double(now - answered)), 5.0)
      << date.day << "/" << date.month << "/" << date.year << " " << seconds;
  EXPECT_GE(seconds, 0);
  EXPECT_LT(seconds, 86400);
}

TEST_F(Peers, FingerDaemonAnswersWithCrLineEnds) {
  uint8_t host[256], query[256];
  SetPascal(host, "127.0.0.1");
  SetPascal(query, "root");
  TextValue answer{0, 0};
  EXPECT_EQ(plugin.Call(61, {host, query, &answer}), 0);
  std::string text = TextOf(answer);
  FreeRelocatableBlock(answer.handle);
  EXPECT_NE(text.find("root"), std::string::npos) << text;
  EXPECT_NE(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;  // the daemon ends lines with CR LF
}

}  // namespace
