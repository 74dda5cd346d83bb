/*
 * Checks a header control's items, hit testing, divider tracking, column reordering and hot-track
 * repainting. The fixture records the parent's WM_NOTIFY traffic in a global list and can make the
 * parent refuse a drag through a global flag; both are reset before each test. Each test starts
 * from two columns of width 100, and the pixel positions used in the tests follow from that
 * layout. Mouse tests inject screen coordinates and pump the queue, while the repaint test sends
 * mouse messages straight to the control.
 */
#include "test_ctl_support.h"

namespace {

// Notification code and item index, in order of arrival. Global because the captureless window
// procedure has no access to the fixture.
std::vector<std::pair<UINT, int>> g_notes;
bool g_refuseTrack = false;

class HeaderTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_notes.clear();
        g_refuseTrack = false;
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMHEADERA*>(l);
                                  g_notes.push_back({nm->hdr.code, nm->iItem});
                                  // A nonzero answer to a begin notification refuses the drag. The
                                  // other notifications are answered with 0 whatever the flag
                                  // says.
                                  return (nm->hdr.code == HDN_BEGINTRACKA || nm->hdr.code == HDN_BEGINDRAG) &&
                                         g_refuseTrack;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        hdr = Child(WC_HEADERA, "", HDS_BUTTONS, 12, 300, 20);
        for (int i = 0; i < 2; ++i) {
            // The buffer lasts for one pass of the loop, so the control has to hold its own copy
            // of the title for "B" to be read back later.
            char text[8] = {static_cast<char>('A' + i), 0};
            HDITEMA it{};
            it.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
            it.pszText = text;
            // Item 0 covers x from 0 to 100 and item 1 from 100 to 200, leaving 200 to 300 empty.
            it.cxy = 100;
            it.lParam = 10 + i;
            SendMessageA(hdr, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        }
    }
    // Looks for the pair anywhere in the list, so it proves that a notification came but not when
    // or how often.
    bool Has(UINT code, int item) const {
        for (auto& n : g_notes)
            if (n.first == code && n.second == item)
                return true;
        return false;
    }
    // Takes client x positions, at half the header's height. The press is pumped before the move
    // is injected, so the control has begun its press before the mouse travels.
    void Drag(int x0, int x1) {
        POINT a{x0, 10}, b{x1, 10};
        ClientToScreen(hdr, &a);
        ClientToScreen(hdr, &b);
        win32::InjectMouseMove(a.x, a.y);
        win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
        win32::PumpPendingMessages();
        win32::InjectMouseMove(b.x, b.y);
        win32::InjectMouseButton(win32::MouseButton::Left, false, b.x, b.y);
        win32::PumpPendingMessages();
    }
    HWND hdr = nullptr;
};

