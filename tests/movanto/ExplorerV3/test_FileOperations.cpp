/*
 * Runs the explorer's copy, move, delete, rename, new folder and shortcut functions on real files
 * in a temporary folder. The fixture installs service callbacks that record what the database and
 * the folder views are told, and an answer hook that records each question and replies with a
 * preset button. Tests therefore compare three things: the files on disk, the reports sent, and
 * the questions asked. Both hooks are global and are taken out again after each test.
 */
#include "TestSupport.h"

#include "ExplorerV3/ExplorerFileOperations.h"
#include "ExplorerV3/ExplorerServices.h"

#include <win32/messagebox.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace explorerv3;
namespace fs = std::filesystem;

namespace {

struct Synced {
    std::string from, to;
    bool move;
};
// The callbacks capture nothing and so cannot reach the fixture; they write to these globals
// instead. The globals outlive a test, which is why SetUp empties them.
std::vector<Synced> g_synced;
std::vector<std::string> g_changed;

class ExplorerFileOperations : public ::testing::Test {
protected:
    void SetUp() override {
        g_synced.clear();
        g_changed.clear();
        TExplorerServices s{};
        s.syncDatabaseFileOperation = [](const char* from, const char* to, bool move) {
            // A null target is stored as an empty string, so a delete shows up with an empty "to".
            g_synced.push_back({from, to ? to : "", move});
        };
        s.notifyFolderChanged = [](const char* folder) { g_changed.push_back(folder); };
        SetExplorerServices(&s);
        // The hook reads the answer member when a question comes, so a test can change the reply
        // between two operations.
        previous = win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.text);
            return answer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook(previous);
        SetExplorerServices(nullptr);
    }
    testsupport::ScopedTempDir d;
    std::vector<std::string> asked;
    int answer = IDOK;
    win32::AnswerHook previous;
};

TEST_F(ExplorerFileOperations, TheDatabaseHearsTheNamesMadeAndNothingElse) {
    testsupport::WriteFileText(d.path() / "clip.avi", "c");
    testsupport::WriteFileText(d.path() / "other.avi", "o");
    fs::create_directory(d.path() / "to");
    testsupport::WriteFileText(d.path() / "to/other.avi", "kept");
    // Source and target folder are the same, so the copy cannot keep its name and becomes "clip -
    // Copie.avi".
    ExplorerFileOperation copy{{d.file("clip.avi")}, d.str(), d.str(), kOperationCopy, false, true};
    const auto made = ExecuteExplorerFileOperation(copy);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].second, d.file("clip - Copie.avi"));
    ASSERT_EQ(g_synced.size(), 1u);
    // The new name is reported as a location with the "fs::" prefix, while the old name in "from"
    // is a plain path.
    EXPECT_EQ(g_synced[0].to, "fs::" + d.file("clip - Copie.avi"));
    EXPECT_FALSE(g_synced[0].move);

    // A move that is refused for one name tells only of the other.
    g_synced.clear();
    // "to" already holds an other.avi, so the move asks about it and gets No. That file must stay
    // in both places with its content, while clip.avi still moves.
    answer = IDNO;
    ExplorerFileOperation move{{d.file("clip.avi"), d.file("other.avi")}, d.str(), d.file("to"), kOperationMove, true, true};
    ExecuteExplorerFileOperation(move);
    ASSERT_EQ(g_synced.size(), 1u);
    EXPECT_EQ(g_synced[0].from, d.file("clip.avi"));
    EXPECT_TRUE(g_synced[0].move);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "to/other.avi"), "kept");
    EXPECT_TRUE(fs::exists(d.path() / "other.avi"));
    // This list was not cleared between the two operations. The copy inside one folder reports it
    // once; the move reports the source folder, then the target.
    EXPECT_EQ(g_changed, (std::vector<std::string>{d.str(), d.str(), d.file("to")}));

    // A delete goes to the trash unless Shift was held.
    g_synced.clear();
    ExplorerFileOperation del{{d.file("other.avi")}, d.str(), "", kOperationDelete, false, true};
    EXPECT_EQ(ExecuteExplorerFileOperation(del).size(), 1u);
    // The trash is looked for under XDG_DATA_HOME, so that variable has to be set when this test
    // runs.
    EXPECT_TRUE(fs::exists(fs::path(getenv("XDG_DATA_HOME")) / "Trash/files/other.avi"));
    EXPECT_EQ(g_synced.at(0).to, "");
    // Only the last flag differs from the delete above: false stands for Shift held, and the file
    // must not turn up in the trash.
    ExplorerFileOperation shift{{d.file("clip - Copie.avi")}, d.str(), "", kOperationDelete, false, false};
    EXPECT_EQ(ExecuteExplorerFileOperation(shift).size(), 1u);
    EXPECT_FALSE(fs::exists(fs::path(getenv("XDG_DATA_HOME")) / "Trash/files/clip - Copie.avi"));
    EXPECT_TRUE(ExecuteExplorerFileOperation({{d.file("gone")}, d.str(), "", 7, false, true}).empty());
}

