// Intro and extro, combi and insert effects and the laying of one entry on a clip, with real
// WAVE files standing for the style's clips: where they land, what moves to make room, which
// marks and transitions they take, and the entry bookkeeping that decides what may be laid again.
#include "StyleFixture.h"

#include "WizardsTestSupport.h"

#include "core/ConfiguredDirectories.h"
#include "model/records/ProjektInfo.h"
#include "project/EffectPresetCommands.h"
#include "project/ProjectLoader.h"
#include "model/SearchServices.h"
#include "titles/TitleObjects.h"
#include "titles/TitleProjects.h"

#include <win32/shellfolders.h>

#include <cstring>

namespace {

using styletest::kRate;
using styletest::StyleTest;

constexpr int32_t S = kRate;

class StyleEffectsTest : public StyleTest {
protected:
    void SetUp() override {
        StyleTest::SetUp();
        RegisterProjectLoaderServices();
        const std::string hd = dir.file("hd") + "/";
        std::filesystem::create_directories(hd);
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0);
    }
    // A style whose folder holds the named WAVE files (name, seconds).
    VideoStyleListEntry* StyleWith(ProjektInfo* a, const std::string& ini,
                                   std::initializer_list<std::pair<const char*, double>> files) {
        VideoStyleListEntry* s = Load(ini, a);
        for (const auto& [name, seconds] : files)
            wizardstest::WriteWave(std::string(s->vs_Folder) + "/" + name, static_cast<int32_t>(seconds * S),
                                   S);
        return s;
    }
    static bool FromFile(const PlayListEntry* o, const char* name) {
        const char* path = o->ple_PI ? o->ple_PI->pi_SourceFileName : o->ple_SourceFileName;
        return std::strstr(path, name) || std::strstr(o->ple_SourceFileName, name);
    }
    static std::vector<std::pair<double, double>> Spans(ProjektInfo* a, int track) {
        std::vector<std::pair<double, double>> out;
        for (PlayListEntry* o : Track(a, track))
            out.emplace_back(static_cast<double>(o->ple_StartZeit) / S,
                             static_cast<double>(o->ple_EndZeit) / S);
        return out;
    }
};

TEST_F(StyleEffectsTest, TheIntroComesBeforeAndTheExtroAfterTheMaterial) {
    const char* ini = "[1]\nname=i\ntype=7\nminlength=3\nfile1=intro.wav\n"
                      "[2]\nname=o\ntype=8\nminlength=2\nfile1=outro.wav\n";
    struct Case {
        uint32_t creation;
        bool intro, extro;
    } cases[] = {{STYLE_CREATE_NO_QUESTIONS, true, true},
                 {STYLE_CREATE_NO_QUESTIONS | STYLE_CREATE_NO_INTRO, false, true},
                 {STYLE_CREATE_NO_QUESTIONS | STYLE_CREATE_NO_EXTRO, true, false}};
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement();
        Row(a, {4, 4}, &video, true);
        MarkAll(a);
        StyleRunContext run = Run(a, StyleWith(a, ini, {{"intro.wav", 2.5}, {"outro.wav", 1.5}}));
        run.creation = c.creation;
        UpdateMaterialBounds(run);
        ApplyIntro(run);
        UpdateMaterialBounds(run);
        run.movieEnd = run.materialEnd;
        ApplyExtro(run);
        std::vector<std::pair<double, double>> want;
        const double m = c.intro ? 2.5 : 0.0; // the material follows the 2.5 s intro directly
        if (c.intro)
            want.push_back({0, 2.5});
        want.push_back({m, m + 4});
        want.push_back({m + 4, m + 8});
        if (c.extro)
            want.push_back({m + 8, m + 9.5});
        EXPECT_EQ(Spans(a, 0), want) << c.creation;
        EXPECT_EQ(run.movieEnd, static_cast<int32_t>((m + 8 + (c.extro ? 2 : 0)) * S)) << c.creation;
        // The range now starts with the intro, the material after it.
        EXPECT_EQ(run.rangeStart, 0) << c.creation;
        EXPECT_EQ(run.materialStart, static_cast<int32_t>(m * S)) << c.creation;
        // The sound moved with its pictures.
        EXPECT_EQ(Track(a, 1).front()->ple_StartZeit, static_cast<int32_t>(m * S)) << c.creation;
        FreeAllStyles();
    }
}

