// The legacy level meter: bar lengths (linear, in decibels, bounded), peak hold and its decay,
// resizing, the repainted strip, needle positions and the needle table, and its rectangle check.
#include "QVTestSupport.h"
#include "SOLEN/QV_PeakMeterCtrl.h"

#include "ShownMessages.h"

#include <gtest/gtest.h>

namespace {

// The back sheet is dark grey and the bar sheet green, so one pixel is enough to tell which of the
// two the meter drew there. Tests that need a needle or other sheets skip Make and call Create and
// Init themselves.
class PeakMeterTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running; TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(parent.Make());
        qvtest::MakeSheet(back, 300, 100, [](int, int) { return 0x101010u; });
        qvtest::MakeSheet(bar, 300, 100, [](int, int) { return 0x00FF00u; });
    }
    void TearDown() override {
        meter.DestroyWindow();
        parent.DestroyWindow();
        qvtest::Pump();
    }
    // The element rectangle equals the client area, so lengths can be read as pixels of the
    // window. A test that calls Make a second time has to destroy the first window before.
    void Make(int width, int height, int maximum, int options) {
        ASSERT_TRUE(meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, width, height}, &parent, 3));
        meter.Init(3, maximum, &back, &bar, options, 0, 0, width, height);
    }
    qvtest::RecordingWindow parent;
    QV_PeakMeterCtrl meter;
    CDIB back, bar;
};

TEST_F(PeakMeterTest, BarLengthsFollowTheLevelAndStayInsideTheBar) {
    Make(200, 20, 1000, QVP_HORIZONTAL);
    // The linear length is level x 200 / 1000 with the fraction dropped: 999 gives 199.8 and so
    // 199. Levels outside 0 to 1000 are held at the nearer end.
    const struct {
        int level, length;
    } linear[] = {{500, 100}, {999, 199}, {1000, 200}, {0, 0}, {-40, 0}, {1500, 200}, {5000000, 200}};
    for (const auto& c : linear)
        EXPECT_EQ(meter.BarLengthFor(c.level), c.length) << "level " << c.level;
    meter.DestroyWindow();

    Make(200, 20, 1000, QVP_HORIZONTAL | QVP_LOGARITHMIC);
    // The expected lengths fit a scale that is empty 50 dB below the maximum and full at it. Level
    // 56 lies at 20 x log10(0.056) = -25.04 dB, so 24.96 / 50 x 200 is a little under 100 and is
    // cut to 99. Level 3 lies at -50.5 dB, under the scale. Levels of 0 and below have no
    // logarithm and must still give 0.
    const struct {
        int level, length;
    } decibels[] = {{0, 0}, {-5, 0}, {1000, 200}, {4000, 200}, {56, 99}, {3, 0}};
    for (const auto& c : decibels)
        EXPECT_EQ(meter.BarLengthFor(c.level), c.length) << "level " << c.level;
}

TEST_F(PeakMeterTest, HalfFullAtMinus25DecibelsOnTheDefaultScale) {
    // With this large maximum, neighbouring levels near -25 dB are only about 0.0015 dB apart, so
    // the step from 99 to 100 can be pinned between two integers: 100000 x 10^-1.25 is 5623.4.
    Make(200, 20, 100000, QVP_HORIZONTAL | QVP_LOGARITHMIC);
    EXPECT_EQ(meter.BarLengthFor(5623), 99) << "a little below -25 dB";
    EXPECT_EQ(meter.BarLengthFor(5624), 100) << "-25 dB, the level 100000 x 10^-1.25 rounded up";
}

TEST_F(PeakMeterTest, PeakHoldOnlyRisesAndDecaysByFivePercentPerTick) {
    Make(200, 20, 1000, QVP_HORIZONTAL | QVP_PEAK_HOLD);
    meter.SetLevel(500);
    EXPECT_EQ(meter.GetBarLength(), 100);
    // On its own 300 would give 60 pixels, less than the 100 being held.
    meter.SetLevel(300);
    EXPECT_EQ(meter.GetBarLength(), 100) << "a lower level leaves the bar";
    // A tick takes 5 % of the range, 200 x 0.05 = 10 pixels, not 5 % of the current length: 100,
    // 90, 80, 70. Sending WM_TIMER by hand keeps the test independent of real time.
    for (int tick = 0; tick < 3; ++tick)
        meter.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(meter.GetBarLength(), 70);
    meter.SetLevel(400);
    EXPECT_EQ(meter.GetBarLength(), 80) << "a level above the fallen bar raises it";
    // Thirty ticks would take 300 pixels from a bar of 80, so this also checks that the decay
    // stops at 0.
    for (int tick = 0; tick < 30; ++tick)
        meter.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(meter.GetBarLength(), 0);
}

TEST_F(PeakMeterTest, ResizingKeepsTheShareOfTheRange) {
    Make(200, 20, 1000, QVP_HORIZONTAL);
    meter.SetLevel(500);
    // No level is set after the move, so the resize itself has to rescale the length: 100 / 200 x
    // 300 = 150.
    meter.MoveWindow(0, 0, 300, 20);
    EXPECT_EQ(meter.GetBarRange(), 300);
    EXPECT_EQ(meter.GetBarLength(), 150);
}

