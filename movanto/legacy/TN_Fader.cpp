// The TN fader: geometry, values, mouse, keys and its memory picture.
#include "legacy/TN_Fader.h"

#include "legacy/LegacyServices.h"

#include "SOLEN/SkinImages.h"
#include "frames/bm_cdib.h"
#include "core/AppServices.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstdlib>

namespace {

// GetKeyState sets the high bit while the key is down, which makes the SHORT negative.
bool ShiftHeld() {
    return ::GetKeyState(VK_SHIFT) < 0;
}

} // namespace

TN_Fader::TN_Fader() = default;

TN_Fader::~TN_Fader() {
    FreePicture();
}

// A bitmap still selected into a DC cannot be deleted, so the old one is put back first. Clearing
// the handles makes a second call harmless and has the next Paint build a new picture.
void TN_Fader::FreePicture() {
    if (m_memoryDC) {
        ::SelectObject(m_memoryDC, m_oldBitmap);
        ::DeleteDC(m_memoryDC);
    }
    if (m_memoryBitmap)
        ::DeleteObject(m_memoryBitmap);
    m_memoryDC = nullptr;
    m_memoryBitmap = nullptr;
    m_memorySize = SIZE{0, 0};
}

// The fourth int is ignored. The thumb size is set here from the orientation, so SetThumbSize only
// lasts when called after Init. The notify window is not owned and must outlive its use here.
// Nothing is notified or repainted.
void TN_Fader::Init(int controlId, int maximum, int defaultValue, int, int value, CWnd* notify, CDIB* thumb,
                    CDIB* thumbAtDefault, CDIB* background, int flags) {
    m_id = controlId;
    m_maximum = short(std::clamp(maximum, 0, 32767));
    m_default = short(std::clamp(defaultValue, 0, int(m_maximum)));
    m_value = m_remembered = short(std::clamp(value, 0, int(m_maximum)));
    m_notify = notify;
    m_flags = flags;
    // Each picture gets its own owner, which deletes the one held before. The three pointers must
    // therefore be different objects and none may already be held by this fader.
    m_thumb.reset(thumb);
    m_thumbAtDefault.reset(thumbAtDefault);
    m_background.reset(background);
    if (Horizontal()) {
        m_thumbWidth = 30;
        m_thumbHeight = 18;
    } else {
        m_thumbWidth = 10;
        m_thumbHeight = 20;
    }
    m_pageStep = 2;
    Layout();
}

void TN_Fader::InitFromSkin(int controlId, int maximum, int defaultValue, int unused, int value, CWnd* notify,
                            const char* thumbPath, const char* thumbAtDefaultPath, const char* backgroundPath,
                            int flags) {
    std::unique_ptr<CDIB> thumb, atDefault, background;
    // Without a main window no picture is loaded; the fader then paints a plain grey field without
    // a thumb, yet its values and mouse handling still work.
    if (GetMainFrameHwnd()) {
        thumb = legacy::LoadSkinPicture(thumbPath);
        atDefault = legacy::LoadSkinPicture(thumbAtDefaultPath);
        background = legacy::LoadSkinPicture(backgroundPath);
    }
    Init(controlId, maximum, defaultValue, unused, value, notify, thumb.release(), atDefault.release(),
         background.release(), flags);
}

void TN_Fader::SetThumbSize(int width, int height) {
    m_thumbWidth = short(width);
    m_thumbHeight = short(height);
    Layout();
    if (m_hWnd)
        Invalidate(TRUE);
}

// Turns the value into the thumb centre and its rectangle. The track is half a thumb shorter at
// both ends, so the thumb stays inside at 0 and at the maximum. Without a window the client size
// counts as 0 and the track end comes before its start.
void TN_Fader::Layout() {
    RECT c{0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &c);
    const int w = c.right - c.left, h = c.bottom - c.top;
    if (Horizontal()) {
        m_trackStart = short(m_thumbWidth / 2);
        m_trackEnd = short(w - m_thumbWidth / 2);
        // With a width of 130 and a thumb of 30 the track runs from 15 to 115; value 50 of 200
        // gives 15 + 50 * 100 / 200 = 40, and the thumb spans 25 to 55. The test for 0 avoids a
        // division by zero.
        m_thumbPixel = short(
            m_maximum == 0 ? m_trackStart : m_trackStart + m_value * (m_trackEnd - m_trackStart) / m_maximum);
        m_thumbRect.left = c.left + m_thumbPixel - m_thumbWidth / 2;
        m_thumbRect.right = m_thumbRect.left + m_thumbWidth;
        m_thumbRect.top = c.top + (h - m_thumbHeight) / 2;
        m_thumbRect.bottom = c.bottom - (h - m_thumbHeight) / 2;
    } else {
        // Vertically the maximum is at the top. With a height of 120 and a thumb of 20 the track
        // runs from 10 to 110; value 25 of 100 gives 10 + 75 * 100 / 100 = 85.
        m_trackStart = short(m_thumbHeight / 2);
        m_trackEnd = short(h - m_thumbHeight / 2);
        // A maximum of 0 puts the thumb at the track start (as the horizontal branch does).
        m_thumbPixel = short(m_maximum == 0 ? m_trackStart
                                            : m_trackStart + (m_maximum - m_value) *
                                                                 (m_trackEnd - m_trackStart) / m_maximum);
        m_thumbRect.top = std::max(0, int(c.top + m_thumbPixel - m_thumbHeight / 2));
        m_thumbRect.bottom = std::min(h, int(m_thumbRect.top + m_thumbHeight));
        m_thumbRect.left = c.left + (w - m_thumbWidth) / 2;
        m_thumbRect.right = c.right - (w - m_thumbWidth) / 2;
    }
}

