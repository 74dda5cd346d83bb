#include "ConfigurationFixture.h"

#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerServices.h"
#include "core/AppServices.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerViewHandler.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerPaths.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXUniButton.h"

#include <afxwin.h>
#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The explorer's own eight buttons, two lists, the lists' placeholder (300 x 200 at 10, 40) and
// two rules: one places a list, the other two buttons.
std::string Description() {
    std::string text = "[dialog]\n"
                       "ALIGNMENT1=IDC_WOXTLC1,IDC_STC_WOXTLC_PLACEHOLDER,WOXGUI_LEFT,WOXGUI_TOP,0,0,0,0,0,0,0\n"
                       "ALIGNMENT2=IDC_BTN_FENMAR,IDC_BTN_EXPADD,WOXGUI_RIGHT,0,0,0,0,-4,0,0,0\n";
    // Ids are raised before use, so the first button gets 4201. Buttons are 24 wide and start 28
    // apart: the first spans 4 to 28, the second 32 to 56, which keeps them from overlapping.
    int id = 4200, left = 4;
    for (const char* name : {"IDC_BTN_EXPONECLICK", "IDC_BTN_EXPINTERNET", "IDC_BTN_EXPONLINE", "IDC_BTN_EXPADD",
                             "IDC_BTN_EXPTUTORIAL", "IDC_BTN_EMBEDDED_BROWSER", "IDC_BTN_EXPARRANGER", "IDC_BTN_FENMAR",
                             "IDC_BTN_EXPBROWSEUP"}) {
        text += std::string("[") + name + "]\ntype=CWOX_UniButton\nstyle=WS_VISIBLE\nid=" + std::to_string(++id) +
                "\nrect=" + std::to_string(left) + ",4," + std::to_string(left + 24) + ",26\n";
        left += 28;
    }
    text += "[IDC_STC_WOXTLC_PLACEHOLDER]\ntype=CWOX_Static\nstyle=WS_VISIBLE\nid=4300\nrect=10,40,310,240\n";
    // Both lists start with the same rectangle, 100 x 100 at 10, 40. A list found elsewhere later
    // was therefore moved by a layout rule and not by this description.
    for (const char* name : {"IDC_WOXTLC1", "IDC_WOXTLC2"})
        text += std::string("[") + name + "]\ntype=CWOXExplorerWoxtlcFileList\nstyle=WS_VISIBLE\nrect=10,40,110,140\n";
    return text;
}

class ExplorerSmallOperations : public testsupport::ConfigurationTest {
protected:
    void SetUp() override {
        ConfigurationTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        config.SetPageState(&state);
    }
    void TearDown() override {
        // Tests hand over the address of a services structure on their own stack, which no longer
        // exists here. Clearing both globals in this place also covers a test that left early
        // through a failed ASSERT.
        SetMainFrameHwnd(nullptr);
        SetExplorerServices(nullptr);
        owner.DestroyWindow();
        ConfigurationTest::TearDown();
    }
    bool MakeMainWindow() {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the configuration is told where to read the description.
        std::ofstream(dir.file("Explorer.ini")) << Description();
        config.SetDescription(dir.str() + "/", "Explorer.ini");
        return config.CreateMainWindow(&owner, 100, TRUE) != FALSE;
    }
    CWnd* Control(const std::string& name) {
        // Looks a control up by its name in the description. The designer answers -1 for an
        // unknown name, which becomes a null pointer here, so callers can compare or assert on the
        // result.
        WOXControlDescription info;
        if (config.GetMainWindow()->GetDesigner().GetControlInfo(name.c_str(), &info) == -1)
            return nullptr;
        return info.pControl;
    }
    CWOXLayoutManager* Layout() { return config.GetMainWindow()->GetDesigner().GetLayoutManager(); }
    // The edge values of the current set's rule that places the control against the placeholder.
    std::optional<RECT> PlaceOf(const std::string& name) {
        // The expectations below are EXPECT and not ASSERT because a fatal assertion needs a
        // function returning void. A wrong edge or flag is thus reported under the list's name
        // while the values still go back to the caller.
        int index = 0;
        const WOXLayoutRule* rule = Layout()->FindRule(Control(name), Control("IDC_STC_WOXTLC_PLACEHOLDER"), index);
        if (!rule)
            return std::nullopt;
        EXPECT_EQ(rule->nLeftEdge, WOXGUI_PERCENT_WIDTH) << name;
        EXPECT_EQ(rule->nBottomEdge, WOXGUI_PERCENT_HEIGHT) << name;
        EXPECT_EQ(rule->dwFlags, 384u) << name;
        return rule->rcValues;
    }
    int RulesPlacingLists() {
        // Walks the current set until ReadRule finds no further rule, and counts those whose first
        // control is, by its designer name, one of the configuration's file lists. With the
        // description as written that gives 1: the rule for IDC_WOXTLC1 counts, the one for
        // IDC_BTN_FENMAR does not.
        int count = 0;
        WOXLayoutRule rule;
        for (int i = 0; Layout()->ReadRule(Layout()->GetCurrentLayoutSet(), i, rule); ++i)
            count += config.GetFileList(config.GetMainWindow()->GetDesigner().GetNameOfControl(rule.pControl)) ? 1 : 0;
        return count;
    }

