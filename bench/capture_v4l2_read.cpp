// Frames read from a V4L2 node: our capture filter's pin into the statistics tee and the Null
// Renderer beside `ffmpeg -f v4l2 -i <node> -frames:v N -f null -` for as many frames (its start
// left in: the device's opening is part of both), wall time, rounds taking turns at going first,
// medians of five. Without a node (or without ffmpeg) it says so and measures nothing.
//
// Prints "V4L2 read of <N> frames: <ratio>x (goal 1.2x)" or "V4L2 read: SKIP (...)".
#include "SideBySide.h"

#include "dshow/CaptureDevices.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "qzexport/QzExport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 100, kRounds = 5;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds until the tee counted kFrames frames of the node's first type.
double OursSeconds() {
    IGraphBuilder* graph = nullptr;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     reinterpret_cast<void**>(&graph));
    ICreateDevEnum* devEnum = nullptr;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     reinterpret_cast<void**>(&devEnum));
    IEnumMoniker* list = nullptr;
    IMoniker* m = nullptr;
    IBaseFilter* node = nullptr;
    const double t0 = Seconds();
    if (!devEnum || devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0) != S_OK ||
        list->Next(1, &m, nullptr) != S_OK ||
        FAILED(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&node))))
        std::abort();
    IBaseFilter *stats = nullptr, *sink = nullptr;
    if (FAILED(dshow::AddFilterByCLSIDRegistering(graph, "qzmultee", CLSID_QZConTee, &stats,
                                                  u"Statistics AVI", IID_IBaseFilter, nullptr)) ||
        FAILED(dshow::AddFilterByCLSID(graph, CLSID_NullRenderer, u"Null", &sink, IID_IBaseFilter, nullptr)))
        std::abort();
    graph->AddFilter(node, u"Node");
    if (dshow::ConnectFilters(graph, node, stats, nullptr, TRUE) != S_OK ||
        dshow::ConnectFilters(graph, stats, sink, nullptr, TRUE) != S_OK)
        std::abort();
    IQZConTee* counts = nullptr;
    stats->QueryInterface(IID_IQZConTee, reinterpret_cast<void**>(&counts));
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    uint64_t n = 0;
    while (counts->GetSampleCount(&n) == S_OK && n < static_cast<uint64_t>(kFrames) && Seconds() - t0 < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double t1 = Seconds();
    control->Stop();
    control->Release();
    counts->Release();
    graph->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{node, stats, sink, m, list, devEnum})
        u->Release();
    return t1 - t0;
}

double PeerSeconds(const std::string& node) {
    const double t0 = Seconds();
    const std::string command = "ffmpeg -nostdin -loglevel error -f v4l2 -i " + node + " -frames:v " +
                                std::to_string(kFrames) + " -f null - >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        std::abort();
    return Seconds() - t0;
}

void BM_V4l2Read(benchmark::State& state) {
    unsetenv("MOVANTO_TEST_CAPTURE");
    const std::vector<dshow::CaptureDeviceFacts> nodes =
        dshow::ListVideo4LinuxNodes("/dev", "/sys/class/video4linux");
    const bool ffmpeg = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
    for (auto _ : state) {
        if (nodes.empty() || !ffmpeg) {
            std::printf("V4L2 read: SKIP (%s)\n", nodes.empty() ? "no V4L2 capture node" : "ffmpeg missing");
            state.SkipWithError("nothing to read");
            continue;
        }
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        dshow::RegisterGraphClasses();
        std::vector<double> ours, peer;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2) {
                ours.push_back(OursSeconds());
                peer.push_back(PeerSeconds(nodes.front().node));
            } else {
                peer.push_back(PeerSeconds(nodes.front().node));
                ours.push_back(OursSeconds());
            }
        }
        const double o = Median(ours), p = Median(peer);
        state.counters["ratio"] = o / p;
        std::printf("V4L2 read of %d frames: %.2fx (goal 1.2x)\n", kFrames, o / p);
    }
}
BENCHMARK(BM_V4l2Read)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
