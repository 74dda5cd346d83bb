#include "../model/ArrangementFixture.h"
#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectLabels.h"
#include "FactoryStandIns.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace fxtest;

namespace {

class AudioObjects : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t t : {101, 102, 24, 46, 84, 191, 148, 149})
            classes.Add(t, t == 46 ? BuildEchoStandIn : BuildStandIn);
        classes.Add(150, BuildContainerStandIn);
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 48000;
        arrangement->pi_BPM = 96.0;
        sample.si_Flags = SI_MEMORY;
        object.ple_Sample = &sample;
        object.ple_TimeFactor = 1.0f;
        object.ple_Volume = 65535;
        InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
        Add(0, 150);
        Add(0, 101);
        Add(1, 46);
    }
    void TearDown() override {
        audio.reset();
        FreeObjectAudioFX(&object);
        FreeMasterAudioFX(arrangement.get());
    }
    IAudioEffect* Add(int32_t chain, int32_t type) {
        IAudioEffect* e = CreateAudioEffect(type, nullptr, 0, nullptr);
        EXPECT_NE(e, nullptr) << type;
        GetObjectChain(&object, chain)->AddEffect(e);
        return e;
    }
    CAudioObject* Object() {
        audio.reset(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, &object));
        return audio.get();
    }

    StandInClasses classes;
    std::unique_ptr<ProjektInfo> arrangement;
    SampleInfo sample{};
    PlayListEntry object{};
    std::unique_ptr<CAudioObject> audio;
};

TEST(AudioObjectKinds, AnUnknownKindIsLoggedAndGivesNothing) {
    modeltest::TraceLogCapture log;
    EXPECT_EQ(CAudioObject::Instantiate(1, nullptr), nullptr);
    EXPECT_TRUE(log.Has("CAudioObject::Instantiate: unknown object type\n"));
    EXPECT_EQ(CAudioObject::Instantiate(AUDIO_OBJECT_MASTER, nullptr), nullptr);
    EXPECT_EQ(LegacySlotType(0), 101);
    EXPECT_EQ(LegacySlotType(5), 150);
    EXPECT_EQ(LegacySlotType(11), 235);
    EXPECT_EQ(LegacySlotType(20), 3);
    EXPECT_EQ(LegacySlotType(21), 3);
}

TEST_F(AudioObjects, SlotsStandForTheEffectsOfTheChainsAndEmptyOnesAnswerNeutrally) {
    CAudioObject* a = Object();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSlotEffectType(0), 101);
    EXPECT_EQ(a->GetSlotEffectType(3), 41);  // the echo group
    EXPECT_EQ(a->GetSlotEffectType(5), 148); // the container selects tempo-pitch
    EXPECT_EQ(a->GetSlotEffect(AUDIO_OBJECT_COMBINED)->GetEffectCount(), 2);
    // Slot 1 (the parametric equaliser) holds nothing.
    EXPECT_EQ(a->GetSlotEffect(1), nullptr);
    EXPECT_EQ(a->GetSlotEffectType(1), 3);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(1, 0), 3.4028235e38f);
    EXPECT_EQ(a->GetSlotParameterCount(1), -1);
    EXPECT_EQ(a->GetSlotPlayMode(1), 0x80000000u);
    EXPECT_STREQ(a->GetSlotEffectName(1), "");
    EXPECT_FALSE(a->IsSlotEffectActive(1));
    EXPECT_EQ(a->GetSlotEffect(-1), nullptr);
    EXPECT_EQ(a->GetSlotEffect(21), nullptr);
    // Parameters go to the chain's own effect.
    a->SetSlotParameterValue(0, 22, 7.0f, 1);
    EXPECT_FLOAT_EQ(FindEffectOfGroup(GetObjectChain(&object, 0), 101, false)->GetParameterValueById(22),
                    7.0f);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(0, 22), 7.0f);
    // Toggling the container's selection moves slot 5 to the resample effect.
    a->RebuildEffectSlots(AUDIO_OBJECT_TOGGLE_SLOT5, false);
    EXPECT_EQ(a->GetSlotEffectType(5), 149);
}

