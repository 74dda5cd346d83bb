/*
 * Keeps a position within a range and paints it as a bar. Changes of range or position end in
 * Repaint, whose UpdateWindow sends WM_PAINT directly to WindowProc instead of waiting for the
 * message loop.
 */
#include "WOXProgressCtrl.h"

void CWOX_ProgressCtrl::SetRange32(int32_t low, int32_t high) {
    m_low = low;
    m_high = high > low ? high : low + 1;
    SetPos(m_pos);
}

int32_t CWOX_ProgressCtrl::SetStep(int32_t step) {
    const int32_t old = m_step;
    m_step = step;
    return old;
}

void CWOX_ProgressCtrl::SetPos(int32_t position) {
    m_pos = position < m_low ? m_low : position > m_high ? m_high : position;
    Repaint();
}

void CWOX_ProgressCtrl::StepIt() {
    // Summed in 64 bits to avoid overflow. A step past either end is dropped, not clamped: 95 plus
    // 10 in 0 to 100 stays 95.
    const int64_t next = static_cast<int64_t>(m_pos) + m_step;
    if (next >= m_low && next <= m_high)
        m_pos = static_cast<int32_t>(next);
    Repaint();
}

void CWOX_ProgressCtrl::Repaint() {
    if (GetSafeHwnd()) {
        ::InvalidateRect(GetSafeHwnd(), nullptr, FALSE);
        ::UpdateWindow(GetSafeHwnd());
    }
}

LRESULT CWOX_ProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Painting covers the whole client area, so skipping the erase avoids flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    if (message != WM_PAINT)
        return CStatic::WindowProc(message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    RECT r;
    ::GetClientRect(GetSafeHwnd(), &r);
    HBRUSH back = ::CreateSolidBrush(RGB(30, 34, 44));
    HBRUSH bar = ::CreateSolidBrush(RGB(84, 170, 176));
    ::FillRect(dc, &r, back);
    const int64_t span = static_cast<int64_t>(m_high) - m_low;
    RECT filled = r;
    // For 200 pixels, range 0 to 100 and position 25, this fills 200 * 25 / 100 = 50 pixels.
    filled.right =
        r.left +
        (span > 0 ? static_cast<LONG>((r.right - r.left) * (static_cast<int64_t>(m_pos) - m_low) / span) : 0);
    ::FillRect(dc, &filled, bar);
    ::DeleteObject(back);
    ::DeleteObject(bar);
    ::EndPaint(GetSafeHwnd(), &ps);
    return 0;
}
