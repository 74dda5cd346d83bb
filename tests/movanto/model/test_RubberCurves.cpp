// Curves of objects: values between points, sorted insertion with steps, setting and moving
// points, switches, copies, re-placing after object changes and the neighbour searches.
#include "RubberCurveFixture.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/RubberCurveGroup.h"
#include "model/RubberCurvesInternal.h"
#include "model/RubberCurvesAdapt.h"
#include "model/RubberCurvesServices.h"

#include <cstring>
#include <random>

using rubbertest::RubberCurveTest;

namespace {

// The linear rule as a plain walk over the list, the reference for the searched evaluation.
int32_t WalkValue(const PlayListEntry* o, const RubberCurve* c, int32_t t, double f) {
    const RubberPoint* first = CountedListFirst<RubberPoint>(c->rc_Points);
    const int32_t def = GetCurveDefaultValue(c);
    if (!first)
        return def;
    if (!CountedListNext(first))
        return first->rp_Value;
    int64_t p0 = std::min(o->ple_StartZeit, t), p1 = 0;
    int32_t y0 = first->rp_Value, y1 = 0;
    const RubberPoint* p = first;
    if (GetPointTimelinePos(first, o, f) <= t) {
        p0 = GetPointTimelinePos(first, o, f);
        p = CountedListNext(first);
    }
    bool right = false;
    for (; p; p = CountedListNext(p)) {
        const int32_t pos = GetPointTimelinePos(p, o, f);
        if (p0 <= t && t <= pos) {
            p1 = pos, y1 = p->rp_Value, right = true;
            break;
        }
        p0 = pos, y0 = p->rp_Value;
    }
    if (!right)
        p1 = std::max(o->ple_EndZeit, t), y1 = y0;
    if (p0 > t || t > p1)
        return def;
    if (t == p0 || p1 == p0)
        return y0;
    if (t == p1)
        return y1;
    const double v = y0 + static_cast<double>(t - p0) * (y1 - y0) / static_cast<double>(p1 - p0);
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace

TEST_F(RubberCurveTest, LinearValuesAreFlatOutsideAndStepAtSharedPositions) {
    struct Case {
        int32_t startSample, startZeit;
        float factor;
        int32_t t, expected;
    };
    // Points at source 100 (0), 200 (1000), a step at 300 (1000 -> -1000) and 400 (-1000).
    const Case cases[] = {
        {0, 0, 1.0f, -50, 0},         {0, 0, 1.0f, 100, 0},     {0, 0, 1.0f, 150, 500},
        {0, 0, 1.0f, 125, 250},       {0, 0, 1.0f, 199, 990},   {0, 0, 1.0f, 200, 1000},
        {0, 0, 1.0f, 300, 1000},      {0, 0, 1.0f, 301, -1000}, {0, 0, 1.0f, 9000, -1000},
        {1000, 5000, 1.0f, 150, 500}, {0, 0, 2.0f, 150, 500},   {0, 0, 2.0f, 301, -1000},
        {0, 0, 0.5f, 175, 750},
    };
    for (const Case& c : cases) {
        PlayListEntry* o = MakeObject(c.startSample, c.startSample + 1000, c.startZeit, nullptr, c.factor);
        // Added at source positions (scaled by the factor); t is counted from the object's start.
        for (auto [x, v] : {std::pair{100, 0}, {200, 1000}, {300, 1000}, {300, -1000}, {400, -1000}})
            ASSERT_NE(AddCurvePointById(o, RFX_PANORAMA, c.startSample + x, v, 0, 1.0, 0, 0, -1.0, 1),
                      nullptr);
        const RubberCurve* curve = FindRubberCurve(o, RFX_PANORAMA, 0);
        const int32_t t = c.startZeit + c.t;
        EXPECT_EQ(GetRubberValueAt(o, t, RFX_PANORAMA), c.expected)
            << "t " << c.t << " factor " << c.factor << " start " << c.startSample;
        EXPECT_EQ(GetCurveValueAt(o, curve, t, o->ple_TimeFactor), WalkValue(o, curve, t, o->ple_TimeFactor));
    }
}

TEST_F(RubberCurveTest, ValueWithoutPointsIsTheDefaultAndOnePointHoldsEverywhere) {
    PlayListEntry* o = MakeObject(0, 1000, 0);
    EXPECT_EQ(GetRubberValueAt(o, 10, RFX_VOLUME), 32767);
    EXPECT_EQ(GetRubberValueAt(o, 10, FX_GENERAL_VFX_PLUGIN_EFFECT), 0);
    EXPECT_EQ(GetRubberValueAt(o, 10, 500), 0); // invalid id
    EXPECT_EQ(GetCurveValueAt(o, nullptr, 10, 1.0), 0);
    RubberCurve* c = FindRubberCurve(o, RFX_VOLUME, 1);
    EXPECT_EQ(GetCurveValueAt(o, c, 10, 1.0), 32767);
    AddCurvePoint(o, c, 500, 1234, 0, 0.0, 0, 0, -1.0, 0);
    for (int32_t t : {-100000, 0, 500, 2000000000})
        EXPECT_EQ(GetCurveValueAt(o, c, t, 1.0), 1234);
    // A record whose curve list was never set up takes its first curve all the same.
    PlayListEntry* raw = MakeObject(0, 1000, 0);
    std::memset(static_cast<void*>(&raw->ple_CurveList), 0, sizeof raw->ple_CurveList);
    EXPECT_TRUE(SetRubberPoint(raw, RFX_VOLUME, 10, 5));
    EXPECT_EQ(raw->ple_CurveList.count, 1);
}

TEST_F(RubberCurveTest, ThirdInsertAtOnePositionOverwritesTheSecond) {
    for (bool tail : {false, true}) {
        RubberCurve* c = CreateRubberCurve(RFX_VOLUME);
        ASSERT_NE(c, nullptr);
        InsertRubberPoint(c, 100, 7, 0, 0.0, 0, 0, -1.0);
        if (tail)
            InsertRubberPoint(c, 900, 9, 0, 0.0, 0, 0, -1.0);
        RubberPoint* a = InsertRubberPoint(c, 500, 1, 0, 0.0, 0, 0, -1.0);
        RubberPoint* b = InsertRubberPoint(c, 500, 2, RP_MARKED, 0.0, 0, 0, 0.25);
        RubberPoint* third = InsertRubberPoint(c, 500, 3, RP_SELECTED, 0.0, 0, 0, 0.5);
        EXPECT_NE(a, b);
        EXPECT_EQ(third, b);
        std::vector<std::pair<int32_t, int32_t>> want{{100, 7}, {500, 1}, {500, 3}};
        if (tail)
            want.push_back({900, 9});
        EXPECT_EQ(Points(c), want) << "tail " << tail;
        EXPECT_EQ(third->rp_Flags, RP_SELECTED);
        EXPECT_EQ(third->rp_RelPosition, 0.5);
        EXPECT_EQ(c->rc_Points.count, static_cast<int32_t>(want.size()));
        FreeRubberCurve(&c);
        EXPECT_EQ(c, nullptr);
    }
}

TEST_F(RubberCurveTest, SetRubberPointCatchesWithin49AndAddsFrom50) {
    PlayListEntry* o = MakeObject(0, 10000, 0);
    ASSERT_TRUE(SetRubberPoint(o, RFX_PANORAMA, 1000, 0));
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 0);
    ASSERT_NE(c, nullptr);
    // The default value on a switched-off curve stores the point, the curve stays off.
    EXPECT_EQ(c->rc_Points.count, 1);
    EXPECT_EQ(IsRubberCurveActive(o, RFX_PANORAMA, 0), 0);
    EXPECT_EQ(log.Count(PE_CURVE_ON), 0);

    ASSERT_TRUE(SetRubberPoint(o, RFX_PANORAMA, 1049, 500));
    EXPECT_EQ(Points(c), (std::vector<std::pair<int32_t, int32_t>>{{1000, 500}}));
    EXPECT_EQ(IsRubberCurveActive(o, RFX_PANORAMA, 0), 1);
    EXPECT_EQ(log.Count(PE_CURVE_ON), 1);

    ASSERT_TRUE(SetRubberPoint(o, RFX_PANORAMA, 1050, -500));
    EXPECT_EQ(Points(c), (std::vector<std::pair<int32_t, int32_t>>{{1000, 500}, {1050, -500}}));
    EXPECT_EQ(log.Count(PE_CURVE_POINTS), 3);
    EXPECT_DOUBLE_EQ(CountedListLast<RubberPoint>(c->rc_Points)->rp_RelPosition, 0.105);
}

TEST_F(RubberCurveTest, SetRubberPointRefusesBadInput) {
    PlayListEntry* o = MakeObject(0, 1000, 0);
    PlayListEntry* empty = MakeObject(500, 500, 0);
    EXPECT_FALSE(SetRubberPoint(nullptr, RFX_VOLUME, 10, 5));
    EXPECT_FALSE(SetRubberPoint(o, RFX_VOLUME, 10, RUBBER_NO_VALUE));
    EXPECT_FALSE(SetRubberPoint(empty, RFX_VOLUME, 10, 5));
    for (int32_t id : {-1, static_cast<int32_t>(FX_GENERAL_VFX_PLUGIN_EFFECT), 119, 1 << 30})
        EXPECT_FALSE(SetRubberPoint(o, id, 10, 5)) << id;
    EXPECT_EQ(o->ple_CurveList.count, 0);
    EXPECT_EQ(empty->ple_CurveList.count, 0);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(RubberCurveTest, MovedPointStopsAtNeighboursAndSpanAndValuesAreClamped) {
    PlayListEntry* o = MakeObject(100, 1100, 0, nullptr, 2.0f); // point span 200..2200
    RubberCurve* c = FindRubberCurve(o, RFX_VOLUME, 1);
    RubberPoint* a = InsertRubberPoint(c, 400, 0, 0, 0.0, 0, 0, -1.0);
    RubberPoint* b = InsertRubberPoint(c, 800, 0, 0, 0.0, 0, 0, -1.0);
    RubberPoint* d = InsertRubberPoint(c, 1200, 0, 0, 0.0, 0, 0, -1.0);
    struct Case {
        RubberPoint* p;
        int32_t x, value, wantX, wantValue;
    };
    const Case cases[] = {
        {b, 5000, 40000, 1200, 32767}, {b, -5000, -40000, 400, -32768}, {b, 900, 12, 900, 12},
        {a, -5000, 1, 200, 1},         {d, 99999, 2, 2200, 2},
    };
    for (const Case& k : cases) {
        MovePointClamped(o, c, k.p, k.x, k.value);
        EXPECT_EQ(k.p->rp_Position, k.wantX) << k.x;
        EXPECT_EQ(k.p->rp_Value, k.wantValue) << k.x;
        EXPECT_DOUBLE_EQ(k.p->rp_RelPosition, (k.wantX - 200) / 2000.0);
    }
    // Nothing for the missing value or an empty span.
    MovePointClamped(o, c, b, 1000, RUBBER_NO_VALUE);
    EXPECT_EQ(b->rp_Position, 900);
    ResetPointToDefault(o, c, b);
    EXPECT_EQ(b->rp_Value, 32767);
    o->ple_EndSample = o->ple_StartSample;
    MovePointClamped(o, c, b, 1000, 5);
    EXPECT_EQ(b->rp_Position, 900);
}

TEST_F(RubberCurveTest, RotationCurvesSwitchOffTheCornersAndKeepTheirPoints) {
    PlayListEntry* o = MakeObject(0, 1000, 0, picture.get());
    for (int32_t id = FX_3D_VIDEO_LEFT; id <= FX_3D_VIDEO_BOT; ++id) {
        ASSERT_TRUE(SetRubberPoint(o, id, 500, 1000));
        ASSERT_EQ(IsRubberCurveActive(o, id, 0), 1);
    }
    log.events.clear();
    SetRubberCurveActive(o, FX_ROTATION_X);
    for (int32_t id = FX_3D_VIDEO_LEFT; id <= FX_3D_VIDEO_BOT; ++id) {
        EXPECT_EQ(IsRubberCurveActive(o, id, 0), 0) << id;
        EXPECT_EQ(FindRubberCurve(o, id, 0)->rc_Points.count, 1) << id;
    }
    EXPECT_EQ(IsRubberCurveActive(o, FX_ROTATION_X, 0), 1);
    EXPECT_NE(FindRubberCurve(o, FX_ROTATION_X, 0), nullptr);
    EXPECT_EQ(log.Count(PE_CURVE_OFF), 4);
    EXPECT_EQ(log.Count(PE_CURVE_ON), 1);
    // Switching again changes nothing and says nothing.
    SetRubberCurveActive(o, FX_ROTATION_X);
    SetRubberCurvePassive(o, FX_3D_VIDEO_LEFT);
    EXPECT_EQ(log.events.size(), 5u);
    // Bypassing counts only under mode bit 0x1.
    SetBypassedEffects(o, CEffFlags::FromFlagNumber(FX_ROTATION_X), true);
    EXPECT_EQ(IsRubberCurveActive(o, FX_ROTATION_X, SFX_MODE_BYPASS), 0);
    EXPECT_EQ(IsRubberCurveActive(o, FX_ROTATION_X, 0), 1);
    // Id 109 only sends the events.
    SetRubberCurveActive(o, FX_GENERAL_VFX_PLUGIN_EFFECT);
    EXPECT_FALSE(o->ple_CurveActive.IsSet(FX_GENERAL_VFX_PLUGIN_EFFECT));
    EXPECT_EQ(FindRubberCurveChecked(o, FX_GENERAL_VFX_PLUGIN_EFFECT, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(log.events.back(),
              (std::pair<TProgramEvent, int32_t>(PE_CURVE_ON, FX_GENERAL_VFX_PLUGIN_EFFECT)));
    // Deleting keeps the switch bit; the delete-and-switch-off form clears it.
    DeleteRubberCurve(o, FX_ROTATION_X);
    EXPECT_EQ(FindRubberCurve(o, FX_ROTATION_X, 0), nullptr);
    EXPECT_TRUE(o->ple_CurveActive.IsSet(FX_ROTATION_X));
    DeleteAndSwitchOffCurve(o, FX_ROTATION_X);
    EXPECT_FALSE(o->ple_CurveActive.IsSet(FX_ROTATION_X));
    DeleteInactiveCurves(o);
    EXPECT_EQ(o->ple_CurveList.count, 0);
}

TEST_F(RubberCurveTest, CopiesCarryPointsAndSwitches) {
    PlayListEntry* source = MakeObject(0, 1000, 0);
    PlayListEntry* target = MakeObject(0, 1000, 0);
    ASSERT_TRUE(SetRubberPoint(source, RFX_VOLUME, 100, 1000));
    ASSERT_TRUE(SetRubberPoint(source, RFX_VOLUME, 700, 2000));
    ASSERT_TRUE(SetRubberPoint(source, RFX_PANORAMA, 300, 5));
    SetRubberCurvePassive(source, RFX_PANORAMA);
    SetCurveFlags(source, RFX_VOLUME, RC_SPLINE | RC_SHOWN);
    ASSERT_TRUE(SetRubberPoint(target, RFX_AUX1, 300, 5));

    for (int activeOnly : {1, 0}) {
        ASSERT_TRUE(CopyObjectCurves(target, source, activeOnly));
        EXPECT_EQ(FindRubberCurve(target, RFX_AUX1, 0), nullptr);
        const RubberCurve* volume = FindRubberCurve(target, RFX_VOLUME, 0);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(Points(volume), Points(FindRubberCurve(source, RFX_VOLUME, 0)));
        EXPECT_EQ(volume->rc_Flags, RC_SPLINE | RC_SHOWN);
        EXPECT_EQ(IsRubberCurveActive(target, RFX_VOLUME, 0), 1);
        EXPECT_EQ(FindRubberCurve(target, RFX_PANORAMA, 0) != nullptr, activeOnly == 0);
        EXPECT_FALSE(target->ple_CurveActive.IsSet(RFX_PANORAMA));
    }
    // Stored lists of curves: copy everything, then one id over a changed one.
    TCountedList stored;
    CountedListInit(&stored, -2);
    ASSERT_TRUE(CopyAllCurvesToList(&stored, &source->ple_CurveList));
    EXPECT_EQ(stored.count, 2);
    ASSERT_TRUE(SetRubberPoint(source, RFX_PANORAMA, 900, 77));
    ASSERT_TRUE(CopyCurveByIdToList(&stored, &source->ple_CurveList, RFX_PANORAMA));
    EXPECT_EQ(Points(FindCurveInList(&stored, RFX_PANORAMA, 0)),
              Points(FindRubberCurve(source, RFX_PANORAMA, 0)));
    EXPECT_TRUE(CopyCurveByIdToList(&stored, &source->ple_CurveList, RFX_AUX2)); // none there: fine
    EXPECT_EQ(stored.count, 2);
    FreeAllCurvesInList(&stored);
    EXPECT_EQ(stored.count, 0);
}

TEST_F(RubberCurveTest, RelativeCurvesFollowTheSourceLengthAndTheTransition) {
    PlayListEntry* o = MakeObject(0, 1000, 0);
    RubberCurve* relative = SetCurveFlags(o, RFX_VOLUME, RC_RELATIVE);
    RubberCurve* fixed = FindRubberCurve(o, RFX_PANORAMA, 1);
    AddCurvePoint(o, relative, 500, 1, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, fixed, 500, 1, 0, 0.0, 0, 0, -1.0, 0);
    EXPECT_DOUBLE_EQ(CountedListFirst<RubberPoint>(relative->rc_Points)->rp_RelPosition, 0.5);
    o->ple_EndSample = 2000;
    AdaptRubberCurvesToObject(o, nullptr, RUBBER_ADAPT_RELATIVE);
    EXPECT_EQ(CountedListFirst<RubberPoint>(relative->rc_Points)->rp_Position, 1000);
    EXPECT_EQ(CountedListFirst<RubberPoint>(fixed->rc_Points)->rp_Position, 500);

    // A transition-placed picture over the end of the clip before it, 400 samples of overlap.
    TCountedList track;
    CountedListInit(&track, -2);
    PlayListEntry* before = MakeObject(0, 1000, 0);
    PlayListEntry* fade = MakeObject(0, 1000, 600, picture.get());
    fade->ple_PictureFlags = 0x40000000u;
    ListAddTail(&track.list, &before->ple_Node, &track.count, -2);
    ListAddTail(&track.list, &fade->ple_Node, &track.count, -2);
    EXPECT_EQ(GetTransitionLengthBefore(fade), 400);
    RubberCurve* follows = SetCurveFlags(fade, RFX_VIDEO_LEVEL, RC_FOLLOWS_TRANSITION);
    AddCurvePoint(fade, follows, 900, 1, 0, 0.0, 0, 0, 0.5, 0);
    AdaptRubberCurvesToObject(fade, nullptr, RUBBER_ADAPT_RELATIVE); // not relative: untouched
    EXPECT_EQ(CountedListFirst<RubberPoint>(follows->rc_Points)->rp_Position, 900);
    AdaptRubberCurvesToObject(fade, nullptr, RUBBER_ADAPT_TRANSITION);
    EXPECT_EQ(CountedListFirst<RubberPoint>(follows->rc_Points)->rp_Position, 200);
}

TEST_F(RubberCurveTest, ScaleRemapAndShiftPlacePointsAsStated) {
    PlayListEntry* o = MakeObject(0, 1000, 0);
    RubberCurve* plain = FindRubberCurve(o, RFX_VOLUME, 1);
    RubberCurve* relative = SetCurveFlags(o, RFX_PANORAMA, RC_RELATIVE);
    for (RubberCurve* c : {plain, relative}) {
        InsertRubberPoint(c, 101, 0, 0, 0.0, 0, 0, -1.0);
        InsertRubberPoint(c, 900, 0, 0, 0.0, 0, 0, -1.0);
    }
    ScaleObjectCurvePositions(o, 1.5);
    EXPECT_EQ(Points(plain), (std::vector<std::pair<int32_t, int32_t>>{{152, 0}, {1350, 0}}));
    EXPECT_EQ(Points(relative), (std::vector<std::pair<int32_t, int32_t>>{{101, 0}, {900, 0}}));

    // Early points keep their distance to the start, late ones to the end.
    RemapCurvesToRange(&o->ple_CurveList, 0, 1000, 1.0, 0, 2000, 1.0);
    EXPECT_EQ(Points(relative), (std::vector<std::pair<int32_t, int32_t>>{{101, 0}, {1900, 0}}));
    EXPECT_DOUBLE_EQ(CountedListLast<RubberPoint>(relative->rc_Points)->rp_RelPosition, 0.95);
    ShiftCurvesToRange(&o->ple_CurveList, 0, 1.0, 500, 2.0);
    EXPECT_EQ(Points(relative), (std::vector<std::pair<int32_t, int32_t>>{{1202, 0}, {4800, 0}}));
}

TEST_F(RubberCurveTest, NeighbourSearchesAroundAStep) {
    RubberCurve* c = CreateRubberCurve(RFX_PANORAMA);
    RubberPoint* p100 = InsertRubberPoint(c, 100, 1, 0, 0.0, 0, 0, -1.0);
    RubberPoint* s1 = InsertRubberPoint(c, 300, 2, 0, 0.0, 0, 0, -1.0);
    RubberPoint* s2 = InsertRubberPoint(c, 300, 3, 0, 0.0, 0, 0, -1.0);
    RubberPoint* p600 = InsertRubberPoint(c, 600, 4, 0, 0.0, 0, 0, -1.0);
    struct Case {
        int32_t x;
        RubberPoint *nearest, *next, *prev;
    };
    const Case cases[] = {
        {0, p100, p100, nullptr}, {120, p100, s1, nullptr},   {200, p100, s1, p100},
        {201, s1, s1, p100},      {290, s1, p600, p100},      {450, s1, nullptr, s1},
        {610, p600, nullptr, s2}, {700, p600, nullptr, p600},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(NearestPoint(c, k.x), k.nearest) << k.x;
        EXPECT_EQ(NextPointAfter(c, k.x), k.next) << k.x;
        EXPECT_EQ(PrevPointBefore(c, k.x), k.prev) << k.x;
    }
    EXPECT_EQ(NextPointOrLast(c, 700), p600);
    EXPECT_EQ(PrevPointOrFirst(c, 0), p100);
    EXPECT_EQ(FindOrCreatePointNear(c, 349, 0), s1);
    EXPECT_EQ(FindOrCreatePointNear(c, 350, 0), nullptr);

    PlayListEntry* o = MakeObject(0, 1000, 0);
    AttachRubberCurve(o, c);
    struct ValueCase {
        int32_t x, atOrAfter, atOrBefore;
    };
    const ValueCase values[] = {{0, 4, 1},   {-5, 4, 0},  {50, 1, 1},  {250, 2, 1},
                                {300, 2, 2}, {301, 4, 3}, {5000, 4, 4}};
    for (const ValueCase& k : values) {
        EXPECT_EQ(GetPointValueAtOrAfter(o, RFX_PANORAMA, k.x), k.atOrAfter) << k.x;
        EXPECT_EQ(GetPointValueAtOrBefore(o, RFX_PANORAMA, k.x), k.atOrBefore) << k.x;
    }
    EXPECT_EQ(GetPointValueAtOrAfter(o, RFX_VOLUME, 10), 32767); // no curve: the default
    SelectPoint(s2, 1);
    SelectPoint(p600, 1);
    EXPECT_EQ(FirstSelectedPointById(o, RFX_PANORAMA), s2);
    EXPECT_EQ(NextSelectedPointAfter(c, s1), p600);
    ClearPointSelection(o, RFX_PANORAMA);
    EXPECT_EQ(FirstSelectedPoint(c), nullptr);
    DeletePointsInRange(o, RFX_PANORAMA, 100, 300); // [100, 300)
    EXPECT_EQ(Points(c), (std::vector<std::pair<int32_t, int32_t>>{{300, 2}, {300, 3}, {600, 4}}));
    DeletePointsInRange(o, RFX_PANORAMA, 600, 300); // (300, 600]
    EXPECT_EQ(Points(c), (std::vector<std::pair<int32_t, int32_t>>{{300, 2}, {300, 3}}));
}

TEST_F(RubberCurveTest, SearchedValuesMatchTheWalkThroughEveryKindOfEdit) {
    PlayListEntry* o = MakeObject(1000, 31000, 500, nullptr, 1.25f);
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 1);
    // A byte copy of a curve has no index of its own and is searched point by point.
    std::mt19937 rng(7);
    auto rnd = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        const int action = rnd(0, 9);
        RubberPoint* any = NearestPoint(c, rnd(0, 40000));
        if (action < 5)
            AddCurvePoint(o, c, rnd(1000, 31000), rnd(-20000, 20000), 0, 0.0, 0, 0, -1.0, 1);
        else if (action < 7 && any)
            DeleteCurvePoint(any, c);
        else if (action < 9 && any)
            MovePointClamped(o, c, any, rnd(0, 40000), rnd(-40000, 40000));
        else
            AppendRubberPoint(c, 40000 + round, rnd(-5, 5), 0, -1.0);
        for (int probe = 0; probe < 5; ++probe) {
            const int32_t t = rnd(-1000, 40000);
            ASSERT_EQ(GetCurveValueAt(o, c, t, 1.25), WalkValue(o, c, t, 1.25))
                << "round " << round << " t " << t;
        }
    }
    RubberCurve copy;
    std::memcpy(static_cast<void*>(&copy), c, sizeof copy);
    for (int32_t t = -1000; t < 42000; t += 97)
        ASSERT_EQ(GetCurveValueAt(o, &copy, t, 1.25), GetCurveValueAt(o, c, t, 1.25)) << t;
    // Points linked by code that does not report changes are still found.
    RubberPoint* late = CreateRubberListEntry("test", __LINE__);
    late->rp_Position = 60000;
    late->rp_Value = 4321;
    ListAddTail(&c->rc_Points.list, &late->rp_Node, &c->rc_Points.count, 0);
    EXPECT_EQ(GetCurveValueAt(o, c, 60000, 1.25), 4321);
}

TEST_F(RubberCurveTest, PositionsNearTheEndOfTheRangeAndExtremeValuesStayDefined) {
    PlayListEntry* o = MakeObject(0, 2147483000, 2147483000);
    EXPECT_EQ(TimelinePosToPointPos(o, INT32_MIN, 1.0), INT32_MIN);
    EXPECT_EQ(PointPosToTimelinePos(o, 2147483646, 1.0), INT32_MAX);
    EXPECT_EQ(SourcePosToPointPos(1 << 30 | 1, 2.0), INT32_MAX);
    EXPECT_EQ(SourcePosToPointPos(-(1 << 30) - 1, 2.0), INT32_MIN);
    EXPECT_EQ(PointPosToSourcePos(1000, 0.0), 1000);
    RubberCurve* c = FindRubberCurve(o, RFX_X_POSITION, 1);
    InsertRubberPoint(c, 0, INT32_MIN, 0, 0.0, 0, 0, -1.0);
    InsertRubberPoint(c, 600, INT32_MAX, 0, 0.0, 0, 0, -1.0);
    EXPECT_EQ(GetCurveValueAt(o, c, INT32_MAX, 1.0), INT32_MAX);
    EXPECT_EQ(GetCurveValueAt(o, c, 2147483300, 1.0), -1); // -0.5 rounded away from zero
    InvertCurveValues(o, RFX_X_POSITION);
    EXPECT_EQ(Points(c), (std::vector<std::pair<int32_t, int32_t>>{{0, INT32_MAX}, {600, -INT32_MAX}}));
    AddToPointValue(o, CountedListFirst<RubberPoint>(c->rc_Points), 5);
    EXPECT_EQ(CountedListFirst<RubberPoint>(c->rc_Points)->rp_Value, 32767);
    // A negative stretch factor does not keep the order: the walk of the rule is used.
    EXPECT_EQ(GetCurveValueAt(o, c, 2147483300, -1.0), WalkValue(o, c, 2147483300, -1.0));
}

TEST_F(RubberCurveTest, NeutralityFlagsAndRangeQueries) {
    PlayListEntry* o = MakeObject(0, 1000, 0);
    EXPECT_TRUE(IsCurveNeutral(o, RFX_VOLUME, 0));
    ASSERT_TRUE(SetRubberPoint(o, RFX_VOLUME, 100, 32767)); // the default: stays off
    EXPECT_TRUE(IsCurveNeutral(o, RFX_VOLUME, 0));
    EXPECT_FALSE(CurveHasNonDefaultPoint(o, RFX_VOLUME));
    ASSERT_TRUE(SetRubberPoint(o, RFX_VOLUME, 600, -40000)); // clamped to the range
    EXPECT_TRUE(CurveHasNonDefaultPoint(o, RFX_VOLUME));
    EXPECT_FALSE(IsCurveNeutral(o, RFX_VOLUME, 0));
    RubberCurve* c = FindRubberCurve(o, RFX_VOLUME, 0);
    EXPECT_EQ(GetPointValue(CountedListLast<RubberPoint>(c->rc_Points), RFX_VOLUME), -32768);
    EXPECT_EQ(GetPointValue(nullptr, RFX_VOLUME), 32767);
    InsertRubberPoint(c, 900, 90000, 0, 0.0, 0, 0, -1.0);
    UpdateCurveValueRange(c);
    EXPECT_EQ(c->rc_RangeLow, -32768);
    EXPECT_EQ(c->rc_RangeHigh, 90000);
    EXPECT_EQ(FindPointNear(o, RFX_VOLUME, 620, 21),
              CountedListNext(CountedListFirst<RubberPoint>(c->rc_Points)));
    EXPECT_EQ(FindPointNear(o, RFX_VOLUME, 620, 20), nullptr);
    o->ple_StartZeit = 100;
    o->ple_EndZeit = 1100;
    UpdatePointRelativePositions(o, c);
    EXPECT_DOUBLE_EQ(CountedListFirst<RubberPoint>(c->rc_Points)->rp_RelPosition, 0.1);

    // Flags: setting creates the curve, clearing does not; the edit curve must be switched on.
    EXPECT_EQ(GetCurveFlags(o, RFX_PANORAMA), 0u);
    EXPECT_EQ(ClearCurveFlags(o, RFX_PANORAMA, RC_SHOWN), nullptr);
    RubberCurve* pan = SetCurveFlags(o, RFX_PANORAMA, RC_EDIT_CURVE | RC_SPLINE);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(FindEditCurve(o), nullptr);
    SetRubberCurveActive(o, RFX_PANORAMA);
    EXPECT_EQ(FindEditCurve(o), pan);
    EXPECT_EQ(ClearCurveFlags(o, RFX_PANORAMA, RC_SPLINE), pan);
    EXPECT_EQ(GetCurveFlags(o, RFX_PANORAMA), RC_EDIT_CURVE);
    EXPECT_EQ(GetEditCurveId(o), -1);

    RubberCurve* fresh = RecreateRubberCurve(o, RFX_PANORAMA);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->rc_Flags, 0u);
    EXPECT_EQ(RecreateRubberCurve(o, -1), nullptr);
    RemoveAllCurves(o);
    EXPECT_EQ(o->ple_CurveList.count, 0);
    EXPECT_FALSE(o->ple_CurveActive.Any());
}

namespace {

struct FakeChainEffect {
    bool on = false;
    int switches = 0;
};
FakeChainEffect g_effect;
const CurveAudioEffectServices kFakeEffects{
    [](PlayListEntry*, ProjektInfo*) { return true; },
    [](PlayListEntry*, int32_t type, bool) -> void* {
        return type == AUDIO_EFFECT_3D_POSITION ? &g_effect : nullptr;
    },
    [](void* e) { return static_cast<FakeChainEffect*>(e)->on; },
    [](void* e, bool on) {
        static_cast<FakeChainEffect*>(e)->on = on;
        ++static_cast<FakeChainEffect*>(e)->switches;
    },
};

} // namespace

TEST_F(RubberCurveTest, PositionCurvesOfAudioObjectsSwitchTheirChainEffect) {
    g_effect = {};
    SetCurveAudioEffectServices(&kFakeEffects);
    PlayListEntry* o = MakeObject(0, 1000, 0);
    SetRubberCurveActive(o, FX_3D_XPOSITION);
    SetRubberCurveActive(o, FX_3D_ZPOSITION);
    EXPECT_TRUE(g_effect.on);
    EXPECT_EQ(g_effect.switches, 1);
    SetRubberCurvePassive(o, FX_3D_XPOSITION);
    EXPECT_TRUE(g_effect.on); // Z still drives it
    SetRubberCurvePassive(o, FX_3D_ZPOSITION);
    EXPECT_FALSE(g_effect.on);
    // Video objects have no effect chain.
    PlayListEntry* v = MakeObject(0, 1000, 0, picture.get());
    SetRubberCurveActive(v, FX_3D_YPOSITION);
    EXPECT_EQ(g_effect.switches, 2);
    SetCurveAudioEffectServices(nullptr);
}

TEST_F(RubberCurveTest, GroupKeyframesMergeTheFirstCurveOfEveryListedId) {
    PlayListEntry* o = MakeObject(0, 10000, 1000);
    RubberCurve* three = FindRubberCurve(o, 3, 1);
    RubberCurve* seven = FindRubberCurve(o, 7, 1);
    RubberCurve* forty = FindRubberCurve(o, 40, 1);
    AddCurvePoint(o, three, 100, 1, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, three, 300, 2, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, seven, 200, 3, RP_SELECTED, 0.0, 0, 0, -1.0, 0); // not listed
    AddCurvePoint(o, forty, 100, 4, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, forty, 500, 5, RP_SELECTED, 0.0, 0, 0, -1.0, 0);
    // A second curve of id 3 linked by hand: lookups by id find the first one only.
    RubberCurve* shadow = CreateRubberCurve(3);
    ListAddTail(&o->ple_CurveList.list, &shadow->rc_Node, &o->ple_CurveList.count, 0);
    AddCurvePoint(o, shadow, 900, 6, RP_SELECTED, 0.0, 0, 0, -1.0, 0);
    // Listed out of the object's order, twice, with an id without a curve and one out of range.
    const int32_t ids[] = {40, 3, 40, 5, 200, -1};
    RubberCurveGroup* group = NewRubberCurveGroup(o, nullptr, ids, 6);
    ASSERT_NE(group, nullptr);
    const auto keyframes = [&] {
        std::vector<std::pair<int32_t, uint32_t>> v;
        for (const RubberKeyframe& k : group->merged)
            v.emplace_back(k.position, k.flags);
        return v;
    };
    using Keys = std::vector<std::pair<int32_t, uint32_t>>;
    EXPECT_EQ(keyframes(), (Keys{{1100, 0}, {1300, 0}, {1500, RP_SELECTED}}));
    int32_t at = 0;
    EXPECT_TRUE(GroupFirstSelectedKeyframe(group, &at));
    EXPECT_EQ(at, 1500);
    EXPECT_FALSE(GroupNextSelectedKeyframe(group, 1500, &at));
    SelectPoint(CountedListFirst<RubberPoint>(three->rc_Points), 1);
    BuildMergedKeyframeList(group);
    EXPECT_EQ(keyframes(), (Keys{{1100, RP_SELECTED}, {1300, 0}, {1500, RP_SELECTED}}));
    EXPECT_TRUE(GroupFirstSelectedKeyframe(group, &at));
    EXPECT_EQ(at, 1100);
    EXPECT_TRUE(GroupNextSelectedKeyframe(group, 1100, &at));
    EXPECT_EQ(at, 1500);
    // Flags go to the same curves; a listed id without a curve gets one, the others none.
    EXPECT_EQ(GroupSetCurveFlags(group, RC_SPLINE), 6);
    EXPECT_EQ(LoadCurveFlags(three) & RC_SPLINE, RC_SPLINE);
    EXPECT_EQ(LoadCurveFlags(forty) & RC_SPLINE, RC_SPLINE);
    EXPECT_EQ(LoadCurveFlags(seven) & RC_SPLINE, 0u);
    EXPECT_EQ(LoadCurveFlags(shadow) & RC_SPLINE, 0u);
    ASSERT_NE(FindRubberCurve(o, 5, 0), nullptr);
    EXPECT_EQ(LoadCurveFlags(FindRubberCurve(o, 5, 0)), RC_SPLINE);
    EXPECT_EQ(o->ple_CurveList.count, 5);
    EXPECT_EQ(GroupGetCurveFlags(group), RC_SPLINE);
    FreeRubberCurveGroup(&group);
}

// The merged list is every listed curve's point positions sorted, one per position, selected when
// any point there is, whatever the layout: curves with the same positions (a key set on all of
// them), fewer, other or more positions than the first, steps, selections on any curve, a first
// curve without points.
TEST_F(RubberCurveTest, GroupKeyframesAreTheSortedUnionOfTheCurvesPoints) {
    struct Point {
        int32_t at;
        bool selected;
    };
    using Layout = std::vector<std::vector<Point>>;
    const struct {
        const char* name;
        Layout curves;
    } layouts[] = {
        {"same positions", {{{0, false}, {500, false}}, {{0, false}, {500, true}}, {{0, false}, {500, false}}}},
        {"fewer on the later", {{{0, false}, {200, false}, {500, false}}, {{200, true}}, {{0, false}, {500, false}}}},
        {"one more on the later", {{{0, false}, {500, false}}, {{0, false}, {300, true}, {500, false}}}},
        {"earlier on the later", {{{200, false}, {500, false}}, {{100, true}, {500, false}}}},
        {"later past the end", {{{0, false}, {200, false}}, {{0, true}, {200, false}, {900, false}}}},
        {"a step", {{{0, false}, {300, false}, {300, true}, {600, false}}, {{0, false}, {300, false}, {600, true}}}},
        {"first without points", {{}, {{100, true}, {400, false}}, {{100, false}, {400, false}}}},
    };
    const int32_t ids[] = {6, 7, 9};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        PlayListEntry* o = MakeObject(0, 10000, 1000);
        std::vector<std::pair<int32_t, uint32_t>> want;
        for (size_t c = 0; c < layout.curves.size(); ++c) {
            RubberCurve* curve = FindRubberCurve(o, ids[c], 1);
            for (const Point& p : layout.curves[c]) {
                ASSERT_NE(AppendRubberPoint(curve, p.at, 0, p.selected ? RP_SELECTED : 0u, -1.0), nullptr);
                want.emplace_back(1000 + p.at, p.selected ? RP_SELECTED : 0u);
            }
        }
        std::sort(want.begin(), want.end());
        std::vector<std::pair<int32_t, uint32_t>> merged;
        for (const auto& [at, flags] : want)
            if (!merged.empty() && merged.back().first == at)
                merged.back().second |= flags;
            else
                merged.emplace_back(at, flags);
        RubberCurveGroup* group = NewRubberCurveGroup(o, nullptr, ids, int32_t(std::size(ids)));
        ASSERT_NE(group, nullptr);
        for (int round = 0; round < 2; ++round) { // built anew over the list the first build left
            std::vector<std::pair<int32_t, uint32_t>> got;
            for (const RubberKeyframe& k : group->merged)
                got.emplace_back(k.position, k.flags);
            EXPECT_EQ(got, merged) << "round " << round;
            BuildMergedKeyframeList(group);
        }
        FreeRubberCurveGroup(&group);
    }
}

