// The drag library from the list area's side: where it is looked for, and whether the plug-in
// finds it, through the host and through the ostra program started in a folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "area/drag_binding.h"
#include "host/mantlet/files.h"
#include "host/win32/files.h"
#include "list_host.h"
#include "runtime/testkit/testkit.h"

namespace {

// Drops the last component of the plug-in path, so "/x/build/plugins" becomes "/x/build". A path
// without a slash comes back whole, because substr then gets npos as its length.
std::string BuildFolder() {
  std::string plugins = testkit::PluginDir();
  return plugins.substr(0, plugins.rfind('/'));
}

// The host's answer to service 56, as the cases give it.
int16_t gError = 0;
// The cases pass their answer through globals because the host entry is a plain function pointer
// that can't carry state.
int32_t gFlags = 0;
const char* gName = "";
void FakeHost(int32_t service, ServiceBlock* b) {
  if (service != kServiceGetHostEnvironment) {
    b->error = kHostUnknownKey;
    return;
  }
  // The name goes back as a length byte followed by the characters, without a terminator: "Books"
  // is stored as 5 and then five letters.
  b->error = gError;
  b->value1 = gFlags;
  b->name[0] = uint8_t(std::strlen(gName));
  std::memcpy(b->name + 1, gName, b->name[0]);
}

// Restores the saved folder on scope exit, so an ASSERT that returns early can't leave later tests
// in the wrong folder. The constructor can't report failure, so callers check set().
class CurrentFolder {
 public:
  explicit CurrentFolder(const char* folder) {
    CurrentWindowsFolder(saved_, sizeof saved_);
    set_ = SetCurrentDirectoryA(folder) != 0;
  }
  ~CurrentFolder() { SetCurrentWindowsFolder(saved_); }
  bool set() const { return set_; }

 private:
  char saved_[400];
  bool set_;
};

// Only the 0x04000000 bit changes the place: 0x00000004 still gives the current folder's WINOPK,
// while 0x84000001 contains the bit and gives the named folder under C:\WINDOWS\ZQV.
TEST(DragBinding, TheLibraryIsLookedForWhereTheHostSays) {
  struct Case {
    int16_t error;
    int32_t flags;
    const char* name;
    const char* path;  // null: not looked for
  } cases[] = {
      {0, 0, "", "C:\\tmp\\WINOPK\\WQZ_DRAG.DLL"},
      {0, 0x00000004, "Books", "C:\\tmp\\WINOPK\\WQZ_DRAG.DLL"},
      {0, 0x04000000, "Books", "C:\\WINDOWS\\ZQV\\Books\\WQZ_DRAG.DLL"},
      {0, int32_t(0x84000001u), "Books", "C:\\WINDOWS\\ZQV\\Books\\WQZ_DRAG.DLL"},
      {0, 0x04000000, "..\\..\\tmp", nullptr},  // a name never leads out of the folder
      {kHostUnknownKey, 0, "", nullptr},
  };
  CurrentFolder folder("C:\\tmp");
  ASSERT_TRUE(folder.set());
  // Swapped only after the ASSERT above. The loop uses EXPECT alone, so the restore at the end is
  // reached even when a case fails.
  HostServiceEntry saved = ListHostEntry();
  SetListHostEntry(FakeHost);
  for (auto& c : cases) {
    gError = c.error;
    gFlags = c.flags;
    gName = c.name;
    // The preset text shows that a refused lookup empties the buffer rather than leaving it alone.
    char path[512] = "unchanged";
    bool found = gridmere::DragLibraryPath(path, sizeof path);
    EXPECT_EQ(found, c.path != nullptr) << c.flags << " " << c.name;
    EXPECT_STREQ(path, c.path ? c.path : "") << c.flags << " " << c.name;
  }
  SetListHostEntry(saved);
}

TEST(DragBinding, EntryPointsOfAMissingLibraryReportFailure) {
  // An earlier test in the same process may have loaded the library, and the calls below would
  // then reach it.
  gridmere::FreeDragLibrary();
  ASSERT_FALSE(gridmere::DragLibraryIsLoaded());
  DragDescriptor d{};
  InputEvent down{};
  EXPECT_EQ(gridmere::DragInstallTrackingHandler(nullptr, 1, 0), kDragParamError);
  EXPECT_EQ(gridmere::DragInstallReceiveHandler(nullptr, 1, 0), kDragParamError);
  EXPECT_EQ(gridmere::DragRemoveTrackingHandler(nullptr, 1), kDragParamError);
  EXPECT_EQ(gridmere::DragRemoveReceiveHandler(nullptr, 1), kDragParamError);
  EXPECT_EQ(gridmere::DragTrack(&d, &down, 1), kDragParamError);
  EXPECT_FALSE(gridmere::DragWaitMouseMoved({0, 0}));
}

// The build folder holds WINOPK\WQZ_DRAG.DLL; the system's temporary folder does not.
TEST(DragBinding, TheHostAnswersWhetherTheLibraryWasFoundInTheCurrentFolder) {
  ASSERT_EQ(MapDrive('B', BuildFolder().c_str(), kDriveFixed, false), 0);
  struct Case {
    const char* folder;
    const char* loaded;
  } cases[] = {{"B:\\", "1"}, {"C:\\tmp", "0"}};
  for (auto& c : cases) {
    CurrentFolder folder(c.folder);
    ASSERT_TRUE(folder.set()) << c.folder;
    // A new host for each case, built while that case's folder is current. The 7 is neither
    // expected answer, so a command that leaves its parameter untouched fails both cases.
    testkit::TestHost host({"Gridmere"});
    ASSERT_EQ(host.Problems(), "");
    ASSERT_EQ(host.Run("var loaded: integer\nloaded := 7\nGridmere.DragLibraryLoaded(loaded)"), "");
    EXPECT_EQ(host.Eval("loaded"), c.loaded) << c.folder;
  }
}

TEST(DragBinding, TheOstraProgramFindsTheLibraryInTheFolderItStartsIn) {
  // The process id keeps parallel runs apart, and O_EXCL refuses a file that already exists.
  std::string script = testing::TempDir() + "/drag_binding_" + std::to_string(getpid()) + ".ost";
  int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0) << script;
  const std::string text =
      "var loaded: integer\nGridmere.DragLibraryLoaded(loaded)\nprint(\"loaded \" & loaded)\n";
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
  close(fd);
  struct Case {
    std::string folder;
    const char* expected;
  } cases[] = {{BuildFolder(), "loaded 1"}, {"/tmp", "loaded 0"}};
  for (auto& c : cases) {
    // The cd affects only the child shell, and a failed cd gives a non-zero exit status. Error
    // output is merged so that failure messages show it.
    std::string cmd = "cd '" + c.folder + "' && '" + BuildFolder() + "/bin/ostra' '" + script +
                      "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find(c.expected), std::string::npos) << c.folder << ": " << out;
  }
  std::remove(script.c_str());
}

}  // namespace
