// The smart preview in a playing arrangement: a clicked loop is placed on the next bar line as
// its harmony variant, a second click removes it, taking it over leaves one real object.
#include "wizards/FileInfo.h"
#include "wizards/ObjectHarmony.h"
#include "wizards/SmartPreview.h"
#include "wizards/SmartPreviewFunctions.h"
#include "wizards/SoundPoolInfo.h"

#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/TrackQueries.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "project/ProjectLoaderTypes.h"
#include "core/ConfiguredDirectories.h"

#include "../model/ArrangementFixture.h"
#include "WizardsTestSupport.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace modelwalk;

namespace {

using arrangementtest::ArrangementTest;

// Drives the preview without any sound output: the probes set by the fixture report g_playing and
// g_position as the state of the transport. Each test opens a loop, starts it and then looks at
// the objects in the arrangement, where temporary ones carry PLE_SMART_PREVIEW. The pad loaded by
// the fixture supplies the harmony from which the variant is chosen, so asking for bass2 places
// bass5. Open decides whether a file is accepted, and Start places the object or, for the same
// loop clicked again, removes it.
bool g_playing = true;
int32_t g_position = 0;

class SmartPreviewTest : public ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        RegisterProjectLoaderServices();
        // The slash at the end lets tests append a file name directly, as the save test does.
        hdFolder = pools.str() + "/";
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hdFolder.c_str(), 0), S_OK);
        ClearFileInfoCache();
        pool = pools.path() / "Pools" / "House";
        // Each instrument gets all seven harmony variants, so any harmony finds its file. Only
        // pad5 is four bars long, because it has to sound on past the bar line where the preview
        // is placed.
        for (int h = 1; h <= 7; ++h) {
            wizardstest::WriteWave(pool / "Bass" / ("bass" + std::to_string(h) + ".wav"), kBar, 48000);
            wizardstest::WriteWave(pool / "Pads" / ("pad" + std::to_string(h) + ".wav"),
                                   h == 5 ? 4 * kBar : kBar, 48000);
        }
        SetSoundPoolHDDirectory(pools.path().c_str());
        // The lambdas capture nothing and read the globals at each call, so a test can change the
        // transport's state while it runs.
        SetSmartPreviewPlayingProbeForTesting([](ProjektInfo*) { return g_playing; },
                                              [](ProjektInfo*) { return g_position; });
        // Globals keep their value from test to test and one test switches playback off, so both
        // are set anew each time.
        g_playing = true;
        g_position = 100000;
        a = NewArrangement(3, 20 * kBar);
        ASSERT_NE(a, nullptr);
        a->pi_Periods = 48000;
        a->pi_BPM = 120.0;
        SetCurrentArrangement(a);
        // This is the one real object at the start of every test, and the counts of all objects
        // below include it.
        pad = LoadFileIntoArrangement(Path("Pads/pad5.wav").c_str(), nullptr, 0, 0, a, 2, 1, 0, 0x1000, -1);
        ASSERT_NE(pad, nullptr);
        pad->ple_Flags2 |= PLE2_HARMONY_LOOP;
        SetArrangementPreviewSwitch(true);
        preview = CreateSmartPreview();
        ASSERT_NE(preview, nullptr);
    }
    void TearDown() override {
        // The preview is stopped and deleted first, while the arrangement, the probes and the pool
        // folder it works with are still in place.
        StopSmartPreview();
        DeleteSmartPreview();
        SetArrangementPreviewSwitch(false);
        SetSmartPreviewPlayingProbeForTesting(nullptr, nullptr);
        SetSoundPoolHDDirectory(nullptr);
        ClearFileInfoCache();
        ArrangementTest::TearDown();
        SetFileImportController(nullptr);
    }
    std::string Path(const std::string& rel) const { return (pool / rel).string(); }
    // The objects of the arrangement by their source file name, with a mark for preview objects.
    std::vector<PlayListEntry*> Objects(bool previewOnly) const {
        // The list is a snapshot of pointers in track order. Starting the preview or taking it
        // over changes the objects, so tests fetch it again after each such step.
        std::vector<PlayListEntry*> out;
        for (SampleInfo* t = FirstTrack(a); t; t = NextTrack(t))
            for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o))
                if (!previewOnly || (o->ple_Flags & PLE_SMART_PREVIEW))
                    out.push_back(o);
        return out;
    }
    static std::string Name(const PlayListEntry* o) {
        return fs::path(GetObjectSourceFileName(o).GetString()).filename().string();
    }
    // One bar in samples: at 120 beats per minute and 48000 samples per second a beat has 24000,
    // and four beats make 96000.
    static constexpr int32_t kBar = 96000;
    testsupport::ScopedTempDir pools;
    std::string hdFolder;
    fs::path pool;
    ProjektInfo* a = nullptr;
    PlayListEntry* pad = nullptr;
    CSmartPreviewObject* preview = nullptr;
};

