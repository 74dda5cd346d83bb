// Chain sets merged into objects and the master: a tempo effect in place of a chain, the tempo an
// object keeps while its chains are loaded, the effect files of the master and the older effect
// states (written by an outside struct writer).
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/ChainSetFiles.h"
#include "FactoryStandIns.h"
#include "MemoryMmioFiles.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace fxtest;
using namespace memmmio;

namespace {

// Setting a tempo in these tests passes both flags, while reading the user factor back asks for
// USER alone.
constexpr uint32_t USER = TSPS_RES_FLAG_USER_DEFINED_EFFECT, SWITCH = TSPS_RES_FLAG_SWITCH_EFFECT;

// Walks until GetEffectAt gives null instead of asking for the count. A null chain gives an empty
// list, so the result alone does not tell it from an empty chain.
std::vector<int32_t> Types(IAudioEffect* chain) {
    std::vector<int32_t> v;
    for (int32_t i = 0; chain && chain->GetEffectAt(i); ++i)
        v.push_back(chain->GetEffectAt(i)->GetTypeId());
    return v;
}

// The chain takes over the reference of each new effect, so only the chain has to be released.
// Every type named here needs a registered class, which the fixture sets up. An empty list gives a
// chain without effects.
IAudioEffect* NewChain(std::initializer_list<int32_t> types) {
    IAudioEffect* c = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
    for (int32_t t : types)
        c->AddEffect(CreateAudioEffect(t, nullptr, 0, nullptr));
    return c;
}

// The bytes of a set (LIST "AUFX") as written.
std::string SetBytes(std::vector<IAudioEffect*> entries) {
    HMMIO h = NewMemoryFile();
    EXPECT_TRUE(WriteChainSetChunk(h, entries.data(), static_cast<int32_t>(entries.size()), 0));
    std::string s = Contents(h);
    mmioClose(h, 0);
    for (IAudioEffect* e : entries)
        if (e)
            e->Release();
    return s;
}

// Puts the lowest byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34
// 12.
std::string Le32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// RIFF chunks start at even offsets, so an odd body gets one zero byte that the size field does
// not count. A body of 3 bytes gives size 3 and 4 + 4 + 3 + 1 = 12 bytes in all.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string s = id + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() & 1)
        s += '\0';
    return s;
}

// The list type belongs to the body and counts in its size: "AUFX" around a chunk of 12 bytes
// gives size 16 and 24 bytes in all.
std::string List(const std::string& type, const std::string& body) {
    return Chunk("LIST", type + body);
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the next call opens it. Binary mode keeps line-end bytes unchanged.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Changes the key state of the system and not just of the test, so each press needs a matching
// release.
void PressCtrl(bool down) {
    keybd_event(VK_CONTROL, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
}

// Gives each test an arrangement at 120 BPM and one object whose source runs at 100 BPM. The
// object points at the sample and the source held here, and the classes registered in SetUp are
// those that the tests' chains are built from.
class EffectFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t t : {20, 24, 84, 101, 120, 148, 149, 156, 15, 46, 190, 191, 193, 203, 353, 60})
            classes.Add(t);
        // 150 needs its own builder because it has to hold other effects, as the tempo test looks
        // for 148 inside it.
        classes.Add(150, BuildContainerStandIn);
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 48000;
        arrangement->pi_BPM = 120.0;
        arrangement->pi_BPMInitial = 120.0;
        source = std::make_unique<ProjektInfo>();
        source->pi_Type = PI_TYPE_WAVE;
        source->pi_Periods = 48000;
        source->pi_BPMInitial = 100.0; // the object syncs to the arrangement by 1.2
        sample.si_Flags = SI_MEMORY;
        object.ple_Sample = &sample;
        object.ple_PI = source.get();
        object.ple_TimeFactor = 1.0f;
        object.ple_Volume = 65535;
        std::strcpy(object.ple_Name, "Loop");
    }
    void TearDown() override {
        // Releases Ctrl even when an ASSERT left a test while it was held, since the state would
        // carry over into the next test. The chains are freed here, while the object and the
        // arrangement still exist.
        PressCtrl(false);
        FreeObjectAudioFX(&object);
        FreeMasterAudioFX(arrangement.get());
    }
    // Loads the set at the start of the bytes into the object's chains.
    bool LoadIntoObject(std::string bytes, bool adjust, double stored) {
        HMMIO h = OpenBytes(bytes);
        MMCKINFO list{};
        list.fccType = FOURCC_AUFX;
        const bool ok = mmioDescend(h, &list, nullptr, MMIO_FINDLIST) == MMSYSERR_NOERROR &&
                        LoadObjectChainsFromChunk(h, &list, &object, adjust, arrangement.get(), stored);
        mmioClose(h, 0);
        return ok;
    }
    double UserFactor() { return GetPLETSPSFactorOf(&object, USER, arrangement.get()); }

    StandInClasses classes;
    std::unique_ptr<ProjektInfo> arrangement, source;
    SampleInfo sample{};
    PlayListEntry object{};
    testsupport::ScopedTempDir dir;
};

