// Title placement: the relative positions of an object inside its area (the frame, or the
// title-safe rectangle with the title margins on), set and read through the object's placement
// values with its curves left as they were; a static title pushed out of its area comes back;
// the shared edit's formatting rectangle; the ticker's placement from a text effect's rectangle.
#include "titles/TitlePlacement.h"

#include "../objects/GeometryFixture.h"
#include "model/EffectParams.h"
#include "model/RubberCurves.h"
#include "titles/TitleText.h"
#include "video/CPosSizeValues.h"

#include <win32/richedit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using geometrytest::kPal;

// A 200 x 100 title (its picture 720 x 576, scaled) in a 720 x 576 arrangement, its left top
// edge at (x, y). The title margins do not shrink a title's frame: they only bound its area.
struct Placed {
    Placed(double x, double y, double w = 200, double h = 100) : item(SI_TITLE | SI_PICTURE) {
        // Placing uses the same aspect as Rect() does when reading, so a rectangle set here comes
        // back unchanged.
        SetPLEPosRect(&item.o, &item.arrangement, 0, kPal, Aspect(), x, y, w, h);
    }
    // Given an aspect of 0.0, the class works one out itself, and this hands that value back. The
    // casts are needed because its constructor takes pointers to non-const.
    double Aspect() const { return TitlePlacement(const_cast<PlayListEntry*>(&item.o), kPal, 0.0,
                                                  const_cast<ProjektInfo*>(&item.arrangement)).Aspect(); }
    TitlePlacement Calc() { return TitlePlacement(&item.o, kPal, 0.0, &item.arrangement); }
    // Reads the rectangle from the object's placement values and not through a TitlePlacement, so
    // the tests check the setters by another way.
    DRECT Rect() {
        DRECT d{};
        GetPLEPosRectD(&d, &item.o, &item.arrangement, 0, kPal, Aspect());
        return d;
    }
    // Both switches are needed: the arrangement's margins and the object's own RFX_ANTI_CROPPING
    // bit. Clearing the bit alone exempts one object.
    void Margins(int l, int t, int r, int b) {
        item.arrangement.pi_AntiCropOn = 1;
        item.arrangement.pi_AntiCropMargins[0] = l;
        item.arrangement.pi_AntiCropMargins[1] = t;
        item.arrangement.pi_AntiCropMargins[2] = r;
        item.arrangement.pi_AntiCropMargins[3] = b;
        item.o.ple_FXActive.AtomicSetBit(RFX_ANTI_CROPPING);
    }
    geometrytest::Item item;
};

TEST(TitlePlacement, RelativePositionsReadAndSetTheObjectsEdgesInsideTheFrame) {
    Placed p(100, 238);
    {
        const TitlePlacement c = p.Calc();
        // A 200 wide title has 720 - 200 = 520 pixels of room. At x = 100 that gives 1 - 100 /
        // 520, about 0.81.
        EXPECT_NEAR(c.RelativeX(), 1.0 - 100.0 / 520.0, 1e-9) << "inverted: 1 at the left";
        // Vertically the room is 576 - 100 = 476 and the scale is not inverted: 238 is the middle,
        // and 1 is the bottom.
        EXPECT_NEAR(c.RelativeY(), 238.0 / 476.0, 1e-9);
    }
    // For 0.25 and 0.75 the left edge is (1 - 0.25) * 520 = 390 and the top 0.75 * 476 = 357. The
    // last case is cut to 0 and 1 and so lands at 520 and 476.
    const struct {
        double px, py, left, top;
    } cases[] = {
        {0.0, 0.0, 520, 0}, {1.0, 1.0, 0, 476}, {0.25, 0.75, 390, 357}, {-3.0, 7.0, 520, 476}, // clamped
    };
    // The same title goes through all cases, so each one starts from where the last one left it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.px);
        TitlePlacement calc = p.Calc();
        calc.SetRelativeX(c.px);
        calc.SetRelativeY(c.py);
        EXPECT_NEAR(p.Rect().left, c.left, 0.5);
        EXPECT_NEAR(p.Rect().top, c.top, 0.5);
        EXPECT_NEAR(p.Rect().right - p.Rect().left, 200, 0.5) << "the size stays";
    }
}

TEST(TitlePlacement, CurvesOfThePlacementAreLeftOnAndTheirFixedValuesCount) {
    Placed p(100, 100);
    // The curve's keys differ from the fixed position of 100, so a reading taken from the curve
    // would not give the value expected below.
    p.item.Keys(RFX_X_POSITION, {{0, 0}, {96000, 30000}});
    TitlePlacement c = p.Calc();
    EXPECT_NEAR(c.RelativeX(), 1.0 - 100.0 / 520.0, 1e-9) << "the fixed value, not the curve's";
    c.SetRelativeX(0.5);
    EXPECT_EQ(IsRubberCurveActive(&p.item.o, RFX_X_POSITION, 0), 1) << "curve switched back on";
    // With the curve on, the rectangle would follow it. Switched off, it shows the fixed value
    // that was set: (1 - 0.5) * 520 = 260.
    SetRubberCurvePassive(&p.item.o, RFX_X_POSITION);
    EXPECT_NEAR(p.Rect().left, 260, 0.5);
}

