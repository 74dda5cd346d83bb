// The play step's frame preparation and the shared frame drawing of the timers, against a
// recording frame cache: which draw is taken, which frames are rendered ahead, and where the
// read-ahead of pictures is asked.
#include "audio/DirectSoundOutput.h"
#include "audio/OutputStage.h"
#include "audio/PlayCursor.h"
#include "audio/Playback.h"
#include "audio/VideoClock.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "core/GlobalLocks.h"
#include "core/ProgramListeners.h"
#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "win32/timeapi.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "video/PerformanceTree.h"

#include "../model/SearchTestModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Recorder {
    std::vector<int32_t> rendered; // frame numbers handed to the render entry
    std::vector<int32_t> painted;  // frame numbers painted from the cache
    std::vector<std::pair<ProjektInfo*, int32_t>> preloads;
    std::vector<std::pair<ProjektInfo*, int32_t>> playPositions; // told to the video engine
};
Recorder* g_rec = nullptr;

IWOXVideoFrame* MakeFrame() {
    return NewVideoFrame(AllocDIB(8, 4, 24, 18), nullptr, -1.0, 0, true, 18);
}

const FrameCacheServices kCache = {
    // The render entry's output step stores the finished frame in the cache.
    [](ProjektInfo* arrangement, int32_t position, uint32_t) {
        g_rec->rendered.push_back(VipSamplesToFramesRounded(arrangement, position, 0.5));
        IWOXVideoFrame* f = MakeFrame();
        StoreOutFrame(arrangement, f, position);
        f->Release();
    },
    [](ProjektInfo* arrangement, IWOXVideoFrame*, int32_t position) {
        g_rec->painted.push_back(VipSamplesToFramesRounded(arrangement, position, 0.5));
    },
    [](ProjektInfo*) -> uint32_t { return 0x300; },
    nullptr,
    nullptr,
    nullptr,
};

const PlayStepVideoServices kVideo = {
    [](ProjektInfo* arrangement, int32_t position) {
        g_rec->preloads.emplace_back(arrangement, position);
        return 1;
    },
    [](ProjektInfo* arrangement, int32_t position) {
        g_rec->playPositions.emplace_back(arrangement, position);
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

constexpr int32_t kSamplesPerFrame = 1920; // 48000 Hz at 25 frames a second

class PlayStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitGlobalCriticalSections());
        ASSERT_EQ(InitSampleBase(), 1);
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SetSaveSampleBaseDefaults();
        SaveSampleBase.ssb_UseDynamicFrameCache = 1;
        SampleBase->sb_EndOutputSample = -1;
        m_arr = std::make_unique<ProjektInfo>();
        std::memset(m_arr.get(), 0, sizeof(ProjektInfo));
        m_arr->pi_Type = PI_TYPE_ARRANGEMENT;
        m_arr->pi_FrameRate = 25.0;
        m_arr->pi_Periods = 48000;
        m_arr->pi_Size = 100 * kSamplesPerFrame;
        ListAddTail(&SampleBase->sb_PLProjektList.list, &m_arr->pi_Node, &SampleBase->sb_PLProjektList.count,
                    0);
        SetCurrentVIP(m_arr.get());
        SetPlayModeWord(m_arr.get(), 0);
        PlayUnit& u = PlayUnits[0];
        u.pu_Project = m_arr.get();
        u.pu_State = PU_STATE_RUNNING;
        u.pu_RangeStart = 0;
        u.pu_RangeEnd = m_arr->pi_Size;
        u.pu_PlayPosition = 0;
        u.pu_LastCursorPosition = 0;
        g_rec = &m_rec;
        SetFrameCacheServices(&kCache);
        SetPlayStepVideoServices(&kVideo);
        RegisterPlaybackHooks();
        SetPlayingFlag(true);
        SetLastFrameNumber(-1, 1);
    }
    void TearDown() override {
        SetPlayingFlag(false);
        FlushOutFrameCache();
        SetFrameCacheServices(nullptr);
        SetPlayStepVideoServices(nullptr);
        PlayUnit& u = PlayUnits[0];
        u.pu_Project = nullptr;
        u.pu_State = 0;
        u.pu_RangeStart = u.pu_RangeEnd = 0;
        u.pu_PlayPosition = u.pu_LastCursorPosition = -1;
        ListRemove(&m_arr->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        SaveSampleBase = *m_saved;
        FreeSampleBase();
        DeleteGlobalCriticalSections();
        g_rec = nullptr;
    }
    ProjektInfo* A() { return m_arr.get(); }
    static int32_t At(int32_t frame) { return frame * kSamplesPerFrame; }
    void Store(int32_t frame) {
        IWOXVideoFrame* f = MakeFrame();
        ASSERT_EQ(StoreOutFrame(A(), f, At(frame)), 1);
        f->Release();
    }
    std::vector<int32_t> Cached() {
        std::vector<FrameCacheListing> listing;
        ListOutFrames(&listing);
        std::vector<int32_t> out;
        for (const FrameCacheListing& l : listing)
            out.push_back(l.frameNumber);
        return out;
    }

    Recorder m_rec;
    std::unique_ptr<ProjektInfo> m_arr;
    std::unique_ptr<TSaveSampleBase> m_saved;
};

