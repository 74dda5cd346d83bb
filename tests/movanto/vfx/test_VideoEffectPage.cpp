// The size and position model: conversions between frame pixels, percent and the view, the
// destination rectangle and quadrangle written to an object, the source rectangle's edge rules.
#include "vfx/VideoEffectPage.h"

#include "../model/TraceLogCapture.h"
#include "../objects/GeometryFixture.h"
#include "core/AspectFit.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

// The geometry tests' 720 x 576 object with media of mediaW x mediaH (square pixels), bound.
struct Scene {
    explicit Scene(LONG mediaW = 720, LONG mediaH = 576) {
        item.arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        item.o.ple_OrigSize[0] = mediaW, item.o.ple_OrigSize[1] = mediaH;
        item.source.pi_Res[0] = mediaW, item.source.pi_Res[1] = mediaH;
        sizePos.SetObject(&item.o, &item.arrangement, nullptr, 0);
        sizePos.SetKeepAspect(false);
    }
    ~Scene() { sizePos.FreeKeyframes(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    geometrytest::Item item;
    PlayListEntry& o = item.o;
    CSizePos sizePos;
};

TEST(SizePos, AnUnboundInstanceAnswersZerosAndNoKeyframes) {
    CSizePos s;
    ExpectRect(s.ReadDstRect(), 0, 0, 0, 0);
    ExpectRect(s.GetDstRect(3, 3), INT_MAX, INT_MAX, 0, 0);
    EXPECT_EQ(s.GetFrameSize().cx, 0);
    const QuadrangleD q = s.GetDstQuadD();
    EXPECT_EQ(q.p[2].x, 0.0);
    uint32_t flags = 7;
    EXPECT_EQ(s.NextKeyframe(0, &flags), -1);
    EXPECT_EQ(s.PrevKeyframe(0, nullptr), -1);
    EXPECT_EQ(s.FirstKeyframe(nullptr), -1);
    EXPECT_EQ(s.LastKeyframe(nullptr), -1);
    EXPECT_EQ(s.GetKeyframeCount(), 0);
    EXPECT_EQ(s.SetKeyframeCurveFlags(1), 0);
    EXPECT_FALSE(s.MoveKeyframe(0, 10));
    int32_t at = 0;
    EXPECT_FALSE(s.FirstSelectedKeyframe(&at));
    // Changes do nothing without object.
    s.SetDstRect(RECT{0, 0, 10, 10}, 0, 0, 0);
    ExpectRect(s.ReadDstRect(), 0, 0, 0, 0);
    EXPECT_EQ(s.ObjectAt(POINT{1, 1}, 0, 0), nullptr);
}

TEST(SizePos, PercentUnitsAreWholeNumbersAndMoveOnlyWhatChanged) {
    Scene s;
    ExpectRect(s.sizePos.ReadDstRect(), 0, 0, 720, 576);
    s.sizePos.SetDstRect(RECT{0, 0, 360, 288}, 0, 0, 0);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 360, 288);
    ExpectRect(s.sizePos.GetDstRect(1, 1), 0, 0, 50, 50);
    s.sizePos.SetDstRect(RECT{0, 0, 50, 50}, 1, 1, 0);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 360, 288);
    s.sizePos.SetDstRect(RECT{0, 0, 51, 50}, 1, 1, 0);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 367, 288);
    // Unsupported units: the position or the size gives its marker values.
    ExpectRect(s.sizePos.GetDstRect(3, 0), INT_MAX, INT_MAX, INT_MAX, INT_MAX); // no wrap past the marker
    ExpectRect(s.sizePos.GetDstRect(0, 7), 0, 0, 0, 0);
}

