#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/ListEntries.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class FreedObjects : public IObjectListener {
public:
    void OnObjectEvent(int, TProgramEvent event, ProjektInfo*, PlayListEntry* object, intptr_t) override {
        if (event == PE_OBJECT_FREED)
            freed.push_back(object);
    }
    std::vector<PlayListEntry*> freed;
};

class ObjectRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override { FreeSampleBase(); }
};

TEST_F(ObjectRecordsTest, NewObjectsCarryTheRecordDefaults) {
    SampleBase->sb_NextObjectId = 0xFFFFFFFFull; // the high word carries
    SetInitialEffFlags(CEffFlags(0x9u, 0, 0, 0));
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_ID, 0xFFFFFFFFll);
    EXPECT_EQ(SampleBase->sb_NextObjectId, 0x100000000ull);
    EXPECT_EQ(o->ple_Flags, PLE_CHANGED);
    EXPECT_EQ(o->ple_Colour, 0x006E0000u);
    EXPECT_EQ(o->ple_TextColour, 0x00FFFFFFu);
    EXPECT_EQ(o->ple_Volume, 65535);
    EXPECT_EQ(o->ple_LowLimit, -30000);
    EXPECT_EQ(o->ple_HighLimit, 30000);
    EXPECT_FLOAT_EQ(o->ple_BPM, 120.0f);
    const int32_t linkWords[4] = {0, -1, -1, 0};
    EXPECT_EQ(std::memcmp(o->ple_LinkWords, linkWords, sizeof(linkWords)), 0);
    const int32_t videoWords[18] = {255, 0, 255, 0, 255, 0, 30, 15, 90, 80, 100, 70, 30, 0, 0, 100, 18, 15};
    EXPECT_EQ(std::memcmp(o->ple_VideoWords, videoWords, sizeof(videoWords)), 0);
    EXPECT_EQ(o->ple_PreviewWords[0], -1);
    EXPECT_EQ(o->ple_PreviewWords[1], -1);
    EXPECT_EQ(o->ple_LastWord, -1);
    EXPECT_EQ(o->ple_FXActive, GetInitialEffFlags());
    EXPECT_EQ(o->ple_CurveActive, GetInitialEffFlags());
    EXPECT_EQ(o->ple_CurveList.count, 0);
    EXPECT_EQ(ListFirst(&o->ple_CurveList.list), nullptr);
    SetInitialEffFlags(CEffFlags());

    // A raw object is only zeroed and numbered.
    PlayListEntry* raw = CreatePlayListEntry("test", __LINE__, 1);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->ple_ID, o->ple_ID + 1);
    EXPECT_EQ(raw->ple_Flags, 0u);
    EXPECT_EQ(raw->ple_Volume, 0);
    FreePlayListEntry(raw);
    FreePlayListEntry(o);
}

TEST_F(ObjectRecordsTest, FreeingGivesTheSideBlocksBackAndTheRecordToItsPool) {
    // The pools take their first 500 records from the heap on first use: let that happen
    // before the heap is counted.
    FreeRubberListEntry(CreateRubberListEntry("test", __LINE__));
    FreePlayListEntry(CreatePlayListEntry("test", __LINE__, 0));
    FreedObjects listener;
    SampleBase->sb_ListenerAccu->AddObjectListener(&listener);
    const int64_t heapBefore = GetMemoryTypeBytes(1);
    const int64_t curvesBefore = GetMemoryTypeBytes(MEMTYPE_RUBBERCURVE);

    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    ASSERT_NE(o, nullptr);
    o->ple_MidiTable = static_cast<uint8_t*>(CoreAlloc(PLE_MIDI_TABLE_SIZE, 1));
    o->ple_Label = static_cast<char*>(CoreAlloc(6, 1));
    std::strcpy(o->ple_Label, "label");
    RubberCurve* curve = FindRubberCurve(o, 0, 1);
    ASSERT_NE(curve, nullptr);
    for (int i = 0; i < 3; ++i)
        ListAddTail(&curve->rc_Points.list, &CreateRubberListEntry("test", __LINE__)->rp_Node,
                    &curve->rc_Points.count, 0);
    const int32_t pointsFree = GetPoolFreeCount(POOL_RUBBERPOINT);

    FreePlayListEntry(o);
    EXPECT_EQ(GetMemoryTypeBytes(1), heapBefore);
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_RUBBERCURVE), curvesBefore);
    EXPECT_EQ(GetPoolFreeCount(POOL_RUBBERPOINT), pointsFree + 3);
    ASSERT_EQ(listener.freed.size(), 1u);
    EXPECT_EQ(listener.freed[0], o);
    // The record is first in line again, and comes back zeroed.
    PlayListEntry* next = CreatePlayListEntry("test", __LINE__, 1);
    EXPECT_EQ(next, o);
    EXPECT_EQ(next->ple_MidiTable, nullptr);
    FreePlayListEntry(next);
    SampleBase->sb_ListenerAccu->RemoveObjectListener(&listener);
}

