// Decorations over an object: which linked title group belongs to the target, its relative range
// and the object the cursor goes to, its removal, and the paths a decoration package may name.
#include "EasyFxFixture.h"
#include "FakeTrackerOwner.h"
#include "StripCapture.h"

#include "easyfx/ZezaFx_DecoPosition.h"
#include "easyfx/ZezaFx_Decorate.h"
#include "model/CursorStepping.h"
#include "project/AppliedEffectPresets.h"
#include "project/StoredVideoEffects.h"
#include "model/ObjectSearch.h"
#include "model/RubberCurves.h"
#include "model/UndoHistory.h"
#include "objects/SizePositionGeometry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

using easyfxtest::EasyFxTest;

namespace {

// Every test starts with a target from second 10 to 20 on the first track; Member() lays the
// would-be decoration parts on the second. Times go in as seconds, while the objects keep 48000
// units a second, so 15 s reads back as 720000. Tests further down use this fixture too.
class DecorationsTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        target = Add(0, 10, 20, SI_VIDEO);
    }
    // Members belong together through an equal ple_LinkId; 0 stands for unlinked in these tests.
    // snprintf bounds the name by the array and ends it with a zero, so a long name is cut rather
    // than written past the field.
    PlayListEntry* Member(double from, double to, uint32_t kind, int32_t link, const char* name = "") {
        PlayListEntry* o = Add(1, from, to, kind);
        o->ple_LinkId = link;
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        return o;
    }
    PlayListEntry* target = nullptr;
};

TEST_F(DecorationsTest, TheGroupEndsAtMostHalfASecondAfterTheTarget) {
    // The target ends at 20 s, so the limit lies at 20.5 s and is inclusive. With 20.6 the title
    // drops out, the picture with the same link stays in range, and the group still comes back
    // empty because it has no title left.
    const struct {
        double end;
        bool belongs;
    } cases[] = {{20.4, true}, {20.5, true}, {20.6, false}}; // past it only the part is left: no title
    for (const auto& c : cases) {
        PlayListEntry* title = Member(12, c.end, SI_TITLE, 7);
        PlayListEntry* part = Member(12, 15, SI_PICTURE, 7);
        EXPECT_EQ(CollectTfxDecorationGroup(target, arrangement).size(), c.belongs ? 2u : 0u) << c.end;
        // The objects of this round stay on the track; unlinking them keeps them from joining the
        // next round's pair, which uses link 7 again and would then count four members.
        title->ple_LinkId = part->ple_LinkId = 0;
    }
    // Starting before the target keeps an object out.
    Member(9.5, 15, SI_TITLE, 8);
    // The start has no tolerance like the end has: half a second too early (9.5 against 10) is
    // enough to be left out.
    EXPECT_TRUE(CollectTfxDecorationGroup(target, arrangement).empty());
}

// Three links lie over the target: 3 with two pictures, 5 and 9 with a title and a picture each.
// The search has to skip 3 for want of a title and stop at 5, without mixing in the members of 9.
TEST_F(DecorationsTest, TheLowestLinkIdWithATitleIsTaken) {
    PlayListEntry* a = Member(11, 12, SI_PICTURE, 3); // lower, without title: passed over
    Member(11, 12, SI_PICTURE, 3);
    PlayListEntry* t5 = Member(12, 18, SI_TITLE, 5);
    PlayListEntry* p5 = Member(13, 17, SI_PICTURE, 5, "Pos marker");
    Member(14, 16, SI_TITLE, 9);
    Member(14, 16, SI_PICTURE, 9);
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, arrangement);
    // ASSERT rather than EXPECT, since the next lines index the group and would read past its end
    // if it were shorter.
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0], t5);
    EXPECT_EQ(group[1], p5);
    EXPECT_TRUE(HasTfxDecoration(target, arrangement));
    // The name holds "Pos", so the mark is recognised whatever its case.
    EXPECT_EQ(FindTfxDecorationObject(target, arrangement), p5) << "named with POS";
    std::snprintf(t5->ple_SourceFileName, sizeof t5->ple_SourceFileName, "%s", "/deko/bandeau.tfx");
    EXPECT_EQ(GetTfxDecorationName(target, arrangement), "/deko/bandeau.tfx") << "the title's file";
    // The group spans 12 to 18 s and the cursor object 13 to 17 s; both have their middle at 15 s.
    EXPECT_EQ(TfxDecorationMidpoint(target, arrangement), 15 * 48000);
    // Relative values count from the target's start in parts of its length: (12 - 10) / 10 = 0.2
    // for the earliest member start, and (18 - 10) / 10 = 0.8 for the latest end.
    EXPECT_DOUBLE_EQ(TfxDecorationRelStart(target, arrangement), 0.2);
    EXPECT_DOUBLE_EQ(TfxDecorationRelEnd(target, arrangement), 0.8);
    // Without the name mark the choice falls back to the first member of the group that is no
    // title, which is p5 again since t5 is the title.
    p5->ple_Name[0] = 0;
    EXPECT_EQ(FindTfxDecorationObject(target, arrangement), p5) << "the first that is no title";
    (void)a;
}

TEST_F(DecorationsTest, ATargetWithoutLengthAndASingleMember) {
    // With start and end equal the target's length is 0, which cannot serve as a divisor; the
    // relative start and end are then 0.0.
    target->ple_EndZeit = target->ple_StartZeit;
    // Ends 0.2 s after the zero-length target, inside the half second of grace, so the object
    // itself qualifies and only its being alone stops it from making a group.
    Member(10, 10.2, SI_TITLE, 4);
    EXPECT_DOUBLE_EQ(TfxDecorationRelStart(target, arrangement), 0.0);
    EXPECT_DOUBLE_EQ(TfxDecorationRelEnd(target, arrangement), 0.0);
    // One qualifying object is no group: nothing is removed.
    const int32_t undos = GetUndoCount(arrangement);
    EXPECT_FALSE(HasTfxDecoration(target, arrangement));
    EXPECT_FALSE(RemoveTfxDecoration(target, arrangement));
    // A removal that finds nothing must not leave an empty step in the undo history.
    EXPECT_EQ(GetUndoCount(arrangement), undos);
    // -1 means no decoration; 0 could not say so, being a valid position on the timeline.
    EXPECT_EQ(TfxDecorationMidpoint(target, arrangement), -1);
    // Bad input: nothing to look at.
    EXPECT_TRUE(CollectTfxDecorationGroup(nullptr, arrangement).empty());
    // A missing name and a name without a file behind it both end in false, so a caller can test
    // the result alone.
    EXPECT_FALSE(InsertDecoration(target, arrangement, nullptr, 0, 1, false));
    EXPECT_FALSE(InsertDecoration(target, arrangement, "missing.tfx", 0, 1, false));
}

