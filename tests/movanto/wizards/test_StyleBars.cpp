// The music grid and the stages that use it: the bar and beat markers of a music source read as
// the production reads them, the attacks of a real WAVE file, the bar stage with and without a
// grid, picture bursts at bar points, and the length rule that fits one clip to the music.
#include "StyleFixture.h"

#include "WizardsTestSupport.h"

#include "DspNew/AttackFinder.h"
#include "core/ConfiguredDirectories.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "project/ProjectLoader.h"

#include <cmath>
#include <cstring>

namespace {

using styletest::kRate;
using styletest::StyleTest;

constexpr int32_t S = kRate; // one second

class StyleBarsTest : public StyleTest {
protected:
    static void Marker(ProjektInfo* p, int32_t type, int32_t position) {
        MarkerDescriptor d{position, position, 0x7FFF, -0x8000, nullptr};
        NewCursorEntry(p, type, &d, nullptr);
    }
    // A source with a bar every two seconds and a quarter every half second (the bars' own
    // positions carry only the bar marker), for the seconds given.
    ProjektInfo* GridSource(int seconds) {
        ProjektInfo* src = NewArrangement(1);
        for (int32_t t = 0; t <= seconds * S; t += S / 2)
            Marker(src, t % (2 * S) == 0 ? MT_BPM_BAR : MT_BPM_QUARTER, t);
        return src;
    }
    PlayListEntry* MusicOn(ProjektInfo* a, ProjektInfo* source, int seconds) {
        PlayListEntry* m = Clip(a, 4, 0, seconds * S, &audio, source);
        m->ple_WizardFlags |= WIZ_MATERIAL;
        return m;
    }
    StyleRunContext BarRun(ProjektInfo* a, const std::string& ini) {
        StyleRunContext run = Run(a, Load(ini, a));
        run.useAudioFile = true;
        UpdateMaterialBounds(run);
        return run;
    }
};

TEST_F(StyleBarsTest, TheGridIsReadAsTheProductionReadsIt) {
    ProjektInfo* src = NewArrangement(1);
    // Bars at 0, 2, 4 and 8 s: the running mean of 2, 2 and 4 s is 3 s, not 8/3 s.
    for (int32_t t : {0, 2, 4, 8})
        Marker(src, MT_BPM_BAR, t * S);
    for (int32_t t : {S / 2, S, 3 * S / 2, 5 * S})
        Marker(src, MT_BPM_QUARTER, t);
    ProjektInfo* a = NewArrangement();
    PlayListEntry* m = MusicOn(a, src, 10);
    StyleRunContext run = BarRun(a, "[1]\nname=b\ntype=13\nminlength=1\n");
    EXPECT_EQ(GetAverageBarLength(run, m), 3 * S);
    EXPECT_EQ(GetBeatsPerBar(src), 3);
    EXPECT_TRUE(HasBarGrid(src));

    struct Case {
        int32_t target, from, to;
        bool beats;
        int32_t want;
    } cases[] = {
        {3 * S, 0, -1, false, 2 * S},        // tie between 2 s and 4 s: the first in list order
        {5 * S + 10, 0, -1, false, 4 * S},   // bars only
        {5 * S + 10, 0, -1, true, 5 * S},    // a beat nearer than any bar
        {S, S / 4, 3 * S / 2, false, S},     // no bar inside: the nearest beat whatever is asked
        {S, 3 * S, 3 * S, false, -1},        // from >= to
        {6 * S, 5 * S + 1, 7 * S, true, -1}, // nothing inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestBpmMarker(src, c.target, c.from, c.to, c.beats, 1.0), c.want)
            << c.target << " in " << c.from << ".." << c.to;
    EXPECT_EQ(NthBpmMarker(src, 1, -1, 2, MT_BPM_BAR, 1.0), 4 * S);
    EXPECT_EQ(NthBpmMarker(src, 0, -1, 3, -1, 1.0), S);
    EXPECT_EQ(NthBpmMarker(src, 0, 3 * S, 3, MT_BPM_BAR, 1.0), -1);
    // A source stretched by 2: positions are looked up at twice their value and come back halved.
    EXPECT_EQ(NearestBpmMarker(src, 2 * S, 0, -1, false, 2.0), 2 * S);
    EXPECT_EQ(ScaleByFactor(3, 1.5), 5); // 4.5 away from zero
    EXPECT_EQ(ScaleByFactor(-3, 1.5), -5);
    EXPECT_EQ(UnscaleByFactor(5, 2.0), 3); // 2.5 away from zero
}

TEST_F(StyleBarsTest, WithoutBarsEveryClipBecomesTheBarCountOfTwoSeconds) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {11, 3, 5}, &video, true);
    PlayListEntry* pic = Clip(a, 0, 19 * S, 20 * S, &picture);
    MarkAll(a);
    MusicOn(a, NewArrangement(1), 60); // a source without any marker
    StyleRunContext run = BarRun(a, "[1]\nname=b\ntype=13\nminlength=2\n");
    FitObjectsToBars(run);
    EXPECT_TRUE(run.runFlags & STYLE_RUN_BAR_CUT);
    // 11 s is split at 4 s (before its middle) and the 7 s rest, whose middle lies before 4 s, is
    // cut to 4 s; the 3 s clip is shorter than 4 s and stays; 5 s is cut to 4 s; the picture grows.
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{4, 4, 3, 4, 4}));
    EXPECT_EQ(Seconds(a, 1), (std::vector<double>{4, 4, 3, 4}));
    EXPECT_EQ(ObjectLength(pic), 4 * S);
    for (PlayListEntry* o : Track(a, 0))
        EXPECT_TRUE(o->ple_WizardFlags & WIZ_FITTED);
    // Sound stays beside its picture after every cut.
    for (size_t i = 0; i + 1 < Track(a, 0).size(); ++i)
        EXPECT_EQ(Track(a, 0)[i]->ple_StartZeit, Track(a, 1)[i]->ple_StartZeit);
    (void)row;
}

