/*
 * Checks the explorer's main window, which is built from a text description of its controls and
 * reports what happens in it to its configuration. Each window test writes such a description to a
 * temporary folder, has a recording configuration create the window under a plain owner window,
 * and then clicks buttons, sends messages or moves a list. The configuration's hooks note what
 * reached them. Further tests cover list groups, where several lists move to the same place
 * together, and a helper window that encloses another one.
 */
#include "TestSupport.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/CWndEnclosingCWnd.h"

#include "WOXComboBox.h"
#include "WOXToolBar.h"
#include "WOXTLCView.h"
#include "WOXUniButton.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A description of the given lists with the three browse buttons, the path combo box and a
// button of another name.
std::string Description(const std::vector<std::string>& lists, const std::string& extra = "") {
    std::string text = "[dialog]\n" + extra;
    int id = 4100;
    // Adds one section of the description. Its last parameter hides the outer one of the same name
    // and holds further style flags. The ids count up from 4101 in the order of the calls.
    auto control = [&](const std::string& name, const std::string& type, const std::string& rect,
                       const std::string& extra = "") {
        text += "[" + name + "]\ntype=" + type + "\nstyle=WS_VISIBLE" + extra + "\nid=" + std::to_string(++id) +
                "\nrect=" + rect + "\n";
    };
    control("IDC_BTN_EXPBROWSEPREV", "CWOX_UniButton", "4,4,30,26");
    control("IDC_BTN_EXPBROWSENEXT", "CWOX_UniButton", "32,4,58,26");
    control("IDC_BTN_EXPBROWSEUP", "CWOX_UniButton", "60,4,86,26");
    control("IDC_BTN_OTHER", "CWOX_UniButton", "88,4,110,26");
    control("IDC_CBB_EXPPATH", "CWOX_ComboBox", "120,4,400,200", "|CBS_DROPDOWNLIST|CBS_HASSTRINGS");
    // The lists stand side by side, 150 wide with a gap of 10: the first reaches from 4 to 154,
    // the second from 164 to 314.
    int left = 4;
    for (const std::string& name : lists) {
        text += "[" + name + "]\ntype=CWOXExplorerWoxtlcFileList\nstyle=WS_VISIBLE\nrect=" + std::to_string(left) +
                ",32," + std::to_string(left + 150) + ",300\n";
        left += 160;
    }
    return text;
}

// Turns each hook into a short text in the order of the calls, so a test can compare the whole
// sequence and also see that nothing else was called.
struct Recording : CWOXExplorerConfig {
    std::vector<std::string> heard;
    std::vector<std::string> created;
    int shown = 0;
    BOOL consumeKeys = FALSE;
    void OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList*) override { created.push_back(name); }
    BOOL OnBrowsePrevious(UINT, CPoint) override { return Hear("previous"); }
    BOOL OnBrowseNext(UINT, CPoint) override { return Hear("next"); }
    BOOL OnBrowseUp(UINT, CPoint) override { return Hear("up"); }
    void OnPathSelected(int index) override { Hear("path " + std::to_string(index)); }
    void OnPathDropDown() override { Hear("path dropdown"); }
    void OnMainWindowShown() override { ++shown; }
    void OnMenuItemPopup(CMenu*, UINT position, UINT, BOOL) override { Hear("item " + std::to_string(position)); }
    // Takes key presses only once a test has asked for it; until then messages go their normal
    // way.
    BOOL PreTranslateExplorerMessage(MSG* message) override {
        return consumeKeys && message && message->message == WM_KEYDOWN;
    }
    BOOL Hear(const std::string& what) {
        heard.push_back(what);
        return TRUE;
    }
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If this fails, the test body isn't run, so the tests can rely on the owner window.
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
    }
    // Runs after the body's local configuration has gone and taken its window along, so the owner
    // is destroyed last.
    void TearDown() override { owner.DestroyWindow(); }
    BOOL Make(Recording& config, const std::vector<std::string>& lists, const std::string& extra = "") {
        // The description has to be on disc before CreateMainWindow, which reads it from the
        // folder and file name set here.
        std::ofstream(dir.file("Explorer.ini")) << Description(lists, extra);
        config.SetDescription(dir.str() + "/", "Explorer.ini");
        return config.CreateMainWindow(&owner, 100, TRUE);
    }
    // Finds a control by its name in the description. It gives null both for an unknown name and
    // for a control of another type. The main window must exist, because its designer is what's
    // asked.
    template <class T> T* Control(Recording& config, const char* name) {
        WOXControlDescription info;
        if (config.GetMainWindow()->GetDesigner().GetControlInfo(name, &info) == -1)
            return nullptr;
        return dynamic_cast<T*>(info.pControl);
    }

    testsupport::ScopedTempDir dir;
    CWnd owner;
};

