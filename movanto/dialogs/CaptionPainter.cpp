/*
 * Takes over the messages that would make Windows draw a window's caption and puts a picture there
 * instead. The rest of the frame still goes to the default handling, with the caption cut out of
 * its region; then the caption is copied from one of two bitmaps, chosen by activation state. A
 * missing bitmap is filled by sending the hooked window the paint message, so that message has to
 * be set before the first paint. Activation and text changes run the default handling while the
 * window counts as hidden, then ask for a frame paint.
 */
#include "dialogs/CaptionPainter.h"

CCaptionPainter::CCaptionPainter() = default;

CCaptionPainter::~CCaptionPainter() {
    DropBitmaps();
    HookWindow(static_cast<HWND>(nullptr));
}

BOOL CCaptionPainter::Install(CWnd* window, UINT paintMessage) {
    // Stored before the hook is set, because the first hooked message may already need it.
    m_paintMessage = paintMessage;
    return HookWindow(window);
}

BOOL CCaptionPainter::Attach(CWnd* window, UINT paintMessage, RestProc rest, void* context) {
    m_paintMessage = paintMessage;
    return AttachWindow(window ? window->GetSafeHwnd() : nullptr, rest, context);
}

void CCaptionPainter::DropBitmaps() {
    for (CBitmap& b : m_bitmaps)
        if (b.GetSafeHandle())
            b.DeleteObject();
}

LRESULT CCaptionPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        OnSetText(reinterpret_cast<LPCSTR>(lParam));
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        // No caption that gets painted is 0 by 0, so the next PaintCaption drops both bitmaps.
        m_cachedWidth = m_cachedHeight = 0;
        ::SendMessageA(GetHookedWindow(), m_paintMessage, 0, 0);
        return 0;
    case WM_NCPAINT:
        OnNcPaint(reinterpret_cast<HRGN>(wParam));
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(static_cast<BOOL>(wParam));
    default:
        return Default();
    }
}

void CCaptionPainter::OnNcPaint(HRGN region) {
    HWND hwnd = GetHookedWindow();
    RECT caption;
    GetCaptionRect(&caption, hwnd);
    RECT window;
    ::GetWindowRect(hwnd, &window);
    // The caption rectangle is relative to the window, but the region of WM_NCPAINT is in screen
    // coordinates.
    RECT screenCaption = caption;
    OffsetRect(&screenCaption, window.left, window.top);
    // WM_NCPAINT passes 1 in place of a region when the whole frame is due; such a value must not
    // reach the region calls.
    const bool realRegion = reinterpret_cast<uintptr_t>(region) >= 2;
    if (realRegion && !RectInRegion(region, &screenCaption)) {
        Default(); // nothing of the caption to paint
        return;
    }
    HRGN rest = CreateRectRgnIndirect(&window);
    if (realRegion)
        CombineRgn(rest, region, nullptr, RGN_COPY);
    HRGN cap = CreateRectRgnIndirect(&screenCaption);
    CombineRgn(rest, rest, cap, RGN_DIFF);
    WPARAM& w = CurrentWParam();
    const WPARAM saved = w;
    w = reinterpret_cast<WPARAM>(rest);
    Default();
    w = saved;
    DeleteObject(cap);
    DeleteObject(rest);
    PaintCaption();
}

BOOL CCaptionPainter::OnNcActivate(BOOL active) {
    HWND hwnd = GetHookedWindow();
    BOOL state = active ? TRUE : FALSE;
    // A disabled window is shown as inactive, whatever state the message asks for.
    if (!::IsWindowEnabled(hwnd))
        state = FALSE;
    if (state == m_active)
        return TRUE;
    HWND top = ::GetAncestor(hwnd, GA_ROOT);
    if (top && top != hwnd) {
        ::SendMessageA(top, WM_NCACTIVATE, state, 0);
        ::SendMessageA(top, WM_NCPAINT, 0, 0);
    }
    // Windows records the activation without drawing its own caption.
    const LONG_PTR style = ::GetWindowLongPtrA(hwnd, GWL_STYLE);
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    WPARAM& w = CurrentWParam();
    const WPARAM saved = w;
    w = static_cast<WPARAM>(state);
    Default();
    w = saved;
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, style);
    // Set before the frame paint below, which picks the bitmap by this state.
    m_active = state;
    ::SendMessageA(hwnd, WM_NCPAINT, 0, 0);
    return TRUE;
}

void CCaptionPainter::OnSetText(LPCSTR /*text*/) {
    HWND hwnd = GetHookedWindow();
    const LONG_PTR style = ::GetWindowLongPtrA(hwnd, GWL_STYLE);
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    Default();
    ::SetWindowLongPtrA(hwnd, GWL_STYLE, style);
    ::SendMessageA(hwnd, WM_NCPAINT, 0, 0);
    // The bitmaps still show the old text; the zeroed size makes PaintCaption have them drawn
    // again.
    m_cachedWidth = m_cachedHeight = 0;
    PaintCaption();
}

void CCaptionPainter::PaintCaption() {
    HWND hwnd = GetHookedWindow();
    RECT caption;
    GetCaptionRect(&caption, hwnd);
    const int w = caption.right - caption.left, h = caption.bottom - caption.top;
    if (w <= 0 || h <= 0)
        return;
    HDC windowDC = ::GetWindowDC(hwnd);
    if (!windowDC)
        return;
    HDC memDC = ::CreateCompatibleDC(windowDC);
    if (!memDC) {
        ::ReleaseDC(hwnd, windowDC);
        return; // the caption keeps what the default handling drew
    }
    // Going from 300 to 400 pixels wide deletes both bitmaps, but just the current state's is
    // drawn now; the other waits until the activation changes.
    if (w != m_cachedWidth || h != m_cachedHeight) {
        DropBitmaps();
        m_cachedWidth = w;
        m_cachedHeight = h;
    }
    CBitmap& bitmap = m_bitmaps[m_active ? 1 : 0];
    if (!bitmap.GetSafeHandle()) {
        bitmap.Attach(::CreateCompatibleBitmap(windowDC, w, h));
        HGDIOBJ old = ::SelectObject(memDC, bitmap.GetSafeHandle());
        CaptionPaintRequest request{w, h, CDC::FromHandle(memDC)};
        ::SendMessageA(hwnd, m_paintMessage, m_active ? 1 : 0, reinterpret_cast<LPARAM>(&request));
        ::SelectObject(memDC, old);
    }
    HGDIOBJ old = ::SelectObject(memDC, bitmap.GetSafeHandle());
    ::BitBlt(windowDC, caption.left, caption.top, w, h, memDC, 0, 0, SRCCOPY);
    ::SelectObject(memDC, old);
    ::DeleteDC(memDC);
    ::ReleaseDC(hwnd, windowDC);
}
