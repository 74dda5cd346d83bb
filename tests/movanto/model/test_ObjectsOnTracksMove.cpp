/*
 * Exercises moving, trimming, slipping, extending, looping and rippling of objects on two tracks.
 * The fixture class places three known objects, and the tests check positions in time, positions
 * in the source, list order and flags after a call. Moves and trims return the distance they
 * really applied, which can be smaller than the one asked for. The edit tool word and the move
 * state are shared between calls, so tests check that operations leave them as they should and
 * clear the tool word afterwards.
 */
#include "model/ObjectsOnTracksMove.h"

#include "ObjectsOnTracksFixture.h"

#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/TimeStretch.h"

#include <gtest/gtest.h>

namespace {

using objectstest::ObjectsTest;

class ObjectsMoveTest : public ObjectsTest {
public:
    void SetUp() override {
        // The base setup has to run first, as the arrangement and the objects are built on what it
        // prepares.
        ObjectsTest::SetUp();
        a = Arrangement(2);
        clip = Add(Track(a, 0), 4800, 9600);
        next = Add(Track(a, 0), 19200, 24000);
        other = Add(Track(a, 1), 0, 4800);
        // Starts with just the changed flag, so any selection or move flag seen later comes from
        // the test or from the call under test.
        for (PlayListEntry* o : {clip, next, other})
            o->ple_Flags = PLE_CHANGED;
    }
    ProjektInfo* a = nullptr;
    PlayListEntry* clip = nullptr;
    PlayListEntry* next = nullptr;
    PlayListEntry* other = nullptr;
};

TEST_F(ObjectsMoveTest, WholeMoveResortsAndGivesBackTheSelectionAndTheTool) {
    other->ple_Flags |= PLE_SELECTED; // selected elsewhere: parked, not moved
    SetEditToolWord(0x4002u);
    // The clip goes from 4800..9600 to 33600..38400. That is behind the object starting at 19200,
    // so the track list has to be put in order again.
    EXPECT_EQ(MoveObjectBy(a, 28800, 0, clip, MOVE_FLAG_SINGLE_TOOL), 28800);
    EXPECT_EQ(clip->ple_StartZeit, 33600);
    EXPECT_EQ(clip->ple_EndZeit, 38400);
    EXPECT_EQ(modelwalk::FirstObject(Track(a, 0)), next);
    EXPECT_EQ(modelwalk::NextObject(next), clip);
    EXPECT_EQ(other->ple_StartZeit, 0);
    EXPECT_TRUE(other->ple_Flags & PLE_SELECTED);
    // The flag that parks a selection during the move must be gone afterwards, or a later call
    // could take it for a current one.
    EXPECT_FALSE(other->ple_Flags & PLE_WAS_SELECTED);
    EXPECT_FALSE(clip->ple_Flags & (PLE_SELECTED | PLE_MOVED));
    EXPECT_EQ(GetEditToolWord(), 0x4002u);
    SetEditToolWord(0);
}

TEST_F(ObjectsMoveTest, MovesStopAtZeroAndAtTheCeiling) {
    // The clip starts at 4800, so only 4800 of the 10000 asked for can be applied.
    EXPECT_EQ(MoveObjectBy(a, -10000, 0, clip, 0), -4800);
    EXPECT_EQ(clip->ple_StartZeit, 0);
    next->ple_StartZeit = 2147480000;
    // The end and its temporary twin are set together, and the source end matches the new length
    // of 3000. Up to the ceiling 2147483646 - 2147483000 = 646 remain.
    next->ple_EndZeit = next->ple_TempEndZeit = 2147483000;
    next->ple_EndSample = 3000;
    EXPECT_EQ(MoveObjectBy(a, 1000000, 0, next, 0), 646);
    EXPECT_EQ(next->ple_EndZeit, OBJ_POSITION_CEILING);
    // Only the limits: nothing moves.
    EXPECT_EQ(MoveObjectBy(a, -5000, 0, next, MOVE_FLAG_LIMITS_ONLY), -5000);
    EXPECT_EQ(next->ple_EndZeit, OBJ_POSITION_CEILING);
}

TEST_F(ObjectsMoveTest, TrackDeltaTakesTheObjectToItsNewTrack) {
    MoveObjectBy(a, 0, 1, clip, MOVE_FLAG_NO_PARTNERS);
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1);
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 2);
    // The clip keeps its time on the new track, so it sorts in behind the object that starts at 0.
    EXPECT_EQ(modelwalk::NextObject(other), clip);
    MoveObjectBy(a, 0, 5, clip, MOVE_FLAG_NO_PARTNERS); // beyond the last track: stays on it
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 2);
}

TEST_F(ObjectsMoveTest, TrimsChangeOneEdgeAndTheSourceWithIt) {
    // The start moves to 4800 + 1920 = 6720 and the source start by the same 1920, so the
    // remaining material stays at its place in time. The end trim works likewise: 4800 - 960 =
    // 3840.
    EXPECT_EQ(TrimObjectStart(a, 1920, clip, 0), 1920);
    EXPECT_EQ(clip->ple_StartZeit, 6720);
    EXPECT_EQ(clip->ple_EndZeit, 9600);
    EXPECT_EQ(clip->ple_StartSample, 1920);
    EXPECT_EQ(TrimObjectEnd(a, -960, clip, 0), -960);
    EXPECT_EQ(clip->ple_EndZeit, 8640);
    EXPECT_EQ(clip->ple_EndSample, 3840);
    // The move state is left clear for the next whole move.
    for (int i = 0; i < MOVE_STATE_WORDS; ++i)
        EXPECT_EQ(GetMoveState()[i], 0);
}

