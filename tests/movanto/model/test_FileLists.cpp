/*
 * Tests how lists of files are counted, reduced, filtered, expanded and opened, and how an opened
 * file ends up in an arrangement with its tag texts. The fixture puts recording stubs in place of
 * the loader, the usage counter and the document opener, so a test calls a list function and then
 * reads what the stubs wrote into the global vectors. Files are classified by one extension table,
 * shared by the stubs and by the helper that builds lists. Where ordering or tag reading needs an
 * outside reference, Python, mutagen and ffmpeg supply the expected values, and those tests skip
 * themselves when the tools are absent. Tests that need another service take the current set,
 * change one or two members and install it again.
 */
#include "model/FileLists.h"

#include "ArrangementFixture.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"
#include "core/ResultCodes.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ModelFileServices.h"
#include "model/ProjektConstruction.h"

#include <gtest/gtest.h>

#include <win32/userinject.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using arrangementtest::ArrangementTest;

// Import types by extension, as the project-file code would classify the test's files.
int32_t TypeByExtension(const char* path, int32_t* surround) {
    // The output is optional: the helpers in these tests pass null here, so it is written only
    // when given.
    if (surround)
        *surround = 0;
    // Keys are upper case and include the dot, to match the folded extension built below. An
    // extension missing here, such as ".zzz", gives 0, the unrecognised type that several tests
    // rely on.
    static const std::map<std::string, int32_t> kTypes = {
        {".JPG", 51},  {".PNG", 51},  {".BMP", 51},  {".WAV", 40},  {".MP3", 105},
        {".OVQ", 100}, {".DIP", 126}, {".MFI", 127}, {".MOV", 208}, {".CFX", 202},
        {".OBJ", 103}, {".DAT", 104}, {".SLD", 45}};
    // The last dot of the whole path counts, so "/m/c.ovq" gives ".ovq". A path without any dot is
    // unrecognised.
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return 0;
    // Folding makes "a.JPG" and "b_1.jpg" the same type 51. The cast to unsigned char is needed
    // because toupper is undefined for negative values, which a plain char can hold for bytes
    // above 127.
    std::string ext = dot;
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto it = kTypes.find(ext);
    return it == kTypes.end() ? 0 : it->second;
}

// The service lambdas capture nothing, so what they see has to go into variables outside them.
// SetUp empties these vectors, otherwise the exact size checks would also count calls of an
// earlier test.
std::vector<std::string> g_counted;
std::vector<std::string> g_loaded;
std::vector<std::pair<std::string, int>> g_opened;

class FileListsTest : public ArrangementTest {
protected:
    // The base fixture is set up first and the stubs are installed after it; TearDown goes the
    // other way round.
    void SetUp() override {
        ArrangementTest::SetUp();
        g_counted.clear();
        g_loaded.clear();
        g_opened.clear();
        // Value initialisation leaves each service that is not assigned below at null, so a test
        // starts from exactly these three.
        TModelFileServices s{};
        s.getImportType = &TypeByExtension;
        s.countUsage = [](const char* section, const char* name) {
            g_counted.push_back(std::string(section) + "/" + name);
        };
        // Path, mode and tempo are folded into one string, so a single comparison checks the whole
        // call, as in "m.mov mode 5 tempo 120". The tempo is cut to an integer to keep the text
        // free of decimals.
        s.loadProjektFile = [](const char* path, int mode, ProjektInfo*, DWORD, DWORD, int32_t,
                               float tempo) -> ProjektInfo* {
            g_loaded.push_back(std::string(path) + " mode " + std::to_string(mode) + " tempo " +
                               std::to_string(static_cast<int>(tempo)));
            // Movies and disc projects "load" (their callers only test the result); nothing else does.
            const bool project =
                TypeByExtension(path, nullptr) == 208 || TypeByExtension(path, nullptr) == 127;
            // The address of g_loaded serves purely as a non-null result and must not be used as a
            // ProjektInfo. A path containing "bad" makes a movie or disc project fail to load.
            return project && !std::strstr(path, "bad") ? reinterpret_cast<ProjektInfo*>(&g_loaded) : nullptr;
        };
        SetModelFileServices(&s);
        TFileListServices f{};
        // The second member of each record is the first flag, which the opening tests compare. The
        // returned address again just stands for an opened document.
        f.openArrangementDocument = [](const char* path, int32_t, int first) -> void* {
            g_opened.emplace_back(path, first);
            return &g_opened;
        };
        SetFileListServices(&f);
    }
    // Input state is reset as well because one test holds Escape down; if it stopped half way, the
    // key would stay pressed for the tests after it.
    void TearDown() override {
        SetFileListServices(nullptr);
        SetModelFileServices(nullptr);
        win32::ResetInputState();
        ArrangementTest::TearDown();
    }
};

