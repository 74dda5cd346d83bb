/*
 * Lets the user draw a quadrangle as a rubber band, or move it by its corners, edges or interior.
 * TrackRubberBand and Track both go through BeginDrag and then RunCaptureLoop, which feeds mouse
 * positions to DragTo and finishes with EndDrag. m_before holds the shape from the start of the
 * drag: DragTo computes from it and EndDrag restores it when the drag fails. An empty m_client
 * means no limits throughout. In window mode SetQuadrangle shows the shape through an attached
 * tracker window instead of invalidating m_window.
 */
#include "WOXQuadrangleTracker.h"

#include "core/MessageDrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Takes handles 0 to 7: the corners first, then the middles of the sides. Handle 4 lies between
// corners 0 and 1, and handle 7 between 3 and (7 - 3) % 4 = 0.
POINT HandleCentre(const TQuadrangle& q, int handle) {
    if (handle < 4)
        return q.pt[handle];
    const POINT& a = q.pt[handle - 4];
    const POINT& b = q.pt[(handle - 3) % 4];
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

} // namespace

// Without a cursor array the entries stay null, and CursorForHit answers with the arrow.
CQuadrangleTracker::CQuadrangleTracker(HWND window, const HCURSOR cursors[QT_CURSOR_COUNT])
    : m_window(window) {
    for (int i = 0; i < QT_CURSOR_COUNT; ++i)
        m_cursors[i] = cursors ? cursors[i] : nullptr;
}

CQuadrangleTracker::CQuadrangleTracker(HWND window, DWORD trackerStyle)
    : m_trackerStyle(trackerStyle), m_window(window), m_windowMode(true), m_cursors{} {
    LoadDefaultCursors();
}

void CQuadrangleTracker::SetStyle(int handleWidth, int handleHeight, int handleMask, COLORREF colour,
                                  int flag) {
    // At least one pixel each way, so that Paint fills a visible square for an enabled handle.
    m_handleWidth = std::max(handleWidth, 1);
    m_handleHeight = std::max(handleHeight, 1);
    m_styleMask = handleMask;
    m_colour = colour;
    m_flag = flag;
    if (m_shown && m_window)
        InvalidateRect(m_window, nullptr, FALSE);
}

// Limits later drags and key moves; a quadrangle already set is not moved.
void CQuadrangleTracker::SetClientRect(const RECT& rect) {
    m_client = rect;
}

void CQuadrangleTracker::Show(bool show) {
    if (m_shown == show)
        return;
    m_shown = show;
    if (m_window)
        InvalidateRect(m_window, nullptr, FALSE);
}

bool CQuadrangleTracker::HandleEnabled(int handle) const {
    return handle < 4 ? (m_styleMask & QT_HANDLES_CORNERS) != 0 : (m_styleMask & QT_HANDLES_EDGES) != 0;
}

RECT CQuadrangleTracker::HandleRect(int handle) const {
    if (handle < 0 || handle > 7)
        return RECT{};
    // Small handles are still hit within three pixels of their centre.
    const int halfW = std::max(m_handleWidth / 2, 3), halfH = std::max(m_handleHeight / 2, 3);
    const POINT c = HandleCentre(m_quad, handle);
    // The + 1 makes up for PtInRect leaving out right and bottom. A handle 5 wide at x 100 is hit
    // from 97 to 103, though Paint fills only 98 to 102.
    return RECT{c.x - halfW, c.y - halfH, c.x + halfW + 1, c.y + halfH + 1};
}

// The first match wins: corners before edges, and handles before the interior they overlap.
int CQuadrangleTracker::HitTest(POINT point) const {
    for (int handle = 0; handle < 8; ++handle) {
        if (!HandleEnabled(handle))
            continue;
        const RECT r = HandleRect(handle);
        if (PtInRect(&r, point))
            return handle;
    }
    if ((m_styleMask & QT_HANDLES_INSIDE) && PointInQuadrangle(m_quad, point))
        return QT_HIT_INSIDE;
    return QT_HIT_NONE;
}

HCURSOR CQuadrangleTracker::CursorForHit(int hit) const {
    if (hit < 0 || hit >= QT_CURSOR_COUNT || !m_cursors[hit])
        return LoadCursorA(nullptr, IDC_ARROW);
    return m_cursors[hit];
}

void CQuadrangleTracker::ClampInto(TQuadrangle& q) const {
    // An empty rectangle would also break std::clamp, which needs its low limit not above the high
    // one.
    if (IsRectEmpty(&m_client))
        return;
    for (POINT& p : q.pt) {
        p.x = std::clamp(p.x, m_client.left, m_client.right);
        p.y = std::clamp(p.y, m_client.top, m_client.bottom);
    }
}

