// The tree-list control's input: click selection with Ctrl and Shift, buttons and check boxes,
// the wheel's line counts, dragging inside (drop in front of the target) and out, the rubber
// band, keys, the Delete key's deletion from a snapshot, label editing and the header's vetoes.
#include "WOXTreeListCtrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr UINT kNotifyMessage = WM_USER;

class Owner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotifyMessage) {
            codes.push_back(static_cast<UINT>(wParam));
            if (wParam == TLCN_SELCHANGED)
                selValues.push_back(static_cast<int>(lParam));
            if (wParam == TLCN_DELETEKEY && veto)
                reinterpret_cast<tagsTLCNItemsData*>(lParam)->flags |= 0x2;
            if (wParam == TLCN_ITEMSREMOVED && control && alsoDelete) {
                TreeElement* e = alsoDelete;
                alsoDelete = nullptr;
                control->DeleteItem(e);
            }
            if (wParam == TLCN_ITEMSMOVED) {
                auto* r = reinterpret_cast<tagsTLCNItemsData*>(lParam);
                moved.push_back(r->count >= 1 ? r->items[0] : nullptr);
            }
            if (wParam == TLCN_HOVER)
                hovered.push_back(reinterpret_cast<TreeElement*>(lParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int Count(UINT code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
    std::vector<UINT> codes;
    std::vector<int> selValues;
    std::vector<TreeElement*> moved, hovered;
    bool veto = false;
    TreeElement* alsoDelete = nullptr;
    CWOXTreeListCtrl* control = nullptr;
};

class TreeListInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        base = CreateWOXTreeListCtrl(&owner, RECT{0, 0, 300, 200}, nullptr, nullptr, 900, 0, 0, 0);
        ASSERT_NE(base, nullptr);
        ctrl = dynamic_cast<CWOXTreeListCtrl*>(base);
        ASSERT_NE(ctrl, nullptr);
        ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
        owner.control = ctrl;
        ctrl->SetItemHeight(20);
    }
    void TearDown() override {
        EXPECT_TRUE(DestroyWOXTreeListCtrl(base));
        owner.DestroyWindow();
    }
    // n top-level rows "r0".."r(n-1)", 20 pixels each.
    void Rows(int n, UINT state = 0) {
        rows.clear();
        for (int i = 0; i < n; ++i)
            rows.push_back(ctrl->InsertItemWithState(("r" + std::to_string(i)).c_str(), 0, state, TLI_ROOT, TLI_LAST));
    }
    void Send(UINT message, UINT keys, int x, int y) {
        ctrl->SendMessage(message, keys, MAKELPARAM(x, y));
    }
    std::string Selected() {
        std::string s;
        for (TreeElement* e = ctrl->GetFirstSelectedItem(); e; e = ctrl->GetNextSelectedItem(e))
            s += std::string(s.empty() ? "" : " ") + e->text;
        return s;
    }
    std::string Order() {
        std::string s;
        for (TreeElement* e = ctrl->GetChildItem(TLI_ROOT); e; e = ctrl->GetNextSiblingItem(e))
            s += std::string(s.empty() ? "" : " ") + e->text;
        return s;
    }
    Owner owner;
    CWOXTreeListBase* base = nullptr;
    CWOXTreeListCtrl* ctrl = nullptr;
    std::vector<TreeElement*> rows;
};

TEST_F(TreeListInputTest, ClickSelectionFollowsTheKeysAndThePass) {
    ctrl->SetStyle(TLS_MULTISELECT);
    Rows(5);
    struct Step {
        UINT message;
        UINT keys;
        int row;
        const char* after;
    };
    // Each scenario starts from r1 and r2 selected.
    struct Scenario {
        const char* name;
        std::vector<Step> steps;
    };
    const Scenario scenarios[] = {
        {"a plain press keeps the multiple selection until the release",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 1, "r1 r2"}, {WM_LBUTTONUP, 0, 1, "r1"}}},
        {"Ctrl deselects on the press",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 2, "r1"}, {WM_LBUTTONUP, MK_CONTROL, 2, "r1"}}},
        {"Ctrl adds an unselected element",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 4, "r1 r2 r4"}, {WM_LBUTTONUP, MK_CONTROL, 4, "r1 r2 r4"}}},
        {"Shift selects the range from the first selected",
         {{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 3, "r1 r2 r3"}, {WM_LBUTTONUP, MK_SHIFT, 3, "r1 r2 r3"}}},
        {"a plain click elsewhere selects only that",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 4, "r4"}, {WM_LBUTTONUP, 0, 4, "r4"}}},
        {"a release over an unselected element clears the selection",
         {{WM_LBUTTONDOWN, MK_LBUTTON, 1, "r1 r2"}, {WM_LBUTTONUP, 0, 4, ""}}},
        {"a right press on an unselected element selects it alone",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 3, "r3"}, {WM_RBUTTONUP, 0, 3, "r3"}}},
        {"a right press on a selected element keeps the selection",
         {{WM_RBUTTONDOWN, MK_RBUTTON, 2, "r1 r2"}}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ctrl->SelectItem(rows[1]);
        ctrl->SelectItemEx(rows[2], true);
        for (const Step& step : s.steps) {
            Send(step.message, step.keys, 50, step.row * 20 + 10);
            EXPECT_EQ(Selected(), step.after) << step.message;
        }
    }
    // The notifications of one plain click: press, selection (left), release, selection.
    owner.codes.clear();
    owner.selValues.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 10);
    Send(WM_LBUTTONUP, 0, 50, 10);
    std::vector<UINT> mouse;
    for (UINT c : owner.codes)
        if (c == TLCN_LBUTTONDOWN || c == TLCN_LBUTTONUP || c == TLCN_SELCHANGED)
            mouse.push_back(c);
    EXPECT_EQ(mouse, (std::vector<UINT>{TLCN_SELCHANGED, TLCN_LBUTTONDOWN, TLCN_LBUTTONUP, TLCN_SELCHANGED}));
    EXPECT_EQ(owner.selValues, (std::vector<int>{2, 2}));
    // Selections made behind the clicks' back are cleared by the next plain click as well.
    auto* child = ctrl->InsertItem("child", 0, rows[4], TLI_LAST);
    ctrl->Expand(rows[4], TLE_EXPAND);
    ctrl->ChangeItemState(rows[3], TLIS_SELECTED, 0);
    ctrl->ChangeItemState(child, TLIS_SELECTED, 0);
    ctrl->Expand(rows[4], TLE_COLLAPSE); // the child's selection moves up to r4
    EXPECT_EQ(Selected(), "r0 r3 r4");
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 30);
    EXPECT_EQ(Selected(), "r1");
    EXPECT_EQ(ctrl->GetSelectionList().count, 1);
    Send(WM_LBUTTONUP, 0, 50, 30);
    EXPECT_EQ(Selected(), "r1");
    EXPECT_FALSE(ctrl->GetItemState(child) & TLIS_SELECTED);
}