// Paths and types are parallel arrays: entry i of one belongs to entry i of the other. The
// functions under test must therefore remove from both at the same index.
struct List {
    CStringArray paths;
    CFileTypeArray types;
    explicit List(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            paths.Add(CString(n));
            types.Add(TypeByExtension(n, nullptr));
        }
    }
    // Joins the remaining paths with single spaces, so {"a.wav", "b.jpg"} compares as "a.wav
    // b.jpg" and both content and order are checked at once.
    std::string Names() const {
        std::string out;
        for (INT_PTR i = 0; i < paths.GetSize(); ++i)
            out += (i ? " " : "") + std::string(static_cast<const char*>(paths[i]));
        return out;
    }
};

// The reduction works from counts, so each case counts first and then reduces the same list. For
// {"disc.mfi", "a.wav", "film.ovq"} there is one media file beside two projects, and "a.wav" alone
// is left.
TEST_F(FileListsTest, ProjectFilesGiveWayToMediaAndMoviesKeepTheirFirst) {
    struct Case {
        // The strings behind each initializer_list live as long as the cases array, because the
        // array is initialised directly from them. A Case copied out to live longer would refer to
        // storage that is gone.
        std::initializer_list<const char*> in;
        const char* kept;
        HRESULT result;
    } cases[] = {
        // Media win over arrangement projects.
        {{"a.wav", "b.jpg", "film.ovq"}, "a.wav b.jpg", S_OK},
        {{"film.ovq"}, "film.ovq", S_OK},
        {{"film.ovq", "zwei.ovq"}, "film.ovq zwei.ovq", S_OK},
        // Three movies alone: the first stays.
        {{"m1.mov", "m2.mov", "m3.mov"}, "m1.mov", S_OK},
        // A movie beside a disc project: the disc project goes.
        {{"disc.mfi", "m1.mov"}, "m1.mov", S_OK},
        // A movie beside media: movies go, the media stay.
        {{"m1.mov", "a.wav"}, "a.wav", S_OK},
        {{"disc.mfi", "d2.mfi"}, "disc.mfi", S_OK},
        {{"disc.mfi", "a.wav", "film.ovq"}, "a.wav", S_OK},
        // Two media and unrecognised entries: those go.
        {{"a.wav", "x.zzz", "b.jpg"}, "a.wav b.jpg", S_OK},
        // One unrecognised entry is a media file of its own.
        {{"x.zzz"}, "x.zzz", S_OK},
        {{}, "", PLR_NO_PROJECT},
    };
    for (const Case& c : cases) {
        List l(c.in);
        // A fresh set of counts for each case keeps one list from influencing the next.
        TFileKindCounts k{};
        ASSERT_EQ(CountFileKinds(&k, &l.paths, &l.types), S_OK);
        EXPECT_EQ(ReduceProjectFiles(&k, &l.paths, &l.types), c.result) << l.Names();
        EXPECT_EQ(l.Names(), c.kept);
        // Equal sizes show that the types were shortened together with the paths.
        EXPECT_EQ(l.paths.GetSize(), l.types.GetSize());
    }
}

