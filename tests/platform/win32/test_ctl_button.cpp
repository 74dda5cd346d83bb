/*
 * Checks how the button control answers mouse, keyboard and messages, and what it paints. The
 * shared fixture supplies a parent window: Child creates a control with an id in it, and Count
 * tells how many times the parent was notified with a given code for that id. Injected input waits
 * in the queue, so the tests pump messages before they look at the result, whereas SendMessageA
 * acts before it returns. The painting tests force the paint with UpdateWindow and then look at
 * single pixels or at the draw requests.
 */
#include "test_ctl_support.h"

namespace {

using ButtonTest = ctltest::ParentWindow;

TEST_F(ButtonTest, ClickTogglesAutoCheckBoxAndNotifies) {
    HWND b = Child(WC_BUTTONA, "Check", BS_AUTOCHECKBOX, 11);
    win32::InjectClick(b, 5, 5);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Count(11, BN_CLICKED), 1);
    win32::InjectClick(b, 5, 5);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The count runs on from the first click, so two clicks give 2.
    EXPECT_EQ(Count(11, BN_CLICKED), 2);
}

TEST_F(ButtonTest, ReleaseOutsideDoesNotClick) {
    HWND b = Child(WC_BUTTONA, "Push", BS_PUSHBUTTON, 12);
    POINT in{5, 5}, out{300, 200};
    // The injected mouse works in screen coordinates, so both client points are converted first.
    ClientToScreen(b, &in);
    ClientToScreen(b, &out);
    win32::InjectMouseMove(in.x, in.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, in.x, in.y);
    win32::PumpPendingMessages();
    // The state is a set of bits, so the pushed bit is tested alone.
    EXPECT_TRUE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // The button captured the mouse when pressed and therefore still receives a release outside
    // itself. It must then let the capture go without notifying its parent.
    win32::InjectMouseMove(out.x, out.y);
    win32::InjectMouseButton(win32::MouseButton::Left, false, out.x, out.y);
    win32::PumpPendingMessages();
    EXPECT_EQ(Count(12, BN_CLICKED), 0);
    EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, AutoRadioButtonsAreExclusiveWithinTheirGroup) {
    HWND a = Child(WC_BUTTONA, "A", BS_AUTORADIOBUTTON | WS_GROUP, 21);
    // Without WS_GROUP this button continues the group opened by the one before it; the next
    // WS_GROUP starts another. The order of creation therefore decides which buttons exclude each
    // other.
    HWND b = Child(WC_BUTTONA, "B", BS_AUTORADIOBUTTON, 22);
    HWND other = Child(WC_BUTTONA, "Other group", BS_AUTORADIOBUTTON | WS_GROUP, 23);
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(a, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(b, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Count(22, BN_CLICKED), 1);
}

TEST_F(ButtonTest, CheckStatesFollowTheButtonKind) {
    HWND two = Child(WC_BUTTONA, "2", BS_CHECKBOX, 31);
    HWND three = Child(WC_BUTTONA, "3", BS_AUTO3STATE, 32);
    HWND push = Child(WC_BUTTONA, "P", BS_PUSHBUTTON, 33);
    // A button with two states has no third to keep and stores it as checked, while the
    // three-state button below keeps it.
    SendMessageA(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageA(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    SendMessageA(three, BM_CLICK, 0, 0); // indeterminate -> unchecked
    EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A push button has no check mark, so the request changes nothing.
    SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A plain check box does not toggle itself: the owner decides.
    SendMessageA(two, BM_SETCHECK, BST_UNCHECKED, 0);
    // The click is still reported to the parent, as the count at the end shows, although the mark
    // stays as it was.
    SendMessageA(two, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Count(31, BN_CLICKED), 1);
}

TEST_F(ButtonTest, DisabledButtonIgnoresClicks) {
    HWND b = Child(WC_BUTTONA, "Off", BS_AUTOCHECKBOX | WS_DISABLED, 41);
    // Both ways in are tried, the message and the injected mouse, and neither may toggle or
    // notify.
    SendMessageA(b, BM_CLICK, 0, 0);
    win32::InjectClick(b, 5, 5);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Count(41, BN_CLICKED), 0);
}

TEST_F(ButtonTest, SpaceBarClicksTheFocusedButton) {
    HWND b = Child(WC_BUTTONA, "Key", BS_AUTOCHECKBOX, 51);
    // Keys go to the window with the focus. Press and release together make one click, so the
    // count below is 1.
    SetFocus(b);
    win32::InjectKey(VK_SPACE, true);
    win32::InjectKey(VK_SPACE, false);
    win32::PumpPendingMessages();
    EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(Count(51, BN_CLICKED), 1);
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDraw) {
    // Static because the lambda becomes a plain function pointer and cannot capture. The count is
    // reset since statics keep their value if the test runs again in one process.
    static int draws = 0;
    static UINT lastState = 0;
    draws = 0;
    // Replaced before the button exists, so that even its first draw request arrives here. Other
    // messages go on to the fixture's own procedure.
    SetWindowLongPtrA(parent, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                          if (m == WM_DRAWITEM) {
                              auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
                              ++draws;
                              lastState = dis->itemState;
                              EXPECT_EQ(dis->CtlType, static_cast<UINT>(ODT_BUTTON));
                              return TRUE;
                          }
                          return ctltest::ParentProc(h, m, w, l);
                      }));
    HWND b = Child(WC_BUTTONA, "", BS_OWNERDRAW, 61);
    UpdateWindow(b);
    EXPECT_GE(draws, 1);
    // Setting the pushed state must also invalidate the button, or UpdateWindow would have nothing
    // to paint and lastState would stay old.
    SendMessageA(b, BM_SETSTATE, TRUE, 0);
    UpdateWindow(b);
    EXPECT_TRUE(lastState & ODS_SELECTED);
}

