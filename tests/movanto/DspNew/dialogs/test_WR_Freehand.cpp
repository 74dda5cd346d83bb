// The freehand curve editor set up as the denoiser's gain curve: a 2049-value curve loaded and
// stored comes back within one pixel's value; views, smoothing and the pen as tables; bad input
// (no array, one visible index, zoom out of bounds); the editor painted off-screen and read by
// numpy/PIL (grid lines of the dB axis, labels, the curve).
#include "DspNew/dialogs/WR_Freehand.h"

#include "../../../support/DibSurface.h"
#include "TestSupport.h"

#include <win32/messagebox.h>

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

namespace {

TEST(Freehand, LabelFormatsFollowTheStep) {
    struct Case {
        bool y;
        float step;
        bool autoStep;
        const char* want;
    } cases[] = {
        {false, 0.25f, true, "%2.2f"}, {false, 20.0f, true, "%2.0f"},  {false, 5.0f, true, "%2.1f"},
        {false, 0.5f, true, "%2.1f"},  {false, 0.25f, false, "%2.2f"}, {true, 0.5f, false, "%2.1f"},
        {true, 0.25f, false, "%2.2f"}, {true, 20.0f, false, "%2.0f"},  {true, 5.0f, false, "%2.1f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.y ? WR_Freehand::YLabelFormat(c.step, "%2.1f")
                      : WR_Freehand::XLabelFormat(c.step, c.autoStep, "%2.1f"),
                  c.want)
            << (c.y ? "y " : "x ") << c.step;
    // The pitch kinds' y step: even above 1.8, 1 up to it, the fractions only when allowed.
    const float pitch[][3] = {{3.1f, 0, 4},    {1.5f, 0, 1},      {0.3f, 0, 1},
                              {0.3f, 1, 0.1f}, {0.05f, 1, 0.01f}, {0.7f, 1, 0.2f}};
    for (const auto& p : pitch)
        EXPECT_FLOAT_EQ(WR_Freehand::PitchStep(p[0], p[1] != 0), p[2]) << p[0];
    EXPECT_EQ(WR_Freehand::PitchLabel(0), " A3");
    EXPECT_EQ(WR_Freehand::PitchLabel(3), " C4");
    EXPECT_EQ(WR_Freehand::PitchLabel(-1), "G#3");
    // Bars and beats: at 120 BPM 2 s is bar 2, beat 1.
    EXPECT_EQ(WR_Freehand::MusicalTimeLabel(2.0f, 2.0f, 120, 0.0f).substr(0, 3), "2.1");
}

// The zoom, pan and wheel modes on the denoiser's editor, as tables of views before and after.
TEST(Freehand, TheMouseZoomsPansAndScrollsTheView) {
    WR_Freehand e;
    GainCurveEditor(e);
    const CRect p = e.Plot();
    const CPoint middle(p.left + p.Width() / 2, p.top + p.Height() / 2);
    const auto spans = [&] {
        return std::pair<float, float>(e.GetAxis(0).viewMax - e.GetAxis(0).viewMin,
                                       e.GetAxis(1).viewMax - e.GetAxis(1).viewMin);
    };
    // Mode 5: a click without drag halves both spans, a right-button release triples them back
    // (clamped into the range).
    e.SetMouseMode(5);
    ASSERT_TRUE(e.PressAction(middle));
    e.ReleaseAction();
    EXPECT_NEAR(spans().first, 11025.0f, 1.0f);
    EXPECT_NEAR(spans().second, 60.0f, 0.01f);
    e.SetViewAxis(0, 8000, 9000, false, false);
    e.SetViewAxis(1, -90, -80, false, false);
    e.RightReleaseAction(middle);
    EXPECT_NEAR(spans().first, 3000.0f, 1.0f);
    EXPECT_NEAR(spans().second, 30.0f, 0.01f);
    EXPECT_NEAR(e.GetAxis(0).viewMin + spans().first / 2, 8500.0f, 20.0f); // the point stays
    // A rectangle of the plot's middle half zooms onto it.
    e.SetViewAxis(0, 0, 22050, false, false);
    e.SetViewAxis(1, -140, -20, false, false);
    ASSERT_TRUE(e.PressAction(CPoint(p.left + p.Width() / 4, p.top + p.Height() / 4)));
    EXPECT_TRUE(e.DragAction(CPoint(p.right - p.Width() / 4, p.bottom - p.Height() / 4), false));
    e.ReleaseAction();
    EXPECT_NEAR(spans().first, 11025.0f, 120.0f);
    EXPECT_NEAR(spans().second, 60.0f, 1.0f);
    // Mode 6: the content follows the pointer; a quarter plot to the left shows a quarter span
    // further right.
    e.SetMouseMode(6);
    const float before = e.GetAxis(0).viewMin;
    ASSERT_TRUE(e.PressAction(middle));
    EXPECT_FALSE(e.DragAction(CPoint(middle.x - p.Width() / 4, middle.y), false));
    e.ReleaseAction();
    EXPECT_NEAR(e.GetAxis(0).viewMin - before, spans().first / 4, spans().first / 100);
    // The wheel does nothing until enabled; +120 with Ctrl collapses the view and changes
    // nothing, -120 doubles the x span around the pointer.
    e.SetViewAxis(0, 5000, 10000, false, false);
    e.WheelAction(-120, true, false, false, middle);
    EXPECT_FLOAT_EQ(spans().first, 5000.0f);
    e.SetWheel(true, 1.0f, 0);
    e.WheelAction(120, true, false, false, middle);
    EXPECT_FLOAT_EQ(spans().first, 5000.0f);
    e.WheelAction(-120, true, false, false, middle);
    EXPECT_NEAR(spans().first, 10000.0f, 1.0f);
    EXPECT_NEAR(e.GetAxis(0).viewMin, 7500.0f - 5000.0f, 30.0f);
    // Without keys the wheel scrolls the x axis by the view's span.
    e.SetViewAxis(0, 0, 5000, false, false);
    e.WheelAction(-120, false, false, false, middle);
    EXPECT_NEAR(e.GetAxis(0).viewMin, 5000.0f, 1.0f);
    e.WheelAction(-120, false, false, true, middle); // with Alt the other axis, y upwards
    EXPECT_NEAR(e.GetAxis(1).viewMin, -140.0f, 0.01f);
}

// The pen's extras: Shift draws a straight line from the first point it held, the magnet of a
// gain curve keeps the pointer on the y grid's raster, the eraser marks columns.
TEST(Freehand, ShiftMagnetAndEraserShapeTheStroke) {
    WR_Freehand e;
    GainCurveEditor(e);
    std::vector<float> g(2049, 0.001f);
    e.ExchangeCurveArray(0, 2, g.data(), int32_t(g.size()));
    const CRect p = e.Plot();
    const int x0 = p.left + 20, y0 = p.top + 20;
    ASSERT_TRUE(e.PressAction(CPoint(x0, y0)));
    e.DragAction(CPoint(x0 + 10, y0 + 5), true);   // sets the anchor only
    e.DragAction(CPoint(x0 + 50, y0 + 100), true); // the pen goes there
    e.DragAction(CPoint(x0 + 90, y0 + 60), true);  // a straight line from the anchor
    const auto& columns = e.GetCurve(0).columns;
    for (int k = 10; k <= 90; k += 20)
        EXPECT_NEAR(columns[size_t(20 + k)].y, y0 + 5 + (k - 10) * 55.0 / 80.0, 0.6) << k;
    e.SetSmoothing(false);
    e.ReleaseAction();
    // The magnet: the press lands on a multiple of the y step in pixels.
    // The magnet: the press lands on the raster of the y step in pixels (100 / 7 once painted).
    testsupport::DibSurface surface(kW, kH);
    e.Paint(CDC::FromHandle(surface.dc));
    EXPECT_NEAR(e.GetAxis(1).gridStep / e.GetAxis(1).zoom, 100.0 / 7.0, 1e-3);
    ASSERT_EQ(p.top, 0);
    e.SetMouseMode(1);
    ASSERT_TRUE(e.PressAction(CPoint(p.left + 150, 37)));
    EXPECT_FLOAT_EQ(columns[size_t(150)].y, 42.0f);
    e.DragAction(CPoint(p.left + 151, 37), false); // 13.49 pixels while dragging
    EXPECT_FLOAT_EQ(columns[size_t(151)].y, 40.0f);
    e.ReleaseAction();
    // The eraser: a stroke's columns are stored as the erased marker and drawn no more.
    e.SetMouseMode(2);
    ASSERT_TRUE(e.PressAction(CPoint(p.left + 200, p.top + 50)));
    e.DragAction(CPoint(p.left + 210, p.top + 50), false);
    e.ReleaseAction();
    std::vector<float> out(2049, 0.0f);
    e.ExchangeCurveArray(0, 1, out.data(), 2049);
    const size_t at = size_t(205.0 / (e.Columns() - 1) * 2048);
    EXPECT_EQ(out[at], WR_Freehand::kErasedMarker);
    EXPECT_NE(out[at - 40], WR_Freehand::kErasedMarker);
}

// The mode chooser: its size and place, the group rule of its buttons, no chooser without its
// template or for a kind that offers none, and the person's pick becoming the mouse mode.
TEST(Freehand, TheModeChooserSetsTheMouseMode) {
    WR_Freehand e;
    GainCurveEditor(e); // kind 3: pen and pen with magnet
    WR_Freehand::ChooserRecord r = e.ChooserFor(CPoint(10, 500));
    EXPECT_EQ(r.count, 2);
    const CRect at = WR_Freehand::ChooserRect(r);
    EXPECT_EQ(at, CRect(0, 483, 2 * 30 + 4 + 4, 483 + 34)); // pushed right of the screen's origin
    r.count = 0;
    EXPECT_EQ(WR_Freehand::ChooserRect(r).Width(), 34);
    // The group rule: a grouped button cannot be cleared and clears the others.
    WR_Freehand::ChooserRecord g = e.ChooserFor(CPoint(400, 400));
    EXPECT_TRUE(g.checked[0]);
    WR_Freehand::ApplyChooserClick(g, 1, true);
    EXPECT_TRUE(g.checked[1]);
    EXPECT_FALSE(g.checked[0]);
    WR_Freehand::ApplyChooserClick(g, 1, false);
    EXPECT_TRUE(g.checked[1]);
    // Without the template nothing opens; with it the button the person clicks gives the mode.
    EXPECT_EQ(e.OpenModeChooser(CPoint(400, 400)), 0);
    RegisterFreehandModeChooserTemplate();
    int asked = 0;
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked += q.kind.rfind("Dialog:", 0) == 0;
        return IDC_FREEHAND_MODE_FIRST + 1;
    });
    EXPECT_EQ(e.OpenModeChooser(CPoint(400, 400)), 1);
    e.SetKind(5); // no chooser for this kind
    EXPECT_EQ(e.OpenModeChooser(CPoint(400, 400)), 1);
    win32::SetAnswerHook({});
    EXPECT_EQ(asked, 1);
}

