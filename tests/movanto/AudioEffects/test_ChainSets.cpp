#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EffectMemory.h"
#include "FactoryStandIns.h"
#include "TestEffects.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurvesServices.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace fxtest;

namespace {

// Lists the type numbers in chain order. A null chain gives an empty list, the same as a chain
// without effects, so tests that care about the difference check the pointer too.
std::vector<int32_t> TypesOf(IAudioEffect* chain) {
    std::vector<int32_t> t;
    for (int32_t i = 0; chain && i < chain->GetEffectCount(); ++i)
        t.push_back(chain->GetEffectAt(i)->GetTypeId());
    return t;
}

// Stand-ins for every table type with a class of its own; the library-only 235 stays missing.
class ChainSets : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t t : {84, 101, 102, 24, 46, 190, 191, 156, 15, 193, 203, 353, 120, 60, 81, 22})
            classes.Add(t, t == 46 ? BuildEchoStandIn : BuildStandIn);
        classes.Add(150, BuildContainerStandIn);
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 44100;
        arrangement->pi_BPM = 120.0;
        // The sample has to count as audio: GetObjectChain hands out nothing for a sample that is
        // only video. The object merely points at the fixture's sample.
        sample.si_Flags = SI_MEMORY;
        object.ple_Sample = &sample;
        object.ple_TimeFactor = 1.0f;
    }
    // Runs after tests that built nothing or have already freed their set as well. Freeing an
    // object without chains returns 0, so the call can be repeated.
    void TearDown() override {
        FreeObjectAudioFX(&object);
        FreeMasterAudioFX(arrangement.get());
    }
    IAudioEffect* Chain(int32_t i) { return GetObjectChain(&object, i); }

    // Declared first and therefore destroyed last, after the records whose chains were built from
    // these classes.
    StandInClasses classes;
    std::unique_ptr<ProjektInfo> arrangement;
    SampleInfo sample{};
    PlayListEntry object{};
};

TEST_F(ChainSets, MasterSetIsRebuiltFromItsTables) {
    modeltest::TraceLogCapture log;
    InitMasterAudioFX(arrangement.get());
    ASSERT_EQ(arrangement->pi_MasterAudioFXChainCount, 2);
    IAudioEffect* old0 = arrangement->pi_MasterAudioFXChains[0];
    EXPECT_EQ(TypesOf(old0), (std::vector<int32_t>{84, 101, 102}));
    EXPECT_EQ(TypesOf(arrangement->pi_MasterAudioFXChains[1]), (std::vector<int32_t>{24, 41, 190}));
    int32_t rate = 0;
    // Property 1 carries the sample rate, which the chain received from pi_Periods of the
    // arrangement.
    old0->GetProperty(1, &rate);
    EXPECT_EQ(rate, 44100);
    // Clone(0) adds a reference and returns the same chain. The held reference also keeps the
    // address from being reused, so the pointer comparison after the rebuild is meaningful. The
    // count goes from 2 to 1 when the set lets go.
    old0->Clone(0); // keep it to see the set let go of it
    InitMasterAudioFX(arrangement.get());
    EXPECT_NE(arrangement->pi_MasterAudioFXChains[0], old0);
    EXPECT_EQ(old0->GetReferenceCount(), 1);
    old0->Release();
    EXPECT_TRUE(log.Has("\"MB Stereo Enhancer\" [235]")); // the library-only type is reported, not built

    InitMasterAudioFX(nullptr);
    EXPECT_TRUE(log.Has("InitMasterAudioFX: NULL pointer parameter\n"));
}

TEST_F(ChainSets, AFailedArrayLeavesTheRecordWithoutASet) {
    modeltest::TraceLogCapture log;
    // Stays in force for both Init calls below, until -1 lifts it. Each record must end with a
    // null array and a count of 0, so that later code never sees a count without chains.
    SetEffectAllocationFailure(0);
    InitMasterAudioFX(arrangement.get());
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    SetEffectAllocationFailure(-1);
    EXPECT_EQ(arrangement->pi_MasterAudioFXChains, nullptr);
    EXPECT_EQ(arrangement->pi_MasterAudioFXChainCount, 0);
    EXPECT_EQ(object.ple_AudioFXChains, nullptr);
    EXPECT_EQ(object.ple_AudioFXChainCount, 0);
    EXPECT_TRUE(log.Has("InitMasterAudioFX:fatal error, no memory available\n"));
    EXPECT_TRUE(log.Has("InitObjectAudioFX:fatal error, no memory available\n"));
}

