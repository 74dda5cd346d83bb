#include "SOLEN/QV_UniButton.h"

#include "SOLEN/SkinImages.h"
#include "core/Logger.h"
#include "frames/bm_cdib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int FontHeightFromStyle(DWORD style) {
    static const int kHeights[7] = {8, 9, 10, 11, 12, 13, 14};
    for (int i = 6; i >= 0; --i)
        if (style & (0x10u << i))
            return kHeights[i];
    return 14;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

QV_UniButton::QV_UniButton() = default;

QV_UniButton::~QV_UniButton() {
    delete m_normal;
    delete m_disabled;
    delete m_pressedBitmap;
    delete m_hover;
}

void QV_UniButton::MakeFont(int height) {
    if (!m_look.MakeProgramFont(nullptr, height, FW_NORMAL))
        TraceLog("QV_UniButton : font creation failed\n");
}

void QV_UniButton::Init(int id, const CDIB* normal, const CDIB* pressed, const char* text, DWORD style,
                        const CDIB* disabled, int left, int top, int right, int bottom, DWORD extra) {
    m_normalSheet = normal;
    m_pressedSheet = pressed;
    m_disabledSheet = disabled;
    m_id = id;
    m_style = style;
    m_extra = extra;
    m_check = 0;
    MakeFont(FontHeightFromStyle(style));
    const RECT element{left, top, right, bottom};
    qv::CutElement(m_normal, normal, element, "QV_UniButton : no normal bitmap\n");
    m_noPressedBitmap = pressed ? 0 : 1;
    qv::CutElement(m_pressedBitmap, pressed, element, nullptr);
    qv::CutElement(m_disabled, disabled ? disabled : normal, element, nullptr);
    if (text && text[0]) {
        qv::CopyText(m_text, text);
        m_hasText = 1;
    } else if ((style & QVB_WINDOW_TEXT) && m_hWnd) {
        CStatic::DefWindowProc(WM_GETTEXT, 256, reinterpret_cast<LPARAM>(m_text));
        m_hasText = 1;
    } else {
        m_text[0] = 0;
        m_hasText = 0;
    }
    m_source = element;
    if (m_hWnd) {
        ::GetClientRect(m_hWnd, &m_client);
        ComputeDrawRect();
    }
}

void QV_UniButton::InitEx(int id, const CDIB* normal, const CDIB* pressed, const char* text, DWORD style,
                          const CDIB* disabled, int left, int top, int right, int bottom, DWORD extra,
                          int fontHeight, const RECT* textRect) {
    Init(id, normal, pressed, text, style, disabled, left, top, right, bottom, extra);
    if (fontHeight)
        SetFontHeight(fontHeight);
    if (textRect)
        m_textRect = *textRect;
}

void QV_UniButton::SetHoverBitmap(const CDIB* sheet, int left, int top, int right, int bottom) {
    if (!sheet)
        return;
    m_hoverSheet = sheet;
    qv::CutElement(m_hover, sheet, RECT{left, top, right, bottom}, nullptr);
    m_hasHover = 1;
}

