/*
 * Checks a list view through its messages, its notifications and its painted pixels. The fixture
 * swaps the parent's window procedure for one that copies four kinds of notification into a global
 * list, then creates a report-style control; helpers add columns, rows and cell texts. Inserting
 * rows also leaves notes, so tests that look at notifications clear the list just before the
 * action they watch. Painting tests force a repaint and read pixels back at positions that follow
 * from the column widths and the item rectangles.
 */
#include "test_ctl_support.h"

#include <string>

namespace {

// Copied field by field, because the structure behind a notification belongs to the sender and
// cannot be relied on after the call returns.
struct ListNote {
    UINT code;
    int item;
    UINT newState;
    LPARAM param;
};
std::vector<ListNote> g_listNotes;
// What the parent answers to LVN_DELETEALLITEMS: zero has the list announce each item as well,
// non-zero suppresses those notices.
LRESULT g_deleteAllAnswer = 0;

class ListViewTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_listNotes.clear();
        g_deleteAllAnswer = 0;
        // The lambda captures nothing, as a window procedure must, and so reaches its state
        // through the globals. It is in place before the list is created and passes everything but
        // WM_NOTIFY on to the shared procedure.
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
                                  UINT code = nm->hdr.code;
                                  // Every notification begins with an NMHDR, so the code can be
                                  // read from any of them; the fields after it are read only for
                                  // these four codes, which do carry an NMLISTVIEW.
                                  if (code == LVN_DELETEITEM || code == LVN_DELETEALLITEMS ||
                                      code == LVN_ITEMCHANGED || code == LVN_INSERTITEM)
                                      g_listNotes.push_back({code, nm->iItem, nm->uNewState, nm->lParam});
                                  return code == LVN_DELETEALLITEMS ? g_deleteAllAnswer : 0;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        list = Child(WC_LISTVIEWA, "", LVS_REPORT | LVS_SHOWSELALWAYS, 386, 370, 240);
    }
    // Columns have to be added in order from 0, since the answer must equal the index asked for. A
    // failed assertion leaves only this helper; the calling test goes on.
    void AddColumn(int at, const char* text, int width, int fmt = LVCFMT_LEFT) {
        LVCOLUMNA lc{};
        lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        lc.pszText = const_cast<LPSTR>(text);
        lc.cx = width;
        lc.fmt = fmt;
        ASSERT_EQ(
            SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lc)),
            at);
    }
    int AddItem(int at, const char* text, LPARAM param = 0) {
        LVITEMA lv{};
        lv.mask = LVIF_TEXT | LVIF_PARAM;
        lv.iItem = at;
        lv.pszText = const_cast<LPSTR>(text);
        lv.lParam = param;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
    }
    // The row travels in wParam and the column in iSubItem; this message needs no mask. The result
    // is FALSE when the row does not exist.
    BOOL SetSub(int item, int sub, const char* text) {
        LVITEMA lv{};
        lv.iSubItem = sub;
        lv.pszText = const_cast<LPSTR>(text);
        return static_cast<BOOL>(
            SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv)));
    }
    // The buffer starts zeroed, so a cell without text, or a read that fails, comes back as an
    // empty string; longer texts are cut at 63 characters.
    std::string Text(int item, int sub) {
        char buf[64] = {};
        LVITEMA lv{};
        lv.iSubItem = sub;
        lv.pszText = buf;
        lv.cchTextMax = sizeof(buf);
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
        return buf;
    }
    HWND list = nullptr;
};

TEST_F(ListViewTest, ColumnsReachTheHeaderAndCellsKeepTheirSubItemTexts) {
    const struct {
        const char* text;
        int width;
    } columns[] = {{"name", 130}, {"graphic", 20}, {"avg (ms)", 60}, {"total%", 60}};
    for (int c = 0; c < 4; ++c)
        AddColumn(c, columns[c].text, columns[c].width);
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 4);
    for (int c = 0; c < 4; ++c) {
        char buf[32] = {};
        HDITEMA hd{};
        hd.mask = HDI_TEXT | HDI_WIDTH;
        hd.pszText = buf;
        hd.cchTextMax = sizeof(buf);
        ASSERT_TRUE(
            SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hd)));
        EXPECT_STREQ(buf, columns[c].text);
        EXPECT_EQ(hd.cxy, columns[c].width);
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), columns[c].width);
    }
    // An index past the end appends; the item data travels with the item.
    EXPECT_EQ(AddItem(0, "One Frame", 11), 0);
    EXPECT_EQ(AddItem(99, "  Mix", 22), 1);
    // Going in at 1 pushes "  Mix" down to row 2, so the rows end up with 11, 33 and 22 as their
    // data.
    EXPECT_EQ(AddItem(1, "  DrawBMP/AVI", 33), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_TRUE(SetSub(2, 2, "12.5"));
    EXPECT_TRUE(SetSub(2, 3, "(3.0)"));
    EXPECT_FALSE(SetSub(3, 2, "no such row"));
    const struct {
        int item, sub;
        const char* text;
    } cells[] = {{0, 0, "One Frame"}, {1, 0, "  DrawBMP/AVI"}, {2, 0, "  Mix"},
                 {2, 2, "12.5"},      {2, 3, "(3.0)"},         {2, 1, ""},
                 {0, 3, ""}};
    for (const auto& cell : cells)
        EXPECT_EQ(Text(cell.item, cell.sub), cell.text) << cell.item << "," << cell.sub;
    LVITEMA lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = 1;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
    EXPECT_EQ(lv.lParam, 33);
}

