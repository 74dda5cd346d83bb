/*
 * Fills a clip's own arrangement with objects and checks how this material is inserted into, laid
 * over or exchanged with objects of a target arrangement. The clip makes its arrangement when it
 * is first asked for, shaped after the current arrangement, so the fixture sets one before a test
 * touches the clip. Tests put objects into the clip, take a use with AddUse, run the operation and
 * give the use back with Release, which closes the clip. Results are compared as "start-end" texts
 * per track, and the number of open arrangements shows whether the clip has gone.
 */
#include "model/VirtualClip.h"

#include "model/ArrangementEditing.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"

#include "ArrangementFixture.h"
#include "TraceLogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;
using Spans = std::vector<std::string>;

constexpr uint32_t kVideo = 0x10u;
constexpr uint32_t kAudio = 0x01u;

class VirtualClipTest : public ArrangementTest {
protected:
    // The base set-up comes first because NewArrangement needs what it builds. The four tracks
    // leave room for the highest clip track used below, track 3.
    void SetUp() override {
        ArrangementTest::SetUp();
        shape = NewArrangement(4); // the clip takes its shape from the current arrangement
        ASSERT_NE(shape, nullptr);
        SetCurrentArrangement(shape);
    }
    // The clip is closed while the base fixture still stands, since its arrangement is one of
    // those in SampleBase's list. The samples in media are members and go after this, so they
    // outlive the objects that point at them.
    void TearDown() override {
        clip.Close();
        ClearObjectClipboard();
        ArrangementTest::TearDown();
    }
    // Media of a kind; the objects only count their users.
    SampleInfo* Media(uint32_t flags) {
        // The vector owns the sample through a unique_ptr, so the pointer handed out stays valid
        // when the vector grows. The user count starts at 1000 so that objects giving up their use
        // do not bring it to zero.
        media.push_back(std::make_unique<SampleInfo>());
        media.back()->si_Flags = flags;
        media.back()->si_Users = 1000;
        media.back()->si_Size = 1000000; // room for every span here
        media.back()->si_Channels = 1;
        return media.back().get();
    }
    // Places an object whose source span is as long as its place on the track: 1000 to 1500 plays
    // samples 0 to 500. A kind of 0 leaves it without a sample. Objects given the same group other
    // than 0 act as partners.
    PlayListEntry* Put(ProjektInfo* p, int track, int32_t start, int32_t end, uint32_t kind,
                       int32_t group = 0) {
        PlayListEntry* o = AddObject(p, track, start, end);
        o->ple_Sample = kind ? Media(kind) : nullptr;
        o->ple_StartSample = 0;
        o->ple_EndSample = end - start;
        o->ple_Group = group;
        return o;
    }
    ProjektInfo* Clip() { return clip.GetClipArrangement(); }
    // Counts the clip's own arrangement too while it exists, besides the shape and the targets.
    int32_t Open() const { return SampleBase->sb_PLProjektList.count; }

    ProjektInfo* shape = nullptr;
    CVirtClip clip;
    std::vector<std::unique_ptr<SampleInfo>> media;
};

TEST_F(VirtualClipTest, AClipWiderThanTheTargetFailsBeforeAnyChange) {
    ProjektInfo* target = NewArrangement(2);
    ASSERT_NE(target, nullptr);
    Put(target, 0, 0, 1000, kAudio);
    ASSERT_NE(Clip(), nullptr);
    for (int t : {0, 1, 2})
        Put(Clip(), t, 0, 500, kAudio);
    // The use is taken after the clip is filled. The objects lie on tracks 0 to 2, so the span is
    // 3, one more than the target's two tracks, and both operations below must refuse without
    // touching a track.
    clip.AddUse();
    EXPECT_EQ(clip.GetTrackSpan(), 3);
    EXPECT_EQ(clip.GetLength(), 500);
    EXPECT_EQ(virtclip::InsertTracks(&clip, target, 100, 0, 1), E_FAIL);
    EXPECT_EQ(virtclip::Overwrite(&clip, target, 100, 0, 0), E_FAIL);
    EXPECT_EQ(Objects(target, 0), (Spans{"0-1000"}));
    EXPECT_TRUE(Objects(target, 1).empty());
    // Bad positions and tracks.
    EXPECT_EQ(virtclip::InsertTracks(&clip, target, -1, 0, 0), E_INVALIDARG);
    // The target has tracks 0 and 1, so 2 is the first bad index. A bad argument answers
    // E_INVALIDARG, whereas material that does not fit answers E_FAIL.
    EXPECT_EQ(virtclip::Overwrite(&clip, target, 0, 2, 0), E_INVALIDARG);
    EXPECT_EQ(virtclip::PasteInto(&clip, target, 0, -1, 0), E_INVALIDARG);
    // The clip lives while a use is held and closes with the last one.
    EXPECT_EQ(Open(), 3);
    // The three open arrangements are the shape, the target and the clip; giving back the single
    // use leaves two.
    clip.Release();
    EXPECT_EQ(Open(), 2);
    EXPECT_EQ(clip.m_clip, nullptr);
}