TEST_F(AudioObjects, KaraokeIsActiveOnlyWithTheEnhancerOnAndItsKaraokePreset) {
    CAudioObject* a = Object();
    EXPECT_FALSE(a->IsSlotEffectActive(AUDIO_OBJECT_KARAOKE)); // no enhancer
    FakeLibrary library;                                       // the enhancer comes from a DSP library
    library.supplies = true;
    IAudioEffect* enhancer = Add(0, 235);
    ASSERT_NE(enhancer, nullptr);
    a->ReloadChains();
    a->RebuildEffectSlots(11, false);
    ASSERT_EQ(a->GetSlotEffect(11), enhancer);
    enhancer->SetActive(true);
    EXPECT_FALSE(a->IsSlotEffectActive(AUDIO_OBJECT_KARAOKE)); // its preset is not "karaoke"
    a->SetSlotEffectActive(AUDIO_OBJECT_KARAOKE, false);
    EXPECT_EQ(a->GetSlotEffect(11), nullptr);
    EXPECT_FALSE(enhancer->IsActive(false));
}

TEST_F(AudioObjects, PanGainsRoundTripThroughVolumeAndPan) {
    CAudioObject* a = Object();
    EXPECT_DOUBLE_EQ(a->GetPanGain(0), 1.0);
    EXPECT_DOUBLE_EQ(a->GetPanGain(1), 1.0);
    EXPECT_DOUBLE_EQ(a->GetPanGain(2), -1.0);
    a->SetPanGain(0, 0.5);
    EXPECT_NEAR(object.ple_Balance, 0.5, 1e-4);
    EXPECT_EQ(object.ple_Volume, 65535);
    EXPECT_NEAR(a->GetPanGain(0), 0.5, 1e-4);
    EXPECT_NEAR(a->GetPanGain(1), 1.0, 1e-9);
    a->SetPanGain(1, 0.25); // both lower: the volume follows the larger
    EXPECT_NEAR(a->GetPanGain(0), 0.5, 1e-4);
    EXPECT_NEAR(a->GetPanGain(1), 0.25, 1e-4);
    EXPECT_NE(object.ple_Flags & PLE_CHANGED, 0u);
    double pan = 1.0;
    int32_t volume = 0;
    GainsToPan(65535, 65535.00001, &pan, &volume);
    EXPECT_EQ(pan, 0.0); // within 0.0001 of 0
    EXPECT_EQ(volume, 65535);
}

TEST_F(AudioObjects, NestedBackupsRevertOnlyWhatTheOutermostSaved) {
    CAudioObject* a = Object();
    EXPECT_EQ(a->GetBackupDepth(), 4);
    a->SetSlotParameterValue(0, 22, 1.0f, 1);
    ASSERT_TRUE(a->PushBackup());
    a->SetSlotParameterValue(0, 22, 2.0f, 1);
    ASSERT_TRUE(a->PushBackup());
    EXPECT_EQ(a->GetBackupCount(), 2);
    // The inner record is empty: reverting it leaves the change and one level.
    ASSERT_TRUE(a->RevertBackup());
    EXPECT_EQ(a->GetBackupCount(), 1);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(0, 22), 2.0f);
    ASSERT_TRUE(a->RevertBackup());
    EXPECT_EQ(a->GetBackupCount(), 0);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(0, 22), 1.0f);
    EXPECT_FLOAT_EQ(FindEffectOfGroup(GetObjectChain(&object, 0), 101, false)->GetParameterValueById(22),
                    1.0f);
    EXPECT_FALSE(a->RevertBackup());
    // Accepted: the working state stays.
    ASSERT_TRUE(a->PushBackup());
    a->SetSlotParameterValue(0, 22, 5.0f, 1);
    ASSERT_TRUE(a->AcceptBackup());
    EXPECT_FLOAT_EQ(FindEffectOfGroup(GetObjectChain(&object, 0), 101, false)->GetParameterValueById(22),
                    5.0f);
    EXPECT_FALSE(GetObjectChain(&object, 0)->HasBackup());
}

// A stand-in for the plug-in host: chains are named records, and every host call is logged.
struct FakePlugInChain {
    std::string name;
    bool empty = false;
};

