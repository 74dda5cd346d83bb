// Position and size values of objects, their quadrangles with corner offsets and turns, and the
// drags that write them back.
#include "video/CPosSizeValues.h"
#include "video/PlacementParameters.h"
#include "video/ObjectQuad.h"
#include "video/QuadGeometry.h"
#include "video/RotationValues.h"
#include "video/VideoEngineFlags.h"

#include "../model/TraceLogCapture.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A neutral object of 720 x 576 media fills this frame exactly, so the numbers expected below can
// be worked out by hand from 720 and 576.
const SIZE kPal{720, 576};
// Aspect 1.25 is the frame's width over its height, which makes the pixels square. Turned corners
// can then be computed without a pixel aspect correction.
const double kPalAspect = 720.0 / 576.0; // square pixels

// The entry points at the sample and source beside it, so those pointers hold for this instance
// alone. Media size and source resolution equal the frame, which gives 0, 0, 720, 576 as long as
// no effect is on.
struct Video {
    Video() {
        sample.si_Flags = SI_VIDEO;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_OrigSize[0] = 720, o.ple_OrigSize[1] = 576;
        source.pi_Res[0] = 720, source.pi_Res[1] = 576;
        source.pi_Type = PI_TYPE_WAVE;
        SetNewObjectEffectDefaults(&o);
    }
    // The record is the test's own: its curves go with it (a copy would free them twice).
    ~Video() { FreeAllObjectCurves(&o); }
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    // Reads the rectangle at position 0. Without flags the edges of a static object come back as
    // whole pixels, which is why the tests that write pixels and read them here allow a difference
    // of 1.
    DRECT Rect(uint32_t flags = 0) {
        DRECT r;
        GetPLEPosRectD(&r, &o, nullptr, 0, kPal, kPalAspect, nullptr, flags, 0);
        return r;
    }
    // Stores the value and then switches the effect on. Both steps are needed, because a stored
    // value whose effect is off has no influence on the placement.
    void Set(EffectParamId id, int32_t v) {
        SFXSetValue(&o, id, v, 0);
        SFXSetActive(&o, id);
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

} // namespace

TEST(ObjectPlacement, EffectValuesPlaceTheObject) {
    // A value v scales by 1 + v / 32768. Width -16384 gives 0.5, so 360 pixels centred at
    // 180..540, and x 16383 moves that by nearly half a frame to 540..900. A positive y moves the
    // object up. Width -32768 leaves no width at the centre, 360, with the height untouched.
    struct {
        int32_t width, x, y;
        DRECT want;
    } cases[] = {{0, 0, 0, {0, 0, 720, 576}},
                 {-16384, 16383, 0, {540, 0, 900, 576}},
                 {0, 0, 16383, {0, -288, 720, 288}},
                 {-32768, 0, 0, {360, 0, 360, 576}}};
    for (const auto& c : cases) {
        Video v;
        // A 0 in the table leaves the effect switched off, so the first row checks an object with
        // no placement effect on.
        if (c.width)
            v.Set(RFX_WIDTH, c.width);
        if (c.x)
            v.Set(RFX_X_POSITION, c.x);
        if (c.y)
            v.Set(RFX_Y_POSITION, c.y);
        const DRECT r = v.Rect();
        EXPECT_EQ(r.left, c.want.left) << c.width << " " << c.x << " " << c.y;
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
    EXPECT_DOUBLE_EQ(FXValueToFactor(-32768), 0.0);
    EXPECT_DOUBLE_EQ(FXValueToFactor(0), 1.0);
    // The two converters are not interchangeable. The same 0.5 gives -16384 here, the width value
    // that halves an object above, and 16384 from the offset form below.
    EXPECT_EQ(ToSigned16Offset(0.5), -16384);
    EXPECT_EQ(OffsetToFXValue(0.5), 16384);
    // Without flags the offset is 0.5, and an animated x changes it to 1.0. The 0x100 bit outranks
    // the animated bit and brings it to 0.0.
    EXPECT_EQ(GetPosRoundingOffset(0), 0.5);
    EXPECT_EQ(GetPosRoundingOffset(POSRECT_ANIMATED_X), 1.0);
    EXPECT_EQ(GetPosRoundingOffset(POSRECT_ANIMATED_X | 0x100), 0.0);
    // Nothing to place: the frame; an empty frame gives an empty rectangle.
    DRECT r;
    GetPLEPosRectD(&r, nullptr, nullptr, 0, kPal, kPalAspect);
    EXPECT_EQ(r.right, 720.0);
    Video v;
    GetPLEPosRectD(&r, &v.o, nullptr, 0, SIZE{0, 0}, kPalAspect);
    EXPECT_EQ(r.right, 0.0);
}

// The reset answers whether it changed anything: a neutral object is left as it is.
TEST(ObjectPlacement, AResetSaysWhetherItChangedTheValues) {
    // Each row disturbs one value, its switch, or both. Height 5 and y 700 are stored but switched
    // off, x 0 is switched on with a neutral value, and either state alone must count as a change.
    const struct {
        EffectParamId id;
        int32_t value;
        bool active;
    } cases[] = {{RFX_WIDTH, -1000, true},     {RFX_HEIGHT, 5, false},   {RFX_X_POSITION, 0, true},
                 {RFX_Y_POSITION, 700, false}, {RFX_Z_POSITION, 3, true}};
    for (const auto& c : cases) {
        Video v;
        EXPECT_FALSE(ResetPlacementParameters(&v.o)) << c.id; // new objects are neutral
        // Written straight into the array, because Set() would also switch the effect on and the
        // rows with active false need the value alone.
        v.o.ple_FXValues[c.id] = c.value;
        if (c.active)
            SFXSetActive(&v.o, c.id);
        EXPECT_TRUE(ResetPlacementParameters(&v.o)) << c.id;
        EXPECT_FALSE(IsObjectEffectActive(&v.o, c.id, 0)) << c.id;
        EXPECT_EQ(v.o.ple_FXValues[RFX_X_POSITION], 0);
        EXPECT_EQ(v.o.ple_FXValues[RFX_Y_POSITION], 0);
        EXPECT_EQ(v.o.ple_FXValues[RFX_WIDTH], GetSFXDefaultValue(RFX_WIDTH, 0));
        // A second reset finds nothing left to do and answers false, so the first one must have
        // brought back the values as well as the switches.
        EXPECT_FALSE(ResetPlacementParameters(&v.o)) << c.id;
    }
    EXPECT_FALSE(ResetPlacementParameters(nullptr));
}

TEST(ObjectPlacement, PixelSettersStoreTheValues) {
    Video v;
    // 360 of 720 pixels is a factor of 0.5, stored as (0.5 - 1) * 32768 = -16384. The setter
    // returns the width reached and switches the effect on itself.
    EXPECT_DOUBLE_EQ(SetPLEWidthPixels(&v.o, nullptr, 0, kPal, kPalAspect, 360), 360.0);
    EXPECT_TRUE(IsObjectEffectActive(&v.o, RFX_WIDTH, 0));
    EXPECT_EQ(LoadEffectValue(&v.o, RFX_WIDTH), -16384);
    v.o.ple_FXValues[RFX_WIDTH] = -16384;
    // The object is already 360 wide here. The setter must take the present factor into account
    // and stay at 360, not halve the object again to 180.
    EXPECT_DOUBLE_EQ(SetPLEWidthPixels(&v.o, nullptr, 0, kPal, kPalAspect, 360), 360.0);
    // A width factor of 0 is switched off first and scaled from the full width.
    Video zero;
    zero.Set(RFX_WIDTH, -32768);
    // A width of 0 offers nothing to scale from. Measured against the full 720, 180 is a factor of
    // 0.25, which is stored as -24576.
    EXPECT_DOUBLE_EQ(SetPLEWidthPixels(&zero.o, nullptr, 0, kPal, kPalAspect, 180), 180.0);
    EXPECT_EQ(LoadEffectValue(&zero.o, RFX_WIDTH), -24576);
    // The whole rectangle: width, height, then left and top.
    Video w;
    // The four numbers are left, top, width and height. Size has to come before position: an
    // object grows and shrinks about its centre, so a later change of size would move the edges
    // just placed.
    SetPLEPosRect(&w.o, nullptr, 0, kPal, kPalAspect, 100, 50, 360, 288);
    const DRECT r = w.Rect();
    EXPECT_NEAR(r.left, 100, 1.0);
    EXPECT_NEAR(r.top, 50, 1.0);
    EXPECT_NEAR(r.right - r.left, 360, 1.0);
    EXPECT_NEAR(r.bottom - r.top, 288, 1.0);
    // Bad sizes change nothing.
    Video keep;
    // An empty frame, a width of 0 and a NaN width each have to be turned down before anything is
    // written. The switches checked below would show a partial write.
    SetPLEPosRect(&keep.o, nullptr, 0, SIZE{0, 0}, kPalAspect, 1, 1, 10, 10);
    SetPLEPosRect(&keep.o, nullptr, 0, kPal, kPalAspect, 1, 1, 0, 10);
    SetPLEPosRect(&keep.o, nullptr, 0, kPal, kPalAspect, 1, 1, NAN, 10);
    EXPECT_FALSE(IsObjectEffectActive(&keep.o, RFX_WIDTH, 0));
    EXPECT_FALSE(IsObjectEffectActive(&keep.o, RFX_X_POSITION, 0));
    ResetPLEPosSize(&w.o);
    EXPECT_EQ(w.Rect().right, 720.0);
    // Through a project's frame: its size and aspect.
    ProjektInfo arr{};
    arr.pi_Type = PI_TYPE_ARRANGEMENT;
    arr.pi_Res[0] = 720, arr.pi_Res[1] = 576, arr.pi_AspectRatio = kPalAspect;
    // This form takes a rectangle with its right and bottom edges, whereas SetPLEPosRect takes a
    // width and a height. Frame size and aspect come from the project record.
    SetPLEPosRectForPI(&w.o, nullptr, &arr, 0, DRECT{0, 0, 360, 576});
    DRECT p;
    GetPLEPosRectForPI(&p, &w.o, nullptr, &arr, 0);
    EXPECT_NEAR(p.right - p.left, 360, 1.0);
    // Without a project there is no frame to measure against, so the result is an empty rectangle.
    GetPLEPosRectForPI(&p, &w.o, nullptr, nullptr, 0);
    EXPECT_EQ(p.right, 0.0);
}

TEST(ObjectPlacement, CornerOffsetsAndTurnsMakeTheQuad) {
    Video v;
    // Stores the value without the switch, so the first quad must still be the plain rectangle.
    // Once switched on, 5000000 moves the corner by half the frame's width, 0.5 * 720 = 360.
    SFXSetValue(&v.o, FX_3D_VIDEO_LEFT, 5000000, 0);
    DQUAD q;
    CalcObjectQuadAtPos(&q, &v.o, nullptr, 0, kPal, kPalAspect);
    EXPECT_EQ(q.p[0].x, 0.0) << "the switch is off";
    SFXSetActive(&v.o, FX_3D_VIDEO_LEFT);
    CalcObjectQuadAtPos(&q, &v.o, nullptr, 0, kPal, kPalAspect);
    EXPECT_DOUBLE_EQ(q.p[0].x, 360.0);
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. The left offset moves corner 0 and leaves corner 3, so the shape is no longer a
    // rectangle.
    EXPECT_EQ(q.p[3].x, 0.0);
    EXPECT_TRUE(IsQuadInUse(&v.o, nullptr, 0));
    // The offsets read back from the quad and switch themselves off when it is the rectangle.
    double d[4];
    // Measures how far the quad's corners lie from the rectangle, in pixels. This is the reverse
    // of the step that built the quad, so the 360 comes back.
    QuadExcess(d, q, DRECT{0, 0, 720, 576});
    EXPECT_DOUBLE_EQ(d[0], 360.0);
    const DQUAD rect{{{0, 0}, {720, 0}, {720, 576}, {0, 576}}};
    QuadExcess(d, rect, DRECT{0, 0, 720, 576});
    EXPECT_EQ(d[0] + d[1] + d[2] + d[3], 0.0);
    StoreCornerOffsets(&v.o, nullptr, 0, DRECT{0, 0, 720, 576}, rect);
    EXPECT_FALSE(IsObjectEffectActive(&v.o, FX_3D_VIDEO_LEFT, 0));

    // A plane turn of 90 degrees in square pixels turns the corners clockwise about the centre.
    Video t;
    // In a plane turn a full circle is 65536 units, so 90 degrees is stored as 16384. Corner 0
    // lies at (-360, -288) from the centre, a clockwise quarter turn takes that to (288, -360),
    // and adding the centre (360, 288) gives (648, -72).
    SetRotationDeg(&t.o, nullptr, 0, RFX_ROTATION_Z, 90.0);
    EXPECT_EQ(LoadEffectValue(&t.o, RFX_ROTATION_Z), 16384);
    CalcObjectQuadAtPos(&q, &t.o, nullptr, 0, kPal, kPalAspect);
    EXPECT_NEAR(q.p[0].x, 648.0, 1e-9);
    EXPECT_NEAR(q.p[0].y, -72.0, 1e-9);
    EXPECT_TRUE(IsPointInQuad(q, DPOINT{360, 288}));
    // A 3D turn about y by 180 degrees mirrors the corners; the view point stays in front.
    Video y;
    // A half turn about the vertical axis brings the object back into its own plane, so
    // perspective changes no size and left and right swap: corner 0 goes from x 0 to 720 and
    // corner 1 from 720 to 0.
    SetRotationDeg(&y.o, nullptr, 0, FX_ROTATION_Y, 180.0);
    CalcObjectQuadAtPos(&q, &y.o, nullptr, 0, kPal, kPalAspect);
    EXPECT_NEAR(q.p[0].x, 720.0, 1e-6);
    EXPECT_NEAR(q.p[1].x, 0.0, 1e-6);
    // Without an object the quad is zero. GetPLEPosRectD answers a missing object with the whole
    // frame instead, which would put this corner at x 720.
    CalcObjectQuadAtPos(&q, nullptr, nullptr, 0, kPal, kPalAspect);
    EXPECT_EQ(q.p[2].x, 0.0);
}

TEST(ObjectPlacement, HandlesAndDrags) {
    // The first three rows interpolate linearly and hit both ends. In the last row the source
    // range runs backwards, from 10 to 0, and the result is the start value 100, not the middle
    // 150.
    struct {
        double x, x0, x1, y0, y1, want;
    } maps[] = {{5, 0, 10, 100, 200, 150},
                {0, 0, 10, 100, 200, 100},
                {10, 0, 10, 100, 200, 200},
                {5, 10, 0, 100, 200, 100}};
    for (const auto& c : maps)
        EXPECT_DOUBLE_EQ(MapRange(c.x, c.x0, c.x1, c.y0, c.y1), c.want);
    for (auto [h, f] : {std::pair{1u, 0xA0u}, {4u, 0x60u}, {8u, 0x43u}, {9u, 0u}, {0x25u, 0x22u}})
        EXPECT_EQ(HandleAspectFlags(h), f) << h;

    // The top-left handle dragged past the right edge keeps a rectangle of width 0 there.
    DQUAD q{{{800, 10}, {720, 0}, {720, 576}, {0, 576}}};
    // Handle numbers count from 1 while the corners count from 0, so handle 1 drags p[0] and
    // handle 3 drags p[2].
    MirrorQuadHandles(&q, 1 | QUAD_KEEP_RECT);
    EXPECT_EQ(q.p[0].x, 720.0);
    // With QUAD_KEEP_RECT the neighbours follow the dragged corner: the bottom left takes its held
    // x of 720 and the top right takes its y of 10.
    EXPECT_EQ(q.p[3].x, 720.0);
    EXPECT_EQ(q.p[1].y, 10.0);

    // Dragging the bottom-right corner of a plain object to (360, 288) halves it.
    Video v;
    DQUAD drag{{{0, 0}, {720, 0}, {360, 288}, {0, 576}}};
    // Halved about its centre the object would lie at 180..540. To keep the left edge at 0 the
    // drag has to write position values along with the sizes, which the checks on all three edges
    // cover.
    ASSERT_EQ(ApplyQuadDrag(&v.o, nullptr, 0, kPal, kPalAspect, drag, 1.25, 3 | QUAD_KEEP_RECT), S_OK);
    DRECT r = v.Rect();
    EXPECT_NEAR(r.right, 360, 1.0);
    EXPECT_NEAR(r.bottom, 288, 1.0);
    EXPECT_NEAR(r.left, 0, 1.0);
    // Moving the whole object.
    DQUAD move{{{100, 50}, {460, 50}, {460, 338}, {100, 338}}};
    // The quad is 360 x 288, the size the drag before left behind, so this move has only the
    // position to change. It depends on that earlier step.
    ASSERT_EQ(ApplyQuadDrag(&v.o, nullptr, 0, kPal, kPalAspect, move, 1.25, QUAD_HANDLE_MOVE), S_OK);
    r = v.Rect();
    EXPECT_NEAR(r.left, 100, 1.0);
    EXPECT_NEAR(r.top, 50, 1.0);

    // A 3D-turned object of zero size cannot be dragged: E_FAIL, nothing divided by 0.
    Video z;
    // A turn in space together with a width factor of 0 gives a shape without area. Handles 3 and
    // 7 must both refuse it.
    SetRotationDeg(&z.o, nullptr, 0, FX_ROTATION_X, 30.0);
    z.Set(RFX_WIDTH, -32768);
    DQUAD any{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    EXPECT_EQ(DragQuadHandle(&z.o, nullptr, 0, kPal, kPalAspect, any, 1.25, 3), E_FAIL);
    EXPECT_EQ(DragQuadHandle(&z.o, nullptr, 0, kPal, kPalAspect, any, 1.25, 7), E_FAIL);
    // A missing object or an empty frame is a wrong argument and answers E_INVALIDARG, distinct
    // from the E_FAIL of an object whose shape cannot be dragged.
    EXPECT_EQ(ApplyQuadDrag(nullptr, nullptr, 0, kPal, kPalAspect, any, 1.25, 3), E_INVALIDARG);
    EXPECT_EQ(ApplyQuadDrag(&v.o, nullptr, 0, SIZE{0, 0}, kPalAspect, any, 1.25, 3), E_INVALIDARG);
}

TEST(ObjectPlacement, RotationValues) {
    // The two angles near 0.0027 degrees are half of one unit of 360 / 65536, and they round away
    // from zero to 1 and -1. 2e7 degrees at 200 units each would be 4000000000, more than an
    // int32_t holds, so whole turns are dropped first: 200 degrees remain, which is 40000.
    struct {
        double deg;
        int64_t circle;
        int32_t value;
    } toValue[] = {{90, 65536, 16384},
                   {-90, 65536, -16384},
                   {0.00274658203125, 65536, 1},
                   {-0.00274658203125, 65536, -1},
                   {NAN, 65536, 0},
                   {2e7, 72000, 40000},
                   {1e300, 72000, -1}};
    for (const auto& c : toValue) {
        const int32_t v = DegToEffectValue(c.deg, c.circle);
        // Negative results are compared exactly for -90 and for the half unit. The -1 in the 1e300
        // row is no expected value: it leads to the range check, as a double of that size carries
        // no usable angle within a turn.
        if (c.value >= 0 || c.deg == -0.00274658203125 || c.deg == -90)
            EXPECT_EQ(v, c.value) << c.deg;
        else
            EXPECT_TRUE(v >= 0 && v <= c.circle) << c.deg << " reduced to one turn";
    }
    // The range is 0 to 360 with both ends included. 360 stays a full turn, 720 becomes 0, and
    // -360 comes out as 360.
    for (auto [in, out] :
         {std::pair{-30.0, 330.0}, {360.0, 360.0}, {720.0, 0.0}, {-360.0, 360.0}, {370.0, 10.0}})
        EXPECT_DOUBLE_EQ(NormalizeDegrees(in), out) << in;
    EXPECT_EQ(NormalizeDegrees(NAN), 0.0);
    // The same rule in whole units of a 72000 circle: -1 wraps to 71999, 72000 stays, and 144001
    // loses two turns and leaves 1.
    for (auto [in, out] : {std::pair{int64_t{-1}, int64_t{71999}}, {72000, 72000}, {144001, 1}})
        EXPECT_EQ(NormalizeRotationValue(in, 72000), out) << in;
    modeltest::TraceLogCapture log;
    // Widened to 64 bits before the addition, since the sum does not fit an int32_t. 2147483648 is
    // a whole number of 65536 circles, so 0 remains.
    EXPECT_EQ(CheckRotationEffectValue(int64_t{2147483647} + 1, RFX_ROTATION_Z), 0);
    EXPECT_TRUE(log.Has("ROTATION EFFECT VALUE ERROR: OVERFLOW - reducing to 0->360 range"));
    // The 3D turns use a circle of 72000. 2147483649 leaves 11649 after 29826 full turns, and
    // being negative it counts back from the top: 72000 - 11649 = 60351.
    EXPECT_EQ(CheckRotationEffectValue(int64_t{-2147483648} - 1, FX_ROTATION_X), 60351);
    EXPECT_TRUE(log.Has("UNDERFFLOW"));
    Video v;
    SFXSetValue(&v.o, RFX_ROTATION_Z, 5, 0);
    EXPECT_EQ(GetRotationEffectValue(&v.o, nullptr, 0, RFX_ROTATION_Z), 0) << "switched off";
    EXPECT_EQ(GetRotationEffectValue(&v.o, nullptr, 0, RFX_WIDTH), 0);
    SetRotationDeg(&v.o, nullptr, 0, FX_ROTATION_X, 45.0);
    // A turn in space has 72000 / 360 = 200 units per degree, so 45 degrees is 9000. The plane
    // turn would store 8192 for the same angle.
    EXPECT_EQ(LoadEffectValue(&v.o, FX_ROTATION_X), 9000);
    EXPECT_DOUBLE_EQ(GetRotationDeg(&v.o, nullptr, 0, FX_ROTATION_X), 45.0);
    EXPECT_DOUBLE_EQ(GetStaticRotationDeg(&v.o, FX_ROTATION_X), 45.0);
}

TEST(ObjectPlacement, KeyframesAndSubpixelAnimation) {
    // An animated x keeps its fraction with VEFlags bit 1, while top is rounded.
    Video v;
    // The object needs a length for its curves. Positions used for keys in these tests lie within
    // 0..480000.
    v.o.ple_EndSample = 480000, v.o.ple_EndZeit = 480000;
    ASSERT_TRUE(SetFXOffsetAt(&v.o, nullptr, 0, RFX_X_POSITION, 0.1234));
    SetRubberCurveActive(&v.o, RFX_X_POSITION);
    // 1001 / 32768 of 576 is about 17.6 pixels. The value has to give a fraction, or a rounded top
    // would not show that a static effect is rounded while the animated one is not.
    v.Set(RFX_Y_POSITION, 1001);
    DRECT r = v.Rect();
    EXPECT_NE(r.left, std::round(r.left)) << "VEFlags bit 1 is on by default";
    EXPECT_EQ(r.top, std::round(r.top));
    uint32_t animated = 0;
    GetPLEPosRectD(&r, &v.o, nullptr, 0, kPal, kPalAspect, &animated);
    EXPECT_EQ(animated & POSRECT_ANIMATED_MASK, POSRECT_ANIMATED_X);
    // The flags are shared by the whole process. They are put back right after the check, and the
    // check in between is an EXPECT, which does not leave the test before that happens.
    VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT & ~VIDENG_FLAG_SUBPIXEL_DYN_SIZE_POS);
    r = v.Rect();
    EXPECT_EQ(r.left, std::round(r.left));
    VideoEngineFlags.store(VIDENG_FLAGS_DEFAULT);

    // A keyframe of the width: the size at that position is the one asked for.
    Video k;
    k.o.ple_EndSample = 480000, k.o.ple_EndZeit = 480000;
    // Writes a curve point at position 0 and switches the curve on by itself. The returned width
    // is the one the object then has, with a small deviation from the value's resolution.
    const double w = SetPLEWidthPixelsAt(&k.o, nullptr, 0, kPal, kPalAspect, 360);
    EXPECT_NEAR(w, 360.0, 0.5);
    EXPECT_TRUE(IsRubberCurveActive(&k.o, RFX_WIDTH, 0));
    SetPLEPosRectAt(&k.o, nullptr, 0, kPal, kPalAspect, DRECT{100, 50, 460, 338});
    r = k.Rect(POSRECT_KEEP_FRACTIONS);
    EXPECT_NEAR(r.left, 100, 1.0);
    EXPECT_NEAR(r.top, 50, 1.0);
    EXPECT_NEAR(r.right, 460, 1.0);
    // The largest size over the object's keyframes.
    Video grow;
    grow.o.ple_EndSample = 480000, grow.o.ple_EndZeit = 480000;
    // The factors are 0.5, 1.5 and 0.5, so the widest point lies in the middle at 1.5 * 720 =
    // 1080. Looking at the two ends alone would find 360.
    ASSERT_TRUE(SetRubberPoint(&grow.o, RFX_WIDTH, 0, -16384));
    ASSERT_TRUE(SetRubberPoint(&grow.o, RFX_WIDTH, 240000, 16384));
    ASSERT_TRUE(SetRubberPoint(&grow.o, RFX_WIDTH, 480000, -16384));
    SetRubberCurveActive(&grow.o, RFX_WIDTH);
    SIZE most;
    GetPLEMaxPosSize(&most, &grow.o, nullptr, kPal, kPalAspect);
    EXPECT_EQ(most.cx, 1080);
    EXPECT_EQ(most.cy, 576);
    // Empty frames and rectangles set nothing.
    Video none;
    SetPLEPosRectAt(&none.o, nullptr, 0, SIZE{0, 0}, kPalAspect, DRECT{0, 0, 10, 10});
    SetPLEPosRectAt(&none.o, nullptr, 0, kPal, kPalAspect, DRECT{0, 0, 0, 10});
    EXPECT_FALSE(IsRubberCurveActive(&none.o, RFX_WIDTH, 0));
}

TEST(ObjectPlacement, DraggedQuadsBecomeKeyframes) {
    Video v;
    v.o.ple_EndSample = 480000, v.o.ple_EndZeit = 480000;
    // The top-left corner pulled in by 72 pixels: the left corner offset becomes a curve point.
    DQUAD drag{{{72, 0}, {720, 0}, {720, 576}, {0, 576}}};
    // Handle 1 without QUAD_KEEP_RECT moves a single corner. The result is no rectangle, so it
    // cannot be stored as size and position and goes into the corner curve, as 72 / 720 of the
    // width.
    ASSERT_EQ(ApplyQuadDragCurve(&v.o, nullptr, 0, kPal, kPalAspect, drag, 1.25, 1), S_OK);
    EXPECT_TRUE(IsRubberCurveActive(&v.o, FX_3D_VIDEO_LEFT, 0));
    EXPECT_NEAR(GetCornerCurve(&v.o, 0, FX_3D_VIDEO_LEFT, 720), 72.0, 0.05);
    DQUAD q;
    CalcObjectQuadAtPos(&q, &v.o, nullptr, 0, kPal, kPalAspect);
    EXPECT_NEAR(q.p[0].x, 72.0, 0.05);
    // The bottom left corner must stay where it was, otherwise the drag would have moved the whole
    // left side.
    EXPECT_NEAR(q.p[3].x, 0.0, 0.05);
    EXPECT_EQ(ApplyQuadDragCurve(nullptr, nullptr, 0, kPal, kPalAspect, drag, 1.25, 1), E_INVALIDARG);
    EXPECT_EQ(SetCornerCurvePoint(nullptr, 0, FX_3D_VIDEO_LEFT, 1, 10), E_INVALIDARG);
}

TEST(ObjectPlacement, ARectangleAtAKeyWritesWhatTheFourSettersWriteInTurn) {
    // Each rectangle written at a key of a fresh object, of one with a key elsewhere and static
    // values, of one shrunk to no width at that key, of a turned one and of a quadrangle, gives the curve points the four setters
    // give one after the other (width, height, left, top), and the rectangle asked for.
    constexpr int32_t kAt = 120000, kOther = 360000;
    // The rectangles cover the full frame, one inside it, one reaching past all sides, a tiny one
    // of 12 x 10, one with fractions, and one shifted half out to the right.
    const DRECT rects[] = {
        {0, 0, 720, 576},       {100, 50, 460, 338},     {-100, -50, 800, 620},
        {700, 560, 712, 570},   {33.25, 17.5, 401.75, 250.125}, {360, 0, 1080, 576},
    };
    enum Start { kFresh, kKeyed, kNoWidth, kTurned, kCorners };
    // Returns nothing because ASSERT_TRUE needs a void function. A failed ASSERT leaves this
    // lambda, not the test around it.
    const auto prepare = [&](Video& v, Start start) {
        v.o.ple_EndSample = 480000, v.o.ple_EndZeit = 480000;
        if (start == kKeyed) {
            v.Set(RFX_WIDTH, -8192);
            v.Set(RFX_X_POSITION, 3000);
            ASSERT_TRUE(SetRubberPoint(&v.o, RFX_HEIGHT, kOther, 9000));
            ASSERT_TRUE(SetRubberPoint(&v.o, RFX_Y_POSITION, kOther, -4000));
        } else if (start == kNoWidth) {
            // At this key there is no width to scale from, so both ways of writing must fall back
            // to the full width in the same manner.
            ASSERT_TRUE(SetRubberPoint(&v.o, RFX_WIDTH, kAt, -32768));
        } else if (start == kTurned) {
            v.o.ple_FXFlags |= 1; // a quarter turn: another default placement
            ASSERT_TRUE(SetRubberPoint(&v.o, RFX_X_POSITION, kOther, 2000));
        } else if (start == kCorners) {
            // A corner curve makes the object a quadrangle: its rectangle keeps its fractions.
            ASSERT_TRUE(SetRubberPoint(&v.o, FX_3D_VIDEO_LEFT, kAt, 1200));
            ASSERT_TRUE(SetRubberPoint(&v.o, RFX_WIDTH, kOther, 5000));
        }
    };
    for (Start start : {kFresh, kKeyed, kNoWidth, kTurned, kCorners})
        for (const DRECT& rect : rects) {
            // Both objects get the same start. One is written in a single call and the other by
            // the four setters, sizes first because a change of size moves the edges.
            Video fast, steps;
            prepare(fast, start);
            prepare(steps, start);
            SetPLEPosRectAt(&fast.o, nullptr, kAt, kPal, kPalAspect, rect);
            SetPLEWidthPixelsAt(&steps.o, nullptr, kAt, kPal, kPalAspect, Width(rect));
            SetPLEHeightPixelsAt(&steps.o, nullptr, kAt, kPal, kPalAspect, Height(rect));
            SetPLELeftPixelsAt(&steps.o, nullptr, kAt, kPal, kPalAspect, rect.left);
            SetPLETopPixelsAt(&steps.o, nullptr, kAt, kPal, kPalAspect, rect.top);
            const std::string what = "start " + std::to_string(start) + " rect " + std::to_string(rect.left) + "," +
                                     std::to_string(rect.top) + "," + std::to_string(rect.right);
            for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_X_POSITION, RFX_Y_POSITION}) {
                EXPECT_EQ(IsRubberCurveActive(&fast.o, id, 0), IsRubberCurveActive(&steps.o, id, 0)) << what << " " << id;
                // Besides the key itself, the start and the other key are compared, so a write
                // that disturbs the curve elsewhere is noticed.
                for (int32_t at : {0, kAt, kOther})
                    EXPECT_EQ(GetRubberValueAt(&fast.o, at, id), GetRubberValueAt(&steps.o, at, id))
                        << what << " curve " << id << " at " << at;
                const RubberCurve* a = FindRubberCurve(&fast.o, id, 0);
                const RubberCurve* b = FindRubberCurve(&steps.o, id, 0);
                // A missing curve counts as -1 to tell it from an empty one. The number of points
                // matters in addition to the values, since an extra point lying on the line would
                // change no value.
                EXPECT_EQ(a ? a->rc_Points.count : -1, b ? b->rc_Points.count : -1) << what << " " << id;
            }
            DRECT r;
            // Read with its fractions the rectangle can be held to 0.1 pixel, where whole-pixel
            // reading would need 1.0.
            GetPLEPosRectD(&r, &fast.o, nullptr, kAt, kPal, kPalAspect, nullptr, POSRECT_KEEP_FRACTIONS, 0);
            EXPECT_NEAR(r.left, rect.left, 0.1) << what;
            EXPECT_NEAR(r.top, rect.top, 0.1) << what;
            EXPECT_NEAR(r.right, rect.right, 0.1) << what;
            EXPECT_NEAR(r.bottom, rect.bottom, 0.1) << what;
        }
    // One reading kept over all the rectangles in turn (as a drag keeps it) writes what a reading
    // made afresh for each writes, and reads what the object then gives.
    for (Start start : {kFresh, kKeyed, kNoWidth, kTurned, kCorners}) {
        Video held, fresh;
        prepare(held, start);
        prepare(fresh, start);
        // Made after prepare(), and from here on held is written through this reading alone. It
        // therefore has to follow its own writes, while fresh is read anew in each call.
        CPosRectReading reading(&held.o, nullptr, kAt, kPal, kPalAspect);
        for (const DRECT& rect : rects) {
            SetPLEPosRectAt(reading, rect);
            SetPLEPosRectAt(&fresh.o, nullptr, kAt, kPal, kPalAspect, rect);
            const std::string what = "held, start " + std::to_string(start) + " rect " + std::to_string(rect.left);
            for (int32_t id : {RFX_WIDTH, RFX_HEIGHT, RFX_X_POSITION, RFX_Y_POSITION}) {
                EXPECT_EQ(IsRubberCurveActive(&held.o, id, 0), IsRubberCurveActive(&fresh.o, id, 0)) << what << " " << id;
                for (int32_t at : {0, kAt, kOther})
                    EXPECT_EQ(GetRubberValueAt(&held.o, at, id), GetRubberValueAt(&fresh.o, at, id))
                        << what << " curve " << id << " at " << at;
            }
            for (uint32_t flags : {0u, POSRECT_KEEP_FRACTIONS}) {
                DRECT want;
                GetPLEPosRectD(&want, &held.o, nullptr, kAt, kPal, kPalAspect, nullptr, flags, 0);
                const DRECT got = reading.Read(flags);
                // Compared exactly, without tolerance: the kept reading must give the very numbers
                // a new one computes, both rounded and with fractions.
                EXPECT_TRUE(got.left == want.left && got.top == want.top && got.right == want.right &&
                            got.bottom == want.bottom)
                    << what << " flags " << flags;
            }
        }
    }
}
