// The production's selection functions and stages on a run context with a seeded generator:
// random picks, cut lengths, pass and reuse bookkeeping, the cut stage at scenes and at random
// lengths, the budget, the music check, the delete and shuffle stages, transitions and the apply
// command's repeated runs.
#include "StyleFixture.h"

#include "model/MarkerListEntry.h"

#include <set>

namespace {

using styletest::kRate;
using styletest::StyleTest;

// The count goes in as the wish and comes back as the number found: ten are asked for, three of
// the five clips qualify in mode 2, so it returns 3. Mode 2 leaves out both the handled clip and
// the one marked WIZ_INSERT.
TEST_F(StyleTest, PickingMoreThanTheCandidatesReturnsThemAllInRandomOrder) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {1, 1, 1, 1, 1}, &video);
    MarkAll(a);
    row[2]->ple_WizardFlags |= WIZ_HANDLED;
    row[3]->ple_WizardFlags |= WIZ_INSERT;
    int32_t count = 10;
    std::vector<PlayListEntry*> mode2 = PickRandomMaterialObjects(a, nullptr, 2, -1, -1, &count);
    EXPECT_EQ(count, 3);
    // Compared as sets because the order of the picks is random; only the membership is fixed.
    EXPECT_EQ(std::set<PlayListEntry*>(mode2.begin(), mode2.end()),
              (std::set<PlayListEntry*>{row[0], row[1], row[4]}));
    // The wish must be set again before each call, since the previous one overwrote it with its
    // own result; left at 3, it would cap this pick.
    count = 10;
    // Mode 1 follows another rule than mode 2: it takes the WIZ_INSERT clip that mode 2 skips and
    // still leaves out the handled one.
    std::vector<PlayListEntry*> mode1 = PickRandomMaterialObjects(a, nullptr, 1, -1, -1, &count);
    EXPECT_EQ(std::set<PlayListEntry*>(mode1.begin(), mode1.end()),
              (std::set<PlayListEntry*>{row[1], row[3]}));
    count = 10;
    // A pick without candidates returns an empty list and also writes 0 over the wish, so a caller
    // can rely on either.
    EXPECT_TRUE(PickRandomMaterialObjects(a, nullptr, 3, -1, -1, &count).empty());
    EXPECT_EQ(count, 0);
    // The order varies with the seed.
    std::set<std::vector<PlayListEntry*>> orders;
    // Three picks out of three candidates can come in 3! = 6 orders. Seeding afresh in each round
    // keeps the 39 draws repeatable, and more than three different orders must turn up among them.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        SeedStyleRandom(seed);
        count = 3;
        orders.insert(PickRandomMaterialObjects(a, nullptr, 2, -1, -1, &count));
    }
    EXPECT_GT(orders.size(), 3u);
}

TEST_F(StyleTest, RandomCutLengthsAreWholeSecondsFromMinToMax) {
    ProjektInfo* a = NewArrangement(1);
    VideoStyleEffect e{};
    // A maximum of -1 stands for no maximum: the length is then the minimum itself, here 3 s, and
    // not an open range.
    struct Case {
        int32_t min, max;
        std::set<int32_t> want;
    } cases[] = {{2, 2, {2}}, {2, 5, {2, 3, 4, 5}}, {3, -1, {3}}};
    for (const Case& c : cases) {
        e.ve_MinLength = c.min * kRate;
        e.ve_MaxLength = c.max < 0 ? -1 : c.max * kRate;
        std::set<int32_t> seen;
        // Two hundred draws make it practically certain that each of the four lengths from 2 to 5
        // s turns up, so the set checks both that the two ends are reachable and that nothing lies
        // outside them.
        for (int i = 0; i < 200; ++i)
            seen.insert(GetRandomCutLength(a, &e) / kRate);
        EXPECT_EQ(seen, c.want) << c.min << ".." << c.max;
    }
}

