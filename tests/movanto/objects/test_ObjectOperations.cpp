// The track operation table, cutting at a position, groups and deletion, on real arrangements.
#include "ObjectsFixture.h"

#include "core/ProgramListeners.h"
#include "model/ObjectList.h"
#include "model/SearchServices.h"
#include "model/TrackInsertion.h"
#include "model/Tracks.h"
#include "model/UndoHistory.h"
#include "objects/ObjectCopies.h"
#include "views/DocObjectServices.h"
#include "objects/ObjectOperations.h"
#include "objects/RangeOperations.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using objectstest::ShownMessagesProbe;

// Which of the three objects [0,100) [100,200) [200,300) carry a bit, as "abc" letters.
std::string With(ProjektInfo* a, uint32_t bit) {
    std::string s;
    char letter = 'a';
    for (PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(a)); o;
         o = modelwalk::NextObject(o), ++letter)
        if (o->ple_Flags & bit)
            s += letter;
    return s;
}

TEST_F(ObjectsTest, TrackOperationTable) {
    struct Case {
        int32_t op;
        int32_t from, to;
        const char* selected; // selected before
        uint32_t bit;         // the bit looked at afterwards
        const char* expected; // objects with the bit
        int result;
    };
    const Case cases[] = {
        // Touching is strict on both sides: an object ending at from or starting at to is left.
        {TOO_SELECT_TOUCHING, 100, 200, "", PLE_SELECTED, "b", 0},
        {TOO_SELECT_TOUCHING, 99, 201, "", PLE_SELECTED, "abc", 0},
        {TOO_DESELECT_TOUCHING, 100, 200, "abc", PLE_SELECTED, "ac", 1},
        {TOO_DESELECT_TOUCHING, 100, 200, "abc", OBJ_FLAG_WAS_SELECTED, "b", 1},
        {TOO_DESELECT_TOUCHING, 100, 200, "ac", PLE_SELECTED, "ac", 0},
        {TOO_TOGGLE, 0, 0, "b", PLE_SELECTED, "ac", 0},
        {TOO_MARK, 0, 0, "ac", OBJ_FLAG_USER_MARK, "ac", 0},
        {TOO_SELECT_GROUP, 0, 0, "", PLE_SELECTED, "abc", 0}, // every object has group 0
        {16, 0, 0, "a", PLE_SELECTED, "a", 0},
    };
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement(1);
        for (int i = 0; i < 3; ++i)
            AddObject(a, 0, 100 * i, 100 * i + 100, std::strchr(c.selected, 'a' + i) ? PLE_SELECTED : 0);
        EXPECT_EQ(DoTrackObjectOperation(a, Track(a, 0), {c.from, c.to}, c.op), c.result) << c.op;
        EXPECT_EQ(With(a, c.bit), c.expected) << "operation " << c.op << " on " << c.selected;
        DeleteProjekt(a);
    }
    EXPECT_EQ(DoTrackObjectOperation(nullptr, nullptr, {}, TOO_TOGGLE), 0);
}

TEST_F(ObjectsTest, DeletingTakesAFollowingTransitionAndWalksOn) {
    ProjektInfo* a = NewArrangement(1);
    AddObject(a, 0, 0, 100, PLE_SELECTED);
    AddObject(a, 0, 80, 120)->ple_Flags2 |= PLE2_TRANSITION;
    AddObject(a, 0, 100, 200, PLE_SELECTED);
    AddObject(a, 0, 200, 300);
    DoTrackObjectOperation(a, Track(a, 0), {}, TOO_DELETE_SELECTED);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"200-300"}));
    DoTrackObjectOperation(a, Track(a, 0), {}, TOO_DELETE_UNSELECTED);
    EXPECT_TRUE(Objects(a, 0).empty());
}

