// The asynchronous preview player's frame: a position posted to its worker, which fetches the
// frame of a 720x576 AVI clip through the video engine and paints it into a dialog's window, one
// request at a time (the next posted once the worker announced the previous one); beside the same
// frame painted by ShowFrameAt on the calling thread, and beside libswscale converting and
// scaling the same raw frame read from the file into the same rectangle.
// Counters: async_ms, direct_ms and swscale_ms per frame (medians of single calls); ratio = async /
// direct (goal: at most 1.2), mean_ratio the same of the means; peer_ratio = direct / swscale,
// what the engine's fetch and GDI paint cost over a bare conversion.
#include "SideBySide.h"

#include "AsyncPreviewPlayerFixtures.h"

#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "preview/AsyncPreviewPlayer.h"
#include "preview/VideoPreviewServices.h"
#include "video/Video1.h"
#include "video/VideoEngine.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576, kFrames = 50;
constexpr int32_t kSamplesPerFrame = 1920; // 25 frames a second at 48000 Hz

std::atomic<IWOXVideoStream*> g_reader{nullptr};
IUnknown* Lookup(const ProjektInfo*) {
    IWOXVideoStream* r = g_reader.load();
    if (r)
        r->AddRef();
    return r;
}

std::atomic<int> g_shown{0};
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK TimeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT)
        ++g_shown;
    return CallWindowProcA(g_staticProc, window, message, wParam, lParam);
}

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

void Pump() {
    MSG msg;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void BM_AsyncFrameBesideDirectAndSwscale(benchmark::State& state) {
    const std::string path = "/tmp/bench_preview_async_player.avi";
    const std::string make =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=2 "
        "-c:v rawvideo -pix_fmt bgr24 " +
        path;
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("ffmpeg missing");
        return;
    }
    RegisterVideoFrameRequestServices();
    RegisterVideoPreviewServices();
    SetVideoSourceReaderLookup(&Lookup);
    IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
    IWOXVideoStream* stream = nullptr;
    if (plugIn) {
        plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream));
        plugIn->Release();
    }
    if (!stream || stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK) {
        state.SkipWithError("no reader");
        return;
    }
    g_reader.store(stream);

    const int32_t length = kFrames * kSamplesPerFrame;
    OneClipMovie movie(length, kW, kH);

    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 400;
    t.cy = 300;
    t.AddItem("STATIC", "", WS_VISIBLE, 100, 300, 280, 90, 12);
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &t, nullptr, &DialogProc, 0);
    HWND time = dialog ? GetDlgItem(dialog, 100) : nullptr;
    if (!time) {
        state.SkipWithError("no dialog");
        return;
    }
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(time, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TimeProc)));

    // The peer's input: the raw frames as the file stores them (bottom-up BGR rows).
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    const size_t frameBytes = size_t(kW) * kH * 3;
    // The video chunks of the movi list, in order.
    std::vector<size_t> chunks;
    const size_t movi = std::string(file.begin(), file.end()).find("movi");
    for (size_t at = movi == std::string::npos ? file.size() : movi + 4; at + 8 <= file.size();) {
        const uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 |
                              uint32_t(file[at + 6]) << 16 | uint32_t(file[at + 7]) << 24;
        if (std::memcmp(&file[at], "LIST", 4) == 0) {
            at += 12;
            continue;
        }
        if (std::memcmp(&file[at], "idx1", 4) == 0)
            break;
        if (std::memcmp(&file[at], "00dc", 4) == 0 && size == frameBytes && at + 8 + size <= file.size())
            chunks.push_back(at + 8);
        at += 8 + size + (size & 1);
    }
    if (chunks.size() < size_t(kFrames)) {
        state.SkipWithError("the clip's frames were not found");
        return;
    }
    std::vector<uint8_t> target(size_t(kW) * kH * 4);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_BGR24, kW, kH, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                     nullptr, nullptr);

    {
        CVideo player(dialog, GetDC(dialog), RECT{0, 0, kW, kH}, &movie.arrangement, nullptr, 0, length);
        player.SetTimeDisplay(time);
        int frame = 0;
        auto next = [&] { return (frame++ % kFrames) * kSamplesPerFrame; };
        const auto async = [&] {
            const int before = g_shown.load();
            player.ShowVideoAtPositionAsynch(next());
            while (g_shown.load() == before)
                Pump();
        };
        const auto direct = [&] { player.ShowFrameAt(next()); };
        int peerFrame = 0;
        const auto peer = [&] {
            const size_t at = chunks[size_t(peerFrame++ % kFrames)];
            const uint8_t* bottom = file.data() + at + frameBytes - size_t(kW) * 3;
            const uint8_t* src[1] = {bottom};
            const int srcStride[1] = {-kW * 3};
            uint8_t* dst[1] = {target.data()};
            const int dstStride[1] = {kW * 4};
            sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
            HDC dc = GetDC(dialog);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof info.bmiHeader;
            info.bmiHeader.biWidth = kW;
            info.bmiHeader.biHeight = -kH;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, target.data(), &info, DIB_RGB_COLORS);
            ReleaseDC(dialog, dc);
        };
        // Each call timed by itself and the medians compared, so that a late wake-up of one
        // thread on a busy machine weighs as one call. The worker announces a frame once it is
        // painted, so the direct paint is timed with the worker idle.
        std::vector<double> asyncTimes, directTimes, peerTimes;
        const int calls = 20 * int(state.max_iterations);
        asyncTimes.reserve(size_t(calls));
        directTimes.reserve(size_t(calls));
        peerTimes.reserve(size_t(calls));
        for (auto _ : state) {
            for (int i = 0; i < 20; ++i) {
                asyncTimes.push_back(TimeMs(async, 1));
                directTimes.push_back(TimeMs(direct, 1));
                peerTimes.push_back(TimeMs(peer, 1));
            }
        }
        if (!asyncTimes.empty()) {
            const double asyncMs = Median(asyncTimes), directMs = Median(directTimes), peerMs = Median(peerTimes);
            double asyncSum = 0, directSum = 0;
            for (size_t i = 0; i < asyncTimes.size(); ++i) {
                asyncSum += asyncTimes[i];
                directSum += directTimes[i];
            }
            state.counters["async_ms"] = asyncMs;
            state.counters["direct_ms"] = directMs;
            state.counters["swscale_ms"] = peerMs;
            state.counters["ratio"] = directMs > 0 ? asyncMs / directMs : 0.0;
            state.counters["mean_ratio"] = directSum > 0 ? asyncSum / directSum : 0.0;
            state.counters["peer_ratio"] = peerMs > 0 ? directMs / peerMs : 0.0;
        }
        player.Close();
    }
    sws_freeContext(sws);
    DestroyWindow(dialog);
    g_reader.store(nullptr);
    stream->Release();
    SetVideoSourceReaderLookup(nullptr);
    UnregisterVideoPreviewServices();
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_AsyncFrameBesideDirectAndSwscale)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
