// Chain sets of real arrangements and their objects: found through the model, freed with their
// records, and the object handed to the object editing.
#include "../model/ArrangementFixture.h"
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "FactoryStandIns.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"

#include <vector>

#include <gtest/gtest.h>

using namespace fxtest;

namespace {

struct CommandSeen {
    static int32_t& Command() {
        static int32_t c = 0;
        return c;
    }
    static ProjektInfo*& Arrangement() {
        static ProjektInfo* a = nullptr;
        return a;
    }
    static void Entry(int32_t command, ProjektInfo* a) {
        Command() = command;
        Arrangement() = a;
    }
};

class ChainSetsInArrangements : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        for (int32_t t : {84, 24, 156})
            classes.Add(t);
        classes.Add(150, BuildContainerStandIn);
        sample.si_Flags = SI_MEMORY;
    }
    StandInClasses classes;
    SampleInfo sample{};
};

TEST_F(ChainSetsInArrangements, SetsGoWithTheirRecords) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    o->ple_Sample = &sample;
    InitObjectAudioFX(nullptr, o, nullptr, -1); // the arrangement is found through the object
    IAudioEffect* chain = GetObjectChain(o, 0);
    ASSERT_NE(chain, nullptr);
    int32_t rate = 0;
    chain->GetProperty(1, &rate);
    EXPECT_EQ(rate, a->pi_Periods);
    chain->Clone(0);
    InitMasterAudioFX(a);
    IAudioEffect* master = a->pi_MasterAudioFXChains[1];
    master->Clone(0);

    o->ple_Flags |= PLE_SELECTED;
    EXPECT_EQ(MarkSelectedObjectChainsChanged(a), 1);

    modeltest::TraceLogCapture log;
    SetObjectEditCommandEntry(CommandSeen::Entry);
    ApplyObjectAudioFX(a, o, false);
    EXPECT_EQ(CommandSeen::Command(), 32817);
    EXPECT_EQ(CommandSeen::Arrangement(), a);
    SetObjectEditCommandEntry(nullptr);

    // The object's record takes its chains along, the arrangement its master set.
    ListRemove(&o->ple_Node, &FindTrackOfObject(o)->si_PlayListEntryList.count, 0);
    FreePlayListEntry(o);
    EXPECT_EQ(chain->GetReferenceCount(), 1);
    chain->Release();
    DeleteProjekt(a);
    EXPECT_EQ(master->GetReferenceCount(), 1);
    master->Release();
}

// The object editing sees the rendered object alone selected; afterwards the user's selection is
// as it was, with no object left with its selection set aside.
TEST_F(ChainSetsInArrangements, RenderingAnObjectGivesTheSelectionBack) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    PlayListEntry* other = AddObject(a, 1, 0, 1000);
    PlayListEntry* third = AddObject(a, 0, 2000, 1000);
    for (PlayListEntry* e : {o, other, third})
        e->ple_Sample = &sample;
    InitObjectAudioFX(nullptr, o, nullptr, -1);
    static std::vector<PlayListEntry*> seen;
    SetObjectEditCommandEntry([](int32_t, ProjektInfo* arrangement) {
        seen.clear();
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* e = modelwalk::FirstObject(t); e; e = modelwalk::NextObject(e))
                if (e->ple_Flags & PLE_SELECTED)
                    seen.push_back(e);
    });
    struct Case {
        bool oSelected, otherSelected;
    } cases[] = {{false, true}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        o->ple_Flags = c.oSelected ? PLE_SELECTED : 0;
        other->ple_Flags = c.otherSelected ? PLE_SELECTED : 0;
        third->ple_Flags = PLE_SELECTED;
        ApplyObjectAudioFX(a, o, false);
        EXPECT_EQ(seen, std::vector<PlayListEntry*>{o});
        EXPECT_EQ(o->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED), c.oSelected ? PLE_SELECTED : 0u);
        EXPECT_EQ(other->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED), c.otherSelected ? PLE_SELECTED : 0u);
        EXPECT_EQ(third->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED), PLE_SELECTED);
    }
    // An object of another arrangement renders nothing and leaves the selection alone.
    PlayListEntry stranger{};
    stranger.ple_Sample = &sample;
    InitObjectAudioFX(a, &stranger, nullptr, -1);
    seen.clear();
    ApplyObjectAudioFX(a, &stranger, false);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(third->ple_Flags & (PLE_SELECTED | PLE_WAS_SELECTED), PLE_SELECTED);
    FreeObjectAudioFX(&stranger);
    SetObjectEditCommandEntry(nullptr);
}

// Resetting drops the object's chains but keeps its sample-rate adaption, rebuilt in new chains.
TEST_F(ChainSetsInArrangements, ResetKeepsOnlyTheSampleRateAdaption) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    o->ple_Sample = &sample;
    o->ple_Volume = 1000;
    ASSERT_TRUE(SetPLETSPSFactor(o, 1.5, TSPS_RES_FLAG_USER_DEFINED_EFFECT | TSPS_RES_FLAG_SWITCH_EFFECT, a));
    ASSERT_TRUE(
        SetPLETSPSFactor(o, 0.5, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION | TSPS_RES_FLAG_SWITCH_EFFECT, a));
    IAudioEffect* before = GetObjectChain(o, 0);
    before->Clone(0);
    ResetObjectAudioFX(o, a, true, true);
    EXPECT_EQ(before->GetReferenceCount(), 1);
    before->Release();
    EXPECT_EQ(o->ple_Volume, PLE_DEFAULT_VOLUME);
    EXPECT_TRUE(o->ple_Flags & PLE_CHANGED);
    EXPECT_DOUBLE_EQ(GetPLETSPSFactorOf(o, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION, a), 0.5);
    EXPECT_DOUBLE_EQ(GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a), 1.5);
    // Without the user factor the tempo synchronisation decides: neutral here.
    ResetObjectAudioFX(o, a, false, true);
    EXPECT_DOUBLE_EQ(GetPLETSPSFactorOf(o, TSPS_RES_FLAG_USER_DEFINED_EFFECT, a), 1.0);
    EXPECT_DOUBLE_EQ(GetPLETSPSFactorOf(o, TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION, a), 0.5);
}

} // namespace