TEST_F(VirtualClipTest, AClipClosedElsewhereIsMadeAgainAndNeverTakenForAnother) {
    ProjektInfo* first = Clip();
    ASSERT_NE(first, nullptr);
    // Copied into a string because DeleteProjekt ends the life of the record the name lies in.
    const std::string name = first->pi_FileName;
    clip.AddUse();
    DeleteProjekt(first);                   // as closing all arrangements does
    // If the new arrangement gets the address of the deleted one, comparing pointers alone would
    // take it for the clip. Span and length must therefore be 0 here although the clip still has a
    // use.
    ProjektInfo* other = NewArrangement(2); // may come to lie where the clip was
    EXPECT_EQ(clip.GetTrackSpan(), 0);
    EXPECT_EQ(clip.GetLength(), 0);
    ProjektInfo* again = Clip();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, other);
    // The clip made again has a fresh name, which tells it from the earlier one even at the same
    // address.
    EXPECT_NE(name, again->pi_FileName);
    clip.Close();
    // Closing a closed clip changes nothing: the use count stays 0 and does not fall below it.
    clip.Close();
    EXPECT_EQ(clip.m_useCount, 0);
    EXPECT_EQ(Open(), 2); // the shape and the other arrangement
}

TEST_F(VirtualClipTest, ASpanPastTheLastTrackIsMovedUpToEndThere) {
    ProjektInfo* target = NewArrangement(6);
    ASSERT_NE(target, nullptr);
    // From track 5 of six, the two clip tracks would need tracks 5 and 6. The material moves up so
    // that its lower object ends on track 5, and the distance of 100 between the two starts is
    // kept.
    Put(Clip(), 2, 0, 300, kAudio);
    Put(Clip(), 3, 100, 400, kAudio);
    clip.AddUse();
    ASSERT_EQ(virtclip::InsertTracks(&clip, target, 1000, 5, 0), S_OK);
    EXPECT_EQ(Objects(target, 4), (Spans{"1000-1300"}));
    EXPECT_EQ(Objects(target, 5), (Spans{"1100-1400"}));
    clip.Release();
}

TEST_F(VirtualClipTest, AnEmptyClipIsReportedAndLeavesTheTarget) {
    ProjektInfo* target = NewArrangement(2);
    ASSERT_NE(target, nullptr);
    PlayListEntry* old = Put(target, 0, 0, 1000, kVideo);
    // The capture has to exist before the calls, as it is searched for their warnings afterwards.
    modeltest::TraceLogCapture log;
    ASSERT_NE(Clip(), nullptr);
    clip.AddUse();
    // Nothing to insert is a mild result for InsertTracks and Overwrite: S_FALSE, which SUCCEEDED
    // accepts. Replace has nothing to put in the place of the old object and answers E_FAIL; the
    // old object stays.
    EXPECT_EQ(virtclip::InsertTracks(&clip, target, 0, 0, 1), S_FALSE);
    EXPECT_EQ(virtclip::Overwrite(&clip, target, 0, 0, 0), S_FALSE);
    EXPECT_EQ(virtclip::Replace(&clip, old, GetTrackByIndex(target, 0), target, 0), E_FAIL);
    EXPECT_EQ(Objects(target, 0), (Spans{"0-1000"}));
    EXPECT_TRUE(log.Has("CVirtClip::InsertTracks:  WARNING nothing in clip VIP to insert"));
    EXPECT_TRUE(log.Has("CVirtClip::Overwrite:  WARNING nothing in clip VIP to insert"));
    EXPECT_TRUE(log.Has("CVirtClip::Replace:  WARNING nothing in clip VIP to insert"));
    clip.Release();
}

