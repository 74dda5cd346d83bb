// The output frame cache: store, fetch, trim, show with its overload, preload, flush, playback
// levels and the reuse of entries.
#include "frames/FrameCache.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"
#include "win32/timeapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Recorder {
    std::vector<int32_t> rendered; // positions given to the render entry
    std::vector<int32_t> painted;  // frame numbers painted
    int faults = 0;
    uint32_t playState = 0x200;
    bool storeOnRender = true;
};
Recorder* g_rec = nullptr;
ProjektInfo* g_arrangement = nullptr;

IWOXVideoFrame* MakeFrame() {
    return NewVideoFrame(AllocDIB(8, 4, 24, 18), nullptr, -1.0, 0, true, 18);
}

const FrameCacheServices kServices = {
    // The render entry's output step stores the finished frame, else paints it.
    [](ProjektInfo* arrangement, int32_t position, uint32_t) {
        g_rec->rendered.push_back(position);
        IWOXVideoFrame* f = MakeFrame();
        if (!g_rec->storeOnRender || !StoreOutFrame(arrangement, f, position))
            g_rec->painted.push_back(VipSamplesToFramesRounded(arrangement, position, 0.5));
        f->Release();
    },
    [](ProjektInfo* arrangement, IWOXVideoFrame*, int32_t position) {
        g_rec->painted.push_back(VipSamplesToFramesRounded(arrangement, position, 0.5));
    },
    [](ProjektInfo*) { return g_rec->playState; },
    nullptr,
    nullptr,
    [](int32_t, int32_t) { ++g_rec->faults; },
};

class FrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SetSaveSampleBaseDefaults();
        SaveSampleBase.ssb_UseDynamicFrameCache = 1;
        m_arrangement = std::make_unique<ProjektInfo>();
        std::memset(m_arrangement.get(), 0, sizeof(ProjektInfo));
        m_arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        m_arrangement->pi_FrameRate = 25.0;
        m_arrangement->pi_Periods = 48000;
        g_arrangement = m_arrangement.get();
        g_rec = &m_rec;
        SetFrameCacheServices(&kServices);
        SetFrameCacheRestriction(3);
    }
    void TearDown() override {
        FlushOutFrameCache();
        FlushInFrameCache();
        SetFrameCacheServices(nullptr);
        SaveSampleBase = *m_saved;
        FreeSampleBase();
        g_rec = nullptr;
    }
    ProjektInfo* A() { return m_arrangement.get(); }
    static int64_t At(int32_t frame) { return static_cast<int64_t>(frame) * 1920; } // 48000 / 25
    void Store(int32_t frame) {
        IWOXVideoFrame* f = MakeFrame();
        ASSERT_EQ(StoreOutFrame(A(), f, At(frame)), 1);
        f->Release();
    }
    std::vector<int32_t> Listed() {
        std::vector<int32_t> out;
        for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e; e = CountedListNext(e))
            out.push_back(e->fce_FrameNumber);
        return out;
    }

    Recorder m_rec;
    std::unique_ptr<ProjektInfo> m_arrangement;
    std::unique_ptr<TSaveSampleBase> m_saved;
};

TEST_F(FrameCacheTest, OffTheStoreRefusesTheShowRendersAndThePreloadReturns) {
    SaveSampleBase.ssb_UseDynamicFrameCache = 0;
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 5;
    IWOXVideoFrame* f = MakeFrame();
    EXPECT_EQ(StoreOutFrame(A(), f, At(1)), 0);
    f->Release();
    ShowFrameFromCache(A(), At(3));
    EXPECT_EQ(m_rec.rendered, std::vector<int32_t>{static_cast<int32_t>(At(3))});
    EXPECT_EQ(m_rec.painted, std::vector<int32_t>{3}) << "the render entry painted it itself";
    m_rec.rendered.clear();
    PreloadFrameCache(A(), 0);
    EXPECT_TRUE(m_rec.rendered.empty());
    EXPECT_EQ(GetOutFrameCacheCount(), 0);
}

