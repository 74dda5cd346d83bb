/*
 * Edits a live project, takes steps of it with PushUndoProjekt and checks what undo, redo, restore
 * and deletion make of it. A push puts a copy at the head of pi_UndoPIList, and pi_UndoIndex names
 * the copy the live project matches, 0 being the newest. Undo raises the index and rebuilds the
 * live objects from that copy, redo lowers it. The state after an edit has to be pushed too, since
 * with a single copy there is nothing older to return to; most tests therefore push once before
 * the edit and once after it.
 */
#include "model/UndoHistory.h"

#include "core/AppServices.h"
#include "core/GlobalLocks.h"
#include "core/ProgramListeners.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/Tracks.h"

#include "ArrangementFixture.h"
#include "ModelTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using arrangementtest::ArrangementTest;
using modeltest::ShownMessages;

class UndoHistoryTest : public ArrangementTest {};

// pi_Size of every copy, newest first: the tests tell copies apart by it.
std::vector<int32_t> CopySizes(ProjektInfo* a) {
    std::vector<int32_t> sizes;
    for (auto* c = CountedListFirst<ProjektInfo>(a->pi_UndoPIList); c; c = CountedListNext(c))
        sizes.push_back(c->pi_Size);
    return sizes;
}

TEST_F(UndoHistoryTest, UndoAndRedoRestoreTheObjectsOfEachStep) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* first = AddObject(a, 0, 0, 1000);
    // Read the ID while the object exists: UndoProjekt frees the arrangement's objects, so first
    // must not be used after it.
    const int64_t firstId = first->ple_ID;
    ASSERT_NE(PushUndoProjekt(a), nullptr);
    AddObject(a, 0, 2000, 3000);
    AddObject(a, 1, 500, 900);
    ASSERT_NE(PushUndoProjekt(a), nullptr);
    ASSERT_EQ(GetUndoCount(a), 2);

    EXPECT_EQ(UndoProjekt(a), 0); // nothing to rebuild: same tracks and views
    EXPECT_EQ(a->pi_UndoIndex, 1);
    // The copy at index 1 was taken when only the first object existed; the two added before the
    // second push have to vanish from both tracks.
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000"}));
    EXPECT_TRUE(Objects(a, 1).empty());
    // The restored object is a new one, but it carries the old ID, so an ID stays usable across
    // undo where a pointer does not.
    EXPECT_EQ(CountedListFirst<PlayListEntry>(Track(a, 0)->si_PlayListEntryList)->ple_ID, firstId);

    RedoProjekt(a);
    EXPECT_EQ(a->pi_UndoIndex, 0);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000", "2000-3000"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"500-900"}));
}

