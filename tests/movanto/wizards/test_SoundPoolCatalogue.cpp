// The catalogue over a pool tree on disk: pools, instrument folders and their order, loops and
// harmony variants, lookups, the sources and the description files.
#include "wizards/HarmonyFiles.h"
#include "wizards/SharedSoundPoolInfo.h"
#include "wizards/SoundPoolInfo.h"

#include "core/ProgramPaths.h"
#include "win32/fileapi.h"

#include "WizardsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using wizardstest::Touch;
using wizardstest::WriteWave;

namespace {

// Builds small folder trees in a temporary directory and checks what the catalogue answers about
// them through its interface. A test writes its files first, then calls Use, which sets the user
// folder and hands out the fixture's catalogue; the getters scan on demand, so few tests start a
// scan themselves. Pools and instruments are mostly looked up by name before their indices are
// used. The user folder, the mount table path and the volume label cache outlive a test, so
// TearDown resets them all. A second fixture adds a simulated disc, and the last test covers the
// catalogue shared between handles.
class SoundPoolCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool root lies one level below MyPools, the folder most tests pass to Use, so the
        // catalogue has to search down to Styles by itself.
        root = dir.path() / "MyPools" / "Styles";
        ForgetCachedVolumeLabel();
    }
    void TearDown() override {
        SetSoundPoolHDDirectory(nullptr);
        win32::SetMountInfoFileForTesting(nullptr);
        ForgetCachedVolumeLabel();
    }
    // Loops x1..x3 (and more) of a harmony folder, plain files elsewhere.
    void MakeTechno() {
        const fs::path techno = root / "Techno";
        // The bass files carry the numbers 1, 2, 3 and 5, with a gap at 4, while slap has just two
        // variants. Several tests count on exactly this set.
        for (const char* f : {"bass1.wav", "bass2.wav", "bass3.wav", "bass5.wav", "slap1.wav", "slap2.wav"})
            WriteWave(techno / "Bass" / f, 4800);
        // beat1 and beata both read as number 1 of the loop beat, fill_ has number 0, and legend1
        // and drumintro are kept apart as an end and an intro part.
        for (const char* f : {"beat1.wav", "beata.wav", "fill_.wav", "legend1.wav", "drumintro.wav"})
            Touch(techno / "Drums" / f);
        Touch(techno / "Pads" / "pad1.wav");
        Touch(techno / "Pads" / "pad2.wav");
        Touch(techno / "Pads" / "pad3.wav");
        Touch(techno / "Vocal Shouts" / "hey1.wav");
        Touch(techno / "Melodies" / "lead1.ogg");
        Touch(techno / "Empty" / "readme.txt");
        // Part A holds a media file and becomes an instrument named by both folder levels; Part B
        // has only text and must not appear.
        Touch(techno / "Construction_Set" / "Part A" / "a1.wav");
        Touch(techno / "Construction_Set" / "Part B" / "nothing.txt");
    }
    // Takes the folder to search from, not the pool root itself. The fixture keeps ownership of
    // the returned catalogue, so the pointer dies when a test replaces that member.
    CGlobalCDSoundPoolInfo* Use(const fs::path& userFolder) {
        SetSoundPoolHDDirectory(userFolder.c_str());
        return catalogue.get();
    }
    // Gives the index of the first pool with this name, ignoring case, or -1. Tests that use the
    // result as an index assert first that it is not negative.
    int Pool(CSoundPoolInfoInterface& c, const char* name) {
        for (int p = 0; p < c.GetPoolCount(); ++p)
            if (c.GetPoolName(p).CompareNoCase(name) == 0)
                return p;
        return -1;
    }
    // A construction set part is found only under its joined name, such as Construction_Set/Part
    // A.
    int Instrument(CSoundPoolInfoInterface& c, int pool, const char* name) {
        for (int i = 0; i < c.GetInstrumentCount(pool); ++i)
            if (c.GetInstrumentName(pool, i).CompareNoCase(name) == 0)
                return i;
        return -1;
    }
    testsupport::ScopedTempDir dir;
    fs::path root;
    std::unique_ptr<CGlobalCDSoundPoolInfo> catalogue = std::make_unique<CGlobalCDSoundPoolInfo>();
};