TEST_F(FrameCacheTest, RestrictedToRunningPlaybackExceptDuringTheCopyTest) {
    struct Case {
        uint32_t restriction;
        uint32_t playState;
        bool copyTest;
        int stored;
    };
    const Case cases[] = {
        {3, 0, false, 0},     {3, 0x200, false, 1}, {3, 0x300, false, 1},
        {3, 0x400, false, 0}, {3, 0, true, 1},      {1, 0, false, 1},
    };
    for (const Case& c : cases) {
        SetFrameCacheRestriction(c.restriction);
        SetCopySpeedTestRunning(c.copyTest);
        m_rec.playState = c.playState;
        IWOXVideoFrame* f = MakeFrame();
        EXPECT_EQ(StoreOutFrame(A(), f, At(1)), c.stored) << c.restriction << " " << c.playState << " " << c.copyTest;
        f->Release();
    }
    SetCopySpeedTestRunning(false);
}

TEST_F(FrameCacheTest, TheFetchTakesTheOlderOfTwoEntriesAndHandsOutAReference) {
    Store(4);
    IWOXVideoFrame* second = MakeFrame();
    ASSERT_EQ(StoreOutFrame(A(), second, At(4)), 1);
    IWOXVideoFrame* got = GetOutFrameFromCache(A(), At(4));
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, second);
    EXPECT_EQ(got, CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList)->fce_Frame);
    FlushOutFrameCache();
    EXPECT_NE(got->GetBits(), nullptr) << "the caller's reference outlives the cache";
    got->Release();
    second->Release();
    EXPECT_EQ(GetOutFrameFromCache(A(), At(5)), nullptr);
}

TEST_F(FrameCacheTest, TheTrimStopsAtTheFrameOnScreenAndKeepsFive) {
    struct Case {
        int entries;
        int onScreen; // index of the entry fetched last, -1 none
        int left;
    };
    const Case cases[] = {{6, 0, 6}, {7, 1, 6}, {9, -1, 5}, {4, -1, 4}};
    for (const Case& c : cases) {
        FlushOutFrameCache();
        for (int i = 0; i < c.entries; ++i)
            Store(i);
        if (c.onScreen >= 0)
            GetOutFrameFromCache(A(), At(c.onScreen))->Release();
        while (TrimOutFrameCache(A())) {
        }
        EXPECT_EQ(GetOutFrameCacheCount(), c.left) << c.entries << " " << c.onScreen;
    }
}

TEST_F(FrameCacheTest, AMissOnAnEmptyCacheRaisesTheOverloadAndPaintsNothing) {
    ShowFrameFromCache(A(), At(2));
    EXPECT_TRUE(IsCacheOverloaded(A()));
    EXPECT_TRUE(m_rec.painted.empty());
    EXPECT_EQ(m_rec.faults, 1);
    ShowFrameFromCache(A(), At(3));
    EXPECT_EQ(m_rec.faults, 1) << "one beep per overload";
}

TEST_F(FrameCacheTest, AMissShowsTheNewestFrameOnceAndTheRecoveryNeedsFramesAhead) {
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 2;
    SampleBase->sb_FrameCacheGeneration = 200; // generations no other test showed
    for (int i = 0; i < 3; ++i)
        RenderFrameIntoCache(A(), At(i));
    ShowFrameFromCache(A(), At(10));
    EXPECT_EQ(m_rec.painted, std::vector<int32_t>{2});
    ShowFrameFromCache(A(), At(11));
    EXPECT_EQ(m_rec.painted, std::vector<int32_t>{2}) << "the same generation is not painted again";
    UpdateCacheOverload(A(), At(0));
    EXPECT_TRUE(IsCacheOverloaded(A())) << "two frames ahead are not more than two";
    RenderFrameIntoCache(A(), At(3));
    UpdateCacheOverload(A(), At(0));
    EXPECT_FALSE(IsCacheOverloaded(A()));
}

TEST_F(FrameCacheTest, PreloadRendersMissingFramesAndZeroFramesStillResets) {
    ShowFrameFromCache(A(), At(1)); // overload
    SampleBase->sb_FrameCacheGeneration = 7;
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 0;
    PreloadFrameCache(A(), At(0));
    EXPECT_TRUE(m_rec.rendered.empty());
    EXPECT_FALSE(IsCacheOverloaded(A()));
    EXPECT_EQ(SampleBase->sb_FrameCacheGeneration, -1);
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 4;
    Store(1);
    PreloadFrameCache(A(), At(0));
    EXPECT_EQ(m_rec.rendered.size(), 3u) << "frame 1 was there already";
    EXPECT_EQ(Listed(), (std::vector<int32_t>{1, 0, 2, 3}));
}

