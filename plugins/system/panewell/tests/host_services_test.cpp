// Panewell against a host that answers what the test host leaves out: the process owning each
// window (service 90), a globals table naming the window list, port and gray pattern (159), and
// a chosen interface code (164). The commands are called as the dispatcher is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/hostglobals.h"
#include "host/mantlet/clock.h"
#include "host/mantlet/graphics.h"
#include "host/mantlet/graphics_picture.h"
#include "host/mantlet/graphics_png.h"
#include "host/mantlet/memory.h"
#include "host/mantlet/resources.h"
#include "host/mantlet/windows.h"
#include "plugins/system/panewell/commands.h"
#include "well/host_arrays.h"
#include "well/host_entry.h"

namespace {

// The answers of service 90; a window that is not in the map belongs to process 0.
std::map<WindowRef, int16_t> gProcessOf;
int16_t gInterfaceCode = 0;
HostGlobalsTable gGlobals{};
WindowRef gListHead = 0;
Pattern gGray{};

// Stands in for the host's service entry. Services other than these three report error -1, so a
// command that needs one of them has to cope with the failure.
void FakeHost(int32_t service, ServiceBlock* b) {
  switch (service) {
    case 90: {
      auto it = gProcessOf.find(WindowRef(reinterpret_cast<uintptr_t>(b->pointer)));
      b->value1 = it == gProcessOf.end() ? 0 : it->second;
      break;
    }
    case 159: b->pointer = &gGlobals; break;
    case 164: b->value1 = gInterfaceCode; break;
    default: b->error = -1; break;
  }
}

struct PanewellHostServices : ::testing::Test {
  void SetUp() override {
    UseVirtualClock(true);
    ShortRect screen{0, 0, 768, 1024};
    int16_t depth = 32;
    ASSERT_EQ(SetGraphicsDevices(1, &screen, &depth), 0);
    gProcessOf.clear();
    gInterfaceCode = 0;
    // Tests point the table at their own local variables, so the pointers are emptied before the
    // next test can follow them.
    gGlobals = HostGlobalsTable{};
    gListHead = 0;
    GetStandardPattern(2, &gGray);
    well::WellStart(FakeHost);
  }
  void TearDown() override {
    // The fake entry is taken out again, so that it doesn't stay installed after the test.
    well::WellStart(nullptr);
    CloseAllWindows();
    UseVirtualClock(false);
  }

  // Each window opens in front of the earlier ones, so the window list runs from the newest to the
  // oldest.
  WindowRef Open(int16_t process) {
    ShortRect r{100, 100, 200, 300};
    WindowRef w = NewColorWindow(&r, nullptr, true, kWindowDocument, kWindowInFront, false, 0);
    EXPECT_NE(w, 0u);
    gProcessOf[w] = process;
    return w;
  }

