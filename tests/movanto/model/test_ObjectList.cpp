// Object list operations: sorted insertion, media limits of edge drags, stretch limits, the
// frame-raster correction, groups, track moves and the active mark.
#include "model/ObjectList.h"

#include "ObjectListFixture.h"
#include "RuViCore/NumericHelpers.h"
#include "model/ObjectListServices.h"
#include "model/SearchServices.h"
#include "model/TimeStretch.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using objectlisttest::ObjectListTest;

namespace {

// Lists the objects front to back, so a test can compare the whole track order in one check. The
// pointers are borrowed: the list keeps the objects.
std::vector<PlayListEntry*> Order(SampleInfo* track) {
    std::vector<PlayListEntry*> out;
    for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o; o = CountedListNext(o))
        out.push_back(o);
    return out;
}

} // namespace

TEST_F(ObjectListTest, SortedInsertionPlacesEqualStartsByDirection) {
    SampleInfo* t = model.Track(a, 0);
    PlayListEntry* first = model.AddObject(t, 100, 200);
    PlayListEntry* equal = model.AddObject(t, 200, 300);
    PlayListEntry* last = model.AddObject(t, 300, 400);
    // The flag decides ties only: with true the new object at 200 lands behind the existing one at
    // 200, with false in front of it.
    for (bool fromEnd : {true, false}) {
        PlayListEntry* n = CreatePlayListEntry("test", __LINE__, 0);
        n->ple_StartZeit = 200;
        InsertObjectSorted(n, t, fromEnd);
        const std::vector<PlayListEntry*> expected = fromEnd
                                                         ? std::vector<PlayListEntry*>{first, equal, n, last}
                                                         : std::vector<PlayListEntry*>{first, n, equal, last};
        EXPECT_EQ(Order(t), expected) << "fromEnd " << fromEnd;
        EXPECT_EQ(t->si_PlayListEntryList.count, 4);
        // Unlink first, through the list's own counter, then free. Otherwise the list would keep a
        // dangling node, and the second pass would find more than the three original objects.
        ListRemove(&n->ple_Node, &t->si_PlayListEntryList.count, 0);
        FreePlayListEntry(n);
    }
    // Before every object and behind every object.
    PlayListEntry* head = CreatePlayListEntry("test", __LINE__, 0);
    head->ple_StartZeit = 0;
    // Start 0 goes to the front although the flag is true, and 5000 goes to the back although it
    // is false: with distinct starts, position alone decides.
    InsertObjectSorted(head, t, true);
    PlayListEntry* tail = CreatePlayListEntry("test", __LINE__, 0);
    tail->ple_StartZeit = 5000;
    InsertObjectSorted(tail, t, false);
    EXPECT_EQ(Order(t), (std::vector<PlayListEntry*>{head, first, equal, last, tail}));
    InsertObjectSorted(nullptr, t, true); // tolerated
}