    CWnd owner;
    // The configuration receives the address of this state in SetUp. Members are destroyed in
    // reverse order, so config, declared after it, goes first and the state outlives its user.
    ExplorerPageState state;
    CExplorerConfigZeza config;
};

// Returns the waiting WM_COMMAND messages of the frame in the order they were posted and removes
// them from the queue. Each call therefore shows just what has happened since the previous one.
// The whole wParam is compared, so a command carrying a notification code in its high word would
// not match.
std::vector<UINT> PostedCommands(HWND frame) {
    std::vector<UINT> commands;
    MSG message{};
    while (::PeekMessageA(&message, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        commands.push_back(UINT(message.wParam));
    return commands;
}

TEST_F(ExplorerSmallOperations, AClickOnAnOwnButtonRunsItsOperation) {
    ASSERT_TRUE(MakeMainWindow());
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    SetMainFrameHwnd(frame.GetSafeHwnd());
    // Static variables can be changed by lambdas that capture nothing. They keep their values when
    // the test is repeated in one process, hence the separate reset on the next line.
    static int catalogue = 0, internet = 0;
    catalogue = internet = 0;
    TExplorerServices services{};
    services.openOnlineCatalogue = [] { ++catalogue; };
    services.openInternetPage = [] { ++internet; };
    SetExplorerServices(&services);
    struct Case {
        const char* button;
        std::vector<UINT> posted;
        int catalogue, internet;
    };
    const Case cases[] = {
        {"IDC_BTN_EXPTUTORIAL", {33338}, 0, 0},   {"IDC_BTN_FENMAR", {34634}, 0, 0},
        {"IDC_BTN_EXPONLINE", {34408}, 0, 0},     {"IDC_BTN_EMBEDDED_BROWSER", {}, 1, 0},
        {"IDC_BTN_EXPINTERNET", {}, 0, 1},        {"IDC_BTN_EXPONECLICK", {}, 0, 0},
        {"IDC_BTN_EXPARRANGER", {}, 0, 0},        {"IDC_BTN_EXPADD", {}, 0, 0}, // nothing selected
        {"IDC_BTN_EXPBROWSEUP", {}, 0, 0},
    };
    // Each pass starts from an emptied queue and zeroed counters, so a button with an empty row
    // must neither post a command nor call one of the two services.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        catalogue = internet = 0;
        auto* button = dynamic_cast<CWOX_UniButton*>(Control(c.button));
        ASSERT_NE(button, nullptr);
        button->SimulateClick();
        EXPECT_EQ(PostedCommands(frame.GetSafeHwnd()), c.posted);
        EXPECT_EQ(catalogue, c.catalogue);
        EXPECT_EQ(internet, c.internet);
    }

    // A press on the button released beside it is no click.
    CWnd* tutorial = Control("IDC_BTN_EXPTUTORIAL");
    // The button is 24 x 22, so 5, 5 and 6, 6 lie inside it and 200, 200 outside. SendMessage
    // returns after the button has handled the message, so a command it posts is already queued
    // when the queue is read.
    tutorial->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    tutorial->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(200, 200));
    EXPECT_TRUE(PostedCommands(frame.GetSafeHwnd()).empty());
    tutorial->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    tutorial->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
    EXPECT_EQ(PostedCommands(frame.GetSafeHwnd()), std::vector<UINT>{33338});

    // Without a main frame nothing is posted; without the online services nothing opens.
    SetMainFrameHwnd(nullptr);
    // The return value tells whether the name is known, not whether something was done: the four
    // names below still give true with neither a frame nor services.
    SetExplorerServices(nullptr);
    for (const char* name : {"IDC_BTN_EXPTUTORIAL", "IDC_BTN_FENMAR", "IDC_BTN_EMBEDDED_BROWSER", "IDC_BTN_EXPINTERNET"})
        EXPECT_TRUE(config.RunExplorerButton(name)) << name;
    EXPECT_TRUE(PostedCommands(frame.GetSafeHwnd()).empty());
    EXPECT_EQ(catalogue + internet, 0);
    // Names are compared whole and case-sensitively.
    EXPECT_FALSE(config.RunExplorerButton("idc_btn_fenmar"));
    // The same name with its ending is accepted by RunBarButton in the next test, which looks at
    // the beginning alone. The two look-ups must not be merged.
    EXPECT_FALSE(config.RunExplorerButton("IDC_BTN_FENMAR_2"));
    frame.DestroyWindow();
}

