// The ruler: range commands, named ranges, mute and solo, object flag texts, and the marker area
// gestures with the vertical-drag zoom, on a real arrangement with START and END markers.
#include "model/Ruler.h"

#include "ArrangementFixture.h"
#include "model/CursorStepping.h"
#include "model/DspMarker.h"
#include "model/Markers.h"
#include "model/Ranges.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using arrangementtest::ArrangementTest;

constexpr int32_t kSize = 480000;

class RulerTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(3, kSize);
        ASSERT_NE(a, nullptr);
        a->pi_RasterOn = 0;
        a->pi_ViewCount = 1;
        a->pi_ViewFirstTrack[0] = 0;
        // View 0: 1000 pixels from x 100 over 0 .. 100000, rows 40 high from y 50.
        for (int i = 0; i < 3; ++i) {
            TrackViewState& tvs = Track(a, i)->si_TrackViews[0];
            tvs.tvs_X = 100;
            tvs.tvs_Y = 50 + 40 * i;
            tvs.tvs_Width = 1000;
            tvs.tvs_Height = 40;
            tvs.tvs_Start = 0;
            tvs.tvs_End = 100000;
        }
        MarkerDescriptor s{20000, 20000, 0x7FFF, -0x8000, nullptr};
        MarkerDescriptor e{60000, 60000, 0x7FFF, -0x8000, nullptr};
        start = NewCursorEntry(a, MT_START, &s, nullptr);
        end = NewCursorEntry(a, MT_END, &e, nullptr);
        ASSERT_TRUE(start && end);
        a->RangeInfo.ri_Left = 20000;
        a->RangeInfo.ri_Right = 60000;
    }
    void TearDown() override {
        CancelRulerGesture();
        ArrangementTest::TearDown();
    }
    TrackViewState* Row() { return &Track(a, 0)->si_TrackViews[0]; }
    ProjektInfo* a = nullptr;
    MarkerListEntry* start = nullptr;
    MarkerListEntry* end = nullptr;
};

TEST_F(RulerTest, RangeCommandsMoveTheRangeAndItsMarkers) {
    struct Case {
        bool right;
        int32_t kind, amount;
        int32_t left0, right0;
        int32_t left, rightEnd;
    } const cases[] = {
        {false, RANGE_BOTH, -30000, 20000, 60000, 0, 30000}, // the start stops at 0
        {false, RANGE_START, 5000, 20000, 60000, 25000, 60000},
        {false, RANGE_END, -50000, 20000, 60000, 10000, 10000}, // the start follows the end
        {false, RANGE_COLLAPSE, 0, 20000, 60000, 20000, 20000},
        {false, RANGE_TO_EDGE, 0, 20000, 60000, 0, 60000},
        {false, RANGE_BY_LENGTH, 0, 50000, 90000, 10000, 50000},
        {false, RANGE_BY_LENGTH, 0, 20000, 60000, 20000, 60000}, // would pass 0: stays
        {false, RANGE_BOTH_TO_EDGE, 0, 20000, 60000, 0, 0},
        {false, RANGE_START_AT, 7000, 20000, 60000, 7000, 60000},
        {true, RANGE_BOTH, 450000, 20000, 60000, 470000, kSize}, // the end stops at the size
        {true, RANGE_START, 50000, 20000, 60000, 70000, 70000},  // the end follows the start
        {true, RANGE_END, 1000, 20000, 60000, 20000, 61000},
        {true, RANGE_COLLAPSE, 0, 20000, 60000, 60000, 60000},
        {true, RANGE_TO_EDGE, 0, 20000, 60000, 20000, kSize},
        {true, RANGE_BY_LENGTH, 0, 20000, 60000, 60000, 100000},
        {true, RANGE_BY_LENGTH, 0, 400000, 460000, 400000, 460000}, // would pass the end: stays
        {true, RANGE_BOTH_TO_EDGE, 0, 20000, 60000, kSize, kSize},
        {true, RANGE_ALL, 0, 20000, 60000, 0, kSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.right ? "right " : "left ") + std::to_string(c.kind));
        a->RangeInfo.ri_Left = c.left0;
        a->RangeInfo.ri_Right = c.right0;
        SetStartEndFromRange(a);
        if (c.right)
            RangeCommandRight(a, c.kind, c.amount);
        else
            RangeCommandLeft(a, c.kind, c.amount);
        EXPECT_EQ(a->RangeInfo.ri_Left, c.left);
        EXPECT_EQ(a->RangeInfo.ri_Right, c.rightEnd);
        if (c.left != c.rightEnd) {
            EXPECT_EQ(GetRangeStartPos(a), c.left);
            EXPECT_EQ(GetRangeEndPos(a), c.rightEnd);
        }
    }
    // An empty arrangement takes no command.
    a->pi_Size = 0;
    a->RangeInfo.ri_Left = 5;
    a->RangeInfo.ri_Right = 9;
    RangeCommandRight(a, RANGE_ALL, 0);
    RangeCommandLeft(a, RANGE_TO_EDGE, 0);
    EXPECT_EQ(a->RangeInfo.ri_Left, 5);
    EXPECT_EQ(a->RangeInfo.ri_Right, 9);
    RangeCommandLeft(nullptr, RANGE_BOTH, 1);
}