// Edge drags stop where the media ends: at sample 0, at the loop span, at the media end, at the
// position ceiling; a reversed object limits the other end of its media.
TEST_F(ObjectListTest, EdgeDragsStayInsideTheMedia) {
    // delta is the requested edge move and expected is what the clamp leaves of it. Every object
    // spans 1000 samples from startSample, so its media end is sample 1100 before a limit applies.
    struct Case {
        const char* what;
        bool startEdge;
        int32_t delta, expected;
        int32_t startSample, loopStart, loopEnd;
        bool reversed;
        int64_t mediaLength;
    };
    // The limits follow from the media span 100 to 1100. To the left there are 100 samples, or 60
    // with a loop start at 40. To the right there are 10000 - 1100 = 8900, or 1600 - 1100 = 500
    // with a loop end at 1600. In the last case the media would allow 2^31 - 1100, but the
    // timeline leaves less: 2147483646 - 21000.
    const Case cases[] = {
        {"start before sample 0", true, -500, -100, 100, 0, 0, false, 10000},
        {"start before the loop span", true, -500, -60, 100, 40, 2000, false, 10000},
        {"start inside the media", true, -50, -50, 100, 0, 0, false, 10000},
        {"end beyond the media", false, 9000, 8900, 100, 0, 0, false, 10000},
        {"end beyond the loop span", false, 9000, 500, 100, 40, 1600, false, 10000},
        {"reversed start edge limited by the media end", true, -9000, -8900, 100, 0, 0, true, 10000},
        {"reversed end edge limited by the media start", false, 500, 100, 100, 0, 0, true, 10000},
        {"media of 2^31 samples: the ceiling holds", false, INT_MAX, 2147483646 - 21000, 100, 0, 0, false,
         int64_t{1} << 31},
    };
    SampleInfo* track = model.Track(a, 0);
    for (const Case& c : cases) {
        // Each case adds another object at the same place and leaves the earlier ones on the
        // track, so the expected values also require that overlapping objects do not limit the
        // drag.
        PlayListEntry* o = model.AddObject(track, 20000, 21000, MediaOf(SI_MEMORY, c.mediaLength));
        o->ple_StartSample = c.startSample;
        o->ple_EndSample = c.startSample + 1000;
        o->ple_LoopStart = c.loopStart;
        o->ple_LoopEnd = c.loopEnd;
        if (c.reversed)
            Reverse(o);
        // The clamp works in place, so it gets a copy and the table entry stays as it was.
        int32_t d = c.delta;
        if (c.startEdge)
            ClampStartEdgeDelta(o, &d);
        else
            ClampEndEdgeDelta(o, &d);
        EXPECT_EQ(d, c.expected) << c.what;
    }
}

TEST_F(ObjectListTest, EdgeDragsKeepTheTimelineAndTheFades) {
    PlayListEntry* o = Clip(0, 1000, 3000, MediaOf(SI_MEMORY, 100000), 5000);
    o->ple_StartOffset = 400;
    o->ple_EndOffset = 600;
    // The media would allow the full move, since 5000 samples lie before the object's media start.
    // The timeline is tighter: the object starts at 1000.
    int32_t d = -5000;
    ClampStartEdgeDelta(o, &d);
    EXPECT_EQ(d, -1000) << "the start stops at position 0";
    // The fade-in ends at 1000 + 400 = 1400 and the fade-out begins at 3000 - 600 = 2400, which
    // leaves 1000 for the start edge.
    d = 5000;
    ClampStartEdgeDelta(o, &d);
    EXPECT_EQ(d, 1000) << "start + fade-in stays before end - fade-out";
    // The same gap seen from the other side: the fade-out may move back from 2400 to 1400, so the
    // end gives way by 1000 at most.
    d = -5000;
    ClampEndEdgeDelta(o, &d);
    EXPECT_EQ(d, -1000);
    // A crossfade does not hold the edge.
    o->ple_Flags |= PLE_START_XFADE | PLE_END_XFADE;
    d = 5000;
    ClampStartEdgeDelta(o, &d);
    // With the crossfade flags set, the offsets 400 and 600 no longer count, and the start may
    // travel the whole length, 3000 - 1000.
    EXPECT_EQ(d, 2000);

    // Fades longer than the object (a damaged file) never push the start before 0.
    PlayListEntry* damaged = Clip(2, 100, 200, MediaOf(SI_MEMORY, 100000), 5000);
    damaged->ple_StartOffset = 400;
    damaged->ple_EndOffset = 600;
    // Here the fade rule alone would ask for (200 - 600) - (100 + 400) = -900, which puts the
    // start at -800. The test fixes just the lower bound of the position, not the exact delta.
    d = 50;
    ClampStartEdgeDelta(damaged, &d);
    EXPECT_GE(damaged->ple_StartZeit + d, 0);

    // 2147483100 + 5000 does not fit into 32 bits, so the sum must not be formed in int32_t before
    // it is compared. The room left is 546.
    PlayListEntry* late = Clip(1, 2147483000, 2147483100, MediaOf(SI_MEMORY, 100000));
    d = 5000;
    ClampEndEdgeDelta(late, &d);
    EXPECT_EQ(d, 2147483646 - 2147483100) << "the position ceiling";
}

