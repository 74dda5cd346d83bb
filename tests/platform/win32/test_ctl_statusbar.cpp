/*
 * Takes one status bar through its placement, part texts, refused arguments and simple mode in a
 * single test, where later checks read the parts and texts set earlier.
 */
#include "test_ctl_support.h"

namespace {

using StatusBarTest = ctltest::ParentWindow;

TEST_F(StatusBarTest, SitsAtTheBottomAndKeepsPartTexts) {
    // Created with no position or size: the bar places itself along the bottom of the parent and
    // picks its own height.
    HWND sb = CreateWindowExA(0, STATUSCLASSNAMEA, "Ready", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    ASSERT_NE(sb, nullptr);
    RECT pc, r;
    GetClientRect(parent, &pc);
    GetWindowRect(sb, &r);
    // Converts both corners from screen to parent coordinates, so they can be compared with the
    // client area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.bottom, pc.bottom);
    EXPECT_EQ(r.right - r.left, pc.right);
    EXPECT_GT(r.bottom - r.top, 10);

    char buf[32];
    // The window text has become the text of part 0; the low word of the answer is its length.
    EXPECT_EQ(LOWORD(SendMessageA(sb, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(buf))), 5);
    EXPECT_STREQ(buf, "Ready");
    // Right edges of the parts; -1 runs the last one to the end of the bar.
    int rights[3] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    // The part index sits in the low byte, with the drawing style added above it.
    EXPECT_TRUE(SendMessageA(sb, SB_SETTEXTA, 2 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("Frame 12")));
    LRESULT info = SendMessageA(sb, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(LOWORD(info), 8);
    EXPECT_EQ(HIWORD(info), SBT_NOBORDERS);
    EXPECT_STREQ(buf, "Frame 12");
    EXPECT_FALSE(SendMessageA(sb, SB_SETTEXTA, 3, reinterpret_cast<LPARAM>("x")));
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(rights)));
    EXPECT_FALSE(SendMessageA(sb, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(rights)));
    int got[3] = {};
    // Still three parts, so the refused counts of 0 and 300 changed nothing.
    EXPECT_EQ(SendMessageA(sb, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(got)), 3);
    EXPECT_EQ(got[1], 200);
    RECT part;
    EXPECT_TRUE(SendMessageA(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
    EXPECT_EQ(part.right, 200);
    // Part 1 starts 2 pixels after the right edge of part 0 at 100.
    EXPECT_EQ(part.left, 102);
    // Simple mode shows its own text and leaves the parts alone.
    SendMessageA(sb, SB_SIMPLE, TRUE, 0);
    SendMessageA(sb, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Saving..."));
    EXPECT_TRUE(SendMessageA(sb, SB_ISSIMPLE, 0, 0));
    SendMessageA(sb, SB_SIMPLE, FALSE, 0);
    SendMessageA(sb, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "Frame 12");
    UpdateWindow(sb);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    icc.dwSize = 3;
    EXPECT_FALSE(InitCommonControlsEx(&icc));
}

} // namespace