TEST_F(ObjectsTest, NameAndColoursComeAsTypedArguments) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 100, PLE_SELECTED);
    PlayListEntry* other = AddObject(a, 0, 100, 200);
    const std::string longName(60, 'n');
    SetNameOfSelectedObjects(a, longName.c_str());
    EXPECT_EQ(std::string(o->ple_Name), std::string(sizeof o->ple_Name - 1, 'n'));
    EXPECT_STREQ(other->ple_Name, "");
    SetColourOfSelectedObjects(a, 0x123456u);
    SetColour2OfSelectedObjects(a, 0x654321u);
    EXPECT_EQ(o->ple_Colour, 0x123456u);
    EXPECT_EQ(o->ple_TextColour, 0x654321u);
    EXPECT_NE(other->ple_Colour, 0x123456u);
    // Every object is marked for redraw by the colour operations, selected or not.
    EXPECT_TRUE(other->ple_Flags & OBJ_FLAG_REPAINT);
}

TEST_F(ObjectsTest, AnchorOnlyWhileStartEqualsEnd) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 1000, 5000, PLE_SELECTED);
    a->RangeInfo.ri_Left = 2000;
    a->RangeInfo.ri_Right = 3000;
    EXPECT_FALSE(SetAnchorOfSelectedObjects(a));
    EXPECT_EQ(o->ple_AnchorOffset, 0);
    a->RangeInfo.ri_Right = 2000;
    EXPECT_TRUE(SetAnchorOfSelectedObjects(a));
    EXPECT_EQ(o->ple_AnchorOffset, 1000);
}

TEST_F(ObjectsTest, CuttingWithoutSelectionCutsEveryObjectAndKeepsTheRightParts) {
    ProjektInfo* a = NewArrangement(2);
    AddObject(a, 0, 0, 1000);
    AddObject(a, 1, 500, 1500);
    AddObject(a, 1, 2000, 3000);
    ASSERT_TRUE(SplitObjectsAtPosition(a, 800, 1));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-800", "800-1000"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"500-800", "800-1500", "2000-3000"}));
    std::vector<std::string> selected;
    for (int t = 0; t < 2; ++t)
        for (PlayListEntry* o = modelwalk::FirstObject(Track(a, t)); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsSelected(o))
                selected.push_back(std::to_string(o->ple_StartZeit));
    EXPECT_EQ(selected, (std::vector<std::string>{"800", "800"}));
    // Nothing lies at 5000: nothing changes.
    EXPECT_FALSE(SplitObjectsAtPosition(a, 5000, 0));
    EXPECT_FALSE(RemoveScenePart(a, 5000, false));
}

TEST_F(ObjectsTest, DeletingTheSceneStartClosesTheGap) {
    ProjektInfo* a = NewArrangement(1);
    AddObject(a, 0, 0, 1000);
    AddObject(a, 0, 1000, 2000);
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 1400;
    ASSERT_TRUE(RemoveScenePart(a, 1400, false));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-1000", "1000-1600"}));
}

TEST_F(ObjectsTest, GroupNumbers) {
    // No arrangement open: 1.
    EXPECT_EQ(GetFreeGroupNumber(), 1);
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 100);
    o->ple_Group = 1;
    o->ple_PrevGroup = 2;
    EXPECT_EQ(GetFreeGroupNumber(), 3); // a previous group blocks its number too
    // Two pasted objects of group 1, where group 1 exists: one new number for both.
    PlayListEntry* p1 = AddObject(a, 0, 100, 200, OBJ_FLAG_JUST_PASTED);
    PlayListEntry* p2 = AddObject(a, 0, 200, 300, OBJ_FLAG_JUST_PASTED);
    PlayListEntry* p3 = AddObject(a, 0, 300, 400, OBJ_FLAG_JUST_PASTED);
    p1->ple_Group = p2->ple_Group = 1;
    RenumberGroupsOfPastedObjects(a);
    EXPECT_EQ(p1->ple_Group, p2->ple_Group);
    EXPECT_NE(p1->ple_Group, 1);
    EXPECT_NE(p1->ple_Group, 2);
    EXPECT_EQ(o->ple_Group, 1);
    EXPECT_EQ(p3->ple_Group, 0); // without a group it stays without
    for (PlayListEntry* x : {o, p1, p2, p3})
        EXPECT_FALSE(x->ple_Flags & OBJ_FLAG_JUST_PASTED);
}