std::string& HostCalls() {
    static std::string calls;
    return calls;
}
void Note(const char* what, void* chain) {
    HostCalls() += std::string(what) + ":" + static_cast<FakePlugInChain*>(chain)->name + " ";
}

ProjektInfo* g_restartCounts = nullptr; // the project whose changes a restart counts

void FakeClose(void** slot) {
    Note("close", *slot);
    if (static_cast<FakePlugInChain*>(*slot)->empty) {
        delete static_cast<FakePlugInChain*>(*slot);
        *slot = nullptr;
    }
}
void* FakeCopy(ProjektInfo*, void* source) {
    Note("copy", source);
    const std::string& name = static_cast<FakePlugInChain*>(source)->name;
    return name == "uncopyable" ? nullptr : new FakePlugInChain{"copy"};
}
void FakeRestart(void* chain) {
    Note("restart", chain);
    if (g_restartCounts)
        ++g_restartCounts->pi_ChangeCount;
}
void FakeFree(void** slot, int32_t mode) {
    Note(mode ? "free+editor" : "free", *slot); // mode 1 also closes the editor window
    delete static_cast<FakePlugInChain*>(*slot);
    *slot = nullptr;
}

// The object's plug-in chain in its backups: the object plays a restarted copy while a backup
// lasts; accepting frees the kept chain, reverting frees the copy and brings the kept one back,
// and an audio object deleted with a backup open frees what the backup kept. Steps: P push,
// A accept, R revert, D delete the audio object.
TEST_F(AudioObjects, PlugInChainsAreKeptByTheOutermostBackup) {
    struct Case {
        const char* name;
        const char* chain; // the object's chain before, null for none
        bool empty;
        bool host;
        const char* steps;
        const char* calls;
        const char* after; // the object's chain at the end, null for none
    };
    const Case cases[] = {
        {"accept", "dx", false, true, "PA", "close:dx copy:dx restart:copy free:dx ", "copy"},
        {"revert", "dx", false, true, "PR", "close:dx copy:dx restart:copy free+editor:copy ", "dx"},
        {"nested revert", "dx", false, true, "PPRR", "close:dx copy:dx restart:copy free+editor:copy ", "dx"},
        {"nested accept", "dx", false, true, "PPAA", "close:dx copy:dx restart:copy free:dx ", "copy"},
        {"deleted open", "dx", false, true, "PD", "close:dx copy:dx restart:copy free:dx ", "copy"},
        {"empty chain", "dx", true, true, "PR", "close:dx ", nullptr},
        {"no chain", nullptr, false, true, "PR", "", nullptr},
        {"copy fails", "uncopyable", false, true, "PA", "close:uncopyable copy:uncopyable ", "uncopyable"},
        {"no host", "dx", false, false, "PR", "", "dx"},
    };
    const ObjectPartServices saved = GetObjectPartServices();
    ProjektInfo source{};
    object.ple_PI = &source;
    g_restartCounts = &source;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectPartServices parts = saved;
        parts.closeDxPluginsEditor = c.host ? &FakeClose : nullptr;
        parts.copyDxPlugins = c.host ? &FakeCopy : nullptr;
        parts.restartDxPlugins = c.host ? &FakeRestart : nullptr;
        parts.freeDxPlugins = c.host ? &FakeFree : nullptr;
        SetObjectPartServices(&parts);
        HostCalls().clear();
        source.pi_ChangeCount = 7;
        object.ple_DxPlugins = c.chain ? new FakePlugInChain{c.chain, c.empty} : nullptr;
        modeltest::TraceLogCapture log;
        CAudioObject* a = Object();
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'P':
                ASSERT_TRUE(a->PushBackup());
                EXPECT_EQ(source.pi_ChangeCount, 7); // the copy's restart counts no change
                break;
            case 'A':
                ASSERT_TRUE(a->AcceptBackup());
                break;
            case 'R':
                ASSERT_TRUE(a->RevertBackup());
                break;
            case 'D':
                audio.reset();
                break;
            }
        }
        EXPECT_EQ(HostCalls(), c.calls);
        auto* after = static_cast<FakePlugInChain*>(object.ple_DxPlugins);
        EXPECT_EQ(after ? after->name : "none", c.after ? c.after : "none");
        if (!c.host) {
            EXPECT_TRUE(log.Has("no plug-in host; the plug-in chain of"));
        }
        audio.reset();
        delete after;
        object.ple_DxPlugins = nullptr;
    }
    g_restartCounts = nullptr;
    object.ple_PI = nullptr;
    SetObjectPartServices(&saved);
}

