/*
 * Checks the 256-entry tables of the colour correction, from building a curve to mapping pixels,
 * and the measurements that derive settings from a picture. BuildColorCurve fills the main table
 * or, for the colour correction kind, the three channel tables, and the apply functions then
 * replace picture bytes through them. The table object also keeps the histogram and remembers the
 * last curve, so every test starts from Fresh(). Pictures are 24-bit with bytes in the order blue,
 * green, red, and rows padded to a multiple of four.
 */
#include "project/ColorCorrectionTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

bool IsIdentity(const BYTE* t) {
    for (int i = 0; i < 256; ++i)
        if (t[i] != i)
            return false;
    return true;
}

// Equal neighbours are allowed, since a clamped curve has flat stretches at its ends.
bool IsMonotonic(const BYTE* t) {
    for (int i = 1; i < 256; ++i)
        if (t[i] < t[i - 1])
            return false;
    return true;
}

ColorCorrectionTable Fresh() {
    ColorCorrectionTable t;
    InitColorTable(&t);
    return t;
}

// A padded 24-bit picture filled by f(x, y, channel).
template <class F> Bytes Picture(int w, int h, F f) {
    // A row is rounded up to a multiple of four bytes: 3 pixels take 9 bytes and get 3 of padding,
    // 4 pixels take 12 and get none. The padding keeps the fill value 0xEE.
    const int stride = (w * 3 + 3) & ~3;
    Bytes p(static_cast<size_t>(stride) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                p[y * stride + 3 * x + ch] = static_cast<BYTE>(f(x, y, ch));
    return p;
}

} // namespace

TEST(ColorCorrectionTable, NeutralParametersGiveTheIdentity) {
    struct Case {
        int32_t kind, p1, p2, p3;
    };
    // Neutral does not mean zero for every kind: levels need the full range 0 to 255, and the
    // tonal gamma is passed 128 and 32 next to its zero strength. Levels with equal ends (90, 90)
    // have no range to stretch and also give the identity.
    const Case cases[] = {{CURVE_BRIGHTNESS, 0, 0, 0}, {CURVE_GAMMA, 0, 0, 0},
                          {CURVE_S_CURVE, 0, 0, 0},    {CURVE_TONAL_GAMMA, 0, 128, 32},
                          {CURVE_LEVELS, 0, 255, 0},   {CURVE_LEVELS, 90, 90, 0},
                          {CURVE_MIDPOINT, 0, 0, 0}};
    for (const Case& c : cases) {
        ColorCorrectionTable t = Fresh();
        BuildColorCurve(&t, c.kind, c.p1, c.p2, c.p3);
        EXPECT_TRUE(IsIdentity(t.mainTable)) << c.kind << " " << c.p1;
    }
}

