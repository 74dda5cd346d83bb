// The skinned status bar: its look colours, the owner-drawn panes and background, and creation by
// class name.
#include "WOXControlFactory.h"
#include "WOXStatusBarCtrl.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(StatusBarCtrl, LookColoursByIndex) {
    CWOX_StatusBarCtrl bar;
    const struct {
        int index;
        COLORREF colour;
    } cases[] = {
        {0, RGB(128, 128, 128)}, {1, RGB(0, 0, 0)},   {2, RGB(192, 192, 192)}, {3, RGB(255, 255, 255)},
        {4, RGB(64, 64, 64)},    {5, RGB(0, 0, 0)},   {6, CLR_INVALID},        {-1, CLR_INVALID},
        {0x8000, CLR_INVALID},   {0x7FFF, CLR_INVALID}, {0x10002, RGB(192, 192, 192)}, // the low word counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(bar.GetLookColor(c.index), c.colour) << c.index;
    EXPECT_FALSE(bar.SetLookColor(6, RGB(1, 2, 3)));
    EXPECT_TRUE(bar.SetLookColor(2, RGB(1, 2, 3)));
    EXPECT_EQ(bar.GetLookColor(2), RGB(1, 2, 3));
    EXPECT_EQ(bar.GetPaneTextCount(), 1);
}

class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr));
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 70, 400, 100), &parent, 77));
        int widths[] = {150, 300, -1};
        ASSERT_TRUE(bar.SetParts(3, widths));
        for (int i = 0; i < 6; ++i)
            bar.SetLookColor(i, kColours[i]);
    }
    void TearDown() override {
        bar.DestroyWindow();
        parent.DestroyWindow();
    }
    // Draws the pane into a fresh surface the way the bar's parent asks it to.
    void Draw(drawtest::Surface& s, int pane, const RECT& rect) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = 0;
        dis.CtlID = 77;
        dis.itemID = static_cast<UINT>(pane);
        dis.hwndItem = bar.GetSafeHwnd();
        dis.hDC = s.dc();
        dis.rcItem = rect;
        bar.DrawItem(&dis);
    }
    static constexpr COLORREF kColours[6] = {RGB(10, 20, 30),  RGB(250, 0, 0),  RGB(0, 200, 0),
                                             RGB(0, 0, 210),   RGB(90, 90, 0), RGB(0, 120, 120)};
    CWnd parent;
    CWOX_StatusBarCtrl bar;
};

TEST_F(StatusBarTest, OwnerDrawnPaneHasItsEdgesFaceAndText) {
    ASSERT_TRUE(bar.SetPaneText(1, "Prêt"));
    EXPECT_FALSE(bar.SetPaneText(3, "past the panes"));
    EXPECT_FALSE(bar.SetPaneText(-1, "negative"));
    bar.SetLookFlags(WOXSTATUSBAR_LOOK_OWNERDRAWN);
    drawtest::Surface s(120, 30, RGB(7, 7, 7));
    const RECT pane{10, 2, 110, 28};
    Draw(s, 1, pane);
    // Outer right and bottom edge, dark left and top, light inner right and bottom, face inside.
    EXPECT_EQ(s.At(109, 15), kColours[5]);
    EXPECT_EQ(s.At(50, 27), kColours[5]);
    EXPECT_EQ(s.At(10, 15), kColours[4]);
    EXPECT_EQ(s.At(50, 2), kColours[4]);
    EXPECT_EQ(s.At(108, 15), kColours[3]);
    EXPECT_EQ(s.At(50, 26), kColours[3]);
    EXPECT_EQ(s.At(11, 3), kColours[2]);
    EXPECT_EQ(s.At(107, 25), kColours[2]);
    EXPECT_EQ(s.At(9, 15), RGB(7, 7, 7)); // nothing outside the pane
    // The text in colour 1 lies inside the text rectangle (margins 4, 0, 5, 2).
    int textPixels = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (s.At(x, y) != kColours[2] && s.At(x, y) != kColours[3] && s.At(x, y) != kColours[4] &&
                s.At(x, y) != kColours[5] && s.At(x, y) != RGB(7, 7, 7)) {
                ++textPixels;
                EXPECT_GE(x, 14);
                EXPECT_LT(x, 105);
                EXPECT_LT(y, 26);
            }
    EXPECT_GT(textPixels, 10);
}

