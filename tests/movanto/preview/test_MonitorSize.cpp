// The monitor's preset sizes: the search for the next preset of an aspect, the size an
// arrangement asks for (snapped, fitted into the layout, raised to the minimum), the questions
// when the size exceeds the work area or its aspect differs from the movie's, the video format
// change and the preview resolution it chooses, and the main frame's size commands.
#include "preview/MonitorSize.h"

#include "model/ResolutionAdaptation.h"
#include "preview/MonitorSizing.h"
#include "shell/MainFrameCommands.h"

#include "../views/DocCommandTestSupport.h"
#include "MonitorFixture.h"

#include <afxwin.h>

#include <cmath>
#include <cstring>

namespace {

using monitortest::MonitorTest;
using monitortest::ScriptedAnswers;

constexpr double k43 = 4.0 / 3.0, k169 = 16.0 / 9.0;
using doccommandtest::RecordingUI;

TEST(MonitorPresets, SearchChoosesByAspectAreaAndDirection) {
    const struct {
        const char* what;
        SIZE current;
        double aspect;
        uint32_t flags;
        bool found;
        SIZE expected;
    } cases[] = {
        {"next larger 4:3", {320, 240}, k43, MONITOR_PRESET_LARGER, true, {384, 288}},
        {"next smaller 4:3 is the explicit-aspect entry",
         {320, 240},
         k43,
         MONITOR_PRESET_SMALLER,
         true,
         {384, 165}},
        {"largest 4:3", {320, 240}, k43, MONITOR_PRESET_LARGEST, true, {768, 576}},
        {"closest keeps a preset of the same width",
         {720, 576},
         1.25,
         MONITOR_PRESET_CLOSEST,
         true,
         {720, 576}},
        {"next smaller 5:4", {720, 576}, 1.25, MONITOR_PRESET_SMALLER, true, {360, 288}},
        {"same width wins over closer areas", {512, 300}, k169, MONITOR_PRESET_CLOSEST, true, {512, 288}},
        {"closest area without a width match", {700, 400}, k169, MONITOR_PRESET_CLOSEST, true, {640, 360}},
        {"nothing larger than the largest", {768, 576}, k43, MONITOR_PRESET_LARGER, false, {0, 0}},
        {"no preset of the aspect", {635, 270}, 2.35, MONITOR_PRESET_CLOSEST, false, {0, 0}},
        {"an unusable aspect takes the current size's",
         {360, 240},
         20.0,
         MONITOR_PRESET_LARGER,
         true,
         {720, 480}},
        {"a 0 x 0 size has no aspect", {0, 0}, -1.0, MONITOR_PRESET_LARGEST, false, {0, 0}},
        {"flags 0 search nothing", {320, 240}, k43, 0, false, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentMonitorPreset(-1);
        SIZE out{0, 0};
        EXPECT_EQ(FindMonitorSizePreset(c.current, &out, c.aspect, c.flags), c.found);
        if (c.found) {
            EXPECT_EQ(out.cx, c.expected.cx);
            EXPECT_EQ(out.cy, c.expected.cy);
            EXPECT_GE(GetCurrentMonitorPreset(), 0);
        } else {
            EXPECT_EQ(GetCurrentMonitorPreset(), -1);
        }
    }
}

TEST(MonitorPresets, TheCurrentPresetsOwnAspectRulesTheNextSearch) {
    SetCurrentMonitorPreset(-1);
    SIZE out;
    ASSERT_TRUE(FindMonitorSizePreset(SIZE{384, 216}, &out, k169, MONITOR_PRESET_SMALLER));
    ASSERT_EQ(out.cy, 165); // the 16:9 entry of 384 x 165
    // Asked for 4:3 now, the search still goes by the 16:9 of the chosen entry.
    ASSERT_TRUE(FindMonitorSizePreset(out, &out, k43, MONITOR_PRESET_LARGER));
    EXPECT_EQ(out.cx, 384);
    EXPECT_EQ(out.cy, 216);
    SetCurrentMonitorPreset(-1);
}

TEST(MonitorPresets, CommandsAndTheSmallestSizes) {
    SIZE s;
    EXPECT_TRUE(GetMonitorSizePreset(34987, &s));
    EXPECT_EQ(s.cx, 384);
    EXPECT_EQ(s.cy, 288);
    EXPECT_FALSE(GetMonitorSizePreset(34981, &s)); // 160 x 120 has no entry
    EXPECT_FALSE(GetMonitorSizePreset(0, &s));     // the aspect entries have no command
    EXPECT_TRUE(IsBelowSizePresets(SIZE{200, 150}));
    EXPECT_FALSE(IsBelowSizePresets(SIZE{320, 240})); // a preset itself
    EXPECT_FALSE(IsBelowSizePresets(SIZE{400, 300})); // 320 x 240 is smaller
}

TEST_F(MonitorTest, SizeForAnArrangement) {
    const struct {
        const char* what;
        int32_t w, h;
        double aspect;
        SIZE monitorNow;
        bool snap;
        SIZE expected;
    } cases[] = {
        {"HD snapped to the preset of the same width", 1920, 1080, k169, {512, 300}, true, {512, 288}},
        {"no preset of 2.35: a power-of-two height", 1920, 1080, 2.35, {500, 300}, true, {635, 270}},
        {"the height halved down to 120 or less", 1920, 1080, 2.35, {100, 60}, true, {158, 67}},
        {"without snap the full height", 720, 576, k43, {384, 288}, false, {768, 576}},
        {"below the minimum raised to 120 high", 100, 50, 2.0, {384, 288}, false, {240, 120}},
        {"a narrow aspect raised to 160 wide", 100, 100, 0.5, {384, 288}, false, {160, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetCurrentMonitorPreset(-1);
        SetFormat(c.w, c.h, c.aspect);
        monitor.video = c.monitorNow;
        SIZE out{};
        ASSERT_TRUE(MonitorSizeForVIP(&out, &arrangement, c.snap, false));
        // The minimum comes last, whatever the snap chose.
        const SIZE expected = c.expected.cx < 160 || c.expected.cy < 120
                                  ? SIZE{LONG(std::floor(120 * c.aspect + 0.5)), 120}
                                  : c.expected;
        EXPECT_EQ(out.cx, expected.cx);
        EXPECT_EQ(out.cy, expected.cy);
    }
}

TEST_F(MonitorTest, NoMonitorOrArrangementGivesNothing) {
    SIZE out{1, 1};
    EXPECT_FALSE(MonitorSizeForVIP(&out, nullptr, true, false));
    EXPECT_EQ(out.cx, 0);
    SetMonitorWindowHooks(nullptr);
    EXPECT_FALSE(MonitorSizeForVIP(&out, &arrangement, true, false));
    EXPECT_EQ(out.cx, 0);
    EXPECT_EQ(out.cy, 0);
    EXPECT_FALSE(SetVideoMonitorVideoSize(320, 240));
    EXPECT_FALSE(SetVideoMonitorSize(&arrangement, 320, 240));
    EXPECT_FALSE(AdaptVideoMonitorToVIP(&arrangement, 7));
    EXPECT_EQ(MonitorWindowHandle(), nullptr);
    EXPECT_EQ(MonitorVideoWidth(), 0);
    EXPECT_FALSE(MonitorIsFullScreen());
    RECT r{1, 1, 1, 1};
    EXPECT_FALSE(GetMonitorTransportBarRect(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
}

TEST_F(MonitorTest, FittingIntoTheLayoutTriesSmallerThenLargerPresets) {
    monitor.layoutManager = true;
    const RECT before = monitor.layout;
    SetFormat(720, 576, k43);
    monitor.video = SIZE{640, 480};
    // Only 384 x 288 and smaller fit: from 640 x 480 down through 440 x 330.
    monitor.fits = [](SIZE s) { return s.cx <= 384; };
    SIZE out{};
    ASSERT_TRUE(MonitorSizeForVIP(&out, &arrangement, true, true));
    EXPECT_EQ(out.cx, 384);
    EXPECT_EQ(out.cy, 288);
    ASSERT_GE(monitor.tried.size(), 3u);
    EXPECT_EQ(monitor.tried[0].cx, 640);
    EXPECT_EQ(monitor.tried[1].cx, 440);
    EXPECT_EQ(std::memcmp(&monitor.layout, &before, sizeof before), 0); // the layout's own rectangle back

    // Nothing fits: back to the snapped size.
    SetCurrentMonitorPreset(-1);
    monitor.tried.clear();
    monitor.fits = [](SIZE) { return false; };
    ASSERT_TRUE(MonitorSizeForVIP(&out, &arrangement, true, true));
    EXPECT_EQ(out.cx, 640);
    EXPECT_EQ(out.cy, 480);
    EXPECT_GT(monitor.tried.size(), 3u);
}

TEST_F(MonitorTest, ResizingAsksWhenTheSizeExceedsTheWorkArea) {
    monitor.layoutManager = true;
    SetFormat(1920, 1080, k169);
    const struct {
        const char* what;
        int answer; // 0: no question expected
        bool resized;
    } cases[] = {{"Annuler leaves the monitor", 2, false}, {"Ignorer resizes", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        monitor.video = SIZE{384, 216};
        monitor.layout = RECT{10, 20, 394, 236};
        ScriptedAnswers answers({c.answer});
        EXPECT_EQ(SetVideoMonitorSize(&arrangement, 1920, 1080), c.resized);
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("1920 x 1080"), std::string::npos) << answers.texts[0];
        EXPECT_NE(answers.texts[0].find("1280 x 1024"), std::string::npos) << answers.texts[0];
        ASSERT_EQ(answers.buttons[0].size(), 2u);
        EXPECT_EQ(answers.buttons[0][0], "Ignorer");
        EXPECT_EQ(answers.buttons[0][1], "Annuler");
        EXPECT_EQ(monitor.video.cx, c.resized ? 1920 : 384);
        EXPECT_EQ(monitor.layout.left, 10); // the top-left corner stays
    }
    // Within the work area nothing is asked; an unknown work area asks nothing either.
    ScriptedAnswers none({});
    EXPECT_TRUE(SetVideoMonitorSize(&arrangement, 640, 360));
    monitor.knowsWorkArea = false;
    EXPECT_TRUE(SetVideoMonitorSize(&arrangement, 2000, 1125));
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(MonitorTest, AStandardFrameOfAnotherAspectOffersToAdjustTheMovie) {
    monitor.layoutManager = true;
    const struct {
        const char* what;
        double movie;
        SIZE size;
        int answer;
        bool asked;
        double after;
    } cases[] = {
        {"720 x 576 shows 4:3 to a 16:9 movie: adjusted", k169, {720, 576}, 1, true, k43},
        {"not adjusted", k169, {720, 576}, 2, true, k169},
        {"a 4:3 movie already matches", k43, {720, 576}, 1, false, k43},
        {"a square-pixel size shows its own aspect", 2.35, {640, 360}, 1, false, 2.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFormat(1024, 576, c.movie);
        ScriptedAnswers answers({c.answer});
        EXPECT_TRUE(SetVideoMonitorSize(&arrangement, c.size.cx, c.size.cy));
        EXPECT_EQ(answers.texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(answers.texts[0].find("sont 4:3"), std::string::npos) << answers.texts[0];
            EXPECT_NE(answers.texts[0].find("16:9"), std::string::npos) << answers.texts[0];
        }
        EXPECT_NEAR(arrangement.pi_AspectRatio, c.after, 1e-9);
        EXPECT_EQ(arrangement.pi_Res[0], 1024); // the movie keeps its size
    }
}

TEST_F(MonitorTest, TheLayoutDecidesWhetherTheSizeWasTaken) {
    monitor.layoutManager = true;
    // The layout gives the monitor less than asked: the answer is false.
    hooks.applyLayout = [this](DWORD) { monitor.video = SIZE{300, 200}; };
    SetMonitorWindowHooks(&hooks);
    EXPECT_FALSE(SetVideoMonitorVideoSize(320, 240));
    // A monitor that is no layout window cannot be sized by the layout.
    monitor.layoutWindow = false;
    EXPECT_FALSE(SetVideoMonitorVideoSize(300, 200));
    // The recorder screen takes the size itself.
    hooks.onVideoSizeRequest = [](SIZE) { return true; };
    SetMonitorWindowHooks(&hooks);
    EXPECT_TRUE(SetVideoMonitorVideoSize(999, 999));
}

TEST_F(MonitorTest, AdaptingToTheMovie) {
    monitor.layoutManager = true;
    bool fullScreen = true;
    int refreshed = 0;
    hooks.isFullScreen = [&] { return fullScreen; };
    hooks.refreshFullScreenLayout = [&] { ++refreshed; };
    SetMonitorWindowHooks(&hooks);
    // Quietly: no question even above the work area, the full-screen layout follows.
    SetFormat(1920, 1080, k169);
    {
        ScriptedAnswers answers({});
        EXPECT_TRUE(AdaptVideoMonitorToVIP(&arrangement, ADAPT_MONITOR_QUIET));
        EXPECT_TRUE(answers.texts.empty());
    }
    EXPECT_EQ(monitor.video.cx, 1920);
    EXPECT_EQ(monitor.video.cy, 1080);
    EXPECT_EQ(refreshed, 1);
    // With questions the work area is asked about; Annuler keeps the monitor.
    fullScreen = false;
    monitor.video = SIZE{384, 216};
    monitor.layout = RECT{0, 0, 384, 216};
    {
        ScriptedAnswers answers({2});
        EXPECT_FALSE(AdaptVideoMonitorToVIP(&arrangement, 0));
        EXPECT_EQ(answers.texts.size(), 1u);
    }
    EXPECT_EQ(monitor.video.cx, 384);
    EXPECT_EQ(refreshed, 1);
    // The video format's own adaptation snaps and fits quietly.
    EXPECT_TRUE(ApplyArrangementVideoFormat(&arrangement, SIZE{1280, 720}, k169, 25.0,
                                            GetPreviewResolutionFlags(), VIDEO_FORMAT_ADAPT_MONITOR, 0));
    EXPECT_EQ(monitor.video.cx, 384);
    EXPECT_EQ(monitor.video.cy, 216);
    // A movie without picture size is no video movie.
    SetFormat(0, 0, k169);
    EXPECT_FALSE(AdaptVideoMonitorToVIP(&arrangement, ADAPT_MONITOR_QUIET));
}

TEST_F(MonitorTest, TheMoviesAspectCheckSizesTheMonitorOnceConnected) {
    monitor.layoutManager = true;
    SetMonitorWindowHooks(&hooks);
    SetFormat(1920, 1080, k169);
    monitor.video = SIZE{384, 216};
    monitor.layout = RECT{0, 0, 384, 216};
    // Not connected: the check leaves the monitor.
    ApplyDefaultAspectToVisibleArrangements();
    EXPECT_EQ(monitor.video.cx, 384);
    // Connected: the only open movie, activated, gives the monitor its snapped size.
    ConnectMonitorToResolutionChecks(true);
    SetFormat(1920, 1080, k169);
    monitor.video = SIZE{512, 300};
    monitor.layout = RECT{0, 0, 512, 300};
    EXPECT_EQ(CheckArrangementAspectOnActivate(&arrangement), 1);
    ConnectMonitorToResolutionChecks(false);
    EXPECT_EQ(monitor.video.cx, 512);
    EXPECT_EQ(monitor.video.cy, 288);
}

TEST_F(MonitorTest, VideoFormatAndPreviewResolution) {
    const struct {
        const char* what;
        uint32_t flagsBefore;
        int32_t height;
        uint32_t flagsAfter;
    } cases[] = {
        {"full becomes half at 720 lines", 1, 720, 2},
        {"half becomes full below 720", 2, 576, 1},
        {"mode 8 becomes full below 720", 0x18, 480, 0x11},
        {"full stays below 720", 1, 576, 1},
        {"other modes stay", 3, 1080, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFormat(720, 576, k43);
        SetPreviewResolutionFlags(c.flagsBefore);
        SetArrangementVideoFormat(&arrangement, SIZE{1280, c.height}, k169, 30.0, VIDEO_FORMAT_PREVIEW, 0);
        EXPECT_EQ(GetPreviewResolutionFlags(), c.flagsAfter);
        EXPECT_EQ(arrangement.pi_Res[1], c.height);
        EXPECT_NEAR(arrangement.pi_AspectRatio, k169, 1e-12);
        EXPECT_DOUBLE_EQ(arrangement.pi_FrameRate, 30.0);
    }
    // Values outside their ranges are left alone; nothing changed answers false.
    SetFormat(720, 576, k43);
    arrangement.pi_FrameRate = 25.0;
    EXPECT_FALSE(ApplyArrangementVideoFormat(&arrangement, SIZE{0, -5}, 11.0, 5000.0,
                                             GetPreviewResolutionFlags(), 1, 0));
    EXPECT_EQ(arrangement.pi_Res[0], 720);
    EXPECT_NEAR(arrangement.pi_AspectRatio, k43, 1e-12);
    EXPECT_DOUBLE_EQ(arrangement.pi_FrameRate, 25.0);
    EXPECT_FALSE(ApplyArrangementVideoFormat(nullptr, SIZE{640, 480}, k43, 25.0, 1, 1, 0));
    SetPreviewResolutionFlags(1);
}

TEST_F(MonitorTest, SnappingTheDockedWindowsRectangle) {
    // The window is the video area plus the frame (8 x 40).
    const struct {
        int direction;
        bool applied;
        LONG videoWidth, videoHeight;
    } cases[] = {{0, true, 320, 240}, {1, true, 440, 330}, {2, true, 768, 576}, {7, false, 384, 288}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        SetCurrentMonitorPreset(-1);
        RECT r{100, 50, 100 + 384 + 8, 50 + 288 + 40};
        EXPECT_EQ(SnapToPresetSize(&r, c.direction), c.applied);
        EXPECT_EQ(r.left, 100);
        EXPECT_EQ(r.right - r.left - 8, c.videoWidth);
        EXPECT_EQ(r.bottom - r.top - 40, c.videoHeight);
    }
    SIZE max;
    GetMaxVideoMonitorSize(&max);
    EXPECT_EQ(max.cx, 1280 - 8);
    EXPECT_EQ(max.cy, 1024 - 40);
}

TEST_F(MonitorTest, TheMainFrameRunsAndChecksThePresetCommands) {
    monitor.layoutManager = true;
    RegisterMonitorSizeCommands();
    RecordingUI ui;
    ui.m_nID = 34987;
    ASSERT_TRUE(RouteMainFrameCommand(34987, CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_EQ(ui.checked, 1); // the monitor is 384 x 288
    ASSERT_TRUE(RouteMainFrameCommand(34982, CN_COMMAND, nullptr));
    EXPECT_EQ(monitor.video.cx, 320);
    EXPECT_EQ(monitor.video.cy, 240);
    ASSERT_TRUE(RouteMainFrameCommand(34987, CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_EQ(ui.checked, 0);

    // Sizing to the selected object: without one the user is told.
    {
        SetCurrentArrangement(&arrangement);
        ScriptedAnswers answers({});
        ASSERT_TRUE(RouteMainFrameCommand(ID_MONITOR_SIZE_OF_OBJECT, CN_COMMAND, nullptr));
        ASSERT_EQ(answers.texts.size(), 1u);
        EXPECT_NE(answers.texts[0].find("Aucun objet"), std::string::npos);
        SetCurrentArrangement(nullptr);
    }
    // The layout's rectangle for the monitor becomes the video area.
    monitor.layout = RECT{0, 0, 500, 300};
    ASSERT_TRUE(RouteMainFrameCommand(ID_MONITOR_SIZE_OF_LAYOUT, CN_COMMAND, nullptr));
    EXPECT_EQ(monitor.video.cx, 500);
    EXPECT_EQ(monitor.video.cy, 300);

    // Without a monitor the items are disabled and running them does nothing.
    SetMonitorWindowHooks(nullptr);
    ASSERT_TRUE(RouteMainFrameCommand(34987, CN_UPDATE_COMMAND_UI, &ui));
    EXPECT_FALSE(ui.enabled);
    UnregisterMonitorSizeCommands();
    EXPECT_FALSE(RouteMainFrameCommand(34987, CN_COMMAND, nullptr));
}

} // namespace
