// A layer drawn turned by 17 degrees and a layer drawn into a perspective quad, 1920 x 1080,
// beside ffmpeg's rotate (bilinear) and perspective (linear) filters doing the same in process
// (libavfilter on one thread as ours, input already in each filter's pixel format). Goal: ratio <= 1 for
// each. Counters: ours_ms and peer_ms per frame, ratio = ours / peer, allocations over the timed frames after
// one warm-up frame.
#include "video/MoveStretch.h"
#include "video/PerspectiveWarp.h"

#include "AllocationCounter.h"
#include "AvFilterPeer.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;

struct TPicture {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;
    TPicture(int width, int height, int bitCount) {
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = WORD(bitCount);
        header.biCompression = BI_RGB;
        bits.resize(size_t((width * bitCount + 31) / 32 * 4) * height);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = BYTE((i * 7 + i / 5791) & 0xFF);
    }
};

// The ffmpeg peer at the frame size, its input filled plane by plane.
void FillPeerInput(AvFilterPeer& peer) {
    if (!peer.ok())
        return;
    AVFrame* in = peer.input();
    for (int p = 0; p < 4 && in->data[p]; ++p)
        std::memset(in->data[p], 0x60 + 16 * p, size_t(in->linesize[p]) * H);
}

void Report(benchmark::State& state, const InterleavedTimes& t, int64_t allocations) {
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["allocations"] = double(allocations);
}

// One warm-up call of each, then ours and the peer interleaved; only our calls' allocations count.
template <typename Ours> void MeasureBesidePeer(benchmark::State& state, Ours& ours, AvFilterPeer& peer) {
    ours();
    peer.Run();
    auto counted = [&] {
        g_counting = true;
        ours();
        g_counting = false;
    };
    g_allocations = 0;
    const InterleavedTimes t = TimeInterleaved(
        state, counted, [&] { peer.Run(); }, 3);
    Report(state, t, g_allocations.load());
}

void BM_Turned17Degrees(benchmark::State& state) {
    const bool hq = state.range(0) != 0;
    TPicture src(W, H, 24), dst(W, H, 24);
    const RECT srcRect{0, 0, W, H};
    const DRECT rect{0, 0, W, H};
    const double angle = 17.0 * std::acos(-1.0) / 180.0;
    AvFilterPeer peer(W, H, AV_PIX_FMT_BGR24, "rotate=17*PI/180:bilinear=1");
    FillPeerInput(peer);
    if (!peer.ok()) {
        state.SkipWithError("rotate filter");
        return;
    }
    auto ours = [&] {
        uint32_t flags = hq ? 0x400u : 0u;
        MoveStretchRotateBuffers(&dst.header, dst.bits.data(), nullptr, nullptr, &src.header, src.bits.data(),
                                 nullptr, nullptr, double(W) / H, &rect, &srcRect, &flags, angle, nullptr, 0);
    };
    MeasureBesidePeer(state, ours, peer);
}
BENCHMARK(BM_Turned17Degrees)->Arg(0)->Arg(1)->ArgName("hq")->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_PerspectiveQuad(benchmark::State& state) {
    TPicture src(W, H, 24), dst(W, H, 24);
    const RECT srcRect{0, 0, W, H};
    const DQUAD quad{{{200, 80}, {1750, 160}, {1860, 1000}, {90, 1040}}};
    // The same corners for ffmpeg (top-left, top-right, bottom-left, bottom-right).
    AvFilterPeer peer(W, H, AV_PIX_FMT_GBRP,
                      "perspective=200:80:1750:160:90:1040:1860:1000:interpolation=linear:sense=destination");
    FillPeerInput(peer);
    if (!peer.ok()) {
        state.SkipWithError("perspective filter");
        return;
    }
    auto ours = [&] {
        WarpPerspectiveQuad(&dst.header, dst.bits.data(), nullptr, nullptr, &quad, nullptr, &src.header,
                            src.bits.data(), nullptr, nullptr, &srcRect);
    };
    MeasureBesidePeer(state, ours, peer);
}
BENCHMARK(BM_PerspectiveQuad)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
