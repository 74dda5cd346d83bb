// The context menus of the track area besides the object menus: the zoom menu on the START and
// END marker flags, the commercial-break menu on commercial markers, and the preparation every
// object menu gets (the simple screen's short video menu, no doubled separators). GUI thread only.
#pragma once

#include "model/Forward.h"
#include "views/ArrangerMenus.h"

#include <windows.h>

#define IDR_MENU_COMMERCIAL 5135
#define IDR_POPUP_BKG_WORK 6543
#define IDR_MENU_ZOOM_LEVEL 527
#define IDC_VIP_ZOOM_MENU_BUTTON 1015
#define ID_EDIT_PARAMETERS 36787

class TN_Menu;

namespace views {

// The styles of the skinned menus (TN_Menu): the object menus' (help text and popup icons) and
// the others' (help text).
constexpr int kObjectMenuImage = 22;
constexpr int kPlainMenuImage = 6;

// The "Éditer les paramètres..." item 36787 at the top of the menu, unless the menu (or one of its
// submenus) holds it already: the item is there exactly once afterwards.
void AddEditParametersItem(TN_Menu& menu);
// Tracks the menu resource as a skinned menu (TN_Menu of the plain style) at the screen point
// with the right button; the chosen command goes to the owner (the main frame when none) as WM_COMMAND. The
// command, 0 when none was chosen or the menu does not exist (nothing is shown then).
// `align` takes TPM_RIGHTALIGN and the like.
UINT ShowSkinnedPopupMenu(UINT menuId, int32_t screenX, int32_t screenY, HWND owner, UINT align = 0);
// The object menu `menuId` for the object (the current arrangement's current object when null),
// 10 pixels right of and below the point (client coordinates of the window when one is given,
// else screen coordinates): a skinned menu of the object style, prepared for the object
// (PrepareObjectMenu), trimmed on the simple screen, with the parameters item on the video
// menu and the stream choice on the sound menu, without doubled separators. The choice goes to
// the main frame, which hands it to the active view and its document (the window when there is
// no main frame). The command, 0 without a current arrangement, a menu id or the menu resource,
// or when nothing was chosen.
UINT ShowObjectContextMenu(HWND window, int32_t x, int32_t y, UINT menuId, PlayListEntry* object = nullptr);
// Where the object menu of a point opens on the screen: 10 pixels right of and below it.
POINT ObjectMenuScreenPoint(HWND window, int32_t x, int32_t y);
// The menu at that screen point.
UINT ShowObjectContextMenuAt(HWND window, POINT screenPoint, UINT menuId, PlayListEntry* object);

// The menus of an object's kind (1011, 1013, 920, 781), whose items follow the document's gates,
// and the menus that offer the transitions found on disk (1011 among them).
bool IsObjectMenu(UINT menuId);
bool IsTransitionMenu(UINT menuId);
// The menu is made ready for the object: a menu that offers transitions takes those the
// transition services found, the object's own checked; every item of an object menu then takes
// the state the document's update entries give it for the arrangement's current object (the one
// the menu was opened on): an item whose command cannot run is greyed, a switch is checked, the
// transitions greyed while no complete table of them applies; items without an update entry
// keep the menu's own state.
void PrepareObjectMenu(HMENU menu, UINT menuId, PlayListEntry* object, ProjektInfo* arrangement);
// Menu 1011 keeps only its first three items on the simple main screen (mode 0).
void TrimVideoObjectMenu(HMENU menu, UINT menuId, int32_t mainScreenMode);
// A separator right after another one goes, in every submenu too.
void RemoveDuplicateSeparators(HMENU menu);

// The zoom menu 10 pixels right of the client point of the arrangement's window; false in a
// storyboard or without the window.
bool ShowZoomMenu(ProjektInfo* arrangement, int32_t x, int32_t y);
// Whether the client point lies in a view's header or ruler area (HitTestViewArea).
bool IsPointInTrackControls(ProjektInfo* arrangement, int32_t x, int32_t y);
// A right press there shows the zoom menu (ShowZoomMenu); true when it did.
bool ShowZoomMenuInRuler(ProjektInfo* arrangement, int32_t x, int32_t y);
// The zoom-level button's menu: right-aligned at the right edge and top of the button 1015 of
// the arrangement's window, the button pressed while it is open; at the mouse when the window has
// no such button. The chosen command goes to the main frame (the window without one); 0 when
// none was chosen, the menu does not exist or the arrangement has no window.
UINT ShowZoomLevelMenu(ProjektInfo* arrangement);
// The marker whose flag holds the client point, null for none.
MarkerListEntry* MarkerFlagAt(ProjektInfo* arrangement, int32_t x, int32_t y);
// A right press on a marker flag: the zoom menu on START and END, the commercial-break menu on
// commercial markers. True when a menu was offered.
bool RightButtonOnMarker(HWND window, ProjektInfo* arrangement, int32_t x, int32_t y);

} // namespace views