// The result tells whether a limit took hold, and reaching a limit exactly counts: 500 and 2000
// return true with the value unchanged, while 1999 returns false. Half of an odd source is rounded
// up, 1001 to 501. The last case doubles 2^31 to 2^32 and so needs 64-bit arithmetic throughout.
TEST(ObjectListStretch, LimitStretchRangeKeepsHalfToDouble) {
    struct Case {
        int64_t source, length, expected;
        bool changed;
    } const cases[] = {
        {1000, 0, 500, true},
        {1000, -7, 500, true},
        {1001, 100, 501, true},
        {1000, 500, 500, true},
        {1000, 600, 600, false},
        {1000, 1999, 1999, false},
        {1000, 2000, 2000, true},
        {1000, 9000, 2000, true},
        {int64_t{1} << 31, int64_t{1} << 40, int64_t{1} << 32, true},
    };
    for (const Case& c : cases) {
        int64_t v = c.length;
        EXPECT_EQ(LimitStretchRange(c.source, &v), c.changed) << c.source << " " << c.length;
        EXPECT_EQ(v, c.expected) << c.source << " " << c.length;
    }
}

TEST(ObjectListStretch, StretchedEndsNeverPassTheCeiling) {
    int64_t v = 1000;
    EXPECT_FALSE(CheckDeltaStretchEndSample(1000, &v, 1000000));
    EXPECT_EQ(v, 1000);
    // Media of 3e9 samples played at its own length would end beyond 2147483646.
    v = 1000;
    EXPECT_TRUE(CheckDeltaStretchEndSample(1000, &v, 3000000000LL));
    // The end is the source length times v / 1000. 2147483646 / 3000000000 * 1000 is 715.8, and
    // the fraction must be dropped: 715 ends at 2145000000, whereas 716 would end at 2148000000,
    // past the ceiling.
    EXPECT_EQ(v, 715);
    EXPECT_LE(RoundToInt64(3000000000.0 / (1000.0 / v), 0.5), 2147483646);
    // An empty span and an empty source do not divide by zero.
    v = 0;
    EXPECT_FALSE(CheckDeltaStretchEndSample(1000, &v, 3000000000LL));
    v = 1000;
    // The two zero cases differ: a zero value passes unchanged and reports false, while a zero
    // first argument forces the value to 0 and reports true.
    EXPECT_TRUE(CheckDeltaStretchEndSample(0, &v, 3000000000LL));
    EXPECT_EQ(v, 0);
}

TEST_F(ObjectListTest, StretchedObjectEdgesFollowTheStretchRules) {
    PlayListEntry* o = Clip(0, 0, 1000, MediaOf(SI_MEMORY, 100000));
    o->ple_Flags |= PLE_TIME_STRETCHED;
    ASSERT_TRUE(IsObjectTimeStretched(o));
    ASSERT_EQ(GetObjectSourceLength(o), 1000);
    // The source is 1000 long, so the stretched length must stay within 500 to 2000. A request for
    // 6000 is cut to 2000, which is a delta of 1000.
    int32_t d = 5000;
    ClampEndEdgeDelta(o, &d);
    EXPECT_EQ(d, 1000) << "at most twice the source";
    d = -900;
    ClampEndEdgeDelta(o, &d);
    EXPECT_EQ(d, -500) << "at least half the source";
    // Moving the start right shortens the object, so the lower limit applies: 1000 - 900 = 100 is
    // raised to 500, and 500 of the move remains.
    d = 900;
    ClampStartEdgeDelta(o, &d);
    EXPECT_EQ(d, 500);

    // Stretching the end by 1000 doubles the span: the tempo factor becomes one half.
    ExtendObjectEnd(o, 1000, a);
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a), 0.5f);
    EXPECT_EQ(o->ple_EndZeit, 2000);
    // ple_EndSample follows the stretched length, while ple_OrigEndSample keeps the source length.
    // Their ratio, 1000 to 2000, is the tempo factor 0.5, so overwriting the source end here would
    // lose the basis for later limits.
    EXPECT_EQ(o->ple_EndSample, 2000);
    EXPECT_EQ(o->ple_OrigEndSample, 1000) << "the source span stays";

    // An object without source material cannot be stretched at all.
    PlayListEntry* empty = Clip(1, 0, 1000, MediaOf(SI_MEMORY, 100000));
    empty->ple_Flags |= PLE_TIME_STRETCHED;
    // With a source length of 0, half and double are both 0, and the plain rule would shrink the
    // object by 1000. The clamp has to refuse the move instead.
    empty->ple_OrigEndSample = 0;
    d = 700;
    ClampEndEdgeDelta(empty, &d);
    EXPECT_EQ(d, 0);
}

