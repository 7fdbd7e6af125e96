// The drag library as a plug-in meets it: loaded by its Windows name from "WINOPK" under the
// current folder, entry points bound by name, drags driven by the scripted mouse over two windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/drag.h"
#include "host/mantlet/files.h"
#include "host/mantlet/input.h"
#include "host/win32/files.h"
#include "host/win32/modules.h"

namespace {

// Recording handlers append to gCalls, scripted mouse paths drive drags through entry points bound
// from the loaded library, and the tests compare the recorded calls with the windows passed over.
// The library is loaded once for the suite and keeps its handler tables between tests, so TearDown
// has to remove what a test installed. SetUp makes fresh windows, region and descriptor and resets
// the recording globals. A test acts in the middle of a drag by setting gOnTrack, which runs
// inside the tracking handler.
struct Call {
  char kind;  // 't' tracking, 'r' receive
  int16_t message;
  WindowRef window;
  int32_t refCon;
  int16_t flavours;
};
std::vector<Call> gCalls;
int16_t gReceiveAnswer = kDragNotAccepted;
// Runs after the call is recorded, so a hook that closes the window still leaves its own call in
// gCalls.
void (*gOnTrack)(WindowRef) = nullptr;

int16_t Track(int16_t message, WindowRef window, int32_t refCon, DragDescriptor* d) {
  gCalls.push_back({'t', message, window, refCon, d->flavourCount});
  if (gOnTrack) gOnTrack(window);
  return 0;
}
// A second handler identity for the same window. Its calls carry the reference value plus 1000, so
// one installed with 22 shows up as 1022, and it runs the gOnTrack hook too.
int16_t OtherTrack(int16_t message, WindowRef window, int32_t refCon, DragDescriptor* d) {
  return Track(message, window, refCon + 1000, d);
}
int16_t Receive(WindowRef window, int32_t refCon, DragDescriptor* d) {
  gCalls.push_back({'r', 0, window, refCon, d->flavourCount});
  // The result record is filled only when the drop is accepted. The reference value goes into
  // area, so a test can tell which window's handler took the drop.
  if (gReceiveAnswer == 0) {
    d->result->area = refCon;
    d->result->process = 3;
  }
  return gReceiveAnswer;
}

struct Library {
  HMODULE module = 0;
  DragInstallTrackingFn installTracking = nullptr;
  DragInstallReceiveFn installReceive = nullptr;
  DragRemoveTrackingFn removeTracking = nullptr;
  DragRemoveReceiveFn removeReceive = nullptr;
  DragTrackFn trackDrag = nullptr;
  DragWaitMouseMovedFn waitMouseMoved = nullptr;
};

class DragLibraryTest : public ::testing::Test {
 public:
  // Public because StartAnotherDrag is a free function and cannot reach the protected lib.
  static int16_t NestedTrack(DragDescriptor* d, const InputEvent* e, RegionHandle r) {
    return lib.trackDrag(d, e, r);
  }

 protected:
  static Library lib;

  static void SetUpTestSuite() {
    // The build folder holds WINOPK; it becomes drive B: and the current folder.
    std::string build = std::getenv("OSTRA_PLUGIN_DIR");
    // Drops the last path component, leaving the folder above the plug-in folder.
    build = build.substr(0, build.rfind('/'));
    ASSERT_EQ(MapDrive('B', build.c_str(), kDriveFixed, false), 0);
    ASSERT_TRUE(SetCurrentDirectoryA("B:\\"));
    char folder[400];
    ASSERT_GT(GetCurrentDirectoryA(sizeof folder, folder), 0u);
    std::string path = std::string(folder);
    // A drive's root is reported with its backslash, as B:\, and other folders without one.
    // Removing it here gives a single backslash before WINOPK in both cases.
    if (path.back() == '\\') path.pop_back();
    path += "\\WINOPK\\WQZ_DRAG.DLL";
    lib.module = LoadLibraryA(path.c_str());
    ASSERT_NE(lib.module, 0u) << path;
    auto bind = [](const char* name) { return GetProcAddress(lib.module, name); };
    lib.installTracking = DragInstallTrackingFn(bind("WQZ_InstallTrackingHandler"));
    lib.installReceive = DragInstallReceiveFn(bind("WQZ_InstallReceiveHandler"));
    lib.removeTracking = DragRemoveTrackingFn(bind("WQZ_RemoveTrackingHandler"));
    lib.removeReceive = DragRemoveReceiveFn(bind("WQZ_RemoveReceiveHandler"));
    lib.trackDrag = DragTrackFn(bind("WQZ_TrackDrag"));
    lib.waitMouseMoved = DragWaitMouseMovedFn(bind("WQZ_WaitMouseMoved"));
  }