TEST_F(UndoHistoryTest, EndsOfTheHistoryShowTheirMessage) {
    ShownMessages shown;
    ProjektInfo* a = NewArrangement(1);
    // A refused undo returns 0, and so does a successful one that needs no new views. The message,
    // not the result, tells the two apart here.
    EXPECT_EQ(UndoProjekt(a), 0);
    EXPECT_TRUE(shown.Contains("Aucune annulation possible !"));
    PushUndoProjekt(a);
    shown.texts.clear();
    EXPECT_EQ(UndoProjekt(a), 0); // one copy: it is the current state
    EXPECT_TRUE(shown.Contains("Aucune annulation possible !"));
    // Index 0 is already the newest copy, so there is nothing to redo, and the refused calls must
    // not move the index.
    EXPECT_EQ(RedoProjekt(a), 0);
    EXPECT_TRUE(shown.Contains("Aucun rétablissement possible !"));
    EXPECT_EQ(a->pi_UndoIndex, 0);

    // A wave project has no history and no message.
    ProjektInfo wave{};
    wave.pi_Type = PI_TYPE_WAVE;
    shown.texts.clear();
    EXPECT_EQ(UndoProjekt(&wave), 0);
    EXPECT_EQ(RedoProjekt(&wave), 0);
    EXPECT_EQ(UndoProjekt(nullptr), 0);
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(UndoHistoryTest, TheEleventhPushDropsTheOldestCopyNotInUse) {
    ProjektInfo* a = NewArrangement(1);
    for (int32_t i = 1; i <= 10; ++i) {
        a->pi_Size = i;
        ASSERT_NE(PushUndoProjekt(a), nullptr);
    }
    a->pi_Size = 11;
    PushUndoProjekt(a);
    // Ten copies are the limit: sizes 1 to 10 fill the history, and the push of 11 removes the
    // copy with size 1 from the tail.
    EXPECT_EQ(CopySizes(a), (std::vector<int32_t>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));

    // The oldest marked in use: its newer neighbour goes instead.
    CountedListLast<ProjektInfo>(a->pi_UndoPIList)->pi_StateFlags |= PI_STATE_UNDO_IN_USE;
    a->pi_Size = 12;
    PushUndoProjekt(a);
    // Copy 2 is last but flagged, so the search goes on to copy 3 and removes that. The count
    // stays at ten and the flagged copy keeps its place at the tail.
    EXPECT_EQ(CopySizes(a), (std::vector<int32_t>{12, 11, 10, 9, 8, 7, 6, 5, 4, 2}));
}

TEST_F(UndoHistoryTest, PushAfterUndoDropsTheRedoBranch) {
    ProjektInfo* a = NewArrangement(1);
    for (int32_t size : {100, 200, 300}) {
        a->pi_Size = size;
        PushUndoProjekt(a);
    }
    UndoProjekt(a);
    // Undo moves the index from the copy with 300 to the one with 200 and writes that copy's
    // pi_Size back into the live project.
    EXPECT_EQ(a->pi_Size, 200);
    a->pi_Size = 250;
    PushUndoProjekt(a);
    // The copy with 300 lay in front of the index and no longer follows from the edited state, so
    // it goes. The new copy stands before 200 and the index returns to 0.
    EXPECT_EQ(CopySizes(a), (std::vector<int32_t>{250, 200, 100}));
    EXPECT_EQ(a->pi_UndoIndex, 0);
}

TEST_F(UndoHistoryTest, AStartEndMarkMadeAfterThePushSurvivesUndoAndRedo) {
    ProjektInfo* a = NewArrangement(1);
    AddObject(a, 0, 0, 48000);
    PushUndoProjekt(a);
    AddObject(a, 0, 48000, 96000);
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(a, MT_POSITION, &d, nullptr); // a later marker, not part of the older step
    PushUndoProjekt(a);
    // Both range marks are set after the last push, so no copy in the history has them at these
    // positions. They can survive undo only if they are taken over from the live project.
    d.md_Position = 10000;
    NewCursorEntry(a, MT_START, &d, nullptr);
    d.md_Position = 20000;
    NewCursorEntry(a, MT_END, &d, nullptr);

    UndoProjekt(a);
    EXPECT_EQ(GetRangeStartPos(a), 10000);
    EXPECT_EQ(GetRangeEndPos(a), 20000);
    // RangeInfo holds the same range once more beside the markers; after undo both have to give
    // 10000 to 20000.
    EXPECT_EQ(a->RangeInfo.ri_Left, 10000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 20000);
    // The position marker follows the steps, unlike the start and end marks: it was made between
    // the two pushes, so the older copy lacks it and the newer one brings it back on redo.
    EXPECT_EQ(FindCursorEntry(a, MT_POSITION, nullptr), nullptr);
    RedoProjekt(a);
    EXPECT_EQ(GetRangeStartPos(a), 10000);
    EXPECT_EQ(GetRangeEndPos(a), 20000);
    EXPECT_NE(FindCursorEntry(a, MT_POSITION, nullptr), nullptr);
}

TEST_F(UndoHistoryTest, AnEndFollowingTheArrangementMovesToTheRestoredEnd) {
    ProjektInfo* a = NewArrangement(1);
    AddObject(a, 0, 0, 48000);
    PushUndoProjekt(a);
    AddObject(a, 0, 48000, 96000);
    PushUndoProjekt(a);
    MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
    NewCursorEntry(a, MT_START, &d, nullptr);
    // 96000 is where the last object ends at this moment, so the flagged mark starts out in
    // agreement with the arrangement.
    d.md_Position = 96000;
    NewCursorEntry(a, MT_END, &d, nullptr)->mle_Flags |= MLE_END_AT_LAST_OBJECT;
    UndoProjekt(a);
    // The older step ends at 48000, and the flagged mark goes there from 96000. Where the flag is
    // not set, as for the mark at 20000 in the test above, the position is kept.
    EXPECT_EQ(GetRangeEndPos(a), 48000);
}

TEST_F(UndoHistoryTest, ACopyKeepsCurvesAndLabelsOfItsObjects) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    // Six bytes: the five letters and the terminating zero, which the memcpy below copies along
    // with them.
    o->ple_Label = static_cast<char*>(CoreAlloc(6, 1));
    std::memcpy(o->ple_Label, "intro", 6);
    auto* curve = static_cast<RubberCurve*>(CoreAlloc(sizeof(RubberCurve), MEMTYPE_RUBBERCURVE));
    // Clear the record before initialising its point list; in the reverse order the memset would
    // wipe out what CountedListInit had set up.
    std::memset(static_cast<void*>(curve), 0, sizeof(RubberCurve));
    CountedListInit(&curve->rc_Points, 0);
    curve->rc_EffectId = 7;
    ListAddTail(&o->ple_CurveList.list, &curve->rc_Node, &o->ple_CurveList.count, 0);
    for (int32_t x : {0, 500}) {
        RubberPoint* pt = CreateRubberListEntry("test", __LINE__);
        pt->rp_Position = x;
        // The count is passed along so that it grows with the list; the check for two points
        // further down relies on it.
        ListAddTail(&curve->rc_Points.list, &pt->rp_Node, &curve->rc_Points.count, 0);
    }
    PushUndoProjekt(a);
    // The second object only makes the newer step differ, so that the undo has an older copy to
    // build the first object from.
    AddObject(a, 0, 2000, 3000);
    PushUndoProjekt(a);
    UndoProjekt(a); // the original objects are freed and replaced by copies

    PlayListEntry* back = CountedListFirst<PlayListEntry>(Track(a, 0)->si_PlayListEntryList);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->ple_Label, nullptr);
    EXPECT_STREQ(back->ple_Label, "intro");
    auto* c = CountedListFirst<RubberCurve>(back->ple_CurveList);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->rc_EffectId, 7);
    ASSERT_EQ(c->rc_Points.count, 2);
    // 500 was appended after 0, so finding it at the tail shows that the order of the points was
    // kept too.
    EXPECT_EQ(CountedListLast<RubberPoint>(c->rc_Points)->rp_Position, 500);
}

