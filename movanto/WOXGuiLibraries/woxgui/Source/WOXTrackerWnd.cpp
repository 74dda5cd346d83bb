// The tracker window way of CQuadrangleTracker: handle geometry, the modal drag with minimum size
// and aspect, the window region of outline and handles, and the tracker window itself.
#include "WOXQuadrangleTracker.h"

#include "core/AspectFit.h"
#include "core/MessageDrain.h"
#include "resources/image_ids.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

std::atomic<bool> g_systemCursors{false};

// One row per handle: corner, centring on x and y, offset in handle sizes on x and y, the handle
// it becomes when inverted on x and on y.
struct HandleRow {
    int corner, cx, cy, ox, oy, invX, invY;
};
constexpr HandleRow kHandles[8] = {
    {0, 0, 0, 0, 0, 1, 3}, {1, 0, 0, -1, 0, 0, 2}, {2, 0, 0, -1, -1, 3, 1}, {3, 0, 0, 0, -1, 2, 0},
    {0, 1, 0, 0, 0, 4, 6}, {1, 0, 1, -1, 0, 7, 5}, {2, 1, 0, 0, -1, 6, 4},  {3, 0, 1, 0, 0, 5, 7},
};

// Per coordinate (x0, y0, x1, ...): the coordinate shared along a rectangle edge, the opposite
// coordinate and its sign (the extent is sign x (opposite - coordinate)).
constexpr int kPartner[8] = {6, 3, 4, 1, 2, 7, 0, 5};
constexpr int kOpposite[8] = {4, 5, 6, 7, 0, 1, 2, 3};
constexpr int kOppositeSign[8] = {1, 1, -1, 1, -1, -1, 1, -1};

LONG RoundHalfAway(double v) {
    return static_cast<LONG>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

bool EmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The tracker cursor pictures of the program by index 0..9.
constexpr UINT kCursorIds[QT_TRACKER_CURSOR_COUNT] = {
    IDC_TRACKER_NWSE, IDC_TRACKER_NESW, IDC_TRACKER_NWSE, IDC_TRACKER_NESW,  IDC_TRACKER_NS,
    IDC_TRACKER_WE,   IDC_TRACKER_NS,   IDC_TRACKER_WE,   IDC_TRACKER_TRACK, IDC_TRACKER_MOVE};

// A rectangle builder of the callbacks; false for a negative size.
bool BuildAnchored(Quadrangle* q, int fixed, LONG w, LONG h, LONG centre) {
    if (w < 0 || h < 0)
        return false;
    LONG l = 0, t = 0;
    switch (fixed) {
    case 0: // top-left stays
        l = q->pt[0].x, t = q->pt[0].y;
        break;
    case 1: // top-right
        l = q->pt[1].x - w, t = q->pt[1].y;
        break;
    case 2: // bottom-right
        l = q->pt[2].x - w, t = q->pt[2].y - h;
        break;
    case 3: // bottom-left
        l = q->pt[3].x, t = q->pt[3].y - h;
        break;
    case 4: // bottom edge, centred on x
        l = centre - RoundHalfAway(w / 2.0), t = q->pt[3].y - h;
        break;
    case 5: // top edge, centred on x
        l = centre - RoundHalfAway(w / 2.0), t = q->pt[0].y;
        break;
    case 6: // left edge, centred on y
        l = q->pt[0].x, t = centre - RoundHalfAway(h / 2.0);
        break;
    default: // right edge, centred on y
        l = q->pt[1].x - w, t = centre - RoundHalfAway(h / 2.0);
        break;
    }
    QuadrangleFromRect(q, l, t, l + w, t + h);
    return true;
}

} // namespace

void SetTrackerSystemCursors(bool on) {
    g_systemCursors = on;
}

bool GetTrackerSystemCursors() {
    return g_systemCursors;
}

// ---- Geometry ----

int CQuadrangleTracker::ProfileHandleSize() {
    static const int size = [] {
        const int v = static_cast<int>(GetProfileIntA("windows", "oleinplaceborderwidth", 4));
        return v > 0 ? v : 4;
    }();
    return size;
}

