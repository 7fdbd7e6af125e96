// Real FTP servers on loopback for the client's tests, each started by the test with its own
// configuration in a scratch folder, and port 21 pointed at it:
//   Vsftpd: anonymous login to ROOT/pub (writable), active transfers from the control
//           connection's address only.
//   FaultFtpd: a scripted server (ftp_fault_server.py) with one fault, user carol/pw and
//           anonymous logins to its folder.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/win32/winsock.h"
#include "plugins/corvid/tests/peer.h"

extern char** environ;

namespace corvid_test {

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
constexpr const char* kDebianPython = "/usr/bin/python3";

// A scratch folder of the test's own, removed at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      winsock::WinSockClearPortMap();
    }
  }
  uint16_t port() const { return port_; }
  // Waits until the server takes connections; then port 21 leads to it.
  bool Ready() {
    if (pid_ <= 0) return false;
    for (int i = 0; i < 100; i++) {
      int fd = ConnectLoopback(port_);
      if (fd >= 0) {
        ReadBytes(fd, 3, 3000);  // the greeting's code
        close(fd);
        winsock::WinSockMapPort(21, port_);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 protected:
  void spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

class Vsftpd : public ServerProcess {
 public:
  static bool Installed() { return access(kVsftpd, X_OK) == 0; }
  Vsftpd() : scratch_("corvid-vsftpd") {
    const std::string& d = scratch_.dir();
    if (d.empty()) return;
    std::filesystem::create_directories(d + "/root/pub");
    std::filesystem::create_directories(d + "/empty");
    chmod((d + "/root").c_str(), 0555);  // the login root may not be writable
    chmod((d + "/root/pub").c_str(), 0777);
    port_ = FreePort();
    std::ofstream conf(d + "/vsftpd.conf");
    conf << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_ << "\n"
         // As root the server shuts anonymous users into their folder; otherwise it runs as
         // us and its paths are the machine's.
         << "background=NO\nrun_as_launching_user=" << (geteuid() == 0 ? "NO" : "YES") << "\n"
         << "seccomp_sandbox=NO\n"
         << "anonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\n"
         << "anon_root=" << d << "/root\nwrite_enable=YES\nanon_upload_enable=YES\n"
         << "anon_mkdir_write_enable=YES\nanon_other_write_enable=YES\nanon_umask=022\n"
         << "port_enable=YES\nport_promiscuous=NO\nconnect_from_port_20=NO\n"
         << "secure_chroot_dir=" << d << "/empty\nxferlog_enable=NO\n"
         << "vsftpd_log_file=" << d << "/log\n";
    conf.close();
    spawn({kVsftpd, d + "/vsftpd.conf"});
  }
  // The login folder as the server names it, and a path below it.
  std::string Home() const { return geteuid() == 0 ? "/" : scratch_.dir() + "/root"; }
  std::string Absolute(const std::string& below) const {
    return geteuid() == 0 ? "/" + below : scratch_.dir() + "/root/" + below;
  }
  // The Linux path of a file below the server's pub folder.
  std::string Pub(const std::string& below = "") const { return scratch_.dir() + "/root/pub/" + below; }

 private:
  ScratchFolder scratch_;
};

class FaultFtpd : public ServerProcess {
 public:
  static bool Installed() {
    return access(kDebianPython, X_OK) == 0 &&
           system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0;
  }
  explicit FaultFtpd(const std::string& mode) : scratch_("corvid-pyftpd") {
    if (scratch_.dir().empty()) return;
    port_ = FreePort();
    std::string script = std::filesystem::path(__FILE__).parent_path() / "ftp_fault_server.py";
    spawn({kDebianPython, script, std::to_string(port_), scratch_.dir(), mode});
  }
  std::string Root(const std::string& below = "") const { return scratch_.dir() + "/" + below; }

 private:
  ScratchFolder scratch_;
};

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Bytes that a text-mode transfer would change: every byte value, lone CRs and LFs, CR LF.
inline std::string AwkwardBytes(size_t size) {
  std::string s;
  for (size_t i = 0; s.size() < size; i++) {
    s += char(i % 256);
    if (i % 7 == 0) s += "\r\n";
    if (i % 11 == 0) s += "\r";
  }
  s.resize(size);
  return s;
}

}  // namespace corvid_test