// Under a reserve the records come from the pool a batch at a time: still zeroed however they
// were left, made as without one, and the batch's unused records back in the pool afterwards.
TEST_F(ObjectRecordsTest, AReserveHandsOutZeroedRecordsAndGivesTheRestBack) {
    PlayListEntry* plain = CreatePlayListEntry("test", __LINE__, 0);
    // Line up the records the pool will hand out next, each given back with its bytes dirty, so
    // that the order the reserve hands them out in is known whatever earlier users left.
    std::vector<PlayListEntry*> inLine;
    for (int i = 0; i < 42; ++i)
        inLine.push_back(CreatePlayListEntry("test", __LINE__, 1));
    for (auto it = inLine.rbegin(); it != inLine.rend(); ++it) {
        std::memset(static_cast<void*>(&(*it)->ple_StartZeit), 0x5A, sizeof(*it)->ple_StartZeit);
        (*it)->ple_Volume = 12345;
        FreeElement(*it, POOL_PLAYLISTENTRY, 0); // back with its bytes as they were
    }
    const int32_t freeBefore = GetPoolFreeCount(POOL_PLAYLISTENTRY);
    std::vector<PlayListEntry*> made;
    {
        CObjectRecordReserve reserve;
        CObjectRecordReserve nested; // the outer one serves
        for (int i = 0; i < 40; ++i)
            made.push_back(CreatePlayListEntry("test", __LINE__, i % 2));
        EXPECT_LT(GetPoolFreeCount(POOL_PLAYLISTENTRY), freeBefore - 40);
    }
    EXPECT_EQ(GetPoolFreeCount(POOL_PLAYLISTENTRY), freeBefore - 40);
    EXPECT_TRUE(std::equal(made.begin(), made.end(), inLine.begin())) << "taken in the pool's order";
    // The records left went back in line: the next objects take the ones the reserve would have.
    PlayListEntry* after = CreatePlayListEntry("test", __LINE__, 1);
    PlayListEntry* following = CreatePlayListEntry("test", __LINE__, 1);
    EXPECT_EQ(after, inLine[40]);
    EXPECT_EQ(following, inLine[41]);
    FreePlayListEntry(following);
    FreePlayListEntry(after);
    for (size_t i = 0; i < made.size(); ++i) {
        PlayListEntry* o = made[i];
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ple_StartZeit, 0);
        if (i % 2) {
            EXPECT_EQ(o->ple_Volume, 0) << "raw objects stay zero";
        } else {
            EXPECT_EQ(o->ple_Volume, plain->ple_Volume);
            EXPECT_EQ(std::memcmp(o->ple_FXValues, plain->ple_FXValues, sizeof o->ple_FXValues), 0);
        }
        EXPECT_NE(o->ple_ID, made[i == 0 ? 1 : 0]->ple_ID);
    }
    for (PlayListEntry* o : made)
        FreePlayListEntry(o);
    FreePlayListEntry(plain);
}

} // namespace
