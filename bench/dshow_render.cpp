// A 720 x 576 YUY2 picture pushed through the filter graph — a push source, the mixing renderer
// (libswscale to BGRA, StretchDIBits into its window) — beside the same work done by hand:
// libswscale's yuyv422 -> bgra of the picture and one StretchDIBits into a window of the same
// size, in the same run, taking turns at going first. Goal: ours within 1.5 times the peer
// (ratio <= 1.5).
//
// Counters: ours_ms and peer_ms per picture, ratio = ours / peer.
#include "SideBySide.h"

#include <dshow.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/graph.h>
#include <dshow/streams.h>
#include <windows.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 720, kH = 576;

class PushPin final : public CBaseOutputPin {
public:
    PushPin(CBaseFilter* filter, CCritSec* lock, HRESULT* hr, const CMediaType& mt)
        : CBaseOutputPin("PushPin", filter, lock, hr, u"Out"), m_type(mt) {}
    HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == m_type ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = m_type;
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES want{1, kW * kH * 2, 1, 0}, got{};
        return allocator->SetProperties(&want, &got);
    }
    HRESULT Push(const std::vector<uint8_t>& data) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        std::memcpy(p, data.data(), data.size());
        sample->SetActualDataLength(LONG(data.size()));
        hr = Deliver(sample);
        sample->Release();
        return hr;
    }

private:
    CMediaType m_type;
};

class PushSource final : public CBaseFilter {
public:
    explicit PushSource(const CMediaType& mt)
        : CBaseFilter("PushSource", nullptr, &m_lock, GUID_NULL), m_pin(this, &m_lock, &m_hr, mt) {
        NonDelegatingAddRef();
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    PushPin& Pin() { return m_pin; }

private:
    CCritSec m_lock;
    HRESULT m_hr = S_OK;
    PushPin m_pin;
};

CMediaType Yuy2() {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    VIDEOINFOHEADER2 v{};
    v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v.bmiHeader.biWidth = kW;
    v.bmiHeader.biHeight = kH;
    v.bmiHeader.biPlanes = 1;
    v.bmiHeader.biBitCount = 16;
    v.bmiHeader.biCompression = 0x32595559;
    v.AvgTimePerFrame = 400000;
    mt.SetFormatType(&FORMAT_VideoInfo2);
    mt.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof v);
    return mt;
}

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "BenchRenderOwner";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "BenchRenderOwner", "bench", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

std::vector<uint8_t> Picture() {
    std::vector<uint8_t> yuy2(size_t(kW) * kH * 2);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 2; ++x)
            yuy2[size_t(y) * kW * 2 + x] = uint8_t((x & 1) ? 128 + ((x / 4 + y) & 63) : 16 + ((x + y) % 220));
    return yuy2;
}

void BM_RendererBesidePlainConversion(benchmark::State& state) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    const std::vector<uint8_t> picture = Picture();

    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        std::abort();
    auto* source = new PushSource(Yuy2());
    graph->AddFilter(source, u"Source");
    IBaseFilter* vmr = nullptr;
    if (dshow::AddFilterByCLSID(graph, CLSID_VideoMixingRenderer9, u"VMR9", &vmr, IID_IBaseFilter, nullptr) !=
            S_OK ||
        dshow::ConnectFilters(graph, source, vmr, nullptr, TRUE) != S_OK)
        std::abort();
    HWND owner = MakeWindow();
    IVideoWindow* window = nullptr;
    graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    window->put_Owner(reinterpret_cast<OAHWND>(owner));
    window->put_WindowStyle(WS_CHILD);
    window->SetWindowPosition(0, 0, kW, kH);
    window->put_Visible(OATRUE);
    window->Release();
    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (control->Run() != S_OK)
        std::abort();

    HWND peerWindow = MakeWindow();
    std::vector<uint8_t> bgra(size_t(kW) * kH * 4);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUYV422, kW, kH, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    auto peer = [&] {
        const uint8_t* src[4] = {picture.data()};
        int srcStride[4] = {kW * 2};
        uint8_t* dst[4] = {bgra.data()};
        int dstStride[4] = {kW * 4};
        sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
        HDC dc = GetDC(peerWindow);
        StretchDIBits(dc, 0, 0, kW, kH, 0, 0, kW, kH, bgra.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(peerWindow, dc);
    };
    auto ours = [&] {
        if (source->Pin().Push(picture) != S_OK)
            std::abort();
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 10);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;

    control->Stop();
    control->Release();
    vmr->Release();
    graph->Release();
    source->NonDelegatingRelease();
    sws_freeContext(sws);
    DestroyWindow(owner);
    DestroyWindow(peerWindow);
}
BENCHMARK(BM_RendererBesidePlainConversion)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
