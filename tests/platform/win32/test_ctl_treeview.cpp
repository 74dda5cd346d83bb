/*
 * Tests the tree view control and, at the end, the progress bar, by sending messages and reading
 * back state, notifications and pixels. The tree fixture replaces the parent's window procedure,
 * which copies selection, expansion and deletion notifications into g_notes and answers the ones
 * that ask permission with g_refuse. Its small helpers wrap insertion, navigation and text lookup,
 * so that a test can describe a whole branch as one comma-separated string. Both globals are reset
 * in SetUp, and tests clear g_notes again just before the action they want to observe.
 */
#include "test_ctl_support.h"

#include <string>

namespace {

// A copy of the fields the tests compare, taken because the notification structure belongs to the
// sender and is only good during the call. For a deletion the item is described by the old side,
// so oldParam holds the data of the deleted item.
struct TreeNote {
    UINT code;
    UINT action;
    HTREEITEM oldItem;
    HTREEITEM newItem;
    LPARAM oldParam;
};
std::vector<TreeNote> g_notes;
// Zero allows the change and non-zero refuses it; the value stays in force until a test or SetUp
// changes it.
LRESULT g_refuse = 0; // the answer to TVN_SELCHANGING and TVN_ITEMEXPANDING

class TreeViewTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_notes.clear();
        g_refuse = 0;
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* hdr = reinterpret_cast<NMHDR*>(l);
                                  // The code is checked before the cast because other
                                  // notifications carry other structures behind the same NMHDR.
                                  if (hdr->code == TVN_SELCHANGING || hdr->code == TVN_SELCHANGED ||
                                      hdr->code == TVN_DELETEITEM || hdr->code == TVN_ITEMEXPANDING ||
                                      hdr->code == TVN_ITEMEXPANDED) {
                                      auto* nm = reinterpret_cast<NMTREEVIEWA*>(l);
                                      g_notes.push_back({hdr->code, nm->action, nm->itemOld.hItem,
                                                         nm->itemNew.hItem, nm->itemOld.lParam});
                                      // Only the two "about to happen" notifications have a
                                      // meaningful answer; the rest fall through to 0.
                                      if (hdr->code == TVN_SELCHANGING || hdr->code == TVN_ITEMEXPANDING)
                                          return g_refuse;
                                  }
                                  return 0;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        // The tree is created after the procedure is replaced, so the parent is already listening.
        // The button and root line styles give top-level items a button, which the mouse test
        // clicks.
        tree = Child(WC_TREEVIEWA, "", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 385, 240, 200);
    }
    // Returns the new handle, or null when the control refuses the insertion. The after argument
    // takes either a special value such as TVI_SORT or the handle of an existing sibling. The
    // const_cast is acceptable because insertion only reads the text.
    HTREEITEM Add(const char* text, HTREEITEM parentItem = TVI_ROOT, HTREEITEM after = TVI_LAST,
                  LPARAM param = 0) {
        TVINSERTSTRUCTA is{};
        is.hParent = parentItem;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<LPSTR>(text);
        is.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
    }
    // The item is ignored for codes such as TVGN_ROOT and TVGN_CARET, which is why callers pass
    // nullptr with them.
    HTREEITEM Next(UINT code, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    std::string Text(HTREEITEM item) {
        char buf[64] = {};
        TVITEMA tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buf;
        tv.cchTextMax = sizeof(buf);
        if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)))
            return "<none>";
        return buf;
    }
    // The texts of the children of an item, in order.
    std::string Children(HTREEITEM item) {
        std::string s;
        // Passing TVI_ROOT starts at the first top-level item. The walk ends when the last sibling
        // answers null, and an item without children gives an empty string.
        for (HTREEITEM c = Next(TVGN_CHILD, item); c; c = Next(TVGN_NEXT, c))
            s += (s.empty() ? "" : ",") + Text(c);
        return s;
    }
    HWND tree = nullptr;
};

TEST_F(TreeViewTest, InsertionPlacesAndSortsSiblings) {
    HTREEITEM b = Add("b");
    Add("a", TVI_ROOT, TVI_FIRST);
    Add("d");
    Add("C", TVI_ROOT, TVI_SORT); // sorted insertion ignores case: between b and d
    // TVGN_ROOT yields the first top-level item, here "a", so the new item lands directly behind
    // it.
    Add("after-a", TVI_ROOT, Next(TVGN_ROOT, nullptr));
    EXPECT_EQ(Children(TVI_ROOT), "a,after-a,b,C,d");
    HTREEITEM z = Add("ZZZZZZZ Undo", b);
    Add("pvf(0x1)", b);
    Add("Cache(0x2)", b);
    // The children were added in reverse order. A plain byte comparison would put "ZZZZZZZ Undo"
    // before "pvf(0x1)", so the expected result also shows that sorting ignores case.
    EXPECT_EQ(SendMessageA(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(b)), TRUE);
    EXPECT_EQ(Children(b), "Cache(0x2),pvf(0x1),ZZZZZZZ Undo");
    EXPECT_EQ(Next(TVGN_PARENT, z), b);
    EXPECT_EQ(Next(TVGN_PARENT, b), nullptr);
    // Five top-level items and three children of b.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 8);
    // An item under a parent that is not in the tree is refused.
    EXPECT_EQ(Add("x", reinterpret_cast<HTREEITEM>(0x1234)), nullptr);
}

