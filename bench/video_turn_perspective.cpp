// A layer drawn turned by 17 degrees and a layer drawn into a perspective quad, 1920 x 1080,
// beside ffmpeg's rotate (bilinear) and perspective (linear) filters doing the same in process
// (libavfilter on one thread as ours, input already in each filter's pixel format). Goal: ratio <= 1 for
// each. Counters: ours_ms and peer_ms per frame, ratio = ours / peer, allocations over the timed frames after
// one warm-up frame.
#include "video/MoveStretch.h"
#include "video/PerspectiveWarp.h"

#include "AllocationCounter.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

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

// One filter graph: buffer -> filter -> buffersink, frames of one format.
class CFilterPeer {
public:
    CFilterPeer(const std::string& filter, AVPixelFormat format) {
        m_graph = avfilter_graph_alloc();
        // One thread, as ours.
        m_graph->nb_threads = 1;
        const std::string args = "video_size=" + std::to_string(W) + "x" + std::to_string(H) +
                                 ":pix_fmt=" + std::to_string(int(format)) +
                                 ":time_base=1/25:pixel_aspect=1/1";
        avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                     m_graph);
        avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     m_graph);
        AVFilterInOut* outputs = avfilter_inout_alloc();
        AVFilterInOut* inputs = avfilter_inout_alloc();
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        m_ok = avfilter_graph_parse_ptr(m_graph, filter.c_str(), &inputs, &outputs, nullptr) >= 0 &&
               avfilter_graph_config(m_graph, nullptr) >= 0;
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        m_in = av_frame_alloc();
        m_in->format = format;
        m_in->width = W;
        m_in->height = H;
        av_frame_get_buffer(m_in, 32);
        for (int p = 0; p < 4 && m_in->data[p]; ++p)
            std::memset(m_in->data[p], 0x60 + 16 * p, size_t(m_in->linesize[p]) * H);
        m_out = av_frame_alloc();
    }
    ~CFilterPeer() {
        av_frame_free(&m_in);
        av_frame_free(&m_out);
        avfilter_graph_free(&m_graph);
    }
    bool Ok() const { return m_ok; }
    void Frame() {
        m_in->pts = m_pts++;
        // A frame the graph refuses gives no output to fetch.
        if (av_buffersrc_add_frame_flags(m_source, m_in, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
            av_buffersink_get_frame(m_sink, m_out) >= 0)
            av_frame_unref(m_out);
    }

private:
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFrame* m_in = nullptr;
    AVFrame* m_out = nullptr;
    int64_t m_pts = 0;
    bool m_ok = false;
};

void Report(benchmark::State& state, const InterleavedTimes& t, int64_t allocations) {
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["allocations"] = double(allocations);
}

// One warm-up call of each, then ours and the peer interleaved; only our calls' allocations count.
template <typename Ours> void MeasureBesidePeer(benchmark::State& state, Ours& ours, CFilterPeer& peer) {
    ours();
    peer.Frame();
    auto counted = [&] {
        g_counting = true;
        ours();
        g_counting = false;
    };
    g_allocations = 0;
    const InterleavedTimes t = TimeInterleaved(
        state, counted, [&] { peer.Frame(); }, 3);
    Report(state, t, g_allocations.load());
}

void BM_Turned17Degrees(benchmark::State& state) {
    const bool hq = state.range(0) != 0;
    TPicture src(W, H, 24), dst(W, H, 24);
    const RECT srcRect{0, 0, W, H};
    const DRECT rect{0, 0, W, H};
    const double angle = 17.0 * std::acos(-1.0) / 180.0;
    CFilterPeer peer("rotate=17*PI/180:bilinear=1", AV_PIX_FMT_BGR24);
    if (!peer.Ok()) {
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
    CFilterPeer peer("perspective=200:80:1750:160:90:1040:1860:1000:interpolation=linear:sense=destination",
                     AV_PIX_FMT_GBRP);
    if (!peer.Ok()) {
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
