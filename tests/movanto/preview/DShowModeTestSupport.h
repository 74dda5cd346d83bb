// What the checks of the filter-graph display modes share: the parameter record of a mode, ffmpeg's
// pictures, YUY2 frames to paint, the file graph as a capture source, a counting notify sink and
// the PSNR of what a renderer window shows.
#pragma once

#include "../../platform/dshow/PictureSource.h"
#include "TestSupport.h"
#include "VfWTestSupport.h"
#include "preview/DShowPlaybackModes.h"
#include "preview/PlaybackVideoModeCallback.h"

#include <dshow/DirectShowUtilities.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace dshowtest {

inline VideoModeParams ModeParams(int type, int outputKind, HWND owner, int w, int h) {
    VideoModeParams p;
    InitVideoModeParams(&p, false);
    p.validMask = VMP_ALL;
    p.ModeType = type;
    p.OutputKind = outputKind;
    p.SettingsKind = outputKind == VM_OUTPUT_CAPTURE_PREVIEW ? VM_SETTINGS_CAPTURE : VM_SETTINGS_PLAYBACK;
    p.colourFormat = MEDIASUBTYPE_YUY2;
    p.frameRect = p.visibleRect = RECT{0, 0, 720, 576};
    p.windowRect = RECT{0, 0, w, h};
    p.ownerWindow = owner;
    p.frameRate = 25.0;
    p.aspectRatio = 4.0 / 3.0;
    p.interlaceFlags = 128;
    p.deinterlaceMode = GUID_NULL;
    p.displayFlags = 0;
    return p;
}

// ffmpeg's output of a command ending in "-f rawvideo <file>", read back.
inline std::vector<uint8_t> Ffmpeg(const testsupport::ScopedTempDir& dir, const std::string& name,
                                   const std::string& arguments) {
    const std::string out = dir.file(name);
    if (testsupport::RunCommand("ffmpeg -nostdin -loglevel error -y " + arguments + " -f rawvideo '" + out +
                                "'") != 0)
        return {};
    return testsupport::ReadAll(out);
}

// Frame n of a 720x576 testsrc as YUY2 bytes (or the picture a filter makes of it, as BGR).
inline std::vector<uint8_t> TestsrcYuy2(const testsupport::ScopedTempDir& dir, int n,
                                        const std::string& extra = "") {
    return Ffmpeg(dir, "frame.yuy2",
                  "-f lavfi -i testsrc=size=720x576:rate=25 -vf 'select=eq(n\\," + std::to_string(n) + ")" +
                      extra + "' -frames:v 1 -pix_fmt yuyv422");
}

// A YUY2 frame of the size from the allocator, filled with the bytes.
inline IWOXVideoFrame* Yuy2Frame(const std::vector<uint8_t>& bytes, int w, int h, double aspect = 4.0 / 3.0) {
    IWOXVideoFrame* frame = vfwtest::MakeFrame(MEDIASUBTYPE_YUY2, w, h, aspect);
    if (frame && frame->GetBits() && bytes.size() >= size_t(w) * h * 2)
        std::memcpy(frame->GetBits(), bytes.data(), size_t(w) * h * 2);
    return frame;
}

// The renderer window inside the owner.
inline HWND VideoWindowOf(HWND owner) {
    return FindWindowExA(owner, nullptr, "VideoRendererWindow", nullptr);
}

// PSNR of the window's w x h pixels against want (BGR, width wantWidth placed at left, black
// beside it).
inline double WindowPsnr(HWND window, const std::vector<uint8_t>& want, int w, int h, int left,
                         int wantWidth) {
    if (!window || want.size() < size_t(wantWidth) * h * 3)
        return 0;
    HDC dc = GetDC(window);
    double squared = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF shown = GetPixel(dc, x, y);
            const bool inside = x >= left && x < left + wantWidth;
            const uint8_t* px = inside ? &want[(size_t(y) * wantWidth + x - left) * 3] : nullptr;
            const int got[3] = {GetBValue(shown), GetGValue(shown), GetRValue(shown)};
            for (int k = 0; k < 3; ++k) {
                const int d = got[k] - (px ? px[k] : 0);
                squared += double(d) * d;
            }
        }
    ReleaseDC(window, dc);
    const double mse = squared / (double(w) * h * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The file graph on a clip: async reader and AVI splitter in the given graph (the splitter is the
// source a preview connects). Both returned with a reference.
inline HRESULT AddFileGraph(IGraphBuilder* graph, const std::string& clip, IBaseFilter** reader,
                            IBaseFilter** splitter) {
    HRESULT hr = dshow::AddFilterByCLSID(graph, CLSID_AsyncReader, u"File", reader, IID_IBaseFilter, nullptr);
    if (FAILED(hr))
        return hr;
    IFileSourceFilter* load = nullptr;
    hr = (*reader)->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    if (FAILED(hr))
        return hr;
    const std::u16string wide(clip.begin(), clip.end());
    hr = load->Load(wide.c_str(), nullptr);
    load->Release();
    if (FAILED(hr))
        return hr;
    hr = dshow::AddFilterByCLSID(graph, CLSID_AviSplitter, u"Splitter", splitter, IID_IBaseFilter, nullptr);
    if (FAILED(hr))
        return hr;
    return dshow::ConnectFilters(graph, *reader, *splitter, nullptr, TRUE);
}

// Waits for the graph's end of stream.
inline HRESULT WaitForCompletion(IGraphBuilder* graph, long ms) {
    IMediaEvent* events = nullptr;
    HRESULT hr = graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    if (FAILED(hr))
        return hr;
    LONG code = 0;
    hr = events->WaitForCompletion(ms, &code);
    events->Release();
    return hr;
}

// A notify sink that counts the frame requests (from any thread).
class CountingSink final : public IWoxPlaybackVideoModeCallback {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxPlaybackVideoModeCallback)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; } // on the test's stack
    STDMETHODIMP OnModeNeedsRepaint(DWORD) override {
        ++requests;
        return S_OK;
    }
    STDMETHODIMP Detach() override { return S_OK; }
    std::atomic<ULONG> refs{1};
    std::atomic<int> requests{0};
};

} // namespace dshowtest
