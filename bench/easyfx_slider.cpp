// The optimisation page's gamma fader beside the engine in the same run: one scroll step of the
// fader (the value written into the bound picture at the cursor and the 720 x 576 preview frame
// drawn again through DrawRealTimeBMPandAvi) beside DrawRealTimeBMPandAvi drawing that frame alone
// (goal: at most 1.1 times). The picture is a 720 x 576 BMP file ImageMagick makes for the run.
// After the drag, which records nothing, the release records one undo step.
// The summary prints the ratio = ours / peer.
#include "BenchGuiRun.h"
#include "EasyFxScene.h"
#include "SideBySide.h"

#include "easyfx/ZezaFx_Optimize.h"
#include "video/PhotoProjects.h"
#include "BenchFolder.h"

#include "model/CursorStepping.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr UINT kGammaFader = 7815;

InterleavedTimes g_slider;
int g_undoSteps = -1;

// The preview's frame, 720 x 576.
void RenderPreview(ProjektInfo* arrangement, int32_t position, uint32_t) {
    RenderPreviewFrame(arrangement, position, SIZE{720, 576});
}

void BM_GammaFaderStep(benchmark::State& state) {
    Scene scene;
    ScenePicture picture(scene, "easyfx_slider");
    scene.object->ple_Flags |= PLE_SELECTED;
    SetRealTimeFrameDrawer(&RenderPreview);
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr);
    auto* page = new CZezaFx_OptimizeSubPage;
    page->CreateModeless(IDD_EASYFX_OPTIMIZE, &parent);
    page->ShowWindow(SW_SHOW);
    page->RequestRebind(true);
    const int undos = GetUndoCount(scene.arrangement);
    long position = 50;
    g_slider = TimeInterleaved(
        state,
        [&] {
            // Up and down the fader, every step a new value.
            position = position >= 99 ? 1 : position + 1;
            page->OnSliderMoved(kGammaFader, position);
        },
        [&] { DrawRealTimeBMPandAvi(scene.arrangement, GetCursorPosition(scene.arrangement), 0); }, 10);
    const bool quiet = GetUndoCount(scene.arrangement) == undos;
    page->OnSliderReleased(kGammaFader);
    g_undoSteps = quiet ? GetUndoCount(scene.arrangement) - undos : -1;
    page->DestroyWindow();
    delete page;
    parent.DestroyWindow();
    SetRealTimeFrameDrawer(nullptr);
}

BENCHMARK(BM_GammaFaderStep)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_slider.peerMs > 0)
            std::printf(
                "gamma fader step with its preview frame: ours %.3f ms, DrawRealTimeBMPandAvi alone %.3f ms, "
                "ratio %.2f (goal <= 1.1); undo steps after the drag's release: %d\n",
                g_slider.oursMs, g_slider.peerMs, g_slider.oursMs / g_slider.peerMs, g_undoSteps);
    });
}
