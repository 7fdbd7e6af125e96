// Dovecot's POP3 server on a loopback port of our choosing, with its own configuration, log,
// password file (one user, carol, with a plain password, so APOP works too) and maildir in a
// scratch folder that goes with it. The caller fills maildir() before calling Start().
// As root, dovecot serves mail as its own user and logs in as dovenull: the maildir is handed
// to that user on Start.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "plugins/corvid/tests/peer.h"

extern char** environ;

namespace corvid_test {

inline constexpr const char* kDovecotProgram = "/usr/sbin/dovecot";

class DovecotServer {
 public:
  DovecotServer() {
    char pattern[] = "/tmp/corvid-dovecot-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    chmod(dir_.c_str(), 0755);  // the login processes run as another user when we are root
    for (const char* sub : {"/maildir", "/maildir/new", "/maildir/cur", "/maildir/tmp"})
      std::filesystem::create_directory(dir_ + sub);
    password = "pw-" + std::to_string(getpid());
  }
  ~DovecotServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  DovecotServer(const DovecotServer&) = delete;
  DovecotServer& operator=(const DovecotServer&) = delete;

  const std::string& dir() const { return dir_; }
  std::string maildir() const { return dir_ + "/maildir"; }

  // Writes the configuration and starts the server; false when it cannot.
  bool Start() {
    if (dir_.empty()) return false;
    std::ofstream(dir_ + "/passwd") << "carol:{PLAIN}" << password << "\n";
    uid_t mailUid = getuid();
    gid_t mailGid = getgid();
    passwd* me = getpwuid(getuid());
    if (!me) return false;
    std::string internal = me->pw_name, login = internal;
    if (getuid() == 0) {
      passwd* d = getpwnam("dovecot");
      if (!d || !getpwnam("dovenull")) return false;
      mailUid = d->pw_uid;
      mailGid = d->pw_gid;
      internal = "dovecot";
      login = "dovenull";
      for (auto& e : std::filesystem::recursive_directory_iterator(maildir()))
        if (chown(e.path().c_str(), mailUid, mailGid) != 0) return false;
      if (chown(maildir().c_str(), mailUid, mailGid) != 0) return false;
    }
    std::filesystem::create_directory(dir_ + "/run");
    chmod((dir_ + "/run").c_str(), 0755);
    port_ = FreePort();
    std::ofstream conf(dir_ + "/dovecot.conf");
    conf << "base_dir = " << dir_ << "/run\nstate_dir = " << dir_ << "/run\n"
         << "log_path = " << dir_ << "/log\nprotocols = pop3\nlisten = 127.0.0.1\nssl = no\n"
         << "disable_plaintext_auth = no\nauth_mechanisms = plain apop\n"
         << "default_internal_user = " << internal << "\ndefault_login_user = " << login << "\n"
         << "first_valid_uid = 1\nmail_location = maildir:" << maildir() << "\n"
         << "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " << port_
         << "\n  }\n}\nservice anvil {\n  chroot =\n}\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << dir_
         << "/passwd\n}\nuserdb {\n  driver = static\n  args = uid=" << mailUid << " gid=" << mailGid
         << " home=" << dir_ << "\n}\n";
    conf.close();
    std::string confPath = dir_ + "/dovecot.conf";
    const char* argv[] = {kDovecotProgram, "-F", "-c", confPath.c_str(), nullptr};
    if (posix_spawn(&pid_, kDovecotProgram, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    return pid_ > 0;
  }

  // Whether the server greets, waiting a few seconds for it to come up.
  bool Ready() {
    if (pid_ <= 0) return false;
    for (int i = 0; i < 200; i++) {
      int c = ConnectLoopback(port_);
      if (c >= 0) {
        std::string greeting = ReadBytes(c, 3, 5000);
        close(c);
        if (greeting == "+OK") return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::string Log() const {
    std::ifstream in(dir_ + "/log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  uint16_t port() const { return port_; }

  std::string password;

 private:
  std::string dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace corvid_test