// SendMessage returns only after the notify window has handled the value, so its handler runs
// inside SetPos or MouseMove and already reads the new value from GetPos.
void TN_Fader::Notify(UINT message, int value) {
    if (m_notify && m_notify->m_hWnd)
        ::SendMessageA(m_notify->m_hWnd, message, WPARAM(m_id), LPARAM(value));
}

// An unchanged value returns before any repaint or notification. PageStep and DoubleClick get past
// this test by first storing a negative value, which a clamped one never equals.
void TN_Fader::SetPos(int value, bool notify) {
    value = std::clamp(value, 0, int(m_maximum));
    if (value == m_value)
        return;
    m_value = short(value);
    Layout();
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    if (notify)
        Notify(Horizontal() ? TNM_FADER_HPOS : TNM_FADER_VPOS, m_value);
}

// Towards the maximum is right on a horizontal fader and up on a vertical one.
void TN_Fader::PageStep(POINT p) {
    const int d = m_thumbHeight / 2;
    const int along = Horizontal() ? p.x : p.y;
    int step = 0;
    if (Horizontal())
        step = along > m_thumbPixel + d ? m_pageStep : along < m_thumbPixel - d ? -m_pageStep : 0;
    else
        step = along < m_thumbPixel - d ? m_pageStep : along > m_thumbPixel + d ? -m_pageStep : 0;
    if (step == 0)
        return;
    const int target = m_value + step;
    // A step that would overshoot is dropped, not shortened: at 99 of 100 a step up leaves 99.
    // This test has to come before the -1 below, or the fader would keep that marker as its value.
    if (target < 0 || target > m_maximum)
        return;
    if (!ShiftHeld())
        m_value = -1; // the step is always applied and notified
    SetPos(target, true);
}

// The layout is refreshed first so that the hit test uses the current client size. A press on the
// thumb only starts a drag; the value changes with the first move that reaches another one.
void TN_Fader::MouseDown(POINT p) {
    Layout();
    if (::PtInRect(&m_thumbRect, p)) {
        SetCapture();
        m_dragging = true;
        m_dragStartX = p.x;
        m_dragStartY = p.y;
        m_dragPixel = m_thumbPixel;
        return;
    }
    PageStep(p);
}

void TN_Fader::MouseMove(POINT p) {
    if (!m_dragging)
        return;
    const int moved = Horizontal() ? p.x - m_dragStartX : p.y - m_dragStartY;
    m_dragStartX = p.x;
    m_dragStartY = p.y;
    // The drag position is kept unclamped and only the copy below is limited. A pointer pulled 20
    // pixels past the end must come back those 20 pixels before the thumb moves again.
    m_dragPixel = short(m_dragPixel + moved);
    // The track end can lie before its start in a window smaller than the thumb, and clamp needs
    // its bounds in order.
    const int pixel = std::clamp(int(m_dragPixel), int(std::min(m_trackStart, m_trackEnd)),
                                 int(std::max(m_trackStart, m_trackEnd)));
    const int span = m_trackEnd - m_trackStart;
    int value = m_value;
    // This is the reverse of Layout: on a vertical track from 10 to 110 with maximum 100, pixel 85
    // gives 100 - 100 * 75 / 100 = 25. A track of length 0 would divide by zero, so it is handled
    // apart.
    if (span == 0)
        value = Horizontal() ? m_value : m_maximum;
    else if (Horizontal())
        value = m_maximum * (pixel - m_trackStart) / span;
    else
        value = m_maximum - m_maximum * (pixel - m_trackStart) / span;
    value = std::clamp(value, 0, int(m_maximum));
    if (value == m_value)
        return;
    const int old = m_value;
    m_value = short(value);
    TraceLog("Value: %d\n", value);
    Layout();
    if (m_hWnd) {
        Invalidate(FALSE);
        UpdateWindow();
    }
    const UINT message = Horizontal() ? TNM_FADER_HPOS : TNM_FADER_VPOS;
    // With step notifications a jump from 10 to 13 sends three messages, each carrying 13 and not
    // the values between.
    const int times = (m_flags & TNF_STEP_NOTIFICATIONS) ? std::abs(value - old) : 1;
    for (int i = 0; i < times; ++i)
        Notify(message, value);
}