int CQuadrangleTracker::GetHandleSize() const {
    return ProfileHandleSize();
}

UINT CQuadrangleTracker::GetHandleMask(bool rubberBand) const {
    if (rubberBand)
        return 0;
    const RECT b = QuadrangleBounds(m_quad);
    const int s = GetHandleSize();
    UINT mask = 0x0F;
    if (std::abs(b.right - b.left) - 3 * s > 4)
        mask |= 0x50;
    if (std::abs(b.bottom - b.top) - 3 * s > 4)
        mask |= 0xA0;
    return mask;
}

void CQuadrangleTracker::GetHandleRect(int handle, RECT* out) const {
    if (!out)
        return;
    if (handle < 0 || handle > 7) {
        *out = RECT{};
        return;
    }
    const HandleRow& row = kHandles[handle];
    const int s = GetHandleSize();
    const POINT p = m_quad.pt[row.corner], n = m_quad.pt[(row.corner + 1) % 4];
    const int k = (row.cx || row.cy) ? 1 : 0;
    const LONG left = p.x + row.ox * s + k * ((n.x - p.x) - row.cx * s) / 2;
    const LONG top = p.y + row.oy * s + k * ((n.y - p.y) - row.cy * s) / 2;
    *out = RECT{left, top, left + s, top + s};
}

void CQuadrangleTracker::GetQuadrangle(Quadrangle* out) const {
    if (out)
        *out = m_quad;
}

void CQuadrangleTracker::GetBoundingRect(RECT* out) const {
    QuadrangleBoundingRect(m_quad, out);
}

void CQuadrangleTracker::GetTrueRect(RECT* out) const {
    if (!out)
        return;
    RECT r = QuadrangleBounds(m_quad);
    ForEachShownHandle([&](int, const RECT& hr) {
        r = RECT{std::min(r.left, hr.left), std::min(r.top, hr.top), std::max(r.right, hr.right),
                 std::max(r.bottom, hr.bottom)};
        return false;
    });
    *out = r;
}

int CQuadrangleTracker::HitTestHandles(int x, int y) {
    RECT t;
    GetTrueRect(&t);
    const POINT p{x, y};
    if (m_locked || !PtInRect(&t, p))
        return -1;
    int hit = -1;
    if (ForEachShownHandle([&](int h, const RECT& hr) { return PtInRect(&hr, p) ? (hit = h, true) : false; }))
        return hit;
    return PointInQuadrangle(m_quad, p) ? 8 : -1;
}

int CQuadrangleTracker::HitTest(int x, int y) {
    RECT t;
    GetTrueRect(&t);
    if (!PtInRect(&t, POINT{x, y}))
        return -1;
    return HitTestHandles(x, y);
}

int CQuadrangleTracker::ModifiedCoords(int handle, bool rectangleMode, int out[8]) {
    int n = 0;
    if (handle == 8) {
        for (int i = 0; i < 8; ++i)
            out[n++] = i;
        return n;
    }
    if (handle < 0 || handle > 7)
        return 0;
    if (handle < 4) {
        out[n++] = 2 * handle;
        out[n++] = 2 * handle + 1;
        if (rectangleMode) {
            out[n++] = kPartner[2 * handle];
            out[n++] = kPartner[2 * handle + 1];
        }
        return n;
    }
    const HandleRow& row = kHandles[handle];
    const int next = (row.corner + 1) % 4;
    if (rectangleMode) {
        // The axis on which the handle does not map to itself when inverted.
        const int axis = row.invX != handle ? 0 : 1;
        out[n++] = 2 * row.corner + axis;
        out[n++] = 2 * next + axis;
    } else {
        out[n++] = 2 * row.corner;
        out[n++] = 2 * row.corner + 1;
        out[n++] = 2 * next;
        out[n++] = 2 * next + 1;
    }
    return n;
}

// ---- Settings ----

double CQuadrangleTracker::SetAspectRatio(double ratio) {
    const double previous = m_aspect;
    m_aspect = (ratio > 0.0 && std::isfinite(ratio)) ? ratio : -1.0;
    return previous;
}

