// A scratch folder mapped as a drive, for tests of anything that touches files.
//
//   TestDrive t;                      // a fresh temporary folder mapped as T: (fixed, writable)
//   t.Write("Data\\a.txt", "hello");  // files by Windows path below the drive (folders made)
//   t.Path("Data\\a.txt")             // "T:\Data\a.txt"
//   t.Linux("Data/a.txt")             // the Linux path
//   t.Read("Data\\a.txt")             // the bytes
// The folder is removed and the letter unmapped when the fixture ends; the file dialogs' replies
// and records are cleared at both ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/mantlet/filedialogs.h"
#include "host/mantlet/files.h"

class TestDrive {
 public:
  explicit TestDrive(char letter = 'T', int16_t type = kDriveFixed, bool readOnly = false)
      : letter_(letter) {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/ostra-drive-XXXXXX";
    dir_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
    MapDrive(letter_, dir_.c_str(), type, readOnly);
    ClearFileDialogReplies();
  }
  ~TestDrive() {
    UnmapDrive(letter_);
    ClearFileDialogReplies();
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  const std::string& dir() const { return dir_; }
  char letter() const { return letter_; }
  std::string Root() const { return std::string(1, letter_) + ":\\"; }
  // "T:\" + a Windows path below the drive.
  std::string Path(const std::string& below) const { return Root() + below; }
  // The Linux path of a path below the drive ('/' or '\' between names; names as stored).
  std::string Linux(std::string below) const {
    for (char& c : below)
      if (c == '\\') c = '/';
    return below.empty() ? dir_ : dir_ + "/" + below;
  }
  void Write(const std::string& below, const std::string& bytes) const {
    std::string p = Linux(below);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& below) const {
    std::filesystem::create_directories(Linux(below));
  }
  std::string Read(const std::string& below) const {
    std::ifstream in(Linux(below), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& below) const {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(Linux(below), ec));
  }

 private:
  char letter_;
  std::string dir_;
};