// Markers, legend, text block and mode box painted off-screen and found by numpy in the PNG: a
// marker at the view's maximum lies at plot left + columns, the legend in two thirds of its
// curve's colour at the plot's top left, the text block's lines above the plot's bottom.
TEST(Freehand, MarkersLegendAndTextBlockArePaintedWhereTheyBelong) {
    WR_Freehand e;
    GainCurveEditor(e);
    e.SetLabelStrips(34, 12, 20, 0);
    e.LayoutPlot();
    e.SetCurve(0, 1, 0xE060E0, 1.0f, "Gain", "G");
    e.SetMarker(0, true, 22050.0f, RGB(255, 255, 0));
    e.SetMarker(1, true, 11025.0f, RGB(0, 255, 255));
    e.SetMarker(2, false, 5000.0f, RGB(255, 0, 0));
    e.SetTextBlock("un\ndeux", RGB(255, 255, 255));
    e.SetModeBox(CRect(kW - 20, 0, kW - 4, 16), true);
    std::vector<float> g(2049, 0.01f);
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
w, h, left, top, bottom, columns = (int(v) for v in sys.argv[2:8])
px = np.fromfile(sys.argv[1], np.uint32).reshape(h, w)
rgb = np.stack([(px >> 16) & 255, (px >> 8) & 255, px & 255], axis=-1).astype(np.uint8)
Image.fromarray(rgb).save(sys.argv[1] + ".png")
img = np.asarray(Image.open(sys.argv[1] + ".png")).astype(int)
def cols_of(colour):
    return sorted(set(np.nonzero(np.all(img[top:bottom] == colour, axis=2))[1]))
yellow, cyan, red = cols_of((255, 255, 0)), cols_of((0, 255, 255)), cols_of((255, 0, 0))
legend = np.all(img[top:top + 14, left:left + 40] == (0xE0 * 2 // 3, 0x60 * 2 // 3, 0xE0 * 2 // 3), axis=2).sum()
text = np.all(img[bottom - 30:bottom, left:left + 40] == (255, 255, 255), axis=2).sum()
box = np.all(img[2:14, w - 18:w - 6] == (0x42, 0x67, 0x82), axis=2).mean()
print("yellow", yellow, "cyan", cyan, "red", red, "legend", legend, "text", text, "box", box)
ok = yellow == [left + columns] and cyan == [left + int(columns / 2 + 0.5)] and not red and legend > 10 and text > 10 and box == 1
sys.exit(0 if ok else 1)
)";
    testsupport::WriteFileText(dir.file("check.py"), script);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + dir.file("check.py") + "' '" + raw + "' " +
                                          std::to_string(kW) + " " + std::to_string(kH) + " " +
                                          std::to_string(p.left) + " " + std::to_string(p.top) + " " +
                                          std::to_string(p.bottom) + " " + std::to_string(e.Columns()),
                                      &out),
              0)
        << out;
}

} // namespace

