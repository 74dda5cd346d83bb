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

// The scene's picture object on a real picture file.
ProjektInfo* LoadPicture(Scene& scene) {
    const std::string folder =
        benchsupport::MakeTempFolder("easyfx_slider", "/tmp/movanto_bench_slider.XXXXXX");
    const std::string path = folder + "/picture.bmp";
    const std::string make =
        "convert -size 720x576 gradient:navy-orange -swirl 90 -type TrueColor 'BMP3:" + path + "'";
    if (std::system(make.c_str()) != 0)
        benchsupport::Fail("easyfx_slider", "ImageMagick made no picture");
    ProjektInfo* picture = CreateBMPProject(path.c_str(), scene.arrangement, 0);
    if (!picture)
        benchsupport::Fail("easyfx_slider", "the picture does not load");
    SIZE size{0, 0};
    GetBMPProjectSourceSize(&size, picture);
    // In use by the object: the undo step's clean-up of unused sources leaves it.
    if (SampleInfo* media = CountedListFirst<SampleInfo>(picture->pi_SampleInfoList))
        ++media->si_Users;
    scene.object->ple_PI = picture;
    scene.object->ple_OrigSize[0] = size.cx, scene.object->ple_OrigSize[1] = size.cy;
    return picture;
}

void BM_GammaFaderStep(benchmark::State& state) {
    Scene scene;
    ProjektInfo* picture = LoadPicture(scene);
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
    scene.object->ple_PI = &scene.source;
    if (SampleInfo* media = CountedListFirst<SampleInfo>(picture->pi_SampleInfoList))
        --media->si_Users;
    DeleteProjekt(picture);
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
