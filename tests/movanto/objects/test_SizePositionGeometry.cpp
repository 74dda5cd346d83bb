// The geometry of objects in the size and position encodings of older releases: the engine draws
// what the setters set, the conversions keep an old object's rectangle where its release drew it
// (statics, curves, zoom curves), partial position curve sets are completed, and the bad inputs
// stop with their log lines.
#include "../model/TraceLogCapture.h"
#include "../video/PictureLayerScene.h"
#include "GeometryFixture.h"
#include "TestSupport.h"

#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/KeyframeRects.h"
#include "objects/OldFileConversion.h"
#include "objects/SizePositionConversion.h"
#include "objects/SizePositionEncodings.h"
#include "objects/SizePositionGeometry.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectSizes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using geometrytest::Item;
using geometrytest::kAspect;
using geometrytest::kPal;

// The rectangle the engine draws (what the renderer asks).
DRECT Drawn(Item& item, int32_t at) {
    DRECT r;
    GetPLEPosRectD(&r, &item.o, &item.arrangement, at, kPal, kAspect, nullptr, POSRECT_KEEP_FRACTIONS, 0);
    return r;
}

void ExpectRect(const DRECT& got, const DRECT& want, double tolerance, const std::string& what) {
    EXPECT_NEAR(got.left, want.left, tolerance) << what;
    EXPECT_NEAR(got.top, want.top, tolerance) << what;
    EXPECT_NEAR(got.right, want.right, tolerance) << what;
    EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
}

// Which objects the engine hands over: only those in the older encodings; a default one fills the
// frame either way, and what SetObjectRect sets is what the engine draws.
TEST(SizePositionGeometry, TheEngineDrawsWhatTheSettersSet) {
    Item own, old;
    old.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    EXPECT_FALSE(UsesCompatibilityGeometry(&own.o));
    EXPECT_TRUE(UsesCompatibilityGeometry(&old.o));
    ExpectRect(Drawn(own, 0), DRECT{0, 0, 720, 576}, 1e-9, "own default");
    ExpectRect(Drawn(old, 0), DRECT{0, 0, 720, 576}, 1e-9, "old default");
    // the neutral value of the current encoding is 1.0 there, 0.2 in the engine's own
    own.Static(9, SCALE_NEUTRAL_VALUE);
    old.Static(9, SCALE_NEUTRAL_VALUE);
    EXPECT_NEAR(Width(Drawn(old, 0)), 720, 1e-9);
    EXPECT_NEAR(Width(Drawn(own, 0)), 720 * 6553.0 / 32768.0, 1e-6);

    struct {
        double left, top, width, height;
    } rects[] = {{100, 50, 360, 288}, {-200, 400, 1440, 100}, {0, 0, 720, 576}, {500, 10, 30, 20}};
    for (const auto& r : rects) {
        SetObjectRect(&old.o, &old.arrangement, 0, kPal, kAspect, r.left, r.top, r.width, r.height);
        ExpectRect(Drawn(old, 0), DRECT{r.left, r.top, r.left + r.width, r.top + r.height}, 0.12,
                   "SetObjectRect " + std::to_string(r.left));
        // the engine's own setters reach the same geometry for such an object
        SetPLEPosRect(&old.o, &old.arrangement, 0, kPal, kAspect, r.top, r.left, r.height, r.width);
        ExpectRect(Drawn(old, 0), DRECT{r.top, r.left, r.top + r.height, r.left + r.width}, 0.12,
                   "SetPLEPosRect " + std::to_string(r.left));
    }
    // the wanted width at hand changes nothing
    const int32_t before = old.o.ple_FXValues[9];
    const double width = Width(GetObjectDestRectAt(&old.o, &old.arrangement, 0, kPal, kAspect));
    EXPECT_EQ(SetWidthForTarget(&old.o, &old.arrangement, 0, kPal, kAspect, width), width);
    EXPECT_EQ(old.o.ple_FXValues[9], before);
    // nothing for an empty frame or size
    SetObjectRect(&old.o, &old.arrangement, 0, SIZE{0, 576}, kAspect, 1, 1, 10, 10);
    SetObjectRect(&old.o, &old.arrangement, 0, kPal, kAspect, 1, 1, 0, 10);
    EXPECT_EQ(old.o.ple_FXValues[9], before);
}