TEST_F(ChainSets, ObjectSetsOfTheirTablesEmptyOrGiven) {
    // The last argument selects the source: -1 with a null table means the default tables, 0 means
    // two empty chains, and a positive number is the length of the given table, which goes into
    // both chains. Each call replaces the set built before.
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    ASSERT_EQ(object.ple_AudioFXChainCount, 2);
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{156, 150, 15, 193, 203, 353, 120, 60, 84, 101}));
    EXPECT_EQ(TypesOf(Chain(1)), (std::vector<int32_t>{24, 41, 191}));
    InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    EXPECT_EQ(Chain(0)->GetEffectCount(), 0);
    EXPECT_EQ(Chain(1)->GetEffectCount(), 0);
    const int32_t table[] = {81, 22};
    InitObjectAudioFX(arrangement.get(), &object, table, 2);
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{81, 22}));
    EXPECT_EQ(TypesOf(Chain(1)), (std::vector<int32_t>{81, 22}));
    // Two effects in each of the two chains.
    EXPECT_EQ(GetObjectEffectCount(&object), 4);
    // Without audio there is no chain to hand out.
    sample.si_Flags = SI_VIDEO;
    EXPECT_EQ(GetObjectChain(&object, 0), nullptr);
    sample.si_Flags = SI_MEMORY;
    // A negative index is taken as chain 0, while an index equal to the count gives null.
    EXPECT_EQ(GetObjectChain(&object, -3), Chain(0));
    EXPECT_EQ(GetObjectChain(&object, 2), nullptr);
    EXPECT_EQ(FreeObjectAudioFX(&object), 2);
    EXPECT_EQ(object.ple_AudioFXChains, nullptr);
    EXPECT_EQ(FreeObjectAudioFX(&object), 0);
}

TEST_F(ChainSets, ClonedArraysShareTheirChainsUntilMadePrivate) {
    InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    // Copies the array but not the chains: both arrays point at the same chain, whose reference
    // count rises to 2.
    IAudioEffect** copy = CloneChainArray(GetObjectChains(&object), 2, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy[0], Chain(0));
    EXPECT_EQ(Chain(0)->GetReferenceCount(), 2);
    // This record takes over the copied array. TearDown frees the fixture's object only, so the
    // test has to free this one itself.
    PlayListEntry other{};
    other.ple_Sample = &sample;
    other.ple_AudioFXChains = copy;
    other.ple_AudioFXChainCount = 2;
    // Returns true when a shared chain had to be copied. Afterwards both sides hold a count of 1,
    // so the second call finds nothing to do and returns false.
    EXPECT_TRUE(MakeObjectChainsPrivate(&other));
    EXPECT_NE(GetObjectChain(&other, 0), Chain(0));
    EXPECT_EQ(Chain(0)->GetReferenceCount(), 1);
    EXPECT_FALSE(MakeObjectChainsPrivate(&other));
    FreeObjectAudioFX(&other);
    EXPECT_EQ(CloneChainArray(nullptr, 2, 0), nullptr);
}

TEST_F(ChainSets, UpdateRestoresTheTableOrderAndCheckRemovesStrangers) {
    modeltest::TraceLogCapture log;
    const int32_t foreign[] = {84, 60, 156, 22};
    // Both chains start with the same four types in the wrong order. For chain 0 the update moves
    // 156, 60 and 84 into table order, fills in the missing types such as 150 and 15, and puts 22
    // at the end.
    InitObjectAudioFX(arrangement.get(), &object, foreign, 4);
    ASSERT_TRUE(UpdateObjectChainConfiguration(&object, arrangement.get()));
    // The stranger 22 (a reverb, which chain 0's table does not order) stays after the ordered
    // effects: the update loses nothing the chain held.
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{156, 150, 15, 193, 203, 353, 120, 60, 84, 101, 22}));
    EXPECT_TRUE(log.Has("--> OBJECT CHAIN CONFIGURATION WAS CHANGED\n"));
    // Chain 1 kept 22 and gained its table's effects; the check takes the strangers out.
    EXPECT_EQ(CheckObjectChainConfiguration(&object) >= 0, true);
    for (int32_t t : TypesOf(Chain(0)))
        EXPECT_NE(t, 22);
    for (int32_t t : TypesOf(Chain(1)))
        EXPECT_NE(t, 22);
    EXPECT_EQ(CheckObjectChainConfiguration(nullptr), -1);
    // A record with neither sample nor chains gives -1, the same answer as a null object.
    PlayListEntry bare{};
    EXPECT_EQ(CheckObjectChainConfiguration(&bare), -1);
    // InitMasterAudioFX has not run in this test, yet the arrangement holds the default chain 0
    // after the update.
    EXPECT_TRUE(UpdateMasterChainConfiguration(arrangement.get()));
    EXPECT_EQ(TypesOf(arrangement->pi_MasterAudioFXChains[0]), (std::vector<int32_t>{84, 101, 102}));
}

