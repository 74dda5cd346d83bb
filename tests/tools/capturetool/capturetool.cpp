// A test-only tool over the capture engine, for the outside checks:
//
//   capturetool list    the capture devices as the capture controller lists them, one a line:
//                       "video<TAB>name<TAB>bus<TAB>node<TAB>kind" and "audio<TAB>name"
//   capturetool awake   starts the presenter, binds the first video device (the test-pattern
//                       camera with MOVANTO_TEST_CAPTURE=1) into a graph with a Null Renderer,
//                       runs it twice, says "running", waits for a line on standard input, stops
//                       the graph, says "stopped", waits for another line and ends
#include "capture/CaptureBase.h"
#include "capture/CaptureSystemUtilities.h"

#include <dshow/CaptureDevices.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>
#include <win32/present.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int List() {
    const auto facts = dshow::ListCaptureDevices(CLSID_VideoInputDeviceCategory);
    CCaptureControllerBase video;
    int count = 0;
    video.EnumerateDevices(&count, WOX_ENUM_ALL | WOX_ENUM_ANY);
    for (int i = 0; i < count; ++i) {
        WOXVideoDevice d{};
        d.size = WOX_VIDEO_DEVICE_SIZE;
        if (video.GetDevice(i, &d) != S_OK)
            continue;
        // The bus and node of the same device, as the platform read them.
        std::string bus, node;
        for (const auto& f : facts)
            if (f.friendlyName == d.friendlyName && bus.empty()) {
                bus = f.bus;
                node = f.node;
            }
        std::printf("video\t%s\t%s\t%s\t0x%x\n", d.friendlyName, bus.c_str(), node.c_str(), d.kind);
    }
    CCaptureControllerBase audio;
    audio.EnumerateDevices(&count, WOX_ENUM_AUDIO);
    for (int i = 0; i < count; ++i) {
        WOXVideoDevice d{};
        d.size = WOX_VIDEO_DEVICE_SIZE;
        if (audio.GetDevice(i, &d) == S_OK)
            std::printf("audio\t%s\n", d.friendlyName);
    }
    return 0;
}

int Awake() {
    win32::StartPresenter();
    CCaptureControllerBase c;
    int count = 0;
    c.EnumerateDevices(&count, WOX_ENUM_ALL | WOX_ENUM_ANY);
    WOXDeviceOpenRecord open{};
    open.size = 40;
    open.flags = WOX_OPEN_FROM_LIST | WOX_OPEN_MAJOR_TYPE;
    open.majorType = MEDIATYPE_Video;
    if (count < 1 || FAILED(c.BindDevice(&open))) {
        std::fprintf(stderr, "capturetool: no capture device to bind\n");
        return 1;
    }
    IBaseFilter* renderer = nullptr;
    if (FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&renderer)))) {
        std::fprintf(stderr, "capturetool: no Null Renderer\n");
        return 1;
    }
    c.Graph()->AddFilter(renderer, u"Null Renderer");
    IPin* in = nullptr;
    dshow::FindInputPin(renderer, &in, TRUE);
    const HRESULT connected = c.Graph()->ConnectDirect(c.CapturePin(), in, nullptr);
    if (in)
        in->Release();
    if (FAILED(connected)) {
        std::fprintf(stderr, "capturetool: the capture pin does not connect (0x%x)\n",
                     static_cast<unsigned>(connected));
        return 1;
    }
    c.RunGraph();
    c.RunGraph();
    std::printf("running %d\n", SystemAwakeHolds());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    c.StopGraph();
    std::printf("stopped %d\n", SystemAwakeHolds());
    std::fflush(stdout);
    std::getline(std::cin, line);
    c.ReleaseGraph();
    renderer->Release();
    win32::StopPresenter();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: capturetool list|awake\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    if (std::strcmp(argv[1], "list") == 0)
        return List();
    if (std::strcmp(argv[1], "awake") == 0)
        return Awake();
    std::fprintf(stderr, "capturetool: unknown mode %s\n", argv[1]);
    return 2;
}