TEST_F(ObjectListTest, FrameCorrectionAlignsMediaOnlyOnTheVideoRaster) {
    // 48000 Hz at 25 frames per second: a frame is 1920 samples.
    PlayListEntry* o = Clip(0, 10000, 20000, MediaOf(SI_MEMORY, 15000), 1000);
    a->pi_RasterUnit = 6;
    CorrectStartAndEndSample(a, o);
    EXPECT_EQ(o->ple_StartSample, 1000) << "nothing changes off the frame raster";
    EXPECT_EQ(o->ple_EndSample, 11000);
    EXPECT_EQ(o->ple_EndZeit, 20000);

    // The same object again with another raster unit, so the unit alone makes the difference.
    a->pi_RasterUnit = 3;
    CorrectStartAndEndSample(a, o);
    // Media origin 9000 goes to the nearest frame 9600; the span then runs past the media (15000).
    EXPECT_EQ(o->ple_StartSample, 400);
    EXPECT_EQ(o->ple_EndSample, 10400);
    EXPECT_EQ(o->ple_EndZeit, 20000);

    // The origin is -1920, exactly one frame before 0, so no shift is needed and the cut is seen
    // on its own: the media end 21920 drops to 15000, and the timeline end follows.
    PlayListEntry* tooLong = Clip(1, 0, 20000, MediaOf(SI_MEMORY, 15000), 1920);
    CorrectStartAndEndSample(a, tooLong);
    EXPECT_EQ(tooLong->ple_EndSample, 15000) << "cut back to the media";
    EXPECT_EQ(tooLong->ple_EndZeit, 15000 - 1920);

    // Media that ends before the object's media start leaves an empty object, not a negative one.
    PlayListEntry* past = Clip(2, 0, 1920, MediaOf(SI_MEMORY, 100), 3840);
    CorrectStartAndEndSample(a, past);
    EXPECT_EQ(past->ple_EndSample, past->ple_StartSample);
    EXPECT_EQ(past->ple_EndZeit, past->ple_StartZeit);
}

TEST_F(ObjectListTest, LoopingStartIsFoldedIntoTheLoopInOneStep) {
    PlayListEntry* o = Clip(0, 0, 1000, MediaOf(SI_MEMORY, 100000));
    o->ple_Flags |= PLE_LOOPING;
    o->ple_LoopStart = o->ple_OrigLoopStart = 100;
    o->ple_LoopEnd = o->ple_OrigLoopEnd = 101; // a loop of one sample
    // About two billion loop lengths lie between this start and the loop, so stepping back one
    // length at a time would practically hang. The distance to loop start 100 is 2147483738, which
    // overflows int32_t.
    o->ple_StartSample = o->ple_OrigStartSample = INT_MIN + 10;
    o->ple_EndSample = o->ple_OrigEndSample = INT_MIN + 1010;
    UpdateObjectSourceBounds(o, a, SOURCE_BOUNDS_BOTH);
    EXPECT_EQ(o->ple_StartSample, 100);
    // The end moves by the same amount as the start and is not folded by itself. The object keeps
    // its 1000 samples, although the loop is one sample long.
    EXPECT_EQ(o->ple_EndSample, 1100);
    EXPECT_EQ(o->ple_OrigStartSample, 100);
}

