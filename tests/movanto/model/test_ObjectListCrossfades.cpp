// Crossfades and transition objects after edits: marks, established lengths, transition fitting
// and deletion, family rules, transition order and the restore after a drag.
#include "model/ObjectList.h"

#include "ObjectListFixture.h"
#include "model/ModelWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using objectlisttest::ObjectListTest;

namespace {

// Builds short tracks by hand, runs the crossfade update on them and compares marks, lengths and
// list order with worked values. The tests change times and offsets directly in the objects, and
// nothing follows from such a change until one of the update calls runs. Order reads the track's
// linked list itself, so it shows deleted or moved transitions by pointer. The last test drives
// two equal tracks through the same random moves and demands equal state after each one.
class ObjectListCrossfadeTest : public ObjectListTest {
protected:
    void SetUp() override {
        ObjectListTest::SetUp();
        track = model.Track(a, 0);
        sound = MediaOf(SI_MEMORY, 1000000);
    }
    // A transition is an object without a sample plus the PLE2_TRANSITION bit. The bit is set
    // after Clip has returned, so Clip itself handles it as an ordinary object.
    PlayListEntry* Transition(int32_t start, int32_t end) {
        PlayListEntry* t = Clip(0, start, end, nullptr);
        t->ple_Flags2 |= PLE2_TRANSITION;
        return t;
    }
    std::vector<PlayListEntry*> Order() {
        std::vector<PlayListEntry*> out;
        for (auto* o = CountedListFirst<PlayListEntry>(track->si_PlayListEntryList); o;
             o = CountedListNext(o))
            out.push_back(o);
        return out;
    }
    // The update sets PLE_CHANGED but a test has to clear it, otherwise a mark left by an earlier
    // update would pass for a new one.
    static void ClearChanged(std::initializer_list<PlayListEntry*> objects) {
        for (PlayListEntry* o : objects)
            o->ple_Flags &= ~PLE_CHANGED;
    }
    SampleInfo* track = nullptr;
    SampleInfo* sound = nullptr;
};

} // namespace

TEST_F(ObjectListCrossfadeTest, OverlapSetsMarksAndFitsTheTransition) {
    PlayListEntry* first = Clip(0, 0, 1000, sound);
    PlayListEntry* trans = Transition(800, 1000);
    PlayListEntry* second = Clip(0, 800, 2000, sound, 5000);
    EXPECT_EQ(UpdateTrackCrossfades(a, false), 4);
    EXPECT_NE(first->ple_Flags & PLE_END_XFADE, 0u);
    EXPECT_NE(second->ple_Flags & PLE_START_XFADE, 0u);
    EXPECT_NE(first->ple_Flags & PLE_CHANGED, 0u);
    EXPECT_NE(second->ple_Flags & PLE_CHANGED, 0u);
    // The overlap runs from 800 to 1000, so both neighbours store the same 200: one as its end
    // length, the other as its start length.
    EXPECT_EQ(first->ple_EndXFadeLen, 200);
    EXPECT_EQ(second->ple_StartXFadeLen, 200);
    EXPECT_EQ(trans->ple_StartZeit, 800);
    EXPECT_EQ(trans->ple_EndZeit, 1000);
    EXPECT_EQ(GetFadeOutStart(first), 800);
    EXPECT_EQ(GetFadeInEnd(second), 1000);

    // Nothing moved: nothing is marked changed again.
    ClearChanged({first, second});
    UpdateTrackCrossfades(a, false);
    EXPECT_EQ(first->ple_Flags & PLE_CHANGED, 0u);
    EXPECT_EQ(second->ple_Flags & PLE_CHANGED, 0u);
    UpdateTrackCrossfades(a, true);
    EXPECT_NE(first->ple_Flags & PLE_CHANGED, 0u) << "forced";

    // A longer overlap: the transition grows to cover it, both ends are marked changed.
    ClearChanged({first, second});
    // The overlap becomes 1000 - 600 = 400. The transition's start follows to 600 while its end
    // stays at 1000, where the first clip ends.
    second->ple_StartZeit = 600;
    UpdateTrackCrossfades(a, false);
    EXPECT_EQ(trans->ple_StartZeit, 600);
    EXPECT_EQ(trans->ple_EndZeit, 1000);
    EXPECT_EQ(first->ple_EndXFadeLen, 400);
    EXPECT_NE(first->ple_Flags & PLE_CHANGED, 0u);
    EXPECT_NE(second->ple_Flags & PLE_CHANGED, 0u);
}

