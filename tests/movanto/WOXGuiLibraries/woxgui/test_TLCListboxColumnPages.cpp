// Pages of a list box in mode 2 with four columns, as painted and read back from the window's
// surface: every visible column cell of every row shows its text, the column painters are asked
// for exactly the cells that reach into the clip, a page reached by paging with a paint after each
// step equals the same page painted once at the end, and the focused row's dotted frame sets
// every second pixel from its corners.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"
#include "WOXTLCViewItem.h"
#include "WOXTreeListCtrl.h"

#include <win32/present.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kText = RGB(0, 0, 0), kBackground = RGB(255, 255, 255), kFocus = RGB(255, 0, 0),
                   kBand = RGB(0, 0, 160) | 0xFF000000u;

class Row : public CWOX_WOXTLCViewItem {
public:
    explicit Row(const std::string& text) { SetText(text.c_str()); }
    const char* GetColumnTextData(int column) override { return column == 2 ? "12 KB" : "2026-12-29"; }
};

// Counts the column painters' requests by column id.
class ColumnLog : public CWOX_WOXTLCBaseListboxListener {
public:
    BOOL OnDrawColumn(const CWOX_Sender&, HDC, const RECT&, int column, BOOL, CWOX_WOXTLCViewItem*) override {
        ++asked[column];
        return FALSE;
    }
    std::map<int, int> asked;
};

struct Box {
    CWnd owner;
    CWOX_WOXTLCBaseListbox box;
    CWOX_WOXTLCView* view = nullptr;
    HWND control = nullptr;