TEST_F(PeakMeterTest, TheRepaintedStripLiesBetweenTheOldAndTheNewLength) {
    const struct {
        int options;
        RECT strip;
    } cases[] = {
        {QVP_HORIZONTAL, RECT{40, 0, 100, 200}},
        {QVP_HORIZONTAL | QVP_REVERSED, RECT{100, 0, 160, 200}},
        {0, RECT{0, 100, 200, 160}},
        {QVP_REVERSED, RECT{0, 40, 200, 100}},
        {QVP_CENTRED | QVP_HORIZONTAL, RECT{0, 0, 200, 200}},
        {QVP_CENTRED | QVP_REVERSED | QVP_HORIZONTAL, RECT{100, 0, 160, 200}},
    };
    for (const auto& c : cases) {
        Make(200, 200, 1000, c.options);
        // In a 200 x 200 client a horizontal bar grows from the left, which gives 40 to 100;
        // reversed it grows from the right, 200 - 100 to 200 - 40. A vertical bar grows from the
        // bottom, and reversed from the top. Centred and horizontal takes the whole area, but with
        // the reversed option added the strip is that of a plain reversed bar.
        const RECT r = meter.StripBetween(100, 40);
        EXPECT_TRUE(EqualRect(&r, &c.strip))
            << "options " << c.options << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        meter.DestroyWindow();
    }
}

TEST_F(PeakMeterTest, ABarShowsTheMeterElementUpToItsLength) {
    Make(200, 20, 1000, QVP_HORIZONTAL);
    meter.SetLevel(500);
    meter.UpdateWindow();
    // A length of 100 covers x 0 to 99, so x 100 is the first pixel of the background.
    EXPECT_EQ(qvtest::ClientPixel(meter.m_hWnd, 99, 10), 0x00FF00u);
    EXPECT_EQ(qvtest::ClientPixel(meter.m_hWnd, 100, 10), 0x101010u);
}

TEST_F(PeakMeterTest, NeedlePositionsFollowTheTwoScales) {
    ASSERT_TRUE(meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &parent, 3));
    meter.Init(3, 1000, &back, nullptr, QVP_NEEDLE, 0, 0, 200, 100, 10, 80, 190, 10);
    ASSERT_TRUE(meter.IsNeedle());
    // Single-precision values of the two lines (numpy float32).
    const struct {
        int level, index;
    } cases[] = {{1, 0}, {2, 61}, {177, 127}, {178, 128}, {500, 204}, {999, 255}, {1000, 256}};
    // The expected indices change scale at 128, about 15 dB under the maximum: 178 of 1000 is
    // -14.99 dB and reaches 128, while 177 is -15.04 dB and stays at 127. Above that point 15 dB
    // cover 128 indices, so 500 at -6.02 dB gives 128 + 8.98 / 15 x 128 = 204.6, cut to 204.
    for (const auto& c : cases)
        EXPECT_EQ(meter.NeedleIndexFor(c.level), c.index) << "level " << c.level;
    // The inner arc starts at the element's left edge and the sweep is symmetric about the
    // vertical through the pivot (x 100).
    EXPECT_EQ(meter.NeedleInner(0).x, 0);
    EXPECT_LT(meter.NeedleInner(0).x, meter.NeedleInner(128).x);
    EXPECT_LT(meter.NeedleInner(128).x, meter.NeedleInner(255).x);
    // The x values of two mirrored points add up to twice the pivot's x, 2 x 100 = 200, give or
    // take rounding.
    EXPECT_NEAR(meter.NeedleInner(0).x + meter.NeedleInner(255).x, 200, 4);
    EXPECT_NEAR(meter.NeedleOuter(0).x + meter.NeedleOuter(255).x, 200, 4);
    EXPECT_NEAR(meter.NeedleInner(0).y, meter.NeedleInner(255).y, 3);
}

TEST_F(PeakMeterTest, RectanglesOutsideTheSheetOrWithoutAnglesAreShownAndReplaced) {
    testsupport::ShownMessages shown;
    ASSERT_TRUE(meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 20}, &parent, 3));
    CDIB narrow;
    qvtest::MakeSheet(narrow, 200, 40, [](int, int) { return 0x123456u; });
    // The sheet is 200 wide, so the right edge 300 lies outside it.
    meter.Init(3, 1000, &narrow, &narrow, QVP_HORIZONTAL, 5, 5, 300, 20);
    EXPECT_TRUE(shown.Contains("Wrong Peakmeter: 5,5,300,20"));
    meter.SetLevel(500);
    EXPECT_EQ(meter.GetBarLength(), 100) << "the meter goes on with a 10 x 10 element";

    // A needle whose outer rectangle ends where the element begins divides by zero in the
    // table: the box, and the meter becomes a bar.
    shown.texts.clear();
    // The element fits the 300 x 100 sheets, so here the needle geometry alone is refused.
    meter.Init(3, 1000, &back, &bar, QVP_NEEDLE | QVP_HORIZONTAL, 0, 0, 200, 100, 20, 20, 0, 90);
    EXPECT_TRUE(shown.Contains("Wrong Peakmeter"));
    EXPECT_FALSE(meter.IsNeedle());
    // The window is still 200 wide, so a quarter of the range gives 50.
    meter.SetLevel(250);
    EXPECT_EQ(meter.GetBarLength(), 50);
}

TEST_F(PeakMeterTest, MissingSheetsLeaveTheMeterWithoutElements) {
    ASSERT_TRUE(meter.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 20}, &parent, 3));
    meter.Init(3, 1000, nullptr, nullptr, QVP_HORIZONTAL, 0, 0, 200, 20);
    meter.SetLevel(500);
    meter.UpdateWindow(); // draws nothing, and does not fail
    meter.Init(3, 0, &back, nullptr, QVP_HORIZONTAL, 0, 0, 200, 20);
    EXPECT_EQ(meter.BarLengthFor(1), 200) << "a maximum of 0 is taken as 1: no division by zero";
}

} // namespace
