// The compatibility display mode painting a 720x576 frame into a 1024x768 window (the stretch
// into the device's cache frame and DrawDibDraw of it) beside one StretchDIBits of the same
// pixels into the same window. A frame of the window's size is drawn without a copy: the paints
// of such frames make no allocation.
// Counters: ours_ms and stretchdibits_ms per frame; ratio = ours / StretchDIBits (goal: at most
// 1.5); same_size_allocations over 50 paints of window-size frames beside drawdib_allocations,
// what the window layer allocates for 50 plain GetDC, DrawDibDraw and ReleaseDC of the same
// frame, and mutex_pair_allocations for 50 uncontended mutex waits and releases, of which a
// paint makes two (its mode lock): same <= drawdib + 2 x mutex means the mode copies nothing.
// The hardware mixer's paint of the same frame stands beside the same StretchDIBits.
// Both also stand beside libswscale scaling the same pixels to the window's size into a picture of
// its own (nearest for the compatibility mode's stretch, fast bilinear for the mixer's linear one),
// an outside library doing the same work: swscale_ms and swscale_ratio = ours / libswscale.
#include "AllocationCounter.h"
#include "SideBySide.h"

#include "VfWTestSupport.h"
#include "dialogs/VideoModeServices.h"
#include "frames/bm_lpbi_scale.h"

#include <vfw.h>

#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int kWindowWidth = 1024, kWindowHeight = 768;

// libswscale's scaling of a bottom-up 24-bit DIB into a window-sized 32-bit picture.
class SwsScale {
public:
    SwsScale(const BITMAPINFOHEADER* h, BYTE* bits, int flags)
        : picture_(size_t(kWindowWidth) * kWindowHeight),
          context_(sws_getContext(h->biWidth, h->biHeight, AV_PIX_FMT_BGR24, kWindowWidth, kWindowHeight,
                                  AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr)) {
        // A DIB's last row comes first: the scaler walks it from the top through a negative stride.
        const int stride = ((h->biWidth * 3 + 3) / 4) * 4;
        in_ = bits + (h->biHeight - 1) * stride;
        inStride_ = -stride;
        height_ = h->biHeight;
    }
    ~SwsScale() { sws_freeContext(context_); }
    SwsScale(const SwsScale&) = delete;
    SwsScale& operator=(const SwsScale&) = delete;
    bool ok() const { return context_ != nullptr; }
    void Draw() {
        const uint8_t* in[4] = {in_, nullptr, nullptr, nullptr};
        const int inStride[4] = {inStride_, 0, 0, 0};
        uint8_t* out[4] = {reinterpret_cast<uint8_t*>(picture_.data()), nullptr, nullptr, nullptr};
        const int outStride[4] = {kWindowWidth * 4, 0, 0, 0};
        sws_scale(context_, in, inStride, 0, height_, out, outStride);
    }

private:
    std::vector<uint32_t> picture_;
    SwsContext* context_;
    const uint8_t* in_ = nullptr;
    int inStride_ = 0;
    int height_ = 0;
};

