// The command-update object, the transport button and the stretching static, on real windows.
#include "model/ModelMessagesControls.h"

#include "core/AppServices.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A panel that answers the update of command 50 with its own enable decision.
class CPanel : public CWnd {
public:
    // The answer for the next update; a test sets it before calling UpdateCommandUI.
    BOOL enable = TRUE;
    // Counts the handler's calls, which shows that an update really reached the panel.
    int asked = 0;

protected:
    afx_msg void OnUpdate50(CCmdUI* ui) {
        ++asked;
        ui->Enable(enable);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPanel, CWnd)
ON_UPDATE_COMMAND_UI(50, &CPanel::OnUpdate50)
END_MESSAGE_MAP()

// The window around the panel, which answers command 51.
class COuter : public CWnd {
protected:
    // Answers with "disabled", so a control that was enabled before shows by its state that this
    // window was asked.
    afx_msg void OnUpdate51(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COuter, CWnd)
ON_UPDATE_COMMAND_UI(51, &COuter::OnUpdate51)
END_MESSAGE_MAP()

class COwnerDrawn : public CButton {
public:
    // Grows when the parent passes a WM_DRAWITEM back to the button, so a difference between two
    // readings means a repaint.
    int drawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
};

// Builds a chain of two windows, a popup and a panel inside it. Controls are put on the panel, so
// a command can be answered by the direct parent, by an ancestor or by neither.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            outer.CreateEx(0, nullptr, "outer", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(
            panel.CreateEx(0, nullptr, "panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &outer, 1));
    }
    // Destroying the outer window takes the panel with it. The temporary wrapper objects of the
    // class library are normally deleted in idle time of a message loop; none runs here, so
    // unlocking with TRUE deletes them.
    void TearDown() override {
        if (outer.m_hWnd)
            outer.DestroyWindow();
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    COuter outer;
    CPanel panel;
};

TEST_F(ControlsTest, UpdatesAreAnsweredByTheParentOrItsAncestors) {
    // The ids choose who answers: 50 the panel, 51 the outer window, 52 nobody.
    CButton own, outers, nobody;
    ASSERT_TRUE(own.Create("a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &panel, 50));
    ASSERT_TRUE(outers.Create("b", WS_CHILD | WS_VISIBLE, CRect(0, 30, 40, 50), &panel, 51));
    ASSERT_TRUE(nobody.Create("c", WS_CHILD | WS_VISIBLE, CRect(0, 60, 40, 80), &panel, 52));

    panel.enable = FALSE;
    // As the cases show, the second argument extends the search from the direct parent to its
    // ancestors, the third adds the main window, and the fourth disables a control that found no
    // handler. The result 1 means that a handler answered, not that the control is enabled.
    EXPECT_EQ(UpdateCommandUI(&own, FALSE, FALSE, FALSE), 1);
    EXPECT_EQ(panel.asked, 1);
    EXPECT_FALSE(own.IsWindowEnabled());

    EXPECT_EQ(UpdateCommandUI(&outers, FALSE, FALSE, FALSE), 0); // only the direct parent
    EXPECT_TRUE(outers.IsWindowEnabled());
    EXPECT_EQ(UpdateCommandUI(&outers, TRUE, FALSE, FALSE), 1);
    EXPECT_FALSE(outers.IsWindowEnabled());

    EXPECT_EQ(UpdateCommandUI(&nobody, TRUE, FALSE, FALSE), 0);
    EXPECT_EQ(UpdateCommandUI(&nobody, TRUE, TRUE, TRUE), 0); // no main window yet
    EXPECT_TRUE(nobody.IsWindowEnabled());

    // The main window decides what the parents leave open.
    SetMainFrameHwnd(outer.m_hWnd);
    // The earlier update left this button disabled; without enabling it again the next check would
    // pass even if nothing happened.
    outers.EnableWindow(TRUE);
    EXPECT_EQ(UpdateCommandUI(&outers, FALSE, TRUE, FALSE), 1);
    EXPECT_FALSE(outers.IsWindowEnabled());
    EXPECT_EQ(UpdateCommandUI(&nobody, FALSE, TRUE, TRUE), 0);
    EXPECT_FALSE(nobody.IsWindowEnabled()); // no handler anywhere: disabled
    // The main window handle is kept outside the fixture, and TearDown destroys the window it
    // names, so it must not stay set for later tests.
    SetMainFrameHwnd(nullptr);
    // A button object without a window and a null pointer are both accepted and count as
    // unanswered.
    CButton unmade;
    EXPECT_EQ(UpdateCommandUI(&unmade, TRUE, TRUE, TRUE), 0);
    EXPECT_EQ(UpdateCommandUI(nullptr, TRUE, TRUE, TRUE), 0);
}

TEST_F(ControlsTest, EnableOnAControlAlreadyInThatStateOnlyAnswers) {
    CButton button;
    ASSERT_TRUE(button.Create("a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &panel, 60));
    // The first two pairs ask for the state the button already has. The changed flag must be set
    // for them too, since it records that a handler answered, not that the window changed.
    const struct {
        BOOL before, request;
    } cases[] = {{TRUE, TRUE}, {FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}};
    for (const auto& c : cases) {
        button.EnableWindow(c.before);
        // A new object for each pair, so a flag set by an earlier request can't satisfy the check.
        CNelk4CmdUI ui(&button);
        EXPECT_EQ(ui.m_nID, 60u);
        ui.Enable(c.request);
        EXPECT_TRUE(ui.m_bEnableChanged);
        EXPECT_EQ(button.IsWindowEnabled() != FALSE, c.request != FALSE);
    }
}

TEST_F(ControlsTest, OwnerDrawnButtonsKeepTheirCheckAndRedrawOnlyOnChange) {
    COwnerDrawn button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 40, 30), &panel, 70));
    // Carries out the first paint now; left pending, it could be counted as a redraw of the first
    // step.
    button.UpdateWindow();
    // An owner-drawn button keeps only 0 or 1, so request 2 is stored as 1. After state 1 it
    // therefore changes nothing and causes no redraw, while after state 0 it does.
    const struct {
        int request, state, redrawn;
    } steps[] = {{1, 1, 1}, {1, 1, 0}, {2, 1, 0}, {0, 0, 1}, {2, 1, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.request);
        const int before = button.drawn;
        // No message loop or UpdateWindow follows, so the counter rises only if SetCheck itself
        // repaints at once.
        CNelk4CmdUI(&button).SetCheck(s.request);
        EXPECT_EQ(GetOwnerDrawnCheck(button.m_hWnd), s.state);
        // Reduced to yes or no, because the number of paints per change isn't part of the rule.
        EXPECT_EQ(button.drawn - before > 0 ? 1 : 0, s.redrawn);
    }
    // Other buttons take the class library's check.
    CButton box;
    // A three-state box can hold 2 as it is, which shows that this path doesn't fold it to 1.
    ASSERT_TRUE(box.Create("x", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(0, 50, 40, 70), &panel, 71));
    CNelk4CmdUI(&box).SetCheck(2);
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
}

TEST_F(ControlsTest, ATransportButtonTakesTheItemsPlace) {
    CStatic before, item, after;
    ASSERT_TRUE(before.Create("1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &panel, 80));
    ASSERT_TRUE(item.Create("2", WS_CHILD | WS_VISIBLE, CRect(30, 40, 70, 60), &panel, 81));
    ASSERT_TRUE(after.Create("3", WS_CHILD | WS_VISIBLE, CRect(80, 0, 100, 20), &panel, 82));
    // Saved beforehand: the CStatic loses its handle when its window is destroyed. The neighbours
    // are saved as well, because the new button must take over the same place in the Z order,
    // which also sets the tab order.
    HWND itemWindow = item.m_hWnd;
    HWND next = ::GetWindow(itemWindow, GW_HWNDNEXT);
    HWND prev = ::GetWindow(itemWindow, GW_HWNDPREV);

    CButton transport;
    EXPECT_TRUE(CreateTransportButton(&panel, &transport, 81, 7));
    EXPECT_FALSE(::IsWindow(itemWindow));
    ASSERT_NE(transport.m_hWnd, nullptr);
    EXPECT_EQ(::GetDlgItem(panel.m_hWnd, 81), transport.m_hWnd);
    CRect r;
    transport.GetWindowRect(&r);
    // GetWindowRect gives screen coordinates, while the item was placed in the panel's client
    // coordinates.
    panel.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(30, 40, 70, 60));
    EXPECT_EQ(::GetWindow(transport.m_hWnd, GW_HWNDNEXT), next);
    EXPECT_EQ(::GetWindow(transport.m_hWnd, GW_HWNDPREV), prev);
    EXPECT_TRUE(transport.IsWindowVisible());

    // No item has the id 99, so there is no place to take and no button may be created.
    CButton none;
    EXPECT_FALSE(CreateTransportButton(&panel, &none, 99, 7));
    EXPECT_EQ(none.m_hWnd, nullptr);
}

// Two columns, red and blue, stretched over a 40 x 20 static.
TEST_F(ControlsTest, TheStaticStretchesItsBitmapAndRestoresTheContext) {
    CStretchBmpStatic image;
    ASSERT_TRUE(image.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 40, 20), &panel, 90));
    CClientDC screen(&panel);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    CBitmap canvas;
    // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would have no colours.
    ASSERT_TRUE(canvas.CreateCompatibleBitmap(&screen, 40, 20));
    CBitmap* oldCanvas = memory.SelectObject(&canvas);
    // Green occurs in neither source column, so a pixel that stays green was not drawn over.
    memory.FillSolidRect(0, 0, 40, 20, RGB(0, 255, 0));
    // A known mode to compare with after drawing, which must put back whatever was set.
    memory.SetStretchBltMode(COLORONCOLOR);

    EXPECT_FALSE(image.DrawStretched(&memory)); // no bitmap: nothing drawn
    EXPECT_EQ(memory.GetPixel(5, 5), RGB(0, 255, 0));

    CBitmap source;
    ASSERT_TRUE(source.CreateCompatibleBitmap(&screen, 2, 1));
    {
        CDC sourceDC;
        ASSERT_TRUE(sourceDC.CreateCompatibleDC(&screen));
        CBitmap* old = sourceDC.SelectObject(&source);
        sourceDC.SetPixel(0, 0, RGB(255, 0, 0));
        sourceDC.SetPixel(1, 0, RGB(0, 0, 255));
        // A bitmap can be selected into only one device context at a time, so it is released here
        // before the static draws it.
        sourceDC.SelectObject(old);
    }
    image.SetBitmap(static_cast<HBITMAP>(source.GetSafeHandle()));
    EXPECT_TRUE(image.DrawStretched(&memory));
    // Each source pixel covers 20 columns: x = 2 lies in the red half and x = 37 in the blue one.
    // The limits are loose so that a stretch that blends colours still passes.
    const COLORREF left = memory.GetPixel(2, 18), right = memory.GetPixel(37, 2);
    EXPECT_GT(GetRValue(left), 200);
    EXPECT_LT(GetBValue(left), 60);
    EXPECT_GT(GetBValue(right), 200);
    EXPECT_LT(GetRValue(right), 60);
    EXPECT_EQ(memory.GetStretchBltMode(), COLORONCOLOR);
    EXPECT_EQ(memory.GetMapMode(), MM_TEXT);
    // Painting the control draws the same through its own message map.
    image.Invalidate();
    // Sends the paint message at once, as no message loop would deliver it.
    image.UpdateWindow();
    CClientDC shown(&image);
    EXPECT_GT(GetRValue(shown.GetPixel(2, 18)), 200);
    EXPECT_GT(GetBValue(shown.GetPixel(37, 2)), 200);
    // The source bitmap is destroyed before the static, being declared later, so the static must
    // let go of it first.
    image.SetBitmap(nullptr);
    // The canvas can't be deleted while it is still selected, and it is destroyed before the
    // memory context.
    memory.SelectObject(oldCanvas);
}

} // namespace
