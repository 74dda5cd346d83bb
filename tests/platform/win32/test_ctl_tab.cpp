/*
 * Exercises the tab control: item data and layout, selection by mouse, key and message, the
 * display rectangle, deletion and painting. The fixture gives the parent a procedure that logs
 * each notification code and can veto a change of selection, then inserts three tabs that most
 * tests start from. Tests drive the control with messages or with clicks at the centre of a tab,
 * then compare its answers with the log. The log and the veto flag are shared with that procedure
 * and reset by SetUp.
 */
#include "test_ctl_support.h"

#include "win32/gdi.h"

#include <string>
#include <vector>

namespace {

// Notification codes in the order of arrival, so tests can check the sequence as well as the set.
std::vector<UINT> g_codes;
// While true, the parent refuses each change of selection it is asked about.
bool g_refuse = false;

class TabTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_codes.clear();
        g_refuse = false;
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMHDR*>(l);
                                  g_codes.push_back(nm->code);
                                  // True as the answer to TCN_SELCHANGING forbids the change;
                                  // every other notification gets 0.
                                  return nm->code == TCN_SELCHANGING && g_refuse;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        tab = Child(WC_TABCONTROLA, "", 0, 30, 360, 200);
        const char* names[] = {"Lecture", "Dossiers", "Options"};
        for (int i = 0; i < 3; ++i) {
            TCITEMA it{};
            it.mask = TCIF_TEXT | TCIF_PARAM;
            it.pszText = const_cast<char*>(names[i]);
            // Gives each tab its own value, 100 to 102, by which it can be recognised when read
            // back.
            it.lParam = 100 + i;
            EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it)), i);
        }
    }
    // Asks the control afresh each time, because texts, styles and insertions move the tabs.
    RECT ItemRect(int i) {
        RECT r{};
        EXPECT_TRUE(SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    void ClickItem(int i) {
        const RECT r = ItemRect(i);
        win32::InjectClick(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        win32::PumpPendingMessages();
    }
    HWND tab = nullptr;
};

TEST_F(TabTest, ItemsRectanglesAndHitTesting) {
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0); // the first tab became the selection
    char buf[16] = {};
    TCITEMA it{};
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = buf;
    // The size counts the terminator, so 4 leaves room for three letters: "Dos".
    it.cchTextMax = 4; // cut, terminated
    ASSERT_TRUE(SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(buf, "Dos");
    EXPECT_EQ(it.lParam, 101);
    // One row, side by side, the wider text the wider tab.
    const RECT a = ItemRect(0), b = ItemRect(1), c = ItemRect(2);
    EXPECT_EQ(a.right, b.left);
    EXPECT_EQ(b.right, c.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_GT(b.right - b.left, c.right - c.left); // "Dossiers" is wider than "Options"
    TCHITTESTINFO hit{{(b.left + b.right) / 2, (b.top + b.bottom) / 2}, 0};
    EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, TCHT_ONITEMLABEL);
    // Five pixels past the last tab, at a height where tabs do lie, so only the x position makes
    // it a miss.
    hit.pt = POINT{c.right + 5, c.top + 2};
    EXPECT_EQ(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
    // A fixed width gives every tab that width.
    SetWindowLongA(tab, GWL_STYLE, GetWindowLongA(tab, GWL_STYLE) | TCS_FIXEDWIDTH);
    // Width in the low word, height in the high word. The width has its effect through the fixed
    // width style set just before.
    SendMessageA(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(90, 22));
    EXPECT_EQ(ItemRect(2).right - ItemRect(2).left, 90);
    EXPECT_EQ(ItemRect(2).bottom - ItemRect(2).top, 22);
}

// A tab made without text takes the width of the text given later; a minimum width widens the
// narrower tabs alone, and -1 puts the widths of the texts back.
TEST_F(TabTest, WidthsFollowLaterTextsAndTheMinimum) {
    auto width = [&](int i) { return ItemRect(i).right - ItemRect(i).left; };
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>("");
    ASSERT_EQ(SendMessageA(tab, TCM_INSERTITEMA, 3, reinterpret_cast<LPARAM>(&it)), 3);
    // Measured while the text is empty, as the base for how much the later text must add.
    const int empty = width(3);
    it.pszText = const_cast<char*>("Informations du projet");
    ASSERT_TRUE(SendMessageA(tab, TCM_SETITEMA, 3, reinterpret_cast<LPARAM>(&it)));
    EXPECT_GT(width(3), width(1) + 20);
    EXPECT_GT(width(3), empty + 60);
    EXPECT_EQ(ItemRect(3).left, ItemRect(2).right);

    const int before[4] = {width(0), width(1), width(2), width(3)};
    // Ten pixels more than the "Dossiers" tab, so the first three tabs all have to grow. Tab 3 was
    // just found to be over 20 pixels wider than that one, so the minimum does not reach it.
    const int least = before[1] + 10;
    EXPECT_EQ(SendMessageA(tab, TCM_SETMINTABWIDTH, 0, least), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(width(i), least) << i;
    EXPECT_EQ(width(3), before[3]); // already wider
    EXPECT_EQ(ItemRect(1).left, ItemRect(0).right);
    // The answer is the minimum that applied until now, just as the first call answered 0 for none
    // set.
    EXPECT_EQ(SendMessageA(tab, TCM_SETMINTABWIDTH, 0, -1), least);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(width(i), before[i]) << i;
}

TEST_F(TabTest, ClickAsksSelectsAndTellsInOrder) {
    ClickItem(2);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    // The parent is asked first, told of the new selection second and told of the click last.
    EXPECT_EQ(g_codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    EXPECT_EQ(GetFocus(), tab);
    // A refusing parent keeps the selection; the click is told all the same.
    g_codes.clear();
    g_refuse = true;
    ClickItem(0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    // No TCN_SELCHANGE here, because nothing changed after the refusal.
    EXPECT_EQ(g_codes, (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));
    // The arrow keys step with the same questions.
    g_codes.clear();
    g_refuse = false;
    // One step left from tab 2 gives tab 1. The codes are the same as for a click, without
    // NM_CLICK.
    SendMessageA(tab, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(g_codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST_F(TabTest, SetCurSelIsSilentAndRefusesBadIndexes) {
    // The answer is the selection before the call, or -1 for a bad index. The rows build on each
    // other: starting from 0, selecting 1 answers 0, then 2 answers 1; 3 and -1 are refused and
    // leave 2; and 0 then answers 2.
    struct Case {
        int index;
        LRESULT answer;
        int after;
    } cases[] = {{1, 0, 1}, {2, 1, 2}, {3, -1, 2}, {-1, -1, 2}, {0, 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(c.index), 0), c.answer) << c.index;
        EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), c.after) << c.index;
    }
    // Nothing was logged, neither for these calls nor for the insertions in SetUp: a selection
    // made by message is not announced to the parent.
    EXPECT_TRUE(g_codes.empty());
}

TEST_F(TabTest, AdjustRectRoundTripsAndLiesBelowTheTabs) {
    RECT rc;
    GetClientRect(tab, &rc);
    RECT display = rc;
    // FALSE turns the control's rectangle into the area left for the page, and TRUE below does the
    // reverse, so both calls together must give back the start exactly.
    SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    EXPECT_GT(display.top, ItemRect(0).bottom);
    EXPECT_GT(display.left, rc.left);
    EXPECT_LT(display.right, rc.right);
    EXPECT_LT(display.bottom, rc.bottom);
    SendMessageA(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    EXPECT_TRUE(EqualRect(&display, &rc));
}

TEST_F(TabTest, BadArgumentsAndDeletionKeepAConsistentSelection) {
    TCITEMA it{};
    it.mask = TCIF_TEXT;
    EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, 0, 0), -1);
    // A negative index is refused, whereas one that is too large is accepted as an append further
    // down.
    EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(-2), reinterpret_cast<LPARAM>(&it)), -1);
    EXPECT_FALSE(SendMessageA(tab, TCM_GETITEMA, 7, reinterpret_cast<LPARAM>(&it)));
    EXPECT_FALSE(SendMessageA(tab, TCM_GETITEMA, 0, 0));
    RECT r{};
    EXPECT_FALSE(SendMessageA(tab, TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r)));
    EXPECT_FALSE(SendMessageA(tab, TCM_DELETEITEM, 3, 0));
    // An index past the end appends; a tab before the selection moves it along.
    SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    it.pszText = const_cast<char*>("Affichage");
    EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&it)), 3);
    EXPECT_EQ(SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), 0);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(SendMessageA(tab, TCM_DELETEITEM, 1, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_TRUE(SendMessageA(tab, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 0);
    win32::InjectClick(tab, 20, 10); // no tabs: a click selects nothing and crashes nothing
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), -1);
}

TEST_F(TabTest, SelectedTabStandsOutOfTheRow) {
    SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    UpdateWindow(tab);
    HDC dc = GetDC(tab);
    const RECT sel = ItemRect(1), other = ItemRect(0);
    // The mask keeps the three colour bytes, so the value can be compared with what GetPixel
    // returns.
    const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
    // Above the selected tab its raised edge is drawn; above the other tab the background shows.
    EXPECT_NE(GetPixel(dc, (sel.left + sel.right) / 2, sel.top - 2), face);
    EXPECT_EQ(GetPixel(dc, (other.left + other.right) / 2, other.top - 2), face);
    // The text of the tabs leaves ink.
    int ink = 0;
    for (int y = sel.top; y < sel.bottom; ++y)
        for (int x = sel.left + 4; x < sel.right - 4; ++x)
            ink += GetPixel(dc, x, y) == (GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF);
    EXPECT_GT(ink, 10);
    ReleaseDC(tab, dc);
}

} // namespace
