// The monitor list: spanned desktops split in halves, the 32-entry limit, the monitor of a
// rectangle, work areas, the nearest other monitor, and the question confirming the video
// output answered by a fake requester.
#include "frames/DisplayGeometry.h"
#include "core/AppServices.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

namespace {

HMONITOR Handle(intptr_t n) {
    return reinterpret_cast<HMONITOR>(n);
}

TEST(MonitorListTest, WideDesktopsSplitExactlyTwoToOneDoesNot) {
    struct Case {
        RECT rect;
        int count, wide;
        LONG firstRight, secondLeft;
    };
    const Case cases[] = {{{0, 0, 3840, 1024}, 2, 1, 1920, 1920},
                          {{0, 0, 2048, 1024}, 1, 1, 2048, 0},
                          {{0, 0, 1920, 1080}, 1, 0, 1920, 0}};
    for (const Case& c : cases) {
        MonitorList list;
        ResetMonitorList(&list);
        ASSERT_TRUE(AddMonitorToList(&list, c.rect, c.rect, "\\\\.\\DISPLAY1", Handle(1), nullptr, true));
        EXPECT_EQ(list.count, c.count) << c.rect.right;
        EXPECT_EQ(list.wide[0], c.wide);
        EXPECT_EQ(list.monitorRect[0].right, c.firstRight);
        if (c.count == 2) {
            EXPECT_EQ(list.monitorRect[1].left, c.secondLeft);
            EXPECT_EQ(list.monitorRect[1].right, 3840);
            EXPECT_STREQ(list.deviceName[1], "\\\\.\\DISPLAY1");
        }
        EXPECT_EQ(list.primary, 0);
    }
}

TEST(MonitorListTest, ResetAndTheLimit) {
    MonitorList list;
    ResetMonitorList(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.primary, -1);
    EXPECT_EQ(list.overlaysMax[5], -1);
    for (int i = 0; i < 33; ++i) {
        const RECT r{i * 100, 0, i * 100 + 100, 100};
        EXPECT_EQ(AddMonitorToList(&list, r, r, "D", Handle(i + 1), nullptr, false), i < 32) << i;
    }
    EXPECT_EQ(list.count, 32);
    EXPECT_FALSE(AddMonitorToList(&list, RECT{0, 0, 0, 0}, RECT{}, "D", Handle(1), nullptr, false));
}

TEST(MonitorListTest, EnumerationWithoutDirectDrawHoldsTheSingleDisplay) {
    MonitorList list;
    EnumerateMonitors(&list);
    ASSERT_GE(list.count, 1);
    EXPECT_STREQ(list.deviceName[0], "DISPLAY");
    EXPECT_EQ(list.primary, 0);
    RECT screen;
    GetScreenRect(&screen);
    EXPECT_TRUE(EqualRect(&list.monitorRect[0], &screen) || list.wide[0]);
}

TEST(MonitorListTest, TheMonitorOfARectangleAndItsNeighbour) {
    // The platform's monitor of any rectangle on the screen is the one it knows; the list gives
    // it a spanned desktop of two halves and a third monitor far away.
    RECT screen;
    GetScreenRect(&screen);
    HMONITOR own = MonitorFromRect(&screen, MONITOR_DEFAULTTONULL);
    ASSERT_NE(own, nullptr);
    // A spanned desktop as wide as the screen and a quarter as high, split in two halves.
    const LONG w = screen.right - screen.left, h = w / 4;
    MonitorList list;
    ResetMonitorList(&list);
    AddMonitorToList(&list, RECT{0, 0, w, h}, RECT{0, 0, w, h - 24}, "D1", own, nullptr, true);
    AddMonitorToList(&list, RECT{0, 5000, 800, 5600}, RECT{0, 5000, 800, 5600}, "D2", Handle(77), nullptr,
                     false);
    ASSERT_EQ(list.count, 3);
    struct Case {
        LONG centre;
        int index;
    };
    for (const Case& c : {Case{w / 4, 0}, Case{3 * w / 4, 1}, Case{w / 2 - 1, 0}, Case{w / 2, 1}}) {
        const RECT r{c.centre - 10, 10, c.centre + 10, 20};
        EXPECT_EQ(FindMonitorIndex(&list, r), c.index) << c.centre;
    }
    const RECT work = GetMonitorRect(&list, 0, true);
    EXPECT_EQ(work.bottom, h - 24);
    const RECT bad = GetMonitorRect(&list, 9, true);
    EXPECT_EQ(bad.left, -1);
    RECT nearest{};
    ASSERT_TRUE(FindNearestOtherMonitor(&list, RECT{10, 10, 30, 30}, &nearest));
    EXPECT_EQ(nearest.left, w / 2) << "the other half is nearer than the far monitor";
}

TEST(ScreenRectTest, CentresOnThePrimaryScreen) {
    RECT screen;
    GetScreenRect(&screen);
    RECT r{0, 0, 100, 50};
    CentreRectOnScreen(&r);
    EXPECT_EQ(r.left, screen.right / 2 - 50);
    EXPECT_EQ(r.top, screen.bottom / 2 - 25);
    EXPECT_EQ(r.right - r.left, 100);
}

struct FakeRequester {
    static inline int answer = 0;
    static inline UINT first = 0, second = 0;
    static inline std::string text;
    static int Ask(const char* t, UINT a, UINT b, UINT) {
        text = t, first = a, second = b;
        return answer;
    }
};

TEST(ConfirmVideoOutputDisplayTest, ContinuerConfirms) {
    EXPECT_FALSE(ConfirmVideoOutputDisplay()) << "no requester: not confirmed";
    SetAskQuestion(&FakeRequester::Ask);
    FakeRequester::answer = 1;
    EXPECT_TRUE(ConfirmVideoOutputDisplay());
    EXPECT_EQ(FakeRequester::first, UINT(IDS_VIDEO_OUTPUT_CONTINUE));
    EXPECT_EQ(FakeRequester::second, UINT(IDS_VIDEO_OUTPUT_CANCEL));
    FakeRequester::answer = 0;
    EXPECT_FALSE(ConfirmVideoOutputDisplay());
    SetAskQuestion(nullptr);
}

TEST(VerticalBlankTest, WaitsOnlyWhenEnabledOrForced) {
    static int waits = 0;
    SetVerticalBlankWaiter([] { ++waits; });
    SetUseVerticalBlankWait(false);
    WaitForVerticalBlank(true);
    EXPECT_EQ(waits, 0);
    WaitForVerticalBlank(false);
    EXPECT_EQ(waits, 1);
    SetUseVerticalBlankWait(true);
    WaitForVerticalBlank(true);
    EXPECT_EQ(waits, 2);
    SetVerticalBlankWaiter(nullptr);
    SetUseVerticalBlankWait(false);
}

// One monitor as the platform knows it, with a work area 40 pixels short of the bottom.
MonitorList OneMonitor(RECT* work) {
    RECT screen;
    GetScreenRect(&screen);
    *work = RECT{screen.left, screen.top, screen.right, screen.bottom - 40};
    MonitorList list;
    ResetMonitorList(&list);
    AddMonitorToList(&list, screen, *work, "DISPLAY", MonitorFromRect(&screen, MONITOR_DEFAULTTONULL),
                     nullptr, true);
    return list;
}

class FitTestApp : public CWinApp {
public:
    FitTestApp() : CWinApp("Movanto") {}
};

TEST(FitToMonitorTest, MainFrameAskedOrMovedIntoTheWorkArea) {
    RECT work;
    const MonitorList list = OneMonitor(&work);
    RECT area{};
    EXPECT_FALSE(FitMainFrameToMonitor(&list, &area)) << "no main window";
    FitTestApp app;
    CWnd main;
    ASSERT_TRUE(
        main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP, 10, 20, 300, 200, nullptr, nullptr));
    SetMainFrameHwnd(main.GetSafeHwnd());
    EXPECT_FALSE(FitMainFrameToMonitor(&list, &area));
    EXPECT_TRUE(EqualRect(&area, &work));
    RECT frame{};
    GetWindowRect(main.GetSafeHwnd(), &frame);
    EXPECT_EQ(frame.left, 10) << "only asked: not moved";
    EXPECT_FALSE(FitMainFrameToMonitor(&list, nullptr));
    GetWindowRect(main.GetSafeHwnd(), &frame);
    EXPECT_TRUE(EqualRect(&frame, &work));
    EXPECT_TRUE(FitMainFrameToMonitor(&list, &area)) << "fills its work area now";
    SetMainFrameHwnd(nullptr);
    main.DestroyWindow();
}

