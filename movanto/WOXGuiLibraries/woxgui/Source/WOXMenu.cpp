/*
 * Keeps a list of menu entries and shows it as a popup, drawn either by Windows or here in the
 * menu's style. TrackPopupMenu turns the entries into a temporary platform menu on each call. In
 * an owner-drawn popup the items, separators aside, carry their entry index as item data; a hidden
 * DrawHost window receives the measure and draw messages and passes that index to MeasureItem and
 * DrawItem. The order of the entries must therefore stay the same while a popup is open. Style and
 * bitmaps are read as items are measured and drawn, so they are set before tracking.
 */
#include "WOXMenu.h"

#include "WOXDIB.h"
#include "WOXGuiLibraryInit.h"

#include "win32/menutemplate.h"

#include <algorithm>

bool CWOX_MenuListenerAccu::FireDrawItem(const CWOX_Sender& sender, int index, UINT commandId, CDC* dc,
                                         const CRect& rect) {
    return FireQuery<CWOX_MenuListener>(
        0, [&](CWOX_MenuListener* l) { return l->OnMenuDrawItem(sender, index, commandId, dc, rect); });
}

namespace {

constexpr int kShortcutGap = 24;
constexpr int kMarkSize = 5;

// The background of an entry: the bitmaps' left half for a normal entry, their right half for
// the highlighted one, stretched over the rectangle. False when there is no picture to draw.
bool DrawEntryBackground(CWOX_DIB* bitmaps, CDC* dc, const CRect& rect, bool selected) {
    // With a width below 2, half would be 0 and there would be nothing to stretch.
    if (!bitmaps || bitmaps->IsEmpty() || bitmaps->GetWidth() < 2 || bitmaps->GetHeight() < 1)
        return false;
    // In a picture 40 pixels wide half is 20: a normal entry takes columns 0 to 19, the
    // highlighted one 20 to 39. An odd last column is left out.
    const int half = bitmaps->GetWidth() / 2;
    bitmaps->DrawStretched(dc->GetSafeHdc(), rect.left, rect.top, rect.Width(), rect.Height(), selected ? half : 0,
                           0, half, bitmaps->GetHeight());
    return true;
}

// A small right-pointing triangle at the right edge of a popup entry.
void DrawPopupArrow(CDC* dc, const CRect& rect, COLORREF colour) {
    // Four one-pixel columns of falling height form the triangle. With rect.right 100 and cy 10,
    // columns 92 to 95 start at rows 7, 8, 9 and 10 and are 7, 5, 3 and 1 pixels tall.
    const int x = rect.right - 8, cy = (rect.top + rect.bottom) / 2;
    for (int i = 0; i < 4; ++i)
        dc->FillSolidRect(x + i, cy - 3 + i, 1, 7 - 2 * i, colour);
}

} // namespace

CWOX_Menu::CWOX_Menu() = default;
CWOX_Menu::~CWOX_Menu() = default;

// Entries gather in a local list that is moved in at the end, so a missing resource leaves the
// owner and the bitmaps unchanged too. Both are kept as plain pointers and must outlive their use
// by the menu.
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
            // Takes at most 255 characters and the terminator; longer text is cut.
            GetMenuStringA(source, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            entry.strText = text;
            // The mask matters for an item that opens a submenu: GetMenuState then returns the
            // submenu's item count in the high byte, which must not end up in nFlags.
            entry.nFlags = MF_STRING | (state & (MF_GRAYED | MF_CHECKED));
        }
        entries.push_back(std::move(entry));
    }
    // This destroys the submenu behind source as well, so texts and states have to be copied
    // before it.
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

// The pointer leads into the vector, so adding, loading or removing entries can make it invalid.
const WOXMenuEntry* CWOX_Menu::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return &m_entries[static_cast<size_t>(index)];
}

// A group whose bit is missing keeps its former values, so styles can be layered: kStyleColours |
// kStyleMargins, which is 0x5, leaves fonts, text heights and flags alone.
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

HFONT CWOX_Menu::CreateEntryFont(bool selected) const {
    // The face name decides: the selected font counts only if it names a face, then the normal
    // font is tried, then the default font.
    const LOGFONT& chosen = (selected && m_style.fontSelected.lfFaceName[0]) ? m_style.fontSelected : m_style.font;
    LOGFONT font = chosen.lfFaceName[0] ? chosen : GetDefaultLogFont();
    const int32_t height = selected ? m_style.nSelTextHeight : m_style.nTextHeight;
    // The style's text height is used when no face was named or the font has no height. A negative
    // lfHeight means character height, so 14 becomes -14; a style height of 0 or less leaves the
    // font's own value.
    if (!chosen.lfFaceName[0] || font.lfHeight == 0)
        font.lfHeight = height > 0 ? -height : font.lfHeight;
    return ::CreateFontIndirectA(&font);
}