TEST_F(StyleEffectsTest, AnIntroWhoseFileIsMissingLaysNothingNotEvenTheCustomTitle) {
    ProjektInfo* a = NewArrangement();
    Row(a, {4, 4}, &picture);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=i\ntype=7\nminlength=3\nfile1=gone.wav\n"
                                      "[2]\nname=o\ntype=8\nminlength=2\nfile1=../escape.wav\n",
                                      a));
    run.customTitle = true;
    run.customText = "Vacances";
    Write(Styles() + "escape.wav", "x"); // outside the style's own folder: counts as missing
    UpdateMaterialBounds(run);
    run.movieEnd = run.materialEnd;
    ApplyIntro(run);
    ApplyExtro(run);
    EXPECT_EQ(Spans(a, 0), (std::vector<std::pair<double, double>>{{0, 4}, {4, 8}}));
    EXPECT_TRUE(Track(a, 2).empty());
    EXPECT_EQ(run.movieEnd, 8 * S);
}

TEST_F(StyleEffectsTest, ACombiClipTakesTheTransitionItsClipHad) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {5, 5, 5}, &picture);
    MarkAll(a);
    StyleRunContext run =
        Run(a, StyleWith(a, "[1]\nname=c\ntype=6\nminlength=2\nfile1=combi.wav\n", {{"combi.wav", 3}}));
    UpdateMaterialBounds(run);
    LayTransition(run, row[0], 1, "crossfade", S / 2);
    const int32_t kind = transitions::GetTransitionKind(row[0], nullptr);
    PlayListEntry* x = row[1];
    x->ple_WizardFlags |= WIZ_COMBI;
    ApplyCombiFx(run, x, Entries(run.style)[0]);
    std::vector<PlayListEntry*> t = Track(a, 0);
    ASSERT_EQ(t.size(), 4u);
    PlayListEntry* r = t[1];
    EXPECT_TRUE(FromFile(r, "combi.wav"));
    // The half-second crossfade now runs from the first clip into r and from r into x.
    EXPECT_EQ(row[0]->ple_EndZeit - r->ple_StartZeit, S / 2);
    EXPECT_EQ(r->ple_EndZeit - x->ple_StartZeit, S / 2);
    EXPECT_EQ(ObjectLength(r), 3 * S);
    EXPECT_EQ(transitions::GetTransitionKind(row[0], nullptr), kind);
    EXPECT_EQ(transitions::GetTransitionKind(r, nullptr), kind);
    EXPECT_EQ(r->ple_WizardFlags & 0x20Cu, 0x20Cu);
    EXPECT_FALSE(x->ple_WizardFlags & (WIZ_COMBI | WIZ_HANDLED));
    EXPECT_EQ(Entries(run.style)[0]->ve_Pass, 0); // frequency 1: used up
}

