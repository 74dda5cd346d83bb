// The freehand curve editor's repaint per mouse step (a pen step on the denoiser's gain curve,
// then the whole window composed off screen: background, dB grid with labels, the curve, one
// blit) beside cairo filling an image surface of the same size and stroking the same curve.
// Rounds take turns at going first; the median of five rounds of 200 steps.
//
// Prints "Freehand repaint per mouse step: <ratio>x (goal 3x)" and the share of a 16.7 ms frame.
#include "DspNew/dialogs/WR_Freehand.h"

#include "DibSurface.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 600, kH = 300;

void BM_FreehandPaint(benchmark::State& state) {
    WR_Freehand e;
    e.SetClientRectForLayout(CRect(0, 0, kW, kH));
    e.SetLabelStrips(34, 12);
    e.Setup(nullptr, 0, 0.0f, 22050.0f, -140.0f, -20.0f, 0x141414);
    e.SetCurve(0, 1, 0xE060E0, 1.0f, "", "");
    e.SetAxis(0, 5, 10, 0x826742, 0x826742, 0);
    e.SetAxis(1, 7, 10, 0x826742, 0xA58574, 1);
    e.LayoutPlot();
    std::vector<float> gains(2049);
    for (size_t i = 0; i < gains.size(); ++i)
        gains[i] = float(std::pow(10.0, (-80.0 + 40.0 * std::sin(double(i) * 6.0 / 2049)) / 20.0));
    e.ExchangeCurveArray(0, 2, gains.data(), int32_t(gains.size()));
    DibSurface surface(kW, kH);
    CDC* dc = CDC::FromHandle(surface.dc);
    const CRect plot = e.Plot();
    int step = 0;
    auto oursStep = [&] {
        const int x = plot.left + 20 + step % (plot.Width() - 40);
        const int y = plot.top + 20 + (step * 7) % (plot.Height() - 40);
        if (step % 50 == 0) {
            e.ReleaseAction();
            e.PressAction(CPoint(x, y));
        } else {
            e.DragAction(CPoint(x, y), false);
        }
        ++step;
        e.Paint(dc);
    };
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(image);
    auto cairoStep = [&] {
        cairo_set_source_rgb(cr, 0x14 / 255.0, 0x14 / 255.0, 0x14 / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0xE0 / 255.0, 0x60 / 255.0, 0xE0 / 255.0);
        cairo_set_line_width(cr, 1.0);
        const WR_Freehand::Curve& c = e.GetCurve(0);
        for (int k = 0; k < e.Columns(); ++k) {
            const double x = plot.left + k + 0.5, y = c.columns[size_t(k)].y + 0.5;
            if (k == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
        cairo_surface_flush(image);
    };
    std::vector<double> oursMs, cairoMs;
    int round = 0;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(oursStep, cairoStep, 200, round++, o, p);
        oursMs.push_back(o);
        cairoMs.push_back(p);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    const double ours = Median(oursMs), peer = Median(cairoMs);
    std::printf("Freehand repaint per mouse step: %.2fx (goal 3x) (ours %.3f ms, cairo %.3f ms)\n",
                ours / peer, ours, peer);
    std::printf("Freehand repaint per mouse step within a frame: %.3f of 16.7 ms (goal 0.25)\n", ours / 16.7);
}
BENCHMARK(BM_FreehandPaint)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