  void SetUp() override {
    ASSERT_TRUE(lib.installTracking && lib.installReceive && lib.removeTracking &&
                lib.removeReceive && lib.trackDrag && lib.waitMouseMoved);
    // The second and fourth numbers put the windows side by side, 10 to 110 and 200 to 300, with a
    // gap between. The drag's second coordinates 30 and 90 therefore fall in the left window and
    // 250 in the right.
    ShortRect a{50, 10, 150, 110}, b{50, 200, 150, 300};
    left = NewColorWindow(&a, nullptr, true, 0, 0, false, 0);
    right = NewColorWindow(&b, nullptr, true, 0, 0, false, 0);
    region = NewRegion();
    ShortRect outline{60, 20, 70, 60};
    SetRegionToRect(region, &outline);
    std::memset(&descriptor, 0, sizeof descriptor);
    descriptor.result = &result;
    descriptor.flavourCount = 1;
    // A length byte of 4 and four characters, five bytes in all; the literal's closing zero is not
    // copied.
    std::memcpy(descriptor.flavours[0], "\x04ROWS", 5);
    // 77 marks a record that no handler has written.
    result = {77, 77};
    gCalls.clear();
    gReceiveAnswer = kDragNotAccepted;
    gOnTrack = nullptr;
  }

  void TearDown() override {
    // Removing a handler that was not installed only returns kDragHandlerMissing, so each pair is
    // removed whatever the test did. A pair left behind would stay in the library's table for the
    // next test.
    lib.removeTracking(Track, left);
    lib.removeTracking(Track, right);
    lib.removeTracking(OtherTrack, right);
    lib.removeReceive(Receive, left);
    lib.removeReceive(Receive, right);
    ResetInputScript();
    FreeRegion(region);
    // A test may have closed the window already.
    if (IsValidWindow(left)) FreeWindow(left);
    if (IsValidWindow(right)) FreeWindow(right);
  }

  // Press in the left window, move into the right one, release there.
  int16_t DragLeftToRight() {
    MouseScriptStep steps[] = {{2, {60, 30}, 1, 0, 0},
                               {2, {60, 90}, 1, 0, 0},
                               {2, {60, 250}, 1, 0, 0},
                               {1, {60, 250}, 0, 0, 0}};
    ScriptMousePath(steps, 4);
    InputEvent down{};
    down.what = kMouseDown;
    down.where = {60, 30};
    return lib.trackDrag(&descriptor, &down, region);
  }

  // The tracking messages a window got, in order, with repeats of 3 folded into one.
  std::vector<int16_t> MessagesOf(WindowRef w) {
    // The number of 3s depends on how often the drag loop polls the mouse, so runs are folded: 2,
    // 3, 3, 3, 4 becomes 2, 3, 4, while a 3 that follows another message is kept.
    std::vector<int16_t> out;
    for (auto& c : gCalls)
      if (c.kind == 't' && c.window == w && (out.empty() || out.back() != 3 || c.message != 3))
        out.push_back(c.message);
    return out;
  }

