// The geometry pages' hot paths beside plain peers in the same run:
// - a tracker drag step of the movement page (TrackerQuadChanged with the keyframe written at the
//   cursor) beside the plain CSizePos::SetSrcRectForHandle call (frame mode, no aspect; goal: at
//   most 2 times, no allocation after the first step), and beside the call as the page's camera
//   makes it (in its source-view mode, with the page's region aspect); no outside program does this
//   step, so both sides are our own code;
// - SampleKeyColours over 700 x 560 pixels beside a plain min/max loop over the same bytes (goal:
//   at most 1.5 times);
// - LoadDecorationContent of 8 groups of 200 decorations with translations beside a walk of the
//   same folders reading one profile value per file (goal: at most 2 times).
// The summary prints each ratio = ours / peer.
#include "AllocationCounter.h"
#include "BenchGuiRun.h"
#include "EasyFxScene.h"
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "easyfx/ZezaFx_ColorPages.h"
#include "easyfx/ZezaFx_Decorate.h"
#include "easyfx/ZezaFx_Move.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/SizePositionGeometry.h"

#include <win32/profile.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

InterleavedTimes g_drag, g_dragPlain, g_sample, g_content;
std::vector<double> g_dragRatios, g_dragPlainRatios;
long g_dragAllocations = -1;

void BM_TrackerDragStep(benchmark::State& state) {
    Scene scene;
    CZezaFx_MoveSubPage page;
    page.BindWithoutWindow(scene.arrangement, scene.object);
    page.SetCropAspect(0.0);
    page.RunMoveWithoutWindow(MOVE_ZOOM_IN);
    // A keyframe set by hand: a drag writes the key at the cursor.
    page.GetCameraModel().ClearKeyframeCurveFlags(CAMERA_MOVE_GENERATED);
    // The call alone as the page's camera makes it, and the plain call.
    CSizePos peer, plain;
    peer.SetModeFlags(page.GetCameraModel().GetModeFlags());
    const double aspect = page.GetCropAspect();
    for (CSizePos* p : {&peer, &plain}) {
        p->SetObject(scene.object, scene.arrangement);
        p->SetViewRect(RECT{0, 0, 384, 216});
    }
    page.GetCameraModel().SetViewRect(RECT{0, 0, 384, 216});
    // The bottom-right corner of the whole view pulled in a little further at every step; the page
    // writes the selected key (the zoom's end) each time.
    const Quadrangle before = QuadrangleFromRect(RECT{0, 0, 384, 216});
    int step = 0;
    const auto drag = [&] {
        Quadrangle dragged = QuadrangleFromRect(RECT{0, 0, 300 + step % 7, 170 + step % 5});
        ++step;
        page.TrackerQuadChanged(2, before, &dragged, false);
    };
    drag(); // the first step may make the curve points
    g_counting = true;
    g_allocations = 0;
    for (int i = 0; i < 5; ++i)
        drag();
    g_counting = false;
    g_dragAllocations = g_allocations;
    const RECT old{0, 0, 1920, 1080};
    const auto alone = [&](CSizePos& camera, double regionAspect) {
        const RECT r{0, 0, 300 + step % 7, 170 + step % 5};
        ++step;
        benchmark::DoNotOptimize(camera.SetSrcRectForHandle(r, regionAspect, 2, old, 0));
    };
    // Each round: 50 steps beside 50 calls as the page's camera makes them, then 50 steps beside 50
    // plain calls, in turn going first; the printed ratios are the medians of the rounds' ratios.
    double o = 0, p = 0, q = 0, r = 0;
    int round = 0;
    const auto peerCall = [&] { alone(peer, aspect); };
    const auto plainCall = [&] { alone(plain, 0.0); };
    for (auto _ : state) {
        double ours1 = 0, peer1 = 0, ours2 = 0, plain2 = 0;
        InterleavedRound(drag, peerCall, 50, round, ours1, peer1);
        InterleavedRound(drag, plainCall, 50, round, ours2, plain2);
        ++round;
        o += ours1, p += peer1, q += ours2, r += plain2;
        g_dragRatios.push_back(ours1 / peer1);
        g_dragPlainRatios.push_back(ours2 / plain2);
    }
    if (round > 0) {
        g_drag = {o / round, p / round};
        g_dragPlain = {q / round, r / round};
    }
    peer.FreeKeyframes();
    plain.FreeKeyframes();
    page.GetCameraModel().FreeKeyframes();
    page.BindWithoutWindow(nullptr, nullptr);
}

