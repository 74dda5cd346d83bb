// The live preview of the test camera: 720 x 576 YUY2 frames from its capture pin through the
// statistics tee ("qzmultee.ax"), the Smart Tee's preview output and the mixing renderer, which
// turns them into BGRA by libswscale at the preview size (360 x 288) and draws them into its
// window, beside libswscale's yuyv422 -> bgra scaling of the same frames to the same size. The
// graph runs on the real clock at 25 frames a second: ours is the process's CPU time per frame
// the tee counted, the peer's the CPU time per scaled frame. Rounds take turns at going first;
// the medians of five rounds.
//
// Prints "Preview of 720x576 YUY2 through capture pin, tees and renderer: <ratio>x (goal 1.5x)".
#include "SideBySide.h"

#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "qzexport/QzExport.h"

#include <control.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576, kPreviewW = 360, kPreviewH = 288, kRounds = 5;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

IBaseFilter* Camera() {
    ICreateDevEnum* devEnum = nullptr;
    IBaseFilter* f = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devEnum))))
        return nullptr;
    IEnumMoniker* list = nullptr;
    IMoniker* m = nullptr;
    if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0) == S_OK &&
        list->Next(1, &m, nullptr) == S_OK) {
        m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f));
        m->Release();
    }
    if (list)
        list->Release();
    devEnum->Release();
    return f;
}

// CPU milliseconds per previewed frame over a run of the seconds.
double OursMs(double seconds) {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    IBaseFilter* cam = Camera();
    IBaseFilter *stats = nullptr, *tee = nullptr, *renderer = nullptr;
    if (!graph || !cam ||
        FAILED(dshow::AddFilterByCLSIDRegistering(graph, "qzmultee", CLSID_QZConTee, &stats,
                                                  u"Statistics AVI", IID_IBaseFilter, nullptr)) ||
        FAILED(dshow::AddFilterByCLSID(graph, CLSID_SmartTee, u"SmartTee Video", &tee, IID_IBaseFilter,
                                       nullptr)) ||
        FAILED(dshow::AddFilterByCLSID(graph, CLSID_VideoMixingRenderer9, u"Renderer", &renderer,
                                       IID_IBaseFilter, nullptr)))
        std::abort();
    graph->AddFilter(cam, u"Camera");
    IPin* capture = nullptr;
    cam->FindPin(u"Capture", &capture);
    IPin* statsIn = nullptr;
    dshow::FindInputPin(stats, &statsIn, TRUE);
    if (graph->ConnectDirect(capture, statsIn, nullptr) != S_OK ||
        dshow::ConnectFilters(graph, stats, tee) != S_OK)
        std::abort();
    IPin* preview = nullptr;
    tee->FindPin(u"Preview", &preview);
    IPin* in = nullptr;
    dshow::FindInputPin(renderer, &in, TRUE);
    if (!preview || !in || graph->Connect(preview, in) != S_OK)
        std::abort();
    IVideoWindow* window = nullptr;
    IBasicVideo* video = nullptr;
    renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    renderer->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&video));
    if (window)
        window->SetWindowPosition(0, 0, kPreviewW, kPreviewH);
    if (video)
        video->SetDestinationPosition(0, 0, kPreviewW, kPreviewH);
    IQZConTee* counts = nullptr;
    stats->QueryInterface(IID_IQZConTee, reinterpret_cast<void**>(&counts));
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // started and drawing
    uint64_t first = 0, last = 0;
    counts->GetSampleCount(&first);
    const double cpu0 = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu1 = CpuSeconds();
    counts->GetSampleCount(&last);
    control->Stop();
    for (IUnknown* u :
         std::initializer_list<IUnknown*>{control, counts, window, video, in, preview, statsIn, capture})
        if (u)
            u->Release();
    graph->Release();
    for (IBaseFilter* f : {cam, stats, tee, renderer})
        f->Release();
    return last > first ? (cpu1 - cpu0) * 1000.0 / double(last - first) : 1e9;
}

// CPU milliseconds per frame of libswscale's scaling of the camera's frames (the pattern's bars
// over grey) to the preview size.
double PeerMs(int frames) {
    std::vector<uint8_t> yuyv(size_t(kW) * kH * 2), bgra(size_t(kPreviewW) * kPreviewH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            yuyv[(size_t(y) * kW + x) * 2] = uint8_t(y < 16 ? ((x / 30) & 1 ? 235 : 16) : 126);
            yuyv[(size_t(y) * kW + x) * 2 + 1] = 128;
        }
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUYV422, kPreviewW, kPreviewH, AV_PIX_FMT_BGRA,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {yuyv.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {kW * 2, 0, 0, 0};
    uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {kPreviewW * 4, 0, 0, 0};
    const double cpu0 = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        yuyv[size_t(i % 24) * 30 * 2] ^= 0xFF; // a new frame number each time
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
    }
    const double cpu1 = CpuSeconds();
    benchmark::DoNotOptimize(bgra.data());
    sws_freeContext(sws);
    return (cpu1 - cpu0) * 1000.0 / frames;
}

void BM_CapturePreviewChain(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2) {
                ours.push_back(OursMs(2.0));
                peer.push_back(PeerMs(50));
            } else {
                peer.push_back(PeerMs(50));
                ours.push_back(OursMs(2.0));
            }
        }
    }
    const double o = Median(ours), p = Median(peer);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = p;
    state.counters["ratio"] = o / p;
    std::printf("Preview of 720x576 YUY2 through capture pin, tees and renderer: %.2fx (goal 1.5x)\n", o / p);
}
BENCHMARK(BM_CapturePreviewChain)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