void TN_Fader::DoubleClick(POINT p) {
    Layout();
    if (!::PtInRect(&m_thumbRect, p)) {
        PageStep(p);
        return;
    }
    int target = m_default;
    // With default 50 and value 70, the first double click remembers 70 and goes to 50, the next
    // one returns to 70. Until then the remembered value is the one given to Init.
    if (m_value == m_default) {
        target = m_remembered;
    } else {
        m_remembered = m_value;
    }
    m_value = ShiftHeld() ? -2 : -1; // both notify, even when the value stays
    SetPos(target, true);
}

// The background goes first because the memory picture still holds the thumb of the previous
// paint.
void TN_Fader::DrawPicture(HDC dc) {
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    if (m_background) {
        if (m_flags & TNF_STRETCHED)
            m_background->StretchDraw(dc, 0, 0, c.right, c.bottom, 0, 0, m_background->GetWidth(),
                                      m_background->GetHeight());
        else
            m_background->DrawAt(dc, 0, 0);
    } else {
        ::FillRect(dc, &c, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    }
    CDIB* thumb = (m_value == m_default && m_thumbAtDefault) ? m_thumbAtDefault.get() : m_thumb.get();
    if (!thumb)
        return;
    const RECT& t = m_thumbRect;
    const int w = t.right - t.left, h = t.bottom - t.top;
    if (m_flags & TNF_THREE_PART_THUMB) {
        const int bw = thumb->GetWidth(), bh = thumb->GetHeight();
        // The two 4 pixel ends keep their size and only the middle is stretched: a 30 pixel wide
        // thumb gets a middle of 22. The vertical branch does the same from top to bottom.
        if ((m_flags & TNF_STRETCHED) && Horizontal()) {
            thumb->Draw(dc, t.left, t.top, 4, h, 0, 0, false);
            thumb->Draw(dc, t.right - 4, t.top, 4, h, bw - 4, 0, false);
            thumb->StretchDraw(dc, t.left + 4, t.top, w - 8, h, 4, 0, bw - 8, bh);
        } else if (m_flags & TNF_STRETCHED) {
            thumb->Draw(dc, t.left, t.top, w, 4, 0, 0, false);
            thumb->Draw(dc, t.left, t.bottom - 4, w, 4, 0, bh - 4, false);
            thumb->StretchDraw(dc, t.left, t.top + 4, w, h - 8, 0, 4, bw, bh - 8);
        } else if (Horizontal()) {
            thumb->Draw(dc, t.left, t.top, w, h, 0, 0, false);
        } else {
            thumb->Draw(dc, t.left, t.top, w, h, 0, 0, false);
            // The last 8 rows are drawn again from the picture's lower end, so the thumb shows its
            // bottom edge even when it is shorter than the picture.
            thumb->Draw(dc, t.left, t.bottom - 8, w, 8, 0, bh - 8, false);
        }
    } else if (m_flags & TNF_STRETCHED) {
        thumb->StretchDraw(dc, t.left, t.top, w, h, 0, 0, thumb->GetWidth(), thumb->GetHeight());
    } else {
        thumb->DrawAt(dc, t.left, t.top);
    }
}

void TN_Fader::Paint() {
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    Layout();
    if (screen && c.right > 0 && c.bottom > 0) {
        // Only the DC and bitmap are reused between paints; the content is drawn anew each time. A
        // changed client size replaces both.
        if (!m_memoryDC || m_memorySize.cx != c.right || m_memorySize.cy != c.bottom) {
            FreePicture();
            m_memoryDC = ::CreateCompatibleDC(screen);
            // The bitmap is made for the screen DC, since a new memory DC holds a monochrome
            // bitmap and would yield one without colours.
            m_memoryBitmap = ::CreateCompatibleBitmap(screen, c.right, c.bottom);
            m_oldBitmap = ::SelectObject(m_memoryDC, m_memoryBitmap);
            m_memorySize = SIZE{c.right, c.bottom};
        }
        DrawPicture(m_memoryDC);
        ::BitBlt(screen, 0, 0, c.right, c.bottom, m_memoryDC, 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

LRESULT TN_Fader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // While the mouse is captured the coordinates can be negative; the casts to short turn 0xFFFB
    // into -5 instead of 65531.
    const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing first would only cause flicker.
        return 1;
    case WM_SIZE: {
        FreePicture();
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        Layout();
        return r;
    }
    case WM_LBUTTONDOWN:
        MouseDown(p);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(p);
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = false;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        // Sent for a release without a drag too, so a listener also learns the final value after a
        // page step.
        Notify(TNM_FADER_DRAGEND, m_value);
        return 0;
    case WM_LBUTTONDBLCLK:
        DoubleClick(p);
        return 0;
    case WM_KEYDOWN:
        TraceLog("KEYDOWN\n");
        // Bit 30 of lParam is set when the key was already down, so holding the space key toggles
        // playback once and not at every repeat.
        if (wParam == VK_SPACE && !(lParam & 0x40000000))
            if (auto toggle = legacy::LegacyShellServices().togglePlayback)
                toggle();
        return 0;
    case WM_KEYUP:
        TraceLog("KEYUP\n");
        return 0;
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}
