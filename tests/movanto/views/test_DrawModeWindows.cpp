// The shared draw-mode windows: the class table, the interfaces the arranger and storyboard
// windows answer, and two views sharing, moving and releasing the windows through the map.
#include "views/DrawModeWindows.h"
#include "views/ArrangerView.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <gtest/gtest.h>

using searchtest::TestModel;

namespace {

HWND MakeView(const char* name) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, "DrawModeTestView", &wc)) {
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DrawModeTestView";
        RegisterClassA(&wc);
    }
    return CreateWindowExA(0, "DrawModeTestView", name, WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(DrawModeWindowClasses, TheFactoryMakesTheTwoWindowsAndRefusesTheRest) {
    IDrawModeWindow* w = nullptr;
    EXPECT_EQ(views::CreateDrawModeWindow(CLSID_CArrangerDrawModeWindow, nullptr), E_POINTER);
    // Nothing registered the multi-line storyboard's class object; an unknown id is no class.
    EXPECT_EQ(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w), E_OUTOFMEMORY);
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(views::CreateDrawModeWindow(IID_IDrawModeWindow, &w), E_OUTOFMEMORY);
    for (const CLSID* id : {&CLSID_CArrangerDrawModeWindow, &CLSID_CStoryBoardDrawModeWindow}) {
        ASSERT_EQ(views::CreateDrawModeWindow(*id, &w), S_OK);
        EXPECT_EQ(w->GetKey(), -1);
        EXPECT_EQ(w->Create(nullptr, nullptr, 0), E_FAIL); // no arrangement, no parent
        void* other = nullptr;
        EXPECT_EQ(w->QueryInterface(IID_IDrawModeWindowHandler, &other), E_NOINTERFACE);
        EXPECT_EQ(w->QueryInterface(IID_IDrawModeWindowNotification, &other), E_NOINTERFACE);
        IDrawModeWindowMouseHandler* mouse = nullptr;
        ASSERT_EQ(w->QueryInterface(IID_IDrawModeWindowMouseHandler, reinterpret_cast<void**>(&mouse)), S_OK);
        EXPECT_EQ(mouse->AutoScroll(POINT{1, 1}, TRUE), E_FAIL);
        EXPECT_EQ(mouse->Operation2(), E_NOTIMPL);
        EXPECT_EQ(mouse->Operation3(), E_NOTIMPL);
        EXPECT_EQ(mouse->SetDragValue(7), S_OK);
        EXPECT_EQ(mouse->Release(), 1u);
        EXPECT_EQ(w->Release(), 0u);
    }
    EXPECT_EQ(views::DrawModeWindowKey(0), 0);
    EXPECT_EQ(views::DrawModeWindowKey(2), 0);
    EXPECT_EQ(views::DrawModeWindowKey(1), 1);
    EXPECT_EQ(views::DrawModeWindowKey(3), 3);
}

class SharedDrawModeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        views::RegisterArrangerViews();
        for (int m = 0; m < DRAWMODE_COUNT; ++m)
            SetDrawModeProperties(m, DefaultDrawModeProperties(m));
        viewA = MakeView("A");
        viewB = MakeView("B");
        ASSERT_TRUE(viewA && viewB);
    }
    void TearDown() override {
        DestroyWindow(viewA);
        DestroyWindow(viewB);
        views::UnregisterArrangerViews();
        ForgetArrangerViewLayout(a);
        ForgetArrangerViewLayout(b);
    }
    bool Shown(HWND view, int32_t mode) {
        HWND w = views::GetDrawModeWindowWnd(view, mode);
        return w && IsWindowVisible(w);
    }
    TestModel model;
    ProjektInfo* a = model.AddArrangement(4, 1000000);
    ProjektInfo* b = model.AddArrangement(2, 500000);
    HWND viewA = nullptr, viewB = nullptr;
};

