// The render tests: opacity levels and transition fades (with a numpy model of the same rules
// over every position and every 16-bit value), the stage tests, bypassing and effect-library
// objects.
#include "model/EffectRenderTests.h"

#include "model/EffectPointsGroups.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurvesPoints.h"
#include "test_EffectPointsFixture.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

using effecttest::EffectTest;

namespace {

class EffectRenderTest : public EffectTest {
protected:
    void TearDown() override {
        // Two tests install a table of function pointers that is not tied to any object. Left in
        // place it would answer for later tests too, and BypassStageTests first checks the case
        // where no video engine is set. The base teardown must still be called, since it unhooks
        // the recorder and the cache invalidator.
        SetVideoEngineRenderFacts(nullptr);
        EffectTest::TearDown();
    }
    // A length of 0 means no cross-fade at that edge. Object() leaves the volume at full, so with
    // a full arrangement level the fade is the only thing that lowers the opacity.
    PlayListEntry* Faded(int32_t start, int32_t end, int32_t fadeIn, int32_t fadeOut) {
        PlayListEntry* o = Object(video, start, end);
        o->ple_StartXFadeLen = fadeIn;
        o->ple_EndXFadeLen = fadeOut;
        return o;
    }
    // This only marks the effect as bypassed; it stays switched on. The mark counts in queries
    // that pass SFX_MODE_BYPASS and is ignored with mode 0, so many tests ask the same object both
    // ways.
    static void Bypass(PlayListEntry* o, EffectParamId id) {
        SetBypassedEffects(o, CEffFlags::FromFlagNumber(id), true);
    }
};

// The level is the product of volume, arrangement level and the object's own video level, scaled
// to 0..256. Whether an opacity is needed is a separate question: an object can need one and still
// compute to 256.
TEST_F(EffectRenderTest, OpacityLevelAndItsNeed) {
    // The volume runs from 0 to 65535, the two video levels from -32768 to 32767 with 0 as the
    // half. on47 and value47 both go to RFX_VIDEO_LEVEL: the value is stored in either case, but
    // the effect is switched on only when on47 is set.
    struct Case {
        const char* what;
        int32_t volume, level;
        bool on47;
        int32_t value47;
        uint32_t groups, flags, mode;
        int32_t expectLevel;
        bool expectNeed;
    };
    // Worked rows: volume 32767 of 65535 is about a half, so 256 becomes 128. With the arrangement
    // level at 0 as well, a half of a half gives 64. An effect that is on at its full value keeps
    // 256 but still reports a need, and so does volume 0 under SFX_RENDER_NO_BLEND.
    const Case cases[] = {
        {"all neutral", 65535, 32767, false, 0, 0, 0, 0, 256, false},
        {"half volume", 32767, 32767, false, 0, 0, 0, 0, 128, true},
        {"volume zero", 0, 32767, false, 0, 0, 0, 0, 0, true},
        {"video level lowest", 65535, 32767, true, -32768, 0, 0, 0, 0, true},
        {"video level middle", 65535, 32767, true, 0, 0, 0, 0, 128, true},
        {"video level full but on", 65535, 32767, true, 32767, 0, 0, 0, 256, true},
        {"stored level while off", 65535, 32767, false, -32768, 0, 0, 0, 256, false},
        {"arrangement level lowest", 65535, -32768, false, 0, 0, 0, 0, 0, true},
        {"arrangement times volume", 32767, 0, false, 0, 0, 0, 0, 64, true},
        {"no blending at all", 0, 32767, false, 0, 0, SFX_RENDER_NO_BLEND, 0, 256, true},
        {"opacity group bypassed", 0, 32767, false, 0, FX_BYPASS_GROUP_OPACITY, 0, SFX_MODE_BYPASS, 256,
         false},
        {"opacity group not honoured", 0, 32767, false, 0, FX_BYPASS_GROUP_OPACITY, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each row keeps a video level switched on by one row from reaching the
        // next.
        PlayListEntry* o = Object(video);
        o->ple_Volume = c.volume;
        o->ple_FXBypassGroups = c.groups;
        o->ple_FXValues[RFX_VIDEO_LEVEL] = c.value47;
        if (c.on47)
            SFXSetActive(o, RFX_VIDEO_LEVEL);
        // The arrangement is shared by all rows, so its level has to be written each time, even
        // when it is the neutral 32767.
        SetArrangementVideoLevel(arrangement, c.level);
        // Starting at -1, a value the call does not report, proves that the function writes the
        // direction even when no fade runs; 1 is the answer outside a fade.
        int32_t fadeIn = -1;
        EXPECT_EQ(GetObjectOpacityLevel256(o, arrangement, 20000, c.flags, c.mode, &fadeIn), c.expectLevel);
        EXPECT_EQ(fadeIn, 1);
        EXPECT_EQ(NeedsOpacity(o, arrangement, 20000, c.flags, c.mode), c.expectNeed);
    }
    // Without an object only the arrangement and the flags count.
    SetArrangementVideoLevel(arrangement, 0);
    // Arrangement level 0 is the half, hence 128. The null direction pointer shows that a caller
    // may leave that result out.
    EXPECT_EQ(GetObjectOpacityLevel256(nullptr, arrangement, 0, 0, 0, nullptr), 128);
    EXPECT_TRUE(NeedsOpacity(nullptr, arrangement, 0, 0, 0));
    EXPECT_EQ(GetObjectOpacityLevel256(nullptr, nullptr, 0, 0, 0, nullptr), 256);
    // For a null object the bypass mode alone drops the arrangement level: the same level 0 that
    // gave 128 above now gives 256.
    EXPECT_EQ(GetObjectOpacityLevel256(nullptr, arrangement, 0, 0, SFX_MODE_BYPASS, nullptr), 256);
    EXPECT_EQ(GetObjectOpacityLevel256(nullptr, arrangement, 0, SFX_RENDER_NO_BLEND, 0, nullptr), 256);
}

// A fade-in rises as (pos - start) / length, a fade-out falls as (end - pos) / length. The
// object's end position itself is already outside.
TEST_F(EffectRenderTest, TransitionFadeSpans) {
    PlayListEntry* o = Faded(1000, 2000, 100, 200);
    struct Case {
        int32_t pos;
        bool inFade;
        double factor;
        int32_t fadeIn;
    };
    // The fade-in covers 1000 to 1099 and the fade-out 1801 to 1999. At 1800 the fade-out would be
    // 200 / 200 = 1, so that position does not count as fading, while 1801 gives 199 / 200 =
    // 0.995. The direction is 0 only inside the fade-out. The last row is the lowest int32, where
    // pos - start no longer fits in 32 bits.
    const Case cases[] = {
        {999, false, 1.0, 1},
        {1000, true, 0.0, 1},
        {1050, true, 0.5, 1},
        {1099, true, 0.99, 1},
        {1100, false, 1.0, 1},
        {1800, false, 1.0, 1},
        {1801, true, 0.995, 0},
        {1900, true, 0.5, 0},
        {1999, true, 0.005, 0},
        {2000, false, 1.0, 1},
        {-2147483647 - 1, false, 1.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        int32_t fadeIn = -1;
        EXPECT_EQ(IsInTransitionFade(o, c.pos), c.inFade);
        EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(o, c.pos, 0, &fadeIn), c.factor);
        EXPECT_EQ(fadeIn, c.fadeIn);
        // fadeIn is not reset before this call. In the fade-out rows it still holds 0, so the
        // check for 1 below shows that SFX_RENDER_NO_FADE also overwrites the direction.
        EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(o, c.pos, SFX_RENDER_NO_FADE, &fadeIn), 1.0);
        EXPECT_EQ(fadeIn, 1);
    }
    // The opacity takes the fade and reports its direction.
    int32_t fadeIn = -1;
    // Position 1900 is halfway through the fade-out of 200, so a factor of 0.5 makes 128 out of
    // 256.
    EXPECT_EQ(GetObjectOpacityLevel256(o, arrangement, 1900, 0, 0, &fadeIn), 128);
    EXPECT_EQ(fadeIn, 0);
    EXPECT_TRUE(NeedsOpacity(o, arrangement, 1900, 0, 0));
    EXPECT_FALSE(NeedsOpacity(o, arrangement, 1900, SFX_RENDER_NO_FADE, 0));
    // A fade factor that rounds to 256 does not count as an active fade.
    PlayListEntry* slow = Faded(0, 10000, 1000, 0);
    EXPECT_TRUE(IsInTransitionFade(slow, 999));
    EXPECT_EQ(GetTransitionFadeLevel256(slow, 999, 0, nullptr), 256);
    EXPECT_FALSE(IsTransitionFadeActive(slow, 999, 0));
    EXPECT_TRUE(IsTransitionFadeActive(slow, 998, 0));
    // Spans at the position ceiling compute without overflow.
    PlayListEntry* late = Faded(2147483000, 2147483646, 0, 600);
    EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(late, 2147483645, 0, nullptr), 1.0 / 600.0);
    EXPECT_FALSE(IsInTransitionFade(late, 2147483646));
    // Start plus fade length is 2^31, one more than an int32 holds, so the sum must not be formed
    // in 32 bits. Both fades are longer than the object and overlap everywhere; the exact 0.5 is
    // the fade-in's value, as the fade-out would be slightly below it here, so the fade-in wins
    // where both apply.
    PlayListEntry* huge = Faded(1 << 30, 2147483646, 1 << 30, 1 << 30); // spans of 2^30
    EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(huge, (1 << 30) + (1 << 29), 0, nullptr), 0.5);
    EXPECT_TRUE(IsInTransitionFade(huge, 2147483645));
    EXPECT_FALSE(IsInTransitionFade(nullptr, 0));
    // Without a cross-fade an edge fades to or from black by the object's own fade length; an
    // established cross-fade takes its place.
    PlayListEntry* own = Faded(1000, 2000, 0, 0);
    own->ple_StartOffset = 100, own->ple_EndOffset = 200;
    EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(own, 1050, 0, nullptr), 0.5);
    EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(own, 1900, 0, nullptr), 0.5);
    // The start now fades over 400 instead of 100: position 1100 gives 100 / 400 = 0.25, whereas
    // the object's own fade would already have ended there.
    own->ple_StartXFadeLen = 400;
    EXPECT_DOUBLE_EQ(GetTransitionFadeFactor(own, 1100, 0, nullptr), 0.25);
}