TEST_F(ObjectsMoveTest, FinishingUpdatesTheLength) {
    a->pi_Size = 24000;
    MoveObjectBy(a, 96000, 0, next, MOVE_FLAG_FINISH);
    // The moved object now ends at 24000 + 96000 = 120000, beyond the old length, so the
    // arrangement grows to that point.
    EXPECT_EQ(a->pi_Size, 120000);
    EXPECT_EQ(MoveObject(a, 10, 0, nullptr, 0, 0), 0);
}

} // namespace

namespace {

TEST_F(ObjectsMoveTest, SourceSlipsNudgesAndExtendsWithinTheMedia) {
    SampleInfo* media = model->Media(SI_MEMORY);
    media->si_Size = 96000;
    media->si_Channels = 1;
    clip->ple_Sample = media;
    clip->ple_StartSample = clip->ple_OrigStartSample = 1920;
    clip->ple_EndSample = clip->ple_OrigEndSample = 6720;

    NudgeObjectSource(a, 960, clip); // the source moves back by 960, the object stays
    EXPECT_EQ(clip->ple_StartSample, 960);
    EXPECT_EQ(clip->ple_EndSample, 5760);
    EXPECT_EQ(clip->ple_StartZeit, 4800);
    EXPECT_EQ(clip->ple_EndZeit, 9600);

    // A media shift against the delta: the start stays, the end follows the media start.
    EXPECT_EQ(SlipObject(a, -960, clip, 0), -960);
    EXPECT_EQ(clip->ple_StartSample, 1920);
    EXPECT_EQ(clip->ple_EndSample, 5760);
    EXPECT_EQ(clip->ple_StartZeit, 4800);
    EXPECT_EQ(clip->ple_EndZeit, 8640);

    const int32_t latest = GetObjectLatestEnd(clip);
    // Makes sure there is media left behind the object; without it the extension would have
    // nothing to show.
    ASSERT_GT(latest, clip->ple_EndZeit);
    ExtendObjectToMediaEnd(clip, a);
    EXPECT_EQ(clip->ple_EndZeit, latest);
    EXPECT_EQ(clip->ple_EndSample, 96000);
    // The media was attached by hand without raising its user count, so it is detached before the
    // object is freed.
    clip->ple_Sample = nullptr;
}

TEST_F(ObjectsMoveTest, LoopIsSetUpOnceFromTheStretchedSourceLength) {
    SampleInfo* media = model->Media(SI_MEMORY);
    media->si_Size = 96000;
    media->si_Channels = 1;
    clip->ple_Sample = media;
    clip->ple_TimeFactor = 2.0f;
    const int32_t length = GetObjectSourceLength(clip);
    SetupObjectLoop(clip);
    EXPECT_TRUE(clip->ple_Flags & PLE_LOOP_SET_UP);
    // The original loop points stay in source units, while ple_LoopEnd is the same length
    // stretched by the factor 2.
    EXPECT_EQ(clip->ple_OrigLoopStart, 0);
    EXPECT_EQ(clip->ple_OrigLoopEnd, length);
    EXPECT_EQ(clip->ple_LoopEnd, StretchedPosition(length, 2.0));
    // A deliberately wrong value: if the second call set the loop up again, it would be
    // overwritten.
    clip->ple_LoopEnd = 5;
    SetupObjectLoop(clip);
    EXPECT_EQ(clip->ple_LoopEnd, 5);
    clip->ple_Sample = nullptr;
}

TEST_F(ObjectsMoveTest, ChangedTracksAreMarkedForTheViewsAndTheCountersCleared) {
    // Only the second track reports a change, so the first one proves that unchanged tracks are
    // not redrawn.
    Track(a, 1)->si_ChangeWords[1] = 3;
    RedrawChangedTracks(a);
    EXPECT_TRUE(Track(a, 1)->si_TrackViews[0].tvs_Flags & TVS_DRAW_AGAIN);
    EXPECT_FALSE(Track(a, 0)->si_TrackViews[0].tvs_Flags & TVS_DRAW_AGAIN);
    EXPECT_EQ(Track(a, 1)->si_ChangeWords[1], 0);
}

TEST_F(ObjectsMoveTest, RippleKeepsTheSelectionAndTheTool) {
    other->ple_Flags |= PLE_SELECTED;
    SetEditToolWord(0x2u);
    // Run with both values of the last argument, since each path has to restore the selection and
    // the tool word.
    EXPECT_TRUE(RippleFromObject(a, clip, 1));
    EXPECT_TRUE(RippleFromObject(a, clip, 0));
    EXPECT_EQ(GetEditToolWord(), 0x2u);
    EXPECT_TRUE(other->ple_Flags & PLE_SELECTED);
    EXPECT_FALSE(other->ple_Flags & PLE_WAS_SELECTED);
    EXPECT_TRUE(clip->ple_Flags & PLE_CHANGED);
    SetEditToolWord(0);
}

} // namespace
