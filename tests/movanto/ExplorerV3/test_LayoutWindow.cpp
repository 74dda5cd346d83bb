/*
 * Drives the explorer's layout window through window messages and its public calls, and compares
 * tabs, page buttons, lists and kept page states. CreateLayoutWindow builds the window from a skin
 * folder, either a small temporary one or the repository's, and ExplorerDestroyLayoutWindow ends
 * it. GetViewConfig leads from a tab's view id, 1391 to 1395, to its main window, lists and page
 * bar. The records from ExplorerPageStateRecord outlive a window, so a test that changes one
 * copies it first, sets it before the window is made and writes the copy back at the end.
 */
#include "ExplorerV3/ExplorerClipboard.h"
#include "ExplorerV3/ExplorerDriveMenu.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerMenus.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerTabPages.h"
#include "ExplorerV3/ExplorerToolBarWindow.h"
#include "TestSupport.h"
#include "core/AppServices.h"
#include "project/ProjectFileHelpers.h"
#include "project/RecentMediaFolders.h"
#include "core/ProgramOptionBits.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/CWndEnclosingCWnd.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXTLCView.h"
#include "WOXComboBox.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"

#include "WOXUniButton.h"

#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Gives each test a skin folder of its own with two tiny descriptions: a layout that places the
// tab strip as IDC_TOPTOOLBAR, and a strip with one static control. Tests that need real tabs and
// lists point the window at the repository's skin instead.
class ExplorerLayoutWindowTest : public ::testing::Test {
protected:
    // Also called by hand from a test that spoils these files, so it has to work when the folder
    // and the files are already there.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "explorer");
        testsupport::WriteFileText(dir.path() / "explorer" / "CExplorerLayoutWindowHRTQ.ini",
                                   "[dialog]\n[IDC_TOPTOOLBAR]\ntype=CExplorerToolBarWindowHRTQ\nrect=0,0,530,30\n");
        testsupport::WriteFileText(dir.path() / "explorer" / "CExplorerToolBarWindowHRTQ.ini",
                                   "[dialog]\n[IDC_TABS]\ntype=CWOX_Static\nstyle=WS_VISIBLE\ntext=x\n"
                                   "rect=5,0,530,20\n");
    }
    // Unlocking with TRUE deletes the temporary CWnd objects made for bare window handles. A
    // running program does this when idle, but no message loop runs here.
    void TearDown() override {
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(ExplorerLayoutWindowTest, WithoutItsDescriptionTheWindowIsNotMade) {
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(dir.str() + "/missing/");
    // The object is known as the layout window from its construction on, before any real window
    // exists. A failed CreateLayoutWindow leaves it in that state, so the test has to delete it,
    // and the destructor takes the registration back.
    EXPECT_EQ(GetExplorerLayoutWindow(), window);
    EXPECT_FALSE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, "Media Pool"));
    EXPECT_EQ(window->GetSafeHwnd(), nullptr);
    delete window;
    EXPECT_EQ(GetExplorerLayoutWindow(), nullptr);
}

TEST_F(ExplorerLayoutWindowTest, WithoutItsTabStripTheWindowIsNotMade) {
    // A description that places no strip, then a strip without its own description.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Round 0 has a layout whose only control is a static named IDC_TABS, so nothing stands at
        // IDC_TOPTOOLBAR. Round 1 keeps the good layout but removes the file that describes the
        // strip.
        if (round == 0)
            testsupport::WriteFileText(dir.path() / "explorer" / "CExplorerLayoutWindowHRTQ.ini",
                                       "[dialog]\n[IDC_TABS]\ntype=CWOX_Static\nstyle=WS_VISIBLE\nrect=0,0,9,9\n");
        else
            std::filesystem::remove(dir.path() / "explorer" / "CExplorerToolBarWindowHRTQ.ini");
        auto* window = new CExplorerLayoutWindowHRTQ;
        window->SetSkinFolder(dir.str() + "/");
        EXPECT_FALSE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, "Media Pool"));
        EXPECT_EQ(window->GetSafeHwnd(), nullptr);
        EXPECT_EQ(window->GetTabToolBar(), nullptr);
        delete window;
        // Writes both descriptions again, so the next round starts from a complete folder and only
        // its own change can make the creation fail.
        SetUp();
    }
}

TEST_F(ExplorerLayoutWindowTest, ItKeepsItsMinimumSizeAndCloseOnlyHides) {
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(dir.str() + "/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, "Media Pool"));
    HWND hwnd = window->GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    char title[64] = {};
    ::GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Media Pool");

    // Zeroed first, so the 350 by 230 below can only come from the window's answer to the message.
    MINMAXINFO info{};
    ::SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 350);
    EXPECT_EQ(info.ptMinTrackSize.y, 230);

    ::ShowWindow(hwnd, SW_SHOW);
    // Makes a tab other than the first active, so the check after the close can tell a kept tab
    // from a reset one.
    window->ActivateView(1393);
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    // The default handling of WM_CLOSE would destroy the window. Here the handle stays valid and
    // only the visibility goes, so the window can be shown again with its state.
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    // ActivateView answers with the view that was active before the call, and 42 is no tab, so
    // this call changes nothing. The tests use it as a way to read the active tab.
    EXPECT_EQ(ExplorerActivateView(42), 1393) << "the tab shown stays";

    // A location without a configuration: the text is freed (the leak check sees it), the
    // answer is lParam; a null text is ignored.
    EXPECT_EQ(::SendMessageA(hwnd, WM_EXPLORER_OPEN_LOCATION,
                             reinterpret_cast<WPARAM>(ExplorerNewLocationText("db::")), 77),
              77);
    EXPECT_EQ(::SendMessageA(hwnd, WM_EXPLORER_OPEN_LOCATION, 0, 5), 5);

    // Views outside the five tabs leave the active one.
    EXPECT_EQ(ExplorerActivateView(1391), 1393);
    EXPECT_EQ(ExplorerActivateView(7), 1391);
    EXPECT_EQ(ExplorerActivateView(42), 1391);
    EXPECT_FALSE(ExplorerSelectPageButton("IDC_BUTTON_WIPES")) << "no main window yet";

    // Ends both the window and its registration. No delete follows, unlike in the tests where the
    // creation failed.
    ExplorerDestroyLayoutWindow();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(GetExplorerLayoutWindow(), nullptr);
}