// The three entries differ only in their frequency: unset counts as 1, then 2, and -1 for no
// limit. One use takes the first to pass 0, which means spent, moves the second on to pass 2, and
// leaves the third in pass 1 however often it is used.
TEST_F(StyleTest, PassesAndReuseAfterAnEntryWasUsed) {
    VideoStyleListEntry* s = Load("[1]\nname=once\ntype=6\n[2]\nname=again\ntype=6\nfrequency=2\n"
                                  "[3]\nname=always\ntype=6\nfrequency=-1\n");
    EvaluateStyleIntensity(s, 50);
    std::vector<VideoStyleEffect*> e = Entries(s);
    int32_t pass = 0;
    // The last argument selects entries by frequency, with 0 accepting them all, so the three
    // unused entries are counted.
    EXPECT_EQ(FindEntryPass(s, 6, &pass, 0), 3);
    NoteEntryUsed(e[0]);
    NoteEntryUsed(e[1]);
    NoteEntryUsed(e[2]);
    EXPECT_EQ(e[0]->ve_Pass, 0);
    EXPECT_EQ(e[1]->ve_Pass, 2);
    EXPECT_EQ(e[2]->ve_Pass, 1);
    EXPECT_EQ(CountMatchingEntries(s, 6, 1), 1); // any pass, frequency 1
    // The entry of frequency 1 still exists, as the count above shows, but is spent, so no pass is
    // found for it. The unlimited entry is in pass 1 and is not returned either, because the
    // argument compares frequencies and not passes.
    EXPECT_EQ(FindEntryPass(s, 6, &pass, 1), 0);
    EXPECT_EQ(FindEntryPass(s, 6, &pass, 2), 1);
    EXPECT_EQ(pass, 2);
    // Ready again after ten handled objects exactly, not eleven.
    EXPECT_FALSE(IsEntryReadyForReuse(e[1]));
    // The unlimited entry has no waiting time; the ten objects apply to the one with a limited
    // number of repeats.
    EXPECT_TRUE(IsEntryReadyForReuse(e[2]));
    // Nine steps and then one more pin the limit from both sides: not ready at nine, ready at ten.
    for (int i = 0; i < 9; ++i)
        AgeStyleEntries(s);
    EXPECT_FALSE(IsEntryReadyForReuse(e[1]));
    AgeStyleEntries(s);
    EXPECT_TRUE(IsEntryReadyForReuse(e[1]));
    // The reset brings back even the spent entry, which is what lets a new run use the same loaded
    // style again.
    ResetStyleEntryState(s);
    EXPECT_EQ(e[0]->ve_Pass, 1);
}

// The steps act on one entry in order, each building on the state left by the one before. With
// minval 60, going from 50 to 70 enters the range and switches the entry on. Once unticked at 70
// it stays off at 80, still inside the range; only leaving it at 40 and coming back to 70 switches
// it on again.
TEST_F(StyleTest, IntensityTurnsEntriesOnAndLeavesTheUsersChoice) {
    VideoStyleListEntry* s = Load("[1]\nname=a\nminval=60\n");
    VideoStyleEffect* e = Entries(s).at(0);
    struct Step {
        int32_t intensity;
        bool untick;
        bool active;
    } steps[] = {{50, false, false}, {70, false, true},  {70, true, false},
                 {80, false, false}, {40, false, false}, {70, false, true}};
    for (const Step& st : steps) {
        // An untick step clears the flag directly, as a user would, and does not evaluate; its
        // intensity only labels a failure.
        if (st.untick)
            e->ve_Flags &= ~STYLE_ENTRY_ACTIVE;
        else
            EvaluateStyleIntensity(s, st.intensity);
        EXPECT_EQ((e->ve_Flags & STYLE_ENTRY_ACTIVE) != 0, st.active) << st.intensity;
    }
}