TEST_F(ListViewTest, DeletingAllItemsTellsEachItemUnlessTheParentDeclines) {
    for (LRESULT answer : {LRESULT{0}, LRESULT{1}}) {
        g_deleteAllAnswer = answer;
        for (int i = 0; i < 3; ++i)
            AddItem(i, "row", 100 + i);
        // Drops the LVN_INSERTITEM notes of the rows just added, so index 0 is the first note of
        // the deletion.
        g_listNotes.clear();
        EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
        EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
        ASSERT_FALSE(g_listNotes.empty());
        EXPECT_EQ(g_listNotes[0].code, LVN_DELETEALLITEMS);
        EXPECT_EQ(g_listNotes[0].item, -1);
        // With answer 1 the general notice stands alone. With 0 there are 1 + 3 notes, the items
        // following in index order with their data 100, 101 and 102.
        if (answer) {
            EXPECT_EQ(g_listNotes.size(), 1u);
        } else {
            ASSERT_EQ(g_listNotes.size(), 4u);
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(g_listNotes[1 + static_cast<size_t>(i)].code, LVN_DELETEITEM);
                EXPECT_EQ(g_listNotes[1 + static_cast<size_t>(i)].param, 100 + i);
            }
        }
    }
}

TEST_F(ListViewTest, ReportStyleGivenAfterCreationShowsTheHeader) {
    HWND plain = Child(WC_LISTVIEWA, "", 0, 387, 200, 100);
    HWND header = reinterpret_cast<HWND>(SendMessageA(plain, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(IsWindowVisible(header));
    // The other style bits are kept; adding LVS_REPORT is enough because the view bits were zero,
    // the icon view.
    SetWindowLongA(plain, GWL_STYLE, GetWindowLongA(plain, GWL_STYLE) | static_cast<LONG>(LVS_REPORT));
    EXPECT_TRUE(IsWindowVisible(header));
    RECT r{};
    GetWindowRect(header, &r);
    EXPECT_GT(r.bottom - r.top, 0);
    EXPECT_EQ(r.right - r.left, 200);
    // The first row starts below the header.
    LVITEMA lv{};
    lv.mask = LVIF_TEXT;
    lv.pszText = const_cast<LPSTR>("row");
    ASSERT_EQ(SendMessageA(plain, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)), 0);
    RECT row{};
    // LVM_GETITEMRECT reads the wanted part of the item from left before it overwrites the
    // rectangle.
    row.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(plain, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
    // The header's rectangle is in screen coordinates and the row's in client coordinates, so they
    // are compared through the header's height alone.
    EXPECT_EQ(row.top, r.bottom - r.top);
}

TEST_F(ListViewTest, PaintsCellsInTheirColumnsAndTheSelectedLabelHighlighted) {
    AddColumn(0, "name", 100);
    AddColumn(1, "avg", 80, LVCFMT_RIGHT);
    // Row 0 has no label, so the pixel tested at x = 50 cannot fall on a glyph; row 1 carries the
    // text and stays unselected.
    AddItem(0, "");
    AddItem(1, "MMMM");
    SetSub(1, 1, "8888");
    // Without the focus LVS_SHOWSELALWAYS still shows the selection, but in another colour than
    // COLOR_HIGHLIGHT.
    SetFocus(list);
    LVITEMA sel{};
    sel.state = LVIS_SELECTED;
    sel.stateMask = LVIS_SELECTED;
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&sel)));
    UpdateWindow(list);
    RECT r0{}, r1{};
    r0.left = r1.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
    // Column 0 covers x 0 to 99 and column 1 covers 100 to 179, so 50 and 140 are their middles.
    // Without full-row selection the highlight stops at the first column.
    HDC dc = GetDC(list);
    // Row 0 selected: its first cell highlighted, its second cell plain.
    EXPECT_EQ(GetPixel(dc, 50, (r0.top + r0.bottom) / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 140, (r0.top + r0.bottom) / 2), GetSysColor(COLOR_WINDOW));
    // Row 1: the right-aligned sub-item's ink lies in the right half of its column, the label's in
    // the left part of the first.
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = r1.top; y < r1.bottom; ++y)
            for (int x = x0; x < x1; ++x)
                n += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
        return n;
    };
    EXPECT_GT(ink(0, 50), 0);
    // This span is the end of the first column and the left half of the second, and has to stay
    // blank.
    EXPECT_EQ(ink(60, 140), 0);
    EXPECT_GT(ink(140, 180), 0);
    EXPECT_EQ(ink(180, 370), 0);
    ReleaseDC(list, dc);
}