CSize CWOX_Menu::MeasureItem(int index, CDC* dc) const {
    const WOXMenuEntry* entry = GetItem(index);
    if (!entry || !dc)
        return CSize(0, 0);
    const RECT& m = m_style.rcItemMargins;
    HFONT font = CreateEntryFont(false);
    HGDIOBJ old = font ? ::SelectObject(dc->GetSafeHdc(), font) : nullptr;
    SIZE text{0, 0};
    const int tab = entry->strText.Find('\t');
    const CString label = tab >= 0 ? entry->strText.Left(tab) : entry->strText;
    if (!label.IsEmpty())
        ::GetTextExtentPoint32A(dc->GetSafeHdc(), label.GetString(), label.GetLength(), &text);
    if (tab >= 0) {
        // The shortcut sits right-aligned after a gap.
        const CString shortcut = entry->strText.Mid(tab + 1);
        SIZE part{0, 0};
        if (!shortcut.IsEmpty())
            ::GetTextExtentPoint32A(dc->GetSafeHdc(), shortcut.GetString(), shortcut.GetLength(), &part);
        // A label of 60 and a shortcut of 40 pixels need 60 + 24 + 40 = 124. DrawItem draws both
        // parts into one rectangle, and this gap keeps them apart.
        text.cx += kShortcutGap + part.cx;
        text.cy = std::max(text.cy, part.cy);
    }
    // The former font is selected back first, because a font must not be deleted while a DC holds
    // it.
    if (font) {
        ::SelectObject(dc->GetSafeHdc(), old);
        ::DeleteObject(font);
    }
    // The selected text height counts too, so the entry does not change size when highlighted.
    // Heights of 13, 16 and 18 give 18, and margins of 2 above and below make 22.
    const int height = std::max<int>({text.cy, m_style.nTextHeight, m_style.nSelTextHeight});
    return CSize(text.cx + m.left + m.right, height + m.top + m.bottom);
}

