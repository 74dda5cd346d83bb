// File tools: title-set names, file tags against python's os.stat, extensions, deleting a media
// file with the side files that are its own, display names, the export key, path shortening.
#include "dialogs/FileUtilities.h"

#include "TestSupport.h"
#include "core/ConfiguredDirectories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(FileUtilities, TitleSetNames) {
    // Both kinds of separator and either letter case are accepted: "vts_12_3.vob" gives set 12 and
    // part 3. A name with something after the part number, or with no part number at all, is not a
    // title-set name.
    const struct {
        const char* path;
        int result, set, part;
    } cases[] = {
        {"D:\\VIDEO_TS\\VTS_01_1.VOB", 1, 1, 1},
        {"/m/vts_12_3.vob", 1, 12, 3},
        {"vts_01_1_0A0B0C0D.vob", 0, 0, 0},
        {"/m/video.vob", 0, 0, 0},
        {"", 0, 0, 0},
        {"VTS_01.VOB", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // The numbers start at 0 and must still read 0 after a rejected name, so a caller never
        // sees half a result.
        int32_t set = 0, part = 0;
        EXPECT_EQ(IsDvdTitleSetName(c.path, &set, &part), c.result) << c.path;
        EXPECT_EQ(set, c.set) << c.path;
        EXPECT_EQ(part, c.part) << c.path;
    }
    // The two number pointers are null here along with the path, and the answer is a plain 0.
    EXPECT_EQ(IsDvdTitleSetName(nullptr, nullptr, nullptr), 0);
}

TEST(FileUtilities, FileTagFromTheFilesTimeAndSize) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("clip.vob");
    // The size half of the tag counts blocks of 256 bytes: 300000 >> 8 is 1171, written as 0493.
    // Only 16 bits are kept, so sizes that differ by exactly 16 MiB give the same half.
    testsupport::WriteFileText(path, std::string(300000, 'v'));
    // The tag is '_' and eight hexadecimal digits, so 10 bytes with the terminator.
    char tag[16];
    FormatFileTag(tag, path.c_str());
    // Python's view of the same file: birth time where the system keeps one, else the modification time.
    std::string expected;
    // os.stat does not offer the birth time on Linux, so the script asks the stat command, whose
    // %W prints 0 or - when it is unknown. The print ends without a newline because the text is
    // compared whole.
    ASSERT_EQ(
        testsupport::RunCommand("/usr/bin/python3 -c \"import os,subprocess; st=os.stat('" + path +
                                    "'); b=subprocess.run(['stat','-c','%W','" + path +
                                    "'],capture_output=True,text=True).stdout.strip(); "
                                    "t=int(b) if b not in ('0','-','') else int(st.st_mtime); "
                                    "print('_%04X%04X' % (t & 0xFFFF, (st.st_size >> 8) & 0xFFFF), end='')\"",
                                &expected),
        0);
    EXPECT_EQ(std::string(tag), expected);
    // The buffer still holds the tag of the existing file, so the empty text shows that a failed
    // lookup clears it.
    FormatFileTag(tag, dir.file("missing").c_str());
    EXPECT_STREQ(tag, "");
}

TEST(FileUtilities, ExtensionsKeptOrReplaced) {
    // The old extension is kept if the buffer allows: "/a/clip.avi.wav" takes 16 bytes with its
    // terminator and fits in 260. In 14 it does not, so ".avi" is replaced and "/a/clip.wav" takes
    // 12. In 8 neither fits and the path stays. An extension that is already there, in whatever
    // case, is not added twice, and the dot may be left out.
    const struct {
        const char* path;
        int size;
        const char* extension;
        HRESULT result;
        const char* out;
    } cases[] = {
        {"/a/clip.avi", 260, "wav", S_OK, "/a/clip.avi.wav"},
        {"/a/clip.avi", 260, ".AVI", S_OK, "/a/clip.avi"},
        {"/a/clip.avi", 14, "wav", S_OK, "/a/clip.wav"},
        {"/a/clip", 260, ".wav", S_OK, "/a/clip.wav"},
        {"/a/clip.avi", 8, "wav", E_FAIL, "/a/clip.avi"},
        {"/a/clip.avi", 260, "", E_FAIL, "/a/clip.avi"},
    };
    for (const auto& c : cases) {
        // The array is larger than each size passed from the table, so the size argument alone
        // decides what fits.
        char buffer[300];
        std::snprintf(buffer, sizeof buffer, "%s", c.path);
        EXPECT_EQ(ChangeExtensionKeepOld(buffer, c.size, c.extension), c.result) << c.path << " " << c.size;
        EXPECT_STREQ(buffer, c.out);
    }
    EXPECT_EQ(ChangeExtensionKeepOld(nullptr, 10, "wav"), E_FAIL);
    // The joined text would have 6 + 1 + 257 = 264 characters and would fit in the 300 bytes. The
    // refusal therefore comes from the length of the extension itself.
    const std::string tooLong(257, 'e');
    char buffer[300] = "/a/b.c";
    EXPECT_EQ(ChangeExtensionKeepOld(buffer, 300, tooLong.c_str()), E_FAIL);
    // The separator added is '/', whatever the function's name says. An empty text stays empty, so
    // it does not turn into the root folder, and a closing separator is not doubled.
    for (auto [in, out] : {std::pair{"", ""}, std::pair{"/a", "/a/"}, std::pair{"/a/", "/a/"}}) {
        CString s(in);
        AppendBackslash(s);
        EXPECT_STREQ(s, out);
    }
}