struct FakeVideoWindow {
    static inline RECT rect{};
    static inline int placed = 0;
    static void Place(const RECT& r) { rect = r, ++placed; }
    static bool Get(RECT* out) { return *out = rect, true; }
};

TEST(FitToMonitorTest, VideoWindowPlacedWhenItDiffersOrForced) {
    RECT work;
    const MonitorList list = OneMonitor(&work);
    RECT area{};
    EXPECT_FALSE(FitVideoWindowToMonitor(&list, &area, true)) << "no video output window";
    SetVideoOutputWindowPlacement(&FakeVideoWindow::Place, &FakeVideoWindow::Get);
    struct Case {
        RECT start;
        bool force;
        bool fills;
        int placed;
    };
    const RECT inside{5, 5, 100, 80};
    for (const Case& c :
         {Case{inside, false, false, 1}, Case{work, false, true, 0}, Case{work, true, true, 1}}) {
        FakeVideoWindow::rect = c.start;
        FakeVideoWindow::placed = 0;
        EXPECT_EQ(FitVideoWindowToMonitor(&list, &area, c.force), c.fills);
        EXPECT_EQ(FakeVideoWindow::placed, c.placed);
        EXPECT_TRUE(EqualRect(&area, &work));
        EXPECT_TRUE(EqualRect(&FakeVideoWindow::rect, &work));
    }
    FakeVideoWindow::rect = RECT{-5000, -5000, -4000, -4000};
    EXPECT_FALSE(FitVideoWindowToMonitor(&list, nullptr, true)) << "on no monitor: left where it is";
    EXPECT_EQ(FakeVideoWindow::rect.left, -5000);
    SetVideoOutputWindowPlacement(nullptr, nullptr);
}

} // namespace
