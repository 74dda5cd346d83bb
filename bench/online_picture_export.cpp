// The album export's pictures beside their outside peers, in one run:
// - EncodeJpegToSize of a 4000x3000 picture to at most 200 KB (its quality search) beside one
//   tjCompress2 of the same picture at the quality the search ended with (goal: within 8x);
// - RenderPictureItem of a 4000x3000 JPEG file to the 800x600 box beside tjDecompress2 of the
//   same file, libswscale's bicubic scaling to the same size and one tjCompress2 (goal: 1.5x).
// Interleaved rounds, medians of at least 5 each; one line per goal.
#include "SideBySide.h"

#include "online/OrvelOxu.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>
extern "C" {
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
// DIB rows are padded to a multiple of 4 bytes. 4000 * 3 = 12000 already is one, so there is no
// padding here; a width of 4001 would give 12003 and a stride of 12004.
constexpr int kStride = (kWidth * 3 + 3) & ~3;

// A photograph-like picture: smooth colour fields with fine grain.
struct Picture {
    // The positive biHeight set below marks the rows as bottom-up, so the first row in bits is the
    // lowest of the picture.
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    std::vector<uint8_t> topDown; // BGR rows top first, for the peers
    Picture() {
        header.biSize = sizeof header;
        header.biWidth = kWidth;
        header.biHeight = kHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        bits.resize(size_t(kStride) * kHeight);
        // The fixed seed yields the same grain in every run, which keeps JPEG sizes and the
        // quality found comparable between runs.
        std::mt19937 random(3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &bits[size_t(y) * kStride + size_t(x) * 3];
                // Ranges from -12 to 11, one value per pixel shared by its three channels, so the
                // grain changes brightness rather than colour.
                const int grain = int(random() % 24) - 12;
                p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x / 190.0)) + grain, 0, 255));
                p[1] = uint8_t(std::clamp(int(128 + 100 * std::cos(y / 150.0)) + grain, 0, 255));
                // The ramp goes from 0 to 254 (6998 * 255 / 7000), so with the grain it can reach
                // -12 or 265. Without the clamp those values would wrap around in the byte.
                p[2] = uint8_t(std::clamp(int((x + y) * 255 / (kWidth + kHeight)) + grain, 0, 255));
            }
        topDown.resize(size_t(kWidth) * 3 * kHeight);
        // Turns the bottom-up rows over and drops any padding: row 0 here is row 2999 of bits. The
        // peers thus get tightly packed rows.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&topDown[size_t(y) * kWidth * 3], &bits[size_t(kHeight - 1 - y) * kStride], size_t(kWidth) * 3);
    }
};

// Ours and the peer once each per round, taking turns at going first; the medians of the rounds.
template <typename O, typename P> InterleavedTimes MedianInterleaved(benchmark::State& state, O ours, P peer) {
    std::vector<double> o, p;
    int round = 0;
    for (auto _ : state) {
        double a = 0, b = 0;
        InterleavedRound(ours, peer, 1, round++, a, b);
        o.push_back(a);
        p.push_back(b);
    }
    return {Median(o), Median(p)};
}

// Built on first use and then shared, so the slow pixel loop runs once. Both benchmarks reach it
// before their timed rounds.
Picture& ThePicture() {
    static Picture picture;
    return picture;
}

std::string JpegFile() {
    static std::string path;
    if (path.empty()) {
        path = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_online_bench_" +
               std::to_string(getpid()) + ".jpg";
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // A pitch of 0 means tightly packed rows, which topDown has. The null buffer with size 0
        // makes the library allocate the output, hence the tjFree below.
        tjCompress2(tj, ThePicture().topDown.data(), kWidth, 0, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, 0);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(jpeg), std::streamsize(size));
        tjFree(jpeg);
        tjDestroy(tj);
    }
    return path;
}

void BM_EncodeToSize(benchmark::State& state) {
    Picture& picture = ThePicture();
    int32_t quality = 0;
    int32_t bytes = 0;
    tjhandle tj = tjInitCompress();
    auto ours = [&] {
        void* data = nullptr;
        // The same bytes and quality variables are refilled on each call; the peer and the final
        // line read them. The returned buffer is released with free, unlike turbojpeg's own
        // buffers.
        if (EncodeJpegToSize(&picture.header, picture.bits.data(), 85, 0, 200000, &data, &bytes, &quality) != S_OK)
            state.SkipWithError("EncodeJpegToSize failed");
        std::free(data);
    };
    // One run before the rounds, because the peer needs the quality the search ends with.
    // Otherwise a round in which the peer goes first would compress at quality 0.
    ours();
    auto peer = [&] {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, picture.topDown.data(), kWidth, 0, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_420, quality, 0);
        tjFree(jpeg);
    };
    const InterleavedTimes t = MedianInterleaved(state, ours, peer);
    tjDestroy(tj);
    std::printf("EncodeJpegToSize 4000x3000 to 200 KB (%d bytes at quality %d) beside one tjCompress2: %.2fx (goal 8x)\n",
                bytes, quality, t.oursMs / t.peerMs);
}

void BM_RenderPicture(benchmark::State& state) {
    const std::string file = JpegFile();
    COrvelOxu host(0);
    COrvelOxu::_TExtPicInfo item;
    item.nType = kOxuTypePicture;
    item.strFile = file.c_str();
    TOXUExportRequest request{};
    request.size = sizeof request;
    request.type = 1;
    request.sizeClass = 2;
    auto ours = [&] {
        // Cleared for each call, so if rendering fails before setting pData, the free below gets
        // null and does nothing.
        TOXUExportResult result{};
        // 4000x3000 and 800x600 are both 4:3, so the picture fills the box and the width must be
        // exactly 800, a fifth of the original.
        if (host.RenderPictureItem(item, &request, &result) != S_OK || result.part.nWidth != 800)
            state.SkipWithError("RenderPictureItem failed");
        std::free(result.part.pData);
    };
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    // These buffers, the two turbojpeg handles and the scaling context are made once outside the
    // rounds, so the peer's time is only reading, decoding, scaling and encoding.
    std::vector<uint8_t> full(size_t(kWidth) * 3 * kHeight), small(800 * 3 * 600);
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, 800, 600, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    auto peer = [&] {
        // The file is read again in every round, since our side also starts from the file path.
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(in)), {});
        tjDecompress2(decoder, jpeg.data(), jpeg.size(), full.data(), kWidth, 0, kHeight, TJPF_BGR, 0);
        const uint8_t* src[1] = {full.data()};
        const int srcStride[1] = {kWidth * 3};
        uint8_t* dst[1] = {small.data()};
        const int dstStride[1] = {800 * 3};
        sws_scale(sws, src, srcStride, 0, kHeight, dst, dstStride);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, small.data(), 800, 0, 600, TJPF_BGR, &out, &size, TJSAMP_420, 85, 0);
        tjFree(out);
    };
    const InterleavedTimes t = MedianInterleaved(state, ours, peer);
    sws_freeContext(sws);
    tjDestroy(decoder);
    tjDestroy(encoder);
    std::remove(file.c_str());
    std::printf("RenderPictureItem 4000x3000 JPEG to 800x600 beside tjDecompress2, swscale bicubic and tjCompress2: "
                "%.2fx (goal 1.5x)\n",
                t.oursMs / t.peerMs);
}

} // namespace

// Seven iterations mean seven rounds, and with an odd number the median is one actual round, the
// fourth in order of time.
BENCHMARK(BM_EncodeToSize)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPicture)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