void CWOX_Menu::DrawItem(int index, CDC* dc, const CRect& rect, bool selected) {
    const WOXMenuEntry* entry = GetItem(index);
    if (!entry || !dc)
        return;
    if (m_listeners.FireDrawItem(CWOX_Sender(this, entry->nId), index, entry->nId, dc, rect))
        return;
    if (!DrawEntryBackground(m_pBitmaps, dc, rect, selected))
        dc->FillSolidRect(&rect, selected ? m_style.crSelBkg : m_style.crBkg);
    // Handled before the font is created, so this early return has no GDI object to free.
    if (entry->nFlags & MF_SEPARATOR) {
        const int y = (rect.top + rect.bottom) / 2;
        dc->FillSolidRect(rect.left + 2, y, rect.Width() - 4, 1, m_style.crUnset);
        return;
    }
    // Only the text keeps to the margins; background, check mark and arrow are placed from the
    // full rectangle.
    CRect text = rect;
    text.DeflateRect(m_style.rcItemMargins.left, m_style.rcItemMargins.top, m_style.rcItemMargins.right,
                     m_style.rcItemMargins.bottom);
    HFONT font = CreateEntryFont(selected);
    HGDIOBJ old = font ? ::SelectObject(dc->GetSafeHdc(), font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    // Greyed wins over highlighted. The check mark and the arrow take the same colour.
    const COLORREF colour =
        (entry->nFlags & MF_GRAYED) ? m_style.crUnset : selected ? m_style.crSelText : m_style.crText;
    dc->SetTextColor(colour);
    const int tab = entry->strText.Find('\t');
    if (tab >= 0) {
        // Without DT_NOPREFIX an ampersand marks the access key instead of being drawn.
        dc->DrawText(entry->strText.Left(tab), &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        dc->DrawText(entry->strText.Mid(tab + 1), &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    } else {
        dc->DrawText(entry->strText, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    // The mark is left out when the left margin cannot hold it. With a margin of 15 it starts (15
    // - 5) / 2 = 5 pixels from the left edge.
    if ((entry->nFlags & MF_CHECKED) && m_style.rcItemMargins.left >= kMarkSize) {
        const int x = rect.left + (m_style.rcItemMargins.left - kMarkSize) / 2;
        dc->FillSolidRect(x, (rect.top + rect.bottom - kMarkSize) / 2, kMarkSize, kMarkSize, colour);
    }
    if (entry->nFlags & MF_POPUP)
        DrawPopupArrow(dc, rect, colour);
    if (font) {
        ::SelectObject(dc->GetSafeHdc(), old);
        ::DeleteObject(font);
    }
}

// The hidden owner of an owner-drawn popup: it answers the platform's measure and draw requests
// through the menu and passes the menu loop's notices on to the real owner.
class CWOX_Menu::DrawHost : public CWnd {
public:
    DrawHost(CWOX_Menu& menu, CWnd* owner) : m_menu(menu), m_owner(owner) {}
    ~DrawHost() override {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    // Zero size and no WS_VISIBLE keep the window off the screen; it exists to receive the menu's
    // messages.
    bool Make() {
        return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 0, 0, m_owner->GetSafeHwnd(), nullptr) != FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Requests for other control types go on to the base class at the end.
            if (!mis || mis->CtlType != ODT_MENU)
                break;
            CClientDC dc(this);
            const CSize size = m_menu.MeasureItem(static_cast<int>(mis->itemData), &dc);
            mis->itemWidth = static_cast<UINT>(size.cx);
            mis->itemHeight = static_cast<UINT>(size.cy);
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (!dis || dis->CtlType != ODT_MENU)
                break;
            CDC* dc = CDC::FromHandle(dis->hDC);
            // The state is taken over first, since DrawItem reads greyed and checked from the
            // entry; only the highlight is passed as an argument.
            m_menu.TakeItemState(static_cast<int>(dis->itemData), dis->itemState);
            m_menu.DrawItem(static_cast<int>(dis->itemData), dc, CRect(dis->rcItem),
                            (dis->itemState & ODS_SELECTED) != 0);
            return TRUE;
        }
        // These are sent, not posted, so the owner can still adjust the popup before it appears,
        // and its answer goes back to the platform.
        case WM_INITMENUPOPUP:
        case WM_MENUSELECT:
        case WM_ENTERMENULOOP:
        case WM_EXITMENULOOP:
            if (m_owner->GetSafeHwnd())
                return m_owner->SendMessage(message, wParam, lParam);
            return 0;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CWOX_Menu& m_menu;
    CWnd* m_owner;
};

UINT CWOX_Menu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
    CWnd* target = owner ? owner : m_pOwner;
    if (!target || !target->GetSafeHwnd() || m_entries.empty())
        return 0;
    const bool ownerDrawn = (m_style.dwFlags & WOXM_FLG_OWNERDRAW) != 0;
    // For a popup drawn by Windows the host stays without a window, and its destructor then has
    // nothing to destroy.
    DrawHost host(*this, target);
    if (ownerDrawn && !host.Make())
        return 0;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const WOXMenuEntry& entry = m_entries[i];
        // Separators are left to the platform even in an owner-drawn popup. Each pass adds exactly
        // one item, so menu position and entry index stay equal.
        if (!ownerDrawn || (entry.nFlags & MF_SEPARATOR)) {
            AppendMenuA(popup, entry.nFlags, entry.nId,
                        (entry.nFlags & MF_SEPARATOR) ? nullptr : entry.strText.GetString());
            continue;
        }
        MENUITEMINFOA item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
        item.fType = MFT_OWNERDRAW;
        item.fState = entry.nFlags & (MF_GRAYED | MF_CHECKED);
        item.wID = entry.nId;
        item.dwItemData = i;
        item.dwTypeData = const_cast<char*>(entry.strText.GetString());
        InsertMenuItemA(popup, static_cast<UINT>(i), TRUE, &item);
    }
    if (!ownerDrawn) {
        // Here the platform notifies the target itself. The result is the command id with
        // TPM_RETURNCMD, otherwise nonzero for success.
        const BOOL result = ::TrackPopupMenu(popup, flags, x, y, 0, target->GetSafeHwnd(), nullptr);
        DestroyMenu(popup);
        return static_cast<UINT>(result);
    }
    const UINT result = TrackWithHost(host, popup, flags, x, y, target);
    DestroyMenu(popup);
    return result;
}

// The popup remains the caller's and is not destroyed here. An empty entry list is accepted,
// unlike in TrackPopupMenu, because the items come from the caller.
UINT CWOX_Menu::TrackMenuHandle(HMENU popup, UINT flags, int x, int y, CWnd* owner) {
    CWnd* target = owner ? owner : m_pOwner;
    if (!popup || !target || !target->GetSafeHwnd())
        return 0;
    DrawHost host(*this, target);
    if (!host.Make())
        return 0;
    return TrackWithHost(host, popup, flags, x, y, target);
}

UINT CWOX_Menu::TrackWithHost(CWnd& host, HMENU popup, UINT flags, int x, int y, CWnd* target) {
    // The host goes with the caller's call, so the choice is asked for and handed on here.
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(popup, flags | TPM_RETURNCMD, x, y, 0, host.GetSafeHwnd(), nullptr));
    if (flags & TPM_RETURNCMD)
        return chosen;
    // Replaces the notice that TPM_RETURNCMD suppresses. The zero high word marks a menu command,
    // and posting lets the owner handle it after this call. The answer is TRUE even when nothing
    // was chosen.
    if (chosen && !(flags & TPM_NONOTIFY))
        target->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

void CWOX_Menu::TakeItemState(int index, UINT itemState) {
    if (index < 0 || index >= GetItemCount())
        return;
    UINT& flags = m_entries[static_cast<size_t>(index)].nFlags;
    // Both bits are cleared before they are set again, so an item that has been enabled or
    // unchecked since the last drawing loses its old look.
    flags &= ~static_cast<UINT>(MF_GRAYED | MF_CHECKED);
    if (itemState & (ODS_GRAYED | ODS_DISABLED))
        flags |= MF_GRAYED;
    if (itemState & ODS_CHECKED)
        flags |= MF_CHECKED;
}