// Cuts of exactly 3 s through a 10 s clip fall at 3, 6 and 9 s. The last second stays as a piece
// of its own and is neither dropped nor joined to its neighbour.
TEST_F(StyleTest, RandomCutsLeaveARemainderOfOneSecond) {
    ProjektInfo* a = NewArrangement();
    Row(a, {10}, &video, true, a);
    MarkAll(a);
    VideoStyleListEntry* s = Load("[1]\nname=cut\ntype=9\nminlength=3\nmaxlength=3\n", a);
    StyleRunContext run = Run(a, s);
    run.sceneDetection = false;
    ApplyCutFx(run);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{3, 3, 3, 1}));
    EXPECT_EQ(Seconds(a, 1), (std::vector<double>{3, 3, 3, 1}));
    // The pieces made by the cuts must carry the material mark as well as the first one, or stages
    // that select by this mark would miss them.
    for (PlayListEntry* o : Track(a, 0))
        EXPECT_TRUE(o->ple_WizardFlags & WIZ_MATERIAL);

    // Without a cut entry and scene detection off the stage does nothing.
    ProjektInfo* b = NewArrangement();
    Row(b, {10}, &video, false, b);
    MarkAll(b);
    StyleRunContext plain = Run(b, Load("[1]\nname=x\ntype=4\n", b, "X"));
    plain.sceneDetection = false;
    ApplyCutFx(plain);
    EXPECT_EQ(Seconds(b, 0), (std::vector<double>{10}));
}

// Cuts at 4 and 8 s split the 12 s clip into three equal parts, and the sound on the second track
// is cut at the same places. The markers belong to the source arrangement and not to the edited
// one, and they are entered out of order, with 0 last.
TEST_F(StyleTest, SceneCutsFollowTheSourcesMarkersAndKeeps) {
    ProjektInfo* a = NewArrangement();
    ProjektInfo* source = NewArrangement(1);
    Row(a, {12}, &video, true, source);
    MarkAll(a);
    Scene(source, 4 * kRate);
    Scene(source, 8 * kRate);
    Scene(source, 0); // at the piece's own start: no cut
    VideoStyleListEntry* s = Load("[1]\nname=t\ntype=4\nfile1=cut\n", a);
    StyleRunContext run = Run(a, s);
    ApplyCutFx(run);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{4, 4, 4}));
    EXPECT_EQ(Seconds(a, 1), (std::vector<double>{4, 4, 4}));

    // A first keep of 5 s leaves the first cut out; a last keep of 5 s the second.
    ProjektInfo* b = NewArrangement();
    Row(b, {12}, &video, false, source);
    MarkAll(b);
    VideoStyleListEntry* keeps = Load("[1]\nname=i\ntype=7\nfile1=in_first.cfx\nminlength=5\n[2]\nname="
                                      "e\ntype=8\nfile1=out_last.cfx\nminlength=5\n",
                                      b, "K");
    StyleRunContext kept = Run(b, keeps);
    // The stage is called directly here, so the switches for the first and last clip effects are
    // set by hand. The first keep protects 0 to 5 s and so removes the cut at 4 s; the last
    // protects 12 - 5 = 7 s onwards and removes the one at 8 s.
    kept.firstActive = kept.lastActive = true;
    ApplyCutFx(kept);
    EXPECT_EQ(Seconds(b, 0), (std::vector<double>{12}));
}

TEST_F(StyleTest, EscapeDuringTheCutStageSkipsTheLaterStages) {
    ProjektInfo* a = NewArrangement();
    Row(a, {10, 10}, &video, false, a);
    MarkAll(a);
    VideoStyleListEntry* s =
        Load("[1]\nname=cut\ntype=9\nminlength=2\nmaxlength=2\n[2]\nname=shuffle\ntype=11\n", a);
    StyleRunContext run = Run(a, s);
    run.sceneDetection = false;
    // The cancel arrives while the first clip is being cut. The track then holds 2, 2, 6 and 10 s:
    // finished cuts remain, the second clip is untouched, and its place at the end shows that the
    // shuffle entry was not carried out.
    host.escapeAfter = 1;
    RunStyleStages(run);
    EXPECT_TRUE(run.Cancelled());
    const std::vector<double> lengths = Seconds(a, 0);
    EXPECT_EQ(lengths.size(), 4u); // two cuts of the first clip, then nothing
    EXPECT_EQ(lengths.front(), 2);
    EXPECT_EQ(lengths.back(), 10);
}