TEST_F(EffectFiles, ATempoEffectInPlaceOfAChainGoesIntoTheContainerOfChainZero) {
    IAudioEffect* tempo = CreateAudioEffect(148, nullptr, 0, nullptr);
    ASSERT_NE(tempo, nullptr);
    tempo->SetParameterValueById(0, 1.25f, false, true);
    tempo->SetParameterValueById(1, 0.0000004f, false, true); // nearly no pitch: made exactly 0
    // The set has three entries for two chains. The third is a bare effect standing where a chain
    // would, and loading has to move it into chain 0.
    const std::string bytes = SetBytes({NewChain({120}), NewChain({24}), tempo});

    InitObjectAudioFX(arrangement.get(), &object, nullptr, 0);
    IAudioEffect** chains = GetObjectChains(&object);
    HMMIO h = OpenBytes(const_cast<std::string&>(bytes));
    MMCKINFO list{};
    list.fccType = FOURCC_AUFX;
    ASSERT_EQ(mmioDescend(h, &list, nullptr, MMIO_FINDLIST), MMSYSERR_NOERROR);
    ASSERT_TRUE(LoadChainSetChunk(h, &list, chains, 2, nullptr));
    mmioClose(h, 0);
    // FIND_NO_CREATE matters here: a search allowed to create would make the container itself, and
    // the test would prove nothing.
    IAudioEffect* container = chains[0]->FindFirstEff(150, FIND_NO_CREATE);
    ASSERT_NE(container, nullptr) << "chain 0 holds no container";
    IAudioEffect* inside = container->FindFirstEff(148, FIND_NO_CREATE);
    ASSERT_NE(inside, nullptr);
    EXPECT_FLOAT_EQ(inside->GetParameterValueById(0), 1.25f);
    EXPECT_EQ(inside->GetParameterValueById(1), 0.0f);
    EXPECT_EQ(container->GetParameterValueById(5), 0.0f); // tempo/pitch selected, not resample
    // The effect that the file held for chain 0 must still be there beside the container.
    EXPECT_NE(chains[0]->FindFirstEff(120, FIND_NO_CREATE), nullptr);
    EXPECT_EQ(Types(chains[1]), (std::vector<int32_t>{24}));
    // The chain had no configuration of its own and keeps none.
    EXPECT_EQ(chains[0]->GetDefaultConfiguration(nullptr, 0), 0);
}