TEST_F(StyleEffectsTest, AnEntryIsLaidAgainOnlyWhenItIsReadyAndFitsTheClip) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {1, 9, 4}, &picture);
    PlayListEntry* v = Clip(a, 0, 14 * S, 20 * S, &video);
    MarkAll(a);
    StyleRunContext run =
        Run(a, StyleWith(a,
                         "[1]\nname=i\ntype=5\nfrequency=2\nminlength=2\nmaxlength=6\nfile1=fx.wav\n"
                         "[2]\nname=p\ntype=12\nfile1=first.wav\nfile2=second.wav\n",
                         {{"fx.wav", 1}, {"first.wav", 1}, {"second.wav", 1}}));
    UpdateMaterialBounds(run);
    VideoStyleEffect* insert = Entries(run.style)[0];
    VideoStyleEffect* pictures = Entries(run.style)[1];
    VideoStyleEffect* replacement = nullptr;
    // Outside the bounds a picture is brought to them; inside it stays.
    EXPECT_EQ(FitInsertLength(run, insert, row[0], true, &replacement), 1);
    EXPECT_EQ(FitInsertLength(run, insert, row[1], true, &replacement), 1);
    EXPECT_EQ(FitInsertLength(run, insert, row[2], true, &replacement), 1);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{2, 6, 4, 6}));
    // A fitted clip is not changed: another entry that admits its length is looked for.
    row[0]->ple_WizardFlags |= WIZ_FITTED;
    row[0]->ple_EndZeit = row[0]->ple_TempEndZeit = row[0]->ple_StartZeit + S;
    EXPECT_EQ(FitInsertLength(run, insert, row[0], false, &replacement), 0);
    // Used once (frequency 2), the entry waits for ten handled clips before it is picked again.
    NoteEntryUsed(insert);
    EXPECT_EQ(insert->ve_Pass, 2);
    for (int i = 0; i < 9; ++i) {
        AgeStyleEntries(run.style);
        EXPECT_EQ(PickEntryForLength(run.style, 4 * S, STYLE_TYPE_INSERT, true), nullptr) << i;
    }
    AgeStyleEntries(run.style);
    EXPECT_EQ(PickEntryForLength(run.style, 4 * S, STYLE_TYPE_INSERT, true), insert);
    EXPECT_EQ(PickEntryForLength(run.style, 7 * S, STYLE_TYPE_INSERT, true), nullptr); // too long
    // A picture entry laid on a video clip lays only its second file.
    ApplyStyleEntryToObject(run, v, pictures, 0);
    int first = 0, second = 0;
    for (PlayListEntry* o : Track(a, 0)) {
        first += FromFile(o, "first.wav") ? 1 : 0;
        second += FromFile(o, "second.wav") ? 1 : 0;
    }
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(pictures->ve_Flags & STYLE_ENTRY_RETRY);
}

TEST_F(StyleEffectsTest, EffectPointsFollowTheIntensityAndThePositions) {
    ProjektInfo* a = NewArrangement();
    std::vector<double> lengths(20, 2.0);
    std::vector<PlayListEntry*> row;
    for (size_t i = 0; i < lengths.size(); ++i)
        row.push_back(
            Clip(a, 0, static_cast<int32_t>(i) * 2 * S, static_cast<int32_t>(i + 1) * 2 * S, &picture));
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[Style]\nintensity=100\n"
                                      "[1]\nname=a\ntype=6\nfrequency=2\nfile1=a.wav\n"
                                      "[2]\nname=b\ntype=6\nfrequency=2\nfile1=b.wav\n"
                                      "[3]\nname=c\ntype=6\nfrequency=2\nfile1=c.wav\n"
                                      "[4]\nname=p\ntype=5\nminpos=90\nmaxpos=100\nfile1=p.wav\n",
                                      a));
    run.style->vs_EffectFactor = 6.0;
    UpdateMaterialBounds(run);
    const int32_t f = GetIntensityObjectCount(a, run.style);
    PickEffectPoints(run);
    int combi = 0;
    for (PlayListEntry* o : row)
        combi += (o->ple_WizardFlags & WIZ_COMBI) ? 1 : 0;
    EXPECT_EQ(combi, std::min(18, f)); // 3 x 6 asked, the first and last are never chosen
    EXPECT_FALSE(row.front()->ple_WizardFlags & WIZ_COMBI);
    EXPECT_FALSE(row.back()->ple_WizardFlags & WIZ_COMBI);
    VideoStyleEffect* positioned = Entries(run.style)[3];
    ASSERT_NE(positioned->ve_Bound, nullptr);
    const size_t at =
        static_cast<size_t>(std::find(row.begin(), row.end(), positioned->ve_Bound) - row.begin());
    EXPECT_GE(at, 17u); // numbers 18 .. 20 of the twenty free clips
    EXPECT_TRUE(positioned->ve_Bound->ple_WizardFlags & WIZ_BOUND);
    EXPECT_TRUE(positioned->ve_Bound->ple_WizardFlags & WIZ_INSERT);
}

