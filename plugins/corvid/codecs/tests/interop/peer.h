// Running the command-line peers the interop tests compare against. A peer that is missing is
// a failure: the build's package list installs every one of them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace corvid::test {

inline bool HavePeer(const std::string& program) {
  std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

#define REQUIRE_PEER(program) \
  ASSERT_TRUE(::corvid::test::HavePeer(program)) << "peer " << program << " is not installed"

// A fresh folder for one test, removed at the end; peers that keep state in HOME get it as HOME.
class PeerFolder {
 public:
  PeerFolder() {
    char pattern[] = "/tmp/corvid-codecs-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made != nullptr ? made : "";
  }
  ~PeerFolder() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string File(const std::string& name) const { return path + "/" + name; }

  // Runs a shell command in the folder (HOME set to it); true when it exits with 0.
  bool Run(const std::string& command) const {
    std::string full = "cd '" + path + "' && export HOME='" + path + "' && " + command;
    int rc = std::system(full.c_str());
    EXPECT_EQ(0, rc) << full;
    return rc == 0;
  }
  // The standard output of a command run as Run does.
  std::string Output(const std::string& command) const {
    std::string out = File(".output");
    Run("(" + command + ") > '" + out + "'");
    return Read(".output");
  }

  void Write(const std::string& name, const std::string& data) const {
    std::ofstream f(File(name), std::ios::binary);
    f.write(data.data(), std::streamsize(data.size()));
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(File(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string path;
};

inline std::string WithoutCr(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r') out.push_back(c);
  }
  return out;
}

inline std::string LfToCrLf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace corvid::test
