/*
 * Checks two decisions about objects on tracks: whether two objects form a pair, and how far a
 * flag spreads from one object to its partners. The first test lays candidate objects beside a
 * fixed one and varies time and group. The second sets and clears one flag and reads it back on a
 * linked object, a group member and an unrelated one.
 */
#include "model/ObjectsOnTracks.h"

#include "ObjectsOnTracksFixture.h"

#include <gtest/gtest.h>

namespace {

using objectstest::ObjectsTest;

TEST_F(ObjectsTest, GroupMembersBelongTogetherOnlyWhenTheyOverlapMostly) {
    ProjektInfo* a = Arrangement(2);
    PlayListEntry* video = Add(Track(a, 0), 1000, 5000);
    video->ple_Group = 3;
    struct Case {
        int32_t start, end, group, expected;
    } cases[] = {{1000, 5000, 3, 1},
                 {2000, 6000, 3, 1},
                 {3000, 7000, 3, 0} /* half is not enough */,
                 {1000, 5000, 4, 0},
                 {5000, 9000, 3, 0}};
    // The video runs 1000..5000, so 4000 long. A candidate at 2000..6000 shares 3000 of that and
    // belongs to it; one at 3000..7000 shares 2000, exactly half, and does not.
    for (const Case& k : cases) {
        PlayListEntry* audio = Add(Track(a, 1), k.start, k.end);
        audio->ple_Group = k.group;
        EXPECT_EQ(ObjectsBelongTogether(video, audio), k.expected) << k.start << ".." << k.end;
        // Each candidate leaves the track before the next is added, since one of the same group
        // left there could compete for the claim.
        ListRemove(&audio->ple_Node, &Track(a, 1)->si_PlayListEntryList.count, 0);
        FreePlayListEntry(audio);
    }
    EXPECT_EQ(ObjectsBelongTogether(video, video), 0);
    // A neighbour of the same group that lies over it better has the claim.
    PlayListEntry* next = Add(Track(a, 0), 5000, 9000);
    next->ple_Group = 3;
    // This one shares 4000 with next but 1000 with video, so next gets it although the group
    // matches both.
    PlayListEntry* audio = Add(Track(a, 1), 4000, 9000);
    audio->ple_Group = 3;
    EXPECT_EQ(ObjectsBelongTogether(next, audio), 1);
    EXPECT_EQ(ObjectsBelongTogether(video, audio), 0);
}

TEST_F(ObjectsTest, FlagsReachLinkedObjectsAndTheGroupAndAreClearedAgain) {
    ProjektInfo* a = Arrangement(3);
    SampleInfo* video = model->Media(SI_VIDEO);
    PlayListEntry* o = Add(Track(a, 0), 1000, 5000, video);
    PlayListEntry* linked = Add(Track(a, 2), 20000, 30000);
    PlayListEntry* member = Add(Track(a, 1), 1000, 5000);
    PlayListEntry* stranger = Add(Track(a, 2), 40000, 50000);
    // The link number and the group number are separate ties: linked lies on another track at
    // another time and shares the link alone, member shares the group alone.
    o->ple_LinkId = linked->ple_LinkId = 9;
    o->ple_Group = member->ple_Group = 6;
    for (PlayListEntry* p : {o, linked, member, stranger})
        p->ple_Flags = 0;

    SetFlagOnObjectAndPartners(a, o, 0x20000u, 0);
    for (PlayListEntry* p : {o, linked, member})
        EXPECT_TRUE(p->ple_Flags & 0x20000u);
    EXPECT_FALSE(stranger->ple_Flags & 0x20000u);
    EXPECT_EQ(IsObjectFlag20000(linked), 1);

    // Clearing leaves the group out.
    ClearFlagOnObjectAndPartners(a, o, 0x20000u, 0);
    EXPECT_FALSE(o->ple_Flags & 0x20000u);
    EXPECT_FALSE(linked->ple_Flags & 0x20000u);
    EXPECT_TRUE(member->ple_Flags & 0x20000u);
}

} // namespace