TEST_F(StyleEffectsTest, ATransitionIntoAClipShorterThanASecondIsNotLaid) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {4, 0.6, 4}, &picture);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=c\ntype=9\n", a));
    UpdateMaterialBounds(run);
    LayTransition(run, row[0], 1, "crossfade", S / 2);
    ASSERT_NE(transitions::GetTransitionKind(row[0], nullptr), TRANSITION_CUT);
    FadeGroupEdges(run);
    EXPECT_EQ(transitions::GetTransitionKind(row[0], nullptr), TRANSITION_CUT);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{4, 0.6, 4}));
}

TEST_F(StyleEffectsTest, EachKindOfEntryLaysItsFileWhereItsKindSays) {
    struct Case {
        const char* section;
        int clip;  // the clip of the row of three 4 s pictures the entry is laid on
        double at; // where its file lands, seconds; -1: no file is laid
    } cases[] = {
        {"type=4\nminlength=0.5\nfile1=crossfade", 1, -1},       // a transition: laid, nothing loaded
        {"type=5\nfile1=e.wav", 1, 4},                           // insert: from the previous clip's end
        {"type=5\nfile1=e.wav", 0, 2},                           // insert on the first clip: its middle
        {"type=12\nfile1=e.wav\nfile2=f.wav", 1, 4},             // a picture takes the first file
        {"type=9\nminlength=2\nmaxlength=3\nfile1=e.wav", 2, 8}, // others: at the clip's start
    };
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement();
        std::vector<PlayListEntry*> row = Row(a, {4, 4, 4}, &picture);
        MarkAll(a);
        StyleRunContext run = Run(
            a, StyleWith(a, std::string("[1]\nname=k\n") + c.section + "\n", {{"e.wav", 1}, {"f.wav", 1}}));
        UpdateMaterialBounds(run);
        PlayListEntry* r =
            ApplyStyleEntryToObject(run, row[static_cast<size_t>(c.clip)], Entries(run.style)[0], 0);
        EXPECT_EQ(r != nullptr, c.at >= 0) << c.section; // the clip loaded from the first file
        if (r)
            EXPECT_TRUE(FromFile(r, "e.wav")) << c.section;
        std::vector<double> laid;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (FromFile(o, "e.wav") || FromFile(o, "f.wav"))
                    laid.push_back(static_cast<double>(o->ple_StartZeit) / S);
        EXPECT_EQ(laid, c.at < 0 ? std::vector<double>{} : std::vector<double>{c.at}) << c.section;
        if (c.at < 0)
            EXPECT_NE(transitions::GetTransitionKind(row[1], nullptr), TRANSITION_CUT) << c.section;
        EXPECT_EQ(Entries(run.style)[0]->ve_Pass, 0) << c.section; // frequency 1: used up
        FreeAllStyles();
    }
}