void BM_SampleKeyColours(benchmark::State& state) {
    constexpr int kW = 700, kH = 560;
    const int stride = (kW * 3 + 3) & ~3;
    std::vector<uint8_t> bits(size_t(stride) * kH);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = uint8_t(i * 2654435761u >> 24);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = kW;
    info.biHeight = kH;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    PlayListEntry object{};
    int32_t sink = 0;
    g_sample = TimeInterleaved(
        state,
        [&] {
            SampleKeyColours(&object, &info, bits.data(), true, RECT{-5, -5, kW + 5, kH + 5});
        },
        [&] {
            int32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
            for (int y = 0; y < kH; ++y) {
                const uint8_t* row = bits.data() + size_t(kH - 1 - y) * stride;
                for (int x = 0; x < kW; ++x)
                    for (int c = 0; c < 3; ++c) {
                        lo[c] = std::min<int32_t>(lo[c], row[3 * x + 2 - c]);
                        hi[c] = std::max<int32_t>(hi[c], row[3 * x + 2 - c]);
                    }
            }
            sink += lo[0] + hi[2];
            benchmark::DoNotOptimize(sink);
        },
        3);
}

void BM_LoadDecorationContent(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("easyfx_content_" + std::to_string(::getpid()));
    std::string description = "[easyfx]\n";
    for (int g = 0; g < kDecorationGroups; ++g) {
        const fs::path folder = root / ("group" + std::to_string(g));
        fs::create_directories(folder);
        std::ofstream translation(folder / "translation.ini");
        for (int i = 0; i < 200; ++i) {
            const std::string base = "deco" + std::to_string(i);
            std::ofstream(folder / (base + (i % 2 ? ".cfx" : ".tfx"))) << "x";
            translation << "[" << base << "]\nname=Décoration " << i << "\nmin_length=" << (i % 5) << "\n";
        }
        description += "fun_content_dir_" + std::to_string(g + 1) + "=" + folder.string() + "\n";
    }
    std::ofstream(root / "easyfx.ini") << description;
    const std::string ini = (root / "easyfx.ini").string();
    DecorationContent content;
    size_t sink = 0;
    g_content = TimeInterleaved(
        state, [&] { LoadDecorationContent(ini, -1, &content); },
        [&] {
            char value[260];
            for (int g = 0; g < kDecorationGroups; ++g) {
                const fs::path folder = root / ("group" + std::to_string(g));
                const std::string translation = (folder / "translation.ini").string();
                for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
                    const std::string base = e.path().stem().string();
                    sink += GetPrivateProfileStringA(base.c_str(), "name", "", value, sizeof value, translation.c_str());
                }
            }
            benchmark::DoNotOptimize(sink);
        },
        1);
    fs::remove_all(root);
}

BENCHMARK(BM_TrackerDragStep)->Iterations(40);
BENCHMARK(BM_SampleKeyColours)->Iterations(10);
BENCHMARK(BM_LoadDecorationContent)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_drag.peerMs > 0 && g_dragPlain.peerMs > 0)
            std::printf(
                "geometry drag step beside the plain SetSrcRectForHandle: %.2fx (goal 2x); ours %.3f us, the "
                "plain call (frame mode, no aspect) %.3f us; beside the call as the page's camera makes it "
                "(%.3f us): %.2fx; both sides our own code, no outside peer; %ld allocations in the five "
                "steps after the first (goal 0)\n",
                Median(g_dragPlainRatios), 1000 * g_dragPlain.oursMs, 1000 * g_dragPlain.peerMs,
                1000 * g_drag.peerMs, Median(g_dragRatios), g_dragAllocations);
        if (g_sample.peerMs > 0)
            std::printf("SampleKeyColours over 700 x 560: ours %.3f ms, min/max loop %.3f ms, ratio %.2f "
                        "(goal <= 1.5)\n",
                        g_sample.oursMs, g_sample.peerMs, g_sample.oursMs / g_sample.peerMs);
        if (g_content.peerMs > 0)
            std::printf("decoration content of 8 x 200 entries: ours %.2f ms, folder walk with one profile read per "
                        "file %.2f ms, ratio %.2f (goal <= 2.0)\n",
                        g_content.oursMs, g_content.peerMs, g_content.oursMs / g_content.peerMs);
    });
}