void QV_UniButton::SetCheck(int state) {
    if (!(m_style & QVB_TOGGLE))
        return;
    m_check = state;
    m_pressed = state;
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void QV_UniButton::SetHighlight(bool on) {
    m_hoverState = on ? (m_hoverState | 1) : (m_hoverState & ~1);
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void QV_UniButton::Press() {
    m_pressed = 1;
    if (m_style & QVB_TOGGLE)
        m_check = 1;
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void QV_UniButton::Release() {
    m_pressed = 0;
    if (m_style & QVB_TOGGLE)
        m_check = 0;
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

int QV_UniButton::SetFontHeight(int height) {
    const int old = GetFontHeight();
    m_look.SetHeight(height);
    return old;
}

int QV_UniButton::GetFontHeight() const {
    LOGFONTA look{};
    if (m_look.Font() && ::GetObjectA(m_look.Font(), sizeof look, &look))
        return look.lfHeight;
    return m_look.Height();
}

CQV_Base* QV_UniButton::CloneInto(CWnd* parent) {
    auto* copy = new QV_UniButton;
    const DWORD style = m_hWnd ? DWORD(::GetWindowLongA(m_hWnd, GWL_STYLE)) : DWORD(WS_CHILD | SS_NOTIFY);
    if (!parent || !copy->Create("", style | WS_VISIBLE, m_source, parent, UINT(m_id))) {
        delete copy;
        if (m_hWnd)
            ::ShowWindow(m_hWnd, (style & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
        return nullptr;
    }
    copy->InitEx(m_id, m_normalSheet, m_pressedSheet, m_text, m_style, m_disabledSheet, m_source.left,
                 m_source.top, m_source.right, m_source.bottom, m_extra, GetFontHeight(), &m_textRect);
    copy->SetHoverBitmap(m_hoverSheet, m_source.left, m_source.top, m_source.right, m_source.bottom);
    return copy;
}

// ---- Painting --------------------------------------------------------------------------------

void QV_UniButton::ComputeDrawRect() {
    auto anchored = [this](const CDIB* size) {
        const int w = size ? size->GetWidth() : 0, h = size ? size->GetHeight() : 0;
        const int x = (m_style & QVB_ANCHOR_RIGHT) ? m_client.right - w : m_client.left;
        const int y = (m_style & QVB_ANCHOR_BOTTOM) ? m_client.bottom - h : m_client.top;
        return RECT{x, y, x + w, y + h};
    };
    if (m_style & QVB_ANCHORED) {
        m_drawRect = anchored(m_normal);
    } else if (m_style & QVB_BITMAP_SIZE) {
        const bool has = m_normal && !m_normal->IsEmpty();
        m_drawRect = RECT{0, 0, has ? int(m_normal->GetWidth()) : 1, has ? int(m_normal->GetHeight()) : 1};
    } else if (m_style & QVB_PARENT_BACKGROUND) {
        m_drawRect = anchored(m_pressedBitmap);
    } else {
        m_drawRect = m_client;
    }
}

void QV_UniButton::DrawScaledToClient(CDIB* element, HDC dc) {
    if (!element || element->IsEmpty())
        return;
    const bool oneToOne = (m_extra & QVBX_ONE_TO_ONE) != 0;
    const int w = Width(m_client), h = Height(m_client);
    const int sw = oneToOne ? w : element->GetWidth(), sh = oneToOne ? h : element->GetHeight();
    const int sy = oneToOne ? element->GetHeight() - sh : 0;
    qv::DrawScaled(element, dc, 0, 0, w, h, 0, sy, sw, sh, (m_style & QVB_SMOOTH) != 0);
}

void QV_UniButton::OnPaint() {
    PAINTSTRUCT ps{};
    ::GetClientRect(m_hWnd, &m_client);
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!dc) {
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    ComputeDrawRect();
    if (m_style & QVB_ANCHORED) {
        if (m_enabled) {
            CDIB* shown = m_pressed ? m_pressedBitmap : (m_hoverState && m_hasHover) ? m_hover : m_normal;
            qv::DrawKeyed(shown, dc, m_drawRect.left, m_drawRect.top);
        }
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    if ((m_style & QVB_PARENT_BACKGROUND) && !m_backgroundCopied) {
        if (HWND parent = ::GetParent(m_hWnd)) {
            HDC parentDC = ::GetDC(parent);
            POINT origin{m_drawRect.left, m_drawRect.top};
            ::MapWindowPoints(m_hWnd, parent, &origin, 1);
            ::BitBlt(dc, m_drawRect.left, m_drawRect.top, Width(m_drawRect), Height(m_drawRect), parentDC,
                     origin.x, origin.y, SRCCOPY);
            ::GdiFlush();
            ::ReleaseDC(parent, parentDC);
        }
        m_backgroundCopied = 1;
    }
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap =
        ::CreateCompatibleBitmap(dc, std::max<LONG>(1, m_client.right), std::max<LONG>(1, m_client.bottom));
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    if (m_style & QVB_PARENT_BACKGROUND)
        ::BitBlt(memory, 0, 0, Width(m_client), Height(m_client), dc, 0, 0, SRCCOPY);
    DrawBackground(memory, POINT{0, 0}, m_drawRect);
    DrawText(memory);
    ::BitBlt(dc, m_drawRect.left, m_drawRect.top, Width(m_drawRect), Height(m_drawRect), memory,
             m_drawRect.left, m_drawRect.top, SRCCOPY);
    ::SelectObject(memory, old);
    if (!::DeleteObject(bitmap))
        TraceLog("%s(%ld) RESOURCE NOT FREED: Failed to delete bitmap object\n", "SOLEN\\QV_UniButton",
                 int32_t(455));
    if (!::DeleteDC(memory))
        TraceLog("%s(%ld) RESOURCE NOT FREED: Failed to delete DC\n", "SOLEN\\QV_UniButton", int32_t(460));
    ::EndPaint(m_hWnd, &ps);
}

void QV_UniButton::DrawBackground(HDC dc, POINT origin, const RECT& draw) {
    if (!m_enabled)
        return;
    const bool background = (m_style & QVB_PARENT_BACKGROUND) != 0;
    if (m_pressed) {
        if (background) {
            if (m_pressedBitmap && !m_pressedBitmap->IsEmpty())
                m_pressedBitmap->DrawAt(dc, origin.x, origin.y);
        } else if (m_noPressedBitmap) {
            if (m_normal && !m_normal->IsEmpty())
                m_normal->DrawAt(dc, 0, 0);
            RECT edge = draw;
            ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
        } else {
            DrawScaledToClient(m_pressedBitmap, dc);
        }
    } else if (background) {
        if (m_hoverState && m_hasHover && m_hover && !m_hover->IsEmpty())
            qv::DrawScaled(m_hover, dc, 0, 0, Width(m_client), Height(m_client), 0, 0, m_hover->GetWidth(),
                           m_hover->GetHeight(), false);
        else if (m_normal && !m_normal->IsEmpty())
            m_normal->DrawAt(dc, origin.x, origin.y);
    } else {
        DrawScaledToClient(m_hoverState && m_hasHover ? m_hover : m_normal, dc);
    }
    if ((m_style & QVB_FOCUS_MARKS) && m_focused) {
        HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(255, 255, 255));
        HGDIOBJ old = ::SelectObject(dc, pen);
        const int ah = Height(draw) / 6, aw = Width(draw) / 6;
        const int l = draw.left + 1, r = draw.right - 1, t = draw.top + 1, b = draw.bottom - 1;
        const POINT corners[4][3] = {{{l, t + ah}, {l, t}, {l + aw, t}},
                                     {{r - aw, t}, {r, t}, {r, t + ah}},
                                     {{l, b - ah}, {l, b}, {l + aw, b}},
                                     {{r - aw, b}, {r, b}, {r, b - ah}}};
        for (const auto& c : corners)
            ::Polyline(dc, c, 3);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
    }
}

void QV_UniButton::ShortenText(HDC dc, char* text) {
    const int limit = int(Width(m_drawRect) * 0.95 + 0.5);
    auto width = [dc, text]() {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        return int(size.cx);
    };
    int w = width();
    if (w <= limit)
        return;
    const int length = int(std::strlen(text));
    int n = length < 254 ? length + 1 : length;
    while (w > limit && w != 0 && n >= 4) {
        text[n - 3] = text[n - 2] = text[n - 1] = '.';
        text[n] = 0;
        --n;
        w = width();
    }
}

void QV_UniButton::DrawText(HDC dc) {
    if (!m_enabled) {
        if (m_disabled)
            qv::DrawScaled(m_disabled, dc, 0, 0, Width(m_client), Height(m_client), 0, 0,
                           m_disabled->GetWidth(), m_disabled->GetHeight(), false);
        else if (m_normal)
            m_normal->DrawGreyed(dc, 0, 0);
    }
    if (!m_hasText)
        return;
    ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = m_look.Font() ? ::SelectObject(dc, m_look.Font()) : nullptr;
    char work[258];
    std::snprintf(work, sizeof work, "%s", m_text);
    const bool oneToOne = (m_extra & QVBX_ONE_TO_ONE) != 0;
    if (!oneToOne)
        ShortenText(dc, work);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, work, int(std::strlen(work)), &size);
    const RECT& box = (m_style & QVB_TEXT_RECT) ? m_textRect : m_drawRect;
    const int boxW = (oneToOne && m_normal) ? int(m_normal->GetWidth()) : Width(box);
    const int boxH = (oneToOne && m_normal) ? int(m_normal->GetHeight()) : Height(box);
    int x, y;
    if (m_style & QVB_TEXT_RIGHT)
        x = box.left + Width(box) - size.cx;
    else if (m_style & QVB_TEXT_LEFT)
        x = box.left;
    else
        x = box.left + (boxW - size.cx) / 2;
    if (m_style & QVB_TEXT_BOTTOM)
        y = box.top + Height(box) - size.cy - 2;
    else if (m_style & QVB_TEXT_TOP)
        y = box.top;
    else
        y = box.top + (boxH - size.cy) / 2 + 1;
    x += m_textOffsetX;
    y += m_textOffsetY + (m_pressed ? m_pressedTextShift : 0);
    COLORREF colour;
    if (m_enabled)
        colour = (m_pressed && m_usePressedColour)    ? m_pressedColour
                 : (m_hoverState && m_useHoverColour) ? m_hoverColour
                                                      : m_look.Colour();
    else
        colour = m_disabledColour == COLORREF(-1) ? ::GetSysColor(COLOR_GRAYTEXT) : m_disabledColour;
    qv::ControlText::Draw(dc, x, y, work, m_enabled && (m_style & QVB_EMBOSSED), colour);
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

// ---- Input -----------------------------------------------------------------------------------

void QV_UniButton::ToParent(UINT message, LPARAM value) {
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, message, WPARAM(m_id), value);
}

void QV_UniButton::Command(int code) {
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(m_id), WORD(code)),
                       reinterpret_cast<LPARAM>(m_hWnd));
}

void QV_UniButton::PaintNow() {
    ::InvalidateRect(m_hWnd, &m_drawRect, FALSE);
    ::UpdateWindow(m_hWnd);
}

void QV_UniButton::EndHoverSound() {
    if (m_hoverSoundPlaying) {
        LegacyPlayWave(m_hoverSound);
        m_hoverSoundPlaying = 0;
    }
}

bool QV_UniButton::Inside(POINT p) const {
    return PtInRect(&m_drawRect, p) != FALSE;
}

void QV_UniButton::OnLButtonDown(POINT p) {
    const COLORREF pressedColour = m_pressedColour;
    if (m_usePressColour) {
        m_pressedColour = m_pressColour;
        m_usePressedColour = 1;
    }
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, QVM_BUTTON_MOUSEDOWN, 0, 0);
    if (Inside(p) && !(m_style & QVB_NO_CLICKS)) {
        EndHoverSound();
        ::SetCapture(m_hWnd);
        m_captured = 1;
        m_pressed = 1;
        PaintNow();
        if (m_style & QVB_MESSAGES)
            ToParent(QVM_BUTTON_DOWN, 1);
        Command(QVBN_PRESSED);
        if (m_extra & QVBX_CLICK_ON_PRESS)
            Command(QVBN_CLICKED);
        if (m_style & QVB_AUTOREPEAT)
            ::SetTimer(m_hWnd, UINT_PTR(m_id), UINT(m_firstDelay), nullptr);
    }
    if (m_usePressColour)
        m_pressedColour = pressedColour;
}

void QV_UniButton::OnLButtonUp(POINT p) {
    if (!m_captured)
        return;
    EndHoverSound();
    ::KillTimer(m_hWnd, UINT_PTR(m_id));
    m_captured = 0;
    ::ReleaseCapture();
    const bool inside = Inside(p);
    if (m_style & QVB_TOGGLE) {
        if (inside)
            m_check = !m_check;
        m_pressed = m_check;
    } else {
        m_pressed = 0;
    }
    PaintNow();
    if (inside && ::GetParent(m_hWnd)) {
        if (m_style & QVB_MESSAGES)
            ToParent(QVM_BUTTON_UP, m_pressed);
        Command(QVBN_RELEASED);
        if (!(m_extra & QVBX_CLICK_ON_PRESS))
            Command(QVBN_CLICKED);
    }
}

void QV_UniButton::OnDoubleClick(POINT p) {
    if (!Inside(p) || (m_style & QVB_NO_CLICKS))
        return;
    ::SetCapture(m_hWnd);
    m_captured = 1;
    m_pressed = 1;
    PaintNow();
    Command(QVBN_DOUBLECLICKED);
}

void QV_UniButton::OnMouseMove(UINT keys, POINT p) {
    HWND under = nullptr;
    {
        POINT screen{};
        ::GetCursorPos(&screen);
        under = ::WindowFromPoint(screen);
    }
    const bool inside = Inside(p) && (!under || under == m_hWnd || under == ::GetParent(m_hWnd));
    const bool held = (keys & MK_LBUTTON) != 0;
    UINT message = 0;
    if (inside) {
        if (m_hoverSoundOn && !m_hoverSoundPlaying) {
            LegacyPlayWave(m_hoverSound);
            m_hoverSoundPlaying = 1;
        }
        ShowStatusText();
        if (::GetCapture() != m_hWnd) {
            ::SetCapture(m_hWnd);
            m_captured = 1;
        }
        if (!held) {
            if (m_hasHover)
                m_hoverState |= 2;
            if (m_style & QVB_MESSAGES)
                ToParent(QVM_BUTTON_HOVER, 1);
            ::InvalidateRect(m_hWnd, &m_drawRect, FALSE);
            return;
        }
        if (!m_pressed)
            m_pressed = 1;
        message = QVM_BUTTON_DRAGIN;
    } else {
        m_captured = 0;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        EndHoverSound();
        if (!held) {
            ::InvalidateRect(m_hWnd, &m_drawRect, FALSE);
            return;
        }
        if (!m_check)
            m_pressed = 0;
        message = QVM_BUTTON_DRAGOUT;
    }
    if (m_style & QVB_MESSAGES)
        ToParent(message, m_pressed);
    ::InvalidateRect(m_hWnd, &m_drawRect, FALSE);
}

void QV_UniButton::OnTimer(UINT_PTR id) {
    ::KillTimer(m_hWnd, id);
    POINT p{};
    ::GetCursorPos(&p);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    if (!PtInRect(&window, p))
        return;
    ::SetTimer(m_hWnd, id, UINT(m_repeatInterval), nullptr);
    if (id == UINT_PTR(m_id) && (m_style & QVB_AUTOREPEAT))
        if (HWND parent = ::GetParent(m_hWnd))
            ::PostMessageA(parent, WM_COMMAND, MAKEWPARAM(WORD(m_id), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT QV_UniButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    // The clicks are the button's own: the static's notifications would report them twice.
    case WM_LBUTTONDOWN:
        OnLButtonDown(p);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(p);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(p);
        return 0;
    case WM_RBUTTONDOWN:
        if (Inside(p)) {
            ::SetCapture(m_hWnd);
            m_rightPressed = 1;
        }
        return 0;
    case WM_RBUTTONUP:
        if (m_rightPressed) {
            m_rightPressed = 0;
            ::ReleaseCapture();
            if (Inside(p))
                Command(QVBN_RIGHTCLICKED);
        }
        return 0;
    case WM_MOUSEMOVE: {
        OnMouseMove(UINT(wParam), p);
        break;
    }
    case WM_CAPTURECHANGED: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        m_captured = 0;
        m_hoverState &= ~2;
        if (m_style & QVB_MESSAGES)
            ToParent(QVM_BUTTON_HOVER, 0);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = CStatic::WindowProc(message, wParam, lParam);
        if (m_style & QVB_FOCUS_MARKS) {
            m_focused = message == WM_SETFOCUS;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        if (message == WM_KILLFOCUS)
            ::KillTimer(m_hWnd, UINT_PTR(m_id));
        return r;
    }
    case WM_TIMER:
        OnTimer(UINT_PTR(wParam));
        return 0;
    case WM_SIZE:
        ::GetClientRect(m_hWnd, &m_client);
        ComputeDrawRect();
        break;
    case WM_ENABLE:
        m_enabled = wParam ? 1 : 0;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    case BM_SETCHECK:
        if (wParam == 0 || wParam == 1)
            SetCheck(int(wParam));
        return 0;
    case BM_GETCHECK:
        return m_check ? 1 : 0;
    // The window's own text stays; asking for the text answers the one shown.
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        std::snprintf(reinterpret_cast<char*>(lParam), size_t(wParam), "%s", m_text);
        return LRESULT(std::strlen(reinterpret_cast<char*>(lParam)));
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(std::strlen(m_text));
    case WM_SETTEXT:
        qv::CopyText(m_text, reinterpret_cast<const char*>(lParam));
        m_hasText = 1;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 1;
    case WM_DESTROY:
        ::KillTimer(m_hWnd, UINT_PTR(m_id));
        if (::GetCapture() == m_hWnd) {
            m_captured = 0;
            ::ReleaseCapture();
        }
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}