TEST_F(UndoHistoryTest, CurveLookupsAfterUndoAndRedoSeeTheStepsValuesAndLaterWrites) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    o->ple_StartSample = 0, o->ple_EndSample = 1000;
    // Fetch the object anew on every use: undo and redo replace it, and o would then point to
    // freed memory.
    const auto current = [&] { return CountedListFirst<PlayListEntry>(Track(a, 0)->si_PlayListEntryList); };
    const auto valueAt = [&](int32_t at) {
        PlayListEntry* obj = current();
        return GetCurveValueAt(obj, FindRubberCurve(obj, 30, 0), at, 1.0);
    };
    RubberCurve* c = FindRubberCurve(o, 30, 1);
    AddCurvePoint(o, c, 100, 10, 0, 0.0, 0, 0, -1.0, 0);
    AddCurvePoint(o, c, 500, 20, 0, 0.0, 0, 0, -1.0, 0);
    // This lookup has to come before the push, so that the object already has its array when it is
    // copied. Otherwise the test would not notice a copy answering from values that are out of
    // date.
    EXPECT_EQ(valueAt(500), 20); // the lookups' array made
    PushUndoProjekt(a);
    // A push copies the live object without replacing it, so o may still be written to here. After
    // the undo it may not.
    ASSERT_TRUE(SetRubberPoint(o, 30, 500, 90));
    EXPECT_EQ(valueAt(500), 90);
    PushUndoProjekt(a);
    UndoProjekt(a);
    EXPECT_EQ(valueAt(500), 20);
    // Positions between two points are interpolated: 300 is halfway from 100 to 500, so 10 and 20
    // give 15.
    EXPECT_EQ(valueAt(300), 15);
    // A write into the restored copy is seen by its own lookups.
    ASSERT_TRUE(SetRubberPoint(current(), 30, 100, -10));
    // With -10 at 100 and 20 at 500 the middle is 5, so the write has reached the values the
    // lookup uses.
    EXPECT_EQ(valueAt(300), 5);
    RedoProjekt(a);
    EXPECT_EQ(valueAt(500), 90);
    // The newer step has 10 at 100 and 90 at 500, hence 50. The -10 written into the restored
    // object must not have reached this copy.
    EXPECT_EQ(valueAt(300), 50);
}