// On the main screen's tab bars the two buttons are known by the beginning of their names.
TEST_F(ExplorerSmallOperations, TabBarButtonsRunByTheirNamesBeginning) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    SetMainFrameHwnd(frame.GetSafeHwnd());
    static int catalogue = 0;
    TExplorerServices services{};
    services.openOnlineCatalogue = [] { ++catalogue; };
    SetExplorerServices(&services);
    CExplorerConfigZezaHRTQ tab(0);
    struct Case {
        const char* button;
        bool run;
        std::vector<UINT> posted;
        int catalogue;
    };
    const Case cases[] = {
        {"IDC_BTN_FENMAR", true, {34634}, 0},           {"IDC_BTN_FENMAR_2", true, {34634}, 0},
        {"IDC_BTN_EMBEDDED_BROWSER1", true, {}, 1},     {"IDC_BTN_EXPTUTORIAL", false, {}, 0},
        {"IDC_BUTTON_MYOWN", false, {}, 0},             {"XIDC_BTN_FENMAR", false, {}, 0},
    };
    // Beginning means from the first character: IDC_BTN_FENMAR_2 runs as IDC_BTN_FENMAR, while
    // XIDC_BTN_FENMAR, which merely contains it, is refused with false and has no effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        catalogue = 0;
        EXPECT_EQ(tab.RunBarButton(c.button), c.run);
        EXPECT_EQ(PostedCommands(frame.GetSafeHwnd()), c.posted);
        EXPECT_EQ(catalogue, c.catalogue);
    }
    frame.DestroyWindow();
}

TEST_F(ExplorerSmallOperations, ContextMenuSwitchGivesThePreviousStateBack) {
    EXPECT_TRUE(config.ContextMenusEnabled());
    // The call returns the state it replaces, and the caller hands that back later. Restoring the
    // saved value instead of plain true is what lets guards nest: the inner one gives back false
    // and the menus stay off until the outer one gives back true.
    const bool outer = config.EnableContextMenus(false);
    EXPECT_TRUE(outer);
    EXPECT_FALSE(config.ContextMenusEnabled());
    const bool inner = config.EnableContextMenus(false); // a nested guard
    EXPECT_FALSE(inner);
    config.EnableContextMenus(inner);
    EXPECT_FALSE(config.ContextMenusEnabled()); // still the outer guard's
    config.EnableContextMenus(outer);
    EXPECT_TRUE(config.ContextMenusEnabled());
    EXPECT_TRUE(config.EnableContextMenus(true));
}

