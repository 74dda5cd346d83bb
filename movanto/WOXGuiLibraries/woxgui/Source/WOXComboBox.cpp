/*
 * Keeps a system combo box together with a list of flags that tells which entries are separators.
 * WindowProc updates the flags as entries are added, inserted, deleted or cleared, so they stay in
 * step with the list whichever way it is changed. GetCurSel and SetCurSel use them to convert
 * between raw positions and positions without separators, while item text, data and drawing use
 * raw ones. Colours come from the drop-down menu's style, and the box's own notifications are
 * passed to its listeners. The sorted variant only chooses where a new entry goes and then takes
 * the same path.
 */
#include "WOXComboBox.h"

#include "WOXControlFactory.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CWOX_ComboBox, CComboBox)

CWOX_ComboBox::CWOX_ComboBox() = default;
CWOX_ComboBox::~CWOX_ComboBox() = default;

void CWOX_ComboBox::ApplyTemplate(const WOXComboBoxTemplate& record) {
    // Starts from the present style, so whatever the record does not set is kept.
    WOXMenuTemplate style = m_dropDown.GetStyle();
    style.crText = record.crText;
    style.crSelText = record.crSelectedText;
    style.crBkg = record.crMenuBackground;
    style.crSelBkg = record.crMenuSelectedBackground;
    style.crUnset = record.crDisabledText;
    m_dropDown.ApplyStyle(style, CWOX_Menu::kStyleColours);
    // An empty face name keeps the current font. The old font object must be deleted first,
    // because a CFont can take a new handle only when it holds none.
    if (record.font.lfFaceName[0]) {
        m_font.DeleteObject();
        if (m_font.CreateFontIndirect(&record.font) && GetSafeHwnd())
            SetFont(&m_font, FALSE);
    }
}

int CWOX_ComboBox::AddSeparator() {
    const int at = AddString("");
    // AddString has already run through WindowProc, which inserted a 0 flag at this index; here it
    // becomes a separator. In a sorting box the index need not be the last.
    if (at >= 0 && at < static_cast<int>(m_separator.size()))
        m_separator[static_cast<size_t>(at)] = 1;
    return at;
}

bool CWOX_ComboBox::IsSeparator(int rawIndex) const {
    return rawIndex >= 0 && rawIndex < static_cast<int>(m_separator.size()) &&
           m_separator[static_cast<size_t>(rawIndex)];
}

int CWOX_ComboBox::GetCurSel() const {
    const int raw = CComboBox::GetCurSel();
    if (raw < 0 || IsSeparator(raw))
        return -1;
    // Takes off the separators above the selection: with flags 0, 1, 0, 0 raw entry 3 becomes 2.
    // The min keeps the count within the flags if they are fewer than the entries.
    return raw - static_cast<int>(std::count(m_separator.begin(),
                                             m_separator.begin() + std::min<size_t>(raw, m_separator.size()), 1));
}

int CWOX_ComboBox::SetCurSel(int index) {
    if (index < 0) {
        CComboBox::SetCurSel(-1);
        return -1;
    }
    int seen = 0;
    const int count = GetCount();
    for (int raw = 0; raw < count; ++raw) {
        if (IsSeparator(raw))
            continue;
        // Counts only real entries: with flags 0, 1, 0, 0 index 2 skips raw 1 and selects raw 3.
        if (seen++ == index) {
            CComboBox::SetCurSel(raw);
            return index;
        }
    }
    return CB_ERR;
}

CWnd* CWOX_ComboBox::GetTextWindow() {
    if (!GetSafeHwnd())
        return nullptr;
    // The pointer may be a temporary MFC object, so callers should use it at once and not store
    // it.
    if (CWnd* child = GetWindow(GW_CHILD)) {
        char cls[16] = {};
        ::GetClassNameA(child->GetSafeHwnd(), cls, sizeof cls);
        if (lstrcmpiA(cls, "Edit") == 0)
            return child;
    }
    return this;
}

void CWOX_ComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis)
        mis->itemHeight = std::max<UINT>(mis->itemHeight, 16);
}

