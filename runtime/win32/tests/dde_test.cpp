// The DDE layer: atoms, global blocks, window classes and their extra bytes, the posted-message
// queue with its descriptor, peer windows answering in their own turn, and lParam pairs.
#include <gtest/gtest.h>
#include <poll.h>

#include <vector>

#include "host/win32/dde.h"

namespace {

struct Dde : ::testing::Test {
  void SetUp() override { ResetDde(); }
  void TearDown() override { ResetDde(); }
};

std::vector<MSG> seen;
LRESULT Record(HWND window, UINT message, WPARAM w, LPARAM l) {
  seen.push_back(MSG{window, message, w, l, 0});
  return LRESULT(message + 1);
}

HWND OwnWindow(int32_t extra = 8) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Record;
  wc.cbWndExtra = extra;
  wc.lpszClassName = "Test.Window";
  RegisterClassA(&wc);  // the second time it exists already
  return CreateWindowExA(0, "test.window", "", 0, 0, 0, 0, 0, 0, 0, 7, nullptr);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST_F(Dde, AtomsAreCountedAndFoundWithoutCase) {
  ATOM a = GlobalAddAtomA("Sheets");
  ASSERT_GE(a, 0xC000);
  EXPECT_EQ(GlobalAddAtomA("SHEETS"), a);
  EXPECT_EQ(GlobalFindAtomA("sheets"), a);
  char name[8];
  EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 6u);
  EXPECT_STREQ(name, "Sheets");
  EXPECT_EQ(GlobalGetAtomNameA(a, name, 4), 3u);  // cut to the buffer
  EXPECT_STREQ(name, "She");
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("Sheets"), a);  // one reference left
  EXPECT_EQ(GlobalDeleteAtom(a), 0);
  EXPECT_EQ(GlobalFindAtomA("Sheets"), 0);
  EXPECT_EQ(GlobalDeleteAtom(a), a);  // gone: the call fails
  EXPECT_EQ(GlobalAddAtomA(""), 0);
  EXPECT_EQ(GlobalAddAtomA(std::string(256, 'x').c_str()), 0);
}

TEST_F(Dde, BlocksAndPairs) {
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 5);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 5u);
  uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[4], 0);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);

  LPARAM l = PackDDElParam(WM_DDE_DATA, 0x1234, 0xC001);
  uintptr_t low = 0, high = 0;
  ASSERT_TRUE(UnpackDDElParam(WM_DDE_DATA, l, &low, &high));
  EXPECT_EQ(low, 0x1234u);
  EXPECT_EQ(high, 0xC001u);
  EXPECT_TRUE(FreeDDElParam(WM_DDE_DATA, l));
  EXPECT_FALSE(UnpackDDElParam(WM_DDE_DATA, l, &low, &high));
  EXPECT_EQ(low, 0u);
  DdeCounts c{};
  GetDdeCounts(&c);
  EXPECT_EQ(c.blocks + c.pairs, 0);
}

TEST_F(Dde, ExtraBytesAndInstances) {
  HWND w = OwnWindow();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(GetWindowLongA(w, GWL_HINSTANCE), 7);
  EXPECT_EQ(SetWindowLongA(w, 4, -5), 0);
  EXPECT_EQ(GetWindowLongA(w, 4), -5);
  EXPECT_EQ(SetWindowLongA(w, 4, 9), -5);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongA(w, 5), 0);  // past the 8 bytes
  EXPECT_EQ(GetLastError(), 1413u);
  // A window of the platform layer belongs to the host.
  EXPECT_EQ(GetWindowLongA(0x00010010, GWL_HINSTANCE), LONG(kHostInstance));
  EXPECT_EQ(CreateWindowExA(0, "Nothing", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), 1407u);
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(GetWindowLongA(w, 0), 0);
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(Dde, TheQueueInOrderWithItsDescriptor) {
  seen.clear();
  HWND a = OwnWindow(), b = OwnWindow();
  int fd = DdeQueueDescriptor();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(Readable(fd));
  ASSERT_TRUE(PostMessageA(a, WM_DDE_ACK, 1, 2));
  ASSERT_TRUE(PostMessageA(b, WM_DDE_DATA, 3, 4));
  ASSERT_TRUE(PostMessageA(a, WM_DDE_TERMINATE, 5, 6));
  EXPECT_FALSE(PostMessageA(0x12345, WM_DDE_ACK, 0, 0));
  EXPECT_TRUE(Readable(fd));
  MSG m;
  // Only a's messages, oldest first; b's waits.
  ASSERT_TRUE(PeekMessageA(&m, a, WM_DDE_FIRST, WM_DDE_LAST, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_DDE_ACK);
  ASSERT_TRUE(PeekMessageA(&m, a, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE));
  EXPECT_EQ(m.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&m, a, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE));
  EXPECT_EQ(m.lParam, 6);
  EXPECT_FALSE(PeekMessageA(&m, a, 0, 0, PM_REMOVE));
  EXPECT_TRUE(Readable(fd));
  // Destroying b drops what waits for it.
  DestroyWindow(b);
  EXPECT_FALSE(PeekMessageA(&m, 0, 0, 0, PM_REMOVE));
  EXPECT_FALSE(Readable(fd));
  EXPECT_TRUE(seen.empty());  // nothing was dispatched
}

// A peer answers in its own turn: its posted messages reach it at the next peek, and what it
// posts back in answer waits for the caller.
HWND echoTo = 0;
LRESULT Echo(HWND window, UINT message, WPARAM w, LPARAM l) {
  (void)w;
  if (message == WM_DDE_REQUEST) PostMessageA(echoTo, WM_DDE_DATA, WPARAM(window), l + 1);
  return 0;
}

TEST_F(Dde, PeersAnswerInTheirOwnTurn) {
  seen.clear();
  HWND mine = OwnWindow();
  HWND peer = CreatePeerWindow(Echo, 0);
  ASSERT_NE(peer, 0u);
  echoTo = mine;
  ASSERT_TRUE(PostMessageA(peer, WM_DDE_REQUEST, WPARAM(mine), 41));
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, mine, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_DDE_DATA);
  EXPECT_EQ(m.wParam, WPARAM(peer));
  EXPECT_EQ(m.lParam, 42);
  EXPECT_EQ(DispatchMessageA(&m), LRESULT(WM_DDE_DATA + 1));
  ASSERT_EQ(seen.size(), 1u);
  // A peek for any window never takes a peer's messages.
  ASSERT_TRUE(PostMessageA(peer, WM_DDE_ACK, 0, 0));
  DdeCounts c{};
  GetDdeCounts(&c);
  EXPECT_EQ(c.queued, 1);
  EXPECT_EQ(DeliverPeerMessages(), 1);
}

TEST_F(Dde, SendCallsAtOnceAndBroadcastsToEveryWindow) {
  seen.clear();
  HWND a = OwnWindow(), b = OwnWindow();
  EXPECT_EQ(SendMessageA(a, WM_DDE_INITIATE, 1, 2), LRESULT(WM_DDE_INITIATE + 1));
  EXPECT_EQ(SendMessageA(HWND_BROADCAST, WM_DDE_INITIATE, 3, 4), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].hwnd, a);
  EXPECT_EQ(seen[2].hwnd, b);
  EXPECT_EQ(SendMessageA(0x12345, WM_DDE_ACK, 0, 0), 0);
}

}  // namespace
