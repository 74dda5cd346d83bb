// The built-in chain's own steps (blend, video level, anti-flicker, key alpha) and the sub-pixel
// moves: the rules' edge cases. The pixel formulas themselves are checked against ffmpeg, numpy
// and opencv by composition_check.py.
#include "video/SmoothMoves.h"
#include "video/Video4.h"

#include "../model/TraceLogCapture.h"
#include "RuViCore/CoreMemory.h"
#include "model/EffectChainSets.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/ObjectMixModes.h"
#include "video/QuarterTurns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A bottom-up bitmap in its own block.
struct Bitmap {
    // Rows are rounded up to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so a stride of 16 with one padding byte. The fill covers the padding too; the header
    // is written over the start of the block afterwards.
    Bitmap(int32_t w, int32_t h, int bits, uint8_t fill = 0) {
        const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
        block.assign(sizeof(BITMAPINFOHEADER) + stride * size_t(h), fill);
        BITMAPINFOHEADER* hd = header();
        *hd = BITMAPINFOHEADER{};
        hd->biSize = sizeof(BITMAPINFOHEADER);
        hd->biWidth = w;
        hd->biHeight = h;
        hd->biPlanes = 1;
        hd->biBitCount = WORD(bits);
        hd->biCompression = BI_RGB;
        this->stride = stride;
    }
    // The pointers are worked out from the block on each call instead of being stored, so a copied
    // Bitmap refers to its own memory. The tests that copy a picture before processing it depend
    // on this.
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(block.data()); }
    BYTE* bits() { return block.data() + sizeof(BITMAPINFOHEADER); }
    // Picture coordinates (y downwards).
    BYTE* at(int32_t x, int32_t y) {
        // Picture row 0 is the last row in memory: with a height of 4, y = 0 lies at 3 * stride.
        // There is no range check, and for 8-bit planes an x from the width up to the stride
        // reaches the padding bytes.
        const int bytes = header()->biBitCount / 8;
        return bits() + size_t(header()->biHeight - 1 - y) * stride + size_t(x) * bytes;
    }
    // Returns a fresh copy that includes the row padding, so comparing two results compares the
    // padding as well.
    std::vector<uint8_t> pixels() const { return {block.begin() + sizeof(BITMAPINFOHEADER), block.end()}; }
    std::vector<uint8_t> block;
    size_t stride = 0;
};

// A timeline object with the media and source records it points to, kept together because the
// record holds their addresses. Tests change the fields of o directly after construction.
struct Object {
    explicit Object(uint32_t kind = SI_VIDEO) {
        sample.si_Flags = kind;
        source.pi_Periods = 48000;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_StartZeit = 0;
        o.ple_EndZeit = 480000;
        o.ple_StartSample = o.ple_OrigStartSample = 0;
        o.ple_EndSample = o.ple_OrigEndSample = 480000;
        o.ple_Volume = 65535;
        SetNewObjectEffectDefaults(&o);
    }
    // The record is the test's own: its curves go with it (a copy would free them twice).
    ~Object() { FreeAllObjectCurves(&o); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Gives the effect a curve with a single point at 1000, the time the chain tests pass on. The
    // assertion returns from this method alone, so a failure is recorded and the calling test
    // carries on.
    void Curve(EffectParamId id, int32_t value) {
        FindRubberCurve(&o, id, 1);
        SetRubberCurveActive(&o, id);
        ASSERT_TRUE(SetRubberPoint(&o, id, 1000, value));
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

// A linear congruential generator modulo 2^32, so the same seed and size give the same picture on
// each run. The top byte is taken because the low bits of such a generator repeat after short
// periods. Padding bytes get noise too.
void Noise(Bitmap& b, uint32_t seed) {
    for (BYTE* p = b.bits(); p < b.block.data() + b.block.size(); ++p) {
        seed = seed * 1664525u + 1013904223u;
        *p = BYTE(seed >> 24);
    }
}

// --- Keys ----------------------------------------------------------------------------------------

TEST(GenAlpha, RectangleCoveringTheFrameClearsNothingOneColumnLessClearsTheRest) {
    // With no object there is no key to work out, so the pixels covered by the rectangle are
    // expected fully opaque.
    Bitmap pic(9, 4, 24, 90), alpha(9, 4, 8, 7);
    const RECT whole{0, 0, 9, 4};
    GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), nullptr, &whole);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(*alpha.at(x, y), 255);
    // Puts the plane back to 7, so that a 0 in the last column can only come from the second call.
    std::fill(alpha.bits(), alpha.bits() + 4 * alpha.stride, BYTE(7));
    const RECT less{0, 0, 8, 4};
    GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), nullptr, &less);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(*alpha.at(x, y), 255);
        EXPECT_EQ(*alpha.at(8, y), 0) << "the plane is cleared first";
    }
}

