// The video monitor's preview window as the geometry pages' tracker owner: its tracker's mode and
// quadrangle as the pages see them, a handle drag offering each step to the pages, the colour
// pipette and the rectangle tool, on a real monitor window.
#include "easyfx/ZezaFx_SizePos.h"
#include "preview/PreviewMonitors.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoMonitor.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

HRESULT NoMode(VideoModeParams*, const VideoModeGraphInfo*, IWoxVideoMode**, IWoxVideoModeLock*, int) {
    return E_FAIL;
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// What a page hears from the owner; a drag step may be held to a column.
struct RecordingPage : CTrackerOwnerListener, CPipetteListener {
    bool OnTrackerAdjustQuadrangle(const CWOX_Sender& sender, int handle, const Quadrangle&, Quadrangle* dragged,
                                   bool firstStep) override {
        steps.push_back({handle, firstStep, *dragged});
        senders.push_back(sender.GetOwner());
        if (dragged->pt[2].x <= maxRight)
            return false;
        dragged->pt[2].x = dragged->pt[1].x = maxRight;
        return true;
    }
    void OnTrackerQuadrangleChanged(const CWOX_Sender&, const Quadrangle& b, const Quadrangle& a, UINT) override {
        changes.push_back({b, a});
    }
    void OnPipetteClicked(const CWOX_Sender&, int x, int y) override { picked.push_back(POINT{x, y}); }

    struct Step {
        int handle;
        bool first;
        Quadrangle dragged;
    };
    std::vector<Step> steps;
    std::vector<void*> senders;
    std::vector<std::pair<Quadrangle, Quadrangle>> changes;
    std::vector<POINT> picked;
    LONG maxRight = 10000;
};

class MonitorTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetVideoModeFactoryForTesting(&NoMode);
        ConnectVideoMonitorTracker(true);
    }
    void TearDown() override {
        if (owner) {
            owner->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(&page));
            owner->PipetteListeners().RemoveListener(static_cast<CPipetteListener*>(&page));
        }
        CloseGraphicsWindow();
        ConnectVideoMonitorTracker(false);
        SetVideoModeFactoryForTesting(nullptr);
        Pump();
    }
    // The monitor window with a video area of about 400 x 300 and its owner with the page listening.
    bool OpenMonitor() {
        auto* monitor = new CGraphics;
        if (!monitor->CreateModeless(IDD_VIDEO_MONITOR, nullptr)) {
            delete monitor;
            return false;
        }
        monitor->ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
        ::SetWindowPos(monitor->m_hWnd, nullptr, 40, 40, 411, 368, SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
        Pump();
        preview = monitor->GetPreviewMonitor();
        owner = GetVideoMonitorTrackerOwner();
        if (!preview || !owner)
            return false;
        owner->TrackerListeners().AddListenerWithMask(static_cast<CTrackerOwnerListener*>(&page), 0);
        owner->PipetteListeners().AddListenerWithMask(static_cast<CPipetteListener*>(&page), 0);
        return true;
    }
    void Send(UINT message, WPARAM keys, LONG x, LONG y) {
        ::SendMessageA(preview->m_hWnd, message, keys, MAKELPARAM(x, y));
    }
    CTrackerPreviewMonitor* preview = nullptr;
    CEasyFxTrackerOwner* owner = nullptr;
    RecordingPage page;
};

TEST_F(MonitorTrackerTest, ThePreviewIsTheOwnerWhileItLivesAndKeepsTheQuadrangleAPixelInside) {
    EXPECT_EQ(GetVideoMonitorTrackerOwner(), nullptr); // no monitor: the pages stay detached
    ASSERT_TRUE(OpenMonitor());
    EXPECT_EQ(owner->GetDisplayWindow(), static_cast<CWnd*>(preview));
    RECT view{}, client{};
    ASSERT_TRUE(owner->GetTrackerViewRect(&view));
    ::GetClientRect(preview->m_hWnd, &client);
    EXPECT_TRUE(::EqualRect(&view, &client));
    // The monitor's own band tracker is the mode the pages put back.
    EXPECT_EQ(owner->SetTrackerMode(MONITOR_TRACKER_MODE_HANDLES), TRACKER_MODE_RUBBER_BAND);
    EXPECT_EQ(owner->GetTrackerMode(), MONITOR_TRACKER_MODE_HANDLES);
    const Quadrangle q = QuadrangleFromRect(RECT{20, 30, 120, 90});
    ASSERT_TRUE(owner->SetTrackerQuadrangle(q, 1));
    Quadrangle back{};
    ASSERT_TRUE(owner->GetTrackerQuadrangle(&back));
    EXPECT_EQ(back, q);
    const RECT held = QuadrangleBounds(preview->GetTracker()->GetQuadrangle());
    EXPECT_EQ(held.left, 21);
    EXPECT_EQ(held.bottom, 89);
    EXPECT_TRUE(page.changes.empty()); // the pages are not told of their own quadrangle
    EXPECT_EQ(owner->SetTrackerMode(TRACKER_MODE_RUBBER_BAND), MONITOR_TRACKER_MODE_HANDLES);
    // The monitor closed: no owner, and the one kept answers as without a window.
    CEasyFxTrackerOwner* kept = owner;
    kept->TrackerListeners().RemoveListener(static_cast<CTrackerOwnerListener*>(&page));
    kept->PipetteListeners().RemoveListener(static_cast<CPipetteListener*>(&page));
    owner = nullptr;
    CloseGraphicsWindow();
    Pump();
    EXPECT_EQ(GetVideoMonitorTrackerOwner(), nullptr);
    EXPECT_FALSE(kept->GetTrackerViewRect(&view));
    EXPECT_FALSE(kept->GetTrackerQuadrangle(&back));
    EXPECT_EQ(kept->SetTrackerMode(MONITOR_TRACKER_MODE_HANDLES), 0);
}