TEST_F(SoundPoolCatalogueTest, UserFolderIsFoundAndItsPoolsListed) {
    MakeTechno();
    Touch(root / "Tiny" / "Sub" / "notmedia.txt"); // a pool without instruments goes
    Touch(root / "Trance" / "Bass" / "b1.wav");
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    EXPECT_EQ(c.GetSourceCount(true), 1);
    EXPECT_STREQ(c.GetSourceLabel(0), "Ma banque sonore");
    EXPECT_STREQ(c.GetSourceName(0), "");
    EXPECT_FALSE(c.IsCDSource(0));
    EXPECT_STREQ(c.GetSourceRoot(0), (root.string() + "/").c_str());
    EXPECT_EQ(c.GetCurrentSource(), 0);
    ASSERT_EQ(c.GetPoolCount(), 2);
    // The two names are compared as a set, so the test does not depend on the order in which the
    // folders are read.
    std::set<std::string> pools{std::string(c.GetPoolName(0)), std::string(c.GetPoolName(1))};
    EXPECT_EQ(pools, (std::set<std::string>{"Techno", "Trance"}));
    // With two pools, index 2 is the first one past the end and gives an empty name rather than an
    // error.
    EXPECT_STREQ(c.GetPoolName(2), "");
    EXPECT_STREQ(c.GetPoolPath(Pool(c, "Techno")), (root.string() + "/Techno/").c_str());
    EXPECT_TRUE(c.IsValid());
    EXPECT_TRUE(c.IsScanned());
}

TEST_F(SoundPoolCatalogueTest, InstrumentsAreReorderedAndConstructionSetsAppended) {
    MakeTechno();
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    const int p = Pool(c, "Techno");
    ASSERT_GE(p, 0);
    // Seven folders were made directly in Techno. Empty drops out and Construction_Set counts
    // through Part A alone, which leaves six.
    ASSERT_EQ(c.GetInstrumentCount(p), 6);
    // Drums, bass, melodies and vocals have fixed places at 0, 1, 3 and 4. Pads and the
    // construction set part share indices 2 and 5, whose order is left open here.
    EXPECT_STREQ(c.GetInstrumentName(p, 0), "Drums");
    EXPECT_STREQ(c.GetInstrumentName(p, 1), "Bass");
    EXPECT_STREQ(c.GetInstrumentName(p, 3), "Melodies");
    EXPECT_STREQ(c.GetInstrumentName(p, 4), "Vocal Shouts");
    std::set<std::string> rest;
    for (int i = 0; i < 6; ++i)
        rest.insert(std::string(c.GetInstrumentName(p, i)));
    EXPECT_TRUE(rest.count("Construction_Set/Part A"));
    EXPECT_FALSE(rest.count("Construction_Set/Part B"));
    EXPECT_FALSE(rest.count("Empty"));
    EXPECT_STREQ(c.GetInstrumentPath(p, 1), (root.string() + "/Techno/Bass/").c_str());
    // A pool holds at most 32 instruments, so 32 is past the end however full the pool is.
    EXPECT_STREQ(c.GetInstrumentName(p, 32), "");
    EXPECT_EQ(c.GetInstrumentCount(99), 0);
}