// The renderer asks which geometry an object uses while the editing thread marks and unmarks its
// curves (a drag's keyframe group flags): the answer follows the older-encoding mark alone, and
// the flags are read as the curve code writes them (atomically; a thread checker sees no race).
TEST(SizePositionGeometry, TheGeometryAnswerHoldsWhileCurveFlagsChange) {
    for (const bool marked : {false, true}) {
        Item item;
        item.Keys(9, {{0, 0}, {48000, 9000}}, marked ? RC_RESIZE_POS_V2 : 0u);
        item.Keys(6, {{0, 0}, {48000, 900}});
        std::atomic<bool> done{false};
        std::atomic<int> wrong{0};
        std::thread renderer([&] {
            while (!done.load())
                if (UsesV2ResizePos(&item.o) != marked)
                    wrong.fetch_add(1);
        });
        for (int round = 0; round < 20000; ++round)
            for (int32_t id : {6, 9}) {
                if (round % 2)
                    ClearCurveFlags(&item.o, id, RC_SHOWN);
                else
                    SetCurveFlags(&item.o, id, RC_SHOWN);
            }
        done.store(true);
        renderer.join();
        EXPECT_EQ(wrong.load(), 0) << (marked ? "marked" : "unmarked");
        EXPECT_EQ(HasV2ResizeCurves(&item.o), marked);
    }
}

TEST(SizePositionGeometry, ZeroReferenceSizeRetriesOnce) {
    Item item;
    item.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    item.Static(9, -32768); // width 0
    EXPECT_NEAR(SetWidthForTarget(&item.o, &item.arrangement, 0, kPal, kAspect, 360), 360, 0.5);
    EXPECT_TRUE(item.o.ple_FXActive.IsSet(9));
    // a zero height from the zoom stays zero: the setter gives up after its retry
    Item flat;
    flat.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    flat.Static(8, -32768);
    flat.Static(10, -32768);
    EXPECT_EQ(SetHeightForTarget(&flat.o, &flat.arrangement, 0, kPal, kAspect, 100), 0.0);
    EXPECT_FALSE(flat.o.ple_FXActive.IsSet(10));
    // curve points alike
    Item curve;
    curve.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    curve.Keys(9, {{0, 0}, {48000, -32768}});
    EXPECT_NEAR(SetWidthCurvePointForTarget(&curve.o, &curve.arrangement, 48000, kPal, kAspect, 180), 180,
                0.5);
    EXPECT_TRUE(curve.o.ple_CurveActive.IsSet(9));
}

// First encoding to current one: at every keyframe the object stays where its release drew it,
// statics and curves (zoom, width, positions) alike; the curves carry the current mark.
TEST(SizePositionGeometry, FirstToCurrentEncodingKeepsTheRectangles) {
    Item item;
    item.Static(9, 8000);
    item.Static(6, -3000);
    item.Static(8, -8000);
    item.Keys(8, {{0, 0}, {40000, 9000}, {90000, -12000}});
    item.Keys(6, {{0, 0}, {60000, 7000}});
    item.Keys(7, {{20000, -5000}});
    const int32_t at[] = {0, 20000, 40000, 60000, 90000};
    std::vector<DRECT> before;
    for (int32_t p : at)
        before.push_back(item.Compat(p));
    ConvertResizePosV1ToResizePosV2(&item.o, &item.arrangement);
    EXPECT_TRUE(UsesV2ResizePos(&item.o));
    EXPECT_TRUE(HasV2ResizeCurves(&item.o));
    EXPECT_FALSE(item.o.ple_FXActive.IsSet(8));
    EXPECT_EQ(FindRubberCurve(&item.o, 8, 0), nullptr);
    for (size_t i = 0; i < std::size(at); ++i)
        ExpectRect(item.Compat(at[i]), before[i], 0.12, "at " + std::to_string(at[i]));
    // the engine draws the converted object at its keyframes the same
    ExpectRect(Drawn(item, 40000), before[2], 0.12, "drawn");

    // curve flags that disagree: logged, the last one wins
    Item mixed;
    mixed.Keys(9, {{0, 0}, {48000, 9000}}, RC_SPLINE);
    mixed.Keys(10, {{0, 0}, {48000, 9000}});
    modeltest::TraceLogCapture log;
    ConvertResizePosV1ToResizePosV2(&mixed.o, &mixed.arrangement);
    EXPECT_TRUE(log.Has("ConvertResizePosV1ToResizePosV2 WARNING: input rubber flags do not match"));
    EXPECT_FALSE(FindRubberCurve(&mixed.o, 9, 0)->rc_Flags & RC_SPLINE);
}