TEST_F(StyleTest, BudgetTable) {
    struct Case {
        const char* ini;
        int32_t target;  // percent of the video length
        int32_t average; // seconds, times 10
        bool deletes;
    } cases[] = {
        {"[1]\nname=d\ntype=10\nminlength=4\n", 80, 0, true},
        {"[1]\nname=d\ntype=10\nminlength=0\n", 95, 0, true},
        {"[Transition]\nfile=thrublack\n[1]\nname=t\ntype=4\nfile1=crossfade\nminlength=1\nmaxlength=3\n",
         100, 0, false},
        {"[Transition]\nfile=crossfade\n[1]\nname=t\ntype=9\n", 100, 10, false},
        {"[1]\nname=t\ntype=4\nfile1=crossfade\nminlength=1\nmaxlength=3\n[2]\nname=r\ntype=4\nfile1=random\n"
         "minlength=4\nmaxlength=6\n",
         100, 20, false},
        {"[1]\nname=r\ntype=4\nfile1=random\nminlength=4\nmaxlength=6\n[2]\nname=t\ntype=4\nfile1=crossfade\n"
         "minlength=1\nmaxlength=3\n",
         100, 50, false},
    };
    // The counter gives each case its own style name, B0 to B5, so no case loads under the name of
    // an earlier one.
    int n = 0;
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement();
        Row(a, {10, 10, 10, 10}, &video);
        MarkAll(a);
        StyleRunContext run = Run(a, Load(c.ini, a, "B" + std::to_string(n++)));
        ComputeLengthBudget(run);
        // The percentages here and in the delete test fit five percent less for each step of
        // minlength, with 0 counting as 1: 0 gives 95, 4 gives 80 and 10 gives 50.
        EXPECT_EQ(run.budget.targetMaterialLength, 40 * kRate / 100 * c.target) << c.ini;
        // The overlap is the middle of the entry's range, (1 + 3) / 2 = 2 s or (4 + 6) / 2 = 5 s.
        // The last two cases hold the same two entries in swapped order: the first one in the
        // style decides. A [Transition] section goes before the entries, so thrublack gives 0
        // despite the crossfade entry.
        EXPECT_EQ(run.budget.averageOverlap, kRate * c.average / 10) << c.ini;
        EXPECT_EQ((run.runFlags & STYLE_RUN_DELETE) != 0, c.deletes) << c.ini;
    }
    // No material: everything 0.
    ProjektInfo* empty = NewArrangement();
    StyleRunContext run = Run(empty, Load("[1]\nname=d\ntype=10\nminlength=4\n", empty, "E"));
    ComputeLengthBudget(run);
    EXPECT_EQ(run.budget.targetMaterialLength, 0);
    EXPECT_EQ(run.budget.totalOverlap, 0);
}

TEST_F(StyleTest, MusicLengthCheckTable) {
    // Material 60 s of video; the budget set by hand; the music length varied.
    struct Case {
        int32_t maxMovie, target, music; // seconds (-1 unlimited)
        bool fit;
        int keepLoading, state;
    } cases[] = {
        {30, 60, 40, false, 0, STYLE_MUSIC_LONGER},   // reaches the maximum length
        {-1, 60, 90, false, 0, STYLE_MUSIC_INSERTED}, // longer, no fitting
        {-1, 60, 60, false, 0, STYLE_MUSIC_MATCH},    // equal
        {-1, 60, 30, false, 0, STYLE_MUSIC_INSERTED}, // shorter, no fitting
        {-1, 60, 30, true, 1, STYLE_MUSIC_MATCH},     // 30 s short: load more
        {-1, 60, 50, true, 0, STYLE_MUSIC_MATCH},     // within 20 s
    };
    for (const Case& c : cases) {
        ProjektInfo* a = NewArrangement();
        Row(a, {60}, &video);
        MarkAll(a);
        PlayListEntry* music = Clip(a, 4, 0, c.music * kRate, &audio);
        music->ple_WizardFlags |= WIZ_MATERIAL;
        StyleRunContext run = Run(a, Load("[1]\nname=x\ntype=4\n", a, "M" + std::to_string(c.music)));
        UpdateMaterialBounds(run);
        run.fitToMusic = c.fit;
        // Written after the bounds are updated and without computing a budget, so the check sees
        // exactly the numbers of the table.
        run.budget.maxMovieLength = c.maxMovie < 0 ? -1 : c.maxMovie * kRate;
        run.budget.targetMaterialLength = c.target * kRate;
        // Starts at 1 so that the cases expecting 0 prove that the check itself ended the loading.
        // At 30 s against 60 s the gap is above 20 s and loading goes on; at 50 s it is 10 s and
        // stops.
        int keep = 1;
        CheckMusicLength(run, music, &keep, true);
        EXPECT_EQ(keep, c.keepLoading) << c.music << " fit " << c.fit;
        EXPECT_EQ(run.musicState, c.state) << c.music << " fit " << c.fit;
        // The style name is built from the music length, so both 30 s cases load "M30"; freeing
        // the styles after each round keeps the second from meeting the first.
        FreeAllStyles();
    }
}

