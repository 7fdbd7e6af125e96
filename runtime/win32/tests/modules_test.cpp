// Module and global memory registries: numbers are checked, never trusted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/win32/modules.h"

namespace {

TEST(Modules, LoadCountsAndFrees) {
  HMODULE libc = LoadLibraryA("libc.so.6");
  ASSERT_NE(libc, 0u);
  // The same library answers the same number; each load needs its own free.
  EXPECT_EQ(LoadLibraryA("libc.so.6"), libc);
  auto strlenFn = reinterpret_cast<size_t (*)(const char*)>(GetProcAddress(libc, "strlen"));
  ASSERT_NE(strlenFn, nullptr);
  EXPECT_EQ(strlenFn("abc"), 3u);
  EXPECT_EQ(GetProcAddress(libc, "no_such_symbol_here"), nullptr);
  EXPECT_TRUE(FreeLibrary(libc));
  EXPECT_TRUE(IsLoadedModule(libc));
  EXPECT_TRUE(FreeLibrary(libc));
  EXPECT_FALSE(IsLoadedModule(libc));
  EXPECT_FALSE(FreeLibrary(libc));
  EXPECT_EQ(GetProcAddress(libc, "strlen"), nullptr);
}

TEST(Modules, BadNamesAndNumbers) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA("/no/such/library.so"), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryA(""), 0u);
  EXPECT_EQ(LoadLibraryA(nullptr), 0u);
  for (HMODULE bad : {0u, 77u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(FreeLibrary(bad)) << bad;
    EXPECT_EQ(GetProcAddress(bad, "strlen"), nullptr) << bad;
  }
}

TEST(GlobalMemory, LockResizeFree) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 10u);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  // The address fits a 32-bit longint, whole.
  EXPECT_LT(reinterpret_cast<uintptr_t>(p), uintptr_t(0x80000000u));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  std::memcpy(p, "abcdefghij", 10);

  // Shrinking and growing within the block's pages keep the address; given-up bytes read 0.
  EXPECT_EQ(GlobalReAlloc(h, 4, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalReAlloc(h, 10, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0\0\0", 10), 0);
  // Locked (twice now) it cannot move.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), 0u);
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), DWORD(1 << 20));
  p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  EXPECT_EQ(p[(1 << 20) - 1], 0);
  EXPECT_EQ(GlobalReAlloc(h, 5, GMEM_MODIFY), h);
  EXPECT_EQ(GlobalSize(h), DWORD(1 << 20));

  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalReAlloc(h, 5, 0), 0u);
  EXPECT_EQ(GlobalAlloc(0, 0x80000000u), 0u);
}

TEST(GlobalMemory, FreedNumbersAndEmptyBlocks) {
  // A number kept after its block was freed does not reach the next block.
  HGLOBAL first = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(first, 0u);
  ASSERT_EQ(GlobalFree(first), 0u);
  HGLOBAL second = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(GlobalFree(first), first);
  EXPECT_EQ(GlobalSize(second), 4u);

  // A block of 0 bytes still has an address of its own, below 2 GB.
  HGLOBAL empty = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, 0u);
  void* p = GlobalLock(empty);
  ASSERT_NE(p, nullptr);
  EXPECT_LT(reinterpret_cast<uintptr_t>(p), uintptr_t(0x80000000u));
  EXPECT_NE(p, GlobalLock(second));
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_EQ(GlobalFree(empty), 0u);
  EXPECT_EQ(GlobalFree(second), 0u);
}

}  // namespace