TEST_F(TreeListInputTest, ButtonsAndCheckBoxesAreConsumedByTheirClicks) {
    ctrl->SetStyle(TLS_BUTTONS | TLS_CHECKBOXES);
    Rows(2, TLIS_UNCHECKED);
    ctrl->InsertItem("child", 0, rows[0], TLI_LAST);
    // The button column: the element's left edge, 20 wide.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 5, 10);
    Send(WM_LBUTTONUP, 0, 5, 10);
    EXPECT_TRUE(ctrl->GetItemState(rows[0]) & TLIS_EXPANDED);
    EXPECT_EQ(Selected(), ""); // consumed: no selection
    // The check box column after it: with checkByMouse off only notification 31.
    ctrl->EnableCheckByMouse(FALSE);
    owner.codes.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 25, 50); // rows[1] is the third shown row
    EXPECT_EQ(owner.Count(TLCN_BEGINCHECK), 1);
    EXPECT_EQ(owner.Count(TLCN_CHECKCHANGED), 0);
    EXPECT_TRUE(ctrl->GetItemState(rows[1]) & TLIS_UNCHECKED);
    Send(WM_LBUTTONUP, 0, 25, 50);
    ctrl->EnableCheckByMouse(TRUE);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 25, 50);
    Send(WM_LBUTTONUP, 0, 25, 50);
    EXPECT_TRUE(ctrl->GetItemState(rows[1]) & TLIS_CHECKED);
    EXPECT_FALSE(ctrl->GetItemState(rows[1]) & TLIS_UNCHECKED);
    EXPECT_EQ(owner.Count(TLCN_CHECKCHANGED), 1);
}

TEST_F(TreeListInputTest, WheelLinesGrowWithQuickNotches) {
    struct Notch {
        int delta;
        DWORD time;
        int lines;
    };
    const Notch notches[] = {
        {-120, 100000, 1},  // after a long pause: one line down
        {-120, 100010, 3},  // 10 ms later: (10 + 40) / (10 + 6)
        {-120, 100010, 6},  // at once: 40 / 6
        {60, 100500, 0},    // half a notch: nothing yet
        {60, 100500, -1},   // the second half scrolls up; 490 ms after the last step: one line
        {120, 200000, -1},
    };
    for (const Notch& n : notches) {
        SCOPED_TRACE(n.time);
        EXPECT_EQ(ctrl->WheelLines(n.delta, n.time), n.lines);
    }
}