TEST_F(ExplorerFileOperations, NewFoldersTakeTheFirstFreeNumber) {
    bool made = false;
    EXPECT_EQ(CreateNewFolder(d.str(), &made), "Nouveau dossier");
    EXPECT_TRUE(made);
    EXPECT_EQ(CreateNewFolder(d.str()), "Nouveau dossier01");
    // The plain name and 01 are taken by the calls above; filling 02 to 99, with a leading zero
    // below 10, leaves no number free.
    for (int n = 2; n < 100; ++n)
        fs::create_directory(d.path() / ("Nouveau dossier" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
    // With every number used, the last name tried comes back, so a caller has to look at the flag
    // to learn that nothing was made. The message appears once.
    EXPECT_EQ(CreateNewFolder(d.str(), &made), "Nouveau dossier99");
    EXPECT_FALSE(made);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Impossible de créer un nouveau répertoire.");
}

TEST_F(ExplorerFileOperations, RenamesCheckTheNameAndTakeCompanionsAlong) {
    testsupport::WriteFileText(d.path() / "take.wav", "w");
    testsupport::WriteFileText(d.path() / "take.HDP", "h");
    testsupport::WriteFileText(d.path() / "other.avi", "o");
    struct Case {
        const char* name;
        RenameResult result;
    };
    const Case cases[] = {
        {"take.wav", kRenameUnchanged}, {"a/b.wav", kRenameIllegalName}, {"", kRenameIllegalName},
        {"..", kRenameIllegalName},     {"other.avi", kRenameNameTaken},
    };
    // Each attempt must leave take.wav in place, since the next case renames the same file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RenameExplorerEntry(d.file("take.wav"), c.name), c.result);
        EXPECT_TRUE(fs::exists(d.path() / "take.wav"));
    }
    // Five attempts but four messages: keeping the same name is no error and asks nothing.
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_TRUE(IsValidFileName("a=b.wav", d.str())); // '=' is a valid character
    EXPECT_EQ(RenameExplorerEntry(d.file("take.wav"), "Voice = 1.wav"), kRenamed);
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "Voice = 1.wav"), "w");
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "Voice = 1.HDP"), "h");
    EXPECT_FALSE(fs::exists(d.path() / "take.HDP"));
    ASSERT_FALSE(g_synced.empty());
    // The last report has to be that of the renamed file itself, whatever was reported for its
    // companion before.
    EXPECT_EQ(g_synced.back().to, "fs::" + d.file("Voice = 1.wav"));
}

TEST_F(ExplorerFileOperations, AVideosDescriptionFollowsItsRenameByTheNameItWasMadeWith) {
    // The plain form beside one clip, the form with the extension beside the other.
    for (const char* name : {"holiday.avi", "holiday.AVD", "beach.mp4", "beach_mp4.AVD"})
        testsupport::WriteFileText(d.path() / name, name);
    EXPECT_EQ(CollectCompanionFiles(d.file("holiday.avi")), std::vector<std::string>{d.file("holiday.AVD")});
    EXPECT_EQ(CollectCompanionFiles(d.file("beach.mp4")), std::vector<std::string>{d.file("beach_mp4.AVD")});
    EXPECT_EQ(RenameExplorerEntry(d.file("holiday.avi"), "Vacances.avi"), kRenamed);
    // The description keeps its form but takes the new extension in lower case: beach_mp4.AVD
    // beside beach.mp4 becomes plage_mov.AVD for plage.MOV.
    EXPECT_EQ(RenameExplorerEntry(d.file("beach.mp4"), "plage.MOV"), kRenamed);
    // Each file was filled with its own old name, so the content proves which description ended up
    // here.
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "Vacances.AVD"), "holiday.AVD");
    EXPECT_EQ(testsupport::ReadFileText(d.path() / "plage_mov.AVD"), "beach_mp4.AVD");
    for (const char* gone : {"holiday.AVD", "beach_mp4.AVD"})
        EXPECT_FALSE(fs::exists(d.path() / gone)) << gone;
    // Without a description a clip has no companions; a picture never has one.
    EXPECT_TRUE(CollectCompanionFiles(d.file("Vacances2.avi")).empty());
    // By its name this would be the description of photo.jpg, yet a picture must not take it
    // along.
    testsupport::WriteFileText(d.path() / "photo.AVD", "p");
    EXPECT_TRUE(CollectCompanionFiles(d.file("photo.jpg")).empty());
}

// With no movie open, nothing is returned as in use and the list passed in keeps both entries.
TEST_F(ExplorerFileOperations, FilesOfNoOpenMovieMayGo) {
    std::vector<std::string> files = {d.file("a.avi"), d.file("b.ovq")};
    EXPECT_TRUE(RemoveFilesInUse(&files).empty());
    EXPECT_EQ(files.size(), 2u);
    EXPECT_FALSE(IsFileUsedInOpenProjects(""));
}

} // namespace

namespace {

TEST(ExplorerDesktopShortcuts, LinksAreDesktopEntriesUnderAFreeName) {
    testsupport::ScopedTempDir d;
    testsupport::WriteFileText(d.path() / "clip.avi", "c");
    const std::string desktop = GetDesktopFolder();
    ASSERT_FALSE(desktop.empty());
    fs::create_directories(desktop);
    const fs::path taken = fs::path(desktop) / "clip.avi.desktop";
    // The first link name is occupied, so the number goes in before the ending, as "clip.avi
    // (2).desktop", and the foreign file keeps its text.
    testsupport::WriteFileText(taken, "someone else's file\n");
    const std::string link = CreateDesktopShortcut(d.file("clip.avi"));
    EXPECT_EQ(link, (fs::path(desktop) / "clip.avi (2).desktop").string());
    EXPECT_EQ(testsupport::ReadFileText(taken), "someone else's file\n");
    // The trailing slash leaves no file name after it; the link must still get a proper name.
    const std::string folderLink = CreateDesktopShortcut(d.str() + "/");
    EXPECT_EQ(fs::path(folderLink).extension(), ".desktop");
    // Without the validator installed this part is passed over and the rest of the test still
    // counts.
    if (testsupport::HaveTool("desktop-file-validate")) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand("desktop-file-validate '" + link + "' 2>&1", &out), 0) << out;
        EXPECT_EQ(testsupport::RunCommand("desktop-file-validate '" + folderLink + "' 2>&1", &out), 0) << out;
    }
    EXPECT_EQ(CreateDesktopShortcut(d.file("missing.avi")), "");
}

} // namespace