TEST(SizePos, ConversionsOfTheFreeFunctions) {
    const SIZE f{720, 576};
    const struct {
        RECT frame, percent;
    } cases[] = {
        {{0, 0, 360, 288}, {0, 0, 50, 50}},
        {{180, 144, 540, 432}, {25, 25, 75, 75}},
        {{0, 0, 720, 576}, {0, 0, 100, 100}},
        {{-72, 0, 72, 576}, {-10, 0, 10, 100}},
    };
    for (const auto& c : cases) {
        const RECT p = FrameToPercentRect(c.frame, f);
        ExpectRect(p, c.percent.left, c.percent.top, c.percent.right, c.percent.bottom);
        const RECT back = PercentToFrameRect(c.percent, f, RECT{-500, -500, -400, -450});
        ExpectRect(back, c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
    }
    ExpectRect(FrameToPercentRect(RECT{0, 0, 10, 10}, SIZE{0, 576}), 0, 0, 0, 0);
    ExpectRect(PercentToFrameRect(RECT{0, 0, 10, 10}, SIZE{0, 0}, RECT{5, 6, 7, 8}), 5, 6, 7, 8);
    const Quadrangle v = QuadrangleEdgeVectors(QuadrangleFromRect(RECT{10, 20, 110, 70}));
    EXPECT_EQ(v.pt[0].x, 100);
    EXPECT_EQ(v.pt[1].y, 50);
    EXPECT_EQ(v.pt[2].x, 100);
    EXPECT_EQ(v.pt[3].y, 50);
}

TEST(SizePos, ViewConversionsKeepTheStoredRectangleAndItsSize) {
    Scene s;
    s.sizePos.SetDstRect(RECT{100, 100, 200, 150}, 0, 0, 0);
    // A letterboxed view much smaller than the frame.
    s.sizePos.SetViewRect(RECT{0, 0, 200, 200});
    const RECT view = s.sizePos.GetViewRect();
    ExpectRect(view, 0, 20, 200, 180); // 720 x 576 fitted: 200 x 160
    const RECT shown = s.sizePos.FrameToViewRect(s.sizePos.GetDstRect(0, 0));
    ExpectRect(s.sizePos.ViewToFrameRect(shown), 100, 100, 200, 150);
    // Moved by a view offset that rounds: the frame size stays 100 x 50.
    for (LONG dx : {1, 3, 7}) {
        RECT moved = shown;
        OffsetRect(&moved, dx, dx);
        const RECT f = s.sizePos.ViewToFrameRect(moved);
        EXPECT_EQ(f.right - f.left, 100) << dx;
        EXPECT_EQ(f.bottom - f.top, 50) << dx;
    }
    // An empty view gives the stored rectangle back.
    s.sizePos.SetViewRect(RECT{0, 0, 0, 0});
    ExpectRect(s.sizePos.ViewToFrameRect(RECT{1, 1, 2, 2}), 100, 100, 200, 150);
    ExpectRect(s.sizePos.FrameToViewRect(RECT{1, 1, 2, 2}), 0, 0, 0, 0);
}

TEST(SizePos, KeepAspectHoldsTheShapeAndAFreeChangeMarksItStale) {
    Scene s;
    s.sizePos.SetKeepAspect(true);
    EXPECT_NEAR(s.sizePos.GetKeepAspectRatio(), 1.25, 1e-9);
    s.sizePos.SetDstRect(RECT{0, 0, 360, 576}, 0, 0, FIT_INSIDE);
    const RECT kept = s.sizePos.GetDstRect(0, 0);
    EXPECT_EQ(kept.right - kept.left, 360);
    EXPECT_EQ(kept.bottom - kept.top, 288);
    s.sizePos.SetKeepAspect(false);
    s.sizePos.SetDstRect(RECT{0, 0, 400, 100}, 0, 0, 0);
    EXPECT_NEAR(s.sizePos.GetKeepAspectRatio(), 4.0, 1e-9);
}

TEST(SizePos, AWholeQuadrangleDragIsAPureMove) {
    Scene s;
    s.sizePos.SetDstRect(RECT{100, 100, 300, 260}, 0, 0, 0);
    Quadrangle q = s.sizePos.GetDstQuad(0);
    EXPECT_EQ(q.pt[2].x, 300);
    OffsetQuadrangle(&q, 40, -20);
    uint32_t mode = s.sizePos.GetTrackerHandleCode(2, false);
    const QuadrangleD d = s.sizePos.CalcDstQuadD(q, 0, &mode);
    EXPECT_EQ(mode & SIZEPOS_MODE_CODE, SIZEPOS_MODE_MOVE);
    EXPECT_DOUBLE_EQ(d.p[0].x, 140.0);
    s.sizePos.SetDstQuad(q, 0, s.sizePos.GetTrackerHandleCode(2, false));
    ExpectRect(s.sizePos.GetDstRect(0, 0), 140, 80, 340, 240);
    EXPECT_FALSE(IsObjectEffectActive(&s.o, FX_3D_VIDEO_LEFT, 0)); // no corner offsets
    // A corner dragged in percent moves that corner.
    const Quadrangle p = s.sizePos.GetDstQuad(1);
    Quadrangle pulled = p;
    pulled.pt[2].x += 5;
    pulled.pt[1].x += 5;
    s.sizePos.SetDstQuad(pulled, 1, s.sizePos.GetTrackerHandleCode(2, false));
    const RECT r = s.sizePos.GetDstRect(0, 0);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.right, 378); // the width in percent, 28 + 5, of 720 from the left
}

