// A VMR9 playback display mode told of a new frame size (PrepareFrameFormat adapting: the pins
// taken apart, the source filter given the new type, connected again and run) beside the same
// filters (the video source filter of "RegModule/qzvideosource.ax" and the mixing renderer) and
// the same connection rebuilt straight through the graph: stop, disconnect both pins, the new
// type, ConnectDirect, run. The size alternates between 720x576 and 704x576. Goal: ours within
// 2 times the peer (ratio <= 2).
//
// Counters: ours_ms and peer_ms per size change, ratio = ours / peer.
#include "SideBySide.h"

#include "DShowModeTestSupport.h"
#include "VfWTestSupport.h"
#include "preview/DShowPlaybackModes.h"

#include <qzvideosource/QZVideoSource.h>

#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>

#include <cstdlib>

namespace {

// The YUY2 type of a picture width x 576 at 25 frames per second, as the mode offers it.
CMediaType Yuy2(int width) {
    VIDEOINFOHEADER2 v{};
    v.rcSource = v.rcTarget = RECT{0, 0, width, 576};
    v.AvgTimePerFrame = 400000;
    v.dwInterlaceFlags = 128;
    v.dwPictAspectRatioX = 4;
    v.dwPictAspectRatioY = 3;
    v.bmiHeader = {sizeof(BITMAPINFOHEADER), width, 576, 1, 16, 0x32595559,
                   DWORD(width * 2 * 576),   0,     0,   0, 0};
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    mt.SetFormatType(&FORMAT_VideoInfo2);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
    mt.SetSampleSize(v.bmiHeader.biSizeImage);
    return mt;
}

void BM_ReconnectBesideTheGraph(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dshow::RegisterGraphClasses();
    HWND owner = vfwtest::MakeOwnerWindow(720, 576);

    auto* mode = new CWoxDShowVMR9VideoMode;
    VideoModeParams p = dshowtest::ModeParams(VIDEO_MODE_DSHOW_VMR9, VM_OUTPUT_PLAYBACK, owner, 720, 576);
    if (mode->Create(&p, 0, nullptr) != S_OK || mode->BuildGraph(1) != S_OK)
        std::abort();
    int oursWidth = 720;
    auto ours = [&] {
        oursWidth = oursWidth == 720 ? 704 : 720;
        VideoFrameRequest format;
        InitVideoFrameRequest(&format, MEDIASUBTYPE_YUY2, SIZE{oursWidth, 576}, 4.0 / 3.0, 0);
        if (mode->PrepareFrameFormat(&format, 1) != S_FALSE)
            std::abort();
    };

    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        std::abort();
    IBaseFilter* source = nullptr;
    IBaseFilter* vmr = nullptr;
    IQZVideoSource2* control = nullptr;
    if (dshow::AddFilterFromModule(graph, QZVIDEOSOURCE_MODULE, CLSID_QZVideoSource, &source, u"Source",
                                   IID_IQZVideoSource2, reinterpret_cast<void**>(&control)) != S_OK ||
        dshow::AddFilterByCLSID(graph, CLSID_VideoMixingRenderer9, u"VMR9", &vmr, IID_IBaseFilter, nullptr) !=
            S_OK)
        std::abort();
    IPin* out = dshow::FindPinOf(source, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(vmr, PINDIR_INPUT, false);
    IMediaControl* run = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&run));
    int peerWidth = 720;
    auto connect = [&] {
        CMediaType mt = Yuy2(peerWidth);
        if (control->SetOutputMediaType(&mt) != S_OK || graph->ConnectDirect(out, in, &mt) != S_OK ||
            run->Run() != S_OK)
            std::abort();
    };
    connect();
    auto peer = [&] {
        peerWidth = peerWidth == 720 ? 704 : 720;
        run->Stop();
        graph->Disconnect(out);
        graph->Disconnect(in);
        connect();
    };

    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;

    run->Stop();
    run->Release();
    out->Release();
    in->Release();
    control->Release();
    source->Release();
    vmr->Release();
    graph->Release();
    mode->Release();
    DestroyWindow(owner);
}
BENCHMARK(BM_ReconnectBesideTheGraph)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