TEST_F(UndoHistoryTest, UndoToFewerTracksRemovesTracksAndAsksForNewViews) {
    ProjektInfo* a = NewArrangement(2);
    AddObject(a, 1, 0, 1000);
    PushUndoProjekt(a);
    SampleDescription d{};
    d.sd_Length = 10;
    d.sd_Bits = 16;
    d.sd_Flags = SI_CONTAINER | SI_STEREO;
    SampleInfo* extra = CreateSample(a, &d, nullptr, 0);
    ASSERT_NE(extra, nullptr);
    // The third track is added after the first push, so only the second copy contains it.
    ListAddTail(&a->pi_SampleInfoList.list, &extra->si_Node, &a->pi_SampleInfoList.count, 0);
    a->pi_ViewLastTrack[0] = 3;
    PushUndoProjekt(a);

    // The result is 1 because the number of tracks changes from three to two and the views have to
    // be rebuilt; undo within the same tracks returns 0.
    EXPECT_EQ(UndoProjekt(a), 1);
    EXPECT_EQ(a->pi_SampleInfoList.count, 2);
    // The last visible track may not lie beyond the tracks that are left, so 3 becomes 2.
    EXPECT_EQ(a->pi_ViewLastTrack[0], 2);
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"0-1000"}));
    EXPECT_EQ(RedoProjekt(a), 1);
    EXPECT_EQ(a->pi_SampleInfoList.count, 3);
}

TEST_F(UndoHistoryTest, RestoreAndCommitFindTheCopyInTheHistory) {
    ProjektInfo* a = NewArrangement(1);
    for (int32_t size : {100, 200, 300}) {
        a->pi_Size = size;
        PushUndoProjekt(a);
    }
    // The copies stand as 300, 200, 100, so the one after the head has size 200.
    ProjektInfo* middle = CountedListNext(CountedListFirst<ProjektInfo>(a->pi_UndoPIList));
    middle->pi_StateFlags |= PI_STATE_UNDO_IN_USE;
    EXPECT_EQ(RestoreUndoProjekt(a, middle), 1);
    EXPECT_EQ(a->pi_Size, 200);
    // Restoring ends the use of the copy. If the flag stayed, trimming would go on passing over
    // it.
    EXPECT_EQ(middle->pi_StateFlags & PI_STATE_UNDO_IN_USE, 0u);
    EXPECT_EQ(CopySizes(a), (std::vector<int32_t>{200, 100})); // the newer copy was the redo branch

    ProjektInfo stranger{};
    // A project that is not in the history, with a name of its own, so that the search finds no
    // match.
    std::strcpy(stranger.pi_FileName, "other");
    EXPECT_EQ(RestoreUndoProjekt(a, &stranger), 0);
    EXPECT_EQ(a->pi_Size, 200);

    // The count is compared with its value before the commit, so the test does not depend on what
    // the steps above did to it.
    const int32_t changes = GetProjektChangeCount(a);
    a->pi_Size = 400;
    EXPECT_EQ(CommitUndoProjekt(a, &stranger), 0); // not found, still a new step
    EXPECT_EQ(CopySizes(a), (std::vector<int32_t>{400, 200, 100}));
    EXPECT_EQ(GetProjektChangeCount(a), changes + 1);
}

