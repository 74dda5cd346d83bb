// Dialog bars docked in a frame: made from their template as children with their id, stacked at
// the top and bottom edges by the frame's layout, the view taking the rest, and their controls'
// commands reaching the frame.
#include <afxext.h>
#include <afxpriv.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

constexpr UINT kBarTemplate = 41001, kTallTemplate = 41002, kBarButton = 41010, kBarCommand = 34001;

constexpr UINT kHandledCommand = 34002;

class CCommandFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        return CFrameWnd::OnCommand(wParam, lParam);
    }

protected:
    afx_msg void OnHandled() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCommandFrame, CFrameWnd)
ON_COMMAND(kHandledCommand, &CCommandFrame::OnHandled)
END_MESSAGE_MAP()

void RegisterBarTemplates() {
    win32::DialogTemplate bar;
    bar.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME; // a dialog bar is a child whatever this says
    bar.cx = 200;
    bar.cy = 20;
    bar.AddItem("BUTTON", "Go", BS_PUSHBUTTON | WS_VISIBLE, kBarCommand, 2, 2, 40, 14);
    bar.AddItem("BUTTON", "Done", BS_PUSHBUTTON | WS_VISIBLE, kHandledCommand, 44, 2, 40, 14);
    win32::RegisterDialogTemplate(kBarTemplate, bar);
    bar.cy = 40;
    bar.items.clear();
    win32::RegisterDialogTemplate(kTallTemplate, bar);
}

CRect ChildRect(CWnd& frame, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    frame.ScreenToClient(&r);
    return r;
}

TEST(WinControlBarTest, FrameDocksTopAndBottomBarsAndTheViewTakesTheRest) {
    RegisterBarTemplates();
    auto* frame = new CCommandFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    CWnd pane;
    ASSERT_TRUE(pane.Create(nullptr, "pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST));
    CDialogBar top1, top2, bottom, missing;
    ASSERT_TRUE(top1.Create(frame, kBarTemplate, WS_VISIBLE | CBRS_TOP, 1692));
    ASSERT_TRUE(top2.Create(frame, kTallTemplate, WS_VISIBLE | CBRS_TOP, 1693));
    ASSERT_TRUE(bottom.Create(frame, kTallTemplate, WS_VISIBLE | CBRS_BOTTOM, 1694));
    EXPECT_FALSE(missing.Create(frame, 41999u, CBRS_TOP, 1695));
    EXPECT_EQ(missing.m_hWnd, nullptr);

    EXPECT_EQ(top1.GetDlgCtrlID(), 1692);
    EXPECT_EQ(top1.GetBarStyle() & CBRS_ALIGN_ANY, CBRS_ALIGN_TOP);
    EXPECT_TRUE((top1.GetStyle() & WS_CHILD) && !(top1.GetStyle() & WS_CAPTION));
    EXPECT_GT(top1.m_sizeDefault.cy, 0);
    EXPECT_GT(top2.m_sizeDefault.cy, top1.m_sizeDefault.cy);
    // Docked horizontally the bar stretches; its height is the template's.
    EXPECT_EQ(top1.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | LM_STRETCH), CSize(32767, top1.m_sizeDefault.cy));
    EXPECT_EQ(top1.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), top1.m_sizeDefault);

    frame->RecalcLayout();
    CRect client;
    frame->GetClientRect(&client);
    const int h1 = top1.m_sizeDefault.cy, h2 = top2.m_sizeDefault.cy, hb = bottom.m_sizeDefault.cy;
    EXPECT_EQ(ChildRect(*frame, top1), CRect(0, 0, client.right, h1));
    EXPECT_EQ(ChildRect(*frame, top2), CRect(0, h1, client.right, h1 + h2));
    EXPECT_EQ(ChildRect(*frame, bottom), CRect(0, client.bottom - hb, client.right, client.bottom));
    EXPECT_EQ(ChildRect(*frame, pane), CRect(0, h1 + h2, client.right, client.bottom - hb));

    // A hidden bar gives its edge back.
    top2.ShowWindow(SW_HIDE);
    frame->RecalcLayout();
    EXPECT_EQ(ChildRect(*frame, pane), CRect(0, h1, client.right, client.bottom - hb));

    // The bar's button reaches the frame.
    CWnd* button = top1.GetDlgItem(kBarCommand);
    ASSERT_NE(button, nullptr);
    top1.SendMessage(WM_COMMAND, MAKEWPARAM(kBarCommand, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    ASSERT_EQ(frame->commands.size(), 1u);
    EXPECT_EQ(frame->commands[0], kBarCommand);
    // The idle update: the button whose command the frame has no handler for is disabled.
    top1.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(button->IsWindowEnabled());
    EXPECT_TRUE(top1.GetDlgItem(kHandledCommand)->IsWindowEnabled());
    top1.DestroyWindow();
    top2.DestroyWindow();
    bottom.DestroyWindow();
    pane.DestroyWindow();
    frame->DestroyWindow();
}

} // namespace