TEST(SizePos, QuadrangleDragsAllocateNothing) {
    Scene s;
    s.sizePos.SetDstRect(RECT{100, 100, 300, 260}, 0, 0, 0);
    Quadrangle q = s.sizePos.GetDstQuad(0);
    {
        win32::RealTimeSection section("CSizePos::SetDstQuad");
        for (int i = 0; i < 10; ++i) {
            OffsetQuadrangle(&q, 3, 2);
            s.sizePos.SetDstQuad(q, 0, s.sizePos.GetTrackerHandleCode(8, false));
            q.pt[2].x += 1;
            q.pt[1].x += 1;
            s.sizePos.SetDstQuad(q, 0, s.sizePos.GetTrackerHandleCode(2, false));
        }
    }
    EXPECT_EQ(s.sizePos.GetDstRect(0, 0).left, 130);
}

TEST(SizePos, UnsupportedQuadrangleUnitsAreTracedAndLeaveTheQuadrangle) {
    modeltest::TraceLogCapture log;
    Scene s;
    const Quadrangle q = QuadrangleFromRect(RECT{1, 2, 3, 4});
    EXPECT_TRUE(s.sizePos.ConvertToDstQuad(q, 5, q) == q);
    EXPECT_TRUE(s.sizePos.ConvertFromDstQuad(-1, q) == q);
    EXPECT_TRUE(log.Has("VideoEffectPage("));
    EXPECT_TRUE(log.Has("CSizePos::ConvertToDstQuad ERROR: units unsupported"));
    EXPECT_TRUE(log.Has("CSizePos::ConvertFromDstQuad ERROR: units unsupported"));
}

TEST(SizePos, HandleCodesTables) {
    const int rotated[3][8] = {{1, 2, 3, 0, 5, 6, 7, 4}, {2, 3, 0, 1, 6, 7, 4, 5}, {3, 0, 1, 2, 7, 4, 5, 6}};
    for (int r = 1; r <= 3; ++r)
        for (int h = 0; h < 8; ++h)
            EXPECT_EQ(RotateHandleCode(h, r), rotated[r - 1][h]) << r << " " << h;
    EXPECT_EQ(RotateHandleCode(8, 1), 8);
    EXPECT_EQ(RotateHandleCode(-1, 2), -1);
    EXPECT_EQ(RotateHandleCode(5, 0), 5);
    CSizePos s;
    const uint32_t codes[10] = {1, 2, 3, 4, 6, 7, 8, 5, 9, 0};
    for (int h = 0; h < 10; ++h)
        EXPECT_EQ(s.GetTrackerHandleCode(h, true), codes[h]) << h;
    EXPECT_EQ(s.GetTrackerHandleCode(0, false), 1u | SIZEPOS_MODE_ASPECT_RECT);
    s.SetKeepAspect(false);
    EXPECT_EQ(s.GetTrackerHandleCode(8, false), 9u | SIZEPOS_MODE_FREE_RECT);
    const RECT small{0, 0, 10, 10}, large{0, 0, 20, 20};
    const struct {
        int handle;
        RECT p, q;
        uint32_t flags;
    } fits[] = {{0, small, small, 0xA0}, {1, small, small, 0x90}, {2, small, small, 0x50},
                {3, small, small, 0x60}, {4, small, large, 0x80}, {4, large, small, 0x81},
                {5, small, large, 0x10}, {5, large, small, 0x11}, {6, small, large, 0x40},
                {7, large, small, 0x21}, {8, small, small, 0}};
    for (const auto& c : fits)
        EXPECT_EQ(GetAspectFitFlagsForHandle(c.p, c.q, c.handle), c.flags) << c.handle;
}

