/*
 * Runs a horizontal or vertical fader whose whole-number position is changed by dragging, page
 * clicks, the wheel, a double click or code, and is reported to a notify window. Init and its
 * variants cut the pictures and set the range; UpdateGeometry derives the track ends and the thumb
 * rectangle. CentreFor turns a position into a pixel, and OnMouseMove does the reverse during a
 * drag. Page clicks, wheel and double clicks go through SetPos, which refuses changes while
 * m_dragging is set unless forced. Reports are sent, not posted, so the owner's handler runs
 * before the fader goes on.
 */
#include "SOLEN/QV_Fader.h"

#include "WOXDIB.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Positions travel in the high word of a scroll message's WPARAM, so a larger number would arrive
// changed: 40000 would be read back as -25536.
bool Fits16(int value) {
    return value >= -32768 && value <= 32767;
}

} // namespace

QV_Fader::QV_Fader() = default;

QV_Fader::~QV_Fader() {
    FreeBuffer();
    delete m_background;
    delete m_wideBackground;
    delete m_level;
    delete m_thumb;
    delete m_thumbDefault;
    delete m_thumbFlash;
    delete m_area;
    delete m_borderBackground;
}

void QV_Fader::FreeBuffer() {
    if (m_memoryBitmap)
        ::DeleteObject(m_memoryBitmap);
    if (m_memoryDC)
        ::DeleteDC(m_memoryDC);
    m_memoryBitmap = nullptr;
    m_memoryDC = nullptr;
}

void QV_Fader::MakeBuffer() {
    FreeBuffer();
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HDC dc = ::GetDC(m_hWnd);
    m_memoryDC = ::CreateCompatibleDC(dc);
    // Made from the window's DC, because a fresh memory DC holds a monochrome bitmap and anything
    // compatible with it would be monochrome too. A side of 0 is raised to 1, so a collapsed
    // window still gets a buffer of its own format.
    m_memoryBitmap =
        ::CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    ::ReleaseDC(m_hWnd, dc);
}

void QV_Fader::MakeWideBackground() {
    delete m_wideBackground;
    m_wideBackground = nullptr;
    if (!m_background || m_background->IsEmpty() || m_background->GetHeader()->biBitCount != 24)
        return;
    const LONG w = m_background->GetWidth(), h = m_background->GetHeight();
    auto* wide = new CDIB;
    if (!wide->Create(w, h, 32, 0) || wide->GetHeader()->biBitCount != 32) {
        delete wide;
        return;
    }
    // Both keep their rows bottom-up: row r of one is row r of the other.
    for (LONG r = 0; r < h; ++r) {
        const BYTE* from = m_background->GetBits() + int64_t(r) * m_background->GetStride();
        auto* to = reinterpret_cast<uint32_t*>(wide->GetBits() + int64_t(r) * wide->GetStride());
        for (LONG x = 0; x < w; ++x, from += 3)
            to[x] = uint32_t(from[0]) | uint32_t(from[1]) << 8 | uint32_t(from[2]) << 16;
    }
    wide->PixelsChanged();
    m_wideBackground = wide;
}

bool QV_Fader::Init(int id, int maximum, int defaultValue, int position, CWnd* notify, const CDIB* background,
                    const CDIB* thumbSheet, int flags, int left, int top, int right, int bottom,
                    int thumbWidth, int thumbHeight) {
    if (!Fits16(maximum) || !Fits16(defaultValue) || !Fits16(position)) {
        TraceLog("QV_Fader : range %ld outside 16 bits refused\n", int32_t(maximum));
        return false;
    }
    MakeBuffer();
    m_id = id;
    m_notify = notify;
    m_maximum = maximum;
    m_default = defaultValue;
    m_remembered = m_position = position;
    m_minimum = 0;
    m_flags = flags;
    const RECT element{left, top, right, bottom};
    m_client = RECT{0, 0, right - left, bottom - top};
    const bool cut = qv::CutElement(m_background, background, element, "Cannot load BackGroundBitmap\n");
    MakeWideBackground();
    // A missing background sheet ends the setup here, still with true: range and notify window are
    // set, but no thumb is cut and no geometry computed. With a sheet whose cut failed, the setup
    // goes on to the thumb.
    if (!cut && !background)
        return true;
    // Normal, default and flash thumbs lie side by side for a horizontal fader and one below the
    // other for a vertical one: with left 0 and width 20 they are cut at 0, 20 and 40. A stretched
    // thumb takes the whole element rectangle and cuts no default or flash picture.
    RECT thumb{left, top, left + thumbWidth, top + thumbHeight};
    if (flags & QVF_STRETCHED_THUMB)
        thumb = element;
    if (!thumbSheet) {
        TraceLog("Cannot load ThumbBitmap\n");
        return true;
    }
    qv::CutElement(m_thumb, thumbSheet, thumb, "Cannot load ThumbBitmap\n");
    if (!(flags & QVF_STRETCHED_THUMB)) {
        const int dx = Horizontal() ? thumbWidth : 0, dy = Horizontal() ? 0 : thumbHeight;
        OffsetRect(&thumb, dx, dy);
        qv::CutElement(m_thumbDefault, thumbSheet, thumb, "Cannot load ThumbDefaultBitmap\n");
        OffsetRect(&thumb, dx, dy);
        qv::CutElement(m_thumbFlash, thumbSheet, thumb, "Cannot load ThumbFlashBitmap\n");
    }
    SetThumbSize(thumb.right - thumb.left, thumb.bottom - thumb.top);
    m_pageStep = 10;
    m_client = RECT{0, 0, right - left, bottom - top};
    UpdateGeometry(m_client);
    return true;
}

