// The level meter: its scales against an outside computation, its geometry, and its captured
// pixels against pictures that ImageMagick assembles from the same skin bitmaps.
#include "WOXPeakMeterCtrl.h"

#include "WOXControlFactory.h"
#include "WOXDIB.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Built from the source directory macro, so the script is found whatever the working directory is.
// Its first argument picks the mode: "scale" judges computed lengths, "pixels" judges a captured
// window.
std::string Script() {
    return std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_meter.py";
}

// Every meter is a child of one popup window, large enough to show all the meters of the capture
// test side by side. Tests make their meters through Add and reach the drawing code through
// GetPainter.
class PeakMeterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "meters", WS_POPUP | WS_VISIBLE, 0, 0, 560, 280, nullptr, nullptr));
    }
    void TearDown() override {
        // The meters go before the parent. Destroying a window destroys its children too, so in
        // the other order the meter objects would outlive their windows.
        meters.clear();
        parent.DestroyWindow();
    }
    // Returns a reference that stays valid when later calls grow the vector, because the vector
    // holds pointers and the meters themselves do not move. The style is set before InitControl,
    // so the control is initialised with it. A failed creation is only an EXPECT: ASSERT needs a
    // function that returns void.
    CWOX_PeakMeterCtrl& Add(RECT rect, DWORD style, UINT id) {
        meters.push_back(std::make_unique<CWOX_PeakMeterCtrl>());
        CWOX_PeakMeterCtrl& m = *meters.back();
        EXPECT_TRUE(m.CreateMeter(WS_VISIBLE, rect, &parent, id));
        m.SetStyle(style);
        m.InitControl();
        return m;
    }
    // Declared before meters, so it is destroyed after them even when TearDown does not run.
    CWnd parent;
    std::vector<std::unique_ptr<CWOX_PeakMeterCtrl>> meters;
};

