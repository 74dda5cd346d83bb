// The project backup for a disc: the backup folder made fresh beside the target, packed with its
// sub-folders into "<name>.ZIP" (listed and tested by unzip) and removed only once the archive
// was read back; a folder that is not fresh is refused and left alone.
#include "TestSupport.h"
#include "disc/DiscBackup.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "project/MovieDiscLink.h"

#include "DiscHostFixture.h"
#include "../project/RiffWalk.h"

#include "audio/samples/SbGlobals.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::RunCommand;
using testsupport::WriteFileText;
namespace fs = std::filesystem;

TEST(DiscBackupPictures, BorderPicturesAreKnownByTheirFolderInAnyCase) {
    // The folder has to match as a whole path part: "borders.jpg" is a file name that merely
    // begins like it, and "myborders" only ends like it.
    const std::pair<const char*, bool> cases[] = {
        {"/usr/share/movanto/Borders/frame.png", true},
        {"/x/borders/a.jpg", true},
        {"/x/borders.jpg", false},
        {"/x/myborders/a.jpg", false},
        {nullptr, false},
    };
    for (const auto& [path, border] : cases)
        EXPECT_EQ(IsBorderPicture(path), border) << (path ? path : "null");
}

// Binding the project and placing the zip libraries are separate steps, so a test can leave the
// libraries out and see packing fail.
class DiscBackup : public DiscHostTest {
protected:
    DiscBackup() : DiscHostTest({1, 2, 3}) {}
    void PlaceZipLibraries() {
        fs::create_symlink(ZIPDLL_PATH, dir.file("components/ZIPDLL.DLL"));
        fs::create_symlink(UNZDLL_PATH, dir.file("components/UNZDLL.DLL"));
    }
    // Two folders are kept apart: "own" holds the disc project itself, "Work" receives the
    // backups. Only "Work" is made here and not the backup folder in it, because a backup folder
    // that already exists with files in it is refused.
    void BindWithProject() {
        SetDiscProjectFileName("Summer.DIP");
        Bind();
        fs::create_directories(dir.file("own"));
        SetDiscProjectFolder((dir.file("own") + "/").c_str());
        fs::create_directories(dir.file("Work"));
    }
    // unzip -Z1 prints one entry name per line in the archive's order, so comparing the whole text
    // also fixes the order of the entries. The path is put in single quotes for the shell and must
    // not contain one itself.
    std::string Listing(const std::string& archive) {
        std::string out;
        EXPECT_EQ(RunCommand("unzip -Z1 '" + archive + "'", &out), 0) << archive;
        return out;
    }
};

TEST_F(DiscBackup, TheFolderIsPackedWithItsSubFoldersIntoAnArchiveBesideIt) {
    PlaceZipLibraries();
    const std::string folder = dir.file("Work/Backup");
    fs::create_directories(folder + "/OriginalPictures");
    WriteFileText(folder + "/Summer.DIP", "[COMMON]\nMovies=0\n");
    WriteFileText(folder + "/Film.MFI", std::string(100000, 'm'));
    WriteFileText(folder + "/OriginalPictures/beach 1.jpg", "jpeg");
    // The folder is passed with its closing slash, and the archive still takes the folder's name:
    // "Work/Backup/" becomes "Work/Backup.ZIP", beside the folder and not inside it.
    ASSERT_EQ(ZipBackupFolder((folder + "/").c_str()), 1);
    const std::string archive = dir.file("Work/Backup.ZIP");
    // Names are relative to the packed folder, and the sub-folder appears only as part of its
    // file's name, without an entry of its own.
    EXPECT_EQ(Listing(archive), "Film.MFI\nOriginalPictures/beach 1.jpg\nSummer.DIP\n");
    std::string out;
    EXPECT_EQ(RunCommand("unzip -tq '" + archive + "'", &out), 0) << out;
    // No partly written archive may stay behind under the ".part" name once packing has succeeded.
    EXPECT_FALSE(fs::exists(archive + ".part"));
}

TEST_F(DiscBackup, TheBackupOfTheDiscProjectGoesIntoTheArchiveAndTheFolderGoes) {
    PlaceZipLibraries();
    BindWithProject();
    // The component's own file of the project, which the host's movie file never replaces.
    WriteFileText(dir.file("own/Summer.DIP"), "[COMMON]\nMovies=0\n");
    const std::string target = dir.file("Work/Backup.DIP");
    // The path travels as a pointer inside the WPARAM, so the string must live through the call.
    // The request answers 0 for success, the reverse of BackupDiscProject, which answers 1.
    EXPECT_EQ(OnDiscBackupRequest(reinterpret_cast<WPARAM>(target.c_str()), 1), 0);
    // The target's extension is dropped and a slash added: "Work/Backup.DIP" names the folder
    // "Work/Backup/".
    EXPECT_STREQ(GetDiscBackupFolder(), (dir.file("Work/Backup") + "/").c_str());
    // The folder was only the source of the archive and is gone after packing, yet its name can
    // still be asked for.
    EXPECT_FALSE(fs::exists(dir.file("Work/Backup")));
    const std::string listing = Listing(dir.file("Work/Backup.ZIP"));
    EXPECT_NE(listing.find("Summer.MFI\n"), std::string::npos) << listing;
    EXPECT_STREQ(GetDiscProjectFolder(), (dir.file("own") + "/").c_str())
        << "the disc project keeps its folder";
    EXPECT_TRUE(fs::exists(dir.file("own/Summer.MFI")));
    EXPECT_EQ(testsupport::ReadFileText(dir.file("own/Summer.DIP")), "[COMMON]\nMovies=0\n");
}