bool QV_Fader::InitBackground(int id, int maximum, int defaultValue, int position, CWnd* notify,
                              const CDIB* background, int flags, int left, int top, int right, int bottom) {
    // With a null thumb sheet Init stops before the page step and the geometry; SetThumbBitmaps
    // sets both later.
    return Init(id, maximum, defaultValue, position, notify, background, nullptr, flags, left, top, right,
                bottom, 0, 0);
}

bool QV_Fader::InitWithBorders(int id, int maximum, int defaultValue, int position, CWnd* notify,
                               const CDIB* background, int flags, int left, int top, int right, int bottom,
                               const RECT* borders) {
    if (!InitBackground(id, maximum, defaultValue, position, notify, background, flags, left, top, right,
                        bottom))
        return false;
    if (borders && m_background && !m_background->IsEmpty()) {
        m_borders = *borders;
        delete m_borderBackground;
        m_borderBackground = new CWOX_DIB;
        if (!m_borderBackground->LoadFromBitmap(
                reinterpret_cast<const BITMAPINFO*>(m_background->GetHeader()), m_background->GetBits())) {
            delete m_borderBackground;
            m_borderBackground = nullptr;
        }
    }
    return true;
}

void QV_Fader::SetThumbBitmaps(const CDIB* sheet, const RECT& normal, const RECT& atDefault) {
    if (!sheet) {
        TraceLog("Cannot load ThumbBitmap\n");
        return;
    }
    qv::CutElement(m_thumb, sheet, normal, "Cannot load ThumbBitmap\n");
    if (!(m_flags & QVF_STRETCHED_THUMB))
        qv::CutElement(m_thumbDefault, sheet, atDefault, "Cannot load ThumbDefaultBitmap\n");
    m_thumbWidth = normal.right - normal.left;
    m_thumbHeight = normal.bottom - normal.top;
    m_pageStep = 10;
    UpdateGeometry(m_client);
}

void QV_Fader::SetAreaBitmap(const CDIB* sheet, int left, int top, int right, int bottom) {
    qv::CutElement(m_area, sheet, RECT{left, top, right, bottom}, "Cannot load AreaBackGroundBitmap\n");
}

void QV_Fader::SetArea(int start, int end, BYTE redraw) {
    const bool changed = start != m_areaStart || end != m_areaEnd;
    m_areaStart = start;
    m_areaEnd = end;
    if (redraw && changed && m_hWnd)
        Repaint();
}

void QV_Fader::SetLevelBitmap(const CDIB* sheet, const RECT* rect) {
    if (!sheet)
        return;
    RECT r{};
    if (rect) {
        r = *rect;
    } else {
        // Without a rectangle the sheet is read as a picture of the notify window, and the part
        // under the control is cut out: a control at screen (340, 220) in an owner at (300, 200)
        // starts at (40, 20). Both windows must exist, otherwise nothing changes.
        if (!m_notify || !m_notify->m_hWnd || !m_hWnd)
            return;
        RECT mine{}, owner{};
        ::GetWindowRect(m_hWnd, &mine);
        ::GetWindowRect(m_notify->m_hWnd, &owner);
        r = mine;
        OffsetRect(&r, -owner.left, -owner.top);
    }
    qv::CutElement(m_level, sheet, r, nullptr);
    m_levelOn = 1;
    m_levelHeadWidth = 0;
    m_levelMiddleWidth = 0;
}

