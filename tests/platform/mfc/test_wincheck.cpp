// The tab control and the check list box through their classes.
#include <afxcmn.h>
#include <afxext.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records in WindowProc, ahead of the message map, so notifications without a handler are seen
// too, then passes every message on to CWnd.
class RecordingParent : public CWnd {
public:
    std::vector<std::pair<int, int>> commands; // id, code
    std::vector<UINT> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A control's WM_COMMAND carries its window handle in lParam; menu and accelerator
        // commands have zero there and are left out.
        if (message == WM_COMMAND && lParam)
            commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (message == WM_NOTIFY)
            notes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WinCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "controls", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // The handle is null if SetUp couldn't create the window.
        if (parent.m_hWnd)
            parent.DestroyWindow();
        win32::ResetInputState();
        // The lock balances the unlock, whose TRUE deletes the temporary wrapper objects, so none
        // is left for a handle value the next test may get again.
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    RecordingParent parent;
};

TEST_F(WinCheckTest, TabCtrlInsertsSelectsAndAdjusts) {
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 20));
    EXPECT_EQ(tabs.InsertItem(0, "Lecture"), 0);
    EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, "Dossiers", 0, 77), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    TCITEM item{};
    item.mask = TCIF_PARAM;
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_EQ(item.lParam, 77);
    // Returns the previous selection: the first tab inserted had been selected by itself.
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // Selecting from code sends no notification, unlike the click below.
    EXPECT_TRUE(parent.notes.empty());
    CRect r;
    ASSERT_TRUE(tabs.GetItemRect(0, &r));
    win32::InjectClick(tabs.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    // The injected click takes effect only once its messages are pumped.
    win32::PumpPendingMessages();
    EXPECT_EQ(tabs.GetCurSel(), 0);
    EXPECT_EQ(parent.notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    CRect area(0, 0, 300, 200);
    tabs.AdjustRect(FALSE, &area);
    // FALSE turns the control's rectangle into the page area below the tabs; TRUE reverses that,
    // giving back the starting rectangle.
    EXPECT_GT(area.top, r.bottom);
    tabs.AdjustRect(TRUE, &area);
    EXPECT_EQ(area, CRect(0, 0, 300, 200));
    EXPECT_TRUE(tabs.DeleteAllItems());
    EXPECT_EQ(tabs.GetCurSel(), -1);
}

TEST_F(WinCheckTest, CheckListBoxKeepsChecksWithItsItems) {
    CCheckListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 200, 150), &parent, 21));
    // Not in the style passed above: the class adds it, since it draws the boxes itself.
    EXPECT_TRUE(list.GetStyle() & LBS_OWNERDRAWFIXED);
    for (const char* name : {"DrawDib", "Overlay", "VMR9"})
        list.AddString(name);
    list.SetCheck(1, 1);
    list.InsertString(0, "Direct3D"); // the checks move with their items
    // "Overlay" was checked as item 1; the insertion at 0 makes it item 2, and the deletion below
    // makes it 1 again.
    EXPECT_EQ(list.GetCheck(2), 1);
    EXPECT_EQ(list.GetCheck(1), 0);
    list.DeleteString(0);
    EXPECT_EQ(list.GetCheck(1), 1);
    // Bad values and indexes change nothing.
    list.SetCheck(0, 2); // three states are off
    list.SetCheck(9, 1);
    EXPECT_EQ(list.GetCheck(0), 0);
    EXPECT_EQ(list.GetCheck(9), 0);
    // A push button isn't a check style, so the call fails and the old style stays.
    EXPECT_FALSE(list.SetCheckStyle(BS_PUSHBUTTON));
    EXPECT_EQ(list.GetCheckStyle(), static_cast<UINT>(BS_AUTOCHECKBOX));

    // A click on the box of item 2 checks it and tells the parent; a click on the text does not.
    CRect r;
    ASSERT_NE(list.GetItemRect(2, &r), LB_ERR);
    win32::InjectClick(list.m_hWnd, r.left + 5, r.CenterPoint().y);
    win32::PumpPendingMessages();
    // Counts only check changes of control 21, because LBS_NOTIFY makes a click report other codes
    // as well.
    auto changes = [&] {
        int n = 0;
        for (const auto& c : parent.commands)
            n += c == std::make_pair(21, static_cast<int>(CLBN_CHKCHANGE));
        return n;
    };
    EXPECT_EQ(list.GetCheck(2), 1);
    EXPECT_EQ(changes(), 1);
    win32::InjectClick(list.m_hWnd, r.left + 60, r.CenterPoint().y);
    win32::PumpPendingMessages();
    EXPECT_EQ(list.GetCheck(2), 1);
    EXPECT_EQ(changes(), 1);
    // The space bar toggles the caret item; a disabled item keeps its check.
    list.SetCaretIndex(2);
    // Sent straight to the list, so no focus or pumping is needed.
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(list.GetCheck(2), 0);
    list.Enable(2, FALSE);
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(list.GetCheck(2), 0);
    EXPECT_FALSE(list.IsEnabled(2));
    list.ResetContent();
    EXPECT_EQ(list.GetCheck(0), 0);
    // The list is empty now, so index 0 is out of range and gives the "no" answers.
    EXPECT_FALSE(list.IsEnabled(0));
}

} // namespace
