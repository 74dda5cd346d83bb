// Simulated 25 fps playback of 1080p frames: each step renders one frame ahead into the output
// frame cache (RenderFrameIntoCache), shows the frame of the play position (ShowFrameFromCache,
// which trims). Beside it a plain queue of frame references doing the same bookkeeping. The
// frames themselves come from a fixed set, so both sides time the bookkeeping alone; with
// "NoUseDynamicFrameCacheMemoryManagement" 0 the cache allocates nothing per frame.
// The cache is shared by the thread that renders ahead and the clock that shows, and takes its
// lock once for the store and once for the show. The peer that does the same work is therefore
// the queue behind a std::mutex taken the same two times; the same queue without any lock, as
// one thread alone could use it, is printed beside it.
#include "AllocationCounter.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/FrameCache.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 8;
constexpr int kAhead = 10;
constexpr int64_t kSamplesPerFrame = 48000 / 25;
// Positions are 32-bit sample counts: the simulated play restarts (both sides) after this many.
constexpr int64_t kRestart = 500000;

std::vector<IWOXVideoFrame*> g_pool;
ProjektInfo g_arrangement;
int g_shown = 0;
double g_cacheNs = 0, g_queueNs = 0, g_lockedQueueNs = 0;
double g_cacheAllocsPerFrame = -1;
double g_lockedRatio = 0, g_aloneRatio = 0;

void EnsureSetUp() {
    if (!g_pool.empty())
        return;
    InitSampleBase();
    SetSaveSampleBaseDefaults();
    SaveSampleBase.ssb_UseDynamicFrameCache = 1;
    SaveSampleBase.ssb_NoUseDynamicFrameCacheMemoryManagement = 0;
    SetFrameCacheRestriction(1); // not tied to a running play unit here
    std::memset(&g_arrangement, 0, sizeof(g_arrangement));
    g_arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
    g_arrangement.pi_FrameRate = 25.0;
    g_arrangement.pi_Periods = 48000;
    for (int i = 0; i < kFrames; ++i)
        g_pool.push_back(NewVideoFrame(AllocDIB(1920, 1080, 24, 18), nullptr, -1.0, 0, true, 18));
    static const FrameCacheServices services = {
        // The render entry's output step hands the finished frame to the cache.
        [](ProjektInfo* arrangement, int32_t position, uint32_t) {
            StoreOutFrame(arrangement, g_pool[(position / kSamplesPerFrame) % kFrames], position);
        },
        [](ProjektInfo*, IWOXVideoFrame* frame, int32_t) {
            benchmark::DoNotOptimize(frame->GetBits());
            ++g_shown;
        },
        nullptr, nullptr, nullptr, nullptr,
    };
    SetFrameCacheServices(&services);
}

// The cache's side: render one frame ahead, show the frame of the position, n times.
struct CachePlayer {
    int64_t steps = 0;
    CachePlayer() {
        FlushOutFrameCache();
        Restart();
    }
    void Restart() {
        FlushOutFrameCache();
        for (steps = 0; steps < kAhead; ++steps)
            RenderFrameIntoCache(&g_arrangement, steps * kSamplesPerFrame);
        steps = 0;
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i) {
            if (steps == kRestart)
                Restart();
            RenderFrameIntoCache(&g_arrangement, (steps + kAhead) * kSamplesPerFrame);
            ShowFrameFromCache(&g_arrangement, steps * kSamplesPerFrame);
            ++steps;
        }
    }
};

// The peer: a queue of frame references; the show finds the frame of the position, the trim
// keeps the last five. Lock is std::mutex for the shared queue, NoLock for one thread alone.
struct NoLock {
    void lock() {}
    void unlock() {}
};