TEST_F(TreeListInputTest, DraggingDropsInFrontOfTheTargetAndOntoItselfMovesNothing) {
    ctrl->SetStyle(TLS_MULTISELECT);
    Rows(5, TLIS_MOVABLE);
    // r0 to the lower half of r3: in front of r3.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 10);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 50, 40);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 50, 75);
    EXPECT_EQ(ctrl->GetDropTarget(), rows[3]);
    EXPECT_TRUE(ctrl->IsDropMarkerShown());
    EXPECT_EQ(ctrl->GetDropMarkerRect().top, 3 * 20 + 1);
    owner.codes.clear();
    Send(WM_LBUTTONUP, 0, 50, 75);
    EXPECT_EQ(Order(), "r1 r2 r0 r3 r4");
    EXPECT_EQ(owner.Count(TLCN_BEGINMOVEITEM), 1);
    ASSERT_EQ(owner.moved.size(), 1u);
    EXPECT_EQ(owner.moved[0], rows[0]);
    EXPECT_EQ(owner.Count(TLCN_LBUTTONUP), 0); // a drop that moved ends the release
    // r2 (now the second row) onto itself.
    owner.codes.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 30);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 50, 35);
    EXPECT_EQ(ctrl->GetDropTarget(), rows[2]);
    Send(WM_LBUTTONUP, 0, 50, 35);
    EXPECT_EQ(Order(), "r1 r2 r0 r3 r4");
    EXPECT_EQ(owner.Count(TLCN_BEGINMOVEITEM), 1);
    EXPECT_EQ(owner.Count(TLCN_ITEMSMOVED), 0);
    // Out of the item area: dragged out and dropped outside.
    owner.codes.clear();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 10);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 350, 10);
    Send(WM_LBUTTONUP, 0, 350, 10);
    EXPECT_GE(owner.Count(TLCN_DRAGOUT), 1);
    EXPECT_EQ(owner.Count(TLCN_DROPOUTSIDE), 1);
    EXPECT_EQ(Order(), "r1 r2 r0 r3 r4");
}

TEST_F(TreeListInputTest, RubberBandSelectsWhatItCoversAndEnds) {
    ctrl->SetStyle(TLS_MULTISELECT | TLS_RUBBERBAND);
    Rows(4);
    ctrl->SetItemHeight(20);
    // Below the last row, then up over r1 and r2; rows are as wide as the area.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 150);
    EXPECT_TRUE(ctrl->IsRubberBandActive());
    owner.selValues.clear();
    Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 45);
    EXPECT_EQ(Selected(), "r2 r3");
    EXPECT_EQ(owner.selValues, (std::vector<int>{8}));
    Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 25);
    EXPECT_EQ(Selected(), "r1 r2 r3");
    Send(WM_LBUTTONUP, 0, 60, 65);
    EXPECT_FALSE(ctrl->IsRubberBandActive());
    EXPECT_EQ(Selected(), "r3");
}

TEST_F(TreeListInputTest, KeysMoveSelectToggleAndScroll) {
    ctrl->SetStyle(TLS_WANTKEYS | TLS_CHECKBOXES | TLS_MULTISELECT);
    Rows(4, TLIS_UNCHECKED);
    auto key = [&](UINT vk) { ctrl->SendMessage(WM_KEYDOWN, vk, 1); };
    key(VK_DOWN); // no current element: the first top-level
    EXPECT_EQ(Selected(), "r0");
    key(VK_DOWN);
    key(VK_DOWN);
    EXPECT_EQ(Selected(), "r2");
    key(VK_UP);
    EXPECT_EQ(Selected(), "r1");
    key(VK_LEFT); // view mode 0: the first top-level element
    EXPECT_EQ(Selected(), "r0");
    owner.codes.clear();
    key(VK_SPACE);
    EXPECT_TRUE(ctrl->GetItemState(rows[0]) & TLIS_CHECKED);
    EXPECT_EQ(owner.Count(TLCN_CHECKCHANGED), 1);
    ctrl->InsertItem("child", 0, rows[0], TLI_LAST);
    key(VK_RETURN);
    EXPECT_TRUE(ctrl->GetItemState(rows[0]) & TLIS_EXPANDED);
    // Key records only with key notifications on.
    owner.codes.clear();
    key(VK_F5);
    EXPECT_EQ(owner.Count(TLCN_KEY), 0);
    ctrl->SetStyle(ctrl->GetStyle() | TLS_KEYNOTIFY);
    key(VK_F5);
    ctrl->SendMessage(WM_KEYUP, VK_F5, 1);
    EXPECT_EQ(owner.Count(TLCN_KEY), 2);
}