TEST_F(StyleBarsTest, ABarCountOfZeroOrBelowFitsNothing) {
    for (const char* count : {"0", "-3"}) {
        ProjektInfo* a = NewArrangement();
        Row(a, {5, 7}, &video, true);
        MarkAll(a);
        MusicOn(a, GridSource(30), 30);
        StyleRunContext run = BarRun(a, std::string("[1]\nname=b\ntype=13\nminlength=") + count + "\n");
        FitObjectsToBars(run);
        EXPECT_EQ(Seconds(a, 0), (std::vector<double>{5, 7})) << count;
        // A negative count loads as none, which costs half a bar per long clip; 0 costs nothing.
        if (std::strcmp(count, "0") == 0)
            EXPECT_EQ(GetBeatAlignmentLoss(run, GetFirstMusicObject(a)), 0);
    }
}

TEST_F(StyleBarsTest, WithBarsClipsEndOnTheirNthBarAndVideoIsNeverLengthened) {
    ProjektInfo* a = NewArrangement();
    // 5.3 s video: its first bar after the start is at 2 s (bar count 1) -> 2 s, the rest split off.
    Row(a, {5.3, 1.2, 3.1}, &video, true);
    MarkAll(a);
    MusicOn(a, GridSource(40), 40);
    StyleRunContext run = BarRun(a, "[1]\nname=b\ntype=13\nminlength=1\n");
    FitObjectsToBars(run);
    std::vector<double> got = Seconds(a, 0);
    // Every cut of the video lies on a bar or a beat (multiples of 0.5 s) and no clip grew.
    double at = 0.0;
    for (double len : got) {
        at += len;
        EXPECT_NEAR(std::fmod(at, 0.5), 0.0, 1e-9) << at;
    }
    EXPECT_EQ(got.front(), 2.0);
    int32_t total = 0;
    for (PlayListEntry* o : Track(a, 0))
        total += ObjectLength(o);
    EXPECT_LE(total, static_cast<int32_t>(9.6 * S));
}

