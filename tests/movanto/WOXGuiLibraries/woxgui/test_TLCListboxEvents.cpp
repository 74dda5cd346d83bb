// The list box's listener accumulator: each event reaches only listeners whose mask holds its
// bit, an event fired again from inside its own handling is not handed out twice, the flag
// events stop at the first TRUE; and the tree-list control's context, click and cursor
// notifications carry their records on the owner's message, the cursor query taking its answer.
#include "WOXTLCBaseListbox.h"
#include "WOXTreeListCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Records the number of every event it hears; flag events answer `answer`.
class Recorder : public CWOX_WOXTLCBaseListboxListener {
public:
    std::vector<int> heard;
    BOOL answer = FALSE;
    std::function<void(int)> inside; // run inside each handling

    void Note(int e) {
        heard.push_back(e);
        if (inside)
            inside(e);
    }
    BOOL Flag(int e) {
        Note(e);
        return answer;
    }
    void OnListboxCreated(const CWOX_Sender&, LPARAM) override { Note(1); }
    BOOL OnMeasureItem(const CWOX_Sender&, tagsTLCNMeasureData*) override { return Flag(2); }
    BOOL OnDrawItem(const CWOX_Sender&, HDC, const RECT&, UINT, CWOX_WOXTLCViewItem*) override { return Flag(3); }
    BOOL OnDrawColumn(const CWOX_Sender&, HDC, const RECT&, int, BOOL, CWOX_WOXTLCViewItem*) override {
        return Flag(4);
    }
    void OnSelectionChanged(const CWOX_Sender&, int) override { Note(5); }
    void OnSelectItem(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) override { Note(6); }
    void OnItemSelectionChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) override { Note(7); }
    void OnLButtonDown(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) override { Note(8); }
    void OnLButtonUp(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) override { Note(9); }
    void OnDoubleClick(const CWOX_Sender&, CWOX_WOXTLCViewItem*, POINT) override { Note(10); }
    BOOL OnContextMenu(const CWOX_Sender&, POINT) override { return Flag(11); }
    void OnRButtonDown(const CWOX_Sender&, POINT, CWOX_WOXTLCViewItem*) override { Note(12); }
    void OnMouseMoved(const CWOX_Sender&, LPARAM) override { Note(13); }
    void OnKey(const CWOX_Sender&, const tagsTLCNKeyData*) override { Note(14); }
    void OnItemHover(const CWOX_Sender&, CWOX_WOXTLCViewItem*) override { Note(15); }
    void OnItemRenamed(const CWOX_Sender&, CWOX_WOXTLCViewItem*, const char*) override { Note(16); }
    void OnCheckChanged(const CWOX_Sender&, CWOX_WOXTLCViewItem*, BOOL, BOOL) override { Note(17); }
    BOOL OnMouseMove(const CWOX_Sender&, POINT) override { return Flag(18); }
    LRESULT OnDropItems(const CWOX_Sender&, CWOX_WOXTLCDropContainer*) override { return Flag(19); }
    void OnDeleteRequest(const CWOX_Sender&, tagsTLCNItemsData*) override { Note(20); }
    void OnItemsRemoved(const CWOX_Sender&, tagsTLCNItemsData*) override { Note(21); }
};

// Fires event n (1..21) through its forwarder; the flag events' answers.
BOOL FireNumbered(CWOX_WOXTLCBaseListboxListenerAccu& a, int n) {
    const CWOX_Sender s(&a, 7);
    const RECT r{};
    const POINT p{};
    switch (n) {
    case 1: a.ForwardListboxCreated(s, 0); return FALSE;
    case 2: return a.ForwardMeasureItem(s, nullptr);
    case 3: return a.ForwardDrawItem(s, nullptr, r, 0, nullptr);
    case 4: return a.ForwardDrawColumn(s, nullptr, r, 0, FALSE, nullptr);
    case 5: a.ForwardSelectionChanged(s, 1); return FALSE;
    case 6: a.ForwardSelectItem(s, nullptr, TRUE, FALSE); return FALSE;
    case 7: a.ForwardItemSelectionChanged(s, nullptr, TRUE, FALSE); return FALSE;
    case 8: a.ForwardLButtonDown(s, p, nullptr); return FALSE;
    case 9: a.ForwardLButtonUp(s, p, nullptr); return FALSE;
    case 10: a.ForwardDoubleClick(s, nullptr, p); return FALSE;
    case 11: return a.ForwardContextMenu(s, p);
    case 12: a.ForwardRButtonDown(s, p, nullptr); return FALSE;
    case 13: a.ForwardMouseMoved(s, 0); return FALSE;
    case 14: a.ForwardKey(s, nullptr); return FALSE;
    case 15: a.ForwardItemHover(s, nullptr); return FALSE;
    case 16: a.ForwardItemRenamed(s, nullptr, "x"); return FALSE;
    case 17: a.ForwardCheckChanged(s, nullptr, TRUE, FALSE); return FALSE;
    case 18: return a.ForwardMouseMove(s, p);
    case 19: return a.ForwardDropItems(s, nullptr) != 0;
    case 20: a.ForwardDeleteRequest(s, nullptr); return FALSE;
    case 21: a.ForwardItemsRemoved(s, nullptr); return FALSE;
    default: return FALSE;
    }
}

} // namespace