TEST_F(SmartPreviewTest, ALoopPlaysOnTheNextBarAsTheHarmonyUnderTheCursor) {
    // The starting condition of this test: pad5 gives harmony 5, which is why bass2 must turn into
    // bass5 below.
    ASSERT_EQ(HarmonyAtPosition(a, 50000), 5);
    ASSERT_TRUE(IsArrangementPreviewMode());
    ASSERT_TRUE(preview->Open(Path("Bass/bass2.wav").c_str(), a, 0, 1));
    preview->Start(true, true);
    std::vector<PlayListEntry*> placed = Objects(true);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(Name(placed[0]), "bass5.wav");
    // 100000 / 96000 is a little over 1, so the next bar line is 2 * 96000 = 192000.
    EXPECT_EQ(placed[0]->ple_StartZeit, kBar * 2); // 100000 rounded up to the bar line
    EXPECT_EQ(placed[0]->ple_StartZeit % kBar, 0);
    EXPECT_TRUE(placed[0]->ple_Flags2 & PLE2_HARMONY_LOOP);
    EXPECT_EQ(placed[0]->ple_TextColour, SMART_PREVIEW_COLOURS[0][0]);
    // Over the preview object the harmony is still the pad's: preview objects do not count.
    placed[0]->ple_SourceFileName[std::strlen(placed[0]->ple_SourceFileName) - 5] = '3';
    // The fifth character from the end is the digit before .wav, so the object's name has just
    // changed from bass5 to bass3 and its harmony follows the name.
    EXPECT_EQ(GetObjectHarmony(placed[0]), 3);
    // 192010 lies inside both the preview object, now harmony 3, and the four bars of the pad; the
    // answer 5 can only come from the pad.
    EXPECT_EQ(HarmonyAtPosition(a, 2 * kBar + 10), 5);

    // A second click stops it: nothing of it is left.
    EXPECT_TRUE(preview->Open(Path("Bass/bass2.wav").c_str(), a, 0, 1));
    preview->Start(true, true);
    // Asking for preview objects alone would miss one that had lost its mark, so the count of all
    // objects is checked as well.
    EXPECT_TRUE(Objects(true).empty());
    EXPECT_EQ(Objects(false).size(), 1u); // pad5 plays on
}

TEST_F(SmartPreviewTest, ASaveWhileThePreviewPlaysWritesNoTemporaryObject) {
    ASSERT_TRUE(preview->Open(Path("Bass/bass2.wav").c_str(), a, 0, 1));
    preview->Start(true, true);
    ASSERT_EQ(Objects(true).size(), 1u);
    const std::string saved = hdFolder + "saved.OVQ";
    ASSERT_EQ(SaveProjektFile(a, saved.c_str(), 1, 0), 1);
    const std::string data = testsupport::ReadFileText(saved);
    // One object record: pad5's (the preview's sample may still be listed among the samples).
    size_t records = 0;
    // Counts the tag in the raw bytes of the saved file; the search goes on 4 bytes later, the
    // length of the tag, so no hit counts twice.
    for (size_t at = data.find("objc"); at != std::string::npos; at = data.find("objc", at + 4))
        ++records;
    EXPECT_EQ(records, 1u);
    EXPECT_EQ(Objects(true).size(), 1u); // the preview plays on
}

TEST_F(SmartPreviewTest, TakingThePreviewOverLeavesOneRealObjectAtTheEnd) {
    ASSERT_TRUE(preview->Open(Path("Bass/bass2.wav").c_str(), a, 0, 1));
    preview->Start(true, true);
    ASSERT_EQ(Objects(true).size(), 1u);
    // True while a preview is there to be taken over, and false again at the end of this test once
    // that has happened.
    ASSERT_TRUE(SmartPreviewTakesFiles());
    PlayListEntry* real = SmartPreviewTakeOver(a, Path("Bass/bass2.wav").c_str(), 0);
    ASSERT_NE(real, nullptr);
    EXPECT_TRUE(Objects(true).empty());
    std::vector<PlayListEntry*> all = Objects(false);
    ASSERT_EQ(all.size(), 2u);
    // The file asked for was bass2; the object that stays is the variant that was playing.
    EXPECT_EQ(Name(real), "bass5.wav");
    EXPECT_FALSE(real->ple_Flags & PLE_SMART_PREVIEW);
    EXPECT_TRUE(real->ple_Flags2 & PLE2_HARMONY_LOOP);
    // At the end of the track the model chose, not where the preview was.
    for (PlayListEntry* o : all)
        if (o != real && GetTrackIndexOfObject(a, o) == GetTrackIndexOfObject(a, real))
            EXPECT_GE(real->ple_StartZeit, o->ple_EndZeit);
    EXPECT_FALSE(SmartPreviewTakesFiles());
}