TEST_F(StyleBarsTest, PictureBurstsGoToAtMostAQuarterOfThePictures) {
    ProjektInfo* a = NewArrangement();
    Row(a, {2, 2, 2, 2, 2, 2, 2, 2}, &picture);
    MarkAll(a);
    MusicOn(a, GridSource(200), 200);
    StyleRunContext run = BarRun(a, "[1]\nname=b\ntype=13\nminlength=1\n[2]\nname=p\ntype=14\nminlength=1\n");
    run.budget.targetMaterialLength = 16 * S;
    int32_t inserts = -1;
    ASSERT_TRUE(MarkBarInsertPoints(run, &inserts, 1));
    EXPECT_EQ(inserts, 1);
    int points = 0;
    for (PlayListEntry* o : Track(a, 0))
        points += (o->ple_WizardFlags & WIZ_INSERT) ? 1 : 0;
    EXPECT_EQ(points, 2); // 8 pictures: 8 / 4
    EXPECT_FALSE(Track(a, 0).front()->ple_WizardFlags & WIZ_INSERT);
    InsertPicturesAtBars(run, 4);
    int copies = 0;
    for (PlayListEntry* o : Track(a, 0)) {
        copies += (o->ple_WizardFlags & WIZ_COMBI) ? 1 : 0;
        EXPECT_FALSE(o->ple_WizardFlags & (WIZ_INSERT | WIZ_HANDLED));
    }
    EXPECT_EQ(copies, 8); // one picture per beat of the bar at each of the two points
    // Nothing overlaps on the material track.
    std::vector<PlayListEntry*> t = Track(a, 0);
    for (size_t i = 0; i + 1 < t.size(); ++i)
        EXPECT_LE(t[i]->ple_EndZeit, t[i + 1]->ple_StartZeit);
}

TEST_F(StyleBarsTest, TheLengthRuleClampsAndSnapsAndFitsOnce) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {1.3, 9, 4}, &picture);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=i\ntype=5\nminlength=2\nmaxlength=6\nfile=x.fx\n", a));
    UpdateMaterialBounds(run);
    VideoStyleEffect* e = Entries(run.style)[0];
    // No music: the length is only clamped to [2 s, 6 s] and the clip marked fitted.
    FitObjectLengthToMusic(run, row[0], e);
    FitObjectLengthToMusic(run, row[1], e);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{2, 6, 4}));
    EXPECT_TRUE(row[0]->ple_WizardFlags & WIZ_FITTED);
    // A fitted clip is not fitted again.
    e->ve_MinLength = 3 * S;
    FitObjectLengthToMusic(run, row[0], e);
    EXPECT_EQ(ObjectLength(row[0]), 2 * S);
    // Nothing at all without a music state.
    run.musicState = STYLE_MUSIC_NONE;
    FitObjectLengthToMusic(run, row[2], e);
    EXPECT_EQ(ObjectLength(row[2]), 4 * S);
}

// Attacks of a real file: decaying 1 kHz bursts at known places in a stereo 16-bit WAVE.
class StyleAttackTest : public StyleBarsTest {
protected:
    void SetUp() override {
        StyleBarsTest::SetUp();
        RegisterProjectLoaderServices();
        const std::string hd = dir.file("hd") + "/";
        std::filesystem::create_directories(hd);
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0);
        // The program hands the tempo tools' finder to the styles at start-up.
        SetStyleAttackFinders(&FindNextTransient, &FindPrevTransient);
    }
    void TearDown() override {
        SetStyleAttackFinders(nullptr, nullptr);
        StyleBarsTest::TearDown();
    }
    std::string Clicks(const std::vector<double>& at, double seconds) {
        const std::string path = Music() + "clicks.wav";
        wizardstest::WriteClickWave(path, at, seconds, kRate, 2);
        return path;
    }
};

TEST_F(StyleAttackTest, AttacksAreFoundWhereTheFileHasThem) {
    ProjektInfo* a = NewArrangement();
    Row(a, {30}, &video, true);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=c\ntype=9\n", a));
    run.useAudioFile = true;
    run.audioFiles = {Clicks({0.5, 1.25, 2.0, 3.5}, 6)};
    UpdateMaterialBounds(run);
    ComputeLengthBudget(run);
    InsertAudioFiles(run);
    PlayListEntry* m = GetFirstMusicObject(a);
    ASSERT_NE(m, nullptr);
    const int32_t tolerance = kRate / 100;
    struct Case {
        double from, next, prev;
    } cases[] = {{0.0, 0.5, -1}, {0.6, 1.25, 0.5}, {1.3, 2.0, 1.25}, {2.5, 3.5, 2.0}, {4.0, -1, 3.5}};
    for (const Case& c : cases) {
        const int32_t from = static_cast<int32_t>(c.from * kRate);
        const int32_t next = NextBeat(m, from, 1.0), prev = PrevBeat(m, from, 1.0);
        if (c.next < 0)
            EXPECT_EQ(next, -1) << c.from;
        else
            EXPECT_NEAR(next, c.next * kRate, tolerance) << c.from;
        if (c.prev < 0)
            EXPECT_EQ(prev, -1) << c.from;
        else
            EXPECT_NEAR(prev, c.prev * kRate, tolerance) << c.from;
    }
}

} // namespace