TEST_F(ObjectListTest, GroupsThatDriftedApartAreRealigned) {
    PlayListEntry* x = Clip(0, 1000, 3000, nullptr);
    PlayListEntry* y = Clip(1, 1100, 3000, nullptr); // drifted
    PlayListEntry* z = Clip(2, 1000, 1050, nullptr); // too short to follow
    TCountedList starts{};
    CountedListInit(&starts, -2);
    // All three are filed under time 1000, including y, which already starts at 1100. That yields
    // one group whose members disagree, the state the check has to repair.
    for (PlayListEntry* o : {x, y, z})
        ASSERT_TRUE(AddObjectToTimeGroup(&starts, o, 1000));
    ASSERT_EQ(starts.count, 1);
    CheckForStartChanges(&starts, starts.count);
    EXPECT_EQ(x->ple_StartZeit, 1100);
    // The new length is 3000 - 1100 = 1900. The media end must shrink with it, or the object would
    // hold more media than it has room for on the timeline.
    EXPECT_EQ(x->ple_EndSample, 1900);
    // Following the group to 1100 would put the start of z behind its end at 1050, so z stops
    // there with length 0.
    EXPECT_EQ(z->ple_StartZeit, 1050) << "never behind its own end";
    // This releases the groups, not their members: x and y are used again below.
    FreeObjectTimeGroups(&starts);
    EXPECT_EQ(starts.count, 0);

    TCountedList ends{};
    CountedListInit(&ends, -2);
    y->ple_EndZeit = 2500;
    for (PlayListEntry* o : {x, y})
        AddObjectToTimeGroup(&ends, o, 3000);
    CheckForEndChanges(&ends, ends.count);
    EXPECT_EQ(x->ple_EndZeit, 2500);
    // 1100 is the start that the first half of the test gave x, so this check depends on the start
    // pass having run before.
    EXPECT_EQ(x->ple_EndSample, x->ple_StartSample + 2500 - 1100);
    FreeObjectTimeGroups(&ends);
}

TEST_F(ObjectListTest, TrackMovesFollowTheLayout) {
    PlayListEntry* audio = Clip(1, 0, 100, MediaOf(SI_MEMORY, 1000));
    PlayListEntry* video = Clip(0, 0, 100, MediaOf(SI_VIDEO, 1000));
    // The row comes from the argument, not from the object: audio sits on track 1 but is also
    // tried from row 2. Under layout 0 row 1 reaches rows 0 to 3, hence -1 and 2. Under layout 2
    // row 0 is closed to audio, and the upper limit depends on the row: from 1 it gets to row 2,
    // from 2 to row 3.
    struct Case {
        int32_t layout;
        PlayListEntry* object;
        int32_t from, delta, expected;
    } const cases[] = {
        {0, audio, 1, -1, -1}, {0, audio, 1, 7, 2}, {0, audio, 1, -5, -1}, {2, audio, 1, -1, 0},
        {2, audio, 1, 2, 1},   {4, video, 0, 2, 0}, {2, audio, 2, 5, 1},
    };
    for (const Case& c : cases) {
        SetTrackLayoutKind(a, c.layout);
        int32_t d = c.delta;
        ClampTrackDelta(a, c.object, c.from, &d);
        EXPECT_EQ(d, c.expected) << "layout " << c.layout << " from " << c.from << " by " << c.delta;
    }
    // The smart tool moves between tracks on its own terms, unless the object takes part in a drag.
    SetTrackLayoutKind(a, 0);
    SetEditToolWord(0x402u);
    int32_t d = 9;
    ClampTrackDelta(a, audio, 1, &d);
    EXPECT_EQ(d, 9);
    audio->ple_Flags |= PLE_MOVED;
    // d still holds 9, because the call before left it alone. With the flag set the usual limit is
    // back: row 1 plus 2 is row 3.
    ClampTrackDelta(a, audio, 1, &d);
    EXPECT_EQ(d, 2);
}