TEST(GenAlpha, AreaInsideTheFrameKeysItAndClearsEveryOtherByte) {
    // Every byte of the plane outside the area (row padding too) ends at 0 whatever it held; the
    // area holds the key of its own pixels, as the key over the whole frame gives there.
    struct Placement {
        const char* name;
        RECT rect;
    };
    const Placement placements[] = {
        {"inside", {3, 2, 9, 6}},
        {"left edge", {0, 1, 4, 7}},
        {"right edge", {8, 0, 11, 5}},
        {"top edge", {2, 0, 10, 3}},
        {"bottom edge", {1, 4, 6, 7}},
        {"out top left", {-4, -2, 3, 2}},
        {"out bottom right", {9, 5, 30, 20}},
        {"one pixel", {5, 3, 6, 4}},
        {"outside", {20, 20, 25, 25}},
        {"empty", {5, 3, 5, 6}},
    };
    Object obj;
    obj.o.ple_PictureFlags = KEY_BLUE;
    // Different upper and lower limits give a ramp, and over noise the alpha then depends on the
    // pixel. Keying an area from the wrong source offset would therefore show up.
    obj.o.ple_VideoWords[VKW_BLUE_UPPER] = 60;
    obj.o.ple_VideoWords[VKW_BLUE_LOWER] = 20;
    const int32_t w = 11, h = 7; // 11 alpha bytes a row in a 12-byte stride
    Bitmap pic(w, h, 24);
    Noise(pic, 5);
    Bitmap keyed(w, h, 8);
    const RECT whole{0, 0, w, h};
    // The whole frame keyed once is the reference that the partial areas below are compared with.
    GenAlpha(keyed.header(), keyed.bits(), pic.header(), pic.bits(), &obj.o, &whole);
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        // A new plane of 0x77 for each placement: a byte that was not cleared stands out, and
        // nothing is carried over from the previous area.
        Bitmap alpha(w, h, 8, 0x77);
        GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), &obj.o, &p.rect);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < int32_t(alpha.stride); ++x) {
                // The test against w matters for areas that reach past the frame: with a right
                // edge of 30, padding column 11 would otherwise count as inside. An area with
                // equal left and right edges contains no column, so its plane must end up entirely
                // 0.
                const bool inside =
                    x >= p.rect.left && x < p.rect.right && x < w && y >= p.rect.top && y < p.rect.bottom;
                ASSERT_EQ(*alpha.at(x, y), inside ? *keyed.at(x, y) : 0) << x << "," << y;
            }
    }
}

