// The control classes: standard and common controls over their messages, owner drawing
// reflected to the control object, command state of child controls, and tool tips.
#include <afxcmn.h>
#include <afxext.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives each test a visible top-level parent. The controls are locals of the test body, so they
// are gone before TearDown destroys the parent.
class WinCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        if (parent.m_hWnd)
            parent.DestroyWindow();
        // Injected input is global state; clearing it keeps one test's mouse and keys out of the
        // next.
        win32::ResetInputState();
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    CWnd parent;
};

TEST_F(WinCtrlTest, StandardControlsThroughTheirClasses) {
    CButton check;
    ASSERT_TRUE(
        check.Create("Option", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 80, 20), &parent, 10));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    EXPECT_EQ(check.GetButtonStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));
    // The parent looks the button up by its id, 10, and must agree with the object.
    EXPECT_EQ(parent.IsDlgButtonChecked(10), static_cast<UINT>(BST_CHECKED));

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 30, 100, 50), &parent, 11));
    edit.SetWindowText("bonjour");
    edit.SetSel(0, 3);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    // Replaces the selected characters 0 to 2, "bon", so "bonjour" becomes "au r" + "jour".
    edit.ReplaceSel("au r");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, "au rjour");
    edit.SetLimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    // The text doesn't begin with a number, so the conversion gives 0.
    EXPECT_EQ(parent.GetDlgItemInt(11), 0u);

    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 60, 100, 160), &parent, 12));
    EXPECT_EQ(list.AddString("un"), 0);
    EXPECT_EQ(list.AddString("deux"), 1);
    // The list isn't sorted: AddString appends, and this insertion moves "un" to 1 and "deux" to
    // 2, the indexes used below.
    EXPECT_EQ(list.InsertString(0, "zéro"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    list.SetItemData(2, 0xBEEF);
    EXPECT_EQ(list.GetItemData(2), 0xBEEFu);
    // Starting after index -1 searches from the first item.
    EXPECT_EQ(list.FindStringExact(-1, "deux"), 2);
    EXPECT_EQ(list.SelectString(-1, "un"), 1);
    EXPECT_EQ(list.GetCurSel(), 1);
    list.GetText(0, text);
    EXPECT_EQ(text, "zéro");

    CComboBox combo;
    // For a drop-down the height includes the opened list, not just the closed field.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(110, 0, 200, 100), &parent, 13));
    combo.AddString("A");
    combo.AddString("B");
    combo.SetCurSel(1);
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_EQ(text, "B");
    EXPECT_EQ(combo.GetLBTextLen(0), 1);

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 200, 200, 216), &parent, 14));
    bar.SetScrollRange(0, 50);
    // Set after the range, because a position is clamped to the range in force.
    bar.SetScrollPos(20);
    EXPECT_EQ(bar.GetScrollPos(), 20);
    int lo = -1, hi = -1;
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 50);
    // The lookup must return the very object that created the control, not a temporary wrapper
    // around its handle.
    EXPECT_EQ(parent.GetDlgItem(14), &bar);
}

// Owner-drawn controls draw themselves in the object (reflected WM_DRAWITEM).
class COwnerButton : public CButton {
public:
    int drawn = 0;
    // Reached when the parent gets WM_DRAWITEM and reflects it to this object. The device context
    // belongs to the sender, so it is wrapped only for this call and neither kept nor released.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        drawn++;
        CDC* dc = CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, RGB(200, 0, 0));
    }
};

// Counts the reflected measure and draw requests; the list asks for a height before it can lay out
// its items.
class COwnerList : public CListBox {
public:
    int measured = 0, drawn = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        measured++;
        mis->itemHeight = 18;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override { drawn++; }
};

// Any parent CWnd reflects owner-drawing to the control object.
TEST_F(WinCtrlTest, OwnerDrawnControlsDrawInTheObject) {
    COwnerButton button;
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 40, 30), &parent, 20));
    button.Invalidate();
    // Sends WM_PAINT at once, so the test needs no message loop.
    button.UpdateWindow();
    // At least one, since the system may paint more often than asked.
    EXPECT_GE(button.drawn, 1);
    CClientDC dc(&button);
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(200, 0, 0));

    COwnerList list;
    // LBS_HASSTRINGS makes the list store the texts even though the object does the drawing.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                            CRect(50, 10, 150, 110), &parent, 21));
    list.AddString("a");
    list.AddString("b");
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_GE(list.drawn, 1);
}

