// A scripted SMTP server on loopback (port 25 pointed at it): a greeting, then for each command
// line the reply the script gives for its verb (250 when it gives none); after a 354 it takes
// the data up to the end-of-data line and answers that too. It records the command lines and
// the data as they came.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/win32/winsock.h"
#include "plugins/corvid/tests/peer.h"

namespace corvid_test {

class SmtpPeer {
 public:
  // `replies`: verb ("MAIL", "RCPT", "DATA", ".", ...) to reply text; "close" closes instead.
  // `closeInData`: the connection ends once this many data bytes have come.
  explicit SmtpPeer(std::map<std::string, std::string> replies = {}, std::string greeting = "220 hi\r\n",
                    size_t closeInData = 0)
      : replies_(std::move(replies)) {
    listener_ = ListenLoopback(&port_);
    winsock::WinSockMapPort(25, port_);
    thread_ = std::thread([this, greeting, closeInData] { run(greeting, closeInData); });
  }
  ~SmtpPeer() {
    Stop();
    winsock::WinSockClearPortMap();
  }
  // Waits for the conversation to end (the client's QUIT or close).
  void Stop() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }
  std::string Data() {
    std::lock_guard<std::mutex> hold(mutex_);
    return data_;
  }

 private:
  std::string replyFor(const std::string& line) {
    std::string verb = line.substr(0, line.find_first_of(" :"));
    auto it = replies_.find(verb);
    if (it != replies_.end()) return it->second;
    if (verb == "DATA") return "354 go ahead\r\n";
    if (verb == "QUIT") return "221 bye\r\n";
    return "250 ok\r\n";
  }
  void run(const std::string& greeting, size_t closeInData) {
    int c = AcceptOne(listener_);
    if (c < 0) return;
    SendAllBytes(c, greeting);
    std::string pending;
    bool inData = false;
    for (;;) {
      if (inData) {
        size_t end = pending.find("\r\n.\r\n");
        if (closeInData && pending.size() >= closeInData) break;
        if (end == std::string::npos) {
          std::string more = ReadBytes(c, 1, 5000);
          if (more.empty()) break;
          pending += more;
          continue;
        }
        {
          std::lock_guard<std::mutex> hold(mutex_);
          data_ = pending.substr(0, end + 2);
          lines_.push_back(".");
        }
        pending.erase(0, end + 5);
        inData = false;
        std::string r = replyFor(".");
        if (r == "close") break;
        SendAllBytes(c, r);
        continue;
      }
      size_t end = pending.find("\r\n");
      if (end == std::string::npos) {
        std::string more = ReadBytes(c, 1, 5000);
        if (more.empty()) break;
        pending += more;
        continue;
      }
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 2);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(line);
      }
      std::string r = replyFor(line);
      if (r == "close") break;
      SendAllBytes(c, r);
      if (line == "QUIT") break;
      if (line == "DATA" && r.rfind("354", 0) == 0) inData = true;
    }
    if (inData) {
      std::lock_guard<std::mutex> hold(mutex_);
      data_ = pending;
    }
    close(c);
  }

  std::map<std::string, std::string> replies_;
  uint16_t port_ = 0;
  int listener_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::string data_;
};

}  // namespace corvid_test