TEST(SizePos, SourceRectangleEdgeRules) {
    Scene s(640, 480);
    const RECT before{100, 100, 300, 250};
    const struct {
        const char* name;
        int handle;
        RECT dragged, expected;
    } cases[] = {
        {"top-left beyond the image stays", 0, {-5, 50, 400, 400}, {100, 100, 300, 250}},
        {"top-left inside moves", 0, {50, 60, 1, 1}, {50, 60, 300, 250}},
        {"bottom-right beyond", 2, {0, 0, 650, 200}, {100, 100, 300, 250}},
        {"top edge clamped to 0", 4, {0, -30, 0, 0}, {100, 0, 300, 250}},
        {"right edge clamped", 5, {0, 0, 700, 0}, {100, 100, 640, 250}},
        {"left edge", 7, {-10, 0, 0, 0}, {0, 100, 300, 250}},
        {"move keeps the size", 8, {120, 90, 0, 0}, {120, 90, 320, 240}},
        {"another handle leaves it", 11, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        RECT r = c.dragged;
        s.sizePos.ConstrainSrcRectToHandle(&r, before, c.handle);
        SCOPED_TRACE(c.name);
        ExpectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
    const struct {
        RECT in, out;
    } clamps[] = {{{700, 500, 800, 600}, {0, 0, 1, 1}},
                  {{10, 10, 10, 10}, {0, 0, 1, 1}}, // an empty rectangle intersects to nothing
                  {{-10, 470, 50, 480}, {0, 470, 50, 480}},
                  {{639, 20, 700, 40}, {639, 20, 640, 40}}};
    for (const auto& c : clamps) {
        RECT r = c.in;
        s.sizePos.ClampSrcRectToMedia(&r);
        ExpectRect(r, c.out.left, c.out.top, c.out.right, c.out.bottom);
    }
}

TEST(SizePos, SourceRectanglesAreFittedIntoTheImage) {
    modeltest::TraceLogCapture log;
    Scene s(640, 480);
    // A move past the right edge shifts back, keeping the size.
    RECT r{500, 100, 700, 200};
    s.sizePos.FitSrcRectToSrcImage(&r, 0.0, 8);
    ExpectRect(r, 440, 100, 640, 200);
    // A move of a rectangle larger than the image is traced and clipped.
    r = RECT{-10, 0, 660, 100};
    s.sizePos.FitSrcRectToSrcImage(&r, 0.0, 8);
    ExpectRect(r, 0, 0, 640, 100);
    EXPECT_TRUE(log.Has("CSizePos::FitSrcRectToSrcImage - ERROR: rect gotten bigger instead of just moving"));
    // 16:9 on a 4:3 image: an edge drag taller than the largest 16:9 area snaps to it, anchored.
    r = RECT{0, 50, 640, 480};
    s.sizePos.FitSrcRectToSrcImage(&r, 16.0 / 9.0, 4);
    ExpectRect(r, 0, 120, 640, 480);
    r = RECT{0, 0, 640, 400};
    s.sizePos.FitSrcRectToSrcImage(&r, 16.0 / 9.0, 6);
    ExpectRect(r, 0, 0, 640, 360);
    // Corner handles only clip.
    r = RECT{-5, -5, 100, 100};
    s.sizePos.FitSrcRectToSrcImage(&r, 16.0 / 9.0, 0);
    ExpectRect(r, 0, 0, 100, 100);
}

TEST(SizePos, TheCropReachesTheObject) {
    Scene s(640, 480);
    ExpectRect(s.sizePos.GetSrcRect(0), 0, 0, 640, 480);
    s.sizePos.SetSrcRect(RECT{25, 25, 75, 75}, 0.0, 1, 0, 0);
    ExpectRect(s.sizePos.GetSrcRect(0), 160, 120, 480, 360);
    ExpectRect(s.sizePos.GetSrcRect(1), 25, 25, 75, 75);
    EXPECT_TRUE(IsObjectEffectActive(&s.o, FX_CROP, 0));
    // The whole media switches the crop off again.
    s.sizePos.ApplySrcRect(RECT{0, 0, 640, 480}, 0);
    EXPECT_FALSE(IsObjectEffectActive(&s.o, FX_CROP, 0));
    ExpectRect(s.sizePos.GetSrcRect(9), 0, 0, 0, 0);
}

TEST(SizePos, KeyframesAtPositionsJoinTheGroup) {
    Scene s;
    s.sizePos.SetDstRectAtKey(RECT{0, 0, 360, 288}, 24000, 0, 0, 0, 0);
    s.sizePos.SetDstRectAtKey(RECT{360, 288, 720, 576}, 48000, 0, 0, 0, 0);
    EXPECT_EQ(s.sizePos.GetKeyframeCount(), 2);
    EXPECT_EQ(s.sizePos.FirstKeyframe(nullptr), 24000);
    EXPECT_EQ(s.sizePos.NextKeyframe(24000, nullptr), 48000);
    EXPECT_EQ(s.sizePos.PrevKeyframe(48000, nullptr), 24000);
    EXPECT_EQ(s.sizePos.NextKeyframe(48000, nullptr), -1);
    EXPECT_EQ(s.sizePos.LastKeyframe(nullptr), 48000);
    // Read back at each key.
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 24000);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 360, 288);
}

// The positions of the group's keyframes, first to last.
std::vector<int32_t> Keys(const CSizePos& s) {
    std::vector<int32_t> keys;
    for (int32_t k = s.FirstKeyframe(nullptr); k != -1; k = s.NextKeyframe(k, nullptr))
        keys.push_back(k);
    return keys;
}