TEST(GenAlpha, KeyEdgeCases) {
    struct Case {
        const char* what;
        uint32_t keys;
        int32_t upper, lower; // percent
        BYTE b, g, r;
        BYTE alpha;
    };
    // The percentages stand on a scale up to 510: 10 gives 51, 20 gives 102 and 50 gives 255. For
    // the colour keys the pixel's measure is twice the key colour less the other two, so green 255
    // with red 128 and blue 0 gives 510 - 128 = 382.
    const Case cases[] = {
        {"bright without ramp, below", KEY_BRIGHT, 50, 50, 100, 100, 100, 255}, // 2*300/3 = 200 <= 255
        {"bright without ramp, above", KEY_BRIGHT, 50, 50, 140, 140, 140, 0},   // 280 > 255
        {"blue key keeps grey opaque", KEY_BLUE, 10, 0, 77, 77, 77, 255},       // measure 0
        {"blue key cuts blue", KEY_BLUE, 10, 0, 255, 0, 0, 0},                  // 510 > 51
        {"dark key cuts black", KEY_DARK, 20, 10, 0, 0, 0, 0},                  // 510 > 102
        {"green key ramp middle", KEY_GREEN, 100, 0, 0, 255, 0, 0},             // 510 = A: (65280-256*255)>>8
        {"green key ramp inside", KEY_GREEN, 100, 0, 0, 255, 128, 64},          // d = 382: 16575 >> 8
        {"colour range 0..255 cuts all", KEY_COLOUR_RANGE, 0, 0, 12, 200, 99, 0},
        {"opaque", KEY_OPAQUE, 0, 0, 1, 2, 3, 255},
    };
    for (const Case& c : cases) {
        Object obj;
        obj.o.ple_PictureFlags = c.keys;
        int32_t* w = obj.o.ple_VideoWords;
        // The same limits go to the four keys, so a case chooses its key by the flags alone.
        w[VKW_WHITE_UPPER] = w[VKW_BLACK_UPPER] = w[VKW_BLUE_UPPER] = w[VKW_GREEN_UPPER] = c.upper;
        w[VKW_WHITE_LOWER] = w[VKW_BLACK_LOWER] = w[VKW_BLUE_LOWER] = w[VKW_GREEN_LOWER] = c.lower;
        // Sets just the maxima; the colour range case counts on the minima of a new object being
        // 0.
        w[VKW_TRANSPARENT_RED_MAX] = w[VKW_TRANSPARENT_GREEN_MAX] = w[VKW_TRANSPARENT_BLUE_MAX] = 255;
        Bitmap pic(3, 2, 24), alpha(3, 2, 8, 9);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                BYTE* p = pic.at(x, y);
                p[0] = c.b, p[1] = c.g, p[2] = c.r;
            }
        GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), &obj.o, nullptr);
        // The picture has one colour, so one pixel is enough. The plane starts at 9, a value that
        // no case expects, so a plane left unwritten would fail.
        EXPECT_EQ(*alpha.at(1, 1), c.alpha) << c.what;
    }
}

TEST(GenAlpha, MismatchedOrMissingPlanesAreLeftAlone) {
    // The first plane is one column wider than the picture, and grey serves as a picture of the
    // wrong depth. Both must keep their 9.
    Bitmap pic(4, 4, 24), alpha(5, 4, 8, 9), grey(4, 4, 8, 9);
    GenAlpha(alpha.header(), alpha.bits(), pic.header(), pic.bits(), nullptr, nullptr);
    EXPECT_EQ(*alpha.at(0, 0), 9);
    GenAlpha(grey.header(), grey.bits(), grey.header(), grey.bits(), nullptr, nullptr); // 8-bit "picture"
    EXPECT_EQ(*grey.at(0, 0), 9);
    // There is no plane to look at here; the test is that the call returns.
    GenAlpha(nullptr, nullptr, pic.header(), pic.bits(), nullptr, nullptr);
}

