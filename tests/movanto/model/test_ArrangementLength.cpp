/*
 * Checks how an arrangement's length follows its last object, bounded below by a minimum taken
 * from the grid and above by a ceiling. UpdateArrangementLength is run with different switches for
 * shrinking, marker moves and the minimum, and the result is read from the size, the markers, the
 * marked range and the block reported to a notifier. That notifier is a plain function pointer
 * without a context argument, so what it records or changes is kept in file-level variables.
 */
#include "model/ArrangementLength.h"

#include "ArrangementFixture.h"

#include "model/Markers.h"
#include "model/ViewServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

// From and to bound the stretch between the old and the new length, lower value first. Shrinking
// from 480000 to 300000 is reported as 480000, 300000, 480000 with kind 1; growth has kind 2 in
// the cases below.
struct Notice {
    int32_t oldSize, from, to, kind;
    bool operator==(const Notice&) const = default;
};
std::vector<Notice> Notices;
void RecordNotice(ProjektInfo*, int32_t oldSize, int32_t from, int32_t to, int32_t kind) {
    Notices.push_back({oldSize, from, to, kind});
}

class ArrangementLengthTest : public ArrangementTest {
protected:
    // The minimum is 4 x division x step, here 4 x 4 x 12000 = 192000, and the expected lengths
    // below rest on it. The recorder is installed before the arrangement is created, so a notice
    // raised by creating it would also end up in the compared list.
    void SetUp() override {
        ArrangementTest::SetUp();
        Notices.clear();
        SetArrangementBlockNotifier(RecordNotice);
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        a->pi_RasterDivision = 4;
        a->pi_GridStep = 12000.0; // minimum length 192000
    }
    void TearDown() override {
        // Withdrawn before the base class cleans up, so that tearing down the arrangements cannot
        // call a recorder or a marker-moving notifier left by the case.
        SetArrangementBlockNotifier(nullptr);
        ArrangementTest::TearDown();
    }
    ProjektInfo* a = nullptr;
};

struct LengthCase {
    const char* name;
    int32_t objectStart, objectEnd; // no object when the end is 0
    int32_t size;
    int force, keepMinimum;
    int32_t expected;
    std::vector<Notice> notices;
};

// GoogleTest finds this overload by its argument type and prints the case name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const LengthCase& k, std::ostream* os) {
    *os << k.name;
}

class ArrangementLengthCases : public ArrangementLengthTest,
                               public ::testing::WithParamInterface<LengthCase> {};

TEST_P(ArrangementLengthCases, FollowsTheLastObjectAndReportsTheChangedBlock) {
    const LengthCase& k = GetParam();
    if (k.objectEnd)
        AddObject(a, 1, k.objectStart, k.objectEnd);
    // Set after the object is added, so the old size in the notice is the one from the case
    // whatever adding the object did to it.
    a->pi_Size = k.size;
    UpdateArrangementLength(a, k.force, 0, k.keepMinimum);
    EXPECT_EQ(a->pi_Size, k.expected);
    EXPECT_EQ(Notices, k.notices);
}

