// Object and track search: walks over the open arrangements, lookups within one, partner
// searches, counts, edge distances, visible arrangements and MouseClickSave.
#include "model/ObjectSearch.h"

#include "SearchTestModel.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"

#include <gtest/gtest.h>

#include <windows.h>
#include "win32/user.h"

#include <cstdlib>
#include <cstring>

using searchtest::TestModel;

namespace {

// Fills a small model with arrangements, tracks and objects and checks what the search functions
// return for it. Many objects are decoys: they lie in the searched range or come earlier in the
// walk, and must lose because of a flag, a kind, a group or a distance. Searches without an
// arrangement argument walk the model's arrangements in the order they were added, so that order
// decides several expected results. The tests set object fields directly between calls and expect
// the next search to see the change.
class ObjectSearchTest : public ::testing::Test {
protected:
    TestModel model;
    // The samples come from model, so model has to stay declared above them; members are
    // initialised in declaration order.
    SampleInfo* audio = model.Media(0x1);
    SampleInfo* video = model.Media(0x10);
    SampleInfo* picture = model.Media(0x2000);
    SampleInfo* title = model.Media(0x10000);
    SampleInfo* midi = model.Media(0x8);
};

TEST_F(ObjectSearchTest, GlobalLookupsFindObjectsOnTracksAndInParkedLists) {
    ProjektInfo* first = model.AddArrangement(1);
    ProjektInfo* second = model.AddArrangement(2);
    PlayListEntry* onTrack = model.AddObject(model.Track(second, 1), 0, 100, audio);
    // The last argument puts the object into the track's parked list instead of its normal one.
    PlayListEntry* parked = model.AddObject(model.Track(second, 0), 0, 100, audio, true);
    model.AddObject(model.Track(first, 0), 0, 100, audio);

    EXPECT_EQ(FindArrangementOfObject(onTrack), second);
    EXPECT_EQ(FindTrackOfObject(onTrack), model.Track(second, 1));
    // The search stays within the arrangement it is given; a null arrangement widens it to all of
    // them.
    EXPECT_EQ(FindTrackOfObjectIn(first, onTrack), nullptr);
    EXPECT_EQ(FindTrackOfObjectIn(nullptr, onTrack), model.Track(second, 1));

    SampleInfo* track = nullptr;
    EXPECT_EQ(FindArrangementAndTrack(parked, &track), second);
    EXPECT_EQ(track, model.Track(second, 0));
    // The plain variant does not look into parked lists. On a miss it also clears the track, which
    // still held the result of the call before.
    EXPECT_EQ(FindArrangementAndTrackPlain(parked, &track), nullptr);
    EXPECT_EQ(track, nullptr);
    EXPECT_EQ(FindArrangementOfTrack(model.Track(second, 1)), second);
    EXPECT_EQ(FindArrangementOfObject(nullptr), nullptr);
}

TEST_F(ObjectSearchTest, ProjektUseTellsWhereTheProjectIsUsed) {
    ProjektInfo* wave = model.AddWaveProjekt(1000, 1);
    ProjektInfo* other = model.AddWaveProjekt(1000, 1);
    ProjektInfo* third = model.AddWaveProjekt(1000, 1);
    ProjektInfo* a = model.AddArrangement(1);
    ProjektInfo* b = model.AddArrangement(1);
    PlayListEntry* first = model.AddObject(model.Track(a, 0), 0, 10, audio);
    PlayListEntry* second = model.AddObject(model.Track(b, 0), 0, 10, audio);
    first->ple_PI = wave;
    second->ple_PI = wave;
    model.AddObject(model.Track(a, 0), 20, 30, audio, true)->ple_PI = other;
    // An object in an undo copy is reported under the arrangement the copy was made from, here b,
    // with PROJEKT_USE_UNDO telling the cases apart.
    ProjektInfo* undo = model.AddUndoCopy(b);
    model.AddObject(model.Track(undo, 0), 0, 10, audio)->ple_PI = third;

    int32_t where = -1;
    EXPECT_EQ(FindProjektUse(wave, &where), a);
    EXPECT_EQ(where, PROJEKT_USE_TRACK);
    EXPECT_EQ(FindProjektUse(other, &where), a);
    EXPECT_EQ(where, PROJEKT_USE_PARKED);
    EXPECT_EQ(FindProjektUse(third, &where), b);
    EXPECT_EQ(where, PROJEKT_USE_UNDO);
    EXPECT_EQ(FindArrangementUsingProjekt(other), nullptr); // parked objects do not count there

    // Null starts the walk at the beginning. Passing the last hit continues behind it, here from
    // the first arrangement into the second, until null ends the series.
    EXPECT_EQ(FindObjectUsingProjektAfter(wave, nullptr), first);
    EXPECT_EQ(FindObjectUsingProjektAfter(wave, first), second);
    EXPECT_EQ(FindObjectUsingProjektAfter(wave, second), nullptr);
}

TEST_F(ObjectSearchTest, TrackByIndexStopsAtTheTrackCount) {
    ProjektInfo* a = model.AddArrangement(3);
    EXPECT_EQ(GetTrackByIndex(a, 0), model.Track(a, 0));
    EXPECT_EQ(GetTrackByIndex(a, 2), model.Track(a, 2));
    // With three tracks the valid indices are 0 to 2, so the count itself is already out of range.
    EXPECT_EQ(GetTrackByIndex(a, 3), nullptr);
    EXPECT_EQ(GetTrackByIndex(a, 4), nullptr);
    EXPECT_EQ(GetTrackByIndex(a, -1), nullptr);
    EXPECT_EQ(GetTrackByIndex(nullptr, 0), nullptr);
}

TEST_F(ObjectSearchTest, PositionSearchesUseTheTemporaryEndAndLeaveOutTransitions) {
    ProjektInfo* a = model.AddArrangement(2);
    // The transition covers every position asked for on this track and starts before the clip, so
    // a search that did not leave it out would return or count it.
    PlayListEntry* transition = model.AddObject(model.Track(a, 0), 0, 500, video);
    transition->ple_Flags2 = PLE2_TRANSITION;
    PlayListEntry* clip = model.AddObject(model.Track(a, 0), 100, 200, video);
    PlayListEntry* sound = model.AddObject(model.Track(a, 1), 150, 300, audio);
    clip->ple_TempEndZeit = 0; // stale: the bounds are computed before the walk

    EXPECT_EQ(FindObjectAtPosWithFlags(a, 200, KIND_VIDEO), clip); // end included
    EXPECT_EQ(FindObjectAtPosWithFlags(a, 250, KIND_VIDEO), nullptr);
    EXPECT_EQ(FindObjectAtPosWithFlags(a, 250, KIND_AUDIO), sound);
    EXPECT_EQ(FindObjectAtPosOnTrack(a, 199, 0), clip);
    EXPECT_EQ(FindObjectAtPosOnTrack(a, 200, 0), nullptr); // end excluded here
    // The clip counts because its end at 200 is included, and the sound because 200 lies inside
    // 150 to 300.
    EXPECT_EQ(CountObjectsAtPos(a, 200), 2);
    EXPECT_EQ(CountVideoObjectsAtPos(a, 150), 1);
    clip->ple_Flags |= PLE_SELECTED;
    EXPECT_EQ(CountSelectedObjectsAtPos(a, 200, 0), 1);
    // With 1 as the last argument the edges do not count: neither the end at 200 nor the start at
    // 100 is a hit.
    EXPECT_EQ(CountSelectedObjectsAtPos(a, 200, 1), 0);
    EXPECT_EQ(CountSelectedObjectsAtPos(a, 100, 1), 0);
}

TEST_F(ObjectSearchTest, NameIdAndSpanLookups) {
    ProjektInfo* a = model.AddArrangement(2);
    SampleInfo* t = model.Track(a, 1);
    PlayListEntry* generated = model.AddObject(t, 0, 400, audio);
    generated->ple_Flags = PLE_GENERATED;
    PlayListEntry* small = model.AddObject(t, 100, 200, audio);
    PlayListEntry* large = model.AddObject(t, 150, 400, audio);
    std::strcpy(large->ple_Name, "Intro");
    model.AddObject(model.Track(a, 0), 0, 10, audio);

    // The name search ignores case, so INTRO finds Intro.
    EXPECT_EQ(FindObjectByNameIn(a, "INTRO"), large);
    EXPECT_EQ(FindObjectByName(t, ""), nullptr);
    EXPECT_EQ(FindObjectByNameIn(a, ""), nullptr); // unnamed objects never match
    EXPECT_EQ(FindObjectById(a, large->ple_ID), large);
    EXPECT_EQ(FindObjectInSpan(t, 50, 120), small); // the generated one is passed over
    // The large object shares 150 to 400 with the span, 250 in all, and the small one 100. The
    // generated object would share 300 and win if it were not left out.
    EXPECT_EQ(FindLongestOverlap(t, 100, 400, KIND_AUDIO), large);
    EXPECT_EQ(FindLongestOverlap(t, 100, 400, KIND_VIDEO), nullptr);
    // This search does take generated objects: the first one ends at 400, the small one already at
    // 200.
    EXPECT_EQ(FindFirstObjectEndingAfter(t, 300), generated);
    // Objects ending at 400 merely touch a span that begins there, which is no overlap.
    EXPECT_EQ(FindAudioObjectInSpan(t, 400, 500), nullptr);
    SampleInfo* firstTrack = nullptr;
    EXPECT_NE(FindFirstObject(a, &firstTrack), nullptr);
    EXPECT_EQ(firstTrack, model.Track(a, 0));
}

TEST_F(ObjectSearchTest, NearestStartStopsWhenTheDistanceGrows) {
    ProjektInfo* a = model.AddArrangement(1);
    SampleInfo* t = model.Track(a, 0);
    model.AddObject(t, 0, 100, audio);
    PlayListEntry* transition = model.AddObject(t, 480, 520, audio);
    transition->ple_Flags2 = PLE2_TRANSITION;
    PlayListEntry* near = model.AddObject(t, 550, 900, audio);
    PlayListEntry* last = model.AddObject(t, 1000, 1200, video);

    // From 500 the starts at 0, 480, 550 and 1000 are 500, 20, 50 and 500 away, so 480 wins. With
    // 1 as the third argument the transition is not taken and 550 follows.
    EXPECT_EQ(FindNearestObjectStart(t, 500, 0, KIND_ANY), transition);
    EXPECT_EQ(FindNearestObjectStart(t, 500, 1, KIND_ANY), near);
    // From 0 the distances grow with each object. Those of another kind must not end the walk, or
    // the video at 1000 would not be reached.
    EXPECT_EQ(FindNearestObjectStart(t, 0, 1, KIND_VIDEO), last);
    EXPECT_EQ(FindNearestObjectStart(t, 0, 1, KIND_TITLE), nullptr);
}

TEST_F(ObjectSearchTest, SelectionAndKindLookups) {
    ProjektInfo* a = model.AddArrangement(2);
    SampleInfo* t0 = model.Track(a, 0);
    SampleInfo* t1 = model.Track(a, 1);
    PlayListEntry* v = model.AddObject(t0, 0, 100, video);
    PlayListEntry* before = model.AddObject(t1, 0, 50, audio);
    PlayListEntry* selected = model.AddObject(t1, 60, 100, audio);
    // A selected object without a sample has no kind. The search for a selected MIDI object walks
    // over it and has to cope with the null sample.
    PlayListEntry* noSample = model.AddObject(t1, 110, 120, nullptr);
    noSample->ple_Flags = PLE_SELECTED;
    selected->ple_Flags = PLE_SELECTED;

    EXPECT_EQ(FindFirstVideoObject(a), v);
    EXPECT_EQ(FindFirstAudioObject(a), before);
    EXPECT_EQ(FindFirstVisualObject(a), v);
    EXPECT_EQ(FindFirstSelectedAudioObject(a), selected);
    EXPECT_EQ(FindFirstSelectedMidiObject(a), nullptr);
    EXPECT_TRUE(IsSelectedAudioOrMidi(a));
    EXPECT_EQ(FindAudioBeforeSelected(a), before);
    SampleInfo* track = nullptr;
    EXPECT_EQ(FindFirstSelectedObjectAndTrack(a, &track), selected);
    EXPECT_EQ(track, t1);
    // Only the first selected object is judged; the search does not go on to a later visual one.
    // Once v is selected, it comes first because its track does.
    EXPECT_EQ(GetSelectedVisualObject(a), nullptr); // the first selected one is audio
    v->ple_Flags = PLE_SELECTED;
    EXPECT_EQ(GetSelectedVisualObject(a), v);
    EXPECT_EQ(GetCurrentObject(a), v);
    // The active object goes before the selection: v is still the first selected one, but the
    // current object changes.
    SetActiveObject(a, selected, false);
    EXPECT_EQ(GetCurrentObject(a), selected);
}

TEST_F(ObjectSearchTest, EndAndStartOfTheArrangement) {
    ProjektInfo* empty = model.AddArrangement(2, 5000);
    // Without objects, 1 falls back to the arrangement's length and 0 gives 0. Once there are
    // objects, their end of 900 is returned with 1 too, not the length of 5000.
    EXPECT_EQ(GetEndOfLastObject(empty, 1), 5000);
    EXPECT_EQ(GetEndOfLastObject(empty, 0), 0);
    EXPECT_EQ(GetStartOfFirstObject(empty), 0);

    ProjektInfo* a = model.AddArrangement(2, 5000);
    model.AddObject(model.Track(a, 0), 300, 700, audio);
    model.AddObject(model.Track(a, 1), 200, 900, audio);
    EXPECT_EQ(GetEndOfLastObject(a, 1), 900);
    // The earliest start over all tracks counts, so 200 on the second track beats 300 on the
    // first.
    EXPECT_EQ(GetStartOfFirstObject(a), 200);

    EXPECT_EQ(GetEndOfLastObject(model.AddWaveProjekt(1000, 2), 0), 1000);
}

// Puts the video on the top track and its sound on the track below, with two more tracks for
// competitors. The base class is built first, so its model is ready for these initialisers.
class PartnerTest : public ObjectSearchTest {
protected:
    ProjektInfo* a = model.AddArrangement(4);
    SampleInfo* videoTrack = model.Track(a, 0);
    SampleInfo* audioTrack = model.Track(a, 1);
};

TEST_F(PartnerTest, NearExactSpansWinOverLargerOverlaps) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    PlayListEntry* big = model.AddObject(audioTrack, 900, 5100, audio);
    // Both audio objects are in the video's group, so the group cannot decide. The big one covers
    // all 4000 of the video and this one 3980, but its edges are just 10 off, which counts as the
    // same span.
    PlayListEntry* exact = model.AddObject(audioTrack, 1010, 4990, audio);
    v->ple_Group = big->ple_Group = exact->ple_Group = 1;
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackOverlapping(v, videoTrack), exact);
    EXPECT_EQ(FindAudioPartnerBelow(v, videoTrack, PARTNER_ALL, -1), exact);
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackMatching(v, videoTrack), exact);
    EXPECT_EQ(GetVideoOfAudioObject(a, exact), v);
    EXPECT_EQ(GetVideoOfAudioObjectOnTrackMatching(exact, audioTrack), v);
}

