#include "WOXListBox.h"

#include "WOXControlFactory.h"

IMPLEMENT_DYNAMIC(CWOX_ListBox, CListBox)

BEGIN_MESSAGE_MAP(CWOX_ListBox, CListBox)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CWOX_ListBox::CWOX_ListBox() = default;
CWOX_ListBox::~CWOX_ListBox() = default;

void CWOX_ListBox::ApplyTemplate(const WOXListBoxTemplate& record) {
    m_bStyled = true;
    m_crText = record.crText;
    m_crBackground = record.crBackground;
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(m_crBackground);
    if (record.font.lfFaceName[0]) {
        m_font.DeleteObject();
        if (m_font.CreateFontIndirect(&record.font) && GetSafeHwnd())
            SetFont(&m_font, FALSE);
    }
    if (GetSafeHwnd()) {
        if (record.nItemHeight > 0)
            SetItemHeight(0, static_cast<UINT>(record.nItemHeight));
        Invalidate();
    }
}

HBRUSH CWOX_ListBox::CtlColor(CDC* dc, UINT) {
    if (!m_bStyled || !dc)
        return nullptr;
    dc->SetTextColor(m_crText);
    dc->SetBkColor(m_crBackground);
    return static_cast<HBRUSH>(m_brush.GetSafeHandle());
}

namespace {

bool SetupListBox(CWnd* object, const WOXControlCreateContext& context) {
    auto* list = dynamic_cast<CWOX_ListBox*>(object);
    if (!list || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        if (!list->Create(d.dwStyle | WS_CHILD, d.rcPlacement, context.pParent, context.nId))
            return false;
    } else if (!PlaceExistingControlWindow(list, d, false)) {
        return false;
    }
    if (context.pTemplateRecord)
        list->ApplyTemplate(*static_cast<const WOXListBoxTemplate*>(context.pTemplateRecord));
    return true;
}

} // namespace

void RegisterListBoxControlFactory() {
    RegisterControlClass<CWOX_ListBox>("CWOX_ListBox", SetupListBox);
}