TEST_F(FileListsTest, CountsAndBadArguments) {
    List l({"a.wav", "b.jpg", "film.ovq", "disc.mfi", "m.mov", "x.zzz"});
    TFileKindCounts k{};
    // A stale value from an earlier use must be overwritten, not added to: the result has to be 3
    // and not 102.
    k.fk_Media = 99;
    ASSERT_EQ(CountFileKinds(&k, &l.paths, &l.types), S_OK);
    // The three are a.wav, b.jpg and the unrecognised x.zzz. The picture is counted twice, once
    // here and once in fk_Pictures, so the fields do not add up to the length of the list.
    EXPECT_EQ(k.fk_Media, 3);
    EXPECT_EQ(k.fk_Pictures, 1);
    EXPECT_EQ(k.fk_Arrangements, 1);
    EXPECT_EQ(k.fk_DiscProjects, 1);
    EXPECT_EQ(k.fk_Movies, 1);
    int32_t removed = -1;
    // Type 51 matches b.jpg alone, which leaves five paths and five types. Keeping the first
    // picture then fails, since there is no picture left to keep.
    EXPECT_EQ(RemoveFilesOfType(&l.paths, &l.types, &removed, 51), S_OK);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(KeepFirstOfType(&l.paths, &l.types, 51), E_FAIL);
    // Five paths now face six types, and the three functions below must refuse a pair of arrays
    // that no longer match.
    l.types.Add(40); // one type too many
    EXPECT_EQ(CountFileKinds(&k, &l.paths, &l.types), E_FAIL);
    EXPECT_EQ(ReduceProjectFiles(&k, &l.paths, &l.types), E_FAIL);
    EXPECT_EQ(RemoveFilesOfType(&l.paths, &l.types, nullptr, 40), E_FAIL);
    // The arrays still differ in length here, so this also pins the order of the checks: a null
    // pointer is reported before the mismatch.
    EXPECT_EQ(CountFileKinds(nullptr, &l.paths, &l.types), E_POINTER);
    EXPECT_EQ(FilterInsertableFiles(nullptr), E_POINTER);
    EXPECT_EQ(ExpandFileList(nullptr, &l.types, nullptr, &l.paths, nullptr), E_POINTER);
}

TEST_F(FileListsTest, InsertListsLoseProjectMidiAndEffectFiles) {
    modeltest::TraceLogCapture log;
    CStringArray paths;
    // The stub table gives 0 for .OV_, .mid and .vfx, so the removal of these three cannot depend
    // on a type number from it. Of the nine names the wave file and the picture are left, in their
    // old order.
    for (const char* n : {"/m/a.CFX", "/m/b.wav", "/m/c.ovq", "/m/c.OV_", "/m/d.mid", "/m/e.vfx",
                          "/m/film.mov", "/m/f.jpg", "/m/g.dip"})
        paths.Add(CString(n));
    ASSERT_EQ(FilterInsertableFiles(&paths), S_OK);
    ASSERT_EQ(paths.GetSize(), 2);
    EXPECT_STREQ(paths[0], "/m/b.wav");
    EXPECT_STREQ(paths[1], "/m/f.jpg");
    EXPECT_TRUE(log.Has("File '/m/a.CFX' removed from insert list."));
}

// Python's order of the non-empty files of a folder that a filter accepts.
std::vector<std::string> PythonOrder(const std::string& folder) {
    // An independent listing serves as reference, so the expected order is not written down by
    // hand or taken from the code under test.
    const std::string python = testsupport::SystemPython();
    std::string out;
    // The script repeats the rules expected of a folder: regular files, not empty, with a picture
    // extension in any case, sorted by the lower-case name. If the default filter gains an
    // extension, this tuple has to follow.
    const std::string script = "import os,sys\n"
                               "d=sys.argv[1]\n"
                               "names=[n for n in os.listdir(d) if os.path.isfile(os.path.join(d,n)) and "
                               "os.path.getsize(os.path.join(d,n))>0"
                               " and os.path.splitext(n)[1].lower() in ('.jpg','.png','.bmp')]\n"
                               "for n in sorted(names, key=str.lower): print(os.path.join(d,n))\n";
    // The script lies in a temporary folder of its own, so it cannot turn up in the folder being
    // listed.
    testsupport::ScopedTempDir tmp;
    testsupport::WriteFileText(tmp.file("order.py"), script);
    // A failed run gives an empty list, which the caller's check for nine names turns into a test
    // failure.
    if (testsupport::RunCommand(python + " '" + tmp.file("order.py") + "' '" + folder + "'", &out) != 0)
        return {};
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(FileListsTest, FolderExpansionFollowsPythonsCaselessOrderAndSkipsSubfolders) {
    if (testsupport::SystemPython().empty())
        GTEST_SKIP() << "python3 not installed";
    testsupport::ScopedTempDir dir;
    // The names are chosen for their sort order. Folded to lower case, '_' comes before the
    // letters, so _under.jpg precedes a.JPG, where folding to upper case would put it after
    // Zebra.bmp. Digits compare as characters, so 10.jpg comes before 9.jpg, and B2.png comes
    // before b_1.jpg.
    for (const char* n : {"b_1.jpg", "B2.png", "a.JPG", "Zebra.bmp", "_under.jpg", "10.jpg", "9.jpg",
                          "song.wav", "Ab.jpg", "aC.jpg"})
        testsupport::WriteFileText(dir.file(n), "data");
    // Three things must be left out: an empty picture, a folder whose name looks like a picture,
    // and the file inside that folder.
    testsupport::WriteFileText(dir.file("empty.jpg"), "");
    std::filesystem::create_directory(dir.file("sub.jpg"));
    testsupport::WriteFileText(dir.file("sub.jpg/inner.jpg"), "data");
    const std::vector<std::string> expected = PythonOrder(dir.str());
    // The literal nine guards the reference itself; without it two empty lists would compare as
    // equal.
    ASSERT_EQ(expected.size(), 9u);

    CStringArray in, out;
    CFileTypeArray types;
    // A file named directly goes through although the folder's default choice takes pictures and
    // leaves song.wav out. It also need not exist on disk, since its type comes from the stub.
    in.Add(CString("/elsewhere/first.wav"));
    in.Add(CString(dir.str().c_str()));
    TFileKindCounts k{};
    ASSERT_EQ(ExpandFileList(&out, &types, &k, &in, nullptr), S_OK);
    ASSERT_EQ(out.GetSize(), 10);
    EXPECT_STREQ(out[0], "/elsewhere/first.wav");
    EXPECT_EQ(types[0], 40);
    // Entry 0 is the file named before the folder, so the folder's files start at index 1.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(std::string(static_cast<const char*>(out[static_cast<INT_PTR>(i + 1)])), expected[i]) << i;
        EXPECT_EQ(types[static_cast<INT_PTR>(i + 1)], 51);
    }
    EXPECT_EQ(k.fk_FolderDepth, 1);
    EXPECT_EQ(k.fk_Pictures, 9);
    // Nine pictures plus first.wav: pictures count as media too.
    EXPECT_EQ(k.fk_Media, 10);

    // A filter of its own: the wave file alone.
    CStringArray onlyWave;
    CFileTypeArray waveTypes;
    CStringArray folderOnly;
    folderOnly.Add(CString(dir.str().c_str()));
    // The given filter replaces the picture filter instead of adding to it, and the counts may be
    // null when the caller has no use for them.
    ASSERT_EQ(ExpandFileList(&onlyWave, &waveTypes, nullptr, &folderOnly,
                             [](int32_t t) { return t == 40 ? 1 : 0; }),
              S_OK);
    ASSERT_EQ(onlyWave.GetSize(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(onlyWave[0])), dir.file("song.wav"));
}