TEST_F(TreeViewTest, DeletingTellsEveryItemWithItsDataAndRefusesStaleHandles) {
    HTREEITEM root = Add("root", TVI_ROOT, TVI_LAST, 1);
    HTREEITEM child = Add("child", root, TVI_LAST, 2);
    Add("leaf", child, TVI_LAST, 3);
    Add("other", TVI_ROOT, TVI_LAST, 4);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
    // Selecting the child has already produced notifications; clearing them leaves only what the
    // deletion causes.
    g_notes.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(root)));
    std::vector<LPARAM> deleted;
    // The selected item is inside the deleted branch, so selection notifications may be mixed in
    // and are filtered out.
    for (const TreeNote& n : g_notes)
        if (n.code == TVN_DELETEITEM)
            deleted.push_back(n.oldParam);
    // Descendants are told before their parents: leaf 3, child 2, root 1. Item 4 is outside the
    // branch and survives.
    EXPECT_EQ(deleted, (std::vector<LPARAM>{3, 2, 1}));
    EXPECT_EQ(Next(TVGN_CARET, nullptr), nullptr);
    // The child went with its root, so its old handle must now be turned down both for reading and
    // for a second deletion.
    EXPECT_EQ(Text(child), "<none>");
    EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child)));
    g_notes.clear();
    // TVI_ROOT stands for the whole tree; only "other" is left, hence a single notification.
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].oldParam, 4);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    // Destroying the control tells the items it still holds.
    Add("last", TVI_ROOT, TVI_LAST, 5);
    g_notes.clear();
    // The parent is still alive here, so it can hear the deletion of item 5.
    DestroyWindow(tree);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].oldParam, 5);
}

TEST_F(TreeViewTest, SelectionIsToldAndCanBeRefused) {
    HTREEITEM a = Add("a");
    HTREEITEM inner = Add("inner", a);
    EXPECT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(inner)));
    // Selecting shows the item: its parent is expanded.
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED),
              TVIS_EXPANDED);
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(inner), TVIS_SELECTED),
              TVIS_SELECTED);
    // Exactly two notifications: the expansion of the parent that comes with the selection is not
    // announced.
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].code, TVN_SELCHANGING);
    EXPECT_EQ(g_notes[1].code, TVN_SELCHANGED);
    EXPECT_EQ(g_notes[1].newItem, inner);
    EXPECT_EQ(g_notes[1].oldItem, nullptr);
    // Selecting the same item again tells nothing.
    g_notes.clear();
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(inner));
    EXPECT_TRUE(g_notes.empty());
    // From here TVN_SELCHANGING is answered with a refusal, so the call fails and the selection
    // stays on inner.
    g_refuse = 1;
    EXPECT_FALSE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Next(TVGN_CARET, nullptr), inner);
}

TEST_F(TreeViewTest, MouseAndKeysSelectAndExpand) {
    HTREEITEM a = Add("alpha");
    Add("one", a);
    HTREEITEM b = Add("beta");
    int h = static_cast<int>(SendMessageA(tree, TVM_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(h, 0);
    // A click on the second row's label selects it by mouse.
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = b;
    // TVM_GETITEMRECT reads the item handle from the start of the RECT and then overwrites it with
    // the rectangle, so the handle has to be stored again before every call. TRUE asks for the
    // label alone instead of the full row.
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    // "alpha" is still collapsed, so "one" takes up no row and "beta" starts exactly one row
    // height down.
    EXPECT_EQ(r.top, h);
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 2));
    EXPECT_EQ(Next(TVGN_CARET, nullptr), b);
    EXPECT_EQ(g_notes.back().action, TVC_BYMOUSE);
    // A click on the button of the first row expands it, with both notifications.
    TVHITTESTINFO ht{};
    *reinterpret_cast<HTREEITEM*>(&r) = a;
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    // The button sits to the left of the label, so the point is 8 pixels before the label's edge
    // and halfway down the row. The hit test confirms the spot before it is clicked.
    ht.pt = POINT{r.left - 8, r.top + h / 2};
    SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    EXPECT_EQ(ht.flags, TVHT_ONITEMBUTTON);
    EXPECT_EQ(ht.hItem, a);
    g_notes.clear();
    SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ht.pt.x, ht.pt.y));
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].code, TVN_ITEMEXPANDING);
    EXPECT_EQ(g_notes[1].code, TVN_ITEMEXPANDED);
    EXPECT_EQ(g_notes[1].action, TVE_EXPAND);
    // Up from "beta" (now the third row) reaches "one", Left goes to its parent, Left again
    // collapses it.
    SendMessageA(tree, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(Text(Next(TVGN_CARET, nullptr)), "one");
    SendMessageA(tree, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(Next(TVGN_CARET, nullptr), a);
    SendMessageA(tree, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED), 0);
    // "alpha" is collapsed again, so End lands on "beta", the last visible row.
    SendMessageA(tree, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(Next(TVGN_CARET, nullptr), b);
    EXPECT_EQ(g_notes.back().action, TVC_BYKEYBOARD);
    // The person's expansion can be refused; the program's own (TVM_EXPAND) is not asked.
    g_refuse = 1;
    SendMessageA(tree, WM_KEYDOWN, VK_HOME, 0); // refused selection change: stays on b
    EXPECT_EQ(Next(TVGN_CARET, nullptr), b);
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED),
              TVIS_EXPANDED);
}

