// Track and clip queries: clip stepping past transitions, track indices and views, track ends,
// objects of a handler, clearing the selection and the synthesizer object length.
#include "model/TrackQueries.h"

#include "SearchTestModel.h"
#include "model/ObjectSearch.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

using searchtest::TestModel;

namespace {

// Objects are told apart by their media: the flag 0x1 stands behind the sound objects and 0x10
// behind the video ones.
class TrackQueriesTest : public ::testing::Test {
protected:
    // A transition is an ordinary video object of the same track with PLE2_TRANSITION set. It
    // overlaps its neighbours in time and takes part in the track's object order.
    PlayListEntry* Transition(SampleInfo* t, int32_t start, int32_t end) {
        PlayListEntry* o = model.AddObject(t, start, end, video);
        o->ple_Flags2 = PLE2_TRANSITION;
        return o;
    }

    // model must be declared before the pointers below, because members are initialised in
    // declaration order and each of them calls into it.
    TestModel model;
    SampleInfo* audio = model.Media(0x1);
    SampleInfo* video = model.Media(0x10);
    ProjektInfo* a = model.AddArrangement(3);
};

// Stepping skips no more than two transitions and then returns whatever comes next, even another
// transition. With three in a row, a step from the first clip ends on the third transition, and a
// second step is needed to reach the last clip.
TEST_F(TrackQueriesTest, ClipSteppingPassesOverAtMostTwoTransitions) {
    SampleInfo* t = model.Track(a, 0);
    PlayListEntry* first = model.AddObject(t, 0, 100, video);
    PlayListEntry* firstTransition = Transition(t, 90, 110);
    Transition(t, 100, 120);
    PlayListEntry* third = Transition(t, 110, 130);
    PlayListEntry* last = model.AddObject(t, 120, 300, video);

    EXPECT_EQ(GetNextClipObject(first), third);
    EXPECT_EQ(GetNextClipObject(third), last);
    // Going back from the last clip skips the transitions at 110 and 100 and stops at the one at
    // 90, so forward and backward steps do not mirror each other.
    EXPECT_EQ(GetPrevClipObject(last), firstTransition); // back past two of the three
    EXPECT_EQ(GetNextClipObject(last), nullptr);
    EXPECT_EQ(GetFirstClipObject(t), first);
    EXPECT_EQ(GetLastClipObject(t), last);
    // Unlike the stepping above, this looks for the transition next to the clip and gives null
    // where there is none.
    EXPECT_EQ(GetTransitionAfter(first), firstTransition);
    EXPECT_EQ(GetTransitionBefore(first), nullptr);
    EXPECT_EQ(GetFirstClipObject(model.Track(a, 1)), nullptr);
    EXPECT_EQ(GetNextClipObject(nullptr), nullptr);
}

// Clip indices leave transitions out: the object at 80 lies between c0 and c1, yet c1 has index 1.
TEST_F(TrackQueriesTest, ClipByIndexAndAtTime) {
    SampleInfo* t = model.Track(a, 0);
    PlayListEntry* c0 = model.AddObject(t, 0, 100, video);
    Transition(t, 80, 120);
    PlayListEntry* c1 = model.AddObject(t, 100, 250, video);
    PlayListEntry* c2 = model.AddObject(t, 250, 400, video);

    int32_t index = 1;
    EXPECT_EQ(GetClipObjectByIndex(t, &index), c1);
    EXPECT_EQ(index, 1);
    // An index past the end is lowered to that of the last clip and written back, so the caller
    // sees 2 in place of 7. An empty track has no clip to fall back on and gives null.
    index = 7;
    EXPECT_EQ(GetClipObjectByIndex(t, &index), c2);
    EXPECT_EQ(index, 2);
    index = 0;
    EXPECT_EQ(GetClipObjectByIndex(model.Track(a, 1), &index), nullptr);
    EXPECT_EQ(GetClipObjectByIndex(t, nullptr), nullptr);

    index = -1;
    EXPECT_EQ(FindClipObjectAtTime(a, 50, &index), c0);
    EXPECT_EQ(index, 0);
    // A clip's start belongs to it and its end does not: 250 is the end of c1 and the start of c2,
    // so c2 is found, and 400 finds nothing.
    EXPECT_EQ(FindClipObjectAtTime(a, 250, &index), c2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(FindClipObjectAtTime(a, 400, &index), nullptr);
}

// Lookups within an arrangement give -1 for a track or object that belongs to another one; the
// Anywhere variant needs no arrangement.
TEST_F(TrackQueriesTest, TrackIndicesAndViews) {
    SampleInfo* t1 = model.Track(a, 1);
    PlayListEntry* o = model.AddObject(t1, 0, 10, audio);
    ProjektInfo* other = model.AddArrangement(1);

    EXPECT_EQ(GetTrackIndex(a, t1), 1);
    EXPECT_EQ(GetTrackIndex(other, t1), -1);
    EXPECT_EQ(GetTrackIndexOfObject(a, o), 1);
    EXPECT_EQ(GetTrackIndexOfObject(other, o), -1);
    EXPECT_EQ(GetTrackIndexOfObjectAnywhere(o), 1);

    // A track with height 0 in a view is hidden there and is not counted, so track 1 moves up to
    // visible index 0 in view 1 and track 0 itself gets -1.
    model.Track(a, 0)->si_TrackViews[1].tvs_Height = 0;
    EXPECT_EQ(GetVisibleTrackIndex(a, t1, 1), 0);
    EXPECT_EQ(GetVisibleTrackIndex(a, model.Track(a, 0), 1), -1);
    EXPECT_EQ(GetVisibleTrackIndex(a, t1, 3), -1);

    a->pi_ViewFirstTrack[2] = 2;
    a->pi_CurrentView = 2;
    EXPECT_EQ(GetFirstTrackOfView(a, 2), model.Track(a, 2));
    EXPECT_EQ(GetCurrentTrackView(a), &model.Track(a, 2)->si_TrackViews[2]);
    // A negative current view is taken as view 0 rather than used as an array index.
    a->pi_CurrentView = -4;
    EXPECT_EQ(GetCurrentTrackView(a), &model.Track(a, 0)->si_TrackViews[0]);
    EXPECT_EQ(GetFirstTrackOfView(a, 3), nullptr);
    // The index here counts tracks, and the row comes from the current view, which falls back to 0
    // as above. With three tracks, 3 and -1 are out of range.
    EXPECT_EQ(GetTrackViewByIndex(a, 2), &model.Track(a, 2)->si_TrackViews[0]);
    EXPECT_EQ(GetTrackViewByIndex(a, 3), nullptr);
    EXPECT_EQ(GetTrackViewByIndex(a, -1), nullptr);

    int items[3] = {};
    // The set has three pointers but a count of 2, so item 2 must be refused although its pointer
    // is filled in. The count decides, not the pointer.
    TViewSet set{2, {&items[0], &items[1], &items[2]}};
    a->pi_CurrentView = 1;
    EXPECT_EQ(GetCurrentViewItem(a, &set), &items[1]);
    EXPECT_EQ(GetViewItem(&set, 2), nullptr);
    set.vs_Count = 0;
    EXPECT_EQ(GetViewItem(&set, 0), nullptr);
}

// A generated object at the end does not lengthen the track: the end is 700, not 900.
// GetLastObjectOfTrack makes no such exception and returns the generated object.
TEST_F(TrackQueriesTest, TrackEndPassesOverAGeneratedLastObject) {
    SampleInfo* t = model.Track(a, 0);
    EXPECT_EQ(GetTrackEnd(t), 0);
    model.AddObject(t, 0, 700, audio);
    PlayListEntry* generated = model.AddObject(t, 800, 900, audio);
    generated->ple_Flags = PLE_GENERATED;
    EXPECT_EQ(GetTrackEnd(t), 700);
    EXPECT_EQ(GetTrackEndByIndex(a, 0), 700);
    EXPECT_EQ(GetTrackEndByIndex(a, 3), 0);
    EXPECT_EQ(GetLastObjectOfTrack(a, 0), generated);

    SampleInfo* lonely = model.Track(a, 1);
    model.AddObject(lonely, 0, 50, audio)->ple_Flags = PLE_GENERATED;
    // With nothing before the generated object the track counts as empty.
    EXPECT_EQ(GetTrackEnd(lonely), 0);
}

// A track with sound alone counts as having video once its object is grouped with a video object
// on the track above. The shared span 0..1000 is not enough without the group number.
TEST_F(TrackQueriesTest, TrackHasVideoThroughItsObjectsOrAVideoAbove) {
    SampleInfo* top = model.Track(a, 0);
    SampleInfo* below = model.Track(a, 1);
    PlayListEntry* v = model.AddObject(top, 0, 1000, video);
    PlayListEntry* sound = model.AddObject(below, 0, 1000, audio);
    EXPECT_TRUE(TrackHasVideo(top));
    EXPECT_FALSE(TrackHasVideo(below)); // the partner search wants the pair grouped
    v->ple_Group = sound->ple_Group = 4;
    EXPECT_TRUE(TrackHasVideo(below));
    EXPECT_FALSE(TrackHasVideo(model.Track(a, 2)));
}

// A null track means all tracks of the arrangement; a given track limits the search to its own
// objects. The list follows track order, which puts the object of track 2 second.
TEST_F(TrackQueriesTest, ObjectsOfAHandler) {
    const intptr_t wizard = 0x1234;
    model.AddObject(model.Track(a, 0), 0, 10, audio)->ple_Handler = wizard;
    PlayListEntry* second = model.AddObject(model.Track(a, 2), 0, 10, audio);
    second->ple_Handler = wizard;
    model.AddObject(model.Track(a, 2), 20, 30, audio);

    EXPECT_EQ(CountObjectsOfHandler(wizard, a, nullptr), 2);
    EXPECT_EQ(CountObjectsOfHandler(wizard, a, model.Track(a, 2)), 1);
    int32_t count = -1;
    PlayListEntry** objects = ListObjectsOfHandler(&count, wizard, a, nullptr);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(objects[1], second);
    // The caller owns the returned array and releases it with free; the objects in it still belong
    // to the model.
    std::free(objects);
    count = -1;
    EXPECT_EQ(ListObjectsOfHandler(&count, 0x99, a, nullptr), nullptr);
    // When nothing is found, the count is left untouched instead of being set to 0, so a caller
    // has to test the returned pointer first.
    EXPECT_EQ(count, -1);
}

// The return value is the object that was active before, here y, which also loses its active mark.
// The object passed in ends up selected even though it was not selected before.
TEST_F(TrackQueriesTest, ClearSelectionKeepsTheGivenObject) {
    PlayListEntry* x = model.AddObject(model.Track(a, 0), 0, 10, audio);
    PlayListEntry* y = model.AddObject(model.Track(a, 1), 0, 10, audio);
    PlayListEntry* z = model.AddObject(model.Track(a, 2), 0, 10, audio);
    x->ple_Flags = y->ple_Flags = PLE_SELECTED;
    SetActiveObject(a, y, false);
    EXPECT_EQ(ClearSelectionKeepLast(a, z), y);
    EXPECT_EQ(x->ple_Flags & PLE_SELECTED, 0u);
    EXPECT_EQ(y->ple_Flags & PLE_SELECTED, 0u);
    EXPECT_EQ(y->ple_EditFlags & PLE_EDIT_ACTIVE, 0u);
    EXPECT_EQ(z->ple_Flags & PLE_SELECTED, PLE_SELECTED);
    EXPECT_EQ(ClearSelectionKeepLast(model.AddWaveProjekt(10, 1), nullptr), nullptr);
}

// The file name alone decides, without regard to case and with either slash as separator. A
// matching directory name does not count, as /opt/concertpiano/organ shows, and a null path gets
// the shorter length.
TEST(TrackQueries, DefaultSynthObjectLength) {
    struct Case {
        const char* path;
        long double length;
    } cases[] = {
        {"/opt/instruments/Concertpiano.ins", 1536000.0L},
        {"C:\\Synth\\MASTERGUITAR", 1536000.0L},
        {"tarpo.dat", 1536000.0L},
        {"/opt/instruments/organ.ins", 384000.0L},
        {"/opt/concertpiano/organ", 384000.0L},
        {nullptr, 384000.0L},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDefaultSynthObjectLength(c.path), c.length) << (c.path ? c.path : "null");
}

} // namespace
