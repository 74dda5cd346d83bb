// The bitmap scalers beside libswscale on the same BGR24 buffers in the same run:
// StretchCopyBitmap 720x576 -> 1920x1080 (SWS_BILINEAR) and 1920x1080 -> 720x576 with
// supersampling (SWS_AREA), StretchNearest24 720x576 -> 1920x1080 (SWS_POINT), BoxReduce24
// 1440x1152 -> 720x576 (SWS_AREA), and AreaScale24 of a 4000x3000 still into a 1280x720
// rectangle that moves by fractions of a pixel (SWS_AREA 4000x3000 -> 1280x720).
// Goals: ratio <= 1.5 for the first four, <= 2 for the area scaler.
//
// Counters: ours_ms and swscale_ms per call, ratio = ours / swscale.
#include "PixmanPeer.h"

#include "frames/bm_lpbi_scale.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

namespace {

// Owns one 24-bit DIB filled with noise. The seed fixes every byte, so each run scales the same
// pixels. Copying is deleted because the destructor frees the header, and a copy would free it
// twice.
struct Picture {
    Picture(int w, int h, uint32_t seed) : header(AllocDIB(w, h, 24, 12)), width(w), height(h) {
        const DWORD bytes = GetDIBStride(header) * h;
        for (DWORD i = 0; i < bytes; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The top byte
            // is taken because the low bits of such a sequence repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            Bits()[i] = static_cast<BYTE>(seed >> 24);
        }
    }
    ~Picture() { FreeDIB(header, 12); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    BYTE* Bits() const { return GetDIBBits(header); }
    int Stride() const { return static_cast<int>(GetDIBStride(header)); }
    RECT Whole() const { return RECT{0, 0, width, height}; }

    BITMAPINFOHEADER* header;
    int width, height;
};

// swscale of the whole source into the whole destination, a context made once.
struct Peer {
    // Keeps references to both pictures, so they must outlive the peer. The benchmarks declare the
    // peer after its pictures, and it is therefore destroyed first.
    Peer(const Picture& from, const Picture& to, int flags)
        : from(from), to(to),
          context(sws_getContext(from.width, from.height, AV_PIX_FMT_BGR24, to.width, to.height,
                                 AV_PIX_FMT_BGR24, flags, nullptr, nullptr, nullptr)) {}
    ~Peer() { sws_freeContext(context); }
    void operator()() const {
        const uint8_t* in[4] = {from.Bits(), nullptr, nullptr, nullptr};
        uint8_t* out[4] = {to.Bits(), nullptr, nullptr, nullptr};
        const int inStride[4] = {from.Stride(), 0, 0, 0}, outStride[4] = {to.Stride(), 0, 0, 0};
        // Both sides are passed in memory order with positive strides, so bottom-up rows stay
        // bottom-up and no flip is needed.
        sws_scale(context, in, inStride, 0, from.height, out, outStride);
    }
    const Picture& from;
    const Picture& to;
    SwsContext* context;
};

template <typename O> void Compare(benchmark::State& state, O ours, const Peer& peer) {
    // sws_getContext returns null on failure, so this check must come before the timing, where
    // sws_scale would use the context.
    if (!peer.context) {
        state.SkipWithError("no swscale context");
        return;
    }
    const InterleavedTimes t = TimeInterleaved(
        state, ours, [&] { peer(); }, 5);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["swscale_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_StretchCopyEnlarge(benchmark::State& state) {
    Picture src(720, 576, 1), dst(1920, 1080, 2), peerDst(1920, 1080, 3);
    const RECT sr = src.Whole(), dr = dst.Whole();
    Peer peer(src, peerDst, SWS_BILINEAR);
    Compare(
        state, [&] { StretchCopyBitmap(dst.header, dst.Bits(), &dr, src.header, src.Bits(), &sr); }, peer);
}

void BM_StretchCopySupersample(benchmark::State& state) {
    // Nothing here sets the flags back, so benchmarks that run later in the process run after this
    // call. BM_StretchCopyEnlarge is registered ahead of this one and runs before it.
    SetVideoEngineFlags(0x10000007u);
    Picture src(1920, 1080, 4), dst(720, 576, 5), peerDst(720, 576, 6);
    const RECT sr = src.Whole(), dr = dst.Whole();
    Peer peer(src, peerDst, SWS_AREA);
    Compare(
        state, [&] { StretchCopyBitmap(dst.header, dst.Bits(), &dr, src.header, src.Bits(), &sr); }, peer);
}

void BM_StretchNearest24(benchmark::State& state) {
    Picture src(720, 576, 7), dst(1920, 1080, 8), peerDst(1920, 1080, 9);
    const RECT sr = src.Whole(), dr = dst.Whole();
    Peer peer(src, peerDst, SWS_POINT);
    Compare(
        state, [&] { StretchNearest24(dst.header, dst.Bits(), &dr, src.header, src.Bits(), &sr); }, peer);
}

void BM_BoxReduce24(benchmark::State& state) {
    Picture src(1440, 1152, 10), dst(720, 576, 11), peerDst(720, 576, 12);
    Peer peer(src, peerDst, SWS_AREA);
    Compare(
        state, [&] { BoxReduce24(src.Bits(), dst.Bits(), 720, 576, 2, 2); }, peer);
}

void BM_AreaScale24MovingRectangle(benchmark::State& state) {
    // The larger destination leaves room for the movement, while the peer fills exactly 1280x720,
    // the same output area.
    Picture src(4000, 3000, 13), dst(1920, 1080, 14), peerDst(1280, 720, 15);
    const RECT sr = src.Whole();
    Peer peer(src, peerDst, SWS_AREA);
    int step = 0;
    Compare(
        state,
        [&] {
            // The wrapped steps keep the rectangle inside the destination: x ends at 100 + 0.37 *
            // 499 + 1280 = 1564.63 of 1920, y at 50 + 0.23 * 699 + 720 = 930.77 of 1080.
            const double x = 100.0 + 0.37 * (step % 500), y = 50.0 + 0.23 * (step % 700);
            ++step;
            AreaScale24(dst.header, dst.Bits(), TAreaRect{x, y, x + 1280, y + 720}, src.header, src.Bits(),
                        sr, FALSE);
        },
        peer);
}

} // namespace

BENCHMARK(BM_StretchCopyEnlarge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchCopySupersample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchNearest24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxReduce24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaScale24MovingRectangle)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