// Frames rendered ahead of the last one shown: bounded per step and in look-ahead, skipping the
// cached ones, wrapping at the range end or ending there, and none before a frame was shown or
// once the cache holds the look-ahead.
TEST_F(PlayStepTest, RendersTheMissingFramesAheadOfTheShownOne) {
    struct Case {
        const char* what;
        bool cache;
        int32_t lookAhead, perStep, shown;
        std::vector<int32_t> cached;
        int32_t rangeStart, rangeEnd; // frames
        bool stopAtEnd;
        std::vector<int32_t> rendered;
    };
    const Case cases[] = {
        {"cache off", false, 10, 2, 5, {}, 0, 99, false, {}},
        {"two a step", true, 10, 2, 5, {}, 0, 99, false, {5, 6}},
        {"cached ones skipped", true, 10, 2, 5, {5, 7}, 0, 99, false, {6, 8}},
        {"nothing shown yet", true, 10, 2, -1, {}, 0, 99, false, {}},
        {"cache holds the look-ahead", true, 2, 2, 5, {40, 41}, 0, 99, false, {}},
        {"look-ahead bounds the step", true, 3, 5, 5, {}, 0, 99, false, {5, 6, 7}},
        {"wraps to the range start", true, 10, 4, 5, {}, 2, 6, false, {5, 6, 2, 3}},
        {"stops at the range end", true, 10, 4, 5, {}, 2, 6, true, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSampleBase.ssb_UseDynamicFrameCache = 1;
        FlushOutFrameCache();
        for (int32_t f : c.cached)
            Store(f);
        SaveSampleBase.ssb_UseDynamicFrameCache = c.cache ? 1 : 0;
        SaveSampleBase.ssb_MaxFrameCaches = c.lookAhead;
        SaveSampleBase.ssb_NumberOfReLoadFrames = c.perStep;
        PlayUnits[0].pu_RangeStart = At(c.rangeStart);
        PlayUnits[0].pu_RangeEnd = At(c.rangeEnd);
        SetPlayModeWord(A(), c.stopAtEnd ? PLAYMODE_STOP_AT_END : 0);
        SetLastFrameNumber(c.shown, 1);
        m_rec.rendered.clear();
        PrepCacheFrame(&PlayUnits[0]);
        EXPECT_EQ(m_rec.rendered, c.rendered);
        EXPECT_TRUE(m_rec.painted.empty()) << "rendering ahead paints nothing";
    }
}

// While the cache is overloaded the step stops after a frame where video objects overlap.
TEST_F(PlayStepTest, AnOverloadedCacheStopsAtOverlappingVideo) {
    searchtest::TestModel model;
    SampleInfo* video = model.Media(0x10);
    ProjektInfo* a = model.AddArrangement(2);
    model.AddObject(model.Track(a, 0), 0, At(50), video);
    PlayListEntry* second = model.AddObject(model.Track(a, 1), 0, At(50), video);
    PlayUnits[0].pu_Project = a;
    PlayUnits[0].pu_RangeEnd = At(50);
    SaveSampleBase.ssb_MaxFrameCaches = 10;
    SaveSampleBase.ssb_NumberOfReLoadFrames = 2;
    struct Case {
        bool overloaded;
        int32_t secondStart;
        std::vector<int32_t> rendered;
    } cases[] = {{false, 0, {5, 6}}, {true, 0, {5}}, {true, At(30), {5, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.overloaded << " " << c.secondStart);
        FlushOutFrameCache();
        second->ple_StartZeit = c.secondStart;
        SampleBase->sb_FrameCacheFlags = c.overloaded ? FCF_OVERLOAD : 0;
        SetLastFrameNumber(5, 1);
        m_rec.rendered.clear();
        PrepCacheFrame(&PlayUnits[0]);
        EXPECT_EQ(m_rec.rendered, c.rendered);
    }
    FlushOutFrameCache();
    PlayUnits[0].pu_Project = A();
}

// The read-ahead of pictures is asked once a step at the unit's play position, with or without
// the frame cache, and not at all while nothing plays or before the position is known; the video
// engine is told the position (also an unknown one) at every step of a playing arrangement.
TEST_F(PlayStepTest, AsksForThePicturesAheadAtThePlayPosition) {
    SaveSampleBase.ssb_MaxFrameCaches = 0;
    struct Case {
        bool playing, cache;
        int32_t position;
        bool asked;
    } cases[] = {
        {true, true, At(12), true},
        {true, false, At(30) + 7, true},
        {false, true, At(12), false},
        {true, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playing << c.cache << " " << c.position);
        SetPlayingFlag(c.playing);
        SaveSampleBase.ssb_UseDynamicFrameCache = c.cache ? 1 : 0;
        PlayUnits[0].pu_PlayPosition = c.position;
        m_rec.preloads.clear();
        m_rec.playPositions.clear();
        PrepCacheFrame(&PlayUnits[0]);
        if (c.asked)
            EXPECT_EQ(m_rec.preloads, (std::vector<std::pair<ProjektInfo*, int32_t>>{{A(), c.position}}));
        else
            EXPECT_TRUE(m_rec.preloads.empty());
        // The video engine is told the play position at every step while the arrangement plays.
        if (c.playing)
            EXPECT_EQ(m_rec.playPositions,
                      (std::vector<std::pair<ProjektInfo*, int32_t>>{{A(), c.position}}));
        else
            EXPECT_TRUE(m_rec.playPositions.empty());
    }
    // A wave project plays no pictures.
    A()->pi_Type = PI_TYPE_WAVE;
    PlayUnits[0].pu_PlayPosition = At(3);
    SetPlayingFlag(true);
    m_rec.preloads.clear();
    m_rec.playPositions.clear();
    PrepCacheFrame(&PlayUnits[0]);
    EXPECT_TRUE(m_rec.preloads.empty());
    EXPECT_TRUE(m_rec.playPositions.empty());
    A()->pi_Type = PI_TYPE_ARRANGEMENT;
}

// The timers' frame drawing: without the cache the frame is rendered and painted at once; with
// it the cached frame is shown, a missing one raises the overload and shows the newest, and the
// bookkeeping after the draw ends the overload once more than the preload count lies ahead.
TEST_F(PlayStepTest, DrawCacheFrameShowsFromTheCacheWhenItIsInUse) {
    struct Case {
        const char* what;
        bool cache;
        std::vector<int32_t> cached;
        int32_t frame, preloadFrames;
        bool direct;
        std::vector<int32_t> painted;
        bool overloaded;
    };
    const Case cases[] = {
        {"cache off", false, {3}, 3, 0, true, {}, false},
        {"cached", true, {2, 3, 4}, 3, 0, false, {3}, false},
        {"missing, more than the preload count ahead", true, {8, 9}, 3, 1, false, {9}, false},
        {"missing, only the preload count ahead", true, {8, 9}, 3, 2, false, {9}, true},
        {"missing, empty cache", true, {}, 3, 0, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveSampleBase.ssb_UseDynamicFrameCache = 1;
        FlushOutFrameCache();
        SampleBase->sb_FrameCacheFlags = 0;
        for (int32_t f : c.cached) {
            ++SampleBase->sb_FrameCacheGeneration;
            Store(f);
        }
        SaveSampleBase.ssb_UseDynamicFrameCache = c.cache ? 1 : 0;
        SaveSampleBase.ssb_NumberOfPreLoadFrames = c.preloadFrames;
        FrameRequest r{};
        TakeFrameRequest(A(), &r);
        m_rec.painted.clear();
        DrawCacheFrame(A(), At(c.frame));
        const bool direct = TakeFrameRequest(A(), &r);
        EXPECT_EQ(direct, c.direct);
        if (direct)
            EXPECT_EQ(r.fr_Position, At(c.frame));
        EXPECT_EQ(m_rec.painted, c.painted);
        EXPECT_EQ(IsCacheOverloaded(A()) != 0, c.overloaded);
        EXPECT_TRUE(m_rec.rendered.empty()) << "the timers render nothing into the cache";
    }
}

// With "CursorDrawMode" 2 the timers' frame drawing moves the play cursor to the stamps the
// device has passed (and keeps them queued); otherwise the cursor stays.
TEST_F(PlayStepTest, CursorDrawModeTwoProcessesTheQueuesAfterTheDraw) {
    SaveSampleBase.ssb_UseDynamicFrameCache = 0;
    SbGlobals& g = *SampleBase;
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        SaveSampleBase.ssb_CursorDrawMode = mode;
        ClearPositionQueues();
        g.sb_OutputBase = 0;
        g.sb_MixedSamples = 50;
        AddPositionStamp(At(4));
        g.sb_MixedSamples = 500;
        AddPositionStamp(At(9));
        // The device has played 100 samples: the first stamp is passed, the second is not.
        g.sb_OutputRate = 1000;
        g.sb_PlayedMillis = 100;
        g.sb_LastEstimate = 0;
        g.sb_PlayStartTime = timeGetTime();
        PlayUnits[0].pu_PlayPosition = -1;
        DrawCacheFrame(A(), At(3));
        EXPECT_EQ(PlayUnits[0].pu_PlayPosition, mode == 2 ? At(4) : -1);
        EXPECT_EQ(g.sb_PositionQueue.count, 2);
    }
    ClearPositionQueues();
}

// The video clock runs only while its setting is on and the frame cache is in use.
TEST_F(PlayStepTest, VideoClockNeedsItsSettingAndTheFrameCache) {
    for (int setting = 0; setting < 2; ++setting)
        for (int cache = 0; cache < 2; ++cache) {
            SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = setting;
            SaveSampleBase.ssb_UseDynamicFrameCache = cache;
            EXPECT_EQ(IsVideoClockEnabled(), setting && cache) << setting << cache;
        }
}

// Beside waveOut output the cursor update leaves the picture to the video clock, and the clock's
// tick then draws the frame of the passed stamp from the cache, the timer-video flag (the
// DirectSound feeder's) on or off.
TEST_F(PlayStepTest, TheVideoClockDrawsBesideWaveOut) {
    SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 1;
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SbGlobals& g = *SampleBase;
    PlayUnit& u = PlayUnits[0];
    u.pu_UsesDirectSound = 0;
    u.pu_Kind = PU_KIND_PROJECT;
    for (const bool flag : {false, true}) {
        SCOPED_TRACE(flag);
        SetTimerVideoFlag(flag);
        FlushOutFrameCache();
        Store(6);
        ClearPositionQueues();
        g.sb_OutputBase = 0;
        g.sb_MixedSamples = 50;
        AddPositionStamp(At(6));
        g.sb_OutputRate = 1000;
        g.sb_PlayedMillis = 100;
        g.sb_LastEstimate = 0;
        g.sb_PlayStartTime = timeGetTime();
        SetLastFrameNumber(-1, 1);
        m_rec.painted.clear();
        u.pu_LastCursorPosition = 0;
        u.pu_PlayPosition = At(6);
        UpdatePlayCursor(&u);
        EXPECT_TRUE(m_rec.painted.empty()) << "the cursor update leaves the picture to the clock";
        TimeFuncVideo();
        ApplyPlaybackRequests();
        EXPECT_EQ(m_rec.painted, std::vector<int32_t>{6});
        EXPECT_EQ(GetLastFrameNumber(), 6);
    }
    SetTimerVideoFlag(false);
    ClearPositionQueues();
}

// The play cursor's picture comes from the cache while it is in use.
TEST_F(PlayStepTest, CursorUpdateShowsTheCachedFrame) {
    Store(7);
    SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 0;
    FrameRequest r{};
    TakeFrameRequest(A(), &r);
    PlayUnits[0].pu_LastCursorPosition = 0;
    PlayUnits[0].pu_PlayPosition = At(7) + 10;
    UpdatePlayCursor(&PlayUnits[0]);
    EXPECT_EQ(m_rec.painted, std::vector<int32_t>{7});
    EXPECT_FALSE(TakeFrameRequest(A(), &r));
    EXPECT_EQ(GetLastFrameNumber(), 7);
}

// Arranger playback preloads the cache from its start once the first buffers are queued (a file
// preview does not), and its stop empties the cache; after the reaction is removed nothing follows.
TEST_F(PlayStepTest, CacheIsPreloadedAtTheStartAndFlushedAtTheStop) {
    CGeneralProgramListenerAccu accu;
    CGeneralProgramListenerAccu* previous = GetProgramListenerAccu();
    SetProgramListenerAccu(&accu);
    StartFrameCacheFollowingPlayback();
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 3;
    PlayUnits[0].pu_SegmentStart = At(20) + 5;
    struct Case {
        int32_t kind;
        std::vector<int32_t> preloaded;
    } cases[] = {{PU_KIND_FILE_PREVIEW, {}}, {PU_KIND_PROJECT, {20, 21, 22}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PlayUnits[0].pu_Kind = c.kind;
        m_rec.rendered.clear();
        NotifyPlayStateListeners(A(), PE_PLAY_STARTED);
        EXPECT_EQ(m_rec.rendered, c.preloaded);
        EXPECT_EQ(Cached(), c.preloaded);
    }
    m_rec.playPositions.clear();
    NotifyPlayStateListeners(A(), PE_PLAY_STOPPED);
    EXPECT_TRUE(Cached().empty());
    // A stopped arrangement has no play position any more.
    EXPECT_EQ(m_rec.playPositions, (std::vector<std::pair<ProjektInfo*, int32_t>>{{A(), -1}}));
    StopFrameCacheFollowingPlayback();
    Store(4);
    NotifyPlayStateListeners(A(), PE_PLAY_STOPPED);
    EXPECT_EQ(Cached(), std::vector<int32_t>{4});
    SetProgramListenerAccu(previous);
}

// The measuring points of audio-driven playback: a render ahead in the play step, the cached-frame
// draw and the video clock's tick each become a root of the measuring tree at their first run and
// count that run; without the points handed down nothing is timed.
TEST_F(PlayStepTest, PlaybackTimesItsRootsOnceEachRun) {
    const PlayStepVideoServices timed = {
        nullptr,
        nullptr,
        &g_perfSlots[PP_PrepCacheFrame],
        &g_perfSlots[PP_DrawCacheFrame],
        &g_perfSlots[PP_TimeFuncVideo],
        RegisterTableMeasuringPoint,
    };
    const auto roots = [] {
        std::map<std::string, int64_t> runs;
        WalkPerformanceTree([&](const PerfNodeInfo& n) {
            if (n.depth == 0)
                runs[n.name] = n.runs;
            return true;
        });
        return runs;
    };
    const auto play = [&] {
        SaveSampleBase.ssb_MaxFrameCaches = 10;
        SaveSampleBase.ssb_NumberOfReLoadFrames = 1;
        SaveSampleBase.ssb_UseMultiMediaTimerForVideoPlayback = 1;
        SetLastFrameNumber(5, 1);
        PrepCacheFrame(&PlayUnits[0]); // renders frame 5 ahead
        DrawCacheFrame(A(), At(5));
        TimeFuncVideo();
    };
    struct Case {
        const PlayStepVideoServices* services;
        std::map<std::string, int64_t> roots;
    } cases[] = {
        {&kVideo, {}},
        {&timed, {{"DrawCacheFrame", 1}, {"PrepCacheFrame", 1}, {"TimeFuncVideo", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roots.size());
        FreePerformanceTree();
        FlushOutFrameCache();
        SetPlayStepVideoServices(c.services);
        m_rec.rendered.clear();
        play();
        EXPECT_EQ(m_rec.rendered, std::vector<int32_t>{5});
        EXPECT_EQ(roots(), c.roots);
    }
    // A draw on another thread while one is timed goes unmeasured: the stopwatch times one run.
    FreePerformanceTree();
    SetPlayStepVideoServices(&timed);
    {
        CPlayStepMeasure first(EPlayStepPoint::DrawCacheFrame);
        std::thread([] { CPlayStepMeasure second(EPlayStepPoint::DrawCacheFrame); }).join();
    }
    CPlayStepMeasure(EPlayStepPoint::DrawCacheFrame);
    EXPECT_EQ(roots(), (std::map<std::string, int64_t>{{"DrawCacheFrame", 2}}));
    SetPlayStepVideoServices(&kVideo);
    FreePerformanceTree();
}

} // namespace
