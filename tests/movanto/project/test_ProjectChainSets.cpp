// The chains of the master and of objects travel in project files as chain sets: saved, read back
// into chains and saved again byte for byte; the outside RIFF walker finds them where they belong.
#include "../AudioEffects/ChainTestEffects.h"
#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "AudioEffects/AudioFXMainRuVi.h"
#include "model/records/ProjektInfo.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"

using namespace projectreadtest;
using chaintest::AsOffset;
using chaintest::BuildOffset;

namespace {

class ProjectChainSetTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        ASSERT_TRUE(RegisterEffectChainClass());
        for (int32_t t : {120, 24})
            ASSERT_TRUE(RegisterAudioEffectClass(t, BuildOffset));
    }
    void TearDown() override {
        for (int32_t t : {120, 24})
            RegisterAudioEffectClass(t, nullptr);
        PhysicalProjectsTest::TearDown();
    }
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
    const std::string folderPath = folder.str();
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    PlayListEntry* o = Play(p, 0, medium, 1000, 9000);
    ASSERT_NE(o, nullptr);

    InitObjectAudioFX(p, o, nullptr, 0);
    ASSERT_NE(GetObjectChains(o), nullptr);
    IAudioEffect* gain = CreateAudioEffect(120, nullptr, 0, nullptr);
    gain->SetParameterValueById(0, 4.0f, false, true);
    GetObjectChains(o)[0]->AddEffect(gain);
    if (!p->pi_MasterAudioFXChains)
        InitMasterAudioFX(p);
    ASSERT_NE(p->pi_MasterAudioFXChains, nullptr);
    // The master's default chain 1 may hold the effect already.
    IAudioEffect* echo = p->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    if (!echo) {
        p->pi_MasterAudioFXChains[1]->AddEffect(CreateAudioEffect(24, nullptr, 0, nullptr));
        echo = p->pi_MasterAudioFXChains[1]->FindFirstEff(24, FIND_NO_CREATE);
    }
    ASSERT_NE(echo, nullptr);
    echo->SetParameterValueById(0, -3.0f, false, true);

    const std::string first = folder.file("Chains1.OVQ"), second = folder.file("Chains2.OVQ"),
                      third = folder.file("Chains3.OVQ");
    ASSERT_TRUE(Save(p, first));
    std::string tree;
    if (!riffwalk::Walk(first, &tree))
        GTEST_SKIP() << "python3 missing";
    size_t sets = 0;
    for (size_t at = tree.find("LIST AUFX"); at != std::string::npos; at = tree.find("LIST AUFX", at + 1))
        ++sets;
    EXPECT_EQ(sets, 2u) << tree; // the master's and the object's
    EXPECT_NE(tree.find("LIST AFXE"), std::string::npos) << tree;

    ProjektInfo* q = Read(first);
    ASSERT_NE(q, nullptr);
    PlayListEntry* qo = FirstObject(q);
    ASSERT_NE(qo, nullptr);
    ASSERT_NE(GetObjectChains(qo), nullptr);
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
    EXPECT_EQ(std::string(payload.begin(), payload.begin() + 4), "AUFX");

    ASSERT_TRUE(Save(q, second));
    ProjektInfo* r = Read(second);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(Save(r, third));
    EXPECT_EQ(testsupport::ReadFileText(second), testsupport::ReadFileText(third));
    DeleteProjekt(r);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

} // namespace
