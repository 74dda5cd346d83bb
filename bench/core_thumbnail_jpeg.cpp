// A cached JPEG thumbnail among 10,000 entries of one folder's side-data cache: bind the record,
// test it against the media file's date and size, decode the stored picture (inside one hold, as
// the thumbnail loaders do), beside reading the same JPEG bytes from a file of their own and
// decoding them with tjDecompress2, in the same run.
//
// The summary prints ratio = cache / peer (goal: at most 1.5).
#include "core/LockedWriteThroughCacheFile.h"
#include "core/ThumbnailCache.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEntries = 10000;

// Builds the two stores to compare: thumbnails saved through records in a side-data cache, and
// JPEG files made from the same bitmaps. Unlike the process-wide cache, this one belongs to the
// fixture.
struct Folder {
    std::string path;
    std::vector<std::string> media, plain;
    // The factory must stay declared before the cache, which takes its address. Members are built
    // in declaration order and destroyed in reverse, so the factory outlives the cache.
    CLockedWriteThroughCacheFileFactory factory;
    CFileRelatedCacheObject cache{&factory};
    Folder() {
        path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_thumbjpeg_bench_" +
               std::to_string(getpid());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path + "/plain");
        // The stride rounds a row up to a multiple of four: 48 * 3 = 144 gives (144 + 3) & ~3 =
        // 144. The buffer is therefore 40 + 144 * 36 = 5224 bytes.
        const int w = 48, h = 36, stride = (w * 3 + 3) & ~3;
        std::vector<uint8_t> dib(40 + size_t(stride) * h);
        // The header lies at the start of the buffer and the pixels follow at byte 40, so this one
        // pointer stands for the whole picture. The vector must not be resized while it is in use.
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
        header->biSize = 40;
        header->biWidth = w;
        // A positive height means bottom-up rows, the order the peer also asks for with
        // TJFLAG_BOTTOMUP.
        header->biHeight = h;
        header->biPlanes = 1;
        header->biBitCount = 24;
        header->biSizeImage = DWORD(stride * h);
        CFile* held = nullptr;
        for (int i = 0; i < kEntries; ++i) {
            media.push_back(path + "/clip" + std::to_string(i) + ".mpg");
            plain.push_back(path + "/plain/clip" + std::to_string(i) + ".jpg");
            // The media file must really exist, because the look-up tests the record against its
            // date and size. It is written and closed before SetFile, so neither changes once the
            // record is bound.
            FILE* f = std::fopen(media.back().c_str(), "wb");
            std::fputs("media", f);
            std::fclose(f);
            // Starting at byte 40 leaves the header intact. The factor 7 shifts the pattern from
            // entry to entry: the first pixel byte is 40 for entry 0 and 47 for entry 1.
            for (size_t b = 40; b < dib.size(); ++b)
                dib[b] = uint8_t(i * 7 + b);
            CWoxExtendedThumbnailInfoObject record(&cache);
            record.SetFile(media.back().c_str(), 0);
            // A null pointer means that no hold has begun. Keeping the pointer hands EndHold the
            // very object that BeginHold got.
            if (!held) {
                // One hold over the whole filling: written back once at the end.
                held = cache.GetCacheFileObject();
                CLockedWriteThroughCacheFileFactory::BeginHold(held);
            }
            record.SaveThumbnail(header);
            uint8_t* jpeg = nullptr;
            int32_t length = 0;
            // The peer's JPEG comes from the same bitmap through the record's own compressor. The
            // buffer passes to the caller, which writes it out and releases it with free.
            record.CreateJpgBufferFromBitmap(header, int32_t(dib.size()), &jpeg, &length);
            f = std::fopen(plain.back().c_str(), "wb");
            std::fwrite(jpeg, 1, size_t(length), f);
            std::fclose(f);
            std::free(jpeg);
        }
        CLockedWriteThroughCacheFileFactory::EndHold(held);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

double g_cacheNs = 0, g_peerNs = 0;

// Each round pays for a new record, its binding, the date and size test, the decoding and the
// release of the picture. As in the peer, the index sequence starts from 12345, so both read the
// same entries in the same order.
void BM_CachedJpegThumbnail(benchmark::State& state) {
    Folder& folder = TheFolder();
    uint32_t x = 12345;
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        CWoxExtendedThumbnailInfoObject record(&folder.cache);
        const bool bound = record.SetFile(folder.media[(x >> 8) % kEntries].c_str(), 0);
        CFile* file = folder.cache.GetCacheFileObject();
        CLockedWriteThroughCacheFileFactory::BeginHold(file);
        BITMAPINFOHEADER* picture = nullptr;
        int32_t bytes = 0;
        // The order matters: a record that is not bound or not up to date stops the chain, and
        // LoadThumbnail is not called. The picture then stays null and the round is reported as
        // failed.
        const bool ok = bound && record.IsUpToDate() && record.LoadThumbnail(&picture, &bytes);
        CLockedWriteThroughCacheFileFactory::EndHold(file);
        if (!ok)
            state.SkipWithError("look-up failed");
        benchmark::DoNotOptimize(picture);
        // The picture is released after the hold has ended but within the timed loop, using the
        // byte count that LoadThumbnail reported.
        record.Free(picture, bytes);
        ++n;
    }
    g_cacheNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                double(n);
    state.counters["ns_per_thumbnail"] = g_cacheNs;
}

void BM_FileAndTjDecompress(benchmark::State& state) {
    Folder& folder = TheFolder();
    // One decompressor serves all rounds and is created before the clock starts, so its set-up is
    // not part of the mean.
    tjhandle tj = tjInitDecompress();
    // The file buffer holds 65536 bytes, far above the 5184 bytes of raw pixels in a 48 x 36
    // picture. The pixel buffer has 64 bytes to spare.
    std::vector<unsigned char> jpeg(1 << 16), pixels(48 * 36 * 3 + 64);
    uint32_t x = 12345;
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        FILE* f = std::fopen(folder.plain[(x >> 8) % kEntries].c_str(), "rb");
        const size_t got = f ? std::fread(jpeg.data(), 1, jpeg.size(), f) : 0;
        if (f)
            std::fclose(f);
        // A pitch of 0 means tightly packed rows of 48 * 3 = 144 bytes, the same as the bitmap's
        // stride. If the file did not open, got is 0 and the decoder reports an error for the
        // empty input.
        if (tjDecompress2(tj, jpeg.data(), (unsigned long)got, pixels.data(), 48, 0, 36, TJPF_BGR,
                          TJFLAG_BOTTOMUP) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
        ++n;
    }
    tjDestroy(tj);
    // The clock is read after tjDestroy, so that single call is spread over all n rounds.
    g_peerNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               double(n);
    state.counters["ns_per_thumbnail"] = g_peerNs;
}

BENCHMARK(BM_CachedJpegThumbnail)->MinTime(1.0);
BENCHMARK(BM_FileAndTjDecompress)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The peer's mean is the divisor, so the summary appears only if that benchmark ran.
    if (g_peerNs > 0)
        std::printf(
            "cached JPEG thumbnail: cache %.0f ns, file + tjDecompress2 %.0f ns, ratio %.2f (goal <= 1.5)\n",
            g_cacheNs, g_peerNs, g_cacheNs / g_peerNs);
    benchmark::Shutdown();
    return 0;
}