TEST_F(AudioObjects, TheMasterAnswersItsArrangementsValues) {
    InitMasterAudioFX(arrangement.get());
    std::unique_ptr<CAudioObject> m(CAudioObject::Instantiate(AUDIO_OBJECT_MASTER, arrangement.get()));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->GetOwnerValue(0), -1.0);
    EXPECT_DOUBLE_EQ(m->GetOwnerValue(1), 96.0);
    EXPECT_DOUBLE_EQ(m->GetOwnerValue(2), 48000.0);
    EXPECT_DOUBLE_EQ(m->GetOwnerValue(4), 1.0);
    EXPECT_FLOAT_EQ(static_cast<float>(m->GetOwnerValue(9)), 3.4028235e38f);
    EXPECT_EQ(m->GetBackupDepth(), 0);
    EXPECT_FALSE(m->PushBackup());
    EXPECT_EQ(m->GetOwnerArrangement(), arrangement.get());
    EXPECT_EQ(m->GetSlotEffectType(0), 101); // the master table's graphic equaliser
    // Without the chain-set files the file operations fail.
    EXPECT_EQ(m->SaveEffectsToFile("x.fx"), -2);
    EXPECT_EQ(m->LoadEffectsFromFile(nullptr), -2);
}

// An object of a real arrangement with an undo history: a backup keeps the arrangement's current
// undo copy; reverting brings the arrangement back to it, accepting records one undo step.
class ObjectBackupsInArrangements : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        classes.Add(101);
        arrangement = NewArrangement(1);
        ASSERT_NE(arrangement, nullptr);
        PlayListEntry* o = AddObject(arrangement, 0, 100, 1100);
        sample.si_Flags = SI_MEMORY;
        o->ple_Sample = &sample;
        o->ple_Volume = 65535;
        InitObjectAudioFX(arrangement, o, nullptr, 0);
        GetObjectChain(o, 0)->AddEffect(CreateAudioEffect(101, nullptr, 0, nullptr));
        ASSERT_NE(PushUndoProjekt(arrangement), nullptr); // the state before the dialog
    }
    PlayListEntry* Object() {
        return CountedListFirst<PlayListEntry>(Track(arrangement, 0)->si_PlayListEntryList);
    }
    static bool Kept(ProjektInfo* copy) { return (copy->pi_StateFlags & PI_STATE_UNDO_IN_USE) != 0; }

    StandInClasses classes;
    SampleInfo sample{};
    ProjektInfo* arrangement = nullptr;
};

TEST_F(ObjectBackupsInArrangements, RevertingRestoresTheKeptUndoCopyAndLetsGoOfTheObject) {
    std::unique_ptr<CAudioObject> a(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, Object()));
    ProjektInfo* copy = GetCurrentUndoProjekt(arrangement);
    ASSERT_TRUE(a->PushBackup());
    EXPECT_TRUE(Kept(copy));
    ASSERT_TRUE(a->PushBackup()); // an inner level keeps nothing of its own
    a->SetPanGain(0, 0.5);
    Object()->ple_StartZeit = 500; // moved while the dialog was open
    ASSERT_NE(PushUndoProjekt(arrangement), nullptr);
    EXPECT_EQ(GetUndoCount(arrangement), 2);
    ASSERT_TRUE(a->RevertBackup());
    EXPECT_EQ(Object()->ple_StartZeit, 500); // the inner level changes nothing
    EXPECT_EQ(a->GetOwnerArrangement(), arrangement);

    ASSERT_TRUE(a->RevertBackup());
    EXPECT_EQ(Object()->ple_StartZeit, 100);
    EXPECT_DOUBLE_EQ(Object()->ple_Balance, 0.0);
    EXPECT_FALSE(Kept(copy));
    EXPECT_EQ(GetCurrentUndoProjekt(arrangement), copy);
    EXPECT_EQ(GetUndoCount(arrangement), 1); // the newer step is gone
    EXPECT_EQ(arrangement->pi_UndoIndex, 0);
    // The record it stood for was replaced: the audio object answers as one without owner.
    EXPECT_EQ(a->GetOwnerArrangement(), nullptr);
    EXPECT_DOUBLE_EQ(a->GetPanGain(0), -1.0);
    EXPECT_FALSE(a->PushBackup());
}