// The quadrangle as the rectangle from the corner opposite the dragged one, with the height
// following the width at the locked ratio.
void CQuadrangleTracker::ApplyAspect(TQuadrangle& q, int corner) const {
    if (m_aspect <= 0.0)
        return;
    // Adding 2 modulo 4 gives the opposite corner: 0 pairs with 2, and 1 with 3.
    const POINT fixed = q.pt[(corner + 2) % 4];
    const POINT moved = q.pt[corner];
    // Only the width is taken from the pointer; its y just tells whether the rectangle goes up or
    // down. At ratio 2 with the fixed corner at (100,100) and the pointer at (300,150), the size
    // is 200 x 100.
    const LONG width = std::abs(moved.x - fixed.x);
    LONG height = static_cast<LONG>(std::lround(width / m_aspect));
    // Kept inside the client area by shrinking both sides together.
    const LONG sy = moved.y < fixed.y ? -1 : 1, sx = moved.x < fixed.x ? -1 : 1;
    LONG w = width;
    if (!IsRectEmpty(&m_client)) {
        const LONG roomY = sy < 0 ? fixed.y - m_client.top : m_client.bottom - fixed.y;
        if (height > roomY) {
            // Continuing that case with a client bottom of 180: 80 pixels of room cut the height
            // to 80 and the width to 160.
            height = std::max<LONG>(roomY, 0);
            w = static_cast<LONG>(std::lround(height * m_aspect));
        }
    }
    const RECT r{std::min(fixed.x, fixed.x + sx * w), std::min(fixed.y, fixed.y + sy * height),
                 std::max(fixed.x, fixed.x + sx * w), std::max(fixed.y, fixed.y + sy * height)};
    q = QuadrangleFromRect(r);
}

// The whole quadrangle moved by (dx, dy), as far as it stays inside the client area.
void CQuadrangleTracker::OffsetInsideClient(TQuadrangle& q, LONG dx, LONG dy) const {
    const RECT b = QuadrangleBounds(q);
    if (!IsRectEmpty(&m_client)) {
        // The offset is cut, not the corners, so the shape survives. In a client 500 wide, bounds
        // from 450 to 490 asked to move by 30 move by 10.
        dx = std::clamp<LONG>(dx, m_client.left - b.left, m_client.right - b.right);
        dy = std::clamp<LONG>(dy, m_client.top - b.top, m_client.bottom - b.bottom);
    }
    for (POINT& p : q.pt) {
        p.x += dx;
        p.y += dy;
    }
}

void CQuadrangleTracker::BeginDrag(int hit, POINT start) {
    m_dragHit = hit;
    m_dragStart = start;
    m_before = m_quad;
    // Tells DrawOutline that there is no earlier outline to invert back.
    m_outlineDrawn = false;
    // A band begins with no area at the start point; the old quadrangle waits in m_before in case
    // the band is dropped.
    if (hit == kBand)
        m_quad = QuadrangleFromRect(RECT{start.x, start.y, start.x, start.y});
}

