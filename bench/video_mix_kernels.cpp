// The frame mixes on full-HD RGB24 beside pixman compositing the same number of r8g8b8 pixels in
// the same run: AlphaMixWithAlphaBitmap against PIXMAN_OP_OVER through an a8 mask, CrossFade
// against OVER through a solid mask of the source volume (an opaque source makes that the same
// weighted sum), AddMix24 against PIXMAN_OP_ADD. Each runs the plain loops (/0) and the SSE2
// routines (/1). Goal: the SSE2 paths at least as fast as pixman (ratio <= 1).
//
// Counters: ours_ms and pixman_ms per call, ratio = ours / pixman.
#include "PixmanPeer.h"

#include "audio/samples/ProcessorFeatures.h"
#include "frames/bm_lpbi.h"
#include "video/MixPrimitives.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// A 24-bit packed bitmap and a pixman image of the same layout over pixels of its own.
struct Picture {
    Picture(int w, int h, WORD bits, uint32_t seed) : header(AllocDIB(w, h, bits, 12)) {
        const DWORD bytes = GetDIBStride(header) * h;
        for (DWORD i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            Bits()[i] = static_cast<BYTE>(seed >> 24);
        }
        peer.assign(Bits(), Bits() + bytes);
        pix = pixman_image_create_bits(bits == 24 ? PIXMAN_r8g8b8 : PIXMAN_a8, w, h,
                                       reinterpret_cast<uint32_t*>(peer.data()), GetDIBStride(header));
    }
    ~Picture() {
        pixman_image_unref(pix);
        FreeDIB(header, 12);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    BYTE* Bits() const { return GetDIBBits(header); }

    BITMAPINFOHEADER* header;
    std::vector<BYTE> peer;
    pixman_image_t* pix;
};

const RECT kAll{0, 0, kW, kH};

// Runs ours with the SSE2 routines allowed or not, pixman beside it.
template <typename O, typename P> void Compare(benchmark::State& state, O ours, P peer) {
    const ProcessorFeatures saved = GetProcessorFeatures();
    ApplyUseKatmaiSetting(&GetProcessorFeatures(), static_cast<int>(state.range(0)));
    if (state.range(0) && !IsSse2Enabled(GetProcessorFeatures()))
        state.SkipWithError("no SSE2 on this processor");
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 10);
    GetProcessorFeatures() = saved;
    state.counters["ours_ms"] = t.oursMs;
    state.counters["pixman_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_AlphaMixWithAlphaBitmap(benchmark::State& state) {
    Picture dst(kW, kH, 24, 1), src(kW, kH, 24, 2), mask(kW, kH, 8, 3);
    Compare(
        state,
        [&] {
            AlphaMixWithAlphaBitmap(dst.header, dst.Bits(), kAll, src.header, src.Bits(), kAll, mask.header,
                                    mask.Bits(), 256, 256, false, false);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src.pix, mask.pix, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
}

void BM_CrossFade(benchmark::State& state) {
    Picture dst(kW, kH, 24, 4), src(kW, kH, 24, 5);
    const pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* volume = pixman_image_create_solid_fill(&half);
    BOOL active = FALSE;
    Compare(
        state,
        [&] {
            CrossFade(dst.header, dst.Bits(), kAll, nullptr, nullptr, &active, 128, src.header, src.Bits(),
                      kAll, nullptr, nullptr, 128);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src.pix, volume, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
    pixman_image_unref(volume);
}

void BM_AddMix24(benchmark::State& state) {
    Picture dst(kW, kH, 24, 6), src(kW, kH, 24, 7);
    Compare(
        state, [&] { AddMix24(dst.header, dst.Bits(), src.header, src.Bits(), kAll); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_ADD, src.pix, nullptr, dst.pix, 0, 0, 0, 0, 0, 0, kW, kH);
        });
}

} // namespace

BENCHMARK(BM_AlphaMixWithAlphaBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrossFade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddMix24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
