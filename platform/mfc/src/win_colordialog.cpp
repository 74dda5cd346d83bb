// CColorDialog: the framework's colour box over the system's.
#include "afxdlgs.h"

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CDialog(0u, pParentWnd) {
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = clrInit;
    m_cc.Flags = dwFlags | (clrInit != 0 ? CC_RGBINIT : 0);
    m_cc.lpCustColors = m_custom;
}

INT_PTR CColorDialog::DoModal() {
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_cc.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