TEST_F(VirtualClipTest, ReplacementTakesPartnersAsItsTableSays) {
    struct Case {
        const char* name;
        bool oldPair;      // the old video has an audio partner below
        bool replaceAudio; // the audio side is the object replaced
        uint32_t newKind;
        bool newPartner;
        Spans track0, track1, track2;
    };
    // A new pair takes both tracks, also where the old video stood alone. New audio for the audio
    // side leaves the old video at 0-1000. Plain video for the video takes the old audio partner
    // away with it, but plain video for the audio takes only the audio's place.
    const Case cases[] = {
        {"no partner, new with partner", false, false, kVideo, true, {"0-600"}, {"0-600"}, {}},
        {"pair, new with partner", true, false, kVideo, true, {"0-600"}, {"0-600"}, {}},
        {"pair, new audio alone", true, true, kAudio, false, {"0-1000"}, {"0-600"}, {}},
        {"pair, plain video for the video", true, false, kVideo, false, {"0-600"}, {}, {}},
        {"pair, plain video for the audio", true, true, kVideo, false, {"0-1000"}, {"0-600"}, {}},
    };
    for (const Case& c : cases) {
        ProjektInfo* target = NewArrangement(3);
        ASSERT_NE(target, nullptr);
        // Group 7 ties the old pair, group 9 the new one in the clip. The offsets 11 and 12
        // against 21 and 22 show later which side the fades came from.
        PlayListEntry* video = Put(target, 0, 0, 1000, kVideo, c.oldPair ? 7 : 0);
        video->ple_StartOffset = 11;
        video->ple_EndOffset = 12;
        PlayListEntry* audio = c.oldPair ? Put(target, 1, 0, 1000, kAudio, 7) : nullptr;
        if (audio) {
            audio->ple_StartOffset = 21;
            audio->ple_EndOffset = 22;
        }
        // Kept to read its fades after the replacement. That has to happen before Release, which
        // closes the clip.
        PlayListEntry* fresh = Put(Clip(), 0, 0, 600, c.newKind, c.newPartner ? 9 : 0);
        if (c.newPartner)
            Put(Clip(), 1, 0, 600, kAudio, 9);
        clip.AddUse();
        PlayListEntry* old = c.replaceAudio ? audio : video;
        ASSERT_EQ(virtclip::Replace(&clip, old, GetTrackByIndex(target, c.replaceAudio ? 1 : 0), target,
                                    ADDF_SHIFT),
                  S_OK)
            << c.name;
        EXPECT_EQ(Objects(target, 0), c.track0) << c.name;
        EXPECT_EQ(Objects(target, 1), c.track1) << c.name;
        EXPECT_EQ(Objects(target, 2), c.track2) << c.name;
        // The new object takes the fades of the side it replaces.
        EXPECT_EQ(fresh->ple_StartOffset, c.replaceAudio ? 21 : 11) << c.name;
        EXPECT_EQ(fresh->ple_EndOffset, c.replaceAudio ? 22 : 12) << c.name;
        // Closing the clip here lets the next case start with an empty one; otherwise its objects
        // would pile up on those of this case.
        clip.Release();
        DeleteProjekt(target);
    }
}

TEST_F(VirtualClipTest, ALongerReplacementIsCutBackWithShiftAndPushesTheRestWithout) {
    struct Case {
        uint32_t flags;
        Spans track0;
    };
    // The new object is 400 longer than the old one. With ADDF_SHIFT it is cut to the old end at
    // 1000 and the neighbour stays; without it the neighbour moves by 400, from 1000-1500 to
    // 1400-1900.
    const Case cases[] = {
        {ADDF_SHIFT, {"0-1000", "1000-1500"}},
        {0, {"0-1400", "1400-1900"}},
    };
    for (const Case& c : cases) {
        ProjektInfo* target = NewArrangement(2);
        ASSERT_NE(target, nullptr);
        PlayListEntry* old = Put(target, 0, 0, 1000, kAudio);
        Put(target, 0, 1000, 1500, kAudio);
        Put(Clip(), 0, 0, 1400, kAudio);
        clip.AddUse();
        ASSERT_EQ(virtclip::Replace(&clip, old, GetTrackByIndex(target, 0), target, c.flags), S_OK);
        EXPECT_EQ(Objects(target, 0), c.track0) << c.flags;
        clip.Release();
        DeleteProjekt(target);
    }
}

