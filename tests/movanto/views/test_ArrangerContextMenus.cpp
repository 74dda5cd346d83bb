// The marker menus of the track area and the object menus' preparation.
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerView.h"
#include "views/DocCommands.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/messagebox.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using searchtest::TestModel;

namespace {

// Lists one menu level as texts, with "-" for a separator, so that a whole menu can be compared at
// once. A submenu appears only by its title.
std::vector<std::string> Items(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        // For an item with a submenu GetMenuState returns the number of its items in the high
        // byte. A submenu of 8 items gives 0x800, which is the value of MF_SEPARATOR, hence the
        // second test.
        if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR && !GetSubMenu(menu, i))
            out.push_back("-");
        else {
            GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            out.push_back(text);
        }
    }
    return out;
}

// A run of separators shrinks to one: A, three separators, B becomes A, -, B. In the submenu a
// single separator remains even at the very top, since only repeated ones are removed.
TEST(ArrangerContextMenus, DoubledSeparatorsGoInEverySubmenu) {
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sub, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(sub, MF_STRING, 3, "C");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "A");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 2, "B");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sub");
    views::RemoveDuplicateSeparators(menu);
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"A", "-", "B", "Sub"}));
    EXPECT_EQ(Items(sub), (std::vector<std::string>{"-", "C"}));
    views::RemoveDuplicateSeparators(nullptr);
    // Destroying a menu destroys its submenus with it, so sub needs no call of its own.
    DestroyMenu(menu);
}

// The object menu's items follow the document's gates (here the object properties: a selected
// object of the current movie and the dialog present), in submenus too; an item the document
// has no update for keeps its state.
TEST(ArrangerContextMenus, ObjectMenuItemsTakeTheDocumentsStates) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000000);
    PlayListEntry* o = model.AddObject(model.Track(a, 0), 0, 1000, model.Media(SI_MEMORY));
    // The neighbour services are shared by the whole program, so the test keeps a copy and puts it
    // back at the end.
    const DocumentNeighbours saved = GetDocumentNeighbours();
    // Makes a new menu for each case, because preparing it changes the item states. The same
    // command stands at the top and in the submenu, and 61000 is greyed from the start.
    auto build = [] {
        HMENU sub = CreatePopupMenu();
        AppendMenuA(sub, MF_STRING, 33072, "Propriétés");
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 33072, "Propriétés");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 61000, "Ailleurs");
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Sous-menu");
        return std::make_pair(menu, sub);
    };
    // Items are looked up by position, since command 33072 occurs twice and a lookup by command
    // would reach just one of them.
    auto greyed = [](HMENU m, int i) { return (GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0; };
    struct Case {
        const char* what;
        // Each of the first three flags is a condition for the properties command, and the last is
        // the expected result: only the case with all three set enables it.
        bool current, selected, dialog, enabled;
    } cases[] = {
        {"nothing selected", true, false, true, false},
        {"no dialog", true, true, false, false},
        {"a selected object and the dialog", true, true, true, true},
        {"no current movie", false, true, true, false},
    };
    for (const Case& c : cases) {
        DocumentNeighbours n = saved;
        // The plus turns the lambda into a plain function pointer, which the conditional needs to
        // have a common type with nullptr.
        n.openObjectProperties = c.dialog ? +[](ProjektInfo*) {} : nullptr;
        SetDocumentNeighbourServices(&n);
        SetCurrentArrangement(c.current ? a : nullptr);
        o->ple_Flags = c.selected ? PLE_SELECTED : 0;
        auto [menu, sub] = build();
        views::PrepareObjectMenu(menu, IDR_MENU_AUDIO_OBJECT, o, a);
        EXPECT_EQ(greyed(menu, 0), !c.enabled) << c.what;
        EXPECT_EQ(greyed(sub, 0), !c.enabled) << c.what << ", in the submenu";
        // The document has no update for 61000, so its grey state must survive in every case,
        // including the one that enables the properties.
        EXPECT_TRUE(greyed(menu, 1)) << c.what << ": not the document's";
        DestroyMenu(menu);
    }
    SetCurrentArrangement(nullptr);
    SetDocumentNeighbourServices(&saved);
    // A null menu with a null object must simply be accepted.
    views::PrepareObjectMenu(nullptr, 0, nullptr, a);
}