TEST_F(ExplorerLayoutWindowTest, TheDefaultSkinGivesFiveTabsThatSwitchTheView) {
    auto* window = new CExplorerLayoutWindowHRTQ;
    // MOVANTO_SOURCE_DIR is joined in at build time, so this test uses the skin in the source tree
    // and breaks when names, captions or sizes there change.
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    HWND hwnd = window->GetSafeHwnd();
    ASSERT_NE(window->GetTabStrip(), nullptr);
    HWND strip = window->GetTabStrip()->GetSafeHwnd();
    EXPECT_EQ(::GetDlgCtrlID(strip), 105);
    EXPECT_TRUE(::GetWindowLongA(strip, GWL_STYLE) & WS_VISIBLE);
    const char* captions[] = {"Médias", "Transitions", "Titre", "Effets", "Déplacer"};
    for (int i = 0; i < 5; ++i) {
        HWND tab = ::GetDlgItem(strip, 1391 + i);
        ASSERT_NE(tab, nullptr) << i;
        char text[64] = {};
        ::GetWindowTextA(tab, text, sizeof text);
        EXPECT_STREQ(text, captions[i]);
        // MapWindowPoints treats the RECT as two points and turns screen positions into positions
        // in the layout window. With a width of 104 and a gap of 1, the third tab starts at 5 +
        // 105 * 2 = 215.
        RECT r{};
        ::GetWindowRect(tab, &r);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.right - r.left, 104) << i;
        EXPECT_EQ(r.left, 5 + 105 * i) << i;
    }
    // A click on a tab, as a person gives it, shows its view and moves the check mark.
    EXPECT_EQ(window->GetTabStrip()->CheckTabButton(1394, true), 1);
    EXPECT_EQ(ExplorerActivateView(42), 1394);
    // FromHandlePermanent finds only objects the program itself attached to the handle. A
    // temporary wrapper would be a plain CWnd and the cast to CWOX_UniButton would fail.
    auto tab = [&](int id) { return dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(strip, id))); };
    ASSERT_NE(tab(1394), nullptr);
    EXPECT_TRUE(tab(1394)->GetCheck());
    EXPECT_FALSE(tab(1391)->GetCheck());
    EXPECT_EQ(window->GetTabStrip()->CheckTabButton(-1, false), -1);
    EXPECT_EQ(window->GetTabStrip()->CheckTabButton(1399, true), 0) << "no button of that view";
    // Turns a control name into its view id, and gives 0 for a name that is not on the strip, such
    // as a page button.
    EXPECT_EQ(CExplorerToolBarWindowHRTQ::ViewOfTabButton("IDC_BTN_EXPINTERNET"), 1397);
    EXPECT_EQ(CExplorerToolBarWindowHRTQ::ViewOfTabButton("IDC_BUTTON_SM_ROT_SUB_PAGE"), 0);

    // The online button beside the tabs, without caption, runs the document's search for online
    // media (34408, posted to the main frame); the internet button opens the catalogue. Neither
    // changes the view or its check mark.
    CWnd frame;
    // Stands in for the main frame. It stays hidden and has no message loop, so commands posted to
    // it wait in the queue until the test fetches them.
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    SetMainFrameHwnd(frame.GetSafeHwnd());
    // Static so that the lambda below can count without a capture. It is set to 0 again because a
    // static keeps its value when the test runs more than once in one process.
    static int opened = 0;
    opened = 0;
    TExplorerServices services{};
    services.openOnlineCatalogue = [] { ++opened; };
    SetExplorerServices(&services);
    HWND online = ::GetDlgItem(strip, 1396);
    ASSERT_NE(online, nullptr);
    // Starts as "x", so the empty caption must have been written by the call and is not just the
    // buffer's first state.
    char text[64] = "x";
    ::GetWindowTextA(online, text, sizeof text);
    EXPECT_STREQ(text, "");
    RECT last{}, own{};
    ::GetWindowRect(::GetDlgItem(strip, 1395), &last);
    ::GetWindowRect(online, &own);
    EXPECT_GT(own.left, last.right) << "it stands right of the tabs";
    EXPECT_EQ(window->GetTabStrip()->CheckTabButton(1396, true), 1);
    MSG message{};
    std::vector<WPARAM> posted;
    // Takes the posted commands out of the queue without dispatching them. Comparing the whole
    // vector also proves that 34408 was posted once and nothing else with it.
    while (::PeekMessageA(&message, frame.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
        posted.push_back(message.wParam);
    EXPECT_EQ(posted, std::vector<WPARAM>{34408});
    // 1397 opens the catalogue and is not a tab to switch to, so the answer is the view that stays
    // active, 1394.
    EXPECT_EQ(window->ActivateView(1397), 1394);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(ExplorerActivateView(42), 1394);
    EXPECT_TRUE(tab(1394)->GetCheck());
    // Undone before the frame goes, so no later test posts to a destroyed window or counts in this
    // one's callback.
    SetExplorerServices(nullptr);
    SetMainFrameHwnd(nullptr);
    frame.DestroyWindow();
    ExplorerDestroyLayoutWindow();
}

TEST_F(ExplorerLayoutWindowTest, EachTabShowsItsListAndPageButtonsFromTheDefaultSkin) {
    testsupport::ScopedTempDir media;
    testsupport::WriteFileText(media.path() / "holiday.mp4", "x");
    testsupport::WriteFileText(media.path() / "beach.jpg", "x");
    // Record 0 belongs to view 1391, and the index grows with the view id, so 1395 has record 4.
    // The location, button and filter are set before the window is made because the tab opens from
    // them.
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation = "fs::" + media.str() + "/";
    record->activeButton = "IDC_BUTTON_DRIVES";
    record->showAllFiles = true;

    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    HWND hwnd = window->GetSafeHwnd();
    ::SetWindowPos(hwnd, nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_SHOWWINDOW);

    // The first tab's view: its main window below the tabs, the kept folder in its list, the
    // offered page buttons in table order with the kept one marked.
    CExplorerConfigZezaHRTQ* media0 = window->GetViewConfig(1391);
    ASSERT_NE(media0, nullptr);
    ASSERT_NE(media0->GetMainWindow(), nullptr);
    HWND main = window->GetCurrentMainWindowHandle();
    ASSERT_EQ(main, media0->GetMainWindow()->GetSafeHwnd());
    EXPECT_TRUE(::IsWindowVisible(main));
    RECT placed{};
    ::GetWindowRect(main, &placed);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&placed), 2);
    // The main window begins at the fixed height kViewTop, measured in the layout window, which
    // keeps it clear of the tabs.
    EXPECT_EQ(placed.top, CExplorerLayoutWindowHRTQ::kViewTop);
    CWOXExplorerWoxtlcFileList* list = media0->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurrentLocation(), record->lastLocation);
    for (const char* name : {"/beach.jpg", "/holiday.mp4"})
        EXPECT_NE(list->FindItemByPath(media.str() + name), nullptr) << name;

    ASSERT_NE(media0->GetPageWindow(), nullptr);
    EXPECT_EQ(media0->GetToolBarName(), "IDC_TOOLBAR_IMPORT");
    const std::vector<std::string> shown = media0->ShownPageButtons();
    for (const char* always : {"IDC_BUTTON_DATABASE", "IDC_BUTTON_DRIVES", "IDC_EXPLORER_BUTTON_COMPUTER"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), always), shown.end()) << always;
    const auto& table = explorerv3::TabPageButtons(1391);
    size_t last = 0;
    // Each shown button must stand in the table at or after the one before it. Positions 0, 2, 5
    // pass, while 0, 5, 2 fail at the last one. A name missing from the table gives table.size()
    // and fails the first check.
    for (const std::string& name : shown) {
        const size_t at = size_t(std::find(table.begin(), table.end(), name) - table.begin());
        EXPECT_LT(at, table.size()) << name;
        EXPECT_GE(at, last) << name << " out of table order";
        last = at;
    }
    // Looks on the given view's own page bar. The cast gives null for an unknown name or another
    // kind of control, so a button is asserted once before its check mark is read.
    auto button = [&](CExplorerConfigZezaHRTQ* view, const char* name) {
        return dynamic_cast<CWOX_UniButton*>(view->GetPageWindow()->GetControlByName(name));
    };
    ASSERT_NE(button(media0, "IDC_BUTTON_DRIVES"), nullptr);
    EXPECT_TRUE(button(media0, "IDC_BUTTON_DRIVES")->GetCheck());

    // A page button opens its page in the list and becomes the marked, kept one.
    EXPECT_TRUE(ExplorerSelectPageButton("IDC_EXPLORER_BUTTON_COMPUTER"));
    EXPECT_EQ(list->GetCurrentLocation(), "fs::/");
    EXPECT_EQ(record->lastLocation, "fs::/");
    EXPECT_EQ(record->activeButton, "IDC_EXPLORER_BUTTON_COMPUTER");
    EXPECT_TRUE(button(media0, "IDC_EXPLORER_BUTTON_COMPUTER")->GetCheck());
    EXPECT_FALSE(button(media0, "IDC_BUTTON_DRIVES")->GetCheck());
    EXPECT_FALSE(window->PressPageButton("IDC_NO_SUCH_BUTTON"));
    EXPECT_EQ(list->GetCurrentLocation(), "fs::/");
    // Without an album service the online album's page does not open: the list stays.
    ASSERT_EQ(media0->Pages().count("IDC_BUTTON_ONLINE_ALBUM"), 1u);
    // The button exists in Pages, so this is a known page that fails to open, unlike the unknown
    // name above. Location and marked button both stay, because a page is only recorded once it
    // has opened.
    EXPECT_FALSE(window->PressPageButton("IDC_BUTTON_ONLINE_ALBUM"));
    EXPECT_EQ(list->GetCurrentLocation(), "fs::/");
    EXPECT_EQ(record->activeButton, "IDC_EXPLORER_BUTTON_COMPUTER");

    // Another tab: its own window and bar; the first tab's view is hidden, not destroyed.
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(1393, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, 1393)));
    // The message just sent is what a tab button sends its parent when clicked, so the switch goes
    // through the window's command handling and not through ActivateView directly.
    CExplorerConfigZezaHRTQ* titles = window->GetViewConfig(1393);
    ASSERT_NE(titles, nullptr);
    ASSERT_NE(titles->GetMainWindow(), nullptr);
    EXPECT_EQ(window->GetCurrentMainWindowHandle(), titles->GetMainWindow()->GetSafeHwnd());
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_TRUE(::IsWindow(main));
    EXPECT_EQ(titles->GetToolBarName(), "IDC_TOOLBAR_TITLES");
    // A page button of another tab brings its tab forward.
    window->PressPageButton("IDC_EXPLORER_BUTTON_COMPUTER");
    // The titles tab was in front, yet the button belongs to the media page, so pressing it
    // switched back. Main is the same handle as before: the view was kept hidden and only shown
    // again.
    EXPECT_EQ(ExplorerActivateView(42), 1391);
    EXPECT_TRUE(::IsWindowVisible(main));

    // The move tab has no bar: its list alone.
    window->ActivateView(1395);
    CExplorerConfigZezaHRTQ* move = window->GetViewConfig(1395);
    ASSERT_NE(move, nullptr);
    EXPECT_NE(move->GetMainWindow(), nullptr);
    // A tab without a bar is a normal state: GetPageWindow gives null there, and callers must
    // check it before asking for a button.
    EXPECT_EQ(move->GetPageWindow(), nullptr);
    EXPECT_TRUE(move->ShownPageButtons().empty());

    // The window ends before the record is restored, so whatever it writes to the record while
    // closing cannot overwrite the restored values.
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

uint32_t g_options = 0;
// Given to SetProgramOptionQuery as a plain function, which has no state of its own. A test
// changes g_options and the next query sees the new bits.
uint32_t Options() {
    return g_options;
}

TEST_F(ExplorerLayoutWindowTest, AnExportedFileGoesOnTheClipboardAndItsFolderIntoTheList) {
    testsupport::ScopedTempDir out;
    const std::string film = out.str() + "/film.mp4";
    testsupport::WriteFileText(film, "x");
    // Reads the file names while the clipboard is open, because the data handle belongs to the
    // clipboard and must not be used after it is closed. On an emptied clipboard the test expects
    // an empty list, not a failure.
    auto clipboardFiles = [] {
        std::vector<std::string> files;
        if (::OpenClipboard(nullptr)) {
            files = explorerv3::ReadDropFilesBlock(::GetClipboardData(CF_HDROP)).paths;
            ::CloseClipboard();
        }
        return files;
    };
    // Run before each step that checks the clipboard, so a file left there by an earlier step or
    // program cannot pass as the result.
    auto emptyClipboard = [] {
        if (::OpenClipboard(nullptr)) {
            ::EmptyClipboard();
            ::CloseClipboard();
        }
    };
    emptyClipboard();
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation.clear();

    // Without explorer the file still reaches the clipboard.
    SetProgramOptionQuery(&Options);
    // A null path is refused. With a real path the answer is TRUE even though no layout window
    // exists, since putting the file on the clipboard does not need one.
    EXPECT_FALSE(ExplorerShowExportedFile(nullptr));
    EXPECT_TRUE(ExplorerShowExportedFile(film.c_str()));
    EXPECT_EQ(clipboardFiles(), std::vector<std::string>{film});

    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    // Leaves the media tab, so the later checks can see whether the export brings it back to the
    // front.
    window->ActivateView(1394);
    emptyClipboard();
    // Switched off by the program's options: neither clipboard nor list.
    g_options = PROGRAM_OPTION_NO_EXPORT_DISPLAY;
    // The option bit stops the export display as a whole: the answer is FALSE, the clipboard stays
    // empty and tab 1394 stays in front.
    EXPECT_FALSE(ExplorerShowExportedFile(film.c_str()));
    EXPECT_TRUE(clipboardFiles().empty());
    EXPECT_EQ(ExplorerActivateView(42), 1394);

    g_options = 0;
    EXPECT_TRUE(ExplorerShowExportedFile(film.c_str()));
    EXPECT_EQ(clipboardFiles(), std::vector<std::string>{film});
    EXPECT_EQ(ExplorerActivateView(42), 1391) << "the media tab shows the folder";
    CExplorerConfigZezaHRTQ* media = window->GetViewConfig(1391);
    ASSERT_NE(media, nullptr);
    ASSERT_NE(media->GetActiveFileList(), nullptr);
    // The list opens the folder of the file, not the file itself: for film.mp4 this is the
    // temporary folder with a slash at its end.
    EXPECT_EQ(media->GetActiveFileList()->GetCurrentLocation(), "fs::" + out.str() + "/");

    // Takes the query out again so that the options set here do not reach the tests that follow.
    SetProgramOptionQuery(nullptr);
    emptyClipboard();
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

} // namespace

