// Reading and scaling 1000 take thumbnails to 48 x 36: each take file holds a 160 x 120 24-bit
// thumbnail ("tmbi" + "tmbd"); ours opens the file, finds the chunks, reads the rows and
// stretches them (ReadFileThumbnail with a wanted size), beside reading the same file's bytes
// and scaling the same rows with libswscale (bilinear, one context kept), in the same run.
//
// Counters: us_per_take for each; the summary prints ratio = ours / libswscale (goal: at most 2).
#include "RuViCore/CoreFile.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/Thumbnails.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two benchmarks walk the same 1000 scratch files, which a function-local static writes on first
// use and removes at program exit. Each benchmark asks for that static before it starts its clock,
// so writing the files is not timed. Each divides its elapsed time by the number of takes it
// handled and leaves the result in a global, from which main prints the ratio after the runs.
constexpr int kTakes = 1000;
constexpr int kWidth = 160, kHeight = 120;
constexpr int kOutWidth = 48, kOutHeight = 36;
// Bitmap rows are padded to whole 32-bit words. 160 pixels take 3840 bits, exactly 120 words, so a
// row is 480 bytes and the picture 57600.
constexpr int kStride = ((kWidth * 24 + 31) / 32) * 4;

struct Takes {
    std::string folder;
    std::vector<std::string> paths;
    Takes() {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_take_thumbs_" +
                 std::to_string(getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        BITMAPINFOHEADER* b = AllocPackedBitmap(kWidth, kHeight, 24, THUMBNAIL_CHUNK_MEMORY_TYPE);
        for (int i = 0; i < kTakes && b; ++i) {
            // A 24-bit bitmap has no colour table here, so its rows start right behind the header.
            auto* rows = reinterpret_cast<uint8_t*>(b + 1);
            // The cast keeps the low 8 bits, so values wrap: byte 40 of take 3 is 283 - 256 = 27.
            // Neighbouring takes differ in every byte.
            for (DWORD k = 0; k < b->biSizeImage; ++k)
                rows[k] = static_cast<uint8_t>(k * 7 + i);
            paths.push_back(folder + "/Take" + std::to_string(i) + ".tak");
            HMMIO f =
                mmioOpen(const_cast<char*>(paths.back().c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
            MMCKINFO form = {};
            if (!f || !OpenRiffForm(f, &form, CKID_KVOR) ||
                !WriteThumbnailChunks(f, paths.back().c_str(), b) || !CloseChunk(f, &form)) {
                std::fprintf(stderr, "writing %s failed\n", paths.back().c_str());
                std::exit(1);
            }
            mmioClose(f, 0);
        }
        FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
    }
    ~Takes() { std::filesystem::remove_all(folder); }
};

Takes& TheTakes() {
    static Takes takes;
    return takes;
}

// Microseconds per take from the last completed run of each benchmark; 0 until a run gets to its
// end.
double g_oursUs = 0;
double g_swsUs = 0;

void BM_OursReadAndScale(benchmark::State& state) {
    Takes& takes = TheTakes();
    const SIZE wanted = {kOutWidth, kOutHeight};
    int64_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::string& path : takes.paths) {
            HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
            BITMAPINFOHEADER* b =
                f ? ReadFileThumbnail(path.c_str(), f, THUMBNAIL_CHUNK_MEMORY_TYPE, &wanted) : nullptr;
            // Closed before the result is checked, so the early return below leaves no file open.
            if (f)
                CoreFileClose(f);
            // The size test also catches a thumbnail that came back unscaled at 160 x 120, whose
            // time would not be comparable.
            if (!b || b->biWidth != kOutWidth || b->biHeight != kOutHeight) {
                state.SkipWithError("thumbnail not read");
                return;
            }
            benchmark::DoNotOptimize(b);
            // Each bitmap is released inside the timed loop, while the peer writes into one buffer
            // that it keeps.
            FreePackedBitmap(b, THUMBNAIL_CHUNK_MEMORY_TYPE);
            ++count;
        }
    }
    // The count runs over all iterations, so 3 passes divide by 3000. The fallback to 1 avoids
    // dividing by zero when no take was read.
    g_oursUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
               double(count ? count : 1);
    state.counters["us_per_take"] = g_oursUs;
}

void BM_SwscaleReadAndScale(benchmark::State& state) {
    Takes& takes = TheTakes();
    // Made before the clock starts, so setting up the scaler is not timed. BGR24 is the byte order
    // of 24-bit bitmap rows.
    SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kOutWidth, kOutHeight, AV_PIX_FMT_BGR24,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!c) {
        state.SkipWithError("sws_getContext failed");
        return;
    }
    const int outStride = ((kOutWidth * 24 + 31) / 32) * 4;
    // Both buffers live outside the loop and keep their memory from take to take.
    std::vector<uint8_t> file, out(size_t(outStride) * kOutHeight);
    int64_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const std::string& path : takes.paths) {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) {
                state.SkipWithError("open failed");
                return;
            }
            std::fseek(f, 0, SEEK_END);
            file.resize(size_t(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            const size_t got = std::fread(file.data(), 1, file.size(), f);
            std::fclose(f);
            // The rows follow "RIFF", "KVOR", the 40-byte header chunk and the data chunk's head;
            // bottom-up, so scaled from the last row with a negative stride.
            const size_t rowsAt = 12 + 8 + 40 + 8;
            // The offset is 68, so a file must hold at least 68 + 57600 = 57668 bytes; without
            // this test the scaler could read past the buffer.
            if (got < rowsAt + size_t(kStride) * kHeight) {
                state.SkipWithError("short file");
                return;
            }
            // The last stored row is the top of the picture. It starts 480 * 119 = 57120 bytes
            // after the first, and each step of -480 moves one row down the picture.
            const uint8_t* src[1] = {file.data() + rowsAt + size_t(kStride) * (kHeight - 1)};
            const int srcStride[1] = {-kStride};
            // The output is bottom-up too, with rows of 144 bytes, so its top row starts at 144 *
            // 35 = 5040.
            uint8_t* dst[1] = {out.data() + size_t(outStride) * (kOutHeight - 1)};
            const int dstStride[1] = {-outStride};
            sws_scale(c, src, srcStride, 0, kHeight, dst, dstStride);
            benchmark::DoNotOptimize(out.data());
            ++count;
        }
    }
    g_swsUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
              double(count ? count : 1);
    state.counters["us_per_take"] = g_swsUs;
    sws_freeContext(c);
}

// One iteration is a pass over 1000 takes, so the milliseconds reported per iteration read
// directly as microseconds per take.
BENCHMARK(BM_OursReadAndScale)->MinTime(1.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleReadAndScale)->MinTime(1.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Prints nothing when the libswscale side was filtered out or stopped early, as the ratio
    // would then divide by zero.
    if (g_swsUs > 0)
        std::printf(
            "1000 take thumbnails read and scaled to 48 x 36: ours %.1f us, libswscale %.1f us a take, "
            "ratio %.2f (goal <= 2)\n",
            g_oursUs, g_swsUs, g_oursUs / g_swsUs);
    benchmark::Shutdown();
    return 0;
}
