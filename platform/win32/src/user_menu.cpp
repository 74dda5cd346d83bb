// Menus as data: popup and bar menus, their items, states and submenus.
#include "user_internal.h"

#include <map>

namespace win32::user {
namespace {

// Keeps menus in one table from made-up handles to item lists, guarded by UserLock; a submenu is
// just another handle stored in an item. The public calls take the lock, resolve a handle with
// Find or FindOrFail, and use Locate to turn a position or command id into an owning menu and an
// index. New items are built by EntryFromFlags for the older calls and by ApplyInfo for the
// MENUITEMINFO ones. Menu pointers hold only while the lock is held, since Destroy frees the menu
// behind them.
struct Menu {
    bool popup = false;
    std::vector<MenuEntry> items;
    UINT defaultItem = 0xFFFFFFFFu;
};

// Handles are plain numbers, not addresses: the first is 0x30000, the next 0x30010. The counter
// only grows, so the handle of a destroyed menu does not come to name a newer one.
struct Menus {
    std::map<HMENU, std::unique_ptr<Menu>> all;
    uintptr_t next = 0x30000;
};

Menus& M() {
    static auto* m = new Menus();
    return *m;
}

// Call with UserLock held and keep holding it while using the result. Leaves the last error alone,
// unlike FindOrFail.
Menu* Find(HMENU h) {
    auto it = M().all.find(h);
    return it == M().all.end() ? nullptr : it->second.get();
}

Menu* FindOrFail(HMENU h) {
    Menu* m = Find(h);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Takes UserLock itself. GetSystemMenu calls it with the lock already held, so that lock has to be
// recursive.
HMENU Create(bool popup) {
    Lock l(UserLock());
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    HMENU h = reinterpret_cast<HMENU>(M().next);
    M().next += 0x10;
    M().all[h] = std::move(m);
    return h;
}

// An item by position, or by command (searching submenus as the system does).
bool Locate(HMENU h, UINT item, bool byPosition, Menu** menu, size_t* index, int depth = 0) {
    // On failure menu and index are left as they were, and no last error is set; callers choose
    // the error. The depth limit ends the recursion if menus are nested in a loop.
    Menu* m = Find(h);
    if (!m || depth > 32)
        return false;
    // A position counts within this menu alone; submenus are not entered.
    if (byPosition) {
        if (item >= m->items.size())
            return false;
        *menu = m;
        *index = item;
        return true;
    }
    // This menu's own commands win over equal ids deeper down. Items with a submenu are passed
    // over here, as their id is just the handle's low bits.
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuEntry& e = m->items[i];
        if (!e.sub && e.id == item && !(e.type & MFT_SEPARATOR)) {
            *menu = m;
            *index = i;
            return true;
        }
    }
    // The result names the menu that holds the item, which need not be h. If a bar's File popup
    // holds command 101, looking up 101 on the bar yields the popup and the index inside it.
    for (MenuEntry& e : m->items)
        if (e.sub && Locate(e.sub, item, false, menu, index, depth + 1))
            return true;
    // A popup item may also be named by its submenu handle.
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == item) {
            *menu = m;
            *index = i;
            return true;
        }
    return false;
}

// Frees a menu together with its submenus. Items in other menus that still refer to h are not
// cleared, so lookups through them must cope with a dead handle.
bool Destroy(HMENU h, int depth = 0) {
    auto it = M().all.find(h);
    if (it == M().all.end() || depth > 32)
        return false;
    // The menu leaves the table before its items are walked, so a submenu that leads back here
    // finds nothing and is not freed twice. The local pointer keeps the items alive during the
    // loop.
    std::unique_ptr<Menu> m = std::move(it->second);
    M().all.erase(it);
    for (MenuEntry& e : m->items)
        if (e.sub)
            Destroy(e.sub, depth + 1);
    return true;
}

// True also when both handles are the same, which catches a menu being inserted directly into
// itself.
bool Contains(HMENU outer, HMENU inner, int depth = 0) {
    if (outer == inner)
        return true;
    Menu* m = Find(outer);
    if (!m || depth > 32)
        return false;
    for (MenuEntry& e : m->items)
        if (e.sub && Contains(e.sub, inner, depth + 1))
            return true;
    return false;
}

// Builds an item from MF_ flags. What newItem means depends on them: the owner's data, a bitmap
// handle, or text, which is copied.
bool EntryFromFlags(UINT flags, UINT_PTR idOrPopup, LPCSTR newItem, MenuEntry* e) {
    *e = MenuEntry();
    if (flags & MF_POPUP) {
        HMENU sub = reinterpret_cast<HMENU>(idOrPopup);
        // The submenu must exist before an item can refer to it.
        if (!Find(sub)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        e->sub = sub;
        e->id = static_cast<UINT>(idOrPopup);
    } else {
        e->id = static_cast<UINT>(idOrPopup);
    }
    if (flags & MF_SEPARATOR) {
        e->type |= MFT_SEPARATOR | (flags & MF_OWNERDRAW); // an owner-drawn separator is the owner's
    } else if (flags & MF_OWNERDRAW) {
        e->type |= MFT_OWNERDRAW;
        e->data = reinterpret_cast<ULONG_PTR>(newItem);
    } else if (flags & MF_BITMAP) {
        e->type |= MFT_BITMAP;
        e->bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(newItem));
    } else {
        e->text = newItem ? newItem : "";
    }
    e->type |= flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_RIGHTJUSTIFY);
    // Grayed takes precedence: with both flags given, just MF_GRAYED is stored.
    if (flags & MF_GRAYED)
        e->state |= MF_GRAYED;
    else if (flags & MF_DISABLED)
        e->state |= MF_DISABLED;
    if (flags & MF_CHECKED)
        e->state |= MFS_CHECKED;
    if (flags & MF_HILITE)
        e->state |= MFS_HILITE;
    return true;
}

