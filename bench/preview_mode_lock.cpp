// Frames painted into a VMR9 playback display mode from a render thread while a second thread,
// as the GUI thread does, takes the mode's lock 100 times a second, beside the same frames with
// that thread idle. Each frame goes through the frame path, the video source filter and the
// mixing renderer into a 720x576 window. Goal: the contended frames within 1.2 times the others
// (ratio <= 1.2).
//
// Counters: ours_ms and peer_ms per frame, ratio = ours / peer.
#include "SideBySide.h"

#include "DShowModeTestSupport.h"
#include "VfWTestSupport.h"
#include "preview/DShowPlaybackModes.h"

#include <dshow/graph.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

void BM_PaintWhileTheGuiTakesTheLock(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dshow::RegisterGraphClasses();
    HWND owner = vfwtest::MakeOwnerWindow(720, 576);
    auto* mode = new CWoxDShowVMR9VideoMode;
    VideoModeParams p = dshowtest::ModeParams(VIDEO_MODE_DSHOW_VMR9, VM_OUTPUT_PLAYBACK, owner, 720, 576);
    if (mode->Create(&p, 0, nullptr) != S_OK || mode->BuildGraph(1) != S_OK)
        std::abort();
    IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, 720, 576, 4.0 / 3.0);
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 1440; ++x)
            frame->GetBits()[y * 1440 + x] =
                uint8_t((x & 1) ? 128 + ((x / 4 + y) & 63) : 16 + ((x + y) % 220));

    std::atomic<bool> contend{false}, stop{false};
    std::atomic<long> taken{0};
    IWoxVideoModeLock* lock = mode->ModeLock();
    std::thread gui([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            if (contend) {
                lock->Lock();
                lock->Unlock();
                ++taken;
            }
        }
    });
    // The frames come from a render thread of their own, as the engine's do.
    auto paint = [&](bool contended) {
        contend = contended;
        std::thread render([&] {
            for (int i = 0; i < 10; ++i)
                if (mode->PaintVideo(frame, 0) != S_OK)
                    std::abort();
        });
        render.join();
        contend = false;
    };
    const InterleavedTimes t = TimeInterleaved(
        state, [&] { paint(true); }, [&] { paint(false); }, 5);
    stop = true;
    gui.join();
    state.counters["ours_ms"] = t.oursMs / 10;
    state.counters["peer_ms"] = t.peerMs / 10;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["lock_takes"] = double(taken.load());

    frame->Release();
    mode->Release();
    DestroyWindow(owner);
}
BENCHMARK(BM_PaintWhileTheGuiTakesTheLock)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
