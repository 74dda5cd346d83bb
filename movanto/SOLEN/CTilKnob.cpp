/*
 * Shows a rotary knob and turns clicks, drags and the wheel into an integer value, which it sends
 * to a notify window. One of the Init methods must succeed first, because drawing and dragging
 * divide by the maximum it stores. WindowProc passes messages to the handlers, which change the
 * value, report it through Changed and invalidate the window; OnPaint then derives the picture
 * frame or the pointer from the value alone. A drag is a small sequence kept in m_mouseState
 * between button press and mouse moves.
 */
#include "SOLEN/CTilKnob.h"

#include "SOLEN/KnobGeometry.h"
#include "SOLEN/QVBase.h"
#include "SOLEN/SkinImages.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegree = 0.017453333333333335;
constexpr double kPi = 3.14159265358979323846;

} // namespace

// The image object exists from the start and belongs to the knob, as does the strip; the
// destructor frees both.
CTilKnob::CTilKnob() : m_knob(new CDIB) {}

CTilKnob::~CTilKnob() {
    delete m_knob;
    delete m_strip;
}

// The maximum is cut to 16 bits before the check, so 40000 turns negative and is refused. A
// refusal comes before any field is set and leaves an earlier setup intact. The start value is
// stored unclamped; the drawing helpers clamp it themselves.
bool CTilKnob::Init(int id, int maximum, int defaultValue, COLORREF keyMarker, int value, CWnd* notify,
                    int options) {
    const int top = static_cast<short>(maximum);
    if (top <= 0)
        return false;
    m_id = id;
    m_maximum = top;
    m_default = static_cast<short>(defaultValue);
    m_keyMarker = keyMarker;
    m_value = m_remembered = value;
    m_notify = notify;
    m_transparent = (options & QVK_TRANSPARENT) != 0;
    m_endless = (options & QVK_ENDLESS) != 0;
    m_style = options | 0x10;
    m_pictureStrip = 0;
    return true;
}

bool CTilKnob::InitBitmap(int id, int maximum, int defaultValue, const CDIB* sheet, int value, CWnd* notify,
                          int options, int left, int top, int right, int bottom) {
    if (!Init(id, maximum, defaultValue, kQVKeyColour, value, notify, options))
        return false;
    if (!sheet)
        return false;
    // A rectangle without width or height stands for the whole sheet.
    if (left == right || top == bottom)
        return CopyDIBRect(m_knob, sheet, 0, 0, sheet->GetWidth(), sheet->GetHeight()) != 0;
    return qv::CutElement(m_knob, sheet, RECT{left, top, right, bottom}, nullptr);
}

bool CTilKnob::InitPictureStrip(int id, int maximum, int defaultValue, const char* imageName, int value,
                                CWnd* notify, int options, int columns, int rows) {
    if (!Init(id, maximum, defaultValue, kQVKeyColour, value, notify, options))
        return false;
    // At least one column and one row keep the frame count and the divisors in OnPaint above zero.
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    m_frameCount = m_columns * m_rows;
    // Has to follow Init, which clears the flag.
    m_pictureStrip = (options & QVK_PICTURE_STRIP) != 0;
    char folder[MAX_PATH] = {};
    GetLegacySkinFolder(folder, sizeof folder);
    delete m_strip;
    // Cleared before the search so that a failed one leaves no pointer to the deleted image. While
    // it is null, OnPaint draws the line pointer instead.
    m_strip = nullptr;
    return FindSkinImage(imageName, folder, &m_strip, 1, nullptr) != 0;
}

// SendMessageA returns only after the receiver has handled the message, so m_value must be final
// before this call.
void CTilKnob::Changed() {
    if (m_notify && m_notify->m_hWnd)
        ::SendMessageA(m_notify->m_hWnd, QVM_KNOB_VALUE, WPARAM(m_id), m_value);
}

