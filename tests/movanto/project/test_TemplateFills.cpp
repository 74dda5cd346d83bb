// Template placeholders filled with wave files that sox made with exact lengths: the material's
// length, the room made behind the run and the linked object's growth are compared with what
// soxi reads, to the sample; the template object's video effects reach the material through the
// effect sets of the project-file code.
#include "audio/samples/SbGlobals.h"
#include "core/ProgramPaths.h"
#include "model/AddFileToArrangement.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlaceholderDescription.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/TemplatePlaceholders.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "project/VideoEffectSetServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a shell command and returns what it printed on standard output, without the line ends at
// its tail. If the pipe can't be opened the result is empty; the command's exit status is not
// looked at.
std::string Capture(const std::string& command) {
    std::string out;
    // pclose as the deleter closes the pipe on each way out and waits for the command to end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    // fgets hands over at most 511 characters a turn, so a longer line arrives in pieces and is
    // joined here.
    while (fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

constexpr int32_t kEffect = 20; // any switched effect with no companions

// Each test gets its own folder with three wave files and a fresh sample base. MakeTemplate builds
// the movie from those files, a test fills it, and the checks walk the tracks again instead of
// using the object pointers kept here.
class TemplateFillsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        RegisterVideoEffectSetServices();
        RegisterTemplatePlaceholders();
        // The closing slash lets the same string serve as the configured directory and as the
        // prefix of the file paths.
        folder = dir.path().string() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, folder.c_str(), 0), S_OK);
        // Only the first element spells out std::pair; it fixes the element type for the others.
        // At 48000 Hz, 2.5 seconds make 120000 samples and 1.0 second makes 48000.
        for (const auto& [name, seconds] : {std::pair{"a", "2.5"}, {"b", "1.0"}, {"c", "0.37"}}) {
            const std::string path = folder + name + ".wav";
            ASSERT_EQ(
                std::system(("sox -n -r 48000 -c 2 '" + path + "' synth " + seconds + " sine 440").c_str()),
                0);
            // The letter gives the index: "a" is 0, "b" is 1, "c" is 2. soxi -s counts samples per
            // channel, so the two channels do not double the length.
            lengths[name[0] - 'a'] = std::stoi(Capture("soxi -s '" + path + "'"));
            paths[name[0] - 'a'] = path;
        }
    }
    void TearDown() override {
        // The current arrangement is let go first, so that no project is deleted while it is still
        // the current one.
        SetCurrentArrangement(nullptr);
        // Takes the first project again and again until the list is empty. This relies on
        // DeleteProjekt taking the project off its list, and it also clears up after a test that
        // stopped early.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
    // The caller owns the returned object and must call Release on it. EXPECT is used because a
    // gtest ASSERT can't stand in a method that returns a value.
    IAddFileToArrangement* Make(REFCLSID id) {
        IAddFileToArrangement* o = nullptr;
        EXPECT_EQ(CreateAddFileObject(id, &o), S_OK);
        return o;
    }
    // A template movie: b.wav as placeholder on track 0 with c.wav behind it, and the first
    // 24000 samples of a.wav on track 2 as the object named by the placeholder's audio text.
    void MakeTemplate(int32_t fit) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = "Vorlage.OVQ";
        d.pd_Folder = folder.c_str();
        movie = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(movie, nullptr);
        movie->pi_Flags2 |= PI2_TEMPLATE;
        SetCurrentArrangement(movie);
        IAddFileToArrangement* append = Make(CLSID_AppendFileToArrangement);
        ASSERT_EQ(append->Add(AddFileRange{paths[1], -1, -1}, movie, 0, 0, ADDF_NO_UNDO), S_OK);
        // Starting at B() puts c.wav exactly at the end of b.wav, so any change in the run's
        // length shows in this object's start.
        ASSERT_EQ(append->Add(AddFileRange{paths[2], -1, -1}, movie, B(), 0, ADDF_NO_UNDO), S_OK);
        ASSERT_EQ(append->Add(AddFileRange{paths[0], 0, 24000}, movie, 0, 2, ADDF_NO_UNDO), S_OK);
        append->Release();
        placeholder = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
        follower = modelwalk::NextObject(placeholder);
        linked = modelwalk::FirstObject(GetTrackByIndex(movie, 2));
        ASSERT_NE(follower, nullptr);
        ASSERT_NE(linked, nullptr);
        // The name differs in case from the placeholder's "musik"; the linked object's growth in
        // the first test therefore also depends on a match that ignores case.
        std::strcpy(linked->ple_Name, "Musik");
        PlaceholderInfo* description = NewPlaceholderInfo();
        description->ph_Id = NextPlaceholderNumber();
        description->ph_FitMode = fit;
        std::strcpy(description->ph_Audio, "musik");
        SetObjectPlaceholder(placeholder, description);
        // Gives up the reference held here. The description lives on with the object, where the
        // tests reach it through PlaceholderOf.
        ReleasePlaceholderRef(description);
        // The effect value and the two fades are all different, so a fill that swaps the start and
        // end fades or drops one is noticed.
        placeholder->ple_FXActive.AtomicSetBit(kEffect);
        placeholder->ple_FXValues[kEffect] = 77;
        placeholder->ple_StartOffset = 1111;
        placeholder->ple_EndOffset = 2222;
        // Comes last, when the description, the effect and the fades that a fill has to carry over
        // are already on the object.
        ASSERT_TRUE(AddTemplateObject(movie, placeholder));
    }
    int32_t A() const { return lengths[0]; }
    int32_t B() const { return lengths[1]; }
    int32_t C() const { return lengths[2]; }

    testsupport::ScopedTempDir dir;
    std::string folder;
    ProjektInfo* movie = nullptr;
    PlayListEntry* placeholder = nullptr;
    PlayListEntry* follower = nullptr;
    PlayListEntry* linked = nullptr;
    int32_t lengths[3] = {};
    std::string paths[3];
};