// The user factor after loading, by whether Ctrl is held, whether the file has effects, the
// factor before loading and the stored total factor.
TEST_F(EffectFiles, LoadingKeepsTheObjectsTempoUnlessCtrlIsHeldOverAFileWithoutEffects) {
    // A trial press: where the injected key does not show up as held (bit 0x8000), the cases with
    // Ctrl could not be told from the others, so the test is skipped.
    PressCtrl(true);
    if (!(GetAsyncKeyState(VK_CONTROL) & 0x8000))
        GTEST_SKIP() << "no key state";
    PressCtrl(false);
    const double sync = GetObjectTempoSyncFactor(&object, arrangement.get());
    ASSERT_NEAR(sync, 1.2, 1e-9);
    // A stored factor of 0.0 stands for none. With the sync factor 120 / 100 = 1.2, a stored total
    // of 2.0 gives 1.2 / 2.0 = 0.6, whatever the object had before. Without one, the outcome
    // depends on Ctrl, on effects in the file and on adjusting.
    struct Case {
        const char* what;
        bool ctrl, effects, adjust;
        double before, stored, expected;
    } cases[] = {
        {"ctrl, no effects: the file's factor", true, false, true, 1.5, 0.0, 1.0},
        {"no ctrl, no effects: the sync factor", false, false, true, 1.5, 0.0, sync},
        {"ctrl, effects: the object's factor", true, true, true, 1.5, 0.0, 1.5},
        {"no adjusting: the file's factor", false, false, false, 1.5, 0.0, 1.0},
        {"stored factor: the file's scaled to the arrangement", false, true, true, 1.5, 2.0, sync / 2.0},
        {"neutral before, stored factor", false, false, true, 1.0, 2.0, sync / 2.0},
    };
    for (const Case& c : cases) {
        // Drops the chains of the case before, because the tempo lives in them. The object is then
        // back at factor 1.0, so a case starting from 1.0 sets nothing.
        FreeObjectAudioFX(&object);
        if (c.before != 1.0)
            ASSERT_TRUE(SetPLETSPSFactor(&object, c.before, USER | SWITCH, arrangement.get())) << c.what;
        ASSERT_NEAR(UserFactor(), c.before, 1e-9) << c.what;
        const std::string bytes =
            c.effects ? SetBytes({NewChain({120}), NewChain({})}) : SetBytes({NewChain({}), NewChain({})});
        // The key is held only around the load: the set is written before, and the key is up again
        // before any check runs.
        PressCtrl(c.ctrl);
        ASSERT_TRUE(LoadIntoObject(bytes, c.adjust, c.stored)) << c.what;
        PressCtrl(false);
        EXPECT_NEAR(UserFactor(), c.expected, 1e-6) << c.what;
        // Set after every successful load, also for an empty set and without adjusting.
        EXPECT_TRUE(object.ple_Flags & 0x800) << c.what;
        if (c.effects)
            EXPECT_NE(GetObjectChainEffect(&object, 120, false, nullptr, nullptr), nullptr) << c.what;
    }
    // A set that does not read leaves the object's chains and tempo alone.
    FreeObjectAudioFX(&object);
    ASSERT_TRUE(SetPLETSPSFactor(&object, 1.5, USER | SWITCH, arrangement.get()));
    IAudioEffect* chain0 = GetObjectChain(&object, 0);
    // The list is found, so the refusal comes from reading its content: the only chunk inside has
    // an unknown id.
    EXPECT_FALSE(LoadIntoObject(List("AUFX", Chunk("ZZZZ", "abcd")), true, 0.0));
    // Compares pointers, so even an equal chain put in place of the old one would fail.
    EXPECT_EQ(GetObjectChain(&object, 0), chain0);
    EXPECT_NEAR(UserFactor(), 1.5, 1e-9);
}

// Master effects files: "MAFX" with the master's set, an object effects file ("SAFX") whose
// object chains go into the master set, and files that are neither.
TEST_F(EffectFiles, MasterEffectsFilesLoadTheSetsTheyHold) {
    const std::string set = SetBytes({NewChain({101}), NewChain({24})});
    // The set lies inside the object list behind an "objc" chunk, so the loader has to go down
    // into "objs" to find it, while a master file holds it directly after "MAFX".
    const std::string objectList = List("objs", Chunk("objc", std::string(16, '\0')) + set);
    // Two refusals differ from a good file in one point: "SVIP" stands where "MAFX" would, or the
    // set starts the file without a RIFF form around it. The third has the right first chunk but
    // an empty object list.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"master file", Chunk("RIFF", "KVOR" + Chunk("MAFX", "") + set), true},
        {"object file",
         Chunk("RIFF", "KVOR" + Chunk("SAFX", std::string(8, 'h')) + List("phys", "") + objectList), true},
        {"object file without a set", Chunk("RIFF", "KVOR" + Chunk("SAFX", "") + List("objs", "")), false},
        {"other first chunk", Chunk("RIFF", "KVOR" + Chunk("SVIP", "") + set), false},
        {"no form", set, false},
    };
    for (const Case& c : cases) {
        // Without this, chains from the case before could satisfy the checks below.
        FreeMasterAudioFX(arrangement.get());
        const std::string path = dir.file("master.mfx");
        WriteFile(path, c.bytes);
        EXPECT_EQ(LoadMasterEffectsFile(path.c_str(), arrangement.get()), c.ok) << c.what;
        if (!c.ok)
            continue;
        ASSERT_NE(arrangement->pi_MasterAudioFXChains, nullptr) << c.what;
        EXPECT_NE(arrangement->pi_MasterAudioFXChains[0]->FindFirstEff(101, FIND_NO_CREATE), nullptr)
            << c.what;
        EXPECT_NE(arrangement->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE), nullptr)
            << c.what;
    }
    EXPECT_FALSE(LoadMasterEffectsFile(dir.file("missing.mfx").c_str(), arrangement.get()));
}

