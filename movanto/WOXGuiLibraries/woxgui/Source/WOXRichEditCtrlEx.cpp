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

namespace {

bool SetupRichEdit(CWnd* object, const WOXControlCreateContext& context) {
    auto* edit = dynamic_cast<CWOX_RichEditCtrlEx*>(object);
    if (!edit || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!edit->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId))
            return false;
        if (!d.strText.empty())
            edit->SetWindowText(d.strText.c_str());
    } else if (!PlaceExistingControlWindow(edit, d, true)) {
        return false;
    }
    if (context.pTemplateRecord)
        edit->ApplyTemplate(*static_cast<const WOXRichEditTemplate*>(context.pTemplateRecord));
    return true;
}

} // namespace

void RegisterRichEditControlFactory() {
    RegisterControlClass<CWOX_RichEditCtrlEx>("CWOX_RichEditCtrlEx", SetupRichEdit);
}