TEST_F(FrameCacheTest, AFrameAlreadyOnScreenIsKeptAndAFlushForgetsWhatWasShown) {
    for (int i = 0; i < 8; ++i)
        RenderFrameIntoCache(A(), At(i));
    ShowFrameFromCache(A(), At(0));
    ShowFrameFromCache(A(), At(0));
    EXPECT_EQ(m_rec.painted, std::vector<int32_t>{0}) << "the frame on screen is not painted twice";
    EXPECT_EQ(GetOutFrameCacheCount(), 8) << "nor trimmed";
    FlushFrameCaches(A());
    EXPECT_EQ(SampleBase->sb_FrameCacheGeneration, -1);
    RenderFrameIntoCache(A(), At(5)); // the counter starts again: generation 0 once more
    ShowFrameFromCache(A(), At(5));
    EXPECT_EQ(m_rec.painted, (std::vector<int32_t>{0, 5})) << "a new frame with a reused generation is painted";
}

TEST_F(FrameCacheTest, PlaybackLevelsSetTheRecord) {
    struct Case {
        int32_t level;
        int32_t speed;
        int32_t applied;
        int32_t on, maxFrames, inCache, timer;
    };
    const Case cases[] = {
        {0, 2000000, 0, 0, 30, 0, 0}, {1, 0, 1, 1, 50, 0, 1},         {2, 2000000, 2, 1, 50, 1, 1},
        {2, 999999, 1, 1, 50, 0, 1},  {7, 2000000, 0, 0, 30, 0, 0},
    };
    for (const Case& c : cases) {
        TSaveSampleBase record = SaveSampleBase;
        record.ssb_ProcessorSpeed = c.speed;
        Store(1);
        ApplyVideoPlaybackLevel(&record, c.level);
        EXPECT_EQ(record.ssb_DynamicFrameCacheSize, c.applied) << c.level;
        EXPECT_EQ(record.ssb_UseDynamicFrameCache, c.on) << c.level;
        EXPECT_EQ(record.ssb_MaxFrameCaches, c.maxFrames) << c.level;
        EXPECT_EQ(record.ssb_NumberOfPreLoadFrames, 10);
        EXPECT_EQ(record.ssb_NumberOfReLoadFrames, 2);
        EXPECT_EQ(record.ssb_InFrameBlockSize, 11);
        EXPECT_EQ(record.ssb_UseDynamicInFrameCache, c.inCache) << c.level;
        EXPECT_EQ(record.ssb_UseMultiMediaTimerForVideoPlayback, c.timer) << c.level;
        EXPECT_EQ((record.ssb_VideoPlaybackFlags & VPF_AVI_PRIO) != 0, c.on != 0) << c.level;
    }
}

TEST_F(FrameCacheTest, WithMemoryManagementTrimmedEntriesAreReusedWithoutAllocating) {
    SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement = 0;
    for (int i = 0; i < 8; ++i)
        Store(i);
    while (TrimOutFrameCache(A())) {
    }
    ASSERT_EQ(SampleBase->sb_OutFreeList.count, 3);
    IWOXVideoFrame* f = MakeFrame();
    f->AddRef(); // the frame the recycled entry held is freed, this one stays
    const int32_t blocks = GetAllocatedBlockCount();
    const int64_t cacheBytes = GetMemoryTypeBytes(MEMTYPE_FRAME_CACHE);
    ASSERT_EQ(StoreOutFrame(A(), f, At(8)), 1);
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_FRAME_CACHE), cacheBytes) << "the entry came from the free list";
    EXPECT_EQ(GetAllocatedBlockCount(), blocks - 1) << "only the recycled entry's old frame went";
    EXPECT_EQ(SampleBase->sb_OutFreeList.count, 2);
    f->Release();
    f->Release();
}

DWORD g_clock = 0;

// The multimedia clock reads g_clock for the scope.
struct ScopedTestClock {
    win32::TimeSource previous = win32::SetTimeGetTimeSource([] { return g_clock; });
    ~ScopedTestClock() { win32::SetTimeGetTimeSource(previous); }
};

