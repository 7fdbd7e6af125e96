// socat as an independent peer on loopback: started and stopped by the test that needs it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "plugins/corvid/tests/peer.h"

extern char** environ;

namespace corvid_test {

inline bool HaveSocat() { return access("/usr/bin/socat", X_OK) == 0; }

class SocatProcess {
 public:
  explicit SocatProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("socat"));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, "/usr/bin/socat", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~SocatProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  SocatProcess(const SocatProcess&) = delete;
  SocatProcess& operator=(const SocatProcess&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// An echo service on a free loopback port; answers the port once it accepts, 0 if it never did.
inline uint16_t StartEcho(std::unique_ptr<SocatProcess>* process) {
  uint16_t port = FreePort();
  *process = std::make_unique<SocatProcess>(std::vector<std::string>{
      "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat"});
  for (int i = 0; i < 500; i++) {
    int fd = ConnectLoopback(port);
    if (fd >= 0) {
      close(fd);
      return port;
    }
    usleep(10000);
  }
  return 0;
}

}  // namespace corvid_test