TEST(TitlePlacement, NoRoomOrNoPositionEffectReadsTheMiddleAndSetsNothing) {
    // Position effect off: the middle whatever the placement.
    Placed off(0, 0);
    off.item.o.ple_FXActive.AtomicClearBit(RFX_X_POSITION);
    off.item.o.ple_FXActive.AtomicClearBit(RFX_Y_POSITION);
    // Compared exactly, because 0.5 is a set answer here and not the result of a measurement.
    EXPECT_EQ(off.Calc().RelativeX(), 0.5);
    EXPECT_EQ(off.Calc().RelativeY(), 0.5);

    // Wider than the title-safe area of 10 % margins (576 wide): nothing moves.
    Placed wide(10, 100, 700, 100);
    wide.Margins(20, 20, 20, 20);
    TitlePlacement c = wide.Calc();
    // The title is wider than its area, so the room is negative and no relative position can be
    // worked out from it. Reading falls back to the middle and setting leaves x at 10.
    EXPECT_LT(c.Area().right - c.Area().left, 700);
    EXPECT_EQ(c.RelativeX(), 0.5);
    c.SetRelativeX(0.0);
    EXPECT_NEAR(wide.Rect().left, 10, 0.5);

    // No frame: nothing measured, nothing set.
    geometrytest::Item bare;
    // Without a resolution and with an empty frame size there is nothing to divide by; both calls
    // must still return.
    bare.arrangement.pi_Res[0] = bare.arrangement.pi_Res[1] = 0;
    TitlePlacement none(&bare.o, SIZE{0, 0}, 0.0, &bare.arrangement);
    none.SetRelativeX(0.0);
    EXPECT_EQ(none.RelativeX(), 0.5);
    // A placement without any object is allowed too and answers with the middle.
    EXPECT_EQ(TitlePlacement(nullptr).RelativeY(), 0.5);
}

TEST(TitlePlacement, AStaticTitleOutsideItsAreaComesBackToTheNearestEdge) {
    RECT safe;
    Placed probe(0, 0);
    probe.Margins(20, 20, 20, 20);
    GetTitleSafeRect(&safe, &probe.item.arrangement, RECT{0, 0, 720, 576});
    // If the safe area began at 0, a title moved to its edge could not be told from one left where
    // it was.
    ASSERT_GT(safe.left, 0);
    // Margins off for the object: it stays where it is.
    Placed free(0, 560, 200, 100);
    free.Margins(20, 20, 20, 20);
    // The arrangement's margins stay on; only this object is taken out of them.
    free.item.o.ple_FXActive.AtomicClearBit(RFX_ANTI_CROPPING);
    KeepTitleInArea(&free.item.o, kPal, 0.0, &free.item.arrangement);
    EXPECT_NEAR(free.Rect().left, 0, 0.5);
    // A title moving along an axis is meant to leave its area there, so only the other axis is
    // corrected. With 0 both are.
    for (const uint32_t motion : {0u, PLE_TITLE_MOVES_X, PLE_TITLE_MOVES_Y}) {
        SCOPED_TRACE(motion);
        Placed p(0, 560, 200, 100); // left of the area and below it
        p.Margins(20, 20, 20, 20);
        p.item.o.ple_TitleMotion = motion;
        const TitlePlacement c = p.Calc();
        // Reading does not clamp, unlike setting: values above 1 tell that the title lies left of
        // the area or below it.
        EXPECT_GT(c.RelativeX(), 1.0);
        EXPECT_GT(c.RelativeY(), 1.0);
        KeepTitleInArea(&p.item.o, kPal, 0.0, &p.item.arrangement);
        EXPECT_NEAR(p.Rect().left, motion & PLE_TITLE_MOVES_X ? 0 : safe.left, 0.5);
        // The untouched bottom is 560 + 100 = 660, below the frame's 576.
        EXPECT_NEAR(p.Rect().bottom, motion & PLE_TITLE_MOVES_Y ? 660 : safe.bottom, 0.5);
    }
}