TEST(KeyTests, OwnAlphaKeysAndTheirOrder) {
    // Each object differs from the plain video in one respect: its kind, its key flag, or one
    // active effect outside the geometric set.
    Object title(SI_TITLE), video, keyed, opaque, plainWithColour;
    title.o.ple_PictureFlags = KEY_BRIGHT;
    keyed.o.ple_PictureFlags = KEY_BLUE;
    opaque.o.ple_PictureFlags = KEY_OPAQUE;
    SFXSetActive(&plainWithColour.o, RFX_BRIGHTNESS);
    EXPECT_TRUE(IsOwnAlphaObject(&title.o));
    EXPECT_FALSE(IsOwnAlphaObject(&video.o));
    EXPECT_FALSE(HasKey(&title.o)) << "a title's own alpha wins over its key";
    EXPECT_TRUE(HasKey(&keyed.o));
    EXPECT_FALSE(HasKey(&opaque.o));
    EXPECT_TRUE(KeyBeforeGeometry(nullptr, nullptr, 0, false));
    EXPECT_TRUE(KeyBeforeGeometry(&opaque.o, nullptr, 0, false));
    // The same object as in the line before; the last argument alone turns the answer round.
    EXPECT_FALSE(KeyBeforeGeometry(&opaque.o, nullptr, 0, true));
    EXPECT_FALSE(KeyBeforeGeometry(&keyed.o, nullptr, 0, false));
    EXPECT_FALSE(KeyBeforeGeometry(&video.o, nullptr, 0, false)) << "no effect outside the geometric set";
    EXPECT_TRUE(KeyBeforeGeometry(&plainWithColour.o, nullptr, 0, false));
    EXPECT_FALSE(KeyBeforeGeometry(&title.o, nullptr, 0, false));
}

// --- The chain -----------------------------------------------------------------------------------

TEST(DoBuiltInFX, BlendLevelsMixTheProcessedFrameWithTheUnprocessedOne) {
    // The level is half the curve's distance from -32768, rounded: 0 gives 16384. The top value
    // gives 65535 / 2 = 32767.5 and has to come out as 32768, or a full curve would still mix in a
    // trace of the unprocessed frame.
    struct Case {
        int32_t curve;
        int32_t level;
    };
    for (const Case c : {Case{-32768, 0}, Case{0, 16384}, Case{32767, 32768}}) {
        Object obj;
        SFXSetActive(&obj.o, FX_MIRROR_HORIZ);
        obj.Curve(RFX_BLEND, c.curve);
        // Checked before the chain runs, so a wrong level can be told from wrong mixing.
        EXPECT_EQ(GetBlendLevel(nullptr, &obj.o, 1000), c.level);
        const CEffFlags before = obj.o.ple_FXActive;
        Bitmap pic(5, 3, 24);
        Noise(pic, 11);
        Bitmap mirrored = pic;
        // The mirror run directly on a copy gives the fully processed frame that the chain's
        // result is measured against.
        DoMirrorSymFX(mirrored.header(), mirrored.bits(), nullptr, nullptr, &obj.o, nullptr, CEffFlags(), 0,
                      0);
        // If both frames were the same, the mix would come out right at any level and the test
        // would prove nothing.
        ASSERT_NE(mirrored.pixels(), pic.pixels()) << "the mirror changes the picture";
        const std::vector<uint8_t> in = pic.pixels(), processed = mirrored.pixels();
        DoBuiltInFX(pic.header(), pic.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0,
                    CEffFlags(), 0, 0);
        EXPECT_TRUE(obj.o.ple_FXActive == before) << "the switches stay untouched";
        const std::vector<uint8_t> out = pic.pixels();
        // Five pixels take 15 of the 16 bytes in a row, so the padding byte is left out. With 100
        // unprocessed, 200 processed and level 16384, the sum shifted by 15 gives 150.
        for (size_t row = 0; row < 3; ++row)
            for (size_t i = row * pic.stride; i < row * pic.stride + 15; ++i)
                ASSERT_EQ(out[i], (in[i] * (32768 - c.level) + processed[i] * c.level) >> 15)
                    << c.level << " byte " << i;
    }
}

TEST(DoBuiltInFX, VideoLevelScalesUnlessLeftOutAndOtherFramesStayAsTheyAre) {
    Object obj;
    obj.o.ple_Volume = 0;
    SFXSetActive(&obj.o, RFX_BRIGHTNESS); // work for the chain
    Bitmap pic(4, 2, 24, 99);
    DoBuiltInFX(pic.header(), pic.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0, CEffFlags(), 0,
                0);
    for (uint8_t b : pic.pixels())
        ASSERT_EQ(b, 0) << "level 0 with r = 128";
    // The run flag 1 leaves the video level out. The unchanged 99 also shows that brightness at
    // its default setting does not alter the picture, so the zeros above come from the level.
    Bitmap kept(4, 2, 24, 99);
    DoBuiltInFX(kept.header(), kept.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0, CEffFlags(),
                1, 0);
    for (uint8_t b : kept.pixels())
        ASSERT_EQ(b, 99);
    // The volume is still 0, so an 8-bit or 32-bit frame would turn black if the chain worked on
    // it.
    for (int bits : {8, 32}) {
        Bitmap other(4, 2, bits, 99);
        DoBuiltInFX(other.header(), other.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0,
                    CEffFlags(), 0, 0);
        for (uint8_t b : other.pixels())
            ASSERT_EQ(b, 99) << bits << "-bit frame";
    }
}

