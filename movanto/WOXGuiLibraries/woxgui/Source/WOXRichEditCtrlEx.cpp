/*
 * Keeps the template's background colour in a member even before the window exists and sends it to
 * the control only when there is one; without the option bit the template changes nothing.
 */
#include "WOXRichEditCtrlEx.h"

#include "WOXControlFactory.h"

BOOL CWOX_RichEditCtrlEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CRichEditCtrl::Create(dwStyle, rect, pParentWnd, nID);
}

void CWOX_RichEditCtrlEx::ApplyTemplate(const WOXRichEditTemplate& record) {
    if (!(record.dwOptions & WOXRE_OPT_BACKGROUNDCOLOR))
        return;
    m_crBackground = record.crBackground;
    if (GetSafeHwnd())
        SetBackgroundColor(FALSE, m_crBackground);
}

void RegisterRichEditControlFactory() {
    RegisterControlClass<CWOX_RichEditCtrlEx>("CWOX_RichEditCtrlEx",
                                             SetupTemplatedControl<CWOX_RichEditCtrlEx, WOXRichEditTemplate>);
}