// The path is judged by its text: /pkg need not exist. Backslashes count as separators, and ".."
// may cancel a folder named before it (./a/../b.tfx gives b.tfx) but not climb above the package,
// as a/../../x.cfx would by one level. Absolute paths, drive letters and server names are refused,
// and so are "" and ".", which name no file inside the folder.
TEST(DecorationPackage, PathsStayInsideThePackageFolder) {
    const struct {
        const char* entry;
        bool ok;
        const char* resolved;
    } cases[] = {
        {"frames/gold.cfx", true, "/pkg/frames/gold.cfx"},
        {"frames\\gold.cfx", true, "/pkg/frames/gold.cfx"},
        {"./a/../b.tfx", true, "/pkg/b.tfx"},
        {"../other/x.cfx", false, nullptr},
        {"a/../../x.cfx", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"C:\\Windows\\x.cfx", false, nullptr},
        {"\\\\server\\share\\x.cfx", false, nullptr},
        {"", false, nullptr},
        {".", false, nullptr},
    };
    for (const auto& c : cases) {
        // A marker value, to show that a refused path leaves the caller's string untouched.
        std::string out = "unchanged";
        EXPECT_EQ(ResolveDecorationPath("/pkg", c.entry, &out), c.ok) << c.entry;
        // Refused cases carry a null resolved pointer, which must not be compared with a
        // std::string; hence the two branches.
        if (c.ok)
            EXPECT_EQ(out, c.resolved) << c.entry;
        else
            EXPECT_EQ(out, "unchanged") << c.entry;
    }
}

} // namespace

namespace {

// A content description with two folder groups and a package, as installed data would lay them out.
class DecorationContentTest : public ::testing::Test {
protected:
    // Lays out two group folders, fun (group 0) and frames (group 1), and a package whose entries
    // are spread over the groups by its own description. Keys in the description count groups from
    // 1, the code from 0. Tests that need other contents overwrite single files afterwards.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path root = dir.path();
        fs::create_directories(root / "fun");
        fs::create_directories(root / "frames");
        fs::create_directories(root / "pack" / "parts");
        // Star.TFX checks that the extension is compared without regard to case, readme.txt that
        // other files are passed over.
        for (const char* f : {"fun/clown.cfx", "fun/Star.TFX", "fun/readme.txt", "frames/gold.cfx",
                              "pack/parts/ring.cfx", "pack/parts/banner.tfx", "pack/parts/arrow.cfx"})
            testsupport::WriteFileText(root / f, "x");
        // The min_length_dec of 0 counts as not given and yields the default 500, while
        // min_length=4 is taken as it stands.
        testsupport::WriteFileText(
            root / "fun" / "translation.ini",
            "[clown]\nname=Clown rigolo\nmin_length=4\nmin_length_dec=0\n[fun]\nname=Amusant\n");
        // The folder's own name is translated by a section named after it, here [fun]; frames has
        // no such section anywhere and keeps its plain name as its tab.
        testsupport::WriteFileText(root / "translation.ini", "[fun]\nname=Amusant\n");
        // [ring] stands in the frames folder although ring.cfx lies in the package: an entry from
        // a package takes its name and lengths from the folder of the group it is put into.
        testsupport::WriteFileText(root / "frames" / "translation.ini",
                                   "[ring]\nname=Anneau\nmin_length_dec=700\n");
        // Sections a to d load and all end up in group 1: a because 2 - 1 = 1, the others because
        // 0, 9 and -3 lie outside 1..8. The last four are dropped: e climbs out of the package, f
        // is absolute, g names no existing file and h is empty.
        testsupport::WriteFileText(root / "pack" / "decoration.ini",
                                   "[a]\npath=parts/ring.cfx\ndecorate_section=2\n"
                                   "[b]\npath=parts/banner.tfx\ndecorate_section=0\n"
                                   "[c]\npath=parts/arrow.cfx\ndecorate_section=9\n"
                                   "[d]\npath=parts/arrow.cfx\ndecorate_section=-3\n"
                                   "[e]\npath=../fun/clown.cfx\ndecorate_section=1\n"
                                   "[f]\npath=" +
                                       root.string() +
                                       "/fun/clown.cfx\n"
                                       "[g]\npath=parts/missing.cfx\n"
                                       "[h]\npath=\n");
        // The trailing "|" and the blanks and comma around the package folder are there on
        // purpose: empty pieces of either list have to be skipped and the rest trimmed.
        testsupport::WriteFileText(root / "easyfx.ini",
                                   "[easyfx]\nfun_content_dir_1=" + (root / "fun").string() +
                                       "\nfun_content_dir_2=" + (root / "frames").string() +
                                       "|\nfun_content_add= " + (root / "pack").string() + " , \n");
    }
    // Writes one line per entry in the form the python script prints: group, file, name, both
    // lengths and 1 for a package entry. The two texts are compared whole, so a change of field
    // order or spacing here has to be made in the script as well. The catalogue entry has no name,
    // which gives two blanks in a row on both sides.
    std::string Dump(const DecorationContent& c) {
        std::string out;
        for (int g = 0; g < kDecorationGroups; ++g)
            for (const DecorationContentEntry& e : c.groups[size_t(g)])
                out += std::to_string(g) + " " + std::filesystem::path(e.path).filename().string() + " " +
                       e.name + " " + std::to_string(e.minLength) + " " + std::to_string(e.minLengthDec) +
                       " " + std::to_string(e.fromPackage) + "\n";
        return out;
    }
    // Each test gets a folder of its own, so rewriting the description or a translation in one
    // does not reach the next.
    testsupport::ScopedTempDir dir;
};

// The expected text comes from an independent reader instead of a fixed list, so both the parsing
// and the order are checked. Files are sorted by character code, which puts Star.TFX before
// clown.cfx; package entries follow the folder's files, and the catalogue entry closes each group.
// Needs python3 under /usr/bin.
TEST_F(DecorationContentTest, GroupsNamesAndMinimumLengthsAsConfigparserReadsThem) {
    DecorationContent content;
    // -1 asks for all groups; a number from 0 on restricts the folders to that one group.
    ASSERT_TRUE(LoadDecorationContent(dir.file("easyfx.ini"), -1, &content));
    // python3's configparser reads the same files: the groups' folders and translations, the
    // package's sections with their groups (1..8 give 0..7, anything else 1), the paths that stay
    // inside the package.
    const std::string script =
        "import configparser, os, sys\n"
        "root = sys.argv[1]\n"
        "def ini(p):\n"
        "    c = configparser.ConfigParser(interpolation=None); c.optionxform = str; c.read(p); return c\n"
        "def name(folder, f):\n"
        "    t = ini(os.path.join(folder, 'translation.ini')); b = os.path.splitext(f)[0]\n"
        "    s = t[b] if t.has_section(b) else {}\n"
        "    ml = int(s.get('min_length', 0) or 0); md = int(s.get('min_length_dec', 0) or 0)\n"
        "    return s.get('name', b), ml if ml else -1, md if md else 500\n"
        "d = ini(os.path.join(root, 'easyfx.ini'))['easyfx']\n"
        "folders = [[p for p in d.get('fun_content_dir_%d' % (g + 1), '').split('|') if p][:1] for g in "
        "range(8)]\n"
        "groups = [[] for g in range(8)]\n"
        "for g in range(8):\n"
        "    for folder in folders[g]:\n"
        "        for f in sorted(os.listdir(folder)):\n"
        "            if os.path.splitext(f)[1].lower() in ('.cfx', '.tfx'):\n"
        "                groups[g].append((f,) + name(folder, f) + (0,))\n"
        "for piece in [p.strip() for p in d.get('fun_content_add', '').split(',') if p.strip()]:\n"
        "    pk = ini(os.path.join(piece, 'decoration.ini'))\n"
        "    for s in pk.sections():\n"
        "        p = pk[s].get('path', '')\n"
        "        if not p or os.path.isabs(p) or '..' in p.split('/') or not "
        "os.path.isfile(os.path.join(piece, p)): continue\n"
        "        n = int(pk[s].get('decorate_section', '0') or 0); g = n - 1 if 1 <= n <= 8 else 1\n"
        "        f = os.path.basename(p); folder = folders[g][0] if folders[g] else piece\n"
        "        groups[g].append((f,) + name(folder, f) + (1,))\n"
        "for g in range(8):\n"
        "    for e in groups[g]: print(g, *e)\n"
        "    print(g, 'TIRLink', '', -1, 500, 0)\n";
    // Written beside the group folders and not into one, though its extension would keep it out of
    // the listing anyway.
    testsupport::WriteFileText(dir.path() / "model.py", script);
    std::string expected;
    // Checks the exit status first, so that a script that fails is not taken for a difference in
    // the contents.
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + dir.file("model.py") + "' '" + dir.str() + "'",
                                      &expected),
              0);
    EXPECT_EQ(Dump(content), expected);
    // The tab of a group is its folder's translated name.
    EXPECT_EQ(content.tabNames[0], "Amusant");
    // No translation names this folder, so its last path component serves as the text.
    EXPECT_EQ(content.tabNames[1], "frames");
}