// Last-use times come from the multimedia clock (they follow a test source), are set by the
// store, the fetch and the show's paint, and never run backwards along the list: an entry stored
// after another is never stamped earlier, with the test source or the running clock.
TEST_F(FrameCacheTest, LastUseTimesFollowTheMultimediaClockAndNeverRunBackwards) {
    auto clock = std::make_unique<ScopedTestClock>();
    SampleBase->sb_FrameCacheGeneration = 300; // a generation no other test showed: the show paints
    struct Step {
        char what; // 's' store, 'f' fetch, 'w' show
        int32_t frame;
        DWORD at;
    };
    const Step steps[] = {{'s', 0, 100}, {'s', 1, 100}, {'s', 2, 103},
                          {'f', 1, 250}, {'w', 2, 300}, {'w', 2, 340}};
    for (const Step& st : steps) {
        g_clock = st.at;
        if (st.what == 's')
            Store(st.frame);
        else if (st.what == 'f')
            GetOutFrameFromCache(A(), At(st.frame))->Release();
        else
            ShowFrameFromCache(A(), At(st.frame));
    }
    struct Want {
        DWORD lastUse;
        int32_t uses;
    };
    const Want want[] = {{100, 0}, {250, 1}, {300, 1}}; // the second show found frame 2 on screen
    std::vector<Want> got;
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e; e = CountedListNext(e))
        got.push_back({e->fce_LastUse, e->fce_UseCount});
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i].lastUse, want[i].lastUse) << i;
        EXPECT_EQ(got[i].uses, want[i].uses) << i;
    }
    clock.reset();

    FlushOutFrameCache();
    const DWORD before = timeGetTime();
    for (int i = 0; i < 200; ++i)
        Store(i);
    const DWORD after = timeGetTime();
    DWORD last = before - 50; // the clock's tick behind at most
    for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e;
         e = CountedListNext(e)) {
        EXPECT_LE(static_cast<DWORD>(e->fce_LastUse - last), static_cast<DWORD>(after - last))
            << e->fce_FrameNumber << ": " << e->fce_LastUse << " after " << last << ", at most " << after;
        last = e->fce_LastUse;
    }
}