TEST_F(MonitorTrackerTest, AHandleDragOffersEveryStepAndShowsWhatThePageMadeOfIt) {
    ASSERT_TRUE(OpenMonitor());
    owner->SetTrackerMode(MONITOR_TRACKER_MODE_HANDLES);
    const Quadrangle start = QuadrangleFromRect(RECT{20, 20, 100, 80});
    owner->SetTrackerQuadrangle(start, 1);
    page.maxRight = 150;
    // The bottom right corner, held a pixel inside, dragged right and down in two steps.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 99, 79);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 129, 89);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 199, 99);
    Send(WM_LBUTTONUP, 0, 199, 99);
    ASSERT_GE(page.steps.size(), 2u);
    EXPECT_EQ(page.steps[0].handle, 2);
    EXPECT_TRUE(page.steps[0].first);
    EXPECT_FALSE(page.steps[1].first);
    // Each step in the pages' coordinates (the drag point a pixel outside), from the owner.
    EXPECT_EQ(page.steps[0].dragged.pt[2].x, 130);
    EXPECT_EQ(page.steps[0].dragged.pt[2].y, 90);
    EXPECT_EQ(page.senders[0], static_cast<void*>(owner));
    // The page held the corner at column 150: the tracker shows that, and the end tells it once.
    Quadrangle now{};
    owner->GetTrackerQuadrangle(&now);
    EXPECT_EQ(now.pt[2].x, 150);
    EXPECT_EQ(now.pt[2].y, 100);
    ASSERT_EQ(page.changes.size(), 1u);
    EXPECT_EQ(page.changes[0].first, start);
    EXPECT_EQ(page.changes[0].second, now);
    // Escape during a drag puts the quadrangle back and tells nothing.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 59, 39);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 79, 59);
    EXPECT_TRUE(preview->TranslateTrackerKey(VK_ESCAPE));
    Send(WM_LBUTTONUP, 0, 79, 59);
    Quadrangle after{};
    owner->GetTrackerQuadrangle(&after);
    EXPECT_EQ(after, now);
    EXPECT_EQ(page.changes.size(), 1u);
}

TEST_F(MonitorTrackerTest, ThePipetteTakesTheClickAndTheRectangleToolTheBand) {
    ASSERT_TRUE(OpenMonitor());
    owner->SetPipetteMode(true);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 40);
    Send(WM_LBUTTONUP, 0, 50, 40);
    ASSERT_EQ(page.picked.size(), 1u);
    EXPECT_EQ(page.picked[0].x, 50);
    EXPECT_EQ(page.picked[0].y, 40);
    EXPECT_TRUE(page.changes.empty());
    owner->SetPipetteMode(false);
    Send(WM_LBUTTONUP, 0, 50, 40);
    EXPECT_EQ(page.picked.size(), 1u);
    // A band of the monitor's own zoom tracker is not the pages' rectangle; with the tool it is.
    auto band = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        ::PostMessageA(preview->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
        ::PostMessageA(preview->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
        Send(WM_LBUTTONDOWN, MK_LBUTTON, x0, y0);
    };
    band(30, 30, 90, 70);
    EXPECT_TRUE(page.changes.empty());
    owner->SetRectangleTool(true);
    EXPECT_NE(owner->GetTrackerMode() & TRACKER_MODE_RUBBER_BAND, 0);
    band(30, 30, 90, 70);
    ASSERT_EQ(page.changes.size(), 1u);
    const RECT r = QuadrangleBounds(page.changes[0].second);
    EXPECT_EQ(r.left, 29);
    EXPECT_EQ(r.top, 29);
    EXPECT_EQ(r.right, 91);
    EXPECT_EQ(r.bottom, 71);
    owner->SetRectangleTool(false);
    EXPECT_EQ(owner->GetTrackerMode(), TRACKER_MODE_RUBBER_BAND);
}

} // namespace