TEST_F(PartnerTest, TheVideosGroupWinsOverALargerOverlap) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    v->ple_Group = 7;
    PlayListEntry* larger = model.AddObject(audioTrack, 1000, 4000, audio);
    // It shares 1000 with the video against 3000 for the larger one, and wins through group 7
    // alone. When the video's group is cleared, the overlap decides again.
    PlayListEntry* grouped = model.AddObject(audioTrack, 4000, 5200, audio);
    grouped->ple_Group = 7;
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackOverlapping(v, videoTrack), grouped);
    v->ple_Group = 0;
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackOverlapping(v, videoTrack), larger);
    // Without a match and without the overlap search there is nothing.
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackMatching(v, videoTrack), nullptr);
}

TEST_F(PartnerTest, PartnerFlagsAndOverlapRules) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    PlayListEntry* half = model.AddObject(audioTrack, 4000, 7000, audio); // overlaps a third of itself
    // The shared part is 4000 to 5000, which is 1000 of the sound's 3000 and too little for an
    // overlap partner. The search by position accepts it, since 4500 lies inside it.
    EXPECT_EQ(GetAudioOfVideoObjectOnTrackOverlapping(v, videoTrack), nullptr);
    EXPECT_EQ(FindAudioPartnerBelow(v, videoTrack, PARTNER_AT_POS, 4500), half);
    // Neither object was given a group, and having none does not count as sharing one.
    EXPECT_EQ(FindAudioPartnerBelow(v, videoTrack, PARTNER_SAME_GROUP | PARTNER_AT_POS, 4500), nullptr);
    // A picture is a video for the partner search; an audio object is not.
    PlayListEntry* a2 = model.AddObject(model.Track(a, 2), 0, 10, audio);
    EXPECT_EQ(FindAudioPartnerBelow(a2, model.Track(a, 2), PARTNER_CHECK_KIND | PARTNER_OVERLAP, -1),
              nullptr);
    EXPECT_EQ(FindAudioPartnerBelow(v, model.Track(a, 3), PARTNER_OVERLAP, -1), nullptr); // no track below
    // The full search wants a grouped video.
    EXPECT_EQ(GetAudioOfVideoObject(a, v), nullptr);
}