TEST_F(ExplorerLayoutWindowTest, UserButtonsAreAddedMovedRemovedAndComeBackInChainOrder) {
    testsupport::ScopedTempDir media;
    for (const char* folder : {"Clips", "Holiday", "Old"})
        std::filesystem::create_directories(media.path() / folder);
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    *record = ExplorerPageState();
    // A saved button left over from a run with more of them comes back, others join it.
    record->userButtons["IDC_USER_BUTTON_00100"] = {"Old", "fs::" + media.str() + "/Old/", "IDC_TOOLBAR_IMPORT", -1};

    // Called twice in this test. The second call stands for the next program start, where the
    // record is all that is left of the first window.
    auto open = [&] {
        auto* window = new CExplorerLayoutWindowHRTQ;
        window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
        EXPECT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
        ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
        return window;
    };
    // Collects the texts in the order of the chain, which is the order on the bar. Walking Pages
    // would not show that order. rfind with position 0 tests whether the name starts with the
    // prefix.
    auto userButtons = [](CExplorerConfigZezaHRTQ* view) {
        std::vector<std::string> texts;
        for (const std::string& name : view->ButtonChain())
            if (name.rfind("IDC_USER_BUTTON_", 0) == 0)
                texts.push_back(view->Pages().at(name).tooltip);
        return texts;
    };
    // Gives the upper edge on the screen. The values are only compared with each other, so they
    // must be read while the layout window stands still. The named control has to exist.
    auto top = [](CExplorerConfigZezaHRTQ* view, const std::string& name) {
        RECT r{};
        ::GetWindowRect(view->GetPageWindow()->GetControlByName(name.c_str())->GetSafeHwnd(), &r);
        return r.top;
    };

    CExplorerLayoutWindowHRTQ* window = open();
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetPageWindow(), nullptr);
    const std::vector<std::string> chain = view->ButtonChain();
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.back(), "IDC_USER_BUTTON_00100");
    EXPECT_EQ(userButtons(view), std::vector<std::string>({"Old"}));

    // New buttons take the lowest free numbers and go below the last one; the text is the
    // folder's last element unless one is given.
    EXPECT_EQ(view->NextUserButtonName(), "IDC_USER_BUTTON_00000");
    // A path without a slash at its end gets one, and its last element becomes the text. The
    // second path already ends in a slash and brings its own text, so "Holiday" is not used.
    ASSERT_TRUE(view->AddFolderAsUserButton(media.str() + "/Clips", ""));
    ASSERT_TRUE(view->AddFolderAsUserButton(media.str() + "/Holiday/", "Vacances"));
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00000").location, "fs::" + media.str() + "/Clips/");
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00000").extra, "IDC_TOOLBAR_IMPORT");
    EXPECT_EQ(userButtons(view), std::vector<std::string>({"Old", "Clips", "Vacances"}));
    EXPECT_LT(top(view, "IDC_USER_BUTTON_00100"), top(view, "IDC_USER_BUTTON_00000"));
    EXPECT_LT(top(view, "IDC_USER_BUTTON_00000"), top(view, "IDC_USER_BUTTON_00001"));
    // Command ids follow the place in the chain and not the number in the name. The first button
    // has 6666 and each one below it has one less, so "Clips" has 6665 and "Vacances", the third,
    // has 6664.
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00100").commandId, 6666);
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00001").commandId, 6664);
    EXPECT_FALSE(view->AddUserButton("IDC_USER_BUTTON_00001", {"x", "fs::/", "", -1})) << "a name in use";
    EXPECT_FALSE(view->AddUserButton("IDC_BUTTON_MINE", {"x", "fs::/", "", -1})) << "no user-button name";

    // The first user button cannot go up among the page buttons; the layout stays applied.
    const int firstTop = top(view, "IDC_USER_BUTTON_00100");
    EXPECT_FALSE(view->MoveUserButton("IDC_USER_BUTTON_00100", true));
    EXPECT_EQ(top(view, "IDC_USER_BUTTON_00100"), firstTop);
    // The last one moves up past "Clips", and changes places on the bar too.
    EXPECT_TRUE(view->MoveUserButton("IDC_USER_BUTTON_00001", true));
    EXPECT_EQ(userButtons(view), std::vector<std::string>({"Old", "Vacances", "Clips"}));
    EXPECT_LT(top(view, "IDC_USER_BUTTON_00001"), top(view, "IDC_USER_BUTTON_00000"));
    // "Vacances" moved from third to second place, so its command id went from 6664 to 6665. A
    // command id must therefore not be kept across a move.
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00001").commandId, 6665);
    EXPECT_TRUE(view->MoveUserButton("IDC_USER_BUTTON_00000", false)) << "the end of the chain: nothing to do";
    EXPECT_TRUE(view->RenameUserButton("IDC_USER_BUTTON_00000", "Films"));

    // Removing one closes the gap: the one below takes its place.
    const int vacancesTop = top(view, "IDC_USER_BUTTON_00001");
    view->RemoveUserButton("IDC_USER_BUTTON_00001");
    // RemoveUserButton leaves the last step to a timer. Calling the handler directly finishes the
    // removal at once, as no message loop runs here to deliver the timer.
    view->GetPageWindow()->OnRemovalTimer(WOXTB_REMOVAL_TIMER);
    EXPECT_EQ(view->GetPageWindow()->GetControlByName("IDC_USER_BUTTON_00001"), nullptr);
    EXPECT_EQ(userButtons(view), std::vector<std::string>({"Old", "Films"}));
    EXPECT_EQ(top(view, "IDC_USER_BUTTON_00000"), vacancesTop);
    // RemoveUserButton works on user buttons only. Given the name of a page button it changes
    // nothing.
    view->RemoveUserButton("IDC_BUTTON_DRIVES");
    EXPECT_NE(view->GetPageWindow()->GetControlByName("IDC_BUTTON_DRIVES"), nullptr) << "page buttons stay";

    // The record holds them in chain order from 00100 down, and nothing of the removed one.
    ASSERT_EQ(record->userButtons.size(), 2u);
    EXPECT_EQ(record->userButtons.at("IDC_USER_BUTTON_00100").tooltip, "Old");
    // The record does not use the live names. "Films" is IDC_USER_BUTTON_00000 on the bar, but as
    // second in the chain it is stored as 00100 - 1 = 00099. Falling numbers make the chain order
    // readable from the names alone at the next start.
    EXPECT_EQ(record->userButtons.at("IDC_USER_BUTTON_00099").tooltip, "Films");
    EXPECT_EQ(record->userButtons.at("IDC_USER_BUTTON_00099").extra, "IDC_TOOLBAR_IMPORT");
    ExplorerDestroyLayoutWindow();

    // The next start shows the same buttons in the same order.
    window = open();
    view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(userButtons(view), std::vector<std::string>({"Old", "Films"}));
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

