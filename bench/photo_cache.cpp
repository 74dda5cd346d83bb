// A photo object's render frame (mask 0x455) through GetBitmapFrame: the first request decodes
// the 12-megapixel picture and fits it into the output, the second finds it in the object's
// cache, in the same run.
//
// No outside library keeps this cache, so the pair is two forms of our own code (a miss beside a
// hit): it shows what the cache saves, and names no goal.
//
// Counters: ms of the first request, µs of the second; ratio = first / second.
#include "frames/PhotoFrames.h"

#include "PhotoBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

IWOXVideoFrame* Request(BMPObject& object, IPhotoRenderEntry& entry) {
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_RENDER;
    if (GetBitmapFrame(&object, &frame, &mask, &entry, 0, 0, 0, 0) != S_OK || mask != BMPREQ_RENDER)
        std::abort();
    return frame;
}

void BM_PhotoCacheHit(benchmark::State& state) {
    const std::string& photo = photobench::Photo();
    CPlainPhotoRenderEntry entry(1920, 1080, RECT{240, 0, 1680, 1080});
    std::vector<double> first, second;
    for (auto _ : state) {
        BMPObject object(photo.c_str(), 0);
        auto t0 = std::chrono::steady_clock::now();
        IWOXVideoFrame* a = Request(object, entry);
        auto t1 = std::chrono::steady_clock::now();
        IWOXVideoFrame* b = Request(object, entry);
        auto t2 = std::chrono::steady_clock::now();
        if (a != b)
            std::abort();
        a->Release();
        b->Release();
        first.push_back(std::chrono::duration<double>(t1 - t0).count());
        second.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["first_ms"] = Median(first) * 1e3;
    state.counters["second_us"] = Median(second) * 1e6;
    state.counters["ratio"] = Median(first) / Median(second);
    std::printf("photo render frame: first request %.2f ms, cached second %.2f us, ratio %.0f (two forms of "
                "our own code, no outside peer, no goal)\n",
                Median(first) * 1e3, Median(second) * 1e6, Median(first) / Median(second));
}
BENCHMARK(BM_PhotoCacheHit)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