// Frame numbers round down on both sides of 0: a half frame before 0 is frame -1, the exact
// half goes up with the rounding 0.5, also at other rates and at the far end of 32-bit numbers.
TEST_F(FrameCacheTest, FrameNumbersRoundDownOnBothSidesOfZero) {
    struct Case {
        double fps;
        int32_t rate;
        int64_t position;
        double rounding;
        int32_t frame;
    };
    const Case cases[] = {
        {25, 48000, 0, 0.5, 0},          {25, 48000, 959, 0.5, 0},     {25, 48000, 960, 0.5, 1},
        {25, 48000, 1919, 0.0, 0},       {25, 48000, 1920, 0.0, 1},    {25, 48000, -1, 0.0, -1},
        {25, 48000, -960, 0.5, 0},       {25, 48000, -961, 0.5, -1},   {25, 48000, -1921, 0.0, -2},
        {29.97, 44100, 44100, 0.0, 29},  {29.97, 44100, 44100, 0.5, 30}, {25, 48000, 4123168604159LL, 0.0, 2147483647},
        {25, 48000, -4123168604160LL, 0.0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        A()->pi_FrameRate = c.fps;
        A()->pi_Periods = c.rate;
        EXPECT_EQ(VipSamplesToFramesRounded(A(), c.position, c.rounding), c.frame)
            << c.fps << " " << c.rate << " " << c.position << " " << c.rounding;
    }
}

// The store lists a frame under the nearest frame number of its position (the conversion with
// the rounding 0.5, on both sides of 0 and at a rate that does not divide), and the fetch and the
// find of another position of that frame come to the same entry.
TEST_F(FrameCacheTest, EntriesAreListedAndFoundUnderTheNearestFrameOfTheirPosition) {
    struct Case {
        double fps;
        int32_t rate;
        int64_t stored;
        int64_t fetched;
        int32_t frame;
    };
    const Case cases[] = {
        {25, 48000, 959, 0, 0},       {25, 48000, 960, 1920, 1},        {25, 48000, -960, 0, 0},
        {25, 48000, -961, -1920, -1}, {29.97, 44100, 44100, 44145, 30}, {29.97, 44100, 43380, 42674, 29},
    };
    for (const Case& c : cases) {
        FlushOutFrameCache();
        A()->pi_FrameRate = c.fps;
        A()->pi_Periods = c.rate;
        ASSERT_EQ(VipSamplesToFramesRounded(A(), c.fetched, 0.5), c.frame) << "the fixture's own positions";
        IWOXVideoFrame* f = MakeFrame();
        ASSERT_EQ(StoreOutFrame(A(), f, c.stored), 1);
        EXPECT_EQ(Listed(), std::vector<int32_t>{c.frame}) << c.fps << " " << c.stored;
        FrameCacheEntry* found = FindOutFrame(A(), c.fetched);
        EXPECT_EQ(found ? found->fce_Frame : nullptr, f) << c.fps << " " << c.fetched;
        IWOXVideoFrame* got = GetOutFrameFromCache(A(), c.fetched);
        EXPECT_EQ(got, f) << c.fps << " " << c.fetched;
        if (got)
            got->Release();
        f->Release();
    }
}

// A fetch finds the first listed entry of the frame number, whatever was fetched before it and
// whether the numbers were stored in order, out of order or twice; trims and flushes between.
TEST_F(FrameCacheTest, AFetchFindsTheFirstEntryOfItsNumberInAnyOrderOfStores) {
    struct Case {
        const char* name;
        const char* steps; // s<n> store frame n, g<n> fetch frame n, t trim, f flush
    };
    const Case cases[] = {
        {"rising", "s0 s1 s2 s3 s4 s5 s6 s7 s8 s9 g3 g5 g2 g9 g10 g-1 g4 t g6 g7"},
        {"a number twice", "s0 s1 s2 s3 g3 s2 s4 g2 g3 g2 g4"},
        {"falling", "s5 s4 s3 s2 s1 g3 g1 g4 g5 g0"},
        {"lower numbers after a flush", "s7 s8 s9 g8 f s0 s1 s2 g1 g2 g0 s3 g3"},
        {"gaps", "s0 s2 s4 s6 g4 g3 g6 g5 g0 g7"},
        {"a smaller number at the tail", "s0 s1 s2 s3 s4 s5 s6 g5 s1 g1 g6 g1 t g1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlushOutFrameCache();
        for (const char* p = c.steps; *p;) {
            const char what = *p++;
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            p = end;
            while (*p == ' ')
                ++p;
            if (what == 's') {
                IWOXVideoFrame* f = MakeFrame();
                ASSERT_EQ(StoreOutFrame(A(), f, At(static_cast<int32_t>(n))), 1);
                f->Release();
            } else if (what == 't') {
                while (TrimOutFrameCache(A())) {
                }
            } else if (what == 'f') {
                FlushOutFrameCache();
            } else {
                IWOXVideoFrame* want = nullptr; // the first listed entry of the number
                for (auto* e = CountedListFirst<FrameCacheEntry>(SampleBase->sb_OutFrameList); e && !want;
                     e = CountedListNext(e))
                    if (e->fce_FrameNumber == n)
                        want = e->fce_Frame;
                FrameCacheEntry* found = FindOutFrame(A(), At(static_cast<int32_t>(n)));
                EXPECT_EQ(found ? found->fce_Frame : nullptr, want) << "find " << n;
                IWOXVideoFrame* got = GetOutFrameFromCache(A(), At(static_cast<int32_t>(n)));
                EXPECT_EQ(got, want) << "fetch " << n;
                if (got)
                    got->Release();
            }
        }
    }
}

// References the caller can see on a frame: the count beside the caller's own one.
LONG OtherReferences(IWOXVideoFrame* f) {
    const LONG n = static_cast<LONG>(f->AddRef()) - 1;
    f->Release();
    return n - 1;
}

// The cache holds exactly one reference per listed or recycled entry, whatever the sequence of
// stores, shows, trims and flushes: none leaks, none goes early (the frames stay valid for the
// caller and are freed with its last reference; run under valgrind too).
TEST_F(FrameCacheTest, EveryFrameKeepsOneReferencePerEntryThroughStoreShowTrimAndFlush) {
    struct Case {
        const char* name;
        int32_t memoryManagementOff;
        const char* steps; // s store the next frame, w show the oldest stored, t trim, f flush
    };
    const Case cases[] = {
        {"store and flush", 0, "sssf"},
        {"playback with recycling", 0, "ssssssswswswswsswtsswf"},
        {"playback freeing the trimmed", 1, "ssssssswswswswsswtsswf"},
        {"shows of one frame twice", 0, "sssssswwwssssstf"},
        {"trim without a show", 0, "sssssssssttssf"},
    };
    SaveSampleBase.ssb_NumberOfPreLoadFrames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlushOutFrameCache();
        SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement = c.memoryManagementOff;
        SampleBase->sb_FrameCacheGeneration = 1000;
        std::vector<IWOXVideoFrame*> frames;
        int32_t shown = 0;
        for (const char* step = c.steps; *step; ++step) {
            if (*step == 's') {
                IWOXVideoFrame* f = MakeFrame();
                ++SampleBase->sb_FrameCacheGeneration;
                ASSERT_EQ(StoreOutFrame(A(), f, At(static_cast<int32_t>(frames.size()))), 1);
                frames.push_back(f); // the test keeps its own reference
            } else if (*step == 'w') {
                ShowFrameFromCache(A(), At(shown++));
            } else if (*step == 't') {
                while (TrimOutFrameCache(A())) {
                }
            } else {
                FlushOutFrameCache();
            }
            // Each frame is held by the entries that carry it: listed, or recycled and not yet
            // given a new frame.
            std::vector<LONG> held(frames.size(), 0);
            for (const TCountedList* list : {&SampleBase->sb_OutFrameList, &SampleBase->sb_OutFreeList})
                for (auto* e = CountedListFirst<FrameCacheEntry>(*list); e; e = CountedListNext(e))
                    for (size_t i = 0; i < frames.size(); ++i)
                        if (e->fce_Frame == frames[i])
                            ++held[i];
            for (size_t i = 0; i < frames.size(); ++i) {
                EXPECT_EQ(OtherReferences(frames[i]), held[i]) << "frame " << i << " after step " << *step;
                EXPECT_NE(frames[i]->GetBits(), nullptr);
            }
        }
        for (IWOXVideoFrame* f : frames) {
            EXPECT_EQ(OtherReferences(f), 0) << "the flush let go of every frame";
            f->Release();
        }
    }
}

// A paint that empties the cache while it runs (the lock lets its own thread in again) still
// paints a live frame, and the frame goes with the paint's end, not before and not never.
TEST_F(FrameCacheTest, AFlushFromInsideThePaintKeepsThePaintedFrameAliveUntilThePaintEnds) {
    static IWOXVideoFrame* s_frame = nullptr;
    static LONG s_duringPaint = -1;
    static bool s_bitsDuringPaint = false;
    FrameCacheServices services = kServices;
    services.paintDirect = [](ProjektInfo*, IWOXVideoFrame* frame, int32_t) {
        EXPECT_EQ(frame, s_frame);
        FlushOutFrameCache();
        IWOXVideoFrame* other = MakeFrame(); // into a recycled or new entry
        EXPECT_EQ(StoreOutFrame(g_arrangement, other, 99 * 1920), 1);
        other->Release();
        s_bitsDuringPaint = frame->GetBits() != nullptr;
        s_duringPaint = OtherReferences(frame);
    };
    SetFrameCacheServices(&services);
    for (int32_t memoryManagementOff : {0, 1}) {
        SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement = memoryManagementOff;
        SampleBase->sb_FrameCacheGeneration = 2000 + memoryManagementOff;
        s_frame = MakeFrame();
        ASSERT_EQ(StoreOutFrame(A(), s_frame, At(0)), 1);
        s_duringPaint = -1;
        ShowFrameFromCache(A(), At(0));
        EXPECT_TRUE(s_bitsDuringPaint);
        EXPECT_EQ(s_duringPaint, 1) << "the flushed entry's reference lasts to the paint's end";
        EXPECT_EQ(OtherReferences(s_frame), 0) << "and goes with it";
        s_frame->Release();
        FlushOutFrameCache();
    }
}

} // namespace