TEST_F(HeaderTest, ItemsAndHitTesting) {
    EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 2);
    char buf[8] = {};
    HDITEMA it{};
    it.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(buf, "B");
    EXPECT_EQ(it.lParam, 11);
    RECT r;
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 200);
    HDHITTESTINFO ht{{150, 5}, 0, -1};
    EXPECT_EQ(SendMessageA(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
    EXPECT_EQ(ht.flags, HHT_ONHEADER);
    // One pixel right of the boundary still counts as the divider, and the divider belongs to the
    // item on its left, so item 0 is reported.
    ht.pt.x = 101;
    SendMessageA(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    EXPECT_EQ(ht.flags, HHT_ONDIVIDER);
    EXPECT_EQ(ht.iItem, 0);
    EXPECT_FALSE(SendMessageA(hdr, HDM_GETITEMA, 5, reinterpret_cast<LPARAM>(&it)));
    EXPECT_FALSE(SendMessageA(hdr, HDM_DELETEITEM, 5, 0));
    EXPECT_TRUE(SendMessageA(hdr, HDM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(HeaderTest, ClickingATitleAndDraggingADivider) {
    win32::InjectClick(hdr, 150, 10);
    win32::PumpPendingMessages();
    EXPECT_TRUE(Has(HDN_ITEMCLICKA, 1));
    // Pulling the divider from 100 to 140 widens item 0 by 40.
    Drag(100, 140);
    EXPECT_TRUE(Has(HDN_BEGINTRACKA, 0));
    EXPECT_TRUE(Has(HDN_ITEMCHANGEDA, 0));
    EXPECT_TRUE(Has(HDN_ENDTRACKA, 0));
    RECT r;
    SendMessageA(hdr, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 140);
    // The parent may refuse the drag.
    g_refuseTrack = true;
    // The first drag left an HDN_ENDTRACKA for item 0 in the list, which would defeat the check
    // below.
    g_notes.clear();
    Drag(140, 60);
    SendMessageA(hdr, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 140);
    EXPECT_FALSE(Has(HDN_ENDTRACKA, 0));
}

// Item order: display positions apart from indices, set as a permutation, and changed by
// dragging a column with HDS_DRAGDROP (the parent may refuse the drag).
TEST_F(HeaderTest, ItemOrderAndColumnDragging) {
    HDITEMA it{};
    it.mask = HDI_WIDTH | HDI_ORDER;
    it.cxy = 50;
    // Order 0 puts the new item first on display although its index is 2, so the order array reads
    // 2, 0, 1.
    it.iOrder = 0;
    ASSERT_EQ(SendMessageA(hdr, HDM_INSERTITEMA, 2, reinterpret_cast<LPARAM>(&it)), 2);
    int order[3] = {};
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(SendMessageA(hdr, HDM_ORDERTOINDEX, 0, 0), 2);
    RECT r;
    SendMessageA(hdr, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    // Item 0 now starts after the 50 pixel wide item 2.
    EXPECT_EQ(r.left, 50);
    // Index 0 appears twice and 2 is absent, so this is no permutation and is refused.
    const int bad[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessageA(hdr, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
    // The count must match the number of items; 2 is refused for 3 items.
    EXPECT_FALSE(SendMessageA(hdr, HDM_GETORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    const int identity[3] = {0, 1, 2};
    ASSERT_TRUE(SendMessageA(hdr, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(identity)));
    it.mask = HDI_ORDER;
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETITEMA, 2, reinterpret_cast<LPARAM>(&it)));
    EXPECT_EQ(it.iOrder, 2);
    // Dragging needs HDS_DRAGDROP; column 0 (0..100) dropped at 240 goes last.
    Drag(50, 240);
    SendMessageA(hdr, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{0, 1, 2}));
    // The style is added after creation, and the drags that follow show that the control heeds the
    // change.
    SetWindowLongA(hdr, GWL_STYLE, GetWindowLongA(hdr, GWL_STYLE) | HDS_DRAGDROP);
    g_refuseTrack = true;
    win32::ResetInputState(); // two presses at one place would make a double click
    Drag(50, 240);
    SendMessageA(hdr, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{0, 1, 2}));
    // The parent was asked about the drag and said no, so the order stayed the same.
    EXPECT_TRUE(Has(HDN_BEGINDRAG, 0));
    g_refuseTrack = false;
    win32::ResetInputState();
    Drag(50, 240);
    SendMessageA(hdr, HDM_GETORDERARRAY, 3, reinterpret_cast<LPARAM>(order));
    // With widths 100, 100 and 50 the drop at 240 falls in the last column, beyond its middle at
    // 225, so item 0 lands behind item 2.
    EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(Has(HDN_ENDDRAG, 0));
    // A zero-width item's divider is "open": item 1, now first, squeezed to nothing.
    it.mask = HDI_WIDTH;
    it.cxy = 0;
    SendMessageA(hdr, HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&it));
    HDHITTESTINFO ht{{1, 5}, 0, -1};
    SendMessageA(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    EXPECT_EQ(ht.flags, HHT_ONDIVOPEN);
    EXPECT_EQ(ht.iItem, 1);
}

} // namespace

namespace {

// With HDS_HOTTRACK the item under the mouse, and only it, is repainted as the mouse comes, moves
// to the next item and leaves; without the style a move repaints nothing.
TEST_F(HeaderTest, HotTrackingRepaintsTheItemsTheMouseEntersAndLeaves) {
    // Flushes pending painting first, so that the update rectangle read afterwards comes from this
    // one move. Sending the message directly keeps the real pointer position out of it.
    auto updateAfterMove = [&](int x) {
        UpdateWindow(hdr);
        SendMessageA(hdr, WM_MOUSEMOVE, 0, MAKELPARAM(x, 10));
        RECT r{};
        GetUpdateRect(hdr, &r, FALSE);
        return r;
    };
    // IsRectEmpty wants a pointer, and std::data on the braced list gives one to the returned
    // rectangle for the length of this expression.
    EXPECT_TRUE(IsRectEmpty(std::data({updateAfterMove(50)})));
    SetWindowLongA(hdr, GWL_STYLE, GetWindowLongA(hdr, GWL_STYLE) | HDS_HOTTRACK);
    struct Step {
        int x;
        RECT update;
    };
    const Step steps[] = {
        {50, {0, 0, 100, 20}},   // entering item 0
        {60, {0, 0, 0, 0}},      // still item 0: nothing
        {150, {0, 0, 200, 20}},  // item 1: both items
        {250, {100, 0, 200, 20}}, // past the items: item 1 goes cold
    };
    // The steps depend on their order, as each expected rectangle assumes the hot item left by the
    // step before.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        RECT r = updateAfterMove(s.x);
        // Where nothing should be repainted, emptiness is compared rather than exact coordinates.
        if (IsRectEmpty(&s.update))
            EXPECT_TRUE(IsRectEmpty(&r));
        else
            EXPECT_TRUE(EqualRect(&r, &s.update)) << r.left << "," << r.right;
    }
    // Makes item 1 hot again, since the last step left no item hot, and flushes that repaint so
    // the leave message's own update can be seen.
    updateAfterMove(150);
    UpdateWindow(hdr);
    SendMessageA(hdr, WM_MOUSELEAVE, 0, 0);
    RECT r{};
    GetUpdateRect(hdr, &r, FALSE);
    const RECT second{100, 0, 200, 20};
    EXPECT_TRUE(EqualRect(&r, &second));
}

} // namespace