// A new button goes below the end of every layout set's chain as it stands, also after the
// bar's rules were changed without the explorer: swapped in place (as many rules as before) or
// one taken out.
TEST_F(ExplorerLayoutWindowTest, ANewUserButtonFollowsChainsChangedBehindItsBack) {
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    *record = ExplorerPageState();
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_TRUE(view && view->GetPageWindow());
    CWOX_ToolBar* bar = view->GetPageWindow();
    CWOXLayoutManager* layout = bar->GetDesigner().GetLayoutManager();
    ASSERT_NE(layout, nullptr);
    // A second layout set with the same chain, as a description may give.
    for (int i = 0, rules = layout->GetRuleCount(0); i < rules; ++i) {
        WOXLayoutRule rule;
        layout->ReadRule(0, i, rule);
        layout->AddRule(1, rule);
    }
    auto add = [&](const char* text) {
        return view->AddUserButton(view->NextUserButtonName(), {text, "fs::/tmp/", "", -1});
    };
    // ButtonChain reads the layout set that is selected, so the wanted set is selected first and
    // set 0 afterwards, because the code that follows works on set 0.
    auto userChain = [&](int set) {
        layout->SelectLayoutSet(set);
        std::vector<std::string> texts;
        for (const std::string& name : view->ButtonChain())
            if (name.rfind("IDC_USER_BUTTON_", 0) == 0)
                texts.push_back(view->Pages().at(name).tooltip);
        layout->SelectLayoutSet(0);
        return texts;
    };
    // Finds a control by its text, since the test does not know which name NextUserButtonName gave
    // it. The cast on the null makes both return statements have the same type, which the lambda's
    // deduced return type requires.
    auto control = [&](const char* text) {
        for (const auto& [name, page] : view->Pages())
            if (page.tooltip == text)
                return bar->GetControlByName(name.c_str());
        return static_cast<CWnd*>(nullptr);
    };
    ASSERT_TRUE(add("one"));
    ASSERT_TRUE(add("two"));
    // The exchange is made directly on the layout manager, so the explorer is not told. The number
    // of rules stays the same, so comparing counts would not reveal the change; the chain has to
    // be read again.
    for (int set = 0; set < 2; ++set) {
        layout->SelectLayoutSet(set);
        ASSERT_TRUE(layout->ExchangeControls(control("one"), control("two")));
    }
    layout->SelectLayoutSet(0);
    layout->ApplyLayout();
    ASSERT_TRUE(add("three"));
    for (int set = 0; set < 2; ++set)
        EXPECT_EQ(userChain(set), std::vector<std::string>({"two", "one", "three"})) << "set " << set;

    // The last button's rule taken out of both sets: the next one goes below "one".
    for (int set = 0; set < 2; ++set) {
        layout->SelectLayoutSet(set);
        int index = 0;
        // FindRule fills index with the place of the rule that ties "three" to "one". RemoveRule
        // then works on the selected set, so both calls must follow the same SelectLayoutSet.
        ASSERT_NE(layout->FindRule(control("three"), control("one"), index), nullptr);
        layout->RemoveRule(index);
    }
    layout->SelectLayoutSet(0);
    ASSERT_TRUE(add("four"));
    for (int set = 0; set < 2; ++set)
        EXPECT_EQ(userChain(set), std::vector<std::string>({"two", "one", "four"})) << "set " << set;
    // "one" to "three" took the names 00000 to 00002, and "three" still has its page although it
    // left the chain, so "four" is 00003. Its command id counts the chain two, one, four: 6666,
    // 6665, 6664.
    EXPECT_EQ(view->Pages().at("IDC_USER_BUTTON_00003").commandId, 6664) << "numbered along the chain";
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

TEST_F(ExplorerLayoutWindowTest, PageKindFifteenGoesOneFolderUpOnlyInTheMediaTab) {
    testsupport::ScopedTempDir media;
    std::filesystem::create_directories(media.path() / "Clips");
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation = "fs::" + media.str() + "/Clips/";
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    // The media tab's list is fetched now and kept, because the first check is that it does not
    // move while another tab is in front.
    CWOXExplorerWoxtlcFileList* list = window->GetViewConfig(1391)->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    window->ActivateView(1393);
    EXPECT_EQ(ExplorerSelectPage(15), 1393);
    EXPECT_EQ(list->GetCurrentLocation(), record->lastLocation) << "another tab moves nothing";
    window->ActivateView(1391);
    // In the media tab the same call answers 0 and moves the list from Clips to its parent. In the
    // other tab it answered the active view, 1393.
    EXPECT_EQ(ExplorerSelectPage(15), 0);
    // Drops one slash at the end, so the comparison holds whether or not the parent's location
    // ends in one.
    std::string up = list->GetCurrentLocation();
    if (!up.empty() && up.back() == '/')
        up.pop_back();
    EXPECT_EQ(up, "fs::" + media.str());
    EXPECT_EQ(ExplorerSelectPage(99), 0) << "a kind without action";
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

// Set by the createSubPage callback below, so the test can later check the window that the
// callback made.
HWND g_effectPage = nullptr;

// The window of a sub-window's page (null while it has none) and of the window framing it.
HWND PageOf(CExplorerConfigZezaHRTQ* config, const char* name) {
    auto it = config->SubWindows().find(name);
    return it == config->SubWindows().end() || !it->second.page ? nullptr : it->second.page->GetSafeHwnd();
}
HWND FrameOf(CExplorerConfigZezaHRTQ* config, const char* name) {
    auto it = config->SubWindows().find(name);
    return it == config->SubWindows().end() || !it->second.enclosingWindow ? nullptr
                                                                          : it->second.enclosingWindow->GetSafeHwnd();
}
// IsWindowVisible also needs visible parents. A test that uses this has to show the layout window
// first, or the answer would be false for every frame.
bool AnyFrameVisible(CExplorerConfigZezaHRTQ* config) {
    for (const auto& [name, record] : config->SubWindows())
        if (record.enclosingWindow && ::IsWindowVisible(record.enclosingWindow->GetSafeHwnd()))
            return true;
    return false;
}
// Answers null for a name the description does not have. A described control may have a CWnd
// object or just a handle, so the object's handle is used when there is one and the bare handle
// otherwise.
HWND NamedWindow(CWOXExplorerMainWindow* main, const char* name) {
    WOXControlDescription info;
    if (main->GetDesigner().GetControlInfo(name, &info) == -1)
        return nullptr;
    return info.pControl ? info.pControl->GetSafeHwnd() : info.hWnd;
}

TEST_F(ExplorerLayoutWindowTest, SubWindowLocationsShowTheirPagesInPlaceOfTheList) {
    constexpr const char* kRot = "IDC_DIALOG_SM_ROT_SUB_PAGE";
    constexpr const char* kRow = "IDC_DIALOG_PREV_NEXT";
    ExplorerPageState* record = ExplorerPageStateRecord(3);
    const ExplorerPageState kept = *record;
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_SHOWWINDOW);
    window->ActivateView(1394);
    CExplorerConfigZezaHRTQ* effects = window->GetViewConfig(1394);
    ASSERT_NE(effects, nullptr);
    CWOXExplorerWoxtlcFileList* list = effects->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    HWND path = NamedWindow(effects->GetMainWindow(), "IDC_CBB_EXPPATH");
    ASSERT_NE(path, nullptr);

    // Without effect pages: a plain page with the dialog's name, the step row below it.
    ASSERT_TRUE(ExplorerSelectPageButton("IDC_BUTTON_SM_ROT_SUB_PAGE"));
    // One button opens two sub-windows. The row is first in this list although it stands below the
    // page, so the list does not give the order on the screen.
    EXPECT_EQ(effects->ShownSubPages(), std::vector<std::string>({kRow, kRot}));
    HWND rot = PageOf(effects, kRot);
    ASSERT_NE(rot, nullptr);
    EXPECT_TRUE(::IsWindowVisible(rot));
    EXPECT_TRUE(::IsWindowVisible(PageOf(effects, kRow)));
    // No service makes a page here, so the page has to hold a static text with the dialog's own
    // name.
    EXPECT_NE(::FindWindowExA(rot, nullptr, "STATIC", kRot), nullptr);
    EXPECT_FALSE(::IsWindowVisible(list->GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(path)) << "the browse controls go with the list";
    RECT page{}, row{};
    ::GetWindowRect(FrameOf(effects, kRot), &page);
    ::GetWindowRect(FrameOf(effects, kRow), &row);
    // The page ends where the row starts or higher, and it gets more height than the row.
    EXPECT_LE(page.bottom, row.top);
    EXPECT_GT(page.bottom - page.top, row.bottom - row.top);
    // The same location again leaves the pages as they are.
    ASSERT_TRUE(ExplorerSelectPageButton("IDC_BUTTON_SM_ROT_SUB_PAGE"));
    // The handle is the same as before, so the page was not destroyed and built again. State
    // inside a page thus survives a second press of its button.
    EXPECT_EQ(PageOf(effects, kRot), rot);

    // The path box names a single sub-window by its dialog.
    std::string shown = "cl::IDC_DIALOG_SM_ROT_SUB_PAGE";
    // The text is changed in place and the answer tells whether it was. With several names, or
    // with a name it does not know, the answer is FALSE and the text must stay as it was.
    EXPECT_TRUE(effects->MakeDisplayPath(&shown));
    EXPECT_EQ(shown, kRot);
    for (const char* several : {"cl::IDC_DIALOG_SM_ROT_SUB_PAGE,IDC_DIALOG_PREV_NEXT,LAYOUTSET=1", "cl::IDC_NOBODY"}) {
        shown = several;
        EXPECT_FALSE(effects->MakeDisplayPath(&shown));
        EXPECT_EQ(shown, several);
    }

    // Unknown names, a name without a page and no names at all show nothing, not even the list.
    for (const char* location : {"cl::IDC_DIALOG_NOBODY", "cl::IDC_DIALOG_SM_ONECLICK_SUB_PAGE", "cl::"}) {
        SCOPED_TRACE(location);
        // Brings the list back at the start of each round. Without this the list would still be
        // hidden from the round before, and its absence below would prove nothing.
        effects->ShowLocation("fs::");
        ASSERT_TRUE(::IsWindowVisible(list->GetSafeHwnd()));
        effects->ShowLocation(location);
        EXPECT_TRUE(effects->ShownSubPages().empty());
        EXPECT_FALSE(AnyFrameVisible(effects));
        EXPECT_FALSE(::IsWindowVisible(list->GetSafeHwnd()));
        EXPECT_FALSE(::IsWindow(rot)) << "a hidden page is destroyed";
    }

    // The effect pages' own window once they are there, inside the sub-window's page.
    TExplorerServices services = ExplorerServices();
    // Makes the window without WS_VISIBLE and as a child of the given parent. The later check that
    // it is visible therefore proves that the explorer shows it.
    services.createSubPage = [](const char*, HWND parent) {
        g_effectPage = ::CreateWindowExA(0, "STATIC", "own", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
        return g_effectPage;
    };
    SetExplorerServices(&services);
    ASSERT_TRUE(ExplorerSelectPageButton("IDC_BUTTON_SM_COLOR_SUB_PAGE"));
    EXPECT_EQ(effects->ShownSubPages(), std::vector<std::string>({"IDC_DIALOG_PREV_NEXT", "IDC_DIALOG_SM_COLOR_SUB_PAGE"}));
    EXPECT_TRUE(::IsWindowVisible(g_effectPage));
    EXPECT_TRUE(::IsChild(PageOf(effects, "IDC_DIALOG_SM_COLOR_SUB_PAGE"), g_effectPage));

    // A folder page brings the list back into the main window and hides every sub-window.
    ASSERT_TRUE(ExplorerSelectPageButton("IDC_VIDEOFX"));
    EXPECT_TRUE(effects->ShownSubPages().empty());
    EXPECT_FALSE(AnyFrameVisible(effects));
    EXPECT_TRUE(::IsWindowVisible(list->GetSafeHwnd()));
    EXPECT_TRUE(::IsWindowVisible(path));
    // The window from the callback is a child of the sub-window's page, so it goes when the page
    // is destroyed. Whoever makes such a window must not keep its handle past that.
    EXPECT_FALSE(::IsWindow(g_effectPage));
    SetExplorerServices(nullptr);
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

TEST_F(ExplorerLayoutWindowTest, TheFadeHostBorrowsTheListForItsFolder) {
    testsupport::ScopedTempDir folder;
    std::filesystem::create_directories(folder.path() / "Wipes" / "Soft");
    ExplorerPageState* record = ExplorerPageStateRecord(1);
    const ExplorerPageState kept = *record;
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_SHOWWINDOW);
    window->ActivateView(1392);
    CExplorerConfigZezaHRTQ* fades = window->GetViewConfig(1392);
    ASSERT_NE(fades, nullptr);
    CWOXExplorerWoxtlcFileList* list = fades->GetFileList("IDC_WOXTLC2");
    ASSERT_NE(list, nullptr);
    HWND main = fades->GetMainWindow()->GetSafeHwnd();

    // The location names a host dialog and, in brackets, the folder that the list inside it shows.
    // The list then reports the inner folder, while the view and the record keep the whole text,
    // so the host comes back at the next start.
    const std::string inner = "fs::" + folder.str() + "/Wipes/";
    const std::string location = "cl::IDC_DIALOG_FADES(" + inner + ")";
    list->SetExplorerListFolder(location);
    HWND host = PageOf(fades, "IDC_DIALOG_FADES");
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(::IsWindowVisible(host));
    // There is one list for both places. The host takes it as its child, so its parent tells who
    // has it at the moment.
    EXPECT_EQ(::GetParent(list->GetSafeHwnd()), host);
    EXPECT_TRUE(::IsWindowVisible(list->GetSafeHwnd()));
    EXPECT_EQ(list->GetCurrentLocation(), inner) << "the list fills from the inner folder";
    // Wipes holds just the folder Soft, so one item shows that the list really read the inner
    // folder.
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(fades->GetCurrentLocation(), location);
    EXPECT_EQ(record->lastLocation, location) << "the tab keeps the host's place, not its folder";
    // The folder announced again (a refill, the history) keeps the host.
    fades->OnPathChanged(nullptr, inner);
    EXPECT_EQ(PageOf(fades, "IDC_DIALOG_FADES"), host);
    EXPECT_EQ(::GetParent(list->GetSafeHwnd()), host);
    EXPECT_EQ(fades->GetCurrentLocation(), location);
    RECT hostArea{}, listArea{};
    ::GetWindowRect(host, &hostArea);
    ::GetWindowRect(list->GetSafeHwnd(), &listArea);
    EXPECT_EQ(listArea.right - listArea.left, hostArea.right - hostArea.left);
    std::string shown = location;
    EXPECT_FALSE(fades->MakeDisplayPath(&shown));
    EXPECT_EQ(shown, location);

    // Hiding the host gives the list back to the main window; showing it again borrows it.
    ::ShowWindow(host, SW_HIDE);
    // The loan follows the visibility of the host: hiding it returns the list, showing it takes
    // the list again, and the host itself stays the same window.
    EXPECT_EQ(::GetParent(list->GetSafeHwnd()), main);
    ::ShowWindow(host, SW_SHOW);
    EXPECT_EQ(::GetParent(list->GetSafeHwnd()), host);

    // Another place: the host goes, the list is back and visible.
    list->SetExplorerListFolder(inner + "Soft/");
    EXPECT_FALSE(::IsWindow(host));
    EXPECT_EQ(::GetParent(list->GetSafeHwnd()), main);
    EXPECT_TRUE(::IsWindowVisible(list->GetSafeHwnd()));
    EXPECT_FALSE(AnyFrameVisible(fades));

    // The host again, then the window ends with the list still lent: it is given back first.
    list->SetExplorerListFolder(location);
    ASSERT_NE(PageOf(fades, "IDC_DIALOG_FADES"), nullptr);
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

namespace {

// Tests the window's own style bit and not IsWindowVisible, so the answer does not depend on
// whether the windows around it are shown.
bool Shown(CWOXExplorerMainWindow* main, const char* name) {
    HWND window = NamedWindow(main, name);
    return window && (::GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(ExplorerLayoutWindowTest, TheViewButtonShowsTheListsViewAndItsMenuMarksIt) {
    // Has to run before LoadMenuA below, which finds the explorer's menus by their number.
    RegisterExplorerMenus();
    testsupport::ScopedTempDir media;
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation = "fs::" + media.str() + "/";
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    CWOXExplorerMainWindow* main = view->GetMainWindow();
    ASSERT_NE(main, nullptr);
    // Pairs each view command with the one button that must be visible after it. The other two
    // have to be hidden at the same time.
    struct Row {
        unsigned command;
        const char* button;
    } rows[] = {{33286, "IDC_BTN_EXPDETAIL_VIEW"}, {33285, "IDC_BTN_EXPTHUMBNAIL_VIEW"}, {33288, "IDC_BTN_EXPLIST_VIEW"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.button);
        view->DispatchCommand(row.command);
        for (const char* name : {"IDC_BTN_EXPLIST_VIEW", "IDC_BTN_EXPDETAIL_VIEW", "IDC_BTN_EXPTHUMBNAIL_VIEW"})
            EXPECT_EQ(Shown(main, name), std::strcmp(name, row.button) == 0) << name;
        // Loaded anew in each round, so a check mark from the round before cannot remain. The
        // popup belongs to the menu and is destroyed with it.
        HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(8855));
        HMENU popup = ::GetSubMenu(menu, 0);
        ASSERT_TRUE(view->PrepareViewMenu(popup));
        for (unsigned command : {33288u, 33286u, 33285u})
            EXPECT_EQ((::GetMenuState(popup, command, MF_BYCOMMAND) & MF_CHECKED) != 0, command == row.command) << command;
        // GetMenuState gives -1 for an item that is not there, so this tells a removed item from a
        // greyed one.
        EXPECT_EQ(::GetMenuState(popup, 36843, MF_BYCOMMAND), UINT(-1)) << "no disc here";
        ::DestroyMenu(menu);
    }
    // A view the buttons have none for: the list goes back to the list view.
    view->UpdateViewButtons(0);
    // Zero matches none of the three buttons. The list is then set to mode 1, the list view, so
    // that buttons and list agree again.
    EXPECT_EQ(view->GetActiveFileList()->GetViewMode(), 1);
    EXPECT_TRUE(Shown(main, "IDC_BTN_EXPLIST_VIEW"));
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

} // namespace

namespace {

// Unlike NamedWindow this gives the control object, and null when the description has only a bare
// handle. Callers cast the result to the class they need.
CWnd* NamedControl(CWOXExplorerMainWindow* main, const char* name) {
    WOXControlDescription info;
    return main->GetDesigner().GetControlInfo(name, &info) == -1 ? nullptr : info.pControl;
}

// Gives the window's place measured in the parent, so values from different windows can be
// compared directly.
RECT PlaceIn(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(ExplorerLayoutWindowTest, TheBrowseButtonsGoUpBackAndForward) {
    testsupport::ScopedTempDir media;
    std::filesystem::create_directories(media.path() / "Clips" / "Day");
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    const std::string day = "fs::" + media.str() + "/Clips/Day/";
    record->lastLocation = day;
    record->pageFlag = false;
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    window->ActivateView(1391);
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    CWOXExplorerWoxtlcFileList* list = view->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    auto button = [&](const char* name) {
        auto* b = dynamic_cast<CWOX_UniButton*>(NamedControl(view->GetMainWindow(), name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    CWOX_UniButton* up = button("IDC_BTN_EXPBROWSEUP");
    CWOX_UniButton* back = button("IDC_BTN_EXPBROWSEPREV");
    CWOX_UniButton* forward = button("IDC_BTN_EXPBROWSENEXT");
    ASSERT_TRUE(up && back && forward);
    // Cuts one slash from the end, because a location may come with or without it after browsing.
    // The tests add it again where they compare with day.
    auto place = [&] {
        std::string at = list->GetCurrentLocation();
        if (!at.empty() && at.back() == '/')
            at.pop_back();
        return at;
    };
    ASSERT_EQ(place() + "/", day);
    // Back, forward, up: which of them lead anywhere now.
    auto enabled = [&] {
        // The three values stand for back, forward and up, in this order, and not in the order in
        // which the buttons were fetched.
        return std::vector<bool>{back->IsWindowEnabled() != FALSE, forward->IsWindowEnabled() != FALSE,
                                 up->IsWindowEnabled() != FALSE};
    };
    // At the start the history has one place, so neither back nor forward leads anywhere, while a
    // folder has a parent.
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, true}));

    // The two steps up add Clips and the temporary folder to the history. Back then walks Clips,
    // Day, and a third click changes nothing. Two clicks forward return to the temporary folder,
    // again with a click too many that must do nothing.
    up->SimulateClick();
    EXPECT_EQ(place(), "fs::" + media.str() + "/Clips");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true}));
    up->SimulateClick();
    EXPECT_EQ(place(), "fs::" + media.str());
    back->SimulateClick();
    EXPECT_EQ(place(), "fs::" + media.str() + "/Clips");
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
    back->SimulateClick();
    EXPECT_EQ(place() + "/", day);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true}));
    back->SimulateClick(); // nothing further back than the first place
    EXPECT_EQ(place() + "/", day);
    forward->SimulateClick();
    forward->SimulateClick();
    EXPECT_EQ(place(), "fs::" + media.str());
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, true}));
    forward->SimulateClick(); // nothing further forward
    EXPECT_EQ(place(), "fs::" + media.str());
    // The list of drives has no parent.
    list->SetExplorerListFolder("fs::\\");
    // Opening a new place adds it at the end of the history, so forward is off. Up is off because
    // the list of drives is the top.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
    back->SimulateClick();
    EXPECT_EQ(place(), "fs::" + media.str());
    // Another tab shown: up moves nothing.
    back->SimulateClick();
    window->ActivateView(1393);
    // BrowseUp belongs to the tab in front. The view is still there but hidden, so it refuses and
    // its list stays at Clips.
    EXPECT_FALSE(view->BrowseUp());
    EXPECT_EQ(place(), "fs::" + media.str() + "/Clips");
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