TEST_F(ExplorerSmallOperations, FoldersAreTypedDossierAndListProgressEnds) {
    const std::string folder = dir.file("Clips");
    std::filesystem::create_directories(folder);
    CWOXExplorerWoxtlcFileList list(&config);
    ASSERT_TRUE(list.Create(RECT{0, 0, 600, 400}, &owner, 101));
    config.SetActiveFileList(&list);
    static int ended = 0;
    ended = 0;
    TExplorerServices services{};
    services.progressEnd = [] { ++ended; };
    SetExplorerServices(&services);
    list.SetExplorerListFolder("fs::" + dir.str() + "/");
    EXPECT_GE(ended, 1); // a list filled anew ends what was running
    bool found = false;
    for (CWOX_WOXTLCViewItem* item = list.GetItemByIndex(0); item; item = list.GetNextItem(item))
        if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
            entry && entry->IsFolder()) {
            EXPECT_EQ(entry->GetText(kColumnType), "Dossier");
            found = true;
        }
    // Without this check the test would pass on a list that shows no folder at all, since the type
    // is compared inside the loop.
    EXPECT_TRUE(found);
    // The configuration belongs to the fixture and outlives this local list, so it must drop its
    // pointer before the list goes.
    config.SetActiveFileList(nullptr);
    list.DestroyWindow();
}

// Records the text the view look-up gets.
struct ViewAsking : CExplorerConfigZeza {
    std::vector<std::string> asked;
    int GetViewForPath(const std::string& location) override {
        asked.push_back(location);
        return CExplorerConfigZeza::GetViewForPath(location);
    }
    IScanner* CreateDatabaseRootScanner() override { return nullptr; }
};

TEST_F(ExplorerSmallOperations, TheCurrentPlacesViewIsLookedUpWithoutItsScheme) {
    ViewAsking asking;
    EXPECT_EQ(asking.ApplyViewOfCurrentLocation(), -1); // no active list
    CWOXExplorerWoxtlcFileList list(&asking);
    asking.SetActiveFileList(&list);
    EXPECT_EQ(asking.ApplyViewOfCurrentLocation(), -1); // no place yet
    EXPECT_TRUE(asking.asked.empty());
    const std::string here = dir.str() + "/";
    // Stored under the bare path, without fs::, since that is the form in which the look-up is
    // expected to ask.
    asking.GetViewHandler()->SetView(here, kViewDetails);
    struct Case {
        std::string location, asked;
    };
    // Just the scheme and its two colons are cut off. A line break after them stays part of the
    // key, so "db::\nPhotos" is looked up as "\nPhotos", and the vb:: place has a key different
    // from the plain folder's.
    const Case cases[] = {
        {"fs::" + here, here},
        {"db::\nPhotos", "\nPhotos"},
        {"vb::\n" + here, "\n" + here},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        list.FillList(c.location, nullptr);
        // Forgets whatever filling the list may have asked for, so that the single entry expected
        // below comes from ApplyViewOfCurrentLocation.
        asking.asked.clear();
        const int view = asking.ApplyViewOfCurrentLocation();
        ASSERT_EQ(asking.asked.size(), 1u);
        EXPECT_EQ(asking.asked[0], c.asked);
        EXPECT_EQ(view, asking.GetViewHandler()->GetView(c.asked));
    }
    // The loop compares one look-up with another and would also pass if both found nothing. Here
    // the view stored above has to come out.
    list.FillList("fs::" + here, nullptr);
    EXPECT_EQ(asking.ApplyViewOfCurrentLocation(), kViewDetails);
    asking.SetActiveFileList(nullptr);
}