TEST(SizePositionGeometry, ZoomCurveFoldsIntoWidthAndHeight) {
    for (bool current : {false, true}) {
        Item item;
        if (current)
            item.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
        item.Static(9, current ? StaticValueOfScale(0.8) : OldStaticValueOfScale(0.8));
        item.Keys(
            8,
            {{0, 0}, {30000, current ? CurveValueOfScale(3.0) : OldStaticValueOfScale(1.7)}, {80000, -9000}});
        const int32_t at[] = {0, 30000, 80000};
        std::vector<DRECT> before;
        for (int32_t p : at)
            before.push_back(item.Compat(p));
        ConvertZoomToWidthHeight(&item.o);
        EXPECT_EQ(FindRubberCurve(&item.o, 8, 0), nullptr);
        EXPECT_FALSE(item.o.ple_FXActive.IsSet(9));
        for (size_t i = 0; i < std::size(at); ++i)
            ExpectRect(item.Compat(at[i]), before[i], 0.12,
                       std::string(current ? "current " : "first ") + std::to_string(at[i]));
    }
    // the static zoom alone: width and height take it
    Item still;
    still.Static(8, OldStaticValueOfScale(0.5));
    const DRECT before = still.Compat(0);
    ConvertZoomToWidthHeight(&still.o);
    ExpectRect(still.Compat(0), before, 1e-9, "static");
    EXPECT_FALSE(still.o.ple_FXActive.IsSet(8));
}

TEST(SizePositionGeometry, NeutralCurvesCompleteThePositionSet) {
    Item item;
    item.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    item.Keys(6, {{0, 1000}, {50000, -2000}});
    item.Keys(9, {{25000, CurveValueOfScale(1.5)}});
    const DRECT before = item.Compat(25000);
    AddNeutralResizePosCurves(&item.o);
    for (int32_t id : {6, 7, 9, 10}) {
        ASSERT_NE(FindRubberCurve(&item.o, id, 0), nullptr) << id;
        EXPECT_TRUE(item.o.ple_CurveActive.IsSet(id)) << id;
    }
    EXPECT_EQ(FindRubberCurve(&item.o, 7, 0)->rc_Points.count, 3);
    EXPECT_EQ(FindRubberCurve(&item.o, 10, 0)->rc_Points.count, 3);
    ExpectRect(item.Compat(25000), before, 1e-9, "unchanged");
    // all four on (or all off): nothing to do
    AddNeutralResizePosCurves(&item.o);
    EXPECT_EQ(FindRubberCurve(&item.o, 10, 0)->rc_Points.count, 3);
}

