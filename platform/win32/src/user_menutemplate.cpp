// Registered menu templates and LoadMenu.
#include "win32/menutemplate.h"

#include "win32/errors.h"
#include "win32/user.h"

#include <map>
#include <mutex>

namespace {

// Guards both maps. It is not recursive, so code holding it must not call the functions below that
// take it.
std::mutex g_lock;
std::map<UINT, win32::MenuTemplate> g_byId;
std::map<std::string, win32::MenuTemplate> g_byName;

// A pointer whose bits above the low 16 are zero is an integer id in disguise, as MAKEINTRESOURCE
// makes it. Null therefore counts as id 0.
bool IsIntResource(LPCSTR name) {
    return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0;
}

// Builds one level and recurses for popups. It stops at the first failure and leaves the items
// already added, so the caller has to destroy the menu.
bool Append(HMENU menu, const std::vector<win32::MenuItemTemplate>& items) {
    for (const win32::MenuItemTemplate& item : items) {
        if (!item.popup.empty()) {
            HMENU sub = CreatePopupMenu();
            // The submenu is filled before it is attached. If either step fails it still has no
            // parent, so it is destroyed here and not by the caller's DestroyMenu.
            if (!sub || !Append(sub, item.popup) ||
                !AppendMenuA(menu, MF_POPUP | MF_STRING | item.flags, reinterpret_cast<UINT_PTR>(sub),
                             item.text.c_str())) {
                if (sub)
                    DestroyMenu(sub);
                return false;
            }
        } else if (item.text.empty() && item.id == 0) {
            if (!AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                return false;
        } else if (!AppendMenuA(menu, MF_STRING | item.flags, item.id, item.text.c_str())) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace win32 {

void RegisterMenuTemplate(UINT id, const MenuTemplate& tmpl) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Stores a copy and replaces an earlier template with the same id, so the caller's object may
    // go away afterwards.
    g_byId[id] = tmpl;
}

void RegisterMenuTemplate(const std::string& name, const MenuTemplate& tmpl) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_byName[name] = tmpl;
}

void UnregisterMenuTemplate(UINT id) {
    std::lock_guard<std::mutex> guard(g_lock);
    // Erasing an unknown id does nothing, and menus already built from the template keep their
    // items.
    g_byId.erase(id);
}

const MenuTemplate* FindMenuTemplate(LPCSTR idOrName) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (IsIntResource(idOrName)) {
        auto it = g_byId.find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(idOrName)));
        return it == g_byId.end() ? nullptr : &it->second;
    }
    if (!idOrName)
        return nullptr;
    auto it = g_byName.find(idOrName);
    return it == g_byName.end() ? nullptr : &it->second;
}

} // namespace win32

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    (void)instance;
    win32::MenuTemplate copy;
    {
        const win32::MenuTemplate* tmpl = win32::FindMenuTemplate(name);
        if (!tmpl) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        copy = *tmpl; // built outside the lock: AppendMenu may call back into the window manager
    }
    HMENU menu = CreateMenu();
    if (!menu)
        return nullptr;
    // A partly built menu is not handed out; DestroyMenu also takes down the submenus attached so
    // far.
    if (!Append(menu, copy.items)) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}
