/*
 * Shows and drags the rectangle of a screen area in a pop-up window, holding it to an aspect and,
 * if asked, to a list of sizes. A left press in the window picks the callback that Track gets:
 * minimum size, aspect, or aspect followed by the size list. The setters reach a similar result
 * without a drag through ApplyAspectToQuadrangle. Listed sizes include the frame, so aspect
 * arithmetic takes QST_FRAME off first and adds it back afterwards. Screen positions go through
 * VirtualOriginCorrection before they are compared with the quadrangle.
 */
#include "WOXQuadrangleScreenTracker.h"

#include <algorithm>
#include <cmath>

namespace {

// The MPEG-2 video media subtype.
constexpr GUID kMpeg2Video{0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr UINT kIdsScreenCapture = 7580;

// 2.5 gives 3 and -2.5 gives -3. The clamp comes first because lround has no defined result for a
// value that does not fit a 32-bit long.
LONG RoundHalfAway(double v) {
    return static_cast<LONG>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Screen coordinates are negative on monitors left of or above the primary one. With a virtual
// left edge of -1920 the correction is 1920, so screen x -100 becomes 1820.
POINT VirtualOriginCorrection() {
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return POINT{vx < 0 ? -vx : 0, vy < 0 ? -vy : 0};
}

RECT Grown(RECT r) {
    r.left -= 6;
    r.top -= 6;
    r.right += 12;
    r.bottom += 12;
    return r;
}

} // namespace

// ---- The window ----

CScreenTrackerWnd::CScreenTrackerWnd(DWORD style, CQuadrangleTracker* tracker, HWND owner, HWND parent)
    : CTrackerWnd(style, tracker, owner), m_parent(parent) {}

void CScreenTrackerWnd::PaintTracker(HDC dc) {
    if (!m_tracker)
        return;
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0));
    FillRect(dc, &client, hatch);
    DeleteObject(hatch);
    COLORREF colour = 0;
    m_tracker->GetColours(&colour, nullptr);
    HBRUSH brush = CreateSolidBrush(colour);
    // Returning false lets the walk go on to the next handle; HitTestHandles returns true to stop
    // it.
    m_tracker->ForEachShownHandle([&](int, const RECT& r) {
        FillRect(dc, &r, brush);
        return false;
    });
    DeleteObject(brush);
}

LRESULT CScreenTrackerWnd::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
    if (!GetTrackerSystemCursors() || !m_tracker)
        return ::DefWindowProcA(GetSafeHwnd(), WM_SETCURSOR, wParam, lParam);
    POINT p{};
    GetCursorPos(&p);
    const POINT c = VirtualOriginCorrection();
    p.x += c.x;
    p.y += c.y;
    const int hit = m_tracker->HitTest(p.x, p.y);
    if (hit >= 0) {
        if (HCURSOR cursor = m_tracker->GetCursorHandle(hit))
            ::SetCursor(cursor);
        // TRUE ends the processing of WM_SETCURSOR, so default handling does not replace the
        // cursor just set.
        return TRUE;
    }
    return ::DefWindowProcA(GetSafeHwnd(), WM_SETCURSOR, wParam, lParam);
}

LRESULT CScreenTrackerWnd::OnLeftButtonDown(WPARAM, LPARAM lParam) {
    // The cast needs a tracker of this class, which holds for windows made by MakeTrackerWnd.
    auto* tracker = static_cast<CQuadrangleScreenTracker*>(m_tracker);
    if (!tracker)
        return 0;
    // The casts to short keep negative coordinates negative; LOWORD alone would turn -1 into
    // 65535.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HWND window = m_parent ? m_parent : GetSafeHwnd();
    if (tracker->GetKeepAspect()) {
        tracker->SetAnchorValid(false);
        tracker->SetAnchor(p);
        tracker->Track(window, p.x, p.y, QT_TRACK_RECTANGLE | QT_TRACK_PASS,
                       tracker->GetSnapToSizes() ? &CQuadrangleScreenTracker::SizeListCallback
                                                 : &CQuadrangleTracker::AspectCallback,
                       tracker);
    } else {
        tracker->Track(window, p.x, p.y, QT_TRACK_RECTANGLE, &CQuadrangleTracker::MinSizeCallback, tracker);
    }
    return 0;
}

// ---- The tracker ----

CQuadrangleScreenTracker::CQuadrangleScreenTracker(HWND owner, void* captureSettings, HWND redrawWindow)
    : CQuadrangleTracker(owner, DWORD(WS_CHILD)), m_settings(captureSettings), m_redraw(redrawWindow) {
    m_aspect = 1.33;
    m_keepAspect = true;
    // An aspect of -1 asks for the table sizes as they are, with no cut at the desktop.
    m_sizes = SizesFor(m_subtype, -1.0, SIZE{0, 0});
}