TEST_F(ListViewTest, ClickSelectsOneRowAndTellsTheParent) {
    AddColumn(0, "name", 120);
    for (int i = 0; i < 3; ++i)
        AddItem(i, "row", i);
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    g_listNotes.clear();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, (r.top + r.bottom) / 2));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    ASSERT_FALSE(g_listNotes.empty());
    EXPECT_EQ(g_listNotes.back().code, LVN_ITEMCHANGED);
    EXPECT_EQ(g_listNotes.back().item, 2);
    EXPECT_TRUE(g_listNotes.back().newState & LVIS_SELECTED);
    SendMessageA(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // The search starts after row 1, so -1 shows that row 2 gave up its selection when Up moved
    // it.
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
}

} // namespace

// LVM_FINDITEM by label (case ignored, from after an index, wrapping on request) and by data word.
TEST_F(ListViewTest, FindItemByLabelOrDataWord) {
    AddColumn(0, "name", 100);
    for (const char* label : {"Zoom", "Fondu", "zoom", "Flou"})
        AddItem(static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)), label, 70);
    auto find = [&](int after, UINT flags, const char* text, LPARAM param = 0) {
        LVFINDINFOA info{};
        info.flags = flags;
        info.psz = text;
        info.lParam = param;
        return static_cast<int>(
            SendMessageA(list, LVM_FINDITEM, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&info)));
    };
    // The start index itself is left out: after 0, Zoom is found at 2, and after 2 only with
    // LVFI_WRAP, at 0. LVFI_PARTIAL alone is enough for a prefix match, so Fl gives Flou at 3,
    // while as a whole text it gives nothing.
    const struct {
        int after;
        UINT flags;
        const char* text;
        int expected;
    } cases[] = {{-1, LVFI_STRING, "ZOOM", 0},   {0, LVFI_STRING, "Zoom", 2},
                 {2, LVFI_STRING, "Zoom", -1},   {2, LVFI_STRING | LVFI_WRAP, "Zoom", 0},
                 {-1, LVFI_PARTIAL, "Fl", 3},    {-1, LVFI_STRING, "Fl", -1},
                 {-1, LVFI_STRING, "Absent", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(find(c.after, c.flags, c.text), c.expected) << c.text << " after " << c.after;
    // All four rows carry 70, and the first of them wins.
    EXPECT_EQ(find(-1, LVFI_PARAM, nullptr, 70), 0);
    EXPECT_EQ(find(-1, LVFI_PARAM, nullptr, 71), -1);
    EXPECT_EQ(find(-1, LVFI_STRING, nullptr), -1);
}

// The colours set by message paint the rows: the background outside the rows, the text
// background under the cells, the text colour for the labels.
TEST_F(ListViewTest, SetColoursPaintTheListAndItsText) {
    AddColumn(0, "name", 100);
    AddItem(0, "MMMM");
    const COLORREF back = RGB(239, 238, 244), ink = RGB(112, 124, 138);
    ASSERT_TRUE(SendMessageA(list, LVM_SETBKCOLOR, 0, back));
    ASSERT_TRUE(SendMessageA(list, LVM_SETTEXTBKCOLOR, 0, back));
    ASSERT_TRUE(SendMessageA(list, LVM_SETTEXTCOLOR, 0, ink));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(list, LVM_GETTEXTCOLOR, 0, 0)), ink);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT r0{};
    r0.left = LVIR_BOUNDS;
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
    HDC dc = GetDC(list);
    // x = 200 lies beyond the only column and y = 200 below the only row, yet inside the 370 by
    // 240 control.
    EXPECT_EQ(GetPixel(dc, 200, 200), back) << "below the rows";
    EXPECT_EQ(GetPixel(dc, 90, (r0.top + r0.bottom) / 2), back) << "the cell beside its text";
    // Only exact matches count. Smoothed glyph edges are blends of both colours, so the test asks
    // for some pixels and not for a number.
    int inked = 0;
    for (int y = r0.top; y < r0.bottom; ++y)
        for (int x = 0; x < 60; ++x)
            inked += GetPixel(dc, x, y) == ink;
    EXPECT_GT(inked, 0) << "the label is drawn in the text colour";
    ReleaseDC(list, dc);
}