TEST_F(RulerTest, TheMarkedRangeBecomesANamedRange) {
    RangeListEntry* r = StoreRangeAsNamed(a, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->ble_Name, "F3");
    EXPECT_EQ(r->ble_Start, 20000);
    EXPECT_EQ(r->ble_End, 60000);
    RangeListEntry* eleventh = StoreRangeAsNamed(a, 11);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_STREQ(eleventh->ble_Name, "");
    EXPECT_EQ(StoreRangeAsNamed(a, 0), nullptr);
    EXPECT_EQ(StoreRangeAsNamed(a, RANGE_KEY_COUNT), nullptr);
    a->RangeInfo.ri_Right = a->RangeInfo.ri_Left;
    EXPECT_EQ(StoreRangeAsNamed(a, 4), nullptr);
}

TEST_F(RulerTest, MuteAndSoloSwitchTheMixerFlags) {
    auto flags = [&](int i) { return Track(a, i)->si_MixerBlock.tf_Flags & (TFX_FLAG_MUTE | TFX_FLAG_SOLO); };
    const int32_t changes = GetProjektChangeCount(a);
    EXPECT_TRUE(SetTrackMute(a, 1, 1, -1, 0, 0)); // toggled on
    EXPECT_EQ(flags(1), TFX_FLAG_MUTE);
    EXPECT_EQ(flags(0), 0u);
    EXPECT_TRUE(SetTrackSolo(a, 2, 1, 1, 0, 0));
    EXPECT_FALSE(SetTrackSolo(a, 2, 1, 1, 0, 0)); // already on: no change
    EXPECT_EQ(flags(2), TFX_FLAG_SOLO);
    EXPECT_GT(GetProjektChangeCount(a), changes);
    EXPECT_TRUE(SetTrackMute(a, 1, 1, -1, 0, 0)); // toggled off
    EXPECT_EQ(flags(1), 0u);
    // All tracks: -2 with the exclusive flag mutes every track, -1 unmutes them.
    EXPECT_TRUE(SetTrackMute(a, TRACK_ALL_ON, 1, 0, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(flags(i) & TFX_FLAG_MUTE) << i;
    EXPECT_TRUE(SetTrackMute(a, TRACK_ALL, 0, 0, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(flags(i) & TFX_FLAG_MUTE) << i;
    // Solo for all only when toggling.
    EXPECT_FALSE(SetTrackSolo(a, TRACK_ALL, 0, 1, 0, 0));
    EXPECT_EQ(flags(2), TFX_FLAG_SOLO);
    EXPECT_TRUE(SetTrackSolo(a, TRACK_ALL, 0, -1, 0, 0));
    EXPECT_EQ(flags(2), 0u);
    // Indices out of range change nothing.
    for (int32_t bad : {3, 100, -3, INT32_MIN}) {
        EXPECT_FALSE(SetTrackMute(a, bad, 1, -1, 0, 0)) << bad;
        EXPECT_FALSE(SetTrackSolo(a, bad, 1, -1, 0, 0)) << bad;
    }
    EXPECT_FALSE(SetTrackMute(nullptr, 0, 1, -1, 0, 0));
}

TEST_F(RulerTest, ASoloSilencesTheOtherTracksAndMuteMarksTheMutedOnes) {
    auto flags = [&](int i) -> uint32_t& { return Track(a, i)->si_MixerBlock.tf_Flags; };
    const uint32_t keep = TFX_FLAG_INITIALISED;
    flags(0) = keep | TFX_FLAG_MUTE;
    flags(1) = keep | TFX_FLAG_SOLO | TRACK_PLAY_SILENCED;
    flags(2) = keep | TRACK_PLAY_ENGINE_HELD | TRACK_PLAY_MUTED;
    ApplyTrackMuteSolo(a);
    EXPECT_EQ(flags(0), keep | TFX_FLAG_MUTE | TRACK_PLAY_MUTED | TRACK_PLAY_SILENCED);
    EXPECT_EQ(flags(1), keep | TFX_FLAG_SOLO);
    EXPECT_EQ(flags(2), keep | TRACK_PLAY_SILENCED);
    // Without a solo nothing is silenced; the mute stays.
    flags(1) &= ~TFX_FLAG_SOLO;
    ApplyTrackMuteSolo(a);
    EXPECT_EQ(flags(0), keep | TFX_FLAG_MUTE | TRACK_PLAY_MUTED);
    EXPECT_EQ(flags(1), keep);
    EXPECT_EQ(flags(2), keep);
    ApplyTrackMuteSolo(nullptr);
}

TEST_F(RulerTest, ObjectFlagTextsSetTheStatusWord) {
    struct Case {
        const char* text;
        uint32_t before, after;
        bool parsed;
    } const cases[] = {
        {"PQ $0012", 0, 0x08u | 0x02u | 0x12000u, true},
        {"THB $FFFF", 0, 0x01u | 0x10u | 0x04u | 0xFFFF000u, true},
        {"X $0001", 0xFFFFFFFFu, 0xF0000FE0u | 0x1000u, true}, // unknown letters set nothing
        {"P $12345", 0, 0x08u | 0x2345000u, true},             // the low 16 bits only
        {"PQ", 0xFFFFFFFFu, 0xF0000FE0u, false},
        {"$0012", 0xFFFFFFFFu, 0xF0000FE0u, false},
        {"P1 $0012", 0x1Fu, 0u, false},
        {"", 0x1Fu, 0u, false},
    };
    for (const Case& c : cases) {
        DspMarkerEntry m{};
        m.dme_Status = c.before;
        EXPECT_EQ(ParseObjectFlagString(&m, c.text), c.parsed) << c.text;
        EXPECT_EQ(m.dme_Status, c.after) << c.text;
    }
    DspMarkerEntry m{};
    m.dme_Status = 0xFFFFFFFFu;
    EXPECT_FALSE(ParseObjectFlagString(&m, nullptr));
    EXPECT_EQ(m.dme_Status, 0xF0000FE0u);
    EXPECT_FALSE(ParseObjectFlagString(nullptr, "P $0001"));
}

// The ruler over view 0 starts at y 50 - 16 - 12 = 22; the marker strip is y 26 .. 49.
TEST_F(RulerTest, TheMarkerStripReachesElevenPixelsBesideTheView) {
    struct Case {
        int32_t x, y;
        bool taken;
    } const cases[] = {{89, 40, true},  {88, 40, false},  {1111, 40, true}, {1112, 40, false},
                       {500, 26, true}, {500, 25, false}, {500, 49, true},  {500, 50, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        MoveCursorEntry(a, start, 20000, -1, 0, nullptr);
        MarkerListEntry* hit = nullptr;
        TrackViewState* row = MarkerAreaClick(nullptr, a, c.x, c.y, 0, 1, &hit);
        EXPECT_EQ(row != nullptr, c.taken);
        if (c.taken && c.x == 89)
            EXPECT_EQ(start->mle_StartSample, 0); // left of the view: its start
        if (!c.taken)
            EXPECT_EQ(start->mle_StartSample, 20000);
    }
    // Without the START flag a click beside the flags moves END.
    EXPECT_NE(MarkerAreaClick(nullptr, a, 900, 40, 0, 0, nullptr), nullptr);
    EXPECT_EQ(end->mle_StartSample, 80000);
    EXPECT_EQ(a->pi_CurrentCursor, end);
    EXPECT_EQ(MarkerAreaClick(nullptr, nullptr, 900, 40, 0, 0, nullptr), nullptr);
    RECT area{};
    EXPECT_TRUE(IsInMarkerArea(a, 89, 40, &area));
    EXPECT_EQ(area.top, 38);
    EXPECT_FALSE(IsInMarkerArea(a, 89, 37, nullptr));
}

TEST_F(RulerTest, AVerticalDragOnTheStartFlagZoomsAroundTheCursor) {
    // START at 20000 stands at x 300; its flag spans rows 26 .. 36.
    RulerLButtonDown(nullptr, a, 300, 30, 0, 1);
    ASSERT_EQ(GetRulerGestureRow(), Row());
    EXPECT_EQ(a->pi_CurrentCursor, start);
    EXPECT_TRUE(IsPointOnMarkerFlag(300, 30, a));
    // 30 pixels up: no zoom yet.
    RulerMouseMove(a, 300, 0, MK_CONTROL);
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, 100000);
    // 34 pixels up: e^(0.05 * 4).
    RulerMouseMove(a, 300, -4, MK_CONTROL);
    const int32_t zoomed = static_cast<int32_t>(100000 * std::exp(0.2));
    EXPECT_NEAR(Row()->tvs_End - Row()->tvs_Start, zoomed, 1);
    EXPECT_LE(Row()->tvs_Start, 20000);
    EXPECT_GE(Row()->tvs_End, 20000);
    EXPECT_EQ(start->mle_StartSample, 20000); // zooming does not move the marker
    RulerLButtonUp(nullptr, a, 300, -4, MK_CONTROL, 120);
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
    EXPECT_EQ(a->pi_CurrentCursor, nullptr);
}

TEST_F(RulerTest, DraggingTheEndFlagMovesTheRangeEnd) {
    // END at 60000 stands at x 700.
    RulerLButtonDown(nullptr, a, 700, 30, 0, 1);
    ASSERT_EQ(a->pi_CurrentCursor, end);
    RulerMouseMove(a, 800, 32, 0);
    EXPECT_EQ(end->mle_StartSample, 70000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 70000);
    RulerLButtonUp(nullptr, a, 800, 32, 0, 300);
    EXPECT_EQ(a->RangeInfo.ri_Right, 70000);
    EXPECT_EQ(a->RangeInfo.ri_Left, 20000);
    // A gesture cut short leaves no state behind.
    RulerLButtonDown(nullptr, a, 300, 30, 0, 1);
    ASSERT_NE(GetRulerGestureRow(), nullptr);
    CancelRulerGesture();
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
    RulerMouseMove(a, 500, 30, 0); // no gesture: the arranger's move, nothing here
    EXPECT_EQ(start->mle_StartSample, 20000);
}

TEST_F(RulerTest, TheRangeBarMarksTheNamedRangeOrTheGapUnderTheClick) {
    for (auto [from, to, key] : {std::tuple{10000, 30000, "A"}, {50000, 70000, "S"}}) {
        const RangeDescriptor d{from, to, "", key};
        ASSERT_NE(SetRange(a, &d), nullptr);
    }
    struct Case {
        int32_t x, y;
        bool taken;
        int32_t left, right;
    } const cases[] = {
        {300, 45, true, 10000, 30000}, // inside the first range (position 20000)
        {500, 40, true, 30000, 50000}, // between the ranges
        {900, 52, true, 70000, kSize}, // after the last one: up to the size
        {150, 50, true, 0, 10000},     // before the first
        {300, 39, false, 0, 0},        // 11 pixels above the row
        {300, 53, false, 0, 0},        // 3 pixels into it
        {1100, 45, false, 0, 0},       // right of the row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        a->RangeInfo.ri_Left = 1;
        a->RangeInfo.ri_Right = 2;
        EXPECT_EQ(SelectRangeAtBar(a, c.x, c.y), c.taken);
        if (c.taken) {
            EXPECT_EQ(a->RangeInfo.ri_Left, c.left);
            EXPECT_EQ(a->RangeInfo.ri_Right, c.right);
        }
    }
    RulerLButtonDblClk(a, 500, 45, 0);
    EXPECT_EQ(a->RangeInfo.ri_Right, 50000);
    EXPECT_FALSE(SelectRangeAtBar(nullptr, 300, 45));
}

TEST_F(RulerTest, AGestureWhoseArrangementIsGoneEndsWithoutTouchingIt) {
    RulerLButtonDown(nullptr, a, 300, 30, 0, 1);
    ASSERT_NE(GetRulerGestureRow(), nullptr);
    DeleteProjekt(a);
    a = nullptr;
    CancelRulerGesture();
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
}

TEST_F(RulerTest, NamedRangesAreCopiedInsideASpanOrShifted) {
    ProjektInfo* b = NewArrangement(1, kSize);
    ASSERT_NE(b, nullptr);
    for (auto [from, to, key, name] : {std::tuple{10000, 30000, "A", "one"}, {50000, 70000, "S", "two"}}) {
        const RangeDescriptor d{from, to, name, key};
        ASSERT_NE(SetRange(a, &d), nullptr);
    }
    CopyRangesInto(a, b, 40000, 80000); // only the second lies inside
    ASSERT_EQ(b->pi_RangeList.count, 1);
    RangeListEntry* r = FindRangeByKey(b, "S");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ble_Start, 10000);
    EXPECT_EQ(r->ble_End, 30000);
    EXPECT_STREQ(r->ble_Name, "two");
    CopyRangesShifted(a, b, 1000, 0); // both, the one of key S replaced
    EXPECT_EQ(b->pi_RangeList.count, 2);
    EXPECT_EQ(FindRangeByKey(b, "S")->ble_Start, 51000);
    EXPECT_EQ(FindRangeByKey(b, "A")->ble_End, 31000);
    CopyRangesShifted(a, nullptr, 0, 0);
    CopyRangesInto(a, a, 0, kSize);
    EXPECT_EQ(a->pi_RangeList.count, 2);
}

} // namespace