void CQuadrangleTracker::DragTo(POINT point) {
    if (m_dragHit == kNoDrag)
        return;
    if (!IsRectEmpty(&m_client)) {
        point.x = std::clamp(point.x, m_client.left, m_client.right);
        point.y = std::clamp(point.y, m_client.top, m_client.bottom);
    }
    // Starting from the saved shape at each step keeps offsets from adding up, and a shape stopped
    // at the client's edge follows the pointer again on its way back.
    TQuadrangle q = m_before;
    const LONG dx = point.x - m_dragStart.x, dy = point.y - m_dragStart.y;
    if (m_dragHit == kBand) {
        // Corner 2 is the moving one; the start point stays.
        q = QuadrangleFromRect(RECT{std::min(m_dragStart.x, point.x), std::min(m_dragStart.y, point.y),
                                    std::max(m_dragStart.x, point.x), std::max(m_dragStart.y, point.y)});
        // Names the corner under the pointer so that ApplyAspect holds the opposite one. A pointer
        // left of and below the start is corner 3, which keeps the start as corner 1.
        const int moving = point.x >= m_dragStart.x ? (point.y >= m_dragStart.y ? 2 : 1)
                                                    : (point.y >= m_dragStart.y ? 3 : 0);
        ApplyAspect(q, moving);
    } else if (m_dragHit >= 0 && m_dragHit < 4) {
        // Without a ratio just this corner moves, and the shape need not stay a rectangle.
        q.pt[m_dragHit] = point;
        if (m_aspect > 0.0) {
            // Locked: the quadrangle is a rectangle again.
            const RECT b = QuadrangleBounds(m_before);
            q = QuadrangleFromRect(b);
            q.pt[m_dragHit] = point;
            const POINT fixed = q.pt[(m_dragHit + 2) % 4];
            TQuadrangle r = QuadrangleFromRect(RECT{std::min(fixed.x, point.x), std::min(fixed.y, point.y),
                                                    std::max(fixed.x, point.x), std::max(fixed.y, point.y)});
            // The corner number is worked out anew because the pointer may cross the fixed corner:
            // dragging corner 2 past it to the upper left makes it corner 0.
            const int moving =
                point.x >= fixed.x ? (point.y >= fixed.y ? 2 : 1) : (point.y >= fixed.y ? 3 : 0);
            ApplyAspect(r, moving);
            q = r;
        }
    } else if (m_dragHit >= 4 && m_dragHit < 8) {
        // A side moves along one axis with both its ends, so a slanted side keeps its slope until
        // ClampInto cuts in.
        switch (m_dragHit) {
        case 4:
            q.pt[0].y += dy;
            q.pt[1].y += dy;
            break;
        case 5:
            q.pt[1].x += dx;
            q.pt[2].x += dx;
            break;
        case 6:
            q.pt[2].y += dy;
            q.pt[3].y += dy;
            break;
        default:
            q.pt[3].x += dx;
            q.pt[0].x += dx;
            break;
        }
        // Limiting the pointer is not enough, as the press may be off the side's centre. A side at
        // 490 grabbed at 488 and dragged to 500 would reach 502 in a client ending at 500.
        ClampInto(q);
    } else if (m_dragHit == QT_HIT_INSIDE) {
        OffsetInsideClient(q, dx, dy);
    }
    m_quad = q;
    DrawOutline(q);
    if (m_dragHit == kBand && m_step)
        m_step(QuadrangleBounds(q));
}

// Returns true only if a new quadrangle was kept; a call with no drag running changes nothing.
bool CQuadrangleTracker::EndDrag(bool cancel) {
    if (m_dragHit == kNoDrag)
        return false;
    if (m_outlineDrawn)
        DrawOutline(m_drawn); // inverted again: gone
    m_outlineDrawn = false;
    const int hit = m_dragHit;
    m_dragHit = kNoDrag;
    bool done;
    if (cancel) {
        done = false;
    } else if (hit == kBand) {
        const RECT b = QuadrangleBounds(m_quad);
        // Both sides must exceed the minimum: with a minimum of 10 x 10, a band 10 wide is dropped
        // whatever its height.
        done = (b.right - b.left) > m_bandMinimum.cx && (b.bottom - b.top) > m_bandMinimum.cy;
    } else {
        // A handle released with the shape unchanged counts as not done.
        done = m_quad != m_before;
    }
    if (!done)
        m_quad = m_before;
    if (m_shown && m_window)
        InvalidateRect(m_window, nullptr, FALSE);
    return done;
}

void CQuadrangleTracker::DrawOutline(const TQuadrangle& q) {
    if (!m_window)
        return;
    HDC dc = GetDC(m_window);
    if (!dc)
        return;
    // R2_NOT inverts the pixels, so drawing the same line a second time brings back what was
    // there. The old outline is therefore drawn again before the new one.
    const int oldRop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    auto poly = [dc](const TQuadrangle& quad) {
        // Polyline does not close a figure by itself, hence the fifth point.
        POINT line[5] = {quad.pt[0], quad.pt[1], quad.pt[2], quad.pt[3], quad.pt[0]};
        Polyline(dc, line, 5);
    };
    if (m_outlineDrawn)
        poly(m_drawn);
    if (m_dragHit != kNoDrag) {
        poly(q);
        m_drawn = q;
        m_outlineDrawn = true;
    } else {
        m_outlineDrawn = false;
    }
    // The old brush and drawing mode go back before the DC is released.
    SelectObject(dc, oldBrush);
    SetROP2(dc, oldRop);
    ReleaseDC(m_window, dc);
}

