// The loop preview of a transition picked from the menus and of a holder: the markers go round
// the transition while playback loops, and come back with the play mode when playback stops.
#include "TransitionsFixture.h"

#include "audio/Playback.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/ProgramListeners.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "vfx/TransitionPreview.h"
#include "vfx/VfxPluginInstance.h"

namespace {

using namespace transitionstest;
using transitions::ApplyTransitionToPLE;

struct Started {
    ProjektInfo* arrangement = nullptr;
    int32_t from = -1, start = -1, end = -1;
    int calls = 0;
};
Started g_started;
int32_t g_answer = 1;

int32_t FakePlayer(ProjektInfo* arrangement, int32_t from) {
    g_started = {arrangement, from, GetRangeStartPos(arrangement), GetRangeEndPos(arrangement),
                 g_started.calls + 1};
    return g_answer;
}

class TransitionPreviewTest : public TransitionsTest {
protected:
    void SetUp() override {
        TransitionsTest::SetUp();
        g_started = {};
        g_answer = 1;
        SetTransitionPreviewPlayer(FakePlayer);
        SaveSampleBase.ssb_PreviewTransitions = 1;
        p = NewArrangement();
        ASSERT_NE(p, nullptr);
        clips = Row(p, {5, 5, 5}, &video);
        ASSERT_EQ(SetRangeMarkers(p, 1000, 2000), 1);
        SetPlayModeWord(p, PLAYMODE_STOP_AT_END);
    }
    void TearDown() override {
        StopTransitionHolderPreview(nullptr);
        SetTransitionPreviewPlayer(nullptr);
        TransitionsTest::TearDown();
    }
    void PlaybackStops(ProjektInfo* arrangement) { NotifyPlayStateListeners(arrangement, PE_PLAY_STOPPED); }
    void ExpectPutBack() {
        EXPECT_FALSE(IsTransitionPreviewRunning());
        EXPECT_EQ(GetRangeStartPos(p), 1000);
        EXPECT_EQ(GetRangeEndPos(p), 2000);
        EXPECT_EQ(GetPlayModeWord(p), PLAYMODE_STOP_AT_END);
        for (PlayListEntry* o : clips)
            EXPECT_EQ(o->ple_Word2 & PLE_WORD2_PREVIEW_MARK, 0u);
    }
    ProjektInfo* p = nullptr;
    std::vector<PlayListEntry*> clips;
};

TEST_F(TransitionPreviewTest, AMenuTransitionLoopsAroundItsCutUntilPlaybackStops) {
    ASSERT_TRUE(ApplyTransitionToPLE(p, clips[0], 1, true)); // the cross-fade
    ASSERT_EQ(g_started.calls, 1);
    ASSERT_TRUE(IsTransitionPreviewRunning());
    // Around the new cut: 20 frames before the first clip's end to 20 frames after it.
    const int32_t cut = clips[0]->ple_EndZeit;
    EXPECT_EQ(g_started.start, cut - 20 * kFrame);
    EXPECT_EQ(g_started.end, cut + 20 * kFrame);
    EXPECT_EQ(g_started.from, g_started.start);
    // Another arrangement's stop leaves this preview running.
    PlaybackStops(NewArrangement());
    EXPECT_TRUE(IsTransitionPreviewRunning());
    PlaybackStops(p);
    ExpectPutBack();
}

TEST_F(TransitionPreviewTest, TheStartOfTheFirstClipPreviewsFromZero) {
    // The apply clears the start flag: the preview still plays the start it changed.
    transitions::SetTreatAsFirst(clips[0], true);
    ASSERT_TRUE(ApplyTransitionToPLE(p, clips[0], 2, true)); // a fade-in at the start
    ASSERT_EQ(g_started.calls, 1);
    EXPECT_EQ(g_started.start, 0);
    EXPECT_EQ(g_started.end, 30 * kFrame);
    PlaybackStops(p);
    ExpectPutBack();
}

TEST_F(TransitionPreviewTest, NothingMovesWhenNoPreviewPlays) {
    struct Case {
        const char* name;
        int32_t previewSetting, playerAnswer;
    } cases[] = {{"the preview is switched off", 0, 1}, {"playback does not start", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveSampleBase.ssb_PreviewTransitions = c.previewSetting;
        g_answer = c.playerAnswer;
        g_started = {};
        ASSERT_TRUE(ApplyTransitionToPLE(p, clips[1], 1, true));
        EXPECT_EQ(g_started.calls, c.previewSetting ? 1 : 0);
        ExpectPutBack();
        ASSERT_TRUE(ApplyTransitionToPLE(p, clips[1], 0, false)); // back to a cut for the next case
    }
    g_started = {};
    EXPECT_FALSE(StartTransitionLoopPreview(p, kRate, kRate)) << "an empty range";
    EXPECT_EQ(g_started.calls, 0);
}

// A movie without START and END (one just opened) previews all the same: the markers are set for
// the loop and go again when playback stops; a movie that had only START keeps it, back in place.
TEST_F(TransitionPreviewTest, MarkersThePreviewSetsGoAgainWhenItStops) {
    for (const bool keepStart : {false, true}) {
        SCOPED_TRACE(keepStart ? "START kept" : "no markers");
        if (!keepStart)
            DeleteCursorEntry(p, FindCursorEntry(p, MT_START, nullptr));
        DeleteCursorEntry(p, FindCursorEntry(p, MT_END, nullptr));
        g_started = {};
        ASSERT_TRUE(StartTransitionLoopPreview(p, kRate, 2 * kRate));
        EXPECT_EQ(g_started.calls, 1);
        EXPECT_EQ(g_started.start, kRate);
        EXPECT_EQ(g_started.end, 2 * kRate);
        PlaybackStops(p);
        EXPECT_EQ(FindCursorEntry(p, MT_END, nullptr), nullptr);
        MarkerListEntry* start = FindCursorEntry(p, MT_START, nullptr);
        EXPECT_EQ(start != nullptr, keepStart);
        if (start)
            EXPECT_EQ(start->mle_StartSample, 1000);
        ASSERT_EQ(SetRangeMarkers(p, 1000, 2000), 1);
    }
}

TEST_F(TransitionPreviewTest, AHolderLoopsHalfASecondAroundItWithItsNeighboursMarked) {
    PlayListEntry* holder = clips[1];
    ASSERT_TRUE(PreviewTransitionHolder(holder, p));
    EXPECT_EQ(g_started.start, holder->ple_StartZeit - kRate / 2);
    EXPECT_EQ(g_started.end, holder->ple_EndZeit + kRate / 2);
    for (PlayListEntry* o : clips)
        EXPECT_NE(o->ple_Word2 & PLE_WORD2_PREVIEW_MARK, 0u);
    // A second start while it runs only stops playback (here nothing plays): no new loop.
    EXPECT_FALSE(PreviewTransitionHolder(clips[0], p));
    EXPECT_EQ(g_started.calls, 1);
    EXPECT_EQ(GetRangeStartPos(p), holder->ple_StartZeit - kRate / 2);
    PlaybackStops(p);
    ExpectPutBack();
    // At the very start the loop begins at 0.
    ASSERT_TRUE(PreviewTransitionHolder(clips[0], p));
    EXPECT_EQ(g_started.start, 0);
    PlaybackStops(nullptr);
    ExpectPutBack();
}

TEST_F(TransitionPreviewTest, APlugInsPlayButtonLoopsItsHolder) {
    VfxPluginDescription description;
    description.pluginType = VFX_TYPE_TRANSITION;
    auto* connector = new CVFXPluginConnector(clips[1], &description);
    connector->SetArrangement(p);
    int32_t unused = 0;
    VfxInfoRecord play{sizeof(VfxInfoRecord), 4, VFX_VALUE_INT32, VFX_INFO_PREVIEW, 0, &unused};
    ASSERT_EQ(connector->GetValue(0, &play), S_OK);
    EXPECT_EQ(g_started.calls, 1);
    EXPECT_EQ(g_started.start, clips[1]->ple_StartZeit - kRate / 2);
    // The second press stops playback (here nothing plays): no second loop.
    ASSERT_EQ(connector->GetValue(0, &play), S_OK);
    EXPECT_EQ(g_started.calls, 1);
    PlaybackStops(p);
    ExpectPutBack();
    connector->Release();
}

} // namespace

#include "audio/samples/PlaybackState.h"
#include "audio/testing.h"
#include "win32/realtime.h"

#include <cstdlib>

namespace {

// The audio engine plays the preview into the capture device on a virtual clock.
class TransitionPreviewPlaybackTest : public TransitionPreviewTest {
protected:
    void SetUp() override {
        setenv("MOVANTO_AUDIO", ("capture:" + dir.file("out.wav")).c_str(), 1);
        win32::audio::ResetBackendForTesting();
        win32::audio::UseVirtualClock(true);
        TransitionPreviewTest::SetUp();
        SetTransitionPreviewPlayer(nullptr);
        RegisterPlaybackHooks();
        SetPlayStopRequest(0);
    }
    void TearDown() override {
        StopPlayback();
        ReleaseAllPlayUnits();
        Pump(20);
        SetPlaybackHooks(nullptr);
        TransitionPreviewTest::TearDown();
        win32::audio::UseVirtualClock(false);
        win32::audio::ResetBackendForTesting();
        unsetenv("MOVANTO_AUDIO");
    }
    static void Pump(int steps) {
        for (int i = 0; i < steps; ++i) {
            win32::audio::AdvanceClock(20);
            SettleWaveOutRefill(); // the returns are refilled on the unit's own thread
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        }
    }
};

TEST_F(TransitionPreviewPlaybackTest, TheLoopPlaysOnPastItsEndAndTheStopPutsTheMarkersBack) {
    ASSERT_TRUE(ApplyTransitionToPLE(p, clips[0], 1, true));
    ASSERT_TRUE(IsTransitionPreviewRunning());
    ASSERT_TRUE(IsPlaying(p, 0));
    const int32_t start = GetRangeStartPos(p), end = GetRangeEndPos(p);
    // Three times the loop's length: it still plays, inside the loop.
    Pump(3 * (end - start) * 1000 / kRate / 20);
    EXPECT_TRUE(IsPlaying(p, 0));
    EXPECT_TRUE(IsTransitionPreviewRunning());
    EXPECT_EQ(GetRangeStartPos(p), start);
    StopPlayback();
    Pump(5);
    EXPECT_FALSE(IsPlaying(p, 0));
    ExpectPutBack();
}

} // namespace