TEST(SizePos, KeyframesMoveAndDeleteAsOneAcrossTheCurves) {
    Scene s;
    const RECT a{0, 0, 360, 288}, b{360, 288, 720, 576}, c{180, 144, 540, 432};
    s.sizePos.SetDstRectAtKey(a, 24000, 0, 0, 0, 0);
    s.sizePos.SetDstRectAtKey(b, 48000, 0, 0, 0, 0);
    s.sizePos.SetDstRectAtKey(c, 72000, 0, 0, 0, 0);
    ASSERT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000, 48000, 72000}));
    // Each move starts from the keys the row before left.
    struct Move {
        int32_t from, to;
        bool moved;
        std::vector<int32_t> keys;
    };
    const Move moves[] = {
        {48000, 60000, true, {24000, 60000, 72000}},
        {60000, 90000, true, {24000, 71999, 72000}}, // stops a sample before the next key
        {71999, 0, true, {24000, 24001, 72000}},     // and before the previous one
        {30000, 50000, false, {24000, 24001, 72000}},
        {72000, 96000, true, {24000, 24001, 96000}},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(s.sizePos.MoveKeyframe(m.from, m.to), m.moved) << m.from << " -> " << m.to;
        EXPECT_EQ(Keys(s.sizePos), m.keys) << m.from << " -> " << m.to;
    }
    // The moved key keeps its placement on every curve.
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 24001);
    ExpectRect(s.sizePos.GetDstRect(0, 0), b.left, b.top, b.right, b.bottom);
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 96000);
    ExpectRect(s.sizePos.GetDstRect(0, 0), c.left, c.top, c.right, c.bottom);

    s.sizePos.DeleteKeyframe(30000); // no key there
    EXPECT_EQ(Keys(s.sizePos).size(), 3u);
    s.sizePos.DeleteKeyframe(24001);
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000, 96000}));
    for (int32_t id : {6, 7, 9, 10, 101})
        EXPECT_EQ(FindRubberCurve(&s.o, id, 0)->rc_Points.count, 2u) << id;

    s.sizePos.DeleteAllKeyframes();
    EXPECT_EQ(s.sizePos.GetKeyframeCount(), 0);
    EXPECT_EQ(s.sizePos.FirstKeyframe(nullptr), -1);
    for (int32_t id : {6, 7, 9, 10, 101}) {
        EXPECT_EQ(FindRubberCurve(&s.o, id, 0), nullptr) << id;
        EXPECT_FALSE(IsRubberCurveActive(&s.o, id, 0)) << id;
    }
    EXPECT_FALSE(s.sizePos.MoveKeyframe(24000, 30000));
}

TEST(SizePos, SelectedKeyframesAndTheKeyUnderARowsPixel) {
    Scene s;
    for (int32_t at : {24000, 48000, 72000})
        s.sizePos.SetDstRectAtKey(RECT{0, 0, 360, 288}, at, 0, 0, 0, 0);
    int32_t at = -5;
    EXPECT_FALSE(s.sizePos.FirstSelectedKeyframe(&at));
    EXPECT_EQ(s.sizePos.SelectKeyframe(48000), 12);
    EXPECT_EQ(s.sizePos.SelectKeyframe(72000), 12);
    ASSERT_TRUE(s.sizePos.FirstSelectedKeyframe(&at));
    EXPECT_EQ(at, 48000);
    ASSERT_TRUE(s.sizePos.NextSelectedKeyframe(48000, &at));
    EXPECT_EQ(at, 72000);
    EXPECT_FALSE(s.sizePos.NextSelectedKeyframe(72000, &at));
    uint32_t flags = 0;
    EXPECT_EQ(s.sizePos.NextKeyframe(24000, &flags), 48000);
    EXPECT_EQ(flags & RP_SELECTED, RP_SELECTED);
    EXPECT_EQ(s.sizePos.FirstKeyframe(&flags), 24000);
    EXPECT_EQ(flags, 0u);
    // The selection is the curves' own: a rebuilt group still has it.
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 0);
    EXPECT_EQ(s.sizePos.PrevKeyframe(72001, &flags), 72000);
    EXPECT_EQ(flags & RP_SELECTED, RP_SELECTED);

    // A row of 1000 pixels from x 10 showing 0..100000: a key every 240 pixels from 250.
    TrackViewState row{};
    row.tvs_X = 10, row.tvs_Width = 1000, row.tvs_Height = 40, row.tvs_Start = 0, row.tvs_End = 100000;
    struct Hit {
        int32_t x, key;
    };
    const Hit hits[] = {{250, 24000},
                        {250 + NEAR_PIXELS - 1, 24000},
                        {250 + NEAR_PIXELS, -1},
                        {250 - NEAR_PIXELS + 1, 24000},
                        {493, 48000},
                        {730, 72000},
                        {5, -1}};
    for (const Hit& h : hits)
        EXPECT_EQ(s.sizePos.KeyframeAt(&row, h.x, nullptr), h.key) << h.x;
    EXPECT_EQ(s.sizePos.KeyframeAt(&row, 731, &flags), 72000);
    EXPECT_EQ(flags & RP_SELECTED, RP_SELECTED);
    TrackViewState flat = row;
    flat.tvs_Width = 0;
    EXPECT_EQ(s.sizePos.KeyframeAt(&flat, 250, &flags), -1);
    EXPECT_EQ(s.sizePos.KeyframeAt(nullptr, 250, &flags), -1);
    CSizePos unbound;
    EXPECT_EQ(unbound.KeyframeAt(&row, 250, &flags), -1);
    EXPECT_EQ(unbound.SelectKeyframe(24000), 0);
}