INSTANTIATE_TEST_SUITE_P(
    Arrangement, ArrangementLengthCases,
    ::testing::Values(
        LengthCase{"emptyKeepsTheMinimum", 0, 0, 0, 0, 1, 192000, {{0, 0, 192000, 2}}},
        LengthCase{"emptyDoesNotShrinkWithoutForce", 0, 0, 480000, 0, 0, 480000, {}},
        LengthCase{"emptyForcedToZero", 0, 0, 480000, 1, 0, 0, {{480000, 0, 480000, 1}}},
        LengthCase{"emptyForcedToTheMinimum", 0, 0, 480000, 1, 1, 192000, {{480000, 192000, 480000, 1}}},
        LengthCase{"grows", 100000, 600000, 480000, 0, 1, 600000, {{480000, 480000, 600000, 2}}},
        LengthCase{"shrinksWithForce", 0, 300000, 480000, 1, 1, 300000, {{480000, 300000, 480000, 1}}},
        // An object that claims to end behind the last position ends at the ceiling.
        LengthCase{"atTheCeiling",
                   2147000000,
                   2147483647,
                   480000,
                   0,
                   1,
                   2147483646,
                   {{480000, 480000, 2147483646, 2}}}),
    [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

// With both follow flags set, START goes from 5000 to 0 and END from 100000 to 300000, the end of
// the object, and the marked range takes over both values. The return value is nonzero when
// markers moved, which the last call shows by returning 0 on a settled arrangement.
TEST_F(ArrangementLengthTest, FollowingMarkersMoveAndTheRangeFollows) {
    AddObject(a, 0, 0, 300000);
    MarkerListEntry* start = SetCursorEntry(a, nullptr, MT_START, 5000, MLE_END_AT_LAST_OBJECT);
    MarkerListEntry* end = SetCursorEntry(a, nullptr, MT_END, 100000, MLE_END_AT_LAST_OBJECT);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_NE(UpdateArrangementLength(a, 1, 1, 1), 0);
    EXPECT_EQ(start->mle_StartSample, 0);
    EXPECT_EQ(end->mle_StartSample, 300000);
    EXPECT_EQ(a->RangeInfo.ri_Left, 0);
    EXPECT_EQ(a->RangeInfo.ri_Right, 300000);

    // An END that does not follow keeps its place, and a START behind it goes back to 0.
    end->mle_Flags &= ~MLE_END_AT_LAST_OBJECT;
    start->mle_Flags &= ~MLE_END_AT_LAST_OBJECT;
    start->mle_StartSample = 200000;
    end->mle_StartSample = 150000;
    EXPECT_NE(UpdateArrangementLength(a, 1, 1, 1), 0);
    EXPECT_EQ(end->mle_StartSample, 150000);
    EXPECT_EQ(start->mle_StartSample, 0);
    EXPECT_EQ(a->RangeInfo.ri_Right, 150000);
    // Nothing to move: no marker redraw.
    EXPECT_EQ(UpdateArrangementLength(a, 1, 1, 1), 0);
}

TEST_F(ArrangementLengthTest, FollowingEndOfAnEmptyArrangementSitsAtTheMinimum) {
    MarkerListEntry* end = SetCursorEntry(a, nullptr, MT_END, 100000, MLE_END_AT_LAST_OBJECT);
    UpdateArrangementLength(a, 1, 1, 1);
    EXPECT_EQ(end->mle_StartSample, 192000);
    EXPECT_EQ(a->pi_Size, 192000);
}

MarkerListEntry* MovedEnd = nullptr;
// Plays a notifier that disturbs a marker while the length is being updated. The update is called
// with marker moves switched off, so the position 100000 from before the call must be back
// afterwards, not 777.
void MoveEndAway(ProjektInfo*, int32_t, int32_t, int32_t, int32_t) {
    MovedEnd->mle_StartSample = 777;
}

TEST_F(ArrangementLengthTest, WithoutMarkerMovesTheMarkersReturnToWhereTheyWere) {
    AddObject(a, 0, 0, 600000);
    MovedEnd = SetCursorEntry(a, nullptr, MT_END, 100000, 0);
    SetArrangementBlockNotifier(MoveEndAway);
    EXPECT_NE(UpdateArrangementLength(a, 0, 0, 1), 0);
    EXPECT_EQ(MovedEnd->mle_StartSample, 100000);
    EXPECT_EQ(a->pi_Size, 600000);
}

// 4 x 4 x 1000.5 gives 16008. Products beyond int32 must be limited while still floating point,
// since converting them first is undefined. NaN needs care of its own: it fails every ordered
// comparison, so a plain check against both limits would let it through.
TEST_F(ArrangementLengthTest, MinimumLengthStaysInsideThePositions) {
    struct Case {
        int32_t division;
        double step;
        int32_t expected;
    } cases[] = {{4, 1000.5, 16008},
                 {4, 1e12, ARRANGEMENT_LENGTH_CEILING},
                 {16, 1 << 30, ARRANGEMENT_LENGTH_CEILING},
                 {4, -10.0, 0},
                 {4, std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& k : cases) {
        a->pi_RasterDivision = k.division;
        a->pi_GridStep = k.step;
        EXPECT_EQ(GetMinimumArrangementLength(a), k.expected) << k.step;
    }
    EXPECT_EQ(GetMinimumArrangementLength(nullptr), 0);
    a->pi_GridStep = 1e12;
    a->pi_Size = 0;
    UpdateArrangementLength(a, 0, 1, 1);
    EXPECT_EQ(a->pi_Size, ARRANGEMENT_LENGTH_CEILING);
}

TEST_F(ArrangementLengthTest, RedrawOnlyWhenTheLengthChanged) {
    // Equal to the minimum of the empty arrangement, so the first update changes nothing. Taking
    // the pending requests next keeps redraws from the set-up out of the count.
    a->pi_Size = 192000;
    int32_t counts[VR_COUNT];
    TakeViewRequests(a, counts);
    UpdateArrangementLengthAndRedraw(a, 0);
    EXPECT_EQ(GetViewRequestCount(a, VR_REDRAW_ARRANGEMENT), 0);
    PlayListEntry* o = AddObject(a, 0, 0, 500000);
    // Cleared so that PLE_CHANGED below can only come from the update. Track 1 holds no object and
    // must still be flagged as changed, because the new length affects its drawing too.
    o->ple_Flags = 0;
    UpdateArrangementLengthAndRedraw(a, 0);
    EXPECT_EQ(a->pi_Size, 500000);
    EXPECT_GE(GetViewRequestCount(a, VR_REDRAW_ARRANGEMENT), 1);
    EXPECT_TRUE(o->ple_Flags & PLE_CHANGED);
    EXPECT_NE(Track(a, 1)->si_ChangeWords[0], 0);
    UpdateArrangementLengthAndRedraw(nullptr, 1);
}

} // namespace