TEST(TitlePlacement, TickerPositionsFollowTheEffectRectangleAndTheVideosAspect) {
    const double wide = 16.0 / 9.0;
    // The limits bound the position before x is inverted: a format x of 0.95 is cut to 0.9 and
    // returned as 1 - 0.9, and a y of 0.01 becomes 0.05.
    const TickerLimits limits{0.1, 0.05, 0.9, 0.95};
    auto rect = [](double l, double t, double r, double b) {
        TickerPlacement p;
        // With automatic at 0 the four edges count; a default TickerPlacement stands for having no
        // rectangle.
        p.automatic = 0;
        p.left = l, p.top = t, p.right = r, p.bottom = b;
        return p;
    };
    auto format = [](double x, double y) {
        TickerTextFormat f;
        f.x = x, f.y = y;
        return f;
    };
    // In the case with the raised middle, x = 0.02 is lifted to the rectangle's left edge 0.3 and
    // inverted to 0.7, while y = 0.99 is cut to 0.95. A rectangle touching an edge of the frame
    // puts the ticker by the video's picture instead, as long as the title does not move along
    // either axis.
    const struct {
        const char* what;
        uint32_t motion;
        double video;
        TickerTextFormat f;
        TickerPlacement p;
        double x, y; // NaN: not set
    } cases[] = {
        {"right-aligned 4:3 in 16:9", 0, 4.0 / 3.0, format(0.3, 0.3), rect(0.25, 0.2, 1.0, 0.8), 0.15625, 0.3},
        {"right-aligned, video as wide", 0, wide, format(0.3, 0.3), rect(0.25, 0.2, 1.0, 0.8), 0.0, 0.3},
        {"left-aligned 4:3", 0, 4.0 / 3.0, format(0.3, 0.3), rect(0.0, 0.2, 0.5, 0.8), 1 - 0.75 / 2, 0.3},
        {"left-aligned, video as wide", 0, wide, format(0.3, 0.3), rect(0.0, 0.2, 0.5, 0.8), 1.0, 0.3},
        {"top-aligned 2.35:1", 0, 2.35, format(0.3, 0.3), rect(0.2, 0.0, 0.8, 0.6), 1 - 0.3, (1 - wide / 2.35) / 2},
        {"bottom-aligned 2.35:1", 0, 2.35, format(0.3, 0.3), rect(0.2, 0.1, 0.8, 1.0), 1 - 0.3,
         1.0 - (1 - wide / 2.35) / 2},
        {"bottom-aligned, narrower video", 0, 4.0 / 3.0, format(0.3, 0.3), rect(0.2, 0.1, 0.8, 1.0), 1 - 0.3, 1.0},
        {"middle raised to the rectangle, clamped", 0, wide, format(0.02, 0.99), rect(0.3, 0.4, 0.6, 0.9), 0.7, 0.95},
        {"no rectangle: the format, clamped", 0, wide, format(0.95, 0.01), TickerPlacement{}, 1 - 0.9, 0.05},
        {"centred format", 0, wide, format(0.5, 0.5), rect(0.25, 0.0, 1.0, 0.5), NAN, NAN},
        {"moving title", PLE_TITLE_MOVES_X | PLE_TITLE_MOVES_Y, wide, format(0.3, 0.3), rect(0.25, 0.0, 1.0, 0.5),
         NAN, NAN},
        {"moving sideways: no side rules upright", PLE_TITLE_MOVES_X, 2.35, format(0.3, 0.3),
         rect(0.2, 0.0, 0.8, 0.6), NAN, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double x = CalcTickerX(c.motion, c.video, wide, c.f, c.p, limits);
        const double y = CalcTickerY(c.motion, c.video, wide, c.f, c.p, limits);
        // NaN equals nothing, itself included, so the cases that set no position need a test of
        // their own.
        if (std::isnan(c.x))
            EXPECT_TRUE(std::isnan(x)) << x;
        else
            EXPECT_NEAR(x, c.x, 1e-9);
        if (std::isnan(c.y))
            EXPECT_TRUE(std::isnan(y)) << y;
        else
            EXPECT_NEAR(y, c.y, 1e-9);
    }
    // A 2.35:1 video fills about 0.757 of a 16:9 frame's height, which leaves a bar of about 0.122
    // above and below. This pins the number behind the formula used in the table.
    EXPECT_NEAR((1 - wide / 2.35) / 2, 0.1217, 1e-4);
}

TEST(TitlePlacement, EditRectangleGetsTheReferenceHeightAndThePictureAspect) {
    HWND edit = CreateHiddenTitleEdit();
    ASSERT_NE(edit, nullptr);
    RECT set{10, 20, 500, 400};
    SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&set));
    HDC dc = GetDC(edit);
    RECT r;
    // A null arrangement leaves the formatting rectangle set above as it is.
    GetTitleEditRect(&r, edit, dc, nullptr);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 500) << "without arrangement the edit's own rectangle";
    geometrytest::Item item;
    item.arrangement.pi_Res[0] = 1920, item.arrangement.pi_Res[1] = 1080;
    item.arrangement.pi_AspectRatio = 16.0 / 9.0;
    GetTitleEditRect(&r, edit, dc, &item.arrangement);
    ReleaseDC(edit, dc);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // Left and top stay and the size is replaced: 180 high, and 180 * 16 / 9 = 320 wide.
    EXPECT_EQ(r.bottom - r.top, 180) << "the reference height at 96 dpi";
    EXPECT_EQ(r.right - r.left, 320);

    // The bounds of an edit's character positions.
    SetWindowTextA(edit, "");
    // An empty edit has no extent, so the width must be 0 and not a leftover of the last
    // rectangle.
    GetTitleTextBounds(&r, edit);
    EXPECT_EQ(r.right - r.left, 0);
    SetWindowTextA(edit, "Bonjour\nle monde");
    GetTitleTextBounds(&r, edit);
    EXPECT_GT(r.right - r.left, 20);
    EXPECT_GT(r.bottom - r.top, 5) << "two lines";
    DestroyWindow(edit);
}

} // namespace