TEST(SizePos, KeyframesOfATrimmedObjectLieWhereTheyWereSet) {
    // The object shows its media from a tenth of a second on: keys are still at the positions of
    // the arrangement they were written at, and the group finds them there.
    Scene s;
    s.o.ple_StartSample = 4800;
    s.o.ple_EndSample = 4800 + 96001;
    s.sizePos.SetDstRectAtKey(RECT{0, 0, 360, 288}, 24000, 0, 0, 0, 0);
    s.sizePos.SetDstRectAtKey(RECT{360, 288, 720, 576}, 48000, 0, 0, 0, 0);
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000, 48000}));
    EXPECT_TRUE(s.sizePos.MoveKeyframe(48000, 50000));
    s.sizePos.DeleteKeyframe(24000);
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{50000}));
}

TEST(SizePos, KeyframeTimesFollowTheObjectsStretchFactor) {
    // Played at twice the speed, the keys written at 24000 and 48000 come twice as early; the
    // group finds them there once its times are brought up to date.
    Scene s;
    s.sizePos.SetDstRectAtKey(RECT{0, 0, 360, 288}, 24000, 0, 0, 0, 0);
    s.sizePos.SetDstRectAtKey(RECT{360, 288, 720, 576}, 48000, 0, 0, 0, 0);
    ASSERT_TRUE(SetPlayListEntryTSPSResParams(&s.o, 2.0f, 0.0f, TSPS_SET_TEMPO, nullptr));
    ASSERT_DOUBLE_EQ(GetCurveStretchFactor(&s.o), 2.0);
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000, 48000})) << "not brought up to date yet";
    s.sizePos.UpdateKeyframeTimes();
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{12000, 24000}));
    EXPECT_TRUE(s.sizePos.MoveKeyframe(24000, 30000));
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{12000, 30000}));
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 12000);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 360, 288);
    // Back at the plain speed the keys are where they were written.
    ASSERT_TRUE(SetPlayListEntryTSPSResParams(&s.o, 1.0f, 0.0f, TSPS_SET_TEMPO, nullptr));
    s.sizePos.RefreshKeyframeCurves();
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000, 60000}));
}

TEST(SizePos, MirroredObjectsKeepTheirRectanglesAndCornersOnThePagesSide) {
    Scene s;
    const RECT r{100, 50, 300, 150};
    const struct {
        bool horizontal, vertical;
        RECT mirrored;
    } rows[] = {{false, false, {100, 50, 300, 150}},
                {true, false, {420, 50, 620, 150}},
                {false, true, {100, 426, 300, 526}},
                {true, true, {420, 426, 620, 526}}};
    QuadrangleD q{};
    q.p[0] = {100, 50}, q.p[1] = {300, 60}, q.p[2] = {310, 150}, q.p[3] = {90, 140};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.horizontal << row.vertical);
        for (auto [id, on] : {std::pair{FX_MIRROR_HORIZ, row.horizontal}, std::pair{FX_MIRROR_VERT, row.vertical}})
            on ? s.o.ple_FXActive.AtomicSetBit(id) : s.o.ple_FXActive.AtomicClearBit(id);
        const RECT m = MirrorRectForObject(&s.o, r, SIZE{720, 576});
        ExpectRect(m, row.mirrored.left, row.mirrored.top, row.mirrored.right, row.mirrored.bottom);
        // Each corner keeps its role: the top-left corner is the one that is now top left.
        const QuadrangleD mq = MirrorQuadForObject(&s.o, q, SIZE{720, 576});
        const int from0 = (row.horizontal ? 1 : 0) ^ (row.vertical ? 3 : 0);
        EXPECT_DOUBLE_EQ(mq.p[0].x, row.horizontal ? 720 - q.p[from0].x : q.p[from0].x);
        EXPECT_DOUBLE_EQ(mq.p[0].y, row.vertical ? 576 - q.p[from0].y : q.p[from0].y);
        const QuadrangleD back = MirrorQuadForObject(&s.o, mq, SIZE{720, 576});
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(back.p[i].x, q.p[i].x) << i;
            EXPECT_DOUBLE_EQ(back.p[i].y, q.p[i].y) << i;
        }
    }
    // Mirrored on x, the page's left half is the engine's right half.
    s.o.ple_FXActive.AtomicClearBit(FX_MIRROR_VERT);
    s.sizePos.SetDstRect(RECT{0, 0, 360, 288}, 0, 0, 0);
    ExpectRect(s.sizePos.GetDstRect(0, 0), 0, 0, 360, 288);
    s.o.ple_FXActive.AtomicClearBit(FX_MIRROR_HORIZ);
    ExpectRect(s.sizePos.ReadDstRect(), 360, 0, 720, 288);
}