// A target that enables one command of the child controls.
class CTarget : public CCmdTarget {
protected:
    // Empty on purpose: its entry in the map is what enables the button.
    afx_msg void OnApply() {}
    afx_msg void OnUpdateLocked(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
// Command 31 has a handler and 32 only an update handler; 33 and 34 have neither, which gives the
// test its four cases.
BEGIN_MESSAGE_MAP(CTarget, CCmdTarget)
ON_COMMAND(31, &CTarget::OnApply)
ON_UPDATE_COMMAND_UI(32, &CTarget::OnUpdateLocked)
END_MESSAGE_MAP()

TEST_F(WinCtrlTest, UpdateDialogControlsEnablesButtonsByHandlers) {
    CButton apply, locked, orphan, option;
    // Starts disabled while the other three start enabled, so enabling it is visible as a change.
    ASSERT_TRUE(
        apply.Create("Appliquer", WS_CHILD | WS_VISIBLE | WS_DISABLED, CRect(0, 0, 50, 20), &parent, 31));
    ASSERT_TRUE(locked.Create("Verrou", WS_CHILD | WS_VISIBLE, CRect(0, 30, 50, 50), &parent, 32));
    ASSERT_TRUE(orphan.Create("Orphelin", WS_CHILD | WS_VISIBLE, CRect(0, 60, 50, 80), &parent, 33));
    ASSERT_TRUE(
        option.Create("Case", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 90, 50, 110), &parent, 34));
    CTarget target;
    // The commands are looked up in target, not in the parent. TRUE asks for push buttons without
    // a handler to be disabled.
    parent.UpdateDialogControls(&target, TRUE);
    EXPECT_TRUE(apply.IsWindowEnabled());   // has a handler
    EXPECT_FALSE(locked.IsWindowEnabled()); // its update handler says no
    EXPECT_FALSE(orphan.IsWindowEnabled()); // a push button without a handler
    EXPECT_TRUE(option.IsWindowEnabled());  // check boxes are not disabled for that
}

TEST_F(WinCtrlTest, CommonControls) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, CRect(0, 0, 200, 30), &parent, 40));
    slider.SetRange(-100, 100000, TRUE);
    EXPECT_EQ(slider.GetRangeMin(), -100);
    EXPECT_EQ(slider.GetRangeMax(), 100000); // beyond 16 bits
    slider.SetPos(250);
    EXPECT_EQ(slider.GetPos(), 250);
    slider.SetPos(200000);
    // A position past the end is clamped to the range's maximum.
    EXPECT_EQ(slider.GetPos(), 100000);

    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 40, 300, 60), &parent, 41));
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.cxy = 80;
    item.pszText = const_cast<LPSTR>("Nom");
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    item.pszText = const_cast<LPSTR>("Taille");
    EXPECT_EQ(header.InsertItem(1, &item), 1);
    EXPECT_EQ(header.GetItemCount(), 2);
    CRect rect;
    ASSERT_TRUE(header.GetItemRect(1, &rect));
    // The second column starts where the first, 80 wide, ends.
    EXPECT_EQ(rect.left, 80);

    CStatusBarCtrl status;
    ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent, 42));
    // These are right edges, not widths: the parts cover 0 to 100, 100 to 200 and, through -1, the
    // rest of the bar.
    int widths[] = {100, 200, -1};
    EXPECT_TRUE(status.SetParts(3, widths));
    // A count of 0 with no array only asks how many parts there are.
    EXPECT_EQ(status.GetParts(0, nullptr), 3);
    EXPECT_TRUE(status.SetText("Prêt", 1, 0));
    EXPECT_EQ(status.GetText(1), "Prêt");
    // Compared with the string's own size because the accented letter may take more than one byte.
    EXPECT_EQ(status.GetTextLength(1), static_cast<int>(std::string("Prêt").size()));

    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(0, 70, 120, 90), &parent, 43));
    CTime when(2008, 3, 14, 10, 30, 0);
    EXPECT_TRUE(date.SetTime(when));
    CTime back;
    EXPECT_EQ(date.GetTime(back), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(back.GetYear(), 2008);
    EXPECT_EQ(back.GetMonth(), 3);
    EXPECT_EQ(back.GetDay(), 14);

    CMonthCalCtrl month;
    ASSERT_TRUE(month.Create(WS_CHILD | WS_VISIBLE, CRect(0, 100, 220, 260), &parent, 44));
    EXPECT_TRUE(month.SetCurSel(CTime(2009, 12, 21, 15, 0, 0)));
    CTime day;
    ASSERT_TRUE(month.GetCurSel(day));
    // A month calendar selects whole days, so the 15:00 given above comes back as midnight.
    EXPECT_EQ(day.GetTime(), CTime(2009, 12, 21, 0, 0, 0).GetTime());
    SYSTEMTIME picked{};
    ASSERT_TRUE(month.GetCurSel(&picked));
    // Days of the week count from Sunday as 0.
    EXPECT_EQ(picked.wDayOfWeek, 1); // a Monday
    CRect need;
    ASSERT_TRUE(month.GetMinReqRect(&need));
    EXPECT_GT(need.Width(), 0);
    EXPECT_GT(need.Height(), 0);
    MCHITTESTINFO hit{};
    // The control checks the structure's size, so it is set before the call.
    hit.cbSize = sizeof hit;
    hit.pt = CPoint(-5, -5);
    EXPECT_EQ(month.HitTest(&hit), static_cast<DWORD>(MCHT_NOWHERE));

    CImageList images;
    EXPECT_FALSE(images.Create(0, 16, ILC_COLOR32, 0, 4)); // sizes must be positive
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32, 0, 4));
    CClientDC screen(nullptr);
    CBitmap strip;
    ASSERT_TRUE(strip.CreateCompatibleBitmap(&screen, 48, 16)); // three images side by side
    // Add returns the index of the first new image; the 48-pixel strip is cut into 48 / 16 = 3.
    // The cast selects the overload with a mask bitmap over the one with a mask colour.
    EXPECT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 0);
    EXPECT_EQ(images.GetImageCount(), 3);
    // The handle map leads back to the same object, not to a temporary one.
    EXPECT_EQ(CImageList::FromHandlePermanent(images.m_hImageList), &images);
    // Index -1 removes all images.
    EXPECT_TRUE(images.Remove(-1));
    EXPECT_EQ(images.GetImageCount(), 0);
}

