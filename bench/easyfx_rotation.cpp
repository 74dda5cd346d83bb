// The rotation page's knob beside the engine in the same run: a knob message (the turn written
// and the preview frame drawn again) beside the engine rendering that frame alone (goal: at most
// 1.2 times). The picture is a 720 x 576 BMP file ImageMagick makes for the run, so both sides
// decode and turn a real picture. The engine's work depends on the angle, so the peer renders the
// angles the knob messages wrote, in the same order, each stored back as a plain effect value
// first. The summary prints the ratio = ours / peer.
#include "BenchGuiRun.h"
#include "EasyFxScene.h"
#include "SideBySide.h"

#include "easyfx/ZezaFx_RotSubPage.h"
#include "model/EffectPoints.h"
#include "model/ViewServices.h"

#include "WOXKnob.h"

#include <array>
#include <cstdio>

namespace {

InterleavedTimes g_knob;

// The preview's frame, 720 x 405.
void RenderPreview(ProjektInfo* arrangement, int32_t position, uint32_t) {
    RenderPreviewFrame(arrangement, position, SIZE{720, 405});
}

void BM_KnobMessage(benchmark::State& state) {
    Scene scene;
    ScenePicture picture(scene, "easyfx_rotation");
    scene.object->ple_Flags |= PLE_SELECTED;
    SetRealTimeFrameDrawer(&RenderPreview);
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr);
    auto* page = new CZezaFx_RotSubPage;
    page->CreateModeless(IDD_EASYFX_ROTATE, &parent);
    page->ShowWindow(SW_SHOW);
    page->RequestRebind(true);
    int32_t knob = easyfx::kKnobMiddle;
    constexpr int kCalls = 10;
    std::array<int32_t, kCalls> written{};
    int oursCall = 0, peerCall = 0;
    const auto turn = [&] {
        knob = knob >= 300 ? 60 : knob + 1;
        page->SendMessage(WM_WOX_KNOB_VALUE, CZezaFx_RotSubPage::IDC_KNOB_Z, knob);
        written[oursCall++ % kCalls] = SFXGetValue(scene.object, RFX_ROTATION_Z, nullptr);
    };
    // The first round may start with the peer: it replays turns made before the timing.
    for (int i = 0; i < kCalls; ++i)
        turn();
    g_knob = TimeInterleaved(
        state, turn,
        [&] {
            SFXSetValue(scene.object, RFX_ROTATION_Z, written[peerCall++ % kCalls], 1);
            RenderPreview(scene.arrangement, 0, 0);
        },
        kCalls);
    page->DestroyWindow();
    delete page;
    parent.DestroyWindow();
    SetRealTimeFrameDrawer(nullptr);
}

BENCHMARK(BM_KnobMessage)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv, [] {
        if (g_knob.peerMs > 0)
            std::printf(
                "rotation knob message with its preview frame: ours %.3f ms, the engine rendering the frame "
                "%.3f ms, ratio %.2f (goal <= 1.2)\n",
                g_knob.oursMs, g_knob.peerMs, g_knob.oursMs / g_knob.peerMs);
    });
}
