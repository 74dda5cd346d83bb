#include "QVControls.h"

#include <algorithm>
#include <cmath>

bool CopyPicturePart(const CWOX_DIBBase* source, const RECT& part, CWOX_DIB& out) {
    out.FreeBits();
    if (!source || source->IsEmpty())
        return false;
    RECT r = part;
    source->ClampRect(&r);
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    return out.CopyFrom(*source, &r);
}

void DrawPictureInto(HDC dc, const CWOX_DIBBase& picture, const RECT& dest) {
    if (picture.IsEmpty() || dest.right <= dest.left || dest.bottom <= dest.top)
        return;
    picture.DrawStretched(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, 0, 0,
                          picture.GetWidth(), picture.GetAbsHeight(), SRCCOPY);
}

namespace {

// Paints through BeginPaint with the control's paint routine.
template <class Paint> void PaintWindow(HWND hwnd, Paint paint) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc)
        paint(dc);
    EndPaint(hwnd, &ps);
}

RECT ClientRectOf(HWND hwnd) {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r;
}

// The text's size in the font selected into the device context.
SIZE TextExtent(HDC dc, const char* text) {
    RECT need{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return SIZE{need.right - need.left, need.bottom - need.top};
}

// A smaller face of the font for a text wider or taller than its room (the strip's controls
// shrink with the window while the skin gives one text height): the height scaled by the lacking
// share, lowered further until the text fits, never below 6 pixels. Null when the text fits.
HFONT FittedFont(HDC dc, HFONT font, const char* text, SIZE room) {
    SIZE size = TextExtent(dc, text);
    LOGFONTA look{};
    if (!font || (size.cx <= room.cx && size.cy <= room.cy) || !::GetObjectA(font, sizeof look, &look))
        return nullptr;
    const int height = look.lfHeight ? std::abs(int(look.lfHeight)) : size.cy;
    const double share = std::min(size.cx > 0 ? double(room.cx) / size.cx : 1.0,
                                  size.cy > 0 ? double(room.cy) / size.cy : 1.0);
    HFONT fitted = nullptr;
    for (int h = std::max(6, int(std::floor(height * share))); h >= 6; --h) {
        if (fitted)
            DeleteObject(fitted);
        look.lfHeight = look.lfHeight < 0 ? -h : h;
        look.lfWidth = 0;
        fitted = CreateFontIndirectA(&look);
        if (!fitted)
            return nullptr;
        HGDIOBJ before = SelectObject(dc, fitted);
        size = TextExtent(dc, text);
        SelectObject(dc, before);
        if (size.cx <= room.cx && size.cy <= room.cy)
            break;
    }
    return fitted;
}

// The window's text centred in the rectangle, transparent, in the font (if any) and colour given;
// a text that would run past the rectangle's ends is drawn smaller, so that no digit is cut.
void DrawWindowTextCentred(HWND hwnd, HDC dc, RECT r, HFONT font, COLORREF colour) {
    char text[256] = {};
    ::GetWindowTextA(hwnd, text, int(sizeof(text)));
    if (!text[0])
        return;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    // One pixel stays free at each end.
    HFONT fitted = FittedFont(dc, font, text, SIZE{r.right - r.left - 2, r.bottom - r.top});
    if (fitted)
        SelectObject(dc, fitted);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
    if (fitted)
        DeleteObject(fitted);
}

} // namespace

// ---- QV_UniButton ----

QV_UniButton::~QV_UniButton() {
    if (m_font)
        DeleteObject(m_font);
}

void QV_UniButton::SetPictures(const CWOX_DIBBase* standard, const CWOX_DIBBase* down,
                               const CWOX_DIBBase* disabled, const CWOX_DIBBase* highlighted,
                               const RECT& source) {
    const CWOX_DIBBase* pictures[4] = {standard, down, disabled, highlighted};
    for (int i = 0; i < 4; ++i)
        CopyPicturePart(pictures[i], source, m_pictures[i]);
    if (m_hWnd)
        Invalidate(FALSE);
}

void QV_UniButton::SetTextColors(COLORREF normal, COLORREF active, COLORREF disabled) {
    m_colours[0] = normal;
    m_colours[1] = active;
    m_colours[2] = disabled;
}