TEST_F(MainWindowTest, TheDescriptionsListsAreMadeByNameWithTwoGroups) {
    Recording config;
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC2", "IDC_WOXTLC", "IDC_WOXTLC_TREE"}));
    CWOXExplorerMainWindow* main = config.GetMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetParent(), &owner);
    char text[32] = {};
    ::GetWindowTextA(main->GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "ExplorerControl");
    // Lists are created in the order of the description, but GetFileListAt counts in name order:
    // IDC_WOXTLC is made second and still has number 0.
    EXPECT_EQ(config.created, (std::vector<std::string>{"IDC_WOXTLC2", "IDC_WOXTLC", "IDC_WOXTLC_TREE"}));
    EXPECT_EQ(config.GetListGroupCount(), 2); // a third list adds no group
    // In name order; each list is a child of the main window at the place its description gives.
    CWOXExplorerWoxtlcFileList* first = config.GetFileListAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, config.GetFileList("IDC_WOXTLC"));
    EXPECT_EQ(config.GetFileListAt(1), config.GetFileList("IDC_WOXTLC2"));
    EXPECT_EQ(config.GetFileListAt(5), nullptr);
    EXPECT_EQ(first->GetParent(), main);
    CRect placed;
    first->GetWindowRect(&placed);
    main->ScreenToClient(&placed);
    // IDC_WOXTLC is the second list described, so it starts at 4 + 160 = 164.
    EXPECT_EQ(placed, CRect(164, 32, 314, 300));
    EXPECT_TRUE(config.IsFileListWindow(first->GetView()->GetControl()));
    EXPECT_FALSE(config.IsFileListWindow(main));
    EXPECT_EQ(first->GetView()->GetColumnIds(), "0,4,2,5,6");
}

TEST_F(MainWindowTest, ListsGoWithTheMainWindow) {
    {
        Recording config;
        ASSERT_TRUE(Make(config, {"IDC_WOXTLC", "IDC_WOXTLC2"}));
        CWOXExplorerWoxtlcFileList* list = config.GetFileList("IDC_WOXTLC");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(config.GetFileLists().size(), 2u);
        // A list destroyed by name leaves the map, the groups and the configuration's lists.
        ASSERT_TRUE(config.AddToListGroup(0, list));
        EXPECT_TRUE(config.DestroyFileList("IDC_WOXTLC"));
        // The name is gone after the first call, so a second one finds nothing and says so.
        EXPECT_FALSE(config.DestroyFileList("IDC_WOXTLC"));
        EXPECT_EQ(config.GetFileList("IDC_WOXTLC"), nullptr);
        EXPECT_EQ(config.GetFileLists().size(), 1u);
        // The destroyed list was a member of group 0. Going through the groups now would reach a
        // dead list if it hadn't been taken out.
        EXPECT_TRUE(config.RestoreGroupPaths());
        config.GetMainWindow()->DestroyWindow(); // the designer lets go of the other list
        EXPECT_TRUE(config.GetFileLists().empty());
        EXPECT_EQ(config.GetFileListAt(0), nullptr);
    }
    // The configuration going takes its window and lists along (no leak under the sanitizer).
    Recording config;
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC"}));
}

TEST_F(MainWindowTest, ADescriptionThatCannotBeReadOrHasNoListMakesNoWindow) {
    Recording missing;
    missing.SetDescription(dir.str() + "/", "Missing.ini");
    EXPECT_FALSE(missing.CreateMainWindow(&owner, 100, TRUE));
    EXPECT_EQ(missing.GetMainWindow(), nullptr);

    Recording listless;
    EXPECT_FALSE(Make(listless, {}));
    EXPECT_EQ(listless.GetMainWindow(), nullptr);
    // No half-made window may stay behind under the owner after a failed creation.
    EXPECT_EQ(owner.GetWindow(GW_CHILD), nullptr);
}