TEST_F(SoundPoolCatalogueTest, ReorderRulesAsTable) {
    struct Case {
        std::vector<const char*> folders;
        // Expected names from index 0 upwards. A row may be shorter than five, and then the later
        // places are not checked.
        std::vector<const char*> firstFive;
    };
    // Zeta is in each row as a name that must not take a checked place. An exact Drums wins over
    // DrumLoops, Percussion leads only in the row without Beats, Melody wins over Melo, and
    // SubBass shows that the word may stand at the end of a name.
    const Case cases[] = {
        {{"Zeta", "DrumLoops", "Drums", "SubBass"}, {"Drums", "SubBass"}},
        {{"Zeta", "DrumA", "DrumB"}, {"DrumB"}},
        {{"Zeta", "Kickdrum"}, {"Kickdrum"}},
        {{"Zeta", "Beats", "Percussion"}, {"Beats"}},
        {{"Zeta", "Percussion", "Alpha"}, {"Percussion"}},
        {{"Zeta", "Scratches", "Harmonies", "Melo", "Melody"}, {"Scratches", "", "Harmonies", "Melody"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row becomes a pool of its own, P0 to P5, so one scan serves the whole table. The
        // counter left in n then drives the checking loop.
        const fs::path pool = root / ("P" + std::to_string(n++));
        for (const char* f : c.folders)
            Touch(pool / f / "x1.wav");
    }
    CSoundPoolInfoInterface& cat = *Use(dir.path() / "MyPools");
    for (int k = 0; k < n; ++k) {
        const int p = Pool(cat, ("P" + std::to_string(k)).c_str());
        ASSERT_GE(p, 0);
        // An entry that starts with the terminating zero is skipped, which lets the last row check
        // indices 2 and 3 without saying anything about index 1.
        for (size_t i = 0; i < cases[k].firstFive.size(); ++i)
            if (*cases[k].firstFive[i])
                EXPECT_STREQ(cat.GetInstrumentName(p, int(i)), cases[k].firstFive[i])
                    << "case " << k << " at " << i;
    }
}

TEST_F(SoundPoolCatalogueTest, LoopsVariantsAndHarmonies) {
    MakeTechno();
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    const int p = Pool(c, "Techno");
    const int bass = Instrument(c, p, "Bass");
    const int drums = Instrument(c, p, "Drums");
    ASSERT_GE(bass, 0);
    EXPECT_EQ(c.LoadInstrument(p, bass), 3); // harmony files 1, 2, 3, then none for 4
    EXPECT_TRUE(c.HasHarmonies(p, bass));
    // Six files make two loops because they are grouped by base name, bass and slap.
    ASSERT_EQ(c.GetLoopCount(p, bass), 2);
    // The loop with more harmony variants comes first.
    EXPECT_STREQ(c.GetLoopName(p, bass, 0, nullptr), "bass");
    // This counts the variants present, not the unbroken run: 1, 2, 3 and 5 give 4 here, although
    // LoadInstrument answered 3.
    EXPECT_EQ(c.GetHarmonyCount(p, bass, 0, false), 4);
    EXPECT_EQ(c.GetHarmonyCount(p, bass, 1, false), 0); // slap1, slap2: fewer than 3
    EXPECT_EQ(c.GetVariantCount(p, bass, 0), 4);
    EXPECT_EQ(c.GetVariantHarmony(p, bass, 0, 3), 4); // bass5 is harmony step 4 (0-based)
    // The record pointer is an optional output. It starts as null so that the check below proves
    // it was set.
    WIN32_FIND_DATA* record = nullptr;
    EXPECT_STREQ(c.GetVariantFile(p, bass, 0, 0, &record), "bass1.wav");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->cFileName, "bass1.wav");
    EXPECT_EQ(c.GetLoopFileCount(p, bass, 0), 4);
    EXPECT_EQ(c.GetFileCount(p, bass), 6);
    // Counted over all loops of the folder: bass1 and slap1 both have number 1.
    EXPECT_EQ(c.GetHarmonyFileCount(p, bass, 1), 2);
    // The harmony is given 1-based here, so 5 means bass5, while GetVariantHarmony reports the
    // same file as 4.
    EXPECT_STREQ(c.GetLoopFilePath(p, bass, 0, 5, nullptr),
                 (root.string() + "/Techno/Bass/bass5.wav").c_str());
    // Number 4 is the gap in the bass files. The answer is empty; no neighbouring variant is put
    // in its place.
    EXPECT_STREQ(c.GetLoopFilePath(p, bass, 0, 4, nullptr), "");
    // A harmony of -1 asks for no particular one and gets the first file of the loop.
    EXPECT_STREQ(c.GetLoopFilePath(p, bass, 0, -1, nullptr),
                 (root.string() + "/Techno/Bass/bass1.wav").c_str());
    // Any of the four bass files may come back, so only the part of the path they have in common
    // is checked.
    const CString any = c.GetLoopFilePath(p, bass, 0, SOUNDPOOL_RANDOM_HARMONY, nullptr);
    EXPECT_TRUE(any.Find("/Techno/Bass/bass") >= 0) << any.GetString();
    CString path;
    // The optional last argument receives the full path of the loop's first file.
    c.GetLoopName(p, bass, 0, &path);
    EXPECT_STREQ(path, (root.string() + "/Techno/Bass/bass1.wav").c_str());

    // Drums: intro and end parts apart, "legend1" an end part; no harmony folder.
    ASSERT_GE(drums, 0);
    c.LoadInstrument(p, drums);
    EXPECT_EQ(c.GetIntroCount(p, drums), 1);
    EXPECT_STREQ(c.GetIntroFile(p, drums, 0), "drumintro.wav");
    EXPECT_EQ(c.GetEndCount(p, drums), 1);
    EXPECT_STREQ(c.GetEndFile(p, drums, 0), "legend1.wav");
    EXPECT_FALSE(c.HasHarmonies(p, drums));
    // Only beat1, beata and fill_ count; the intro and end parts have lists of their own.
    EXPECT_EQ(c.GetFileCount(p, drums), 3);
    EXPECT_EQ(c.GetHarmonyFileCount(p, drums, 0), 1); // fill_ has number 0
    // beata has number 1 as well, from its letter, so this also fixes that beat1 stands ahead of
    // it.
    EXPECT_STREQ(c.GetHarmonyFile(p, drums, 1, 0), "beat1.wav");
    EXPECT_STREQ(c.GetFileName(p, drums, 99), "");
}

TEST_F(SoundPoolCatalogueTest, HarmonyCountRulesAsTable) {
    struct Case {
        std::vector<const char*> files;
        int count;
    };
    // Three variants are the least that count. Adding xa to a good set spoils it, as its letter
    // reads as number 1, which x1 already has; adding x8 spoils it too, 8 being above the highest
    // harmony number, 7.
    const Case cases[] = {
        {{"x1.wav", "x2.wav"}, 0},           {{"x1.wav", "x2.wav", "x3.wav", "xa.wav"}, 0},
        {{"x1.wav", "x2.wav", "x3.wav"}, 3}, {{"x1.wav", "x2.wav", "x3.wav", "x8.wav"}, 0},
        {{"x1.wav", "x2.wav", "x3.avi"}, 0}, // a video variant: no harmony folder
    };
    // Each row gets its own instrument folder, I0 to I4, in one pool. The folders are found again
    // by name, since their order is not the table's order.
    for (size_t k = 0; k < std::size(cases); ++k)
        for (const char* f : cases[k].files)
            Touch(root / "Pool" / ("I" + std::to_string(k)) / f);
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    const int p = Pool(c, "Pool");
    for (size_t k = 0; k < std::size(cases); ++k) {
        const int i = Instrument(c, p, ("I" + std::to_string(k)).c_str());
        ASSERT_GE(i, 0);
        EXPECT_EQ(c.GetHarmonyCount(p, i, 0, false), cases[k].count) << "case " << k;
    }
}

TEST_F(SoundPoolCatalogueTest, FilesAreLocatedByPoolInstrumentLoopAndHarmony) {
    MakeTechno();
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    const int p = Pool(c, "Techno");
    const int bass = Instrument(c, p, "Bass");
    // All four start at -1, so a value left unwritten by LocateFile would show up in the checks.
    int pool = -1, instrument = -1, loop = -1, harmony = -1;
    const std::string bass2 = root.string() + "/Techno/Bass/bass2.wav";
    // The harmony comes back 1-based: bass2 gives 2. The index outputs are optional, and later
    // calls pass null for them.
    EXPECT_TRUE(c.LocateFile(CString(bass2.c_str()), &pool, &instrument, &loop, &harmony));
    EXPECT_EQ(pool, p);
    EXPECT_EQ(instrument, bass);
    EXPECT_EQ(loop, 0);
    EXPECT_EQ(harmony, 2);
    EXPECT_TRUE(c.IsHarmonyFile(bass2.c_str()));
    // Backslashes are read as separators, names compare ignoring case.
    std::string backslashed = root.string() + "\\TECHNO\\bass\\BASS3.WAV";
    EXPECT_TRUE(c.LocateFile(CString(backslashed.c_str()), nullptr, nullptr, nullptr, nullptr));
    // slap1 ends in a valid number, but its loop has only two variants, so it is no harmony file.
    EXPECT_FALSE(c.IsHarmonyFile((root.string() + "/Techno/Bass/slap1.wav").c_str()));
    // The folder is known but holds no such file, so a plausible name alone is not enough.
    EXPECT_FALSE(c.LocateFile(CString((root.string() + "/Techno/Bass/other1.wav").c_str()), nullptr, nullptr,
                              nullptr, nullptr));
    // The last three path parts match a real file, yet the path lies outside the source root and
    // must be refused.
    EXPECT_FALSE(c.LocateFile(CString((dir.str() + "/Elsewhere/Techno/Bass/bass1.wav").c_str()), nullptr,
                              nullptr, nullptr, nullptr));
    // Construction sets have two folder levels: not found by single names.
    EXPECT_FALSE(c.FindPoolAndInstrument(
        CString((root.string() + "/Techno/Construction_Set/Part A/").c_str()), nullptr, nullptr));
    EXPECT_TRUE(
        c.FindPoolAndInstrument(CString((root.string() + "/Techno/Bass/").c_str()), &pool, &instrument));
    CString found;
    EXPECT_TRUE(c.FindHarmonyFile(p, bass, &found, "bass", 5));
    EXPECT_STREQ(found, "bass5.wav");
    // On failure the output is emptied: found still held bass5.wav from the call before.
    EXPECT_FALSE(c.FindHarmonyFile(p, bass, &found, "bass", 6));
    EXPECT_STREQ(found, "");
    CString base;
    // Takes the full path of any variant, here the second, and gives the loop's index along with
    // its base name.
    EXPECT_EQ(c.FindLoopIndex(p, bass2.c_str(), &base), 0);
    EXPECT_STREQ(base, "bass");
}

TEST_F(SoundPoolCatalogueTest, LimitsKeepTheFirstSixteenPoolsAndThirtyTwoInstruments) {
    // Twenty pools against a limit of sixteen; Pool0 then gets forty more folders beside Bass, 41
    // against a limit of 32.
    for (int p = 0; p < 20; ++p)
        Touch(root / ("Pool" + std::to_string(p)) / "Bass" / "b1.wav");
    for (int i = 0; i < 40; ++i)
        Touch(root / "Pool0" / ("Inst" + std::to_string(i)) / "x1.wav");
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    EXPECT_EQ(c.GetPoolCount(), 16);
    const int p = Pool(c, "Pool0");
    // Which sixteen pools are kept depends on the order the folders are read in, so Pool0 may be
    // missing and its exact count is checked only when it is there.
    if (p >= 0)
        EXPECT_EQ(c.GetInstrumentCount(p), 32);
    for (int k = 0; k < 16; ++k)
        EXPECT_LE(c.GetInstrumentCount(k), 32);
    // An index past the last pool is ignored and the current pool stays 0; the valid index 3 is
    // then taken.
    c.SetCurrentPool(20);
    EXPECT_EQ(c.GetCurrentPool(), 0);
    c.SetCurrentPool(3);
    EXPECT_EQ(c.GetCurrentPool(), 3);
}

TEST_F(SoundPoolCatalogueTest, RootSearchSkipsDemosAndPrefersStyles) {
    // Three folders could serve as the root. The one under demos is passed over, and the one with
    // styles in its name wins over Extra.
    Touch(dir.path() / "Start" / "demos" / "Pool" / "Bass" / "d1.wav");
    Touch(dir.path() / "Start" / "Extra" / "Pool" / "Bass" / "e1.wav");
    Touch(dir.path() / "Start" / "My styles" / "Pool" / "Bass" / "s1.wav");
    // The media file's folder is five levels below Deep, one more than the search goes down, so no
    // root is found there.
    Touch(dir.path() / "Deep" / "a" / "b" / "c" / "d" / "e" / "x1.wav");
    CGlobalCDSoundPoolInfo& c = *catalogue;
    // The second argument becomes the name of the source, which SourceName returns afterwards.
    EXPECT_STREQ(c.FindRoot((dir.str() + "/Start").c_str(), "Name", true),
                 (dir.str() + "/Start/My styles/").c_str());
    EXPECT_STREQ(c.SourceName(), "Name");
    EXPECT_STREQ(c.FindRoot((dir.str() + "/Deep").c_str(), nullptr, true), "");
    // Four levels below the start folder are still found: the instrument two below the root.
    Touch(dir.path() / "Four" / "a" / "b" / "Pool" / "Bass" / "x1.wav");
    EXPECT_STREQ(c.FindRoot((dir.str() + "/Four").c_str(), nullptr, true),
                 (dir.str() + "/Four/a/b/").c_str());
}

TEST_F(SoundPoolCatalogueTest, FolderLinkLoopsEndTheScan) {
    Touch(root / "Pool" / "Bass" / "b1.wav");
    // One link leads from the instrument folder back to its pool, the other from the pool back to
    // the root. Following them without a stop would never end, and counting them would add pools
    // or loops.
    fs::create_directory_symlink(root / "Pool", root / "Pool" / "Bass" / "again");
    fs::create_directory_symlink(root, root / "Pool" / "Loop");
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    ASSERT_EQ(c.GetPoolCount(), 1);
    const int bass = Instrument(c, 0, "Bass");
    ASSERT_GE(bass, 0);
    EXPECT_EQ(c.GetLoopCount(0, bass), 1);
}

TEST_F(SoundPoolCatalogueTest, OutOfRangeIndicesAnswerEmptyValues) {
    MakeTechno();
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    EXPECT_STREQ(c.GetSourceLabel(5), "");
    EXPECT_STREQ(c.GetSourceRoot(-1), "");
    EXPECT_FALSE(c.SelectSource(7));
    EXPECT_EQ(c.GetLoopCount(0, 40), 0);
    EXPECT_STREQ(c.GetLoopName(0, 0, 999, nullptr), "");
    // The answer is -1 and not 0, because 0 is a valid harmony step here.
    EXPECT_EQ(c.GetVariantHarmony(0, 0, 999, 0), -1);
    EXPECT_STREQ(c.GetVariantFile(0, 0, 0, 999, nullptr), "");
    EXPECT_EQ(c.GetHarmonyFileCount(0, 0, 10), 0);
    EXPECT_STREQ(c.GetHarmonyFile(0, 0, -1, 0), "");
    EXPECT_FALSE(c.HasHarmonies(-1, 0));
    EXPECT_EQ(c.Reserved(), 0);
}

TEST_F(SoundPoolCatalogueTest, NoSourceReportsAndAnswersEmpty) {
    // This folder is never created, so the search has nowhere to start.
    CSoundPoolInfoInterface& c = *Use(dir.path() / "Nothing");
    EXPECT_FALSE(c.Scan());
    EXPECT_EQ(c.GetPoolCount(), 0);
    EXPECT_EQ(c.GetSourceCount(false), 0);
    EXPECT_FALSE(c.IsValid());
}

TEST_F(SoundPoolCatalogueTest, SelectingAnotherSourceDropsTheTables) {
    MakeTechno();
    Touch(dir.path() / "Other" / "Pools" / "House" / "Keys" / "k1.wav");
    CSoundPoolInfoInterface& c = *Use(dir.path() / "MyPools");
    const int p = Pool(c, "Techno");
    const int bass = Instrument(c, p, "Bass");
    // Asking for the variants fills the tables of the first source, so there is something to drop
    // when the source changes.
    EXPECT_EQ(c.GetVariantCount(p, bass, 0), 4);
    auto& g = *catalogue;
    // Searching a new root on the same catalogue replaces its source; Use is not called again.
    g.FindRoot((dir.str() + "/Other").c_str(), nullptr, true);
    ASSERT_EQ(c.GetPoolCount(), 1);
    EXPECT_STREQ(c.GetPoolName(0), "House");
    // The old indices are used on purpose. Pool 0 is now House, which has one instrument, so
    // tables kept from Techno would still answer 6 files here and 2 below.
    EXPECT_EQ(c.GetFileCount(p, bass), 0);
    EXPECT_EQ(c.GetHarmonyFileCount(p, bass, 1), 0);
}

// A folder mounted as an iso9660 disc with a volume label: the drive is a disc source.
class SoundPoolDiscTest : public SoundPoolCatalogueTest {
protected:
    // Writes a mount table in the Linux mountinfo layout: a root file system, then the disc folder
    // as iso9660 with its label in the source field. Calling it again with another label stands
    // for changing the disc.
    void Mount(const std::string& label) {
        const std::string table = "1 0 0:1 / / rw - ext4 /dev/vda rw\n"
                                  "2 1 0:2 / " +
                                  disc.string() + " ro - iso9660 LABEL=" + label + " ro\n";
        testsupport::WriteFileText(mountInfo, table);
        win32::SetMountInfoFileForTesting(mountInfo.c_str());
    }
    void SetUp() override {
        // The base must run first, since it clears the label cache. No disc is visible until a
        // test calls Mount.
        SoundPoolCatalogueTest::SetUp();
        disc = dir.path() / "cdrom";
        mountInfo = dir.path() / "mountinfo";
        Touch(disc / "Pools" / "Techno" / "Bass" / "bass1.wav");
        Touch(disc / "Pools" / "Techno" / "Bass" / "bass2.wav");
        Touch(disc / "Pools" / "Techno" / "Bass" / "bass3.wav");
        Touch(disc / "Pools" / "OTN" / "Bass" / "o1.wav");
        // Sample3 is longer than a table entry holds, and Ba* is a pattern that matches the Bass
        // folder; both are checked by the tests below.
        WriteFileText(disc / "Pools" / "Techno" / "bpm.INF",
                      "[HarmonyTable]\nSample1=C\nSample3=a value longer than fifteen\nScale=Dur\n"
                      "InstrumentsWithHarmonies=Ba*\n[Tempo]\nBPM=100\n");
    }
    static void WriteFileText(const fs::path& p, const std::string& t) { testsupport::WriteFileText(p, t); }
    fs::path disc, mountInfo;
};

TEST_F(SoundPoolDiscTest, DiscLabelHidesPoolsAndIsCheckedAgain) {
    Mount("BASIC_6A");
    // There is no user folder at this path, so the disc is the only source.
    CSoundPoolInfoInterface& c = *Use(dir.path() / "NoUserFolder");
    ASSERT_EQ(c.GetSourceCount(true), 1);
    EXPECT_TRUE(c.IsCDSource(0));
    EXPECT_TRUE(c.IsCurrentSourceCD());
    EXPECT_STREQ(c.GetSourceName(0), "BASIC_6A");
    EXPECT_STREQ(c.GetSourceRoot(0), (disc.string() + "/Pools/").c_str());
    ASSERT_EQ(c.GetPoolCount(), 1);
    EXPECT_STREQ(c.GetPoolName(0), "Techno"); // "OTN" hidden on this disc
    EXPECT_TRUE(c.HasHarmonies(0, 0));
    // The description was read from the disc and kept per user under label\pool.
    CString cache;
    GetHarmonyFilePath(&cache);
    char value[64] = {};
    // The section name joins label and pool with a backslash, so equally named pools on different
    // discs keep separate entries.
    GetPrivateProfileStringA("BASIC_6A\\Techno", "InstrumentsWithHarmonies", "", value, sizeof value, cache);
    EXPECT_STREQ(value, "Ba*");
    EXPECT_STRNE(cache, GetShippedHarmonyFilePath()); // never the program folder's shipped file
    EXPECT_TRUE(fs::exists(cache.GetString()));
    // An outside reader finds the section too (crudini comes with the test dependencies).
    ASSERT_TRUE(testsupport::HaveTool("crudini"));
    std::string read;
    ASSERT_EQ(testsupport::RunCommand("crudini --get '" + std::string(cache.GetString()) +
                                          "' 'BASIC_6A\\Techno' InstrumentsWithHarmonies",
                                      &read),
              0);
    EXPECT_EQ(read, "Ba*\n");

    // Another disc in the drive: after the label cache's two seconds the catalogue is cleared.
    Mount("OTHER_DISC");
    // The old label is still answered from the cache, so the change goes unnoticed at first. The
    // sleep of 2100 ms then steps just past the two seconds.
    EXPECT_TRUE(c.IsValid());
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(c.IsScanned());
}

TEST_F(SoundPoolDiscTest, AudioDiscsAndOtherLabelsAsTable) {
    struct Case {
        const char* label;
        int pools;
        int sources;
    };
    // basic6a hides OTN just as BASIC_6A does, so case and underscore do not matter, while BASC6A
    // and BASIC_6C show both pools. An audio label still counts as a source.
    const Case cases[] = {{"Audio_CD", 2, 1}, {"basic6a", 1, 1}, {"BASC6A", 2, 1}, {"BASIC_6C", 2, 1}};
    for (const Case& k : cases) {
        Mount(k.label);
        // Without this the label of the previous row could still be answered from the cache, as
        // the rows follow each other within two seconds.
        ForgetCachedVolumeLabel();
        // A new catalogue starts without the tables of the previous label. It must be made before
        // Use, which returns a pointer to it.
        catalogue = std::make_unique<CGlobalCDSoundPoolInfo>();
        CSoundPoolInfoInterface& c = *Use(dir.path() / "NoUserFolder");
        EXPECT_EQ(c.GetSourceCount(true), k.sources) << k.label;
        EXPECT_EQ(c.GetPoolCount(), k.pools) << k.label;
    }
}

TEST_F(SoundPoolDiscTest, HarmonyTableIsReadCutAndCached) {
    Mount("BASIC_6A");
    const std::string file = disc.string() + "/Pools/Techno/Bass/bass1.wav";
    CString bpm;
    // The last argument is the number of folders to go up from the file's own: 1 reaches the pool,
    // 0 stays in Bass. An existing file is returned with its spelling on disk, here bpm.INF.
    ASSERT_TRUE(GetBpmInfPath(file.c_str(), &bpm, 1));
    EXPECT_STREQ(bpm, (disc.string() + "/Pools/Techno/bpm.INF").c_str());
    // Bass has no description file, yet the call succeeds and gives the path with the default
    // spelling.
    ASSERT_TRUE(GetBpmInfPath(file.c_str(), &bpm, 0));
    EXPECT_STREQ(bpm, (disc.string() + "/Pools/Techno/Bass/BPM.inf").c_str());
    ASSERT_TRUE(GetBpmInfPath(file.c_str(), &bpm, 1));
    EXPECT_TRUE(LoadHarmonyTable(bpm, "HarmonyTable"));
    EXPECT_STREQ(HarmonyTable().sample[0], "C");
    // Sample3 lands at index 2 and is cut to fifteen characters, the blank after "longer" being
    // the fifteenth.
    EXPECT_STREQ(HarmonyTable().sample[2], "a value longer ");
    EXPECT_STREQ(HarmonyTable().scale, "Dur");
    EXPECT_FALSE(LoadHarmonyTable(bpm, "NoSection"));
    CString section;
    // Brackets and the line break are taken out of the label, as they would break the section
    // header in the description file.
    EXPECT_TRUE(MakeHarmonySectionName(file.c_str(), "Label [x]\n", &section, nullptr));
    EXPECT_STREQ(section, "Label x\\Techno");
    EXPECT_FALSE(MakeHarmonySectionName(file.c_str(), "audio cd", &section, nullptr));
    // A null label means the label of the mounted disc, which Mount set to BASIC_6A.
    EXPECT_TRUE(MakeHarmonySectionName(file.c_str(), nullptr, &section, nullptr));
    EXPECT_STREQ(section, "BASIC_6A\\Techno");
}

TEST_F(SoundPoolCatalogueTest, UnwritableCacheStillReadsTheDescription) {
    Touch(root / "Pool" / "Keys" / "k1.wav");
    Touch(root / "Pool" / "Keys" / "k2.wav");
    testsupport::WriteFileText(root / "Pool" / "BPM.inf",
                               "[HarmonyTable]\nInstrumentsWithoutHarmonies=Keys\n");
    CString cache;
    GetHarmonyFilePath(&cache);
    fs::create_directories(fs::path(cache.GetString()).parent_path());
    // A file left by an earlier run would make the next line fail, so whatever is there goes
    // first. The parent folder must exist too, since create_directory makes one level only.
    fs::remove_all(cache.GetString());
    fs::create_directory(cache.GetString()); // a folder where the file would go
    CStringArray list;
    // The list must come from the pool's own BPM.inf, because nothing can be stored at the cache
    // path.
    EXPECT_TRUE(
        ReadInstrumentsWithoutHarmonies((root.string() + "/Pool/Keys/k1.wav").c_str(), "LABEL", &list));
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_STREQ(list.GetAt(0), "Keys");
    EXPECT_FALSE(ReadInstrumentsWithHarmonies((root.string() + "/Pool/Keys/k1.wav").c_str(), "LABEL", &list));
    // The folder has to go again, or later tests could not write their cache file.
    fs::remove_all(cache.GetString());
}

TEST(SharedSoundPoolInfo, HandlesShareOneCatalogueThatGoesWithTheLast) {
    EXPECT_EQ(SharedSoundPoolInfo(), nullptr);
    {
        CCDSoundPoolInfo a;
        CGlobalCDSoundPoolInfo* shared = SharedSoundPoolInfo();
        ASSERT_NE(shared, nullptr);
        {
            CCDSoundPoolInfo b;
            EXPECT_EQ(SharedSoundPoolInfo(), shared);
            EXPECT_EQ(SharedSoundPoolHandleCount(), 2);
            // The second handle is used and then destroyed. The count falls back to 1, but the
            // shared catalogue must stay at the same address for the first handle.
            b.SetCurrentPool(0);
        }
        EXPECT_EQ(SharedSoundPoolHandleCount(), 1);
        EXPECT_EQ(SharedSoundPoolInfo(), shared);
    }
    EXPECT_EQ(SharedSoundPoolInfo(), nullptr);
    // Makes the creation for the next handle fail, so that handle has no catalogue behind it and
    // must answer each call with a default.
    FailNextSharedSoundPoolCreation();
    CCDSoundPoolInfo none;
    EXPECT_EQ(SharedSoundPoolInfo(), nullptr);
    EXPECT_EQ(none.GetPoolCount(), 0);
    EXPECT_EQ(none.GetCurrentPool(), -1);
    EXPECT_FALSE(none.Scan());
    EXPECT_STREQ(none.GetPoolName(0), "");
    // 77 is an arbitrary mark: without a catalogue LocateFile must leave its outputs untouched.
    int pool = 77;
    EXPECT_FALSE(none.LocateFile("x", &pool, nullptr, nullptr, nullptr));
    EXPECT_EQ(pool, 77);
}

} // namespace