void CWOX_ComboBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // An item ID of -1 means there is no entry to draw.
    if (!dis || dis->itemID == static_cast<UINT>(-1))
        return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const CRect rect(dis->rcItem);
    const int raw = static_cast<int>(dis->itemID);
    // A listener that answers true has drawn the whole entry, background included.
    if (m_dropDown.GetListeners().FireDrawItem(CWOX_Sender(this, static_cast<DWORD>(GetDlgCtrlID())), raw,
                                               static_cast<UINT>(GetItemData(raw)), dc, rect))
        return;
    const WOXMenuTemplate& style = m_dropDown.GetStyle();
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, selected ? style.crSelBkg : style.crBkg);
    if (IsSeparator(raw)) {
        dc->FillSolidRect(rect.left + 2, (rect.top + rect.bottom) / 2, rect.Width() - 4, 1, style.crUnset);
        return;
    }
    const std::string text = GetItemDisplayText(raw);
    CRect r = rect;
    r.left += 3;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(selected ? style.crSelText : style.crText);
    dc->DrawText(text.c_str(), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

std::string CWOX_ComboBox::GetItemDisplayText(int rawIndex) {
    std::string text;
    if (!GetSafeHwnd() || rawIndex < 0 || rawIndex >= GetCount())
        return text;
    CString own;
    GetLBText(rawIndex, own);
    text = static_cast<const char*>(own);
    // Listeners work on a copy, so one that alters the text but answers FALSE has no effect.
    std::string shown = text;
    if (FireComboItemText(this, rawIndex, &shown))
        return shown;
    return text;
}

BOOL CWOX_ComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == GetSafeHwnd()) {
        switch (HIWORD(wParam)) {
        case CBN_DROPDOWN:
            FireComboNotify(ComboSender());
            break;
        case CBN_SELCHANGE:
            // This is the class's own GetCurSel, so listeners get the index without separators,
            // and -1 when a separator was picked.
            FireComboSelChange(ComboSender(), GetCurSel());
            break;
        case CBN_CLOSEUP:
            FireComboCloseUp(ComboSender());
            break;
        case CBN_EDITCHANGE:
            FireComboEditChange(ComboSender());
            break;
        default:
            break;
        }
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CWOX_ComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        // The list goes first because only its answer tells where the entry landed, which matters
        // in a sorting box. Failures are negative and add no flag; an index equal to the size
        // appends.
        const LRESULT at = CComboBox::WindowProc(message, wParam, lParam);
        if (at >= 0 && at <= static_cast<LRESULT>(m_separator.size()))
            m_separator.insert(m_separator.begin() + at, 0);
        return at;
    }
    case CB_DELETESTRING: {
        const LRESULT left = CComboBox::WindowProc(message, wParam, lParam);
        // The flag goes only when the list really dropped the entry, or all later flags would be
        // off by one.
        if (left != CB_ERR && wParam < m_separator.size())
            m_separator.erase(m_separator.begin() + static_cast<std::ptrdiff_t>(wParam));
        return left;
    }
    case CB_RESETCONTENT:
        m_separator.clear();
        break;
    default:
        break;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

namespace {

bool SetupComboBox(CWnd* object, const WOXControlCreateContext& context) {
    auto* combo = dynamic_cast<CWOX_ComboBox*>(object);
    if (!combo || !context.pDescription)
        return false;
    const WOXControlDescription& d = *context.pDescription;
    if (context.bCreateWindow) {
        DWORD style = d.dwStyle | WS_CHILD | WS_VSCROLL;
        // The two low bits select the combo box type; when neither is set a plain drop-down list
        // is made.
        if (!(style & 0x3u))
            style |= CBS_DROPDOWNLIST;
        if (!combo->Create(style, d.rcPlacement, context.pParent, context.nId))
            return false;
    } else if (!PlaceExistingControlWindow(combo, d, false)) {
        return false;
    }
    // Comes after the window exists, since ApplyTemplate hands the font only to a live window. The
    // record is untyped here and must be a WOXComboBoxTemplate.
    if (context.pTemplateRecord)
        combo->ApplyTemplate(*static_cast<const WOXComboBoxTemplate*>(context.pTemplateRecord));
    return true;
}

} // namespace

void RegisterComboBoxControlFactory() {
    RegisterControlClass<CWOX_ComboBox>("CWOX_ComboBox", SetupComboBox);
}

IMPLEMENT_DYNAMIC(CWOX_DataSortedComboBox, CWOX_ComboBox)

int CWOX_DataSortedComboBox::AddItem(const char* text, uint32_t data) {
    if (!GetSafeHwnd())
        return CB_ERR;
    int at = CB_ERR;
    if (!m_compare) {
        at = AddString(text);
    } else {
        // With data 10, 20, 30 under an ascending order, 25 first sorts after 20 and gets position
        // 2; a second 20 gets position 1, ahead of its equal. Separators take part with their own
        // item data.
        const int position = DataSortedInsertPosition(
            GetCount(), [this](int i) { return static_cast<uint32_t>(GetItemData(i)); }, data, m_compare);
        if (position > 0)
            at = InsertString(position, text);
        // Reached for position 0 and also when the insertion above failed. InsertString, unlike
        // AddString, does not apply the list's own sorting.
        if (at < 0)
            at = InsertString(0, text);
    }
    if (at >= 0)
        SetItemData(at, data);
    return at;
}
