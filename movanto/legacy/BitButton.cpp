// The colour button's drawing operations and the latching button.
#include "legacy/BitButton.h"

#include <algorithm>

// MFC calls this before the window procedure is attached, for buttons from a dialog template as
// well as for created ones. Without BS_OWNERDRAW, Windows would paint the button itself and
// DrawItem would not be reached.
void CColorButton::PreSubclassWindow() {
    CBitmapButton::PreSubclassWindow();
    ModifyStyle(0, BS_OWNERDRAW);
}

void CColorButton::FillFace(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void CColorButton::DrawFrame(HDC dc, const RECT& r, int depth, bool raised) {
    const COLORREF light = raised ? RGB(255, 255, 255) : RGB(128, 128, 128);
    const COLORREF dark = raised ? RGB(128, 128, 128) : RGB(255, 255, 255);
    // Each pass draws a one-pixel ring one pixel further in. For a 10 by 10 rectangle at the
    // origin, pass 0 runs from (0,9) up to (0,0) and right to (9,0) in the light colour, then down
    // to (9,9) and back to (0,9) in the dark one. The pen change keeps the current position, so
    // the dark part starts where the light part stopped.
    for (int i = 0; i < depth; ++i) {
        HPEN lightPen = ::CreatePen(PS_SOLID, 1, light), darkPen = ::CreatePen(PS_SOLID, 1, dark);
        // The previous pen must be selected again before the two pens are deleted, because a pen
        // still selected into a device context cannot be deleted.
        HGDIOBJ old = ::SelectObject(dc, lightPen);
        ::MoveToEx(dc, r.left + i, r.bottom - 1 - i, nullptr);
        ::LineTo(dc, r.left + i, r.top + i);
        ::LineTo(dc, r.right - 1 - i, r.top + i);
        ::SelectObject(dc, darkPen);
        ::LineTo(dc, r.right - 1 - i, r.bottom - 1 - i);
        ::LineTo(dc, r.left + i, r.bottom - 1 - i);
        ::SelectObject(dc, old);
        ::DeleteObject(lightPen);
        ::DeleteObject(darkPen);
    }
}

void CColorButton::FillCheckered(HDC dc, const RECT& r) {
    // Odd rows, counted from the rectangle's top, start one pixel further right. The pixels
    // between keep what was there, so DrawItem fills the face first.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left + ((y - r.top) & 1); x < r.right; x += 2)
            ::SetPixel(dc, x, y, RGB(255, 255, 255));
}

CBitButton::CBitButton() : m_frameDepth(::GetSystemMetrics(SM_CXEDGE)) {}

CBitButton::~CBitButton() = default;

LRESULT CBitButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || (message == WM_KEYDOWN && wParam == VK_SPACE)) {
        // A locked latch keeps its value, but the press still reaches the base class and the
        // button works as usual.
        if (!m_latchLocked)
            m_latched = !m_latched;
        Invalidate(TRUE);
        return CColorButton::WindowProc(message, wParam, lParam);
    }
    if (message == WM_KEYDOWN)
        return 0; // other keys are not passed on
    return CColorButton::WindowProc(message, wParam, lParam);
}

void CBitButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (!item || !item->hDC)
        return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const UINT state = item->itemState, action = item->itemAction;
    int press = (state & ODS_SELECTED) ? 1 : 0;
    // A focus-only action leaves face and text alone and goes straight to the focus rectangle
    // below.
    if (action != ODA_FOCUS) {
        if (m_defaultLook) {
            HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
            HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
            ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
            ::SelectObject(dc, oldPen);
            ::SelectObject(dc, oldBrush);
            ::InflateRect(&r, -1, -1);
        }
        FillFace(dc, r, m_face);
        DrawFrame(dc, r, m_frameDepth, true);
        // The sunken look is painted over the raised frame just drawn; press then moves the text
        // one pixel right and down.
        if (((state & ODS_FOCUS) && (state & ODS_SELECTED)) || m_latched) {
            FillFace(dc, r, m_face);
            if (m_latched)
                FillCheckered(dc, r);
            DrawFrame(dc, r, 1, false);
            press = 1;
        }
        char text[513] = "";
        ::GetWindowTextA(m_hWnd, text, sizeof text);
        if (text[0]) {
            const int height = client.bottom - client.top;
            RECT measure{client.left, client.top, client.right, client.top + height};
            ::DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
            const int tw = measure.right - measure.left, th = measure.bottom - measure.top;
            RECT at{};
            // In a 100 by 40 client area, a text measured as 60 by 16 goes to (20,11), or to
            // (21,12) when pressed.
            at.left = client.left + (client.right - client.left - tw) / 2 + press;
            at.top = client.top + (height - th) / 2 - 1 + press;
            at.right = at.left + tw;
            at.bottom = at.top + th;
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, (state & ODS_DISABLED) ? ::GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
            ::DrawTextA(dc, text, -1, &at, DT_WORDBREAK | DT_CENTER);
        }
    }
    // DrawFocusRect inverts pixels, so a second call at the same place erases the first. On a
    // focus-only action a changed focus bit therefore toggles the rectangle; after a full repaint,
    // which has covered it, a focused button gets it again.
    if (!(state & ODS_DISABLED) && (((state & ODS_FOCUS) != (m_lastState & ODS_FOCUS)) ||
                                    (action != ODA_FOCUS && (state & ODS_FOCUS)))) {
        RECT focus = item->rcItem;
        // Small buttons get a smaller inset: a height of 8 gives 2 instead of 3.
        const int inset = std::min(3, std::min(focus.right - focus.left, focus.bottom - focus.top) / 4);
        ::InflateRect(&focus, -inset, -inset);
        ::DrawFocusRect(dc, &focus);
    }
    m_lastAction = action;
    m_lastState = state;
}
