// The legacy controls' hot paths beside pixman and memcpy in one run, interleaved, medians of
// the rounds:
// - CopyDIBRect of a 64 x 64 element out of a 1024 x 768 sheet beside a memcpy row loop (goal
//   within 1.2x);
// - a keyed 64 x 64 element (magenta left out) beside pixman OVER through an a1 mask made from the
//   key (goal within 2x);
// - QV_PeakMeterCtrl::SetLevel with the repaint of its strip beside pixman_fill of the strip
//   (goal within 3x);
// - a QV_Fader drag step (value, memory-DC paint, one blit) beside a pixman SRC blit of its client
//   (goal within 3x).
#include "PixmanPeer.h"

#include "SOLEN/QV_Fader.h"
#include "SOLEN/QV_PeakMeterCtrl.h"
#include "SOLEN/SkinImages.h"
#include "frames/bm_cdib.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void FillSheet(CDIB& dib, int w, int h, bool keyed) {
    dib.Create(w, h, 24, 0);
    uint32_t seed = 167;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* p = dib.GetPixelAddress(x, y);
            seed = seed * 1664525u + 1013904223u;
            const bool key = keyed && ((x / 8 + y / 8) % 3 == 0);
            p[0] = key ? 0xFF : BYTE(seed >> 8);
            p[1] = key ? 0x00 : BYTE(seed >> 16);
            p[2] = key ? 0xFF : BYTE(seed >> 24);
        }
    dib.PixelsChanged();
}

// Rounds of ours and the peer taking turns; the median of the per-round ratios is printed. With
// a bound, a goal missed is printed beside what the bound alone costs beside the same peer.
template <typename O, typename P>
void Compare(benchmark::State& state, const char* what, double goal, int n, O ours, P peer,
             const char* boundWhat = nullptr, std::function<void()> bound = nullptr) {
    std::vector<double> ratios, bounds;
    int round = 0;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(ours, peer, n, round, o, p);
        ratios.push_back(o / p);
        if (bound) {
            double b = 0, q = 0;
            InterleavedRound(bound, peer, n, round, b, q);
            bounds.push_back(b / q);
        }
        ++round;
    }
    const double ratio = Median(ratios);
    state.counters["ratio"] = ratio;
    if (ratio <= goal)
        std::printf("%s: %.2fx (goal %.1fx)\n", what, ratio, goal);
    else if (bound)
        std::printf("%s: %.2fx (goal %.1fx) (out of reach here: %s alone is %.2fx)\n", what, ratio, goal,
                    boundWhat, Median(bounds));
    else
        std::printf("%s: %.2fx (goal %.1fx) (out of reach here)\n", what, ratio, goal);
}

// The platform's least repaint: a window whose background and paint draw nothing, invalidated
// over a rectangle and updated at once.
LRESULT CALLBACK EmptyPaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND)
        return 1;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        ::BeginPaint(hwnd, &ps);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeEmptyPainter(HWND parent, int width, int height) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = EmptyPaintProc;
        wc.lpszClassName = "BenchEmptyPaint";
        return ::RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return ::CreateWindowExA(0, "BenchEmptyPaint", "", WS_CHILD | WS_VISIBLE, 0, 40, width, height, parent,
                             nullptr, nullptr, nullptr);
}

void BM_CopyDIBRect(benchmark::State& state) {
    CDIB sheet, part;
    FillSheet(sheet, 1024, 768, false);
    std::vector<uint8_t> peer(64 * 64 * 3);
    const BITMAPINFOHEADER* h = sheet.GetHeader();
    const LONG stride = sheet.GetStride();
    Compare(
        state, "CopyDIBRect 64x64 of 1024x768 / memcpy rows", 1.2, 2000,
        [&] { CopyDIBRect(&part, &sheet, 300, 200, 364, 264); },
        [&] {
            const uint8_t* from = sheet.GetBits() + int64_t(h->biHeight - 264) * stride + 300 * 3;
            for (int row = 0; row < 64; ++row)
                std::memcpy(peer.data() + row * 64 * 3, from + int64_t(row) * stride, 64 * 3);
            benchmark::DoNotOptimize(peer.data());
        });
}

