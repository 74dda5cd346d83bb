// The style list: which folders the scan registers, the display order, the style effect files,
// the length limits an effect file gives an object, and the object counter.
#include "StyleFixture.h"

namespace {

using styletest::kRate;
using styletest::StyleTest;

// Gives the style names in display order. The other two outputs of ListVideoStyles, the current
// name and the records, may be null when they are not wanted.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    ListVideoStyles(&names, nullptr, nullptr);
    return names;
}

TEST_F(StyleTest, ScanFindsStyleFoldersOneLevelDownAndThroughIniFolders) {
    StyleDir("Travel", "[Style]\nname=Travel\n[1]\nname=a\n");
    // Extra lies inside a folder that is a style itself and is not registered. Inner is at the
    // same depth but is found, because its folder name ends in .ini.
    Write(Styles() + "Travel/Extra/style.ini", "[Style]\nname=Extra\n");
    Write(Styles() + "Loose/readme.txt", "x");
    Write(Styles() + "Loose/Inner.ini/style.ini", "[Style]\nname=Inner\n");
    // The result 1 reports success, not a count: this scan registers two styles.
    EXPECT_EQ(ScanVideoStyleFolder(nullptr, Styles().c_str(), 0), 1);
    std::vector<std::string> names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Inner", "Travel"}));

    // Scanning again registers nothing new; the path without its slash is another folder.
    ScanVideoStyleFolder(nullptr, Styles().c_str(), 0);
    EXPECT_EQ(SampleBase->sb_VideoStyleList.count, 2);
    // Folders are told apart by their path text, so the same directory without its final slash
    // adds a third record.
    const std::string bare = Styles() + "Travel";
    EXPECT_EQ(RegisterVideoStyleFolder(nullptr, bare.c_str()), 1);
    EXPECT_EQ(SampleBase->sb_VideoStyleList.count, 3);
    // Outside the style folder nothing registers.
    Write(dir.file("Elsewhere/style.ini"), "[Style]\nname=No\n");
    EXPECT_EQ(RegisterVideoStyleFolder(nullptr, dir.file("Elsewhere/").c_str()), 0);
    EXPECT_EQ(ScanVideoStyleFolder(nullptr, nullptr, 0), 0);
}

TEST_F(StyleTest, DisplayOrderSortValuesFirstThenNamesIgnoringCase) {
    const char* styles[][2] = {{"e5a", "5"}, {"beta", "-1"}, {"two", "2"}, {"Alpha", "-1"}, {"e5b", "5"}};
    for (auto& s : styles)
        Load(std::string("[Style]\nname=") + s[0] + "\nsort=" + s[1] + "\n", nullptr, s[0]);
    // A sort value of -1 means none given, so Alpha and beta follow the styles with 5 instead of
    // leading the list.
    EXPECT_EQ(Names(), (std::vector<std::string>{"two", "e5a", "e5b", "Alpha", "beta"}));
    std::vector<VideoStyleListEntry*> records;
    ListVideoStyles(nullptr, nullptr, &records);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_STREQ(records[3]->vs_Name, "Alpha");
    ASSERT_EQ(SelectStyleByName("beta"), 1);
    std::string current;
    ListVideoStyles(nullptr, &current, nullptr);
    EXPECT_EQ(current, "beta");
    EXPECT_EQ(GetCurrentStyle(), records[4]);
    // Selecting needs the exact spelling, while VideoStyleExists ignores case, so a name that
    // exists may still fail to be selected.
    EXPECT_EQ(SelectStyleByName("BETA"), 0); // the exact name only
    EXPECT_TRUE(VideoStyleExists("BETA"));
    EXPECT_FALSE(VideoStyleExists("gamma"));
}