TEST_F(ObjectsTest, BuildGroupGroupsTheSelectionAndUngroupRestores) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* x = AddObject(a, 0, 0, 100, PLE_SELECTED);
    PlayListEntry* y = AddObject(a, 1, 0, 100, PLE_SELECTED);
    PlayListEntry* z = AddObject(a, 1, 200, 300);
    x->ple_Group = 4;
    ASSERT_TRUE(BuildGroup(a));
    EXPECT_EQ(x->ple_Group, 1);
    EXPECT_EQ(y->ple_Group, 1);
    EXPECT_EQ(x->ple_PrevGroup, 4);
    EXPECT_EQ(z->ple_Group, 0);
    // "Dégrouper": one undo step; with nothing grouped in the selection, nothing to do.
    EXPECT_TRUE(SelectionHasGroup(a));
    const int32_t undo = GetUndoCount(a);
    ASSERT_TRUE(DissolveSelectedGroups(a));
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_FALSE(SelectionHasGroup(a)) << "the ungrouped objects are no longer selected";
    y->ple_Flags |= PLE_SELECTED;
    EXPECT_FALSE(SelectionHasGroup(a));
    EXPECT_FALSE(DissolveSelectedGroups(a));
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    y->ple_Flags &= ~PLE_SELECTED;
    EXPECT_EQ(x->ple_Group, 4);
    EXPECT_EQ(y->ple_Group, 0);
    EXPECT_FALSE(modelwalk::IsSelected(x));
    SelectObjectsOfGroup(a, 4);
    EXPECT_TRUE(modelwalk::IsSelected(x));
    EXPECT_FALSE(modelwalk::IsSelected(y));
}

TEST_F(ObjectsTest, BuildGroupWithEveryNumberTakenTellsTheUserAndChangesNothing) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    // 59999 numbers in use over another arrangement, two per object.
    for (int32_t n = 1; n <= GROUP_NUMBER_LIMIT; n += 2) {
        PlayListEntry* o = AddObject(b, 0, n, n + 1);
        o->ple_Group = n;
        o->ple_PrevGroup = n + 1 <= GROUP_NUMBER_LIMIT ? n + 1 : 0;
    }
    PlayListEntry* x = AddObject(a, 0, 0, 100, PLE_SELECTED);
    x->ple_Group = 0;
    const int32_t changes = GetProjektChangeCount(a);
    const int32_t undo = GetUndoCount(a);
    ShownMessagesProbe shown;
    EXPECT_FALSE(BuildGroup(a));
    EXPECT_EQ(x->ple_Group, 0);
    EXPECT_TRUE(modelwalk::IsSelected(x));
    EXPECT_EQ(GetProjektChangeCount(a), changes);
    EXPECT_EQ(GetUndoCount(a), undo);
    EXPECT_TRUE(shown.Contains("Aucun numéro de groupe libre"));
}

// Records the object events and whether the object was still on its track at event 53.
struct DeletionListener : IObjectListener {
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object, intptr_t) override {
        if (event == PE_OBJECT_ABOUT_TO_BE_DELETED) {
            ++deleted;
            stillListed = stillListed && track && modelwalk::FirstObject(track) == object;
        }
    }
    SampleInfo* track = nullptr;
    int deleted = 0;
    bool stillListed = true;
};

TEST_F(ObjectsTest, TheModelsDeletionReachesTheEditingOneWithItsEvent) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 100);
    DeletionListener listener;
    listener.track = Track(a, 0);
    GetProgramListenerAccu()->AddObjectListener(&listener);
    EXPECT_TRUE(DeleteObjectFromProject(a, o));
    GetProgramListenerAccu()->RemoveObjectListener(&listener);
    EXPECT_EQ(listener.deleted, 1);
    EXPECT_TRUE(listener.stillListed);
    EXPECT_TRUE(Objects(a, 0).empty());
    PlayListEntry* stranger = CreatePlayListEntry("test", __LINE__, 0);
    EXPECT_FALSE(DeleteObjectFromProject(a, stranger));
    FreePlayListEntry(stranger);
}

