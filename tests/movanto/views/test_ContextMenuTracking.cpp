// The views' context menus as skinned menus (TN_Menu): the plain and the object styles, the
// choice handed to the owner, the object menu's parameters item, nothing shown without a menu.
#include "legacy/TN_Menu.h"
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerMenus.h"

#include "../model/SearchTestModel.h"
#include "model/ProjektConstruction.h"

#include <win32/menutemplate.h>
#include <win32/messagebox.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr UINT kTestMenu = 64001;
constexpr UINT kMissingMenu = 64999;

void RegisterTestMenu() {
    win32::MenuTemplate t;
    t.items.push_back(win32::MenuItemTemplate{"Test",
                                              0,
                                              0,
                                              {{"Un", 101, 0, {}},
                                               {"Deux\tCtrl+D", 102, MF_GRAYED, {}},
                                               {"", 0, MF_SEPARATOR, {}},
                                               {"Sous-menu", 0, 0, {{"Trois", 103, MF_CHECKED, {}}}}}});
    win32::RegisterMenuTemplate(kTestMenu, t);
}

int CountCommand(HMENU menu, UINT id) {
    int n = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i))
            n += CountCommand(sub, id);
        else if (GetMenuItemID(menu, i) == id)
            ++n;
    }
    return n;
}

// What the menu being tracked looked like when the platform asked for a choice.
struct Seen {
    int asked = 0;
    int style = -1;
    int editParameters = -1;
    UINT firstId = 0;
    std::vector<std::string> offered;
};

class MenuWatch {
public:
    explicit MenuWatch(int answer = 0) {
        m_previous = win32::SetAnswerHook([this, answer](const win32::Question& q) {
            ++seen.asked;
            seen.offered = q.buttons;
            if (TN_Menu* m = TN_Menu::Tracking()) {
                seen.style = m->Style();
                seen.editParameters = CountCommand(m->m_hMenu, ID_EDIT_PARAMETERS);
                seen.firstId = GetMenuItemID(m->m_hMenu, 0);
            }
            return answer;
        });
    }
    ~MenuWatch() { win32::SetAnswerHook(m_previous); }
    Seen seen;

private:
    win32::AnswerHook m_previous;
};

HWND MakeOwner() {
    return CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(ContextMenuTracking, AMissingResourceShowsNothing) {
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    MenuWatch watch(1);
    EXPECT_EQ(views::ShowSkinnedPopupMenu(kMissingMenu, 10, 10, owner), 0u);
    EXPECT_EQ(views::ShowObjectContextMenu(owner, 10, 10, kMissingMenu), 0u);
    EXPECT_EQ(watch.seen.asked, 0);
    DestroyWindow(owner);
}

// A plain popup menu takes the style 6 and hands the choice to its owner; the object menus take
// 22 (help text and popup icons), and the video object menu holds the parameters item exactly once, whether
// its template carries it or not.
TEST(ContextMenuTracking, ObjectMenusTakeTheirStyleAndTheParametersItemOnce) {
    RegisterTestMenu();
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    {
        MenuWatch watch(1);
        EXPECT_EQ(views::ShowSkinnedPopupMenu(kTestMenu, 10, 10, owner), 101u);
        EXPECT_EQ(watch.seen.asked, 1);
        EXPECT_EQ(watch.seen.style, views::kPlainMenuImage);
        ASSERT_FALSE(watch.seen.offered.empty());
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
        EXPECT_EQ(LOWORD(msg.wParam), 101u);
    }

    searchtest::TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000000);
    ProjektInfo* saved = GetCurrentArrangement();
    // No current arrangement: no object menu.
    SetCurrentArrangement(nullptr);
    {
        MenuWatch watch;
        EXPECT_EQ(views::ShowObjectContextMenu(owner, 0, 0, IDR_POPUPMENU_AVI_DISC), 0u);
        EXPECT_EQ(watch.seen.asked, 0);
    }
    SetCurrentArrangement(a);
    views::RegisterArrangerMenus();
    const win32::MenuTemplate withItem = *win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_POPUPMENU_AVI_DISC));
    ASSERT_EQ(CountCommand(LoadMenuA(nullptr, MAKEINTRESOURCEA(IDR_POPUPMENU_AVI_DISC)), ID_EDIT_PARAMETERS),
              1);
    win32::MenuTemplate twice = withItem, without = withItem;
    // The second copy sits among the first three items, which the simple screen keeps.
    twice.items[0].popup.insert(twice.items[0].popup.begin() + 1,
                                {"Éditer les paramètres...", ID_EDIT_PARAMETERS, 0, {}});
    auto& items = without.items[0].popup;
    items.erase(items.begin()); // the template's first item is the parameters item
    const struct {
        const char* what;
        const win32::MenuTemplate* tmpl;
        UINT menuId;
        int style, editParameters;
    } cases[] = {
        {"template with the item", &withItem, IDR_POPUPMENU_AVI_DISC, views::kObjectMenuImage, 1},
        {"template with the item twice", &twice, IDR_POPUPMENU_AVI_DISC, views::kObjectMenuImage, 1},
        {"template without the item", &without, IDR_POPUPMENU_AVI_DISC, views::kObjectMenuImage, 1},
        {"sound object menu", nullptr, IDR_MENU_AUDIO_OBJECT, views::kObjectMenuImage, 0},
    };
    for (const auto& c : cases) {
        if (c.tmpl)
            win32::RegisterMenuTemplate(IDR_POPUPMENU_AVI_DISC, *c.tmpl);
        MenuWatch watch;
        views::ShowObjectContextMenu(owner, 0, 0, c.menuId);
        EXPECT_EQ(watch.seen.asked, 1) << c.what;
        EXPECT_EQ(watch.seen.style, c.style) << c.what;
        EXPECT_EQ(watch.seen.editParameters, c.editParameters) << c.what;
        if (c.editParameters)
            EXPECT_EQ(watch.seen.firstId, static_cast<UINT>(ID_EDIT_PARAMETERS)) << c.what;
    }
    win32::RegisterMenuTemplate(IDR_POPUPMENU_AVI_DISC, withItem);
    SetCurrentArrangement(saved);
    DestroyWindow(owner);
    win32::UnregisterMenuTemplate(kTestMenu);
}

// Every entry of the built menu is owner-drawn, its item data the menu's copy of its text.
TEST(ContextMenuTracking, EntriesAreOwnerDrawnWithTheirTexts) {
    RegisterTestMenu();
    TN_Menu menu;
    ASSERT_TRUE(menu.BuildFromResource(kTestMenu, nullptr, views::kPlainMenuImage));
    HMENU h = menu.m_hMenu;
    const struct {
        HMENU holder;
        UINT position;
        const char* text;
    } items[] = {
        {h, 0, "Un"}, {h, 1, "Deux"}, {h, 2, nullptr}, {h, 3, "Sous-menu"}, {GetSubMenu(h, 3), 0, "Trois"}};
    for (const auto& it : items) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(it.holder, it.position, TRUE, &info));
        EXPECT_NE(info.fType & MFT_OWNERDRAW, 0u) << it.position;
        if (it.text)
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(info.dwItemData)).substr(0, std::strlen(it.text)),
                it.text)
                << it.position;
        else
            EXPECT_NE(info.fType & MFT_SEPARATOR, 0u);
    }
    // The grey entry stays grey, the checked one checked.
    EXPECT_NE(GetMenuState(h, 102, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(GetSubMenu(h, 3), 103, MF_BYCOMMAND) & MF_CHECKED, 0u);
    win32::UnregisterMenuTemplate(kTestMenu);
}

} // namespace