// One table serves all the curves, and each call builds from the plain index, not on top of the
// curve before. Halving after the video levels gives 255 / 2 = 127, not half of 235.
TEST(ColorCorrectionTable, CurveValues) {
    ColorCorrectionTable t = Fresh();
    BuildColorCurve(&t, CURVE_VIDEO_LEVELS, 0, 0, 0);
    EXPECT_EQ(t.mainTable[0], 16);
    EXPECT_EQ(t.mainTable[255], 235);

    BuildColorCurve(&t, CURVE_BRIGHTNESS, -16384, 0, 0); // b = 0.5
    EXPECT_EQ(t.mainTable[255], 127);
    BuildColorCurve(&t, CURVE_BRIGHTNESS, 16384, 0, 0); // b = 1.5: 128 + i / 2
    EXPECT_EQ(t.mainTable[0], 128);
    EXPECT_EQ(t.mainTable[255], 255);

    BuildColorCurve(&t, CURVE_GAMMA, 20480, 0, 0); // brighter mid-tones, fixed ends
    EXPECT_EQ(t.mainTable[0], 0);
    EXPECT_EQ(t.mainTable[255], 255);
    EXPECT_GT(t.mainTable[128], 150);

    BuildColorCurve(&t, CURVE_LEVELS, 50, 200, 0);
    // Entries up to the low end are 0 and entries from the high end on are 255. In between the
    // result is cut, not rounded: 199 gives 149 * 255 / 150 = 253.
    EXPECT_EQ(t.mainTable[49], 0);
    EXPECT_EQ(t.mainTable[50], 0);
    EXPECT_EQ(t.mainTable[125], 127); // 75 * 255 / 150
    EXPECT_EQ(t.mainTable[199], 253);
    EXPECT_EQ(t.mainTable[200], 255);

    BuildColorCurve(&t, CURVE_CONTRAST, 8192, 0, 0); // steeper in the middle
    EXPECT_TRUE(IsMonotonic(t.mainTable));
    EXPECT_LT(t.mainTable[64], 64);
    EXPECT_GT(t.mainTable[192], 192);
    EXPECT_EQ(t.mainTable[255], 255);

    BuildColorCurve(&t, CURVE_TONAL_GAMMA, 16384, 128, 32); // mid-tones lifted
    EXPECT_EQ(t.mainTable[0], 0);
    EXPECT_EQ(t.mainTable[255], 255);
    EXPECT_GT(t.mainTable[128], 140);
    EXPECT_TRUE(IsMonotonic(t.mainTable));

    BuildColorCurve(&t, CURVE_S_CURVE, 16384, 0, 0);
    // The curve is symmetric about its middle: the entries for i and 255 - i always add up to 255.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(t.mainTable[i], 255 - t.mainTable[255 - i]) << i;
}

TEST(ColorCorrectionTable, MidpointOutOfRangeAndCacheKeepTheTable) {
    ColorCorrectionTable t = Fresh();
    BuildColorCurve(&t, CURVE_BRIGHTNESS, -16384, 0, 0);
    const Bytes before(t.mainTable, t.mainTable + 256);
    BuildColorCurve(&t, CURVE_MIDPOINT, 100000, 0, 0); // n = 128 - 344 < 0
    EXPECT_EQ(Bytes(t.mainTable, t.mainTable + 256), before);
    BuildColorCurve(&t, CURVE_MIDPOINT, 16384, 0, 0); // d = 56, n = 72
    // Below n the curve is a straight line from 0 to 128, so 36, half of 72, maps to 64.
    EXPECT_EQ(t.mainTable[36], 64);
    EXPECT_EQ(t.mainTable[72], 128);
    EXPECT_EQ(t.mainTable[255], 255);

    // The same kind and parameters again build nothing.
    t.mainTable[10] = 99;
    BuildColorCurve(&t, CURVE_MIDPOINT, 16384, 0, 0);
    // A rebuild would have replaced the 99, since 10 * 128 / 72 is below 18. A table changed by
    // hand therefore stays as it is until the kind or a parameter changes.
    EXPECT_EQ(t.mainTable[10], 99);
}

TEST(ColorCorrectionTable, ColourCorrectionSplitsTheStrengthByHue) {
    ColorCorrectionTable gamma = Fresh();
    BuildColorCurve(&gamma, CURVE_GAMMA, 8000, 0, 0);
    struct Case {
        int32_t hue;
        int changed; // 0 blue, 1 green, 2 red: the channel that gets the whole strength
    };
    // A full turn of the hue is 65535, so the steps of 21845 are thirds. Negative hues wrap
    // around: -43690 + 65535 = 21845, which is blue again.
    for (const Case c : {Case{0, 2}, Case{21845, 0}, Case{43690, 1}, Case{-43690, 0}}) {
        ColorCorrectionTable t = Fresh();
        BuildColorCurve(&t, CURVE_COLOR_CORRECTION, 8000, c.hue, 0);
        for (int ch = 0; ch < 3; ++ch) {
            // The channel with the whole strength must equal the plain gamma curve of the same
            // strength, and the other two must stay the identity.
            if (ch == c.changed)
                EXPECT_EQ(Bytes(t.channelTables[ch], t.channelTables[ch] + 256),
                          Bytes(gamma.mainTable, gamma.mainTable + 256))
                    << c.hue;
            else
                EXPECT_TRUE(IsIdentity(t.channelTables[ch])) << c.hue << " " << ch;
        }
    }
}