// A rebuild after any change of what the merged list is made of gives the list a new group makes,
// also when the change is made behind the curve functions' back (a flag or position written by
// hand); a store of a value alone changes nothing in it.
TEST_F(RubberCurveTest, ARebuiltKeyframeListIsTheOneANewGroupMakesAfterEveryChange) {
    struct Change {
        const char* what;
        void (*make)(PlayListEntry* o, RubberCurve* six, RubberCurve* seven);
    };
    const Change changes[] = {
        {"a value stored",
         [](PlayListEntry*, RubberCurve* six, RubberCurve*) {
             StorePointValue(six, CountedListFirst<RubberPoint>(six->rc_Points), 99);
         }},
        {"a position stored",
         [](PlayListEntry*, RubberCurve*, RubberCurve* seven) {
             StorePointPosition(seven, CountedListFirst<RubberPoint>(seven->rc_Points), 150);
         }},
        {"a position written by hand",
         [](PlayListEntry*, RubberCurve* six, RubberCurve*) {
             CountedListFirst<RubberPoint>(six->rc_Points)->rp_Position = 120;
         }},
        {"a point selected",
         [](PlayListEntry*, RubberCurve*, RubberCurve* seven) {
             SelectPoint(CountedListLast<RubberPoint>(seven->rc_Points), 1);
         }},
        {"a selection written by hand",
         [](PlayListEntry*, RubberCurve* six, RubberCurve*) {
             CountedListFirst<RubberPoint>(six->rc_Points)->rp_Flags |= RP_SELECTED;
         }},
        {"a point added", [](PlayListEntry* o, RubberCurve* six,
                             RubberCurve*) { AddCurvePoint(o, six, 700, 1, 0, 0.0, 0, 0, -1.0, 0); }},
        {"a point appended to the first curve",
         [](PlayListEntry*, RubberCurve* six, RubberCurve*) { AppendRubberPoint(six, 900, 1, 0, -1.0); }},
        {"a point deleted",
         [](PlayListEntry*, RubberCurve*, RubberCurve* seven) {
             DeleteCurvePoint(CountedListLast<RubberPoint>(seven->rc_Points), seven);
         }},
        {"a listed curve made",
         [](PlayListEntry* o, RubberCurve*, RubberCurve*) {
             AddCurvePoint(o, FindRubberCurve(o, 9, 1), 300, 1, 0, 0.0, 0, 0, -1.0, 0);
         }},
        {"a curve deleted", [](PlayListEntry* o, RubberCurve*, RubberCurve*) { DeleteRubberCurve(o, 7); }},
        {"the object moved",
         [](PlayListEntry* o, RubberCurve*, RubberCurve*) {
             o->ple_StartZeit += 40;
             o->ple_EndZeit += 40;
         }},
        {"the source start moved",
         [](PlayListEntry* o, RubberCurve*, RubberCurve*) { o->ple_StartSample += 10; }},
        {"stretched", [](PlayListEntry* o, RubberCurve*, RubberCurve*) { o->ple_TimeFactor = 2.0f; }},
    };
    const int32_t ids[] = {6, 7, 9};
    const auto keys = [](const RubberCurveGroup* g) {
        std::vector<std::pair<int32_t, uint32_t>> v;
        for (const RubberKeyframe& k : g->merged)
            v.emplace_back(k.position, k.flags);
        return v;
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = MakeObject(0, 10000, 1000);
        RubberCurve* six = FindRubberCurve(o, 6, 1);
        RubberCurve* seven = FindRubberCurve(o, 7, 1);
        for (int32_t at : {100, 500})
            for (RubberCurve* curve : {six, seven})
                ASSERT_NE(AddCurvePoint(o, curve, at, at / 10, 0, 0.0, 0, 0, -1.0, 0), nullptr);
        RubberCurveGroup* group = NewRubberCurveGroup(o, nullptr, ids, int32_t(std::size(ids)));
        ASSERT_NE(group, nullptr);
        BuildMergedKeyframeList(group); // nothing changed: the same list
        c.make(o, six, seven);
        BuildMergedKeyframeList(group);
        RubberCurveGroup* fresh = NewRubberCurveGroup(o, nullptr, ids, int32_t(std::size(ids)));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(keys(group), keys(fresh));
        EXPECT_EQ(group->allCurves, fresh->allCurves);
        FreeRubberCurveGroup(&fresh);
        FreeRubberCurveGroup(&group);
    }
}

