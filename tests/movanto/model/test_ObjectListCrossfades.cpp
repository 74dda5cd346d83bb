// Crossfades and transition objects after edits: marks, established lengths, transition fitting
// and deletion, family rules, transition order and the restore after a drag.
#include "model/ObjectList.h"

#include "ObjectListFixture.h"

#include <gtest/gtest.h>

#include <vector>

using objectlisttest::ObjectListTest;

namespace {

class ObjectListCrossfadeTest : public ObjectListTest {
protected:
    void SetUp() override {
        ObjectListTest::SetUp();
        track = model.Track(a, 0);
        sound = MediaOf(SI_MEMORY, 1000000);
    }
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
    first->ple_EndOffset = 200; // made by the crossfade
    first->ple_EditFlags |= PLE_EDIT_FADEOUT_BY_XFADE;
    second->ple_StartOffset = 150; // made by the user
    const int32_t released = GetReleasedTransitionCount();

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
    EXPECT_NE(clip->ple_Flags & PLE_START_XFADE, 0u);
    EXPECT_EQ(trans->ple_StartZeit, 100);
    EXPECT_EQ(trans->ple_EndZeit, 400);
}

TEST_F(ObjectListCrossfadeTest, TransitionsMoveInFrontOfTheClipTheyLeadInto) {
    PlayListEntry* clip = Clip(0, 0, 1000, sound);
    PlayListEntry* lead = Transition(0, 500);
    ResortTransitions(a);
    EXPECT_EQ(Order(), (std::vector<PlayListEntry*>{lead, clip}));

    PlayListEntry* later = Clip(0, 800, 2000, sound);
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