TEST(DoBuiltInFX, AntiFlickerOnlyDuringExportAndNotWhenLeftOut) {
    Object obj;
    SFXSetActive(&obj.o, FX_ANTIFLIMMER);
    // Runs the chain on a fresh picture with a bright row above a black one, the sharp vertical
    // step that the filter softens, and returns the first byte of the bright row.
    const auto run = [&](uint32_t runFlags) {
        Bitmap pic(2, 2, 24);
        std::memset(pic.at(0, 0), 250, 6); // picture row 0 is memory row 1
        DoBuiltInFX(pic.header(), pic.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0,
                    CEffFlags(), runFlags, 0);
        return int(*pic.at(0, 0));
    };
    EXPECT_EQ(run(0), 250) << "no export";
    // Export mode is global and would last beyond this test. Both runs are therefore taken first
    // and the mode is left again before the results are compared.
    EnterExportMode();
    const int filtered = run(0);
    const int leftOut = run(SFX_RENDER_NO_ANTIFLIMMER);
    LeaveExportMode();
    // d = min(750 * 128 / 256, 127) = 127: 250 * 129 >> 8.
    EXPECT_EQ(filtered, (250 * 129) >> 8);
    EXPECT_EQ(leftOut, 250);
}

TEST(DoBuiltInFX, InvalidAlphaOfAKeyedObjectIsGeneratedWithoutOtherWork) {
    Object obj;
    obj.o.ple_PictureFlags = KEY_BRIGHT;
    // Equal limits leave no ramp, just a cut at 255: white measures 2 * 765 / 3 = 510 and is cut,
    // black measures 0 and stays.
    obj.o.ple_VideoWords[VKW_WHITE_UPPER] = 50;
    obj.o.ple_VideoWords[VKW_WHITE_LOWER] = 50;
    Bitmap pic(3, 2, 24, 255), alpha(3, 2, 8, 77);
    // Nine bytes are the three pixels of picture row 1, which turns black while row 0 stays white.
    std::memset(pic.at(0, 1), 0, 9);
    // No effect is switched on, so the invalid-alpha flag alone has to make the chain generate the
    // plane over the old 77.
    DoBuiltInFX(pic.header(), pic.bits(), alpha.header(), alpha.bits(), nullptr, &obj.o, nullptr, 1000,
                FX_ALPHA_INVALID, CEffFlags(), 0, 0);
    EXPECT_EQ(*alpha.at(0, 0), 0) << "white is cut";
    EXPECT_EQ(*alpha.at(0, 1), 255) << "black stays";
    // The same call without the flag: the key is still set, but the plane's contents must not be
    // recalculated.
    Bitmap validAlpha(3, 2, 8, 77);
    DoBuiltInFX(pic.header(), pic.bits(), validAlpha.header(), validAlpha.bits(), nullptr, &obj.o, nullptr,
                1000, 0, CEffFlags(), 0, 0);
    EXPECT_EQ(*validAlpha.at(0, 0), 77) << "a valid plane is kept";
}