TEST_F(ObjectBackupsInArrangements, AcceptingTheLastLevelRecordsOneUndoStep) {
    std::unique_ptr<CAudioObject> a(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, Object()));
    ProjektInfo* copy = GetCurrentUndoProjekt(arrangement);
    ASSERT_TRUE(a->PushBackup());
    ASSERT_TRUE(a->PushBackup());
    Object()->ple_StartZeit = 700;
    ASSERT_TRUE(a->AcceptBackup());
    EXPECT_EQ(GetUndoCount(arrangement), 1);
    EXPECT_TRUE(Kept(copy));
    ASSERT_TRUE(a->AcceptBackup());
    EXPECT_FALSE(Kept(copy));
    ASSERT_EQ(GetUndoCount(arrangement), 2);
    // The new step holds the accepted state; undoing it goes back to before the dialog.
    ProjektInfo* step = GetCurrentUndoProjekt(arrangement);
    ASSERT_NE(step, copy);
    EXPECT_EQ(CountedListFirst<PlayListEntry>(
                  CountedListFirst<SampleInfo>(step->pi_SampleInfoList)->si_PlayListEntryList)
                  ->ple_StartZeit,
              700);
    EXPECT_EQ(Object()->ple_StartZeit, 700);
    EXPECT_EQ(a->GetOwnerArrangement(), arrangement);
}

// A kept copy that left the history meanwhile is not touched.
TEST_F(ObjectBackupsInArrangements, AKeptCopyThatLeftTheHistoryIsLeftAlone) {
    std::unique_ptr<CAudioObject> a(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, Object()));
    ASSERT_TRUE(a->PushBackup());
    Object()->ple_StartZeit = 300;
    DeleteAllUndoProjekts(arrangement);
    modeltest::TraceLogCapture log;
    ASSERT_TRUE(a->RevertBackup());
    EXPECT_TRUE(log.Has("no longer in the history"));
    EXPECT_EQ(Object()->ple_StartZeit, 300);
    EXPECT_EQ(a->GetOwnerArrangement(), arrangement);
}

// A MIDI object's slot 5 is the facade on its own tempo and transposition, after every rebuild;
// a backup keeps both and reverting puts them back.
TEST_F(ObjectBackupsInArrangements, AMidiObjectsTempoAndTranspositionComeBackWithItsBackup) {
    sample.si_Flags = SI_MIDI;
    Object()->ple_BPM = 120.0f;
    std::unique_ptr<CAudioObject> a(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, Object()));
    ASSERT_EQ(a->GetSlotEffectType(5), 141);
    a->RebuildEffectSlots(3, false); // another slot's rebuild leaves a facade in slot 5 too
    EXPECT_EQ(a->GetSlotEffectType(5), 141);
    a->SetSlotParameterValue(5, 0, 1.25f, 1);
    a->SetSlotParameterValue(5, 1, 3.0f, 1);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(5, 0), 1.25f);
    EXPECT_EQ(Object()->ple_Transpose, 3);
    ASSERT_TRUE(a->PushBackup());
    a->SetSlotParameterValue(5, 0, 1.5f, 1);
    a->SetSlotParameterValue(5, 1, -2.0f, 1);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(5, 0), 1.5f);
    DeleteAllUndoProjekts(arrangement); // only the effect settings come back here
    ASSERT_TRUE(a->RevertBackup());
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(5, 0), 1.25f);
    EXPECT_FLOAT_EQ(a->GetSlotParameterValue(5, 1), 3.0f);
    EXPECT_EQ(Object()->ple_Transpose, 3);
}

} // namespace
