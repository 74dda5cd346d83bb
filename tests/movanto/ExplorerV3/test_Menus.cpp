/*
 * Loads the registered explorer menus through the ordinary menu calls and compares item counts and
 * texts by command id.
 */
#include "ExplorerV3/ExplorerMenus.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string ItemText(HMENU menu, UINT id) {
    // The buffer starts out zeroed, so a command that is not found gives an empty text.
    char text[128] = {};
    GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

TEST(ExplorerMenus, TheButtonDatabaseAndViewMenusCarryTheirCommands) {
    // The menus must be registered before LoadMenuA can find them by number.
    RegisterExplorerMenus();
    struct Row {
        UINT menu;
        UINT command;
        const char* text;
        int count;
    } rows[] = {
        {949, 34233, "Déplacer le lien vers le bas", 7},
        {949, 33623, "Propriétés...", 7},
        {6371, 6372, "Recherche dans la base de données...", 3},
        {8855, 33286, "Détails\tCtrl+Alt+D     ", 4},
    };
    for (const Row& r : rows) {
        HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(r.menu));
        ASSERT_NE(bar, nullptr) << r.menu;
        HMENU popup = GetSubMenu(bar, 0);
        ASSERT_NE(popup, nullptr) << r.menu;
        EXPECT_EQ(GetMenuItemCount(popup), r.count) << r.menu;
        EXPECT_EQ(ItemText(popup, r.command), r.text) << r.menu;
        // Destroying the bar also destroys its submenus, so popup needs no call of its own.
        DestroyMenu(bar);
    }
}

} // namespace