TEST_F(ChainSets, CompactingDropsSwitchedOffEffects) {
    const int32_t table[] = {81, 22};
    InitObjectAudioFX(arrangement.get(), &object, table, 2);
    // Unused: switched off and back at its reset preset.
    auto unuse = [](IAudioEffect* e) {
        e->SetActive(false);
        e->ApplyPreset(0, 0, 0);
        e->TakeModified(true);
    };
    // In chain 0 just the first effect is made unused, so 81 goes and 22 stays. In chain 1 both
    // are made unused.
    unuse(Chain(0)->GetEffectAt(0));
    unuse(Chain(1)->GetEffectAt(0));
    unuse(Chain(1)->GetEffectAt(1));
    EXPECT_EQ(CompactObjectChains(&object), 1);
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{22}));
    EXPECT_EQ(CompactObjectChains(nullptr), -1);
}

// New effects find their place by the groups of the object table.
TEST_F(ChainSets, EffectsAreAddedAtTheirDefaultPosition) {
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    // A compressor goes behind the last effect of its group, after the distortion's place.
    IAudioEffect* made = AddEffectAtDefaultPosition(Chain(0), 81, CHAIN_CONFIG_OBJECT, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetTypeId(), 81);
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{156, 150, 15, 193, 203, 353, 120, 60, 84, 81, 101}));
    // The invisible resampler goes first, the container right behind it.
    const int32_t few[] = {15, 84};
    InitObjectAudioFX(arrangement.get(), &object, few, 2);
    AddEffectAtDefaultPosition(Chain(0), 150, CHAIN_CONFIG_OBJECT, nullptr);
    AddEffectAtDefaultPosition(Chain(0), 156, CHAIN_CONFIG_OBJECT, nullptr);
    EXPECT_EQ(TypesOf(Chain(0)), (std::vector<int32_t>{156, 150, 15, 84}));
    EXPECT_EQ(AddEffectAtDefaultPosition(nullptr, 81, CHAIN_CONFIG_OBJECT, nullptr), nullptr);
    // The chain lookup of an object finds or, when asked, makes the effect.
    EXPECT_EQ(GetObjectChainEffect(&object, 101, false, nullptr, arrangement.get()), nullptr);
    IAudioEffect** chains = nullptr;
    IAudioEffect* eq = GetObjectChainEffect(&object, 101, true, &chains, arrangement.get());
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(chains, GetObjectChains(&object));
    EXPECT_EQ(TypesOf(Chain(0)).back(), 101);
}

// Uses no fixture, as both functions work on type numbers alone. A group is named by one number
// for a range of types: 215 gives 211 and 230 gives 221, while 21, 100 and 300 stand for
// themselves. Type 0 falls into group 80, but a negative type comes back unchanged.
TEST(ChainSetTables, GroupsAndDefaultConfigurations) {
    struct Case {
        int32_t type, group;
    } groups[] = {{5, 80},  {45, 40}, {215, 211}, {230, 221}, {300, 300}, {21, 21},
                  {39, 21}, {60, 80}, {99, 80},   {100, 100}, {0, 80},    {-4, -4}};
    for (const Case& c : groups)
        EXPECT_EQ(EffectTypeGroup(c.type), c.group) << c.type;
    struct InConfig {
        int32_t type, index;
        // Index 0 accepts 191, which the object set carries, and refuses 190; index 6 accepts 190
        // and 235, which belong to the master set. Types 200 and 350 also pass for index 0,
        // although the default object set does not build them.
        bool in;
    } configs[] = {{191, 0, true}, {190, 0, false}, {190, 6, true}, {235, 6, true}, {200, 0, true},
                   {350, 0, true}, {360, 0, false}, {84, 3, false}, {156, 6, false}};
    for (const InConfig& c : configs)
        EXPECT_EQ(IsTypeInDefaultConfiguration(c.type, c.index), c.in) << c.type << " " << c.index;
}

