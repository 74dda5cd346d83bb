// The explorer's menus of the page buttons and views: the menu of a page button (949), of the
// media database's button (6371), the view menu of the main screen (8855) and the list menu of
// the options box (882).
#pragma once

// Registers the four menu templates (again: the same texts).
void RegisterExplorerMenus();