TEST(EffectChainSets, TestsHonourSkipBypassAndLibraryObjects) {
    // Both objects get the blur, so the different answers for them come from the library kind.
    Object obj, library(SI_EFFECTLIB);
    SFXSetActive(&obj.o, RFX_BLEND);
    EXPECT_FALSE(ObjectNeedsBuiltInFX(&obj.o, nullptr, 0, CEffFlags(), 0, 0)) << "the blend alone is no work";
    SFXSetActive(&obj.o, RFX_BLUR);
    SFXSetActive(&library.o, RFX_BLUR);
    EXPECT_TRUE(ObjectNeedsBuiltInFX(&obj.o, nullptr, 0, CEffFlags(), 0, 0));
    EXPECT_TRUE(ObjectHasGeometricFX(&obj.o, nullptr, 0));
    EXPECT_TRUE(ObjectHasOtherFX(&obj.o, nullptr, 0)) << "the blend counts among the others";
    // The blur is passed as an effect to skip; what remains is the blend, which is no work by
    // itself.
    EXPECT_FALSE(ObjectNeedsBuiltInFX(&obj.o, nullptr, 0, CEffFlags::FromFlagNumber(RFX_BLUR), 0, 0));
    EXPECT_FALSE(ObjectNeedsBuiltInFX(&library.o, nullptr, 0, CEffFlags(), 0, 0));
    // Marking an effect as bypassed has no effect on its own; it counts in the calls that pass
    // SFX_MODE_BYPASS.
    SetBypassedEffects(&obj.o, CEffFlags::FromFlagNumber(RFX_BLUR), true);
    EXPECT_FALSE(ObjectHasGeometricFX(&obj.o, nullptr, SFX_MODE_BYPASS));
    EXPECT_TRUE(ObjectHasGeometricFX(&obj.o, nullptr, 0));
    SFXSetActive(&obj.o, FX_ANTIFLIMMER);
    EXPECT_FALSE(IsEffectActiveForExport(&obj.o, FX_ANTIFLIMMER));
    EnterExportMode();
    EXPECT_TRUE(IsEffectActiveForExport(&obj.o, FX_ANTIFLIMMER));
    // Nothing is left to do: the blur is bypassed, the run flag drops the anti-flicker although
    // export is on, and the blend does not count alone.
    EXPECT_FALSE(
        ObjectNeedsBuiltInFX(&obj.o, nullptr, 0, CEffFlags(), SFX_RENDER_NO_ANTIFLIMMER, SFX_MODE_BYPASS));
    LeaveExportMode();
}

// --- Sub-pixel moves -----------------------------------------------------------------------------

TEST(SmoothMove, WholePixelsAndBadArgumentsWriteNothing) {
    // The destination holds 5 and the source 9, so a single written pixel would be found by the
    // loop at the end, which covers the calls above it together.
    Bitmap dst(20, 4, 24, 5), src(4, 4, 24, 9);
    const RECT r{0, 0, 4, 4};
    EXPECT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 10.0, 0, src.header(), src.bits(), &r),
              SMOOTHMOVE_E_WHOLE_PIXEL);
    // Weights are in 256ths, and 0.9999 * 256 = 255.97 rounds to a full 256. The move therefore
    // counts as a whole-pixel one and is refused like 10.0.
    EXPECT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 10.9999, 0, src.header(), src.bits(), &r),
              SMOOTHMOVE_E_WHOLE_PIXEL);
    EXPECT_EQ(SmoothMoveRGBVert(dst.header(), dst.bits(), 0, 2.0, src.header(), src.bits(), &r),
              SMOOTHMOVE_E_WHOLE_PIXEL);
    EXPECT_EQ(SmoothMoveRGBHoriz(nullptr, dst.bits(), 1.5, 0, src.header(), src.bits(), &r), E_INVALIDARG);
    EXPECT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), std::nan(""), 0, src.header(), src.bits(), &r),
              E_INVALIDARG);
    EXPECT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 1.5, 0, src.header(), src.bits(), nullptr),
              E_INVALIDARG);
    // A position of 5e12 does not fit a 32-bit coordinate and must fail, while the next one fits
    // and is merely outside the bitmap, which is a success with nothing to draw.
    EXPECT_TRUE(FAILED(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 5e12, 0, src.header(), src.bits(), &r)));
    EXPECT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 1e6 + 0.5, 0, src.header(), src.bits(), &r), S_OK)
        << "far outside: nothing to write";
    for (uint8_t b : dst.pixels())
        ASSERT_EQ(b, 5);
}

