// A steady render loop asks the frame pool for a 1080p RGB24 frame with AVF_REUSABLE and gives
// it back, beside malloc and free of the same number of bytes. The pool hands the same frame
// out again, so after the first round no pixel memory is allocated.
// Counters: pool_ns, malloc_ns and mapped_ns per round; ratio = malloc time / pool time with
// glibc's default behaviour, whose dynamic threshold keeps a freed block of this size in the
// heap after the first free (itself a one-block pool); ratio_mapped = the same with blocks of
// this size mapped fresh each time, as glibc does below its threshold limit when the threshold
// is fixed (M_MMAP_THRESHOLD) and as frames without a pool would be (goal: at least 10);
// total_growth = growth of the pool's byte counters after the first round (goal: 0).
#include "frames/VideoFrame.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <malloc.h>

namespace {

constexpr int kRounds = 20000;
// Called through pointers the compiler cannot see through, so it does not drop the pairs.
void* (*volatile g_malloc)(size_t) = std::malloc;
void (*volatile g_free)(void*) = std::free;

double PoolSeconds(IWOXVideoAllocator* pool, const VideoFrameRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        IWOXVideoFrame* frame = nullptr;
        if (FAILED(pool->AllocVideoFrame(&frame, &request, AVF_REUSABLE, __FILE__, __LINE__)))
            std::abort();
        benchmark::DoNotOptimize(frame->GetBits());
        frame->Release();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double MallocSeconds(size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        void* block = g_malloc(bytes);
        benchmark::DoNotOptimize(block);
        g_free(block);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReusableFrameRound(benchmark::State& state) {
    IWOXVideoAllocator* pool = nullptr;
    CreateVideoAllocator(&pool, "Bench");
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{1920, 1080}, -1.0, 0);
    // The first round makes the frame; from then on the counters must stand still.
    IWOXVideoFrame* first = nullptr;
    pool->AllocVideoFrame(&first, &request, AVF_REUSABLE, __FILE__, __LINE__);
    const size_t bytes = first->GetSize();
    first->Release();
    const int64_t total = GetVideoAllocatorTotalBytes(), allocated = GetVideoAllocatorAllocatedBytes();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += PoolSeconds(pool, request);
        peer += MallocSeconds(bytes);
    }
    const double rounds = double(kRounds) * double(state.iterations());
    state.counters["pool_ns"] = ours / rounds * 1e9;
    state.counters["malloc_ns"] = peer / rounds * 1e9;
    state.counters["ratio"] = ours > 0 ? peer / ours : 0;
    state.counters["total_growth"] =
        double(GetVideoAllocatorTotalBytes() - total + GetVideoAllocatorAllocatedBytes() - allocated);
    // Last, as the fixed threshold stays for the rest of the process.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    double mapped = 0;
    for (int64_t i = 0; i < state.iterations(); ++i)
        mapped += MallocSeconds(bytes);
    state.counters["mapped_ns"] = mapped / rounds * 1e9;
    state.counters["ratio_mapped"] = ours > 0 ? mapped / ours : 0;
    pool->Release();
}
BENCHMARK(BM_ReusableFrameRound)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
