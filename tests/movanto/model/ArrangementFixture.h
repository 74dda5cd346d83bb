// A real arrangement made by NewProjekt for the undo, marker and range tests, with helpers that
// put objects on its tracks; the typed-memory balance is checked when the test ends.
#pragma once

#include "RuViCore/CoreMemory.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"
#include "model/MarkerListEntry.h"
#include "model/RangeListEntry.h"
#include "model/ListEntries.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace arrangementtest {

// Each test starts with a fresh sample base and a record of typed memory in use. TearDown deletes
// whatever projects are still in the two project lists and compares the memory again, so a test
// may leave its arrangements listed but must free anything it holds outside them.
class ArrangementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The record pools keep their chunks: fill each once so the balance sees only records.
        FreePlayListEntry(CreatePlayListEntry("test", __LINE__, 0));
        FreeRubberListEntry(CreateRubberListEntry("test", __LINE__));
        for (int32_t slot : {POOL_SLOT_MARKER, POOL_SLOT_RANGE})
            FreeElement(AllocElement(
                            slot, slot == POOL_SLOT_MARKER ? sizeof(MarkerListEntry) : sizeof(RangeListEntry),
                            "test", __LINE__, POOL_REFILL_COUNT, 0),
                        slot, 0);
        // Baselines are stored in the order of kTypes, because TearDown pairs the two by index.
        for (TMemoryType type : kTypes)
            baseline.push_back(GetMemoryTypeBytes(type));
    }
    void TearDown() override {
        // The first entry is fetched anew on each pass, since a deleted record cannot be asked for
        // its successor.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        // The comparison comes after the projects are gone and before the base is freed, so a
        // record that outlives its project shows up as a difference for its type.
        for (size_t i = 0; i < kTypes.size(); ++i)
            EXPECT_EQ(GetMemoryTypeBytes(kTypes[i]), baseline[i]) << "memory type " << kTypes[i];
        SetCurrentArrangement(nullptr);
        FreeSampleBase();
    }

    // Returns null when NewProjekt fails, so tests assert the result before using it.
    ProjektInfo* NewArrangement(int32_t tracks, int32_t length = 480000) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = length;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.path().c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p)
            p->pi_Size = length;
        return p;
    }

    // Walks i steps from the first track. An index past the end gives null, while a negative one
    // takes no step and gives the first track.
    static SampleInfo* Track(ProjektInfo* p, int i) {
        auto* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        while (t && i-- > 0)
            t = CountedListNext(t);
        return t;
    }

    // Appends at the tail without sorting, so objects must be added in start order, and the track
    // must exist.
    static PlayListEntry* AddObject(ProjektInfo* p, int track, int32_t start, int32_t end) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        if (!o)
            return nullptr;
        o->ple_StartZeit = start;
        o->ple_EndZeit = end;
        o->ple_TempEndZeit = end;
        SampleInfo* t = Track(p, track);
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
        return o;
    }

    // "start-end" of every object of the track, in list order.
    static std::vector<std::string> Objects(ProjektInfo* p, int track) {
        // Objects 0 to 1000 and 2000 to 2500 give {"0-1000", "2000-2500"}, which lets a test
        // compare a whole track at once.
        std::vector<std::string> out;
        for (auto* o = CountedListFirst<PlayListEntry>(Track(p, track)->si_PlayListEntryList); o;
             o = CountedListNext(o))
            out.push_back(std::to_string(o->ple_StartZeit) + "-" + std::to_string(o->ple_EndZeit));
        return out;
    }

    testsupport::ScopedTempDir folder;
    // Project records, tracks, file records, object side blocks and curves.
    const std::vector<TMemoryType> kTypes{
        1, MEMTYPE_PROJEKTINFO, MEMTYPE_SAMPLEINFO, MEMTYPE_FILESAMPLEINFO, 24, 38};
    std::vector<int64_t> baseline;
};

} // namespace arrangementtest