TEST_F(ObjectListTest, ActiveMarkIsUniqueAndFound) {
    PlayListEntry* x = Clip(0, 0, 100, nullptr);
    PlayListEntry* y = Clip(2, 0, 100, nullptr);
    EXPECT_EQ(SetActiveObject(a, x, false), x);
    EXPECT_EQ(SetActiveObject(a, y, true), y);
    EXPECT_EQ(x->ple_EditFlags & PLE_EDIT_ACTIVE, 0u);
    EXPECT_NE(x->ple_Flags & PLE_CHANGED, 0u) << "the old one is redrawn";
    EXPECT_NE(y->ple_Flags & PLE_CHANGED, 0u);
    // The index starts at a value no track has, so the 2 below shows that the search wrote the
    // number of the track holding the object.
    int32_t index = -1;
    EXPECT_EQ(FindActiveObject(a, &index), y);
    EXPECT_EQ(index, 2);
    // A null object clears the mark, and the search accepts a null index when the caller does not
    // need the track.
    EXPECT_EQ(SetActiveObject(a, nullptr, false), nullptr);
    EXPECT_EQ(FindActiveObject(a, nullptr), nullptr);
    EXPECT_EQ(SetActiveObject(nullptr, x, false), nullptr);
}

TEST_F(ObjectListTest, SourceRangeFollowsTheLoopedMediaSpan) {
    ProjektInfo* source = model.AddWaveProjekt(5000, 1);
    PlayListEntry* o = Clip(0, 0, 1000, MediaOf(SI_MEMORY, 5000));
    o->ple_PI = source;
    o->ple_Flags |= PLE_LOOPING;
    o->ple_LoopStart = 100;
    o->ple_LoopEnd = 600;
    // Unfolded, the start at 700 lies behind the end at 300. Folding the start into the loop of
    // 500 samples gives 200, which puts the range back in order.
    o->ple_StartSample = 700; // 100 + 600 % 500
    o->ple_EndSample = 300;
    MarkObjectSourceRange(o);
    EXPECT_EQ(source->RangeInfo.ri_Left, 200);
    EXPECT_EQ(source->RangeInfo.ri_Right, 300);
    // Marking the range also makes the source project the one the media editor reports.
    EXPECT_EQ(GetMediaEditorProjekt(), source);
}

TEST_F(ObjectListTest, JoinedNeighboursHoldAMove) {
    Clip(0, 0, 1000, nullptr);
    PlayListEntry* clip = Clip(0, 1000, 2000, nullptr);
    Clip(0, 2000, 3000, nullptr);
    // A held join blocks a move towards that neighbour and lets the clip go the other way. Without
    // a join the neighbours do not count, and the timeline start alone limits the move to -1000.
    struct Case {
        uint32_t join;
        int32_t delta, expected;
    } const cases[] = {
        {PLE_JOIN_START_HELD, -500, 0},
        {PLE_JOIN_START_HELD, 300, 300},
        {PLE_JOIN_END_HELD, 500, 0},
        {PLE_JOIN_END_HELD, -300, -300},
        {0, -5000, -1000},
    };
    for (const Case& c : cases) {
        // Assigned rather than added, so the join of the case before does not carry over.
        clip->ple_JoinFlags = c.join;
        int32_t d = c.delta;
        ClampMoveByJoinedNeighbours(clip, &d);
        EXPECT_EQ(d, c.expected) << "join " << c.join << " by " << c.delta;
    }
}

TEST_F(ObjectListTest, MediaShiftStaysInsideTheMedia) {
    PlayListEntry* o = Clip(0, 5000, 6000, MediaOf(SI_MEMORY, 10000), 100);
    // A positive shift lowers the media start: 100 - 500 would be negative, so 100 remains. A
    // shift of -300 gives the span 400 to 1400, well inside 10000 samples.
    int32_t d = 500;
    ClampMediaShiftDelta(o, &d);
    EXPECT_EQ(d, 100) << "the media start stops at 0";
    d = -300;
    ClampMediaShiftDelta(o, &d);
    EXPECT_EQ(d, -300);
}

