// CMenu: menu handles with the framework's operations.
#include "win32/menutemplate.h"
#include "win_internal.h"

// Wraps Win32 menu handles in CMenu objects and keeps the way back from a handle to its object.
// Attach, which the create and load calls go through, enters the handle in the permanent map, and
// Detach takes it out again. FromHandle looks there first and otherwise keeps a temporary object
// in the thread state, which DeleteTempMap frees without touching the menu itself. While a popup
// is tracked, its window and menu are recorded in that same thread state. The item calls pass
// m_hMenu on to Win32.
IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
    // A menu still attached dies with its object; call Detach first if the handle must live on.
    DestroyMenu();
}

// The result may be a temporary that DeleteTempMap deletes, so callers must neither store nor
// delete it. Until then, repeated calls for one handle return the same object.
CMenu* PASCAL CMenu::FromHandle(HMENU hMenu) {
    if (!hMenu)
        return nullptr;
    if (CMenu* permanent = afx::MenuMap().LookupPermanent(hMenu))
        return permanent;
    afx::ThreadState& st = afx::State();
    auto it = st.tempMenu.find(hMenu);
    if (it != st.tempMenu.end())
        return it->second;
    CMenu* temp = new CMenu;
    temp->m_hMenu = hMenu;
    st.tempMenu.emplace(hMenu, temp);
    return temp;
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu) {
    return hMenu ? afx::MenuMap().LookupPermanent(hMenu) : nullptr;
}

void PASCAL CMenu::DeleteTempMap() {
    afx::ThreadState& st = afx::State();
    // The objects are deleted from a local map, so the one in the thread state is already empty
    // while destructors run. The clear is needed because a moved-from map has no guaranteed
    // content.
    auto temps = std::move(st.tempMenu);
    st.tempMenu.clear();
    for (auto& [key, menu] : temps) {
        // A temporary does not own its menu. With the handle left in place, the destructor would
        // destroy a menu that is still in use.
        menu->m_hMenu = nullptr;
        delete menu;
    }
}

// Null counts as failure, so the create and load calls can hand over their Win32 result unchecked.
BOOL CMenu::Attach(HMENU hMenu) {
    if (!hMenu) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    m_hMenu = hMenu;
    afx::MenuMap().SetPermanent(hMenu, this);
    return TRUE;
}

// Ownership passes to the caller, and the destructor then finds nothing to destroy.
HMENU CMenu::Detach() {
    HMENU hMenu = m_hMenu;
    if (hMenu)
        afx::MenuMap().RemovePermanent(hMenu, this);
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    // Detach runs first, so the map entry is gone before Windows can reuse the handle value for
    // another menu.
    return ::DestroyMenu(Detach());
}

// Also destroys a submenu opened by the item, whereas RemoveMenu leaves the submenu alive.
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // Owner-drawn items of this menu are measured while it is tracked (CWnd::OnMeasureItem).
    afx::ThreadState& st = afx::State();
    // The old values are put back afterwards rather than cleared, so a popup tracked from within
    // another one leaves the outer one's record intact.
    HWND oldWindow = st.hTrackingWindow;
    HMENU oldMenu = st.hTrackingMenu;
    st.hTrackingWindow = afx::Hwnd(pWnd);
    st.hTrackingMenu = m_hMenu;
    // Blocks until the popup closes. With TPM_RETURNCMD in nFlags the result is the chosen command
    // id, not a success flag.
    BOOL result = ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, afx::Hwnd(pWnd), lpRect);
    st.hTrackingWindow = oldWindow;
    st.hTrackingMenu = oldMenu;
    return result;
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
    afx::ThreadState& st = afx::State();
    HWND oldWindow = st.hTrackingWindow;
    HMENU oldMenu = st.hTrackingMenu;
    st.hTrackingWindow = afx::Hwnd(pWnd);
    st.hTrackingMenu = m_hMenu;
    BOOL result = ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, afx::Hwnd(pWnd), lptpm);
    st.hTrackingWindow = oldWindow;
    st.hTrackingMenu = oldMenu;
    return result;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
// With MF_BITMAP, Win32 reads the string argument as a bitmap handle. The menu does not own the
// bitmap, which must outlive the item.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::AppendMenuA(m_hMenu, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCTSTR>(pBmp ? afx::Handle(pBmp) : nullptr));
}
// Win32 reports a missing item as -1, which arrives here as 0xFFFFFFFF, so test for that and not
// for a negative value.
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::GetMenuItemCount() const {
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // The first call only measures. A length of 5 then needs a count of 6 in the second call,
    // because Win32 counts the terminator.
    int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (length <= 0) {
        rString.Empty();
        return 0;
    }
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(length), length + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}
BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::GetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::SetMenuItemInfoA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
// The object may be a temporary from FromHandle, with the same short life.
CMenu* CMenu::GetSubMenu(int nPos) const {
    return CMenu::FromHandle(::GetSubMenu(m_hMenu, nPos));
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCTSTR>(pBmp ? afx::Handle(pBmp) : nullptr));
}
BOOL CMenu::InsertMenuItem(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::InsertMenuItemA(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, const CBitmap* pBmp) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags | MF_BITMAP, nIDNewItem,
                         reinterpret_cast<LPCTSTR>(pBmp ? afx::Handle(pBmp) : nullptr));
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos);
}
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
    // Win32 takes the last two arguments in the opposite order to this method.
    return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
}

// Owner-drawn items get no drawing or size from here; a derived class overrides both.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCEA(nIDResource));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    return Attach(::LoadMenuA(nullptr, lpszResourceName));
}
