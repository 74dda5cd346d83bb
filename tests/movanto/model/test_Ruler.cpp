// The ruler: range commands, named ranges, mute and solo, object flag texts, and the marker area
// gestures with the vertical-drag zoom, on a real arrangement with START and END markers.
#include "model/Ruler.h"

#include "ArrangementFixture.h"
#include "audio/samples/PlaybackState.h"
#include "model/ArrangerRows.h"
#include "model/CursorStepping.h"
#include "model/DspMarker.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/Ranges.h"
#include "model/TrackViews.h"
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
        KnobLButtonUp(nullptr, 0, 0);
        SetPlaybackHooks(nullptr);
        if (a)
            ForgetArrangerViewLayout(a);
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

namespace {

bool g_playing = false;
bool Playing(ProjektInfo*, uint32_t) {
    return g_playing;
}
int32_t PlayPosition(ProjektInfo*) {
    return g_playing ? 30000 : -1;
}
const TPlaybackHooks kPlayback{&Playing, &PlayPosition, nullptr, nullptr, nullptr, nullptr, nullptr};

// The thumbs of view 0 as a window lays them out: the horizontal knob under the rows (x 100 ..
// 1100 over 0 .. 480000, 480 samples a pixel), the vertical one beside them, and view button 3.
class RulerThumbTest : public RulerTest {
protected:
    void SetUp() override {
        RulerTest::SetUp();
        ArrangerViewLayout* layout = GetArrangerViewLayout(a);
        layout->avl_Knobs[3] = RECT{100, 300, 1100, 311};
        layout->avl_Knobs[0] = RECT{1101, 50, 1110, 170};
        layout->avl_Buttons[0][2].vb_Rect = RECT{0, 300, 10, 311};
        a->pi_ViewLastTrack[0] = 3;
    }
    void SetSpan(int32_t start, int32_t end) {
        for (int i = 0; i < 3; ++i) {
            Track(a, i)->si_TrackViews[0].tvs_Start = start;
            Track(a, i)->si_TrackViews[0].tvs_End = end;
        }
    }
};

TEST_F(RulerThumbTest, ThePressOnAThumbDragsItBeforeMarkersOrObjectsSeeIt) {
    RulerLButtonDown(nullptr, a, 200, 305, 0, 1);
    EXPECT_TRUE(GetKnobDragState().kds_Active);
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
    RulerMouseMove(a, 250, 305, 0); // 50 pixels: 24000 samples
    EXPECT_EQ(Row()->tvs_Start, 24000);
    EXPECT_EQ(Row()->tvs_End, 124000);
    RulerLButtonUp(nullptr, a, 250, 305, 0, 80);
    EXPECT_FALSE(GetKnobDragState().kds_Active);
    EXPECT_EQ(start->mle_StartSample, 20000);
    EXPECT_EQ(end->mle_StartSample, 60000);
    // No window laid out view 1: its empty thumbs hold nothing, not even their corner.
    EXPECT_EQ(FindScrollKnobAt(a, 0, 0), -1);
}

TEST_F(RulerThumbTest, DoubleClicksOnTheThumbsPageZoomOutOrScrollTracks) {
    struct Case {
        int32_t start, end; // the span before
        int32_t x, y;
        int32_t wantStart, wantEnd;
    } const cases[] = {
        // 0 .. 100000: the thumb spans x 100 .. 308
        {0, 100000, 150, 305, 0, kSize},            // on it: the whole arrangement
        {0, 100000, 310, 305, 0, kSize},            // 2 pixels beside it still
        {0, 100000, 311, 305, 100000, 200000},      // 3 pixels: a page on
        {200000, 300000, 515, 305, 0, kSize},       // the thumb spans 517 .. 725
        {200000, 300000, 514, 305, 100000, 200000}, // a page back
        {200000, 300000, 5, 305, 225000, 275000},   // view button 3 zooms in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " over " + std::to_string(c.start));
        SetSpan(c.start, c.end);
        RulerLButtonDblClk(a, c.x, c.y, 0);
        KnobLButtonUp(a, c.x, c.y);
        EXPECT_EQ(Row()->tvs_Start, c.wantStart);
        EXPECT_EQ(Row()->tvs_End, c.wantEnd);
    }
    // The vertical thumb of one shown track out of three (y 90 .. 130): above it scrolls up,
    // below it down.
    a->pi_ViewFirstTrack[0] = 1;
    a->pi_ViewLastTrack[0] = 2;
    RulerLButtonDblClk(a, 1105, 60, 0);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 0);
    a->pi_ViewFirstTrack[0] = 1;
    a->pi_ViewLastTrack[0] = 2;
    RulerLButtonDblClk(a, 1105, 150, 0);
    EXPECT_EQ(a->pi_ViewFirstTrack[0], 2);
}