// Records the arrangement each deletion event names.
struct DeletionOwners : IObjectListener {
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo* owner, PlayListEntry*, intptr_t) override {
        if (event == PE_OBJECT_ABOUT_TO_BE_DELETED)
            owners.push_back(owner);
    }
    std::vector<ProjektInfo*> owners;
};

TEST_F(ObjectsTest, ADeletionOnAKnownTrackTellsItsArrangementAndLeavesOtherTracksAlone) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(1);
    AddObject(a, 1, 0, 100);
    PlayListEntry* middle = AddObject(a, 1, 100, 200);
    AddObject(a, 1, 200, 300);
    PlayListEntry* elsewhere = AddObject(b, 0, 0, 100);
    PlayListEntry* parked = CreatePlayListEntry("test", __LINE__, 0);
    SampleInfo* track0 = Track(a, 0);
    ListAddTail(&track0->si_ParkedList.list, &parked->ple_Node, &track0->si_ParkedList.count, 0);
    PlayListEntry* loose = CreatePlayListEntry("test", __LINE__, 0);
    DeletionOwners listener;
    GetProgramListenerAccu()->AddObjectListener(&listener);
    // Objects the track does not hold: nothing deleted, nobody told.
    EXPECT_FALSE(DeleteObjectFromKnownTrack(Track(a, 1), elsewhere));
    EXPECT_FALSE(DeleteObjectFromKnownTrack(track0, middle));
    EXPECT_FALSE(DeleteObjectFromKnownTrack(track0, loose));
    EXPECT_TRUE(listener.owners.empty());
    EXPECT_TRUE(DeleteObjectFromKnownTrack(Track(a, 1), middle));
    EXPECT_TRUE(DeleteObjectFromKnownTrack(track0, parked));
    GetProgramListenerAccu()->RemoveObjectListener(&listener);
    EXPECT_EQ(listener.owners, (std::vector<ProjektInfo*>{a, a}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"0-100", "200-300"}));
    EXPECT_EQ(Track(a, 1)->si_PlayListEntryList.count, 2);
    EXPECT_EQ(track0->si_ParkedList.count, 0);
    EXPECT_EQ(Objects(b, 0), (std::vector<std::string>{"0-100"}));
    FreePlayListEntry(loose);
}

TEST_F(ObjectsTest, FlagWordsChangeWhereAskedAndMarkWhatChanged) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o[3] = {AddObject(a, 0, 0, 100, PLE_SELECTED), AddObject(a, 0, 100, 200, 0x4u),
                           AddObject(a, 0, 200, 300)};
    AddObjectFlagsWhereInArrangement(a, PLE_SELECTED | 0x4u, OBJ_FLAG_REPAINT);
    EXPECT_EQ(With(a, OBJ_FLAG_REPAINT), "ab");
    AddObjectFlagsWhereInArrangement(a, 0, OBJ_FLAG_OFF); // mask 0: every object
    EXPECT_EQ(With(a, OBJ_FLAG_OFF), "abc");
    o[1]->ple_EditFlags = 0x80000u | 0x1u;
    o[2]->ple_JoinFlags = PLE_JOIN_START_HELD;
    ClearThirdWordBits(a, 0x80000u, true);
    EXPECT_EQ(o[1]->ple_EditFlags, 0x1u);
    EXPECT_EQ(With(a, PLE_CHANGED), "b"); // only the object that had the bit
    ClearFourthWordBits(a, PLE_JOIN_START_HELD, false);
    EXPECT_EQ(o[2]->ple_JoinFlags, 0u);
    EXPECT_EQ(With(a, PLE_CHANGED), "b");
    // A wave project is no arrangement: the arrangement-wide forms leave it alone.
    ProjektInfo* w = MemoryWave(100, 1);
    w->pi_SampleFlags = 0x1234u;
    o[2]->ple_PI = w;
    EXPECT_EQ(FindObjectBySourceKind(a, 0x1234u), o[2]);
    EXPECT_EQ(FindObjectBySourceKind(a, 0x4321u), nullptr);
    SetProjectFlagsOfAllArrangements(0x100000u);
    EXPECT_TRUE(a->pi_Flags & 0x100000u);
    EXPECT_FALSE(w->pi_Flags & 0x100000u);
    w->pi_Flags |= 0x100000u;
    ClearProjectFlagsEverywhere(0x100000u, a);
    EXPECT_FALSE(w->pi_Flags & 0x100000u);
    EXPECT_TRUE(a->pi_Flags & 0x100000u);
    ClearProjectFlagsOfAllArrangements(0x100000u);
    EXPECT_FALSE(a->pi_Flags & 0x100000u);
    o[2]->ple_PI = nullptr;
}

