// Running programs: the host itself is found through the process list and its windows; other
// programs have no windows here, so they never count as running; quitting and the foreground.
#include "host/mantlet/windows.h"
#include "host/win32/native_menus.h"
#include "plugins/system/startwell/tests/startwell_fixture.h"
#include "runtime/ostra/host.h"

namespace {

struct Programs : StartHost {
  std::string self;  // the host's program as a Windows path
  void SetUp() override {
    StartHost::SetUp();
    char path[300];
    ASSERT_GT(GetModuleFileNameA(0, path, sizeof path), 0u);
    self = path;
    host.SetText("self", self);
  }
  void TearDown() override {
    ResetNativeMenus();
    CloseAllWindows();
    StartHost::TearDown();
  }
  WindowRef Window(bool visible) {
    ShortRect content{100, 100, 200, 300};
    return NewColorWindow(&content, nullptr, visible, kWindowDocument, kWindowInFront, false, 0);
  }
};

TEST_F(Programs, TheHostRunsWhileItShowsAWindow) {
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(self; \"\"))"), "False\n");
  WindowRef hidden = Window(false);
  ASSERT_NE(hidden, 0u);
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(self; \"\"))"), "False\n");
  ASSERT_NE(Window(true), 0u);
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(self; \"\"))"), "True\n");
}

// A program that runs without a visible window (every program but the host, here) is not found.
TEST_F(Programs, OtherProgramsAndEmptyPathsAreNotRunning) {
  ASSERT_NE(Window(true), 0u);
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(\"C:\\\\bin\\\\sh\"; \"\"))"), "False\n");
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(\"\"; \"\"))"), "False\n");
  EXPECT_EQ(Out("print(Startwell.ProgramIsRunning(\"T:\\\\nothing.exe\"; \"\"))"), "False\n");
}

// Both the process list and the top-level windows the plug-in walks are there.
TEST_F(Programs, TheProcessListHoldsThisProcess) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID == GetCurrentProcessId()) {
      found = true;
      EXPECT_EQ(std::string(entry.szExeFile), self);
      EXPECT_GE(entry.cntThreads, 1u);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(snapshot));
  // A short entry size is refused.
  snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  entry.dwSize = 100;
  EXPECT_FALSE(Process32First(snapshot, &entry));
  EXPECT_TRUE(CloseHandle(snapshot));
}

TEST_F(Programs, QuitAsksAndTheHostDeclines) {
  ASSERT_NE(Window(true), 0u);
  EXPECT_EQ(Out("print(Startwell.QuitProgram(\"\"; \"\"))"), "-50\n");
  EXPECT_EQ(Out("print(Startwell.QuitProgram(\"C:\\\\bin\\\\sh\"; \"\"))"), "-50\n");
  // The host's windows answer no query to end: the quit is not posted, which is an error.
  EXPECT_EQ(Out("print(Startwell.QuitProgram(self; \"\"))"), "1223\n");
}

TEST_F(Programs, ForegroundAndBringingTheHostToFront) {
  EXPECT_EQ(Out("print(Startwell.HostIsFrontmost())\nprint(Startwell.BringHostToFront())"),
            "False\n-50\n");
  WindowRef back = Window(true);
  WindowRef front = Window(true);
  ASSERT_NE(back, 0u);
  ASSERT_NE(front, 0u);
  EXPECT_EQ(Out("print(Startwell.HostIsFrontmost())\nprint(Startwell.BringHostToFront())"),
            "True\n0\n");
  EXPECT_EQ(ActiveWindow(), front);
}

struct Attention : Programs {
  WindowRef main = 0;
  void SetUp() override {
    Programs::SetUp();
    ShortRect content{100, 100, 200, 300};
    const uint8_t title[] = "\x06Orders";
    main = NewColorWindow(&content, title, true, kWindowDocument, kWindowInFront, false, 0);
    ASSERT_NE(main, 0u);
    host.host().mainWindowNumber = int32_t(NativeHandleOfWindow(main));
  }
  std::string Kinds() {
    std::string kinds;
    for (int32_t i = 0; i < RecordedRequestCount(); ++i) {
      RecordedRequest r;
      GetRecordedRequest(i, &r);
      kinds += std::string(kinds.empty() ? "" : " ") + r.kind;
    }
    return kinds;
  }
};

TEST_F(Attention, NothingAskedReturnsAtOnce) {
  EXPECT_EQ(Out("t := Startwell.IsAvailable()\nprint(Startwell.NotifyUser(\"\"; 0; false; false))"),
            "0\n");
  EXPECT_EQ(RecordedRequestCount(), 0);
}

TEST_F(Attention, FlashesBeepsAndTheMessage) {
  uint32_t start = CurrentTicks();
  EXPECT_EQ(Out("print(Startwell.NotifyUser(\"Import done\"; 0; true; true))"), "0\n");
  EXPECT_EQ(CurrentTicks() - start, 30u);  // two rounds of 250 ms
  EXPECT_EQ(Kinds(), "beep flash flash beep flash flash message");
  RecordedRequest r;
  ASSERT_TRUE(GetRecordedRequest(1, &r));
  EXPECT_EQ(r.window, NativeHandleOfWindow(main));
  EXPECT_EQ(r.value, 1u);
  ASSERT_TRUE(GetRecordedRequest(6, &r));
  EXPECT_STREQ(r.file, "Orders");         // the caption: the host window's title
  EXPECT_STREQ(r.parameters, "Import done");
  EXPECT_EQ(r.value, uint32_t(MB_ICONINFORMATION));

  // The host window's top-level ancestor is the one that flashes.
  ClearRecordedRequests();
  const uint32_t frame = 0x7001;
  ASSERT_EQ(SetParent(NativeHandleOfWindow(main), frame), 0u);
  EXPECT_EQ(Out("print(Startwell.NotifyUser(\"\"; 0; true; false))"), "0\n");
  ASSERT_TRUE(GetRecordedRequest(0, &r));
  EXPECT_EQ(r.window, frame);
  SetParent(NativeHandleOfWindow(main), 0);

  ClearRecordedRequests();
  EXPECT_EQ(Out("print(Startwell.NotifyUser(\"\"; 0; false; true))\nprint(Startwell.StopFlashing())"),
            "0\n0\n");
  EXPECT_EQ(Kinds(), "beep beep flash");
  ASSERT_TRUE(GetRecordedRequest(2, &r));
  EXPECT_EQ(r.value, 0u);
}

}  // namespace