// The first selected keyframe is the earliest place of any selected point of the listed curves,
// stretched or not and with a factor that turns the order round, wherever on the curves the
// selected points lie (the earliest one not on the first curve, nor first on its own).
TEST_F(RubberCurveTest, TheFirstSelectedKeyframeIsTheEarliestSelectedPointsPlace) {
    const int32_t ids[] = {6, 7, 9};
    // Point positions per curve; negative: selected.
    const std::vector<std::vector<int32_t>> curves = {{100, -700, 900}, {-400, 800}, {50, -600, -300}};
    for (float factor : {1.0f, 2.0f, 0.5f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "factor " << factor);
        PlayListEntry* o = MakeObject(0, 1000, 5000, nullptr, factor);
        const double f = GetCurveStretchFactor(o);
        bool any = false;
        int32_t want = 0;
        for (size_t c = 0; c < curves.size(); ++c) {
            RubberCurve* curve = FindRubberCurve(o, ids[c], 1);
            for (int32_t at : curves[c]) {
                const bool selected = at < 0;
                ASSERT_NE(AppendRubberPoint(curve, selected ? -at : at, 0, selected ? RP_SELECTED : 0u, -1.0),
                          nullptr);
                const int32_t place = PointPosToTimelinePos(o, selected ? -at : at, f);
                if (selected && (!any || place < want))
                    want = place, any = true;
            }
        }
        RubberCurveGroup* group = NewRubberCurveGroup(o, nullptr, ids, int32_t(std::size(ids)));
        ASSERT_NE(group, nullptr);
        int32_t at = -1;
        EXPECT_TRUE(GroupFirstSelectedKeyframe(group, &at));
        EXPECT_EQ(at, want);
        FreeRubberCurveGroup(&group);
    }
}