TEST_F(MainWindowTest, TheRiderToolBarIsMadeFromItsOwnDescription) {
    std::ofstream(dir.file("Bar.ini")) << "[dialog]\n[IDC_TB_ONE]\ntype=CWOX_UniButton\nstyle=WS_VISIBLE\nid=5001\n"
                                          "rect=0,0,20,20\n";
    Recording config;
    config.SetToolBarDescriptionFile("Bar.ini");
    // The section only marks the place: its type names no known control, and the buttons come from
    // Bar.ini.
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC"}, "[IDC_TOOLBAR_RIDER]\ntype=unknown\nstyle=WS_VISIBLE\nrect=0,300,400,330\n"));
    CWOX_ToolBar* bar = config.GetToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), config.GetMainWindow());
    EXPECT_TRUE(bar->IsWindowVisible());
    EXPECT_EQ(config.GetMainWindow()->GetDesigner().GetControlId("IDC_TOOLBAR_RIDER"), -666);
    // The cast goes by way of CWOX_ToolBarListener to say which CWOX_Listener base is meant,
    // because the bar is asked about that very address.
    EXPECT_TRUE(bar->HasListener(static_cast<CWOX_Listener*>(static_cast<CWOX_ToolBarListener*>(&config))));
    EXPECT_NE(bar->GetDesigner().GetControlId("IDC_TB_ONE"), -1);
    config.GetMainWindow()->DestroyWindow();
    // The bar goes with the main window, and the configuration must not keep a pointer to it.
    EXPECT_EQ(config.GetToolBar(), nullptr);
}

TEST_F(MainWindowTest, BrowseButtonsAndThePathComboReachTheirHooks) {
    Recording config;
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC"}));
    for (const char* name : {"IDC_BTN_EXPBROWSEPREV", "IDC_BTN_EXPBROWSENEXT", "IDC_BTN_EXPBROWSEUP", "IDC_BTN_OTHER"}) {
        auto* button = Control<CWOX_UniButton>(config, name);
        ASSERT_NE(button, nullptr) << name;
        button->SimulateClick();
    }
    // Four clicks give three entries, since the button of another name reaches no browse hook.
    EXPECT_EQ(config.heard, (std::vector<std::string>{"previous", "next", "up"}));

    auto* combo = Control<CWOX_ComboBox>(config, "IDC_CBB_EXPPATH");
    ASSERT_NE(combo, nullptr);
    combo->AddString("fs::/home/Video/");
    combo->AddString("db::\nVideos\n");
    combo->AddString("vi::own");
    config.heard.clear();
    // SetCurSel doesn't notify the parent, so the test sends the WM_COMMAND that a user's choice
    // would cause: the control's id in the low word, the notification in the high word, and the
    // control's window as the last parameter.
    combo->SetCurSel(1);
    config.GetMainWindow()->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_SELCHANGE),
                                        reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    config.GetMainWindow()->SendMessage(WM_COMMAND, MAKEWPARAM(combo->GetDlgCtrlID(), CBN_DROPDOWN),
                                        reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    EXPECT_EQ(config.heard, (std::vector<std::string>{"path 1", "path dropdown"}));
    // The box shows its places as the path combo box shows them.
    EXPECT_EQ(combo->GetItemDisplayText(0), "/home/Video/");
    EXPECT_EQ(combo->GetItemDisplayText(1), ">> Videos");
    EXPECT_EQ(combo->GetItemDisplayText(2), "vi::own");
    // Another combo box is not the path combo box.
    CWOX_ComboBox other;
    EXPECT_FALSE(config.GetComboItemText(&other, 0, nullptr));
}

TEST_F(MainWindowTest, TheWindowPassesMenusKeysAndShowingToItsConfiguration) {
    Recording config;
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC"}));
    CWOXExplorerMainWindow* main = config.GetMainWindow();
    // The window may have been shown while it was made, so the test measures the increase and not
    // the total.
    const int shownAtStart = config.shown;
    main->ShowWindow(SW_HIDE);
    EXPECT_EQ(config.shown, shownAtStart);
    main->ShowWindow(SW_SHOW);
    EXPECT_EQ(config.shown, shownAtStart + 1);

    // A sub-menu of two items and a plain item: three items, the sub-menu's first.
    CMenu popup, sub;
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 11, "a");
    sub.AppendMenu(MF_STRING, 12, "b");
    // Detach hands the sub-menu to the popup, which destroys it with itself. Otherwise both
    // objects would destroy the same menu.
    popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "sub");
    popup.AppendMenu(MF_STRING, 13, "c");
    config.heard.clear();
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.GetSafeHmenu()), 0);
    // The sub-menu's items report as 0 and 1, then "c" as 1, its position in the outer menu. The
    // entry that opens the sub-menu isn't reported itself.
    EXPECT_EQ(config.heard, (std::vector<std::string>{"item 0", "item 1", "item 1"}));

    MSG key{};
    key.hwnd = main->GetSafeHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_SPACE;
    config.consumeKeys = TRUE;
    EXPECT_TRUE(main->PreTranslateMessage(&key));
}