// Packs an item into one value as GetMenuState returns it. For an item with a submenu the count
// goes above the low byte: three entries add 0x300 to the flags.
UINT StateBits(const MenuEntry& e) {
    UINT s =
        e.state | (e.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK));
    if (e.sub) {
        // A submenu destroyed through its own handle leaves the item behind, so a missing one
        // counts as 0 entries.
        Menu* sub = Find(e.sub);
        s |= MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return s;
}

// Accepts the full structure and the shorter form that ends before hbmpItem; null fails as well.
bool CheckInfoSize(LPCMENUITEMINFOA info) {
    return info &&
           (info->cbSize == sizeof(MENUITEMINFOA) || info->cbSize == offsetof(MENUITEMINFOA, hbmpItem));
}

// Changes just the fields that fMask names.
bool ApplyInfo(MenuEntry& e, LPCMENUITEMINFOA info) {
    UINT mask = info->fMask;
    if (mask & MIIM_SUBMENU) {
        // Checked before anything is written, so a bad submenu handle leaves e as it was. A null
        // handle passes and detaches the submenu.
        if (info->hSubMenu && !Find(info->hSubMenu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        e.sub = info->hSubMenu;
    }
    // MIIM_TYPE sets type and content together, so the old text and bitmap are dropped first. The
    // new fType decides whether dwTypeData is read as a bitmap handle or as a string.
    if (mask & MIIM_TYPE) {
        e.type = info->fType;
        e.text.clear();
        e.bitmap = nullptr;
        if (info->fType & MFT_BITMAP)
            e.bitmap = reinterpret_cast<HBITMAP>(info->dwTypeData);
        else if (!(info->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && info->dwTypeData)
            e.text = info->dwTypeData;
    }
    // MIIM_FTYPE carries no content, so it can neither set nor clear the bitmap bit and keeps the
    // item's own.
    if (mask & MIIM_FTYPE)
        e.type = (e.type & MFT_BITMAP) | (info->fType & ~MFT_BITMAP);
    // Skipped when MIIM_TYPE is also set, because dwTypeData was consumed above and may be a
    // bitmap handle instead of a string.
    if ((mask & MIIM_STRING) && !(mask & MIIM_TYPE))
        e.text = info->dwTypeData ? info->dwTypeData : "";
    if (mask & MIIM_BITMAP)
        e.bitmap = info->hbmpItem;
    if (mask & MIIM_STATE)
        e.state = info->fState;
    if (mask & MIIM_ID)
        e.id = info->wID;
    if (mask & MIIM_DATA)
        e.data = info->dwItemData;
    return true;
}

} // namespace

// Hands out a copy taken under the lock, so the caller can walk it while other threads edit the
// menu. On false, out keeps its contents.
bool GetMenuEntries(HMENU menu, std::vector<MenuEntry>* out) {
    Lock l(UserLock());
    Menu* m = Find(menu);
    if (!m)
        return false;
    *out = m->items;
    return true;
}

// A null or unknown handle is ignored, and the last error is not touched.
void DestroyMenuOfWindow(HMENU menu) {
    Lock l(UserLock());
    Destroy(menu);
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

HMENU CreateMenu() {
    return Create(false);
}
HMENU CreatePopupMenu() {
    return Create(true);
}

BOOL DestroyMenu(HMENU menu) {
    Lock l(UserLock());
    if (!Destroy(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Just a query, so an unknown handle sets no error.
BOOL IsMenu(HMENU menu) {
    Lock l(UserLock());
    return Find(menu) ? TRUE : FALSE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR newItem) {
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    if (!m)
        return FALSE;
    MenuEntry e;
    if (!EntryFromFlags(flags, idOrPopup, newItem, &e))
        return FALSE;
    // The test runs from the new submenu downwards. If B already holds A, inserting B into A finds
    // A below B and is refused; without this the tree would loop.
    if (e.sub && Contains(e.sub, menu)) {
        SetLastError(ERROR_INVALID_PARAMETER); // a menu cannot contain itself
        return FALSE;
    }
    size_t index = m->items.size();
    // A position past the end appends, which is what AppendMenuA relies on.
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size())
            index = position;
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(index), e);
        return TRUE;
    }
    Menu* where = nullptr;
    size_t at = 0;
    // By command, the new item goes before the one found, in whichever submenu holds it. If there
    // is no such command it is appended to the menu given, and the call still succeeds.
    if (position != 0xFFFFFFFFu && Locate(menu, position, false, &where, &at)) {
        where->items.insert(where->items.begin() + static_cast<std::ptrdiff_t>(at), e);
        return TRUE;
    }
    m->items.push_back(e);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR newItem) {
    return InsertMenuA(menu, 0xFFFFFFFFu, (flags & ~MF_BYCOMMAND) | MF_BYPOSITION, idOrPopup, newItem);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR newItem) {
    Lock l(UserLock());
    if (!FindOrFail(menu))
        return FALSE;
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &m, &i)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    MenuEntry e;
    if (!EntryFromFlags(flags, idOrPopup, newItem, &e))
        return FALSE;
    // Read before the item is overwritten, as this is then the last place that knows the old
    // submenu. Passing the same submenu again keeps it alive.
    HMENU oldSub = m->items[i].sub;
    m->items[i] = e;
    // A replaced submenu goes with its item.
    if (oldSub && oldSub != e.sub)
        Destroy(oldSub);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Lock l(UserLock());
    if (!FindOrFail(menu))
        return FALSE;
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &m, &i)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Saved before the erase, which destroys the entry that holds it.
    HMENU sub = m->items[i].sub;
    m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
    if (sub)
        Destroy(sub);
    return TRUE;
}

// Unlike DeleteMenu, leaves a submenu in the table. Its handle stays valid, so the caller can
// insert it elsewhere or has to destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Lock l(UserLock());
    if (!FindOrFail(menu))
        return FALSE;
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, position, (flags & MF_BYPOSITION) != 0, &m, &i)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(i));
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// An item with a submenu gives the same 0xFFFFFFFF as a bad position, since it has no command of
// its own.
UINT GetMenuItemID(HMENU menu, int position) {
    Lock l(UserLock());
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return 0xFFFFFFFFu;
    const MenuEntry& e = m->items[static_cast<size_t>(position)];
    return e.sub ? 0xFFFFFFFFu : e.id;
}