// A window asking for tips over its children answers their text.
class CTipOwner : public CWnd {
public:
    int asked = 0;

protected:
    afx_msg BOOL OnNeedText(UINT, NMHDR* hdr, LRESULT* result) {
        asked++;
        auto* info = reinterpret_cast<NMTTDISPINFO*>(hdr);
        // For tools registered by window, idFrom carries the child's window handle rather than its
        // control id, so the id has to be fetched from the window.
        HWND tool = reinterpret_cast<HWND>(hdr->idFrom);
        std::snprintf(info->szText, sizeof(info->szText), "Outil %d", ::GetDlgCtrlID(tool));
        // Points into the structure's own buffer, so the text lives as long as the structure; a
        // local buffer would be gone on return.
        info->lpszText = info->szText;
        *result = 0;
        // TRUE marks the notification as handled and stops it from being routed further.
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
// The tool tip window's own control id is 0, hence the 0 in the map entry.
BEGIN_MESSAGE_MAP(CTipOwner, CWnd)
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CTipOwner::OnNeedText)
END_MESSAGE_MAP()

TEST_F(WinCtrlTest, ToolTipsOverChildControls) {
    CTipOwner owner;
    ASSERT_TRUE(owner.Create(nullptr, "owner", WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 50));
    CButton child;
    ASSERT_TRUE(child.Create("b", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 40), &owner, 51));
    TOOLINFO ti{};
    ti.cbSize = sizeof(ti);
    // The point lies inside the child (10 to 60 across, 10 to 40 down), so the result is the
    // child's id and ti is filled in; (200, 150) below hits no child and gives -1.
    EXPECT_EQ(owner.OnToolHitTest(CPoint(20, 20), &ti), 51);
    EXPECT_EQ(ti.uId, reinterpret_cast<UINT_PTR>(child.m_hWnd));
    EXPECT_EQ(owner.OnToolHitTest(CPoint(200, 150), nullptr), -1);