TEST_F(PeakMeterTest, ScalesFollowTheirRulesAndSurviveZeroDivisors) {
    struct Case {
        DWORD style;
        float range;
        // In the linear scale the head is taken off the length first: with length 100 and head 10,
        // value 0.5 gives 90 * 0.5 = 45. 1.05 gives 94.5, cut to 94, and 1.2 gives 108, capped at
        // the full 100.
        int length, head, highPos, lowPos;
        // Limits of the decibel scale. Value 0.1 is 20 * log10(0.1) = -20 dB, which lies 30 of the
        // 50 dB above lo = -50, so 60 of 100 pixels. Value 3.0 lies above hi and fills the meter;
        // 0.0 has no logarithm and gives 0.
        float lo, hi;
        // Marks of the WOXP_NELKPEAK scale, counted down from the range. With range 96, value 26
        // is 70 below the top and lands on the low mark at pixel 10, 86 is 10 below and lands on
        // the high mark at 70, and 96 reaches 100. With both marks at -30, value 76 is 20 below: a
        // third of the way from 70 to 100, so 80.
        int high, low;
        double value;
        int want; // -1: judged only by the outside computation
    } cases[] = {
        {WOXP_HORIZONTAL, 1, 100, 10, 0, 0, -50, 0, -10, -70, 0.5, 45},
        {WOXP_HORIZONTAL, 1, 100, 10, 0, 0, -50, 0, -10, -70, 1.2, 100},
        {WOXP_HORIZONTAL, 1, 100, 10, 0, 0, -50, 0, -10, -70, 1.05, 94},
        {WOXP_HORIZONTAL | WOXP_LOGARITHMIC, 1, 100, 0, 0, 0, -50, 0, -10, -70, 0.1, 60},
        {WOXP_HORIZONTAL | WOXP_LOGARITHMIC, 1, 100, 0, 0, 0, -50, 0, -10, -70, 0.0, 0},
        {WOXP_HORIZONTAL | WOXP_LOGARITHMIC, 1, 100, 0, 0, 0, -50, 0, -10, -70, 3.0, 100},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 0, 0, 0, -50, 0, -10, -70, 26, 10},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 0, 0, 0, -50, 0, -10, -70, 86, 70},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 0, 0, 0, -50, 0, -10, -70, 96, 100},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 10, 20, 80, -50, 0, -10, -70, 50, -1},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 10, 0, 0, -50, 0, -10, -70, 100, -1},
        // Zero divisors: hi = lo; n + R = 0 (reached at value 0); m = n and m = 0 (the middle and
        // top segments are then left for the outside judge).
        {WOXP_HORIZONTAL | WOXP_LOGARITHMIC, 1, 100, 0, 0, 0, -20, -20, -10, -70, 0.5, 0},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 70, 100, 0, 0, 0, -50, 0, -10, -70, 0, 0},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 70, 100, 0, 0, 0, -50, 0, -10, -70, 5, -1},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 0, 0, 0, -50, 0, -30, -30, 76, 80},
        {WOXP_HORIZONTAL | WOXP_NELKPEAK, 96, 100, 0, 0, 0, -50, 0, 0, -70, 96, -1},
        {WOXP_HORIZONTAL, 1, 100, 0, 0, 0, -50, 0, -10, -70, std::numeric_limits<double>::quiet_NaN(), 0},
        {WOXP_HORIZONTAL, 1, 100, 0, 0, 0, -50, 0, -10, -70, std::numeric_limits<double>::infinity(), 0},
        {WOXP_HORIZONTAL, 1, 100, 0, 0, 0, -50, 0, -10, -70, -0.5, 0},
    };
    CWOX_PeakMeterCtrl& meter = Add({0, 0, 100, 20}, WOXP_HORIZONTAL, 300);
    CWOX_PeakMeterCtrlGUIBase* p = meter.GetPainter();
    testsupport::ScopedTempDir dir;
    std::ofstream out(dir.file("scale.txt"));
    // 17 significant digits bring a double back exactly, so the script computes with the same
    // values that ValueToPixels received.
    out << std::setprecision(17);
    // Every case, and a sweep of values over each case's settings for the outside judge.
    for (const Case& c : cases) {
        // One meter serves all cases, so every setting is written again for each of them; a
        // setting left out would carry over from the case before. Lengths, head and positions go
        // straight into the painter, which makes the result independent of the window's real size.
        meter.SetStyle(c.style);
        ASSERT_TRUE(meter.SetValueRange(c.range));
        meter.SetDecibelLimits(c.lo, c.hi);
        meter.SetMarkLevels(c.high, c.low);
        p->MeterLength = c.length;
        p->HeadBuffer = c.head;
        p->HighPos = c.highPos;
        p->LowPos = c.lowPos;
        const int got = p->ValueToPixels(c.value, &meter);
        if (c.want >= 0) {
            EXPECT_EQ(got, c.want) << "style " << c.style << " value " << c.value;
        }
        // 25 values from 0 to 1.2 times the range in steps of a twentieth of the range, so the
        // sweep also runs past full scale, where the cap applies.
        for (int i = 0; i <= 24; ++i) {
            const double v = c.range * 1.2 * i / 24.0;
            out << c.style << ' ' << c.range << ' ' << c.length << ' ' << c.head << ' ' << c.highPos << ' '
                << c.lowPos << ' ' << c.lo << ' ' << c.hi << ' ' << c.high << ' ' << c.low << ' ' << v << ' '
                << p->ValueToPixels(v, &meter) << '\n';
        }
    }
    // Closing flushes the buffered lines; the script opens the same file below.
    out.close();
    // Without a control there are no settings to scale by, and the result is 0.
    EXPECT_EQ(p->ValueToPixels(0.5, nullptr), 0);
    EXPECT_FALSE(meter.SetValueRange(std::nanf("")));
    EXPECT_FALSE(meter.SetValueRange(0));
    const std::string python = testsupport::SystemPython();
    // The skip comes this late so that the table's own expectations are checked on machines
    // without python too.
    if (python.empty())
        GTEST_SKIP() << "python3 judges the sweep";
    std::string said;
    // Error output is merged into the captured text, so a python traceback shows up in the failure
    // message.
    EXPECT_EQ(testsupport::RunCommand(python + " '" + Script() + "' scale '" + dir.file("scale.txt") + "' 2>&1", &said),
              0)
        << said;
    EXPECT_EQ(said, "ok\n");
}