void CQuadrangleTracker::SetLocked(bool locked) {
    m_locked = locked;
    RedrawTracker();
}

void CQuadrangleTracker::SetAnchor(POINT anchor) {
    if (m_anchorValid)
        return;
    m_anchor = anchor;
    m_anchorValid = true;
}

void CQuadrangleTracker::SetMinSize(int width, int height) {
    m_minSize = SIZE{width, height};
}

void CQuadrangleTracker::SetKeepAspect(bool keep) {
    m_keepAspect = keep;
    if (!keep || !(m_aspect > 0.0))
        return;
    const RECT b = QuadrangleBounds(m_quad);
    LONG w = b.right - b.left, h = b.bottom - b.top;
    if (w <= 0 || h <= 0)
        return;
    if (m_aspect >= double(w) / double(h))
        h = RoundHalfAway(w / m_aspect);
    else
        w = RoundHalfAway(h * m_aspect);
    const Quadrangle& q = m_quad;
    SetQuadrangle(QuadrangleFromRect(RECT{q.pt[0].x, q.pt[0].y, q.pt[0].x + w, q.pt[0].y + h}), m_visible);
}

void CQuadrangleTracker::SetCursorHandle(HCURSOR cursor, int index) {
    if (index >= 0 && index <= 8)
        m_trackerCursors[index] = cursor;
}

HCURSOR CQuadrangleTracker::GetCursorHandle(int index) const {
    return index >= 0 && index <= 8 ? m_trackerCursors[index] : nullptr;
}

void CQuadrangleTracker::SetColours(COLORREF handle, COLORREF second) {
    m_handleColour = handle;
    m_secondColour = second;
}

void CQuadrangleTracker::GetColours(COLORREF* handle, COLORREF* second) const {
    if (handle)
        *handle = m_handleColour;
    if (second)
        *second = m_secondColour;
}

void CQuadrangleTracker::LoadDefaultCursors() {
    bool any = false;
    HINSTANCE module = GetModuleHandleA(nullptr);
    for (int i = 0; i < QT_TRACKER_CURSOR_COUNT; ++i) {
        m_trackerCursors[i] = LoadCursorA(module, MAKEINTRESOURCEA(kCursorIds[i]));
        any = any || m_trackerCursors[i];
    }
    if (any || !GetTrackerSystemCursors())
        return;
    const LPCSTR system[5] = {IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL};
    for (int i = 0; i < 9; ++i)
        m_trackerCursors[i] = LoadCursorA(nullptr, system[i == 8 ? 4 : (i < 4 ? i % 2 : 2 + i % 2)]);
}

// ---- Adjusting a dragged quadrangle ----

void CQuadrangleTracker::ApplyMinimumSize(int coord, Quadrangle* q, UINT flags) const {
    const int o = kOpposite[coord], g = kOppositeSign[coord];
    LONG& v = QuadCoord(*q, coord);
    const LONG ov = QuadCoord(*q, o);
    const LONG minimum = (coord & 1) ? m_minSize.cy : m_minSize.cx;
    const long long raw = static_cast<long long>(g) * (static_cast<long long>(ov) - v);
    const long long d = (flags & QT_TRACK_INVERT) ? std::llabs(raw) : raw;
    if (d < minimum) {
        // Without inversion the extent stops at the minimum; with it the side it is on stays.
        const int sign = (flags & QT_TRACK_INVERT) && raw < 0 ? -1 : 1;
        v = ov - g * minimum * sign;
    }
}

void CQuadrangleTracker::AdjustQuadrangle(int handle, Quadrangle* q, UINT flags) {
    if (!q || handle < 0 || handle >= 8)
        return;
    int coords[8];
    const int n = ModifiedCoords(handle, (flags & QT_TRACK_RECTANGLE) != 0, coords);
    for (int i = 0; i < n; ++i)
        ApplyMinimumSize(coords[i], q, flags);
    if (!IsRectangleQuadrangle(*q) || !(m_aspect >= 0.1 && m_aspect <= 10.0))
        return;
    if (m_anchorValid) {
        FitQuadrangleToAspect(handle, q, m_aspect, m_anchor, flags, m_windowRect);
        return;
    }
    RECT fitted;
    FitRectToAspect(&fitted, QuadrangleBounds(*q), m_aspect, FIT_COVER | FIT_ALIGN_LEFT | FIT_ALIGN_TOP);
    if (!EmptyRect(fitted))
        *q = QuadrangleFromRect(fitted);
}