TEST(SizePos, CropsMapBetweenTheMediaTheFrameAndTheView) {
    // Media of 1440 x 1152 shown whole in the 720 x 576 frame, a view of half the frame's size.
    Scene s(1440, 1152);
    s.sizePos.SetViewRect(RECT{0, 0, 360, 288});
    const RECT crop{200, 100, 600, 500};
    // Where the whole media must lie for a crop to fill the default placement, and back.
    const struct {
        RECT src, dst;
    } fills[] = {{{0, 0, 1440, 1152}, {0, 0, 720, 576}},
                 {{0, 0, 720, 576}, {0, 0, 1440, 1152}},
                 {{720, 576, 1440, 1152}, {-720, -576, 720, 576}},
                 {{0, 0, 0, 0}, {0, 0, 0, 0}}};
    for (const auto& f : fills)
        ExpectRect(s.sizePos.CalcDstRectForSrcRect(f.src), f.dst.left, f.dst.top, f.dst.right, f.dst.bottom);
    ExpectRect(s.sizePos.CalcSrcRectForFrame(RECT{0, 0, 360, 288}), 0, 0, 2880, 2304);

    // The object on the left half of the frame: shown as the placed object, a crop is where the
    // object shows it; in the source view it is where it lies in the default placement.
    s.sizePos.SetDstRect(RECT{0, 0, 360, 576}, 0, 0, 0);
    ExpectRect(s.sizePos.SrcToViewRect(crop), 0, 0, 180, 288);
    ExpectRect(s.sizePos.ViewToSrcRect(RECT{50, 25, 150, 125}), 400, 100, 1200, 500);
    s.sizePos.SetModeFlags(SIZEPOS_SOURCE_VIEW);
    ExpectRect(s.sizePos.SrcToViewRect(crop), 50, 25, 150, 125);
    ExpectRect(s.sizePos.ViewToSrcRect(RECT{50, 25, 150, 125}), crop.left, crop.top, crop.right, crop.bottom);
    s.sizePos.SetViewRect(RECT{0, 0, 0, 0});
    ExpectRect(s.sizePos.SrcToViewRect(crop), 0, 0, 0, 0);
}

TEST(SizePos, AHeldDefaultPlacementIsReadAgainOnceTheObjectIsBoundAgain) {
    // A picture of 1440 x 576 (2.5 : 1) letterboxed in the 720 x 576 frame; turned a quarter it is
    // pillarboxed, so a model that held the placement across the turn would show the old bars.
    Scene held(1440, 576);
    held.item.sample.si_Flags = SI_PICTURE;
    held.item.source.pi_AspectRatio = 2.5;
    held.sizePos.SetObject(&held.o, &held.item.arrangement, nullptr, 0);
    held.sizePos.SetModeFlags(SIZEPOS_SOURCE_VIEW);
    held.sizePos.SetViewRect(RECT{0, 0, 360, 288});
    held.sizePos.HoldDefaultPlacement(true);
    const RECT whole{0, 0, 1440, 576};
    const RECT before = held.sizePos.SrcToViewRect(whole);
    held.o.ple_FXFlags |= 1;
    held.sizePos.RebindAt(&held.o, &held.item.arrangement, 4800);
    EXPECT_EQ(held.sizePos.GetPosition(), 4800);
    CSizePos fresh;
    fresh.SetModeFlags(SIZEPOS_SOURCE_VIEW);
    fresh.SetObject(&held.o, &held.item.arrangement, nullptr, 4800);
    fresh.SetViewRect(RECT{0, 0, 360, 288});
    const RECT a = held.sizePos.SrcToViewRect(whole), b = fresh.SrcToViewRect(whole);
    ExpectRect(a, b.left, b.top, b.right, b.bottom);
    EXPECT_NE(a.right - a.left, before.right - before.left);
    held.sizePos.HoldDefaultPlacement(false);
    fresh.FreeKeyframes();

    // Another object is bound in full: its placement is read.
    Scene other(720, 576);
    other.sizePos.SetDstRect(RECT{10, 20, 370, 308}, 0, 0, 0);
    held.sizePos.RebindAt(&other.o, &other.item.arrangement, 0);
    EXPECT_EQ(held.sizePos.GetObject(), &other.o);
    ExpectRect(held.sizePos.GetDstRect(0, 0), 10, 20, 370, 308);
}

