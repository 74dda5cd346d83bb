#include "WOXMenu.h"

#include "win32/menutemplate.h"

bool CWOX_MenuListenerAccu::FireDrawItem(const CWOX_Sender& sender, int index, UINT commandId, CDC* dc,
                                         const CRect& rect) {
    return FireQuery<CWOX_MenuListener>(
        0, [&](CWOX_MenuListener* l) { return l->OnMenuDrawItem(sender, index, commandId, dc, rect); });
}

CWOX_Menu::CWOX_Menu() = default;
CWOX_Menu::~CWOX_Menu() = default;

BOOL CWOX_Menu::LoadFromResource(UINT menuId, CWnd* owner, CWOX_DIB* bitmaps) {
    HMENU menu = LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(menuId));
    if (!menu)
        return FALSE;
    HMENU source = GetSubMenu(menu, 0) ? GetSubMenu(menu, 0) : menu;
    std::vector<WOXMenuEntry> entries;
    const int count = GetMenuItemCount(source);
    for (int i = 0; i < count; ++i) {
        WOXMenuEntry entry;
        const UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
        entry.nId = GetMenuItemID(source, i);
        if (state & MF_SEPARATOR) {
            entry.nFlags = MF_SEPARATOR;
        } else {
            char text[256] = {};
            GetMenuStringA(source, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            entry.strText = text;
            entry.nFlags = MF_STRING | (state & (MF_GRAYED | MF_CHECKED));
        }
        entries.push_back(std::move(entry));
    }
    DestroyMenu(menu);
    m_entries = std::move(entries);
    m_pOwner = owner;
    m_pBitmaps = bitmaps;
    return TRUE;
}

void CWOX_Menu::AppendItem(UINT id, const char* text, UINT flags) {
    WOXMenuEntry entry;
    entry.nId = id;
    entry.strText = text ? text : "";
    entry.nFlags = flags;
    m_entries.push_back(std::move(entry));
}

void CWOX_Menu::AppendSeparator() {
    AppendItem(0, "", MF_SEPARATOR);
}

void CWOX_Menu::RemoveAll() {
    m_entries.clear();
}

const WOXMenuEntry* CWOX_Menu::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

void CWOX_Menu::ApplyStyle(const WOXMenuTemplate& style, DWORD fields) {
    if (fields & kStyleColours) {
        m_style.crText = style.crText;
        m_style.crSelText = style.crSelText;
        m_style.crBkg = style.crBkg;
        m_style.crSelBkg = style.crSelBkg;
        m_style.crHead = style.crHead;
        m_style.crHeadText = style.crHeadText;
        m_style.crHeadUL = style.crHeadUL;
        m_style.crDefaultItem = style.crDefaultItem;
        m_style.crSelDefaultItem = style.crSelDefaultItem;
    }
    if (fields & kStyleFonts) {
        m_style.font = style.font;
        m_style.fontSelected = style.fontSelected;
        m_style.fontHeadline = style.fontHeadline;
        m_style.fontDefault = style.fontDefault;
        m_style.nTextHeight = style.nTextHeight;
        m_style.nSelTextHeight = style.nSelTextHeight;
    }
    if (fields & kStyleMargins)
        m_style.rcItemMargins = style.rcItemMargins;
    if (fields & kStyleFlags) {
        m_style.dwFlags = style.dwFlags;
        m_style.dwOptions = style.dwOptions;
    }
}

void CWOX_Menu::DrawItem(int index, CDC* dc, const CRect& rect, bool selected) {
    const WOXMenuEntry* entry = GetItem(index);
    if (!entry || !dc)
        return;
    if (m_listeners.FireDrawItem(CWOX_Sender(this, entry->nId), index, entry->nId, dc, rect))
        return;
    dc->FillSolidRect(&rect, selected ? m_style.crSelBkg : m_style.crBkg);
    if (entry->nFlags & MF_SEPARATOR) {
        const int y = (rect.top + rect.bottom) / 2;
        dc->FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, m_style.crUnset);
        return;
    }
    CRect text = rect;
    text.DeflateRect(m_style.rcItemMargins.left, m_style.rcItemMargins.top, m_style.rcItemMargins.right,
                     m_style.rcItemMargins.bottom);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor((entry->nFlags & MF_GRAYED) ? m_style.crUnset : selected ? m_style.crSelText : m_style.crText);
    dc->DrawText(entry->strText, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

UINT CWOX_Menu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
    CWnd* target = owner ? owner : m_pOwner;
    if (!target || !target->GetSafeHwnd() || m_entries.empty())
        return 0;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return 0;
    for (const WOXMenuEntry& entry : m_entries)
        AppendMenuA(popup, entry.nFlags, entry.nId, (entry.nFlags & MF_SEPARATOR) ? nullptr : entry.strText.GetString());
    const BOOL result = ::TrackPopupMenu(popup, flags, x, y, 0, target->GetSafeHwnd(), nullptr);
    DestroyMenu(popup);
    return static_cast<UINT>(result);
}