TEST_F(PartnerTest, CurrentObjectsAudio) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    PlayListEntry* sound = model.AddObject(audioTrack, 1000, 5000, audio);
    // Nothing is selected, so there is no current object to start from.
    EXPECT_EQ(GetAudioOfCurrentObject(a), nullptr);
    v->ple_Flags = PLE_SELECTED;
    EXPECT_EQ(GetAudioOfCurrentObject(a), sound);
    v->ple_Flags = 0;
    sound->ple_Flags = PLE_SELECTED;
    // When the current object is itself audio, it is its own answer.
    EXPECT_EQ(GetAudioOfCurrentObject(a), sound);
}

TEST_F(PartnerTest, ObjectsBelowInRange) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    PlayListEntry* next = model.AddObject(videoTrack, 3000, 8000, video);
    (void)next;
    PlayListEntry* own = model.AddObject(audioTrack, 1000, 5000, audio);
    (void)own;
    PlayListEntry* t = model.AddObject(model.Track(a, 2), 3500, 4000, title);
    PlayListEntry* music = model.AddObject(model.Track(a, 2), 4000, 9000, audio);

    EXPECT_EQ(FindObjectBelowInRange(v, videoTrack, KIND_TITLE, 0), t);
    // With 0x1 the range ends where the next clip on the video's track starts. That is 3000, so
    // the title at 3500 falls outside.
    EXPECT_EQ(FindObjectBelowInRange(v, videoTrack, KIND_TITLE, 0x1), nullptr); // the next clip starts first
    // The audio that spans the video exactly is passed over, and the music further down is
    // returned.
    EXPECT_EQ(FindObjectBelowInRange(v, videoTrack, KIND_PARTNER, 0), music);
    // With both kinds asked for, the title comes first on the track, at 3500 against 4000.
    EXPECT_EQ(FindObjectBelowInRange(v, videoTrack, KIND_TITLE | KIND_PARTNER, 0), t);
    EXPECT_EQ(FindObjectBelowInRange(t, model.Track(a, 2), KIND_TITLE, 0), nullptr); // only from video
    EXPECT_EQ(FindFirstTitleObject(a), t);
}