TEST_F(StyleTest, DeleteStageShortensToTheTargetAndNeverBelowTheMinimum) {
    ProjektInfo* a = NewArrangement();
    Row(a, {20, 20, 20}, &video, true);
    MarkAll(a);
    VideoStyleListEntry* s = Load("[1]\nname=d\ntype=10\nminlength=4\n", a);
    StyleRunContext run = Run(a, s);
    ComputeLengthBudget(run);
    // Sixty seconds at 80 percent. The excess of 12 s is what the stage compares each clip with.
    ASSERT_EQ(run.budget.targetMaterialLength, 48 * kRate);
    // Every clip is longer than the excess of 12 s: nothing is picked.
    ApplyDeleteFx(run);
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{20, 20, 20}));

    ProjektInfo* b = NewArrangement();
    Row(b, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, &video, true);
    MarkAll(b);
    StyleRunContext cut = Run(b, Load("[1]\nname=d\ntype=10\nminlength=10\n", b, "D"));
    ComputeLengthBudget(cut);
    // Ten clips of 8 s make 80 s, and minlength 10 halves that. Each clip can give up at most 3 s,
    // so 30 s of the wanted 40 s can go.
    ASSERT_EQ(cut.budget.targetMaterialLength, 40 * kRate);
    ApplyDeleteFx(cut);
    int32_t total = 0;
    CountMaterialObjects(b, WIZ_KIND_VIDEO, &total);
    EXPECT_EQ(total, 50 * kRate); // the 40 s target is out of reach: every clip stops at 5 s
    int32_t at = 0;
    for (PlayListEntry* o : Track(b, 0)) {
        EXPECT_GE(ObjectLength(o), 5 * kRate); // scene detection on: never below 5 s
        EXPECT_EQ(o->ple_StartZeit, at);       // the gaps are closed
        at = o->ple_EndZeit;
    }
    EXPECT_EQ(Seconds(b, 0), Seconds(b, 1)); // the sound follows its clip

    // Off while scenes are not recognised, even with the entry.
    ProjektInfo* c = NewArrangement();
    Row(c, {8, 8, 8}, &video);
    MarkAll(c);
    StyleRunContext off = Run(c, Load("[1]\nname=d\ntype=10\nminlength=10\n", c, "O"));
    ComputeLengthBudget(off);
    // Switched off only after the budget was computed, so it is the delete stage itself that has
    // to look at this setting.
    off.recogniseScenes = false;
    ApplyDeleteFx(off);
    EXPECT_EQ(Seconds(c, 0), (std::vector<double>{8, 8, 8}));
}