TEST_F(ObjectListCrossfadeTest, TouchingClipsLoseTransitionAndCrossfadeFadesOnly) {
    PlayListEntry* first = Clip(0, 0, 1000, sound);
    Transition(800, 1000);
    PlayListEntry* second = Clip(0, 800, 2000, sound, 5000);
    UpdateTrackCrossfades(a, false);
    // Both clips get a fade offset, but just this one carries the mark saying the crossfade made
    // it. That mark decides which offset is reset to 0 and which survives as 150.
    first->ple_EndOffset = 200; // made by the crossfade
    first->ple_EditFlags |= PLE_EDIT_FADEOUT_BY_XFADE;
    second->ple_StartOffset = 150; // made by the user
    // The counter may already hold releases from earlier work, so the test compares against this
    // starting value.
    const int32_t released = GetReleasedTransitionCount();

    // The second clip now starts exactly where the first ends. An overlap of 0 counts as no
    // crossfade, so the transition between them is deleted.
    second->ple_StartZeit = 1000;
    UpdateTrackCrossfades(a, false);
    EXPECT_EQ(Order(), (std::vector<PlayListEntry*>{first, second}));
    EXPECT_EQ(GetReleasedTransitionCount(), released + 1) << "the transition handling was told";
    EXPECT_EQ(first->ple_Flags & PLE_END_XFADE, 0u);
    EXPECT_EQ(second->ple_Flags & PLE_START_XFADE, 0u);
    EXPECT_EQ(first->ple_EndOffset, 0);
    EXPECT_EQ(second->ple_StartOffset, 150);
}

TEST_F(ObjectListCrossfadeTest, OnlyObjectsOfOneFamilyCrossfade) {
    PlayListEntry* audio = Clip(0, 0, 1000, sound);
    PlayListEntry* video = Clip(0, 800, 2000, MediaOf(SI_VIDEO, 100000));
    PlayListEntry* picture = Clip(0, 1500, 2500, MediaOf(SI_PICTURE, 0));
    UpdateTrackCrossfades(a, false);
    // Audio and video share 800 to 1000, yet neither gets a mark for it. The video's later overlap
    // with the picture, 1500 to 2000, does count.
    EXPECT_EQ(audio->ple_Flags & (PLE_START_XFADE | PLE_END_XFADE), 0u);
    EXPECT_EQ(video->ple_Flags & PLE_START_XFADE, 0u);
    EXPECT_NE(video->ple_Flags & PLE_END_XFADE, 0u) << "video and picture are one family";
    EXPECT_NE(picture->ple_Flags & PLE_START_XFADE, 0u);
}

TEST_F(ObjectListCrossfadeTest, LeadingTransitionStopsAtTheNextClip) {
    PlayListEntry* trans = Transition(0, 500);
    PlayListEntry* clip = Clip(0, 100, 3000, sound);
    Clip(0, 400, 5000, sound);
    UpdateTrackCrossfades(a, false);
    // No clip overlaps this one from the left; the leading transition alone gives it the start
    // mark.
    EXPECT_NE(clip->ple_Flags & PLE_START_XFADE, 0u);
    // The transition is pulled from 0 to the clip's start at 100. Its old end of 500 lies beyond
    // the next clip's start, so it is cut at 400.
    EXPECT_EQ(trans->ple_StartZeit, 100);
    EXPECT_EQ(trans->ple_EndZeit, 400);
}

TEST_F(ObjectListCrossfadeTest, TransitionsMoveInFrontOfTheClipTheyLeadInto) {
    PlayListEntry* clip = Clip(0, 0, 1000, sound);
    PlayListEntry* lead = Transition(0, 500);
    // Both objects start at 0 and the transition was added second, so the start time alone cannot
    // put it first; the resort has to.
    ResortTransitions(a);
    EXPECT_EQ(Order(), (std::vector<PlayListEntry*>{lead, clip}));

    PlayListEntry* later = Clip(0, 800, 2000, sound);
    // It starts at 850, after the clip it leads into, which starts at 800. The resort still places
    // it in front, and its start moves back to 800, where the overlap begins.
    PlayListEntry* between = Transition(850, 1000);
    ResortTransitions(a);
    EXPECT_EQ(Order(), (std::vector<PlayListEntry*>{lead, clip, between, later}));
    EXPECT_EQ(between->ple_StartZeit, 800) << "fitted to the overlap on the way";
}

