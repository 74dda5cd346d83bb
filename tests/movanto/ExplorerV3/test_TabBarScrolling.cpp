// The main-screen explorer's tab bars on a copy of the default skin whose media bar has a scroll
// bar: the bar's arrows, the user's scrolling and the program's positions move its buttons within
// their limits, the scroll bar hides when everything fits, the place comes back at the next start;
// and a bar the control templates list without browse controls keeps the browse row hidden.
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "TestSupport.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXScrollBar.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kStep = 22 + 2; // the skin's buttons are 22 high; an arrow moves one and the gap

class TabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default skin's media bar has its scroll bar.
        std::filesystem::copy(std::string(MOVANTO_SOURCE_DIR) + "/resources/skin", skin.path(),
                              std::filesystem::copy_options::recursive);
        record = ExplorerPageStateRecord(0);
        kept = *record;
        *record = ExplorerPageState();
        record->lastLocation = "fs::" + media.str() + "/";
    }
    void TearDown() override {
        ExplorerDestroyLayoutWindow();
        *record = kept;
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    CExplorerConfigZezaHRTQ* Open(int height) {
        auto* window = new CExplorerLayoutWindowHRTQ;
        window->SetSkinFolder(skin.str() + "/");
        EXPECT_TRUE(window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr));
        ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, height, SWP_NOZORDER | SWP_SHOWWINDOW);
        this->window = window;
        return window->GetViewConfig(1391);
    }
    void Resize(int height) {
        ::SetWindowPos(window->GetSafeHwnd(), nullptr, 0, 0, 640, height,
                       SWP_NOZORDER | SWP_NOMOVE);
    }
    static int Height(HWND window) {
        RECT r{};
        ::GetWindowRect(window, &r);
        return r.bottom - r.top;
    }
    static int Width(HWND window) {
        RECT r{};
        ::GetWindowRect(window, &r);
        return r.right - r.left;
    }
    static SCROLLINFO Info(CWOX_ScrollBar* bar) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        bar->GetScrollInfo(&info, SIF_ALL);
        return info;
    }

    testsupport::ScopedTempDir skin, media;
    ExplorerPageState* record = nullptr;
    ExplorerPageState kept;
    CExplorerLayoutWindowHRTQ* window = nullptr;
};