// Pictures of releases before 14.2: the five parameters under the old scale rule become the
// rectangle they meant; line 13 pictures without a position lose all five.
TEST(SizePositionGeometry, PicturesBefore142) {
    const FileVersionRecord line13 = MakeFileVersionRecord(13, 9, 0, 0, 0);
    const FileVersionRecord line14 = MakeFileVersionRecord(14, 1, 0, 0, 0);
    Item lost(SI_PICTURE);
    lost.Static(9, 1000), lost.Static(7, 500), lost.Static(8, 300);
    ConvertPre142Pictures(&lost.o, 0, &lost.arrangement, &line13);
    for (int32_t id : {6, 7, 8, 9, 10})
        EXPECT_FALSE(lost.o.ple_FXActive.IsSet(id)) << id;

    Item pic(SI_PICTURE);
    pic.Static(9, -19660); // old rule: 2.0
    pic.Static(8, -29491); // about 0.5
    pic.Static(6, PositionValueOfFraction(0.25));
    ConvertPre142Pictures(&pic.o, 0, &pic.arrangement, &line14);
    const double z = (-29491 + 32768) / 6553.5, c = z * (-19660 + 32768) / 6553.5 * 720, g = z * 576;
    const double x = 0.25 * (720 + c) - c, y = 576 - 0.5 * (576 + g);
    // set in the object's own encoding (the first one until the encoding step)
    ExpectRect(pic.Compat(-1), DRECT{x, y, x + c, y + g}, 0.12, "old picture");
    // nothing for other kinds or without any of the five
    Item video;
    video.Static(9, 1000);
    ConvertPre142Pictures(&video.o, 0, &video.arrangement, &line14);
    EXPECT_EQ(video.o.ple_FXValues[9], 1000);
}

TEST(SizePositionGeometry, TitlePlacementLogsItsBadInput) {
    modeltest::TraceLogCapture log;
    ConvertToJan06TitlePositioning(nullptr, nullptr, 2);
    EXPECT_TRUE(log.Has("ConvertToJan06TitlePositioning ERROR: no PLE or no VIP"));
    Item title(SI_TITLE); // no title picture: no size
    title.Static(6, 4000);
    ConvertToJan06TitlePositioning(&title.o, &title.arrangement, 2);
    EXPECT_TRUE(log.Has("ConvertToJan06TitlePositioning ERROR: invalid TTL res or invalid VIP res"));
    EXPECT_EQ(title.o.ple_FXValues[6], 4000);
    // a moving title gives up its X and its width
    title.o.ple_TitleMotion |= PLE_TITLE_MOVES_X;
    double h = 0, v = 0;
    EXPECT_FALSE(GetTitlePlacementFractions(&title.o, &h, &v));
    EXPECT_EQ(h, 0.5);
    EXPECT_EQ(GetOldTitleAlignment(&title.o), 0);
}

// A picture with width keyframes of 100 and 400 px at 0 and 2 s, rendered by the engine at 1 s: the
// run of lit pixels PIL measures is 200 px wide (geometric, not 250) and starts where the size
// says the left edge is.
class RenderedGeometry : public picturelayers::PictureLayerScene {};

