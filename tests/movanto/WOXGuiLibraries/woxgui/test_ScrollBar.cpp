// The library's scroll bar over the platform's: set positions and the user's steps reach the
// listeners with the position clamped into the range.
#include "WOXScrollBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Log : CWOX_ScrollBarListener {
    void OnScrollPosSet(const CWOX_Sender&, const SCROLLINFO& info) override { set.push_back(info.nPos); }
    void OnScroll(const CWOX_Sender&, const SCROLLINFO& info, UINT action) override {
        scrolled.push_back({int(action), info.nPos});
    }
    std::vector<int> set;
    std::vector<std::pair<int, int>> scrolled;
};

TEST(ScrollBar, PositionsAndUserStepsReachTheListeners) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "bars", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    CWOX_ScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{180, 0, 196, 200}, &parent, 1003));
    EXPECT_EQ(bar.GetFlags() & WOXSB_FLAG_VERTICAL, WOXSB_FLAG_VERTICAL);
    Log log;
    bar.AddListener(&log);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 40, 0};
    bar.SetScrollInfo(&info, FALSE);
    EXPECT_EQ(log.set, std::vector<int>{40});
    EXPECT_EQ(bar.SetScrollPos(95), 40);
    EXPECT_EQ(log.set.back(), 91); // clamped by the page: 100 - 10 + 1
    bar.SetScrollPos(50);
    struct Case {
        UINT code;
        int pos;
    };
    // The owner sends nothing back: each step starts from 50.
    for (Case c : {Case{SB_LINEUP, 49}, Case{SB_LINEDOWN, 51}, Case{SB_PAGEUP, 40}, Case{SB_PAGEDOWN, 60},
                   Case{SB_TOP, 0}, Case{SB_BOTTOM, 91}}) {
        ::SendMessageA(parent.m_hWnd, WM_VSCROLL, MAKEWPARAM(c.code, 0),
                       reinterpret_cast<LPARAM>(bar.m_hWnd));
        ASSERT_FALSE(log.scrolled.empty());
        EXPECT_EQ(log.scrolled.back(), std::make_pair(int(c.code), c.pos));
    }
    EXPECT_EQ(bar.Show(SW_HIDE), SW_SHOW);
    EXPECT_FALSE(bar.IsShown());
    EXPECT_EQ(bar.GetPart(1, true), nullptr);
    WOXScrollBarTemplate skin;
    skin.dwFlags = 0x2;
    EXPECT_FALSE(bar.ApplyTemplate(&parent, 1003, &skin));
    EXPECT_FALSE(bar.ApplyTemplate(nullptr, 1003, &skin));
    skin.dwFlags = 0x8;
    skin.dwOptions = WOXSB_FLAG_HORIZONTAL;
    EXPECT_TRUE(bar.ApplyTemplate(&parent, 1003, &skin));
    EXPECT_EQ(bar.GetFlags(), WOXSB_FLAG_HORIZONTAL);
    bar.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
