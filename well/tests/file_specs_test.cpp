// File specifications, companion files and file dates on a scratch drive.
#include "well/file_specs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/mantlet/memory.h"
#include "well/text_values.h"

namespace {

std::string Name(const uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// There is no length check: the buffer needs room for the text and one byte more, and the text may
// have at most 255 characters.
void SetName(uint8_t* p, const std::string& s) {
  p[0] = uint8_t(s.size());
  std::memcpy(p + 1, s.data(), s.size());
}

// Each test gets a new temporary folder mapped as drive T:, with a.txt in its root and b.txt in
// the folder sub, so changes made by one test don't reach another.
class FileSpecs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = std::filesystem::temp_directory_path().string() + "/well-specs-XXXXXX";
    // mkdtemp replaces the six X characters in place, so it must be given the string's own buffer;
    // the line below then takes the finished name.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t;
    ASSERT_EQ(MapDrive('T', dir.c_str(), kDriveFixed, false), kNoErr);
    volume = VolumeFromDriveRoot("T:\\");
    // The volume reference of a mapped drive is negative, which keeps it apart from the 0 of an
    // empty file spec.
    ASSERT_LT(volume, 0);
    std::filesystem::create_directories(dir + "/sub");
    Write("a.txt", "abc");
    Write("sub/b.txt", "b");
  }
  void TearDown() override {
    UnmapDrive('T');
    // With an error code given, a failed removal is not thrown as an exception out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, so the file is closed and its bytes written by the end of the
    // statement.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  }
  LayerError SpecOf(const std::string& path, FileSpec* spec) {
    char buffer[260];
    // The library gets a writable copy, which keeps the literals in the test tables out of its
    // reach. A path may have up to 259 characters here.
    std::strcpy(buffer, path.c_str());
    return well::MakeFileSpecFromPath(spec, buffer);
  }
  std::string dir;
  VolumeRef volume = 0;
};

TEST_F(FileSpecs, FromPaths) {
  // The ID of sub is not known beforehand, so it is looked up first; the table writes -1 where it
  // is meant.
  int32_t subId = 0;
  FileSpec sub;
  ASSERT_EQ(SpecOf("T:\\sub", &sub), kNoErr);
  ASSERT_EQ(well::FolderIdOfSpec(&sub, &subId), kNoErr);
  EXPECT_NE(subId, kRootFolderId);
  struct Case {
    const char* path;
    LayerError error;
    bool onT;          // the file spec's volume is T:'s (else 0)
    int32_t folderId;  // -1: the folder sub
    const char* name;
  } cases[] = {
      {"", kNoErr, false, 0, ""},
      {"T:\\", kNoErr, true, kRootParentId, "T:\\"},  // a drive root names itself
      {"t:\\", kNoErr, true, kRootParentId, "t:\\"},
      {"Q:\\", kErrNoSuchVolume, false, 0, ""},       // not mapped: no spec at all
      {"T:\\a.txt", kNoErr, true, kRootFolderId, "a.txt"},
      {"T:\\A.TXT", kNoErr, true, kRootFolderId, "a.txt"},  // found as stored
      {"T:\\missing.txt", kErrNotFound, true, kRootFolderId, "missing.txt"},
      {"T:\\sub\\", kNoErr, true, kRootFolderId, "sub"},    // one trailing backslash goes
      {"T:\\sub\\b.txt", kNoErr, true, -1, "b.txt"},
  };
  for (const Case& c : cases) {
    // The spec starts with junk, so a call that leaves a field unset shows up. Even the unmapped
    // drive Q: must bring back zeros and an empty name.
    FileSpec spec{7, 7, {1, 'z'}};
    EXPECT_EQ(SpecOf(c.path, &spec), c.error) << c.path;
    EXPECT_EQ(spec.volume, c.onT ? volume : 0) << c.path;
    EXPECT_EQ(int32_t(spec.folderId), c.folderId == -1 ? subId : c.folderId) << c.path;
    EXPECT_EQ(Name(spec.name), c.name) << c.path;
  }
}

// Each path becomes a file spec and then a path again. The way back gives names as they are
// stored, and it works for a file that doesn't exist yet, because the spec still holds its folder
// and name.
TEST_F(FileSpecs, FromTextPathsAndBack) {
  struct Case {
    std::string path;
    LayerError error;
    std::string back;  // the path the file spec gives back
  } cases[] = {
      {"T:\\sub\\b.txt", kNoErr, "T:\\sub\\b.txt"},
      {"T:\\SUB\\B.TXT", kNoErr, "T:\\sub\\b.txt"},
      {"T:\\sub\\new.txt", kErrNotFound, "T:\\sub\\new.txt"},
      {"T:\\", kNoErr, "T:\\"},
      {"T:\\" + std::string(256, 'n'), kErrBadName, ""},  // too long: refused, not cut
  };
  for (const Case& c : cases) {
    TextValue path;
    well::TextValueFromCString(c.path.c_str(), &path);
    FileSpec spec;
    EXPECT_EQ(well::FileSpecFromTextPath(&spec, &path), c.error) << c.path;
    FreeRelocatableBlock(path.handle);
    // No path back means the spec must have been emptied, so there is nothing to convert.
    if (c.back.empty()) {
      EXPECT_EQ(spec.volume, 0);
      EXPECT_EQ(spec.name[0], 0);
      continue;
    }
    TextValue back{0, 0};
    EXPECT_EQ(well::TextPathFromFileSpec(&back, &spec), kNoErr) << c.path;
    EXPECT_EQ(std::string(static_cast<char*>(BlockData(back.handle)), size_t(back.length)), c.back);
    // The text made by TextPathFromFileSpec belongs to the caller, as does the input text freed
    // above.
    FreeRelocatableBlock(back.handle);
  }
  TextValue empty{0, 0};
  // The sevens must turn into zeros: an empty text succeeds and gives an empty spec, just as the
  // empty path does in FromPaths.
  FileSpec spec{7, 7, {0}};
  EXPECT_EQ(well::FileSpecFromTextPath(&spec, &empty), kNoErr);
  EXPECT_EQ(spec.volume, 0);
  EXPECT_EQ(int32_t(spec.folderId), 0);

  // A spec of no volume gives no path, and the text is left as it was.
  FileSpec nowhere{-17, kRootFolderId, {0}};  // Q:, not mapped
  SetName(nowhere.name, "x.txt");
  // A length of 3 with no handle is no real text; it is there to show any write.
  TextValue untouched{3, 0};
  EXPECT_NE(well::TextPathFromFileSpec(&untouched, &nowhere), kNoErr);
  EXPECT_EQ(untouched.length, 3);
  EXPECT_EQ(BlockHandle(untouched.handle), 0u);
}

// The same file is reached through an open file and through a folder reference, and both must give
// the spec with T:'s volume and the ID of sub.
TEST_F(FileSpecs, FromOpenFilesAndWorkingFolders) {
  uint8_t name[64];
  SetName(name, "b.txt");
  FileSpec sub;
  int32_t subId;
  ASSERT_EQ(SpecOf("T:\\sub", &sub), kNoErr);
  ASSERT_EQ(well::FolderIdOfSpec(&sub, &subId), kNoErr);
  FileRef ref = 0;
  ASSERT_EQ(OpenFileAt(volume, subId, name, kPermRead, &ref), kNoErr);
  FileSpec spec;
  EXPECT_EQ(well::FileSpecFromRefNum(&spec, ref), kNoErr);
  EXPECT_EQ(spec.volume, volume);
  EXPECT_EQ(int32_t(spec.folderId), subId);
  EXPECT_EQ(Name(spec.name), "b.txt");
  CloseFileByRef(ref);
  // Once closed, the number no longer names a file, so the same call must now fail.
  EXPECT_EQ(well::FileSpecFromRefNum(&spec, ref), kErrBadRef);

  VolumeRef folder = 0;
  uint8_t leaf[64];
  // This splits the path into a folder reference and a leaf name. The spec made from them must
  // hold the drive's volume and the folder's ID, not the folder reference itself.
  ASSERT_EQ(FileReplyFromNativePath("T:\\sub\\b.txt", &folder, leaf), kNoErr);
  FileSpec viaFolder;
  EXPECT_EQ(well::FileSpecFromFolderRef(&viaFolder, folder, leaf), kNoErr);
  EXPECT_EQ(viaFolder.volume, volume);
  EXPECT_EQ(int32_t(viaFolder.folderId), subId);
  EXPECT_EQ(Name(viaFolder.name), "b.txt");
  int32_t fileFolder = 0;
  EXPECT_EQ(well::FolderIdOfSpec(&viaFolder, &fileFolder), kNoErr);
  EXPECT_EQ(fileFolder, subId);  // a file's is its parent's
}

// The result tells whether the companion exists, while the name is filled in either way, even on
// the unmapped drive Q:. A path that already ends in .rsr has no companion and gets an empty name.
TEST_F(FileSpecs, CompanionResourceFilesThatExist) {
  Write("base.osd", "");
  Write("base.osr", "");
  Write("notes", "");
  Write("letter.doc", "");
  Write("x.rsr", "");
  // A trap for the case T:\old.d\b: taking the folder's dot for the file's would lead to
  // T:\old.rsr, which exists, and the answer would wrongly be true.
  Write("old.rsr", "");
  struct Case {
    const char* path;
    bool exists;
    const char* companion;
  } cases[] = {
      {"T:\\base.osd", true, "T:\\base.osr"},
      {"T:\\notes", false, "T:\\notes.rsr"},
      {"T:\\letter.doc", false, "T:\\letter.rsr"},
      {"T:\\x.rsr", false, ""},
      {"T:\\old.d\\b", false, "T:\\old.d\\b.rsr"},  // old.rsr belongs to another document
      {"Q:\\base.osd", false, "Q:\\base.osr"},
  };
  for (const Case& c : cases) {
    char out[260] = "untouched";
    EXPECT_EQ(well::CompanionResourcePath(c.path, out), c.exists) << c.path;
    EXPECT_STREQ(out, c.companion) << c.path;
  }
}

// The answer 0 stands for a missing file, a folder and an empty path alike, so a caller can't tell
// these from an empty file.
TEST_F(FileSpecs, FileSizes) {
  EXPECT_EQ(well::FileSizeOfPath("T:\\a.txt"), 3u);
  EXPECT_EQ(well::FileSizeOfPath("T:\\sub\\b.txt"), 1u);
  EXPECT_EQ(well::FileSizeOfPath("T:\\missing.txt"), 0u);
  EXPECT_EQ(well::FileSizeOfPath("T:\\sub"), 0u);  // a folder has no size to read
  EXPECT_EQ(well::FileSizeOfPath(""), 0u);
}

TEST_F(FileSpecs, SplittingFullPaths) {
  struct Case {
    const char* path;
    DWORD error;
    const char* folder;
    const char* name;
  } cases[] = {
      {"T:\\sub\\b.txt", ERROR_SUCCESS, "T:\\sub\\", "b.txt"},
      {"T:\\sub\\", ERROR_SUCCESS, "T:\\", "sub"},        // the trailing backslash goes first
      {"T:/sub/../a.txt", ERROR_SUCCESS, "T:\\", "a.txt"},   // made absolute as Windows does
      {"T:\\", ERROR_SUCCESS, "", "T:\\"},                 // no name part: all of it is the name
      {"Q:\\x.txt", ERROR_INVALID_DRIVE, "", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start as "x" to show that they are written on failure too: the unmapped drive
    // must leave them empty.
    char path[260], folder[260] = "x", name[260] = "x";
    std::strcpy(path, c.path);
    EXPECT_EQ(well::SplitFullPath(path, folder, name), c.error) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST_F(FileSpecs, FileDates) {
  // Both values are above 2147483647, so they would turn negative if the seconds passed through a
  // signed 32-bit number. The second is 86400 more, one day.
  const uint32_t created = 3900000000u;   // in 2027
  const uint32_t modified = 3900086400u;  // a day later
  EXPECT_EQ(well::SetFileDateSeconds("T:\\a.txt", well::kFileDateCreated, created), kNoErr);
  EXPECT_EQ(well::SetFileDateSeconds("T:\\a.txt", well::kFileDateModified, modified), kNoErr);
  uint32_t s = 0;
  EXPECT_EQ(well::GetFileDateSeconds("T:\\a.txt", well::kFileDateCreated, &s), kNoErr);
  EXPECT_EQ(s, created);  // setting one date leaves the other
  EXPECT_EQ(well::GetFileDateSeconds("T:\\a.txt", well::kFileDateModified, &s), kNoErr);
  EXPECT_EQ(s, modified);

  struct Case {
    const char* path;
    int16_t which;
    uint32_t seconds;
    LayerError error;
  } failures[] = {
      {"T:\\a.txt", 3, created, kErrParam},
      {"T:\\a.txt", 0, created, kErrParam},
      {"T:\\a.txt", well::kFileDateModified, 0, kErrParam},  // no file time: not set, not success
      {"T:\\missing.txt", well::kFileDateModified, modified, kErrNotFound},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(well::SetFileDateSeconds(c.path, c.which, c.seconds), c.error) << c.path << c.which;
    // Reading is tried only for the numbers that name no date. With a valid number the read of
    // a.txt would succeed although the change was refused, and the missing file is read separately
    // below.
    if (c.which == 1 || c.which == 2) continue;
    EXPECT_EQ(well::GetFileDateSeconds(c.path, c.which, &s), c.error) << c.path << c.which;
  }
  EXPECT_EQ(well::GetFileDateSeconds("T:\\missing.txt", well::kFileDateCreated, &s), kErrNotFound);
  EXPECT_EQ(well::GetFileDateSeconds("T:\\a.txt", well::kFileDateModified, &s), kNoErr);
  EXPECT_EQ(s, modified);  // the refused change left the date alone
}

}  // namespace