TEST_F(UndoHistoryTest, DeleteAllCopiesLeavesAnEmptyHistory) {
    ShownMessages shown;
    ProjektInfo* a = NewArrangement(2);
    AddObject(a, 0, 0, 1000);
    for (int i = 0; i < 3; ++i)
        PushUndoProjekt(a);
    // Moves the index to 1, so that finding it at 0 after the deletion shows a real reset.
    UndoProjekt(a);
    DeleteAllUndoProjekts(a);
    EXPECT_EQ(GetUndoCount(a), 0);
    EXPECT_EQ(a->pi_UndoIndex, 0);
    EXPECT_EQ(GetCurrentUndoProjekt(a), nullptr);
    DeleteUndoProjekt(nullptr, a);
    EXPECT_TRUE(shown.Contains("No ProjektInfo in DeleteUndoProjekt"));
}

TEST_F(UndoHistoryTest, ChangeCountingMarksTheProjectChanged) {
    ProjektInfo* a = NewArrangement(1);
    EXPECT_EQ(GetProjektChangeCount(a), 0);
    EXPECT_EQ(GetProjektChangeCount(nullptr), 0);
    // Start with no state bits, so that any bit the decrement set would show in the check below.
    a->pi_StateFlags = 0;
    DecProjektChangeCount(a);
    EXPECT_EQ(GetProjektChangeCount(a), -1);
    EXPECT_EQ(a->pi_StateFlags, 0u); // a decrement leaves the state alone
    IncProjektChangeCount(a);
    IncProjektChangeCount(a);
    // The count may be negative: from -1 two increments lead to 1.
    EXPECT_EQ(GetProjektChangeCount(a), 1);
    EXPECT_EQ(a->pi_StateFlags & PI_STATE_CHANGED, PI_STATE_CHANGED);
    SetProjektChangeCount(a, 0);
    EXPECT_EQ(GetProjektChangeCount(a), 0);
    IncProjektChangeCount(nullptr); // nothing to count
}

TEST_F(UndoHistoryTest, MarkCurrentFlagsTheCopyAtTheIndex) {
    ProjektInfo* a = NewArrangement(1);
    EXPECT_EQ(MarkCurrentUndoProjekt(a), nullptr);
    PushUndoProjekt(a);
    PushUndoProjekt(a);
    UndoProjekt(a);
    ProjektInfo* c = MarkCurrentUndoProjekt(a);
    ASSERT_NE(c, nullptr);
    // Two copies and one undo put the index at 1, which is the last copy in the list.
    EXPECT_EQ(c, CountedListLast<ProjektInfo>(a->pi_UndoPIList));
    EXPECT_NE(c->pi_StateFlags & PI_STATE_UNDO_IN_USE, 0u);
}

} // namespace

namespace {

TEST_F(UndoHistoryTest, UndoWaitsForTheAudioEngineLock) {
    // The sections are shared by the whole process, so only a test that had to create them deletes
    // them at the end.
    const bool created = !GlobalCriticalSectionsReady();
    if (created) {
        ASSERT_TRUE(InitGlobalCriticalSections());
    }
    ProjektInfo* a = NewArrangement(1);
    PushUndoProjekt(a);
    PushUndoProjekt(a);
    // The thread stores the index only after UndoProjekt has returned, so -1 means that the undo
    // has not finished.
    std::atomic<int> index{-1};
    {
        CAutoCriticalSection engine(GetGlobalCriticalSection(GL_AUDIO_ENGINE));
        std::thread undo([&] {
            UndoProjekt(a);
            index = a->pi_UndoIndex;
        });
        // Gives the thread time to reach the lock. An undo that did not wait would finish in this
        // time and store 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(index.load(), -1); // still waiting for the engine
        // Leave the section before joining: the thread waits for it, and a join while holding it
        // would never return.
        engine.Leave();
        undo.join();
    }
    EXPECT_EQ(index.load(), 1);
    if (created)
        DeleteGlobalCriticalSections();
}

} // namespace

namespace {

// Every object-freed event with the project it names and the object's start.
struct FreedObjects : IObjectListener {
    std::vector<std::pair<ProjektInfo*, int32_t>> events;
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo* arrangement, PlayListEntry* object,
                       intptr_t) override {
        // Copy the start during the call instead of keeping the pointer, since the object is about
        // to go.
        if (event == PE_OBJECT_FREED)
            events.emplace_back(arrangement, object->ple_StartZeit);
    }
};