// Null stands for a bad menu, a bad position and an item without a submenu alike.
HMENU GetSubMenu(HMENU menu, int position) {
    Lock l(UserLock());
    Menu* m = Find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    Lock l(UserLock());
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, id, (flags & MF_BYPOSITION) != 0, &m, &i))
        return 0xFFFFFFFFu;
    return StateBits(m->items[i]);
}

int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int size, UINT flags) {
    Lock l(UserLock());
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, id, (flags & MF_BYPOSITION) != 0, &m, &i)) {
        if (text && size > 0)
            text[0] = '\0';
        return 0;
    }
    const std::string& t = m->items[i].text;
    // Without a buffer the result is the full length, so a caller can size one first.
    if (!text || size <= 0)
        return static_cast<int>(t.size());
    // One byte is kept for the terminator. With size 5, "&Taille" is cut to "&Tai" and the result
    // is 4.
    int n = std::min(static_cast<int>(t.size()), size - 1);
    memcpy(text, t.data(), static_cast<size_t>(n));
    text[n] = '\0';
    return n;
}

// Returns the earlier check state, MFS_CHECKED or 0; 0xFFFFFFFF marks a missing item, so it cannot
// be confused with unchecked.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
    Lock l(UserLock());
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, id, (check & MF_BYPOSITION) != 0, &m, &i))
        return 0xFFFFFFFFu;
    MenuEntry& e = m->items[i];
    DWORD old = e.state & MFS_CHECKED;
    if (check & MF_CHECKED)
        e.state |= MFS_CHECKED;
    else
        e.state &= ~MFS_CHECKED;
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    if (!m)
        return FALSE;
    bool byPos = (flags & MF_BYPOSITION) != 0;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuEntry& e = m->items[i];
        // first, last and check are all read as positions or all as ids, depending on flags.
        // Submenus are not searched.
        UINT key = byPos ? static_cast<UINT>(i) : e.id;
        // Items outside the range, submenus and separators keep their state. With ids 10 to 12 and
        // check 11, item 11 is checked and 10 and 12 are cleared.
        if (key < first || key > last || e.sub || (e.type & MFT_SEPARATOR))
            continue;
        if (key == check) {
            e.state |= MFS_CHECKED;
            e.type |= MFT_RADIOCHECK;
            found = true;
        } else {
            e.state &= ~MFS_CHECKED;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
    Lock l(UserLock());
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, id, (enable & MF_BYPOSITION) != 0, &m, &i))
        return -1;
    MenuEntry& e = m->items[i];
    // The earlier bits are saved before both are cleared, as they are the return value. Enabling a
    // grayed item returns MF_GRAYED and leaves neither bit set.
    UINT old = e.state & (MF_GRAYED | MF_DISABLED);
    e.state &= ~(MF_GRAYED | MF_DISABLED);
    e.state |= enable & (MF_GRAYED | MF_DISABLED);
    return static_cast<BOOL>(old);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    if (!m)
        return FALSE;
    for (MenuEntry& e : m->items)
        e.state &= ~MFS_DEFAULT;
    // This value means no default, so clearing the flags above was all the work.
    if (item == 0xFFFFFFFFu) {
        m->defaultItem = item;
        return TRUE;
    }
    Menu* owner = nullptr;
    size_t i = 0;
    // The search may end in a submenu, but the default has to be an item of this very menu, so
    // such a hit counts as not found.
    if (!Locate(menu, item, byPosition != 0, &owner, &i) || owner != m) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    m->items[i].state |= MFS_DEFAULT;
    m->defaultItem = static_cast<UINT>(i);
    return TRUE;
}

