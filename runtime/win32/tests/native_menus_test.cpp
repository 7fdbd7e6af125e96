// Native menu bars and the parent chain of windows.
#include <gtest/gtest.h>

#include "host/win32/native_menus.h"

namespace {

TEST(NativeMenus, MenusBarsAndParents) {
  ResetNativeMenus();
  HMENU a = CreateMenu(), b = CreateMenu();
  ASSERT_NE(a, 0u);
  ASSERT_NE(a, b);
  EXPECT_TRUE(IsMenu(a));
  EXPECT_EQ(GetMenu(10), 0u);
  EXPECT_TRUE(SetMenu(10, a));
  EXPECT_EQ(GetMenu(10), a);
  EXPECT_TRUE(SetMenu(10, 0));
  EXPECT_EQ(GetMenu(10), 0u);

  // Refused: window 0, a menu never made, a destroyed one.
  EXPECT_FALSE(SetMenu(0, a));
  EXPECT_EQ(GetLastError(), 1400u);
  EXPECT_FALSE(SetMenu(10, 0xDEAD));
  EXPECT_EQ(GetLastError(), 1401u);
  EXPECT_TRUE(SetMenu(11, b));
  EXPECT_TRUE(DestroyMenu(b));
  EXPECT_FALSE(IsMenu(b));
  EXPECT_EQ(GetMenu(11), 0u);   // a destroyed menu leaves the window's bar
  EXPECT_FALSE(SetMenu(11, b));
  EXPECT_FALSE(DestroyMenu(b));

  EXPECT_EQ(GetParent(1), 0u);
  EXPECT_EQ(SetParent(1, 2), 0u);
  EXPECT_EQ(SetParent(2, 3), 0u);
  EXPECT_EQ(GetParent(1), 2u);
  EXPECT_EQ(GetParent(2), 3u);
  EXPECT_EQ(SetParent(3, 1), 0u);     // 3 would become its own ancestor
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetParent(3), 0u);
  EXPECT_EQ(SetParent(1, 0), 2u);     // back to top level
  EXPECT_EQ(GetParent(1), 0u);
  ResetNativeMenus();
  EXPECT_FALSE(IsMenu(a));
  EXPECT_EQ(GetParent(2), 0u);
}

}  // namespace