TEST_F(RubberCurveTest, LookupsSeeStoredValuesWhetherOrNotTheirArrayIsHeldElsewhere) {
    PlayListEntry* o = MakeObject(0, 10000, 0);
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 1);
    AddCurvePoint(o, c, 100, 10, 0, 0.0, 0, 0, -1.0, 0);
    RubberPoint* mid = AddCurvePoint(o, c, 500, 20, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, c, 900, 30, 0, 0.0, 0, 0, -1.0, 0);
    EXPECT_EQ(GetCurveValueAt(o, c, 500, 1.0), 20);
    {
        // As a reader on another thread that still holds the curve's array.
        const rubbercurves::PointArray held(c);
        StorePointValue(mid, 777);
        StorePointPosition(mid, 600);
        EXPECT_EQ(GetCurveValueAt(o, c, 600, 1.0), 777);
        EXPECT_EQ(GetCurveValueAt(o, c, 700, 1.0), 528); // 777 + 100 * (30 - 777) / 300
        EXPECT_EQ(NearestPoint(c, 590), mid);
    }
    // Released: the array takes the points again.
    StorePointValue(mid, -5);
    EXPECT_EQ(GetCurveValueAt(o, c, 600, 1.0), -5);
    StorePointPosition(mid, 200);
    EXPECT_EQ(GetCurveValueAt(o, c, 200, 1.0), -5);
    EXPECT_EQ(GetCurveValueAt(o, c, 180, 1.0), -2); // 10 + 80 * (-5 - 10) / 100
    EXPECT_EQ(NearestPoint(c, 240), mid);
}

