// Background music from WAVE files on disk: the insertion lays the first file at the material's
// start, the fitting appends the following files until the music comes within 20 s of the movie's
// end, trims music longer than the movie to its end, and fades the last file out; a refused loop
// question ends the insertion.
#include "StyleFixture.h"

#include "WizardsTestSupport.h"

#include "core/ConfiguredDirectories.h"
#include "project/ProjectLoader.h"

namespace {

using styletest::kRate;
using styletest::StyleTest;

class StyleMusicTest : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        RegisterProjectLoaderServices();
        const std::string hd = dir.file("hd") + "/";
        std::filesystem::create_directories(hd);
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0);
    }
    std::string Wave(const std::string& name, int seconds) {
        const std::string path = Music() + name;
        wizardstest::WriteWave(path, seconds * kRate, kRate);
        return path;
    }
    StyleRunContext MusicRun(ProjektInfo* a, const std::vector<std::string>& files, const char* ini) {
        StyleRunContext run = Run(a, Load(ini, a));
        run.useAudioFile = true;
        run.audioFiles = files;
        UpdateMaterialBounds(run);
        ComputeLengthBudget(run);
        return run;
    }
    static std::vector<std::pair<double, double>> Spans(ProjektInfo* a, int track) {
        std::vector<std::pair<double, double>> out;
        for (PlayListEntry* o : Track(a, track))
            out.emplace_back(static_cast<double>(o->ple_StartZeit) / kRate,
                             static_cast<double>(o->ple_EndZeit) / kRate);
        return out;
    }
};

TEST_F(StyleMusicTest, ShortMusicIsAppendedUntilItComesWithinTwentySeconds) {
    ProjektInfo* a = NewArrangement();
    Row(a, {20, 20, 20}, &video, true);
    MarkAll(a);
    StyleRunContext run = MusicRun(a, {Wave("a.wav", 25), Wave("b.wav", 15)}, "[1]\nname=c\ntype=9\n");
    InsertAudioFiles(run);
    ASSERT_EQ(Spans(a, 4), (std::vector<std::pair<double, double>>{{0, 25}}));
    EXPECT_EQ(run.musicState, STYLE_MUSIC_INSERTED);
    FitMusicToMovie(run);
    // 25 s, then b 15 s (40 s: within 20 s of 60 s, so nothing more); the last fades over 1 s.
    EXPECT_EQ(Spans(a, 4), (std::vector<std::pair<double, double>>{{0, 25}, {25, 40}}));
    EXPECT_EQ(Track(a, 4).back()->ple_EndOffset, kRate);
}

TEST_F(StyleMusicTest, LongMusicEndsWithTheMovieAndFadesOverTheCrossfade) {
    ProjektInfo* a = NewArrangement();
    Row(a, {20, 20, 20}, &video, true);
    MarkAll(a);
    StyleRunContext run = MusicRun(a, {Wave("long.wav", 70)}, "[Sound]\ncrossfade=2\n[1]\nname=c\ntype=9\n");
    InsertAudioFiles(run);
    FitMusicToMovie(run);
    EXPECT_EQ(Spans(a, 4), (std::vector<std::pair<double, double>>{{0, 60}}));
    EXPECT_EQ(Track(a, 4).back()->ple_EndOffset, 2 * kRate);
    // The original sound is left as it was with the balance in the middle; muted with the style's flag.
    run.style->vs_Mute = 1;
    ApplyOriginalSoundVolume(run);
    for (PlayListEntry* o : Track(a, 1))
        EXPECT_EQ(o->ple_Volume, 0);
}

TEST_F(StyleMusicTest, ARefusedLoopEndsTheInsertion) {
    ProjektInfo* a = NewArrangement();
    Row(a, {20, 20, 20}, &video, true);
    MarkAll(a);
    StyleRunContext run = MusicRun(a, {Wave("a.wav", 10)}, "[1]\nname=c\ntype=9\n");
    run.fitToMusic = true;
    run.creation = 0; // questions asked
    host.answer = false;
    InsertAudioFiles(run);
    EXPECT_EQ(host.asked, (std::vector<UINT>{IDS_STYLE_LOOP_QUESTION}));
    EXPECT_EQ(run.musicState, STYLE_MUSIC_NONE);
    EXPECT_EQ(Spans(a, 4).size(), 1u);
    // Nothing is trimmed, appended or faded when the music was refused.
    FitMusicToMovie(run);
    EXPECT_EQ(Spans(a, 4).size(), 1u);
    EXPECT_EQ(Track(a, 4).back()->ple_EndOffset, 0);

    // Accepted: the list loops until the music comes near the movie, and the rounds end.
    ProjektInfo* b = NewArrangement();
    Row(b, {20, 20, 20}, &video, true);
    MarkAll(b);
    StyleRunContext loop = MusicRun(b, {Wave("c.wav", 10)}, "[1]\nname=c\ntype=9\n");
    loop.fitToMusic = true;
    loop.creation = 0;
    host.answer = true;
    InsertAudioFiles(loop);
    const size_t n = Spans(b, 4).size();
    EXPECT_GE(n, 4u);
    EXPECT_LE(n, 7u);
}

} // namespace