TEST(FileUtilities, DeletingAMediaFileTakesOnlyItsOwnSideFiles) {
    testsupport::ScopedTempDir dir;
    const std::string media = dir.file("take.mpg");
    // The four files share the stem "take" and differ only in their extension, which is how side
    // files are matched to the media file.
    for (const char* name : {"take.mpg", "take.WAV", "take.AVD", "take.H0"})
        testsupport::WriteFileText(dir.file(name), "x");
    // No wave project records the media file: the wave file is the user's and stays.
    EXPECT_TRUE(DeleteMediaFileAndCompanions(media.c_str()));
    // The flag tells whether the file must still exist. The .AVD and .H0 files go with the media
    // file, and the call reports success although the wave file stays behind.
    for (const auto& [name, kept] : {std::pair{"take.mpg", false}, std::pair{"take.AVD", false},
                                     std::pair{"take.H0", false}, std::pair{"take.WAV", true}})
        EXPECT_EQ(std::filesystem::exists(dir.file(name)), kept) << name;
    EXPECT_FALSE(DeleteMediaFileAndCompanions(media.c_str())); // nothing left to delete
    EXPECT_FALSE(DeleteMediaFileAndCompanions(nullptr));
}

TEST(FileUtilities, DisplayNamesAndTheExportFile) {
    testsupport::ScopedTempDir dir;
    std::filesystem::create_directories(dir.file("_Music"));
    // The display name comes from the translation.ini in the folder that contains the item, under
    // a section named like the item. A closing separator on the path makes no difference, and an
    // item without a section shows its own file name.
    testsupport::WriteFileText(dir.file("translation.ini"), "[_Music]\nname=Musique\n");
    EXPECT_STREQ(GetTranslatedName(dir.file("_Music").c_str()), "Musique");
    EXPECT_STREQ(GetTranslatedName((dir.file("_Music") + "/").c_str()), "Musique");
    testsupport::WriteFileText(dir.file("plain.txt"), "x");
    EXPECT_STREQ(GetTranslatedName(dir.file("plain.txt").c_str()), "plain.txt");
    EXPECT_STREQ(GetTranslatedName(nullptr), "");

    // The export folder is set first because the proposal for the last file is built from it: with
    // nothing stored yet, the folder and "export.wav" are expected.
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (dir.str() + "/").c_str(), 0), S_OK);
    CString key;
    // The key cannot be built in a program without a version resource. The rest is then skipped,
    // while the checks on display names have already run.
    if (!GetExportConfiguratorKey(key))
        GTEST_SKIP() << "no version resource in this program";
    // Compared with > 0 and not >= 0, since some text has to stand in front of the separator.
    EXPECT_TRUE(key.Find("\\ExportConfigurator") > 0);
    CString last;
    ReadExportLastFile(last);
    EXPECT_EQ(std::string(last), dir.str() + "/export.wav");
    // Once a path has been stored it replaces the proposal, and the folder it names need not
    // exist.
    ASSERT_TRUE(WriteExportLastFile("/films/last.wav"));
    ReadExportLastFile(last);
    EXPECT_STREQ(last, "/films/last.wav");
}