TEST_F(FileListsTest, ExpansionOfNothingVanishedFoldersAndEscape) {
    CStringArray in, out;
    CFileTypeArray types;
    TFileKindCounts k{};
    // An empty input list has its own result code, distinct from success with no entries, which a
    // vanished folder gives below.
    EXPECT_EQ(ExpandFileList(&out, &types, &k, &in, nullptr), PLR_NO_PROJECT);
    // A folder that is gone by the time it is read: no entries, no error.
    {
        testsupport::ScopedTempDir dir;
        // The depth has to stay 0, because a folder that could not be read does not count as a
        // level.
        int32_t depth = 0;
        const std::string gone = dir.file("gone");
        EXPECT_EQ(CollectFolderFiles(&out, &types, nullptr, &k, 0, &depth, gone.c_str()), S_OK);
        EXPECT_EQ(out.GetSize(), 0);
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(CollectFolderFiles(&out, &types, nullptr, &k, 0, &depth, nullptr), E_POINTER);
    }
    // Escape held down stops a list before its next entry.
    in.Add(CString("/x/a.wav"));
    in.Add(CString("/x/b.wav"));
    // The key is injected rather than typed, and the assertion below makes sure it registered
    // before the abort is tested.
    win32::InjectKey(VK_ESCAPE, true, true);
    ASSERT_TRUE(IsEscapePressed());
    EXPECT_EQ(ExpandFileList(&out, &types, &k, &in, nullptr), E_ABORT);
    // Escape was down before the first entry, so the output has to be untouched, not partly
    // filled.
    EXPECT_EQ(out.GetSize(), 0);
    win32::InjectKey(VK_ESCAPE, false, true);
    EXPECT_FALSE(IsEscapePressed());
    // The aborted call must have left the input list intact: the same two paths now expand
    // normally.
    EXPECT_EQ(ExpandFileList(&out, &types, &k, &in, nullptr), S_OK);
    EXPECT_EQ(out.GetSize(), 2);
}