    owner.EnableToolTips(TRUE);
    CPoint screenPt(20, 20);
    owner.ClientToScreen(&screenPt);
    CPoint childPt = screenPt;
    child.ScreenToClient(&childPt);
    // A hand-made mouse move. Its lParam needs coordinates relative to the child, so (20, 20) in
    // the owner goes through the screen and becomes (10, 10) in the child.
    MSG msg{child.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(childPt.x, childPt.y), 0, screenPt};
    // Walks from the child's window up to the parent and passes the owner on the way, which is
    // where the tip is set up. No real mouse is involved.
    CWnd::WalkPreTranslateTree(parent.m_hWnd, &msg);
    HWND tip = FindWindowA(TOOLTIPS_CLASS, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // Shown now: the text comes from the owner.
    SendMessageA(tip, TTM_POPUP, 0, 0);
    // Asked only when the tip is shown, and only once.
    EXPECT_EQ(owner.asked, 1);
    char text[32] = {};
    GetWindowTextA(tip, text, sizeof(text));
    EXPECT_STREQ(text, "Outil 51");
    // Takes the visible tip down before the owner's tips are switched off and the windows go.
    CWnd::CancelToolTips();
    owner.EnableToolTips(FALSE);
}

TEST_F(WinCtrlTest, ToolTipCtrlTools) {
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    CButton button;
    ASSERT_TRUE(button.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &parent, 60));
    EXPECT_TRUE(tip.AddTool(&button, "Supprimer"));
    EXPECT_EQ(tip.GetToolCount(), 1);
    CString text;
    tip.GetText(text, &button);
    EXPECT_EQ(text, "Supprimer");
    // Changes the text of the tool already registered for the button; no second tool is added.
    tip.UpdateTipText("Effacer", &button);
    tip.GetText(text, &button);
    EXPECT_EQ(text, "Effacer");
    tip.DelTool(&button);
    EXPECT_EQ(tip.GetToolCount(), 0);
    tip.DestroyWindow();
}

TEST_F(WinCtrlTest, BitmapButtonDrawsTheBitmapOfItsState) {
    CBitmapButton button;
    ASSERT_TRUE(button.Create("img", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 10, 10), &parent, 70));
    EXPECT_FALSE(button.LoadBitmaps(1001)); // no bitmap resources here
    CClientDC screen(nullptr);
    // Stands in for a loaded resource: the button draws from m_bitmap, so filling that member
    // directly is enough.
    ASSERT_TRUE(button.m_bitmap.CreateCompatibleBitmap(&screen, 24, 12));
    {
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        CBitmap* old = mem.SelectObject(&button.m_bitmap);
        mem.FillSolidRect(0, 0, 24, 12, RGB(0, 0, 160));
        // A bitmap can be selected into only one device context at a time, so it is released here
        // before the button needs it for drawing.
        mem.SelectObject(old);
    }
    button.SizeToContent();
    CRect rect;
    button.GetWindowRect(&rect);
    // The button grew from 10 by 10 to the bitmap's size.
    EXPECT_EQ(rect.Size(), CSize(24, 12));
    button.Invalidate();
    button.UpdateWindow();
    CClientDC dc(&button);
    EXPECT_EQ(dc.GetPixel(3, 3), RGB(0, 0, 160));
}

} // namespace

namespace {

TEST_F(WinCtrlTest, TreeAndProgressControls) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 150), &parent, 43));
    HTREEITEM root = tree.InsertItem("Video Allocator - Default (0)");
    HTREEITEM free = tree.InsertItem("Free (0)", root);
    // TVI_FIRST puts this item ahead of "Free", although it was inserted later; the sibling checks
    // below rely on that order.
    HTREEITEM allocated = tree.InsertItem("Allocated (0)", root, TVI_FIRST);
    EXPECT_EQ(tree.GetRootItem(), root);
    EXPECT_EQ(tree.GetChildItem(root), allocated);
    EXPECT_EQ(tree.GetNextSiblingItem(allocated), free);
    EXPECT_EQ(tree.GetParentItem(free), root);
    EXPECT_TRUE(tree.ItemHasChildren(root));
    EXPECT_FALSE(tree.ItemHasChildren(free));
    EXPECT_TRUE(tree.SetItemData(free, 0xBEEF));
    EXPECT_EQ(tree.GetItemData(free), 0xBEEFu);
    // Texts longer than the first buffer are read whole.
    std::string longText(700, 'x');
    EXPECT_TRUE(tree.SetItemText(free, longText.c_str()));
    EXPECT_EQ(std::string(tree.GetItemText(free)), longText);
    EXPECT_TRUE(tree.SelectItem(free));
    EXPECT_EQ(tree.GetSelectedItem(), free);
    // Nothing expanded the root explicitly: selecting a child inside a collapsed parent opens it.
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetItemText(free), CString());

    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 160, 200, 180), &parent, 44));
    // The upper end doesn't fit in 16 bits, hence the 32-bit range call.
    progress.SetRange32(0, 1764000);
    int low = -1, high = -1;
    progress.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1764000);
    EXPECT_EQ(progress.SetPos(1764), 0);
    // SetPos and OffsetPos both return the position before the change: first 0, then 1764, leaving
    // 1764 + 1764 = 3528.
    EXPECT_EQ(progress.OffsetPos(1764), 1764);
    EXPECT_EQ(progress.GetPos(), 3528);
}

} // namespace