TEST(FileUtilities, PathsShortenedAtTheMiddleFolders) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const std::string path = "C:\\one\\two\\three\\four\\file.wav";
    // Ordered from the widest to the narrowest. "three" goes first, then "two", then "four", then
    // "one"; the drive and the file name stay in each candidate.
    const char* candidates[] = {"C:\\one\\two\\...\\four\\file.wav", "C:\\one\\...\\four\\file.wav",
                                "C:\\one\\...\\file.wav", "C:\\...\\file.wav"};
    // Widths are measured on the same device context that the function gets, so the expectations
    // hold for whatever font is selected in it.
    auto width = [&](const char* text) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        return int(size.cx);
    };
    for (const char* wanted : candidates) {
        CString shortened(path.c_str());
        // The width is 4 more than the wanted text needs, and the last argument is 4 as well. The
        // wanted candidate then just fits, while those before it are too wide.
        ShortenPathToWidth(dc, nullptr, width(wanted) + 4, shortened, 4);
        EXPECT_STREQ(shortened, wanted);
    }
    CString tiny(path.c_str());
    ShortenPathToWidth(dc, nullptr, 1, tiny, 0);
    EXPECT_STREQ(tiny, candidates[3]); // the last candidate when none fits
    CString fits((path + "\\").c_str());
    ShortenPathToWidth(dc, nullptr, 100000, fits, 0);
    EXPECT_EQ(std::string(fits), path); // the trailing separator goes
    // There is no folder between the drive and the file name, hence nothing to leave out, and the
    // text stays as it is although a width of 1 cannot hold it.
    CString one("C:\\file.wav");
    ShortenPathToWidth(dc, nullptr, 1, one, 0);
    EXPECT_STREQ(one, "C:\\file.wav");
    DeleteDC(dc);
}

} // namespace

// ---- Choosing the soundtrack file and the copy of a DVD file, with the file box ----

#include "RequesterTestSupport.h"