// The media tab of the repository's skin on the folder "Clips" of a temporary folder.
struct MediaTabOnClips {
    // Copies the record before changing it. When the window cannot be made, the constructor
    // returns early with view, list, box and edit still null, so a test must assert the pointers
    // it uses before it goes on.
    explicit MediaTabOnClips(const std::filesystem::path& media) : record(ExplorerPageStateRecord(0)), kept(*record) {
        std::filesystem::create_directories(media / "Clips" / "Day");
        testsupport::WriteFileText(media / "Clips" / "beach.ovq", "x"); // a type every explorer lists
        record->lastLocation = "fs::" + (media / "Clips").string() + "/";
        record->pageFlag = false;
        window = new CExplorerLayoutWindowHRTQ;
        window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
        if (!window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr))
            return;
        window->ActivateView(1391);
        view = window->GetViewConfig(1391);
        list = view ? view->GetActiveFileList() : nullptr;
        box = view ? dynamic_cast<CWOX_ComboBox*>(NamedControl(view->GetMainWindow(), "IDC_CBB_EXPPATH")) : nullptr;
        // The box has a separate child window for its text. Keys and typed text go to that window,
        // not to the box.
        edit = box ? box->GetTextWindow() : nullptr;
    }
    // Runs also when a failed ASSERT leaves the test early, so the window and the record are
    // cleaned up in any case. The window goes first, then the record gets its old values.
    ~MediaTabOnClips() {
        ExplorerDestroyLayoutWindow();
        *record = kept;
    }
    std::string Place() const {
        std::string at = list->GetCurrentLocation();
        // More than five characters are needed before the slash is cut, so the root "fs::/", which
        // has exactly five, stays whole.
        if (at.size() > 5 && at.back() == '/')
            at.pop_back();
        return at;
    }
    std::string EditText() const {
        CString text;
        edit->GetWindowText(text);
        return static_cast<const char*>(text);
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (int i = 0; i < box->GetCount(); ++i)
            items.push_back(box->GetItemDisplayText(i));
        return items;
    }
    // A key pressed in a window, as the program's message loop hands it on.
    BOOL Key(HWND target, UINT key) const {
        // Only the translation step is run: from the target window up through its parents, until
        // one takes the key. The message is not dispatched afterwards, so a key that nobody takes
        // has no effect.
        MSG message{target, WM_KEYDOWN, key, 1, 0, {}};
        return CWnd::WalkPreTranslateTree(nullptr, &message);
    }
    void Type(const std::string& text) const {
        // Replaces the whole text and then presses Return, which is the moment at which the box
        // acts on it.
        edit->SetWindowText(text.c_str());
        Key(edit->GetSafeHwnd(), VK_RETURN);
    }
    // The box's own notification, as a person's choice or opening of its list sends it.
    void Notify(UINT code) const {
        ::SendMessageA(view->GetMainWindow()->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(box->GetDlgCtrlID(), code),
                       LPARAM(box->GetSafeHwnd()));
    }
    ExplorerPageState* record;
    // Declared after record because it is copied through that pointer, and members are initialised
    // in the order of their declaration.
    const ExplorerPageState kept;
    CExplorerLayoutWindowHRTQ* window = nullptr;
    CExplorerConfigZezaHRTQ* view = nullptr;
    CWOXExplorerWoxtlcFileList* list = nullptr;
    CWOX_ComboBox* box = nullptr;
    CWnd* edit = nullptr;
};

