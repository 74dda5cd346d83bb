// Control views in a static splitter inside a mini frame: the panes' places, the bar dragged with
// the mouse, the views speaking as their controls, the list control's items.
#include <afxcmn.h>
#include <afxcview.h>
#include <afxext.h>

#include <gtest/gtest.h>

namespace {

// A child mini frame with a tree on the left and a list on the right, split at m_split.
class CTestSplitFrame : public CMiniFrameWnd {
public:
    // Read in OnCreateClient, so a change only has an effect before the frame is created.
    int m_split = 120;
    CSplitterWnd m_splitter;
    static int s_deleted;
    ~CTestSplitFrame() override { ++s_deleted; }

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override {
        // Noted now because PostNcDestroy runs when the window is gone and its style can no longer
        // be read. A null lpcs counts as no child, and such a frame deletes itself.
        m_child = lpcs && (static_cast<DWORD>(lpcs->style) & WS_CHILD);
        if (!m_splitter.CreateStatic(this, 1, 2))
            return FALSE;
        int cy = lpcs ? lpcs->cy : 100;
        // The first column takes the width m_split. The 100 of the second is only a wish, since
        // the last column gets whatever the frame leaves over. If the first view fails, the second
        // is not tried and the creation fails.
        return m_splitter.CreateView(0, 0, RUNTIME_CLASS(CTreeView), CSize(m_split, cy), pContext) &&
               m_splitter.CreateView(0, 1, RUNTIME_CLASS(CListView), CSize(100, cy), pContext);
    }
    // A child frame belongs to its owner object (the window is detached by now).
    void PostNcDestroy() override {
        // The fixture holds its frame as a member, so deleting it here would free memory that did
        // not come from new. Only a frame that is no child, made with new, may take this path.
        if (!m_child)
            delete this;
    }
    bool m_child = false;
};
int CTestSplitFrame::s_deleted = 0;

class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 500,
                                    300, nullptr, nullptr));
        ASSERT_TRUE(frame.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 410, 210),
                                 &parent, 77));
    }
    void TearDown() override {
        // The frame goes before its parent. The handle checks cover a SetUp that stopped half way
        // and a test that destroyed a window itself.
        if (frame.m_hWnd)
            frame.DestroyWindow();
        if (parent.m_hWnd)
            parent.DestroyWindow();
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    // Gives a pane's rectangle in the splitter's client coordinates, going through screen
    // coordinates. Only columns 0 and 1 are valid: GetPane returns null beyond them and the result
    // is used unchecked.
    CRect PaneRect(int col) {
        CRect r;
        frame.m_splitter.GetPane(0, col)->GetWindowRect(&r);
        frame.m_splitter.ScreenToClient(&r);
        return r;
    }
    // Declared before the frame, so it is destructed after it.
    CWnd parent;
    CTestSplitFrame frame;
};

TEST_F(SplitterTest, PanesShareTheFrameAndTheBarMovesWithTheMouse) {
    EXPECT_EQ(::GetDlgCtrlID(frame.m_hWnd), 77);
    EXPECT_EQ(::GetDlgCtrlID(frame.m_splitter.m_hWnd), static_cast<int>(AFX_IDW_PANE_FIRST));
    CRect client;
    frame.GetClientRect(&client);
    CRect left = PaneRect(0), right = PaneRect(1);
    EXPECT_EQ(left, CRect(0, 0, 120, client.Height()));
    // The bar lies between the panes, so the second starts one gap after the 120 of the first.
    EXPECT_EQ(right.left, 120 + frame.m_splitter.m_cxSplitterGap);
    EXPECT_EQ(right.right, client.Width());
    EXPECT_TRUE(frame.m_splitter.GetPane(0, 0)->IsKindOf(RUNTIME_CLASS(CTreeView)));
    EXPECT_TRUE(frame.m_splitter.GetPane(0, 1)->IsKindOf(RUNTIME_CLASS(CListView)));
    EXPECT_EQ(frame.m_splitter.GetPane(0, 2), nullptr);

    // Grab the bar 2 pixels inside it and move 40 to the right.
    int y = client.Height() / 2;
    // The bar starts at 120, so pressing at 122 grabs it 2 pixels in. Releasing at 162 puts its
    // edge at 162 - 2 = 160; ignoring the grab offset would give 162.
    frame.m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(122, y));
    frame.m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(162, y));
    frame.m_splitter.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(162, y));
    EXPECT_EQ(PaneRect(0).right, 160);
    EXPECT_EQ(PaneRect(1).left, 160 + frame.m_splitter.m_cxSplitterGap);
    int cur = 0, min = 0;
    frame.m_splitter.GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 160);
    // A click in a pane's area of the splitter itself is no drag.
    frame.m_splitter.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, y));
    // x = 50 lies within the first pane, now 0 to 160, so the press starts no drag and this move
    // must leave the column alone.
    frame.m_splitter.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, y));
    EXPECT_EQ(PaneRect(0).right, 160);

    // Resizing the frame keeps the first column and gives the list the rest.
    frame.MoveWindow(10, 10, 300, 150);
    // Read again because the earlier rectangle describes the old size.
    frame.GetClientRect(&client);
    EXPECT_EQ(PaneRect(0).right, 160);
    EXPECT_EQ(PaneRect(1).right, client.Width());
    EXPECT_EQ(PaneRect(1).bottom, client.Height());
}