TEST(SizePos, ACropFollowedByThePlacementKeepsThePictureWhereItWas) {
    Scene s;
    // Each row starts from the crop and placement the row before left.
    const struct {
        RECT from, to, dst;
    } rows[] = {
        {{0, 0, 720, 576}, {0, 0, 360, 576}, {0, 0, 360, 576}},       // the right half cut off
        {{0, 0, 360, 576}, {180, 0, 540, 576}, {180, 0, 540, 576}},   // the crop moved right
        {{180, 0, 540, 576}, {180, 0, 540, 576}, {180, 0, 540, 576}}, // unchanged: nothing
        {{0, 0, 0, 0}, {0, 0, 100, 100}, {180, 0, 540, 576}},         // no crop before: nothing
    };
    for (const auto& r : rows) {
        s.sizePos.FollowSrcRectChange(r.to, r.from);
        ExpectRect(s.sizePos.GetDstRect(0, 0), r.dst.left, r.dst.top, r.dst.right, r.dst.bottom);
    }
}

TEST(SizePos, AQuadrangleSetAtAKeyIsReadBackThereAndJoinsTheGroup) {
    Scene s;
    Quadrangle q;
    SetQuadrangle8(&q, 10, 10, 370, 20, 360, 300, 0, 288);
    s.sizePos.SetDstQuadAtKey(q, 24000, 0, s.sizePos.GetTrackerHandleCode(2, true), 0);
    EXPECT_EQ(s.sizePos.GetPosition(), 24000);
    EXPECT_EQ(Keys(s.sizePos), (std::vector<int32_t>{24000}));
    s.sizePos.SetObject(&s.o, &s.item.arrangement, nullptr, 24000);
    const Quadrangle back = s.sizePos.GetDstQuad(0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back.pt[i].x, q.pt[i].x, 1) << i;
        EXPECT_NEAR(back.pt[i].y, q.pt[i].y, 1) << i;
    }
}

TEST(SizePos, DegenerateInputChangesNothingAndCrashesNothing) {
    Scene s;
    s.sizePos.SetDstRect(RECT{100, 100, 300, 260}, 0, 0, 0);
    // A quadrangle collapsed to a point.
    Quadrangle point{};
    SetQuadrangle8(&point, 50, 50, 50, 50, 50, 50, 50, 50);
    s.sizePos.SetDstQuad(point, 0, s.sizePos.GetTrackerHandleCode(2, false));
    const RECT r = s.sizePos.GetDstRect(0, 0);
    EXPECT_GE(r.right, r.left);
    // An empty rectangle set in frame pixels leaves the placement.
    s.sizePos.SetDstRect(RECT{10, 10, 10, 10}, 0, 0, 0);
    EXPECT_GT(s.sizePos.GetDstRect(0, 0).right - s.sizePos.GetDstRect(0, 0).left, 0);
    // A frame without size: zeros.
    Scene flat;
    flat.item.arrangement.pi_Res[0] = 0;
    flat.sizePos.SetObject(&flat.o, &flat.item.arrangement, nullptr, 0);
    ExpectRect(flat.sizePos.ReadDstRect(), 0, 0, 0, 0);
    ExpectRect(FrameToPercentRect(RECT{1, 1, 2, 2}, flat.sizePos.GetFrameSize()), 0, 0, 0, 0);
    // Media without size: the source rectangle calculations answer zeros.
    Scene empty(0, 0);
    ExpectRect(empty.sizePos.GetSrcRect(1), 0, 0, 0, 0);
    RECT crop{5, 5, 50, 50};
    empty.sizePos.FitSrcRectToSrcImage(&crop, 0.0, 0);
    ExpectRect(crop, 0, 0, 0, 0);
}

} // namespace
