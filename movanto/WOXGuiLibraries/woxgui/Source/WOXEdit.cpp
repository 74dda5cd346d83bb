#include "WOXEdit.h"

#include "WOXControlFactory.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CWOX_Edit, CEdit)

BEGIN_MESSAGE_MAP(CWOX_Edit, CEdit)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KILLFOCUS()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CWOX_Edit::CWOX_Edit() = default;
CWOX_Edit::~CWOX_Edit() = default;

void CWOX_Edit::ApplyTemplate(const WOXEditTemplate& record) {
    m_bCustomColours = (record.dwOptions & WOXE_OPT_CUSTOMCOLORS) != 0;
    if (m_bCustomColours) {
        m_crText = record.crText;
        m_crBackground = record.crBackground;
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

int CWOX_Edit::GetTextBuf(char* buffer, int size) const {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    if (!GetSafeHwnd())
        return 0;
    return GetWindowText(buffer, size);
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
    dc->SetBkColor(m_crBackground);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

void RegisterEditControlFactory() {
    RegisterControlClass<CWOX_Edit>("CWOX_Edit", SetupTemplatedControl<CWOX_Edit, WOXEditTemplate>);
}