TEST_F(RenderedGeometry, WidthKeyframesRenderGeometrically) {
    RegisterSizePositionGeometry();
    StartArrangement();
    PlayListEntry* o = Layer(picturelayers::PictureFile(folder.file("picture.bmp"), kW, kH, 1, true));
    ASSERT_NE(o, nullptr);
    o->ple_Flags2 |= PLE2_RESIZE_POS_V2;
    const SIZE frame{kW, kH};
    const double aspect = double(kW) / kH;
    FindRubberCurve(o, 9, 1);
    SetRubberCurveActive(o, 9);
    EXPECT_NEAR(SetWidthCurvePointForTarget(o, &arrangement, 0, frame, aspect, 100), 100, 0.5);
    EXPECT_NEAR(SetWidthCurvePointForTarget(o, &arrangement, 96000, frame, aspect, 400), 400, 0.5);
    const DRECT a = GetObjectDestRectAt(o, &arrangement, 0, frame, aspect, POSRECT_KEEP_FRACTIONS);
    const DRECT b = GetObjectDestRectAt(o, &arrangement, 96000, frame, aspect, POSRECT_KEEP_FRACTIONS);
    const double width = InterpolateScale(48000, 0, Width(a), 96000, Width(b));
    const double left = InterpolatePosition(48000, width, 0, Width(a), a.left, 96000, Width(b), b.left);
    EXPECT_NEAR(width, 200, 0.5);
    DRECT drawn;
    GetPLEPosRectD(&drawn, o, &arrangement, 48000, frame, aspect, nullptr, POSRECT_KEEP_FRACTIONS, 0);
    EXPECT_NEAR(Width(drawn), width, 1e-6);
    EXPECT_NEAR(drawn.left, left, 1e-6);

    PrepareRequest();
    const std::vector<uint8_t> bits = Frame(48000);
    ASSERT_EQ(bits.size(), size_t((kW * 3 + 3) & ~3) * kH);
    const std::string path = folder.file("frame.ppm");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "P6 %d %d 255\n", kW, kH);
    for (int y = kH - 1; y >= 0; --y) // bottom-up rows of BGR
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = &bits[size_t(y) * ((kW * 3 + 3) & ~3) + size_t(x) * 3];
            const uint8_t rgb[3] = {p[2], p[1], p[0]};
            std::fwrite(rgb, 1, 3, out);
        }
    std::fclose(out);
    std::string words;
    EXPECT_EQ(testsupport::RunCommand(std::string("/usr/bin/python3 '") + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/objects/old_file_checks.py' frame " + path + " " +
                                          std::to_string(kH / 2) + " " + std::to_string(width) + " " +
                                          std::to_string(left) + " 2>&1",
                                      &words),
              0)
        << words;
}

// Titles of January 2006 and before: a title narrower than the frame moves its X so that its left
// edge lands where the old placement put it; one wider than the frame, centred, keeps its X.
TEST_F(RenderedGeometry, OldTitlesKeepTheirPlacement) {
    RegisterSizePositionGeometry();
    StartArrangement();
    const SIZE frame{kW, kH};
    const double aspect = double(kW) / kH;
    struct {
        int width;
        int32_t x;
        bool moves;
    } cases[] = {{kW / 2, 6000, true}, {kW / 2, -9000, true}, {kW * 2, 6000, false}};
    int n = 0;
    for (const auto& c : cases) {
        PlayListEntry* t = Layer(picturelayers::PictureFile(
            folder.file("title" + std::to_string(n++) + ".bmp"), c.width, kH / 2, 2, false));
        ASSERT_NE(t, nullptr);
        const_cast<SampleInfo*>(t->ple_Sample)->si_Flags = SI_TITLE;
        t->ple_Flags2 |= PLE2_RESIZE_POS_V2;
        t->ple_FXValues[6] = c.x;
        t->ple_FXActive.AtomicSetBit(6);
        const double w = Width(GetObjectDestRectAt(t, &arrangement, 0, frame, aspect));
        const double e = PositionFractionOfValue(c.x), vw = kW;
        const double wanted = (vw - w) / 2 + (e * (e * 2 * vw + vw) - vw);
        ConvertToJan06TitlePositioning(t, &arrangement, 2);
        if (c.moves) {
            EXPECT_NEAR(GetObjectDestRectAt(t, &arrangement, 0, frame, aspect, POSRECT_KEEP_FRACTIONS).left,
                        wanted, 0.05)
                << c.x;
        } else {
            EXPECT_EQ(t->ple_FXValues[6], c.x);
        }
    }
}