  WindowRef left = 0, right = 0;
  RegionHandle region = 0;
  DragDescriptor descriptor;
  DropResultRecord result;
};
Library DragLibraryTest::lib;

TEST_F(DragLibraryTest, TrackingTellsEachWindowPassedOverAndTheDropIsReceivedUnderTheRelease) {
  ASSERT_EQ(lib.installTracking(Track, left, 11), 0);
  ASSERT_EQ(lib.installTracking(Track, right, 22), 0);
  ASSERT_EQ(lib.installReceive(Receive, left, 11), 0);
  ASSERT_EQ(lib.installReceive(Receive, right, 22), 0);
  gReceiveAnswer = 0;
  result = {0, 0};
  EXPECT_EQ(DragLeftToRight(), 0);
  EXPECT_EQ(MessagesOf(left), (std::vector<int16_t>{2, 3, 4}));
  // The closing 4 comes from the leave message sent after the release, before the receive handlers
  // are asked.
  EXPECT_EQ(MessagesOf(right), (std::vector<int16_t>{2, 3, 4}));
  // The left window has a receive handler too, so a single receive shows that only the window
  // under the release was asked.
  int receives = 0;
  for (auto& c : gCalls) {
    EXPECT_EQ(c.refCon, c.window == left ? 11 : 22);
    EXPECT_EQ(c.flavours, 1);
    if (c.kind == 'r') {
      ++receives;
      EXPECT_EQ(c.window, right);
    }
  }
  EXPECT_EQ(receives, 1);
  EXPECT_EQ(gCalls.back().kind, 'r');  // asked after the last tracking message
  EXPECT_EQ(int32_t(result.area), 22);
  EXPECT_EQ(int32_t(result.process), 3);
}

// The main screen's pixels, row by row.
std::vector<uint32_t> ScreenPixels() {
  const PixelMap* map = GetPortPixelMap(DevicePort(MainGraphicsDevice()));
  std::vector<uint32_t> out;
  if (!map) return out;
  // The top bit is masked off so that it does not count towards the row's length in bytes.
  int32_t rowBytes = map->rowBytes & 0x7FFFFFFF;
  int32_t width = map->bounds.right - map->bounds.left;
  for (int32_t y = 0; y < map->bounds.bottom - map->bounds.top; ++y) {
    // Rows are stepped by rowBytes but only the visible width is copied, so padding at a row's end
    // never enters the comparison.
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(map->baseAddress) + y * rowBytes);
    out.insert(out.end(), row, row + width);
  }
  return out;
}
std::vector<uint32_t> gBefore;
int gDifferentDuringTheDrag = 0;
// Called from the tracking handler. The outline is on the screen during the drag loop but already
// erased for the messages after the release, so the test asks for at least one difference, not one
// per call.
void CompareScreen(WindowRef) {
  if (ScreenPixels() != gBefore) ++gDifferentDuringTheDrag;
}

TEST_F(DragLibraryTest, TheOutlineFollowsTheMouseAndLeavesTheScreenAsItWas) {
  lib.installTracking(Track, right, 22);
  gBefore = ScreenPixels();
  ASSERT_FALSE(gBefore.empty());
  gDifferentDuringTheDrag = 0;
  gOnTrack = CompareScreen;
  DragLeftToRight();
  EXPECT_GT(gDifferentDuringTheDrag, 0);
  EXPECT_TRUE(ScreenPixels() == gBefore);
}

int16_t gNested = 1;
// The arguments pass the library's own checks, a flavour count of 0 included, so the refusal can
// only come from the drag already running.
void StartAnotherDrag(WindowRef) {
  DragDescriptor d{};
  InputEvent down{};
  RegionHandle r = NewRegion();
  gNested = DragLibraryTest::NestedTrack(&d, &down, r);
  FreeRegion(r);
}

TEST_F(DragLibraryTest, ADragStartedByAHandlerDuringADragIsRefused) {
  lib.installTracking(Track, left, 11);
  gOnTrack = StartAnotherDrag;
  EXPECT_EQ(DragLeftToRight(), 0);
  EXPECT_EQ(gNested, kDragAlreadyTracking);
  gOnTrack = nullptr;
  // The first drag cleared the tracking flag when it ended; had it stayed set, this call would
  // return kDragAlreadyTracking.
  EXPECT_EQ(DragLeftToRight(), 0);  // and the next drag starts again
  EXPECT_FALSE(MessagesOf(left).empty());
}

TEST_F(DragLibraryTest, ARefusedDropLeavesTheResultRecordAsItWas) {
  lib.installReceive(Receive, right, 22);
  // A refused drop is not an error of the drag: the return value is 0 whether or not a receive
  // handler accepts.
  EXPECT_EQ(DragLeftToRight(), 0);
  EXPECT_EQ(int32_t(result.area), 77);
  EXPECT_EQ(int32_t(result.process), 77);
}