TEST_F(DecorationContentTest, AFixedGroupLoadsOnlyItselfAndAMissingDescriptionNothing) {
    DecorationContent content;
    ASSERT_TRUE(LoadDecorationContent(dir.file("easyfx.ini"), 0, &content));
    EXPECT_EQ(content.groups[0].size(), 3u); // clown, Star, the catalogue entry
    EXPECT_EQ(content.groups[1].size(), 5u) << "the package still fills its groups (4 and the catalogue)";
    EXPECT_EQ(content.groups[2].size(), 1u);
    EXPECT_FALSE(LoadDecorationContent(dir.file("missing.ini"), -1, &content));
    // The folder exists but has no decoration.ini, which is what makes a folder a package.
    EXPECT_FALSE(LoadDecorationPackage(dir.file("fun"), &content));
    // Values longer than 259 characters are cut, not overrun.
    testsupport::WriteFileText(dir.path() / "long.ini",
                               "[easyfx]\nfun_content_dir_1=/" + std::string(400, 'a') + "\n");
    // The value has 401 characters, the slash and 400 letters, and keeps its first 259. Loading
    // still succeeds although no such folder exists: a folder that cannot be listed leaves its
    // group without files and is no failure of the whole description.
    EXPECT_TRUE(LoadDecorationContent(dir.file("long.ini"), -1, &content));
    EXPECT_EQ(content.groupFolders[0].size(), 259u);
    // Sections count from 1, groups from 0. Values outside 1..8 go to group 1, not to the nearest
    // end: 9 does not become 7.
    EXPECT_EQ(DecorationGroupOfSection(1), 0);
    EXPECT_EQ(DecorationGroupOfSection(8), 7);
    for (int v : {0, -1, 9, 100})
        EXPECT_EQ(DecorationGroupOfSection(v), 1) << v;
}

// Translation files from a decoration's author: a length beyond 32 bits leaves the default
// (before, 99999999999 wrapped round to a length of 1215752191 seconds and every object was too
// short), and a section longer than what is read keeps what it holds up to there.
TEST_F(DecorationContentTest, HostileLengthsAndLongSectionsKeepTheDefaults) {
    // 300 lines of 18 to 20 characters, 5890 in all, put between the name and the length of
    // [Star], so that the name is reached and min_length is not.
    std::string filler;
    for (int i = 0; i < 300; ++i)
        filler += "key" + std::to_string(i) + "=" + std::string(12, 'v') + "\n";
    // Both numbers overflow 32 bits, one upwards and one downwards. The low 32 bits of -4294967296
    // are all zero, so plain cutting would turn it into 0 instead of leaving the default.
    testsupport::WriteFileText(dir.path() / "fun" / "translation.ini",
                               "[clown]\nname=Clown\nmin_length=99999999999\nmin_length_dec=-4294967296\n"
                               "[Star]\nname=Etoile\n" +
                                   filler + "min_length=7\n");
    // The lengths are in and out: TranslatedName writes them only when the file gives a usable
    // value, so the caller has to put the defaults in beforehand.
    int32_t minLength = -1, minLengthDec = 500;
    EXPECT_EQ(TranslatedName(dir.file("fun/clown.cfx"), &minLength, &minLengthDec), "Clown");
    EXPECT_EQ(minLength, -1);
    EXPECT_EQ(minLengthDec, 500);
    // The two variables are passed on without a reset; they still hold the defaults because the
    // call before wrote neither.
    EXPECT_EQ(TranslatedName(dir.file("fun/Star.TFX"), &minLength, &minLengthDec), "Etoile");
    EXPECT_EQ(minLength, -1) << "the key lies beyond what is read of its section";
    // The largest and the smallest value that fit must still be accepted. With no name key in the
    // section the name falls back to the file name without its extension.
    testsupport::WriteFileText(dir.path() / "fun" / "translation.ini", "[clown]\nmin_length=2147483647\n"
                                                                       "min_length_dec=-2147483648\n");
    EXPECT_EQ(TranslatedName(dir.file("fun/clown.cfx"), &minLength, &minLengthDec), "clown");
    EXPECT_EQ(minLength, INT32_MAX);
    EXPECT_EQ(minLengthDec, INT32_MIN);
}

// Files cut off while copied: a value cut after its first characters gives those, a key cut in
// two gives nothing, and a package whose last path is cut names no file and loses that entry only.
TEST_F(DecorationContentTest, CutTranslationAndPackageFilesGiveWhatTheyHold) {
    int32_t minLength = -1, minLengthDec = 500;
    // The last line has no line end; what stands there up to the end of the file is the value.
    testsupport::WriteFileText(dir.path() / "fun" / "translation.ini", "[clown]\nmin_length=3\nname=Clo");
    EXPECT_EQ(TranslatedName(dir.file("fun/clown.cfx"), &minLength, &minLengthDec), "Clo");
    EXPECT_EQ(minLength, 3);
    // The call before stored 3 here. Without the reset the next check could not tell an untouched
    // length from a kept one.
    minLength = -1;
    // The cut key has no "=" and so gives neither a value nor an error; the name before it is
    // unaffected.
    testsupport::WriteFileText(dir.path() / "fun" / "translation.ini", "[clown]\nname=Clown\nmin_len");
    EXPECT_EQ(TranslatedName(dir.file("fun/clown.cfx"), &minLength, &minLengthDec), "Clown");
    EXPECT_EQ(minLength, -1);
    // A section header without its closing bracket opens no section, so the name comes from the
    // file name again.
    testsupport::WriteFileText(dir.path() / "fun" / "translation.ini", "[clo");
    EXPECT_EQ(TranslatedName(dir.file("fun/clown.cfx"), &minLength, &minLengthDec), "clown");
    // Section [b] ends in parts/ban, which is no existing file. [a] before it is complete and has
    // to survive.
    testsupport::WriteFileText(dir.path() / "pack" / "decoration.ini",
                               "[a]\npath=parts/ring.cfx\ndecorate_section=2\n[b]\npath=parts/ban");
    // A fresh content filled by the package loader alone holds no catalogue entries, as the total
    // of one shows; those come with LoadDecorationContent.
    DecorationContent content;
    ASSERT_TRUE(LoadDecorationPackage(dir.file("pack"), &content));
    size_t entries = 0;
    for (const auto& group : content.groups)
        entries += group.size();
    EXPECT_EQ(entries, 1u);
    ASSERT_EQ(content.groups[1].size(), 1u);
    EXPECT_EQ(std::filesystem::path(content.groups[1][0].path).filename(), "ring.cfx");
}

} // namespace