// The lengths double as names: all five differ, so the order of the lengths shows the order of the
// clips, and comparing both tracks shows whether each sound moved along with its clip.
TEST_F(StyleTest, ShuffleKeepsEachClipWithItsSoundAndTheLastLast) {
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {1, 2, 3, 4, 5}, &video, true);
    MarkAll(a);
    StyleRunContext run = Run(a, Load("[1]\nname=s\ntype=11\n[2]\nname=e\ntype=8\nfile1=x_last.cfx\n", a));
    run.lastActive = true;
    ApplyShuffleFx(run);
    std::vector<double> lengths = Seconds(a, 0);
    EXPECT_EQ(lengths.back(), 5);
    std::multiset<double> all(lengths.begin(), lengths.end());
    EXPECT_EQ(all, (std::multiset<double>{1, 2, 3, 4, 5}));
    // With the last clip held in place the other four can take 24 orders, one of them the
    // original. The check therefore depends on the seed not drawing that one.
    EXPECT_NE(lengths, (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Seconds(a, 1), lengths);
    int32_t at = 0;
    // After reordering, the clips must again follow each other from 0 without gaps or overlaps.
    for (PlayListEntry* o : Track(a, 0)) {
        EXPECT_EQ(o->ple_StartZeit, at);
        at = o->ple_EndZeit;
    }
    // Without a shuffle entry the order stays.
    ProjektInfo* b = NewArrangement();
    Row(b, {1, 2, 3}, &video);
    MarkAll(b);
    StyleRunContext plain = Run(b, Load("[1]\nname=x\ntype=4\n", b, "P"));
    ApplyShuffleFx(plain);
    EXPECT_EQ(Seconds(b, 0), (std::vector<double>{1, 2, 3}));
}

TEST_F(StyleTest, TransitionNamesAndTheFolderSearch) {
    // Names compare without regard to case and as a whole: "shortcut.trp" is not "cut" and
    // "crossfade2" is not "crossfade", so both fall to 10, the code for other names. A null name
    // counts as a plain cut.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{nullptr, 0},     {"cut", 0},       {"CUT", 0},     {"shortcut.trp", 10},
                 {"crossfade", 1}, {"ThruBlack", 2}, {"random", -1}, {"crossfade2", 10}};
    for (const Case& c : cases)
        EXPECT_EQ(GetTransitionCode(c.name), c.code) << (c.name ? c.name : "null");

    const std::string root = dir.file("Tree") + "/";
    Write(root + "a/b/wipe.trp");
    // The link leads back to the root, so a search that followed it without a limit would never
    // finish.
    std::filesystem::create_directory_symlink(root, root + "a/loop");
    std::string found;
    // The file is found despite the different case, and the answer is its folder with a closing
    // slash, without the file name.
    EXPECT_EQ(FindFileInFolderTree(root.c_str(), "WIPE.trp", &found), 1);
    EXPECT_EQ(found, root + "a/b/");
    EXPECT_EQ(FindFileInFolderTree(root.c_str(), "none.trp", &found), 0);
    // Deeper than sixteen folders is not searched.
    std::string deep = root + "d";
    // Together with "d" this puts the file nineteen folders below the root.
    for (int i = 0; i < 18; ++i)
        deep += "/x";
    Write(deep + "/deep.trp");
    EXPECT_EQ(FindFileInFolderTree(root.c_str(), "deep.trp", &found), 0);
}

TEST_F(StyleTest, SecondApplyStartsFromTheSameMaterial) {
    ProjektInfo* a = NewArrangement();
    Row(a, {10, 10}, &video, true, a);
    VideoStyleListEntry* s = Load("[1]\nname=cut\ntype=9\nminlength=2\nmaxlength=2\n", a);
    StyleRunContext run = Run(a, s);
    run.sceneDetection = false;
    // The same state object serves all three runs. It links them: through it the second run gets
    // back to the two 10 s clips, as pieces of 2 s could not yield any of 5 s.
    CStyleApplyState state;
    ASSERT_TRUE(ApplyVideoStyle(run, state));
    // The round brackets matter: this is ten elements of 2 s, while braces would make a list of
    // the two values 10 and 2.
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>(10, 2)));
    // A style that cuts in 5 s pieces now: the result holds none of the first run's cuts.
    VideoStyleListEntry* five = Load("[1]\nname=cut\ntype=9\nminlength=5\nmaxlength=5\n", a, "Five");
    StyleRunContext second = Run(a, five);
    second.sceneDetection = false;
    ASSERT_TRUE(ApplyVideoStyle(second, state));
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{5, 5, 5, 5}));
    EXPECT_EQ(Seconds(a, 1), (std::vector<double>{5, 5, 5, 5}));

    // A style without an active entry is refused and changes nothing.
    VideoStyleListEntry* none = Load("[1]\nname=x\nminval=90\n", a, "None");
    StyleRunContext refused = Run(a, none);
    EXPECT_FALSE(ApplyVideoStyle(refused, state));
    EXPECT_TRUE(refused.runFlags & STYLE_RUN_NOTHING);
    // The refused run must not restore the starting material either: the pieces of the previous
    // successful run stay.
    EXPECT_EQ(Seconds(a, 0), (std::vector<double>{5, 5, 5, 5}));
}

