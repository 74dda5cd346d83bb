// The arranger's object popup menus (resources 987, 1009, 1010, 1011, 1013, 4397, 920) and its
// move cursor, registered as the program's resources.
#pragma once

namespace views {

void RegisterArrangerMenus();
void UnregisterArrangerMenus();

} // namespace views