namespace {

// Two stages are checked apart: first which path is chosen for each entry, then what the buttons
// of a real page show. A chosen path may well lead to no picture: the standard file does not exist
// and gold.jpg is no JPEG.
TEST_F(DecorationContentTest, EachEntryShowsItsOwnIconTheStandardOneOrNone) {
    namespace fs = std::filesystem;
    const fs::path root = dir.path();
    fs::create_directories(root / "fun" / "icons");
    fs::create_directories(root / "frames" / "icons");
    // ImageMagick's JPEGs: the clown's own icon, and the ring's in the folder of its group (the
    // package's own folder has none); the gold frame's is no picture at all.
    ASSERT_EQ(testsupport::RunCommand("convert -size 40x30 xc:red '" + (root / "fun/icons/clown.jpg").string() +
                                      "' && convert -size 24x18 xc:blue '" +
                                      (root / "frames/icons/ring.jpg").string() + "'"),
              0);
    // The file is there, so its path is still chosen over the standard icon; only loading the
    // picture finds out that it cannot be used.
    testsupport::WriteFileText(root / "frames" / "icons" / "gold.jpg", "not a jpeg");
    // The description written in SetUp ends inside [easyfx], so keys appended to its text belong
    // to that section without a new header.
    testsupport::WriteFileText(root / "easyfx.ini",
                               testsupport::ReadFileText(root / "easyfx.ini") +
                                   "fun_content.standardfile=std/missing.jpg\nfun_content.tyr_icon=tyr.jpg\n");
    DecorationContent content;
    ASSERT_TRUE(LoadDecorationContent(dir.file("easyfx.ini"), -1, &content));
    // The 23 characters compared are the length of "Bitmaps/std/missing.jpg"; what stands before
    // them depends on where the program lies and is not checked.
    EXPECT_EQ(content.standardIcon.substr(content.standardIcon.size() - 23), "Bitmaps/std/missing.jpg");
    // Finds an entry by its file name, since the position in a group depends on sorting. "no
    // entry" keeps a file that was not loaded apart from an entry whose icon path is empty.
    const auto icon = [&](int group, const char* file) {
        for (const DecorationContentEntry& e : content.groups[size_t(group)])
            if (fs::path(e.path).filename() == file)
                return DecorationIconPath(content, e, group);
        return std::string("no entry");
    };
    const struct {
        int group;
        const char* file;
        std::string icon;
    } cases[] = {
        {0, "clown.cfx", (root / "fun/icons/clown.jpg").string()},
        {0, "Star.TFX", content.standardIcon},
        {1, "ring.cfx", (root / "frames/icons/ring.jpg").string()},
        {1, "gold.cfx", (root / "frames/icons/gold.jpg").string()},
        {1, "banner.tfx", content.standardIcon},
        {0, "TIRLink", content.catalogueIcon},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icon(c.group, c.file), c.icon) << c.file;
    // An entry without a path names nothing that could have an icon, so not even the standard one
    // is given.
    EXPECT_EQ(DecorationIconPath(content, DecorationContentEntry{}, 0), "");

    // On the page: the button takes the picture at its size, a corrupt one leaves it without.
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "effects", WS_POPUP, 0, 0, 700, 300, nullptr, nullptr));
    // Allocated here and deleted at the end of the test, after its window is destroyed and before
    // the parent goes.
    auto* page = new CZezaFx_DecorateSubPage;
    ASSERT_TRUE(page->CreateModeless(IDD_EASYFX_DECORATE, &parent));
    page->LoadContent(dir.file("easyfx.ini"));
    // Asks the k-th content button for its bitmap. The index counts buttons, not entries of the
    // content, so it means another entry once the group changes. The bitmap stays the button's own
    // and is not deleted here.
    const auto image = [&](int k) {
        return reinterpret_cast<HBITMAP>(page->GetDlgItem(int(CZezaFx_DecorateSubPage::IDC_FIRST_CONTENT) + k)
                                             ->SendMessage(BM_GETIMAGE, IMAGE_BITMAP, 0));
    };
    page->RefreshControls();
    BITMAP bm{};
    // Star.TFX sorts first, so clown.cfx is behind button 1. This is asserted because a change in
    // the order would make the picture checks below look at the wrong entry.
    ASSERT_EQ(fs::path(page->Content().groups[0][1].path).filename(), "clown.cfx");
    ASSERT_NE(image(1), nullptr);
    ASSERT_TRUE(GetObject(image(1), sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 30);
    {
        // ImageMagick's red, as the JPEG decodes.
        HDC dc = CreateCompatibleDC(nullptr);
        // A bitmap has to be selected into a memory context for its pixels to be read, and can be
        // in only one context at a time; it is therefore taken out again before the context is
        // deleted and handed back to the button.
        HGDIOBJ old = SelectObject(dc, image(1));
        const COLORREF c = GetPixel(dc, 20, 15);
        SelectObject(dc, old);
        DeleteDC(dc);
        // JPEG is lossy, so pure red is accepted within a margin: at least 245 red, and at most 20
        // of green and blue together.
        EXPECT_GE(GetRValue(c), 245);
        EXPECT_LE(GetBValue(c) + GetGValue(c), 20);
    }
    EXPECT_EQ(image(0), nullptr) << "Star: the standard icon does not exist";
    // The same buttons are filled again for the other group. Button 0 had no picture before
    // either, but button 1 must change from the 40 pixel wide clown to the 24 pixel wide ring.
    page->ShowGroup(1);
    ASSERT_EQ(fs::path(page->Content().groups[1][0].path).filename(), "gold.cfx");
    EXPECT_EQ(image(0), nullptr) << "a corrupt JPEG";
    ASSERT_EQ(fs::path(page->Content().groups[1][1].path).filename(), "ring.cfx");
    ASSERT_NE(image(1), nullptr);
    ASSERT_TRUE(GetObject(image(1), sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 24);
    page->DestroyWindow();
    delete page;
    parent.DestroyWindow();
}

// Works on a page that has no window, so group, paging and the current name have to hold without
// any controls.
TEST_F(DecorationContentTest, ThePageShowsTheGroupsAndPagesThroughThem) {
    CZezaFx_DecorateSubPage page;
    page.LoadContent(dir.file("easyfx.ini"));
    EXPECT_EQ(page.CurrentGroup(), 0);
    page.ShowGroup(1);
    EXPECT_EQ(page.CurrentGroup(), 1);
    page.Page(1); // six entries: no second page
    EXPECT_EQ(page.FirstShown(), 0);
    // Entries of this group run from 0 to 5: gold, the package's four and the catalogue, so 6 is
    // the first one outside.
    EXPECT_FALSE(page.ApplyEntry(6)) << "beyond the group's entries";
    // Without object the click is taken and nothing is laid anywhere.
    EXPECT_TRUE(page.ApplyEntry(0));
    // The name follows the click even though there is no object to decorate.
    EXPECT_EQ(page.CurrentName(), "gold");
    // The catalogue entry clears the current decoration.
    EXPECT_TRUE(page.ApplyEntry(5));
    // Index 5 is the last one, where the catalogue entry stands in each group.
    EXPECT_TRUE(page.CurrentName().empty());
    // A variant keeps its group.
    CZezaFx_DecorateSubPage pointer(3);
    // The number given to the constructor fixes the group, here 3. ShowGroup(0) is then ignored,
    // and the folder of group 0 is not read at all.
    pointer.LoadContent(dir.file("easyfx.ini"));
    pointer.ShowGroup(0);
    EXPECT_EQ(pointer.CurrentGroup(), 3);
    EXPECT_EQ(pointer.Content().groups[0].size(), 1u) << "only the catalogue entry outside its group";
}

} // namespace