TEST_F(RulerThumbTest, TheRightButtonBesideTheThumbBringsTheNextObjectEdgeToTheMiddle) {
    AddObject(a, 1, 150000, 170000);
    AddObject(a, 2, 5000, 8000);
    SetSpan(200000, 300000); // middle 250000, thumb x 517 .. 725
    RulerRButtonDown(nullptr, a, 510, 305, 0);
    EXPECT_EQ(Row()->tvs_Start + (Row()->tvs_End - Row()->tvs_Start) / 2, 170000);
    RulerRButtonDown(nullptr, a, 1000, 305, 0); // from 170000 on: none after it
    EXPECT_EQ(Row()->tvs_Start, 120000);
    RulerRButtonDown(nullptr, a, 100, 305, 0);
    EXPECT_EQ(Row()->tvs_Start + (Row()->tvs_End - Row()->tvs_Start) / 2, 150000);
}

// A click on the START flag that comes up beside it: START goes under the mouse only when the
// click was short (or not measured) and playback ran when it began.
TEST_F(RulerTest, AShortClickOnTheStartFlagDuringPlaybackPutsStartWhereTheButtonCameUp) {
    SetPlaybackHooks(&kPlayback);
    struct Case {
        bool playing;
        int32_t clickMs;
        int32_t upX, upY;
        int32_t want;
    } const cases[] = {
        {true, 120, 500, 45, 40000}, {true, -1, 500, 45, 40000},   {true, 499, 500, 45, 40000},
        {true, 500, 500, 45, 20000}, {false, 120, 500, 45, 20000}, {true, 120, 302, 30, 20000}, // on the flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clickMs) + (c.playing ? " playing" : ""));
        MoveCursorEntry(a, start, 20000, -1, MCE_NO_LINKED, nullptr);
        a->RangeInfo.ri_Left = 20000;
        g_playing = c.playing;
        RulerLButtonDown(nullptr, a, 300, 30, 0, 1);
        ASSERT_EQ(a->pi_CurrentCursor, start);
        RulerLButtonUp(nullptr, a, c.upX, c.upY, 0, c.clickMs);
        EXPECT_EQ(start->mle_StartSample, c.want);
        EXPECT_EQ(a->RangeInfo.ri_Left, c.want);
    }
    g_playing = false;
}

TEST_F(RulerTest, TheZoomStopsAtHalfTheMinimumViewTime) {
    RulerLButtonDown(nullptr, a, 300, 30, 0, 1);
    RulerMouseMove(a, 300, 30 + 400, MK_CONTROL); // far below: zoom in as far as it goes
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, 50);
    RulerMouseMove(a, 300, 30 - 400, MK_CONTROL); // far above: never beyond the arrangement
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, kSize);
    RulerLButtonUp(nullptr, a, 300, 30, MK_CONTROL, 100);
}

// A wave project's range is selected in its rows: a new range from the press, the whole range
// moved from inside it, grown with Shift; bounds from the value when the row is zoomed in.
class WaveRangeTest : public RulerTest {
protected:
    void SetUp() override {
        RulerTest::SetUp();
        a->pi_Type = PI_TYPE_WAVE;
        for (int i = 0; i < 3; ++i) {
            SampleInfo* t = Track(a, i);
            t->si_MaxValue = 32767;
            t->si_MinValue = -32768;
            t->si_TrackViews[0].tvs_ValueTop = 32767;
            t->si_TrackViews[0].tvs_ValueBottom = -32768;
        }
        a->RangeInfo.ri_ViewWords[0] = 16000;
        a->RangeInfo.ri_ViewWords[1] = -16000;
    }
    // The records were made as an arrangement's and go as one.
    void TearDown() override {
        a->pi_Type = PI_TYPE_ARRANGEMENT;
        RulerTest::TearDown();
    }
    struct Range {
        int32_t left, right, top, bottom;
    };
    Range Now() const {
        return Range{a->RangeInfo.ri_Left, a->RangeInfo.ri_Right, a->RangeInfo.ri_ViewWords[0],
                     a->RangeInfo.ri_ViewWords[1]};
    }
};

