// The freehand curve editor set up as the denoiser's gain curve: a 2049-value curve loaded and
// stored comes back within one pixel's value; views, smoothing and the pen as tables; bad input
// (no array, one visible index, zoom out of bounds); the editor painted off-screen and read by
// numpy/PIL (grid lines of the dB axis, labels, the curve).
#include "DspNew/dialogs/WR_Freehand.h"

#include "../../../support/DibSurface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kW = 400, kH = 200;

// The denoiser's set-up: 0 .. 22050 Hz, -140 .. -20 dB.
void GainCurveEditor(WR_Freehand& e) {
    e.SetClientRectForLayout(CRect(0, 0, kW, kH));
    e.SetLabelStrips(34, 12);
    e.Setup(nullptr, 0, 0.0f, 22050.0f, -140.0f, -20.0f, 0x141414);
    e.SetCurve(0, 1, 0xE060E0, 1.0f, "", "");
    e.SetAxis(0, 5, 10, 0x826742, 0x826742, 0);
    e.SetAxis(1, 7, 10, 0x826742, 0xA58574, 1);
    e.SetKind(3);
    e.LayoutPlot();
}

std::vector<float> Gains(int n) {
    std::vector<float> g(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        g[size_t(i)] = float(std::pow(10.0, (-80.0 + 40.0 * std::sin(i * 6.0 / n)) / 20.0));
    return g;
}

TEST(Freehand, AGainCurveComesBackWithinOnePixel) {
    WR_Freehand e;
    GainCurveEditor(e);
    std::vector<float> in = Gains(2049);
    std::vector<float> loaded = in;
    e.ExchangeCurveArray(0, 2, loaded.data(), int32_t(loaded.size()));
    std::vector<float> out(in.size(), 0.0f);
    e.ExchangeCurveArray(0, 1, out.data(), int32_t(out.size()));
    const double pixel = 120.0 / (e.Plot().bottom - e.Plot().top); // dB per pixel
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(20 * std::log10(out[i]), 20 * std::log10(in[i]), pixel) << i;
    // Reset fills the array with 0 dB (1.0).
    e.ExchangeCurveArray(0, 4, out.data(), int32_t(out.size()));
    EXPECT_FLOAT_EQ(out[100], 1.0f);
}

TEST(Freehand, BadInputLeavesTheCurveAlone) {
    WR_Freehand e;
    GainCurveEditor(e);
    std::vector<float> one{0.5f};
    e.ExchangeCurveArray(0, 2, nullptr, 2049); // no array
    e.ExchangeCurveArray(0, 2, one.data(), 0); // no length
    e.ExchangeCurveArray(0, 2, one.data(), 1); // one visible index
    e.ExchangeCurveArray(7, 2, one.data(), 1); // no such curve
    EXPECT_FLOAT_EQ(one[0], 0.5f);
    // A zoom outside (0, 10000] is refused and the zoom set back to 1.
    EXPECT_EQ(e.SetViewAxis(0, 100.0f, 100.001f, false, false), 1);
    EXPECT_FLOAT_EQ(e.GetAxis(0).zoom, 1.0f);
    EXPECT_EQ(e.SetViewAxis(0, 5.0f, 5.0f, false, false), 0); // an empty span changes nothing
}

TEST(Freehand, ViewChangesClampIntoTheRange) {
    WR_Freehand e;
    GainCurveEditor(e);
    struct Case {
        float a, b, lo, hi, zoom;
    } cases[] = {{-100, 11025, 0, 11025, 2}, {0, 30000, 0, 22050, 1}, {5512.5f, 11025, 5512.5f, 11025, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(e.SetViewAxis(0, c.a, c.b, false, false), 0);
        EXPECT_FLOAT_EQ(e.GetAxis(0).viewMin, c.lo);
        EXPECT_FLOAT_EQ(e.GetAxis(0).viewMax, c.hi);
        EXPECT_NEAR(e.GetAxis(0).zoom, c.zoom, 1e-4);
    }
    e.ScrollAxis(0, 10.0f); // pushed back inside, keeping its span
    EXPECT_FLOAT_EQ(e.GetAxis(0).viewMax, 22050);
    EXPECT_NEAR(e.GetAxis(0).viewMin, 22050 - 5512.5f, 1e-2);
    const CRect p = e.Plot();
    e.SetViewAxis(0, 0, 22050, false, false);
    e.ZoomToRect(p.left + p.Width() / 4, p.top, p.right - p.Width() / 4, p.bottom);
    const double quarter = double(p.Width() / 4) / p.Width();
    EXPECT_NEAR(e.GetAxis(0).viewMin, 22050 * quarter, 0.1);
    EXPECT_NEAR(e.GetAxis(0).viewMax, 22050 * (1 - quarter), 0.1);
}

TEST(Freehand, SmoothingAveragesAStrokeButItsEnds) {
    struct Case {
        int first, count;
        std::vector<float> want; // the columns 0..9 after smoothing
    } cases[] = {
        // Fewer than 6 columns: left alone.
        {2, 5, {0, 0, 0, 0, 10, 0, 0, 0, 0, 0}},
        // Ten columns, half width 3: each inner one the mean of its window inside the stroke.
        {0, 10, {0, 2, 10 / 6.0f, 10 / 7.0f, 10 / 7.0f, 10 / 7.0f, 10 / 7.0f, 10 / 6.0f, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<WR_Freehand::Column> cols(10);
        cols[4].y = 10;
        WR_Freehand::SmoothColumns(10, cols.data(), c.first, c.count, 3);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR(cols[size_t(i)].y, c.want[size_t(i)], 1e-5) << c.count << " column " << i;
    }
    WR_Freehand::SmoothColumns(10, nullptr, 0, 10, 3); // nothing to smooth
}

TEST(Freehand, APenStrokeIsStoredIntoTheOwnersArray) {
    WR_Freehand e;
    std::vector<float> gains(2049, 0.001f); // -60 dB
    e.SetClientRectForLayout(CRect(0, 0, kW, kH));
    e.SetLabelStrips(34, 12);
    e.Setup(gains.data(), int32_t(gains.size()), 0.0f, 22050.0f, -140.0f, -20.0f, 0x141414);
    e.SetAxis(1, 7, 10, 0x826742, 0xA58574, 1);
    e.LayoutPlot();
    e.ExchangeCurveArray(0, 2, gains.data(), int32_t(gains.size()));
    const CRect p = e.Plot();
    const int y = int(std::lround(e.PixelOf(-40.0f)));
    ASSERT_TRUE(e.PressAction(CPoint(p.left + 100, y)));
    ASSERT_TRUE(e.DragAction(CPoint(p.left + 200, y), false));
    e.ReleaseAction(); // the stroke goes into the array (event 1 with an external array)
    const size_t middle = size_t(150.0 / (e.Columns() - 1) * 2048);
    EXPECT_NEAR(20 * std::log10(gains[middle]), -40.0, 1.0);
    EXPECT_NEAR(20 * std::log10(gains[10]), -60.0, 1.0);
    EXPECT_FALSE(e.PressAction(CPoint(-5, -5))); // outside the plot
}

TEST(Freehand, PaintedOffScreenItShowsTheGridTheLabelsAndTheCurve) {
    WR_Freehand e;
    GainCurveEditor(e);
    std::vector<float> g = Gains(2049);
    e.ExchangeCurveArray(0, 2, g.data(), int32_t(g.size()));
    testsupport::DibSurface surface(kW, kH);
    e.Paint(CDC::FromHandle(surface.dc));
    testsupport::ScopedTempDir dir;
    const std::string raw = dir.file("editor.raw");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(surface.bits), std::streamsize(size_t(kW) * kH * 4));
    const CRect p = e.Plot();
    const std::string script = R"(
import sys
import numpy as np
from PIL import Image
w, h, left, top, bottom = (int(v) for v in sys.argv[2:7])
px = np.fromfile(sys.argv[1], np.uint32).reshape(h, w)
rgb = np.stack([(px >> 16) & 255, (px >> 8) & 255, px & 255], axis=-1).astype(np.uint8)
Image.fromarray(rgb).save(sys.argv[1] + ".png")
img = np.asarray(Image.open(sys.argv[1] + ".png")).astype(int)
def rows_of(colour):
    return sorted(set(np.nonzero(np.all(img[:, left + 5:w - 5] == colour, axis=2))[0]))
grid = rows_of((0x42, 0x67, 0x82))
want = [int(bottom - (v + 140) * (bottom - top) / 120.0) for v in [-100 / 7.0 * k for k in range(2, 10)]]
missing = [r for r in want if not any(abs(r - g) <= 1 for g in grid)]
curve = int(np.sum(np.all(img == (0xE0, 0x60, 0xE0), axis=2)))
labels = int(np.sum(np.any(img[:, :left - 1] != (0x14, 0x14, 0x14), axis=2)))
print("missing grid rows", missing, "curve", curve, "label pixels", labels)
sys.exit(0 if not missing and curve > 300 and labels > 50 else 1)
)";
    testsupport::WriteFileText(dir.file("check.py"), script);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + dir.file("check.py") + "' '" + raw + "' " +
                                          std::to_string(kW) + " " + std::to_string(kH) + " " +
                                          std::to_string(p.left) + " " + std::to_string(p.top) + " " +
                                          std::to_string(p.bottom),
                                      &out),
              0)
        << out;
}

} // namespace