TEST_F(TemplateFillsTest, TheRunIsCutToOrMadeRoomForTheFileToTheSample) {
    // Pins the lengths to known numbers, so that the comparisons below do not rest on soxi alone.
    ASSERT_EQ(A(), 120000);
    ASSERT_EQ(B(), 48000);
    struct Case {
        int32_t fit;
        int32_t materialLength;
        int32_t followerStart;
        int32_t linkedEnd;
    };
    // In the first case the 120000 samples are cut to 48000 and nothing else moves. In the second
    // the run grows by 120000 - 48000 = 72000, so the follower starts at 120000 and the linked
    // object ends at 24000 + 72000 = 96000.
    const Case cases[] = {
        {PH_FIT_MATERIAL_TO_PLACEHOLDER, B(), B(), 24000},
        {PH_FIT_PLACEHOLDER_TO_MATERIAL, A(), A(), 24000 + A() - B()},
    };
    for (const Case& k : cases) {
        MakeTemplate(k.fit);
        IAddFileToArrangement* fill = Make(CLSID_AddFileToTemplateArrangement);
        ASSERT_EQ(fill->Add(AddFileRange{paths[0], -1, -1}, movie, 0, 0, ADDF_NO_UNDO), S_OK) << k.fit;
        fill->Release();
        PlayListEntry* material = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(IsFilledPlaceholder(material));
        EXPECT_EQ(material->ple_StartZeit, 0);
        EXPECT_EQ(material->ple_EndZeit, k.materialLength) << k.fit;
        // The sample range must be as long as the stretch on the track: the file is cut, not
        // played faster or slower.
        EXPECT_EQ(material->ple_EndSample - material->ple_StartSample, k.materialLength) << k.fit;
        PlayListEntry* behind = modelwalk::NextObject(material);
        ASSERT_NE(behind, nullptr);
        EXPECT_EQ(behind->ple_StartZeit, k.followerStart) << k.fit;
        EXPECT_EQ(behind->ple_EndZeit - behind->ple_StartZeit, C());
        EXPECT_EQ(modelwalk::FirstObject(GetTrackByIndex(movie, 2))->ple_EndZeit, k.linkedEnd) << k.fit;
        // The template object's effect came along; its fades sit at the run's edges.
        EXPECT_TRUE(material->ple_FXActive.IsSet(kEffect));
        EXPECT_EQ(material->ple_FXValues[kEffect], 77);
        EXPECT_EQ(material->ple_StartOffset, 1111);
        EXPECT_EQ(material->ple_EndOffset, 2222);
        // Each case builds its own movie, so this one goes before the next round, again only after
        // it has stopped being the current arrangement.
        SetCurrentArrangement(nullptr);
        DeleteProjekt(movie);
    }
}

TEST_F(TemplateFillsTest, DroppedFilesFillTheRunInTheirOrderAndKeepTheirInnerEdgesUnfaded) {
    MakeTemplate(PH_FIT_PLACEHOLDER_TO_MATERIAL);
    // The run of B() samples is replaced by A() + C() samples, in the order of the list: a.wav,
    // then c.wav.
    ASSERT_TRUE(AddFilesToTemplate(movie, AddFileList{paths[0], paths[2]}, false));
    PlayListEntry* first = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
    ASSERT_NE(first, nullptr);
    PlayListEntry* second = modelwalk::NextObject(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->ple_EndZeit - first->ple_StartZeit, A());
    EXPECT_EQ(second->ple_StartZeit, A());
    EXPECT_EQ(second->ple_EndZeit, A() + C());
    // Compares pointers: both objects must share one description, which is what makes them one
    // run.
    EXPECT_EQ(PlaceholderOf(first), PlaceholderOf(second));
    for (PlayListEntry* o : {first, second})
        EXPECT_EQ(o->ple_FXValues[kEffect], 77);
    // Only the outer edges of the run take the template's fades, 1111 at its start and 2222 at its
    // end. The joint at A() has 0 on both sides.
    EXPECT_EQ(first->ple_StartOffset, 1111);
    EXPECT_EQ(first->ple_EndOffset, 0); // the template's fades are not the material's
    EXPECT_EQ(second->ple_StartOffset, 0);
    EXPECT_EQ(second->ple_EndOffset, 2222);
    // The old follower moved behind both files.
    PlayListEntry* behind = modelwalk::NextObject(second);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->ple_StartZeit, A() + C());
    // Deleting the filled material gives the run its placeholder of b's length back.
    PlayListEntry* restored = nullptr;
    // Both objects are selected, but only the first is passed on; the whole run has to go for a
    // single placeholder to come back.
    first->ple_Flags |= PLE_SELECTED;
    second->ple_Flags |= PLE_SELECTED;
    ASSERT_TRUE(DeleteObjectRestoringPlaceholder(first));
    restored = modelwalk::FirstObject(GetTrackByIndex(movie, 0));
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(IsUnfilledPlaceholder(restored));
    EXPECT_EQ(restored->ple_EndZeit - restored->ple_StartZeit, B());
    ASSERT_NE(modelwalk::NextObject(restored), nullptr);
    // The follower returns from A() + C() to B(), so the room made by the fill is taken back in
    // full.
    EXPECT_EQ(modelwalk::NextObject(restored)->ple_StartZeit, B());
}

} // namespace