TEST_F(SplitterTest, ControlViewsSpeakAsTheirControls) {
    // The casts rely on the classes OnCreateClient gave to columns 0 and 1.
    auto* tree = static_cast<CTreeView*>(frame.m_splitter.GetPane(0, 0));
    auto* list = static_cast<CListView*>(frame.m_splitter.GetPane(0, 1));
    CTreeCtrl& t = tree->GetTreeCtrl();
    EXPECT_EQ(t.m_hWnd, tree->m_hWnd);
    tree->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    // The mask names only text and parameter, so the zeros for images and state are ignored and 5
    // becomes the item's data.
    HTREEITEM root = t.InsertItem(TVIF_TEXT | TVIF_PARAM, "One Frame", 0, 0, 0, 0, 5, TVI_ROOT, TVI_LAST);
    HTREEITEM child = t.InsertItem(TVIF_TEXT | TVIF_PARAM, "Mix", 0, 0, 0, 0, 6, root, TVI_LAST);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(t.ItemHasChildren(root));
    EXPECT_EQ(t.GetItemData(child), 6u);
    EXPECT_EQ(t.GetFirstVisibleItem(), root);
    // The root has a child but is still collapsed, so no visible item follows it until it is
    // expanded.
    EXPECT_EQ(t.GetNextVisibleItem(root), nullptr);
    t.Expand(root, TVE_EXPAND);
    EXPECT_EQ(t.GetNextVisibleItem(root), child);

    CListCtrl& l = list->GetListCtrl();
    // A list shows its column header only in report style, so this must come before the header
    // check.
    list->ModifyStyle(0, LVS_REPORT);
    EXPECT_TRUE(::IsWindowVisible(l.GetHeaderCtrl()->m_hWnd));
    EXPECT_EQ(l.InsertColumn(0, "name", LVCFMT_LEFT, 130), 0);
    EXPECT_EQ(l.InsertColumn(1, "avg (ms)", LVCFMT_LEFT, 60), 1);
    EXPECT_EQ(l.GetColumnWidth(1), 60);
    EXPECT_EQ(l.InsertItem(0, "  Mix"), 0);
    // Column 1 has to exist before its text can be set. The leading spaces must come back
    // untouched.
    EXPECT_TRUE(l.SetItemText(0, 1, " 2.5"));
    EXPECT_EQ(l.GetItemText(0, 0), CString("  Mix"));
    EXPECT_EQ(l.GetItemText(0, 1), CString(" 2.5"));
    EXPECT_TRUE(l.SetItemData(0, 42));
    EXPECT_EQ(l.GetItemData(0), 42u);
    EXPECT_TRUE(l.DeleteAllItems());
    EXPECT_EQ(l.GetItemCount(), 0);
}

TEST(MiniFrameTest, AloneItIsAToolWindowThatDeletesItself) {
    // Made with new because the frame deletes itself with its window; a local object would be
    // freed wrongly.
    auto* frame = new CMiniFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "tool", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(0, 0, 200, 100)));
    // The style was not asked for in Create; the mini frame adds it.
    EXPECT_TRUE(frame->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(frame->GetExStyle() & WS_EX_CLIENTEDGE);
    // Copied first, since the frame may not be touched after DestroyWindow.
    HWND h = frame->m_hWnd;
    frame->DestroyWindow(); // deletes the object
    EXPECT_FALSE(::IsWindow(h));
}

} // namespace
