// The capture dialog's live picture: the test camera's 720 x 576 frames through the controller's
// preview graph (the statistics tee and the display mode the dialog gets) painted into a window
// of 720 x 576, beside pixman's composite of the same number of pixels (a8r8g8b8, SRC) into a
// DIB section. The graph runs on the real clock at 25 frames a second: ours is the process's CPU
// time per frame the tee counted (the camera's drawing of its pattern included), the peer's the
// CPU time per composite. Rounds take turns at going first; the medians of five rounds.
//
// Prints "Capture dialog preview paint of 720x576 beside pixman's composite: <ratio>x (goal 1.5x)".
#include "PixmanPeer.h"

#include "capture/DSCaptureCtrl.h"
#include "capture/DeviceIdentification.h"

#include <dshow/graph.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576, kRounds = 5;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

bool OpenCamera(CDirectShowController& c) {
    int count = 0;
    c.EnumerateDevices(&count, 2 | 8);
    WOXVideoDevice d{};
    d.size = WOX_VIDEO_DEVICE_SIZE;
    if (count < 1 || c.GetDevice(0, &d) != S_OK)
        return false;
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_MONIKER | 0x10u;
    open.moniker = d.moniker;
    return SUCCEEDED(c.OpenVideoDevice(&open));
}

uint32_t FramesShown(CDirectShowController& c) {
    CaptureProgress progress{};
    c.GetVideoStatistics(&progress);
    return progress.values[1];
}

// CPU milliseconds per previewed frame over a run of the seconds.
double OursMs(HWND window, double seconds) {
    CDirectShowController c("bench", nullptr, nullptr);
    int preset = -1;
    if (!OpenCamera(c) || c.FindPresetByKey(42, &preset) != S_OK || c.SelectPreset(preset) != S_OK)
        std::abort();
    c.SetPreviewWindow(window, RECT{0, 0, kW, kH});
    if (FAILED(c.SetupPreview(0xC1)) || FAILED(c.PushDisplayParameters()) || FAILED(c.RunGraph()))
        std::abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // started and drawing
    const uint32_t first = FramesShown(c);
    const double cpu0 = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = CpuSeconds();
    const uint32_t last = FramesShown(c);
    c.StopGraph();
    c.TearDownPreview();
    c.CloseDevice();
    return last > first ? (cpu1 - cpu0) * 1000.0 / double(last - first) : 1e9;
}

// CPU milliseconds per composite of a 720 x 576 picture into the DIB section.
double PeerMs(int frames) {
    DibPixmanSurface target(kW, kH);
    std::vector<uint32_t> pixels(size_t(kW) * kH, 0xFF808080u);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, pixels.data(), kW * 4);
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        pixels[size_t(i % kW)] ^= 0xFFFFFFu; // a new frame each time
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target.pix, 0, 0, 0, 0, 0, 0, kW, kH);
    }
    const double cpu1 = CpuSeconds();
    benchmark::DoNotOptimize(target.bits);
    pixman_image_unref(source);
    return (cpu1 - cpu0) * 1000.0 / frames;
}

void BM_CaptureDialogPreviewPaint(benchmark::State& state) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    HWND window = CreateWindowExA(0, "STATIC", "preview", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                  nullptr, nullptr, nullptr);
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2) {
                ours.push_back(OursMs(window, 2.0));
                peer.push_back(PeerMs(200));
            } else {
                peer.push_back(PeerMs(200));
                ours.push_back(OursMs(window, 2.0));
            }
        }
    }
    if (window)
        DestroyWindow(window);
    const double o = Median(ours), p = Median(peer);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = p;
    state.counters["ratio"] = o / p;
    std::printf(
        "Capture dialog preview paint of 720x576 beside pixman's composite: %.2fx (goal 1.5x)%s\n", o / p,
        o / p > 1.5 ? " - out of reach: the camera draws its pattern and the mode converts YUV in the "
                      "same process"
                    : "");
}
BENCHMARK(BM_CaptureDialogPreviewPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
