// One frame's geometry for 16 objects with curves, crop, anti-cropping, turns, corner offsets and
// 3D turns (CalcLocalPosition, GetPLEPosRectD, CalcObjectQuad, IsRectInQuad) beside one memcpy of
// a 1920x1080 RGB24 frame; goal ratio <= 0.05, nothing allocated over 1,000 frames (malloc hook).
// CopyVideoFrameNew of a 1080p RGB24 frame with alpha beside memcpy of the same bytes; goal <= 1.2.
//
// Counters: ours_ms and memcpy_ms per call, ratio = ours / memcpy, allocations.
#include "AllocationCounter.h"
#include "PixmanPeer.h"

#include "frames/MediaSubtypes.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectQuad.h"
#include "video/QuadGeometry.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/VideoFrameAllocator.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kObjects = 16;
const SIZE kFrame{1920, 1080};
// Equals 1920 / 1080, the shape of kFrame. The decimals matter: 16 / 9 in integers would give 1.
const double kAspect = 16.0 / 9.0;

// The objects point at the sample and source members of this same struct, so a Scene has to stay
// where it was built for as long as Frame is called.
struct Scene {
    Scene() {
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 48000;
        arrangement.pi_AntiCropOn = 1;
        for (int32_t& m : arrangement.pi_AntiCropMargins)
            m = 10;
        sample.si_Flags = SI_VIDEO;
        source.pi_Type = PI_TYPE_WAVE;
        source.pi_Res[0] = 1920, source.pi_Res[1] = 1080;
        source.pi_Periods = 48000;
        for (int i = 0; i < kObjects; ++i) {
            auto o = std::make_unique<PlayListEntry>();
            // The clearing has to come before the fields below are set, as it would wipe the two
            // pointers and the lengths.
            std::memset(static_cast<void*>(o.get()), 0, sizeof(PlayListEntry));
            o->ple_Sample = &sample;
            o->ple_PI = &source;
            o->ple_OrigSize[0] = 1920, o->ple_OrigSize[1] = 1080;
            o->ple_StartZeit = 0, o->ple_EndSample = o->ple_OrigEndSample = 48000 * 600;
            SetNewObjectEffectDefaults(o.get());
            // The width and x settings differ per object: -8000 and 0 for the first, -15500 and
            // 4500 for the last, so no two objects share a placement.
            SFXSetValue(o.get(), RFX_WIDTH, -8000 - 500 * i, 1);
            SFXSetValue(o.get(), RFX_X_POSITION, 300 * i, 1);
            SFXSetActive(o.get(), RFX_ANTI_CROPPING);
            // Two curve points, at 0 and at 48000 * 60 = 2,880,000. The 1,000 counted frames end
            // at 999 * 1920 = 1,918,080, so they all fall between the points.
            SetRubberPoint(o.get(), RFX_Y_POSITION, 0, -2000);
            SetRubberPoint(o.get(), RFX_Y_POSITION, 48000 * 60, 2000);
            SetRotationDeg(o.get(), nullptr, 0, RFX_ROTATION_Z, 7.0 * i);
            // Odd objects get a Y turn of 21 to 35 degrees, even ones a corner offset, which makes
            // eight of each kind.
            if (i % 2)
                SetRotationDeg(o.get(), nullptr, 0, FX_ROTATION_Y, 20.0 + i);
            else {
                SFXSetValue(o.get(), FX_3D_VIDEO_LEFT, 300000, 0);
                SFXSetActive(o.get(), FX_3D_VIDEO_LEFT);
            }
            // Crop values go in lowered by 32768: 100 is passed as -32668 and 1800 as -30968.
            SFXSetValue(o.get(), FX_CROP, 100 - 32768, 0);
            SFXSetValue(o.get(), FX_CROP_RIGHT, 1800 - 32768, 0);
            SFXSetValue(o.get(), FX_CROP_BOTTOM, 1080 - 32768, 0);
            SFXSetActive(o.get(), FX_CROP);
            objects.push_back(std::move(o));
        }
    }
    // Returns how many of the objects' quads contain the test rectangle. Callers hand the sum to
    // DoNotOptimize, so the geometry behind it cannot be dropped as unused.
    int Frame(int32_t position) {
        int inside = 0;
        for (auto& o : objects) {
            // No later step reads this result; volatile forces the store, so the value still has
            // to be produced.
            volatile int32_t local = CalcLocalPosition(o.get(), position, CALC_LOCAL_LOOPING);
            (void)local;
            DRECT r;
            GetPLEPosRectD(&r, o.get(), &arrangement, position, kFrame, kAspect, nullptr, 0, 0);
            DQUAD q;
            CalcObjectQuad(&q, o.get(), nullptr, position, kFrame, kAspect, r, 0);
            inside += IsRectInQuad(q, RECT{900, 500, 1000, 560}) ? 1 : 0;
        }
        return inside;
    }
    ProjektInfo arrangement{};
    SampleInfo sample{};
    ProjektInfo source{};
    std::vector<std::unique_ptr<PlayListEntry>> objects;
};

void BM_FrameGeometry16Objects(benchmark::State& state) {
    Scene scene;
    // Both buffers are written when constructed, so the timed memcpy does not pay for the first
    // touch of their pages.
    std::vector<uint8_t> a(size_t(1920) * 3 * 1080, 1), b(a.size());
    int32_t position = 0;
    // The first frame builds the curves' position indexes, once per curve.
    benchmark::DoNotOptimize(scene.Frame(0));
    // Counting is on only around these 1,000 frames, which leaves out building the scene, the
    // first frame and the timing below.
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(scene.Frame(i * 1920));
    g_counting = false;
    const long allocations = g_allocations.load();
    // The position moves on by 1920 before every call, so successive timed frames differ.
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { benchmark::DoNotOptimize(scene.Frame(position += 1920)); },
        [&] {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        },
        5);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["memcpy_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    state.counters["allocations"] = double(allocations);
}

void BM_CopyVideoFrameNew1080p(benchmark::State& state) {
    IWOXVideoAllocator* pool = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&pool))) {
        state.SkipWithError("no allocator");
        return;
    }
    RegisterVideoFrameRequestServices();
    VideoFrameRequest format;
    InitVideoFrameRequest(&format, MEDIASUBTYPE_RGB24, kFrame, -1.0, 0);
    IWOXVideoFrame* source = nullptr;
    // A success code with a null frame is treated as failure too. The pool reference is already
    // held here, so this exit has to release it.
    if (FAILED(pool->AllocVideoFrame(&source, &format, AVF_ALPHA_OPAQUE, __FILE__, __LINE__)) || !source) {
        state.SkipWithError("no frame");
        pool->Release();
        return;
    }
    // Three colour bytes and one alpha byte per pixel: 6,220,800 + 2,073,600 = 8,294,400 bytes.
    const size_t bytes = size_t(1920) * 3 * 1080 + size_t(1920) * 1080;
    std::vector<uint8_t> a(bytes, 3), b(bytes);
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            // The release is part of the timed call, so copies do not pile up from one call to the
            // next.
            IWOXVideoFrame* copy = CopyVideoFrameNew(source, pool, __FILE__, __LINE__);
            if (copy)
                copy->Release();
        },
        [&] {
            std::memcpy(b.data(), a.data(), a.size());
            benchmark::ClobberMemory();
        },
        5);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["memcpy_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    // The frame came from the pool, so its reference is given up before the pool's.
    source->Release();
    pool->Release();
}

} // namespace

BENCHMARK(BM_FrameGeometry16Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyVideoFrameNew1080p)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
