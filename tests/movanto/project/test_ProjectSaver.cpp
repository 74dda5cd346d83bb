// Saving an arrangement with its media into one folder: what arrives there, how clashing names
// are numbered, what the list holds, and that a failure leaves every path as it was.
#include "project/ProjectSaver.h"

#include "PhysicalProjectsFixture.h"
#include "model/ModelWalk.h"
#include "project/ProjectFileHelpers.h"
#include "RuViCore/CoreFile.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string rather
// than an error, so a missing copy shows up as a mismatch with the bytes of its source.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test an empty target folder and a fresh arrangement with two tracks.
class ProjectSaverTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        // The trailing slash matters: the tests build paths as target plus a file name, and
        // compare the arrangement's directory with this string as it stands.
        target = folder.file("target/");
        fs::create_directories(target);
        arrangement = NewArrangement(2);
    }
    // The names in the target folder, sorted.
    std::vector<std::string> TargetFiles() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(target))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The media paths the saved arrangement file lists.
    std::vector<std::string> ListedMedia(const std::string& path) const {
        std::vector<std::string> paths;
        // A file that does not open fails the expectation but does not stop the test. The list
        // then comes back empty, and a loop over it checks nothing.
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            ListPhysicalFiles(path.c_str(), f, paths);
            CoreFileClose(f);
        }
        return paths;
    }
    std::string target;
    ProjektInfo* arrangement = nullptr;
};

TEST_F(ProjectSaverTest, CopiesEveryMediumOnceAndPointsTheProjectsThere) {
    ProjektInfo* clip = Media("Clip.wav");
    ProjektInfo* song = Media("song.wav", 48000);
    ASSERT_TRUE(clip && song);
    // The clip is played twice, so three objects share two media. One copy per medium is expected,
    // not one per object.
    ASSERT_TRUE(Play(arrangement, 0, clip, 0, 1000) && Play(arrangement, 0, clip, 5000, 1000));
    ASSERT_TRUE(Play(arrangement, 1, song, 0, 2000));
    // Taken before saving, because the save redirects pi_SourceFileName to the copy.
    const std::string clipSource = clip->pi_SourceFileName;

    CProjectSaver saver(arrangement);
    ASSERT_EQ(saver.SaveProjectWithMedia(target.c_str(), nullptr), S_OK);
    EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"Clip.wav", "Film.OVQ", "song.wav"}));
    // Checked by outside tools as well: what find lists, and cmp on each copy.
    std::string listing;
    // cmp and the shell report success with exit code 0. The sort is needed because find gives no
    // fixed order.
    ASSERT_EQ(testsupport::RunCommand("cd '" + target + "' && find . -type f | sort", &listing), 0);
    EXPECT_EQ(listing, "./Clip.wav\n./Film.OVQ\n./song.wav\n");
    EXPECT_EQ(testsupport::RunCommand("cmp '" + clipSource + "' '" + target + "Clip.wav'"), 0);
    EXPECT_EQ(testsupport::RunCommand("cmp '" + std::string(folder.file("song.wav")) + "' '" + target +
                                      "song.wav'"),
              0);
    EXPECT_EQ(saver.GetProjects().size(), 2u);
    // The arrangement lives there now, and every medium it lists is inside the folder.
    EXPECT_STREQ(arrangement->pi_DirName, target.c_str());
    const std::vector<std::string> listed = ListedMedia(target + "Film.OVQ");
    ASSERT_EQ(listed.size(), 2u);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the path begins with the target folder.
    for (const std::string& p : listed)
        EXPECT_EQ(p.rfind(target, 0), 0u) << p;
    EXPECT_EQ(std::string(clip->pi_SourceFileName), target + "Clip.wav");
    // The list holds the sources and the arrangement file.
    const auto& files = saver.GetFiles();
    // The list names the file that was read, not the copy that was made from it.
    EXPECT_NE(std::find(files.begin(), files.end(), clipSource), files.end());
    EXPECT_NE(std::find(files.begin(), files.end(), target + "Film.OVQ"), files.end());
}

// A name taken in the folder: project and medium get one number, the first free for both.
TEST_F(ProjectSaverTest, ClashingNamesShareTheFirstFreeNumber) {
    // Pairs the files already in the folder with the name the copy must get. The last case shows
    // that gaps are filled: with _002 taken and _001 free, the copy becomes Clip_001.wav, not
    // Clip_003.wav.
    struct Case {
        std::vector<std::string> present;
        const char* arrives;
    } cases[] = {
        {{}, "Clip.wav"},
        {{"Clip.wav"}, "Clip_001.wav"},
        {{"Clip.wav", "Clip_001.wav"}, "Clip_002.wav"},
        {{"Clip.wav", "Clip_002.wav"}, "Clip_001.wav"},
    };
    ProjektInfo* clip = Media("Clip.wav");
    ASSERT_TRUE(clip && Play(arrangement, 0, clip, 0, 1000));
    // Copies of the three path fields, since a successful save rewrites them. Without putting them
    // back, the second round would start from the first round's copy instead of the original.
    const std::string dir = clip->pi_DirName, name = clip->pi_FileName, source = clip->pi_SourceFileName;
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrives);
        // A folder of its own for each round, t0/ to t3/, so that copies from one case cannot take
        // a name in the next.
        target = folder.file("t" + std::to_string(round++) + "/");
        fs::create_directories(target);
        for (const std::string& f : c.present)
            std::ofstream(target + f) << "taken";
        // Each round starts from the original files.
        std::snprintf(clip->pi_DirName, MAX_PATH, "%s", dir.c_str());
        std::snprintf(clip->pi_FileName, MAX_PATH, "%s", name.c_str());
        std::snprintf(clip->pi_SourceFileName, MAX_PATH, "%s", source.c_str());
        CProjectSaver saver(arrangement);
        const int32_t options[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 1, 0}; // no arrangement file
        ASSERT_EQ(saver.SaveProjectWithMedia(target.c_str(), options), S_OK);
        EXPECT_EQ(Contents(target + c.arrives), Contents(source));
        // Files that were there before must keep their content: a clash leads to a new name, not
        // to overwriting.
        for (const std::string& f : c.present)
            EXPECT_EQ(Contents(target + f), "taken");
        EXPECT_EQ(std::string(clip->pi_SourceFileName), target + c.arrives);
    }
}

