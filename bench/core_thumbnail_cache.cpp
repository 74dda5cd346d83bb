// Thumbnail look-up in a folder cache of 10,000 entries through the process-wide side-data cache
// over the shared write-through file (select the media file, read its picture object, inside one
// transaction as the thumbnail loaders hold it), beside reading the same bytes straight from a
// file of their own (open, read, close), in the same run.
//
// Counters: ns_per_lookup for each; the summary prints ratio = cache / file (goal: at most 2).
#include "core/FileRelatedCache.h"
#include "core/LockedWriteThroughCacheFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 10000;
// The count comes to 4 + 40 + 9216 = 9260 bytes. A row of 64 pixels takes 192 bytes, already a
// multiple of four, so no row padding is added.
constexpr unsigned kThumbnailBytes = 4 + 40 + 64 * 48 * 3; // a 64 x 48 bitmap thumbnail

// Holds one set of bytes per entry twice: as object 1 of the side-data cache and as a plain file.
// The media files themselves are never written here; their paths serve only as keys for
// SelectFile.
struct Folder {
    std::string path;
    std::vector<std::string> media;
    std::vector<std::string> plain;
    Folder() {
        path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_thumbcache_bench_" +
               std::to_string(getpid());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path + "/plain");
        std::vector<unsigned char> bytes(kThumbnailBytes);
        CFileRelatedCacheObjectForCDMedia* cache = GetProcessFileRelatedCache();
        for (int i = 0; i < kEntries; ++i) {
            media.push_back(path + "/clip" + std::to_string(i) + ".mpg");
            plain.push_back(path + "/plain/clip" + std::to_string(i) + ".thumb");
            // The pattern wraps at 256, so entry 300 starts with byte 44. Both stores get it from
            // this one buffer.
            for (size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<unsigned char>(i + b);
            FILE* f = fopen(plain.back().c_str(), "wb");
            if (f) {
                fwrite(bytes.data(), 1, bytes.size(), f);
                fclose(f);
            }
            // An entry must be selected before its object is written. The hold begins after the
            // first selection and ends after the last write, so all 10,000 writes share one
            // BeginHold/EndHold pair.
            cache->SelectFile(media.back().c_str(), nullptr);
            if (i == 0)
                CLockedWriteThroughCacheFileFactory::BeginHold(cache->GetCacheFileObject());
            cache->WriteObject(1, bytes.data(), kThumbnailBytes, 0, kThumbnailBytes);
        }
        CLockedWriteThroughCacheFileFactory::EndHold(cache->GetCacheFileObject());
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// The static local fills the folder once, on the first call, even if the library enters a
// benchmark function several times. Both benchmarks call this before reading the clock, so the
// filling is not counted.
Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// Both means are in nanoseconds and stay 0 until their benchmark has run. A repeated run
// overwrites the earlier value.
double g_cacheNs = 0;
double g_fileNs = 0;

void BM_CacheLookup(benchmark::State& state) {
    Folder& folder = TheFolder();
    CFileRelatedCacheObjectForCDMedia* cache = GetProcessFileRelatedCache();
    std::vector<unsigned char> buffer(kThumbnailBytes);
    uint32_t x = 12345;
    int64_t lookups = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Both benchmarks start from 12345 and step alike, so they visit the entries in the same
        // order. The first step gives 87628868, which shifted right by 8 is 342300, hence entry
        // 2300. The shift drops the low bits, which repeat after at most 256 steps in a generator
        // modulo 2^32.
        x = x * 1664525u + 1013904223u;
        const std::string& media = folder.media[(x >> 8) % kEntries];
        BOOL ok = cache->SelectFile(media.c_str(), nullptr);
        CFile* file = cache->GetCacheFileObject();
        CLockedWriteThroughCacheFileFactory::BeginHold(file);
        const int size = cache->GetObjectSize(1);
        // The size is compared first and && stops there on a mismatch, so ReadObject never gets a
        // length larger than the buffer.
        ok = ok && size == int(kThumbnailBytes) && cache->ReadObject(1, buffer.data(), unsigned(size), 0);
        // The hold ends before the result is tested, so a failed look-up releases it too.
        CLockedWriteThroughCacheFileFactory::EndHold(file);
        if (!ok)
            state.SkipWithError("look-up failed");
        benchmark::DoNotOptimize(buffer.data());
        ++lookups;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // One pair of clock reads spans the whole loop, so the mean includes the index step and the
    // string access. The divisor falls back to 1 when nothing ran.
    g_cacheNs = ns / double(lookups ? lookups : 1);
    state.counters["ns_per_lookup"] = g_cacheNs;
}

void BM_PlainFileRead(benchmark::State& state) {
    Folder& folder = TheFolder();
    std::vector<unsigned char> buffer(kThumbnailBytes);
    uint32_t x = 12345;
    int64_t lookups = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        const std::string& plain = folder.plain[(x >> 8) % kEntries];
        FILE* f = fopen(plain.c_str(), "rb");
        // A file that will not open counts as 0 bytes read, so the length test below catches both
        // a failed open and a short read.
        size_t got = f ? fread(buffer.data(), 1, buffer.size(), f) : 0;
        if (f)
            fclose(f);
        if (got != kThumbnailBytes)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
        ++lookups;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_fileNs = ns / double(lookups ? lookups : 1);
    state.counters["ns_per_lookup"] = g_fileNs;
}

// The library raises the iteration count until a run lasts about a second, and the last run
// supplies the figure for the summary.
BENCHMARK(BM_CacheLookup)->MinTime(1.0);
BENCHMARK(BM_PlainFileRead)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio needs a divisor, so nothing is printed when a filter leaves out the plain-file
    // benchmark.
    if (g_fileNs > 0)
        std::printf("thumbnail look-up: cache %.0f ns, plain file %.0f ns, ratio %.2f (goal <= 2)\n",
                    g_cacheNs, g_fileNs, g_cacheNs / g_fileNs);
    benchmark::Shutdown();
    return 0;
}