TEST_F(ObjectsTest, TrackHoldIsKeptAndRestoredPerTrackOverEveryArrangement) {
    ProjektInfo* a = NewArrangement(2);
    ProjektInfo* b = NewArrangement(1);
    AddObject(a, 0, 0, 100);
    Track(a, 1)->si_PartnerFlags = TRACK_FLAG_HELD | TRACK_PASTE_LOCKED;
    Track(b, 0)->si_PartnerFlags = 0;
    EXPECT_TRUE(AreAllObjectsInside(a, 0, 100));
    SaveAndSetTrackFlag(a);
    SaveAndSetTrackFlag(b);
    for (SampleInfo* t : {Track(a, 0), Track(a, 1), Track(b, 0)})
        EXPECT_TRUE(t->si_PartnerFlags & TRACK_FLAG_HELD);
    EXPECT_FALSE(AreAllObjectsInside(a, 0, 100)); // a held track with objects
    RestoreTrackFlag(a);
    EXPECT_EQ(Track(a, 0)->si_PartnerFlags, 0u);
    EXPECT_EQ(Track(a, 1)->si_PartnerFlags, TRACK_FLAG_HELD | TRACK_PASTE_LOCKED);
    EXPECT_TRUE(Track(b, 0)->si_PartnerFlags & TRACK_FLAG_HELD); // only the arrangement asked
    EXPECT_TRUE(AreAllObjectsInside(a, 0, 100));
    SaveAndSetTrackFlag(a);
    RestoreTrackFlag(nullptr); // every open arrangement
    EXPECT_EQ(Track(a, 0)->si_PartnerFlags, 0u);
    EXPECT_EQ(Track(a, 1)->si_PartnerFlags, TRACK_FLAG_HELD | TRACK_PASTE_LOCKED);
    EXPECT_EQ(Track(b, 0)->si_PartnerFlags, 0u);
    SaveAndSetTrackFlag(nullptr); // nothing to do
}

TEST_F(ObjectsTest, SourceRangeDeletionTakesOnlyAudioOfOtherProjects) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* kept = MemoryWave(480000, 1, 16, "Kept.wav");
    ProjektInfo* other = MemoryWave(480000, 1, 16, "Other.wav");
    ASSERT_TRUE(Place(a, kept, 0, 0) && Place(a, other, 0, 100000));
    // [50000, 150000): the kept project's object stays whole, the other one loses its start.
    ASSERT_TRUE(DeleteSourceRangeObjects(a, Track(a, 0), 50000, 150000, kept));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-" + std::to_string(480000), "150000-580000"}));
    PlayListEntry* rest = modelwalk::NextObject(modelwalk::FirstObject(Track(a, 0)));
    EXPECT_EQ(rest->ple_StartSample, 50000); // plays on from where it did
    // The other one goes too when it starts in the range; MIDI objects survive the fixed form.
    ASSERT_TRUE(DeleteObjectsStartingInUnlessFixed(a, Track(a, 0), 100000, 200000));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-100000", "200000-480000", "200000-580000"}));
    rest = modelwalk::LastObject(Track(a, 0));
    rest->ple_Sample->si_Flags |= SI_MIDI;
    ASSERT_TRUE(DeleteObjectsStartingInUnlessFixed(a, Track(a, 0), 150000, 250000));
    // Both split at 250000; of the parts starting in the range only the MIDI one stays.
    EXPECT_EQ(Objects(a, 0),
              (std::vector<std::string>{"0-100000", "200000-250000", "250000-480000", "250000-580000"}));
    EXPECT_EQ(modelwalk::NextObject(modelwalk::FirstObject(Track(a, 0)))->ple_Sample, rest->ple_Sample);
    rest->ple_Sample->si_Flags &= ~SI_MIDI;
}

