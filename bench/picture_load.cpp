// Loading a 12-megapixel camera photo: LoadImageFileToDIB (file into memory, libjpeg into a
// bottom-up 24-bit packed DIB) beside libjpeg-turbo's tjDecompress2 of the same file into a
// bottom-up BGR buffer, and the same load with flag 0x4 (the Exif thumbnail), in the same run.
//
// Counters: ms per picture for each; ratio = ours / turbojpeg (goal: at most 1.2);
// thumbnail_speedup = full load / thumbnail load (goal: at least 20).
#include "frames/PictureFiles.h"

#include "PhotoBench.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

void Load(DWORD startFlags) {
    BITMAPINFOHEADER* dib = nullptr;
    DWORD flags = startFlags;
    if (!LoadImageFileToDIB(&dib, nullptr, photobench::Photo().c_str(), &flags) || flags != startFlags)
        std::abort();
    benchmark::DoNotOptimize(dib);
    FreePictureDIB(dib);
}

void Turbo() {
    std::ifstream in(photobench::Photo(), std::ios::binary);
    std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tjhandle decompressor = tjInitDecompress();
    const int stride = (4000 * 3 + 3) & ~3;
    std::vector<unsigned char> bgr(size_t(stride) * 3000);
    if (tjDecompress2(decompressor, jpeg.data(), jpeg.size(), bgr.data(), 4000, stride, 3000, TJPF_BGR,
                      TJFLAG_BOTTOMUP) != 0)
        std::abort();
    tjDestroy(decompressor);
    benchmark::DoNotOptimize(bgr.data());
}

void BM_PictureLoad(benchmark::State& state) {
    Load(0);
    Turbo();
    Load(PICTURE_LOAD_THUMBNAIL);
    std::vector<double> ours, turbo, thumb;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Load(0);
        auto t1 = std::chrono::steady_clock::now();
        Turbo();
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i)
            Load(PICTURE_LOAD_THUMBNAIL);
        auto t3 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        turbo.push_back(std::chrono::duration<double>(t2 - t1).count());
        thumb.push_back(std::chrono::duration<double>(t3 - t2).count() / 10);
    }
    state.counters["ours_ms"] = Median(ours) * 1e3;
    state.counters["turbojpeg_ms"] = Median(turbo) * 1e3;
    state.counters["thumbnail_ms"] = Median(thumb) * 1e3;
    state.counters["ratio"] = Median(ours) / Median(turbo);
    state.counters["thumbnail_speedup"] = Median(ours) / Median(thumb);
}
BENCHMARK(BM_PictureLoad)->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