TEST_F(FileListsTest, OpeningProjectFilesOfAList) {
    // The movie stands before the disc project, which decides which of the two is loaded. The wave
    // file belongs to no project kind and is passed over.
    List l({"a.ovq", "b.dip", "m.mov", "d.mfi", "c.wav"});
    EXPECT_EQ(OpenProjectFiles(&l.paths, &l.types), S_OK);
    ASSERT_EQ(g_opened.size(), 2u);
    // The first document opened gets flag 1 and the next one 0.
    EXPECT_EQ(g_opened[0], std::make_pair(std::string("a.ovq"), 1));
    EXPECT_EQ(g_opened[1], std::make_pair(std::string("b.dip"), 0));
    // Only the first movie or disc project is loaded, alone at tempo 120.
    ASSERT_EQ(g_loaded.size(), 1u);
    EXPECT_EQ(g_loaded[0], "m.mov mode 5 tempo 120");
    // One list counts as one action, although three of its files were opened.
    EXPECT_EQ(g_counted, std::vector<std::string>{"DIP_ACTIONS/ExplorerDragDrop"});

    // The loader refuses "bad.mov" and the wave file is no project, so nothing opens. The count
    // must then stay at the one from the first list.
    List none({"c.wav", "bad.mov"});
    EXPECT_EQ(OpenProjectFiles(&none.paths, &none.types), PLR_NO_PROJECT);
    EXPECT_EQ(g_counted.size(), 1u);
}

// Two frames of silent MPEG-1 layer III audio made by ffmpeg, tagged by mutagen.
bool MakeTaggedMp3(const std::string& file, int version, int encoding, const std::string& tags) {
    // The audio is written without a Xing frame and without an ID3v2 tag, so an "untagged" file
    // really carries nothing a reader could find. Any tag comes from mutagen afterwards.
    const std::string python = testsupport::SystemPython();
    if (testsupport::RunCommand("ffmpeg -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0.2 "
                                "-codec:a libmp3lame -write_xing 0 -id3v2_version 0 '" +
                                file + "'") != 0)
        return false;
    // Without tags the plain file is the result; the tests add other frames to it themselves when
    // they need them.
    if (tags.empty())
        return true;
    testsupport::ScopedTempDir tmp;
    // The script expects file, encoding, version and then key=value pairs, so encoding goes before
    // version, the reverse of this function's parameters. Splitting at the first '=' alone lets a
    // value contain further ones. In ID3, encoding 0 is Latin-1 and 3 is UTF-8.
    testsupport::WriteFileText(
        tmp.file("tag.py"),
        "import sys\n"
        "from mutagen.id3 import ID3, TIT2, TPE1, TALB\n"
        "t = ID3()\n"
        "e = int(sys.argv[2])\n"
        "for kv in sys.argv[4:]:\n"
        "    k, v = kv.split('=', 1)\n"
        "    t.add({'title': TIT2, 'artist': TPE1, 'album': TALB}[k](encoding=e, text=v))\n"
        "t.save(sys.argv[1], v2_version=int(sys.argv[3]))\n");
    // The tags are pasted into the command as they are, so the caller has to quote each pair that
    // contains spaces.
    return testsupport::RunCommand(python + " '" + tmp.file("tag.py") + "' '" + file + "' " +
                                   std::to_string(encoding) + " " + std::to_string(version) + " " + tags) ==
           0;
}