TEST_F(MainWindowTest, AListSelectionMovesTheGroupWithoutTheTreesFollowing) {
    Recording config;
    ASSERT_TRUE(Make(config, {"IDC_WOXTLC", "IDC_WOXTLC_TREE"}));
    CWOXExplorerWoxtlcFileList* list = config.GetFileList("IDC_WOXTLC");
    CWOXExplorerWoxtlcFileList* tree = config.GetFileList("IDC_WOXTLC_TREE");
    tree->SetViewMode(kViewTree);
    list->SetViewMode(kViewDetails);
    // The group has to be found through the list, so the call fails until the list has been added
    // to one.
    EXPECT_FALSE(config.SetGroupRefreshing(list, FALSE)); // in no group yet
    ASSERT_TRUE(config.AddToListGroup(0, list));
    ASSERT_TRUE(config.AddToListGroup(0, tree));
    fs::create_directories(dir.path() / "Clips");
    // Setting the folder on one member moves the whole group: the group's path and the tree's
    // location follow.
    list->SetExplorerListFolder("fs::" + dir.str() + "/");
    EXPECT_EQ(config.GetListGroupPath(0), "fs::" + dir.str() + "/");
    EXPECT_EQ(tree->GetCurrentLocation(), "fs::" + dir.str() + "/");

    CWOX_WOXTLCViewItem* clips = list->FindItemByPath(dir.str() + "/Clips");
    ASSERT_NE(clips, nullptr);
    list->OnItemSelected(clips);
    EXPECT_EQ(list->GetCurrentLocation(), "fs::" + dir.str() + "/Clips/");
    EXPECT_EQ(tree->GetCurrentLocation(), "fs::" + dir.str() + "/Clips/");
    // SetFollowFlag returns the flag's former value, so TRUE here means that the flag was on again
    // once the move had ended.
    EXPECT_TRUE(tree->SetFollowFlag(TRUE)); // set again after the move
    EXPECT_TRUE(config.SetGroupRefreshing(list, FALSE));
    // SetGroupRefreshing with FALSE has switched the tree's flag off. This call reports that and
    // switches it on again.
    EXPECT_FALSE(tree->SetFollowFlag(TRUE));
    EXPECT_TRUE(list->SetFollowFlag(TRUE)); // a list that is no tree keeps its flag

    // Sent back to the group's place, both lists follow once.
    list->SetExplorerListFolder("fs::" + dir.str() + "/");
    list->SetExplorerListFolder("fs::" + dir.str() + "/Clips/");
    EXPECT_EQ(config.GetListGroupPath(0), "fs::" + dir.str() + "/Clips/");
}

TEST(EnclosingWindow, HoldsAWindowAtItsOwnSize) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    CWnd later;
    CWndEnclosingCWnd enclosing;
    // The enclosing window needs both an inner window and a parent, but the inner one doesn't have
    // to be created yet, as the third call shows.
    EXPECT_FALSE(enclosing.CreateEnclosing(nullptr, &parent, 7));
    EXPECT_FALSE(enclosing.CreateEnclosing(&later, nullptr, 7));
    ASSERT_TRUE(enclosing.CreateEnclosing(&later, &parent, 7));
    CRect size;
    enclosing.GetClientRect(&size);
    // Until it holds a window it stays hidden at a small starting size.
    EXPECT_EQ(size, CRect(0, 0, 10, 10));
    EXPECT_FALSE(enclosing.IsWindowVisible());

    ASSERT_TRUE(later.CreateEx(0, nullptr, "inner", WS_CHILD, CRect(5, 5, 55, 45), &parent, 0));
    EXPECT_TRUE(enclosing.SetEnclosedWindow(&later));
    // Enclosing changes the inner window's parent. From then on it fills the enclosing window from
    // the corner, whatever place it was created at.
    EXPECT_EQ(later.GetParent(), &enclosing);
    enclosing.MoveWindow(0, 0, 300, 200);
    CRect inner;
    later.GetWindowRect(&inner);
    // GetWindowRect gives screen coordinates, which have to be converted before they can be
    // compared with the client size.
    enclosing.ScreenToClient(&inner);
    EXPECT_EQ(inner, CRect(0, 0, 300, 200));
    enclosing.ShowWindow(SW_SHOW);
    EXPECT_TRUE(later.GetStyle() & WS_VISIBLE);
    // Destroying a window destroys its children too, so the inner window lives on only if it has
    // been let go first.
    enclosing.DestroyWindow();
    EXPECT_TRUE(::IsWindow(later.GetSafeHwnd())); // the enclosed window is its creator's
    later.DestroyWindow();
    parent.DestroyWindow();
}

TEST(ProgramFile, TheLongNameIsTheRunningProgram) {
    std::string name;
    GetLongProgramFileName(&name);
    // The link /proc/self/exe leads to the running program. Only the last part of each path is
    // compared, so the folder isn't checked here.
    EXPECT_EQ(fs::path(name).filename(), fs::read_symlink("/proc/self/exe").filename());
}

} // namespace
