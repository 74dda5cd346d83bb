// The finder's searches on real folder trees (the order of the places, the bounds of the tree
// search, links and loops, other mounted drives), its test whether a wave project belongs to a
// media file by header and checksums, and the remembered folders.
#include "ProjectReadFixture.h"

#include "audio/samples/StatusProgress.h"
#include "core/ProgramPaths.h"
#include "project/FileChecksum.h"
#include "project/FileRecordLayouts.h"
#include "project/ProjectFinder.h"
#include "project/WaveProjectFiles.h"

#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/fileapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using projectreadtest::Bytes;
using projectreadtest::Chunk;
using projectreadtest::Form;
using projectreadtest::WriteBytes;

namespace {

// The result keeps its closing slash. Text without a slash gives an empty string, because npos + 1
// wraps to 0 and substr then takes no characters.
std::string FolderOfText(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// Gives each test a folder tree of its own with a configured HD folder inside it. The search
// limits, remembered folders, alternate import directory and continue flag are not held by a
// finder object, so they are reset before and after each test; otherwise one test's settings would
// steer the next one's searches.
class ProjectFinderTest : public projectreadtest::ProjectReadTest {
protected:
    void SetUp() override {
        ProjectReadTest::SetUp();
        // The tests compare paths as text. Resolving links and dots here keeps the expected paths
        // in one plain form even when the temporary folder itself lies behind a link. The added
        // slash lets relative names be appended directly.
        root = fs::canonical(folder.path()).string() + "/";
        hd = Dir("hd");
        // The HD folder is one of the places the finder looks in, so it must point into the test
        // tree. The assertion ends the set-up if that fails, before the remaining settings are
        // made.
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0), S_OK);
        SetAlternateImportDirectory("");
        SetAltHDDirectory("");
        CImportPathMemory::Forget(nullptr);
        CProjectFinder::SetLimits(CProjectFinder::DefaultLimits());
        SetContinueFlag(true);
    }
    void TearDown() override {
        CProjectFinder::SetLimits(CProjectFinder::DefaultLimits());
        CImportPathMemory::Forget(nullptr);
        SetAlternateImportDirectory("");
        SetContinueFlag(true);
        // Null ends the override that the test of mounted drives sets. Doing it here covers that
        // test's early exits through its ASSERT lines too.
        win32::SetMountInfoFileForTesting(nullptr);
        ProjectReadTest::TearDown();
    }
    // A folder below the test folder, made with its parents; ends with '/'.
    std::string Dir(const std::string& relative) {
        fs::create_directories(root + relative);
        // No second slash is added: "hd" becomes root + "hd/", while an empty name gives root
        // itself, which already ends in one.
        return root + relative + (relative.empty() || relative.back() == '/' ? "" : "/");
    }
    // Makes the missing parent folders and replaces a file of the same name. The stream is a
    // temporary that closes at the end of its statement, so the content is written out before the
    // path is returned and a checksum can be taken at once.
    std::string File(const std::string& relative, const std::string& content = "media") {
        const fs::path p = root + relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // Runs one search without an arrangement. The two option words go in as an array, and the
    // first is read back afterwards, because the finder reports through it as well. The text is
    // handed over whatever the result, so tests can also look at what a failed search leaves.
    HRESULT Find(CProjectFinder& finder, std::string* found, DWORD o0 = 0, DWORD o1 = 0,
                 DWORD* optionsOut = nullptr) {
        // Starting with "x" rather than an empty text means that an empty result must have been
        // written by the call.
        char out[MAX_PATH] = "x";
        DWORD options[2] = {o0, o1};
        const HRESULT r = finder.FindMissingFile(out, options, nullptr);
        *found = out;
        if (optionsOut)
            *optionsOut = options[0];
        return r;
    }
    // A hard-disk wave project file: "SHDP" with the source and original texts, then the chunks.
    static Bytes Header(const std::string& source, const std::string& original,
                        size_t size = FILE_WAVE_HEADER_SIZE) {
        // The record is always built at full size and cut only when copied out, so a smaller size
        // gives a header whose later fields are missing. The size must not exceed
        // FILE_WAVE_HEADER_SIZE, or the copy would read past the record.
        CFileRecord r(FILE_WAVE_HEADER_SIZE);
        r.Put(wh::SourceFileName, source.c_str());
        r.Put(wh::OriginalFileName, original.c_str());
        return Bytes(r.Data(), r.Data() + size);
    }
    // Checksum of the file as it is on disk now, in the 16-byte form stored in the "mcso" and
    // "mcao" chunks. The file must already exist. A failure is recorded by EXPECT, which does not
    // stop the test.
    static Bytes Sum(const std::string& path) {
        CFileChecksum c;
        EXPECT_EQ(c.Compute(path.c_str(), nullptr), S_OK) << path;
        BYTE b[16];
        c.ToBytes(b);
        return Bytes(b, b + 16);
    }

    // Both end with '/', so names are appended without a separator.
    std::string root, hd;
};

TEST_F(ProjectFinderTest, CandidatesAreFilesThatExist) {
    const std::string file = File("a.wav");
    const std::string dir = Dir("sub");
    // An existing folder is no candidate, and neither is a lone separator of either kind, so a
    // path that lost its file name cannot count as found.
    struct Case {
        const char* name;
        std::string path;
        bool exists;
    } cases[] = {
        {"file", file, true},  {"empty", "", false},   {"backslash", "\\", false},
        {"slash", "/", false}, {"folder", dir, false}, {"missing", root + "b.wav", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CProjectFinder::CandidateExists(c.path.c_str()), c.exists) << c.name;
    // Null is checked apart from the table because a std::string cannot be built from it.
    EXPECT_FALSE(CProjectFinder::CandidateExists(nullptr));
}

// The three files exist for the whole test, so only the order of the places decides. Each row
// leaves out the place that won the row before: with the hint gone the extra folder answers, and
// with both gone the replacement does.
TEST_F(ProjectFinderTest, TheHintFolderComesFirstThenTheExtraFolderThenTheReplacement) {
    const std::string missing = root + "old/Video/a.avi";
    const std::string inHint = File("E/Video/a.avi");
    const std::string inExtra = File("X/a.avi");
    const std::string replacement = File("R/other.avi");
    // Only the folder of the hint counts: whatever.ovq is not on disk, yet E/Video/ is searched
    // for a.avi. The replacement is taken as a complete path, so its name other.avi may differ
    // from the missing one.
    struct Case {
        const char* name;
        std::string hint, extra, replace;
        std::string expected;
    } cases[] = {
        {"hint before all", root + "E/Video/whatever.ovq", root + "X/", replacement, inHint},
        {"extra without hint", "", root + "X/", replacement, inExtra},
        {"replacement last", "", "", replacement, replacement},
    };
    for (const Case& c : cases) {
        // The constructor takes the replacement third and the extra folder last, which is not the
        // order of the fields in the table.
        CProjectFinder finder(missing.c_str(), c.hint.c_str(), c.replace.c_str(), "", c.extra.c_str());
        std::string found;
        EXPECT_EQ(Find(finder, &found), S_OK) << c.name;
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

// A missing .HDP is answered here by a .wav, which is media and not a wave project. The flag in
// the first option word tells the caller of this difference, since S_OK alone would not.
TEST_F(ProjectFinderTest, TheReplacementOfAWaveProjectIsMarkedAndCanBeForbidden) {
    const std::string replacement = File("R/clip.wav");
    CProjectFinder finder((root + "gone/clip.HDP").c_str(), "", replacement.c_str(), "", "");
    std::string found;
    DWORD o0 = 0;
    ASSERT_EQ(Find(finder, &found, 0, 0, &o0), S_OK);
    EXPECT_EQ(found, replacement);
    EXPECT_TRUE(o0 & PFO_FOUND_MEDIA_FOR_HDP);
    // Find starts again with a first option word of 0 and copies it back, so the next check sees
    // what this search left and not the flag of the one before.
    EXPECT_NE(Find(finder, &found, 0, PFO1_NO_REPLACEMENT, &o0), S_OK);
    EXPECT_FALSE(o0 & PFO_FOUND_MEDIA_FOR_HDP);
}

TEST_F(ProjectFinderTest, ParentFoldersOfTheMissingFileAreRebuiltBelowTheHint) {
    // project.ovq is not created; the hint needs only its folder to exist.
    const std::string hint = Dir("New") + "project.ovq";
    // The hint folder is joined with one, two or three of the last folders of the missing path.
    // For A/B/C/y.wav the file lies at New/B/C/y.wav and not at New/C/y.wav, so a search that
    // tried the last folder alone would fail. The last row shows that a .wav may be answered by an
    // .OGG of the same name.
    struct Case {
        const char* name;
        std::string missing, present;
    } cases[] = {
        {"last folder", root + "A/B/C/x.wav", "New/C/x.wav"},
        {"two folders", root + "A/B/C/y.wav", "New/B/C/y.wav"},
        {"three folders", root + "A/B/C/z.wav", "New/A/B/C/z.wav"},
        {"wave as ogg", root + "A/B/C/w.wav", "New/B/C/w.OGG"},
    };
    for (const Case& c : cases) {
        // Files of earlier rows stay on disk. The names x, y, z and w differ so that no row can be
        // answered by another row's file.
        const std::string present = File(c.present);
        CProjectFinder finder(c.missing.c_str(), hint.c_str(), "", "", "");
        std::string found;
        EXPECT_EQ(Find(finder, &found), S_OK) << c.name;
        EXPECT_EQ(found, present) << c.name;
    }
}

TEST_F(ProjectFinderTest, RememberedFoldersCombineWithTheReplacementFolders) {
    // Replacement folder .../Ann/Videos/Trip/, remembered folder Backup/: the candidates are
    // Backup/Trip/, Backup/Videos/Trip/, Backup/Ann/Videos/Trip/, each below an existing folder.
    ProjektInfo* a = NewArrangement(1);
    const std::string backup = Dir("Backup");
    // Remembering a folder also makes it the alternate import directory. That is cleared again
    // below, so that the search can succeed only through the remembered list.
    CImportPathMemory::RememberImportFolder(backup.c_str(), a);
    EXPECT_STREQ(GetAlternateImportDirectory(), backup.c_str());
    SetAlternateImportDirectory("");
    const std::string present = File("Backup/Videos/Trip/name.avi");
    const std::string replacement = root + "Users/Ann/Videos/Trip/name.avi";
    CProjectFinder finder((root + "lost/name.avi").c_str(), "", replacement.c_str(), "", "");
    char out[MAX_PATH];
    // The option rules out the replacement as a result, but its folders are still used to build
    // the candidates: Backup/ and Videos/Trip/ give Backup/Videos/Trip/name.avi.
    DWORD options[2] = {0, PFO1_NO_REPLACEMENT};
    ASSERT_EQ(finder.FindMissingFile(out, options, a), S_OK);
    EXPECT_EQ(std::string(out), present);
    // Another arrangement's folders are not searched.
    ProjektInfo* b = NewArrangement(1);
    EXPECT_NE(finder.FindMissingFile(out, options, b), S_OK);
    // No candidate below a folder that does not exist: nothing is made either.
    fs::remove_all(root + "Backup/Videos");
    // Backup itself still exists here, while the folders below it are gone. The search must fail
    // without creating them while it tries the combinations.
    EXPECT_NE(finder.FindMissingFile(out, options, a), S_OK);
    EXPECT_FALSE(fs::exists(root + "Backup/Videos"));
}

TEST_F(ProjectFinderTest, TheTreeSearchNeedsItsOptionAndKeepsToItsBounds) {
    // The file lies three folders below media/, where the missing path points. This distance is
    // what the limits further down are measured against.
    const std::string present = File("media/one/two/three/deep.wav");
    const std::string missing = root + "media/deep.wav";
    CProjectFinder finder(missing.c_str(), "", "", "", "");
    std::string found;
    // Without the option only fixed places are tried, so the file deeper in the same tree is not
    // found.
    EXPECT_EQ(Find(finder, &found), PLR_NO_PROJECT);
    EXPECT_FALSE(found.empty()); // the last candidate stays
    ASSERT_EQ(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    EXPECT_EQ(found, present);

    // The limits are shared by finders, so the one built above obeys them at once. A depth of 2
    // ends before the third folder, and a count of 2 ends before the chain media, one, two, three
    // is walked through.
    TFinderLimits shallow = CProjectFinder::DefaultLimits();
    shallow.maxDepth = 2;
    CProjectFinder::SetLimits(shallow);
    EXPECT_NE(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    TFinderLimits few = CProjectFinder::DefaultLimits();
    few.maxFolders = 2;
    CProjectFinder::SetLimits(few);
    EXPECT_NE(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    // The default limits must be back before the flag is tested, otherwise a failure could come
    // from the bounds instead.
    CProjectFinder::SetLimits(CProjectFinder::DefaultLimits());

    // A cleared continue flag (Escape) stops the search.
    SetContinueFlag(false);
    EXPECT_NE(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    SetContinueFlag(true);
    // The same finder succeeds once the flag is set again, so a stopped search leaves no lasting
    // mark on it.
    EXPECT_EQ(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
}

TEST_F(ProjectFinderTest, TheTreeSearchFollowsNoLinksAndEndsInALoop) {
    Dir("tree/a/b");
    // A loop back to the top and a link to a folder outside holding the file.
    fs::create_directory_symlink(root + "tree", root + "tree/a/b/loop");
    const std::string outside = File("outside/x.wav");
    fs::create_directory_symlink(root + "outside", root + "tree/a/link");
    // At this point x.wav can be reached only through the link, so the search must fail. That it
    // returns at all shows that the loop was not followed.
    CProjectFinder finder((root + "tree/x.wav").c_str(), "", "", "", "");
    std::string found;
    EXPECT_NE(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    const std::string real = File("tree/a/b/x.wav");
    // The result must be the path through the real folders, not a longer one that passes through
    // tree/a/b/loop.
    ASSERT_EQ(Find(finder, &found, PFO_TREE_SEARCH), S_OK);
    EXPECT_EQ(found, real);
}

TEST_F(ProjectFinderTest, OtherMountedDrivesAreProbedAtTheSamePlace) {
    // Two folders act as drives of their own; the file is missing on the first.
    const std::string first = Dir("driveC"), second = Dir("driveE");
    const std::string mountinfo = root + "mountinfo";
    // The rows are added to the real mount table, so the rest of the system still resolves as
    // usual while the two test folders appear as further drives.
    std::ifstream own("/proc/self/mountinfo");
    std::string table((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    // A mount point is listed without a closing slash, so the last character of the folder is cut
    // off. The two rows carry different device numbers, 0:91 and 0:92, which makes them separate
    // drives.
    table += "901 1 0:91 / " + first.substr(0, first.size() - 1) + " rw - ext4 /dev/x1 rw\n";
    table += "902 1 0:92 / " + second.substr(0, second.size() - 1) + " rw - ext4 /dev/x2 rw\n";
    WriteBytes(mountinfo, Bytes(table.begin(), table.end()));
    win32::SetMountInfoFileForTesting(mountinfo.c_str());
    const std::string present = File("driveE/Music/song.wav");
    // The part below the mount point is carried over: driveC/Music/song.wav leads to
    // driveE/Music/song.wav. No folder Music exists on the first drive.
    CProjectFinder finder((first + "Music/song.wav").c_str(), "", "", "", "");
    std::string found;
    ASSERT_EQ(Find(finder, &found), S_OK);
    EXPECT_EQ(found, present);
}

TEST_F(ProjectFinderTest, AWaveProjectBelongsToItsMediaByHeaderAndChecksums) {
    // The three files differ in content, so their checksums differ and a row can use the sum of
    // the wrong file as a mismatch.
    const std::string media = File("media/clip.avi", "the video");
    const std::string other = File("media/other.avi", "another video");
    const std::string audio = File("media/clip.wav", "the audio");
    // Media named as the source must equal "mcso" if that chunk is there, and a "mcao" must then
    // equal the original's sum. A "mcao" without "mcso" is refused even when its sum is right, and
    // an "mcso" of 8 bytes counts as a mismatch, not as absent. Without checksums the name in the
    // header is enough.
    struct Case {
        const char* name;
        std::vector<projectreadtest::Node> chunks;
        bool belongs;
    } cases[] = {
        {"source named, no checksums", {Chunk("SHDP", Header(media, audio))}, true},
        {"original named, direct match", {Chunk("SHDP", Header("", media))}, true},
        {"other media named", {Chunk("SHDP", Header(other, audio))}, false},
        {"no header", {Chunk("mcso", Sum(media))}, false},
        {"mcso matches", {Chunk("SHDP", Header(media, audio)), Chunk("mcso", Sum(media))}, true},
        {"mcso differs", {Chunk("SHDP", Header(media, audio)), Chunk("mcso", Sum(other))}, false},
        {"mcso short", {Chunk("SHDP", Header(media, audio)), Chunk("mcso", Bytes(8, 0))}, false},
        // The media named as the original matches directly: its "mcso" is not compared.
        {"direct match, mcso of another",
         {Chunk("SHDP", Header("", media)), Chunk("mcso", Sum(other))},
         true},
        {"both match",
         {Chunk("SHDP", Header(media, audio)), Chunk("mcao", Sum(audio)), Chunk("mcso", Sum(media))},
         true},
        {"mcao differs",
         {Chunk("SHDP", Header(media, audio)), Chunk("mcao", Sum(other)), Chunk("mcso", Sum(media))},
         false},
        {"mcao without mcso", {Chunk("SHDP", Header(media, audio)), Chunk("mcao", Sum(audio))}, false},
        // A header cut before the source text leaves it empty: only the original can match.
        {"short header", {Chunk("SHDP", Header(media, audio, 400))}, false},
        {"short header, original", {Chunk("SHDP", Header(media, media, 400))}, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string hdp = root + "case" + std::to_string(i++) + ".HDP";
        WriteBytes(hdp, Form(c.chunks));
        EXPECT_EQ(CProjectFinder::MatchesWaveProject(hdp.c_str(), media.c_str()), c.belongs) << c.name;
    }
    // A project file that cannot be opened simply does not belong; the caller gets false.
    EXPECT_FALSE(CProjectFinder::MatchesWaveProject((root + "none.HDP").c_str(), media.c_str()));
    EXPECT_FALSE(CProjectFinder::MatchesWaveProject(media.c_str(), media.c_str())); // no form
}

TEST_F(ProjectFinderTest, TheWaveProjectOfAMediaFileIsFoundByItsNames) {
    const std::string media = File("v/Clip.AVI", "video");
    // For Clip.AVI the extension moves into the name in lower case, giving Clip_avi.HDP, and a
    // number may follow. The skip flags switch off one way of searching each: the name without a
    // number is not picked up by the pattern search, nor the numbered one by the exact search.
    struct Case {
        const char* name;
        std::string hdp;
        DWORD flags;
        bool found;
    } cases[] = {
        {"name with extension", "v/Clip_avi.HDP", 0, true},
        {"plain name", "v/Clip.HDP", 0, true},
        {"numbered", "v/Clip_avi_2.HDP", 0, true},
        {"in the HD folder", "hd/Clip_avi.HDP", 0, true},
        {"exact names skipped", "v/Clip_avi.HDP", FHP_SKIP_EXACT, false},
        {"pattern skipped", "v/Clip_avi_2.HDP", FHP_SKIP_PATTERN, false},
    };
    for (const Case& c : cases) {
        const std::string hdp = root + c.hdp;
        WriteBytes(hdp, Form({Chunk("SHDP", Header(media, "")), Chunk("mcso", Sum(media))}));
        CProjectFinder finder(media.c_str(), "", "", "", "");
        char out[MAX_PATH];
        const HRESULT r = finder.FindHdProjectOfMedia(out, nullptr, c.flags);
        EXPECT_EQ(r == S_OK, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(std::string(out), hdp) << c.name;
        }
        // A project left behind would answer the following rows, for example the plain v/Clip.HDP
        // in place of the numbered one.
        fs::remove(hdp);
    }
    // One that names another media file is passed over.
    WriteBytes(root + "v/Clip_avi.HDP", Form({Chunk("SHDP", Header(root + "elsewhere.avi", ""))}));
    CProjectFinder finder(media.c_str(), "", "", "", "");
    char out[MAX_PATH];
    EXPECT_EQ(finder.FindHdProjectOfMedia(out, nullptr, 0), PLR_NO_PROJECT);
}

// The folders of a batch are listed once and the listing is kept while the folder stays as it
// was: projects written or removed after a search are seen by the next one, and the first of two
// in the folder's order is still the one found.
TEST_F(ProjectFinderTest, WaveProjectsWrittenAfterASearchAreFoundByTheNext) {
    const std::string media = File("v/Clip.AVI", "video");
    File("v/Other.AVI", "video");
    // A folder older than the search gets its listing kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CProjectFinder finder(media.c_str(), "", "", "", "");
    char out[MAX_PATH];
    // Two searches in a row must miss: the second may be served from the kept listing, and the
    // file written next must still be seen.
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), PLR_NO_PROJECT);
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), PLR_NO_PROJECT);
    // The header names the media by its full path, so the same bytes belong to it in either folder
    // and under either number.
    const Bytes project = Form({Chunk("SHDP", Header(media, "")), Chunk("mcso", Sum(media))});
    const std::string second = root + "v/Clip_avi_2.HDP";
    WriteBytes(second, project);
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), S_OK);
    EXPECT_EQ(std::string(out), second);
    // The pause lets the changed folder grow old enough for the next search to keep its listing.
    // Without it the following write would not be tested against a kept one.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), S_OK);
    const std::string tenth = root + "v/Clip_avi_10.HDP";
    WriteBytes(tenth, project);
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), S_OK);
    EXPECT_EQ(std::string(out), tenth); // "_10" comes before "_2" in the folder's order
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // This search renews the kept listing while both projects are on disk, so the removals below
    // test that names from an outdated listing are not returned.
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), S_OK);
    fs::remove(tenth);
    fs::remove(second);
    EXPECT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), PLR_NO_PROJECT);
    // One written in the HD folder is found there.
    const std::string inHd = hd + "Clip_avi_1.HDP";
    WriteBytes(inHd, project);
    ASSERT_EQ(finder.FindHdProjectOfMedia(out, nullptr, FHP_SKIP_EXACT), S_OK);
    EXPECT_EQ(std::string(out), inHd);
}

TEST_F(ProjectFinderTest, AWaveProjectTellsWhichMediaItNeedsAndWhereItIs) {
    const std::string present = File("m/here.avi");
    const std::string movedName = "moved.avi";
    const std::string inHd = File("hd/" + movedName);
    // S_OK does not promise that the file exists: gone/src.WAV is returned although it is missing,
    // with an empty second path. For a compressed source the second path is where its wave would
    // go, so src.MP3 becomes src_mp3.WAV in the HD folder. Media found by name in the HD folder
    // gives a code of its own.
    struct Case {
        const char* name;
        std::string source, original;
        HRESULT result;
        std::string out, second;
    } cases[] = {
        {"media present", root + "src.mp3", present, S_OK, present, present},
        {"media in the HD folder", "", root + "gone/" + movedName, PLR_FOUND_ELSEWHERE, inHd, inHd},
        {"wave source named", root + "gone/src.WAV", "", S_OK, root + "gone/src.WAV", ""},
        {"compressed source named", root + "gone/src.MP3", "", PLR_SOURCE_NAMED, root + "gone/src.MP3",
         hd + "src_mp3.WAV"},
        {"nothing known", "", "", PLR_NO_PROJECT, "", ""},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string hdp = root + "w" + std::to_string(i++) + ".HDP";
        WriteBytes(hdp, Form({Chunk("SHDP", Header(c.source, c.original))}));
        CProjectFinder finder(hdp.c_str(), "", "", "", "");
        // Both buffers start without content and are compared in each row, so the call has to fill
        // them even when it finds nothing.
        char out[MAX_PATH], second[MAX_PATH];
        EXPECT_EQ(finder.CheckWaveProjectMedia(out, FALSE, second), c.result) << c.name;
        EXPECT_EQ(std::string(out), c.out) << c.name;
        EXPECT_EQ(std::string(second), c.second) << c.name;
    }
    // The wave rebuilt from a compressed source never goes over an existing file.
    File("hd/src_mp3.WAV", "someone's file");
    const std::string hdp = root + "again.HDP";
    WriteBytes(hdp, Form({Chunk("SHDP", Header(root + "gone/src.MP3", ""))}));
    CProjectFinder finder(hdp.c_str(), "", "", "", "");
    char out[MAX_PATH], second[MAX_PATH];
    // The result is the same as before; only the proposed name changes. It stays in the HD folder
    // and must be free, and the call itself creates no file there.
    ASSERT_EQ(finder.CheckWaveProjectMedia(out, FALSE, second), PLR_SOURCE_NAMED);
    EXPECT_EQ(FolderOfText(second), hd);
    EXPECT_NE(std::string(second), hd + "src_mp3.WAV");
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(ProjectFinderTest, TheRecordedAudioOfADescriptionLeadsToItsWaveProject) {
    const std::string recording = File("rec/take.wav", "recorded");
    // The path stands at the start of a zero-filled field, so the zeros after it end the text. The
    // copy does not check the length: the path must be shorter than 280 bytes.
    Bytes link(280, 0);
    std::copy(recording.begin(), recording.end(), link.begin());
    const std::string avd = root + "rec/video.AVD";
    WriteBytes(avd, Form({Chunk("HOAN", link)}));
    CProjectFinder finder(avd.c_str(), "", "", "", "");
    char out[MAX_PATH], recorded[MAX_PATH];
    // The recording exists, but no wave project lies beside it yet. The media alone is not a
    // result.
    EXPECT_EQ(finder.FindRecordedAudioOfDescription(out, recorded), PLR_NO_PROJECT);
    const std::string hdp = root + "rec/take.HDP";
    WriteBytes(hdp, Form({Chunk("SHDP", Header(recording, recording)), Chunk("mcso", Sum(recording))}));
    ASSERT_EQ(finder.FindRecordedAudioOfDescription(out, recorded), S_OK);
    EXPECT_EQ(std::string(out), hdp);
    EXPECT_EQ(std::string(recorded), recording);
    // A link without terminator inside its field is refused.
    WriteBytes(avd, Form({Chunk("HOAN", Bytes(280, 'a'))}));
    EXPECT_EQ(finder.FindRecordedAudioOfDescription(out, recorded), PLR_NO_PROJECT);
}

TEST_F(ProjectFinderTest, RememberedFoldersAreKeptPerArrangementNewestFirst) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* b = NewArrangement(1);
    // The folders of the two arrangements are mixed to show that each list stays separate. The
    // empty text and the one of 300 characters, which does not fit MAX_PATH, are dropped without
    // disturbing the others.
    CImportPathMemory::RememberImportFolder("/one/", a);
    CImportPathMemory::RememberImportFolder("/two/", b);
    CImportPathMemory::RememberImportFolder("/three/", a);
    CImportPathMemory::RememberImportFolder("", a);
    CImportPathMemory::RememberImportFolder(std::string(300, 'x').c_str(), a);
    char folder[MAX_PATH];
    std::vector<std::string> ofA;
    // The index is the cursor: it starts at 0 and the call itself moves it on, so the loop has no
    // step of its own.
    for (int32_t index = 0; CImportPathMemory::NextFolderOfArrangement(folder, &index, a) == S_OK;)
        ofA.push_back(folder);
    EXPECT_EQ(ofA, (std::vector<std::string>{"/three/", "/one/"}));
    ASSERT_EQ(CImportPathMemory::FirstFolderOfOtherArrangement(folder, a), S_OK);
    EXPECT_STREQ(folder, "/two/");
    int32_t index = 0;
    // Closing an arrangement drops its folders. The list then ends at once, which is reported by
    // E_FAIL and an index of -1, and b finds no folder of another arrangement because only its own
    // is left.
    DeleteProjekt(a);
    EXPECT_EQ(CImportPathMemory::NextFolderOfArrangement(folder, &index, a), E_FAIL);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(CImportPathMemory::FirstFolderOfOtherArrangement(folder, b), E_FAIL);
}

TEST_F(ProjectFinderTest, TheVideoFilterTakesOneParentRateAtATime) {
    ProjektInfo* a = NewArrangement(1);
    ProjektInfo* same = NewArrangement(1);
    ProjektInfo* other = NewArrangement(1);
    other->pi_Periods = 44100;
    CFindAviProjectFilter filter;
    EXPECT_FALSE(filter.init(nullptr));
    ASSERT_TRUE(filter.init(a));
    EXPECT_TRUE(filter.init(same));
    EXPECT_FALSE(filter.init(other));
    // The count is shared by the filters and rises only with an accepted init: a and same count,
    // while null and the arrangement at another rate do not.
    EXPECT_EQ(CFindAviProjectFilter::UseCount(), 2);
    EXPECT_FALSE(filter.test(a)); // an arrangement is no wave project of a video
    filter.release();
    filter.release();
    EXPECT_EQ(CFindAviProjectFilter::UseCount(), 0);
    // The rate is bound only while the filter is in use. After as many releases as accepted inits,
    // the rate refused above is taken.
    EXPECT_TRUE(filter.init(other));
    filter.release();
}

TEST_F(ProjectFinderTest, OverlongTextsAreRefusedNotCut) {
    const std::string longPath = root + std::string(300, 'n') + ".wav";
    // Null is accepted for the optional texts. The 300-character name does not fit, so the path
    // stays empty; a shortened one could name a different file.
    CProjectFinder finder(longPath.c_str(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(finder.Fields().path, "");
    char out[MAX_PATH];
    EXPECT_EQ(finder.FindMissingFile(out, nullptr, nullptr), E_FAIL);
    // Both faults are present here, the empty path and the null buffer. The code for the null
    // pointer must win.
    EXPECT_EQ(finder.FindMissingFile(nullptr, nullptr, nullptr), E_POINTER);
}

} // namespace

namespace {

TEST_F(ProjectFinderTest, AnOpenWaveProjectOfTheMediaIsFoundByItsFile) {
    const std::string media = File("v/film.avi", "video");
    // An open wave project whose file names the media as its source.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = "film_avi.HDP";
    // The description holds bare pointers. hd is a fixture member and so stays alive across the
    // call that creates the project.
    d.pd_Folder = hd.c_str();
    d.pd_Sample.sd_Length = 1000;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_MONO;
    ProjektInfo* w = NewProjekt(&d, NP_NO_SUBSAMPLES);
    ASSERT_NE(w, nullptr);
    CProjectFinder finder(media.c_str(), "", "", "", "");
    ProjektInfo* found = nullptr;
    // The wave project is open, but its file is not on disk yet. Since the link to the media is
    // read from that file, nothing can be matched.
    EXPECT_EQ(finder.FindOpenWaveProjectForMedia(&found, nullptr, 1, 0), PLR_NO_PROJECT);
    WriteBytes(hd + "film_avi.HDP", Form({Chunk("SHDP", Header(media, "")), Chunk("mcso", Sum(media))}));
    ASSERT_EQ(finder.FindOpenWaveProjectForMedia(&found, nullptr, 1, 0), S_OK);
    EXPECT_EQ(found, w);
    // A filter for videos of a parent passes over a plain wave project.
    ProjektInfo* parent = NewArrangement(1);
    CFindAviProjectFilter filter;
    ASSERT_TRUE(filter.init(parent));
    // The same project was found without a filter just before, so this miss is the work of the
    // filter alone.
    EXPECT_EQ(finder.FindOpenWaveProjectForMedia(&found, &filter, 1, 0), PLR_NO_PROJECT);
    filter.release();
    EXPECT_EQ(finder.FindOpenWaveProjectForMedia(nullptr, nullptr, 1, 0), E_POINTER);
}

} // namespace
