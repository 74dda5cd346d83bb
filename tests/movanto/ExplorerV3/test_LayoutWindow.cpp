#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

} // namespace