TEST_F(ExplorerLayoutWindowTest, ThePathBoxOffersTheRecentLocationsAndOpensWhatIsChosenOrTyped) {
    testsupport::ScopedTempDir media;
    // The recent folders are shared by the whole process, so they are cleared here and again at
    // the end.
    ClearRecentFolders();
    std::vector<std::string> answered;
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        answered.push_back(q.text);
        return IDOK;
    });
    {
        // The inner block ends the tab while the answer hook is still set and the vector it fills
        // still exists.
        MediaTabOnClips tab(media.path());
        ASSERT_TRUE(tab.list && tab.box && tab.edit && tab.edit != tab.box);
        const std::string clips = (media.path() / "Clips").string();
        const std::string day = clips + "/Day";
        EXPECT_EQ(tab.EditText(), clips);
        EXPECT_TRUE(tab.Items().empty());

        // A file inserted from the list: its folder is remembered and offered.
        CWOXExplorerWoxtlcFileEntry* beach = nullptr;
        for (CWOX_WOXTLCViewItem* item = tab.list->GetItemByIndex(0); item; item = tab.list->GetNextItem(item))
            if (auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
                line && line->GetEntry() && line->GetEntry()->IsFile())
                beach = line;
        ASSERT_NE(beach, nullptr);
        // Activating a file counts as inserting it. The remembered location has the scheme and no
        // slash at its end, while the box offers the plain path.
        tab.view->OnEntryActivated(beach);
        EXPECT_EQ(GetRecentFolders(), std::vector<std::string>{"fs::" + clips});
        EXPECT_EQ(tab.Items(), std::vector<std::string>{clips});

        // Typed: an absolute folder, a relative one, the drives' name.
        tab.Type(day + "  ");
        EXPECT_EQ(tab.Place(), "fs::" + day);
        EXPECT_EQ(tab.EditText(), day);
        tab.Type("..");
        // Relative text is taken from the folder the list shows, so ".." leads from Day to Clips.
        EXPECT_EQ(tab.Place(), "fs::" + clips);
        tab.Type("poste de travail");
        // The name is accepted in small letters, and the edit then shows it with its proper
        // capital.
        EXPECT_EQ(tab.Place(), "fs::\\");
        EXPECT_EQ(tab.EditText(), "Poste de travail");
        EXPECT_TRUE(answered.empty());

        // What is no folder is answered and changes nothing.
        tab.Type(clips);
        // Counted first, so the loop can prove that a refused text does not add a place to the
        // history.
        const int places = tab.list->GetPathHistory()->GetCount();
        // The cases are a folder that is not there, a file, a location of another scheme with line
        // breaks, and a relative path. From Clips the last one goes into Day, up twice to the
        // temporary folder, and ends at Clips/Nowhere, which does not exist.
        for (const std::string& wrong : {clips + "/Nowhere", clips + "/beach.ovq", std::string("db::\nPhotos\n"),
                                         std::string("Day/../../Clips/Nowhere")}) {
            SCOPED_TRACE(wrong);
            answered.clear();
            tab.Type(wrong);
            ASSERT_EQ(answered.size(), 1u);
            // The message quotes the text as it was typed, not the path worked out from it. The
            // edit meanwhile goes back to the folder still shown.
            EXPECT_NE(answered[0].find(wrong), std::string::npos) << answered[0];
            EXPECT_EQ(tab.Place(), "fs::" + clips);
            EXPECT_EQ(tab.EditText(), clips);
            EXPECT_EQ(tab.list->GetPathHistory()->GetCount(), places);
        }

        // Chosen from the box's list; a remembered folder that went leaves it when it drops down.
        tab.Type(day);
        tab.box->SetCurSel(0);
        // SetCurSel does not send a notification by itself, so the test sends the one that a
        // person's choice would cause.
        tab.Notify(CBN_SELCHANGE);
        EXPECT_EQ(tab.Place(), "fs::" + clips);
        // Renaming makes the remembered path invalid while the box still offers it. The box checks
        // its entries when it is opened, so it is empty after the next notification.
        std::filesystem::rename(media.path() / "Clips", media.path() / "Gone");
        tab.Notify(CBN_DROPDOWN);
        EXPECT_TRUE(tab.Items().empty());
    }
    win32::SetAnswerHook(previous);
    ClearRecentFolders();
}

TEST_F(ExplorerLayoutWindowTest, TheListsKeysGoUpAndSelectEverythingWhileEditsKeepTheirs) {
    testsupport::ScopedTempDir media;
    MediaTabOnClips tab(media.path());
    ASSERT_TRUE(tab.list && tab.list->GetView() && tab.edit);
    // The keys go to the inner control that draws the lines, since that is the window with the
    // focus when a person uses the list.
    const HWND lines = tab.list->GetView()->GetControl()->GetSafeHwnd();
    const std::string clips = "fs::" + (media.path() / "Clips").string();

    auto selected = [&] {
        int count = 0;
        for (CWOX_WOXTLCViewItem* item = tab.list->GetFirstSelectedItem(); item;
             item = tab.list->GetNextSelectedItem(item))
            ++count;
        return count;
    };
    tab.Key(tab.edit->GetSafeHwnd(), VK_BACK); // the path box's edit takes it
    EXPECT_EQ(tab.Place(), clips);
    tab.Key(lines, VK_BACK);
    EXPECT_EQ(tab.Place(), "fs::" + media.str());

    tab.list->SetExplorerListFolder(clips + "/");
    ASSERT_EQ(selected(), 0);
    // The Ctrl key is read from the keyboard state of the thread, not from the message, so the
    // test has to set it there. 0x80 is the bit for a key held down.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const BYTE control = keys[VK_CONTROL];
    tab.Key(lines, 'A'); // a plain letter is the list's
    // A plain letter may jump to an item that starts with it and select that one, so one selected
    // item is allowed, but not both.
    EXPECT_LE(selected(), 1);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    tab.Key(lines, 'A');
    // Put back before the check, so a failure there cannot leave Ctrl pressed for the tests that
    // follow.
    keys[VK_CONTROL] = control;
    ::SetKeyboardState(keys);
    EXPECT_EQ(selected(), 2); // "Day" and "beach.ovq"
}

