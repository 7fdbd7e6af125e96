// Names found ignoring case: a folder is read only when a name is not there exactly and the
// folder changed since it was last read, and what the lookup answers stays right when the
// folder changes behind the layer's back.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "host/mantlet/files.h"
#include "runtime/mantlet/files/test_drive.h"

namespace {

// Readings of the watched folder, counted where the layer opens folders.
std::string g_watched;
int g_readings = 0;

}  // namespace

extern "C" DIR* opendir(const char* name) {
  using Real = DIR* (*)(const char*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "opendir"));
  if (!g_watched.empty() && g_watched == name) ++g_readings;
  return real(name);
}

namespace {

struct P {
  uint8_t b[256];
  P(const std::string& s) {  // NOLINT: a Pascal string from text
    b[0] = uint8_t(s.size());
    std::memcpy(b + 1, s.data(), s.size());
  }
  operator const uint8_t*() const { return b; }
};

std::string LinuxOf(const std::string& in) {
  char out[1024];
  int32_t n = LinuxPathOfWindowsPath(in.c_str(), out, sizeof out, nullptr);
  return n < 0 ? "error " + std::to_string(n) : std::string(out);
}

// The folder id of T:\name, a folder in the drive's root.
int32_t FolderIdOf(const std::string& name) {
  CatalogInfoBlock c{};
  P n(name);
  c.name = const_cast<uint8_t*>(static_cast<const uint8_t*>(n));
  c.volume = -20;
  c.folderId = 2;
  return GetCatalogInfoByBlock(&c) == 0 ? c.folderId : 0;
}

// Moves the folder's change time an hour back: a change the next lookup must see, whatever the
// clock's tick.
void MarkChanged(const std::string& dir) {
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= 3600;
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

TEST(FolderListings, ManyCreationsReadTheFolderOnce) {
  TestDrive t;
  t.MakeFolder("many");
  t.Write("many\\Existing.txt", "x");
  int32_t folder = FolderIdOf("many");
  ASSERT_GT(folder, 2);
  g_watched = t.dir() + "/many";
  g_readings = 0;
  for (int i = 0; i < 2000; ++i)
    ASSERT_EQ(CreateFileAt(-20, folder, P("f" + std::to_string(i) + ".txt"), 0, 0), 0) << i;
  EXPECT_LE(g_readings, 2);
  // What was made, and what was there before, are found again under any case, without reading
  // the folder again.
  int before = g_readings;
  EXPECT_EQ(LinuxOf("T:\\many\\F1999.TXT"), t.dir() + "/many/f1999.txt");
  EXPECT_EQ(LinuxOf("T:\\MANY\\existing.TXT"), t.dir() + "/many/Existing.txt");
  EXPECT_EQ(g_readings, before);
  // A case variant of a name made is refused as the same name.
  EXPECT_EQ(CreateFileAt(-20, folder, P("F7.TXT"), 0, 0), kErrExists);
  g_watched.clear();
}

// Changes made behind the layer's back are seen: a new name once the folder's change time
// moves, a name that went at once.
TEST(FolderListings, ChangesBehindTheLayersBackAreSeen) {
  TestDrive t;
  t.MakeFolder("box");
  t.Write("box\\Keep.txt", "k");
  t.Write("box\\Gone.txt", "g");
  const std::string dir = t.dir() + "/box";
  EXPECT_EQ(LinuxOf("T:\\box\\KEEP.TXT"), dir + "/Keep.txt");  // the folder read
  EXPECT_EQ(LinuxOf("T:\\box\\GONE.TXT"), dir + "/Gone.txt");

  std::ofstream(dir + "/Added.txt") << "a";
  MarkChanged(dir);
  ASSERT_EQ(unlink((dir + "/Gone.txt").c_str()), 0);
  struct Case {
    const char* windows;
    std::string linuxPath;
  } cases[] = {
      {"T:\\box\\ADDED.TXT", dir + "/Added.txt"},
      {"T:\\box\\gone.TXT", dir + "/gone.TXT"},   // no longer there: the name as asked
      {"T:\\box\\keep.txt", dir + "/Keep.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(LinuxOf(c.windows), c.linuxPath) << c.windows;

  // Removed without the change time moving (within one tick of the clock): never answered.
  t.Write("box\\Brief.txt", "b");
  EXPECT_EQ(LinuxOf("T:\\box\\BRIEF.TXT"), dir + "/Brief.txt");
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  ASSERT_EQ(unlink((dir + "/Brief.txt").c_str()), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
  EXPECT_EQ(LinuxOf("T:\\box\\BRIEF.TXT"), dir + "/BRIEF.TXT");

  // The layer's own removals and renames are seen at once.
  int32_t folder = FolderIdOf("box");
  ASSERT_EQ(DeleteFileAt(-20, folder, P("Keep.txt")), 0);
  EXPECT_EQ(LinuxOf("T:\\box\\KEEP.TXT"), dir + "/KEEP.TXT");
  ASSERT_EQ(RenameFileAt(-20, folder, P("Added.txt"), P("Moved.txt")), 0);
  EXPECT_EQ(LinuxOf("T:\\box\\MOVED.txt"), dir + "/Moved.txt");
  EXPECT_EQ(LinuxOf("T:\\box\\added.txt"), dir + "/added.txt");
}

}  // namespace