TEST_F(TreeListInputTest, DeleteKeyDeletesASnapshotOfTheSelection) {
    ctrl->SetStyle(TLS_WANTKEYS | TLS_MULTISELECT);
    Rows(4);
    auto* child = ctrl->InsertItem("child", 0, rows[1], TLI_LAST);
    ctrl->Expand(rows[1], TLE_EXPAND);
    auto selectAll = [&](std::vector<TreeElement*> which) {
        ctrl->SelectItem(which[0]);
        for (size_t i = 1; i < which.size(); ++i)
            ctrl->SelectItemEx(which[i], true);
    };
    // The owner's veto keeps everything; extended 0x20 sends nothing.
    owner.veto = true;
    selectAll({rows[0]});
    ctrl->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(ctrl->GetCount(), 5);
    EXPECT_EQ(owner.Count(TLCN_DELETEKEY), 1);
    owner.veto = false;
    ctrl->SetExStyle(TLXS_NODELETEKEY);
    ctrl->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(owner.Count(TLCN_DELETEKEY), 1);
    ctrl->SetExStyle(0);
    // A parent and its child both selected, and a listener that deletes r3 while the first
    // element goes: each element is deleted once, none is touched after it went.
    selectAll({rows[1], child, rows[2], rows[3]});
    owner.alsoDelete = rows[3];
    ctrl->SendMessage(WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(Order(), "r0");
    EXPECT_EQ(ctrl->GetCount(), 1);
}

TEST_F(TreeListInputTest, EditLabelOpensOverTheElementAndAFailedDialogGoes) {
    Rows(2);
    EXPECT_EQ(ctrl->EditLabel(nullptr, nullptr, nullptr), nullptr);
    CWOX_LabelDlg* dlg = ctrl->EditLabel(rows[1], nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    RECT r{};
    ::GetWindowRect(dlg->m_hWnd, &r);
    ::MapWindowPoints(nullptr, ctrl->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 20);
    EXPECT_LE(r.right - r.left, 150);
    dlg->Close(true);
    // The dialog's window is refused: no dialog is answered and none is left behind.
    static int refused = 0;
    HHOOK hook = ::SetWindowsHookExA(
        WH_CBT,
        [](int code, WPARAM, LPARAM) -> LRESULT {
            if (code == HCBT_CREATEWND) {
                ++refused;
                return 1;
            }
            return 0;
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(ctrl->EditLabel(rows[0], "x", nullptr), nullptr);
    ::UnhookWindowsHookEx(hook);
    EXPECT_GE(refused, 1);
}

TEST_F(TreeListInputTest, HeaderRefusesDragsOfTheFirstTwoColumnsAndTracksOfTheFirst) {
    ctrl->SetStyle(TLS_HEADER);
    ctrl->InsertColumn(1, 1);
    ctrl->InsertColumn(2, 2);
    CHeadCtrlEx* header = ctrl->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    auto send = [&](UINT code, int item) {
        NMHEADER nm{};
        nm.hdr.hwndFrom = header->m_hWnd;
        nm.hdr.idFrom = 1005;
        nm.hdr.code = code;
        nm.iItem = item;
        return ctrl->SendMessage(WM_NOTIFY, 1005, reinterpret_cast<LPARAM>(&nm));
    };
    const struct {
        UINT code;
        int item;
        LRESULT result;
    } cases[] = {{HDN_BEGINDRAG, 0, 1}, {HDN_BEGINDRAG, 1, 1}, {HDN_BEGINDRAG, 2, 0},
                 {HDN_BEGINTRACK, 0, 1}, {HDN_BEGINTRACK, 1, 0}, {HDN_ITEMCLICK, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(send(c.code, c.item), c.result);
    }
    EXPECT_EQ(owner.Count(TLCN_COLUMNCLICK), 1);
}

TEST_F(TreeListInputTest, HoverNoticeComesOnTheTickThatReachesTheDelay) {
    Rows(2);
    ctrl->SetHoverNotification(TRUE, 250); // 250 / 100 + 1 = 3 ticks
    POINT screen{50, 30};
    ::ClientToScreen(ctrl->m_hWnd, &screen);
    if (!::SetCursorPos(screen.x, screen.y) || ::WindowFromPoint(screen) != ctrl->m_hWnd)
        GTEST_SKIP() << "the cursor cannot be placed over the control here";
    Send(WM_MOUSEMOVE, 0, 50, 30);
    ctrl->SendMessage(WM_TIMER, 1, 0);
    ctrl->SendMessage(WM_TIMER, 1, 0);
    EXPECT_TRUE(owner.hovered.empty());
    ctrl->SendMessage(WM_TIMER, 1, 0);
    ASSERT_EQ(owner.hovered.size(), 1u);
    EXPECT_EQ(owner.hovered[0], rows[1]);
    // Leaving the element after a notice tells 0.
    Send(WM_MOUSEMOVE, 0, 50, 10);
    ASSERT_EQ(owner.hovered.size(), 2u);
    EXPECT_EQ(owner.hovered[1], nullptr);
}

} // namespace