TEST(TLCListboxEvents, AMaskLetsThroughExactlyTheEventOfItsBit) {
    // event, its bit
    const std::pair<int, DWORD> table[] = {
        {1, 0x1},      {2, 0x2},       {3, 0x4},       {4, 0x4000},   {5, 0x8},     {6, 0x10},     {7, 0x20000},
        {8, 0x20},     {9, 0x40},      {10, 0x80},     {11, 0x100},   {12, 0x10000}, {13, 0x200},  {14, 0x400},
        {15, 0x800},   {16, 0x1000},   {17, 0x2000},   {18, 0x8000},  {19, 0x40000}, {20, 0x80000}, {21, 0x100000}};
    for (const auto& [event, bit] : table) {
        CWOX_WOXTLCBaseListboxListenerAccu accu;
        Recorder masked, all;
        accu.AddListenerWithMask(&masked, bit);
        accu.AddListenerWithMask(&all, 0);
        for (int n = 1; n <= 21; ++n)
            FireNumbered(accu, n);
        EXPECT_EQ(masked.heard, std::vector<int>{event}) << "mask " << std::hex << bit;
        EXPECT_EQ(all.heard.size(), 21u);
    }
}

TEST(TLCListboxEvents, FlagEventsStopAtTheFirstTrueOthersReachEveryone) {
    CWOX_WOXTLCBaseListboxListenerAccu accu;
    Recorder first, second;
    first.answer = TRUE;
    accu.AddListener(&first);
    accu.AddListener(&second);
    const int flagEvents[] = {2, 3, 4, 11, 18, 19};
    for (int n = 1; n <= 21; ++n) {
        first.heard.clear();
        second.heard.clear();
        const bool flag = std::find(std::begin(flagEvents), std::end(flagEvents), n) != std::end(flagEvents);
        EXPECT_EQ(FireNumbered(accu, n), flag ? TRUE : FALSE) << n;
        EXPECT_EQ(first.heard, std::vector<int>{n});
        EXPECT_EQ(second.heard.size(), flag ? 0u : 1u) << n;
    }
    // Answered FALSE by everyone, a flag event reaches all and answers FALSE.
    first.answer = FALSE;
    second.heard.clear();
    EXPECT_FALSE(FireNumbered(accu, 3));
    EXPECT_EQ(second.heard, std::vector<int>{3});
    // Without listeners nothing answers.
    CWOX_WOXTLCBaseListboxListenerAccu empty;
    EXPECT_FALSE(FireNumbered(empty, 11));
}

TEST(TLCListboxEvents, AnEventFiredFromItsOwnHandlingIsNotHandedOutAgain) {
    CWOX_WOXTLCBaseListboxListenerAccu accu;
    Recorder r;
    accu.AddListener(&r);
    r.inside = [&](int e) {
        if (e == 5)
            FireNumbered(accu, 5); // the same event: dropped
        if (e == 8)
            FireNumbered(accu, 9); // another event: delivered
    };
    FireNumbered(accu, 5);
    EXPECT_EQ(r.heard, std::vector<int>{5});
    r.heard.clear();
    FireNumbered(accu, 8);
    EXPECT_EQ(r.heard, (std::vector<int>{8, 9}));
    // Once the first handling is over the event goes out again.
    r.heard.clear();
    FireNumbered(accu, 5);
    EXPECT_EQ(r.heard, std::vector<int>{5});
}

// ---- The control's notifications on the owner's message ----