void QV_UniButton::SetTextFont(const LOGFONT& font) {
    m_logFont = font;
    m_hasFont = true;
    if (m_font) {
        DeleteObject(m_font);
        m_font = nullptr;
    }
}

void QV_UniButton::SetCheck(int check) {
    if (check == m_check)
        return;
    m_check = check;
    if (m_hWnd)
        Invalidate(FALSE);
}

int QV_UniButton::GetShownPicture() const {
    if (m_hWnd && !::IsWindowEnabled(m_hWnd))
        return 2;
    if (m_pressed || m_check)
        return 1;
    return m_hover ? 3 : 0;
}

void QV_UniButton::Notify(UINT code) {
    HWND parent = ::GetParent(m_hWnd);
    if (parent)
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(UINT(::GetDlgCtrlID(m_hWnd)), code), LPARAM(m_hWnd));
}

void QV_UniButton::Paint(HDC dc) {
    const RECT client = ClientRectOf(m_hWnd);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    const int shown = GetShownPicture();
    const CWOX_DIB& picture = m_pictures[shown].IsEmpty() ? m_pictures[0] : m_pictures[shown];
    DrawPictureInto(dc, picture, client);
    if (::GetWindowTextLengthA(m_hWnd) <= 0)
        return;
    if (m_hasFont && !m_font)
        m_font = CreateFontIndirectA(&m_logFont);
    DrawWindowTextCentred(m_hWnd, dc, client, m_font, m_colours[shown == 2 ? 2 : (shown == 1 ? 1 : 0)]);
}

