#include "ExplorerV3/ExplorerClipboard.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerTabPages.h"
#include "TestSupport.h"
#include "project/ProjectFileHelpers.h"
#include "shell/ProgramOptionBits.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXToolBar.h"

#include "WOXUniButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class ExplorerLayoutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "explorer");
        testsupport::WriteFileText(dir.path() / "explorer" / "CExplorerLayoutWindowHRTQ.ini",
                                   "[dialog]\n[IDC_TABS]\ntype=CWOX_Static\nstyle=WS_VISIBLE\ntext=x\n"
                                   "rect=5,0,530,20\n");
    }
    void TearDown() override {
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(ExplorerLayoutWindowTest, WithoutItsDescriptionTheWindowIsNotMade) {
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(dir.str() + "/missing/");
    EXPECT_EQ(GetExplorerLayoutWindow(), window);
    EXPECT_FALSE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, "Media Pool"));
    EXPECT_EQ(window->GetSafeHwnd(), nullptr);
    delete window;
    EXPECT_EQ(GetExplorerLayoutWindow(), nullptr);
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

    MINMAXINFO info{};
    ::SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 350);
    EXPECT_EQ(info.ptMinTrackSize.y, 230);

    ::ShowWindow(hwnd, SW_SHOW);
    window->ActivateView(1393);
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_FALSE(::IsWindowVisible(hwnd));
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

    ExplorerDestroyLayoutWindow();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(GetExplorerLayoutWindow(), nullptr);
}

TEST_F(ExplorerLayoutWindowTest, TheDefaultSkinGivesFiveTabsThatSwitchTheView) {
    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    HWND hwnd = window->GetSafeHwnd();
    const char* captions[] = {"Médias", "Transitions", "Titre", "Effets", "Déplacer"};
    for (int i = 0; i < 5; ++i) {
        HWND tab = ::GetDlgItem(hwnd, 1391 + i);
        ASSERT_NE(tab, nullptr) << i;
        char text[64] = {};
        ::GetWindowTextA(tab, text, sizeof text);
        EXPECT_STREQ(text, captions[i]);
        RECT r{};
        ::GetWindowRect(tab, &r);
        ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.right - r.left, 104) << i;
        EXPECT_EQ(r.left, 5 + 105 * i) << i;
    }
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(1394, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, 1394)));
    EXPECT_EQ(ExplorerActivateView(42), 1394);
    auto tab = [&](int id) { return dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(hwnd, id))); };
    ASSERT_NE(tab(1394), nullptr);
    EXPECT_TRUE(tab(1394)->GetCheck());
    EXPECT_FALSE(tab(1391)->GetCheck());
    ExplorerDestroyLayoutWindow();
}

TEST_F(ExplorerLayoutWindowTest, EachTabShowsItsListAndPageButtonsFromTheDefaultSkin) {
    testsupport::ScopedTempDir media;
    testsupport::WriteFileText(media.path() / "holiday.mp4", "x");
    testsupport::WriteFileText(media.path() / "beach.jpg", "x");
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
    for (const std::string& name : shown) {
        const size_t at = size_t(std::find(table.begin(), table.end(), name) - table.begin());
        EXPECT_LT(at, table.size()) << name;
        EXPECT_GE(at, last) << name << " out of table order";
        last = at;
    }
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

    // Another tab: its own window and bar; the first tab's view is hidden, not destroyed.
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(1393, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(hwnd, 1393)));
    CExplorerConfigZezaHRTQ* titles = window->GetViewConfig(1393);
    ASSERT_NE(titles, nullptr);
    ASSERT_NE(titles->GetMainWindow(), nullptr);
    EXPECT_EQ(window->GetCurrentMainWindowHandle(), titles->GetMainWindow()->GetSafeHwnd());
    EXPECT_FALSE(::IsWindowVisible(main));
    EXPECT_TRUE(::IsWindow(main));
    EXPECT_EQ(titles->GetToolBarName(), "IDC_TOOLBAR_TITLES");
    // A page button of another tab brings its tab forward.
    window->PressPageButton("IDC_EXPLORER_BUTTON_COMPUTER");
    EXPECT_EQ(ExplorerActivateView(42), 1391);
    EXPECT_TRUE(::IsWindowVisible(main));

    // The move tab has no bar: its list alone.
    window->ActivateView(1395);
    CExplorerConfigZezaHRTQ* move = window->GetViewConfig(1395);
    ASSERT_NE(move, nullptr);
    EXPECT_NE(move->GetMainWindow(), nullptr);
    EXPECT_EQ(move->GetPageWindow(), nullptr);
    EXPECT_TRUE(move->ShownPageButtons().empty());

    ExplorerDestroyLayoutWindow();
    *record = kept;
}

uint32_t g_options = 0;
uint32_t Options() {
    return g_options;
}

TEST_F(ExplorerLayoutWindowTest, AnExportedFileGoesOnTheClipboardAndItsFolderIntoTheList) {
    testsupport::ScopedTempDir out;
    const std::string film = out.str() + "/film.mp4";
    testsupport::WriteFileText(film, "x");
    auto clipboardFiles = [] {
        std::vector<std::string> files;
        if (::OpenClipboard(nullptr)) {
            files = explorerv3::ReadDropFilesBlock(::GetClipboardData(CF_HDROP)).paths;
            ::CloseClipboard();
        }
        return files;
    };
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
    EXPECT_FALSE(ExplorerShowExportedFile(nullptr));
    EXPECT_TRUE(ExplorerShowExportedFile(film.c_str()));
    EXPECT_EQ(clipboardFiles(), std::vector<std::string>{film});

    auto* window = new CExplorerLayoutWindowHRTQ;
    window->SetSkinFolder(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/");
    ASSERT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
    window->ActivateView(1394);
    emptyClipboard();
    // Switched off by the program's options: neither clipboard nor list.
    g_options = PROGRAM_OPTION_NO_EXPORT_DISPLAY;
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
    EXPECT_EQ(media->GetActiveFileList()->GetCurrentLocation(), "fs::" + out.str() + "/");

    SetProgramOptionQuery(nullptr);
    emptyClipboard();
    ExplorerDestroyLayoutWindow();
    *record = kept;
}

} // namespace
