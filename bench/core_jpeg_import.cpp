// JPEG import with the 1/8 reduction of a 12-megapixel photo (4000 × 3000): our importer
// (file into memory, memory source, bottom-up BGR rows) beside libjpeg-turbo's own
// tjDecompress2 at the same scale into a BGR buffer, in the same run.
//
// Counters: ms per picture for each, ratio = ours / turbojpeg (goal: at most 1.1).
#include "core/ImageImport.h"

#include "PhotoBench.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string& Photo() {
    static std::string path = [] {
        std::string p =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_photo.jpg";
        // The camera-like picture of the photo benchmarks, compressed by turbojpeg itself.
        const std::vector<unsigned char> jpeg = photobench::Compress(4000, 3000, 90);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return p;
    }();
    return path;
}

double Ours() {
    const auto start = std::chrono::steady_clock::now();
    CJpgImport import;
    import.Open(Photo().c_str());
    std::vector<uint8_t> rows(size_t(Rows24Stride(500)) * 375);
    BITMAPINFOHEADER header{};
    ImageImportOptions options;
    options.reductions = IMPORT_REDUCE_EIGHTH;
    if (import.Import(&header, rows.data(), int32_t(rows.size()), &options) != IMPORT_OK)
        abort();
    benchmark::DoNotOptimize(rows.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Turbo() {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(Photo(), std::ios::binary);
    std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tjhandle decompressor = tjInitDecompress();
    std::vector<unsigned char> bgr(size_t(Rows24Stride(500)) * 375);
    if (tjDecompress2(decompressor, jpeg.data(), jpeg.size(), bgr.data(), 500, Rows24Stride(500), 375,
                      TJPF_BGR, TJFLAG_BOTTOMUP) != 0)
        abort();
    tjDestroy(decompressor);
    benchmark::DoNotOptimize(bgr.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_JpegEighthImport(benchmark::State& state) {
    Ours();
    Turbo();
    double ours = 0, turbo = 0;
    for (auto _ : state) {
        ours += Ours();
        turbo += Turbo();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["turbojpeg_ms"] = turbo / n * 1e3;
    state.counters["ratio"] = ours / turbo;
}
BENCHMARK(BM_JpegEighthImport)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