TEST_F(StyleEffectsTest, AWholeRunLaysIntroBarsEffectsAndExtroInTheirOrder) {
    ProjektInfo* a = NewArrangement();
    Row(a, {5, 5, 5, 5, 5, 5}, &picture);
    MarkAll(a);
    VideoStyleListEntry* style = StyleWith(a,
                                           "[Sound]\nfile=music.wav\n"
                                           "[1]\nname=i\ntype=7\nminlength=3\nfile1=intro.wav\n"
                                           "[2]\nname=o\ntype=8\nminlength=2\nfile1=outro.wav\n"
                                           "[3]\nname=b\ntype=13\nminlength=1\n"
                                           "[4]\nname=c\ntype=6\nminlength=1\nfile1=combi.wav\n"
                                           "[5]\nname=t\ntype=4\nfile1=cut\n",
                                           {{"intro.wav", 3}, {"outro.wav", 2}, {"combi.wav", 1}});
    std::vector<double> beats; // a click every half second: 120 BPM
    for (int i = 0; i < 120; ++i)
        beats.push_back(0.5 * i);
    wizardstest::WriteClickWave(Music() + "music.wav", beats, 60, S, 1);
    StyleRunContext run = Run(a, style);
    run.creation = STYLE_CREATE_NO_QUESTIONS;
    run.useAudioFile = true;
    run.audioFiles = {Music() + "music.wav"};
    UpdateMaterialBounds(run);
    run.rangeStart = run.materialStart;
    run.rangeEnd = run.materialEnd;
    RunStyleStages(run);
    UpdateMaterialBounds(run);
    std::vector<PlayListEntry*> t = Track(a, 0);
    ASSERT_GE(t.size(), 3u);
    EXPECT_TRUE(FromFile(t.front(), "intro.wav"));
    EXPECT_EQ(t.front()->ple_StartZeit, 0);
    EXPECT_TRUE(FromFile(t.back(), "outro.wav"));
    // Between them the pictures, made one bar of two seconds (the music has no bar markers) and
    // then ended on the music's beat nearest to that (every half second, from the music's start
    // behind the intro), and the combi clips asked for, each right before a picture.
    const int32_t musicStart = Track(a, 4).front()->ple_StartZeit;
    int pictures = 0, combis = 0;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
        if (FromFile(t[i], "combi.wav")) {
            ++combis;
            EXPECT_EQ(t[i]->ple_EndZeit, t[i + 1]->ple_StartZeit);
            continue;
        }
        ++pictures;
        const int32_t beat = S / 2;
        const int32_t end = t[i]->ple_EndZeit - musicStart;
        EXPECT_LE(std::abs(end - (end + beat / 2) / beat * beat), S / 100) << i;
        EXPECT_GE(ObjectLength(t[i]), 3 * S / 2 - S / 100) << i;
        EXPECT_LE(ObjectLength(t[i]), 5 * S / 2 + S / 100) << i;
    }
    EXPECT_EQ(pictures, 6);
    EXPECT_LE(combis, 1); // one frequency-1 entry
    for (size_t i = 0; i + 1 < t.size(); ++i)
        EXPECT_LE(t[i]->ple_EndZeit, t[i + 1]->ple_StartZeit) << i;
    // The extro opened its room after the material; the music ends with the material.
    EXPECT_EQ(run.movieEnd, run.materialEnd + 2 * S);
    ASSERT_FALSE(Track(a, 4).empty());
    EXPECT_EQ(Track(a, 4).back()->ple_EndZeit, run.materialEnd);
    EXPECT_FALSE(run.Cancelled());
}

// The custom title without an intro entry: the first clip becomes the intro under the standard
// title with the wizard's text, grown to the title's length when it is a picture.
TEST_F(StyleEffectsTest, WithoutAnIntroEntryTheCustomTitleMakesTheFirstClipTheIntro) {
    RegisterTitleServices();
    RegisterTitleProjectBuilder();
    SetEffectPresetFolder(PresetFolder::Title, (win32::ProgramDataFolder() + "/Titles/standard/").c_str());
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {1, 4, 4}, &picture);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=c\ntype=9\n", a));
    run.customTitle = true;
    run.customText = "Vacances";
    UpdateMaterialBounds(run);
    ApplyIntro(run);
    PlayListEntry* title = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (StyleKindOf(o) & WIZ_KIND_TITLE)
                title = o;
    ASSERT_NE(title, nullptr) << "no title from the standard title file";
    EXPECT_EQ(title->ple_StartZeit, 0);
    // The 1 s picture grew to the title's length; the title fades in and out over a second.
    EXPECT_EQ(ObjectLength(row[0]), ObjectLength(title));
    EXPECT_GT(ObjectLength(row[0]), S);
    EXPECT_EQ(title->ple_StartOffset, S);
    EXPECT_EQ(title->ple_EndOffset, S);
    EXPECT_FALSE(row[0]->ple_WizardFlags & WIZ_MATERIAL); // the intro now, no longer material
    EXPECT_EQ(run.rangeStart, 0);
    EXPECT_EQ(run.materialStart, row[1]->ple_StartZeit);
    EXPECT_EQ(row[1]->ple_StartZeit, row[0]->ple_EndZeit);
    DeleteObjectFromProject(a, title);
    SetEffectPresetFolder(PresetFolder::Title, "");
    UnregisterTitleProjectBuilder();
    UnregisterTitleServices();
}

} // namespace