LRESULT QV_UniButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintWindow(m_hWnd, [this](HDC dc) { Paint(dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        m_pressed = true;
        ::SetCapture(m_hWnd);
        Invalidate(FALSE);
        Notify(QVBN_PRESSED);
        return 0;
    case WM_MOUSEMOVE: {
        const RECT client = ClientRectOf(m_hWnd);
        const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        const bool over = PtInRect(&client, p) != FALSE;
        if (over != m_hover) {
            m_hover = over;
            Invalidate(FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (::GetCapture() != m_hWnd)
            return 0;
        ::ReleaseCapture();
        m_pressed = false;
        Invalidate(FALSE);
        const RECT client = ClientRectOf(m_hWnd);
        const POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        Notify(QVBN_RELEASED);
        if (PtInRect(&client, p) && ::IsWindowEnabled(m_hWnd))
            Notify(QVBN_CLICKED);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (m_pressed) {
            m_pressed = false;
            Invalidate(FALSE);
        }
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        return r;
    }
    // Checked like a button by command-update requests.
    case WM_GETDLGCODE:
        return CStatic::WindowProc(message, wParam, lParam) | DLGC_BUTTON;
    case BM_SETCHECK:
        SetCheck(int(wParam));
        return 0;
    case BM_GETCHECK:
        return m_check;
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}

// ---- QV_Fader ----

void QV_Fader::Setup(UINT /*id*/, int maximum, CWnd* host, const CWOX_DIBBase* background, int style,
                     const RECT& source, const RECT* borders) {
    m_maximum = maximum > 0 ? maximum : 1;
    m_host = host ? host->GetSafeHwnd() : nullptr;
    m_style = style;
    m_borders = borders ? *borders : RECT{0, 0, 0, 0};
    CopyPicturePart(background, source, m_background);
}

void QV_Fader::SetDownPicture(const CWOX_DIBBase* picture, const RECT& source) {
    CopyPicturePart(picture, source, m_down);
}

void QV_Fader::SetThumbPicture(const CWOX_DIBBase* picture, const RECT& thumb) {
    CopyPicturePart(picture, thumb, m_thumb);
}

void QV_Fader::SetAreaBackground(const CWOX_DIBBase* picture, const RECT& source) {
    CopyPicturePart(picture, source, m_area);
}

void QV_Fader::SetValue(int value, bool redraw) {
    value = std::clamp(value, 0, m_maximum);
    if (value == m_value)
        return;
    m_value = value;
    if (redraw && m_hWnd)
        Invalidate(FALSE);
}

void QV_Fader::SetMarks(int in, int out) {
    in = std::clamp(in, 0, m_maximum);
    out = std::clamp(out, 0, m_maximum);
    if (in == m_in && out == m_out)
        return;
    m_in = in;
    m_out = out;
    if (m_hWnd)
        Invalidate(FALSE);
}

void QV_Fader::GetMarks(int* in, int* out) const {
    if (in)
        *in = m_in;
    if (out)
        *out = m_out;
}

RECT QV_Fader::ThumbRect() const {
    const RECT client = ClientRectOf(m_hWnd);
    const int thumbWidth = m_thumb.IsEmpty() ? 8 : m_thumb.GetWidth();
    const int left = client.left + m_borders.left;
    const int travel = std::max(0, int(client.right - m_borders.right - left - thumbWidth));
    const int x = left + int(std::lround(double(travel) * m_value / m_maximum));
    return RECT{x, client.top + m_borders.top, x + thumbWidth, client.bottom - m_borders.bottom};
}

int QV_Fader::ValueFromX(int x) const {
    const RECT client = ClientRectOf(m_hWnd);
    const int thumbWidth = m_thumb.IsEmpty() ? 8 : m_thumb.GetWidth();
    const int left = client.left + m_borders.left + thumbWidth / 2;
    const int travel = int(client.right - m_borders.right - thumbWidth) - int(client.left + m_borders.left);
    if (travel <= 0)
        return 0;
    return std::clamp(int(std::lround(double(x - left) * m_maximum / travel)), 0, m_maximum);
}

void QV_Fader::Paint(HDC dc) {
    const RECT client = ClientRectOf(m_hWnd);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    DrawPictureInto(dc, m_background, client);
    if (m_out > m_in && !m_area.IsEmpty()) {
        const int width = client.right - m_borders.left - m_borders.right;
        RECT marked{int(m_borders.left + std::lround(double(width) * m_in / m_maximum)), client.top,
                    int(m_borders.left + std::lround(double(width) * m_out / m_maximum)), client.bottom};
        // The marked part of the area picture, at the same place.
        if (marked.right > marked.left && m_area.GetWidth() > 0) {
            const double sx = double(m_area.GetWidth()) / std::max<LONG>(1, client.right);
            m_area.DrawStretched(dc, marked.left, marked.top, marked.right - marked.left,
                                 marked.bottom - marked.top, int(marked.left * sx), 0,
                                 std::max(1, int((marked.right - marked.left) * sx)), m_area.GetAbsHeight(),
                                 SRCCOPY);
        }
    }
    DrawPictureInto(dc, m_thumb, ThumbRect());
}

void QV_Fader::Scroll(int code) {
    HWND target = m_host ? m_host : ::GetParent(m_hWnd);
    if (target)
        ::SendMessageA(target, WM_HSCROLL, MAKEWPARAM(UINT(code), UINT(m_value)), LPARAM(m_hWnd));
}

LRESULT QV_Fader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintWindow(m_hWnd, [this](HDC dc) { Paint(dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        m_dragging = true;
        ::SetCapture(m_hWnd);
        Scroll(SB_THUMBPOSITION); // pressed
        SetValue(ValueFromX(short(LOWORD(lParam))));
        Scroll(SB_THUMBTRACK);
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging && ::GetCapture() == m_hWnd) {
            SetValue(ValueFromX(short(LOWORD(lParam))));
            Scroll(SB_THUMBTRACK);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_dragging) {
            m_dragging = false;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            Scroll(SB_ENDSCROLL);
        }
        return 0;
    case WM_ENABLE: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        return r;
    }
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}

// ---- QV_Static ----

QV_Static::~QV_Static() {
    if (m_font)
        DeleteObject(m_font);
}

void QV_Static::Setup(COLORREF colour, const LOGFONT& font) {
    m_colour = colour;
    m_logFont = font;
    if (m_font)
        DeleteObject(m_font);
    m_font = CreateFontIndirectA(&m_logFont);
}

void QV_Static::SetPicture(const CWOX_DIBBase* picture, const RECT& source) {
    CopyPicturePart(picture, source, m_picture);
}

void QV_Static::Paint(HDC dc) {
    const RECT client = ClientRectOf(m_hWnd);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    if (!m_picture.IsEmpty()) {
        DrawPictureInto(dc, m_picture, client);
    } else {
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    DrawWindowTextCentred(m_hWnd, dc, client, m_font, m_colour);
}

LRESULT QV_Static::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintWindow(m_hWnd, [this](HDC dc) { Paint(dc); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        return r;
    }
    default:
        return CStatic::WindowProc(message, wParam, lParam);
    }
}