int CQuadrangleTracker::FitQuadrangleToAspect(int handle, Quadrangle* q, double aspect, POINT anchor,
                                              UINT flags, const RECT& inside) {
    if (!q || !(aspect > 0.0) || handle < 0 || handle > 7)
        return 0;
    const RECT b = QuadrangleBounds(*q);
    LONG w = q->pt[1].x - q->pt[0].x, h = q->pt[3].y - q->pt[0].y;
    if (w <= 0 || h <= 0 || EmptyRect(b))
        return 0;
    if (handle == 4 || handle == 6)
        w = RoundHalfAway(h * aspect);
    else if (handle == 5 || handle == 7)
        h = RoundHalfAway(w / aspect);
    else if (aspect <= double(w) / double(h))
        h = RoundHalfAway(w / aspect);
    else
        w = RoundHalfAway(h * aspect);
    // The side that stays: the corner opposite the dragged one, or the edge opposite.
    static constexpr int kFixed[8] = {2, 3, 0, 1, 4, 6, 5, 7};
    const int fixed = kFixed[handle];
    const LONG centre = (handle == 4 || handle == 6) ? anchor.x : anchor.y;
    if (!BuildAnchored(q, fixed, w, h, centre))
        return 0;
    if ((flags & QT_TRACK_KEEP_INSIDE) && !EmptyRect(inside)) {
        // Pulled into the window; the other dimension follows the aspect around the same side.
        const RECT r = QuadrangleBounds(*q);
        const LONG iw = inside.right - inside.left, ih = inside.bottom - inside.top;
        const LONG cw = std::min(r.right, iw) - std::max(r.left, LONG{0}),
                   ch = std::min(r.bottom, ih) - std::max(r.top, LONG{0});
        if (cw > 0 && ch > 0 && (cw < w || ch < h)) {
            LONG nw = cw, nh = ch;
            if (double(nw) / double(nh) > aspect)
                nw = RoundHalfAway(nh * aspect);
            else
                nh = RoundHalfAway(nw / aspect);
            Quadrangle clipped = QuadrangleFromRect(RECT{std::max(r.left, LONG{0}), std::max(r.top, LONG{0}),
                                                         std::min(r.right, iw), std::min(r.bottom, ih)});
            BuildAnchored(&clipped, fixed, nw, nh, centre);
            *q = clipped;
        }
    }
    return 1;
}

int CQuadrangleTracker::AspectCallback(int handle, const Quadrangle* /*before*/, Quadrangle* after,
                                       void* context, BOOL /*first*/) {
    auto* tracker = static_cast<CQuadrangleTracker*>(context);
    if (!tracker || !after)
        return 0;
    return FitQuadrangleToAspect(handle, after, tracker->m_aspect, tracker->m_anchor, tracker->m_trackFlags,
                                 tracker->m_windowRect);
}

int CQuadrangleTracker::MinSizeCallback(int /*handle*/, const Quadrangle* before, Quadrangle* after,
                                        void* context, BOOL /*first*/) {
    auto* tracker = static_cast<CQuadrangleTracker*>(context);
    if (!tracker || !before || !after)
        return 0;
    if (after->pt[2].x - after->pt[3].x < tracker->m_minSize.cx)
        for (int i = 0; i < 4; ++i)
            after->pt[i].x = before->pt[i].x;
    if (after->pt[3].y - after->pt[0].y < tracker->m_minSize.cy)
        for (int i = 0; i < 4; ++i)
            after->pt[i].y = before->pt[i].y;
    return 1;
}

// ---- The modal drag ----