namespace {

// Both refusals leave the undo count alone but differ in their result: a click on the wrong track
// counts as dealt with and returns true, while a question not answered with yes returns false.
TEST_F(DecorationsTest, ADecorationGoesOnlyOnAnObjectOfTheFirstTrackAndAShortOneAsks) {
    namespace fs = std::filesystem;
    fs::create_directories(folder.path() / "deco");
    testsupport::WriteFileText(folder.path() / "deco" / "banner.tfx", "x");
    // min_length is in seconds and is compared with the object's length, 30 against the target's
    // 10.
    testsupport::WriteFileText(folder.path() / "deco" / "translation.ini", "[banner]\nmin_length=30\n");
    testsupport::WriteFileText(folder.path() / "easyfx.ini",
                               "[easyfx]\nfun_content_dir_1=" + (folder.path() / "deco").string() + "\n");
    CZezaFx_DecorateSubPage page;
    page.LoadContent((folder.path() / "easyfx.ini").string());
    // The banner and the catalogue entry; entry 0 is the banner.
    ASSERT_EQ(page.Content().groups[0].size(), 2u);
    const int32_t undos = GetUndoCount(arrangement);
    // On the second track: the message, nothing laid.
    PlayListEntry* upper = Add(1, 30, 40, SI_PICTURE);
    // This object is ten seconds long as well, so the true below shows that the track is looked at
    // before the length: the length question would have given false.
    page.BindWithoutWindow(arrangement, upper);
    EXPECT_TRUE(page.ApplyEntry(0));
    EXPECT_EQ(GetUndoCount(arrangement), undos);
    // Ten seconds are shorter than the thirty the decoration wants: unanswered, the question says no.
    page.BindWithoutWindow(arrangement, target);
    EXPECT_FALSE(page.ApplyEntry(0));
    EXPECT_EQ(GetUndoCount(arrangement), undos);
}

} // namespace

namespace {

// A page shows twelve entries. The files d10 to d23 take the indices 0 to 13, so d23 lies on the
// page that starts at 12. Binding an object that carries d23 has to turn the page there by itself.
TEST_F(DecorationsTest, ABoundObjectTurnsThePageToItsDecoration) {
    namespace fs = std::filesystem;
    // Fourteen decorations in the second group: the fourteenth lies on its second page.
    fs::create_directories(folder.path() / "a");
    fs::create_directories(folder.path() / "b");
    testsupport::WriteFileText(folder.path() / "a" / "x.cfx", "x");
    for (int i = 0; i < 14; ++i)
        testsupport::WriteFileText(folder.path() / "b" / ("d" + std::to_string(10 + i) + ".cfx"), "x");
    testsupport::WriteFileText(folder.path() / "b" / "translation.ini", "[d23]\nname=Vingt-trois\n");
    testsupport::WriteFileText(folder.path() / "easyfx.ini",
                               "[easyfx]\nfun_content_dir_1=" + (folder.path() / "a").string() +
                                   "\nfun_content_dir_2=" + (folder.path() / "b").string() + "\n");
    const std::string carried = (folder.path() / "b" / "d23.cfx").string();
    // Link and leader mark make the target the master of a decoration; the remembered preset path
    // below says which one it is. No parts are laid: the name needs the path only.
    target->ple_LinkId = 21;
    target->ple_LinkWords[0] = 1;
    // Stores the path with the object itself; the slot is freed by hand at the end of the test.
    ASSERT_TRUE(RememberAppliedPreset(target, CVideoEffects(), carried.c_str(), PRESET_SLOT_CLIP));
    // Only a page that may show group 1 turns to it. One fixed to group 0 stays at its first page,
    // yet it still reports the name, since that belongs to the object and not to the group shown.
    const struct {
        int fixed, group, first;
    } cases[] = {{-1, 1, 12}, {1, 1, 12}, {0, 0, 0}}; // the general page, its own group, another
    for (const auto& c : cases) {
        CZezaFx_DecorateSubPage page(c.fixed);
        page.LoadContent((folder.path() / "easyfx.ini").string());
        page.BindWithoutWindow(arrangement, target);
        page.OnObjectBound(arrangement, target);
        EXPECT_EQ(page.CurrentGroup(), c.group) << c.fixed;
        EXPECT_EQ(page.FirstShown(), c.first) << c.fixed;
        EXPECT_EQ(page.CurrentName(), "Vingt-trois") << c.fixed;
    }
    // An offered file gone since the content was read: the decoration the object carries stays.
    CZezaFx_DecorateSubPage page;
    page.LoadContent((folder.path() / "easyfx.ini").string());
    page.BindWithoutWindow(arrangement, target);
    // Turned by hand to the second page, where button 0 stands for index 12, the file d22.
    // ApplyEntry counts from the first entry shown.
    page.ShowGroup(1);
    page.Page(1);
    // Deleted only after LoadContent, so the page still offers it. Applying has to notice the loss
    // before it takes off the present decoration, or the object would be left with none.
    fs::remove(folder.path() / "b" / "d22.cfx");
    const int32_t undos = GetUndoCount(arrangement);
    EXPECT_TRUE(page.ApplyEntry(0));
    EXPECT_TRUE(HasCfxDecoration(target, arrangement));
    EXPECT_EQ(GetCfxDecorationName(target, arrangement), carried);
    // Neither a removal nor an insertion was recorded.
    EXPECT_EQ(GetUndoCount(arrangement), undos);
    // Frees what RememberAppliedPreset stored on the target.
    FreeAppliedPresetSlot(target, PRESET_SLOT_CLIP);
}

// A decoration of this kind has no title. Its parts are found through a master, the target itself,
// which needs both the link and the leader mark. The parts run from 11 to 19 s over a target from
// 10 to 20 s, hence 0.1 and 0.9.
TEST_F(DecorationsTest, TheCfxPartsOfAMasterGiveItsRangeAndCursorObject) {
    target->ple_LinkId = 21;
    target->ple_LinkWords[0] = 1; // the leader mark
    PlayListEntry* first = Member(11, 14, SI_PICTURE, 21);
    PlayListEntry* pos = Member(12, 19, SI_PICTURE, 21, "cadre_pos");
    EXPECT_EQ(FindCfxDecorationObject(target, arrangement), pos);
    // Taken from the cursor object and not from the whole range: the part from 12 to 19 s has its
    // middle at 15.5 s, or 744000, while the range from 11 to 19 s would give 15 s.
    EXPECT_EQ(CfxDecorationMidpoint(target, arrangement),
              pos->ple_StartZeit + (pos->ple_EndZeit - pos->ple_StartZeit) / 2);
    EXPECT_DOUBLE_EQ(CfxDecorationRelStart(target, arrangement), 0.1);
    EXPECT_DOUBLE_EQ(CfxDecorationRelEnd(target, arrangement), 0.9);
    pos->ple_Name[0] = 0;
    EXPECT_EQ(FindCfxDecorationObject(target, arrangement), first) << "the first part without the mark";
    // No preset path: no decoration to name; without the mark no master at all.
    EXPECT_FALSE(HasCfxDecoration(target, arrangement));
    // The link alone is not enough. Without the mark there is no master, and the relative values
    // become -1, which no position inside the target can produce.
    target->ple_LinkWords[0] = 0;
    EXPECT_EQ(FindCfxDecorationObject(target, arrangement), nullptr);
    EXPECT_DOUBLE_EQ(CfxDecorationRelStart(target, arrangement), -1.0);
    // A master without length gives -1.
    target->ple_LinkWords[0] = 1;
    // Here a zero length gives -1, unlike the title decorations, whose relative values are 0.0 in
    // that case. Callers must not treat the two alike.
    target->ple_EndZeit = target->ple_StartZeit;
    EXPECT_DOUBLE_EQ(CfxDecorationRelEnd(target, arrangement), -1.0);
}

} // namespace

