// The arranger's popup menus (resources 987, 1009, 1010, 1011, 1013, 4397, 920, the zoom, marker
// and background-work menus) and its move cursor, registered as the program's resources.
#pragma once

namespace views {

void RegisterArrangerMenus();
void UnregisterArrangerMenus();

} // namespace views