TEST_F(ChainSets, ChangedChainsAreMarkedForTheOutputStage) {
    InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    MarkObjectChainChanged(&object); // not in local play: nothing to restart
    EXPECT_FALSE(Chain(0)->GetStateFlags() & EFFECT_CONFIG_CHANGED);
    TAudioEffectSettings s = aetest::Settings(0x10);
    ASSERT_EQ(Chain(0)->GlobalPlayStart(&s), 0);
    // Properties 4 and 5 are the input and output formats. They are set after the global start and
    // before the local one.
    Chain(0)->SetProperty(4, 7);
    Chain(0)->SetProperty(5, 7);
    ASSERT_EQ(Chain(0)->LocalPlayStart(0), 0);
    MarkObjectChainChanged(&object);
    EXPECT_TRUE(Chain(0)->GetStateFlags() & EFFECT_CONFIG_CHANGED);
    // Stopping ends local play and clears the mark together, so the second call finds no mark and
    // returns false. Global play is ended separately below.
    EXPECT_TRUE(StopChangedChain(Chain(0)));
    EXPECT_FALSE(Chain(0)->GetStateFlags() & (EFFECT_CONFIG_CHANGED | EFFECT_LOCAL_PLAYING));
    EXPECT_FALSE(StopChangedChain(Chain(0)));
    Chain(0)->GlobalPlayStop();
}

TEST_F(ChainSets, ExchangeInPlaceCarriesFormatsAndPlay) {
    IAudioEffect* old = CreateAudioEffect(81, nullptr, 0, nullptr);
    IAudioEffect* replacement = CreateAudioEffect(22, nullptr, 0, nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    ASSERT_EQ(old->GlobalPlayStart(&s), 0);
    old->SetProperty(4, 6);
    old->SetProperty(5, 7);
    IAudioEffect* slot = old;
    // The extra reference keeps the old effect alive so that its flags can be read after the
    // exchange, which drops the slot's reference and leaves a count of 1.
    old->Clone(0);
    // A null replacement is refused and the slot keeps the old effect, so the next call can still
    // exchange it.
    EXPECT_FALSE(ExchangeEffectInPlace(&slot, nullptr, true));
    EXPECT_TRUE(ExchangeEffectInPlace(&slot, replacement, true));
    EXPECT_EQ(slot, replacement);
    int32_t in = 0, out = 0;
    replacement->GetProperty(4, &in);
    replacement->GetProperty(5, &out);
    EXPECT_EQ(in, 6);
    EXPECT_EQ(out, 7);
    // Global play moves along with the formats: the replacement is now playing and the old effect
    // is not, so the replacement is the one to stop before its release.
    EXPECT_TRUE(replacement->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    EXPECT_FALSE(old->GetStateFlags() & EFFECT_GLOBAL_PLAYING);
    EXPECT_EQ(old->GetReferenceCount(), 1);
    old->Release();
    replacement->GlobalPlayStop();
    replacement->Release();
}

TEST_F(ChainSets, ApplyingAnObjectOfAnotherArrangementRendersNothing) {
    modeltest::TraceLogCapture log;
    InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    // The object was never put into the arrangement's lists, so the call logs the reason and
    // returns with the object's chains still in place.
    ApplyObjectAudioFX(arrangement.get(), &object, false);
    EXPECT_TRUE(log.Has("ApplyObjectAudioFX: the PLE is not in the VIP\n"));
    EXPECT_NE(GetObjectChains(&object), nullptr);
}

// The chain parts are registered when the effects are linked in; the tempo services on request.
TEST_F(ChainSets, RegisteredServicesReachTheModel) {
    RegisterAudioFXMainServices();
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    const ObjectPartServices& parts = GetObjectPartServices();
    ASSERT_NE(parts.copyEffectChain, nullptr);
    // The service shares chains just as CloneChainArray does, so the count rises to 2. Its
    // counterpart freeEffectChain gives the references back and nulls the record's field.
    void* copy = parts.copyEffectChain(object.ple_AudioFXChains, 2, 0);
    ASSERT_NE(copy, nullptr);
    PlayListEntry other{};
    other.ple_Sample = &sample;
    other.ple_AudioFXChains = copy;
    other.ple_AudioFXChainCount = 2;
    EXPECT_EQ(Chain(0)->GetReferenceCount(), 2);
    parts.freeEffectChain(&other);
    EXPECT_EQ(other.ple_AudioFXChains, nullptr);
    EXPECT_EQ(Chain(0)->GetReferenceCount(), 1);
    // The tempo of an audio object now lives in its container.
    EXPECT_TRUE(SetPlayListEntryTSPSResParams(&object, 1.5f, 0.0f, TSPS_SET_TEMPO, arrangement.get()));
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(&object, TSPS_FACTOR_TEMPO, arrangement.get()), 1.5f);
    EXPECT_FLOAT_EQ(object.ple_TimeFactor, 1.0f);
    // Null takes the tempo services out again. The factor is then 1.0, as in the object's own
    // ple_TimeFactor, which setting the tempo did not touch.
    SetObjectTempoServices(nullptr);
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(&object, TSPS_FACTOR_TEMPO, arrangement.get()), 1.0f);
}

} // namespace