TEST_F(TabBarTest, ArrowsUserAndProgramScrollTheBarWithinItsLimitsAndAFittingBarHidesItsScrollBar) {
    CExplorerConfigZezaHRTQ* view = Open(220);
    ASSERT_NE(view, nullptr);
    CWOX_ToolBar* bar = view->GetPageWindow();
    ASSERT_NE(bar, nullptr);
    CWOX_ScrollBar* scrollBar = bar->GetScrollBar();
    ASSERT_NE(scrollBar, nullptr);
    const RECT sheet = bar->GetSheetRect();
    const int sheetHeight = sheet.bottom - sheet.top;
    ASSERT_GT(sheetHeight, Height(bar->GetSafeHwnd()) + 3 * kStep) << "the short window leaves the buttons no room";

    // The scroll bar spans the bar and the sheet; the viewport loses the margins and its width.
    EXPECT_TRUE(::IsWindowVisible(scrollBar->GetSafeHwnd()));
    EXPECT_EQ(Height(scrollBar->GetSafeHwnd()), Height(bar->GetSafeHwnd()));
    SCROLLINFO info = Info(scrollBar);
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, sheetHeight + 10);
    EXPECT_EQ(int(info.nPage), Height(bar->GetSafeHwnd()));
    const RECT viewport = bar->GetButtonWindowRect();
    EXPECT_EQ(viewport.bottom - viewport.top, Height(bar->GetSafeHwnd()) - 10);
    EXPECT_EQ(viewport.right - viewport.left, Width(bar->GetSafeHwnd()) - Width(scrollBar->GetSafeHwnd()));

    // Three steps on and one back: two steps down, the scroll bar showing it.
    // The arrows' events as the bar gives them: the arrow button's control part as sender.
    auto* first = dynamic_cast<CWOX_UniButton*>(scrollBar->GetPart(1, true));
    ASSERT_NE(first, nullptr);
    const CWOX_Sender arrow(static_cast<CWOX_ControlBase*>(first), 0);
    view->woxtbScrollBarButtonPressed(CWOX_Sender(&media, 0), 0); // not the bar's: nothing
    EXPECT_EQ(bar->GetScrollOffset(false), 0);
    for (int value : {0, 0, 0, 1})
        view->woxtbScrollBarButtonPressed(arrow, value);
    EXPECT_EQ(bar->GetScrollOffset(false), -2 * kStep);
    EXPECT_EQ(view->GetToolBarScrollPos(), 2 * kStep);
    EXPECT_EQ(Info(scrollBar).nPos, 2 * kStep);

    // The user's line down through the scroll bar is one button more, a page down or a drag
    // goes where the scroll bar leads; then the program's position.
    const auto scroll = [&](int code) {
        bar->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(scrollBar->GetSafeHwnd()));
    };
    scroll(SB_LINEDOWN);
    EXPECT_EQ(bar->GetScrollOffset(false), -3 * kStep);
    scroll(SB_TOP);
    EXPECT_EQ(bar->GetScrollOffset(false), 0);
    scroll(SB_PAGEDOWN);
    const int limit = sheetHeight - (viewport.bottom - viewport.top);
    EXPECT_EQ(bar->GetScrollOffset(false), -std::min(int(Info(scrollBar).nPage), limit));
    EXPECT_EQ(Info(scrollBar).nPos, -bar->GetScrollOffset(false));
    scrollBar->SetScrollPos(10, TRUE);
    EXPECT_EQ(bar->GetScrollOffset(false), -10);
    EXPECT_EQ(view->GetToolBarScrollPos(), 10);

    // Far on and far back: the sheet stops with its bottom at the viewport's, and at the top.
    for (int i = 0; i < 40; ++i)
        view->OnToolBarScrollButton(false);
    const RECT end = bar->GetSheetRect(), port = bar->GetButtonWindowRect();
    EXPECT_EQ(end.bottom, port.bottom);
    EXPECT_EQ(Info(scrollBar).nPos, -bar->GetScrollOffset(false));
    for (int i = 0; i < 40; ++i)
        view->OnToolBarScrollButton(true);
    EXPECT_EQ(bar->GetScrollOffset(false), 0);

    // Room for everything: the scroll bar goes and the buttons are back at the top.
    view->OnToolBarScrollButton(false);
    Resize(900);
    EXPECT_FALSE(::IsWindowVisible(scrollBar->GetSafeHwnd()));
    EXPECT_EQ(bar->GetScrollOffset(false), 0);
    EXPECT_EQ(view->GetToolBarScrollPos(), 0);
}

TEST_F(TabBarTest, EveryButtonStandsWholeInTheViewportLeftOfTheScrollBar) {
    CExplorerConfigZezaHRTQ* view = Open(220);
    ASSERT_NE(view, nullptr);
    CWOX_ToolBar* bar = view->GetPageWindow();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(view->AddFolderAsUserButton(media.str(), "Media"));
    ASSERT_NE(bar->GetScrollBar(), nullptr);
    RECT scrollBar{};
    ::GetWindowRect(bar->GetScrollBar()->GetSafeHwnd(), &scrollBar);
    const RECT viewport = bar->GetButtonWindowRect();
    int buttons = 0;
    for (int i = 0; i < bar->GetDesigner().GetControlCount(); ++i) {
        const WOXControlDescription* d = bar->GetDesigner().GetControlDescription(i);
        auto* button = d ? dynamic_cast<CWOX_UniButton*>(d->pControl) : nullptr;
        if (!button || !::IsWindowVisible(button->GetSafeHwnd()) || ::GetParent(button->GetSafeHwnd()) ==
                                                                           bar->GetSafeHwnd())
            continue; // the scroll bar's own arrows
        RECT r{};
        ::GetWindowRect(button->GetSafeHwnd(), &r);
        EXPECT_GE(r.left, viewport.left) << d->strName;
        EXPECT_LE(r.right, viewport.right) << d->strName;
        EXPECT_LE(r.right, scrollBar.left) << d->strName;
        ++buttons;
    }
    EXPECT_GE(buttons, 13); // the media tab's page buttons and the user's
}