TEST_F(ProjectSaverTest, ListingOnlyAndUndoLeaveEverythingAsItWas) {
    ProjektInfo* clip = Media("Clip.wav");
    ASSERT_TRUE(clip && Play(arrangement, 0, clip, 0, 1000));
    const std::string source = clip->pi_SourceFileName, arrangementDir = arrangement->pi_DirName;
    {
        CProjectSaver saver(arrangement);
        // Differs from the options of the clash test only in the last entry, which turns the run
        // into a listing: S_OK and a filled list, but no file and no changed path.
        const int32_t listOnly[PSO_COUNT] = {1, 1, 1, 1, 0, 0, 1, 1};
        ASSERT_EQ(saver.SaveProjectWithMedia(target.c_str(), listOnly), S_OK);
        EXPECT_TRUE(TargetFiles().empty());
        // Only the source is listed, since entry 6 also leaves out the arrangement file here.
        EXPECT_EQ(saver.GetFiles(), (std::vector<std::string>{source}));
        EXPECT_EQ(std::string(clip->pi_SourceFileName), source);
        EXPECT_EQ(std::string(arrangement->pi_DirName), arrangementDir);
    }
    {
        // The object carries a source path of its own beside that of the media project. It is
        // filled in so that the undo can be checked in both places.
        PlayListEntry* o = modelwalk::FirstObject(modelwalk::FirstTrack(arrangement));
        std::strcpy(o->ple_SourceFileName, source.c_str());
        CProjectSaver saver(arrangement);
        // Entry 4 asks for the paths to be given back after saving. Entry 6 is 0, so Film.OVQ is
        // written this time.
        const int32_t withUndo[PSO_COUNT] = {1, 1, 1, 1, 1, 0, 0, 0};
        ASSERT_EQ(saver.SaveProjectWithMedia(target.c_str(), withUndo), S_OK);
        EXPECT_EQ(TargetFiles(), (std::vector<std::string>{"Clip.wav", "Film.OVQ"}));
        // The saved arrangement names the copies; the open one is given back as it was.
        for (const std::string& p : ListedMedia(target + "Film.OVQ"))
            EXPECT_EQ(p.rfind(target, 0), 0u) << p;
        // The original is still readable after the save: media are copied, not moved.
        EXPECT_EQ(Contents(source), Contents(target + "Clip.wav"));
        EXPECT_EQ(std::string(clip->pi_SourceFileName), source);
        EXPECT_EQ(std::string(o->ple_SourceFileName), source);
        EXPECT_EQ(std::string(arrangement->pi_DirName), arrangementDir);
    }
}

TEST_F(ProjectSaverTest, AFailureGivesEveryPathBack) {
    ProjektInfo* clip = Media("Clip.wav");
    ProjektInfo* song = Media("song.wav");
    ASSERT_TRUE(clip && song && Play(arrangement, 0, clip, 0, 1000) && Play(arrangement, 1, song, 0, 1000));
    const std::string clipSource = clip->pi_SourceFileName, songSource = song->pi_SourceFileName;
    const std::string arrangementDir = arrangement->pi_DirName;
    // The arrange step prepares the target folder, media becomes option entry 0, and want is the
    // result code for that failure.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t media;
        HRESULT want;
    } cases[] = {
        // The second medium cannot be written: a folder stands where its file goes.
        {"a copy fails", [&] { fs::create_directories(target + "song.wav"); }, 1, E_FAIL},
        // No audio engine registered to convert through.
        {"no converter", [] {}, 3, E_NOTIMPL},
        {"a kind that is refused", [] {}, 2, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case left, including the folder standing in the way of
        // song.wav. It has to come before arrange, which plants the obstacle for the current case.
        fs::remove_all(target);
        fs::create_directories(target);
        c.arrange();
        CProjectSaver saver(arrangement);
        const int32_t options[PSO_COUNT] = {c.media, 1, 1, 1, 0, 0, 0, 0};
        EXPECT_EQ(saver.SaveProjectWithMedia(target.c_str(), options), c.want);
        EXPECT_EQ(std::string(arrangement->pi_DirName), arrangementDir);
        EXPECT_EQ(std::string(clip->pi_SourceFileName), clipSource);
        EXPECT_EQ(std::string(song->pi_SourceFileName), songSource);
        // After a failure no arrangement file may be left that could name media which did not
        // arrive.
        EXPECT_FALSE(fs::exists(target + "Film.OVQ"));
        // What was copied before the failure stays, and is listed.
        EXPECT_FALSE(saver.GetFiles().empty() && c.want == E_FAIL && c.media == 1);
    }
    // The two missing arguments are told apart: no arrangement gives E_FAIL, no folder gives
    // E_POINTER.
    EXPECT_EQ(CProjectSaver(nullptr).SaveProjectWithMedia(target.c_str(), nullptr), E_FAIL);
    EXPECT_EQ(CProjectSaver(arrangement).SaveProjectWithMedia(nullptr, nullptr), E_POINTER);
}

} // namespace
