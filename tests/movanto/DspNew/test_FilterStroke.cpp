// Drawing the filter curve with the mouse: presses inside and outside the view, the straight fill
// between pointer positions, columns from 1000 on ignored, and the stroke turned into gains and
// targets for each curve selection (gain 1 below the threshold, on the 0-dB row and where the
// reference is 0).
#include "DspNew/FilterStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace spectral;

SpectrumRect View() {
    SpectrumRect v;
    v.left = 0;
    v.top = 0;
    v.right = 1200;
    v.bottom = 300;
    return v;
}

TEST(FilterStroke, PressesAndTheFillBetweenPositions) {
    const SpectrumRect view = View();
    FilterStroke s;
    s.column[7] = 5;
    BeginStroke(s, view, 1300, 50, false); // outside: the stroke is emptied, nothing modified
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.column[7], 0.0f);
    BeginStroke(s, view, 100, 50, true); // the window holds the capture: nothing
    EXPECT_FALSE(s.modified);
    BeginStroke(s, view, 100, 50, false);
    EXPECT_TRUE(s.modified);
    s.buttonDown = true;
    struct Step {
        int32_t x, y;
        std::vector<std::pair<int32_t, float>> columns; // expected afterwards
    } steps[] = {
        {100, 50, {{100, 50}, {101, 0}}},
        {140, 90, {{100, 50}, {101, 51}, {120, 70}, {139, 89}, {140, 90}, {141, 0}}},
        {140, 60, {{140, 60}, {139, 89}}}, // the same column: replaced, nothing filled
        {1000, 60, {{999, 0}}},            // from column 1000 on: not recorded
        {130, 40, {{130, 40}, {135, 50}, {139, 58}, {140, 60}}},
    };
    for (const Step& k : steps) {
        AddStrokePoint(s, view, k.x, k.y, false);
        for (auto [c, v] : k.columns)
            EXPECT_NEAR(s.column[c], v, 1e-4) << "after " << k.x << "," << k.y << " column " << c;
    }
    EXPECT_EQ(s.lastX, 130);
    int filled = 0;
    for (float c : s.column)
        filled += c != 0.0f;
    EXPECT_EQ(filled, 41);
    s.buttonDown = false;
    AddStrokePoint(s, view, 500, 100, false);
    EXPECT_EQ(s.column[500], 0.0f) << "without the button nothing is recorded";
}

TEST(FilterStroke, TheStrokeBecomesGainsAndTargets) {
    const SpectrumRect view = View();
    struct Case {
        const char* what;
        int16_t selection;
        float row;          // the stroke's row over columns 100 to 199; -1: the 0-dB row
        float reference;    // every bin
        float gain, target; // expected at the stroke's bins; target -1: gain x reference
    } cases[] = {
        {"selection 2 on the 0-dB row: gain 1", 2, -1, 1000, 1, 1000},
        {"selection 2, 20 dB up", 2, -2, 1000, 10, 10000},
        {"selection 1 changes nothing", 1, 50, 1000, 7, 7},
        {"selection 3 below the threshold: the reference, gain 1", 3, 50, 0.5f, 1, 0.5f},
        {"selection 3 on a reference of 0: gain 1", 3, 50, 0, 1, 0},
        {"selection 3 at the row of level 1000: gain 1", 3, -3, 1000, 1, 1000},
    };
    for (const Case& k : cases) {
        SpectralParamBlock block;
        block.fftLength = 2048; // H 1024 over 1200 pixels
        block.levelAxis = 1;
        block.curveSelection = k.selection;
        block.threshold = -120; // 10^0 = 1
        std::vector<float> target(1025, 7.0f), gain(1025, 7.0f), reference(1025, k.reference);
        StrokeTargets t;
        t.target = target.data();
        t.gain = gain.data();
        t.reference = reference.data();
        t.count = 1025;
        t.smin = 0;
        t.smax = 10000;
        SpectrumAxes axes;
        SetupGainAxis(block, view, 8, &axes);
        SetupFilterLevelAxis(block, view, t.smin, t.smax, 1, &axes);
        float row = k.row;
        if (row == -1)
            row = axes.zeroDbRow;
        else if (row == -2)
            row = axes.zeroDbRow - 20 * axes.pixelsPerDb;
        else if (row == -3)
            row = LevelToRow(axes, view, 1000, false);
        FilterStroke s;
        for (int x = 100; x < 200; ++x)
            s.column[x] = row;
        ApplyStroke(s, block, view, t, &axes);
        // Columns 100 to 199 cover bins 85 to 170 at 1024 / 1200 bins a pixel.
        for (int bin : {86, 120, 169}) {
            EXPECT_NEAR(gain[bin], k.gain, 1e-3 * std::max(1.0f, k.gain)) << k.what << " bin " << bin;
            EXPECT_NEAR(target[bin], k.target, 1e-3 * std::max(1.0f, k.target)) << k.what << " bin " << bin;
        }
        EXPECT_EQ(gain[200], 7.0f) << k.what << ": outside the stroke";
        EXPECT_EQ(gain[80], 7.0f) << k.what << ": outside the stroke";
    }
}

} // namespace
