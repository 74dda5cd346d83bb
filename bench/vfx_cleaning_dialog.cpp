// The video cleaning dialog open on a 720 x 576 picture ImageMagick makes for the run:
// - a slider move of the brightness page (the channel written, the bypass left, the preview frame
//   painted again by the preview's worker thread, waited for) beside the preview video showing
//   that frame alone (goal: within 1.2);
// - one step of the fast-forward hold timer (the step, the position slider, the frame) beside the
//   timer's period of 25 ms (goal: under half of it).
#include "BenchFolder.h"
#include "BenchGuiRun.h"
#include "EasyFxScene.h"
#include "SideBySide.h"

#include "preview/AsyncPreviewPlayer.h"
#include "video/ObjectFrames.h"
#include "video/PhotoProjects.h"
#include "video/VideoOutput.h"
#include "vfx/VideoCleaningDlg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

InterleavedTimes g_slider;
double g_holdStepMs = -1;

// The preview paints into its own window through the engine, as in the program.
const VideoOutputServices kOutput{nullptr, nullptr, nullptr, &AsyncPreviewPlayerWindow, nullptr, nullptr};

// Runs the dialog, shown, on the picture object of a scene of its own; work runs while it is open,
// then it is cancelled.
template <typename Work> void WithDialog(Work work) {
    Scene scene;
    ScenePicture picture(scene, "vfx_cleaning_dialog");
    scene.object->ple_Flags |= PLE_SELECTED;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return q.defaultAnswer;
        if (CVideoCleaningDlg* d = GetOpenCleaningDialog()) {
            d->ShowWindow(SW_SHOW);
            work(*d, scene);
        }
        return IDCANCEL;
    });
    SetVideoOutputServices(&kOutput);
    RegisterEngineFrameRenderer();
    const bool shown = ShowVideoCleaningDialog(scene.arrangement, scene.object);
    SetOutputFrameRenderer(nullptr);
    SetVideoOutputServices(nullptr);
    if (!shown)
        benchsupport::Fail("vfx_cleaning_dialog", "the dialog did not open");
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
}

void BM_SliderMove(benchmark::State& state) {
    WithDialog([&](CVideoCleaningDlg& d, Scene&) {
        CWOX_Fader* fader = d.GetPage(cleaning::kPageBrightness)->Fader(1374);
        CVideo* video = d.PreviewVideo();
        if (!fader || !video)
            benchsupport::Fail("vfx_cleaning_dialog", "no brightness fader or preview video");
        if (!video->ShowFrameAt(d.SliderPosition()))
            benchsupport::Fail("vfx_cleaning_dialog", "the preview shows no frame");
        long value = 50;
        g_slider = TimeInterleaved(
            state,
            [&] {
                // The move, and its frame painted by the preview's worker.
                value = value >= 99 ? 1 : value + 1;
                const uint32_t painted = video->FramesPainted();
                fader->SetPos(value, false, true);
                // Messages the worker sends this thread are handled meanwhile.
                MSG message;
                while (video->FramesPainted() == painted)
                    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            },
            [&] { video->ShowFrameAt(d.SliderPosition()); }, 10);
    });
}

void BM_HoldStep(benchmark::State& state) {
    WithDialog([&](CVideoCleaningDlg& d, Scene&) {
        HWND forward = ::GetDlgItem(d.GetSafeHwnd(), IDC_VC_FFORWARD);
        if (!forward)
            benchsupport::Fail("vfx_cleaning_dialog", "no fast-forward button");
        // The button held down, as the dialog's message filter sees it.
        MSG down{forward, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {}};
        static_cast<CWnd&>(d).PreTranslateMessage(&down);
        double total = 0;
        int64_t steps = 0;
        for (auto _ : state) {
            // Back to the start now and then: the object is 10 s long and starts the film, where the
            // slider's minimum stands.
            if (steps % 100 == 0)
                d.PositionSlider().SetPosSilent(d.PositionSlider().GetMin());
            const auto t0 = std::chrono::steady_clock::now();
            d.SendMessage(WM_TIMER, VC_HOLD_STEP_TIMER, 0);
            total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++steps;
        }
        MSG up{forward, WM_LBUTTONUP, 0, 0, 0, {}};
        static_cast<CWnd&>(d).PreTranslateMessage(&up);
        g_holdStepMs = steps ? total / double(steps) : -1;
    });
}

BENCHMARK(BM_SliderMove)->Iterations(10);
BENCHMARK(BM_HoldStep)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_slider.peerMs > 0)
            std::printf("cleaning slider move with its 720 x 576 preview frame: ours %.3f ms, the preview's frame "
                        "alone %.3f ms, ratio %.2f (goal <= 1.2)\n",
                        g_slider.oursMs, g_slider.peerMs, g_slider.oursMs / g_slider.peerMs);
        if (g_holdStepMs >= 0)
            std::printf("fast-forward hold step %.3f ms of the timer's %d ms period: %.3f (goal < 0.5)\n",
                        g_holdStepMs, VC_HOLD_STEP_MS, g_holdStepMs / VC_HOLD_STEP_MS);
    });
}