bool CQuadrangleTracker::Track(HWND window, int x, int y, UINT flags, TTrackerCallback callback,
                               void* context) {
    const int handle = HitTestHandles(x, y);
    if (handle < 0)
        return false;
    m_trackFlags = flags;
    m_inversion = (flags & QT_TRACK_INVERT) != 0;
    return TrackHandle(handle, window, x, y, flags, callback, context);
}

bool CQuadrangleTracker::TrackRubberBand(HWND window, int x, int y, bool inversion, TTrackerCallback callback,
                                         void* context) {
    const Quadrangle kept = m_quad;
    QuadrangleFromRect(&m_quad, x, y, x, y);
    m_rubberBand = true;
    m_inversion = inversion;
    m_trackFlags = QT_TRACK_RECTANGLE | (inversion ? QT_TRACK_INVERT : 0u);
    ShowTrackerWindow(true);
    TrackHandle(2, window, x, y, m_trackFlags, callback, context);
    m_rubberBand = false;
    ShowTrackerWindow(false);
    if (m_quad != kept)
        return true;
    m_quad = kept;
    return false;
}

bool CQuadrangleTracker::TrackHandle(int handle, HWND window, int x, int y, UINT flags,
                                     TTrackerCallback callback, void* context) {
    if (handle < 0 || handle > 8 || !window)
        return false;
    HWND holder = GetCapture();
    if (holder && holder != window)
        return false;
    AfxLockTempMaps();
    OnTrackStart(m_ownerWnd, window);
    SetCapture(window);
    UpdateWindow(window);
    const Quadrangle kept = m_quad;
    int coords[8];
    const int n = ModifiedCoords(handle, (flags & QT_TRACK_RECTANGLE) != 0, coords);
    LONG offsets[8];
    for (int i = 0; i < n; ++i)
        offsets[i] = QuadCoord(m_quad, coords[i]) - ((coords[i] & 1) ? y : x);
    HDC dc = GetDC(window);
    POINT last{x, y};
    bool moved = false, cancelled = false, firstBand = m_rubberBand;
    m_finishing = false;
    MSG msg{};
    for (;;) {
        if (!GetMessageKeepingQuit(&msg, nullptr, 0, 0)) {
            cancelled = true;
            break;
        }
        if (GetCapture() != window)
            break;
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            if (msg.hwnd && msg.hwnd != window)
                MapWindowPoints(msg.hwnd, window, &p, 1);
            const Quadrangle before = m_quad;
            if (handle == 8) {
                OffsetQuadrangle(&m_quad, p.x - last.x, p.y - last.y);
            } else {
                for (int i = 0; i < n; ++i)
                    QuadCoord(m_quad, coords[i]) = ((coords[i] & 1) ? p.y : p.x) + offsets[i];
            }
            last = p;
            const BOOL first = firstBand ? TRUE : FALSE;
            firstBand = false;
            if (!callback || callback(handle, &before, &m_quad, context, first) == 0)
                AdjustQuadrangle(handle, &m_quad, flags);
            const bool changed = m_quad != before;
            if (changed) {
                OnQuadrangleChanged(before);
                if (msg.message != WM_LBUTTONUP)
                    moved = true;
            }
            if (msg.message == WM_LBUTTONUP) {
                m_finishing = true;
                break;
            }
            if (changed)
                DrawQuadrangle(m_quad, dc, m_ownerWnd);
        } else if (msg.message == WM_ACTIVATE) {
            RedrawTracker();
        } else if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) {
            cancelled = true;
            break;
        } else if (msg.message == WM_KEYDOWN) {
            // Other keys do nothing while dragging.
        } else {
            DispatchMessageA(&msg);
        }
    }
    if (cancelled || !moved)
        m_quad = kept;
    if (m_quad != m_lastDrawn)
        DrawQuadrangle(m_quad, dc, m_ownerWnd);
    if (IsAttached() && msg.message != WM_QUIT)
        m_trackerWnd->PostMessage(msg.message, msg.wParam, msg.lParam);
    ReleaseDC(window, dc);
    if (GetCapture() == window)
        ReleaseCapture();
    AfxUnlockTempMaps();
    m_finishing = false;
    return m_quad != kept;
}