TEST_F(ObjectListCrossfadeTest, DragMarksAndRestore) {
    PlayListEntry* first = Clip(0, 0, 1000, sound);
    PlayListEntry* second = Clip(0, 700, 2000, sound);
    UpdateTrackCrossfades(a, false);
    UpdateCrossfadeMarks(a);
    EXPECT_NE(first->ple_EditFlags & PLE_EDIT_FADEOUT_BY_XFADE, 0u);
    EXPECT_NE(second->ple_EditFlags & PLE_EDIT_FADEIN_BY_XFADE, 0u);

    // A drag changed ends and fades; giving it up restores the established crossfade.
    first->ple_TempEndZeit = 1000;
    first->ple_EndZeit = 1300;
    first->ple_EndOffset = 10;
    second->ple_StartOffset = 20;
    RestoreCrossfadeState(a);
    EXPECT_EQ(first->ple_EndZeit, 1000);
    EXPECT_EQ(first->ple_EndOffset, 300);
    EXPECT_EQ(second->ple_StartOffset, 300);
    EXPECT_EQ(second->ple_EditFlags & PLE_EDIT_FADEIN_BY_XFADE, 0u);

    // Apart again: the marks go.
    second->ple_StartZeit = 1500;
    UpdateCrossfadeMarks(a);
    EXPECT_EQ(first->ple_Flags & PLE_END_XFADE, 0u);
    EXPECT_EQ(second->ple_Flags & PLE_START_XFADE, 0u);
}

// Random moves on two copies of one track: the full update (search from an end, every track
// walked) and the local one (search from the old neighbour, the clips next to the two places
// fitted) must leave the same objects in the same order with the same crossfade state.
TEST_F(ObjectListCrossfadeTest, LocalFittingAfterAMoveMatchesTheFullWalk) {
    ProjektInfo* b = model.AddArrangement(4);
    SampleInfo* other = model.Track(b, 0);
    // The fixed seed makes a failing move repeat on the next run.
    std::mt19937 random(5);
    std::vector<PlayListEntry*> clipsA, clipsB;
    // The copies have different pointers, so each pair of matching objects shares one number and
    // the states can be compared across the tracks.
    std::map<const PlayListEntry*, int> tag;
    int32_t start = 0;
    for (int i = 0; i < 80; ++i) {
        // The random numbers are drawn outside the loop over the two arrangements, so both copies
        // get the same object and the same later draws.
        const int32_t length = 1000 + static_cast<int32_t>(random() % 2000);
        const bool transition = i % 7 == 3;
        for (ProjektInfo* p : {a, b}) {
            PlayListEntry* o = model.AddObject(model.Track(p, 0), start, start + length, sound);
            o->ple_EndSample = o->ple_OrigEndSample = length;
            if (transition)
                o->ple_Flags2 |= PLE2_TRANSITION;
            else
                (p == a ? clipsA : clipsB).push_back(o);
            tag[o] = i;
        }
        // A transition leaves the start alone, so the next clip begins at the same time. A clip
        // overlaps its follower by 0 to 799; with a length of at least 1000 the start still moves
        // on by 201 or more.
        start += transition ? 0 : length - static_cast<int32_t>(random() % 800);
    }
    UpdateTrackCrossfades(a, false);
    UpdateTrackCrossfades(b, false);
    auto state = [&](SampleInfo* t) {
        std::vector<std::vector<int64_t>> out;
        for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
            out.push_back({tag[o], o->ple_StartZeit, o->ple_EndZeit, o->ple_Flags, o->ple_EditFlags,
                           o->ple_StartOffset, o->ple_EndOffset, o->ple_StartXFadeLen, o->ple_EndXFadeLen});
        return out;
    };
    // The comparison after each move means something only if both tracks start out equal.
    ASSERT_EQ(state(track), state(other));
    for (int move = 0; move < 400; ++move) {
        const size_t k = random() % clipsA.size();
        int32_t delta = static_cast<int32_t>(random() % 12001) - 6000;
        // The clamp keeps the start at 0 or above: a clip at 2500 with a draw of -6000 moves by
        // -2500.
        delta = std::max(delta, -clipsA[k]->ple_StartZeit);
        const bool fromEnd = random() % 2 == 0;
        for (SampleInfo* t : {track, other}) {
            PlayListEntry* o = (t == track ? clipsA : clipsB)[k];
            // The neighbour has to be read before ListRemove takes the object out of the chain.
            // The last object has no successor and uses its predecessor instead.
            PlayListEntry* neighbour =
                modelwalk::NextObject(o) ? modelwalk::NextObject(o) : modelwalk::PrevObject(o);
            ListRemove(&o->ple_Node, &t->si_PlayListEntryList.count, 0);
            o->ple_StartZeit += delta;
            o->ple_EndZeit += delta;
            if (t == track) {
                InsertObjectSorted(o, t, fromEnd);
                UpdateTrackCrossfades(a, false);
            } else {
                InsertObjectSortedNear(o, t, fromEnd, neighbour);
                // The moved object stands for its new place and the neighbour for the gap it left,
                // so the local update learns of both.
                PlayListEntry* const touched[2] = {o, neighbour};
                UpdateCrossfadesAround(b, t, touched, 2, false);
            }
        }
        // Stopping at the first difference names the move that caused it; later moves would start
        // from unequal tracks.
        ASSERT_EQ(state(track), state(other)) << "move " << move;
    }
}
