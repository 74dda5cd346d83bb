// The recorder's controls container and its bar as windows, headless over the build's skin: the
// outline cut to the shape bitmap, the TV page's bar made once and shown again when its page is
// chosen again, the pages that wait leaving it in place; without the bitmap the container is
// rectangular, without the bar's description no bar is made.
#include "television/RecorderBottomBar.h"
#include "television/RecorderControlsContainer.h"

#include "TestSupport.h"
#include "dialogs/RemoteControlDialog.h"
#include "win32/shellfolders.h"

#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A program folder of the test with a copy of the build's skin, less the files named.
std::string ProgramFolder(const testsupport::ScopedTempDir& dir, std::initializer_list<const char*> without) {
    unsetenv("MOVANTO_PROGRAM_DIR");
    const std::filesystem::path skin = win32::ProgramDataFolder() + "/Bitmaps/woxgui.4.0";
    const std::filesystem::path copy = dir.file("program/Bitmaps/woxgui.4.0");
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy(skin, copy, std::filesystem::copy_options::recursive);
    for (const char* name : without)
        std::filesystem::remove(copy / name);
    return dir.file("program");
}

struct Parent {
    HWND hwnd = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 845, 99, nullptr, nullptr,
                                  nullptr, nullptr);
    ~Parent() { ::DestroyWindow(hwnd); }
};

TEST(RecorderContainer, TheShapeCutsTheOutlineAndThePageShownAgainKeepsItsBar) {
    testsupport::ScopedTempDir dir;
    const std::string program = ProgramFolder(dir, {});
    ASSERT_TRUE(std::filesystem::exists(program + "/Bitmaps/woxgui.4.0/vcr/BottomBarRegion.bmp"));
    setenv("MOVANTO_PROGRAM_DIR", program.c_str(), 1);
    Parent parent;
    CVCRControlsContainer container;
    ASSERT_TRUE(container.Create(CWnd::FromHandle(parent.hwnd)));
    ::MoveWindow(container.m_hWnd, 0, 0, 837, 99, TRUE);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(container.m_hWnd, region), ERROR);
    // Magenta in the bitmap: the rounded top-left corner and the notch from x = 400 to 440 at
    // the top 6 rows.
    const struct {
        int x, y;
        bool inside;
    } points[] = {{0, 0, false},   {1, 1, false},  {14, 1, true},  {399, 2, true}, {400, 2, false},
                  {439, 5, false}, {440, 5, true}, {420, 6, true}, {836, 98, true}};
    for (const auto& p : points)
        EXPECT_EQ(::PtInRegion(region, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    ::DeleteObject(region);

    container.OnPageCommand(kPageTv);
    CVideoRecorderBottomBar* bar = container.HostedBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(container.CurrentPageId(), kPageTv);
    EXPECT_TRUE(::IsWindowVisible(bar->m_hWnd));
    EXPECT_TRUE(::GetDlgItem(bar->m_hWnd, IDC_BAR_RECORD));
    // Live TV: the navigation over the container reaches the bar's buttons.
    bar->ApplyControls(BottomBarState{});
    bool recordReached = false;
    for (const RemoteButtonListEntry& e : BuildRemoteNavigationMap(container.m_hWnd))
        recordReached |= e.id == IDC_BAR_RECORD;
    EXPECT_TRUE(recordReached);
    bar->ShowWindow(SW_HIDE);
    container.OnPageCommand(kPageTv);
    EXPECT_EQ(container.HostedBar(), bar) << "the page shown again made a new bar";
    EXPECT_TRUE(::IsWindowVisible(bar->m_hWnd));
    // The VCR and media-centre pages are not built: the TV bar stays.
    container.OnPageCommand(kPageVcr);
    container.OnPageCommand(kPageMusic);
    EXPECT_EQ(container.HostedBar(), bar);
    EXPECT_EQ(container.CurrentPageId(), kPageTv);
    container.DestroyWindow();
    EXPECT_EQ(container.HostedBar(), nullptr);
    unsetenv("MOVANTO_PROGRAM_DIR");
}

TEST(RecorderContainer, WithoutTheShapeItIsRectangularAndWithoutItsDescriptionNoBarIsMade) {
    testsupport::ScopedTempDir dir;
    const std::string program =
        ProgramFolder(dir, {"vcr/BottomBarRegion.bmp", "vcr/CVCRContainerBottomBar_Base.ini"});
    setenv("MOVANTO_PROGRAM_DIR", program.c_str(), 1);
    Parent parent;
    CVCRControlsContainer container;
    ASSERT_TRUE(container.Create(CWnd::FromHandle(parent.hwnd)));
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(container.m_hWnd, region), ERROR) << "a region without its bitmap";
    ::DeleteObject(region);
    container.OnPageCommand(kPageTv);
    EXPECT_EQ(container.HostedBar(), nullptr);
    EXPECT_EQ(container.CurrentPageId(), 0);
    container.DestroyWindow();
    unsetenv("MOVANTO_PROGRAM_DIR");
}

} // namespace
