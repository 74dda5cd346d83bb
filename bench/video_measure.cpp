// The cost of the engine's performance measuring on a 1920x1080 RGB24 frame: the same frame work
// (source copy, placement copy, three effect steps, the mix and the paint copy) once with every
// point of the measuring tree registered and measuring on (the frame walk, a start and stop at
// each stage, effect stopwatches), once with every slot null and the effect steps told not to
// measure, in the same run, taking turns (goal: measured_over_null within 1.02).
//
// Counters: measured_ms and null_ms per frame, the ratio, and measuring_us: the measuring calls of
// one frame alone, without the pixel work.
#include "SideBySide.h"

#include "video/FxMeasure.h"
#include "video/PerformanceTree.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kBytes = size_t(kWidth) * kHeight * 3;

struct Frames {
    std::vector<uint8_t> source, work, mixed, shown;
    uint8_t lut[256];
    Frames() : source(kBytes), work(kBytes), mixed(kBytes), shown(kBytes) {
        uint32_t seed = 7;
        for (uint8_t& b : source) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        for (int i = 0; i < 256; ++i)
            lut[i] = static_cast<uint8_t>(i * 3 / 4 + 32);
    }
};

void Brightness(Frames& f) {
    for (uint8_t& b : f.work)
        b = f.lut[b];
}

void MirrorHorizontal(Frames& f) {
    const size_t stride = size_t(kWidth) * 3;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = f.work.data() + y * stride;
        for (int l = 0, r = kWidth - 1; l < r; ++l, --r)
            for (int c = 0; c < 3; ++c)
                std::swap(row[3 * l + c], row[3 * r + c]);
    }
}

void Invert(Frames& f) {
    for (uint8_t& b : f.work)
        b = static_cast<uint8_t>(255 - b);
}

void Mix(Frames& f) {
    for (size_t i = 0; i < kBytes; ++i)
        f.mixed[i] = static_cast<uint8_t>((f.work[i] + f.source[i] + 1) >> 1);
}

// A start and stop of a table point, as the engine's stages measure.
struct Stage {
    PerfSlot* slot;
    Stage(EPerfPoint point) : slot(&g_perfSlots[point]) { StartMeasure(slot, false, false); }
    ~Stage() { StopMeasure(slot, false); }
};

// One frame; runFlags 8 tells the effect steps not to measure. With null slots every Stage is a
// test of its slot.
void RenderFrame(Frames* f, uint32_t runFlags) {
    static CFxStopwatch brightness("RFX_BRIGHTNESS"), mirror("FX_MIRROR_HORIZ"), invert("BenchInvert");
    BeginFrameMeasure();
    {
        Stage draw(PP_DrawBMPAVI);
        {
            Stage prepare(PP_PrepareGBuff);
            {
                Stage fetch(PP_GetVideoFrame);
                Stage read(PP_FrameRead);
                Stage decompress(PP_Decompress);
                if (f)
                    std::memcpy(f->work.data(), f->source.data(), kBytes);
            }
            {
                Stage place(PP_MoveZoomRot);
                Stage copy(PP_Memcpy);
                if (f)
                    std::memcpy(f->shown.data(), f->work.data(), kBytes);
            }
            {
                Stage effects(PP_DoSingleFX);
                {
                    CFxMeasure m(brightness, runFlags);
                    if (f)
                        Brightness(*f);
                }
                {
                    CFxMeasure m(mirror, runFlags);
                    if (f)
                        MirrorHorizontal(*f);
                }
                {
                    CFxMeasure m(invert, runFlags);
                    if (f)
                        Invert(*f);
                }
            }
        }
        {
            Stage mix(PP_Mix);
            if (f)
                Mix(*f);
        }
        {
            Stage paint(PP_PaintVideo);
            Stage prepare(PP_PaintVideoPrepare);
            Stage direct(PP_PaintVideoDirect);
            if (f)
                std::memcpy(f->shown.data(), f->mixed.data(), kBytes);
        }
    }
    EndFrameMeasure();
    if (f)
        benchmark::DoNotOptimize(f->shown.data());
}

void MeasuringOn() {
    RegisterAllMeasuringPoints();
    RenderFrame(nullptr, 0); // the effect points registered by code, too
    EnableAllMeasures(true);
}

void BM_MeasuredFrame_1920x1080(benchmark::State& state) {
    Frames frames;
    double measured = 0, null = 0;
    int rounds = 0;
    auto on = [&] { RenderFrame(&frames, 0); };
    auto off = [&] { RenderFrame(&frames, 8); };
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            if ((rounds + side) % 2) {
                MeasuringOn();
                measured += TimeMs(on, 4);
            } else {
                FreePerformanceTree(); // every slot null
                null += TimeMs(off, 4);
            }
        }
        ++rounds;
    }
    // The measuring calls of one frame on their own.
    MeasuringOn();
    const double measuringMs = TimeMs([] { RenderFrame(nullptr, 0); }, 2000);
    FreePerformanceTree();
    if (rounds == 0)
        return;
    state.counters["measured_ms"] = measured / rounds;
    state.counters["null_ms"] = null / rounds;
    state.counters["measured_over_null"] = measured / null;
    state.counters["measuring_us"] = measuringMs * 1000.0;
}

} // namespace

BENCHMARK(BM_MeasuredFrame_1920x1080)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