template <typename Lock> struct QueuePlayer {
    struct Held {
        IWOXVideoFrame* frame;
        int64_t number;
    };
    std::deque<Held> queue;
    Lock lock;
    int64_t steps = 0;

    QueuePlayer() { Restart(); }
    ~QueuePlayer() { Clear(); }
    void Clear() {
        std::lock_guard<Lock> guard(lock);
        for (Held& h : queue)
            h.frame->Release();
        queue.clear();
    }
    void Push(int64_t number) {
        IWOXVideoFrame* f = g_pool[number % kFrames];
        std::lock_guard<Lock> guard(lock);
        f->AddRef();
        queue.push_back({f, number});
    }
    void Restart() {
        Clear();
        for (steps = 0; steps < kAhead; ++steps)
            Push(steps);
        steps = 0;
    }
    void Run(int n) {
        for (int i = 0; i < n; ++i) {
            if (steps == kRestart)
                Restart();
            Push(steps + kAhead);
            {
                std::lock_guard<Lock> guard(lock);
                for (const Held& h : queue)
                    if (h.number == steps) {
                        h.frame->AddRef();
                        benchmark::DoNotOptimize(h.frame->GetBits());
                        ++g_shown;
                        h.frame->Release();
                        break;
                    }
                while (queue.size() > 5 && queue.front().number < steps) {
                    queue.front().frame->Release();
                    queue.pop_front();
                }
            }
            ++steps;
        }
    }
};

// Each round plays a stretch of frames on every side, in turns whose order rotates from round to
// round, so that all three see the same load; the ratios are the medians of the rounds' ratios.
constexpr int kFramesPerRound = 20000;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_Bookkeeping(benchmark::State& state) {
    EnsureSetUp();
    CachePlayer cache;
    QueuePlayer<std::mutex> locked;
    QueuePlayer<NoLock> alone;
    std::vector<double> cacheNs, lockedNs, aloneNs, lockedRatio, aloneRatio;
    int64_t cacheFrames = 0;
    g_allocations = 0;
    int round = 0;
    const auto nanos = [](auto&& run) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() /
               kFramesPerRound;
    };
    for (auto _ : state) {
        double c = 0, l = 0, a = 0;
        for (int turn = 0; turn < 3; ++turn)
            switch ((round + turn) % 3) {
            case 0:
                g_counting = true;
                c = nanos([&] { cache.Run(kFramesPerRound); });
                g_counting = false;
                cacheFrames += kFramesPerRound;
                break;
            case 1:
                l = nanos([&] { locked.Run(kFramesPerRound); });
                break;
            default:
                a = nanos([&] { alone.Run(kFramesPerRound); });
                break;
            }
        ++round;
        cacheNs.push_back(c);
        lockedNs.push_back(l);
        aloneNs.push_back(a);
        lockedRatio.push_back(c / l);
        aloneRatio.push_back(c / a);
    }
    g_cacheNs = Median(cacheNs);
    g_lockedQueueNs = Median(lockedNs);
    g_queueNs = Median(aloneNs);
    g_lockedRatio = Median(lockedRatio);
    g_aloneRatio = Median(aloneRatio);
    g_cacheAllocsPerFrame = double(g_allocations.load()) / double(cacheFrames ? cacheFrames : 1);
    state.counters["cache_ns_per_frame"] = g_cacheNs;
    state.counters["queue_ns_per_frame"] = g_lockedQueueNs;
    state.counters["ratio"] = g_lockedRatio;
    state.counters["allocations_per_frame"] = g_cacheAllocsPerFrame;
    if (IsCacheOverloaded(&g_arrangement))
        state.SkipWithError("a frame was missing");
}

BENCHMARK(BM_Bookkeeping)->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    // The program always runs several threads. glibc's mutexes skip their atomic operations
    // while a process has never had a second thread, so one is made and ended first: both sides
    // then lock as they do in the program.
    std::thread([] {}).join();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_lockedQueueNs > 0)
        std::printf("25 fps 1080p playback bookkeeping: cache %.0f ns, plain queue under a mutex %.0f ns per frame, "
                    "ratio %.2f (goal <= 2); cache allocations per frame %.3f (goal 0)\n",
                    g_cacheNs, g_lockedQueueNs, g_lockedRatio, g_cacheAllocsPerFrame);
    if (g_queueNs > 0)
        std::printf("the same queue without a lock (one thread alone): %.0f ns per frame, ratio %.2f\n", g_queueNs,
                    g_aloneRatio);
    benchmark::Shutdown();
    return 0;
}