    // 800 x 600, mode 2, the tree and name columns and two of 150 pixels (ids 2 and 3).
    Box(int rows, int nameWidth) {
        owner.CreateEx(0, nullptr, "pages", WS_POPUP | WS_VISIBLE, 0, 0, 820, 620, nullptr, nullptr);
        box.CreateListbox(&owner, 5, 0, 0, 800, 600);
        view = box.GetView();
        view->SetViewMode(2);
        view->SetColours(TLCV_COL_TEXT, kText);
        view->SetColours(TLCV_COL_BKG, kBackground);
        view->SetColours(TLCV_COL_FOCUS, kFocus);
        view->SetColours(TLCV_COL_SELBKG, kBand);
        for (int i = 0; i < 2; ++i)
            AddColumn(2 + i, 150);
        SetNameWidth(nameWidth);
        for (int i = 0; i < rows; ++i)
            box.AddItem(new Row("Item" + std::to_string(i) + (i % 3 ? " long label" : "")));
        box.SelectItem(box.GetFirstChildItem(nullptr), TRUE, FALSE);
        control = view->GetControl()->m_hWnd;
        ::UpdateWindow(control);
    }
    ~Box() {
        box.DestroyWindow();
        owner.DestroyWindow();
    }
    // A column at index with that id.
    void AddColumn(int index, int width) {
        HDITEMA hd{};
        char title[] = "Column";
        hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        hd.cxy = width;
        hd.pszText = title;
        hd.lParam = index;
        view->InsertColumn(index, &hd);
    }
    void SetNameWidth(int width) {
        HDITEMA hd{};
        hd.mask = HDI_WIDTH;
        hd.cxy = width;
        view->GetHeader()->SetItem(1, &hd);
    }
    void PageDown(bool paint) {
        box.OnKeyDown(VK_NEXT, 0, 0, FALSE);
        if (paint)
            Paint();
    }
    void Paint() { ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
    std::vector<uint32_t> Pixels() const {
        win32::SurfacePtr s = win32::ComposeWindow(control);
        std::vector<uint32_t> out;
        if (!s)
            return out;
        for (int y = 0; y < s->height(); ++y)
            for (int x = 0; x < s->width(); ++x)
                out.push_back(s->pixel(x, y) & 0xFFFFFFu);
        width = s->width();
        return out;
    }
    // The visible rows' rectangles in control coordinates, their right edge at the item area's.
    std::vector<RECT> VisibleRows() const {
        RECT area{};
        view->GetItemAreaRect(&area);
        std::vector<RECT> rows;
        for (CWOX_WOXTLCViewItem* item = view->GetFirstChildItem(nullptr); item;
             item = view->GetNextSiblingItem(item)) {
            RECT r{};
            if (!view->GetItemRect(item, &r) || r.bottom <= area.top || r.top >= area.bottom)
                continue;
            if (r.top >= area.top && r.bottom <= area.bottom)
                rows.push_back(RECT{area.left, r.top, area.right, r.bottom});
        }
        return rows;
    }
    mutable int width = 0;
};

bool IsInk(uint32_t p) {
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128;
}

TEST(TLCListboxColumnPages, EveryVisibleColumnCellShowsItsText) {
    Box b(300, 200);
    b.PageDown(true);
    b.PageDown(true);
    const std::vector<uint32_t> px = b.Pixels();
    ASSERT_FALSE(px.empty());
    RECT name{}, size{}, date{};
    b.view->GetColumnRect(1, &name);
    b.view->GetColumnRect(2, &size);
    b.view->GetColumnRect(3, &date);
    ASSERT_EQ(name.right, size.left);
    const std::vector<RECT> rows = b.VisibleRows();
    ASSERT_GT(rows.size(), 20u);
    auto inkIn = [&](const RECT& row, LONG left, LONG right) {
        int n = 0;
        for (LONG y = row.top; y < row.bottom; ++y)
            for (LONG x = left; x < right; ++x)
                n += IsInk(px[static_cast<size_t>(y * b.width + x)]);
        return n;
    };
    RECT selected{};
    ASSERT_TRUE(b.view->GetItemRect(b.view->GetFirstSelectedItem(), &selected));
    for (const RECT& row : rows) {
        // The selected row's band is dark itself; the others are text on white.
        if (row.top == selected.top)
            continue;
        EXPECT_GT(inkIn(row, size.left, size.right), 0) << "size column, row at " << row.top;
        EXPECT_GT(inkIn(row, date.left, date.right), 0) << "date column, row at " << row.top;
        EXPECT_EQ(inkIn(row, date.right + 2, row.right), 0) << "right of the columns, row at " << row.top;
    }
}

TEST(TLCListboxColumnPages, ColumnPaintersAreAskedForTheCellsThatReachIntoTheClip) {
    struct Case {
        int nameWidth;
        bool sizeAsked, dateAsked;
    };
    // The item area ends left of the window's right edge (the vertical bar); the columns start
    // right of the tree and name columns.
    for (const Case c : {Case{200, true, true}, Case{700, true, false}, Case{781, false, false}}) {
        Box b(100, c.nameWidth);
        ColumnLog log;
        b.box.AddListener(&log);
        b.Paint();
        const size_t rows = b.VisibleRows().size();
        ASSERT_GT(rows, 20u);
        EXPECT_EQ(log.asked[2] >= static_cast<int>(rows), c.sizeAsked) << c.nameWidth << ": " << log.asked[2];
        EXPECT_EQ(log.asked[3] >= static_cast<int>(rows), c.dateAsked) << c.nameWidth << ": " << log.asked[3];
        if (!c.sizeAsked)
            EXPECT_EQ(log.asked[2], 0);
        if (!c.dateAsked)
            EXPECT_EQ(log.asked[3], 0);
        b.box.RemoveListener(&log);
    }
}

// A column painter that repaints the whole list from inside a row (which reads the columns
// anew, the header having changed meanwhile): the outer row goes on through the columns it
// started with.
TEST(TLCListboxColumnPages, APainterRepaintingTheListInsideARowLeavesTheRowsColumnsAlone) {
    struct Repainter : ColumnLog {
        Box* box = nullptr;
        int repaints = 0;
        BOOL OnDrawColumn(const CWOX_Sender& s, HDC dc, const RECT& r, int column, BOOL b,
                          CWOX_WOXTLCViewItem* item) override {
            if (column == 2 && repaints == 0) {
                ++repaints;
                box->AddColumn(4, 60);
                box->Paint();
            }
            return ColumnLog::OnDrawColumn(s, dc, r, column, b, item);
        }
    };
    Box b(100, 200);
    Repainter log;
    log.box = &b;
    b.box.AddListener(&log);
    b.Paint();
    b.box.RemoveListener(&log);
    const int rows = static_cast<int>(b.VisibleRows().size());
    ASSERT_GT(rows, 20);
    EXPECT_EQ(log.repaints, 1);
    // The inner paint asks for the three columns of every row; the outer row that repainted
    // goes on with its own second column and is not asked for the added one.
    EXPECT_GT(log.asked[2], rows);
    EXPECT_EQ(log.asked[3], log.asked[2]);
    EXPECT_EQ(log.asked[4], log.asked[2] - 1);
}

TEST(TLCListboxColumnPages, PagingWithAPaintEachStepEndsOnTheSamePageAsOnePaint) {
    for (int nameWidth : {120, 200, 781}) {
        Box stepped(400, nameWidth), once(400, nameWidth);
        for (int i = 0; i < 4; ++i) {
            stepped.PageDown(true);
            once.PageDown(false);
        }
        once.Paint();
        const std::vector<uint32_t> a = stepped.Pixels(), b = once.Pixels();
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << "name column " << nameWidth;
    }
}

TEST(TLCListboxColumnPages, FocusFrameSetsEverySecondPixelFromItsCorners) {
    Box b(100, 200);
    b.view->SetActive(TRUE);
    b.PageDown(true);
    CWOX_WOXTLCViewItem* focused = b.view->GetFirstSelectedItem();
    ASSERT_NE(focused, nullptr);
    RECT row{};
    ASSERT_TRUE(b.view->GetItemRect(focused, &row));
    const RECT text = focused->GetTextRect();
    RECT area{};
    b.view->GetItemAreaRect(&area);
    const std::vector<uint32_t> px = b.Pixels();
    ASSERT_FALSE(px.empty());
    auto at = [&](LONG x, LONG y) { return px[static_cast<size_t>(y * b.width + x)]; };
    const uint32_t focus = 0xFF0000u;
    // The frame runs from (row left, row top - 1) to (text right + 3, row bottom - 1).
    const LONG left = area.left, top = row.top - 1, right = text.right + 3, bottom = row.bottom - 1;
    ASSERT_GT(right - left, 20);
    for (LONG x = left + 1; x < right; ++x) {
        if (x >= area.left && top >= area.top)
            EXPECT_EQ(at(x, top) == focus, (x - left) % 2 == 0) << "top line at x " << x;
        // The bottom line is drawn from the right corner towards the left.
        EXPECT_EQ(at(x, bottom) == focus, (x - left) % 2 == 0) << "bottom line at x " << x;
    }
    for (LONG y = top + 1; y < bottom; ++y)
        EXPECT_EQ(at(right, y) == focus, y % 2 == 1) << "right line at y " << y;
}

} // namespace
