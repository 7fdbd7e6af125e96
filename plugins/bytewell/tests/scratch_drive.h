// A temporary folder mapped as drive T: for the length of a test, with the file dialogs'
// replies and records cleared at both ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"

// Creates a uniquely named folder, maps it as a fixed drive and gives tests byte-exact helpers
// that reach its files straight through the host file system rather than the drive mapping. The
// destructor unmaps the drive before it deletes the folder behind it.
class ScratchDrive {
 public:
  ScratchDrive() {
    std::string t = std::filesystem::temp_directory_path().string() + "/bytewell-XXXXXX";
    // mkdtemp fills in the X characters in place, so t is the real path only after success; on
    // failure dir_ stays empty and the mapping below is not tried.
    if (mkdtemp(t.data())) dir_ = t;
    mapped_ = !dir_.empty() && MapDrive('T', dir_.c_str(), kDriveFixed, false) == kNoErr;
    ClearFileDialogReplies();
  }
  ~ScratchDrive() {
    UnmapDrive('T');
    ClearFileDialogReplies();
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  ScratchDrive(const ScratchDrive&) = delete;
  ScratchDrive& operator=(const ScratchDrive&) = delete;

  bool mapped() const { return mapped_; }
  const std::string& dir() const { return dir_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }

 private:
  std::string dir_;
  bool mapped_ = false;
};