namespace {

// Answers file boxes from a list of paths (an empty one cancels) and requesters from a list of
// button numbers, in order.
struct Dialogue {
    // Both lists are used up from the front, while boxTexts and questions grow, so a test can
    // check afterwards what was asked and how often.
    std::vector<std::string> paths;
    std::vector<int> buttons;
    std::vector<std::string> boxTexts, questions;
    int operator()(const win32::Question& q) {
        if (q.kind == "OpenFileName" || q.kind == "SaveFileName") {
            boxTexts.push_back(q.text);
            // A cancel does not take the empty entry off the list, and a list that has run out
            // cancels too. Code that opens the box again and again is therefore sure to meet a
            // cancel.
            if (paths.empty() || paths.front().empty())
                return IDCANCEL;
            *q.pathAnswer = paths.front();
            paths.erase(paths.begin());
            return IDOK;
        }
        // Recorded before an answer is looked up, so questions that fall back to their default are
        // kept as well.
        questions.push_back(q.text);
        if (buttons.empty())
            return q.defaultAnswer;
        const int b = buttons.front();
        buttons.erase(buttons.begin());
        return b;
    }
};

// The expected tags come from FormatFileTag, which has its own test against python above. The
// tests below check only where a tag is put and when.
std::string TagOf(const std::string& path) {
    char tag[32] = {};
    FormatFileTag(tag, path.c_str());
    return tag;
}

using ChooseFilesTest = RequesterTest;

TEST_F(ChooseFilesTest, SoundtrackProposalsTagsAndTheFileBox) {
    const std::string video = dir.file("movie.mpg");
    testsupport::WriteFileText(video, std::string(5000, 'm'));
    char hd[MAX_PATH] = {};
    ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd, MAX_PATH, 0), S_OK);
    std::string hdFolder = hd;
    // The configured folder may or may not end in a separator, and the expected path needs exactly
    // one.
    if (!hdFolder.empty() && hdFolder.back() != '/')
        hdFolder += '/';
    // Each proposal loses its ".wav". A title-set name gets the video's tag without being asked
    // to, since the same VTS names occur on many discs; another name gets it only when forced. A
    // bare file name is placed in the configured HD folder.
    const struct {
        std::string proposal;
        BOOL forceTag;
        std::string result;
    } proposals[] = {
        {dir.file("VTS_01_1.wav"), FALSE, dir.file("VTS_01_1") + TagOf(video)},
        {dir.file("music.wav"), FALSE, dir.file("music")},
        {dir.file("music.wav"), TRUE, dir.file("music") + TagOf(video)},
        {"clip.wav", FALSE, hdFolder + "clip"},
    };
    for (const auto& p : proposals) {
        char path[MAX_PATH] = {};
        std::snprintf(path, sizeof path, "%s", p.proposal.c_str());
        // With FALSE as the third argument the path is settled without a question, which is why no
        // answers are installed here; the runs further down pass TRUE and meet the requester
        // first.
        EXPECT_EQ(ChooseOriginalSoundtrackPath(path, video.c_str(), FALSE, p.forceTag), 1);
        EXPECT_EQ(std::string(path), p.result) << p.proposal;
    }

    // "Personnalisé", then a file that exists with its ".HDP": "Annuler" opens the box again,
    // "Écraser" deletes the file, "OK" keeps it.
    testsupport::WriteFileText(dir.file("old.wav"), "w");
    testsupport::WriteFileText(dir.file("old.HDP"), "h");
    // Without the box the proposal only loses its extension, and a cancelled box leaves it whole.
    // In the third run old.wav is chosen, turned down, chosen again and accepted. The run with
    // "Écraser" has to stay last, because it deletes old.wav and nothing creates it again.
    const struct {
        std::vector<int> buttons; // requester buttons: 1 "Automatique"/"OK", 2 "Écraser", 3 "Annuler"
        std::vector<std::string> paths;
        int result;
        std::string chosen;
        bool oldKept;
    } runs[] = {
        {{1}, {}, 1, dir.file("music"), true},
        {{2}, {""}, 0, dir.file("music.wav"), true},
        {{2, 3, 1}, {dir.file("old.wav"), dir.file("old.wav")}, 1, dir.file("old.wav"), true},
        {{2, 3}, {dir.file("old.wav"), dir.file("fresh.wav")}, 1, dir.file("fresh.wav"), true},
        {{2, 2}, {dir.file("old.wav")}, 1, dir.file("old.wav"), false},
    };
    for (const auto& r : runs) {
        Dialogue d;
        d.buttons = r.buttons;
        d.paths = r.paths;
        // The lambda passes the questions on to d by reference. Installed directly, d could be
        // copied into the hook, and the lists checked below would stay empty.
        ScopedAnswers answers([&d](const win32::Question& q) { return d(q); });
        char path[MAX_PATH] = {};
        std::snprintf(path, sizeof path, "%s", dir.file("music.wav").c_str());
        EXPECT_EQ(ChooseOriginalSoundtrackPath(path, video.c_str(), TRUE, FALSE), r.result);
        EXPECT_EQ(std::string(path), r.chosen);
        EXPECT_EQ(std::filesystem::exists(dir.file("old.wav")), r.oldKept);
        ASSERT_FALSE(d.questions.empty());
        EXPECT_NE(d.questions[0].find("'" + video + "'"), std::string::npos);
        // Only the runs that opened the box can be checked. It starts in the proposal's folder and
        // offers "music", with the extension removed.
        if (!d.boxTexts.empty())
            EXPECT_EQ(d.boxTexts[0], dir.str() + "\nFichiers Wave (*.wav)|*.wav|Tous les fichiers (*.*)|*.*|\nmusic");
    }
}