// ---- Drawing ----

HPEN CQuadrangleTracker::CreateOutlinePen() {
    return CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

void CQuadrangleTracker::DrawQuadrangle(const Quadrangle& q, HDC /*dc*/, HWND /*owner*/) {
    m_lastDrawn = q;
    if (!IsAttached())
        return;
    // The outline's path is widened on a private DC so that the caller's DC keeps its objects.
    HDC path = CreateCompatibleDC(nullptr);
    HPEN pen = CreateOutlinePen();
    HGDIOBJ oldPen = SelectObject(path, pen);
    POINT line[5];
    Quadrangle outline = QuadrangleOutline(q);
    OffsetQuadrangle(&outline, -m_windowRect.left, -m_windowRect.top);
    HRGN region = nullptr;
    LOGPEN lp{};
    if (IsRectangleQuadrangle(outline) && GetObjectA(pen, sizeof lp, &lp) == sizeof lp &&
        lp.lopnStyle == PS_SOLID) {
        // An upright outline widens into its four edges: no path to rasterise.
        const LONG w = std::max<LONG>(lp.lopnWidth.x, 1), lo = w / 2, hi = w - lo;
        const RECT b = QuadrangleBounds(outline);
        const RECT edges[4] = {{b.left - lo, b.top - lo, b.right + hi, b.top + hi},
                               {b.left - lo, b.bottom - lo, b.right + hi, b.bottom + hi},
                               {b.left - lo, b.top - lo, b.left + hi, b.bottom + hi},
                               {b.right - lo, b.top - lo, b.right + hi, b.bottom + hi}};
        region = CreateRectRgnIndirect(&edges[0]);
        HRGN edge = CreateRectRgn(0, 0, 0, 0);
        for (int e = 1; e < 4; ++e) {
            SetRectRgn(edge, edges[e].left, edges[e].top, edges[e].right, edges[e].bottom);
            CombineRgn(region, region, edge, RGN_OR);
        }
        DeleteObject(edge);
    } else {
        QuadrangleToPolyline(outline, line, 5);
        BeginPath(path);
        Polyline(path, line, 5);
        EndPath(path);
        WidenPath(path);
        region = PathToRegion(path);
    }
    SelectObject(path, oldPen);
    DeleteObject(pen);
    DeleteDC(path);
    if (!region)
        region = CreateRectRgn(0, 0, 0, 0);
    // Where the outline and handles were shown: what the owner has to paint again.
    HRGN shown = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(m_trackerWnd->GetSafeHwnd(), shown) != ERROR) {
        OffsetRgn(shown, m_windowRect.left, m_windowRect.top);
        m_ownerDirty = shown;
    } else {
        DeleteObject(shown);
    }
    ApplyWindowRegion(region);
    RedrawOwner();
    if (m_ownerDirty) {
        DeleteObject(m_ownerDirty);
        m_ownerDirty = nullptr;
    }
}