TEST_F(TreeViewTest, ItemTextIsCutToTheBufferAndDataIsKept) {
    HTREEITEM a = Add("Video Allocator - Default (1234)", TVI_ROOT, TVI_LAST, 77);
    // Filled with a visible character so that a missing terminator would show up. Six bytes leave
    // room for "Video" and its terminator.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    TVITEMA tv{};
    tv.mask = TVIF_TEXT | TVIF_PARAM;
    tv.hItem = a;
    tv.pszText = small;
    tv.cchTextMax = sizeof(small);
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_STREQ(small, "Video");
    EXPECT_EQ(tv.lParam, 77);
    TVITEMA set{};
    // The mask limits the change to the text; fields not named in it are ignored.
    set.mask = TVIF_TEXT;
    set.hItem = a;
    set.pszText = const_cast<LPSTR>("renamed");
    ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&set)));
    EXPECT_EQ(Text(a), "renamed");
}

TEST_F(TreeViewTest, PaintsTheSelectedLabelHighlighted) {
    HTREEITEM a = Add("alpha");
    // Focus comes first because a tree view without it does not draw the selection in the
    // highlight colour.
    SetFocus(tree);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    // Forces the pending paint now; otherwise the pixels read below could predate the selection.
    UpdateWindow(tree);
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = a;
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(tree);
    EXPECT_EQ(GetPixel(dc, r.right - 2, r.bottom - 3), GetSysColor(COLOR_HIGHLIGHT));
    // A point 20 pixels past the label keeps the window colour, so the highlight covers the label
    // and not the whole row.
    EXPECT_EQ(GetPixel(dc, r.right + 20, r.top + 3), GetSysColor(COLOR_WINDOW));
    ReleaseDC(tree, dc);
}

class ProgressTest : public ctltest::ParentWindow {};

TEST_F(ProgressTest, PositionStaysInsideTheRangeAndStepsWrap) {
    HWND bar = Child(PROGRESS_CLASSA, "", PBS_SMOOTH, 9, 200, 20);
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);
    // The answer is the previous range packed into two words, 0 and 100. The new maximum does not
    // fit in 16 bits, which is why the 32-bit message is used.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE32, 0, 1764000), MAKELONG(0, 100));
    PBRANGE range{};
    SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 1764000);
    // previous is what the message itself returns and after is what PBM_GETPOS reports next. The
    // cases share one bar and build on each other, so their order matters: 882000 + 1764 gives
    // 883764, then -5 is clamped to 0 and 2000000 to 1764000.
    struct Case {
        UINT msg;
        WPARAM w;
        int previous;
        int after;
    };
    const Case cases[] = {
        {PBM_SETPOS, 882000, 0, 882000},
        {PBM_DELTAPOS, 1764, 882000, 883764},
        {PBM_SETPOS, static_cast<WPARAM>(-5), 883764, 0},
        {PBM_SETPOS, 2000000, 0, 1764000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(bar, c.msg, c.w, 0), c.previous);
        EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), c.after);
    }
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendMessageA(bar, PBM_SETPOS, 95, 0);
    SendMessageA(bar, PBM_SETSTEP, 10, 0);
    // The step returns the old position, 95. The sum of 105 passes the maximum of 100 and wraps
    // round to 5 instead of stopping at the end.
    EXPECT_EQ(SendMessageA(bar, PBM_STEPIT, 0, 0), 95);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 5);
}

TEST_F(ProgressTest, PaintsTheFilledShare) {
    // A width of 202 leaves 200 pixels inside a one-pixel border. At 25 % the fill covers x from 1
    // to 50, so 50 is the last filled column and 51 the first empty one.
    HWND bar = Child(PROGRESS_CLASSA, "", PBS_SMOOTH, 9, 202, 20);
    SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(0, 0, 255));
    SendMessageA(bar, PBM_SETPOS, 25, 0);
    UpdateWindow(bar);
    HDC dc = GetDC(bar);
    EXPECT_EQ(GetPixel(dc, 1 + 49, 10), RGB(0, 0, 255)); // 25 % of the 200 inner pixels
    EXPECT_EQ(GetPixel(dc, 1 + 50, 10), GetSysColor(COLOR_BTNFACE));
    ReleaseDC(bar, dc);
}

} // namespace
