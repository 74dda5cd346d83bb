#include "audio/samples/StatusProgress.h"

#include "AudioSampleFixture.h"
#include "audio/samples/VPointer.h"
#include "core/AppServices.h"

#include <string>
#include <vector>

namespace {

using audiotest::TestSample;

class StatusProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        EndStatusProgress();
        FreeSampleBase();
    }
};

// The operation's text leaves the info line when its progress ends (the preload before a
// playback among them); an end without a running progress leaves the line alone.
TEST_F(StatusProgressTest, TheEndClearsTheOperationsText) {
    static std::vector<std::string> shown;
    shown.clear();
    SetMainFrameInfoTextHandler([](const char* text) { shown.push_back(text ? text : "(null)"); });
    const HWND mainBefore = GetMainFrameHwnd();
    SetMainFrameHwnd(reinterpret_cast<HWND>(uintptr_t{0x1234}));
    SetGuiThreadId(GetCurrentThreadId());
    StartStatusProgressText(0, 4, "Préchargement en cours...", 0, 0, PROGRESS_MODE_PLAIN);
    UpdateStatusProgress(2, 0);
    shown.clear();
    EndStatusProgress();
    EXPECT_EQ(shown, std::vector<std::string>{""});
    EndStatusProgress();
    EXPECT_EQ(shown, std::vector<std::string>{""}) << "a second end clears nothing";
    SetMainFrameInfoTextHandler(nullptr);
    SetMainFrameHwnd(mainBefore);
}

TEST_F(StatusProgressTest, PositionsMoveWithinTheRange) {
    StartStatusProgressText(100, 1000, "Texte", 0, 0, PROGRESS_MODE_PLAIN);
    EXPECT_TRUE(IsStatusProgressRunning());
    EXPECT_EQ(UpdateStatusProgress(-10, 0), 1);
    UpdateStatusProgress(-10, 0);
    EXPECT_EQ(GetStatusProgressState().position, 120);
    // Reports come as often as they like; the bar is drawn anew at most every 25 ms.
    const int32_t redraws = GetStatusProgressState().redraws;
    for (int i = 0; i < 100; ++i)
        UpdateStatusProgress(550 + i, 1);
    EXPECT_LE(GetStatusProgressState().redraws, redraws + 1);
    Sleep(30);
    UpdateStatusProgress(550, 0);
    EXPECT_EQ(GetStatusProgressState().barPixels, PROGRESS_BAR_PIXELS / 2);
    UpdateStatusProgress(5000, 0);
    EXPECT_EQ(GetStatusProgressState().position, 1000);
    EndStatusProgress();
    EXPECT_FALSE(IsStatusProgressRunning());
    EXPECT_EQ(UpdateStatusProgress(10, 0), 0);
}

TEST_F(StatusProgressTest, TextModes) {
    const struct {
        int32_t n, m, mode;
        const char* shown;
    } cases[] = {
        {3, 7, PROGRESS_MODE_COUNTER, "Texte 3 de 7"},
        {3, 0, PROGRESS_MODE_COUNTER, "Texte"},
        {8, 7, PROGRESS_MODE_COUNTER, "Texte"},
        {3, 7, PROGRESS_MODE_PLAIN, "Texte"},
    };
    for (const auto& c : cases) {
        StartStatusProgressText(0, 10, "Texte", c.n, c.m, c.mode);
        EXPECT_EQ(GetStatusProgressState().text, c.shown) << c.n << " " << c.m;
    }
    StartStatusProgress(0, 100, 1563, 0, 0, PROGRESS_MODE_TIME);
    EXPECT_EQ(GetStatusProgressState().text, "Normalisation en cours...");
    UpdateStatusProgress(50, 0);
    EXPECT_NE(GetStatusProgressState().shownText.find("Normalisation en cours..., temps restant: 00:00:"),
              std::string::npos);
}

// A pointer with its progress flag moves the bar by itself and ends it when released.
TEST_F(StatusProgressTest, PointersDriveTheBarPageByPage) {
    TestSample s;
    s.Memory(16384 * 4, 16, 1);
    VPointer* r = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
    StartPointerProgressRes(r, 0, 16384 * 4, 1551, 0, 0, PROGRESS_MODE_PLAIN);
    EXPECT_EQ(GetStatusProgressState().text, "Calcul des données d'affichage");
    for (int i = 0; i < 16384 * 3 + 1; ++i)
        SkipSample(r);
    EXPECT_EQ(GetStatusProgressState().barPixels, PROGRESS_BAR_PIXELS * 3 / 4);
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_FALSE(IsStatusProgressRunning());
}

// Pumping dispatches paints only: timer messages are dropped while "RemoveTimerMessages" is on,
// input stays queued, and so does a quit the program asked for (the system hands it out to each
// of the pump's filtered looks): the message loop still ends.
TEST_F(StatusProgressTest, PumpingDropsTimersAndKeepsInputAndTheQuit) {
    testsupport::ScopedTempDir dir;
    const std::string ini = dir.file("settings.ini");
    CAppServices::SetSettingsFile(ini.c_str());
    for (int setting : {1, 0}) {
        CAppServices::WriteSettingInt("Special", "RemoveTimerMessages", setting);
        StartStatusProgressText(0, 10, "x", 0, 0, PROGRESS_MODE_PLAIN);
        const DWORD thread = GetCurrentThreadId();
        ASSERT_TRUE(PostThreadMessageA(thread, WM_TIMER, 1, 0));
        ASSERT_TRUE(PostThreadMessageA(thread, WM_KEYDOWN, 'A', 0));
        EXPECT_EQ(PumpPaintMessages(), 0);
        MSG msg;
        EXPECT_EQ(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) != 0, setting == 0) << setting;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        EndStatusProgress();
    }
    StartStatusProgressText(0, 10, "x", 0, 0, PROGRESS_MODE_PLAIN);
    PostQuitMessage(5);
    EXPECT_EQ(PumpPaintMessages(), 0);
    MSG quit{};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, 0, 0, PM_REMOVE)) << "the quit is gone";
    EXPECT_EQ(quit.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(quit.wParam, 5u);
    EndStatusProgress();
    CAppServices::SetSettingsFile(nullptr);
}

} // namespace
