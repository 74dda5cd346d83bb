// The chains of the master and of objects travel in project files as chain sets: saved, read back
// into chains and saved again byte for byte; the outside RIFF walker finds them where they belong.
#include "../AudioEffects/ChainTestEffects.h"
#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "../AudioEffects/FactoryStandIns.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/ChainSetFiles.h"
#include "model/ObjectListServices.h"
#include "project/EffectPresetFiles.h"
#include "model/records/ProjektInfo.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"

using namespace projectreadtest;
using chaintest::AsOffset;
using chaintest::BuildOffset;

namespace {

// Files saved in different seconds differ in their header's save time.
int32_t FixedClock() {
    return 1262304000;
}

class ProjectChainSetTest : public physicaltest::PhysicalProjectsTest {
protected:
    // The clock is fixed before any project is saved; the byte comparison of two files depends on
    // it. Both effect types share one builder, and the type number tells them apart in the chains.
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
        ASSERT_TRUE(RegisterEffectChainClass());
        for (int32_t t : {120, 24})
            ASSERT_TRUE(RegisterAudioEffectClass(t, BuildOffset));
    }
    // Registering a null builder takes the two types back out, so that later tests do not find
    // them.
    void TearDown() override {
        for (int32_t t : {120, 24})
            RegisterAudioEffectClass(t, nullptr);
        SetProjectWriteTimeSource(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // Looks at the first track only, and gives null when there is no track or that track is empty.
    // The tests place their object on track 0 for this reason.
    static PlayListEntry* FirstObject(ProjektInfo* p) {
        SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
        return t ? CountedListFirst<PlayListEntry>(t->si_PlayListEntryList) : nullptr;
    }
};

TEST_F(ProjectChainSetTest, MasterAndObjectChainsSaveReadAndSaveAgainByteIdentically) {
    ProjektInfo* medium = Media("chains.wav", 96000);
    ASSERT_NE(medium, nullptr);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 480000;
    d.pd_FileName = "Chains";
    // The description holds a bare pointer into this string, so it needs a named variable that
    // lives until NewProjekt has run.
    const std::string folderPath = folder.str();
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = Play(p, 0, medium, 1000, 9000);
    ASSERT_NE(o, nullptr);

    // The object's chains are created here; the gain can be added to chain 0 only after that.
    InitObjectAudioFX(p, o, nullptr, 0);
    ASSERT_NE(GetObjectChains(o), nullptr);
    IAudioEffect* gain = CreateAudioEffect(120, nullptr, 0, nullptr);
    // The gain gets 4 and the master's echo -3, so a value that ends up in the wrong set shows in
    // the checks after reading.
    gain->SetParameterValueById(0, 4.0f, false, true);
    GetObjectChains(o)[0]->AddEffect(gain);
    if (!p->pi_MasterAudioFXChains)
        InitMasterAudioFX(p);
    ASSERT_NE(p->pi_MasterAudioFXChains, nullptr);
    // The master's default chain 1 may hold the effect already.
    IAudioEffect* echo = p->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    if (!echo) {
        p->pi_MasterAudioFXChains[1]->AddEffect(CreateAudioEffect(24, nullptr, 0, nullptr));
        // Looked up again after adding, so the parameter is set on the effect that the chain
        // itself holds.
        echo = p->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    }
    ASSERT_NE(echo, nullptr);
    echo->SetParameterValueById(0, -3.0f, false, true);

    const std::string first = folder.file("Chains1.OVQ"), second = folder.file("Chains2.OVQ"),
                      third = folder.file("Chains3.OVQ");
    ASSERT_TRUE(Save(p, first));
    std::string tree;
    // Without python the walker gives no tree and the test ends here, so the reading and the byte
    // comparison below are skipped as well.
    if (!riffwalk::Walk(first, &tree))
        GTEST_SKIP() << "python3 missing";
    size_t sets = 0;
    // Each search starts one character after the last hit, so every set is counted once and the
    // loop ends when nothing more is found.
    for (size_t at = tree.find("LIST AUFX"); at != std::string::npos; at = tree.find("LIST AUFX", at + 1))
        ++sets;
    EXPECT_EQ(sets, 2u) << tree; // the master's and the object's
    EXPECT_NE(tree.find("LIST AFXE"), std::string::npos) << tree;

    ProjektInfo* q = Read(first);
    ASSERT_NE(q, nullptr);
    PlayListEntry* qo = FirstObject(q);
    ASSERT_NE(qo, nullptr);
    ASSERT_NE(GetObjectChains(qo), nullptr);
    // Searched in the same chain index it was added to, without creating, so a gain lost in the
    // file gives null instead of a fresh effect.
    IAudioEffect* readGain = GetObjectChains(qo)[0]->FindFirstEff(120, FIND_NO_CREATE);
    ASSERT_NE(readGain, nullptr);
    EXPECT_FLOAT_EQ(readGain->GetParameterValueById(0), 4.0f);
    ASSERT_NE(q->pi_MasterAudioFXChains, nullptr);
    IAudioEffect* readEcho = q->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    ASSERT_NE(readEcho, nullptr);
    EXPECT_FLOAT_EQ(readEcho->GetParameterValueById(0), -3.0f);
    // The chains are the object's now, not kept bytes; the kept-chunk view answers from them.
    std::vector<uint8_t> payload;
    ASSERT_TRUE(FindKeptObjectChunk(qo, CKID_AUFX, &payload));
    // The payload of a LIST chunk starts with its four-character list type, ahead of the chunks
    // inside it.
    EXPECT_EQ(std::string(payload.begin(), payload.begin() + 4), "AUFX");

    ASSERT_TRUE(Save(q, second));
    ProjektInfo* r = Read(second);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(Save(r, third));
    // The first file is left out of the comparison: it was written from the project built in
    // memory, while these two were both written from projects read from a file.
    EXPECT_EQ(testsupport::ReadFileText(second), testsupport::ReadFileText(third));
    DeleteProjekt(r);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

// The stored time factor of the first object record, read by python's struct at its offset.
double StoredTimeFactor(const std::string& path) {
    // Failures come back as negative numbers: -1 when the file has no object record, -2 when
    // python is missing or the command fails. Neither can pass for a real factor such as 0.75.
    const std::string python = testsupport::SystemPython();
    std::string out;
    // From the tag, 8 bytes skip the chunk's id and size, and 188 more lead to the factor, a
    // little-endian float. With the tag at 100, the bytes 296 to 299 are read. The script uses
    // single quotes only, because the shell command wraps it in double quotes.
    const std::string code = "import struct,sys; d=open(sys.argv[1],'rb').read(); i=d.find(b'objc'); "
                             "print(struct.unpack_from('<f', d, i + 8 + 188)[0] if i >= 0 else -1)";
    if (python.empty() || testsupport::RunCommand(python + " -c \"" + code + "\" '" + path + "'", &out) != 0)
        return -2.0;
    return std::stod(out);
}

class StretchedObjectTest : public ProjectChainSetTest {
protected:
    void SetUp() override {
        ProjectChainSetTest::SetUp();
        for (int32_t t : {148, 149, 156, 15, 193, 203, 353, 60, 84, 101})
            classes.Add(t);
        // Type 150 gets a builder of its own, because the tempo test looks for this container in
        // the object's chain.
        classes.Add(150, fxtest::BuildContainerStandIn);
        RegisterEffectFileServices();
    }
    void TearDown() override {
        // Runs even if a test stopped early at a failed assertion, so the services registered
        // inside a test do not leak into the next one.
        UnregisterAudioFXMainServices();
        ProjectChainSetTest::TearDown();
    }
    ProjektInfo* NewArrangement(const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_Sample.sd_Length = 480000;
        d.pd_FileName = name;
        // Kept in a member because the description stores only the pointer.
        folderPath = folder.str();
        d.pd_Folder = folderPath.c_str();
        return NewProjekt(&d, 0);
    }
    fxtest::StandInClasses classes;
    std::string folderPath;
};

// A stretched object keeps its tempo through a save and a read: the chains carry it, the object
// record stores it as well, and an older file whose record alone carries it gives it to the chains.
TEST_F(StretchedObjectTest, AStretchedObjectKeepsItsTempoWhenReopened) {
    ProjektInfo* medium = Media("stretch.wav", 96000);
    ASSERT_NE(medium, nullptr);
    ProjektInfo* p = NewArrangement("Stretch");
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = Play(p, 0, medium, 1000, 9000);
    ASSERT_NE(o, nullptr);

    // An older file: the factor in the record only.
    o->ple_TimeFactor = 1.5f;
    const std::string older = folder.file("Older.OVQ"), newer = folder.file("Newer.OVQ");
    ASSERT_TRUE(Save(p, older));
    // Registered only after the older file is saved. The factor was set directly in the record and
    // no chains were made for the object, so the 1.5 read below has to come from the record.
    RegisterAudioFXMainServices();
    ProjektInfo* q = Read(older);
    ASSERT_NE(q, nullptr);
    PlayListEntry* qo = FirstObject(q);
    ASSERT_NE(qo, nullptr);
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(qo, TSPS_FACTOR_TEMPO, q), 1.5f);
    // The chain itself may be missing, so it is tested before the search; either way the assertion
    // below reports a null container.
    IAudioEffect* container =
        GetObjectChain(qo, 0) ? GetObjectChain(qo, 0)->FindFirstEff(150, FIND_NO_CREATE) : nullptr;
    ASSERT_NE(container, nullptr);

    // Stretched again while the chains hold the tempo; saved and read back.
    ASSERT_TRUE(SetPlayListEntryTSPSResParams(qo, 0.75f, 0.0f, TSPS_SET_TEMPO, q));
    ASSERT_TRUE(Save(q, newer));
    std::string tree;
    // Without python only these checks of the file's bytes are left out; the test still goes on to
    // read the file back.
    if (riffwalk::Walk(newer, &tree)) {
        EXPECT_NE(tree.find("LIST AUFX"), std::string::npos) << tree;
        EXPECT_NEAR(StoredTimeFactor(newer), 0.75, 1e-6);
    }
    ProjektInfo* r = Read(newer);
    ASSERT_NE(r, nullptr);
    PlayListEntry* ro = FirstObject(r);
    ASSERT_NE(ro, nullptr);
    // The tempo is asked for through the effect services and then read straight from the record,
    // as both have to carry 0.75.
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(ro, TSPS_FACTOR_TEMPO, r), 0.75f);
    EXPECT_FLOAT_EQ(ro->ple_TimeFactor, 0.75f);
    DeleteProjekt(r);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

// Effect files through the project files: the master's written and read into another arrangement,
// an object's read into an object and, through its "SAFX" header, into a master set.
TEST_F(StretchedObjectTest, EffectFilesTravelBetweenArrangementsAndObjects) {
    ProjektInfo* medium = Media("fx.wav", 96000);
    ASSERT_NE(medium, nullptr);
    ProjektInfo* p = NewArrangement("Effects");
    ProjektInfo* other = NewArrangement("Other");
    ASSERT_TRUE(p && other);
    PlayListEntry* o = Play(p, 0, medium, 1000, 9000);
    PlayListEntry* target = Play(other, 0, medium, 500, 4000);
    ASSERT_TRUE(o && target);
    InitObjectAudioFX(p, o, nullptr, 0);
    IAudioEffect* echo = CreateAudioEffect(24, nullptr, 0, nullptr);
    echo->SetParameterValueById(0, -6.0f, false, true);
    // Put into chain 1, not 0, so the later checks also show that the chain index survives the
    // file, for an object and for a master.
    GetObjectChains(o)[1]->AddEffect(echo);
    if (!p->pi_MasterAudioFXChains)
        InitMasterAudioFX(p);
    IAudioEffect* m101 = p->pi_MasterAudioFXChains[0]->FindFirstEff(101, 0);
    ASSERT_NE(m101, nullptr);
    m101->SetParameterValueById(0, 7.0f, false, true);

    const std::string master = folder.file("Master.mfx"), objectFile = folder.file("Object.afx");
    ASSERT_TRUE(SaveMasterEffectsFile(master.c_str(), p));
    ASSERT_TRUE(SaveObjectEffectsFile(objectFile.c_str(), o));
    std::string tree;
    if (riffwalk::Walk(master, &tree)) {
        // Position 0 means that the RIFF header opens the tree; a hit further in would fail.
        EXPECT_EQ(tree.find("RIFF KVOR"), 0u) << tree;
        // Compares positions in the printed tree: the header chunk has to come before the chains.
        // A missing MAFX fails too, since npos is larger than any position.
        EXPECT_LT(tree.find("MAFX"), tree.find("LIST AUFX")) << tree;
        std::string objectTree;
        ASSERT_TRUE(riffwalk::Walk(objectFile, &objectTree));
        EXPECT_EQ(objectTree.find("RIFF KVOR"), 0u) << objectTree;
        EXPECT_LT(objectTree.find("SAFX"), objectTree.find("LIST objs")) << objectTree;
        EXPECT_LT(objectTree.find("LIST objs"), objectTree.find("LIST AUFX")) << objectTree;
    }

    ASSERT_TRUE(LoadMasterEffectsFile(master.c_str(), other));
    ASSERT_NE(other->pi_MasterAudioFXChains, nullptr);
    // Must not create the effect: a lookup that made one would hide that the file had not
    // delivered it.
    IAudioEffect* read101 = other->pi_MasterAudioFXChains[0]->FindFirstEff(101, FIND_NO_CREATE);
    ASSERT_NE(read101, nullptr);
    EXPECT_FLOAT_EQ(read101->GetParameterValueById(0), 7.0f);

    // Applied to a stretched object, which keeps its tempo.
    RegisterAudioFXMainServices();
    // Stretched before the file is loaded. The object file was saved from an object that was never
    // stretched, so the 1.5 checked afterwards can only be the target's own tempo.
    ASSERT_TRUE(SetPlayListEntryTSPSResParams(target, 1.5f, 0.0f, TSPS_SET_TEMPO, other));
    ASSERT_TRUE(LoadObjectEffectsFile(objectFile.c_str(), target, 0));
    EXPECT_FLOAT_EQ(GetPLETSPSFactor(target, TSPS_FACTOR_TEMPO, other), 1.5f);
    ASSERT_NE(GetObjectChain(target, 1), nullptr);
    IAudioEffect* readEcho = GetObjectChain(target, 1)->FindFirstEff(24, FIND_NO_CREATE);
    ASSERT_NE(readEcho, nullptr);
    EXPECT_FLOAT_EQ(readEcho->GetParameterValueById(0), -6.0f);

    // The object file's chains become the master's.
    FreeMasterAudioFX(other);
    ASSERT_TRUE(LoadMasterEffectsFile(objectFile.c_str(), other));
    ASSERT_NE(other->pi_MasterAudioFXChains, nullptr);
    // The echo sat in the object's chain 1 and is expected at the same index in the master, with
    // its -6 unchanged.
    readEcho = other->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    ASSERT_NE(readEcho, nullptr);
    EXPECT_FLOAT_EQ(readEcho->GetParameterValueById(0), -6.0f);
    DeleteProjekt(other);
    DeleteProjekt(p);
}

} // namespace
