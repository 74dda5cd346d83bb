#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "TestSupport.h"

#include "WOXUniButton.h"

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

} // namespace
