// A scripted POP3 server on loopback (port 110 pointed at it): a greeting, then for every
// command line it reads, the next scripted answer. It records the lines it read.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/win32/winsock.h"
#include "plugins/corvid/tests/peer.h"

namespace corvid_test {

struct Pop3Step {
  std::string answer;
  bool closeAfter = false;  // the connection ends once the answer is sent
};

class Pop3Peer {
 public:
  Pop3Peer(std::string greeting, std::vector<Pop3Step> steps) {
    listener_ = ListenLoopback(&port_);
    winsock::WinSockMapPort(110, port_);
    thread_ = std::thread([this, greeting, steps] { run(greeting, steps); });
  }
  ~Pop3Peer() {
    thread_.join();
    close(listener_);
    winsock::WinSockClearPortMap();
  }
  // The command lines read so far, CR LF removed.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }

 private:
  void run(const std::string& greeting, const std::vector<Pop3Step>& steps) {
    int c = AcceptOne(listener_);
    if (c < 0) return;
    SendAllBytes(c, greeting);
    std::string pending;
    for (const Pop3Step& step : steps) {
      std::string line;
      if (!readLine(c, &pending, &line)) break;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
      }
      SendAllBytes(c, step.answer);
      if (step.closeAfter) break;
    }
    shutdown(c, SHUT_WR);
    // Whatever the client still sends, until it closes too.
    std::string rest;
    while (readLine(c, &pending, &rest)) {
      std::lock_guard<std::mutex> hold(mutex_);
      lines_.push_back(rest);
    }
    close(c);
  }
  static bool readLine(int fd, std::string* pending, std::string* line) {
    for (;;) {
      size_t end = pending->find("\r\n");
      if (end != std::string::npos) {
        *line = pending->substr(0, end);
        pending->erase(0, end + 2);
        return true;
      }
      std::string more = ReadBytes(fd, 1, 5000);
      if (more.empty()) return false;
      *pending += more;
    }
  }

  uint16_t port_ = 0;
  int listener_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace corvid_test