TEST_F(ExplorerLayoutWindowTest, TheFolderTreeButtonSwapsTheLeftColumnAndTheListMovesBesideIt) {
    testsupport::ScopedTempDir media;
    std::filesystem::create_directories(media.path() / "Clips");
    // Records 0 and 4 belong to the views 1391 and 1395. Both are set to the same folder with
    // pageFlag off, which means that the folder tree is hidden at the start.
    ExplorerPageState* records[] = {ExplorerPageStateRecord(0), ExplorerPageStateRecord(4)};
    const ExplorerPageState kept[] = {*records[0], *records[1]};
    for (ExplorerPageState* record : records) {
        record->lastLocation = "fs::" + media.str() + "/";
        record->pageFlag = false;
    }
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, 420, SWP_NOZORDER | SWP_SHOWWINDOW);

    // The media tab has a bar, the move tab none: without the tree the move tab's list starts
    // at the column's left edge.
    for (int viewId : {1391, 1395}) {
        SCOPED_TRACE(viewId);
        window->ActivateView(viewId);
        CExplorerConfigZezaHRTQ* view = window->GetViewConfig(viewId);
        ASSERT_NE(view, nullptr);
        CWOXExplorerMainWindow* main = view->GetMainWindow();
        ASSERT_NE(main, nullptr);
        HWND hwnd = main->GetSafeHwnd();
        CWOXExplorerWoxtlcFileList* tree = view->GetFileList("IDC_WOXTLC1");
        CWOXExplorerWoxtlcFileList* list = view->GetFileList("IDC_WOXTLC2");
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(list, nullptr);
        // The view has two lists at the same time. Browsing works on IDC_WOXTLC2, and the tree
        // IDC_WOXTLC1 is not the active one.
        EXPECT_EQ(view->GetActiveFileList(), list);
        EXPECT_EQ(tree->GetViewMode(), 4);
        auto* button = dynamic_cast<CWOX_UniButton*>(NamedControl(main, "IDC_BTN_EXPDIRECTORIES"));
        ASSERT_NE(button, nullptr);
        const int gap = view->GetBrowseControlsDistance();
        EXPECT_EQ(gap, 6) << "the skin's own gap";

        CWOX_ToolBar* bar = view->GetPageWindow();
        EXPECT_EQ(bar != nullptr, viewId == 1391);
        // The tree's own window goes with it: the list shows nothing of it while it is off.
        ASSERT_NE(tree->GetView(), nullptr);
        // The tree's lines are drawn by a separate window. Its style is checked besides that of
        // the tree, because hiding one alone would leave the other over the list.
        CWnd* treeView = tree->GetView()->GetControl();
        ASSERT_NE(treeView, nullptr);
        EXPECT_FALSE(Shown(main, "IDC_WOXTLC1"));
        EXPECT_FALSE(treeView->GetStyle() & WS_VISIBLE);
        // Read while the tree is hidden. A hidden window keeps its place, so this gives the left
        // edge of the column.
        const int columnLeft = PlaceIn(tree->GetSafeHwnd(), hwnd).left;
        if (bar) {
            EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
            EXPECT_EQ(PlaceIn(list->GetSafeHwnd(), hwnd).left, PlaceIn(bar->GetSafeHwnd(), hwnd).right + gap);
        } else {
            EXPECT_EQ(PlaceIn(list->GetSafeHwnd(), hwnd).left, columnLeft);
        }
        // Kept for two checks: the right edge must not move when the tree appears, and the left
        // edge must return when it goes.
        const RECT listBefore = PlaceIn(list->GetSafeHwnd(), hwnd);

        // On: the tree in the column, the bar hidden, the list beside the tree to the same right edge.
        button->SimulateClick();
        EXPECT_TRUE(view->IsFolderTreeShown());
        EXPECT_TRUE(view->GetPageState()->pageFlag);
        EXPECT_TRUE(Shown(main, "IDC_WOXTLC1"));
        EXPECT_TRUE(treeView->GetStyle() & WS_VISIBLE);
        if (bar)
            EXPECT_FALSE(::IsWindowVisible(bar->GetSafeHwnd()));
        const RECT treeAt = PlaceIn(tree->GetSafeHwnd(), hwnd);
        const RECT listAt = PlaceIn(list->GetSafeHwnd(), hwnd);
        EXPECT_EQ(listAt.left, treeAt.right + gap);
        EXPECT_EQ(listAt.right, listBefore.right);
        CWOXLayoutManager* layout = main->GetDesigner().GetLayoutManager();
        int index = -1;
        // FindRule gives the place of the rule that ties the alignment helper to the tree, and
        // ReadRule then fetches its values from the current layout set.
        ASSERT_NE(layout->FindRule(NamedControl(main, "IDC_STC_EXPALIGNMENTHELPER"), tree, index), nullptr);
        WOXLayoutRule rule;
        ASSERT_TRUE(layout->ReadRule(layout->GetCurrentLayoutSet(), index, rule));
        EXPECT_EQ(rule.rcValues.left, 0);
        EXPECT_EQ(rule.rcValues.top, 0);
        // The list's room is moved by the width of the tree plus the gap, written as a negative
        // number. A tree 150 wide with the gap of 6 gives -156.
        EXPECT_EQ(rule.rcValues.right, -((treeAt.right - treeAt.left) + gap));
        EXPECT_EQ(rule.rcValues.bottom, 0);
        // The tree follows the list.
        list->SetExplorerListFolder("fs::" + media.str() + "/Clips/");
        EXPECT_EQ(tree->GetCurrentLocation(), "fs::" + media.str() + "/Clips/");

        // Off again: back as before.
        button->SimulateClick();
        EXPECT_FALSE(view->IsFolderTreeShown());
        EXPECT_FALSE(view->GetPageState()->pageFlag);
        EXPECT_FALSE(Shown(main, "IDC_WOXTLC1"));
        EXPECT_FALSE(treeView->GetStyle() & WS_VISIBLE);
        EXPECT_EQ(PlaceIn(list->GetSafeHwnd(), hwnd).left, listBefore.left);
        if (bar)
            EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
        // On the media tab this third click turns the tree on again, so record 0 keeps a set flag.
        // The move tab ends with the tree off.
        if (viewId == 1391)
            button->SimulateClick(); // left on for the next start
    }
    ExplorerDestroyLayoutWindow();

    // The next start shows the tree where it was left on.
    EXPECT_TRUE(records[0]->pageFlag);
    // A new window built from the same record. The tree, the hidden bar and the button's check
    // mark must all follow from the kept flag, with no click.
    window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsFolderTreeShown());
    EXPECT_TRUE(Shown(view->GetMainWindow(), "IDC_WOXTLC1"));
    EXPECT_FALSE(::IsWindowVisible(view->GetPageWindow()->GetSafeHwnd()));
    auto* button = dynamic_cast<CWOX_UniButton*>(NamedControl(view->GetMainWindow(), "IDC_BTN_EXPDIRECTORIES"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->GetCheck());
    ExplorerDestroyLayoutWindow();
    *records[0] = kept[0];
    *records[1] = kept[1];
}

} // namespace

namespace {

TEST_F(ExplorerLayoutWindowTest, TheDriveBoxOpensADriveAndTheOptionsBoxOffersTheListMenu) {
    RegisterExplorerMenus();
    testsupport::ScopedTempDir media;
    testsupport::WriteFileText(media.path() / "clip.mp4", "x");
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation = "fs::" + media.str() + "/";
    // Emptied so that the count of exactly one user button further down comes from this test
    // alone.
    record->userButtons.clear();
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    CWOXExplorerMainWindow* main = view->GetMainWindow();
    ASSERT_NE(main, nullptr);
    CWOXExplorerWoxtlcFileList* list = view->GetActiveFileList();
    ASSERT_NE(list, nullptr);

    // The drive box: one entry per item of the drive menu, in its order; a choice opens it.
    auto* drives = dynamic_cast<CWOX_ComboBox*>(NamedControl(main, "IDC_CBB_EXPDRIVE"));
    ASSERT_NE(drives, nullptr);
    // The test builds the same items itself and compares them one by one. DriveRoots must run
    // parallel to the box, as the index of a choice is used to look up its root.
    const auto items = explorerv3::BuildDriveMenuItems();
    ASSERT_FALSE(items.empty());
    ASSERT_EQ(drives->GetCount(), int(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        CString text;
        drives->GetLBText(int(i), text);
        EXPECT_EQ(std::string(text), items[i].text) << i;
        EXPECT_EQ(view->DriveRoots()[i], items[i].root) << i;
    }
    const size_t last = items.size() - 1;
    drives->SetCurSel(int(last));
    ::SendMessageA(main->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(drives->GetSafeHwnd()), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(drives->GetSafeHwnd()));
    // The location ends in one slash. A root "/" already has it, while a root without it gets one
    // added.
    std::string root = items[last].root;
    if (root.back() != '/')
        root += '/';
    EXPECT_EQ(list->GetCurrentLocation(), "fs::" + root);
    // Valid choices run from 0 to size - 1, so these two values lie just outside on either side.
    view->OnDriveSelected(int(items.size())); // out of range: the list stays
    view->OnDriveSelected(-1);
    EXPECT_EQ(list->GetCurrentLocation(), "fs::" + root);

    // The options box shows its caption; its menu is the list menu, paste greyed without files
    // on the clipboard.
    auto* options = dynamic_cast<CWOX_ComboBox*>(NamedControl(main, "IDC_CBB_EXPOPTIONS"));
    ASSERT_NE(options, nullptr);
    ASSERT_EQ(options->GetCount(), 1);
    CString caption;
    options->GetLBText(0, caption);
    EXPECT_STREQ(caption, "Options");
    // The list still shows a drive. It has to be back in the test's folder, because the commands
    // below act on the folder shown and one of them creates a directory there.
    list->SetExplorerListFolder("fs::" + media.str() + "/");
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(882));
    ASSERT_NE(menu, nullptr);
    HMENU popup = ::GetSubMenu(menu, 0);
    view->PrepareOptionsMenu(popup);
    // Paste is the one item here that depends on the clipboard, which was just emptied. The
    // commands for a new folder and for a button of one's own stay available.
    EXPECT_TRUE(::GetMenuState(popup, 33408, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(popup, 33421, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(::GetMenuState(popup, 33415, MF_BYCOMMAND) & MF_GRAYED);
    ::DestroyMenu(menu);

    // Its commands: a new folder in the list's folder, the folder shown as the user's own button.
    EXPECT_TRUE(view->HandleOptionCommand(33421));
    EXPECT_TRUE(std::filesystem::is_directory(media.path() / "Nouveau dossier"));
    EXPECT_TRUE(view->HandleOptionCommand(33415));
    ASSERT_EQ(record->userButtons.size(), 1u);
    EXPECT_EQ(record->userButtons.begin()->second.location, "fs::" + media.str() + "/");
    // FALSE tells the caller that the command was not one of this menu's.
    EXPECT_FALSE(view->HandleOptionCommand(12345));

    ExplorerDestroyLayoutWindow();
    *record = kept;
}

} // namespace

namespace {

TEST_F(ExplorerLayoutWindowTest, TheAccessFunctionsReachTheListsOfTheTabShown) {
    testsupport::ScopedTempDir media;
    std::filesystem::create_directories(media.path() / "Trip");
    testsupport::WriteFileText(media.path() / "Trip" / "b.mp4", "x");
    testsupport::WriteFileText(media.path() / "Trip" / "a.jpg", "x");
    // Left out of the results below because it has no content, and notes.txt because of its type,
    // even though showAllFiles is on.
    testsupport::WriteFileText(media.path() / "Trip" / "empty.mp4", "");
    testsupport::WriteFileText(media.path() / "Trip" / "notes.txt", "x");
    testsupport::WriteFileText(media.path() / "c.wav", "x");
    ExplorerPageState* record = ExplorerPageStateRecord(0);
    const ExplorerPageState kept = *record;
    record->lastLocation = "fs::" + media.str() + "/";
    record->showAllFiles = true;
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(GetExplorerMainWindow(), view->GetMainWindow());
    EXPECT_EQ(ExplorerGetCommandWindow(33288), nullptr);
    EXPECT_EQ(ExplorerGetSoundPoolInfo(), nullptr);
    EXPECT_GT(ExplorerEnableToolTips(TRUE), 0);
    CWOXExplorerWoxtlcFileList* list = view->GetActiveFileList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ExplorerGetCurrentFolder(), media.str() + "/");

    // A selected folder stands for its media files that are not empty, by name; the export takes
    // only the files selected.
    CWOX_WOXTLCViewItem* trip = list->FindItemByPath(media.str() + "/Trip");
    CWOX_WOXTLCViewItem* sound = list->FindItemByPath(media.str() + "/c.wav");
    ASSERT_NE(trip, nullptr);
    ASSERT_NE(sound, nullptr);
    list->SelectAll(FALSE);
    // The folder is selected first and the sound file is added to the selection. Both must be
    // selected, as the expected result holds files from each.
    list->SelectItem(trip, TRUE, FALSE);
    list->SelectItem(sound, TRUE, TRUE);
    // Starts with a stale entry, so the result also proves that the function empties the vector
    // before it fills it.
    std::vector<std::string> paths{"stale"};
    ExplorerGetSelectedPaths(&paths);
    std::vector<std::string> expanded = {media.str() + "/Trip/a.jpg", media.str() + "/Trip/b.mp4",
                                         media.str() + "/c.wav"};
    // Sorted in a copy, so the check does not depend on the order in which folder and file are
    // visited.
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expanded);
    ExplorerGetSelectedPathsForExport(&paths);
    // For an export a selected folder is not opened up: Trip is selected as well but adds nothing.
    EXPECT_EQ(paths, std::vector<std::string>{media.str() + "/c.wav"});
    // With nothing selected, the next call has to deliver the files of the folder and its
    // subfolder without help from a selection.
    list->SelectAll(FALSE);
    ExplorerGetAllPaths(&paths);
    sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expanded);

    // The lists go back to the list view; the folder tree keeps its own.
    view->DispatchCommand(33286);
    // Moves the list away from mode 1 first, or the reset that follows would have nothing to
    // change.
    ASSERT_EQ(list->GetViewMode(), 2);
    ExplorerResetListViewModes();
    EXPECT_EQ(list->GetViewMode(), 1);
    EXPECT_EQ(view->GetFileList("IDC_WOXTLC1")->GetViewMode(), 4);
    EXPECT_TRUE(ExplorerRestoreGroupPaths());
    EXPECT_EQ(list->GetCurrentLocation(), "fs::" + media.str() + "/");
    const int column = list->GetSortColumn();
    const BOOL descending = list->IsSortDescending();
    // The sort is done once with other rules or the same ones, but the column and direction that
    // the list remembers must be unchanged after it.
    ExplorerSortListsOnce();
    EXPECT_EQ(list->GetSortColumn(), column) << "its own sort setting stays";
    EXPECT_EQ(list->IsSortDescending(), descending);

    ExplorerDestroyLayoutWindow();
    // Without a window the access functions answer null, 0, FALSE or an empty text. The vector
    // still holds the old paths here, so it must be emptied even then. The last two calls only
    // have to return.
    EXPECT_EQ(GetExplorerMainWindow(), nullptr);
    EXPECT_EQ(ExplorerEnableToolTips(TRUE), 0);
    EXPECT_FALSE(ExplorerRestoreGroupPaths());
    EXPECT_EQ(ExplorerGetCurrentFolder(), "");
    ExplorerGetAllPaths(&paths);
    EXPECT_TRUE(paths.empty());
    ExplorerResetListViewModes();
    ExplorerSortListsOnce();
    *record = kept;
}

} // namespace

