// The arranger's popup menus (resources 987, 1009, 1010, 1011, 1013, 4397, 920, 781, the zoom, marker
// and background-work menus) and its move cursor, registered as the program's resources.
#pragma once

// The zoom menu; its items show the keys the program binds to their commands.
#define IDR_MENU_ZOOM 1012
// The menu of objects whose medium is a title.
#define IDR_POPUP_TTL_AVCOMPOSER 781

namespace views {

void RegisterArrangerMenus();
void UnregisterArrangerMenus();

} // namespace views