TEST_F(PartnerTest, OverlayBelowPrefersAFullOverlap) {
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    // It starts at 800, before the video, so it lies only partly over it. It is the answer as long
    // as no flagged picture lies wholly inside the video.
    PlayListEntry* partial = model.AddObject(audioTrack, 800, 3000, picture);
    partial->ple_PictureFlags = 0x800;
    // It lies wholly within the video, but without one of the picture flags it does not qualify.
    PlayListEntry* unkeyed = model.AddObject(model.Track(a, 2), 1000, 2000, picture);
    (void)unkeyed;
    EXPECT_EQ(FindOverlayBelow(v, videoTrack), partial);
    PlayListEntry* full = model.AddObject(model.Track(a, 3), 2000, 3000, picture);
    full->ple_PictureFlags = 0x20000000;
    // The full overlap wins although its track is further down.
    EXPECT_EQ(FindOverlayBelow(v, videoTrack), full);
}

TEST_F(PartnerTest, AudioOfVideoIsCollectedAndEdited) {
    ProjektInfo* source = model.AddWaveProjekt(100, 1);
    std::strcpy(source->pi_SourceFileName, "/media/clip.mpg");
    PlayListEntry* v = model.AddObject(videoTrack, 1000, 5000, video);
    v->ple_Group = 3;
    PlayListEntry* sound = model.AddObject(audioTrack, 1000, 5000, audio);
    sound->ple_Group = 3;
    sound->ple_PI = source;
    PlayListEntry* sameFile = model.AddObject(model.Track(a, 2), 2000, 3000, audio);
    sameFile->ple_Group = 3;
    sameFile->ple_PI = source;
    // It has the same source as the others but no group, and serves below to show that the edits
    // stay within the video's group.
    PlayListEntry* otherGroup = model.AddObject(model.Track(a, 3), 2000, 3000, audio);
    otherGroup->ple_PI = source;

    PlayListEntry** objects = nullptr;
    // The function allocates the array and the caller releases it with free. The array holds just
    // pointers; the objects stay in their tracks. The given sound comes first.
    ASSERT_EQ(CollectAudioOfVideo(a, v, sound, &objects), 2);
    EXPECT_EQ(objects[0], sound);
    EXPECT_EQ(objects[1], sameFile);
    std::free(objects);

    EXPECT_TRUE(ApplyToAudioOfVideo(a, v, AUDIO_OP_SET_FLAGS, 0x20000));
    EXPECT_EQ(sound->ple_Flags & 0x20000u, 0x20000u);
    EXPECT_EQ(sameFile->ple_Flags & 0x20000u, 0x20000u);
    EXPECT_EQ(otherGroup->ple_Flags & 0x20000u, 0u);
    // The call before set 0x20000, so toggling 0x20001 clears that bit and sets 0x1.
    EXPECT_TRUE(ApplyToAudioOfVideo(a, v, AUDIO_OP_TOGGLE_FLAGS, 0x20001));
    EXPECT_EQ(sound->ple_Flags & 0x20001u, 0x1u);

    // The split cuts every collected object at the position; the right parts stay partners.
    EXPECT_TRUE(ApplyToAudioOfVideo(a, v, AUDIO_OP_SPLIT, 2500));
    EXPECT_EQ(sound->ple_EndZeit, 2500);
    EXPECT_EQ(sameFile->ple_EndZeit, 2500);
    EXPECT_EQ(audioTrack->si_PlayListEntryList.count, 2);

    // The right parts made by the split were not named anywhere, yet they go too, because they
    // kept what ties them to the video. Without that the tracks would not be empty.
    EXPECT_TRUE(ApplyToAudioOfVideo(a, v, AUDIO_OP_DELETE, 0));
    EXPECT_EQ(audioTrack->si_PlayListEntryList.count, 0);
    EXPECT_EQ(model.Track(a, 2)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(audio->si_Users, 1); // only the other group's object still uses the sample
    // The result tells whether there was anything to work on, so an empty collection gives false.
    EXPECT_FALSE(ApplyToAudioOfVideo(a, v, AUDIO_OP_SET_FLAGS, 1)); // nothing left
}

TEST_F(PartnerTest, AudioBySampleFollowsTheSampleNotTheFile) {
    SampleInfo* shared = model.Media(0x1);
    // With this flag on the sample, objects belong together when they use the same sample. No
    // source project or group is set here, so nothing else could link them.
    shared->si_PartnerFlags = SI_PARTNER_BY_SAMPLE;
    PlayListEntry* v = model.AddObject(videoTrack, 0, 1000, video);
    PlayListEntry* sound = model.AddObject(audioTrack, 0, 1000, shared);
    sound->ple_Flags2 = 0x10000000;
    PlayListEntry* same = model.AddObject(model.Track(a, 2), 100, 200, shared);
    model.AddObject(model.Track(a, 3), 100, 200, audio);
    PlayListEntry** objects = nullptr;
    ASSERT_EQ(CollectAudioOfVideo(a, v, sound, &objects), 2);
    EXPECT_EQ(objects[1], same);
    std::free(objects);
}

TEST_F(ObjectSearchTest, CountsLeaveOutWhatThePartsSay) {
    ProjektInfo* a = model.AddArrangement(2);
    SampleInfo* t0 = model.Track(a, 0);
    ProjektInfo* tempoSource = model.AddWaveProjekt(10, 1);
    tempoSource->pi_Ruvi.ruvi_BPM_Integer = 128;
    model.AddObject(t0, 0, 100, video);
    PlayListEntry* linked = model.AddObject(t0, 100, 200, video);
    linked->ple_LinkId = 5;
    PlayListEntry* keyed = model.AddObject(t0, 200, 300, video);
    keyed->ple_PictureFlags = PLE_PICTURE_ALPHA_KEY;
    PlayListEntry* border = model.AddObject(t0, 300, 400, picture);
    std::strcpy(border->ple_SourceFileName, "/usr/share/movanto/borders/frame1.png");
    model.AddObject(t0, 400, 500, picture);
    model.AddObject(t0, 500, 600, model.Media(0x2000 | 0x4000)); // effect-library picture
    SampleInfo* t1 = model.Track(a, 1);
    model.AddObject(t1, 0, 100, midi);
    model.AddObject(t1, 100, 200, audio)->ple_PI = tempoSource;
    model.AddObject(t1, 200, 300, audio);
    PlayListEntry* generated = model.AddObject(t1, 300, 400, midi);
    generated->ple_Flags = PLE_GENERATED;

    // Ten objects were added; the generated one is left out unless the arrangement is the smart
    // preview project.
    EXPECT_EQ(CountArrangementObjects(a), 9);
    SetSmartPreviewProjekt(a);
    EXPECT_EQ(CountArrangementObjects(a), 10);
    // The setting lives outside the model, so it is taken back before the remaining counts and the
    // following tests.
    SetSmartPreviewProjekt(nullptr);
    EXPECT_EQ(CountObjectsWithTempo(a), 2);
    // Of the three videos, the linked one and the one with the alpha key are not plain.
    EXPECT_EQ(CountPlainVideoObjects(a), 1);
    // The path in ple_SourceFileName makes this picture a border, which also keeps it out of the
    // first-track count below.
    EXPECT_TRUE(IsBorderPicture(border));
    EXPECT_EQ(CountFirstTrackVisuals(a), 3); // video, the linked video and the plain picture
    a->pi_View = nullptr;
    EXPECT_EQ(CountFirstTrackVisuals(a), 0); // only visible arrangements count
}

TEST_F(ObjectSearchTest, EdgeDeltasSkipExcludedObjects) {
    ProjektInfo* a = model.AddArrangement(2, 100000);
    SampleInfo* t0 = model.Track(a, 0);
    PlayListEntry* o = model.AddObject(t0, 10000, 20000, audio);
    // The head length moves the left edge: the object snaps at 10000 + 500 = 10500, not at its
    // start.
    o->ple_HeadLength = 500;
    PlayListEntry* selected = model.AddObject(model.Track(a, 1), 12000, 13000, audio);
    selected->ple_Flags = PLE_SELECTED;

    EXPECT_EQ(SnapDeltaToTrackEdges(a, t0, 10600, INT32_MAX, 0), -100);  // start + head length
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t0, 19000, INT32_MAX, 0), 1000);  // the end
    // A temporary end that differs from the real end takes the end out of the search. From 19000
    // the nearest edge left is 10500, hence -8500.
    o->ple_TempEndZeit = 25000;                                          // being stretched
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t0, 19000, INT32_MAX, 0), -8500); // end no longer counts
    o->ple_TempEndZeit = o->ple_EndZeit;
    EXPECT_EQ(SnapDeltaToTrackEdges(a, t0, 300, INT32_MAX, 0), -300); // position 0 is nearer

    EXPECT_EQ(SnapDeltaToEdges(a, 12100, 0), -100);
    // The mask skips the selected object, whose start at 12000 was only 100 away, and the edge at
    // 10500 on the other track is next.
    EXPECT_EQ(SnapDeltaToEdges(a, 12100, PLE_SELECTED), -1600);
    selected->ple_Flags = 0;
    // This mark has an effect only when the mask is not 0; a mask of 0 asks for every object and
    // brings back the -100.
    selected->ple_SnapFlags = PLE_SNAP_EXCLUDED;
    EXPECT_EQ(SnapDeltaToEdges(a, 12100, PLE_SELECTED), -1600);
    EXPECT_EQ(SnapDeltaToEdges(a, 12100, 0), -100); // all objects asked for
}