TEST_F(TabBarTest, AClickOnAPageButtonOpensItsPageAndLeavesItsButtonTheMarkedOne) {
    CExplorerConfigZezaHRTQ* view = Open(220);
    ASSERT_NE(view, nullptr);
    CWOX_ToolBar* bar = view->GetPageWindow();
    ASSERT_NE(bar, nullptr);
    auto* computer = dynamic_cast<CWOX_UniButton*>(bar->GetControlByName("IDC_EXPLORER_BUTTON_COMPUTER"));
    auto* drives = dynamic_cast<CWOX_UniButton*>(bar->GetControlByName("IDC_BUTTON_DRIVES"));
    ASSERT_NE(computer, nullptr);
    ASSERT_NE(drives, nullptr);
    ASSERT_NE(view->GetActiveFileList(), nullptr);
    const std::string kept = view->GetActiveFileList()->GetCurrentLocation();
    ASSERT_NE(kept, "fs::/");
    // A click twice on one button keeps it marked (its release toggles its own mark); the drives
    // list the file system's root here too, so only the mark tells them apart.
    for (CWOX_UniButton* button : {computer, computer, drives}) {
        button->SimulateClick();
        EXPECT_EQ(view->GetActiveFileList()->GetCurrentLocation(), "fs::/");
        EXPECT_TRUE(button->GetCheck());
        EXPECT_FALSE((button == computer ? drives : computer)->GetCheck());
    }
}

TEST_F(TabBarTest, TheBarComesBackWhereItWasAtTheNextStart) {
    CExplorerConfigZezaHRTQ* view = Open(220);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetPageWindow(), nullptr);
    for (int i = 0; i < 2; ++i)
        view->OnToolBarScrollButton(false);
    ASSERT_EQ(view->GetToolBarScrollPos(), 2 * kStep);
    ExplorerDestroyLayoutWindow();
    EXPECT_EQ(record->scrollPosition, 2 * kStep);

    // The record keeps it (written to the settings at the end): the place comes back with the view.
    view = Open(220);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetPageWindow(), nullptr);
    EXPECT_EQ(view->GetPageWindow()->GetScrollOffset(false), -2 * kStep);
    EXPECT_EQ(view->GetToolBarScrollPos(), 2 * kStep);
    // A user button added takes the bar back to its first buttons, and the record follows.
    ASSERT_TRUE(view->AddFolderAsUserButton(media.str(), "Media"));
    EXPECT_EQ(view->GetPageWindow()->GetScrollOffset(false), 0);
    ExplorerDestroyLayoutWindow();
    EXPECT_EQ(record->scrollPosition, 0);
}

TEST_F(TabBarTest, ABarListedWithoutBrowseControlsKeepsTheBrowseRowHidden) {
    struct Case {
        const char* list;
        bool browse;
    } cases[] = {
        {"ToolBarTransitions.ini,ToolBarImport.ini", false},
        {"ToolBarImport.ini", false},
        {" ToolBarEffects.ini ; ToolBarImport.ini ", false},
        {"MyToolBarImport.ini,ToolBarImport.ini.old", true}, // whole names only
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CExplorerConfigZezaHRTQ::ListNamesFile(c.list, "ToolBarImport.ini"), !c.browse) << c.list;

    std::ofstream(skin.path() / "woxgui_templates.ini", std::ios::app)
        << "[initialization]\ntoolBarsWithNoBrowseControls=ToolBarTransitions.ini,ToolBarImport.ini\n";
    CExplorerConfigZezaHRTQ* view = Open(420);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetMainWindow(), nullptr);
    EXPECT_FALSE(view->HasBrowseControls());
    EXPECT_FALSE(view->IsFileListPage());
    EXPECT_FALSE(view->AddFolderAsUserButton(media.str(), "Media")) << "no links from such a tab";
    view->ShowLocation("fs::" + media.str() + "/");
    WOXControlDescription up;
    ASSERT_NE(view->GetMainWindow()->GetDesigner().GetControlInfo("IDC_CBB_EXPPATH", &up), -1);
    ASSERT_NE(up.pControl, nullptr);
    EXPECT_FALSE(::IsWindowVisible(up.pControl->GetSafeHwnd())) << "the path box stays hidden on a folder";
    // The other tabs keep their browse rows (the titles' bar is not listed).
    window->ActivateView(1393);
    CExplorerConfigZezaHRTQ* titles = window->GetViewConfig(1393);
    ASSERT_NE(titles, nullptr);
    ASSERT_NE(titles->GetPageWindow(), nullptr);
    EXPECT_TRUE(titles->HasBrowseControls());
    EXPECT_TRUE(titles->IsFileListPage());
}

} // namespace