TEST_F(SharedDrawModeWindows, TwoViewsShareTheWindowsWhichMoveToTheActiveOne) {
    views::AttachDrawModeWindows(viewA, a);
    // The arranger's and the single-line storyboard's; the multi-line one has no class object.
    ASSERT_EQ(views::DrawModeWindowCount(), 2u);
    HWND arranger = views::GetDrawModeWindowWnd(viewA, 0);
    ASSERT_NE(arranger, nullptr);
    EXPECT_EQ(GetParent(arranger), viewA);
    EXPECT_EQ(views::GetDrawModeWindowWnd(viewA, 2), arranger); // modes 0 and 2 share it
    EXPECT_EQ(views::ArrangementOfWindow(arranger), a);

    views::ActivateDrawModeWindow(viewA, a, 1, true);
    EXPECT_TRUE(Shown(viewA, 1));
    EXPECT_FALSE(Shown(viewA, 0));
    views::ActivateDrawModeWindow(viewA, a, 0, true);
    EXPECT_TRUE(Shown(viewA, 0));
    EXPECT_FALSE(Shown(viewA, 1));
    // Mode 3 has no window: nothing changes.
    IDrawModeWindow* none = nullptr;
    EXPECT_EQ(views::FindDrawModeWindow(viewA, 3, &none), E_FAIL);
    EXPECT_EQ(views::FindDrawModeWindow(viewA, 0, nullptr), E_POINTER);
    views::ActivateDrawModeWindow(viewA, a, 3, true);
    EXPECT_TRUE(Shown(viewA, 0));

    // The second view adopts the windows, and the arranger now shows its arrangement; a view
    // attaching twice or releasing what it never held changes no count.
    views::ReleaseDrawModeWindows(viewB);
    views::AttachDrawModeWindows(viewB, b);
    views::AttachDrawModeWindows(viewB, b);
    EXPECT_EQ(views::DrawModeWindowCount(), 2u);
    EXPECT_EQ(GetParent(arranger), viewB);
    EXPECT_EQ(views::ArrangementOfWindow(arranger), b);
    EXPECT_EQ(views::GetDrawModeWindowWnd(viewA, 0), nullptr); // it belongs to the other view now
    EXPECT_TRUE(views::IsOwnDrawModeWindow(viewB, arranger));

    // The first view goes first: the windows stay, in the second view.
    views::ReleaseDrawModeWindows(viewA);
    EXPECT_EQ(views::DrawModeWindowCount(), 2u);
    EXPECT_EQ(GetParent(arranger), viewB);
    // Back to the first view, then the second goes: the windows stay alive, hidden and detached.
    views::AttachDrawModeWindows(viewA, a);
    views::ReleaseDrawModeWindows(viewB);
    ASSERT_TRUE(IsWindow(arranger));
    EXPECT_EQ(GetParent(arranger), viewA);
    views::ReleaseDrawModeWindows(viewA);
    EXPECT_EQ(views::DrawModeWindowCount(), 0u);
    EXPECT_FALSE(IsWindow(arranger));
}

TEST_F(SharedDrawModeWindows, TheWindowsFillThePlaceholderOrTheView) {
    views::AttachDrawModeWindows(viewA, a);
    HWND arranger = views::GetDrawModeWindowWnd(viewA, 0);
    ASSERT_NE(arranger, nullptr);
    views::PlaceDrawModeWindows(viewA);
    RECT r{};
    GetWindowRect(arranger, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 360);
    HWND placeholder = CreateWindowExA(0, "DrawModeTestView", "", WS_CHILD, 20, 30, 300, 200, viewA,
                                       reinterpret_cast<HMENU>(IDC_PLACEHOLDER), nullptr, nullptr);
    ASSERT_NE(placeholder, nullptr);
    views::PlaceDrawModeWindows(viewA);
    GetWindowRect(arranger, &r);
    POINT origin{r.left, r.top};
    ScreenToClient(viewA, &origin);
    EXPECT_EQ(origin.x, 20);
    EXPECT_EQ(origin.y, 30);
    EXPECT_EQ(r.right - r.left, 300);
    views::ReleaseDrawModeWindows(viewA);
    EXPECT_EQ(views::DrawModeWindowCount(), 0u);
}

} // namespace