namespace {

// The decoration page's timeline: the range of a title decoration as its two markers; a drag of a
// marker retimes the decoration's objects, one that would leave less than a frame snaps back.
class DecorationTimelineTest : public easyfxtest::EasyFxPagesTest {};

// Follows one range through page, timeline and arrangement: shown as markers, dragged, written
// back to both members, then refused when too short. The undo count goes up by one for the whole
// first drag and not at all for the refused one.
TEST_F(DecorationTimelineTest, TheTimelineShowsTheDecorationsRangeAndADragRetimesIt) {
    PlayListEntry* target = Add(0, 10, 20, SI_VIDEO);
    // The page is opened on the selected object, so the flag has to be set before Open().
    target->ple_Flags |= PLE_SELECTED;
    PlayListEntry* title = Add(1, 12, 18, SI_TITLE);
    PlayListEntry* part = Add(1, 12, 18, SI_PICTURE);
    title->ple_LinkId = part->ple_LinkId = 7;
    ASSERT_TRUE(HasTfxDecoration(target, arrangement));
    auto* page = Open<CZezaFx_DecorateSubPage>(IDD_EASYFX_DECORATE);
    ASSERT_EQ(page->GetBoundObject(), target);
    CTimeLineCtrl* timeline = page->Timeline();
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->GetStyle(), 0x29u);
    ASSERT_TRUE(timeline->IsWindowVisible());
    CTimeLineMarkerCtrl& strip = timeline->Strip();
    ASSERT_EQ(strip.RowCount(), 1);
    TimeLineMarker start, end;
    ASSERT_TRUE(strip.RowData(0)->GetFirstMarker(&start));
    ASSERT_TRUE(strip.RowData(0)->GetLastMarker(&end));
    // Kind 2 is the marker at the range's start and 4 the one at its end.
    EXPECT_EQ(start.kind, 2);
    EXPECT_EQ(end.kind, 4);
    // Marker positions are in the strip's source units and have to be converted before they are
    // compared with object times. 1920 units are 0.04 s, one frame at 25 frames a second.
    EXPECT_NEAR(strip.GetRange()->SourceToTimeline(start.position), 12 * 48000, 1920) << "within a frame";

    const TimeLineRowGeometry& row = strip.RowGeometry(0);
    // The row's pixel place of the start marker; the drags below are measured from it.
    const int x = row.PositionToX(start.position), y = row.top + 2;
    {
        // The skin's range pictures: the bar between the brackets (a gradient, not the range
        // colour) and the start bracket's upright two pixels right of the marker's place.
        easyfxtest::StripCapture shot(strip);
        const int middle = (x + row.PositionToX(end.position)) / 2, rowMiddle = row.top + row.height / 2;
        EXPECT_TRUE(easyfxtest::Near(shot.At(middle, rowMiddle), 56, 116, 120, 10))
            << std::hex << shot.At(middle, rowMiddle);
        EXPECT_NE(shot.At(middle, rowMiddle), RGB(70, 150, 140)) << "range.color";
        EXPECT_EQ(shot.At(x - 2, rowMiddle), RGB(0, 200, 120)) << "the start bracket";
        EXPECT_NE(shot.At(x, rowMiddle), RGB(0, 200, 120)) << "the bracket's open side";
    }
    const int32_t cursor = GetCursorPosition(arrangement);
    // Posted, so that the messages carry the times the drag delay is measured by.
    const auto mouse = [&](UINT message, int at) {
        ::PostMessageA(strip.m_hWnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(at, y));
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    };
    mouse(WM_LBUTTONDOWN, x);
    EXPECT_EQ(GetCursorPosition(arrangement), cursor) << "a range marker leaves the cursor";
    // A move that comes too soon after the press is not taken for a drag; the pause lets that
    // delay run out.
    Sleep(150);
    // Counted after the press, so that the step found below comes from the drag and its release.
    const int32_t undos = GetUndoCount(arrangement);
    mouse(WM_MOUSEMOVE, x + 30);
    mouse(WM_LBUTTONUP, x + 30);
    TimeLineMarker moved;
    ASSERT_TRUE(strip.RowData(0)->GetFirstMarker(&moved));
    ASSERT_GT(moved.position, start.position);
    // Both members start where the marker was dropped; the end stays; one undo step.
    const int32_t dropped = strip.GetRange()->SourceToTimeline(moved.position);
    // The marker can only stand on whole pixels and the objects on frames, so one frame of
    // difference is allowed. The two members must agree exactly, though.
    EXPECT_NEAR(title->ple_StartZeit, dropped, 1920);
    EXPECT_EQ(part->ple_StartZeit, title->ple_StartZeit);
    EXPECT_NEAR(title->ple_EndZeit, 18 * 48000, 1920);
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);
    // Members dragged out of the target's range would no longer be found as its decoration; the
    // new start still lies after 10 s.
    ASSERT_TRUE(HasTfxDecoration(target, arrangement)) << "the group is still found over the target";

    // The start dragged past the end leaves less than a frame: the range snaps back, nothing moves.
    const int32_t kept = title->ple_StartZeit;
    // The marker has moved, so the second drag has to press at its new place; the old x would miss
    // it.
    const int mx = row.PositionToX(moved.position);
    mouse(WM_LBUTTONDOWN, mx);
    Sleep(150);
    // 40 pixels past the end marker the start would lie behind the end, a range of negative
    // length.
    mouse(WM_MOUSEMOVE, row.PositionToX(end.position) + 40);
    mouse(WM_LBUTTONUP, row.PositionToX(end.position) + 40);
    TimeLineMarker again;
    ASSERT_TRUE(strip.RowData(0)->GetFirstMarker(&again));
    // Compared exactly, without a frame's margin: the old range is restored, not worked out anew.
    EXPECT_EQ(again.position, moved.position);
    EXPECT_EQ(title->ple_StartZeit, kept);
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);

    // The positioning dialog's button follows the decoration.
    CWnd* position = page->GetDlgItem(int(CZezaFx_DecorateSubPage::IDC_POSITION));
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(position->IsWindowEnabled());
    // The title is passed over, so the dialog would position the picture.
    EXPECT_EQ(FindDecorationObject(target, arrangement), part);

    // An undecorated object: no timeline, nothing to position.
    title->ple_LinkId = part->ple_LinkId = 0;
    // The page does not watch the links; it has to be refreshed before its controls show that the
    // decoration is gone.
    page->RefreshControls();
    EXPECT_FALSE(timeline->IsWindowVisible());
    EXPECT_FALSE(position->IsWindowEnabled());
}

} // namespace

