// The title picture's alpha steps on 1920x1080 beside their peers in the same run:
// RemovePremultiplication by its cached tables beside the direct division on the same bytes
// (ratio = tables / direct, goal below 0.5), and one GrowAlphaByOnePixel pass beside the image
// library's 3 x 3 dilation of the same 8-bit plane (ratio = ours / iplDilate, goal within 1.5).
#include "SideBySide.h"

#include "frames/bm_lpbi.h"
#include "imaging/RuviIpl.h"
#include "titles/TitleEffects.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

struct Dib {
    BITMAPINFOHEADER* h;
    Dib(WORD bits) : h(AllocDIB(kW, kH, bits, 17)) {}
    ~Dib() { FreeDIB(h, 17); }
    BYTE* Bits() const { return GetDIBBits(h); }
    size_t Size() const { return GetDIBImageSize(h); }
};

// Text-like coverage: runs of 0, 255 and soft edges.
BYTE Coverage(int x, int y) {
    const int v = (x * 5 + y * 3 + ((x * y) >> 7)) & 255;
    return v < 96 ? 0 : v > 200 ? 255 : static_cast<BYTE>(v);
}

void BM_UnpremultiplyTablesBesideDivision(benchmark::State& state) {
    Dib colour(24), alpha(8), work(24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const BYTE a = Coverage(x, y);
            GetDIBBits(alpha.h)[y * GetDIBStride(alpha.h) + x] = a;
            for (int c = 0; c < 3; ++c) // premultiplied over white
                colour.Bits()[y * GetDIBStride(colour.h) + 3 * x + c] =
                    static_cast<BYTE>((((x + c * 40) & 255) * a + 255 * (255 - a)) / 255);
        }
    const auto tables = [&] {
        std::memcpy(work.Bits(), colour.Bits(), colour.Size());
        RemovePremultiplication(work.h, work.Bits(), alpha.h, alpha.Bits(), 0xFFFFFF);
    };
    const auto direct = [&] {
        std::memcpy(work.Bits(), colour.Bits(), colour.Size());
        RemovePremultiplicationDirect(work.h, work.Bits(), alpha.h, alpha.Bits(), 0xFFFFFF);
    };
    tables(); // the table is built once, outside the timing
    const InterleavedTimes t = TimeInterleaved(state, tables, direct, 3);
    state.counters["tables_ms"] = t.oursMs;
    state.counters["division_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

struct IplDeleter {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};

void BM_GrowAlphaBesideIplDilate(benchmark::State& state) {
    Dib source(8), destination(8);
    std::unique_ptr<IplImage, IplDeleter> in(iplCreateImageHeader(
        1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_DWORD, kW, kH));
    std::unique_ptr<IplImage, IplDeleter> out(iplCreateImageHeader(
        1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL, IPL_ALIGN_DWORD, kW, kH));
    if (!in || !out || !iplAllocateImage(in.get(), 0, 0) || !iplAllocateImage(out.get(), 0, 0)) {
        state.SkipWithError("no images");
        return;
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const BYTE a = Coverage(x, y) > 230 ? 255 : 0; // glyph stems, mostly empty
            source.Bits()[y * GetDIBStride(source.h) + x] = a;
            reinterpret_cast<BYTE*>(in->imageData)[y * in->widthStep + x] = a;
        }
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { GrowAlphaByOnePixel(destination.h, destination.Bits(), source.h, source.Bits(), false); },
        [&] { iplDilate(in.get(), out.get(), 1); }, 5);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["ipl_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

} // namespace

BENCHMARK(BM_UnpremultiplyTablesBesideDivision)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GrowAlphaBesideIplDilate)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