TEST_F(ObjectsTest, OneObjectMovesToTheSampleOfTheSameIndex) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* from = MemoryWave(48000, 2, 16, "From.wav");
    ProjektInfo* to = MemoryWave(48000, 2, 16, "To.wav");
    PlayListEntry* o = Place(a, from, 0, 0);
    ASSERT_TRUE(o);
    const int32_t start = o->ple_StartSample, end = o->ple_EndSample;
    EXPECT_EQ(RepointObjectToProject(o, to), 1);
    EXPECT_EQ(o->ple_PI, to);
    EXPECT_EQ(o->ple_Sample, Track(to, 0));
    EXPECT_EQ(Track(from, 0)->si_Users, 0);
    EXPECT_EQ(Track(to, 0)->si_Users, 1);
    EXPECT_EQ(o->ple_StartSample, start);
    EXPECT_EQ(o->ple_EndSample, end);
    EXPECT_EQ(RepointObjectToProject(o, to), 0); // already there
}

} // namespace

// A master's slaves share its link id without the leader mark; style-wizard slaves are the ones
// with the style bit. Objects of other links, other masters' slaves and the master stay.
TEST_F(ObjectsTest, SlavesOfAMasterGoWithItAndStyleElementsAlone) {
    ProjektInfo* a = NewArrangement(3);
    auto make = [&](int track, int32_t start, int32_t link, int32_t leader, uint32_t flags2, int32_t group = 0) {
        PlayListEntry* o = AddObject(a, track, start, start + 100);
        o->ple_LinkId = link;
        o->ple_LinkWords[0] = leader;
        o->ple_Flags2 = flags2;
        o->ple_Group = group;
        return o;
    };
    PlayListEntry* master = make(0, 0, 7, 1, 0);
    make(1, 0, 7, 0, PLE2_STYLE_ELEMENT, 3);  // style slave
    make(2, 0, 7, 0, 0);                      // plain slave
    make(2, 200, 8, 0, PLE2_STYLE_ELEMENT);   // another link
    PlayListEntry* unmarked = make(1, 400, 7, 0, 0); // shares the id, no leader mark: no master

    EXPECT_EQ(HasStyleEffects(a, master), 1);
    EXPECT_EQ(HasStyleEffects(a, unmarked), 0);
    RemoveAllSlavePLEs(a, unmarked); // not a master: nothing
    EXPECT_EQ(Objects(a, 1).size() + Objects(a, 2).size(), 4u);

    RemoveStyleEffects(a, master);
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"400-500"}));
    EXPECT_EQ(Objects(a, 2), (std::vector<std::string>{"0-100", "200-300"}));
    EXPECT_EQ(HasStyleEffects(a, master), 0);

    RemoveAllSlavePLEs(a, master);
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-100"}));
    EXPECT_TRUE(Objects(a, 1).empty()); // the unmarked one shares the link: a slave
    EXPECT_EQ(Objects(a, 2), (std::vector<std::string>{"200-300"}));
}