TEST_F(WaveRangeTest, PressMoveAndReleaseSelectTheRange) {
    const int32_t mid = 70; // value about 0 in row 0 (y 50 .. 90)
    struct Case {
        const char* what;
        int32_t pressX;
        uint32_t keys;
        int32_t moveX;
        Range want;
    } const cases[] = {
        {"new range", 800, 0, 900, {70000, 80000, 32767, -32768}},
        {"dragged leftwards", 800, 0, 600, {50000, 70000, 32767, -32768}},
        {"the whole range", 500, 0, 600, {30000, 70000, 16000, -16000}},
        {"the whole range stops at the size", 500, 0, 1100, {60000, 100000, 16000, -16000}},
        {"grown with Shift", 900, MK_SHIFT, 950, {20000, 85000, 16000, -16000}},
        {"a click: empty, half the values", 800, 0, 800, {70000, 70000, 16383, -16384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->pi_Size = c.moveX == 1100 ? 100000 : kSize;
        a->RangeInfo.ri_Left = 20000;
        a->RangeInfo.ri_Right = 60000;
        a->RangeInfo.ri_ViewWords[0] = 16000;
        a->RangeInfo.ri_ViewWords[1] = -16000;
        RulerLButtonDown(nullptr, a, c.pressX, mid, c.keys, 1);
        EXPECT_TRUE(IsRulerSelectingRange());
        RangeCommandRight(a, RANGE_ALL, 0); // commands wait for the drag's end
        EXPECT_NE(a->RangeInfo.ri_Right, a->pi_Size);
        RulerMouseMove(a, c.moveX, mid, c.keys);
        RulerLButtonUp(nullptr, a, c.moveX, mid, c.keys, 100);
        EXPECT_FALSE(IsRulerSelectingRange());
        const Range r = Now();
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

TEST_F(WaveRangeTest, AZoomedRowSelectsFromTheValueUnderThePress) {
    TrackViewState* row = Row();
    row->tvs_ValueTop = 16383;
    row->tvs_ValueBottom = -16384;
    RulerLButtonDown(nullptr, a, 800, 60, 0, 1);
    const int32_t v0 = ViewYToValue(row, 60);
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[0], v0);
    RulerMouseMove(a, 900, 80, 0); // downwards: the bottom follows
    RulerLButtonUp(nullptr, a, 900, 80, 0, 100);
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[0], v0);
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[1], ViewYToValue(row, 80));
    EXPECT_GT(a->RangeInfo.ri_ViewWords[0], a->RangeInfo.ri_ViewWords[1]);
    // Up and left of the press (on the range's edge: a new range) both come back in order.
    RulerLButtonDown(nullptr, a, 800, 80, 0, 1);
    RulerMouseMove(a, 700, 55, 0);
    RulerLButtonUp(nullptr, a, 700, 55, 0, 100);
    EXPECT_EQ(a->RangeInfo.ri_Left, 60000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 70000);
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[0], ViewYToValue(row, 55));
    EXPECT_EQ(a->RangeInfo.ri_ViewWords[1], ViewYToValue(row, 80));
}

TEST_F(WaveRangeTest, ADoubleClickInsideTheRangeZoomsToItAndOutsideZoomsOut) {
    RulerLButtonDblClk(a, 500, 70, 0); // 40000, value 0: inside
    EXPECT_EQ(Row()->tvs_Start, 20000);
    EXPECT_EQ(Row()->tvs_End, 60000);
    EXPECT_EQ(a->RangeInfo.ri_Right, a->RangeInfo.ri_Left); // collapsed
    a->RangeInfo.ri_Right = 60000;
    RulerLButtonDblClk(a, 500, 70, 0); // the range is the view: zoom out
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, 80000);
    RulerLButtonDblClk(a, 500, 52, 0); // above the vertical bounds: zoom out
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, 160000);
    RulerLButtonDblClk(a, 500, 500, 0); // off every row: nothing
    EXPECT_EQ(Row()->tvs_End - Row()->tvs_Start, 160000);
}

} // namespace