TEST_F(VirtualClipTest, TheObjectToReplaceIsFoundByIndexNearestStartOrLargestOverlap) {
    ProjektInfo* target = NewArrangement(2);
    ASSERT_NE(target, nullptr);
    PlayListEntry* a = Put(target, 0, 0, 1000, kAudio);
    PlayListEntry* b = Put(target, 0, 1000, 2000, kAudio);
    PlayListEntry* transition = Put(target, 0, 1900, 2100, kAudio);
    transition->ple_Flags2 |= PLE2_TRANSITION;
    PlayListEntry* c = Put(target, 0, 2100, 3000, kAudio);
    struct Case {
        int32_t position, track;
        uint32_t flags;
        HRESULT result;
        PlayListEntry* found;
    };
    // Indexes count from 0 in list order, so 1 is b. A search that finds nothing answers S_FALSE
    // with a null object, a negative position E_INVALIDARG, and track 2 of a target with two
    // tracks E_FAIL.
    const Case cases[] = {
        {1, 0, ADDF_POSITION_IS_INDEX, S_OK, b},
        {9, 0, ADDF_POSITION_IS_INDEX, S_FALSE, nullptr},
        {400, 0, ADDF_NEAREST_START, S_OK, a},
        {500, 0, ADDF_NEAREST_START, S_OK, b},  // as near to a as to b: the later
        {2000, 0, ADDF_NEAREST_START, S_OK, c}, // the transition at 1900 is passed over
        {750, 0, 0, S_OK, a},                   // 750..1250: 250 of a, 250 of b: the earlier
        {800, 0, 0, S_OK, b},                   // 800..1300: 300 of b
        {5000, 0, 0, S_FALSE, nullptr},
        {-1, 0, 0, E_INVALIDARG, nullptr},
        {0, 2, 0, E_FAIL, nullptr},
    };
    // The length of this object, 500, is the width of the window whose overlap is measured:
    // position 750 looks at 750 to 1250.
    Put(Clip(), 0, 0, 500, kAudio);
    clip.AddUse();
    for (const Case& k : cases) {
        // Starts as a pointer that is neither null nor an object, so a null expected with S_FALSE
        // proves that the function wrote it. It is compared but not dereferenced.
        PlayListEntry* found = reinterpret_cast<PlayListEntry*>(1);
        SampleInfo* track = nullptr;
        EXPECT_EQ(FindObjectToReplace(&clip, &found, &track, target, k.position, k.track, k.flags), k.result)
            << k.position << " " << k.flags;
        if (SUCCEEDED(k.result))
            EXPECT_EQ(found, k.found) << k.position << " " << k.flags;
    }
    PlayListEntry* found = nullptr;
    EXPECT_EQ(FindObjectToReplace(&clip, nullptr, nullptr, target, 0, 0, 0), E_INVALIDARG);
    clip.Release();
    // Without material only an object index can be resolved.
    CVirtClip empty;
    // An empty clip has no length, hence no window to measure overlaps with; the index needs none
    // and finds a.
    EXPECT_EQ(FindObjectToReplace(&empty, &found, nullptr, target, 0, 0, 0), E_FAIL);
    EXPECT_EQ(FindObjectToReplace(&empty, &found, nullptr, target, 0, 0, ADDF_POSITION_IS_INDEX), S_OK);
    EXPECT_EQ(found, a);
}

