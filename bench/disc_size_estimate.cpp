// The smart-render part of a movie's size estimate over 500 copied segments (from five source
// files, each clip twice in the movie: runs of 50 segments): the per-file table and pick of
// PickSmartSource beside a loop that only sums the same segment list's lengths. Both walk the
// same vector of the segmenter's segments; the ratio is the table's price.
#include "SideBySide.h"

#include "Formate/ExportSegmenter.h"
#include "disc/DiscSizeEstimate.h"
#include "model/PlayListEntry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Sources {
    std::vector<std::unique_ptr<ProjektInfo>> projects;
    std::vector<std::unique_ptr<PlayListEntry>> objects;
    std::vector<CExportSegment> segments;

    Sources() {
        for (int i = 0; i < 5; ++i) {
            auto p = std::make_unique<ProjektInfo>();
            std::snprintf(p->pi_DirName, sizeof p->pi_DirName, "/home/user/Videos/Holidays 2026/");
            std::snprintf(p->pi_FileName, sizeof p->pi_FileName, "camcorder clip %02d.mpg", i);
            p->pi_VideoReader = reinterpret_cast<IWOXVideoStream*>(p.get());
            auto o = std::make_unique<PlayListEntry>();
            o->ple_PI = p.get();
            projects.push_back(std::move(p));
            objects.push_back(std::move(o));
        }
        int64_t at = 0;
        for (int i = 0; i < 500; ++i) {
            CExportSegment s;
            s.es_Start = at;
            s.es_End = at + 48000 + i;
            s.es_Mode = SEG_SMART_RENDER_MC;
            s.es_Source = objects[static_cast<size_t>(i / 50 % 5)].get();
            segments.push_back(s);
            at = s.es_End + 1;
        }
    }
};

Sources& Fixture() {
    static Sources s;
    return s;
}

void BM_SmartSourceBesideSumLoop(benchmark::State& state) {
    const std::vector<CExportSegment>& segments = Fixture().segments;
    int64_t sink = 0;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            const TSmartSource picked = PickSmartSource(segments);
            sink += picked.samples;
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            int64_t total = 0;
            for (const CExportSegment& s : segments)
                if (s.IsSmart() && s.es_Source && s.es_Source->ple_PI && s.es_Source->ple_PI->pi_VideoReader)
                    total += s.es_End - s.es_Start;
            sink += total;
            benchmark::DoNotOptimize(sink);
        },
        2000);
    state.counters["ours_us"] = t.oursMs * 1000.0;
    state.counters["sum_loop_us"] = t.peerMs * 1000.0;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    std::printf("PickSmartSource over 500 segments: %.2f us, the summing loop: %.2f us, ratio %.2f (goal 2)\n",
                t.oursMs * 1000.0, t.peerMs * 1000.0, t.peerMs > 0 ? t.oursMs / t.peerMs : 0.0);
}

} // namespace

BENCHMARK(BM_SmartSourceBesideSumLoop)->Iterations(20);
BENCHMARK_MAIN();
