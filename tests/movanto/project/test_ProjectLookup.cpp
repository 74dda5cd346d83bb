/*
 * Tests the lookups that find a project record by file name, path, noise sample index or clip
 * kind, the search for arrangements that use a wave project, and the mask of enabled media
 * formats. The fixture links its own records into the global wave and arrangement lists, and the
 * lookups under test return pointers to those same records, so results are compared by address.
 * The format test needs no records; it works through a temporary settings file instead.
 */
#include "project/ProjectLookup.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/ViewServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Hand-made project records in the global lists; unlinked again before the base goes.
class ProjectLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        Add(song, "Song.HDP", "/music/", PI_TYPE_WAVE, SampleBase->sb_ProjektList);
        Add(noise, "NoiseSampleExtern.HDP", "/noise/", PI_TYPE_WAVE, SampleBase->sb_ProjektList);
        Add(film, "Film.ovq", "/films/", PI_TYPE_ARRANGEMENT, SampleBase->sb_PLProjektList);
        Add(other, "Other.ovq", "/films/", PI_TYPE_ARRANGEMENT, SampleBase->sb_PLProjektList);
        // Differs from song only in letter case, folder and list, so a lookup that picks the wrong
        // list or ignores the folder returns the wrong address.
        Add(sameName, "song.hdp", "/films/", PI_TYPE_ARRANGEMENT, SampleBase->sb_PLProjektList);
        // Film uses Song through a parked object of its one track.
        CountedListInit(&film.pi_SampleInfoList);
        // The play list stays empty, so the parked object is the only link from film to song.
        CountedListInit(&track.si_PlayListEntryList);
        CountedListInit(&track.si_ParkedList);
        ListAddTail(&film.pi_SampleInfoList.list, &track.si_Node, &film.pi_SampleInfoList.count, 0);
        object.ple_PI = &song;
        ListAddTail(&track.si_ParkedList.list, &object.ple_Node, &track.si_ParkedList.count, 0);
        // An initialised but empty track list gives the arrangement that uses nothing.
        CountedListInit(&other.pi_SampleInfoList);
    }
    void TearDown() override {
        // ListRemove gets a node and a counter but no list, so each group must go with the counter
        // of the list SetUp put it in.
        for (ProjektInfo* p : {&song, &noise})
            ListRemove(&p->pi_Node, &SampleBase->sb_ProjektList.count, 0);
        for (ProjektInfo* p : {&film, &other, &sameName})
            ListRemove(&p->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
        FreeSampleBase();
    }
    static void Add(ProjektInfo& p, const char* name, const char* folder, int32_t type, TCountedList& list) {
        std::strcpy(p.pi_FileName, name);
        std::strcpy(p.pi_DirName, folder);
        p.pi_Type = type;
        ListAddTail(&list.list, &p.pi_Node, &list.count, 0);
    }
    // The global lists point into these members. Each test gets a new fixture, so a record renamed
    // in one test is fresh in the next.
    ProjektInfo song{}, noise{}, film{}, other{}, sameName{};
    SampleInfo track{};
    PlayListEntry object{};
};

} // namespace

TEST_F(ProjectLookupTest, FindsByNameAndPath) {
    EXPECT_EQ(FindProjektByName("SONG.hdp", FPBN_WAVE_PROJECTS), &song);
    EXPECT_EQ(FindProjektByName("song.hdp", FPBN_ARRANGEMENTS), &sameName);
    EXPECT_EQ(FindProjektByName("song.hdp", FPBN_WAVE_PROJECTS | FPBN_ARRANGEMENTS), &song); // wave first
    EXPECT_EQ(FindProjektByName("film.ovq", FPBN_WAVE_PROJECTS), nullptr);

    EXPECT_EQ(FindWaveProjektByPath("Song.HDP", nullptr), &song);
    // The folder matches the stored "/music/" even without its closing slash.
    EXPECT_EQ(FindWaveProjektByPath("Song.wav", "/music"), &song); // the HD project of a ".WAV"
    EXPECT_EQ(FindWaveProjektByPath("Song.wav", "/elsewhere/"), nullptr);
    EXPECT_EQ(FindWaveProjektByPath("Song.mp3", nullptr), nullptr);

    // The folder decides here: sameName has this file name too, but lies in "/films/".
    EXPECT_EQ(FindProjektForPath("/music/song.hdp"), &song);
    EXPECT_EQ(FindProjektForPath("/films/Film.ovq"), &film);
    EXPECT_EQ(FindProjektForPath("/music/Film.ovq"), nullptr);

    EXPECT_STREQ(NoiseSampleName(1), "NoiseSampleExtern");
    EXPECT_STREQ(NoiseSampleName(2), "NoiseSample");
    EXPECT_EQ(FindNoiseSampleProjekt(1), &noise);
    EXPECT_EQ(FindNoiseSampleProjekt(0), nullptr);
    EXPECT_EQ(FindExternalNoiseSampleProjekt(), &noise);

    EXPECT_EQ(FindClipProjekt(CLIP_KIND_WAVE), nullptr);
    // Renaming the linked record is enough for the next lookup to find it.
    std::strcpy(other.pi_FileName, "VirtClip.ovq");
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_ARRANGEMENT), &other);
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_WAVE), nullptr); // an arrangement is no wave clip
}

TEST_F(ProjectLookupTest, ArrangementsUsingAWaveProject) {
    EXPECT_EQ(IsProjectReferencedByVIP(&film, &song), 1);
    EXPECT_EQ(IsProjectReferencedByVIP(&other, &song), 0);
    EXPECT_EQ(IsProjectReferencedByVIP(&film, &noise), 0);

    const int32_t before = film.pi_ChangeCount;
    RedrawVIPsUsingProject(&song, 1);
    EXPECT_EQ(GetViewRequestCount(&film, VR_REDRAW_ARRANGEMENT), 1);
    EXPECT_EQ(GetViewRequestCount(&other, VR_REDRAW_ARRANGEMENT), 0);
    EXPECT_EQ(film.pi_ChangeCount, before + 1);
    // The count stays at before + 1, the one step from the call for song.
    RedrawVIPsUsingProject(&film, 1); // an arrangement: nothing
    EXPECT_EQ(film.pi_ChangeCount, before + 1);
}

TEST(EnabledMediaFormats, DefaultAndSetting) {
    testsupport::ScopedTempDir dir;
    // The settings path is static state shared by the whole process, so it is put back at the end.
    const CString previous = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    EXPECT_EQ(DefaultEnabledFormatMask(), 0x1Fu);
    EXPECT_EQ(GetEnabledFormatMask(), 0x1Fu);
    EXPECT_TRUE(IsEnabledMediaFormatKey(0x0A000000));
    // A key is not itself a mask bit: 0x10 & 0x1F is not zero, yet this key is off.
    EXPECT_FALSE(IsEnabledMediaFormatKey(0x10));
    // 0x1F without 0x2 is 0x1D. The checks below see the new value although the mask was read
    // before, so it must not be cached from the first read.
    ASSERT_TRUE(
        CAppServices::WriteSettingInt("DrawModeOptions", "NoSubsampleStreamsIndex", 0x1D)); // bit 1 off
    EXPECT_FALSE(IsEnabledMediaFormatKey(0x2000));
    EXPECT_TRUE(IsEnabledMediaFormatKey(4));
    CAppServices::SetSettingsFile(previous);
}