TEST_F(StatusBarTest, LongTextStaysOnOneLineWithinThePane) {
    bar.SetLookFlags(WOXSTATUSBAR_LOOK_OWNERDRAWN);
    ASSERT_TRUE(bar.SetPaneText(0, "Une phrase beaucoup trop longue pour ce petit volet de la barre d'état"));
    drawtest::Surface s(200, 60, RGB(7, 7, 7));
    const RECT pane{0, 0, 80, 60};
    Draw(s, 0, pane);
    std::set<int> rows;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (s.At(x, y) == kColours[1]) {
                rows.insert(y);
                EXPECT_LT(x, 75) << "text beyond the right margin";
            }
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(*rows.rbegin() - *rows.begin(), 20) << "one line only";
    EXPECT_GT(*rows.begin(), 15) << "vertically centred";
}

TEST_F(StatusBarTest, NothingDrawnWithoutTheLookOrForPanesPastTheTexts) {
    bar.SetPaneText(2, "dernier");
    ASSERT_EQ(bar.GetPaneTextCount(), 3);
    const RECT pane{0, 0, 50, 20};
    const struct {
        DWORD look;
        int pane;
    } cases[] = {{0, 0}, {0, 2}, {WOXSTATUSBAR_LOOK_OWNERDRAWN, 3}, {WOXSTATUSBAR_LOOK_OWNERDRAWN, -1}};
    for (const auto& c : cases) {
        bar.SetLookFlags(c.look);
        drawtest::Surface s(50, 20, RGB(7, 7, 7));
        Draw(s, c.pane, pane);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 50; ++x)
                ASSERT_EQ(s.At(x, y), RGB(7, 7, 7)) << c.look << " " << c.pane;
    }
    bar.DrawItem(nullptr); // no record: nothing
}

TEST_F(StatusBarTest, WindowShowsTheBackgroundAndPanesOfTheLook) {
    bar.SetPaneText(0, "");
    bar.SetLookFlags(WOXSTATUSBAR_LOOK_OWNERDRAWN);
    bar.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = ::GetDC(bar.GetSafeHwnd());
    ASSERT_NE(dc, nullptr);
    CRect pane;
    ASSERT_TRUE(bar.GetRect(0, &pane));
    EXPECT_EQ(GetPixel(dc, pane.left + 5, pane.top + 5), kColours[2]); // the face of pane 0
    EXPECT_EQ(GetPixel(dc, pane.left + 5, 0), kColours[0]);            // above the panes: background
    ::ReleaseDC(bar.GetSafeHwnd(), dc);
}

TEST(StatusBarCtrl, TheFactoryMakesItFromADescription) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("cwox_statusbarctrl", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    WOXControlDescription d;
    d.strType = "CWOX_StatusBarCtrl";
    d.strText = "Lecture";
    d.rcPlacement = {0, 70, 300, 100};
    d.dwStyle = WS_VISIBLE;
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 555;
    CWnd* made = ops.create();
    ASSERT_TRUE(ops.setup(made, context));
    auto* bar = dynamic_cast<CWOX_StatusBarCtrl*>(made);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(parent.GetDlgItem(555), made);
    EXPECT_STREQ(bar->GetPaneText(0).GetString(), "Lecture");
    EXPECT_STREQ(bar->CStatusBarCtrl::GetText(0).GetString(), "Lecture");
    made->DestroyWindow();
    ops.destroy(made);
    parent.DestroyWindow();
}

} // namespace