// A factor of -1 means that the volume is left alone. Below 50 only the original is lowered, by
// balance / 50, so 25 gives 0.5; above 50 only the music is, by (100 - balance) / 50, so 75 gives
// 0.5.
TEST_F(StyleTest, BalanceFactors) {
    struct Case {
        int32_t balance;
        double original, music;
    } cases[] = {{50, -1.0, -1.0}, {0, 0.0, -1.0}, {100, -1.0, 0.0}, {25, 0.5, -1.0}, {75, -1.0, 0.5}};
    for (const Case& c : cases) {
        StyleRunContext run;
        run.balance = c.balance;
        ReadBalance(run);
        EXPECT_DOUBLE_EQ(run.originalFactor, c.original) << c.balance;
        EXPECT_DOUBLE_EQ(run.musicFactor, c.music) << c.balance;
    }
    PlayListEntry o{};
    SetObjectVolumeFactor(&o, 1.0);
    EXPECT_EQ(o.ple_Volume, 0xFFFF);
    SetObjectVolumeFactor(&o, 0.5);
    // Half of 0xFFFF is 32767.5; the expected value is the next whole number up and not the
    // truncated 32767.
    EXPECT_EQ(o.ple_Volume, 32768);
}

} // namespace

namespace {

using styletest::kRate;
using styletest::StyleTest;

TEST_F(StyleTest, SeriesSpacingAndItsQuestion) {
    struct Spacing {
        int32_t intensity, k;
    } spacings[] = {{50, 5}, {100, 1}, {1, 10}, {80, 2}, {20, 8}};
    // The values fit (100 - intensity) / 10, rounded and never below 1: intensity 1 gives 9.9 and
    // so 10, and 100 gives 0, raised to 1.
    for (const Spacing& s : spacings)
        EXPECT_EQ(SeriesSpacing(s.intensity), s.k) << s.intensity;

    // d = 3 s. Ten clips, two long enough: spacing 8 lays without asking (trunc(10 * 2 / 8) = 2).
    ProjektInfo* a = NewArrangement();
    std::vector<PlayListEntry*> row = Row(a, {4, 4, 1, 1, 1, 1, 1, 1, 1, 1}, &video);
    StyleRunContext run = Run(a, Load("[1]\nname=x\ntype=4\n", a));
    host.answer = false;
    EXPECT_EQ(ConfirmSeriesSpacing(run, row.front(), row.back(), 3 * kRate, 8), 1);
    EXPECT_TRUE(host.asked.empty());
    // Spacing 2: one short clip is enough to ask; "Annuler" refuses.
    EXPECT_EQ(ConfirmSeriesSpacing(run, row.front(), row.back(), 3 * kRate, 2), 0);
    EXPECT_EQ(host.asked, (std::vector<UINT>{IDS_STYLE_SERIES_QUESTION}));
    host.answer = true;
    EXPECT_EQ(ConfirmSeriesSpacing(run, row.front(), row.back(), 3 * kRate, 2), 1);

    // A refusal in the stage ends the run as cancelled; without a ".S3D" file nothing happens.
    MarkAll(a);
    Write(dir.file("Series") + "/Cube.S3D", "DefaultLength=3000\nStaticLength=2000\n");
    StyleRunContext refused = Run(a, Load("[1]\nname=s\ntype=15\nfile1=Cube.S3D\n", a, "Series"));
    // Intensity 80 gives spacing 2, the case in which the short clips lead to the question.
    refused.intensity = 80;
    host.answer = false;
    Insert3DSeriesTransitions(refused);
    EXPECT_TRUE(refused.Cancelled());
    StyleRunContext other = Run(a, Load("[1]\nname=s\ntype=15\nfile1=Cube.trp\n", a, "NotSeries"));
    other.intensity = 80;
    Insert3DSeriesTransitions(other);
    EXPECT_FALSE(other.Cancelled());
}

} // namespace