// Reports and repaints even when the value stays at a limit.
void CTilKnob::StepValue(int delta) {
    int v = m_value + delta;
    if (m_endless) {
        // Wrapping by the maximum makes 0 and the maximum the same position: with 100, a step of
        // 10 from 95 gives 5, and a step of -10 from 5 gives 95. Without the endless option the
        // clamp stops at 100 and 0.
        while (v < 0)
            v += m_maximum;
        while (v > m_maximum)
            v -= m_maximum;
    }
    m_value = std::clamp(v, 0, m_maximum);
    Changed();
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

int CTilKnob::FrameFor(int value) const {
    const int c = std::clamp(value, 0, m_maximum);
    // The product is formed in 64 bits so it cannot overflow. With a maximum of 100 and 32 frames,
    // value 50 gives frame 16, while 100 gives 32 and is moved back to the last frame, 31.
    int index = int(int64_t(c) * m_frameCount / m_maximum);
    if (index == m_frameCount)
        index = m_frameCount - 1;
    return index;
}

// The angle runs clockwise from straight down. A limited knob travels 300 degrees and starts at
// 30, so value 50 of 100 lies at 150 + 30 = 180 degrees, straight up; an endless knob uses the
// full circle.
POINT CTilKnob::PointerTip(int value, int side) const {
    const int c = std::clamp(value, 0, m_maximum);
    const double degrees = double(c) * (m_endless ? 360 : 300) / m_maximum;
    const double angle = (m_endless ? degrees : degrees + 30) * kDegree;
    const int half = side / 2;
    // The two flags add up: with both set, the pointer is 15 pixels shorter than half the side.
    int radius = (m_style & QVK_SHORT_POINTER) ? half - 12 : half - 6;
    if (m_style & QVK_SHORTER_POINTER)
        radius -= 3;
    return POINT{int(std::trunc(half - radius * std::sin(angle))),
                 int(std::trunc(half + radius * std::cos(angle)))};
}

void CTilKnob::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        const int s = client.right - client.left, half = s / 2;
        if (m_pictureStrip && m_strip && !m_strip->IsEmpty() && m_columns > 0 && m_rows > 0) {
            const int index = FrameFor(m_value);
            const int column = std::clamp(index % m_columns, 0, m_columns);
            // Frames are numbered from the top row but the source row is counted from the bottom.
            // With 8 columns and 4 rows, frame 10 is in column 2 and row 1 from the top, which is
            // row 2 from the bottom.
            const int rowFromBottom = std::clamp(m_rows - index / m_columns - 1, 0, m_rows);
            m_strip->Draw(dc, 0, 0, s, s, column * s, rowFromBottom * s, false);
        } else {
            if (m_keyMarker == kQVKeyColour && m_knob && !m_knob->IsEmpty()) {
                if (m_transparent)
                    qv::DrawKeyed(m_knob, dc, 0, 0);
                else
                    m_knob->DrawAt(dc, 0, 0);
            }
            const POINT tip = PointerTip(m_value, s);
            HPEN pen =
                ::CreatePen(PS_SOLID, 2, m_value == m_default ? m_defaultPointerColour : m_pointerColour);
            // The old pen is kept and selected again before the deletion, since a pen must not be
            // deleted while it is selected.
            HGDIOBJ old = ::SelectObject(dc, pen);
            ::MoveToEx(dc, half, half, nullptr);
            ::LineTo(dc, tip.x, tip.y);
            ::SelectObject(dc, old);
            ::DeleteObject(pen);
        }
    }
    ::EndPaint(m_hWnd, &ps);
}

void CTilKnob::OnLButtonDown(POINT p) {
    // Keeps the value from before the click for OnDoubleClick. Values within one step of the
    // default are not kept, so the click that begins a double click cannot replace the remembered
    // one.
    if (std::abs(m_value - m_default) > 1)
        m_remembered = m_value;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    StepValue(p.x > client.right / 2 ? 1 : -1);
    ::SetCapture(m_hWnd);
    m_mouseState = 1;
}

