// The spectrum views' scales as tables of cases: the visible bins of the linear and logarithmic
// frequency axes, the pixel of a bin and back, the scroll that keeps an anchor bin at the left edge,
// the zoom steps, the level rows (with the axes that cannot be made), the gain axis's 0-dB row and
// the note names.
#include "DspNew/SpectrumViewScales.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace spectral;

SpectrumRect View(int16_t left, int16_t top, int16_t width, int16_t height) {
    SpectrumRect r;
    r.left = left;
    r.top = top;
    r.right = static_cast<int16_t>(left + width);
    r.bottom = static_cast<int16_t>(top + height);
    return r;
}

TEST(SpectrumViewScales, VisibleBinsOfTheFrequencyAxes) {
    struct Case {
        const char* what;
        int16_t axis, zoom;
        float scroll;
        int32_t n;
        float first, last;
    } cases[] = {
        {"linear, whole range", 1, 0, 0, 1024, 0, 512},
        {"linear, scrolled to the end", 1, 500, 1000, 1024, 512 - 268.8f, 512},
        {"linear, half way", 1, 500, 500, 1024, (512 - 268.8f) / 2, (512 - 268.8f) / 2 + 268.8f},
        {"log, zoom 0 shows bin 1 to H whatever the scroll", 2, 0, 700, 1024, 1, 512},
        {"log, zoom 1 the same", 2, 1, 0, 1024, 1, 512},
        {"log, zoom 1000 at scroll 0", 2, 1000, 0, 1024, 1 + 512 / std::exp2(0.45f) / 1000,
         (1 + 512 / std::exp2(0.45f) / 1000) * std::exp2(0.45f)},
        {"log, zoom 1000 scrolled to the end stops at H", 2, 1000, 1000, 1024,
         1 + 512 / std::exp2(0.45f) * 1.001f, 512},
    };
    const SpectrumRect view = View(20, 10, 700, 300);
    for (const Case& k : cases) {
        SpectralParamBlock b;
        b.frequencyAxis = k.axis;
        b.zoomX = k.zoom;
        b.scrollX = k.scroll;
        b.fftLength = k.n;
        SpectrumAxes a;
        SetupFilterFrequencyAxis(b, view, &a);
        EXPECT_NEAR(a.firstVisibleBin, k.first, 1e-3) << k.what;
        EXPECT_NEAR(a.lastVisibleBin, k.last, 1e-3) << k.what;
        // The edges of the view hold the first and last visible bin, and pixels map back.
        EXPECT_NEAR(BinToX(b, a, view, a.firstVisibleBin), view.left, 1e-2) << k.what;
        EXPECT_NEAR(BinToX(b, a, view, a.lastVisibleBin), view.right, 1e-2) << k.what;
        for (float x : {20.0f, 100.0f, 555.5f})
            EXPECT_NEAR(BinToX(b, a, view, XToBin(b, a, view, x)), x, 1e-2) << k.what << " at " << x;
    }
}

// Scrolling to an anchor bin and setting the axes again puts that bin at the left edge.
TEST(SpectrumViewScales, TheScrollKeepsTheAnchorAtTheLeftEdge) {
    struct Case {
        int16_t axis, zoom;
        float anchor, scroll; // scroll < 0: not checked
    } cases[] = {
        {1, 500, 100, -1},    {1, 900, 300, -1}, {2, 64, 50, -1},
        {2, 1000, 3, -1},     {1, 0, 100, 0}, // zoom 0: no scroll
        {1, 500, 1500, 1000},                 // beyond the last first bin: limited
        {2, 64, 0.5f, 0},                     // before bin 1: limited
    };
    const SpectrumRect view = View(0, 0, 700, 300);
    for (const Case& k : cases) {
        SpectralParamBlock b;
        b.frequencyAxis = k.axis;
        b.zoomX = k.zoom;
        b.fftLength = 4096;
        b.scrollX = ScrollForAnchor(b, k.anchor);
        if (k.scroll >= 0) {
            EXPECT_EQ(b.scrollX, k.scroll) << k.axis << " " << k.zoom << " " << k.anchor;
            continue;
        }
        SpectrumAxes a;
        SetupFilterFrequencyAxis(b, view, &a);
        EXPECT_NEAR(a.firstVisibleBin, k.anchor, 1e-2) << k.axis << " " << k.zoom;
    }
}

TEST(SpectrumViewScales, ZoomSteps) {
    struct Case {
        int16_t axis;
        float control;
        int16_t zoom;
    } cases[] = {{1, 0, 0}, {1, 3, 300}, {1, 10, 1000}, {1, 2000, 1000}, {1, -5, 0},    {2, 0, 0},
                 {2, 1, 2}, {2, 2, 4},   {2, 9, 512},   {2, 10, 1000},   {2, 11, 1000}, {2, -1, 0}};
    for (const Case& k : cases) {
        SpectralParamBlock b;
        b.frequencyAxis = k.axis;
        EXPECT_EQ(ZoomFromControl(b, k.control), k.zoom) << k.axis << " " << k.control;
    }
}