// The object menus as the program shows them, made ready for their object: each item's state
// comes from the document for that object, the transitions built by the transition services
// (the object's own checked) are greyed while no complete table of them can apply, the title
// editor follows the title services.
TEST(ArrangerContextMenus, EachObjectMenuIsMadeReadyForItsObject) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000000);
    PlayListEntry* o = model.AddObject(model.Track(a, 0), 0, 1000, model.Media(SI_MEMORY));
    const DocumentNeighbours saved = GetDocumentNeighbours();
    views::RegisterArrangerViews();
    SetCurrentArrangement(a);
    // Greyed and Checked are bits, so an item's wanted state is one number: 0 for enabled and
    // unchecked, 3 for both.
    enum : unsigned { Greyed = 1, Checked = 2 };
    auto state = [](HMENU m, UINT id) {
        const UINT s = GetMenuState(m, id, MF_BYCOMMAND);
        // A missing item gives -1, in which all bits are set and which would otherwise read as
        // greyed and checked. Passing it on as -1 makes a missing item fail against any state in
        // the table.
        if (s == static_cast<UINT>(-1))
            return static_cast<unsigned>(-1);
        return ((s & MF_GRAYED) ? unsigned{Greyed} : 0u) | ((s & MF_CHECKED) ? unsigned{Checked} : 0u);
    };
    struct Item {
        UINT id;
        unsigned want;
    };
    struct Case {
        const char* what;
        UINT menu;
        // The flags set up the object and the services, and items names the commands to look at
        // with their wanted states. An unselected object with fades expects 33284 greyed and no
        // longer checked.
        bool selected, fades, transitions, titles;
        std::vector<Item> items;
    } cases[] = {
        {"a sound object with fades", IDR_MENU_AUDIO_OBJECT, true, true, true, true,
         {{33284, Checked}, {33072, 0}, {34409, Greyed}}},
        {"a sound object without fades", IDR_MENU_AUDIO_OBJECT, true, false, true, true, {{33284, 0}, {33072, 0}}},
        {"an object no longer selected", IDR_MENU_AUDIO_OBJECT, false, true, true, true,
         {{33284, Greyed}, {33072, Greyed}}},
        {"a video object crossfaded in", IDR_POPUPMENU_AVI_DISC, true, false, true, true,
         {{50000, 0}, {50001, Checked}, {50002, 0}, {33289, 0}, {33072, 0}}},
        {"a video object without the transitions", IDR_POPUPMENU_AVI_DISC, true, false, false, true,
         {{50000, Greyed}, {50001, Greyed}, {50002, Greyed}, {33289, 0}}},
        {"a title", IDR_POPUP_TTL_AVCOMPOSER, true, false, true, true, {{33289, 0}, {33072, 0}}},
        {"a title without the title services", IDR_POPUP_TTL_AVCOMPOSER, true, false, true, false,
         {{33289, Greyed}, {33072, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentNeighbours n = saved;
        // The properties dialog is present in all cases, so 33072 depends on the selection alone.
        n.openObjectProperties = +[](ProjektInfo*) {};
        n.objectTool = nullptr;
        n.titleCommand = c.titles ? +[](ProjektInfo*, PlayListEntry*, UINT) {} : nullptr;
        // The function that applies a transition, the table size and the menu builder come and go
        // together. Without them 50000 to 50002 are expected greyed.
        n.applyTransition = c.transitions ? +[](ProjektInfo*, PlayListEntry*, int32_t) { return true; } : nullptr;
        n.transitionTableSize = c.transitions ? +[]() { return int32_t{48}; } : nullptr;
        // The transition services check the object's crossfade in the menu they fill.
        n.buildTransitionMenu = c.transitions ? +[](HMENU m, UINT, ProjektInfo*, PlayListEntry* object) {
            // The check set here on 50001 has to survive the later state update, as the crossfade
            // case expects.
            if (object)
                CheckMenuItem(m, 50001, MF_BYCOMMAND | MF_CHECKED);
            return true;
        }
                                              : nullptr;
        SetDocumentNeighbourServices(&n);
        o->ple_Flags = c.selected ? PLE_SELECTED : 0;
        // The start offset stands for the fades: 100 gives the object one, which 33284 shows as a
        // check, and 0 takes it away.
        o->ple_StartOffset = c.fades ? 100 : 0;
        HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(c.menu));
        ASSERT_NE(bar, nullptr);
        // The resource is a menu bar whose first submenu is the popup shown. The popup belongs to
        // the bar and goes when the bar is destroyed.
        HMENU popup = GetSubMenu(bar, 0);
        views::PrepareObjectMenu(popup, c.menu, o, a);
        for (const Item& item : c.items)
            EXPECT_EQ(state(popup, item.id), item.want) << item.id;
        DestroyMenu(bar);
    }
    o->ple_StartOffset = 0;
    SetCurrentArrangement(nullptr);
    SetDocumentNeighbourServices(&saved);
    views::UnregisterArrangerViews();
}

// The cut to three items needs both the video object menu and mode 0. With mode 1, or with the
// sound object menu, all six stay.
TEST(ArrangerContextMenus, TheSimpleScreensVideoMenuKeepsItsFirstThreeItems) {
    const struct {
        UINT id;
        int32_t mode;
        int kept;
    } cases[] = {
        {IDR_POPUPMENU_AVI_DISC, 0, 3}, {IDR_POPUPMENU_AVI_DISC, 1, 6}, {IDR_MENU_AUDIO_OBJECT, 0, 6}};
    for (const auto& c : cases) {
        HMENU menu = CreatePopupMenu();
        for (UINT i = 0; i < 6; ++i)
            AppendMenuA(menu, MF_STRING, 100 + i, "x");
        views::TrimVideoObjectMenu(menu, c.id, c.mode);
        EXPECT_EQ(GetMenuItemCount(menu), c.kept) << c.id << " " << c.mode;
        DestroyMenu(menu);
    }
}

TEST(ArrangerContextMenus, ARightPressOnAMarkerFlagOffersItsMenu) {
    TestModel model;
    ProjektInfo* a = model.AddArrangement(2, 1000000);
    // Draw mode properties are shared between tests, so each mode is set to its defaults before
    // flag positions are computed.
    for (int m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, DefaultDrawModeProperties(m));
    a->pi_DrawMode = 0;
    for (int i = 0; i < 2; ++i) {
        // Both tracks show the full length from 0 to 1000000, so the markers at 200000 and 600000
        // are in view and well apart.
        model.Track(a, i)->si_TrackViews[0].tvs_Start = 0;
        model.Track(a, i)->si_TrackViews[0].tvs_End = 1000000;
    }
    views::RegisterArrangerViews();
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 600, 300});
    ASSERT_NE(w, nullptr);
    ASSERT_NE(SetCursorEntry(a, "S", MT_START, 200000, 0), nullptr);
    ASSERT_NE(SetCursorEntry(a, "C", 9, 600000, 0), nullptr);
    std::vector<std::string> offered;
    // The hook answers in place of the user and keeps the texts of the offered buttons. It refers
    // to a local variable, so the previous hook has to be back before the test ends.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        return 0;
    });
    const TrackViewState& top = model.Track(a, 0)->si_TrackViews[0];
    // The flag rectangles come from the same layout functions as the view, so the test contains no
    // pixel positions of its own.
    const RECT start = MarkerFlagRect(&top, PositionToViewXClamped(&top, 200000));
    const RECT commercial = MarkerFlagRect(&top, PositionToViewXClamped(&top, 600000));
    EXPECT_NE(views::MarkerFlagAt(a, start.left, start.top), nullptr);
    // The left edge belongs to the flag, and one pixel further left is already outside.
    EXPECT_EQ(views::MarkerFlagAt(a, start.left - 1, start.top), nullptr);
    // SendMessage returns only after the window has handled the press, so the offered buttons can
    // be read on the next line.
    SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(start.left + 1, start.top + 1));
    ASSERT_FALSE(offered.empty());
    // Only the first 12 characters are compared, exactly the length of "Zoom 1 image", which
    // leaves the rest of the text open.
    EXPECT_EQ(offered[0].substr(0, 12), "Zoom 1 image");
    // Emptied so that the list checked next can only come from the second press.
    offered.clear();
    SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(commercial.left + 1, commercial.top + 1));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], "Supprimer la pause publicité");
    // A storyboard shows no zoom menu, nor does an arrangement without window.
    a->pi_DrawMode = 1;
    EXPECT_FALSE(views::ShowZoomMenu(a, start.left, start.top));
    EXPECT_FALSE(views::ShowZoomMenu(nullptr, 0, 0));
    win32::SetAnswerHook(previous);
    // The window goes before its views are unregistered, and what is remembered for the
    // arrangement is dropped last, while the model still holds it.
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

} // namespace