void CTilKnob::OnMouseMove(UINT keys, POINT p) {
    if (!(keys & MK_LBUTTON) || ::GetCapture() != m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int h = (client.bottom - client.top) / 2;
    if (m_mouseState == 1) {
        const double g = double(m_value) / m_maximum;
        // Here the angle runs anticlockwise from the right. A limited knob goes from 240 degrees
        // at 0 through 90 at the middle to -60 at the maximum, matching PointerTip, so the cursor
        // lands on the rim where the pointer shows and the drag starts without a jump.
        const double angle = m_endless ? (3 - 4 * g) * kPi / 2 : (4 - 5 * g) * kPi / 3;
        RECT window{};
        ::GetWindowRect(m_hWnd, &window);
        ::SetCursorPos(window.left + h + int(std::trunc((h - 1) * std::cos(angle))),
                       window.top + h - int(std::trunc((h - 1) * std::sin(angle))));
        m_mouseState = 2;
        return;
    }
    // Swallows the next move, the one that SetCursorPos itself causes, so that it does not count
    // as dragging.
    if (m_mouseState == 2) {
        m_mouseState = 0;
        return;
    }
    const double fraction =
        SCtrlKnobValueFromPoint(p.x - h - client.left, p.y - client.top - h, m_endless != 0);
    int v = m_value;
    // A limited knob ignores a jump of half its range or more. At 95 of 100, a cursor that crosses
    // the gap at the bottom to a fraction of 0.02 leaves the value at 95 instead of dropping it to
    // 2.
    if (m_endless || std::fabs(fraction - double(m_value) / m_maximum) < 0.5)
        v = int(std::trunc(fraction * m_maximum));
    m_value = std::clamp(v, 0, m_maximum);
    Changed();
    if (m_style & QVK_REDRAW_NOW)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    else
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CTilKnob::OnDoubleClick(POINT p) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    // On a knob without a picture strip the outer quarters keep working as step buttons, so fast
    // clicking there is not taken for a reset.
    if (!m_pictureStrip && (p.x < w / 4 || p.x > w * 3 / 4)) {
        OnLButtonDown(p);
        return;
    }
    // Switches between the default and the remembered value. With default 50 and value 70, the
    // first click stores 70 and the double click sets 50; the next pair steps to 51 or 49, still
    // within one, and brings back 70.
    m_value = std::abs(m_value - m_default) <= 1 ? m_remembered : m_default;
    Changed();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageA(parent, WM_LBUTTONDBLCLK, 0, MAKELPARAM(WORD(p.x), WORD(p.y)));
}

LRESULT CTilKnob::OnWheel(WPARAM wParam) {
    const int step = qv::ShiftHeld() ? 1 : 10;
    const bool down = (wParam & 0x8000) != 0;
    // Moves to a multiple first, on the side away from the turn, so that the step ends on the
    // nearest one: from 37 with step 10, down goes to 40 and then 30, up goes to 30 and then 40.
    if ((m_style & QVK_WHEEL_MULTIPLES) && m_value % step != 0)
        m_value = down ? step * ((m_value + step - 1) / step) : step * (m_value / step);
    StepValue(down ? -step : step);
    return 1;
}

LRESULT CTilKnob::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The coordinates are read as signed because they turn negative when a captured mouse leaves
    // the window to the left or top.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, so the default erase does not flicker before OnPaint
        // draws.
        return 1;
    case WM_LBUTTONDOWN:
        OnLButtonDown(p);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(UINT(wParam), p);
        break;
    case WM_LBUTTONUP:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (HWND parent = ::GetParent(m_hWnd))
            ::PostMessageA(parent, WM_LBUTTONUP, wParam, lParam);
        break;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(p);
        break;
    case WM_RBUTTONDOWN:
        // A right click reports the current value without changing it.
        Changed();
        break;
    case QVM_MOUSEWHEEL:
        return OnWheel(wParam);
    case WM_DESTROY:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