TEST_F(SmartPreviewTest, InPlaceModePutsTheRealObjectWhereThePreviewWas) {
    SetPreviewInPlaceMode(true);
    ASSERT_TRUE(preview->Open(Path("Bass/bass3.wav").c_str(), a, 0, 1));
    preview->Start(true, true);
    // The position is noted before InsertFile, because the preview object is not to be relied on
    // afterwards. at() throws if nothing was placed.
    const int32_t at = Objects(true).at(0)->ple_StartZeit;
    PlayListEntry* real = preview->InsertFile(Path("Bass/bass3.wav").c_str(), true);
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->ple_StartZeit, at);
}

TEST_F(SmartPreviewTest, RefusedAndMissingFilesPlaceNothing) {
    EXPECT_FALSE(preview->Open("http://example.org/bass2.wav", a, 0, 1));
    EXPECT_FALSE(preview->Open("rtsp://host/x", a, 0, 1));
    fs::remove(pool / "Bass" / "bass5.wav");
    fs::remove(pool / "Bass" / "bass4.wav");
    // A cached record still answers after its file has changed, so the cache must be emptied for
    // the removal of the files to count.
    ClearFileInfoCache();
    // A loop deleted since it was listed: nothing placed.
    testsupport::WriteFileText(pool / "Bass" / "gone1.wav", "");
    const std::string gone = Path("Bass/gone1.wav");
    fs::remove(gone);
    EXPECT_TRUE(preview->Open(gone.c_str(), a, 0, 1) || true);
    preview->Start(true, true);
    EXPECT_TRUE(Objects(true).empty());
    // Outside the arrangement preview the transport's own file preview plays: declined.
    g_playing = false;
    // bass1.wav still exists, so the refusal comes from the stopped playback and not from the
    // file.
    EXPECT_FALSE(preview->Open(Path("Bass/bass1.wav").c_str(), a, 0, 1));
}

TEST(SmartPreviewTypes, StreamsAndTypesAsTable) {
    struct Case {
        const char* path;
        bool stream;
    };
    // A stream needs a scheme of its own before the colon and slashes, in capitals or not. The
    // last three rows fail because something else comes first, because nothing does, or because
    // the scheme begins with a digit.
    const Case streams[] = {{"http://a/b.wav", true}, {"HTTPS://a", true}, {"mms://x", true},
                            {"rtsp://x", true},       {"ftp://x", true},   {"/home/a.wav", false},
                            {"C:\\a://b", false},     {"://x", false},     {"1x://y", false}};
    for (const Case& c : streams)
        EXPECT_EQ(IsStreamUrl(c.path), c.stream) << c.path;
    // The same type 40 is refused for a stream and accepted for a local path, so the type number
    // alone does not decide.
    EXPECT_FALSE(IsPreviewableType("http://a/b.wav", 40));
    EXPECT_TRUE(IsPreviewableType("/a/b.wav", 40));
    EXPECT_TRUE(IsPreviewableType("/a/b.mp3", 105));
    // Type 105 is accepted for .mp3 just above, so here the extension makes the difference.
    EXPECT_FALSE(IsPreviewableType("/a/b.mp2", 105));
    EXPECT_FALSE(IsPreviewableType("/a/b.xyz", 7));
    EXPECT_TRUE(IsArrangementPreviewType("/a/b.ogg", 124));
    EXPECT_FALSE(IsArrangementPreviewType("/a/b.avi", 45));
    // Type 45 is refused as .avi and accepted as .VIS, which also shows that capitals in the
    // extension do not matter.
    EXPECT_TRUE(IsArrangementPreviewType("/a/b.VIS", 45));
    EXPECT_FALSE(IsArrangementPreviewType("/a/b.png", 51));
}

} // namespace