// A right click on a list offers the list menu and carries out its choice for that list; while
// the context menus are switched off nothing is offered.
TEST_F(ExplorerSmallOperations, ARightClickOnAListOffersTheListMenuUnlessSwitchedOff) {
    ASSERT_TRUE(MakeMainWindow());
    CWOXExplorerWoxtlcFileList* list = config.GetFileList("IDC_WOXTLC2");
    ASSERT_NE(list, nullptr);
    list->SetExplorerListFolder("fs::" + dir.str() + "/");
    list->SetViewMode(kViewList);
    static std::vector<std::string> offered;
    static std::string choice;
    offered.clear();
    // Answers a menu with the one-based position of the first entry that begins with the wanted
    // text, so a match at index 2 returns 3, and 0 stands for no choice. Matching the beginning
    // allows an entry to carry more text after its label. Questions of another kind get 0 and are
    // not recorded.
    const win32::AnswerHook old = win32::SetAnswerHook([](const win32::Question& q) {
        if (q.kind != "Menu")
            return 0;
        offered = q.buttons;
        for (size_t i = 0; i < q.buttons.size(); ++i)
            if (q.buttons[i].rfind(choice, 0) == 0)
                return int(i + 1);
        return 0;
    });
    const CWOX_Sender sender(static_cast<CWOX_WOXTLCBaseListbox*>(list), 0);
    choice = "Détails";
    EXPECT_TRUE(config.OnContextMenu(sender, POINT{40, 80}));
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(list->GetViewMode(), kViewDetails);
    EXPECT_EQ(config.GetActiveFileList(), list);

    const bool was = config.EnableContextMenus(false);
    offered.clear();
    // A different choice from the current view, so a menu wrongly carried out would show. The same
    // choice succeeds once the switch is restored, which proves that the switch alone held it
    // back.
    choice = "Liste";
    EXPECT_FALSE(config.OnContextMenu(sender, POINT{40, 80}));
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(list->GetViewMode(), kViewDetails);
    config.EnableContextMenus(was);
    EXPECT_TRUE(config.OnContextMenu(sender, POINT{40, 80}));
    EXPECT_EQ(list->GetViewMode(), kViewList);

    // A list of another configuration is left alone.
    CExplorerConfigZeza other;
    CWOXExplorerWoxtlcFileList stranger(&other);
    offered.clear();
    EXPECT_FALSE(config.OnContextMenu(CWOX_Sender(static_cast<CWOX_WOXTLCBaseListbox*>(&stranger), 0), POINT{}));
    EXPECT_TRUE(offered.empty());
    // The hook would otherwise stay in force for later tests. Between its installation and this
    // line the test uses EXPECT only, so a failed check cannot skip the restoring.
    win32::SetAnswerHook(old);
}

