/*
 * Drives a system edit control with template colours, a template font and an optional numeric
 * mode. ApplyTemplate stores the colours and makes the brush that CtlColor hands to Windows on a
 * reflected colour request, while OnEraseBkgnd fills the client area with the same colour. In
 * numeric mode OnChar filters typed characters and OnKeyDown turns Up and Down into StepNumber.
 * The number has no field of its own: StepNumber reads it from the window text and writes it back
 * there.
 */
#include "WOXEdit.h"

#include "WOXControlFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_Edit, CEdit)

BEGIN_MESSAGE_MAP(CWOX_Edit, CEdit)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CWOX_Edit::CWOX_Edit() = default;
CWOX_Edit::~CWOX_Edit() = default;

void CWOX_Edit::ApplyTemplate(const WOXEditTemplate& record) {
    m_bCustomColours = (record.dwOptions & WOXE_OPT_CUSTOMCOLORS) != 0;
    if (m_bCustomColours) {
        m_crText = record.crText;
        m_crBackground = record.crBackground;
        // A CBrush that still holds a handle can't take another, so the old brush goes first.
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(m_crBackground);
    }
    if (record.font.lfFaceName[0]) {
        m_font.DeleteObject();
        if (m_font.CreateFontIndirect(&record.font) && GetSafeHwnd())
            SetFont(&m_font, FALSE);
    }
    if (GetSafeHwnd())
        Invalidate();
}

void CWOX_Edit::SetText(const char* text) {
    if (!GetSafeHwnd())
        return;
    const CString value(text ? text : "");
    SetWindowText(m_formatter ? m_formatter(value) : value);
}

CString CWOX_Edit::GetText() const {
    CString text;
    if (GetSafeHwnd())
        GetWindowText(text);
    return text;
}

int CWOX_Edit::GetTextBuf(char* buffer, int size) const {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!GetSafeHwnd())
        return 0;
    return GetWindowText(buffer, size);
}

void CWOX_Edit::SetNumeric(double step, double lowLimit, double highLimit, DWORD styleFlags, CFont* font,
                           DWORD flags) {
    // The settings are kept even without a window; style and font are then skipped and not applied
    // later.
    m_numeric = true;
    m_step = step;
    m_lowLimit = lowLimit;
    m_highLimit = highLimit;
    m_numericFlags = flags;
    if (!GetSafeHwnd())
        return;
    if (styleFlags)
        ModifyStyle(0, styleFlags);
    if (font)
        SetFont(font, FALSE);
}

namespace {

// True for a format with one conversion of a double (flags, width, precision, then f, e or g)
// and plain text around it: what the number may safely be printed with.
bool IsNumberFormat(const char* format) {
    // For example "%5.1f mm" and "%.0f%%" pass, while "%d", "%*f" and a lone "%" at the end fail,
    // since exactly one double is printed.
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.')
            for (++p; *p >= '0' && *p <= '9';)
                ++p;
        // strchr also finds the terminating zero, so the end of the string is tested first.
        if (!*p || !std::strchr("fFeEgG", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

void CWOX_Edit::SetNumberFormat(const char* format) {
    m_numberFormat = format && IsNumberFormat(format) ? format : "%.2f";
}

void CWOX_Edit::StepNumber(int count) {
    if (!m_numeric || !GetSafeHwnd())
        return;
    char text[101] = "";
    GetWindowText(text, sizeof text);
    // Text without a leading number counts as 0. "1.25" with a step of 0.1 and a count of 1
    // becomes 1.35.
    double v = std::strtod(text, nullptr);
    v += count * m_step;
    // strtod accepts "nan" and "inf", and clamp would let a NaN through, so such text stays as it
    // is.
    if (!std::isfinite(v))
        return;
    // The low limit is given as a magnitude: 5 and 10 allow -5 to 10.
    v = std::clamp(v, -m_lowLimit, m_highLimit);
    char shown[64];
    std::snprintf(shown, sizeof shown, static_cast<const char*>(m_numberFormat), v);
    SetWindowText(shown);
    SetSel(0, -1);
}

void CWOX_Edit::OnChar(UINT ch, UINT repeat, UINT flags) {
    // Codes below 0x20 have to pass, because Backspace and Ctrl+C arrive as characters too.
    const bool accepted = ch < 0x20 || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-';
    if (m_numeric && !accepted)
        return;
    CEdit::OnChar(ch, repeat, flags);
}

void CWOX_Edit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_numeric && (key == VK_UP || key == VK_DOWN)) {
        StepNumber(key == VK_UP ? 1 : -1);
        return;
    }
    CEdit::OnKeyDown(key, repeat, flags);
}

BOOL CWOX_Edit::PreTranslateMessage(MSG* msg) {
    return CEdit::PreTranslateMessage(msg);
}

BOOL CWOX_Edit::OnEraseBkgnd(CDC* dc) {
    if (!m_bCustomColours || !dc)
        return CEdit::OnEraseBkgnd(dc);
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, m_crBackground);
    return TRUE;
}

void CWOX_Edit::OnLButtonDown(UINT flags, CPoint point) {
    CEdit::OnLButtonDown(flags, point);
}

void CWOX_Edit::OnLButtonUp(UINT flags, CPoint point) {
    CEdit::OnLButtonUp(flags, point);
}

void CWOX_Edit::OnKillFocus(CWnd* next) {
    CEdit::OnKillFocus(next);
}

// Null: the parent's colours stay.
HBRUSH CWOX_Edit::CtlColor(CDC* dc, UINT) {
    if (!m_bCustomColours || !dc)
        return nullptr;
    dc->SetTextColor(m_crText);
    // This colour lies behind the characters and the returned brush fills the rest, so both must
    // match. The control keeps ownership of the brush.
    dc->SetBkColor(m_crBackground);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

void RegisterEditControlFactory() {
    RegisterControlClass<CWOX_Edit>("CWOX_Edit", SetupTemplatedControl<CWOX_Edit, WOXEditTemplate>);
}