// A write that says it settles the curve's value at its position says what every later read
// there gives; unstretched it claims it wherever the point lies there alone, and nothing where
// another point shares the position (a step, also at either end of the curve) or where the
// point caught lies beside the position. Linear and spline curves, short and long, stretched
// (where rounded positions may keep it from claiming) or not.
TEST_F(RubberCurveTest, AWriteThatSettlesTheValueAtItsPositionSaysWhatReadsThereGive) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> points; // source positions and values
        int32_t at;                                      // timeline position written
        bool settles;
    };
    const Case cases[] = {
        {"alone", {{100, 5}}, 100, true},
        {"first of two", {{100, 5}, {600, 9}}, 100, true},
        {"last of two", {{100, 5}, {600, 9}}, 600, true},
        {"middle", {{100, 5}, {300, 7}, {600, 9}}, 300, true},
        {"new between", {{100, 5}, {600, 9}}, 300, true},
        {"caught beside", {{100, 5}, {300, 7}, {600, 9}}, 320, false},
        {"step", {{100, 5}, {300, 7}, {300, -7}, {600, 9}}, 300, false},
        {"step at the end", {{100, 5}, {600, 9}, {600, -9}}, 600, false},
        {"step at the start", {{100, 5}, {100, -5}, {600, 9}}, 100, false},
        {"step of two", {{100, 5}, {100, -5}}, 100, false},
    };
    for (const Case& c : cases)
        for (float factor : {1.0f, 2.0f, 0.5f})
            for (int32_t start : {0, 250})
                for (bool spline : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.what << " factor " << factor << " from " << start
                                                    << (spline ? " spline" : ""));
                    PlayListEntry* o = MakeObject(0, 1000, start, nullptr, factor);
                    RubberCurve* curve = FindRubberCurve(o, RFX_PANORAMA, 1);
                    if (spline)
                        curve->rc_Flags |= RC_SPLINE;
                    for (auto [x, v] : c.points)
                        ASSERT_NE(AddCurvePoint(o, curve, x, v, 0, 1.0, 0, 0, -1.0, 1), nullptr);
                    const int32_t t = start + c.at;
                    int32_t known = 0;
                    ASSERT_TRUE(SetRubberPointKnown(o, RFX_PANORAMA, t, 1234, &known));
                    if (known != RUBBER_NO_VALUE)
                        EXPECT_EQ(known, GetRubberValueAt(o, t, RFX_PANORAMA));
                    if (factor == 1.0f)
                        EXPECT_EQ(known != RUBBER_NO_VALUE, c.settles);
                    else if (!c.settles)
                        EXPECT_EQ(known, RUBBER_NO_VALUE);
                }
}