// Levels of the program beside the numpy model of tests/movanto/model/data/effect_opacity.py.
TEST_F(EffectRenderTest, OpacityLevelsMatchTheNumpyModel) {
    // The probe imports numpy rather than only looking for python, so a machine without the module
    // skips the test instead of failing at the script.
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy'") != 0)
        GTEST_SKIP() << "python3 with numpy is not installed";
    // Each case varies one value, named by sweep, from from to to with both ends included. The
    // case's own entry for that value is only a placeholder, overwritten at the first step. A v47
    // sweep needs on47 set, since a stored level has no effect while switched off.
    struct Case {
        int32_t volume, level, on47, value47, start, end, fadeIn, fadeOut, flags, pos;
        const char* sweep;
        int32_t from, to;
    };
    // The position sweeps start shortly before the object or its fade and cover the edges sample
    // by sample. In the third row the fade-in reaches to 40000 and the fade-out begins at 28000,
    // so the range between tests which one applies. The v47, vol and level sweeps run through all
    // 65536 values at a fixed position; at 13000 the fade-in of 12000 adds a constant factor of
    // 0.25.
    const Case cases[] = {
        {65535, 32767, 0, 0, 10000, 58000, 12000, 9000, 0, 0, "pos", 9950, 58050},
        {40000, -1000, 1, -5000, 10000, 58000, 12000, 9000, 0, 0, "pos", 9950, 58050},
        {65535, 32767, 1, 20000, 10000, 58000, 30000, 30000, 0, 0, "pos", 9950, 58050}, // the spans overlap
        {30000, 32767, 0, 0, 10000, 58000, 7, 3, 0, 0, "pos", 9990, 58010},
        {30000, 32767, 0, 0, 10000, 58000, 12000, 9000, SFX_RENDER_NO_FADE, 0, "pos", 9950, 10100},
        {30000, 32767, 0, 0, 10000, 58000, 12000, 9000, SFX_RENDER_NO_BLEND, 0, "pos", 9950, 10100},
        {65535, 32767, 1, 0, 10000, 58000, 0, 0, 0, 30000, "v47", -32768, 32767},
        {30000, 1234, 1, 0, 10000, 58000, 12000, 0, 0, 13000, "v47", -32768, 32767},
        {0, 32767, 0, 0, 10000, 58000, 0, 0, 0, 30000, "vol", 0, 65535},
        {65535, 0, 1, -100, 10000, 58000, 0, 9000, 0, 50000, "level", -32768, 32767},
    };
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("cases.txt"), out = dir.file("levels.txt");
    {
        // The stream lives in its own block so that it is closed, and its buffer written out,
        // before the script opens the file.
        std::ofstream f(in);
        // One line per case with thirteen fields parted by blanks, in the order of the struct.
        // This order is the interface to the script, so a change here needs the same change there.
        for (const Case& c : cases)
            f << c.volume << ' ' << c.level << ' ' << c.on47 << ' ' << c.value47 << ' ' << c.start << ' '
              << c.end << ' ' << c.fadeIn << ' ' << c.fadeOut << ' ' << c.flags << ' ' << c.pos << ' '
              << c.sweep << ' ' << c.from << ' ' << c.to << '\n';
    }
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/effect_opacity.py";
    std::string output;
    // An ASSERT, because without the result file nothing below could be compared. The script's
    // collected output becomes the failure message.
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + in + " " + out, &output), 0) << output;
    std::ifstream expected(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sweep) + " case from " + std::to_string(c.from));
        std::string line;
        // The results hold one line per case in the order of the table. Cases and lines are
        // matched by position alone, so both loops must walk the same array.
        ASSERT_TRUE(std::getline(expected, line));
        std::istringstream reference(line);
        PlayListEntry* o = Faded(c.start, c.end, c.fadeIn, c.fadeOut);
        o->ple_Volume = c.volume;
        o->ple_FXValues[RFX_VIDEO_LEVEL] = c.value47;
        if (c.on47)
            SFXSetActive(o, RFX_VIDEO_LEVEL);
        // A level sweep leaves the shared arrangement at the last value it set, so every case
        // starts by writing its own level.
        SetArrangementVideoLevel(arrangement, c.level);
        const std::string sweep = c.sweep;
        int64_t compared = 0, mismatches = 0;
        // A 64-bit counter lets the loop end even if to were the largest int32, where a 32-bit one
        // would overflow on the last step.
        for (int64_t v = c.from; v <= c.to; ++v) {
            int32_t pos = c.pos;
            if (sweep == "pos")
                pos = static_cast<int32_t>(v);
            else if (sweep == "v47")
                o->ple_FXValues[RFX_VIDEO_LEVEL] = static_cast<int32_t>(v);
            else if (sweep == "vol")
                o->ple_Volume = static_cast<int32_t>(v);
            else
                SetArrangementVideoLevel(arrangement, static_cast<int32_t>(v));
            int32_t want = -1;
            // A line that is too short stops the test here, as every later value would be compared
            // with nothing.
            ASSERT_TRUE(reference >> want) << "reference ends at " << v;
            const int32_t got = GetObjectOpacityLevel256(o, arrangement, pos, c.flags, 0, nullptr);
            ++compared;
            // All mismatches are counted but only the first five are printed; a wrong rule could
            // otherwise report tens of thousands of lines. The counter moves only when the values
            // differ, because && skips its right side otherwise.
            if (got != want && ++mismatches <= 5)
                ADD_FAILURE() << c.sweep << " = " << v << ": level " << got << ", model " << want;
        }
        EXPECT_EQ(mismatches, 0);
        // Guards against a sweep that ran too few steps: from 9950 to 58050 there must be 48101
        // comparisons.
        EXPECT_EQ(compared, static_cast<int64_t>(c.to) - c.from + 1);
    }
}

