// The scroll view headless: its window, the viewport made for the description's "unknown"
// control, the content moved into it, the layout told which bars are needed, the content following
// a growing viewport, and the placement limits of the content.
#include "WOXScrollView.h"
#include "WOXLayoutManager.h"

#include "TestSupport.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// ALIGNMENT1 ties all four edges of the viewport to the view at distance 0, so the viewport fills
// the view whatever its own rect says. The two bar sections must stay last: the test without bars
// cuts this text at [IDC_HBAR] and so drops both at once.
const char kDescription[] = "[dialog]\n"
                            "ALIGNMENT1=IDC_VIEWPORT,,WOXGUI_LEFT,WOXGUI_TOP,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,0,0,0\n"
                            "[IDC_VIEWPORT]\ntype=unknown\nrect=0,0,10,10\n"
                            "[IDC_LABEL]\ntype=CWOX_Static\nstyle=WS_CHILD|WS_VISIBLE\nrect=0,0,20,20\n"
                            "[IDC_HBAR]\ntype=CWOX_ScrollBar\nstyle=WS_CHILD|WS_VISIBLE|SBS_HORZ\nrect=0,390,300,400\n"
                            "[IDC_VBAR]\ntype=CWOX_ScrollBar\nstyle=WS_CHILD|WS_VISIBLE|SBS_VERT\nrect=290,0,300,400\n";

// Each test starts with a 300x400 view, its description loaded, and a 200x600 content window that
// still belongs to the host. The tests hand the content over with SetContent themselves.
class ScrollViewTest : public ::testing::Test {
protected:
    // The order matters: the view needs an existing host window to create its own, and the
    // description is loaded before the resize so that the layout already knows the viewport when
    // the view becomes 300x400.
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr));
        testsupport::WriteFileText(dir.path() / "WOX_ScrollView.ini", kDescription);
        view = std::make_unique<CWOX_ScrollView>(&host);
        ASSERT_NE(view->GetSafeHwnd(), nullptr);
        ScrollViewDescription d;
        d.path = dir.file("WOX_ScrollView.ini");
        ASSERT_TRUE(view->LoadDescription(&d));
        view->SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER);
        // Narrower and taller than the viewport, so by default scrolling is needed in the vertical
        // direction only.
        ASSERT_TRUE(content.CreateEx(0, nullptr, "content", WS_CHILD | WS_VISIBLE, 0, 0, 200, 600, host.GetSafeHwnd(),
                                     nullptr));
    }
    // The view goes first, while its parent window still exists. Destroying the host first would
    // take the child windows away beneath the view object.
    void TearDown() override {
        view.reset();
        content.DestroyWindow();
        host.DestroyWindow();
    }
    // Gives the content's rectangle in viewport coordinates, which makes the scroll offset
    // readable as a negative top: content scrolled down by 150 has top -150. The screen rectangle
    // is mapped as two points, its two corners.
    RECT ContentInViewport() {
        RECT rc{};
        content.GetWindowRect(&rc);
        MapWindowPoints(nullptr, view->GetViewport().GetSafeHwnd(), reinterpret_cast<POINT*>(&rc), 2);
        return rc;
    }
    BYTE Variant() { return view->GetDesigner().GetLayoutManager()->GetLayoutVariant(); }

    testsupport::ScopedTempDir dir;
    CWnd host;
    CWnd content;
    std::unique_ptr<CWOX_ScrollView> view;
};