TEST(ObjectLinks, ADependentGroupPartIsAGroupedStyleSlave) {
    struct Case { int32_t group, link, leader; uint32_t flags2; int expected; } cases[] = {
        {2, 5, 0, PLE2_STYLE_ELEMENT, 1},
        {0, 5, 0, PLE2_STYLE_ELEMENT, 0},
        {2, 0, 0, PLE2_STYLE_ELEMENT, 0},
        {2, 5, 1, PLE2_STYLE_ELEMENT, 0},
        {2, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        PlayListEntry o{};
        o.ple_Group = c.group, o.ple_LinkId = c.link, o.ple_LinkWords[0] = c.leader, o.ple_Flags2 = c.flags2;
        EXPECT_EQ(IsDependentGroupPart(&o), c.expected) << c.group << " " << c.link << " " << c.leader;
    }
    EXPECT_EQ(IsDependentGroupPart(nullptr), 0);
}

// The document's colour commands reach the object editing through its registered services:
// the first colour (33051) and the second (33055) of the selected objects only.
TEST_F(ObjectsTest, TheDocumentsColourEntrySetsTheChosenColourOfTheSelectedObjects) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* chosen = AddObject(a, 0, 0, 100, PLE_SELECTED);
    PlayListEntry* other = AddObject(a, 0, 200, 300);
    const uint32_t otherColour = other->ple_Colour;
    ASSERT_NE(GetDocObjectServices().setObjectColour, nullptr);
    GetDocObjectServices().setObjectColour(a, 0, RGB(10, 20, 30));
    EXPECT_EQ(chosen->ple_Colour, RGB(10, 20, 30));
    GetDocObjectServices().setObjectColour(a, 1, RGB(40, 50, 60));
    EXPECT_EQ(chosen->ple_Colour, RGB(10, 20, 30));
    EXPECT_EQ(chosen->ple_TextColour, RGB(40, 50, 60));
    EXPECT_EQ(other->ple_Colour, otherColour);
}

// Removing at the cursor: without a selection the first track's object under the START marker
// goes and what follows closes up; selected objects of the other tracks are deleted in place.
TEST_F(ObjectsTest, RemovingAtTheCursorClosesTheFirstTracksGap) {
    ProjektInfo* a = NewArrangement(2, 1000);
    AddObject(a, 0, 0, 100);
    AddObject(a, 0, 100, 250);
    AddObject(a, 0, 250, 400);
    AddObject(a, 1, 500, 600);
    PlayListEntry* selectedBelow = AddObject(a, 1, 700, 800);
    a->RangeInfo.ri_Left = 120;
    ASSERT_TRUE(RemoveObjectAtCursor(a));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-100", "100-250"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"350-450", "550-650"}));
    EXPECT_EQ(a->RangeInfo.ri_Left, 100);

    // A selection wins over the cursor: the selected object below goes, the first track's
    // selected one closes its gap.
    selectedBelow = modelwalk::NextObject(modelwalk::FirstObject(Track(a, 1)));
    selectedBelow->ple_Flags |= PLE_SELECTED;
    modelwalk::FirstObject(Track(a, 0))->ple_Flags |= PLE_SELECTED;
    a->RangeInfo.ri_Left = 900;
    ASSERT_TRUE(RemoveObjectAtCursor(a));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-150"}));
    EXPECT_EQ(Objects(a, 1), (std::vector<std::string>{"250-350"}));
    EXPECT_EQ(a->RangeInfo.ri_Left, 0);

    // Nothing under the cursor and nothing selected: nothing changes.
    a->RangeInfo.ri_Left = 990;
    EXPECT_FALSE(RemoveObjectAtCursor(a));
    EXPECT_EQ(Objects(a, 0), (std::vector<std::string>{"0-150"}));
    EXPECT_FALSE(RemoveObjectAtCursor(nullptr));
}