TEST_F(PeakMeterTest, GeometryOfBarsStepsAndRectangles) {
    CWOX_PeakMeterCtrl& meter = Add({0, 0, 100, 40}, WOXP_HORIZONTAL, 301);
    CWOX_PeakMeterCtrlGUIBase* p = meter.GetPainter();
    // A horizontal meter is measured along its width, here 100, not its height of 40.
    EXPECT_EQ(p->GetMeterLength(), 100);
    // Counts outside 1..14 are refused; bar indices outside 0..13 ignored.
    for (int count : {0, 15, -1})
        EXPECT_FALSE(meter.SetBarCount(count, 10, 2, 3));
    ASSERT_TRUE(meter.SetBarCount(2, 10, 2, 3));
    // Offset 3, plus the first bar's thickness 10, plus the distance 2, is 15.
    EXPECT_EQ(p->GetBarDrawing()[1].position, 15);
    p->SetBarLevel(14, 5);
    p->SetBarLevel(-1, 5);
    // The write to bar 14 above was dropped, and reading an index outside the array gives 0.
    EXPECT_EQ(p->GetBarLevel(14), 0);
    // Two bars exist, so index 2 is one past the last.
    EXPECT_FALSE(meter.SetLevel(0.5f, false, 2, true));
    // The last of two bars reaches the far edge.
    p->SetBarPercent(1, 30, 2, &meter);
    const tagsWOXPMBARDrawing* bars = p->GetBarDrawing();
    EXPECT_EQ(bars[1].position + bars[1].thickness, 40);
    p->SetBarPercent(0, std::nanf(""), 2, &meter);
    // NaN must not turn into a negative thickness, which would give the bar an inverted rectangle.
    EXPECT_GE(bars[0].thickness, 0);

    // A resize rescales the stored levels.
    p->SetBarLevel(0, 30);
    // Only the width changes. Levels are kept in pixels, so 30 of 100 has to become 60 of 200 to
    // show the same value.
    meter.SetWindowPos(nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(p->GetMeterLength(), 200);
    EXPECT_EQ(p->GetBarLevel(0), 60);

    // Each step holds up to its own level: 40 falls in the first, 60 in the second. 90 lies above
    // both and gets red, which is not in the list.
    const ColorStep steps[] = {{RGB(0, 255, 0), 50}, {RGB(0, 0, 255), 80}};
    p->SetColorSteps(steps, 2);
    EXPECT_EQ(p->FindColorStep(40).level, 50);
    EXPECT_EQ(p->FindColorStep(60).level, 80);
    EXPECT_EQ(p->FindColorStep(90).colour, RGB(255, 0, 0));

    // Levels 20 to 70 in an area of 200 x 40. Horizontal bars measure from the left, reversed ones
    // from the right: 200 - 70 = 130 to 200 - 20 = 180. Vertical bars measure from the bottom, so
    // the top is 40 - 70 = -30, unclipped; reversed ones measure from the top. WOXP_DRAWPEAKMAX
    // takes the bar's whole length, and WOXP_ANALOGFADING the whole area.
    struct RectCase {
        DWORD style;
        RECT want;
    } rects[] = {
        {WOXP_HORIZONTAL, {20, bars[0].position, 70, bars[0].position + bars[0].thickness}},
        {WOXP_HORIZONTAL | WOXP_REVERSE, {130, bars[0].position, 180, bars[0].position + bars[0].thickness}},
        {WOXP_HORIZONTAL | WOXP_REDUCTION, {20, bars[0].position, 70, bars[0].position + bars[0].thickness}},
        {WOXP_HORIZONTAL | WOXP_DRAWPEAKMAX, {0, bars[0].position, 200, bars[0].position + bars[0].thickness}},
        {WOXP_HORIZONTAL | WOXP_ANALOGFADING, {0, 0, 200, 40}},
        {0, {bars[0].position, 40 - 70, bars[0].position + bars[0].thickness, 40 - 20}},
        {WOXP_REVERSE, {bars[0].position, 20, bars[0].position + bars[0].thickness, 70}},
    };
    for (const RectCase& c : rects) {
        meter.SetStyle(c.style);
        // GetBarRect changes the rectangle it is given, so each case starts from the full area
        // again.
        RECT r{0, 0, 200, 40};
        p->GetBarRect(0, 20, 70, &r, &meter);
        EXPECT_TRUE(EqualRect(&r, &c.want)) << "style " << c.style << ": " << r.left << ',' << r.top << ','
                                            << r.right << ',' << r.bottom;
    }
    // A null rectangle has to be tolerated; there is nothing to compare, the call just has to
    // return.
    p->GetBarRect(0, 1, 2, nullptr, &meter);
}

TEST_F(PeakMeterTest, UnchangedLevelsDoNoPixelWork) {
    CWOX_PeakMeterCtrl& meter = Add({0, 0, 100, 20}, WOXP_HORIZONTAL, 302);
    ASSERT_TRUE(meter.SetBarCount(1, 20, 0, 0));
    meter.SetLevel(0.5f, false, 0, true);
    // The first paint is done here. An update region still pending would make the check for an
    // empty one below fail.
    parent.UpdateWindow();
    CWOX_PeakMeterCtrlGUIBase* p = meter.GetPainter();
    EXPECT_TRUE(p->IsValid());
    // Mark a pixel: a repaint would overwrite it.
    CDC* dc = meter.GetControlRC().GetDC();
    ASSERT_NE(dc, nullptr);
    // The mark goes into the meter's own drawing surface, at x = 10, well inside the lit part of
    // the bar.
    SetPixel(dc->GetSafeHdc(), 10, 10, RGB(1, 2, 3));
    meter.SetLevel(0.5f, false, 0, true);
    RECT update{};
    EXPECT_FALSE(meter.GetUpdateRect(&update, FALSE));
    // Even an explicit call must leave the surface alone while the painter is valid.
    meter.RenderToSurface();
    EXPECT_EQ(GetPixel(dc->GetSafeHdc(), 10, 10), RGB(1, 2, 3));
    // A new level invalidates only the part of the bar between old and new levels.
    meter.SetLevel(0.75f, false, 0, true);
    ASSERT_TRUE(meter.GetUpdateRect(&update, FALSE));
    // On a meter 100 pixels long 0.5 is pixel 50 and 0.75 is pixel 75.
    EXPECT_EQ(update.left, 50);
    EXPECT_EQ(update.right, 75);
    EXPECT_FALSE(p->IsValid());
    meter.RenderToSurface();
    // The mark at x = 10 lies outside the invalidated 50 to 75 and is overwritten all the same:
    // the small rectangle limits the window update, not the drawing on the surface.
    EXPECT_NE(GetPixel(dc->GetSafeHdc(), 10, 10), RGB(1, 2, 3));
}

TEST_F(PeakMeterTest, PeaksAreHeldThenFallOnTheDecayTimer) {
    CWOX_PeakMeterCtrl& meter = Add({0, 0, 100, 20}, WOXP_HORIZONTAL | WOXP_DRAWPEAKMAX, 303);
    ASSERT_TRUE(meter.SetBarCount(1, 20, 0, 0));
    meter.SetLevel(0.9f, false, 0, true);
    meter.SetLevel(0.2f, false, 0, true);
    // With false as second argument the lower level leaves the peak where it was.
    EXPECT_FLOAT_EQ(meter.GetBarPeak(0), 0.9f);
    // The peak is held for 20 steps; the 21st, after this loop, is the first that lowers it.
    for (int i = 0; i < 20; ++i)
        meter.DecayStep();
    EXPECT_FLOAT_EQ(meter.GetBarPeak(0), 0.9f);
    meter.DecayStep();
    EXPECT_LT(meter.GetBarPeak(0), 0.9f);
    for (int i = 0; i < 40; ++i)
        meter.DecayStep();
    // The fall ends at the current level, however many steps follow.
    EXPECT_FLOAT_EQ(meter.GetBarPeak(0), 0.2f);
    // With true the peak follows the level at once, from 0.2 down to 0.1, with no decay step in
    // between.
    meter.SetLevel(0.1f, true, 0, true);
    EXPECT_FLOAT_EQ(meter.GetBarPeak(0), 0.1f);
    meter.SetLevel(std::nanf(""), false, 0, true);
    // NaN counts as silence and is stored as pixel 0.
    EXPECT_EQ(meter.GetPainter()->GetBarLevel(0), 0);
}

TEST_F(PeakMeterTest, BarBitmapsRefuseRegionsBeyondTheSourceAndKeepTheOld) {
    CWOX_PeakMeterCtrl& meter = Add({0, 0, 40, 20}, WOXP_HORIZONTAL, 304);
    CWOX_DIB source;
    ASSERT_TRUE(source.CreateBlank(40, 20, 24, 0));
    CWOX_PeakMeterCtrlGUIBase* p = meter.GetPainter();
    // The second region is one pixel wider than the 40-pixel source.
    const RECT inside{0, 0, 40, 20}, beyond{0, 0, 41, 20};
    // Index 0 is the background and 1 the lit picture. The result 1 does not prove that a bitmap
    // was stored: index 7 and a null source below return 1 too, and 0 comes from the region that
    // exceeds its source.
    EXPECT_EQ(p->SetBarBitmap(0, &source, &inside, &meter), 1);
    auto held = p->GetBackgroundBitmap();
    ASSERT_TRUE(held);
    EXPECT_EQ(p->SetBarBitmap(0, &source, &beyond, &meter), 0);
    // Pointers are compared, so the refused call must leave the very same bitmap in place, not an
    // equal copy.
    EXPECT_EQ(p->GetBackgroundBitmap().Get(), held.Get());
    EXPECT_EQ(p->SetBarBitmap(7, &source, &inside, &meter), 1);
    EXPECT_EQ(p->SetBarBitmap(1, nullptr, &inside, &meter), 1);
    // Another holder of the replaced bitmap keeps its pixels.
    EXPECT_EQ(p->SetBarBitmap(0, &source, &inside, &meter), 1);
    // held shares ownership with the painter, which may let go of the replaced bitmap but must not
    // empty it.
    EXPECT_FALSE(held->IsEmpty());
    // Stretching needs type-1 options; without them the bitmap stays.
    meter.SetStyle(WOXP_HORIZONTAL | WOXP_GENERIC_GRAPHICS);
    auto before = p->GetLedBitmap();
    EXPECT_EQ(p->SetBarBitmap(1, &source, &inside, &meter), 1);
    EXPECT_EQ(p->GetLedBitmap().Get(), before.Get());
    // The options are changed through the pointer and take effect at the next SetBarBitmap call.
    auto options = p->GetBlitOptions();
    options->type = WOXP_GENERIC_DEFAULT;
    options->borders = CWOXRect{4, 0, 4, 0};
    // Half the source's width: a plain copy would be 20 wide, while the stretched one below has
    // the meter's 40.
    const RECT part{0, 0, 20, 20};
    EXPECT_EQ(p->SetBarBitmap(1, &source, &part, &meter), 1);
    ASSERT_TRUE(p->GetLedBitmap());
    EXPECT_EQ(p->GetLedBitmap()->GetWidth(), 40);
}

// Every orientation and scale at levels set by SetLevel, captured and rebuilt from outside.
TEST_F(PeakMeterTest, CapturedMetersEqualTheBitmapsAssembledByImageMagick) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("compare") || !testsupport::HaveTool("convert"))
        GTEST_SKIP() << "python3 with numpy and PIL, and ImageMagick, judge the pixels";
    testsupport::ScopedTempDir dir;
    // Both pictures are files, so the meter and the script start from the same pixels.
    const std::string bg = dir.file("meter_background.bmp"), leds = dir.file("meter_leds.bmp");
    ASSERT_EQ(testsupport::RunCommand("convert -size 120x120 gradient:'#102030'-'#80a0c0' -type TrueColor BMP3:'" +
                                      bg + "'"),
              0);
    ASSERT_EQ(testsupport::RunCommand("convert -size 120x120 -define gradient:direction=east gradient:lime-red "
                                      "-type TrueColor BMP3:'" +
                                      leds + "'"),
              0);
    CWOX_DIB background, led;
    ASSERT_TRUE(background.LoadFile(bg.c_str()));
    ASSERT_TRUE(led.LoadFile(leds.c_str()));
    // The rectangles leave gaps of 10 pixels, so one capture of the parent shows every case apart.
    // Each meter is 120 pixels long and 60 across, whichever way it runs.
    struct Case {
        const char* name;
        RECT rect;
        DWORD style;
        std::vector<float> values;
    } cases[] = {
        {"horizontal", {0, 0, 120, 60}, WOXP_HORIZONTAL, {0.25f, 0.5f, 1.0f}},
        {"reverse", {130, 0, 250, 60}, WOXP_HORIZONTAL | WOXP_REVERSE, {0.3f, 0.0f, 0.8f}},
        {"reduction", {260, 0, 380, 60}, WOXP_HORIZONTAL | WOXP_REDUCTION, {0.2f, 0.5f, 0.9f}},
        {"decibel", {390, 0, 510, 60}, WOXP_HORIZONTAL | WOXP_LOGARITHMIC, {0.01f, 0.1f, 0.5f}},
        {"vertical", {0, 70, 60, 190}, 0, {0.25f, 0.75f, 0.5f}},
        {"vreverse", {70, 70, 130, 190}, WOXP_REVERSE, {0.4f, 0.6f, 1.0f}},
        {"vreduction", {140, 70, 200, 190}, WOXP_REDUCTION, {0.1f, 0.5f, 0.8f}},
        {"blend", {210, 70, 330, 130}, WOXP_HORIZONTAL | WOXP_USE_ALPHABLENDING, {0.4f, 0.7f, 0.9f}},
    };
    std::ofstream out(dir.file("meters.txt"));
    out << std::setprecision(17);
    UINT id = 310;
    for (const Case& c : cases) {
        CWOX_PeakMeterCtrl& m = Add(c.rect, c.style, id++);
        // Three bars of thickness 12, distance 4 and offset 6 start at 6, 22 and 38.
        ASSERT_TRUE(m.SetBarCount(3, 12, 4, 6));
        const RECT full = background.GetFullRect();
        ASSERT_EQ(m.GetPainter()->SetBarBitmap(0, &background, &full, &m), 1);
        ASSERT_EQ(m.GetPainter()->SetBarBitmap(1, &led, &full, &m), 1);
        if (c.style & WOXP_USE_ALPHABLENDING) {
            // The blend is judged over a first paint at level 0.
            m.UpdateWindow();
        }
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(m.SetLevel(c.values[i], false, i, true));
        m.UpdateWindow();
        // One line per meter: name, position, size, style, alpha, then bar count, offset,
        // thickness and distance, then the levels. The closing "3 6 12 4" repeats the SetBarCount
        // arguments in another order and has to change along with them.
        out << c.name << ' ' << c.rect.left << ' ' << c.rect.top << ' ' << c.rect.right - c.rect.left << ' '
            << c.rect.bottom - c.rect.top << ' ' << c.style << ' ' << int(m.GetPainter()->GetAlpha()) << " 3 6 12 4";
        for (float v : c.values)
            out << ' ' << double(v);
        out << '\n';
    }
    // The file has to be complete on disk before the script reads it.
    out.close();
    parent.UpdateWindow();
    const std::string capture = dir.file("capture.png");
    // The whole parent is captured, so the script finds each meter by the position written to
    // meters.txt.
    ASSERT_TRUE(win32::CaptureWindow(parent.GetSafeHwnd(), capture));
    std::string said;
    const int status = testsupport::RunCommand(python + " '" + Script() + "' pixels '" + capture + "' '" +
                                                   dir.file("meters.txt") + "' '" + dir.str() + "' '" + bg +
                                                   "' '" + leds + "' 2>&1",
                                               &said);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "ok\n");
}

TEST_F(PeakMeterTest, RegisteredWithTheFactory) {
    // Registration is an explicit call, so the test makes it before it asks for the name.
    RegisterStandInControlFactories();
    EXPECT_TRUE(IsControlFactoryRegistered("CWOX_PeakMeterCtrl"));
}

} // namespace