TEST_F(ButtonTest, PushButtonPaintsButtonFaceAndStaticTextShowsInk) {
    HWND b = Child(WC_BUTTONA, "OK", BS_PUSHBUTTON, 71, 80, 30);
    HWND s = Child(WC_STATICA, "WWWW", SS_LEFT, 72, 80, 30);
    SetWindowPos(s, nullptr, 10, 60, 80, 30, SWP_NOZORDER);
    UpdateWindow(b);
    UpdateWindow(s);
    HDC dc = GetDC(b);
    // The point is near the bottom left, away from the centred caption, so it shows the bare face.
    // The mask leaves just the three colour bytes.
    EXPECT_EQ(GetPixel(dc, 10, 25), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    ReleaseDC(b, dc);
    dc = GetDC(s);
    // Counts pixels of exactly the text colour in a 40 x 20 corner. Asking for more than ten
    // proves that text was drawn without tying the test to a font's shapes.
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ink += GetPixel(dc, x, y) == (GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF);
    EXPECT_GT(ink, 10);
    ReleaseDC(s, dc);
}

// A 12 x 12 icon of one colour (all-zero mask: the colour shows everywhere).
HICON SolidIcon(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, 12, 12);
    // Created without bits, so its contents are undefined until the black fill below sets them to
    // zero.
    HBITMAP mask = CreateBitmap(12, 12, 1, 1, nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, color);
    RECT all{0, 0, 12, 12};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &all, brush);
    SelectObject(mem, mask);
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Takes the mask out of the DC first: a bitmap still selected there should be neither made
    // into an icon nor deleted.
    SelectObject(mem, old);
    DeleteObject(brush);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    ICONINFO info{TRUE, 6, 6, mask, color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so these go here; the caller has to destroy the
    // returned icon.
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

TEST_F(ButtonTest, IconImageIsKeptByTypeAndDrawnCentred) {
    HWND b = Child(WC_BUTTONA, "Parcourir", BS_PUSHBUTTON | BS_ICON, 81, 40, 40);
    HICON icon = SolidIcon(RGB(255, 0, 0));
    ASSERT_NE(icon, nullptr);
    // The answer is the image set before, and there was none.
    EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(SendMessageA(b, BM_SETIMAGE, 7, reinterpret_cast<LPARAM>(icon)), 0); // unknown type: ignored
    EXPECT_EQ(SendMessageA(b, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    UpdateWindow(b);
    HDC dc = GetDC(b);
    EXPECT_EQ(GetPixel(dc, 20, 20), RGB(255, 0, 0));
    // A 12 pixel icon centred in 40 starts at (40 - 12) / 2 = 14 and ends at 25, so 13 and 26 are
    // the first pixels outside it.
    EXPECT_EQ(GetPixel(dc, 14, 14), RGB(255, 0, 0)); // the icon's top left corner
    EXPECT_NE(GetPixel(dc, 13, 13), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, 26, 26), RGB(255, 0, 0));
    ReleaseDC(b, dc);
    // The button goes before the icon it shows. The icon remains the test's own to destroy.
    DestroyWindow(b);
    DestroyIcon(icon);
}

} // namespace