// A looped object over a 100000-sample source: fitting cuts the whole-source loop down to the
// played part when that is longer than 11025 samples; unfitting gives the loop back whole and
// moves the start into the first round. The document's command changes the selected ones only.
TEST_F(ObjectsTest, LoopsFitToThePlayedPartAndWidenBack) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* source = MemoryWave(100000, 1);
    ASSERT_EQ(source->pi_Size, 100000);
    // The objects below point at the source directly; a user of its sample keeps it open over
    // the undo steps the commands record, as an object placed on it would.
    ASSERT_NE(LockSample(Track(source, 0)), nullptr);
    struct Case {
        const char* what;
        bool fit;
        int32_t start, end, loopStart, loopEnd;
        float factor;
        bool changed;
        int32_t newStart, newEnd, newLoopStart, newLoopEnd; // the originals afterwards
    } cases[] = {
        {"fit into the third round", true, 250000, 280000, 0, 100000, 1.0f, true, 50000, 80000, 50000, 80000},
        {"fit past the source's end", true, 80000, 120000, 0, 100000, 1.0f, true, 80000, 120000, 80000, 100000},
        {"played part of the loop too short", true, 90000, 130000, 0, 100000, 1.0f, false, 90000, 130000, 0, 100000},
        {"11025 samples are not enough", true, 0, 11025, 0, 100000, 1.0f, false, 0, 11025, 0, 100000},
        {"a loop that is not the whole source", true, 20000, 60000, 10, 100000, 1.0f, false, 20000, 60000, 10, 100000},
        {"unfit from the third round", false, 110005, 120005, 50000, 80000, 1.0f, true, 50005, 60005, 0, 100000},
        {"already whole", false, 20000, 60000, 0, 100000, 1.0f, false, 20000, 60000, 0, 100000},
        {"fit with a time factor", true, 250000, 280001, 0, 100000, 2.0f, true, 50000, 80001, 50000, 80001},
    };
    for (const Case& c : cases) {
        PlayListEntry* o = AddObject(a, 0, 0, 1000, PLE_LOOPING);
        o->ple_PI = source;
        o->ple_OrigStartSample = c.start, o->ple_OrigEndSample = c.end;
        o->ple_OrigLoopStart = c.loopStart, o->ple_OrigLoopEnd = c.loopEnd;
        o->ple_TimeFactor = c.factor;
        const bool changed = c.fit ? FitLoopToObject(a, o) : UnfitLoopFromObject(a, o);
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(o->ple_OrigStartSample, c.newStart) << c.what;
        EXPECT_EQ(o->ple_OrigEndSample, c.newEnd) << c.what;
        EXPECT_EQ(o->ple_OrigLoopStart, c.newLoopStart) << c.what;
        EXPECT_EQ(o->ple_OrigLoopEnd, c.newLoopEnd) << c.what;
        if (c.changed) {
            // The current positions follow, divided by the time factor and rounded.
            EXPECT_EQ(o->ple_StartSample, std::lround(c.newStart / c.factor)) << c.what;
            EXPECT_EQ(o->ple_EndSample, std::lround(c.newEnd / c.factor)) << c.what;
            EXPECT_EQ(o->ple_LoopEnd, std::lround(c.newLoopEnd / c.factor)) << c.what;
            EXPECT_TRUE(o->ple_Flags & PLE_CHANGED) << c.what;
        }
        o->ple_PI = nullptr;
        DeleteObjectFromArrangement(a, o);
    }

    PlayListEntry* chosen = AddObject(a, 0, 0, 1000, PLE_LOOPING | PLE_SELECTED);
    PlayListEntry* other = AddObject(a, 0, 2000, 3000, PLE_LOOPING);
    for (PlayListEntry* o : {chosen, other}) {
        o->ple_PI = source;
        o->ple_OrigStartSample = 250000, o->ple_OrigEndSample = 280000;
        o->ple_OrigLoopStart = 0, o->ple_OrigLoopEnd = 100000;
        o->ple_TimeFactor = 1.0f;
    }
    const int32_t changes = GetProjektChangeCount(a), undo = GetUndoCount(a);
    ASSERT_NE(GetDocObjectServices().runCommand, nullptr);
    EXPECT_TRUE(GetDocObjectServices().runCommand(a, CMD_LOOP_FIT));
    EXPECT_EQ(chosen->ple_OrigLoopStart, 50000);
    EXPECT_EQ(other->ple_OrigLoopStart, 0);
    EXPECT_EQ(GetProjektChangeCount(a), changes + 1);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_TRUE(GetDocObjectServices().runCommand(a, CMD_LOOP_UNFIT));
    EXPECT_EQ(chosen->ple_OrigLoopEnd, 100000);
    EXPECT_EQ(chosen->ple_OrigStartSample, 50000);
    // Nothing to fit: no undo step, no change.
    chosen->ple_OrigStartSample = 0, chosen->ple_OrigEndSample = 5000;
    const int32_t before = GetUndoCount(a);
    EXPECT_TRUE(GetDocObjectServices().runCommand(a, CMD_LOOP_FIT));
    EXPECT_EQ(GetUndoCount(a), before);
    for (PlayListEntry* o : {chosen, other})
        o->ple_PI = nullptr;
    UnLockSample(Track(source, 0));
}
