// The clipboard projects and the media formats of a project.
#include "project/ProjectLookup.h"

#include "../model/ArrangementFixture.h"
#include "model/ProjektConstruction.h"

#include <cstdio>
#include <cstring>
#include <string>

using arrangementtest::ArrangementTest;

namespace {

class ClipProjectsTest : public ArrangementTest {
protected:
    // Makes a 16-bit stereo wave project in memory at 44100 Hz; only the length varies between the
    // tests.
    ProjektInfo* NewWave(int32_t length) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = 2;
        d.pd_SampleRate = 44100;
        d.pd_Sample.sd_Length = length;
        d.pd_Sample.sd_Bits = 16;
        d.pd_Sample.sd_Flags = SI_MEMORY | SI_STEREO;
        d.pd_FileName = "Source";
        d.pd_Folder = folder.path().c_str();
        return NewProjekt(&d, NP_NO_SUBSAMPLES);
    }
};

std::string g_projectFolder;
int g_applied = 0;
// The entries are positional: first the function that names the project folder, then the one that
// applies the settings. Neither captures anything, so both work through the two globals above.
const TClipProjectServices kServices = {
    [](char* folder, int size) {
        std::snprintf(folder, static_cast<size_t>(size), "%s", g_projectFolder.c_str());
        return true;
    },
    [](ProjektInfo*) { ++g_applied; },
};

} // namespace

TEST_F(ClipProjectsTest, ClipsAreShapedLikeTheirProjectAndReplaceTheOldOne) {
    ProjektInfo* wave = NewWave(44100);
    ASSERT_NE(wave, nullptr);
    ProjektInfo* clip = CreateClipProjekt(wave, 1000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_WAVE), clip);
    EXPECT_EQ(clip->pi_Type, PI_TYPE_WAVE);
    EXPECT_EQ(clip->pi_Periods, 44100);
    EXPECT_EQ(clip->pi_SampleInfoList.count, wave->pi_SampleInfoList.count);
    EXPECT_STREQ(clip->pi_DirName, wave->pi_DirName);

    ProjektInfo* again = CreateClipProjekt(wave, 2000); // the first clip is closed
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_WAVE), again);
    // FindClipProjekt would succeed even if the old clip were still there, so the whole project
    // list is walked and the names starting with "Clip" are counted.
    int clips = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
         p = CountedListNext(p))
        clips += std::strncmp(p->pi_FileName, "Clip", 4) == 0;
    EXPECT_EQ(clips, 1);

    // The shell names the project folder and applies its settings.
    g_projectFolder = folder.str() + "/";
    g_applied = 0;
    SetClipProjectServices(&kServices);
    ProjektInfo* arrangement = NewArrangement(4);
    ASSERT_NE(arrangement, nullptr);
    ProjektInfo* virt = CreateClipProjekt(arrangement, 48000);
    // Removed straight after the one call they are meant for and before the ASSERT, so a failed
    // creation does not leave them installed for other tests.
    SetClipProjectServices(nullptr);
    ASSERT_NE(virt, nullptr);
    EXPECT_EQ(g_applied, 1);
    EXPECT_EQ(virt->pi_Type, PI_TYPE_ARRANGEMENT);
    EXPECT_EQ(FindClipProjekt(CLIP_KIND_ARRANGEMENT), virt);
    EXPECT_EQ(virt->pi_SampleInfoList.count, arrangement->pi_SampleInfoList.count);

    // A missing source project or a negative length gives null.
    EXPECT_EQ(CreateClipProjekt(nullptr, 10), nullptr);
    EXPECT_EQ(CreateClipProjekt(wave, -1), nullptr);
}

TEST_F(ClipProjectsTest, MediaFormatsComeFromTheReader) {
    ProjektInfo* wave = NewWave(4410);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(GetMediaFormatKey(wave), 0u); // no reader
    EXPECT_FALSE(IsEnabledMediaFormat(wave));
    SetMediaFormatKeyQuery([](const ProjektInfo*) -> uint32_t { return 0x2000; });
    EXPECT_EQ(GetMediaFormatKey(wave), 0x2000u);
    // The expectation is computed from the key, so the test holds whether or not 0x2000 is an
    // enabled format.
    EXPECT_EQ(IsEnabledMediaFormat(wave), IsEnabledMediaFormatKey(0x2000));
    // The installed query would answer 0x2000 for anything, so the 0 shows that a null project is
    // turned away before the query is asked.
    EXPECT_EQ(GetMediaFormatKey(nullptr), 0u);
    // The query is taken out again so that later tests start without one.
    SetMediaFormatKeyQuery(nullptr);
}