// Detaching here still reaches this class's overrides; once the base destructor runs, virtual
// calls no longer do.
CQuadrangleScreenTracker::~CQuadrangleScreenTracker() {
    Detach();
}

std::vector<SIZE> CQuadrangleScreenTracker::SizesFor(const GUID& subtype, double aspect, SIZE desktop) {
    std::vector<SIZE> list;
    if (subtype == kMpeg2Video)
        list = {{352, 288}, {720, 576}};
    else
        list = {{320, 240}, {448, 336}, {480, 360},  {640, 480},
                {768, 576}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (SIZE& s : list) {
        s.cx += QST_FRAME;
        s.cy += QST_FRAME;
    }
    // Without a positive aspect the desktop argument is not looked at.
    if (!(aspect > 0.0))
        return list;
    std::vector<SIZE> out;
    for (SIZE s : list) {
        // The height leads and the width follows. At aspect 1.33 the 320 x 240 entry is 246 high
        // with its frame, and its width becomes round(240 * 1.33) + 6 = 325.
        s.cx = RoundHalfAway((s.cy - QST_FRAME) * aspect) + QST_FRAME;
        // Heights rise through the list, so once an entry is too big the later ones are too. On a
        // 1024 x 768 desktop at 1.33, seven of the eight standard sizes remain; a very small
        // desktop leaves an empty list.
        if (s.cx > desktop.cx + QST_FRAME || s.cy > desktop.cy + QST_FRAME)
            break;
        out.push_back(s);
    }
    return out;
}

// The list returns to the table widths until SetAspectRatio runs again; the current quadrangle is
// not touched.
void CQuadrangleScreenTracker::SetOutputSubtype(const GUID& subtype) {
    m_subtype = subtype;
    m_sizes = SizesFor(m_subtype, -1.0, SIZE{0, 0});
}

// The list must rise in size. Falling below the first entry or passing the last one in either
// direction gives that entry whole, so the result is a listed pair and not a mix of two.
bool CQuadrangleScreenTracker::SnapToSizes(const std::vector<SIZE>& list, LONG* w, LONG* h) {
    if (list.empty() || !w || !h)
        return false;
    const SIZE first = list.front(), last = list.back();
    if (*w < first.cx || *h < first.cy) {
        *w = first.cx, *h = first.cy;
        return true;
    }
    if (*w > last.cx || *h > last.cy || (*w == last.cx && *h == last.cy)) {
        *w = last.cx, *h = last.cy;
        return true;
    }
    for (size_t i = 1; i < list.size(); ++i) {
        const SIZE e = list[i];
        if (e.cx > *w || e.cy > *h) {
            const SIZE p = list[i - 1];
            // Width alone decides between the neighbours, and a tie takes the larger. Between 326
            // x 246 and 454 x 342, a width of 390 is 64 from both and gives 454 x 342, while 380
            // gives 326 x 246.
            const SIZE chosen = (*w - p.cx >= e.cx - *w) ? e : p;
            *w = chosen.cx, *h = chosen.cy;
            return true;
        }
    }
    *w = last.cx, *h = last.cy;
    return true;
}

void CQuadrangleScreenTracker::ApplyAspectToQuadrangle() {
    const RECT b = QuadrangleBounds(m_quad);
    LONG w = b.right - b.left, h = b.bottom - b.top;
    // With no area yet there is nothing to fit; a new ratio is then merely stored.
    if (w <= 0 || h <= 0 || !(m_aspect > 0.0))
        return;
    // A shape too tall for the aspect gets a new height, one too wide a new width. At 1.33, 406 x
    // 206 keeps its height and becomes round(1.33 * 200) + 6 = 272 wide.
    if (m_aspect >= double(w) / double(h))
        h = RoundHalfAway((w - QST_FRAME) / m_aspect) + QST_FRAME;
    else
        w = RoundHalfAway(m_aspect * (h - QST_FRAME)) + QST_FRAME;
    if (m_snap)
        SnapToSizes(m_sizes, &w, &h);
    const POINT lt = m_quad.pt[0];
    CQuadrangleTracker::SetQuadrangle(QuadrangleFromRect(RECT{lt.x, lt.y, lt.x + w, lt.y + h}), m_visible);
}

// Returns the ratio in force before. The ratio and the size list must both be new before
// ApplyAspectToQuadrangle, which reads them.
double CQuadrangleScreenTracker::SetAspectRatio(double ratio) {
    const double previous = m_aspect;
    m_aspect = ratio;
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    m_sizes = SizesFor(m_subtype, ratio, SIZE{desktop.right, desktop.bottom});
    ApplyAspectToQuadrangle();
    return previous;
}

void CQuadrangleScreenTracker::SetKeepAspect(bool keep) {
    m_keepAspect = keep;
    if (keep)
        ApplyAspectToQuadrangle();
}

int CQuadrangleScreenTracker::HitTest(int x, int y) {
    return HitTestHandles(x, y);
}

// Returns the handle number, 8 for the interior or -1. Handles are tried before the interior
// because they overlap it, and a locked tracker is not hit anywhere.
int CQuadrangleScreenTracker::HitTestHandles(int x, int y) {
    RECT t;
    GetTrueRect(&t);
    const POINT p{x, y};
    const RECT grownTrue = Grown(t);
    if (m_locked || !PtInRect(&grownTrue, p))
        return -1;
    int hit = -1;
    if (ForEachShownHandle([&](int h, const RECT& r) {
            const RECT g = Grown(r);
            return PtInRect(&g, p) ? (hit = h, true) : false;
        }))
        return hit;
    Quadrangle q = m_quad;
    // Five pixels around the quadrangle still count as its interior.
    InflateQuadrangle(&q, 5, 5, 5, 5, 5, 5, 5, 5);
    return PointInQuadrangle(q, p) ? 8 : -1;
}

HPEN CQuadrangleScreenTracker::CreateOutlinePen() {
    return CreatePen(PS_SOLID, QST_FRAME, RGB(0, 0, 0));
}

void CQuadrangleScreenTracker::ApplyWindowRegion(HRGN region) {
    SetRegionWithHandles(region, 3, TRUE);
}

void CQuadrangleScreenTracker::RedrawOwner() {
    HWND target = m_redraw ? m_redraw : m_ownerWnd;
    // m_ownerDirty describes the owner window only, so another redraw window is repainted whole.
    // IsWindow covers a target destroyed in the meantime.
    if (target && IsWindow(target))
        RedrawWindow(target, nullptr, target == m_ownerWnd ? m_ownerDirty : nullptr,
                     RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Hands m_parent to the new window, so AttachWithParent stores it before creating that window.
CTrackerWnd* CQuadrangleScreenTracker::MakeTrackerWnd(HWND owner) {
    return new CScreenTrackerWnd(WS_POPUP, this, owner, m_parent);
}

BOOL CQuadrangleScreenTracker::Attach(HWND owner) {
    return AttachWithParent(owner, nullptr);
}

BOOL CQuadrangleScreenTracker::AttachWithParent(HWND owner, HWND parent) {
    Detach();
    m_parent = parent;
    m_ownerWnd = owner;
    const RECT r{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // The window covers the virtual screen: its client coordinates are the quadrangle's.
    m_windowRect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
    char name[128] = "";
    // A missing string resource leaves the title empty and does not stop the attach.
    if (LoadStringA(nullptr, kIdsScreenCapture, name, sizeof name) <= 0)
        name[0] = '\0';
    return CreateTrackerWnd(owner, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, name, r, parent ? parent : owner);
}

// Returns 0 when an argument is missing, 1 when *after holds the snapped rectangle, and -1 when
// the size list is empty and *after is put back to *before.
int CQuadrangleScreenTracker::SizeListCallback(int handle, const Quadrangle* before, Quadrangle* after,
                                               void* context, BOOL first) {
    auto* tracker = static_cast<CQuadrangleScreenTracker*>(context);
    if (!tracker || !before || !after)
        return 0;
    const POINT c = VirtualOriginCorrection();
    RECT inside = tracker->GetTrackerWindowRect();
    OffsetRect(&inside, c.x, c.y);
    POINT anchor = tracker->GetAnchor();
    if (!FitQuadrangleToAspect(handle, after, tracker->m_aspect, anchor, tracker->GetTrackFlags(), inside))
        (void)first;
    const std::vector<SIZE> sizes = tracker->m_sizes;
    RECT b = QuadrangleBounds(*after);
    LONG w = b.right - b.left, h = b.bottom - b.top;
    if (!SnapToSizes(sizes, &w, &h)) {
        *after = *before;
        return -1;
    }
    // The side opposite the dragged handle stays.
    const bool left = handle == 0 || handle == 3 || handle == 7;
    const bool top = handle == 0 || handle == 1 || handle == 4;
    // Dragging handle 0 with right 800 and bottom 600 to a size of 646 x 486 gives left 154 and
    // top 114. Handle 2 keeps left and top instead.
    const LONG l = left ? b.right - w : b.left, t = top ? b.bottom - h : b.top;
    *after = QuadrangleFromRect(RECT{l, t, l + w, t + h});
    return 1;
}