TEST_F(ExplorerSmallOperations, DynamicListNamesCountOnInThreeDigits) {
    // Numbers above 999 do not wrap round: 12345 gives 000, where a remainder would give 345. Such
    // names are no longer unique.
    const std::pair<int, const char*> cases[] = {
        {0, "XXX_DYNAMIC_ADDED_WOXTLC_000"},   {7, "XXX_DYNAMIC_ADDED_WOXTLC_007"},
        {42, "XXX_DYNAMIC_ADDED_WOXTLC_042"},  {999, "XXX_DYNAMIC_ADDED_WOXTLC_999"},
        {1000, "XXX_DYNAMIC_ADDED_WOXTLC_000"}, {12345, "XXX_DYNAMIC_ADDED_WOXTLC_000"},
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(CExplorerConfigZeza::DynamicListName(index), name) << index;
}

TEST_F(ExplorerSmallOperations, ListsAddedAtRunTimeAreNamedOnAndKnownToTheDesigner) {
    ASSERT_TRUE(MakeMainWindow());
    // Zero or a negative count is accepted as nothing to do: the result is true, and index 2, the
    // first after the two described lists, stays empty.
    EXPECT_TRUE(config.AddDynamicList(0));
    EXPECT_TRUE(config.AddDynamicList(-3));
    EXPECT_EQ(config.GetFileListAt(2), nullptr);
    EXPECT_TRUE(config.AddDynamicList(3));
    // Numbering goes on from the lists already present. The two from the description hold indexes
    // 0 and 1, so three new ones become 002 to 004 and index 5 is empty.
    for (const char* name : {"XXX_DYNAMIC_ADDED_WOXTLC_002", "XXX_DYNAMIC_ADDED_WOXTLC_003",
                             "XXX_DYNAMIC_ADDED_WOXTLC_004"}) {
        SCOPED_TRACE(name);
        CWOXExplorerWoxtlcFileList* list = config.GetFileList(name);
        ASSERT_NE(list, nullptr);
        EXPECT_NE(list->GetSafeHwnd(), nullptr);
        EXPECT_EQ(Control(name), list);
        EXPECT_EQ(::GetParent(list->GetSafeHwnd()), config.GetMainWindow()->GetSafeHwnd());
    }
    EXPECT_EQ(config.GetFileListAt(5), nullptr);
    // Without a main window no list can have its window: none is kept.
    CExplorerConfigZeza bare;
    // The result is true even though no list was kept, so a caller cannot tell from it that lists
    // were added.
    EXPECT_TRUE(bare.AddDynamicList(2));
    EXPECT_EQ(bare.GetFileListAt(0), nullptr);
}

TEST_F(ExplorerSmallOperations, ListsAreArrangedInAGridOverThePlaceholderAndTakenOutAgain) {
    ASSERT_TRUE(MakeMainWindow());
    ASSERT_TRUE(config.AddDynamicList(3)); // five lists
    // A grid may not have more cells than there are lists: 3 x 2 needs six and there are five.
    // Column and row counts below one are refused as well.
    EXPECT_FALSE(config.ArrangeDynamicLists(3, 2));
    EXPECT_FALSE(config.ArrangeDynamicLists(0, 2));
    EXPECT_FALSE(config.ArrangeDynamicLists(2, -1));

    // The description's rule for the first list goes; the buttons' rule stays.
    EXPECT_EQ(RulesPlacingLists(), 1);
    // Takes out the layout rules, not the lists themselves. The five lists remain, which is why
    // adding two more makes seven and gives the new ones 005 and 006.
    EXPECT_TRUE(config.RemoveDynamicLists());
    EXPECT_EQ(RulesPlacingLists(), 0);
    EXPECT_EQ(Layout()->GetRuleCount(), 1);

    ASSERT_TRUE(config.AddDynamicList(2)); // seven lists
    ASSERT_TRUE(config.ArrangeDynamicLists(3, 2));
    struct Cell {
        const char* list;
        RECT values;
        RECT placed; // in the main window: the placeholder lies at 10, 40, 310, 240
    };
    // Cells fill row by row. Edges are whole percentages, 100 / 3 = 33 per column, so the third
    // column ends at 99. On the 300 wide placeholder, 33 percent is 99 pixels, giving 10 + 99 =
    // 109, then 208 and 307; three pixels stay free on the right. Two rows of 50 percent split the
    // height of 200 at 140. The seventh list still gets a rule, with zero size at the
    // placeholder's corner.
    const Cell cells[] = {
        {"IDC_WOXTLC1", {0, 0, 33, 50}, {10, 40, 109, 140}},
        {"IDC_WOXTLC2", {33, 0, 66, 50}, {109, 40, 208, 140}},
        {"XXX_DYNAMIC_ADDED_WOXTLC_002", {66, 0, 99, 50}, {208, 40, 307, 140}},
        {"XXX_DYNAMIC_ADDED_WOXTLC_003", {0, 50, 33, 100}, {10, 140, 109, 240}},
        {"XXX_DYNAMIC_ADDED_WOXTLC_004", {33, 50, 66, 100}, {109, 140, 208, 240}},
        {"XXX_DYNAMIC_ADDED_WOXTLC_005", {66, 50, 99, 100}, {208, 140, 307, 240}},
        {"XXX_DYNAMIC_ADDED_WOXTLC_006", {0, 0, 0, 0}, {10, 40, 10, 40}}, // beyond the grid
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.list);
        const std::optional<RECT> values = PlaceOf(c.list);
        ASSERT_TRUE(values.has_value());
        EXPECT_TRUE(EqualRect(&*values, &c.values)) << values->left << "," << values->top << "," << values->right
                                                     << "," << values->bottom;
        RECT placed{};
        CWnd* list = config.GetFileList(c.list);
        list->GetWindowRect(&placed);
        // GetWindowRect gives screen coordinates, while the expected rectangles are relative to
        // the main window's client area.
        config.GetMainWindow()->ScreenToClient(&placed);
        EXPECT_TRUE(EqualRect(&placed, &c.placed)) << placed.left << "," << placed.top << "," << placed.right << ","
                                                   << placed.bottom;
    }

    EXPECT_TRUE(config.RemoveDynamicLists());
    EXPECT_EQ(RulesPlacingLists(), 0);
    EXPECT_EQ(Layout()->GetRuleCount(), 1);

    // Without a main window there is no layout to change.
    CExplorerConfigZeza bare;
    EXPECT_FALSE(bare.RemoveDynamicLists());
    EXPECT_FALSE(bare.ArrangeDynamicLists(1, 1));
}

} // namespace
