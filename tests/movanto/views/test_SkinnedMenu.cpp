// The skinned popup menu: loading with the program's font, margins and the skin's strip, the
// object menu's parameters item, and the items drawn from the strip.
#include "views/SkinnedMenu.h"

#include "views/ArrangerContextMenus.h"
#include "views/ArrangerMenus.h"

#include "../model/SearchTestModel.h"
#include "model/ProjektConstruction.h"
#include "shell/ProgramFonts.h"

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
    int imageValue = -1;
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
            if (const views::SkinnedMenu* m = views::SkinnedMenu::Tracking()) {
                seen.imageValue = m->ImageValue();
                seen.editParameters = CountCommand(m->Handle(), ID_EDIT_PARAMETERS);
                seen.firstId = GetMenuItemID(m->Handle(), 0);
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

TEST(SkinnedMenu, LoadsWithTheProgramsFontMarginsAndStrip) {
    RegisterTestMenu();
    views::SkinnedMenu menu;
    ASSERT_TRUE(views::LoadSkinnedMenu(menu, kTestMenu, views::kPlainMenuImage));
    const LOGFONT& f = menu.Font();
    EXPECT_EQ(f.lfHeight, -11);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(f.lfOutPrecision, OUT_STRING_PRECIS);
    EXPECT_EQ(f.lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_EQ(f.lfQuality, GetFontQuality());
    EXPECT_EQ(f.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_STREQ(f.lfFaceName, GetProgramFontName());
    EXPECT_EQ(menu.ItemMargins().left, 11);
    EXPECT_EQ(menu.ItemMargins().right, 11);
    EXPECT_EQ(menu.ImageValue(), 6);
    // The strip is found in the staged default skin through the skin folder.
    EXPECT_TRUE(menu.HasImage());
    ASSERT_NE(menu.Handle(), nullptr);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 4);
    EXPECT_EQ(GetMenuItemID(menu.Handle(), 0), 101u);
    win32::UnregisterMenuTemplate(kTestMenu);
}

TEST(SkinnedMenu, AMissingResourceAnswersFalseAndShowsNothing) {
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    MenuWatch watch(1);
    views::SkinnedMenu menu;
    EXPECT_FALSE(views::LoadSkinnedMenu(menu, kMissingMenu, views::kPlainMenuImage));
    EXPECT_EQ(menu.Handle(), nullptr);
    EXPECT_EQ(menu.Track(TPM_RIGHTBUTTON, 0, 0, owner), 0u);
    EXPECT_EQ(views::ShowSkinnedPopupMenu(kMissingMenu, 10, 10, owner), 0u);
    EXPECT_EQ(views::ShowObjectContextMenu(owner, 10, 10, kMissingMenu), 0u);
    EXPECT_EQ(watch.seen.asked, 0);
    DestroyWindow(owner);
}

// A plain popup menu takes the image value 6 and hands the choice to its owner; the object menus
// take 22, and the video object menu holds the parameters item exactly once, whether its template
// carries it or not.
TEST(SkinnedMenu, ObjectMenusTakeTheirImageValueAndTheParametersItemOnce) {
    RegisterTestMenu();
    HWND owner = MakeOwner();
    ASSERT_NE(owner, nullptr);
    {
        MenuWatch watch(1);
        EXPECT_EQ(views::ShowSkinnedPopupMenu(kTestMenu, 10, 10, owner), 101u);
        EXPECT_EQ(watch.seen.asked, 1);
        EXPECT_EQ(watch.seen.imageValue, views::kPlainMenuImage);
        ASSERT_FALSE(watch.seen.offered.empty());
        EXPECT_EQ(watch.seen.offered[0], "Un");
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
        int imageValue, editParameters;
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
        EXPECT_EQ(watch.seen.imageValue, c.imageValue) << c.what;
        EXPECT_EQ(watch.seen.editParameters, c.editParameters) << c.what;
        if (c.editParameters)
            EXPECT_EQ(watch.seen.firstId, static_cast<UINT>(ID_EDIT_PARAMETERS)) << c.what;
    }
    win32::RegisterMenuTemplate(IDR_POPUPMENU_AVI_DISC, withItem);
    SetCurrentArrangement(saved);
    DestroyWindow(owner);
    win32::UnregisterMenuTemplate(kTestMenu);
}

// The items are owner-drawn: each carries its entry's index, and an item is drawn over the half
// of the skin's strip that belongs to its state (the strip's colours as an outside reader gives
// them for the default skin's "bitmaps/menu.bmp": (49, 56, 69) at (5, 10), (86, 169, 175) at
// (40, 10)); without the strip the plain colours stand in.
TEST(SkinnedMenu, ItemsAreOwnerDrawnFromTheSkinsStrip) {
    RegisterTestMenu();
    views::SkinnedMenu menu;
    ASSERT_TRUE(views::LoadSkinnedMenu(menu, kTestMenu, views::kPlainMenuImage));
    ASSERT_TRUE(menu.HasImage());
    menu.MakeOwnerDrawn();
    HMENU h = menu.Handle();
    const struct {
        HMENU holder;
        UINT position;
        bool ownerDrawn;
        ULONG_PTR index;
    } items[] = {
        {h, 0, true, 0}, {h, 1, true, 1}, {h, 2, false, 0}, {h, 3, true, 2}, {GetSubMenu(h, 3), 0, true, 3}};
    for (const auto& it : items) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        ASSERT_TRUE(GetMenuItemInfoA(it.holder, it.position, TRUE, &info));
        EXPECT_EQ((info.fType & MFT_OWNERDRAW) != 0, it.ownerDrawn) << it.position;
        if (it.ownerDrawn)
            EXPECT_EQ(info.dwItemData, it.index) << it.position;
    }

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT cell{0, 0, 32, 20};
    menu.DrawItem(0, dc, cell, false);
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(49, 56, 69));
    menu.DrawItem(0, dc, cell, true);
    EXPECT_EQ(GetPixel(dc, 8, 10), RGB(86, 169, 175));

    views::SkinnedMenu plain;
    ASSERT_TRUE(plain.LoadFromResource(kTestMenu, "bitmaps\\no_such_strip.bmp", views::kPlainMenuImage));
    EXPECT_FALSE(plain.HasImage());
    plain.MakeOwnerDrawn();
    plain.DrawItem(0, dc, cell, false);
    EXPECT_EQ(GetPixel(dc, 5, 10), RGB(46, 53, 66));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    win32::UnregisterMenuTemplate(kTestMenu);
}

} // namespace