TEST_F(ObjectListTest, FrameMarksOfAnObjectAtItsMediaEnd) {
    // 48000 samples are 25 frames of 1920: the media length lies on the raster.
    PlayListEntry* o = Clip(0, 0, 47000, MediaOf(SI_MEMORY, 48000));
    // The twin has no media but the same span, and it is selected. It gets the end mark together
    // with the object that was checked.
    PlayListEntry* twin = Clip(1, 0, 47000, nullptr);
    twin->ple_Flags |= PLE_SELECTED;
    EXPECT_TRUE(CheckObjectFrameAlignment(o, a));
    EXPECT_NE(o->ple_EditFlags & PLE_EDIT_END_ON_FRAME, 0u);
    EXPECT_NE(o->ple_EditFlags & PLE_EDIT_LENGTH_ON_FRAME, 0u);
    EXPECT_NE(twin->ple_EditFlags & PLE_EDIT_END_ON_FRAME, 0u);
    ClearFrameAlignmentMarks(a);
    EXPECT_EQ((o->ple_EditFlags | twin->ple_EditFlags) & PLE_EDIT_END_ON_FRAME, 0u);

    // Neither the object end at 1000 nor the media length of 47000 is a multiple of 1920, so the
    // check fails and must leave no mark behind.
    PlayListEntry* off = Clip(2, 0, 1000, MediaOf(SI_MEMORY, 47000));
    EXPECT_FALSE(CheckObjectFrameAlignment(off, a));
    EXPECT_EQ(off->ple_EditFlags & (PLE_EDIT_END_ON_FRAME | PLE_EDIT_LENGTH_ON_FRAME), 0u);
}

TEST_F(ObjectListTest, LinkedChannelOfATwoTrackWaveProject) {
    ProjektInfo* source = model.AddWaveProjekt(5000, 1);
    model.AddTrack(source);
    PlayListEntry* left = Clip(0, 0, 1000, MediaOf(SI_MEMORY, 5000), 200);
    PlayListEntry* right = Clip(1, 0, 1000, MediaOf(SI_MEMORY, 5000), 200);
    left->ple_PI = right->ple_PI = source;
    EXPECT_EQ(FindLinkedChannelObject(a, left), nullptr) << "only a selected partner";
    right->ple_Flags |= PLE_SELECTED;
    EXPECT_EQ(FindLinkedChannelObject(a, left), right);
    // One sample of difference in the media start is enough to break the pair: the partner has to
    // play exactly the same part of the source.
    right->ple_StartSample = 201;
    EXPECT_EQ(FindLinkedChannelObject(a, left), nullptr);
}

TEST_F(ObjectListTest, TrackCountersAndTempoReset) {
    PlayListEntry* o = Clip(1, 0, 1000, MediaOf(SI_MEMORY, 5000));
    o->ple_Flags |= PLE_SELECTED;
    MarkTracksWithSelection(a);
    EXPECT_EQ(model.Track(a, 1)->si_ChangeWords[0], 1);
    EXPECT_EQ(model.Track(a, 0)->si_ChangeWords[0], 0);
    EXPECT_EQ(ClearTrackChangeCounters(a), model.Track(a, 3));
    EXPECT_EQ(model.Track(a, 1)->si_ChangeWords[0], 0);

    // This entry belongs to no track, so the tempo calls must work without a project and the test
    // has to free it itself.
    PlayListEntry* loose = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_TRUE(SetPlayListEntryTSPSResParams(loose, 2.0f, 0.0f, TSPS_SET_TEMPO, nullptr));
    EXPECT_FALSE(SetPlayListEntryTSPSResParams(loose, 0.0f, 0.0f, TSPS_SET_TEMPO, nullptr)) << "factor 0";
    // The flags are emptied so that PLE_CHANGED further down can come from the reset alone.
    loose->ple_Flags = 0;
    ResetObjectTempo(loose, true);
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(loose, TSPS_FACTOR_TEMPO, nullptr), 1.0f);
    EXPECT_NE(loose->ple_Flags & PLE_CHANGED, 0u);
    FreePlayListEntry(loose);
}

