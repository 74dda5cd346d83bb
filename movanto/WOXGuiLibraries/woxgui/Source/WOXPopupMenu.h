// Skinned popup menus of the program: a menu resource shown at a screen position for an owner
// window, which receives the chosen command as WM_COMMAND.
#pragma once

#include <afxwin.h>

// Shows the first popup of the menu resource (the menu itself when it has none) at the screen
// position; false when the resource or the owner does not exist or the menu was not shown.
BOOL TrackSkinnedPopupMenu(UINT menuId, CWnd* owner, POINT position, UINT flags = 0);