TEST(ColorCorrectionTable, ApplyTouchesOnlyTheChosenBytes) {
    ColorCorrectionTable t = Fresh();
    // The inverting table changes every possible byte, because i and 255 - i are never equal. A
    // byte that was mapped can thus be told from one that was not.
    for (int i = 0; i < 256; ++i)
        t.mainTable[i] = static_cast<BYTE>(255 - i);
    const int w = 3, h = 2;
    const Bytes original = Picture(w, h, [](int x, int y, int ch) { return 10 * x + 50 * y + ch; });
    struct Case {
        int mode;
        bool channels[3];
    };
    // Mode 1 maps all channels, 2 red, 3 green and 4 blue; the unknown mode 9 changes nothing.
    for (const Case c :
         {Case{1, {true, true, true}}, Case{2, {false, false, true}}, Case{3, {false, true, false}},
          Case{4, {true, false, false}}, Case{9, {false, false, false}}}) {
        Bytes p = original;
        ApplyColorTable(&t, c.mode, p.data(), w, h);
        for (size_t i = 0; i < p.size(); ++i) {
            const int stride = (w * 3 + 3) & ~3;
            const int inRow = static_cast<int>(i % stride);
            // With 3 pixels the row has 9 picture bytes of 12. The last three are padding and must
            // keep their value in every mode.
            const bool pixel = inRow < 3 * w;
            const bool mapped = pixel && c.channels[inRow % 3];
            EXPECT_EQ(p[i], mapped ? 255 - original[i] : original[i]) << c.mode << " @" << i;
        }
    }
}

