// The freehand filter's view (N 4096, 700 x 300): a full paint (margins, grids with labels, the
// filtered spectrum and the gain curve into the memory bitmap, one copy to the window) beside
// cairo filling an image surface of the same size and stroking the same two polylines; and a
// stroke's clipped repaint (the 9 columns around a segment) against a full one. Rounds take turns
// at going first; the median of five rounds of 100 paints.
//
// Prints "Filter view full paint: <ratio>x (goal 3x)", its share of a 16.7 ms frame (goal 0.25)
// and "Filter view clipped repaint / full paint: <share> (goal 0.2)".
#include "DspNew/dialogs/FilterViewPaint.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 700, kH = 300, kN = 4096;

void BM_FilterViewPaint(benchmark::State& state) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "FilterViewPaintBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, kW + 100, kH + 60, nullptr,
                                  nullptr, nullptr, nullptr);
    std::vector<float> spectrum(kN / 2), gain(kN / 2), output(kN / 2);
    for (int i = 0; i < kN / 2; ++i) {
        spectrum[size_t(i)] = float(1000.0 + 800.0 * std::sin(i * 0.05) + 50000.0 / (1 + i));
        gain[size_t(i)] = float(std::pow(10.0, -20.0 * (1 + std::sin(i * 0.01)) / 20.0));
        output[size_t(i)] = spectrum[size_t(i)] * gain[size_t(i)];
    }
    spectral::FilterViewPicture p;
    p.window = window;
    p.view = {37, 20, 37 + kW, 20 + kH};
    p.block.fftLength = kN;
    p.block.frequencyAxis = 2;
    p.block.levelAxis = 2;
    p.block.levelZoom = 600;
    p.block.gainStretch = 500;
    p.block.gainTop = 30;
    p.block.gainBottom = -114;
    p.block.curveSelection = 2;
    p.block.displayMode = 2;
    p.block.grid = 2;
    p.smin = 2;
    p.smax = 60000;
    p.input = spectrum.data();
    p.output = output.data();
    p.gain = gain.data();
    p.bins = kN / 2;
    int step = 0;
    auto full = [&] { spectral::PaintFilterView(p, p.view.left, p.view.right); };
    auto clipped = [&] {
        const int x = p.view.left + 10 + (step++ * 3) % (kW - 20);
        spectral::PaintFilterView(p, x - 4, x + 4);
    };
    // The same two polylines, one point per column, as the view draws them.
    std::vector<double> outY(kW + 1), gainY(kW + 1);
    for (int k = 0; k <= kW; ++k) {
        const double bin = std::pow(double(kN / 2), double(k) / kW);
        const size_t i = std::min(size_t(bin), size_t(kN / 2 - 1));
        outY[size_t(k)] = kH - std::log10(std::max(1.0f, output[i])) / 5.0 * kH;
        gainY[size_t(k)] = kH * 30.0 / 144 - 20 * std::log10(gain[i]) * 3.0;
    }
    const int bw = kW + 37 + 32 + 1, bh = kH + 20 + 20 + 1;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bw, bh);
    cairo_t* cr = cairo_create(image);
    auto peer = [&] {
        cairo_set_source_rgb(cr, 24 / 255.0, 28 / 255.0, 44 / 255.0);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1.0);
        for (const std::vector<double>* y : {&outY, &gainY}) {
            cairo_set_source_rgb(cr, 1.0, 0.8, 0.0);
            for (int k = 0; k <= kW; ++k) {
                if (k == 0)
                    cairo_move_to(cr, 37 + k + 0.5, 20 + (*y)[size_t(k)] + 0.5);
                else
                    cairo_line_to(cr, 37 + k + 0.5, 20 + (*y)[size_t(k)] + 0.5);
            }
            cairo_stroke(cr);
        }
        cairo_surface_flush(image);
    };
    RoundPair paint{full, peer, 100}, repaint{clipped, full, 100};
    RunRounds(state, {&paint, &repaint});
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    DestroyWindow(window);
    const double ours = paint.OursMedian(), other = paint.PeerMedian();
    std::printf("Filter view full paint: %.2fx (goal 3x) (ours %.3f ms, cairo %.3f ms)\n", ours / other, ours,
                other);
    std::printf("Filter view full paint within a frame: %.3f of 16.7 ms (goal 0.25)\n", ours / 16.7);
    std::printf("Filter view clipped repaint / full paint: %.3f (goal 0.2) (clipped %.3f ms, full %.3f ms)\n",
                repaint.Ratio(), repaint.OursMedian(), repaint.PeerMedian());
}
BENCHMARK(BM_FilterViewPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