void CQuadrangleTracker::SetRegionWithHandles(HRGN region, int grow, BOOL redraw) {
    if (!region)
        return;
    if (!m_locked) {
        HRGN handle = CreateRectRgn(0, 0, 0, 0);
        ForEachShownHandle([&](int, RECT r) {
            OffsetRect(&r, -m_windowRect.left, -m_windowRect.top);
            InflateRect(&r, grow, grow);
            SetRectRgn(handle, r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, handle, RGN_OR);
            return false;
        });
        DeleteObject(handle);
    }
    if (!IsAttached()) {
        DeleteObject(region);
        return;
    }
    HWND wnd = m_trackerWnd->GetSafeHwnd();
    SetWindowRgn(wnd, region, redraw);
    RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CQuadrangleTracker::ApplyWindowRegion(HRGN region) {
    SetRegionWithHandles(region, 0, FALSE);
}

void CQuadrangleTracker::RedrawOwner() {
    // While a quadrangle is drawn only where the tracker window showed it before; else all of it.
    if (m_ownerWnd && IsWindow(m_ownerWnd))
        RedrawWindow(m_ownerWnd, nullptr, m_ownerDirty,
                     RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CQuadrangleTracker::RedrawTracker() {
    if (IsAttached())
        DrawQuadrangle(m_quad, nullptr, m_ownerWnd);
}

void CQuadrangleTracker::ShowTrackerWindow(bool show) {
    m_visible = show;
    if (IsAttached())
        ::ShowWindow(m_trackerWnd->GetSafeHwnd(), show ? SW_SHOWNA : SW_HIDE);
}

CTrackerWnd* CQuadrangleTracker::MakeTrackerWnd(HWND owner) {
    return new CTrackerWnd(m_trackerStyle, this, owner);
}

BOOL CQuadrangleTracker::Attach(HWND owner) {
    Detach();
    if (!owner || !IsWindow(owner))
        return FALSE;
    m_ownerWnd = owner;
    RECT client{};
    GetClientRect(owner, &client);
    m_windowRect = client;
    RECT r = client;
    MapWindowPoints(owner, nullptr, reinterpret_cast<POINT*>(&r), 2);
    HWND parent = GetParent(owner);
    if ((m_trackerStyle & WS_CHILD) && parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return CreateTrackerWnd(owner, 0, "WoxTrackerWnd", r, (m_trackerStyle & WS_CHILD) ? parent : owner);
}

BOOL CQuadrangleTracker::CreateTrackerWnd(HWND owner, DWORD exStyle, LPCTSTR name, const RECT& rect,
                                          HWND parent) {
    CTrackerWnd* wnd = MakeTrackerWnd(owner);
    if (!wnd->CreateTrackerWindow(exStyle, name, rect, parent)) {
        delete wnd;
        m_ownerWnd = nullptr;
        return FALSE;
    }
    m_trackerWnd = wnd;
    SetWindowPos(wnd->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CQuadrangleTracker::Detach() {
    if (m_trackerWnd) {
        if (m_trackerWnd->GetSafeHwnd())
            m_trackerWnd->DestroyWindow();
        delete m_trackerWnd;
        m_trackerWnd = nullptr;
    }
    m_ownerWnd = nullptr;
}

CQuadrangleTracker::~CQuadrangleTracker() {
    Detach();
}

void CQuadrangleTracker::SetTrackerWindowRect(const RECT& rect) {
    m_windowRect = rect;
    if (!IsAttached() || !m_ownerWnd)
        return;
    RECT r = rect;
    MapWindowPoints(m_ownerWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    HWND wnd = m_trackerWnd->GetSafeHwnd();
    if (HWND parent = GetParent(wnd); parent && (GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(wnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    RedrawTracker();
}

// ---- The tracker window ----

CTrackerWnd::CTrackerWnd(DWORD style, CQuadrangleTracker* tracker, HWND owner)
    : m_style(style), m_tracker(tracker), m_owner(owner) {}

CTrackerWnd::~CTrackerWnd() = default;

LPCTSTR CTrackerWnd::WindowClassName() {
    static const std::string name = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;
        wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
        wc.lpszClassName = "WoxTrackerWndClass";
        RegisterClassA(&wc);
        return std::string(wc.lpszClassName);
    }();
    return name.c_str();
}

BOOL CTrackerWnd::CreateTrackerWindow(DWORD exStyle, LPCTSTR name, const RECT& rect, HWND parent) {
    return CreateEx(exStyle, WindowClassName(), name, m_style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent, nullptr);
}

POINT CTrackerWnd::ToOwner(POINT p) const {
    if (m_owner && GetSafeHwnd())
        ::MapWindowPoints(GetSafeHwnd(), m_owner, &p, 1);
    return p;
}

void CTrackerWnd::PaintTracker(HDC dc) {
    if (!m_tracker)
        return;
    const RECT& origin = m_tracker->GetTrackerWindowRect();
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(dc, R2_COPYPEN);
    Quadrangle outline = QuadrangleOutline(m_tracker->GetQuadrangle());
    OffsetQuadrangle(&outline, -origin.left, -origin.top);
    POINT line[5];
    QuadrangleToPolyline(outline, line, 5);
    Polyline(dc, line, 5);
    SetROP2(dc, oldRop);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    COLORREF handle = 0;
    m_tracker->GetColours(&handle, nullptr);
    HBRUSH brush = CreateSolidBrush(handle);
    m_tracker->ForEachShownHandle([&](int, RECT r) {
        OffsetRect(&r, -origin.left, -origin.top);
        FillRect(dc, &r, brush);
        return false;
    });
    DeleteObject(brush);
}

LRESULT CTrackerWnd::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
    POINT p{};
    GetCursorPos(&p);
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    if (vx < 0)
        p.x -= vx;
    if (vy < 0)
        p.y -= vy;
    if (m_owner)
        ::ScreenToClient(m_owner, &p);
    const int hit = m_tracker ? m_tracker->HitTest(p.x, p.y) : -1;
    if (hit < 0)
        return m_owner ? ::SendMessageA(m_owner, WM_SETCURSOR, wParam, lParam) : FALSE;
    if (HCURSOR c = m_tracker->GetCursorHandle(hit))
        ::SetCursor(c);
    return TRUE;
}

LRESULT CTrackerWnd::OnLeftButtonDown(WPARAM wParam, LPARAM lParam) {
    const POINT p = ToOwner(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    if (m_tracker && m_tracker->GetKeepAspect()) {
        m_tracker->SetAnchorValid(false);
        m_tracker->SetAnchor(p);
        m_tracker->Track(m_owner, p.x, p.y, QT_TRACK_RECTANGLE | QT_TRACK_PASS,
                         &CQuadrangleTracker::AspectCallback, m_tracker);
    } else if (m_owner) {
        ::SendMessageA(m_owner, WM_LBUTTONDOWN, wParam, MAKELPARAM(p.x, p.y));
    }
    return 0;
}

LRESULT CTrackerWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        PaintTracker(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        ::BeginPaint(GetSafeHwnd(), &ps);
        ::EndPaint(GetSafeHwnd(), &ps);
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        // Back on top whenever another window was put before it.
        HWND self = GetSafeHwnd();
        if (::GetWindow(self, GW_HWNDPREV))
            ::SetWindowPos(self, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    }
    case WM_SETCURSOR:
        return OnSetCursorMessage(wParam, lParam);
    case WM_MOUSEMOVE:
        if (m_owner) {
            const POINT p =
                ToOwner(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            ::SendMessageA(m_owner, WM_MOUSEMOVE, wParam, MAKELPARAM(p.x, p.y));
        }
        break;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(wParam, lParam);
        break;
    case WM_LBUTTONUP:
        if (m_tracker)
            m_tracker->SetAnchorValid(false);
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- Combo boxes ----

int FitComboDropWidth(HWND combo, bool adjustHeight) {
    if (!combo || !IsWindow(combo))
        return 0;
    const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    HDC dc = GetDC(combo);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(combo, WM_GETFONT, 0, 0)));
    int widest = 0;
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int len = static_cast<int>(::SendMessageA(combo, CB_GETLBTEXTLEN, i, 0));
        if (len <= 0)
            continue;
        text.assign(static_cast<size_t>(len) + 1, '\0');
        ::SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), len, &size);
        widest = std::max<int>(widest, size.cx);
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, oldFont);
    ReleaseDC(combo, dc);
    bool scrollBar = true;
    if (adjustHeight && count > 0) {
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        const int half = (work.bottom - work.top) / 2;
        RECT r{};
        GetWindowRect(combo, &r);
        if (HWND parent = GetParent(combo))
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(combo, r.left, r.top, r.right - r.left, half, FALSE);
        const int field =
            static_cast<int>(::SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        scrollBar = field + count * tm.tmHeight > half;
    }
    const int width =
        widest + 2 * GetSystemMetrics(SM_CXEDGE) + (scrollBar ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    ::SendMessageA(combo, 0x0160 /* CB_SETDROPPEDWIDTH */, static_cast<WPARAM>(width), 0);
    return width;
}
