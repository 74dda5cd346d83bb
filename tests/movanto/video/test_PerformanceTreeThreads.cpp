// Pruning, registering, resetting and walking the measuring tree on one thread while others measure
// frames, effect steps and writes in it. Built under ThreadSanitizer (and AddressSanitizer) it shows
// that no thread touches freed memory or races; in every build the tree ends up whole, with one node
// per point however the registrations met.
#include "video/FxMeasure.h"
#include "video/PerformanceTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 400;

// The optional points the measuring threads use, registering them when missing.
const EPerfPoint kDetailPoints[] = {PP_Presize,       PP_RedEye,        PP_FillDestBuffer,
                                    PP_JWStretchHQ,   PP_OutCache,      PP_OutCacheBitmapCreate,
                                    PP_FrameCompress, PP_WOXVWFileWrite};

// Measures as the render thread does: frames, with table points and an effect step inside.
void RenderFrames(std::atomic<int>& done) {
    static CFxStopwatch echo("FX_ECHO"), own("ThreadedEffect");
    for (int round = 0; round < kRounds; ++round) {
        BeginFrameMeasure();
        for (EPerfPoint point : kDetailPoints) {
            StartMeasure(&g_perfSlots[point], true, false);
            StopMeasure(&g_perfSlots[point], false);
        }
        StartMeasure(&g_perfSlots[PP_DoSingleFX], false, false);
        {
            CFxMeasure a(echo, 0);
            CFxMeasure b(own, 0);
        }
        StopMeasure(&g_perfSlots[PP_DoSingleFX], false);
        EndFrameMeasure();
    }
    done.fetch_add(1);
}

// Measures as the export writer does: a write with accumulation below it, and a stopwatch read from
// its slot once and held across other work, as engine code holds it between start and stop.
void WriteFrames(std::atomic<int>& done) {
    for (int round = 0; round < kRounds; ++round) {
        StartMeasure(&g_perfSlots[PP_WriteVideoFrame], true, true);
        if (CPerfStopwatch* held = g_perfSlots[PP_FileWrite].load(std::memory_order_acquire)) {
            held->Start();
            StartMeasure(&g_perfSlots[PP_WOXVWFileSeek], true, false);
            std::this_thread::yield();
            StopMeasure(&g_perfSlots[PP_WOXVWFileSeek], false);
            held->Stop();
        }
        RegisterTableMeasuringPoint(&g_perfSlots[PP_FileWrite]);
        StopMeasure(&g_perfSlots[PP_WriteVideoFrame], true);
    }
    done.fetch_add(1);
}

} // namespace

TEST(PerformanceTreeThreads, PruningWhileThreadsMeasure) {
    FreePerformanceTree();
    RegisterStartupMeasuringPoints();
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    threads.emplace_back(RenderFrames, std::ref(done));
    threads.emplace_back(RenderFrames, std::ref(done)); // two renderers share the effect steps
    threads.emplace_back(WriteFrames, std::ref(done));
    const int measuring = int(threads.size());

    // The monitor's side, until the measuring threads are through (and at least a few rounds).
    int64_t seen = 0;
    for (int round = 0; round < 50 || done.load() < measuring; ++round) {
        switch (round % 4) {
        case 0:
            PruneOptionalMeasuringPoints();
            break;
        case 1:
            RegisterAllMeasuringPoints();
            break;
        case 2:
            ResetAllMeasures();
            EnableAllMeasures(true);
            break;
        default:
            WalkPerformanceTree([&](const PerfNodeInfo& info) {
                PerfNodeInfo again{};
                seen += GetPerfNodeInfo(info.id, &again) ? again.samples >= 0 : 0;
                return true;
            });
            break;
        }
        std::this_thread::yield();
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(seen, 0);

    // One node per point: every table point once, the effect registered by code once.
    RegisterAllMeasuringPoints();
    std::multiset<std::string> names;
    std::set<uint32_t> ids;
    WalkPerformanceTree([&](const PerfNodeInfo& info) {
        names.insert(info.name);
        ids.insert(info.id);
        return true;
    });
    EXPECT_EQ(names.count("FX_ECHO"), 1u);
    EXPECT_LE(names.count("ThreadedEffect"), 1u);
    EXPECT_EQ(names.count("BitmapCreate"), 2u); // one under each cache
    EXPECT_EQ(ids.size(), names.size());
    EXPECT_EQ(names.size() - names.count("ThreadedEffect"), size_t(PP_Count));
    PruneOptionalMeasuringPoints();
    size_t left = 0;
    WalkPerformanceTree([&](const PerfNodeInfo&) { return ++left, true; });
    EXPECT_EQ(left, 14u);
    FreePerformanceTree();
}