TEST(SpectrumViewScales, LevelRows) {
    const SpectrumRect view = View(0, 10, 700, 300); // bottom 310
    struct Case {
        const char* what;
        int16_t axis;
        bool noise;
        float smin, smax, level;
        bool clamp;
        float row;
    } cases[] = {
        {"linear: the lowest level on the bottom", 1, false, 10, 1000, 10, true, 310},
        {"linear: a fifth of the range", 1, false, 10, 1000, 12, false, 10},
        {"linear: clamped to the top", 1, false, 10, 1000, 20, true, 10},
        {"dB: the lowest level on the bottom edge less the offset", 2, false, 10, 1000, 10, false,
         310 - (300.0f / 2 * 790 / 20 * 20 / 300 - 300.0f / 2 -
                (20 * (300.0f / 2 * 790 / 20) / 300 - 300.0f / 2))},
        {"dB: a level of 0 as a level of 1", 2, false, 10, 1000, 0, false, -1},
        {"dB: SpektrMin 1 cannot make the axis: the bottom", 2, false, 1, 1000, 50, true, 310},
        {"dB: SpektrMin 0 cannot make the axis: the bottom", 2, false, 0, 1000, 50, true, 310},
        {"another axis: the top", 3, false, 10, 1000, 50, false, 10},
        {"noise view, dB: levels of 0 or less as 1, clamped", 2, true, 8, 100, -3, false, -2},
    };
    for (const Case& k : cases) {
        SpectralParamBlock b;
        b.levelAxis = k.axis;
        SpectrumAxes a;
        if (k.noise)
            SetupNoiseAxes(b, view, k.smin, k.smax, &a);
        else
            SetupFilterLevelAxis(b, view, k.smin, k.smax, 1.0f, &a);
        const float row = k.noise ? NoiseLevelToRow(a, view, k.level) : LevelToRow(a, view, k.level, k.clamp);
        if (k.row == -1) // the same as a level of 1
            EXPECT_EQ(row, LevelToRow(a, view, 1.0f, k.clamp)) << k.what;
        else if (k.row == -2)
            EXPECT_EQ(row, NoiseLevelToRow(a, view, 1.0f)) << k.what;
        else
            EXPECT_NEAR(row, k.row, 1e-3) << k.what;
        EXPECT_TRUE(std::isfinite(row)) << k.what;
    }
}

TEST(SpectrumViewScales, GainAxisMeetsTheTopEdge) {
    struct Case {
        int16_t gainTop, gainBottom, top, height;
        float stretch, zeroRow, perDb;
    } cases[] = {
        {6, -152, 10, 200, 0, 18, 8.0f / 6},   // no grid line within 3 pixels of the top
        {27, -173, 0, 200, 0, 25, 25.0f / 27}, // the line 27 - 25 = 2 pixels below the top is moved onto it
        {27, -173, 0, 200, 500, 25, 1.5f * 25 / 27}, // stretched by half
        {0, 0, 5, 100, 0, 5, 0},                     // no range: the top, no scale
    };
    for (const Case& k : cases) {
        SpectralParamBlock b;
        b.gainTop = k.gainTop;
        b.gainBottom = k.gainBottom;
        b.gainStretch = k.stretch;
        SpectrumAxes a;
        SetupGainAxis(b, View(0, k.top, 700, k.height), 8, &a);
        EXPECT_EQ(a.zeroDbRow, k.zeroRow) << k.gainTop << " " << k.gainBottom;
        EXPECT_NEAR(a.pixelsPerDb, k.perDb, 1e-5) << k.gainTop << " " << k.gainBottom;
    }
}

TEST(SpectrumViewScales, NoteNames) {
    struct Case {
        const char* text;
        const char* name; // null: not found
    } cases[] = {{"-69.", "C0"},   {"-68.", "C0#"}, {"-57.", "C1"},   {"-12.", "A4"}, {"0.", "A5"},
                 {"-0.", "A5"},    {"71.", "G11#"}, {"-70.", "  "},   {"-87.", "  "}, {"-88.", nullptr},
                 {"72.", nullptr}, {"12", nullptr}, {"1.5", nullptr}, {"", nullptr}};
    for (const Case& k : cases) {
        std::string out = "before";
        EXPECT_EQ(NoteName(k.text, &out), k.name != nullptr) << k.text;
        EXPECT_EQ(out, k.name ? k.name : "before") << k.text;
    }
}

} // namespace
