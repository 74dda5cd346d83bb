// What the frames show: scroll-bar arrows, where a maximised window's caption goes, which
// controls get scroll bars.
#include "test_ctl_support.h"

#include "win32/present.h"

#include <string>

namespace {

class FramesTest : public ctltest::ParentWindow {
protected:
    // Pixels of the button-text colour in a rectangle of the composed window.
    static int GlyphPixels(const win32::Surface& s, RECT r) {
        const COLORREF c = GetSysColor(COLOR_BTNTEXT);
        const uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (s.pixel(x, y) & 0xFFFFFF) == want;
        return n;
    }
    // The client rectangle in the window's own coordinates.
    static RECT ClientInWindow(HWND h) {
        RECT wr, cr;
        GetWindowRect(h, &wr);
        GetClientRect(h, &cr);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        OffsetRect(&cr, o.x - wr.left, o.y - wr.top);
        return cr;
    }
};

// Both kinds of scroll bar draw their arrows: the window's own bars and the scroll-bar control.
TEST_F(FramesTest, ScrollBarArrowButtonsShowTheirArrows) {
    HWND h = CreateWindowExA(0, "CtlTestParent", "bars", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                             20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    SetScrollInfo(h, SB_HORZ, &si, TRUE);
    win32::PumpPendingMessages();
    win32::SurfacePtr image = win32::ComposeWindow(h);
    ASSERT_TRUE(image);
    const RECT c = ClientInWindow(h);
    const int sx = GetSystemMetrics(SM_CXVSCROLL), sy = GetSystemMetrics(SM_CYHSCROLL);
    const RECT up{c.right, c.top, c.right + sx, c.top + sx}, down{c.right, c.bottom - sx, c.right + sx, c.bottom};
    const RECT left{c.left, c.bottom, c.left + sy, c.bottom + sy},
        right{c.right - sy, c.bottom, c.right, c.bottom + sy};
    for (const RECT& r : {up, down, left, right})
        EXPECT_GE(GlyphPixels(*image, r), 6) << r.left << "," << r.top;
    DestroyWindow(h);

    HWND bar = Child(WC_SCROLLBARA, "", SBS_VERT, 8, 16, 200);
    SendMessageA(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    win32::PumpPendingMessages();
    image = win32::ComposeWindow(bar);
    ASSERT_TRUE(image);
    EXPECT_GE(GlyphPixels(*image, RECT{0, 0, 16, 16}), 6);
    EXPECT_GE(GlyphPixels(*image, RECT{0, 184, 16, 200}), 6);
}

// Maximised, only the sizing border is off the screen: the caption starts at its top.
TEST_F(FramesTest, MaximisedCaptionIsOnTheScreen) {
    for (DWORD style : {DWORD(WS_OVERLAPPEDWINDOW), DWORD(WS_CAPTION | WS_SYSMENU)}) {
        HWND h = CreateWindowExA(0, "CtlTestParent", "max", style | WS_VISIBLE, 40, 40, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ShowWindow(h, SW_MAXIMIZE);
        RECT wr;
        GetWindowRect(h, &wr);
        POINT o{0, 0};
        ClientToScreen(h, &o);
        const int frame = o.x - wr.left;
        EXPECT_EQ(wr.top, -frame) << std::hex << style;
        EXPECT_EQ(o.y, GetSystemMetrics(SM_CYCAPTION)) << std::hex << style;
        EXPECT_EQ(wr.bottom, win32::ScreenHeight() + frame) << std::hex << style;
        DestroyWindow(h);
    }
}

// A combo box's WS_VSCROLL is for its list: the field has no bar beside its button.
TEST_F(FramesTest, ComboBoxKeepsNoScrollBarOfItsOwn) {
    HWND plain = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST, 1, 120, 100);
    HWND scrolled = Child(WC_COMBOBOXA, "", CBS_DROPDOWNLIST | WS_VSCROLL, 2, 120, 100);
    EXPECT_FALSE(GetWindowLongA(scrolled, GWL_STYLE) & WS_VSCROLL);
    RECT a, b;
    GetClientRect(plain, &a);
    GetClientRect(scrolled, &b);
    EXPECT_EQ(b.right, a.right);
    EXPECT_EQ(b.bottom, a.bottom);
}

// Tree and list views show a bar while their rows pass a page, unless they are told not to.
TEST_F(FramesTest, TreeAndListViewsShowAScrollBarWhenRowsOverflow) {
    HWND tree = Child(WC_TREEVIEWA, "", 0, 3, 150, 100);
    HWND quiet = Child(WC_TREEVIEWA, "", TVS_NOSCROLL, 4, 150, 100);
    HWND list = Child(WC_LISTVIEWA, "", LVS_REPORT, 5, 150, 100);
    LVCOLUMNA col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 100;
    col.pszText = const_cast<char*>("Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
    for (HWND t : {tree, quiet})
        EXPECT_FALSE(GetWindowLongA(t, GWL_STYLE) & WS_VSCROLL);
    for (int i = 0; i < 40; ++i) {
        std::string name = "row " + std::to_string(i);
        TVINSERTSTRUCTA ins{};
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = name.data();
        for (HWND t : {tree, quiet})
            SendMessageA(t, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = name.data();
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
    }
    win32::PumpPendingMessages();
    EXPECT_TRUE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongA(quiet, GWL_STYLE) & WS_VSCROLL);
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    win32::PumpPendingMessages();
    EXPECT_FALSE(GetWindowLongA(tree, GWL_STYLE) & WS_VSCROLL);
}

} // namespace