TEST_F(DiscBackup, AFolderThatIsNotFreshIsRefusedAndLeftAlone) {
    PlaceZipLibraries();
    BindWithProject();
    fs::create_directories(dir.file("Work/Backup"));
    WriteFileText(dir.file("Work/Backup/mine.txt"), "keep me");
    // The refusal comes before anything is written: the user's file keeps its text and no archive
    // appears. A request without a path gets the same answer of 1.
    EXPECT_EQ(OnDiscBackupRequest(reinterpret_cast<WPARAM>(dir.file("Work/Backup.DIP").c_str()), 1), 1);
    EXPECT_EQ(testsupport::ReadFileText(dir.file("Work/Backup/mine.txt")), "keep me");
    EXPECT_FALSE(fs::exists(dir.file("Work/Backup.ZIP")));
    EXPECT_EQ(OnDiscBackupRequest(0, 1), 1);
}

TEST_F(DiscBackup, WithoutTheZipLibraryTheBackupFailsAndItsFilesStay) {
    BindWithProject();
    std::vector<std::string> asked;
    // Answers any question with its default, so the failing backup does not wait for a user.
    win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return q.defaultAnswer;
    });
    EXPECT_EQ(BackupDiscProject(dir.file("Work/Backup.DIP").c_str(), 1), 0);
    // With no archive to take its place, the folder is the only copy and must not be removed.
    EXPECT_TRUE(fs::exists(dir.file("Work/Backup/Summer.MFI")));
    EXPECT_FALSE(fs::exists(dir.file("Work/Backup.ZIP")));
    // Without packing the folder is the backup.
    EXPECT_EQ(BackupDiscProject(dir.file("Work/Other.DIP").c_str(), 0), 1);
    EXPECT_TRUE(fs::exists(dir.file("Work/Other/Summer.MFI")));
    EXPECT_TRUE(fs::is_directory(dir.file("Work/Other/OriginalPictures")));
}

// While the backup copy is written its movies carry the backup mark and their chapters the backup
// bit (riff_walk.py finds the mark's chunk in the copy's movie file); afterwards the open movie
// and its markers have their own values again and the disc project's own file has no mark.
TEST_F(DiscBackup, TheBackupCopysMoviesCarryTheBackupMarksAndKeepTheirOwn) {
    ASSERT_EQ(InitSampleBase(), 1);
    BindWithProject();
    int view = 0;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_FileName = "Film.OVQ";
    // A named string, so that the pointer put into the description stays valid while the movie is
    // created.
    const std::string own = dir.file("own");
    d.pd_Folder = own.c_str();
    ProjektInfo* movie = NewProjekt(&d, NP_NO_MASTER);
    ASSERT_NE(movie, nullptr);
    // The address of a local int takes the place of a view. It is set back to null before
    // DeleteProjekt, so the deletion never meets a pointer to something that is no view.
    movie->pi_View = &view;
    MarkerDescriptor md{4800, 4800, 0x7FFF, -0x8000, "Chapitre"};
    MarkerListEntry* chapter = NewCursorEntry(movie, 6, &md, nullptr);
    ASSERT_NE(chapter, nullptr);
    // A known value other than 0, so the check after the backup shows that the backup bit was
    // taken off again and that the bit set before survived.
    chapter->mle_Flags = 0x1u;
    // Not packed, because the files of the copy are read from its folder below.
    EXPECT_EQ(BackupDiscProject(dir.file("Work/Copy.DIP").c_str(), 0), 1);
    EXPECT_EQ(movie->pi_BackupMark, 0);
    EXPECT_EQ(chapter->mle_Flags, 0x1u);
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir.file("Work/Copy")))
        if (e.is_regular_file() && e.path().extension() != ".DIP")
            found.push_back(e.path().filename().string());
    bool marked = false;
    for (const std::string& name : found) {
        std::string tree;
        if (!riffwalk::Walk(dir.file("Work/Copy/" + name), &tree))
            GTEST_SKIP() << "python3 missing";
        // One marked file is enough for the copy, whereas in the project's own folder every file
        // apart from the .DIP is checked for the mark.
        marked = marked || tree.find("bkmk 4") != std::string::npos;
    }
    EXPECT_TRUE(marked) << "no movie file of the copy carries the mark: " << found.size() << " files";
    for (const auto& e : fs::directory_iterator(own))
        if (e.is_regular_file() && e.path().extension() != ".DIP") {
            std::string tree;
            riffwalk::Walk(e.path().string(), &tree);
            EXPECT_EQ(tree.find("bkmk"), std::string::npos) << e.path();
        }
    movie->pi_View = nullptr;
    DeleteProjekt(movie);
    FreeSampleBase();
}

} // namespace