TEST(SmoothMove, EdgesBlendWithTheDestinationAndNegativePositionsClip) {
    Bitmap dst(12, 2, 24, 20), src(3, 2, 24);
    // The source columns are 100, 150 and 200, so a result tells which two columns were mixed.
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            std::memset(src.at(x, y), 100 + 50 * x, 3);
    const RECT r{0, 0, 3, 2};
    // At 4.5 both weights are 128, and three source columns touch four destination columns, 4 to
    // 7. The outer two mix with the background: (100 + 20) / 2 = 60 on the left and (200 + 20) / 2
    // = 110 on the right.
    ASSERT_EQ(SmoothMoveRGBHoriz(dst.header(), dst.bits(), 4.5, 0, src.header(), src.bits(), &r), S_OK);
    EXPECT_EQ(*dst.at(4, 0), (100 * 128 + 20 * 128) >> 8) << "first column with the destination's own";
    EXPECT_EQ(*dst.at(5, 1), (150 * 128 + 100 * 128) >> 8);
    EXPECT_EQ(*dst.at(7, 0), (20 * 128 + 200 * 128) >> 8) << "one column past the picture";
    EXPECT_EQ(*dst.at(8, 0), 20);
    Bitmap left(12, 2, 24, 20);
    // At -0.5 the first source column would start in column -1, which is cut off. Column 0 then
    // mixes the first two source columns, (150 + 100) / 2 = 125, and the trailing edge lands in
    // column 2.
    ASSERT_EQ(SmoothMoveRGBHoriz(left.header(), left.bits(), -0.5, 0, src.header(), src.bits(), &r), S_OK);
    EXPECT_EQ(*left.at(0, 0), (150 * 128 + 100 * 128) >> 8) << "the first source column clipped";
    EXPECT_EQ(*left.at(2, 0), (20 * 128 + 200 * 128) >> 8);
}

TEST(SmoothMove, AlphaOnOneSideWarnsAndMovesColoursOnly) {
    modeltest::TraceLogCapture trace;
    Bitmap dst(8, 1, 24, 0), dstAlpha(8, 1, 8, 33), src(2, 1, 24, 200);
    const RECT r{0, 0, 2, 1};
    // The destination has an alpha plane and the source has none, so alpha can't be blended. The
    // call still succeeds and reports the case through the trace.
    EXPECT_EQ(SmoothMoveBitmapHoriz(dst.header(), dst.bits(), dstAlpha.header(), dstAlpha.bits(), 1.25, 0,
                                    src.header(), src.bits(), nullptr, nullptr, &r),
              S_OK);
    EXPECT_TRUE(trace.Has("SmoothMoveBitmapHoriz WARNING: src or dest alpha channel missing"));
    EXPECT_EQ(*dstAlpha.at(1, 0), 33);
    // At 1.25 destination column 2 takes 64 parts of the first source column and 192 of the
    // second; both are 200, so the background does not show.
    EXPECT_EQ(*dst.at(2, 0), 200);
}