TEST_F(ObjectSearchTest, DistancesToTheNextAndPreviousEdge) {
    ProjektInfo* a = model.AddArrangement(2);
    PlayListEntry* o = model.AddObject(model.Track(a, 0), 1000, 3000, audio);
    o->ple_HeadLength = 200;
    model.AddObject(model.Track(a, 1), 2500, 2600, audio);

    // With a head length of 200 the left edge is 1200, so the distance from the start itself is
    // 200.
    EXPECT_EQ(DistanceToNextEdge(model.Track(a, 0), 1000), 200);
    // An edge at the position itself does not count: from 1200 the next one is the end, 3000 -
    // 1200 = 1800.
    EXPECT_EQ(DistanceToNextEdge(model.Track(a, 0), 1200), 1800);
    // A result of 0 means there is no further edge in that direction.
    EXPECT_EQ(DistanceToNextEdge(model.Track(a, 0), 3000), 0);
    // Given an arrangement, the search covers all its tracks, so the start at 2500 on the second
    // track is nearer than the end at 3000.
    EXPECT_EQ(DistanceToNextEdge(a, 1200), 1300);
    EXPECT_EQ(DistanceToPrevEdge(model.Track(a, 0), 2900), 1700);
    // The nearest earlier edge is the end at 2600 on the second track; on the first track alone it
    // was 1200.
    EXPECT_EQ(DistanceToPrevEdge(a, 2900), 300);
    EXPECT_EQ(DistanceToPrevEdge(a, 1000), 0);
}