// The outside writer makes an older effects file (form "AUFX", three "FXST" chunks); whole it is
// imported into the master and into an object, cut anywhere it fails and changes nothing.
TEST_F(EffectFiles, OlderEffectStatesAreImported) {
    const std::string writer =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/AudioEffects/data/legacy_effect_states.py";
    const std::string path = dir.file("old.afx");
    // Runs the writer for the whole file when cut is negative, otherwise passes the cut on as its
    // second argument. A command that ends with anything but 0 gives false.
    auto write = [&](int cut) {
        std::string cmd = "/usr/bin/python3 '" + writer + "' '" + path + "'";
        if (cut >= 0)
            cmd += " " + std::to_string(cut);
        return std::system((cmd + " >/dev/null").c_str()) == 0;
    };
    if (!write(-1))
        GTEST_SKIP() << "python3 missing";

    ASSERT_TRUE(LoadMasterEffectsFile(path.c_str(), arrangement.get()));
    IAudioEffect** master = arrangement->pi_MasterAudioFXChains;
    ASSERT_NE(master, nullptr);
    IAudioEffect* first = master[0]->FindFirstEff(101, FIND_NO_CREATE);
    ASSERT_NE(first, nullptr);
    // The stored value is a share of the parameter's range and not the value itself: -1000 + 0.75
    // * 2000 = 500.
    EXPECT_NEAR(first->GetParameterValueById(0), -1000.0f + 0.75f * 2000.0f, 1e-3); // 3/4 of the range
    IAudioEffect* second = master[1]->FindFirstEff(24, FIND_NO_CREATE);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->GetParameterValueById(0), -500.0f, 1e-3); // the pair's position is its id

    // Into an object: its pan gains come from the third chunk.
    HMMIO h = mmioOpenA(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO form{};
    form.fccType = FOURCC_AUFX;
    ASSERT_EQ(mmioDescend(h, &form, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
    ASSERT_TRUE(ImportObjectLegacyEffects(h, &form, &object, arrangement.get()));
    mmioClose(h, 0);
    EXPECT_NE(GetObjectChainEffect(&object, 101, false, nullptr, nullptr), nullptr);
    ASSERT_NE(GetObjectChain(&object, 1), nullptr);
    EXPECT_NE(GetObjectChain(&object, 1)->FindFirstEff(24, FIND_NO_CREATE), nullptr);
    std::unique_ptr<CAudioObject> audio(CAudioObject::Instantiate(AUDIO_OBJECT_PLAYLIST_ENTRY, &object));
    ASSERT_NE(audio, nullptr);
    EXPECT_NEAR(audio->GetPanGain(0), 0.5, 1e-3);
    EXPECT_NEAR(audio->GetPanGain(1), 0.5, 1e-3);
    // The audio object was made from the playlist entry, so it goes before that entry's chains are
    // freed in TearDown.
    audio.reset();

    // Cut short: no import, and the master's chains stay.
    FreeMasterAudioFX(arrangement.get());
    std::ifstream whole(path, std::ios::binary | std::ios::ate);
    // The file is opened at its end, so the position is its size. It has to be read before the
    // loop, which writes shortened files over the same path.
    const int size = static_cast<int>(whole.tellg());
    // The cuts run from the first bytes up to four bytes before the end, so that the import also
    // fails after most of the file has been read.
    for (int cut : {12, 30, 70, size - 4}) {
        ASSERT_TRUE(write(cut));
        // Each cut is tried twice: with chains present, which must stay the very same ones, and
        // then with none, where the failed load must leave the pointer null.
        InitMasterAudioFX(arrangement.get());
        IAudioEffect* before = arrangement->pi_MasterAudioFXChains[0];
        EXPECT_FALSE(LoadMasterEffectsFile(path.c_str(), arrangement.get())) << cut;
        ASSERT_NE(arrangement->pi_MasterAudioFXChains, nullptr) << cut;
        EXPECT_EQ(arrangement->pi_MasterAudioFXChains[0], before) << cut;
        FreeMasterAudioFX(arrangement.get());
        EXPECT_FALSE(LoadMasterEffectsFile(path.c_str(), arrangement.get())) << cut;
        EXPECT_EQ(arrangement->pi_MasterAudioFXChains, nullptr) << cut; // the set made for it is gone
    }
}

TEST_F(EffectFiles, WithoutTheProjectFilesEffectFilesAreNotWritten) {
    // Takes the file services away, so saving and loading both have to report failure instead of
    // calling through null.
    SetChainSetFileServices(nullptr);
    EXPECT_FALSE(SaveMasterEffectsFile(dir.file("m.mfx").c_str(), arrangement.get()));
    EXPECT_FALSE(LoadObjectEffectsFile(dir.file("o.afx").c_str(), &object, 0));
    // Saving must fail before it creates the file, so not even an empty one may be left behind.
    EXPECT_FALSE(std::ifstream(dir.file("m.mfx")).good());
}

} // namespace