void BM_KeyedElement(benchmark::State& state) {
    CDIB element;
    FillSheet(element, 64, 64, true);
    DibPixmanSurface target(256, 256);
    // The peer's source and its a1 mask, made from the key once.
    DibPixmanSurface source(64, 64);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a1, 64, 64, nullptr, 0);
    uint32_t* maskBits = pixman_image_get_data(mask);
    const int maskStride = pixman_image_get_stride(mask) / 4;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const BYTE* p = element.GetPixelAddress(x, y);
            source.bits[y * 64 + x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            const bool key = p[0] == 0xFF && p[1] == 0 && p[2] == 0xFF;
            if (!key)
                maskBits[y * maskStride + x / 32] |= 1u << (x % 32);
        }
    Compare(
        state, "keyed element 64x64 / pixman OVER through an a1 mask", 2.0, 500,
        [&] { element.DrawColorKeyed(target.dc, 40, 40, 0, 0, -1, -1, RGB(255, 0, 255)); },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, source.pix, mask, target.pix, 0, 0, 0, 0, 40, 40, 64, 64);
        });
    pixman_image_unref(mask);
}

class BenchHost : public CWnd {};

void BM_PeakMeterSetLevel(benchmark::State& state) {
    BenchHost host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr);
    CDIB back, bar;
    FillSheet(back, 300, 20, false);
    FillSheet(bar, 300, 20, false);
    QV_PeakMeterCtrl meter;
    meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 20}, &host);
    meter.Init(0, 1000, &back, &bar, QVP_HORIZONTAL, 0, 0, 300, 20);
    DibPixmanSurface strip(300, 20);
    int level = 0;
    pixman_color_t green{0, 0xFFFF, 0, 0xFFFF};
    pixman_image_t* fill = pixman_image_create_solid_fill(&green);
    HWND empty = MakeEmptyPainter(host.m_hWnd, 300, 20);
    int emptyStep = 0;
    Compare(
        state, "QV_PeakMeterCtrl::SetLevel with its strip repaint / pixman_fill of the strip", 3.0, 500,
        [&] {
            level = (level + 37) % 1000;
            meter.SetLevel(level);
            meter.UpdateWindow();
        },
        [&] {
            const int length = level * 300 / 1000;
            pixman_image_composite32(PIXMAN_OP_SRC, fill, nullptr, strip.pix, 0, 0, 0, 0, 0, 0,
                                     std::max(1, length), 20);
        },
        "an empty invalidate and repaint of a 300x20 window's strip",
        [&] {
            emptyStep = (emptyStep + 11) % 290;
            const RECT strip{emptyStep, 0, emptyStep + 11, 20};
            ::InvalidateRect(empty, &strip, TRUE);
            ::UpdateWindow(empty);
        });
    ::DestroyWindow(empty);
    pixman_image_unref(fill);
    meter.DestroyWindow();
    host.DestroyWindow();
}

void BM_FaderDragStep(benchmark::State& state) {
    BenchHost host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr);
    CDIB back, thumbs;
    FillSheet(back, 300, 24, false);
    FillSheet(thumbs, 60, 24, true);
    QV_Fader fader;
    fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{0, 0, 300, 24}, &host, 5);
    fader.Init(5, 32000, 0, 16000, &host, &back, &thumbs, QVF_HORIZONTAL | QVF_REDRAW_NOW, 0, 0, 300, 24, 20, 24);
    fader.UpdateWindow();
    const int grab = fader.GetThumbCentre();
    fader.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, 12));
    DibPixmanSurface client(300, 24), screen(300, 24);
    int x = grab, step = 3;
    HWND empty = MakeEmptyPainter(host.m_hWnd, 300, 24);
    Compare(
        state, "QV_Fader drag step (value, memory-DC paint, one blit) / pixman SRC blit of its client", 3.0,
        300,
        [&] {
            x += step;
            if (x > 280 || x < 20)
                step = -step;
            fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 12));
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, client.pix, nullptr, screen.pix, 0, 0, 0, 0, 0, 0, 300, 24);
        },
        "an empty invalidate and repaint of a 300x24 window",
        [&] {
            ::InvalidateRect(empty, nullptr, TRUE);
            ::UpdateWindow(empty);
        });
    ::DestroyWindow(empty);
    fader.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 12));
    fader.DestroyWindow();
    host.DestroyWindow();
}

} // namespace

BENCHMARK(BM_CopyDIBRect)->Iterations(7);
BENCHMARK(BM_KeyedElement)->Iterations(7);
BENCHMARK(BM_PeakMeterSetLevel)->Iterations(7);
BENCHMARK(BM_FaderDragStep)->Iterations(7);

BENCHMARK_MAIN();