TEST_F(ObjectSearchTest, VisibleArrangementsCycle) {
    ProjektInfo* one = model.AddArrangement(1);
    ProjektInfo* hidden = model.AddArrangement(1, 1000, false);
    ProjektInfo* two = model.AddArrangement(1);
    ProjektInfo* clip = model.AddArrangement(1);
    // This file name takes an arrangement out of the visible ones although it has a view.
    std::strcpy(clip->pi_FileName, "VirtClip");

    EXPECT_EQ(CountVisibleArrangements(), 2);
    EXPECT_EQ(GetFirstVisibleArrangement(), one);
    EXPECT_EQ(GetNextVisibleArrangement(one), two);
    // The cycle wraps at the end of the list and passes over the clip on the way.
    EXPECT_EQ(GetNextVisibleArrangement(two), one);
    // A hidden arrangement still works as a starting point; the search goes on from its place in
    // the list.
    EXPECT_EQ(GetNextVisibleArrangement(hidden), two);
    EXPECT_EQ(GetPrevVisibleArrangement(two), one);
    EXPECT_EQ(GetPrevVisibleArrangement(one), two);
    EXPECT_FALSE(ActivateNextArrangement(one)); // no frame window to activate
}

// A window procedure is a plain function without access to the test object, so it hands the
// activated window over through this variable.
HWND g_activated = nullptr;
LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The message is recorded and answered here, so DefWindowProcA does not see it. The other
    // messages, window creation among them, still need the default handling.
    if (msg == WM_MDIACTIVATE) {
        g_activated = reinterpret_cast<HWND>(wParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(ObjectSearchTest, ActivatingTheNextArrangementActivatesItsMdiChild) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = MdiClientProc;
    wc.lpszClassName = "SearchTestMdiClient";
    RegisterClassA(&wc);
    HWND client =
        CreateWindowExA(0, "SearchTestMdiClient", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(client, nullptr);
    HWND child = CreateWindowExA(0, "SearchTestMdiClient", "", WS_CHILD, 0, 0, 50, 50, client, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    ProjektInfo* one = model.AddArrangement(1);
    ProjektInfo* two = model.AddArrangement(1);
    // Only the second arrangement gets a frame window, so stepping forward succeeds and stepping
    // back to the first reports false.
    two->pi_FrameWnd = child;
    g_activated = nullptr;
    EXPECT_TRUE(ActivateNextArrangement(one));
    EXPECT_EQ(g_activated, child);
    EXPECT_FALSE(ActivatePrevArrangement(two)); // the first one has no window
    // Destroying the client also destroys its child window.
    DestroyWindow(client);
}

TEST_F(ObjectSearchTest, MouseClickSaveFindsTheActiveObjectAgain) {
    ProjektInfo* a = model.AddArrangement(2);
    SampleInfo* t1 = model.Track(a, 1);
    model.AddObject(t1, 0, 100, audio);
    PlayListEntry* active = model.AddObject(t1, 100, 200, audio);
    std::strcpy(active->ple_Name, "Voice");
    SetActiveObject(a, active, false);

    MouseClickSave save;
    EXPECT_EQ(save.m_TrackIndex, -1);
    // An object that has remembered nothing holds the index -1, and Restore then returns 0 without
    // a match.
    EXPECT_EQ(save.Restore(a), 0);
    ASSERT_EQ(save.Remember(a), 1);
    EXPECT_EQ(save.m_TrackIndex, 1);

    // The lists are rebuilt (as an undo step does): an equal object takes the mark.
    active->ple_EditFlags = 0;
    // It has the same times as the active object and comes before the right one in the track. Only
    // the exact name comparison keeps it from taking the mark.
    PlayListEntry* twin = model.AddObject(t1, 100, 200, audio);
    std::strcpy(twin->ple_Name, "voice"); // names compare exactly
    PlayListEntry* rebuilt = model.AddObject(t1, 100, 200, audio);
    std::strcpy(rebuilt->ple_Name, "Voice");
    // The remembered object leaves the list, or it would match itself. ListRemove does not free
    // it, so it can be put back below.
    ListRemove(&active->ple_Node, &t1->si_PlayListEntryList.count, 0);
    ASSERT_EQ(save.Restore(a), 1);
    EXPECT_EQ(FindActiveObject(a, nullptr), rebuilt);
    // The object goes back into the list, with the count kept in step, so that it belongs to the
    // track again before the model is destroyed.
    ListAddTail(&t1->si_PlayListEntryList.list, &active->ple_Node, &t1->si_PlayListEntryList.count, 0);
}

} // namespace