namespace {

TEST_F(ExplorerLayoutWindowTest, TheStripPlacesItsTabsByTheMetricsOfItsDescription) {
    // The rectangles give the tabs widths of 50 on purpose. The widths measured below differ, so
    // they come from the metrics and not from here. IDC_BTN_EXPONLINE is no tab and keeps its
    // place.
    const std::string buttons = "[IDC_BUTTON_IMPORT]\ntype=CWOX_UniButton\nstyle=WS_VISIBLE\nrect=0,2,50,20\n"
                                "[IDC_BUTTON_PLUGINS]\ntype=CWOX_UniButton\nstyle=WS_VISIBLE\nrect=60,2,110,20\n"
                                "[IDC_BTN_EXPONLINE]\ntype=CWOX_UniButton\nstyle=WS_VISIBLE\nrect=400,2,420,20\n";
    struct Row {
        const char* keys;
        int width, space, left;
    } rows[] = {
        {"[initialization]\ntabButtonWidth=80\ntabButtonSpace=3\ntabLeftSpace=9\n", 80, 3, 9},
        {"", 104, 1, 5}, // the defaults
        {"[initialization]\ntabButtonWidth=garbled\ntabLeftSpace=\n", 104, 1, 5}, // garbled: the defaults
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys);
        // Written again in each round before the window is made, since the strip reads its metrics
        // from this file.
        testsupport::WriteFileText(dir.path() / "explorer" / "CExplorerToolBarWindowHRTQ.ini",
                                   std::string("[dialog]\n") + buttons + row.keys);
        auto* window = new CExplorerLayoutWindowHRTQ;
        window->SetSkinFolder(dir.str() + "/");
        ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
        auto* strip = dynamic_cast<CExplorerToolBarWindowHRTQ*>(window->GetTabToolBar());
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetTabButtonWidth(), row.width);
        EXPECT_EQ(strip->GetTabButtonSpace(), row.space);
        EXPECT_EQ(strip->GetTabLeftSpace(), row.left);
        const RECT first = PlaceIn(::GetDlgItem(strip->GetSafeHwnd(), 1391), strip->GetSafeHwnd());
        const RECT second = PlaceIn(::GetDlgItem(strip->GetSafeHwnd(), 1392), strip->GetSafeHwnd());
        const RECT online = PlaceIn(::GetDlgItem(strip->GetSafeHwnd(), 1396), strip->GetSafeHwnd());
        EXPECT_EQ(first.left, row.left);
        EXPECT_EQ(first.right - first.left, row.width);
        // With the first row the second tab starts at 9 + 80 + 3 = 92, with the defaults at 5 +
        // 104 + 1 = 110. Its rectangle alone would have put it at 60.
        EXPECT_EQ(second.left, row.left + row.width + row.space);
        EXPECT_EQ(first.top, 2) << "the height and top stay the description's";
        EXPECT_EQ(first.bottom, 20);
        EXPECT_EQ(online.left, 400) << "the catalogue buttons keep their places";
        ExplorerDestroyLayoutWindow();
    }
}

} // namespace

namespace {

std::vector<std::string> g_statusTexts;
// Takes the place of the status bar. A null text is stored as an empty one, so the vector counts
// calls of either kind.
bool RecordStatus(const char* text) {
    g_statusTexts.push_back(text ? text : "");
    return true;
}

TEST(ExplorerBarHover, APageNamesItsFolderOrItsTip) {
    struct Row {
        const char* location;
        const char* folder;
        const char* fullLocation;
        const char* status;
    } rows[] = {
        {"fs::/media/clips/", "/media/clips/", "fs::/media/clips/", ""},
        {"/media/clips/", "/media/clips/", "fs::/media/clips/", ""}, // no scheme: a folder
        {"cl::IDC_DIALOG_FADES(fs::/fx/Wipes/)", "/fx/Wipes/", "cl::IDC_DIALOG_FADES(fs::/fx/Wipes/)", ""},
        {"cl::IDC_DIALOG_SM_ROT_SUB_PAGE", "", "cl::IDC_DIALOG_SM_ROT_SUB_PAGE", "Tourner"},
        {"db::", "", "db::", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        // Each text starts as "x", so an empty result has to be written by HoverTexts. The tip
        // appears as status only for the sub-page: locations with a folder show the folder, and
        // "db::" gives neither.
        std::string folder = "x", full = "x", status = "x";
        CExplorerConfigZezaHRTQ::HoverTexts(row.location, "Tourner", &folder, &full, &status);
        EXPECT_EQ(folder, row.folder);
        EXPECT_EQ(full, row.fullLocation);
        EXPECT_EQ(status, row.status);
    }
}

TEST_F(ExplorerLayoutWindowTest, TheMouseOverABarButtonShowsItsFolderOnce) {
    const TExplorerServices kept = ExplorerServices();
    TExplorerServices services = kept;
    services.showStatusText = &RecordStatus;
    SetExplorerServices(&services);
    g_statusTexts.clear();
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    window->ActivateView(1394);
    CExplorerConfigZezaHRTQ* effects = window->GetViewConfig(1394);
    ASSERT_NE(effects, nullptr);
    CWOX_ToolBar* bar = effects->GetPageWindow();
    ASSERT_NE(bar, nullptr);
    // Hands the message straight to the bar's PreTranslateMessage with the button as its target,
    // so no real mouse is needed. It uses bar by reference, so setting bar to another tab's bar
    // below redirects it.
    auto move = [&](const char* name) {
        CWnd* button = bar->GetControlByName(name);
        ASSERT_NE(button, nullptr) << name;
        MSG message{};
        message.hwnd = button->GetSafeHwnd();
        message.message = WM_MOUSEMOVE;
        bar->PreTranslateMessage(&message);
    };
    // A sub-page button has no folder: its tip; moving on the same button says nothing again.
    move("IDC_BUTTON_SM_ROT_SUB_PAGE");
    move("IDC_BUTTON_SM_ROT_SUB_PAGE");
    // Two moves gave one text, because the bar remembers the button it last reported.
    ASSERT_EQ(g_statusTexts.size(), 1u);
    const auto& pages = effects->Pages();
    ASSERT_TRUE(pages.count("IDC_BUTTON_SM_ROT_SUB_PAGE"));
    EXPECT_EQ(g_statusTexts[0], pages.at("IDC_BUTTON_SM_ROT_SUB_PAGE").tooltip);
    // A button of a folder, in the media tab: the folder's text (its own or its path shortened).
    window->ActivateView(1391);
    CExplorerConfigZezaHRTQ* media = window->GetViewConfig(1391);
    ASSERT_NE(media, nullptr);
    bar = media->GetPageWindow();
    ASSERT_NE(bar, nullptr);
    move("IDC_EXPLORER_BUTTON_MYFOLDER");
    ASSERT_EQ(g_statusTexts.size(), 2u);
    EXPECT_FALSE(g_statusTexts[1].empty());
    // A long path is shortened for the status bar, so the text has at most 70 bytes.
    EXPECT_LE(g_statusTexts[1].size(), 70u);
    ExplorerDestroyLayoutWindow();
    // Restores the services that were there before, so RecordStatus is not called by later tests.
    SetExplorerServices(&kept);
}

} // namespace