// Pictures turned by a quarter, of the release that placed them before turning: the centre the
// old rule gave (fractions over the unturned picture) is where the converted picture stands.
TEST_F(RenderedGeometry, TurnedPicturesKeepTheirCentre) {
    RegisterSizePositionGeometry();
    StartArrangement();
    const SIZE frame{kW, kH};
    const double aspect = double(kW) / kH;
    const FileVersionRecord release = MakeFileVersionRecord(16, 7, 5, 0, 0);
    int n = 0;
    for (uint32_t turns : {1u, 3u}) {
        PlayListEntry* pic = Layer(picturelayers::PictureFile(
            folder.file("turned" + std::to_string(n++) + ".bmp"), 200, 100, 3, false));
        ASSERT_NE(pic, nullptr);
        pic->ple_FXFlags = turns;
        const double fx = 0.3, fy = 0.8;
        pic->ple_FXValues[6] = PositionValueOfFraction(fx);
        pic->ple_FXValues[7] = PositionValueOfFraction(fy);
        pic->ple_FXActive.AtomicSetBit(6);
        pic->ple_FXActive.AtomicSetBit(7);
        const DRECT placed = GetObjectDestRectAt(pic, &arrangement, 0, frame, aspect,
                                                 POSRECT_KEEP_FRACTIONS | POSRECT_PLACEMENT_ONLY);
        const double pixelAspect = CalcPixelAspect(frame, aspect);
        const double pw = Height(placed) / pixelAspect, ph = Width(placed) * pixelAspect; // unturned
        const double cx = fx * (pw + kW) - pw / 2, cy = kH - fy * (kH + ph) + ph / 2;
        EXPECT_TRUE(GetConversionSteps(pic, 5, &release, 0) & OLDSTEP_ROTATED_PICTURES);
        ConvertRotatedPictures(pic, &arrangement, 5, &release);
        const DRECT now = GetObjectDestRectAt(pic, &arrangement, 0, frame, aspect, POSRECT_KEEP_FRACTIONS);
        EXPECT_NEAR((now.left + now.right) / 2, cx, 0.05) << turns;
        EXPECT_NEAR((now.top + now.bottom) / 2, cy, 0.05) << turns;
    }
    // nothing switched on: nothing to do
    PlayListEntry* plain = Layer(picturelayers::PictureFile(folder.file("plain.bmp"), 200, 100, 3, false));
    ASSERT_NE(plain, nullptr);
    plain->ple_FXFlags = 1;
    ConvertRotatedPictures(plain, &arrangement, 5, &release);
    EXPECT_FALSE(plain->ple_FXActive.IsSet(6));
}

// A reading of an object's rectangle asks for its geometry once while the object stays on the
// current one, and again once told of a change: marked for the older encoding, it is read and
// set through that geometry. The default placement is the geometries' common ground.
TEST(SizePositionGeometry, AReadingFollowsTheObjectOntoTheOlderGeometryOnceTold) {
    Item item;
    item.Static(9, -16384);
    CPosRectReading reading(&item.o, &item.arrangement, 0, kPal, kAspect);
    ExpectRect(reading.Read(POSRECT_KEEP_FRACTIONS), Drawn(item, 0), 1e-9, "current");
    SetPLEPosRectAt(reading, DRECT{100, 50, 460, 338});
    EXPECT_FALSE(UsesCompatibilityGeometry(&item.o));
    ExpectRect(Drawn(item, 0), DRECT{100, 50, 460, 338}, 0.6, "current keys");

    item.o.ple_Flags2 |= PLE2_RESIZE_POS_V2;
    reading.Forget();
    ExpectRect(reading.Read(POSRECT_KEEP_FRACTIONS), Drawn(item, 0), 1e-9, "older");
    SetPLEPosRectAt(reading, DRECT{10, 20, 370, 308});
    ExpectRect(Drawn(item, 0), DRECT{10, 20, 370, 308}, 0.6, "older keys");
    ExpectRect(reading.Read(POSRECT_KEEP_FRACTIONS), Drawn(item, 0), 1e-9, "older after keys");
    // The default placement reads no values: the same on either geometry.
    Item current;
    DRECT older, own;
    GetPLEPosRectD(&older, &item.o, &item.arrangement, 0, kPal, kAspect, nullptr, POSRECT_PLACEMENT_ONLY);
    GetPLEPosRectD(&own, &current.o, &current.arrangement, 0, kPal, kAspect, nullptr, POSRECT_PLACEMENT_ONLY);
    ExpectRect(older, own, 1e-9, "placement");
}

} // namespace