void CQuadrangleTracker::Paint(HDC dc) const {
    if (!dc || !m_shown)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, m_colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    POINT line[5] = {m_quad.pt[0], m_quad.pt[1], m_quad.pt[2], m_quad.pt[3], m_quad.pt[0]};
    Polyline(dc, line, 5);
    // The pen has to leave the DC before it is deleted; GDI does not delete an object that is
    // still selected.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    HBRUSH brush = CreateSolidBrush(m_colour);
    for (int handle = 0; handle < 8; ++handle) {
        if (!HandleEnabled(handle))
            continue;
        const POINT c = HandleCentre(m_quad, handle);
        const RECT r{c.x - m_handleWidth / 2, c.y - m_handleHeight / 2,
                     c.x - m_handleWidth / 2 + m_handleWidth, c.y - m_handleHeight / 2 + m_handleHeight};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

// Runs its own message loop until the drag ends, so the caller gets the result directly.
bool CQuadrangleTracker::RunCaptureLoop() {
    if (m_window)
        SetCapture(m_window);
    bool cancel = false, ended = false;
    MSG msg{};
    while (!ended) {
        // A false return, as on quit, cancels the drag.
        if (!GetMessageKeepingQuit(&msg, nullptr, 0, 0)) {
            cancel = true;
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            // Under capture the pointer can be left of or above the window; the casts to short
            // keep such coordinates negative.
            POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
            // Positions in a message for another window are converted first, since the quadrangle
            // is in m_window's coordinates.
            if (msg.hwnd && m_window && msg.hwnd != m_window)
                MapWindowPoints(msg.hwnd, m_window, &p, 1);
            // The release is handled as a last move, so its position counts even if no move
            // message came before it.
            DragTo(p);
            ended = msg.message == WM_LBUTTONUP;
            break;
        }
        case WM_KEYDOWN:
            // Other keys are dropped during the drag and do not reach any window.
            if (msg.wParam == VK_ESCAPE) {
                cancel = true;
                ended = true;
            }
            break;
        case WM_RBUTTONDOWN:
        case WM_CANCELMODE:
            cancel = true;
            ended = true;
            break;
        default:
            // Other messages are still dispatched, so painting and timers go on. The capture is
            // checked afterwards because a handler may have changed it.
            DispatchMessageA(&msg);
            // A window that took the capture away ends the drag.
            if (m_window && GetCapture() != m_window) {
                cancel = true;
                ended = true;
            }
            break;
        }
    }
    // A capture now held by another window is left alone.
    if (m_window && GetCapture() == m_window)
        ReleaseCapture();
    return EndDrag(cancel);
}

bool CQuadrangleTracker::TrackRubberBand(POINT start, const std::function<void(const RECT&)>& step) {
    // A start outside the client area is refused before any state changes.
    if (!IsRectEmpty(&m_client) && !PtInRect(&m_client, start))
        return false;
    m_step = step;
    BeginDrag(kBand, start);
    const bool done = RunCaptureLoop();
    // The callback is used only during the loop; clearing it drops whatever it captured from the
    // caller.
    m_step = nullptr;
    return done;
}

// Accepts handles and the interior. The band value goes to BeginDrag through TrackRubberBand
// alone.
bool CQuadrangleTracker::Track(int hit, POINT start) {
    if (hit < 0 || hit > QT_HIT_INSIDE)
        return false;
    BeginDrag(hit, start);
    return RunCaptureLoop();
}

void CQuadrangleTracker::SetQuadrangle(const TQuadrangle& quadrangle, bool show) {
    m_quad = quadrangle;
    m_shown = show;
    if (!m_windowMode) {
        if (m_window)
            InvalidateRect(m_window, nullptr, FALSE);
        return;
    }
    // The window must be attached before it can be shown and drawn, so the first call in window
    // mode attaches it to m_window.
    if (!IsAttached() && m_window)
        Attach(m_window);
    ShowTrackerWindow(show);
    DrawQuadrangle(m_quad, nullptr, m_ownerWnd);
}

// Returns true if the key was used. Escape counts only during a drag; an arrow key counts even
// when the client's edge allows no movement.
bool CQuadrangleTracker::OnKey(UINT key, bool shift) {
    if (key == VK_ESCAPE && IsDragging()) {
        EndDrag(true);
        return true;
    }
    LONG dx = 0, dy = 0;
    const LONG step = shift ? 10 : 1;
    switch (key) {
    case VK_LEFT:
        dx = -step;
        break;
    case VK_RIGHT:
        dx = step;
        break;
    case VK_UP:
        dy = -step;
        break;
    case VK_DOWN:
        dy = step;
        break;
    default:
        return false;
    }
    // Moving during a drag would be lost, as the next DragTo starts from m_before.
    if (!m_shown || IsDragging())
        return false;
    // A step of 10 with 4 pixels left before the edge moves the quadrangle by 4.
    OffsetInsideClient(m_quad, dx, dy);
    if (m_window)
        InvalidateRect(m_window, nullptr, FALSE);
    return true;
}