namespace {

constexpr UINT kListMessage = 0x705;

struct Heard {
    UINT code;
    int count;
    POINT point;
    TreeElement* first;
};

class NotifyOwner : public CWnd {
public:
    std::vector<Heard> heard;
    HCURSOR cursor = nullptr; // the answer to the cursor query
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kListMessage) {
            Heard h{static_cast<UINT>(wParam), -1, {-1, -1}, nullptr};
            if (wParam == TLCN_QUERYCURSOR && lParam) {
                const auto* r = reinterpret_cast<const tagsTLCNItemsData*>(lParam);
                heard.push_back(Heard{TLCN_QUERYCURSOR, 0, {r->x, r->y}, nullptr});
                return reinterpret_cast<LRESULT>(cursor);
            }
            if ((wParam == TLCN_RBUTTONUP || wParam == TLCN_LBUTTONDBLCLK) && lParam) {
                const auto* r = reinterpret_cast<const tagsTLCNItemsData*>(lParam);
                h.count = r->count;
                h.point = POINT{r->x, r->y};
                h.first = r->count > 0 ? r->items[0] : nullptr;
            }
            heard.push_back(h);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    const Heard* Find(UINT code) const {
        for (const Heard& h : heard)
            if (h.code == code)
                return &h;
        return nullptr;
    }
};

} // namespace

TEST(TLCListboxEvents, ContextClickAndCursorNotificationsCarryTheirRecords) {
    NotifyOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 30, 400, 300, nullptr, nullptr));
    CWOXTreeListBase* base = CreateWOXTreeListCtrl(&owner, RECT{0, 0, 300, 200}, nullptr, nullptr, 900, 0, 0, 0);
    ASSERT_NE(base, nullptr);
    auto* ctrl = dynamic_cast<CWOXTreeListCtrl*>(base);
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetNotifyTarget(kListMessage, nullptr);
    ctrl->SetItemHeight(20);
    TreeElement* rows[3];
    for (int i = 0; i < 3; ++i)
        rows[i] = ctrl->InsertItemWithState(("r" + std::to_string(i)).c_str(), 0, 0, TLI_ROOT, TLI_LAST);
    POINT origin{0, 0};
    ::ClientToScreen(ctrl->m_hWnd, &origin);

    struct Case {
        const char* name;
        UINT down, up;
        int y; // client row position
        UINT code;
        int count;
        TreeElement* item;
    };
    const Case cases[] = {
        {"right click on row 1: context request", WM_RBUTTONDOWN, WM_RBUTTONUP, 30, TLCN_RBUTTONUP, 1, rows[1]},
        {"right click below the rows: no item", WM_RBUTTONDOWN, WM_RBUTTONUP, 150, TLCN_RBUTTONUP, 0, nullptr},
        {"double click on row 2", WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, 50, TLCN_LBUTTONDBLCLK, 1, rows[2]},
    };
    for (const Case& c : cases) {
        owner.heard.clear();
        ctrl->SendMessage(c.down, c.down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(20, c.y));
        ctrl->SendMessage(c.up, 0, MAKELPARAM(20, c.y));
        if (c.up == WM_LBUTTONDBLCLK)
            ctrl->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, c.y));
        const Heard* h = owner.Find(c.code);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(h->count, c.count) << c.name;
        EXPECT_EQ(h->first, c.item) << c.name;
        EXPECT_EQ(h->point.x, origin.x + 20) << c.name;
        EXPECT_EQ(h->point.y, origin.y + c.y) << c.name;
    }
    // A move asks the owner for the cursor at the screen point and takes its answer.
    owner.heard.clear();
    owner.cursor = ::LoadCursorA(nullptr, IDC_HAND);
    ctrl->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(25, 45));
    const Heard* query = owner.Find(TLCN_QUERYCURSOR);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->point.x, origin.x + 25);
    EXPECT_EQ(query->point.y, origin.y + 45);
    EXPECT_EQ(::GetCursor(), owner.cursor);
    EXPECT_TRUE(DestroyWOXTreeListCtrl(base));
    owner.DestroyWindow();
}

TEST(TLCListboxEvents, ElementsWithoutARecordGiveNoItem) {
    CWOX_WOXTLCViewItem item;
    TreeElement element;
    const struct {
        ULONG_PTR data;
        CWOX_WOXTLCViewItem* want;
    } cases[] = {{0, nullptr}, {static_cast<ULONG_PTR>(-1), nullptr}, {reinterpret_cast<ULONG_PTR>(&item), &item}};
    for (const auto& c : cases) {
        element.itemData = c.data;
        EXPECT_EQ(CWOX_WOXTLCView::ItemOf(&element), c.want) << c.data;
    }
    EXPECT_EQ(CWOX_WOXTLCView::ItemOf(nullptr), nullptr);
}