// The video level is at its lowest, a factor of 0, and the volume at a half. With the bypass
// honoured only the volume remains and gives 128; without it the product is 0.
TEST_F(EffectRenderTest, BypassedVideoLevel) {
    PlayListEntry* o = Object(video);
    o->ple_Volume = 32767;
    o->ple_FXValues[RFX_VIDEO_LEVEL] = -32768;
    SFXSetActive(o, RFX_VIDEO_LEVEL);
    Bypass(o, RFX_VIDEO_LEVEL);
    EXPECT_FALSE(IsEffectOrCurveActive(o, arrangement, RFX_VIDEO_LEVEL, SFX_MODE_BYPASS));
    EXPECT_TRUE(IsEffectOrCurveActive(o, arrangement, RFX_VIDEO_LEVEL, 0));
    EXPECT_TRUE(NeedsOpacity(o, arrangement, 20000, 0, SFX_MODE_BYPASS)); // the volume still counts
    EXPECT_EQ(GetObjectOpacityLevel256(o, arrangement, 20000, 0, SFX_MODE_BYPASS, nullptr), 128);
    EXPECT_EQ(GetObjectOpacityLevel256(o, arrangement, 20000, 0, 0, nullptr), 0);
    EXPECT_TRUE(IsBypassAffectingOpacity(o, arrangement, 20000, 0, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsBypassAffectingOpacity(o, arrangement, 20000, 0, 0));
    // The opacity group: affecting only while the object needs an opacity at all.
    PlayListEntry* g = Object(video);
    g->ple_FXBypassGroups = FX_BYPASS_GROUP_OPACITY;
    EXPECT_FALSE(IsBypassAffectingOpacity(g, arrangement, 20000, 0, SFX_MODE_BYPASS));
    g->ple_Volume = 1000;
    EXPECT_TRUE(IsBypassAffectingOpacity(g, arrangement, 20000, 0, SFX_MODE_BYPASS));
}

TEST_F(EffectRenderTest, CurvesAndBypassing) {
    PlayListEntry* o = Object(video);
    o->ple_StartSample = 0;
    o->ple_EndSample = 48000;
    // The curve has no points yet. For the tests of activity it is enough that it exists and is
    // switched on.
    CurveOn(o, RFX_BRIGHTNESS);
    const CEffFlags brightness = CEffFlags::FromFlagNumber(RFX_BRIGHTNESS);
    EXPECT_TRUE(HasActiveCurveInSet(o, arrangement, brightness, SFX_MODE_BYPASS));
    Bypass(o, RFX_BRIGHTNESS);
    EXPECT_FALSE(HasActiveCurveInSet(o, arrangement, brightness, SFX_MODE_BYPASS));
    EXPECT_TRUE(HasActiveCurveInSet(o, arrangement, brightness, 0));
    EXPECT_FALSE(IsCurveActiveForRender(o, arrangement, RFX_BRIGHTNESS, SFX_MODE_BYPASS));
    EXPECT_TRUE(IsCurveActiveForRender(o, arrangement, RFX_BRIGHTNESS, 0));
    EXPECT_TRUE(HasActivePixelFilters(o, arrangement)); // bypassing is not asked here
    EXPECT_TRUE(IsBypassAffectingFilters(o, arrangement, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsBypassAffectingFrame(o, arrangement, SFX_MODE_BYPASS));
    // A set with one bypassed and one free curve still has an active curve.
    CurveOn(o, RFX_CONTRAST);
    EXPECT_TRUE(HasActiveCurveInSet(o, arrangement, brightness.Or(CEffFlags::FromFlagNumber(RFX_CONTRAST)),
                                    SFX_MODE_BYPASS));
    // No curve was made for RFX_SAND, so the set holds nothing active even though the object has
    // other curves running.
    EXPECT_FALSE(HasActiveCurveInSet(o, arrangement, CEffFlags::FromFlagNumber(RFX_SAND), 0));
    // A size curve that is a spline counts for the spline test whether it is on or not.
    EXPECT_FALSE(HasSplineSizeCurve(o));
    // Creates the curve without switching it on, which is what tells the spline test apart from
    // HasActiveSizeCurve below.
    FindRubberCurve(o, RFX_NO_WAGGLE_WIDTH, 1);
    SetCurveFlags(o, RFX_NO_WAGGLE_WIDTH, RC_SPLINE);
    EXPECT_TRUE(HasSplineSizeCurve(o));
    EXPECT_FALSE(HasActiveSizeCurve(o, arrangement, 0));
    CurveOn(o, RFX_HEIGHT);
    EXPECT_TRUE(HasActiveSizeCurve(o, arrangement, 0));
    // The video-level curve multiplies its value at the position into the opacity.
    PlayListEntry* v = Object(video);
    v->ple_StartSample = 0;
    v->ple_EndSample = 48000;
    CurveOn(v, RFX_VIDEO_LEVEL);
    // Both points hold 0, so the curve is flat at the half between them and position 30000 gives
    // 128. When the effect is later switched on with a stored 0, it adds a second half, which
    // gives 64.
    ASSERT_TRUE(SetRubberPoint(v, RFX_VIDEO_LEVEL, 10000, 0));
    ASSERT_TRUE(SetRubberPoint(v, RFX_VIDEO_LEVEL, 57000, 0));
    EXPECT_EQ(GetObjectOpacityLevel256(v, arrangement, 30000, 0, 0, nullptr), 128);
    EXPECT_TRUE(NeedsAnimatedBlend(v, arrangement, 30000, 0, 0));
    EXPECT_TRUE(NeedsOpacity(v, arrangement, 30000, 0, 0));
    // Effect and curve together: both factors apply.
    v->ple_FXValues[RFX_VIDEO_LEVEL] = 0;
    SFXSetActive(v, RFX_VIDEO_LEVEL);
    EXPECT_EQ(GetObjectOpacityLevel256(v, arrangement, 30000, 0, 0, nullptr), 64);
}

TEST_F(EffectRenderTest, GeometryStages) {
    using Test = std::function<bool(const PlayListEntry*)>;
    // The order of this list fixes the place of each letter in the expected strings, so a test
    // added here needs a letter at the same place in every row.
    const std::vector<std::pair<const char*, Test>> tests = {
        {"rotation", [&](const PlayListEntry* o) { return IsRotationActive(o, arrangement, 0); }},
        {"rotation xy", [&](const PlayListEntry* o) { return IsRotationXYActive(o, arrangement, 0); }},
        {"perspective", [&](const PlayListEntry* o) { return IsPerspectiveActive(o, arrangement, 0); }},
        {"moving geometry", [&](const PlayListEntry* o) { return HasMovingGeometry(o, arrangement, 0); }},
        {"moving frame", [&](const PlayListEntry* o) { return HasMovingFrame(o, arrangement, 0); }},
        {"distort", [&](const PlayListEntry* o) { return HasActiveDistortEffects(o, arrangement, 0); }},
    };
    struct Case {
        EffectParamId id;
        bool curve;
        const char* expected; // one letter per test: rotation, xy, perspective, geometry, frame, distort
    };
    // A moving X position sets geometry and frame (000110), while the same effect switched on
    // without a curve sets nothing. A Z rotation curve moves the frame but not the geometry.
    // FX_3D_VIDEO_BOT brings a perspective only through its curve, and the RFX_PLANE_PROJECTION
    // curve counts as distortion without counting as a moving frame.
    const Case cases[] = {
        {RFX_ROTATION_Z, false, "100000"},      {RFX_ROTATION_Z, true, "100010"},
        {FX_ROTATION_Y, false, "011000"},       {FX_3D_VIDEO_LEFT, false, "001000"},
        {FX_3D_VIDEO_BOT, false, "000000"},     {FX_3D_VIDEO_BOT, true, "001010"},
        {RFX_X_POSITION, true, "000110"},       {RFX_X_POSITION, false, "000000"},
        {FX_COLOR_BACKGROUND, true, "000010"},  {RFX_WHIRLPOOL, false, "000001"},
        {RFX_PLANE_PROJECTION, true, "000001"},
    };
    for (const Case& c : cases) {
        PlayListEntry* o = Object(video);
        if (c.curve)
            CurveOn(o, c.id);
        else
            SFXSetActive(o, c.id);
        std::string got;
        for (const auto& t : tests)
            got += t.second(o) ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.id << (c.curve ? " curve" : " effect");
    }
    // A title that moves by itself has a moving geometry, unless that axis is bypassed.
    PlayListEntry* t = Object(title);
    t->ple_TitleMotion = PLE_TITLE_MOVES_Y;
    EXPECT_TRUE(HasMovingGeometry(t, arrangement, SFX_MODE_BYPASS));
    Bypass(t, RFX_Y_POSITION);
    EXPECT_FALSE(HasMovingGeometry(t, arrangement, SFX_MODE_BYPASS));
    EXPECT_TRUE(HasMovingFrame(t, arrangement, 0));
    PlayListEntry* v = Object(video);
    // The same field on a video object has no effect: the motion counts for titles only.
    v->ple_TitleMotion = PLE_TITLE_MOVES_X;
    EXPECT_FALSE(HasMovingGeometry(v, arrangement, 0));
}

TEST_F(EffectRenderTest, FilterPassesAndBlending) {
    PlayListEntry* o = Object(video);
    // This argument names the effects to leave out of the question. With the empty set every
    // active filter counts; with brightness in it, an object that has only brightness on needs no
    // pass.
    const CEffFlags none;
    EXPECT_FALSE(NeedsFilterPass(o, arrangement, 20000, none, 0, 0));
    SFXSetActive(o, RFX_BRIGHTNESS);
    EXPECT_TRUE(NeedsFilterPass(o, arrangement, 20000, none, 0, 0));
    EXPECT_FALSE(NeedsFilterPass(o, arrangement, 20000, CEffFlags::FromFlagNumber(RFX_BRIGHTNESS), 0, 0));
    SFXSetPassive(o, RFX_BRIGHTNESS);
    SFXSetActive(o, RFX_BLEND); // blending with the original is not a filter pass of its own
    EXPECT_FALSE(NeedsFilterPass(o, arrangement, 20000, none, 0, 0));
    o->ple_Volume = 30000; // ...but an opacity to blend is
    EXPECT_TRUE(NeedsBlend(o, arrangement, 20000, 0, 0));
    EXPECT_TRUE(NeedsFilterPass(o, arrangement, 20000, none, 0, 0));
    EXPECT_FALSE(NeedsFilterPass(o, arrangement, 20000, none, SFX_RENDER_NO_BLEND, 0));
    // The volume lowers the opacity but does not change over time, so there is a blend but not an
    // animated one.
    EXPECT_FALSE(NeedsAnimatedBlend(o, arrangement, 20000, 0, 0));
    // The anti-flicker filter runs only in an export, and not when the caller leaves it out.
    PlayListEntry* f = Object(video);
    SFXSetActive(f, FX_ANTIFLIMMER);
    EXPECT_FALSE(NeedsFilterPass(f, arrangement, 20000, none, 0, 0));
    // The export mode is not tied to an object, so it must be left again before the test ends. The
    // checks in between are EXPECTs, which carry on after a failure; an ASSERT would return early
    // and leave the mode on.
    EnterExportMode();
    EXPECT_TRUE(NeedsFilterPass(f, arrangement, 20000, none, 0, 0));
    EXPECT_FALSE(NeedsFilterPass(f, arrangement, 20000, none, SFX_RENDER_NO_ANTIFLIMMER, 0));
    LeaveExportMode();
    // Animated passes: curves of pending filters, or a running fade.
    PlayListEntry* a = Faded(10000, 58000, 1000, 0);
    EXPECT_FALSE(NeedsAnimatedFilterPass(a, arrangement, 20000, none, 0, 0));
    EXPECT_TRUE(NeedsAnimatedFilterPass(a, arrangement, 10500, none, 0, 0));
    CurveOn(a, RFX_SATURATION);
    EXPECT_TRUE(NeedsAnimatedFilterPass(a, arrangement, 20000, none, 0, 0));
    EXPECT_FALSE(
        NeedsAnimatedFilterPass(a, arrangement, 20000, CEffFlags::FromFlagNumber(RFX_SATURATION), 0, 0));
    // Titles key themselves: never blended here.
    PlayListEntry* t = Object(title);
    t->ple_Volume = 100;
    EXPECT_FALSE(CanBlendObject(t, 0));
    EXPECT_FALSE(NeedsBlend(t, arrangement, 20000, 0, 0));
    // The need for an opacity and the blending part ways here: the low volume still counts as a
    // need, although a title is not blended.
    EXPECT_TRUE(NeedsOpacity(t, arrangement, 20000, 0, 0));
    EXPECT_FALSE(CanBlendObject(nullptr, 0));
}

TEST_F(EffectRenderTest, EffectLibraryObjectsNeedNoStage) {
    // The media also carries the video bit, so the effect-library bit has to win over it in each
    // test. Everything below gives the tests a reason to say yes: a fade, no volume, a motion,
    // every effect and bypass bit, and several curves.
    PlayListEntry* o = Object(effectLib, 10000, 58000);
    o->ple_StartXFadeLen = 5000;
    o->ple_Volume = 0;
    o->ple_TitleMotion = PLE_TITLE_MOVES_X;
    o->ple_PictureFlags2 = 0x40000000;
    o->ple_FXBypassGroups = 0xFFFFFFFF;
    o->ple_FXActive = CEffFlags(~0u, ~0u, ~0u, ~0u);
    for (EffectParamId id : {RFX_X_POSITION, RFX_WIDTH, RFX_ROTATION_Z, RFX_BRIGHTNESS, RFX_VIDEO_LEVEL})
        CurveOn(o, id);
    o->ple_FXBypass = CEffFlags(~0u, ~0u, ~0u, ~0u);
    const CEffFlags all(~0u, ~0u, ~0u, ~0u);
    const uint32_t m = SFX_MODE_BYPASS;
    // Position 10000 is the object's first sample, inside the fade of 5000, so the fade tests
    // would say yes for an ordinary video object.
    const bool results[] = {
        HasActiveCurveInSet(o, arrangement, all, 0),
        HasActiveEffectOrCurveInSet(o, arrangement, all, 0),
        IsEffectOrCurveActive(o, arrangement, RFX_BRIGHTNESS, 0),
        IsCurveActiveForRender(o, arrangement, RFX_BRIGHTNESS, 0),
        IsRotationActive(o, arrangement, 0),
        IsRotationXYActive(o, arrangement, 0),
        IsPerspectiveActive(o, arrangement, 0),
        HasActiveSizeCurve(o, arrangement, 0),
        HasMovingGeometry(o, arrangement, 0),
        HasMovingFrame(o, arrangement, 0),
        HasActiveDistortEffects(o, arrangement, 0),
        HasActivePixelFilters(o, arrangement),
        IsInTransitionFade(o, 10000),
        IsTransitionFadeActive(o, 10000, 0),
        CanBlendObject(o, 0),
        NeedsOpacity(o, arrangement, 10000, 0, 0),
        NeedsBlend(o, arrangement, 10000, 0, 0),
        NeedsAnimatedBlend(o, arrangement, 10000, 0, 0),
        NeedsFilterPass(o, arrangement, 10000, CEffFlags(), 0, 0),
        NeedsAnimatedFilterPass(o, arrangement, 10000, CEffFlags(), 0, 0),
        HasVideoFlag30(o),
        IsObjectOutputWide(o),
        IsBypassAffectingCorrection(o, all, 0x10, m),
        IsBypassAffectingFrame(o, arrangement, m),
        IsBypassAffectingFilters(o, arrangement, m),
        IsBypassAffectingOpacity(o, arrangement, 10000, 0, m),
    };
    // A failure names only the index, counted from 0 in the list above: "test 12" is
    // IsInTransitionFade.
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_FALSE(results[i]) << "test " << i;
}

TEST_F(EffectRenderTest, OutputShapeFollowsTheRotation) {
    ProjektInfo* source = model.AddWaveProjekt(1000, 2);
    source->pi_Res[0] = 1920;
    source->pi_Res[1] = 1080;
    PlayListEntry* o = Object(video);
    o->ple_PI = source;
    EXPECT_TRUE(IsObjectOutputWide(o));
    // One or three quarter turns swap the sides, so 1920 x 1080 comes out taller than wide. Two
    // turns, checked below, keep it wide.
    for (uint32_t quarter : {1u, 3u}) {
        o->ple_FXFlags = quarter;
        EXPECT_FALSE(IsObjectOutputWide(o)) << quarter;
    }
    o->ple_FXFlags = 2;
    EXPECT_TRUE(IsObjectOutputWide(o));
    EXPECT_FALSE(IsObjectOutputWide(nullptr));
    // The video engine's rectangle is asked without the crop flag.
    static uint32_t askedFlags = 0;
    static const VideoEngineRenderFacts facts = {nullptr, nullptr,
                                                 [](const PlayListEntry*) {
                                                     return SIZE{720, 576};
                                                 },
                                                 [](const PlayListEntry*, uint32_t flags, SIZE size) {
                                                     askedFlags = flags;
                                                     return RECT{0, 0, size.cx / 2, size.cy};
                                                 }};
    SetVideoEngineRenderFacts(&facts);
    o->ple_FXFlags = PLE_FX_CROP_PICTURE;
    // Half of 720 by 576 is a tall picture, while the 1920 x 1080 source without a turn would be
    // wide. The result therefore shows that the engine's rectangle takes precedence over the
    // source size.
    EXPECT_FALSE(IsObjectOutputWide(o)); // 360 x 576
    EXPECT_EQ(askedFlags, 0u);
    o->ple_PictureFlags2 = 0x40000000;
    EXPECT_TRUE(HasVideoFlag30(o));
}

TEST_F(EffectRenderTest, BypassStageTests) {
    const uint32_t m = SFX_MODE_BYPASS;
    // Frame and filter stages: a bypassed effect that is on, or whose curve is on.
    PlayListEntry* o = Object(picture);
    Bypass(o, RFX_WIDTH);
    EXPECT_FALSE(IsBypassAffectingFrame(o, arrangement, m)); // bypassed but off
    SFXSetActive(o, RFX_WIDTH);
    EXPECT_TRUE(IsBypassAffectingFrame(o, arrangement, m));
    EXPECT_FALSE(IsBypassAffectingFrame(o, arrangement, 0));
    EXPECT_FALSE(IsBypassAffectingFilters(o, arrangement, m));
    PlayListEntry* c = Object(picture);
    // Here only the curve is switched on, not the effect itself, and that is enough for the bypass
    // to change the frame.
    Bypass(c, RFX_ROTATION_Z);
    CurveOn(c, RFX_ROTATION_Z);
    EXPECT_TRUE(IsBypassAffectingFrame(c, arrangement, m));
    EXPECT_FALSE(IsBypassAffectingFrame(nullptr, arrangement, m));
    // Correction stage: its group with the object's flag, the red-eye filter when applied, or
    // the picture group while the engine needs that stage.
    PlayListEntry* r = Object(picture);
    // The second argument is the set of effects applied at the correction stage. The bypass mark
    // on the red-eye filter counts only when the filter is in that set; the group instead depends
    // on the 0x10 bit of the third argument.
    const CEffFlags redEye = CEffFlags::FromFlagNumber(FX_RED_EYE_FILTER);
    r->ple_FXBypassGroups = FX_BYPASS_GROUP_CORRECTION;
    EXPECT_TRUE(IsBypassAffectingCorrection(r, CEffFlags(), 0x10, m));
    EXPECT_FALSE(IsBypassAffectingCorrection(r, CEffFlags(), 0x0, m));
    EXPECT_FALSE(IsBypassAffectingCorrection(r, CEffFlags(), 0x10, 0));
    r->ple_FXBypassGroups = 0;
    Bypass(r, FX_RED_EYE_FILTER);
    EXPECT_TRUE(IsBypassAffectingCorrection(r, redEye, 0, m));
    EXPECT_FALSE(IsBypassAffectingCorrection(r, CEffFlags(), 0, m));
    PlayListEntry* p = Object(picture);
    p->ple_FXBypassGroups = FX_BYPASS_GROUP_PICTURE;
    EXPECT_FALSE(IsBypassAffectingCorrection(p, CEffFlags(), 0, m)); // no video engine: no stage
    // This engine needs the picture stage only when asked with mode 0. The bypass affects the
    // correction because the stage would run without it, so the need has to be asked without
    // SFX_MODE_BYPASS even though the caller passes it.
    static const VideoEngineRenderFacts facts = {
        nullptr, [](const PlayListEntry*, uint32_t mode) { return mode == 0; }, nullptr, nullptr};
    SetVideoEngineRenderFacts(&facts);
    EXPECT_TRUE(IsBypassAffectingCorrection(p, CEffFlags(), 0, m));
    EXPECT_FALSE(NeedsPictureStage(p, m)); // the group bypasses the stage itself
}

} // namespace