// A key write that catches a point moves it as MovePointClamped moves the point found at the
// position, between the neighbours in its list and inside the span, whether the curve is short
// (walked) or not; the points are appended as given, also out of order and outside the span.
TEST_F(RubberCurveTest, AKeyWriteMovesTheCaughtPointAsAClampedMoveOfItDoes) {
    struct Case {
        const char* what;
        std::vector<int32_t> at; // point positions in list order
        int32_t t;               // timeline position written
    };
    const Case cases[] = {
        {"alone", {100}, 120},
        {"alone after the span", {1200}, 1190},
        {"alone before the span", {-30}, -10},
        {"first of two", {100, 600}, 90},
        {"last of two", {100, 600}, 630},
        {"second before the first", {600, 100}, 610},
        {"a step", {300, 300}, 300},
        {"both after the span", {1100, 1150}, 1140},
        {"middle of three", {100, 300, 600}, 310},
        {"three out of order", {100, 600, 300}, 620},
    };
    constexpr int32_t id = RFX_PANORAMA;
    for (const Case& c : cases)
        for (int32_t value : {7, 1 << 20}) {
            SCOPED_TRACE(testing::Message() << c.what << " value " << value);
            PlayListEntry* written = MakeObject(0, 1000, 0);
            PlayListEntry* moved = MakeObject(0, 1000, 0);
            RubberCurve* a = FindRubberCurve(written, id, 1);
            RubberCurve* b = FindRubberCurve(moved, id, 1);
            for (int32_t x : c.at) {
                ASSERT_NE(AppendRubberPoint(a, x, 1, 0, -1.0), nullptr);
                ASSERT_NE(AppendRubberPoint(b, x, 1, 0, -1.0), nullptr);
            }
            int32_t known = 0;
            ASSERT_TRUE(SetRubberPointKnown(written, id, c.t, value, &known));
            RubberPoint* p = FindPointAt(moved, b, c.t, 0);
            ASSERT_NE(p, nullptr);
            MovePointClamped(moved, b, p, LoadPointPosition(p), value);
            ASSERT_EQ(Points(a), Points(b));
            for (auto *q = CountedListFirst<RubberPoint>(a->rc_Points),
                      *r = CountedListFirst<RubberPoint>(b->rc_Points);
                 q && r; q = CountedListNext(q), r = CountedListNext(r))
                EXPECT_EQ(q->rp_RelPosition, r->rp_RelPosition);
            // The value is told only when no neighbour in the list lies at the position.
            const RubberPoint* prev = reinterpret_cast<const RubberPoint*>(ListPrev(&p->rp_Node));
            const RubberPoint* next = CountedListNext(p);
            const int32_t x = LoadPointPosition(p);
            const bool alone = x == c.t && (!prev || LoadPointPosition(prev) != x) &&
                               (!next || LoadPointPosition(next) != x);
            EXPECT_EQ(known, alone ? LoadPointValue(p) : RUBBER_NO_VALUE);
        }
}