TEST_F(StyleTest, StyleEffectFilesNeedTheFolderAndTheKind) {
    Write(Effects() + "Pack/style.ini", "[Style]\nname=p\n");
    Write(Effects() + "Plain/a.cfx", "x");
    // The kinds are bits: 1 admits .cfx, 2 admits .tfx and 3 both, with the extension's case
    // ignored. Below the effects folder the containing folder must have a style.ini, so Plain
    // fails even with 3; below the style folder none is needed. The decision rests on the path:
    // the effect files in Pack and Any are never written, yet they match.
    struct Case {
        std::string path;
        int kinds;
        int want;
    } cases[] = {
        {Effects() + "Pack/A.CFX", 1, 1},  {Effects() + "Pack/a.tfx", 1, 0}, {Effects() + "Pack/a.tfx", 2, 1},
        {Effects() + "Plain/a.cfx", 3, 0}, {Styles() + "Any/x.cfx", 1, 1},   {dir.file("x.cfx"), 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVideoStyleEffectFile(c.path.c_str(), c.kinds), c.want) << c.path;
}

TEST_F(StyleTest, EffectFileLengthLimits) {
    ProjektInfo* a = NewArrangement(1);
    ASSERT_NE(a, nullptr);
    const std::string folder = StyleDir("L", "[1]\nname=a\nfile1=both.cfx\nminlength=3\nmaxlength=1\n"
                                             "[2]\nname=b\nfile1=max.cfx\nmaxlength=1\n");
    // Loading with the arrangement turns the limits into samples at its rate, the unit in which
    // the clips are measured.
    LoadVideoStyle(a, folder.c_str());
    // Each clip starts at 2 seconds. For both.cfx the limits contradict each other, minimum 3 and
    // maximum 1, and the minimum wins. MAX.cfx finds max.cfx regardless of case and shortens the
    // picture to 1. A video keeps its length, and so does a picture whose file no entry lists.
    struct Case {
        std::string file;
        SampleInfo* kind;
        double want;
    } cases[] = {{"both.cfx", &picture, 3},
                 {"MAX.cfx", &picture, 1},
                 {"both.cfx", &video, 2},
                 {"none.cfx", &picture, 2}};
    int32_t at = 0;
    for (const Case& c : cases) {
        // Clips lie 20 seconds apart on one track, so a picture grown to 3 seconds does not reach
        // the next one.
        at += 20 * kRate;
        PlayListEntry* o = Clip(a, 0, at, at + 2 * kRate, c.kind);
        ApplyEffectFileLengthLimits(a, o, (folder + c.file).c_str());
        EXPECT_EQ(ObjectLength(o), static_cast<int32_t>(c.want * kRate)) << c.file;
    }
    // A translation.ini section limits only when it has a name.
    Write(dir.file("Fx/translation.ini"), "[named.cfx]\nname=N\nminlength=4\n[bare.cfx]\nminlength=4\n");
    // No loaded style lists this file; its limit comes from the translation.ini beside it, which
    // grows the picture from 2 to 4 seconds.
    PlayListEntry* named = Clip(a, 0, 200 * kRate, 202 * kRate, &picture);
    ApplyEffectFileLengthLimits(a, named, dir.file("Fx/named.cfx").c_str());
    EXPECT_EQ(ObjectLength(named), 4 * kRate);
    PlayListEntry* bare = Clip(a, 0, 300 * kRate, 302 * kRate, &picture);
    ApplyEffectFileLengthLimits(a, bare, dir.file("Fx/bare.cfx").c_str());
    EXPECT_EQ(ObjectLength(bare), 2 * kRate);
}

TEST_F(StyleTest, CountTrackObjectsInRangeCountsOverlaps) {
    ProjektInfo* a = NewArrangement(1);
    Clip(a, 0, 0, 10, &video);
    Clip(a, 0, 10, 20, &picture);
    Clip(a, 0, 20, 30, &video);
    SampleInfo* t = StyleTrack(a, 0);
    // Touching ends do not overlap: 10-20 counts only the middle clip, though its neighbours end
    // and begin there. A range inside one clip, 12-14, still counts it, but the empty range 5-5
    // counts nothing. Mask -1 admits every kind; SI_VIDEO leaves out the picture, giving 2 of 3.
    struct Case {
        int32_t from, to, mask, want;
    } cases[] = {{0, 30, -1, 3},  {5, 15, -1, 2},       {12, 14, -1, 1},
                 {10, 20, -1, 1}, {0, 30, SI_VIDEO, 2}, {5, 5, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CountTrackObjectsInRange(t, c.from, c.to, c.mask), c.want) << c.from << "-" << c.to;
    EXPECT_EQ(CountTrackObjectsInRange(nullptr, 0, 30, -1), 0);
}

} // namespace