TEST(ColorCorrectionTable, HistogramRemapAndEmptyPictures) {
    ColorCorrectionTable t = Fresh();
    // Red is 200 in all 8 pixels, while blue and green hold the column, so each value from 0 to 3
    // occurs twice, once per row.
    const Bytes p = Picture(4, 2, [](int x, int, int ch) { return ch == 2 ? 200 : x; });
    BuildColorHistogram(&t, p.data(), 4, 2, 0);
    EXPECT_EQ(t.histogram[2][200], 8u);
    EXPECT_EQ(t.histogram[0][3], 2u);
    BuildColorCurve(&t, CURVE_LEVELS, 0, 100, 0);
    // The counts move to where the curve sends their values: 200 lies above the high end and goes
    // to 255, and 3 goes to 7.
    RemapHistogram(&t);
    EXPECT_EQ(t.histogram[2][255], 8u);
    EXPECT_EQ(t.histogram[0][7], 2u); // 3 * 255 / 100

    int32_t a = 5, b = 5, c = 5;
    LevelsRequest levels{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A width or height of zero or less makes the measurements return 0 and leaves the caller's
    // values as they were.
    EXPECT_EQ(AutoBrightnessContrast(&t, &a, &b, p.data(), 0, 2), 0);
    EXPECT_EQ(AutoColorBalance(&t, &a, &b, &c, p.data(), 4, 0, nullptr), 0);
    EXPECT_EQ(AutoLevels(&t, p.data(), -1, 2, 0, &levels), 0);
    EXPECT_EQ(a, 5);
}

TEST(ColorCorrectionTable, AutomaticMeasurements) {
    ColorCorrectionTable t = Fresh();
    // A red cast: the balance pulls red down and the others up, around their average.
    const Bytes cast = Picture(8, 8, [](int, int, int ch) { return ch == 2 ? 200 : 100; });
    int32_t r = 0, g = 0, b = 0;
    ASSERT_EQ(AutoColorBalance(&t, &r, &g, &b, cast.data(), 8, 8, nullptr), 1);
    // The raw shifts -18688, 6220 and 4838 average about -2543, and that average is taken off
    // each, so only the differences between the channels remain.
    EXPECT_EQ(r, -18688 + 2543);
    EXPECT_EQ(g, 6220 + 2543);
    EXPECT_EQ(b, 4838 + 2543);

    // Values only in 100..155: a strong stretching contrast; the full range gets less.
    const Bytes narrow = Picture(64, 64, [](int x, int y, int) { return 100 + (x + y * 64) % 56; });
    const Bytes wide = Picture(64, 64, [](int x, int y, int) { return (x + y * 64) % 256; });
    int32_t brightness = 0, contrastNarrow = 0, contrastWide = 0;
    ASSERT_EQ(AutoBrightnessContrast(&t, &brightness, &contrastNarrow, narrow.data(), 64, 64), 1);
    ASSERT_EQ(AutoBrightnessContrast(&t, &brightness, &contrastWide, wide.data(), 64, 64), 1);
    EXPECT_GT(contrastNarrow, 0);
    EXPECT_GT(contrastNarrow, contrastWide);

    LevelsRequest levels{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Each channel spans 64 values from its own start: blue 10 to 73, green 30 to 93, red 50 to
    // 113. The lowest luma comes from column 0, 33.7 cut to 33.
    const Bytes ranged = Picture(64, 64, [](int x, int, int ch) { return 20 * ch + 10 + x; });
    ASSERT_EQ(AutoLevels(&t, ranged.data(), 64, 64, 0, &levels), 1);
    EXPECT_EQ(levels.blueLow, 10);
    EXPECT_EQ(levels.blueHigh, 73);
    EXPECT_EQ(levels.redLow, 50);
    EXPECT_EQ(levels.redHigh, 113);
    EXPECT_EQ(levels.lumaLow, static_cast<int>(0.587 * 30 + 0.299 * 50 + 0.114 * 10));
    EXPECT_EQ(levels.lumaResult, 1);
    EXPECT_EQ(levels.channelResult, 0); // the luma answer came last
    EXPECT_EQ(levels.wantLuma, 0);
    EXPECT_EQ(levels.wantChannels, 0);
}

TEST(ColorCorrectionTable, ApplyLevelsAndColourCast) {
    ColorCorrectionTable t = Fresh();
    const Bytes original = Picture(2, 1, [](int x, int, int ch) { return 100 + 50 * x + ch; });
    Bytes p = original;
    // Equal low and high ends leave the picture as it is.
    EXPECT_EQ(ApplyLevels(&t, p.data(), 2, 1, 1, 80, 80, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(p, original);
    // The result is 0 here as well although the bytes change, so on the luma path it does not tell
    // whether anything was mapped. The call with channel levels below returns 1.
    EXPECT_EQ(ApplyLevels(&t, p.data(), 2, 1, 1, 100, 200, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 127); // 50 * 255 / 100

    // The channel tables are set to the identity first, so the green channel, whose table is not
    // rebuilt, leaves its bytes visibly unchanged.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            t.channelTables[ch][i] = static_cast<BYTE>(i);
    p = original;
    // Red 0..255 builds the identity; blue 100..200 maps; green low >= high keeps its table.
    EXPECT_EQ(ApplyLevels(&t, p.data(), 2, 1, 0, 0, 0, 1, 100, 200, 50, 50, 0, 255), 1);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], original[1]);
    EXPECT_EQ(p[2], original[2]);
    EXPECT_EQ(p[3], 127);

    // The cast colour itself becomes grey: R 255, G 128, B 64 -> 149 everywhere.
    BuildColorCastTables(&t, RGB(255, 128, 64));
    // 149 is the plain average of the three components, (255 + 128 + 64) / 3.
    EXPECT_EQ(t.channelTables[2][255], 149);
    EXPECT_EQ(t.channelTables[1][128], 149);
    EXPECT_EQ(t.channelTables[0][64], 149);
    // Each channel is scaled by average over component, so blue rises by 149 / 64 and has to be
    // clamped at 255.
    EXPECT_EQ(t.channelTables[0][255], 255);
    BuildColorCastTables(&t, RGB(0, 100, 200)); // a zero component never divides by zero
    // With a red component of 0, entry 0 stays 0 and entry 1 already takes the maximum.
    EXPECT_EQ(t.channelTables[2][0], 0);
    EXPECT_EQ(t.channelTables[2][1], 255);
}