bool QV_Fader::SetRange(int minimum, int maximum) {
    if (!Fits16(minimum) || !Fits16(maximum))
        return false;
    m_minimum = minimum;
    m_maximum = maximum;
    return true;
}

// A width or height that is negative or larger than the client is skipped on its own and the old
// one kept. Without a window m_client is the limit, which is why Init fills it before calling
// this.
void QV_Fader::SetThumbSize(int width, int height) {
    RECT client = m_client;
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    if (width >= 0 && width <= client.right - client.left)
        m_thumbWidth = width;
    if (height >= 0 && height <= client.bottom - client.top)
        m_thumbHeight = height;
}

void QV_Fader::SetEnabled(bool enabled) {
    m_enabled = enabled ? 1 : 0;
    if (!m_hWnd)
        return;
    ::UpdateWindow(m_hWnd);
    ::EnableWindow(m_hWnd, enabled);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

// Maps a value to the thumb's centre, between m_halfThumb and m_trackEnd. With a client of 200, a
// thumb of 20 and a range of 0 .. 100 these are 10 and 190, the scale is 1.8, and value 50 lands
// on pixel 100. A vertical fader counts down from the maximum, so 100 sits at the top, on pixel
// 10. An empty range would divide by 0 and gets m_trackEnd instead.
int QV_Fader::CentreFor(int value) const {
    const int H = m_trackEnd, F = m_halfThumb;
    if (m_maximum == m_minimum)
        return H;
    const double scale = double(H - F) / double(m_maximum - m_minimum);
    const int offset = Horizontal() ? value - m_minimum : m_maximum - value;
    return int(std::trunc(scale * offset + F));
}

void QV_Fader::UpdateGeometry(const RECT& client) {
    const bool horizontal = Horizontal();
    const int along = horizontal ? client.right - client.left : client.bottom - client.top;
    const int across = horizontal ? client.bottom - client.top : client.right - client.left;
    const int t = horizontal ? m_thumbWidth : m_thumbHeight;
    const int tAcross = horizontal ? m_thumbHeight : m_thumbWidth;
    // The centre stays about half a thumb away from either end; the far end rounds that half up,
    // so a thumb of 21 loses 10 pixels at the start and 11 at the end. Both fields must be set
    // before CentreFor reads them.
    m_trackEnd = along - int(std::trunc((t + 1) * 0.5));
    m_halfThumb = t / 2;
    m_thumbCentre = CentreFor(m_position);
    const int inset = (across - tAcross) / 2;
    int start = m_thumbCentre - t / 2;
    int end = start + t;
    // Keeps the rectangle at least 8 pixels long where the client allows it: in a client of 200, a
    // thumb of 4 centred on 198 would start at 196 but is moved back to 192 and ends at 200.
    start = along - 8 < 0 ? 0 : std::clamp(start, 0, along - 8);
    end = std::min(along, std::max(start + 8, end));
    if (horizontal)
        m_thumbRect = RECT{client.left + start, client.top + inset, client.left + end, client.bottom - inset};
    else
        m_thumbRect = RECT{client.left + inset, client.top + start, client.right - inset, client.top + end};
}

int QV_Fader::HitTest(int x, int y) {
    const POINT p{x, y};
    if (PtInRect(&m_thumbRect, p))
        return 1;
    const bool horizontal = Horizontal();
    const int length =
        horizontal ? m_thumbRect.right - m_thumbRect.left : m_thumbRect.bottom - m_thumbRect.top;
    if (length > 6)
        return 0;
    RECT wide = m_thumbRect;
    if (horizontal)
        InflateRect(&wide, 3, 0);
    else
        InflateRect(&wide, 0, 3);
    return PtInRect(&wide, p) ? 1 : 0;
}

void QV_Fader::Repaint() {
    if (!m_hWnd)
        return;
    if (m_flags & QVF_REDRAW_NOW)
        ::RedrawWindow(m_hWnd, &m_client, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    else
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void QV_Fader::SendScroll(HWND to, UINT message, int code, int position) {
    if (to)
        ::SendMessageA(to, message, MAKEWPARAM(WORD(code), WORD(position)), reinterpret_cast<LPARAM>(m_hWnd));
}

void QV_Fader::Notify(UINT message, LPARAM value) {
    if (m_notify && m_notify->m_hWnd)
        ::SendMessageA(m_notify->m_hWnd, message, WPARAM(m_id), value);
}

void QV_Fader::SetPos(int value, bool notify, bool force) {
    // A drag keeps its hold on the thumb unless the caller forces the change. A value outside the
    // range is dropped, not clamped. The current value sends nothing, so an owner that answers a
    // report by setting the same value doesn't start a loop.
    if ((m_dragging && !force) || value < m_minimum || value > m_maximum || value == m_position)
        return;
    m_position = value;
    m_thumbCentre = CentreFor(value);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &m_client, TRUE);
    if (!notify)
        return;
    HWND to = m_notify ? m_notify->m_hWnd : nullptr;
    // m_position already holds the new value when the owner hears of it. It is read again for the
    // second message, so a scroll handler that sets another position makes the second message
    // carry that one.
    if (Horizontal()) {
        SendScroll(to, WM_HSCROLL, 0, m_position);
        Notify(QVM_FADER_HPOS, m_position);
    } else {
        SendScroll(to, WM_VSCROLL, 0, m_position);
        Notify(QVM_FADER_VPOS, m_position);
    }
}

void QV_Fader::SetPosSilent(int value) {
    if (value < m_minimum || value > m_maximum || value == m_position)
        return;
    m_position = value;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, &m_client, TRUE);
}

void QV_Fader::CancelDrag(bool reportEnd) {
    const bool wasDragging = m_dragging != 0;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: WindowProc would
    // otherwise find the drag still running and report its end a second time. OnLButtonUp keeps
    // the same order.
    m_dragging = 0;
    if (m_hWnd && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (wasDragging && reportEnd)
        Notify(QVM_FADER_DRAGEND, m_position);
}

void QV_Fader::OnLButtonDown(UINT, POINT p) {
    if (HitTest(p.x, p.y) || (m_flags & QVF_DRAG_ANYWHERE)) {
        ::SetCapture(m_hWnd);
        m_lastMouse = p;
        // The drag counts from the thumb's centre, not from the mouse, so a thumb gripped off
        // centre doesn't jump.
        m_dragPixel = m_thumbCentre;
        m_dragging = 1;
        Notify(QVM_FADER_DRAGSTART, 0);
        return;
    }
    const int half = m_thumbHeight / 2;
    const int G = m_thumbCentre;
    int target = m_position;
    if (Horizontal()) {
        if (p.x > G + half)
            target += m_pageStep;
        else if (p.x < G - half)
            target -= m_pageStep;
    } else {
        if (p.y > G + half)
            target -= m_pageStep;
        else if (p.y < G - half)
            target += m_pageStep;
    }
    // A page that would leave the range is dropped, not shortened: at 95, with a maximum of 100
    // and a page of 10, the click does nothing.
    if (target != m_position && target >= m_minimum && target <= m_maximum)
        SetPos(target, true, false);
}

void QV_Fader::OnMouseMove(POINT p) {
    ShowStatusText();
    if (!m_dragging)
        return;
    const int old = static_cast<short>(m_position);
    if (Horizontal()) {
        // m_dragPixel isn't held to the track: a mouse pulled 30 pixels past the end has to come
        // back those 30 before the thumb moves again.
        m_dragPixel += p.x - m_lastMouse.x;
        if (m_flags & QVF_DRAG_ANYWHERE)
            m_dragPixel += m_lastMouse.y - p.y;
    } else {
        m_dragPixel += p.y - m_lastMouse.y;
    }
    m_lastMouse = p;
    const int H = m_trackEnd, F = m_halfThumb;
    int code = 0;
    int centre = m_dragPixel;
    if (centre > H) {
        centre = H;
        code = 6;
    }
    if (centre < F) {
        centre = F;
        code = 7;
    }
    m_thumbCentre = centre;
    // The inverse of CentreFor: with m_halfThumb 10, m_trackEnd 190 and a range of -50 .. 50,
    // centre 100 is fraction 0.5 and gives 50 - 50 = 0. A track without length would divide by 0,
    // so it yields the maximum.
    int value = m_maximum;
    if (H != F) {
        const double range = double(m_maximum) - double(m_minimum);
        const double fraction = double(centre - F) / double(H - F);
        const double along = Horizontal() ? fraction * range : range - range * fraction;
        value = int(std::lround(along)) + m_minimum;
    }
    m_position = value;
    Repaint();
    const int now = m_position;
    HWND to = m_notify ? m_notify->m_hWnd : nullptr;
    const bool step = (m_flags & QVF_STEP_MODE) != 0;
    if (Horizontal() && !(m_flags & QVF_REPORT_VERTICAL)) {
        // Step mode sends one message for each unit moved, but with the final value in all of
        // them: going from 40 to 43 sends 43 three times.
        if (step) {
            for (int i = 0; i < std::abs(now - old); ++i)
                Notify(QVM_FADER_HPOS, now);
        } else {
            SendScroll(to, WM_HSCROLL, code, now);
            Notify(QVM_FADER_HPOS, now);
        }
        return;
    }
    // Here the steps are framed by a begin message with their number and an end message, and both
    // go out even for 0 steps.
    if (step) {
        const int steps = std::abs(now - old);
        Notify(QVM_FADER_STEPS_BEGIN, steps);
        for (int i = 0; i < steps; ++i) {
            SendScroll(to, WM_VSCROLL, code, now);
            Notify(QVM_FADER_VPOS, now);
        }
        Notify(QVM_FADER_STEPS_END, 0);
    } else {
        SendScroll(to, WM_VSCROLL, code, now);
        Notify(QVM_FADER_VPOS, now);
    }
}

void QV_Fader::OnLButtonUp(UINT flags, POINT p) {
    if (!m_dragging)
        return;
    m_dragging = 0;
    ::ReleaseCapture();
    HWND parent = ::GetParent(m_hWnd);
    SendScroll(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL, 4, m_position);
    Notify(QVM_FADER_DRAGEND, m_position);
    if (parent)
        ::PostMessageA(parent, WM_LBUTTONUP, flags, MAKELPARAM(WORD(p.x), WORD(p.y)));
}

void QV_Fader::OnDoubleClick(UINT flags, POINT p) {
    if ((m_flags & QVF_NO_DOUBLECLICK) || !HitTest(p.x, p.y))
        return;
    // Toggles between the default and the value left behind: with a default of 50, a double click
    // at 70 goes to 50 and the next one back to 70. The first press of the pair began a drag, but
    // its release ended it, so SetPos isn't blocked.
    int target;
    if (m_position == m_default) {
        target = m_remembered;
    } else {
        m_remembered = m_position;
        target = m_default;
    }
    SetPos(target, true, false);
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageA(parent, WM_LBUTTONDBLCLK, flags, MAKELPARAM(WORD(p.x), WORD(p.y)));
}

LRESULT QV_Fader::OnWheel(WPARAM wParam) {
    const int step = qv::ShiftHeld() ? 1 : 10;
    // Clamped, unlike a page click, so the wheel reaches the ends: 95 plus 10 becomes 100.
    const int value = std::clamp(m_position + qv::WheelDirection(wParam) * step, m_minimum, m_maximum);
    if (value != m_position)
        SetPos(value, true, false);
    return 1;
}

void QV_Fader::OnSize() {
    MakeBuffer();
}

LRESULT QV_Fader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read as signed, because a captured mouse can be left of or above the control, where
    // coordinates are negative.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE: {
        // The buffer still has the old size, so it goes before the base class handles the change;
        // OnSize then makes a new one.
        FreeBuffer();
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        OnSize();
        return r;
    }
    case WM_LBUTTONDOWN:
        OnLButtonDown(UINT(wParam), p);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(p);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(UINT(wParam), p);
        break;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(UINT(wParam), p);
        break;
    case WM_KEYDOWN:
        // This is bit 30 of lParam, set when the key was already down: auto-repeat stops here, and
        // the parent gets the first press and the release.
        if (HIWORD(lParam) & 0x4000)
            return 0;
        [[fallthrough]];
    case WM_KEYUP:
        if (HWND parent = ::GetParent(m_hWnd))
            ::SendMessageA(parent, message, wParam, lParam);
        break;
    case WM_TIMER:
        m_flash = !m_flash;
        ::InvalidateRect(m_hWnd, &m_client, TRUE);
        return 0;
    case QVM_MOUSEWHEEL:
        return OnWheel(wParam);
    case WM_CAPTURECHANGED:
        // The mouse taken away during a drag (a window disabled, another capture): the drag
        // ends, and the notify window hears so as after a release.
        if (m_dragging && reinterpret_cast<HWND>(lParam) != m_hWnd)
            CancelDrag(true);
        break;
    case WM_DESTROY:
        // A running drag ends here while the window handle still exists, since the capture is
        // tested by that handle.
        CancelDrag();
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
