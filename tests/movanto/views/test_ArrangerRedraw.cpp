// The redraw policy on the tick clock the test advances: a burst of changes costs quick redraws
// only and one complete redraw 250 ms after its last change. The window's timer is given to it
// by hand wherever the test's clock stands (the timer may come early, never late).
#include "views/ArrangerView.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <win32/timeapi.h>
#include <windows.h>

#include <gtest/gtest.h>

using searchtest::TestModel;

namespace {

class ArrangerRedraw : public ::testing::Test {
protected:
    void SetUp() override {
        win32::SetManualTickCount(true, 1000);
        views::RegisterArrangerViews();
        window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 400, 200});
        ASSERT_NE(window, nullptr);
        Pump();
        views::TakeRedrawCounts(a);
    }
    void TearDown() override {
        DestroyWindow(window);
        views::UnregisterArrangerViews();
        ForgetArrangerViewLayout(a);
        views::ForgetArrangerRecords(a);
        win32::SetManualTickCount(false);
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    void Advance(int ms) {
        win32::AdvanceTickCount(static_cast<ULONGLONG>(ms));
        SendMessageA(window, WM_TIMER, IDT_SLOW_DRAW, 0);
    }
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 100000);
    HWND window = nullptr;
};

TEST_F(ArrangerRedraw, TenQuickRedrawsIn200MsGiveOneCompleteRedraw250MsAfterTheLast) {
    for (int i = 0; i < 10; ++i) {
        views::DrawAllViewsFastThenSlow(a);
        Advance(20); // the last at 180 ms, then 20 more
    }
    views::RedrawCounts counts = views::TakeRedrawCounts(a);
    EXPECT_EQ(counts.fast, 10);
    EXPECT_EQ(counts.slow, 0);
    Advance(229); // 249 ms after the last
    EXPECT_EQ(views::TakeRedrawCounts(a).slow, 0);
    Advance(1);
    counts = views::TakeRedrawCounts(a);
    EXPECT_EQ(counts.slow, 1);
    EXPECT_EQ(counts.fast, 0);
    Advance(1000); // one shot
    EXPECT_EQ(views::TakeRedrawCounts(a).slow, 0);
}

TEST_F(ArrangerRedraw, WithoutItsWindowNothingIsDrawnOrArmed) {
    TestModel other;
    ProjektInfo* lone = other.AddArrangement(1, 1000);
    views::DrawAllViewsFastThenSlow(lone);
    views::DrawAllViewsFastThenSlow(nullptr);
    Advance(500);
    const views::RedrawCounts counts = views::TakeRedrawCounts(lone);
    EXPECT_EQ(counts.fast + counts.slow, 0);
}

TEST_F(ArrangerRedraw, TheModelsRedrawViewAndCaptionRequestsPaintTheWindowAgain) {
    const struct {
        const char* what;
        void (*request)(ProjektInfo*);
    } cases[] = {
        {"redraw", [](ProjektInfo* p) { RedrawArrangement(p, 0); }},
        {"views", [](ProjektInfo* p) { UpdateProjektViews(p, 0); }},
        {"caption", [](ProjektInfo* p) { UpdateProjektCaption(p); }},
    };
    for (const auto& c : cases) {
        ValidateRect(window, nullptr);
        c.request(a);
        RECT due{};
        EXPECT_TRUE(GetUpdateRect(window, &due, FALSE)) << c.what;
        Pump();
        EXPECT_EQ(views::TakeRedrawCounts(a).fast, 0) << c.what; // painted at its time, not drawn at once
        EXPECT_FALSE(GetUpdateRect(window, &due, FALSE)) << c.what;
    }
    // While a press draws straight into the window the repaint waits for the gesture's end.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 100));
    Pump();
    ValidateRect(window, nullptr);
    RedrawArrangement(a, 0);
    RECT due{};
    EXPECT_FALSE(GetUpdateRect(window, &due, FALSE));
    SendMessageA(window, WM_CAPTURECHANGED, 0, 0); // the gesture is cut off
    EXPECT_TRUE(GetUpdateRect(window, &due, FALSE));
    ReleaseCapture();
    Pump();
    // An arrangement without a window asks for nothing.
    TestModel other;
    RedrawArrangement(other.AddArrangement(1, 1000), 0);
    RedrawArrangement(nullptr, 0);
}

} // namespace