TEST(SmoothMove, OpaqueAlphaMatchesTheColourMoveAndPremultipliedMovesThePlane) {
    Bitmap src(7, 5, 24), srcAlpha(7, 5, 8, 255);
    Noise(src, 3);
    // The region lies inside the 7 by 5 source, so there are source pixels beyond its edges on all
    // four sides.
    const RECT r{1, 1, 6, 4};
    // The fractional coordinate changes places with the whole one: x = 2.75 for the horizontal
    // move, y = 2.75 for the vertical one.
    for (bool vertical : {false, true}) {
        Bitmap plain(16, 12, 24, 40), plainAlpha(16, 12, 8, 255), colour(16, 12, 24, 40);
        const HRESULT a = vertical
                              ? SmoothMoveBitmapVert(plain.header(), plain.bits(), plainAlpha.header(),
                                                     plainAlpha.bits(), 3, 2.75, src.header(), src.bits(),
                                                     srcAlpha.header(), srcAlpha.bits(), &r)
                              : SmoothMoveBitmapHoriz(plain.header(), plain.bits(), plainAlpha.header(),
                                                      plainAlpha.bits(), 2.75, 3, src.header(), src.bits(),
                                                      srcAlpha.header(), srcAlpha.bits(), &r);
        EXPECT_EQ(a, SMOOTHMOVE_S_ALPHA);
        if (vertical)
            SmoothMoveRGBVert(colour.header(), colour.bits(), 3, 2.75, src.header(), src.bits(), &r);
        else
            SmoothMoveRGBHoriz(colour.header(), colour.bits(), 2.75, 3, src.header(), src.bits(), &r);
        // The two paths calculate differently, so a difference of one step per byte is accepted.
        for (size_t i = 0; i < plain.pixels().size(); ++i)
            ASSERT_NEAR(plain.pixels()[i], colour.pixels()[i], 1) << "byte " << i;
        for (uint8_t b : plainAlpha.pixels())
            ASSERT_TRUE(b == 255 || b == 0) << "padding stays 0, the rest opaque";
    }
    Bitmap pre(16, 6, 24, 0), preAlpha(16, 6, 8, 0), halfAlpha(7, 5, 8, 128);
    EXPECT_EQ(SmoothMovePremultipliedBitmapHoriz(pre.header(), pre.bits(), preAlpha.header(), preAlpha.bits(),
                                                 2.25, 0, src.header(), src.bits(), halfAlpha.header(),
                                                 halfAlpha.bits(), &r),
              SMOOTHMOVE_S_ALPHA);
    // At 2.25 the weights are 192 and 64. Both parts are 128 because the source has a column to
    // the left of the region; blending with the empty destination instead would give 128 * 192 /
    // 256 = 96.
    EXPECT_EQ(*preAlpha.at(2, 0), (128 * 192 + 128 * 64) >> 8) << "the source's own column before the region";
    EXPECT_EQ(*preAlpha.at(4, 1), 128);
    // Five columns starting at 2.25 end in column 7, so column 9 must keep its initial 0.
    EXPECT_EQ(*preAlpha.at(9, 0), 0) << "past the span";
}

} // namespace

namespace {

// Allocation hook that refuses memory of type 12 and lets the other types through, so the rest of
// the chain can still allocate.
bool RefuseType12(int32_t, TMemoryType type) {
    return type == 12;
}

TEST(DoBuiltInFX, WithoutMemoryForTheUnprocessedCopyTheFullStrengthStaysAndTheTraceSaysSo) {
    Object obj;
    SFXSetActive(&obj.o, FX_MIRROR_HORIZ);
    // A curve value of 0 means level 16384, an even mix. A result equal to the fully mirrored
    // picture can therefore only come from the fallback.
    obj.Curve(RFX_BLEND, 0);
    Bitmap pic(5, 3, 24);
    Noise(pic, 5);
    Bitmap mirrored = pic;
    DoMirrorSymFX(mirrored.header(), mirrored.bits(), nullptr, nullptr, &obj.o, nullptr, CEffFlags(), 0, 0);
    // Taken before the failing run and compared at the end, to show that the refused allocation
    // leaves the byte count of this type unchanged.
    const int64_t before = GetMemoryTypeBytes(12);
    modeltest::TraceLogCapture trace;
    // The hook is global, so it is set right before the call and removed right after it, ahead of
    // the checks; left in place, it would refuse memory to later tests.
    SetCoreAllocFailureHook(RefuseType12);
    DoBuiltInFX(pic.header(), pic.bits(), nullptr, nullptr, nullptr, &obj.o, nullptr, 1000, 0, CEffFlags(), 0,
                0);
    SetCoreAllocFailureHook(nullptr);
    EXPECT_EQ(pic.pixels(), mirrored.pixels());
    EXPECT_TRUE(trace.Has("DoBuiltInFX ERROR: no memory for the unprocessed copy -> full effect strength"));
    EXPECT_EQ(GetMemoryTypeBytes(12), before);
}

} // namespace