TEST_F(ObjectListTest, EdgeMovesKeepMediaAndSourceRangeInStep) {
    ProjektInfo* source = model.AddWaveProjekt(100000, 1);
    PlayListEntry* o = Clip(0, 1000, 3000, MediaOf(SI_MEMORY, 100000), 5000);
    o->ple_PI = source;
    MoveObjectStart(o, 200, a);
    EXPECT_EQ(o->ple_StartZeit, 1200);
    EXPECT_EQ(o->ple_StartSample, 5200);
    EXPECT_EQ(o->ple_OrigStartSample, 5200);
    EXPECT_EQ(o->ple_EndSample, 7000);
    ExtendObjectEnd(o, 500, a);
    EXPECT_EQ(o->ple_EndZeit, 3500);
    EXPECT_EQ(o->ple_EndSample, 7500);
    EXPECT_EQ(o->ple_OrigEndSample, 7500);
    EXPECT_EQ(source->RangeInfo.ri_Left, 5200);
    EXPECT_EQ(source->RangeInfo.ri_Right, 7500);
    // The three numbers apply to the timeline end, the media start and the media end. The timeline
    // start stays at 1200, and the lengths still agree: 7610 - 5210 = 3600 - 1200 = 2400.
    MoveObjectEdges(o, 100, 10, 110, a);
    EXPECT_EQ(o->ple_EndZeit, 3600);
    EXPECT_EQ(o->ple_StartSample, 5210);
    EXPECT_EQ(o->ple_EndSample, 7610);
    EXPECT_EQ(MoveObject(o, -200, a), o);
    EXPECT_EQ(o->ple_StartZeit, 1000);
    EXPECT_EQ(o->ple_EndZeit, 3400);

    // Played backwards, the start edge cuts the end of the media.
    PlayListEntry* back = Clip(1, 1000, 3000, MediaOf(SI_MEMORY, 100000), 5000);
    Reverse(back);
    MoveObjectStart(back, 200, a);
    EXPECT_EQ(back->ple_StartSample, 5000);
    // Reversed, the first sound heard is the last of the media, so moving the start by 200 takes
    // 7000 down to 6800. Shortening the end by 300 then raises the media start from 5000 to 5300.
    EXPECT_EQ(back->ple_EndSample, 6800);
    ExtendObjectEnd(back, -300, a);
    EXPECT_EQ(back->ple_StartSample, 5300);
    EXPECT_EQ(FindFirstAudioOrVideoObject(a), o);
}

// A frame that arrives for a thumbnail marks its object; the redraw of the marked rows must reach
// the arrangement's window, else the tile stays empty until the next edit.
TEST_F(ObjectListTest, RedrawingMarkedRowsAsksTheWindowToRepaint) {
    // Static, so that the lambda can reach them without a capture. They outlive the test body,
    // which is why the counter is set back before use.
    static int repaints = 0;
    static ProjektInfo* repainted = nullptr;
    repaints = 0;
    ArrangerViewPainter painter{};
    painter.redrawWindow = [](ProjektInfo* arrangement) {
        ++repaints;
        repainted = arrangement;
    };
    SetArrangerViewPainter(&painter);
    SampleInfo* t = model.Track(a, 1);
    PlayListEntry* o = model.AddObject(t, 100, 200);
    // A newly added object is not marked as changed here, so no row is drawn and the window is not
    // bothered.
    EXPECT_EQ(RedrawDirtyTrackViews(a), 0);
    EXPECT_EQ(repaints, 0);
    o->ple_Flags |= PLE_CHANGED;
    EXPECT_EQ(RedrawDirtyTrackViews(a), 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(repainted, a);
    EXPECT_NE(t->si_ChangeWords[0], 0);
    // The painter is a local object, so it is withdrawn before it goes out of scope. The checks
    // above are EXPECTs, which do not leave the test early, so a failed one still gets here.
    SetArrangerViewPainter(nullptr);
}
