/*
 * Walks one window object through registration, creation and destruction, checking at each stage
 * whether the getter hands it out, then checks that ClearMemory zeroes no more bytes than it is
 * told to.
 */
#include "core/FindBpmAccess.h"

#include <afxwin.h>
#include <gtest/gtest.h>

TEST(FindBpmAccess, OnlyAnOpenWindowIsHandedOut) {
    EXPECT_EQ(GetOpenFindBPMWindow(), nullptr);
    EnableFindBPMToolTips(TRUE); // nothing open: nothing happens

    CWnd window;
    SetOpenFindBPMWindow(&window);
    EXPECT_EQ(GetOpenFindBPMWindow(), nullptr); // no window handle yet
    ASSERT_TRUE(window.CreateEx(0, nullptr, "tempo", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr));
    EXPECT_EQ(GetOpenFindBPMWindow(), &window);
    EnableFindBPMToolTips(FALSE);
    window.DestroyWindow();
    EXPECT_EQ(GetOpenFindBPMWindow(), nullptr);
    // window is a local object, so its registration is withdrawn before it dies.
    SetOpenFindBPMWindow(nullptr);

    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ClearMemory(bytes, 0), 0);
    EXPECT_EQ(bytes[0], 1);
    ClearMemory(bytes + 2, 4);
    const unsigned char expected[8] = {1, 2, 0, 0, 0, 0, 7, 8};
    EXPECT_EQ(memcmp(bytes, expected, 8), 0);
}
