// Menu resources as data: the program registers its menus under resource ids or names, as it
// does its dialog templates, and LoadMenu builds a menu from them.
#pragma once

#include "win32/types.h"

#include <string>
#include <vector>

namespace win32 {

// An item: a command (id and text), a separator (no text, id 0, no popup) or a popup (items).
struct MenuItemTemplate {
    std::string text;
    UINT id = 0;
    UINT flags = 0; // MF_GRAYED, MF_CHECKED ... as AppendMenu takes them
    std::vector<MenuItemTemplate> popup;
};

struct MenuTemplate {
    std::vector<MenuItemTemplate> items;
};

// A later registration under the same id or name replaces the earlier one.
void RegisterMenuTemplate(UINT id, const MenuTemplate& tmpl);
void RegisterMenuTemplate(const std::string& name, const MenuTemplate& tmpl);
// The registered template for MAKEINTRESOURCE(id) or a name, null when there is none.
const MenuTemplate* FindMenuTemplate(LPCSTR idOrName);
void UnregisterMenuTemplate(UINT id);

} // namespace win32

// A new menu bar built from the registered template; null with ERROR_RESOURCE_NAME_NOT_FOUND
// when none is registered. The instance is not used (resources are the program's).
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
#define LoadMenu LoadMenuA