namespace {

// The decoration page on the video monitor's tracker: a title decoration over a full-HD picture,
// its part a picture of its own on the track above.
class DecorationTrackerTest : public EasyFxTest {
protected:
    // Puts a fake monitor in place of the real one. Its view is 384 x 216 for a frame of 1920 x
    // 1080, so one view pixel is five frame pixels, a factor the tests below rely on.
    void SetUp() override {
        EasyFxTest::SetUp();
        RegisterSizePositionGeometry();
        arrangement->pi_Res[0] = 1920, arrangement->pi_Res[1] = 1080;
        arrangement->pi_AspectRatio = 16.0 / 9.0;
        // Static, because only the address is handed over and has to stay valid after SetUp
        // returns.
        static const VideoMonitorTrackerServices services{&easyfxtest::CurrentOwner};
        SetVideoMonitorTrackerServices(&services);
        easyfxtest::g_owner = &owner;
        // The mode the monitor is in before a page takes it over, and the one it must be given
        // back.
        owner.mode = MONITOR_TRACKER_MODE_RECT;
        target = Picture(0, 10, 20);
        title = Add(1, 12, 18, SI_TITLE);
        part = Picture(1, 12, 18);
        title->ple_LinkId = part->ple_LinkId = 7;
    }
    void TearDown() override {
        // The services and the owner pointer are withdrawn first, as the owner is a member of this
        // fixture and goes away with it.
        SetVideoMonitorTrackerServices(nullptr);
        easyfxtest::g_owner = nullptr;
        // The pictures point to sources this fixture owns. The pointers are cleared before the
        // base class clears up the arrangement, so nothing there follows or frees them. The title
        // was made without a source.
        for (PlayListEntry* o : {target, part}) {
            FreeAllObjectCurves(o);
            o->ple_PI = nullptr;
        }
        EasyFxTest::TearDown();
    }
    // Adds a picture with a source of exactly the frame's size, so that unplaced it fills the
    // whole frame.
    PlayListEntry* Picture(int track, double from, double to) {
        PlayListEntry* o = Add(track, from, to, SI_PICTURE);
        // References into a deque stay valid when it grows at the end. In a vector the second
        // picture could move the first one's source and leave its ple_PI dangling.
        ProjektInfo& source = sources.emplace_back();
        source.pi_Type = PI_TYPE_WAVE;
        source.pi_Res[0] = 1920, source.pi_Res[1] = 1080;
        source.pi_AspectRatio = 16.0 / 9.0;
        o->ple_PI = &source;
        o->ple_OrigSize[0] = 1920, o->ple_OrigSize[1] = 1080;
        return o;
    }
    // The object's rectangle in frame pixels at its start.
    RECT Placed(PlayListEntry* o) {
        CSizePos s;
        s.SetObject(o, arrangement, FindTrackOfObjectIn(arrangement, o), o->ple_StartZeit);
        return s.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    }
    easyfxtest::CFakeTrackerOwner owner;
    // Has to outlive the objects' ple_PI pointers, which TearDown resets.
    std::deque<ProjektInfo> sources;
    PlayListEntry *target = nullptr, *title = nullptr, *part = nullptr;
};

// Plays the tracker's side of a drag: each adjustment sends the present and the wished quadrangle
// and gets back in the second what was really placed. The decoration's part must follow, the
// target must stay.
TEST_F(DecorationTrackerTest, TheTrackerPlacesTheDecorationObjectAndGivesTheModeBack) {
    CZezaFx_DecorateSubPage page;
    page.BindWithoutWindow(arrangement, target);
    page.Activate(true);
    // The tracker knows the page by its listener base, whose address can differ from the page's
    // own; hence the cast before asking for it.
    auto* listener = static_cast<CTrackerOwnerListener*>(&page);
    ASSERT_TRUE(owner.tracker.HasListener(listener));
    EXPECT_EQ(owner.mode, MONITOR_TRACKER_MODE_HANDLES);
    ASSERT_EQ(page.DecorationObject(), part);
    // The monitor shows the part's quadrangle: the whole 384 x 216 view.
    EXPECT_EQ(QuadrangleBounds(owner.quad).right, 384);
    EXPECT_EQ(QuadrangleBounds(owner.quad).bottom, 216);
    const RECT targetBefore = Placed(target);

    const CWOX_Sender sender(&owner, 0);
    // The bottom-right corner pulled to the middle: the part covers the top-left quarter.
    Quadrangle q = owner.quad;
    // In view pixels; times five this is 960 x 540 in the frame. Handle 2 is the bottom-right
    // corner.
    Quadrangle dragged = QuadrangleFromRect(RECT{0, 0, 192, 108});
    ASSERT_TRUE(owner.tracker.SendAdjustQuadrangle(sender, 2, q, &dragged, false));
    RECT r = Placed(part);
    // The margins of a few frame pixels take up the rounding, as one view pixel is already five of
    // them.
    EXPECT_NEAR(r.left, 0, 2);
    EXPECT_NEAR(r.right, 960, 6);
    EXPECT_NEAR(r.bottom, 540, 6);
    EXPECT_EQ(QuadrangleBounds(dragged).right, QuadrangleBounds(
                  QuadrangleFromRect(RECT{0, 0, 192, 108})).right) << "the tracker gets the placed quadrangle";

    // A move that would change its shape keeps it and only shifts it.
    q = dragged;
    // Asks for 250 x 80 where the part has about 192 x 108. Handle 8 is the move, so only the
    // corner at 50, 20 counts and the size is put back in the answer.
    Quadrangle moved = QuadrangleFromRect(RECT{50, 20, 300, 100});
    ASSERT_TRUE(owner.tracker.SendAdjustQuadrangle(sender, 8, q, &moved, false));
    const RECT m = QuadrangleBounds(moved), before = QuadrangleBounds(q);
    EXPECT_EQ(m.left, 50);
    EXPECT_EQ(m.top, 20);
    EXPECT_EQ(m.right - m.left, before.right - before.left);
    EXPECT_EQ(m.bottom - m.top, before.bottom - before.top);
    r = Placed(part);
    // 50 view pixels times five; the width stays at the 960 of the step before.
    EXPECT_NEAR(r.left, 250, 6);
    EXPECT_NEAR(r.right - r.left, 960, 6);

    // Handle codes outside -1..8 are refused; nothing moves.
    for (int handle : {9, 12, -2}) {
        Quadrangle other = QuadrangleFromRect(RECT{0, 0, 10, 10});
        EXPECT_FALSE(owner.tracker.SendAdjustQuadrangle(sender, handle, moved, &other, false)) << handle;
    }
    EXPECT_NEAR(Placed(part).left, 250, 6);
    EXPECT_EQ(Placed(target).left, targetBefore.left);
    EXPECT_EQ(Placed(target).right, targetBefore.right);

    // The end of the drag is one undo step.
    const int32_t undos = GetUndoCount(arrangement);
    owner.tracker.SendQuadrangleChanged(sender, q, moved, 0);
    EXPECT_EQ(GetUndoCount(arrangement), undos + 1);

    // Deactivated, the monitor has its mode back and the page lets go.
    page.Activate(false);
    EXPECT_EQ(owner.mode, MONITOR_TRACKER_MODE_RECT);
    EXPECT_FALSE(owner.tracker.HasListener(listener));
}

// Two reasons to keep off the monitor, tried one at a time: first no decoration with a monitor
// present, then a decoration with no monitor.
TEST_F(DecorationTrackerTest, WithoutDecorationOrMonitorThePageLeavesTheTrackerAlone) {
    title->ple_LinkId = part->ple_LinkId = 0;
    {
        CZezaFx_DecorateSubPage page;
        page.BindWithoutWindow(arrangement, target);
        page.Activate(true);
        EXPECT_EQ(owner.mode, MONITOR_TRACKER_MODE_RECT);
        // Equal modes before and after could also mean set and reset; the call count shows that
        // the mode was not touched at all.
        EXPECT_EQ(owner.modeCalls, 0);
        EXPECT_EQ(page.DecorationObject(), nullptr);
        Quadrangle q = QuadrangleFromRect(RECT{0, 0, 10, 10});
        // The same quadrangle goes in as present and wished one. The request is still answered,
        // and the answer overwrites q.
        EXPECT_TRUE(owner.tracker.SendAdjustQuadrangle(CWOX_Sender(&owner, 0), 2, q, &q, false));
        EXPECT_EQ(QuadrangleBounds(q).right, 0) << "an empty quadrangle back";
        page.Activate(false);
    }
    // No monitor: the page stays detached.
    easyfxtest::g_owner = nullptr;
    // Linked again, so that the missing monitor is the only thing left to stop the page.
    title->ple_LinkId = part->ple_LinkId = 7;
    CZezaFx_DecorateSubPage page;
    page.BindWithoutWindow(arrangement, target);
    page.Activate(true);
    EXPECT_EQ(page.TrackerOwner(), nullptr);
    page.Activate(false);
}

} // namespace