  // The result cell starts zeroed: a 0 can mean that the command answered 0 or that it wrote
  // nothing. The palette test below presets its own cell to tell these apart.
  ResultCell Call(int32_t selector, std::vector<void*> params) {
    ResultCell result{};
    panewell::Dispatch(selector, params.empty() ? nullptr : params.data(), &result);
    return result;
  }
};

TEST_F(PanewellHostServices, ListsTheWindowsOfOneProcess) {
  WindowRef a = Open(1);
  WindowRef b = Open(2);
  WindowRef c = Open(1);
  HostArray list{kTypeLongintArray, 0, 0, 0, 0};
  uint8_t floating = 0;
  struct Case {
    int16_t process;
    // Process 0 asks for the windows of every process, and the lists run from front to back: c was
    // opened last and comes first.
    std::vector<int32_t> windows;
  } cases[] = {{1, {int32_t(c), int32_t(a)}}, {2, {int32_t(b)}}, {3, {}},
               {0, {int32_t(c), int32_t(b), int32_t(a)}}};
  for (Case& k : cases) {
    // One array serves all four cases, so each call has to replace what the one before left: the
    // counts go 2, 1, 0, 3.
    Call(5, {&list, &floating, &k.process});
    ASSERT_EQ(int32_t{list.count}, int32_t(k.windows.size())) << k.process;
    const int32_t* e = static_cast<const int32_t*>(BlockData(list.data));
    ASSERT_NE(e, nullptr);
    // Element 0 is not part of the list and stays 0; the windows start at element 1. The block
    // exists even when the list is empty.
    EXPECT_EQ(e[0], 0);
    for (size_t i = 0; i < k.windows.size(); ++i) EXPECT_EQ(e[i + 1], k.windows[i]);
  }
  int32_t w = int32_t(b);
  EXPECT_EQ(int16_t(Call(8, {&w}).value), 2);
  well::ClearHostArray(&list);
  FreeRelocatableBlock(list.data);
}

TEST_F(PanewellHostServices, AtMostAHundredWindowsAreListed) {
  // Five windows more than the list takes, all of them wanted, because process 0 matches any.
  for (int i = 0; i < 105; ++i) Open(1);
  HostArray list{kTypeLongintArray, 0, 0, 0, 0};
  uint8_t floating = 1;
  int16_t any = 0;
  Call(5, {&list, &floating, &any});
  EXPECT_EQ(int32_t{list.count}, 100);
  FreeRelocatableBlock(list.data);
}

TEST_F(PanewellHostServices, TheGlobalsTableNamesTheWindowList) {
  WindowRef back = Open(1);
  Open(1);
  // A host whose list starts further back: the windows in front of it are not its.
  gListHead = back;
  gGlobals.windowList = &gListHead;
  int32_t w = int32_t(back);
  // Command 2 starts at the head that the table names, so it finds the back window although
  // another one stands in front.
  EXPECT_EQ(Call(2, {}).value, int32_t(back));
  EXPECT_EQ(Call(6, {&w}).value, 1);
  // This window is open and real, yet command 6 answers 0 for it, because the walk from the named
  // head never meets it.
  int32_t front = int32_t(FirstWindowInList());
  EXPECT_EQ(Call(6, {&front}).value, 0);
}

TEST_F(PanewellHostServices, ZoomDrawsInTheHostPortAndLeavesItAsItWas) {
  OffscreenWorld world = 0;
  ShortRect bounds{0, 0, 400, 400};
  ASSERT_EQ(NewOffscreenWorld(&world, 32, &bounds, nullptr, 0, 0), 0);
  DrawingPort port = world;
  // The table holds the address of the port variable, not the port itself, so port has to live
  // until the call is over.
  gGlobals.currentPort = &port;
  gGlobals.grayPattern = &gGray;
  // Two rectangles as left, top, right, bottom, both inside the 400 by 400 world, so whatever the
  // zoom leaves behind would be counted.
  int16_t rect[8] = {10, 10, 50, 50, 200, 150, 390, 390};
  std::vector<void*> params;
  for (int16_t& v : rect) params.push_back(&v);
  WindowRef w = Open(1);
  // A port other than the host's is made current, to show that the command switches to the host's
  // and then back.
  SetCurrentDrawingPort(GetWindowPort(w));
  uint32_t before = CurrentTicks();
  Call(22, params);
  // Twelve steps of at least one tick each.
  EXPECT_GE(CurrentTicks() - before, 12u);
  EXPECT_EQ(CountPortPixels(world, &bounds, 0xFFFFFF), 400 * 400);  // every step erased
  EXPECT_EQ(GetCurrentDrawingPort(), GetWindowPort(w));
  FreeOffscreenWorld(world);
}

TEST_F(PanewellHostServices, TheOutlineWaitsForInterfaceCodeZero) {
  WindowRef w = Open(1);
  SetCurrentDrawingPort(GetWindowPort(w));
  ShortRect area{10, 10, 40, 90};
  uint8_t name[] = "\x02ok";
  BlockHandle state = 0;
  // The reply comes back in the event's message, which starts at 0; a 0 therefore means that the
  // area left it alone.
  auto send = [&](int16_t what) {
    AreaEvent ev{what, 0, 0, ShortPoint{0, 0}, 0};
    void* params[4] = {&ev, &area, name, &state};
    ResultCell result{};
    panewell::Dispatch(panewell::kOutlineAreaSelector, params, &result);
    return ev.message;
  };
  gInterfaceCode = -1;  // all bits set: reported as 2
  send(16);
  ASSERT_NE(state, 0u);
  send(6);
  // The design mode reply is sent although the interface code kept the outline from being drawn.
  EXPECT_EQ(send(26), 102);
  EXPECT_EQ(CountPortPixels(GetWindowPort(w), &area, 0x000000), 0);
  // Enabling again takes the code the host has now; the next idle event draws.
  gInterfaceCode = 0;
  // Host code passes the state block as a longint, so the handle is copied into one.
  int32_t handle = int32_t(state);
  uint8_t enabled = 1;
  Call(43, {&handle, &enabled});
  send(0);
  EXPECT_GT(CountPortPixels(GetWindowPort(w), &area, 0x000000), 0);
  send(17);
  EXPECT_EQ(state, 0u);
}

TEST_F(PanewellHostServices, ThePictureOfAWindowHoldsWhatItShows) {
  WindowRef w = Open(1);
  DrawingPort saved = GetCurrentDrawingPort();
  SetCurrentDrawingPort(GetWindowPort(w));
  // The mark is 20 high and 30 wide, 600 pixels. Counting black over the mark and then over the
  // whole picture shows that it is filled and that nothing else is black.
  ShortRect mark{20, 30, 40, 60};
  PaintRectWithPen(&mark);
  SetCurrentDrawingPort(saved);
  int32_t window = int32_t(w);
  BlockHandle picture = Call(17, {&window}).handle;
  ASSERT_NE(picture, 0u);

  OffscreenWorld world = 0;
  // The same size as the window's content, 100 high and 200 wide, so the picture is drawn without
  // scaling and the mark keeps its coordinates.
  ShortRect bounds{0, 0, 100, 200};
  ASSERT_EQ(NewOffscreenWorld(&world, 32, &bounds, nullptr, 0, 0), 0);
  SetCurrentDrawingPort(world);
  ASSERT_EQ(DrawPictureInRect(picture, &bounds), 0);
  EXPECT_EQ(CountPortPixels(world, &mark, 0x000000), 20 * 30);
  EXPECT_EQ(CountPortPixels(world, &bounds, 0x000000), 20 * 30);
  SetCurrentDrawingPort(saved);
  FreeOffscreenWorld(world);
  FreePicture(picture);
  // The copy was made off the screen: the desktop where a screen port's copy would land
  // (the same coordinates, global) is still white.
  EXPECT_EQ(CountPortPixels(DevicePort(MainGraphicsDevice()), &mark, 0xFFFFFF), 20 * 30);
}

TEST_F(PanewellHostServices, APaletteResourceGoesToTheWindow) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char dir[] = "/tmp/panewell_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/palettes.rsrc";
  ASSERT_EQ(CreateResourceFileAtPath(path.c_str()), 0);
  ResourceFileRef file = OpenResourceFileAtPath(path.c_str(), kResPermReadWrite);
  ASSERT_GT(file, 0);
  BlockHandle data = AllocZeroedRelocatableBlock(16);
  AddResourceToCurrentFile(data, FourCC("pltt"), 200, nullptr);
  ASSERT_EQ(LastResourceError(), 0);

  WindowRef w = Open(1);
  int32_t window = int32_t(w);
  int16_t id = 200;
  EXPECT_EQ(int16_t(Call(19, {&window, &id}).value), 0);
  // The window holds the very handle the resource lookup returns.
  EXPECT_EQ(GetWindowPalette(w), FindResourceByIdAllFiles(FourCC("pltt"), 200));
  // No resource with this id was added, so the command reports an error.
  id = 201;
  EXPECT_EQ(int16_t(Call(19, {&window, &id}).value), -192);
  int32_t unlisted = 424242;
  ResultCell untouched{};
  // A preset value shows that for an unlisted window the command writes no result at all.
  untouched.value = 77;
  void* params[2] = {&unlisted, &id};
  panewell::Dispatch(19, params, &untouched);
  EXPECT_EQ(untouched.value, 77);

  CloseResourceFile(file);
  // The file has to go first, since rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