TEST_F(ScrollViewTest, TheViewAndItsViewportWindows) {
    char name[64] = {};
    GetWindowTextA(view->GetSafeHwnd(), name, sizeof name);
    EXPECT_STREQ(name, "WOX ScrollView Control");
    EXPECT_GE(GetDlgCtrlID(view->GetSafeHwnd()), 101);
    EXPECT_NE(GetWindowLongA(view->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_CONTROLPARENT, 0);
    // A second view under the same parent must get another control ID, since the two are siblings.
    CWOX_ScrollView second(&host);
    EXPECT_NE(GetDlgCtrlID(second.GetSafeHwnd()), GetDlgCtrlID(view->GetSafeHwnd()));

    HWND viewport = view->GetViewport().GetSafeHwnd();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(GetParent(viewport), view->GetSafeHwnd());
    EXPECT_EQ(static_cast<UINT>(GetDlgCtrlID(viewport)), view->GetViewportId());
    // The masked comparison demands these bits and lets any further style bits pass.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(viewport, GWL_STYLE)) & 0x56000100u, 0x56000100u);
    RECT rc{};
    GetClientRect(viewport, &rc);
    // The cast selects the control base's GetStyle, which returns the control's own flags and not
    // the window style checked above.
    EXPECT_EQ(static_cast<CWOX_ControlBase&>(view->GetViewport()).GetStyle(), static_cast<DWORD>(WOXS_USER_BACKGRND));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(view->GetViewport().GetPainter()->GetBackgroundColor(),
              WOXColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    EXPECT_EQ(rc.right, 300); // the view's layout places it, not the description's rectangle
    EXPECT_EQ(rc.bottom, 400);
    // The description's other controls stay children of the view.
    WOXControlDescription label;
    // The result is an index, so 0 is a hit as well.
    ASSERT_GE(view->GetDesigner().GetControlInfo("IDC_LABEL", &label), 0);
    EXPECT_EQ(GetParent(label.hWnd), view->GetSafeHwnd());

    ASSERT_TRUE(view->SetContent(&content));
    EXPECT_EQ(GetParent(content.GetSafeHwnd()), viewport);
    // The false does not mean that nothing happened: passing null still removes the current
    // content, as the next line shows.
    EXPECT_FALSE(view->SetContent(nullptr));
    EXPECT_EQ(view->GetContent(), nullptr);

    // Bad records and files: false.
    ScrollViewDescription missing;
    // Three ways to fail: no description at all, one with its path left unset, and a path to a
    // file that does not exist.
    EXPECT_FALSE(view->LoadDescription(nullptr));
    EXPECT_FALSE(view->LoadDescription(&missing));
    missing.path = dir.file("Missing.ini");
    EXPECT_FALSE(view->LoadDescription(&missing));
    // Without a parent the constructor makes no window and reports this only through the null
    // handle, so the creator has to check it.
    CWOX_ScrollView orphan(nullptr);
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);
}

TEST_F(ScrollViewTest, TheLayoutHearsWhichBarsAreNeeded) {
    ASSERT_TRUE(view->SetContent(&content));
    struct Case {
        int w, h;
        BYTE variant;
    };
    // The viewport is 300x400. Bit 0 of the variant says that no horizontal bar is needed and bit
    // 1 that no vertical one is: 200x600 gives 1, 500x100 gives 2, 500x600 needs both and gives 0.
    // Content of exactly 300x400 fits, so it gives 3.
    for (const Case& c : {Case{200, 600, 1}, Case{500, 100, 2}, Case{500, 600, 0}, Case{300, 400, 3}}) {
        content.SetWindowPos(nullptr, 0, 0, c.w, c.h, SWP_NOMOVE | SWP_NOZORDER);
        view->UpdateScrollBars(true);
        EXPECT_EQ(Variant(), c.variant) << c.w << "x" << c.h;
    }
}

TEST_F(ScrollViewTest, AGrowingViewportPullsScrolledContentDown) {
    ASSERT_TRUE(view->SetContent(&content));
    // 600 pixels of content at -200 end at 400, exactly the viewport's lower edge. Growing to 450
    // would open a gap of 50, so the content moves down by 50 to -150.
    content.SetWindowPos(nullptr, 0, -200, 0, 0, SWP_NOSIZE | SWP_NOZORDER); // scrolled to the end
    view->SetWindowPos(nullptr, 0, 0, 300, 450, SWP_NOMOVE | SWP_NOZORDER);
    RECT rc = ContentInViewport();
    EXPECT_EQ(rc.top, -150); // no gap below the content
    EXPECT_EQ(rc.bottom, 450);

    // Content that is not at its end stays; so does content no taller than the viewport.
    content.SetWindowPos(nullptr, 0, -20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // At -20 the content ends at 580, still below the new edge at 480, so there is no gap to
    // close.
    view->SetWindowPos(nullptr, 0, 0, 300, 480, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ContentInViewport().top, -20);
    // Now 300 high and still at -20, the content is shorter than the viewport before and after the
    // growth, and the offset is left as it is.
    content.SetWindowPos(nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER);
    view->SetWindowPos(nullptr, 0, 0, 300, 500, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(ContentInViewport().top, -20);

    // A size change from another sender, or another code, changes nothing.
    content.SetWindowPos(nullptr, 0, -100, 200, 900, SWP_NOZORDER);
    // This object never gets a window; its address alone makes it a different sender.
    CWnd other;
    view->PropertyChanged(CWOX_Sender(&other, 0), WOX_PROPERTY_SIZE);
    view->PropertyChanged(CWOX_Sender(static_cast<CWOX_ControlBase*>(&view->GetViewport()), 0), 13);
    EXPECT_EQ(ContentInViewport().top, -100);
}

TEST_F(ScrollViewTest, TheBarsFollowTheContentAndMoveIt) {
    CWOX_ScrollBar* vertical = view->GetVerticalBar();
    CWOX_ScrollBar* horizontal = view->GetHorizontalBar();
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(GetParent(vertical->GetSafeHwnd()), view->GetSafeHwnd()); // not inside the viewport
    ASSERT_TRUE(view->SetContent(&content));
    view->UpdateScrollBars(true);
    EXPECT_TRUE(vertical->IsShown());
    EXPECT_FALSE(horizontal->IsShown());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(vertical->GetScrollInfo(&info, SIF_ALL));
    EXPECT_EQ(info.nMin, 0);
    // The range runs to the content's height and the page is the viewport's height, which lets the
    // bar work out its last position by itself.
    EXPECT_EQ(info.nMax, 600);
    EXPECT_EQ(info.nPage, 400u);
    EXPECT_EQ(info.nPos, 0);

    // The user scrolls to the bottom (201: the last position with the page of 400 in 0..600).
    view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), reinterpret_cast<LPARAM>(vertical->GetSafeHwnd()));
    EXPECT_EQ(ContentInViewport().top, -201);
    // A position of 150 from the bar puts the content's top at -150; another sender moves nothing.
    info.nPos = 150;
    // The listener method is called directly here, with the range and page still in info from the
    // earlier read.
    view->OnScroll(CWOX_Sender(vertical, 0), info, SB_THUMBPOSITION);
    RECT rc = ContentInViewport();
    EXPECT_EQ(rc.top, -150);
    EXPECT_EQ(rc.left, 0);
    info.nPos = 10;
    // The content is neither of the two bars, so the position of 10 is ignored.
    view->OnScroll(CWOX_Sender(&content, 0), info, SB_THUMBPOSITION);
    EXPECT_EQ(ContentInViewport().top, -150);
    // The content moved: the bar's position follows.
    view->UpdateScrollBars(false);
    // The read replaces the 10 left in info, so the 150 below really comes from the bar.
    ASSERT_TRUE(vertical->GetScrollInfo(&info, SIF_ALL));
    EXPECT_EQ(info.nPos, 150);

    // With both bars the content is kept covering the viewport from its top-left corner.
    struct Case {
        int proposed, width, expected;
    };
    // The viewport is 300 wide, so content 700 wide may lie between 300 - 700 = -400 and 0: 20 is
    // cut to 0, -500 to -400, and -100 stays. Content 200 wide has no room to scroll and goes to
    // 0.
    for (const Case& c : {Case{20, 700, 0}, Case{-500, 700, -400}, Case{-100, 700, -100}, Case{-50, 200, 0}}) {
        WOXWindowPosition position{c.proposed, c.proposed, c.width, c.width};
        // The limits are written back into the structure passed in. The window handle, not the
        // sender, tells that this is the content.
        view->OnConstrainPosition(CWOX_Sender(nullptr, 0), content.GetSafeHwnd(), &position);
        EXPECT_EQ(position.x, c.expected) << c.proposed << " " << c.width;
    }
}

TEST_F(ScrollViewTest, WithoutBarsTheContentStaysAtTheViewportsCorner) {
    testsupport::WriteFileText(dir.path() / "NoBars.ini", std::string(kDescription).substr(0, std::string(kDescription).find("[IDC_HBAR]")));
    // The new view is built before the old one is destroyed, so for a moment both exist under the
    // host.
    view = std::make_unique<CWOX_ScrollView>(&host);
    ScrollViewDescription d;
    d.path = dir.file("NoBars.ini");
    ASSERT_TRUE(view->LoadDescription(&d));
    EXPECT_EQ(view->GetVerticalBar(), nullptr);
    ASSERT_TRUE(view->SetContent(&content));
    // Without bars there is no scroll range, so a proposal to either side ends at 0, even though
    // content 600 high could otherwise move upwards.
    for (int proposed : {20, -500}) {
        WOXWindowPosition position{proposed, proposed, 200, 600};
        view->OnConstrainPosition(CWOX_Sender(nullptr, 0), content.GetSafeHwnd(), &position);
        EXPECT_EQ(position.x, 0) << proposed;
        EXPECT_EQ(position.y, 0) << proposed;
    }
    WOXWindowPosition elsewhere{20, 20, 10, 10};
    view->OnConstrainPosition(CWOX_Sender(nullptr, 0), host.GetSafeHwnd(), &elsewhere);
    EXPECT_EQ(elsewhere.x, 20); // only the content is constrained
}

} // namespace