TEST_F(VirtualClipTest, EverySelectedObjectGetsItsOwnCopyOfTheMaterial) {
    ProjektInfo* target = NewArrangement(2);
    ASSERT_NE(target, nullptr);
    PlayListEntry* first = Put(target, 0, 0, 1000, kAudio);
    Put(target, 0, 2000, 3000, kAudio)->ple_Flags |= PLE_SELECTED;
    Put(target, 0, 4000, 5000, kAudio);
    first->ple_Flags |= PLE_SELECTED;
    Put(Clip(), 0, 0, 400, kAudio);
    clip.AddUse();
    // One clip of 400 serves both selected objects, each keeping its own start. The third is not
    // selected and stays whole. With ADDF_SHIFT the gaps behind the shortened objects are not
    // closed.
    EXPECT_EQ(ReplaceSelectedObjects(&clip, first, GetTrackByIndex(target, 0), target, ADDF_SHIFT), S_OK);
    EXPECT_EQ(Objects(target, 0), (Spans{"0-400", "2000-2400", "4000-5000"}));
    EXPECT_EQ(ReplaceSelectedObjects(&clip, nullptr, nullptr, target, 0), E_INVALIDARG);
    clip.Release();
}

TEST_F(VirtualClipTest, MarkedRangesOfArrangementsArePastedOneBehindTheOther) {
    ProjektInfo* one = NewArrangement(2);
    ProjektInfo* two = NewArrangement(2);
    ASSERT_TRUE(one && two);
    Put(one, 0, 0, 1000, kAudio);
    Put(two, 1, 500, 800, kAudio)->ple_Flags |= PLE_SELECTED;
    one->RangeInfo = {};
    one->RangeInfo.ri_Left = 200;
    one->RangeInfo.ri_Right = 700;
    two->RangeInfo = {};
    two->RangeInfo.ri_Left = 400;
    two->RangeInfo.ri_Right = 900;
    ProjektInfo* list[] = {one, nullptr, two};
    // The null entry is passed over. Range 200 to 700 cuts the first object to 500 samples at 0.
    // The second range starts behind it at 500, and its object lies 100 into that range: 500 + 100
    // gives 600-900, still on track 1.
    ASSERT_EQ(clip.AddArrangements(AddArrangementList{3, list}), S_OK);
    EXPECT_EQ(Objects(Clip(), 0), (Spans{"0-500"}));
    EXPECT_EQ(Objects(Clip(), 1), (Spans{"600-900"}));
    for (int t = 0; t < 2; ++t)
        for (auto* o = CountedListFirst<PlayListEntry>(GetTrackByIndex(Clip(), t)->si_PlayListEntryList); o;
             o = CountedListNext(o))
            EXPECT_FALSE(o->ple_Flags & PLE_SELECTED);
    // A clip that holds something takes no more.
    EXPECT_EQ(clip.AddArrangements(AddArrangementList{1, list}), E_FAIL);
    // The clip is also full at this point, yet a count of 0 answers E_INVALIDARG: the argument is
    // judged before the state.
    EXPECT_EQ(clip.AddArrangements(AddArrangementList{0, list}), E_INVALIDARG);
    clip.Release();
    clip.Release();
    EXPECT_EQ(clip.m_clip, nullptr);
}

TEST_F(VirtualClipTest, SourcePathsJoinFolderAndNameAndAreFoundWithoutCase) {
    ProjektInfo* target = NewArrangement(2);
    ProjektInfo* wave = NewArrangement(1);
    ASSERT_TRUE(target && wave);
    std::snprintf(wave->pi_DirName, sizeof wave->pi_DirName, "/media/clips");
    std::snprintf(wave->pi_FileName, sizeof wave->pi_FileName, "Beach.wav");
    Put(target, 0, 0, 10, kAudio);
    PlayListEntry* o = Put(target, 1, 0, 10, kAudio);
    // The link is set by hand for this test and taken back at its end, so that TearDown meets no
    // object pointing at the wave arrangement.
    o->ple_PI = wave;
    EXPECT_EQ(GetObjectSourcePath(o), "/media/clips/Beach.wav");
    EXPECT_EQ(GetObjectSourcePath(nullptr), "");
    SampleInfo* track = nullptr;
    EXPECT_EQ(FindObjectWithSourcePath(target, "/MEDIA/clips/beach.WAV", &track), o);
    EXPECT_EQ(track, GetTrackByIndex(target, 1));
    // An empty path matches no object, although it is also what GetObjectSourcePath gives for a
    // null object.
    EXPECT_EQ(FindObjectWithSourcePath(target, "", &track), nullptr);
    o->ple_PI = nullptr;
}

} // namespace
