/*
 * Draws a one-line status text with a progress bar over it and repaints as little as it can while
 * the position grows. The setters store their values and go through RepaintNow, which makes
 * OnPaint run at once and hand the window text to PaintInto. m_lastColumn, the last column already
 * inverted, links one paint to the next. INT32_MIN there forces a complete repaint, so whatever
 * spoils the drawn pixels has to reset it.
 */
#include "DspNew/dialogs/WR_Status.h"

#include <afxgdi.h>

#include <algorithm>
#include <vector>

BEGIN_MESSAGE_MAP(WR_Status, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

WR_Status::WR_Status() = default;

BOOL WR_Status::SetRange(int32_t a, int32_t b) {
    m_minimum = std::min(a, b);
    m_maximum = std::max(a, b);
    m_lastColumn = INT32_MIN;
    return m_minimum != m_maximum;
}

BOOL WR_Status::SetPos(int32_t position, int32_t mark) {
    m_previous = m_position;
    m_position = std::clamp(position, m_minimum, m_maximum);
    m_mark = mark < 0 ? -1 : std::clamp(mark, m_minimum, m_maximum);
    RepaintNow();
    return TRUE;
}

BOOL WR_Status::SetStatusText(const char* text) {
    if (GetSafeHwnd())
        SetWindowText(text ? text : "");
    m_lastColumn = INT32_MIN;
    RepaintNow();
    return TRUE;
}

BOOL WR_Status::SetTextFont(CFont* font) {
    if (!font)
        return FALSE;
    // Only the pointer is kept, so the font must outlive its use here. It shows at the next
    // complete paint.
    m_font = font;
    return TRUE;
}

void WR_Status::Reset() {
    m_previous = m_position = m_minimum;
    m_mark = -1;
    SetStatusText("");
}

void WR_Status::RepaintNow() {
    if (!GetSafeHwnd())
        return;
    // No erase is asked for, because an erase would wipe the inverted columns that an incremental
    // paint builds on.
    Invalidate(FALSE);
    UpdateWindow();
}

int32_t WR_Status::Column(int32_t v, const RECT& r) const {
    // Needs m_minimum < m_maximum, which PaintInto checks first. With a range of 0 to 100 and a
    // client 200 pixels wide, 50 gives column 100.
    const double f = static_cast<double>(v - m_minimum) / (m_maximum - m_minimum);
    return static_cast<int32_t>(r.left + f * (r.right - r.left));
}

void WR_Status::PaintInto(HDC dc, const RECT& client, const std::string& text) {
    const COLORREF oldBack = ::SetBkColor(dc, m_backgroundColour);
    const COLORREF oldText = ::SetTextColor(dc, m_textColour);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const bool incremental =
        m_incremental && m_lastColumn != INT32_MIN && m_previous <= m_position && m_mark < m_position;
    if (!incremental) {
        HBRUSH back = ::CreateSolidBrush(m_backgroundColour);
        ::FillRect(dc, &client, back);
        ::DeleteObject(back);
        HGDIOBJ oldFont =
            m_font && m_font->GetSafeHandle() ? ::SelectObject(dc, m_font->GetSafeHandle()) : nullptr;
        if (!text.empty()) {
            SIZE eight{}, blank{};
            ::GetTextExtentPoint32A(dc, "8", 1, &eight);
            ::GetTextExtentPoint32A(dc, " ", 1, &blank);
            RECT r = client;
            ::OffsetRect(&r, 0, (r.bottom - r.top - eight.cy) / 2);
            r.left += blank.cx;
            r.right -= blank.cx;
            ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, 0);
        }
        if (oldFont)
            ::SelectObject(dc, oldFont);
    }
    if (m_minimum < m_maximum && m_minimum <= m_position && m_position <= m_maximum) {
        // This mode inverts, so drawing a column twice would bring the old pixels back. An
        // incremental paint therefore starts at m_lastColumn + 1.
        const int oldRop = ::SetROP2(dc, R2_NOTXORPEN);
        HPEN pen = ::CreatePen(PS_SOLID, 1, m_barColour);
        HBRUSH brush = ::CreateSolidBrush(m_barColour);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(dc, brush);
        int32_t from = client.left, to = Column(m_position, client) - 1;
        const bool span =
            !incremental && m_mark >= 0 && m_position <= m_mark && m_minimum <= m_mark && m_mark <= m_maximum;
        if (span) {
            from = Column(m_position, client);
            to = Column(m_mark, client) - 1;
            // Position and mark share a column, which would leave nothing to draw, so the span is
            // widened to one column. At the right edge it grows to the left: from 200, to 199
            // becomes 199 to 199.
            if (from == to + 1) {
                if (Column(m_mark, client) >= client.right)
                    --from;
                else
                    ++to;
            }
        } else if (incremental) {
            from = m_lastColumn + 1;
        }
        for (int32_t x = from; x <= to; ++x) {
            ::MoveToEx(dc, x, client.top, nullptr);
            ::LineTo(dc, x, client.bottom);
        }
        // When a small step reaches no new column, from - 1 keeps the old value.
        m_lastColumn = std::max(to, from - 1);
        ::SelectObject(dc, oldPen);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(pen);
        ::DeleteObject(brush);
        ::SetROP2(dc, oldRop);
    }
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
}

void WR_Status::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
    if (!dc)
        return;
    RECT client;
    ::GetClientRect(GetSafeHwnd(), &client);
    CString text;
    GetWindowText(text);
    PaintInto(dc, client, std::string(text.GetString()));
    ::EndPaint(GetSafeHwnd(), &ps);
}

BOOL WR_Status::OnEraseBkgnd(CDC* dc) {
    const BOOL result = CStatic::OnEraseBkgnd(dc);
    m_lastColumn = INT32_MIN;
    PostMessage(WM_PAINT);
    return result;
}