#include "DspNew/dialogs/LoopFinderDlg.h"
#include "core/ProgramOptionBits.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

namespace {

// The loop finder answers a control's tool-tip request with the control's text, and nothing for
// a control without one; the program's tool-tip switch decides whether the tips are on.
TEST(LoopFinderTips, AControlsTipIsItsText) {
    const uint32_t options = ProgramOptionWord;
    ProgramOptionWord |= PROGRAM_OPTION_TOOLTIPS;
    PlayListEntry object{};
    object.ple_EndSample = 44100;
    ProjektInfo project{};
    project.pi_Periods = 44100;
    project.pi_Size = 44100;
    CFindBPM dialog(&project, &object, nullptr, nullptr);
    std::string zoom, tempo, wave;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind.rfind("Dialog:", 0) != 0)
            return IDOK;
        const auto ask = [&](int id) -> std::string {
            CWnd* control = dialog.GetDlgItem(id);
            if (!control)
                return "(no control)";
            NMTTDISPINFOA info{};
            info.hdr.hwndFrom = dialog.GetSafeHwnd(); // a window of id 0, as the tip window is
            info.hdr.idFrom = UINT_PTR(control->GetSafeHwnd());
            info.hdr.code = TTN_NEEDTEXT;
            info.uFlags = TTF_IDISHWND;
            dialog.SendMessage(WM_NOTIFY, 0, LPARAM(&info));
            return info.lpszText ? info.lpszText : "";
        };
        zoom = ask(701);
        tempo = ask(706);
        wave = ask(728);
        return IDCANCEL;
    });
    dialog.DoModal();
    win32::SetAnswerHook({});
    ProgramOptionWord = options;
    EXPECT_EQ(zoom, "Zoom avant");
    EXPECT_EQ(tempo, "Définir valeur BPM");
    EXPECT_EQ(wave, "");
}

} // namespace