// A curve holds a value at a position when writing it there would change nothing: the point the
// write catches lies there with the value and its place in the span, and the value leaves the
// switch as it is. Whatever it claims, the write then leaves every point and the switch alone.
TEST_F(RubberCurveTest, ACurveHoldsAValueExactlyWhereWritingItChangesNothing) {
    constexpr int32_t id = FX_3D_VIDEO_LEFT;
    const int32_t def = GetSFXDefaultValue(id, 0);
    const int32_t top = std::max(GetSFXMinValue(id), GetSFXMaxValue(id));
    ASSERT_LT(def + 5, top);
    struct Case {
        const char* what;
        std::vector<int32_t> at; // timeline positions written first, each with def + 5 (def when off)
        bool on;                 // the curve switched on
        int32_t t, value;        // asked; value relative to def, or top + 1 for above the range
        float factor;
        bool holds;
    };
    const int32_t above = 1 << 20;
    const Case cases[] = {
        {"there with the value", {1100, 1600}, true, 1100, 5, 1.0f, true},
        {"the last point", {1100, 1600}, true, 1600, 5, 1.0f, true},
        {"another value", {1100, 1600}, true, 1100, 6, 1.0f, false},
        {"caught beside", {1100, 1600}, true, 1120, 5, 1.0f, false},
        {"between", {1100, 1600}, true, 1300, 5, 1.0f, false},
        {"a longer curve", {1100, 1300, 1500, 1700}, true, 1500, 5, 1.0f, true},
        {"a longer curve, another value", {1100, 1300, 1500, 1700}, true, 1500, 4, 1.0f, false},
        {"off, the default there", {1100, 1600}, false, 1100, 0, 1.0f, true},
        {"off, a value that switches it on", {1100, 1600}, false, 1100, 5, 1.0f, false},
        {"above the range", {1100, 1600}, true, 1100, above, 1.0f, false},
        {"past the end", {1100, 1600}, true, 2100, 5, 1.0f, false},
        {"stretched", {1100, 1600}, true, 1600, 5, 2.0f, true},
        {"stretched, another value", {1100, 1600}, true, 1600, 7, 2.0f, false},
        {"no points", {}, true, 1100, 5, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = MakeObject(0, 1000, 1000, nullptr, c.factor);
        RubberCurve* curve = FindRubberCurve(o, id, 1);
        for (int32_t t : c.at)
            ASSERT_TRUE(SetRubberPoint(o, id, t, c.on ? def + 5 : def));
        if (c.on)
            SetRubberCurveActive(o, id);
        const int32_t value = c.value == above ? top + 1 : def + c.value;
        struct State {
            std::vector<std::pair<int32_t, int32_t>> points;
            std::vector<double> places;
            int32_t on;
            bool operator==(const State&) const = default;
        };
        const auto state = [&] {
            State s{Points(curve), {}, IsRubberCurveActive(o, id, 0)};
            for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
                s.places.push_back(p->rp_RelPosition);
            return s;
        };
        const State before = state();
        const bool holds = RubberPointHolds(o, id, c.t, value);
        EXPECT_EQ(holds, c.holds);
        SetRubberPoint(o, id, c.t, value);
        if (holds) {
            EXPECT_TRUE(state() == before);
        }
    }
    // A point whose place in the span is not the one a write gives is rewritten by the write.
    PlayListEntry* o = MakeObject(0, 1000, 1000);
    ASSERT_TRUE(SetRubberPoint(o, id, 1100, def + 5));
    ASSERT_TRUE(RubberPointHolds(o, id, 1100, def + 5));
    RubberPoint* first = CountedListFirst<RubberPoint>(FindRubberCurve(o, id, 0)->rc_Points);
    ASSERT_NE(first, nullptr);
    first->rp_RelPosition = 0.5;
    EXPECT_FALSE(RubberPointHolds(o, id, 1100, def + 5));
    EXPECT_FALSE(RubberPointHolds(nullptr, id, 1100, def + 5));
    EXPECT_FALSE(RubberPointHolds(o, id + 1, 1100, def)); // no curve
}

// Short curves are walked, longer ones looked up in their index: around the boundary every
// point is found and every value read, also after a store into a point and after a point is
// linked or unlinked.
TEST_F(RubberCurveTest, LookupsFindEveryPointOfShortAndLongerCurves) {
    PlayListEntry* o = MakeObject(0, 10000, 0);
    RubberCurve* c = FindRubberCurve(o, RFX_PANORAMA, 1);
    std::vector<RubberPoint*> points;
    const auto expectAll = [&](const char* what) {
        for (size_t i = 0; i < points.size(); ++i) {
            const int32_t at = LoadPointPosition(points[i]);
            EXPECT_EQ(GetCurveValueAt(o, c, at, 1.0), LoadPointValue(points[i])) << what << " point " << i;
            EXPECT_EQ(NearestPoint(c, at + 10), points[i]) << what << " point " << i;
        }
    };
    for (int32_t i = 0; i < 4; ++i) {
        points.push_back(AddCurvePoint(o, c, 1000 * (i + 1), 100 * (i + 1), 0, 0.0, 0, 0, -1.0, 0));
        expectAll("added");
        StorePointValue(points.back(), -50 * (i + 1));
        expectAll("stored");
    }
    while (!points.empty()) {
        DeleteCurvePoint(points.back(), c);
        points.pop_back();
        expectAll("deleted");
    }
    EXPECT_EQ(NearestPoint(c, 500), nullptr);
    // A step of two points, alone and with a point before it: its first point is the nearest on
    // either side, and the value at it is the step's left one.
    RubberPoint* first = AddCurvePoint(o, c, 500, 1, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, c, 500, 2, 0, 0.0, 0, 0, -1.0, 0);
    for (int round = 0; round < 2; ++round) {
        for (int32_t at : {400, 500, 600})
            EXPECT_EQ(NearestPoint(c, at), first) << "round " << round << " at " << at;
        EXPECT_EQ(GetCurveValueAt(o, c, 500, 1.0), 1) << "round " << round;
        AddCurvePoint(o, c, 100, 0, 0, 0.0, 0, 0, -1.0, 0);
    }
}

namespace {

// The lookups of a curve's array against those of a copy made now (its array built from the
// points afresh), at every position the points take and between them.
void ExpectLookupsAsFresh(PlayListEntry* o, RubberCurve* c, const char* what) {
    RubberCurve* fresh = CreateRubberCurve(c->rc_EffectId);
    ASSERT_TRUE(CopyCurvePoints(fresh, c));
    for (int32_t at = 0; at <= 10000; at += 50) {
        EXPECT_EQ(GetCurveValueAt(o, c, at, 1.0), GetCurveValueAt(o, fresh, at, 1.0)) << what << " at " << at;
        const RubberPoint* near = NearestPoint(c, at);
        const RubberPoint* freshNear = NearestPoint(fresh, at);
        ASSERT_EQ(near == nullptr, freshNear == nullptr) << what;
        if (near)
            EXPECT_EQ(LoadPointPosition(near), LoadPointPosition(freshNear)) << what << " at " << at;
    }
    FreeRubberCurve(&fresh);
}

// The array the curve's index holds now serves as it is: no point linked or unlinked, and its
// copies of the positions and values current (nothing stored into the points since).
bool ArrayKept(const RubberCurve* c) {
    const auto held = c->rc_Index->Load();
    return held && held->generation == c->rc_Index->generation.load() && held->count == c->rc_Points.count &&
           rubbercurves::CopiesCurrent(c, *held);
}

} // namespace

TEST_F(RubberCurveTest, AStoreRenewsTheLookupsOfItsOwnCurveOnly) {
    struct Case {
        const char* what;
        void (*write)(PlayListEntry* o, RubberCurve* a, RubberPoint* mid, PlayListEntry* copy);
        bool aKept, bKept; // the lookups' arrays stand after the write
    };
    const Case cases[] = {
        {"set",
         [](PlayListEntry* o, RubberCurve*, RubberPoint*, PlayListEntry*) {
             SetRubberPoint(o, RFX_PANORAMA, 500, 777);
         },
         false, true},
        {"insert",
         [](PlayListEntry* o, RubberCurve* a, RubberPoint*, PlayListEntry*) {
             AddCurvePoint(o, a, 700, -90, 0, 0.0, 0, 0, -1.0, 0);
         },
         false, true},
        {"step partner",
         [](PlayListEntry* o, RubberCurve* a, RubberPoint*, PlayListEntry*) {
             AddCurvePoint(o, a, 500, 60, 0, 0.0, 0, 0, -1.0, 0);
             AddCurvePoint(o, a, 500, 70, 0, 0.0, 0, 0, -1.0, 0); // the third at one place reuses the second
         },
         false, true},
        {"move",
         [](PlayListEntry* o, RubberCurve* a, RubberPoint* mid, PlayListEntry*) {
             MovePointClamped(o, a, mid, 650, 40);
         },
         false, true},
        {"reset",
         [](PlayListEntry* o, RubberCurve* a, RubberPoint* mid, PlayListEntry*) {
             ResetPointToDefault(o, a, mid);
         },
         false, true},
        {"delete",
         [](PlayListEntry*, RubberCurve* a, RubberPoint* mid, PlayListEntry*) { DeleteCurvePoint(mid, a); },
         false, true},
        {"invert",
         [](PlayListEntry* o, RubberCurve*, RubberPoint*, PlayListEntry*) {
             InvertCurveValues(o, RFX_PANORAMA);
         },
         false, true},
        // A store that is not told its curve may be of any curve.
        {"add to a value",
         [](PlayListEntry* o, RubberCurve*, RubberPoint* mid, PlayListEntry*) { AddToPointValue(o, mid, 5); },
         false, false},
        {"fields",
         [](PlayListEntry*, RubberCurve*, RubberPoint* mid, PlayListEntry*) {
             SetPointFields(mid, 300, 8, -1.0);
         },
         false, false},
        // Every curve of the object.
        {"scale positions",
         [](PlayListEntry* o, RubberCurve*, RubberPoint*, PlayListEntry*) {
             ScaleObjectCurvePositions(o, 0.5);
         },
         false, false},
        // The copy's curves are its own: writing them leaves the original's lookups standing.
        {"copy of the object",
         [](PlayListEntry* o, RubberCurve*, RubberPoint*, PlayListEntry* copy) {
             ASSERT_TRUE(CopyAllCurvesToNewList(&copy->ple_CurveList, &o->ple_CurveList));
             SetRubberPoint(copy, RFX_PANORAMA, 500, 123);
             AddCurvePoint(copy, FindRubberCurve(copy, RFX_VOLUME, 0), 700, 5, 0, 0.0, 0, 0, -1.0, 0);
             EXPECT_EQ(GetCurveValueAt(copy, FindRubberCurve(copy, RFX_PANORAMA, 0), 500, 1.0), 123);
         },
         true, true},
    };
    for (const Case& c : cases) {
        PlayListEntry* o = MakeObject(0, 10000, 0);
        PlayListEntry* copy = MakeObject(0, 10000, 0);
        RubberCurve* a = FindRubberCurve(o, RFX_PANORAMA, 1);
        RubberCurve* b = FindRubberCurve(o, RFX_VOLUME, 1);
        RubberPoint* mid = nullptr;
        for (RubberCurve* curve : {a, b}) {
            AddCurvePoint(o, curve, 100, 10, 0, 0.0, 0, 0, -1.0, 0);
            RubberPoint* p = AddCurvePoint(o, curve, 500, 20, 0, 0.0, 0, 0, -1.0, 0);
            AddCurvePoint(o, curve, 900, 30, 0, 0.0, 0, 0, -1.0, 0);
            if (curve == a)
                mid = p;
        }
        // Both arrays made and current before the write.
        EXPECT_EQ(GetCurveValueAt(o, a, 500, 1.0), 20);
        EXPECT_EQ(GetCurveValueAt(o, b, 500, 1.0), 20);
        ASSERT_TRUE(ArrayKept(a) && ArrayKept(b)) << c.what;
        c.write(o, a, mid, copy);
        EXPECT_EQ(ArrayKept(a), c.aKept) << c.what;
        EXPECT_EQ(ArrayKept(b), c.bKept) << c.what;
        ExpectLookupsAsFresh(o, a, c.what);
        ExpectLookupsAsFresh(o, b, c.what);
    }
}
