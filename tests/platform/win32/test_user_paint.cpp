// Painting: update regions, the WM_NCPAINT/WM_ERASEBKGND/WM_PAINT protocol, window DCs on the
// window's surface, scrolling, the caret and the frame.
#include "test_user_support.h"

#include <set>

using namespace usertest;

namespace {

using UserPaint = UserTest;

// COLORREF keeps red in its lowest byte, while the surface pixels compared here keep it in bits 16
// to 23, so the outer bytes swap: RGB(255, 0, 0) is 0x0000FF as a COLORREF and becomes 0xFF0000.
uint32_t Bgr(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A client pixel of the window's surface, without alpha.
uint32_t ClientPixel(HWND h, int x, int y) {
    win32::SurfacePtr s = win32::GetWindowSurface(h);
    // The surface covers the frame too, so the client origin is added: with a one pixel border,
    // client (0, 0) is surface pixel (1, 1).
    POINT o;
    win32::GetClientOriginInSurface(h, &o);
    return s->pixel(o.x + x, o.y + y) & 0xFFFFFF;
}

// Takes surface coordinates, counted from the window's outer corner, so (0, 0) is a border pixel
// on a window with a frame. The mask drops the top byte, as in ClientPixel.
uint32_t WindowPixel(HWND h, int x, int y) {
    return win32::GetWindowSurface(h)->pixel(x, y) & 0xFFFFFF;
}

// Paints the whole client area red on every WM_PAINT.
void PaintRed(HWND h, PAINTSTRUCT* last = nullptr) {
    // The pointer is captured by value and written on each WM_PAINT, so the caller's PAINTSTRUCT
    // must live as long as this handler can still run.
    Rec().handlers[h] = [last](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
        if (m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        // Fills the client rectangle and not ps.rcPaint on purpose: whatever stays unpainted was
        // then held back by the DC's clipping, which is what the callers check.
        GetClientRect(w, &rc);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &rc, red);
        DeleteObject(red);
        EndPaint(w, &ps);
        if (last)
            *last = ps;
        return true;
    };
}

const char* RedrawClass() {
    // The static's initialiser runs on the first call only, so the class is registered once
    // however many tests ask for it.
    static const char* name = [] {
        WNDCLASSA wc{};
        // These two styles make a change of width or height invalidate the whole client area
        // instead of just the strip that was added.
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecorderProc;
        // A system colour given as a class brush is its index plus one, so that index 0 is not
        // mistaken for a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
        wc.lpszClassName = "RecorderRedraw";
        RegisterClassA(&wc);
        return "RecorderRedraw";
    }();
    return name;
}

TEST_F(UserPaint, ShowingPaintsFrameBackgroundAndClientInOrder) {
    HWND h = MakeTop(10, 10, 60, 40, WS_POPUP | WS_BORDER);
    Rec().log.clear();
    ShowWindow(h, SW_SHOWNA);
    UpdateWindow(h);
    EXPECT_EQ(Rec().Of(h, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}),
              (std::vector<UINT>{WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}));
    EXPECT_EQ(WindowPixel(h, 0, 0), Bgr(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(ClientPixel(h, 0, 0), Bgr(GetSysColor(COLOR_WINDOW)));
    // The 60 by 40 window loses one pixel on each side to its border, which leaves a 58 by 38
    // client area; (57, 37) is its last pixel.
    EXPECT_EQ(ClientPixel(h, 57, 37), Bgr(GetSysColor(COLOR_WINDOW)));
    RECT r;
    EXPECT_FALSE(GetUpdateRect(h, &r, FALSE));
    // Nothing left to paint: no more WM_PAINT.
    Rec().log.clear();
    Pump();
    EXPECT_EQ(Rec().Count(h, WM_PAINT), 0);
}

TEST_F(UserPaint, TheDCsOfABackgroundAndAPaintAreHandedBackAndDrawNowhereAfterwards) {
    HWND h = MakeTop(0, 0, 40, 30);
    UpdateWindow(h);
    HDC erased = nullptr, painted = nullptr;
    std::set<HDC> seen;
    // Runs nested: BeginPaint sends WM_ERASEBKGND while WM_PAINT is being handled, so the inner
    // call sets erased before the outer one gets its DC into painted.
    Rec().handlers[h] = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT*) {
        if (m == WM_ERASEBKGND)
            erased = reinterpret_cast<HDC>(wp);
        if (m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        painted = BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return true;
    };
    for (int i = 0; i < 40; ++i) {
        // Cleared each round so that a handle left from the round before cannot satisfy the
        // assertion below.
        erased = painted = nullptr;
        // TRUE asks for the background to be erased; without it BeginPaint would send no
        // WM_ERASEBKGND and erased would stay null.
        InvalidateRect(h, nullptr, TRUE);
        // Odd rounds paint through UpdateWindow, which sends WM_PAINT directly, and even rounds
        // through the message pump, so both routes have to hand their DCs back.
        if (i % 2)
            UpdateWindow(h);
        else
            Pump();
        ASSERT_TRUE(erased && painted) << "paint " << i;
        seen.insert(erased);
        seen.insert(painted);
    }
    // Forty paints and their backgrounds took their DCs from a few handed back, not new ones.
    EXPECT_LE(seen.size(), 2u);
    // A released DC is no window's any more: drawing through it fails and changes nothing.
    const uint32_t before = ClientPixel(h, 5, 5);
    RECT all{0, 0, 40, 30};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_FALSE(FillRect(painted, &all, red));
    EXPECT_EQ(WindowFromDC(painted), nullptr);
    DeleteObject(red);
    EXPECT_EQ(ClientPixel(h, 5, 5), before);
    // A window releasing a DC a second time, after another window got it, leaves the other's alone.
    HWND other = MakeTop(50, 0, 20, 20);
    HDC held = GetDC(other);
    ASSERT_TRUE(held == painted || held == erased); // one handed back before
    EXPECT_EQ(ReleaseDC(h, held), 0);
    EXPECT_EQ(WindowFromDC(held), other);
    EXPECT_EQ(ReleaseDC(other, held), 1);
}

TEST_F(UserPaint, PaintingIsLimitedToTheUpdateRegion) {
    HWND h = MakeTop(0, 0, 50, 50);
    // Paints the plain white background before the red handler is installed, so white pixels later
    // mean that the red did not reach them.
    UpdateWindow(h);
    PAINTSTRUCT ps{};
    PaintRed(h, &ps);
    // Right and bottom are exclusive: the part covers x 10 to 19 and y 10 to 29. Below, (19, 29)
    // is therefore its last red pixel, while (20, 10) and (9, 29) lie just outside and stay white.
    RECT part = {10, 10, 20, 30};
    InvalidateRect(h, &part, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_TRUE(EqualRect(&u, &part));
    UpdateWindow(h);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
    // The part was invalidated with FALSE, so no erase is pending for this paint.
    EXPECT_FALSE(ps.fErase);
    EXPECT_EQ(ClientPixel(h, 10, 10), 0xFF0000u);
    EXPECT_EQ(ClientPixel(h, 19, 29), 0xFF0000u);
    EXPECT_EQ(ClientPixel(h, 20, 10), 0xFFFFFFu);
    EXPECT_EQ(ClientPixel(h, 9, 29), 0xFFFFFFu);

    // A validated area needs no paint; BeginPaint outside WM_PAINT draws nothing.
    InvalidateRect(h, nullptr, TRUE);
    ValidateRect(h, nullptr);
    Rec().log.clear();
    Pump();
    EXPECT_EQ(Rec().Count(h, WM_PAINT), 0);
    PAINTSTRUCT empty;
    // With an empty update region the DC is valid but clipped to nothing, so the blue fill leaves
    // (30, 30) white.
    HDC dc = BeginPaint(h, &empty);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(IsRectEmpty(&empty.rcPaint));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all = {0, 0, 50, 50};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    EndPaint(h, &empty);
    EXPECT_EQ(ClientPixel(h, 30, 30), 0xFFFFFFu);
}

TEST_F(UserPaint, ParentInvalidationReachesChildrenUnlessTheyAreClipped) {
    HWND open = MakeTop(0, 0, 100, 100);
    HWND child = MakeChild(open, 10, 10, 20, 20);
    HWND clipped = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child2 = MakeChild(clipped, 10, 10, 20, 20);
    // Works off the paints due from creation, so that the update regions read below come from the
    // invalidations alone.
    Pump();
    RECT over = {0, 0, 15, 15};
    InvalidateRect(open, &over, TRUE);
    InvalidateRect(clipped, &over, TRUE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
    // The child starts at 10 and the invalid area ends at 15, so columns 0 to 4 of the child are
    // hit and the exclusive right edge is 5.
    EXPECT_EQ(u.right, 5); // the overlap, in the child's coordinates
    EXPECT_FALSE(GetUpdateRect(child2, &u, FALSE));
    // RDW_ALLCHILDREN overrides WS_CLIPCHILDREN, so the same rectangle that missed this child
    // before now reaches it.
    RedrawWindow(clipped, &over, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(GetUpdateRect(child2, &u, FALSE));
    // Hidden windows collect nothing; showing them paints them whole.
    HWND hidden = MakeTop(0, 0, 30, 30, WS_POPUP);
    InvalidateRect(hidden, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(hidden, &u, FALSE));
    ShowWindow(hidden, SW_SHOWNA);
    ASSERT_TRUE(GetUpdateRect(hidden, &u, FALSE));
    EXPECT_EQ(u.right, 30);
}

TEST_F(UserPaint, UpdateRegionsCollectEveryInvalidationAndWholeWindowsReachTheirChildren) {
    HWND h = MakeTop(0, 0, 50, 50);
    Pump();
    // Overlapping, already covered and separate rectangles: the update region is their union.
    const RECT parts[] = {{0, 0, 10, 10}, {5, 5, 20, 20}, {0, 0, 5, 5}, {6, 6, 9, 9}, {30, 30, 40, 45}};
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : parts) {
        InvalidateRect(h, &r, FALSE);
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(expected, expected, one, RGN_OR);
        DeleteObject(one);
    }
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(GetUpdateRgn(h, update, FALSE), ERROR);
    // Compares regions and not bounding boxes: the box of the union, (0, 0) to (40, 45), would
    // also match an update region that wrongly filled the gaps.
    EXPECT_TRUE(EqualRgn(update, expected));
    // The whole window again covers all of it; validating a part leaves the rest.
    InvalidateRect(h, nullptr, FALSE);
    // Spans the full width, so what remains after validating is the single rectangle from y 25 to
    // 50.
    RECT cut = {0, 0, 50, 25};
    ValidateRect(h, &cut);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.top, 25);
    EXPECT_EQ(u.bottom, 50);
    EXPECT_EQ(u.right, 50);
    DeleteObject(update);
    DeleteObject(expected);

    // A whole parent invalidated reaches its child unless it clips its children.
    HWND open = MakeTop(100, 0, 100, 100);
    HWND child = MakeChild(open, 10, 10, 20, 20);
    HWND clipped = MakeTop(200, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child2 = MakeChild(clipped, 10, 10, 20, 20);
    Pump();
    InvalidateRect(open, nullptr, TRUE);
    InvalidateRect(clipped, nullptr, TRUE);
    ASSERT_TRUE(GetUpdateRect(child, &u, FALSE));
    EXPECT_EQ(u.right, 20);
    EXPECT_EQ(u.bottom, 20);
    EXPECT_FALSE(GetUpdateRect(child2, &u, FALSE));
    ASSERT_TRUE(GetUpdateRect(clipped, &u, FALSE));
    EXPECT_EQ(u.right, 100);
}

TEST_F(UserPaint, ResizingInvalidatesTheNewAreaOrAllOfIt) {
    HWND plain = MakeTop(0, 0, 40, 40);
    // Same size and same resize as the plain window; the class styles alone make the difference, a
    // 20 pixel strip there and the whole client area here.
    HWND redraw = MakeTop(100, 0, 40, 40, WS_POPUP | WS_VISIBLE, 0, nullptr, RedrawClass());
    Pump();
    for (HWND h : {plain, redraw})
        SetWindowPos(h, nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(plain, &u, FALSE));
    EXPECT_EQ(u.left, 40);
    EXPECT_EQ(u.right, 60);
    ASSERT_TRUE(GetUpdateRect(redraw, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    // The surface grew with the window and kept what was drawn.
    EXPECT_EQ(win32::GetWindowSurface(plain)->width(), 60);
    EXPECT_EQ(ClientPixel(plain, 5, 5), 0xFFFFFFu);
}

// Resizes without drawing in between keep only what every size covered; a DC held across a
// resize keeps drawing into the surface it was made on.
TEST_F(UserPaint, ResizesKeepThePartEverySizeCovered) {
    // Created hidden and resized with SWP_NOREDRAW, so no paint covers up what the resizes
    // themselves keep or drop.
    HWND h = MakeTop(0, 0, 40, 40, WS_POPUP);
    HDC dc = GetDC(h);
    RECT all{0, 0, 40, 40};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &all, green);
    ReleaseDC(h, dc);
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
    SetWindowPos(h, nullptr, 0, 0, 20, 50, flags);
    SetWindowPos(h, nullptr, 0, 0, 50, 30, flags);
    SetWindowPos(h, nullptr, 0, 0, 40, 40, flags);
    win32::SurfacePtr s = win32::GetWindowSurface(h);
    ASSERT_EQ(s->width(), 40);
    // The sizes 40x40, 20x50, 50x30 and 40x40 share 20 columns and 30 rows, so (19, 29) is the
    // last green pixel. (20, 5) was lost at width 20 and (5, 30) at height 30, and growing back
    // does not restore them.
    EXPECT_EQ(WindowPixel(h, 19, 29), 0x00FF00u);
    EXPECT_EQ(WindowPixel(h, 20, 5), 0u);
    EXPECT_EQ(WindowPixel(h, 5, 30), 0u);

    HDC held = GetDC(h);
    SetWindowPos(h, nullptr, 0, 0, 30, 30, flags);
    FillRect(held, &all, green);
    ReleaseDC(h, held);
    // This pixel was already blank before the fill and lies within the new 30 pixel width, so it
    // would turn green if the held DC drew into the new surface.
    EXPECT_EQ(WindowPixel(h, 25, 5), 0u);
    EXPECT_EQ(win32::GetWindowSurface(h)->width(), 30);
    DeleteObject(green);
}

TEST_F(UserPaint, WindowDCsDrawAtTheirOrigins) {
    HWND h = MakeTop(0, 0, 50, 50, WS_POPUP | WS_BORDER | WS_VISIBLE);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    ASSERT_TRUE(dc);
    EXPECT_EQ(WindowFromDC(dc), h);
    SetPixel(dc, 0, 0, RGB(0, 255, 0));
    SetPixel(dc, -1, -1, RGB(0, 255, 0)); // the frame is outside a client DC
    EXPECT_EQ(ReleaseDC(h, dc), 1);
    EXPECT_EQ(ReleaseDC(h, dc), 0); // once only
    EXPECT_EQ(ClientPixel(h, 0, 0), 0x00FF00u);
    // Client (-1, -1) is this border pixel; it keeps its black frame colour because the client DC
    // clips the drawing away.
    EXPECT_EQ(WindowPixel(h, 0, 0), 0u);
    // A window DC has its origin at the outer corner, so here (0, 0) does reach the border.
    HDC wdc = GetWindowDC(h);
    SetPixel(wdc, 0, 0, RGB(0, 0, 255));
    ReleaseDC(h, wdc);
    EXPECT_EQ(WindowPixel(h, 0, 0), 0x0000FFu);

    // A DC that outlives its window draws into the old surface, harmlessly.
    HDC kept = GetDC(h);
    DestroyWindow(h);
    SetPixel(kept, 1, 1, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(h, kept), 1);

    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    ReleaseDC(nullptr, screen);
}

TEST_F(UserPaint, ScrollingMovesPixelsAndInvalidatesWhatIsUncovered) {
    HWND h = MakeTop(0, 0, 40, 20);
    UpdateWindow(h);
    HDC dc = GetDC(h);
    // Each column gets its own x as its red value, so a pixel read back later tells which column
    // it came from.
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y)
            SetPixel(dc, x, y, RGB(x, 0, 0));
    ReleaseDC(h, dc);
    RECT updated;
    int type = ScrollWindowEx(h, -10, 0, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE);
    EXPECT_EQ(type, SIMPLEREGION);
    EXPECT_EQ(updated.left, 30);
    EXPECT_EQ(updated.right, 40);
    // After scrolling by -10, column x shows what was at x + 10: column 0 holds 10 and column 29
    // holds 39. Columns 30 to 39 have no source and are the uncovered area. Red sits in bits 16 to
    // 23, hence the shift.
    EXPECT_EQ(ClientPixel(h, 0, 5), 10u << 16);
    EXPECT_EQ(ClientPixel(h, 29, 5), 39u << 16);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_EQ(u.left, 30);
    // Children move along when asked.
    HWND child = MakeChild(h, 20, 0, 5, 5);
    ScrollWindowEx(h, 0, 3, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
    RECT cr;
    GetWindowRect(child, &cr);
    // The top level window is at the screen's origin, so the child's screen position equals its
    // client position: 0 moved down by 3.
    EXPECT_EQ(cr.top, 3);
}

TEST_F(UserPaint, CaretInvertsItsPixelsWhileShown) {
    HWND h = MakeTop(0, 0, 40, 40);
    UpdateWindow(h);
    ASSERT_TRUE(CreateCaret(h, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(ClientPixel(h, 5, 5), 0xFFFFFFu); // created hidden
    ShowCaret(h);
    EXPECT_EQ(ClientPixel(h, 5, 5), 0u);
    // A caret of 2 by 10 at (5, 5) covers x 5 to 6 and y 5 to 14, so this is its last pixel and
    // (7, 5) is just outside. Inverting turns white into black.
    EXPECT_EQ(ClientPixel(h, 6, 14), 0u);
    EXPECT_EQ(ClientPixel(h, 7, 5), 0xFFFFFFu);
    // Moving a shown caret has to invert the old place a second time, which restores it, before
    // inverting the new one.
    SetCaretPos(20, 5);
    EXPECT_EQ(ClientPixel(h, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(ClientPixel(h, 20, 5), 0u);
    HideCaret(h);
    EXPECT_EQ(ClientPixel(h, 20, 5), 0xFFFFFFu);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 20);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(ShowCaret(h));
}

TEST_F(UserPaint, CaptionShowsTheActivation) {
    HWND a = MakeTop(0, 0, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    UpdateWindow(a);
    // Three pixels below the top sizing frame, which puts the sampled point inside the caption
    // bar.
    int y = GetSystemMetrics(SM_CYFRAME) + 3, x = 30;
    EXPECT_EQ(WindowPixel(a, x, y), Bgr(GetSysColor(COLOR_ACTIVECAPTION)));
    // Creating a second visible window activates it, so the first one's caption has to be redrawn
    // as inactive.
    HWND b = MakeTop(300, 0, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    UpdateWindow(a);
    EXPECT_EQ(GetActiveWindow(), b);
    EXPECT_EQ(WindowPixel(a, x, y), Bgr(GetSysColor(COLOR_INACTIVECAPTION)));
}

// A window activated (or left again) while hidden draws nothing then; showing paints its frame in the
// state it is in at that time.
TEST_F(UserPaint, HiddenWindowsCaptionFollowsTheActivationOnceShown) {
    struct Case {
        bool leftWhileHidden;
        int colour;
    };
    for (const Case c : {Case{false, COLOR_ACTIVECAPTION}, Case{true, COLOR_INACTIVECAPTION}}) {
        HWND a = MakeTop(0, 0, 200, 100, WS_OVERLAPPEDWINDOW);
        HWND b = MakeTop(300, 0, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        const int y = GetSystemMetrics(SM_CYFRAME) + 3, x = 30;
        SetActiveWindow(a);
        ASSERT_EQ(GetActiveWindow(), a);
        // Activation alone must not have drawn the caption, since the window is still hidden.
        EXPECT_NE(WindowPixel(a, x, y), Bgr(GetSysColor(COLOR_ACTIVECAPTION))) << c.leftWhileHidden;
        if (c.leftWhileHidden)
            SetActiveWindow(b);
        // SW_SHOWNA shows without activating; a show that activates would undo the case where the
        // other window was made active first.
        ShowWindow(a, SW_SHOWNA);
        UpdateWindow(a);
        EXPECT_EQ(WindowPixel(a, x, y), Bgr(GetSysColor(c.colour))) << c.leftWhileHidden;
        DestroyWindow(a);
        DestroyWindow(b);
    }
}

TEST_F(UserPaint, WindowsThatNeverValidateDoNotHangThePump) {
    HWND h = MakeTop(0, 0, 20, 20);
    // Claims WM_PAINT without calling BeginPaint, so the update region is never validated and the
    // window stays due for painting.
    Rec().handlers[h] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) { return m == WM_PAINT; };
    InvalidateRect(h, nullptr, TRUE);
    // The test passes only if this call returns: a loop that ran until no window needed painting
    // would never end here.
    win32::PaintPendingWindows();
    EXPECT_GE(Rec().Count(h, WM_PAINT), 1);
    Rec().handlers.clear();
}

} // namespace