TEST_F(UndoHistoryTest, FreedObjectsAreAnnouncedWithTheProjectThatHeldThem) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Start 7 occurs only in b, so an event shows by its start as well as by its project where the
    // object came from.
    AddObject(b, 0, 7, 8);
    AddObject(a, 0, 0, 1000);
    PushUndoProjekt(a);
    AddObject(a, 1, 2000, 3000);
    ProjektInfo* newest = PushUndoProjekt(a);
    ASSERT_NE(newest, nullptr);

    FreedObjects listener;
    GetProgramListenerAccu()->AddObjectListener(&listener);
    // Undo frees the arrangement's two objects before copying the older step back.
    UndoProjekt(a);
    // The events come in track order: the object at 0 on the first track, then the one at 2000 on
    // the second.
    EXPECT_EQ(listener.events, (std::vector<std::pair<ProjektInfo*, int32_t>>{{a, 0}, {a, 2000}}));
    // A push after undo drops the newer copy: its objects are the copy's, not the arrangement's.
    listener.events.clear();
    PushUndoProjekt(a);
    ASSERT_EQ(listener.events.size(), 2u);
    // The push has deleted this copy, so newest is only compared as an address and must not be
    // read.
    for (const auto& e : listener.events)
        EXPECT_EQ(e.first, newest);
    // Deleting the arrangement names it for its own objects, and only for them.
    listener.events.clear();
    DeleteProjekt(a);
    ASSERT_FALSE(listener.events.empty());
    // After the undo the arrangement holds just the object at 0, and it is announced ahead of
    // those in its history.
    EXPECT_EQ(listener.events.front(), std::make_pair(a, 0));
    DeleteProjekt(b);
    EXPECT_EQ(listener.events.back(), std::make_pair(b, 7));
    EXPECT_EQ(CObjectOwnerScope::Current(), nullptr);
    // The listener lives on the stack, so it has to be removed before the test ends and its
    // address becomes invalid.
    GetProgramListenerAccu()->RemoveObjectListener(&listener);
}

} // namespace

namespace {

int g_stripsReleased = 0;
// The hook is a plain function and cannot carry test state, so the count is global and the test
// resets it.
void CountStripRelease(void*) {
    ++g_stripsReleased;
}

} // namespace

// The mixer's strip record stays with the live track: undo copies have an empty slot, and neither
// taking, trimming nor restoring steps releases it; deleting the track does, once.
TEST_F(UndoHistoryTest, MixerSlotsStayWithTheLiveTracks) {
    SetTrackMixerReleaseHook(CountStripRelease);
    g_stripsReleased = 0;
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    // Only the address matters, as the hook counts without reading it.
    int strip = 0;
    Track(a, 0)->si_MixerChannelRecord.tmc_Strip = &strip;
    AddObject(a, 0, 0, 1000);
    ASSERT_NE(PushUndoProjekt(a), nullptr);
    for (auto* c = CountedListFirst<ProjektInfo>(a->pi_UndoPIList); c; c = CountedListNext(c))
        for (auto* t = CountedListFirst<SampleInfo>(c->pi_SampleInfoList); t; t = CountedListNext(t))
            EXPECT_EQ(t->si_MixerChannelRecord.tmc_Strip, nullptr);
    AddObject(a, 1, 500, 900);
    ASSERT_NE(PushUndoProjekt(a), nullptr);
    UndoProjekt(a);
    RedoProjekt(a);
    DeleteAllUndoProjekts(a);
    EXPECT_EQ(Track(a, 0)->si_MixerChannelRecord.tmc_Strip, &strip);
    EXPECT_EQ(g_stripsReleased, 0);
    // Taken out of its arrangement and deleted, the track gives its record back.
    SampleInfo* t = Track(a, 0);
    // Take the track out of the list first, with its count, so that the arrangement does not keep
    // a link to a deleted node.
    ListRemove(&t->si_Node, &a->pi_SampleInfoList.count, 0);
    DeleteSample(a, t);
    EXPECT_EQ(g_stripsReleased, 1);
    SetTrackMixerReleaseHook(nullptr);
}