namespace {

// The decoration page as a person sees it: a tab for each group that has a folder, and content
// buttons whose icon and name are drawn whole.
class DecorationButtonsTest : public easyfxtest::EasyFxPagesTest {};

// Measures each visible button with its own font and compares the need with the room the painting
// leaves. Also checks which tabs and buttons are visible at all.
TEST_F(DecorationButtonsTest, EveryShownButtonDrawsItsIconAndNameWholeAndNoTabIsBlank) {
    namespace fs = std::filesystem;
    const fs::path texts = folder.path() / "Textes";
    fs::create_directories(texts / "icons");
    for (const char* f : {"anniversaire.tfx", "vacances.tfx", "fin.tfx"})
        testsupport::WriteFileText(texts / f, "x");
    testsupport::WriteFileText(texts / "translation.ini",
                               "[anniversaire]\nname=Joyeux anniversaire\n"
                               "[vacances]\nname=Bonnes vacances\n[fin]\nname=Fin\n");
    // The shipped icons' size (ImageMagick's pictures).
    ASSERT_EQ(testsupport::RunCommand("convert -size 48x36 xc:navy '" +
                                      (texts / "icons/anniversaire.jpg").string() + "'"),
              0);
    // The third group's key is present but empty, which has to count as having no folder.
    testsupport::WriteFileText(folder.path() / "easyfx.ini",
                               "[easyfx]\nfun_content_dir_1=" + texts.string() + "\nfun_content_dir_3=\n");
    PlayListEntry* target = Add(0, 10, 20, SI_PICTURE);
    target->ple_Flags |= PLE_SELECTED;
    auto* page = Open<CZezaFx_DecorateSubPage>(IDD_EASYFX_DECORATE);
    ASSERT_EQ(page->GetBoundObject(), target);
    // Replaces whatever content the page took when it was opened by the three entries made here.
    page->LoadContent((folder.path() / "easyfx.ini").string());
    page->RefreshControls();

    // Looks at the control's own style bit. IsWindowVisible would also ask the windows above it
    // and report hidden whenever one of those is.
    const auto shown = [&](UINT id) {
        CWnd* w = page->GetDlgItem(int(id));
        return w && (::GetWindowLongA(w->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    };
    std::vector<std::string> tabs;
    for (UINT id : CZezaFx_DecorateSubPage::kTabs)
        if (shown(id)) {
            char text[64] = {};
            ::GetWindowTextA(page->GetDlgItem(int(id))->GetSafeHwnd(), text, sizeof text);
            tabs.push_back(text);
        }
    EXPECT_EQ(tabs, std::vector<std::string>{"Textes"}) << "a group without folder shows no blank tab";

    std::vector<std::string> names;
    for (int k = 0; k < CZezaFx_DecorateSubPage::kButtons; ++k) {
        const UINT id = CZezaFx_DecorateSubPage::IDC_FIRST_CONTENT + UINT(k);
        if (!shown(id))
            continue;
        HWND button = page->GetDlgItem(int(id))->GetSafeHwnd();
        char text[128] = {};
        ::GetWindowTextA(button, text, sizeof text);
        names.push_back(text);
        RECT client{};
        ::GetClientRect(button, &client);
        // As the button paints: 2 pixels of edge, the icon at the left, 6 pixels, then the name.
        SIZE icon{0, 0};
        BITMAP bm{};
        if (auto image = reinterpret_cast<HBITMAP>(::SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0));
            image && ::GetObjectA(image, sizeof bm, &bm))
            icon = SIZE{bm.bmWidth, bm.bmHeight};
        // The icon's 48 pixels are taken off even for buttons without one, so all names are held
        // to the same, narrower room: 60 pixels less than the button's width. The height loses the
        // edge at top and bottom.
        const int width = client.right - 4 - 2 - 48 - 6, height = client.bottom - 4;
        EXPECT_GE(height, 36) << text << ": the icon's height";
        // Two of the three entries have no icon here, and there is nothing to measure for them.
        if (icon.cx)
            EXPECT_LE(icon.cy, height) << text;
        HDC dc = ::GetDC(button);
        // The button's font, or the one a button without font paints with.
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageA(button, WM_GETFONT, 0, 0));
        // A fresh context holds the system font, whose widths would be wrong for the button. The
        // old font is put back before the context is released.
        HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
        // The width goes in as the limit for wrapping. DT_CALCRECT draws nothing: it sets the
        // bottom to the height of all lines and widens the rectangle if a single word does not
        // fit, which is how both overflows are seen below.
        RECT need{0, 0, width, 0};
        ::DrawTextA(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        ::SelectObject(dc, old);
        ::ReleaseDC(button, dc);
        EXPECT_LE(need.right - need.left, width) << text << ": a word wider than the room beside the icon";
        EXPECT_LE(need.bottom - need.top, height) << text << ": more lines than the button holds";
    }
    // The order is that of the file names anniversaire, fin and vacances, not of the translated
    // names shown on the buttons.
    EXPECT_EQ(names, (std::vector<std::string>{"Joyeux anniversaire", "Fin", "Bonnes vacances"}))
        << "the entries, and no blank catalogue entry where the program has no catalogue";
}

} // namespace