// Album, artist and title as mutagen reads them (empty when absent).
std::vector<std::string> MutagenReads(const std::string& file) {
    testsupport::ScopedTempDir tmp;
    // An absent frame still prints an empty line, which keeps the three positions fixed. Their
    // order of album, artist, title matches the slots 0, 1 and 2 of the object's texts.
    testsupport::WriteFileText(tmp.file("read.py"), "import sys\n"
                                                    "from mutagen.id3 import ID3\n"
                                                    "t = ID3(sys.argv[1])\n"
                                                    "for k in ('TALB', 'TPE1', 'TIT2'):\n"
                                                    "    print(str(t[k].text[0]) if k in t else '')\n");
    std::string out;
    testsupport::RunCommand(testsupport::SystemPython() + " '" + tmp.file("read.py") + "' '" + file + "'",
                            &out);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Null becomes the visible text "(null)", because building a std::string from a null pointer is
// undefined and an empty text must stay distinguishable from a missing one.
std::string TagText(PlayListEntry* o, int i) {
    char* t = GetObjectTagTexts(o)[i];
    return t ? t : "(null)";
}

TEST_F(FileListsTest, TagTextsEqualMutagensReadingOfLatin1AndUtf8Frames) {
    const std::string python = testsupport::SystemPython();
    // Each tool is tried by running it, since the python found may lack the mutagen module.
    if (python.empty() || testsupport::RunCommand(python + " -c 'import mutagen'") != 0 ||
        testsupport::RunCommand("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg or python3-mutagen not installed";
    testsupport::ScopedTempDir dir;
    struct Case {
        const char* name;
        int version, encoding;
        // When album is null, the expected texts are read back with mutagen; otherwise the three
        // literals below apply. Literals are needed where defaults or missing texts are expected,
        // which mutagen cannot know.
        const char* tags;
        const char* album;
        const char* artist;
        const char* title;
    } cases[] = {
        {"latin.mp3", 3, 0, "'title=Été à Noël' 'artist=Zoé' 'album=Crème brûlée'", nullptr, nullptr,
         nullptr},
        {"utf8.mp3", 4, 3, "'title=Ελληνικά ☀' 'artist=日本' 'album=Ünïcødé'", nullptr, nullptr, nullptr},
        // A title alone: album and artist are the defaults.
        {"title.mp3", 4, 3, "'title=Seul'", "inconnu", "inconnu", "Seul"},
        // A tag without these frames sets nothing.
        {"other.mp3", 3, 0, "", "(null)", "(null)", "(null)"},
        // No tag, no second reader: the defaults say nothing.
        {"plain.mp3", 0, 0, "", "(null)", "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so texts set for one file cannot pass for those of the next.
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        const std::string file = dir.file(c.name);
        ASSERT_TRUE(MakeTaggedMp3(file, c.version, c.encoding, c.tags)) << c.name;
        // This file needs a tag that has none of the three frames, so a genre frame alone is saved
        // into the untagged audio. It differs from plain.mp3, which has no tag at all, yet both
        // must end without texts.
        if (std::strcmp(c.name, "other.mp3") == 0) {
            ASSERT_EQ(testsupport::RunCommand(python +
                                              " -c \"from mutagen.id3 import ID3, TCON; t = ID3(); "
                                              "t.add(TCON(encoding=0, text='Pop')); t.save('" +
                                              file + "', v2_version=3)\""),
                      0);
        }
        // The last argument is null, so no file name can step in as title. For title.mp3 the
        // "inconnu" defaults stay because the tag supplies a real title beside them.
        SetObjectTagTexts(o, file.c_str(), "inconnu", "inconnu", nullptr);
        if (!c.album) {
            const std::vector<std::string> expected = MutagenReads(file);
            ASSERT_EQ(expected.size(), 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(TagText(o, i), expected[static_cast<size_t>(i)]) << c.name << " " << i;
        } else {
            EXPECT_EQ(TagText(o, 0), c.album) << c.name;
            EXPECT_EQ(TagText(o, 1), c.artist) << c.name;
            EXPECT_EQ(TagText(o, 2), c.title) << c.name;
        }
        FreePlayListEntry(o);
    }
    EXPECT_EQ(GetObjectTagTexts(nullptr), nullptr);
}

TEST_F(FileListsTest, SecondReaderTextsStayWhenTheySayMore) {
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("untagged.wav");
    // Four bytes hold no tag, so whatever appears in the texts comes from the second reader, the
    // defaults or the path.
    testsupport::WriteFileText(file, "RIFF");
    TFileListServices f = FileListServices();
    // The stub replaces the artist alone. It frees the old text and allocates the new one with the
    // counted allocator, since the slot belongs to the object. "Quelqu'" has 7 characters, so 8
    // bytes hold it with its terminator.
    f.secondTagReader = [](const char*, PlayListEntry* o) {
        char** t = GetObjectTagTexts(o);
        CountedFree(t[1]);
        t[1] = static_cast<char*>(CountedMalloc(8, "test", __LINE__));
        std::strcpy(t[1], "Quelqu'");
    };
    SetFileListServices(&f);
    PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
    SetObjectTagTexts(o, file.c_str(), "album?", "artist?", "/some/where/Nom.wav");
    // Each text has a different source: the album keeps its default, the artist comes from the
    // reader, and the title is the last part of the given path.
    EXPECT_EQ(TagText(o, 0), "album?");
    EXPECT_EQ(TagText(o, 1), "Quelqu'");
    EXPECT_EQ(TagText(o, 2), "Nom.wav");
    FreePlayListEntry(o);
}

TEST_F(FileListsTest, DoubleClicksThatOpenOrDoNothing) {
    testsupport::ScopedTempDir slides;
    // The lambda captures nothing and hands out a pointer into this string, so the string has to
    // be static and must not change while a call uses it.
    static std::string slideFolder;
    slideFolder = slides.str() + "/";
    TFileListServices f = FileListServices();
    f.slideFolder = [] { return slideFolder.c_str(); };
    SetFileListServices(&f);
    // A file of the slide folder (compared without case).
    std::string upper = slides.str() + "/pic.sld";
    EXPECT_EQ(ExplorerOpenFile(upper.c_str(), -1, 0), 0);
    // An arrangement project opens as a document, first.
    EXPECT_EQ(ExplorerOpenFile("/p/Film.ovq", -1, 0), reinterpret_cast<intptr_t>(&g_opened));
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].second, 1);
    // A movie is loaded and counted, unless flag 0x80000.
    EXPECT_NE(ExplorerOpenFile("/p/m.mov", -1, 0), 0);
    EXPECT_NE(ExplorerOpenFile("/p/n.mov", -1, 0x80000), 0);
    EXPECT_EQ(g_counted, std::vector<std::string>{"DIP_ACTIONS/ExplorerDoubleClick"});
    // This type is neither opened nor imported; its type number comes back as the answer.
    EXPECT_EQ(ExplorerOpenFile("/p/x.dat", -1, 0), 104);
    // Media need a current arrangement.
    SetCurrentArrangement(nullptr);
    EXPECT_EQ(ExplorerOpenFile("/p/a.wav", -1, 0), 0);
    EXPECT_EQ(ExplorerOpenFile(nullptr, -1, 0), 0);
    // 300 characters are more than the 260 of MAX_PATH, so such a name must be turned away like a
    // null one.
    EXPECT_EQ(ExplorerOpenFile(std::string(300, 'a').c_str(), -1, 0), 0);
}

TEST_F(FileListsTest, PicturesGoToTemplatePlaceholdersFirst) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    SetCurrentArrangement(a);
    // Statics can be used by lambdas without a capture. They are set to zero separately below
    // because the initialiser runs just once, even if the test is repeated in one process.
    static int offered = 0;
    static int stopped = 0;
    offered = stopped = 0;
    TFileListServices f = FileListServices();
    // Accepts exactly one path containing "pic" and refuses the rest, so pic.jpg takes the
    // placeholder route and other.jpg falls through to the import.
    f.addFilesToTemplate = [](ProjektInfo*, const CStringArray* paths, int) -> HRESULT {
        ++offered;
        return paths->GetSize() == 1 && std::strstr(paths->GetAt(0), "pic") ? S_OK : E_FAIL;
    };
    f.stopMediaPreview = [](int) { ++stopped; };
    // The value 7 has no meaning of its own; seeing it again as the answer shows that the refresh
    // result is passed through.
    f.explorerRefreshUsedMarks = []() -> intptr_t { return 7; };
    SetFileListServices(&f);
    const int32_t undo = a->pi_UndoPIList.count;
    EXPECT_EQ(ExplorerOpenFile("/p/pic.jpg", -1, 0), 7);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(a->pi_UndoPIList.count, undo + 1);
    // Refused by the placeholders, the picture is imported, which fails here without a loader.
    EXPECT_EQ(ExplorerOpenFile("/p/other.jpg", -1, 0), 0);
    // The second picture was offered to the placeholders as well before the import was tried.
    EXPECT_EQ(offered, 2);
}

// A wave project of 4000 stereo samples for any ".wav" path, as the project loader makes one.
std::string g_waveFolder;
ProjektInfo* LoadWave(const char* path, int, ProjektInfo*, DWORD, DWORD, int32_t, float) {
    if (TypeByExtension(path, nullptr) != 40)
        return nullptr;
    // The descriptor borrows the folder text from g_waveFolder, so that string must be set before
    // the first load and stay alive during it.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = "clip.RAP";
    d.pd_Folder = g_waveFolder.c_str();
    d.pd_Sample.sd_Length = 4000;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
    ProjektInfo* w = NewProjekt(&d, NP_NO_SUBSAMPLES);
    // The source path is recorded only when creation succeeded, and snprintf cuts it to the size
    // of the array.
    if (w)
        std::snprintf(w->pi_SourceFileName, sizeof w->pi_SourceFileName, "%s", path);
    return w;
}

TEST_F(FileListsTest, ADoubleClickedFileIsAppendedWithItsLoopAndOneUndoStep) {
    g_waveFolder = folder.str();
    // Only the loader is exchanged; the type and usage stubs from SetUp stay in force.
    TModelFileServices s = ModelFileServices();
    s.loadProjektFile = &LoadWave;
    SetModelFileServices(&s);
    ProjektInfo* a = NewArrangement(3);
    ASSERT_NE(a, nullptr);
    SetCurrentArrangement(a);
    const std::string settings = folder.file("settings.ini");
    CAppServices::SetSettingsFile(settings.c_str());
    char loops[MAX_PATH] = "";
    // The loop folder is resolved through the program's own path rules, so the second case below
    // really lies inside it. An empty result would make that case meaningless, hence the
    // assertion.
    ResolveProgramContentPathInto("My Audio Video/Video-Loops/aquarium", loops, MAX_PATH, 0);
    ASSERT_NE(loops[0], '\0');
    struct Case {
        std::string path;
        int32_t track;
        bool looped;
    } cases[] = {{"/media/song.wav", 2, false}, {std::string(loops) + "/fish.wav", 1, true}};
    for (const Case& c : cases) {
        // Both counts are taken afresh in each round, because the round before has already added
        // an undo step and an object.
        const int32_t undo = a->pi_UndoPIList.count;
        const int32_t before = Track(a, c.track)->si_PlayListEntryList.count;
        // Without an explorer the refresh of its marks answers 1.
        EXPECT_EQ(ExplorerOpenFile(c.path.c_str(), c.track, 0), 1) << c.path;
        SampleInfo* t = Track(a, c.track);
        ASSERT_EQ(t->si_PlayListEntryList.count, before + 1) << c.path;
        // The file has to be appended, so the new object is the last in the track's list.
        PlayListEntry* o = CountedListLast<PlayListEntry>(t->si_PlayListEntryList);
        EXPECT_EQ((o->ple_Flags & PLE_LOOP_SET_UP) != 0, c.looped) << c.path;
        if (c.looped) {
            // The loop covers the whole object: it starts and ends exactly where the object's
            // sample range does.
            EXPECT_EQ(o->ple_LoopStart, o->ple_StartSample);
            EXPECT_EQ(o->ple_LoopEnd, o->ple_EndSample);
            EXPECT_EQ(o->ple_OrigLoopEnd, o->ple_OrigEndSample);
        }
        // No tag and no second reader: the "inconnu" defaults say nothing and are dropped.
        EXPECT_EQ(GetObjectTagTexts(o)[0], nullptr);
        EXPECT_EQ(GetObjectTagTexts(o)[2], nullptr);
        EXPECT_EQ(a->pi_UndoPIList.count, undo + 1) << c.path;
    }
    // A track outside the arrangement is no choice: the default track takes the file.
    EXPECT_EQ(ExplorerOpenFile("/media/other.wav", 7, 0), 1);
    CAppServices::SetSettingsFile("");
}

TEST_F(FileListsTest, SmallAnswers) {
    EXPECT_EQ(IsPictureType(51), 1);
    EXPECT_EQ(IsPictureType(40), 0);
    // The plain file gives 32. A file of the style folder gives 160, which is the same 32 plus
    // 128.
    EXPECT_EQ(GetTemplateLoadFlags("/s/a.ovq"), 32u);
    TFileListServices f = FileListServices();
    // Says yes for variant 1 alone, so the 160 below also shows that this variant is asked for.
    f.isStyleFolderFile = [](const char* p, int variant) {
        return variant == 1 && std::strstr(p, "style") != nullptr;
    };
    SetFileListServices(&f);
    EXPECT_EQ(GetTemplateLoadFlags("/s/style.ovq"), 160u);

    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("song.wav");
    testsupport::WriteFileText(file, "x");
    // The answer is false both times; what differs is the count. It appears once a file with the
    // same stem and the extension .WX lies beside the wave file.
    EXPECT_FALSE(CountFileImportModule(file.c_str(), 0));
    EXPECT_TRUE(g_counted.empty());
    testsupport::WriteFileText(dir.file("song.WX"), "x");
    EXPECT_FALSE(CountFileImportModule(file.c_str(), 0));
    EXPECT_EQ(g_counted, std::vector<std::string>{"MODULES/NelkFileImport"});

    CStringArray drives;
    ListLogicalDrives(&drives);
    // The number of drives depends on the machine and may be zero, so only the form is checked:
    // two characters, as in "C:".
    for (INT_PTR i = 0; i < drives.GetSize(); ++i) {
        EXPECT_EQ(drives[i].GetLength(), 2);
        EXPECT_EQ(drives[i][1], ':');
    }
}

} // namespace