TEST_F(ChooseFilesTest, DvdCopiesAreNamedAfterTheDiscWithACleanName) {
    std::filesystem::create_directories(dir.path() / "disc" / "VIDEO_TS");
    std::filesystem::create_directories(dir.path() / "copies");
    // The name gives title set 2, part 3, and its place below VIDEO_TS leads to the disc folder,
    // where the Content.plv written next holds the disc's name.
    const std::string source = dir.file("disc/VIDEO_TS/VTS_02_3.VOB");
    testsupport::WriteFileText(source, "v");
    // A disc name that would climb out of the folder or hold reserved characters.
    testsupport::WriteFileText(dir.file("disc/Content.plv"), "[DISK]\nName=../My:Disc*..\n");
    char path[MAX_PATH] = {};
    std::snprintf(path, sizeof path, "%s", dir.file("copies/video.vob").c_str());
    {
        Dialogue d;
        ScopedAnswers answers([&d](const win32::Question& q) { return d(q); });
        EXPECT_EQ(ChooseVideoCopyPath(path, source.c_str()), 1) << "no title-set name: nothing to do";
        EXPECT_TRUE(d.boxTexts.empty());
    }
    std::snprintf(path, sizeof path, "%s", dir.file("copies/VTS_02_3.VOB").c_str());
    testsupport::WriteFileText(dir.file("copies/first.VOB"), "old");
    Dialogue d;
    // Neither answer ends in ".VOB". "first" is asked about as first.VOB, so the extension is put
    // on before the file is looked for, and "second.mpg" comes back as second.VOB. That name is
    // free, so it raises no question.
    d.paths = {dir.file("copies/first"), dir.file("copies/second.mpg")};
    d.buttons = {3}; // "Annuler" for the existing first.VOB: the box opens again
    ScopedAnswers answers([&d](const win32::Question& q) { return d(q); });
    EXPECT_EQ(ChooseVideoCopyPath(path, source.c_str()), 1);
    EXPECT_EQ(std::string(path), dir.file("copies/second.VOB"));
    ASSERT_EQ(d.boxTexts.size(), 2u);
    // The proposal is the cleaned disc name and the numbers of the title set: "../My:Disc*.."
    // loses its dots, slash, colon and star and becomes "MyDisc", to which "_02_3" is added.
    EXPECT_EQ(d.boxTexts[0], dir.str() + "/copies\nFichiers VOB (*.vob)|*.vob|\nMyDisc_02_3");
    ASSERT_EQ(d.questions.size(), 1u);
    EXPECT_NE(d.questions[0].find(dir.file("copies/first.VOB")), std::string::npos);

    // Cancelled: the path stays.
    Dialogue cancel;
    cancel.paths = {""};
    // Installed on top of the earlier answers, which are still in scope. Being declared later,
    // this one is destroyed first, so the hooks come off in the reverse of the order in which they
    // went on.
    ScopedAnswers none([&cancel](const win32::Question& q) { return cancel(q); });
    std::snprintf(path, sizeof path, "%s", dir.file("copies/VTS_02_3.VOB").c_str());
    EXPECT_EQ(ChooseVideoCopyPath(path, source.c_str()), 0);
    EXPECT_EQ(std::string(path), dir.file("copies/VTS_02_3.VOB"));
}

} // namespace

// ---- Whether an arrangement uses a wave project's file ----

#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace {

TEST(WaveProjectFileInUse, OnlyTheFirstCountProjectsOfTheListAreLookedAt) {
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektInfo first{}, used{}, film{}, copy{}, arrangementAsWave{};
    // The record itself is linked into the list and not a copy. These records are locals of the
    // test, so each one has to be unlinked again before the function ends.
    auto add = [](ProjektInfo& p, const char* name, const char* folder, int32_t type, TCountedList& list) {
        std::strcpy(p.pi_FileName, name);
        std::strcpy(p.pi_DirName, folder);
        p.pi_Type = type;
        ListAddTail(&list.list, &p.pi_Node, &list.count, 0);
    };
    // The order matters for the counts below: "Song" is second in the list, so a count of 1 stops
    // at "First" and does not reach it.
    add(first, "First.HDP", "/music/", PI_TYPE_WAVE, SampleBase->sb_ProjektList);
    add(used, "Song.HDP", "/music/", PI_TYPE_WAVE, SampleBase->sb_ProjektList);
    add(copy, "x", "/y/", PI_TYPE_WAVE, SampleBase->sb_ProjektList);
    add(film, "Film.ovq", "/films/", PI_TYPE_ARRANGEMENT, SampleBase->sb_PLProjektList);
    // The film uses "Song" through a parked object.
    SampleInfo track{};
    PlayListEntry object{};
    // The list heads are set up before anything is linked into them. The track's ordinary object
    // list stays empty, so the film's use of "Song" can be found only through the parked list.
    CountedListInit(&film.pi_SampleInfoList);
    CountedListInit(&track.si_PlayListEntryList);
    CountedListInit(&track.si_ParkedList);
    ListAddTail(&film.pi_SampleInfoList.list, &track.si_Node, &film.pi_SampleInfoList.count, 0);
    object.ple_PI = &used;
    ListAddTail(&track.si_ParkedList.list, &object.ple_Node, &track.si_ParkedList.count, 0);
    // A record of the same file (names in other case), not in the list itself.
    ProjektInfo asked{};
    // The address of this record is unknown to the lists, so a match has to come from the file
    // name, the folder and the type, with case ignored.
    std::strcpy(asked.pi_FileName, "song.hdp");
    std::strcpy(asked.pi_DirName, "/MUSIC/");
    asked.pi_Type = PI_TYPE_WAVE;
    // Names the same file as "Song" but carries the arrangement type, and must be turned down for
    // the type alone.
    std::strcpy(arrangementAsWave.pi_FileName, "Song.HDP");
    std::strcpy(arrangementAsWave.pi_DirName, "/music/");
    arrangementAsWave.pi_Type = PI_TYPE_ARRANGEMENT;
    // A null record gives 0. So does "First": it is in the list and within the count, but no
    // object of the film refers to it.
    const struct {
        const ProjektInfo* wave;
        int32_t count;
        int result;
    } cases[] = {
        {&asked, 2, 1}, {&asked, 1, 0}, {&asked, 3, 0}, {&asked, 0, 0},
        {nullptr, 2, 0}, {&arrangementAsWave, 2, 0}, {&first, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWaveProjectFileInUse(&film, c.wave, c.count), c.result) << c.count;
    // The nodes are taken out while SampleBase still exists, each with the counter of its own
    // list. Freeing the base first would leave these calls working on lists that are gone.
    for (ProjektInfo* p : {&first, &used, &copy})
        ListRemove(&p->pi_Node, &SampleBase->sb_ProjektList.count, 0);
    ListRemove(&film.pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    FreeSampleBase();
}

} // namespace

// ---- Shortcuts to the shared content folders ----

#include "ConfigurationFixture.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"

namespace {

using ContentShortcutsTest = testsupport::ConfigurationTest;

TEST_F(ContentShortcutsTest, UnderscoreFoldersGetShortcutsAndMovedOnesAreRepaired) {
    CString content, userData;
    ResolveContentPath(content, "", 0);
    ResolveUserDataPath(userData, "", 0);
    ASSERT_FALSE(content.IsEmpty());
    ASSERT_FALSE(userData.IsEmpty());
    const std::filesystem::path c = content.GetString(), u = userData.GetString();
    // "Plain" has no leading underscore and must get no shortcut; the comparison of the whole
    // output below would show one.
    for (const char* sub : {"_Demo", "_Music", "Plain"})
        std::filesystem::create_directories(c / sub);
    std::filesystem::create_directories(u);
    UpdateContentShortcuts();
    // Read from outside: desktop entries with the folder as working folder's child.
    std::string out;
    // optionxform=str keeps the case of the keys, which the parser would otherwise turn to lower
    // case, and the raw parser leaves percent signs alone. Sorting makes the output independent of
    // the order in which the folder is listed.
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 -c \"import configparser,glob,os\n"
                  "for f in sorted(glob.glob('" + u.string() + "/*')):\n"
                  "  p=configparser.RawConfigParser(); p.optionxform=str; p.read(f)\n"
                  "  e=p['Desktop Entry']; print(os.path.basename(f), e['X-Movanto-Target'], e['Path'])\"",
                  &out),
              0);
    // Joining with an empty name makes sure of a closing separator, as the targets have one. The
    // working folder is written without it, so the loop below strips it, stopping at one character
    // to keep a bare "/" whole.
    const std::string base = (c / "").string();
    std::string parent = c.string();
    while (parent.size() > 1 && parent.back() == '/')
        parent.pop_back();
    EXPECT_EQ(out, "_Demo.desktop " + base + "_Demo/ " + parent + "\n_Music.desktop " + base + "_Music/ " + parent +
                       "\n");
    // A shortcut pointing elsewhere gets its target back; its other fields stay.
    CShortcut moved((u / "_Demo.LNK").string().c_str(), TRUE);
    ShortcutData data;
    data.linkPath = moved.GetLinkPath();
    // Only the target is wrong for the content folder. The working folder and the description are
    // given values of their own, so a shortcut rewritten from scratch would be noticed.
    data.targetPath = "/somewhere/else/";
    data.workingFolder = "/kept/";
    data.description = "mine";
    data.iconPath = u.string().c_str();
    ASSERT_TRUE(moved.Assign(data));
    UpdateContentShortcuts();
    // A new object is opened so that the values come from the stored shortcut and not from the
    // fields assigned to moved.
    CShortcut repaired((u / "_Demo.LNK").string().c_str(), TRUE);
    EXPECT_EQ(std::string(repaired.GetTarget()), base + "_Demo/");
    EXPECT_EQ(std::string(repaired.GetWorkingFolder()), "/kept/");
    EXPECT_EQ(std::string(repaired.GetDescription()), "mine");
}

} // namespace
