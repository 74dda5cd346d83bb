/*
 * Loads a menu resource from the executable, runs it for the owner window and destroys it
 * afterwards.
 */
#include "WOXPopupMenu.h"

BOOL TrackSkinnedPopupMenu(UINT menuId, CWnd* owner, POINT position, UINT flags) {
    if (!owner || !owner->m_hWnd)
        return FALSE;
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(menuId));
    if (!menu)
        return FALSE;
    HMENU popup = ::GetSubMenu(menu, 0);
    // Returns only once the menu has closed, so destroying it next is possible.
    const BOOL shown = ::TrackPopupMenu(popup ? popup : menu, flags | TPM_LEFTALIGN | TPM_LEFTBUTTON,
                                        position.x, position.y, 0, owner->m_hWnd, nullptr);
    ::DestroyMenu(menu);
    return shown;
}