void BM_VfWPaintBesideStretchDIBits(benchmark::State& state) {
    ResetVideoModesForTesting();
    HWND window = vfwtest::MakeOwnerWindow(kWindowWidth, kWindowHeight);
    IWOXVideoFrame* frame = vfwtest::MakeRgbFrame(720, 576, nullptr, 40, 90, 200);
    IWOXVideoFrame* full = vfwtest::MakeRgbFrame(kWindowWidth, kWindowHeight, nullptr, 10, 20, 30);
    {
        vfwtest::WindowOwner owner(window, RECT{0, 0, kWindowWidth, kWindowHeight}, false);
        IWoxPlaybackVideoMode* paint = nullptr;
        if (!window || !frame || !full || FAILED(owner.ActivateVideoMode(VIDEO_MODE_VFW)) ||
            FAILED(owner.mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&paint)))) {
            state.SkipWithError("no compatibility mode");
        } else {
            HDC dc = GetDC(window);
            BITMAPINFOHEADER* h = frame->GetBitmapInfo();
            BYTE* bits = frame->GetBits();
            HRESULT painted = S_OK;
            const InterleavedTimes t = TimeInterleaved(
                state, [&] { painted = paint->PaintVideo(frame, 0); },
                [&] {
                    StretchDIBits(dc, 0, 0, kWindowWidth, kWindowHeight, 0, 0, h->biWidth, h->biHeight, bits,
                                  reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY);
                },
                20);
            SwsScale scale(h, bits, SWS_POINT);
            const InterleavedTimes px = scale.ok()
                                            ? TimeInterleavedRounds([&] { paint->PaintVideo(frame, 0); },
                                                                    [&] { scale.Draw(); }, 20, 10)
                                            : InterleavedTimes{};
            // The two halves of ours alone, to show where the time goes.
            IWOXVideoFrame* cache = vfwtest::MakeRgbFrame(kWindowWidth, kWindowHeight);
            HDRAWDIB dd = DrawDibOpen();
            RECT to{0, 0, kWindowWidth, kWindowHeight}, from{0, 0, 720, 576};
            const double stretchMs = TimeMs(
                [&] { StretchCopyBitmap(cache->GetBitmapInfo(), cache->GetBits(), &to, h, bits, &from); },
                20);
            const double drawMs = TimeMs(
                [&] {
                    DrawDibDraw(dd, dc, 0, 0, kWindowWidth, kWindowHeight, cache->GetBitmapInfo(),
                                cache->GetBits(), 0, 0, kWindowWidth, kWindowHeight, 0);
                },
                20);
            state.counters["stretch_ms"] = stretchMs;
            state.counters["drawdib_ms"] = drawMs;
            DrawDibClose(dd);
            cache->Release();
            ReleaseDC(window, dc);
            if (FAILED(painted))
                state.SkipWithError("PaintVideo failed");
            paint->PaintVideo(full, 0); // the first one of its size may replace the cache frame
            g_allocations = 0;
            g_counting = true;
            for (int i = 0; i < 50; ++i)
                paint->PaintVideo(full, 0);
            g_counting = false;
            state.counters["same_size_allocations"] = double(g_allocations.load());
            // What the window layer itself allocates for the same drawing of the same frame.
            HWND child = GetWindow(window, GW_CHILD);
            HDRAWDIB plain = DrawDibOpen();
            g_allocations = 0;
            g_counting = true;
            for (int i = 0; i < 50; ++i) {
                HDC childDc = GetDC(child);
                DrawDibDraw(plain, childDc, 0, 0, kWindowWidth, kWindowHeight, full->GetBitmapInfo(),
                            full->GetBits(), 0, 0, kWindowWidth, kWindowHeight, 0);
                ReleaseDC(child, childDc);
            }
            g_counting = false;
            DrawDibClose(plain);
            state.counters["drawdib_allocations"] = double(g_allocations.load());
            // And for the plain mutex wait and release the mode lock is made of (two per paint).
            HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
            g_allocations = 0;
            g_counting = true;
            for (int i = 0; i < 50; ++i) {
                WaitForSingleObject(mutex, 0);
                ReleaseMutex(mutex);
            }
            g_counting = false;
            CloseHandle(mutex);
            state.counters["mutex_pair_allocations"] = double(g_allocations.load());
            state.counters["ours_ms"] = t.oursMs;
            state.counters["stretchdibits_ms"] = t.peerMs;
            state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
            state.counters["swscale_ms"] = px.peerMs;
            state.counters["swscale_ratio"] = px.peerMs > 0 ? px.oursMs / px.peerMs : 0;

            paint->Release();
        }
    }
    if (frame)
        frame->Release();
    if (full)
        full->Release();
    if (window)
        DestroyWindow(window);
}
BENCHMARK(BM_VfWPaintBesideStretchDIBits)->Unit(benchmark::kMillisecond);

// The hardware mixer of the component folder painting the same frame into the same window
// (its linear stretch into the device's picture and DrawDibDraw of it) beside one StretchDIBits.
// Counters: ours_ms, stretchdibits_ms, ratio (goal: at most 1.5), swscale_ms, swscale_ratio.
void BM_HardwareMixerPaintBesideStretchDIBits(benchmark::State& state) {
    ResetVideoModesForTesting();
    HWND window = vfwtest::MakeOwnerWindow(kWindowWidth, kWindowHeight);
    IWOXVideoFrame* frame = vfwtest::MakeRgbFrame(720, 576, nullptr, 40, 90, 200);
    {
        vfwtest::WindowOwner owner(window, RECT{0, 0, kWindowWidth, kWindowHeight}, false);
        IWoxPlaybackVideoMode* paint = nullptr;
        if (!window || !frame || FAILED(owner.ActivateVideoMode(VIDEO_MODE_D3D_DRAW)) ||
            FAILED(owner.mode->QueryInterface(IID_IWoxPlaybackVideoMode, reinterpret_cast<void**>(&paint)))) {
            state.SkipWithError("no hardware mixer");
        } else {
            HDC dc = GetDC(window);
            BITMAPINFOHEADER* h = frame->GetBitmapInfo();
            BYTE* bits = frame->GetBits();
            HRESULT painted = S_OK;
            const InterleavedTimes t = TimeInterleaved(
                state, [&] { painted = paint->PaintVideo(frame, 0); },
                [&] {
                    StretchDIBits(dc, 0, 0, kWindowWidth, kWindowHeight, 0, 0, h->biWidth, h->biHeight, bits,
                                  reinterpret_cast<BITMAPINFO*>(h), DIB_RGB_COLORS, SRCCOPY);
                },
                20);
            SwsScale scale(h, bits, SWS_FAST_BILINEAR);
            const InterleavedTimes px = scale.ok()
                                            ? TimeInterleavedRounds([&] { paint->PaintVideo(frame, 0); },
                                                                    [&] { scale.Draw(); }, 20, 10)
                                            : InterleavedTimes{};
            ReleaseDC(window, dc);
            if (FAILED(painted))
                state.SkipWithError("PaintVideo failed");
            state.counters["ours_ms"] = t.oursMs;
            state.counters["stretchdibits_ms"] = t.peerMs;
            state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
            state.counters["swscale_ms"] = px.peerMs;
            state.counters["swscale_ratio"] = px.peerMs > 0 ? px.oursMs / px.peerMs : 0;
            paint->Release();
        }
    }
    if (frame)
        frame->Release();
    if (window)
        DestroyWindow(window);
}
BENCHMARK(BM_HardwareMixerPaintBesideStretchDIBits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