// Goes by the flag in the items rather than a stored index, so the answer stays right when items
// are inserted or removed in front of it. If several carry the flag, the first wins.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    if (!m)
        return 0xFFFFFFFFu;
    for (size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].state & MFS_DEFAULT)
            return byPosition ? static_cast<UINT>(i) : m->items[i].id;
    return 0xFFFFFFFFu;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!CheckInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Menu* m = FindOrFail(menu);
    if (!m)
        return FALSE;
    MenuEntry e;
    if (!ApplyInfo(e, info))
        return FALSE;
    if (byPosition) {
        // A position past the end is drawn back to the end, so the item is appended.
        size_t at = item < m->items.size() ? item : m->items.size();
        m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), e);
        return TRUE;
    }
    Menu* where = nullptr;
    size_t at = 0;
    // As in InsertMenuA, a command found in a submenu puts the new item there, in front of it; an
    // unknown one appends to menu.
    if (Locate(menu, item, false, &where, &at)) {
        where->items.insert(where->items.begin() + static_cast<std::ptrdiff_t>(at), e);
        return TRUE;
    }
    m->items.push_back(e);
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    if (!CheckInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    if (!FindOrFail(menu))
        return FALSE;
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, item, byPosition != 0, &m, &i)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const MenuEntry& e = m->items[i];
    UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = e.type;
    if (mask & MIIM_STATE)
        info->fState = e.state;
    if (mask & MIIM_ID)
        info->wID = e.id;
    if (mask & MIIM_SUBMENU)
        info->hSubMenu = e.sub;
    if (mask & MIIM_DATA)
        info->dwItemData = e.data;
    if (mask & MIIM_BITMAP)
        info->hbmpItem = e.bitmap;
    // Check-mark bitmaps are not stored, so these are reported as null.
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = nullptr;
        info->hbmpUnchecked = nullptr;
    }
    if (mask & (MIIM_TYPE | MIIM_STRING)) {
        // For an MIIM_TYPE query on such an item, dwTypeData is a value handed back, not a buffer
        // to fill: the bitmap handle, or else the item's data.
        if (mask & MIIM_TYPE && (e.type & (MFT_BITMAP | MFT_OWNERDRAW | MFT_SEPARATOR))) {
            info->dwTypeData =
                (e.type & MFT_BITMAP) ? reinterpret_cast<LPSTR>(e.bitmap) : reinterpret_cast<LPSTR>(e.data);
        } else if (info->dwTypeData && info->cch > 0) {
            // cch goes in as the buffer size and comes back as the length copied. A buffer of 4
            // receives three characters and the terminator, and cch becomes 3.
            UINT n = std::min(static_cast<UINT>(e.text.size()), info->cch - 1);
            memcpy(info->dwTypeData, e.text.data(), n);
            info->dwTypeData[n] = '\0';
            info->cch = n;
        } else {
            // With no buffer, cch reports the whole length. A caller then allocates one more than
            // that and asks again.
            info->cch = static_cast<UINT>(e.text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!CheckInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    if (!FindOrFail(menu))
        return FALSE;
    Menu* m = nullptr;
    size_t i = 0;
    if (!Locate(menu, item, byPosition != 0, &m, &i)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Edits a copy and stores it once ApplyInfo succeeds, so a failed call leaves the menu
    // unchanged.
    MenuEntry e = m->items[i];
    if (!ApplyInfo(e, info))
        return FALSE;
    m->items[i] = e;
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    // A child window cannot have a menu bar, so the result is null whatever its menu field holds.
    if (!w || (w->style & WS_CHILD))
        return nullptr;
    return w->menu;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    {
        // The lock covers this block and ends before SetWindowPos, which can call into window
        // procedures.
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_CHILD_WINDOW_MENU);
            return FALSE;
        }
        if (menu && !Find(menu)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // The previous menu is replaced but not destroyed; its handle stays valid. Null takes the
        // menu bar away.
        w->menu = menu;
    }
    // The menu bar changes the client area.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Repaints the frame, where the menu bar is drawn, and leaves child windows out.
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    // Reverting throws the customised copy away and returns null. The next call without revert
    // builds a fresh one.
    if (revert) {
        if (w->systemMenu)
            Destroy(w->systemMenu);
        w->systemMenu = nullptr;
        return nullptr;
    }
    // Built on first request and kept with the window, so later calls return the same handle and
    // keep the caller's changes.
    if (!w->systemMenu) {
        HMENU m = Create(true);
        // The row without text becomes the separator. \xC3\xA9 is é in UTF-8; a hex escape runs on
        // over following hex digits, so in the "R" entry the & must stay between it and the d.
        struct {
            UINT id;
            const char* text;
        } const items[] = {{SC_RESTORE, "&Restaurer"},   {SC_MOVE, "&D\xC3\xA9placer"},
                           {SC_SIZE, "&Taille"},         {SC_MINIMIZE, "R\xC3\xA9&duire"},
                           {SC_MAXIMIZE, "&Agrandir"},   {0, nullptr},
                           {SC_CLOSE, "&Fermer\tAlt+F4"}};
        for (const auto& it : items)
            AppendMenuA(m, it.text ? MF_STRING : MF_SEPARATOR, it.id, it.text);
        w->systemMenu = m;
    }
    return w->systemMenu;
}