TEST_F(DragLibraryTest, HandlersAreKeptPerWindowAndRemovedOneByOne) {
  EXPECT_EQ(lib.installTracking(Track, right, 22), 0);
  EXPECT_EQ(lib.installTracking(OtherTrack, right, 22), 0);
  // Handler and window together identify an entry, so this replaces 22 by 33 in place and adds no
  // second entry.
  EXPECT_EQ(lib.installTracking(Track, right, 33), 0);  // again: the new reference value
  EXPECT_EQ(lib.removeTracking(OtherTrack, right), 0);
  EXPECT_EQ(lib.removeTracking(OtherTrack, right), kDragHandlerMissing);
  EXPECT_EQ(lib.removeReceive(Receive, left), kDragHandlerMissing);
  DragLeftToRight();
  EXPECT_TRUE(MessagesOf(left).empty());
  // Fails for the old value 22 and also for 1022, which a surviving OtherTrack would record.
  for (auto& c : gCalls) EXPECT_EQ(c.refCon, 33);
  EXPECT_FALSE(gCalls.empty());
}

TEST_F(DragLibraryTest, BadArgumentsAreRefused) {
  InputEvent down{};
  DragDescriptor tooMany = descriptor;
  tooMany.flavourCount = 11;
  // These are refused before the tracking flag is set, so none of them blocks a later drag. Eleven
  // is the first flavour count above the accepted range of 0 to 10.
  struct Case {
    const char* what;
    int16_t got;
  } cases[] = {
      {"null handler", lib.installTracking(nullptr, left, 0)},
      {"closed window", lib.installReceive(Receive, 0x7fff0000u, 0)},
      {"null descriptor", lib.trackDrag(nullptr, &down, region)},
      {"null event", lib.trackDrag(&descriptor, nullptr, region)},
      {"bad region", lib.trackDrag(&descriptor, &down, 0x7fff0000u)},
      {"eleven flavours", lib.trackDrag(&tooMany, &down, region)},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, kDragParamError) << c.what;
}

WindowRef gClosing = 0;
void CloseOnFirstTrack(WindowRef w) {
  if (w == gClosing && IsValidWindow(w)) FreeWindow(w);
}

TEST_F(DragLibraryTest, AWindowClosedByItsHandlerDuringTheDragEndsItCleanly) {
  lib.installTracking(Track, left, 11);
  lib.installTracking(OtherTrack, left, 11);
  lib.installReceive(Receive, right, 22);
  gClosing = left;
  gOnTrack = CloseOnFirstTrack;
  EXPECT_EQ(DragLeftToRight(), 0);
  EXPECT_FALSE(IsValidWindow(left));
  // Left is closed during its enter message. OtherTrack is still in the list being walked but is
  // skipped because the window is no longer valid, and the later leave message finds no handlers
  // for it, so the count stays at 1.
  int toLeft = 0;
  for (auto& c : gCalls) toLeft += c.window == left;
  EXPECT_EQ(toLeft, 1);  // the second handler of the closed window is never called
}

TEST_F(DragLibraryTest, WaitMouseMovedTellsAMoveFromARelease) {
  struct Case {
    // A move counts once either coordinate differs by more than 2: 30 to 32 does not, 30 to 33
    // does, and 60 to 57 does on the other axis.
    ShortPoint to;
    int32_t moved;
  } cases[] = {{{60, 32}, 0}, {{60, 33}, 1}, {{57, 30}, 1}};
  for (auto& c : cases) {
    // The last step releases the button, which is what ends the wait when the move is too small.
    MouseScriptStep steps[] = {{2, {60, 30}, 1, 0, 0}, {2, c.to, 1, 0, 0}, {1, c.to, 0, 0, 0}};
    ScriptMousePath(steps, 3);
    EXPECT_EQ(lib.waitMouseMoved({60, 30}), c.moved) << c.to.v << "," << c.to.h;
    ResetInputScript();
  }
}

}  // namespace
