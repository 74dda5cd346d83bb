// Reading a backup disc back: a disc folder made by outside tools (content list by crudini, the
// backup archive by zip, two title-set parts by ffmpeg) unpacked into a new BackupNN folder and
// its media copied there (cmp), and hostile discs whose names would leave that folder.
#include "TestSupport.h"
#include "DiscHostFixture.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscMaker.h"
#include "disc/DiscRestore.h"
#include "disc/DiscRestoreDialog.h"

#include "audio/samples/SbGlobals.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/SampleInfo.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"

#include "win32/commctrl.h"
#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::WriteFileText;
namespace fs = std::filesystem;

TEST(DiscRestoreNames, OnlyPlainNamesAndPathsBelowTheDiscRootAreTaken) {
    for (const char* name : {"clip.avi", "Film_backup", "a b.mpg"})
        EXPECT_TRUE(IsPlainFileName(name)) << name;
    for (const char* name : {"", ".", "..", "../x", "sub/x", "C:x", "a\\b"})
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    EXPECT_FALSE(IsPlainFileName(std::string(256, 'a')));
    const std::pair<const char*, const char*> paths[] = {
        {"D:\\VIDEO_TS\\VTS_01_1.VOB", "/disc/VIDEO_TS/VTS_01_1.VOB"},
        {"E:/clip.avi", "/disc/clip.avi"},
        {"D:\\..\\etc\\passwd", ""},
        {"D:", ""},
        {"D:\\", ""},
        {"clip.avi", ""},
    };
    for (const auto& [path, onDrive] : paths)
        EXPECT_EQ(DiscPathOnDrive("/disc", path), onDrive) << path;
}

TEST(DiscRestoreNames, TheOnDiscSizeOfATitleSetPartIsThatOfItsPartZero) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\VIDEO_TS\\VTS_03_2.VOB", "D:\\VIDEO_TS\\VTS_03_0.VOB"},
        {"/disc/VIDEO_TS/vts_01_1.vob", "/disc/VIDEO_TS/vts_01_0.vob"},
        {"D:\\clip.avi", "D:\\clip.avi"},
        {"D:\\VIDEO.VOB", "D:\\VIDEO.VOB"},
        {"VOB", "VOB"},
    };
    for (const auto& [path, source] : cases)
        EXPECT_EQ(OnDiscSourcePath(path), source) << path;
}

class DiscRestore : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.file("components"));
        fs::create_symlink(UNZDLL_PATH, dir.file("components/UNZDLL.DLL"));
        setenv("MOVANTO_COMPONENT_DIR", dir.file("components").c_str(), 1);
        fs::create_directories(disc + "/Backup");
        fs::create_directories(disc + "/VIDEO_TS");
        fs::create_directories(target);
        win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetAnswerHook({});
        unsetenv("MOVANTO_COMPONENT_DIR");
    }
    void Crudini(const std::string& section, const std::string& key, const std::string& value) {
        ASSERT_EQ(RunCommand("crudini --set '" + disc + "/Content.plv' '" + section + "' '" + key + "' '" +
                             value + "'"),
                  0);
    }
    // The backup archive and the title set of a backup disc, made by zip and ffmpeg.
    void MakeBackupDisc() {
        const std::string packed = dir.file("packed");
        fs::create_directories(packed + "/OriginalPictures");
        WriteFileText(packed + "/Summer.DIP", "[COMMON]\nMovies=1\n");
        WriteFileText(packed + "/Film.OVQ", "movie");
        WriteFileText(packed + "/OriginalPictures/beach.jpg", "jpeg");
        ASSERT_EQ(RunCommand("cd '" + packed + "' && zip -q -r '" + disc + "/Backup/x.zip' ."), 0);
        for (int part : {1, 2})
            ASSERT_EQ(
                RunCommand(
                    "ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=160x120:r=25 -c:v mpeg2video -f vob '" +
                    disc + "/VIDEO_TS/VTS_01_" + std::to_string(part) + ".VOB'"),
                0);
        WriteFileText(disc + "/clip.avi", std::string(5000, 'c'));
        Crudini("DISK", "Name", "Summer");
        Crudini("Track_1", "Origin", "Film.mpg");
        Crudini("Track_1", "File", "Film");
        Crudini("Track_1", "Path", "D:\\VIDEO_TS\\VTS_01_1.VOB");
        Crudini("Track_2", "Origin", "clip.avi");
        Crudini("Track_2", "File", "Film");
        Crudini("Track_2", "Path", "F:\\clip.avi");
    }
    // Every project of the tests that made the sample base, and the base.
    static void FreeProjects() {
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
    bool Same(const std::string& a, const std::string& b) {
        return RunCommand("cmp -s '" + a + "' '" + b + "'") == 0;
    }

    testsupport::ScopedTempDir dir;
    std::string disc = dir.file("disc");
    std::string target = dir.file("target");
    std::vector<std::string> shown;
};

TEST_F(DiscRestore, TheBackupGoesIntoTheNextFreeFolderAndTheMediaAreCopiedFromTheDisc) {
    MakeBackupDisc();
    for (int n = 0; n <= 5; ++n)
        fs::create_directories(target + "/Backup0" + std::to_string(n));
    DiscContentList content;
    ASSERT_TRUE(ReadDiscContentList((disc + "/Content.plv").c_str(), content));
    ASSERT_EQ(content.tracks.size(), 2u);
    std::string folder, project;
    ASSERT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, false, folder, project),
              RESTORE_DONE);
    EXPECT_EQ(folder, target + "/Backup06/");
    EXPECT_EQ(project, "Summer.DIP");
    EXPECT_TRUE(fs::exists(folder + "OriginalPictures/beach.jpg"));
    std::vector<std::string> restored;
    EXPECT_EQ(RestoreTrackFiles(disc.c_str(), folder, content.tracks[0], 1, &restored), RESTORE_DONE);
    EXPECT_EQ(RestoreTrackFiles(disc.c_str(), folder, content.tracks[1], 2, &restored), RESTORE_DONE);
    ASSERT_EQ(restored,
              (std::vector<std::string>{folder + "Film_1.MPG", folder + "Film_2.MPG", folder + "clip.avi"}));
    EXPECT_TRUE(Same(restored[0], disc + "/VIDEO_TS/VTS_01_1.VOB"));
    EXPECT_TRUE(Same(restored[1], disc + "/VIDEO_TS/VTS_01_2.VOB"));
    EXPECT_TRUE(Same(restored[2], disc + "/clip.avi"));
    // Copied again: the taken name gets a free numbered one.
    restored.clear();
    EXPECT_EQ(RestoreTrackFiles(disc.c_str(), folder, content.tracks[1], 2, &restored), RESTORE_DONE);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_NE(restored[0], folder + "clip.avi");
    ShowRestoreResult(RESTORE_DONE, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("restauré avec succès"), std::string::npos) << shown[0];
}

TEST_F(DiscRestore, ImagesOnlyKeepsThePicturesAndDeletesTheProjectAndItsMovies) {
    MakeBackupDisc();
    DiscContentList content;
    ASSERT_TRUE(ReadDiscContentList((disc + "/Content.plv").c_str(), content));
    std::string folder, project;
    ASSERT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, true, folder, project),
              RESTORE_IMAGES_ONLY);
    EXPECT_EQ(folder, target + "/Backup00/");
    EXPECT_FALSE(fs::exists(folder + "Summer.DIP"));
    EXPECT_FALSE(fs::exists(folder + "Film.OVQ"));
    EXPECT_TRUE(fs::exists(folder + "OriginalPictures/beach.jpg"));
    ShowRestoreResult(RESTORE_IMAGES_ONLY, false);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("photos originales"), std::string::npos) << shown[0];
}

TEST_F(DiscRestore, AHostileDiscWritesAndDeletesNothingOutsideTheNewFolder) {
    // A content list without a disc name is no backup disc.
    WriteFileText(disc + "/Content.plv", "[Track_1]\nOrigin=a\n");
    DiscContentList content;
    EXPECT_FALSE(ReadDiscContentList((disc + "/Content.plv").c_str(), content));
    // Thousands of track sections: no more than the cap are read.
    std::string many = "[DISK]\nName=x\n";
    for (int k = 1; k <= 3000; ++k)
        many += "[Track_" + std::to_string(k) + "]\nOrigin=o" + std::to_string(k) + "\n";
    WriteFileText(disc + "/Content.plv", many);
    ASSERT_TRUE(ReadDiscContentList((disc + "/Content.plv").c_str(), content));
    EXPECT_EQ(content.tracks.size(), size_t(kMaxContentTracks));

    // An archive entry leaving the folder is refused by the unzip library.
    const std::string victim = dir.file("victim.txt");
    WriteFileText(victim, "keep");
    ASSERT_EQ(
        RunCommand("python3 -c \"import zipfile; z = zipfile.ZipFile('" + disc +
                   "/Backup/x.zip', 'w'); z.writestr('../../victim.txt', 'evil'); z.writestr('/tmp/abs.txt', "
                   "'evil'); z.writestr('p.DIP', 'x'); z.close()\""),
        0);
    std::string folder, project;
    EXPECT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, false, folder, project),
              RESTORE_UNPACK_FAILED);
    EXPECT_EQ(ReadFileText(victim), "keep");

    // Names with separators or a path above the disc root are refused.
    WriteFileText(disc + "/clip.avi", "c");
    const DiscContentTrack tracks[] = {
        {"../../victim.txt", "Film", "D:\\clip.avi"},
        {"/tmp/abs.txt", "Film", "D:\\clip.avi"},
        {"copy.avi", "Film", "D:\\..\\victim.txt"},
        {"copy.avi", "Film", "D"},
    };
    for (const DiscContentTrack& t : tracks)
        EXPECT_EQ(RestoreTrackFiles(disc.c_str(), folder, t, 1, nullptr), RESTORE_IMPORT_FAILED) << t.origin;
    EXPECT_EQ(ReadFileText(victim), "keep");
    EXPECT_FALSE(fs::exists(folder + "copy.avi"));

    // With images only, a movie name with a separator deletes nothing.
    fs::remove(disc + "/Backup/x.zip");
    const std::string packed = dir.file("packed");
    fs::create_directories(packed);
    WriteFileText(packed + "/p.DIP", "x");
    ASSERT_EQ(RunCommand("cd '" + packed + "' && zip -q -r '" + disc + "/Backup/x.zip' ."), 0);
    DiscContentList hostile;
    hostile.name = "x";
    hostile.tracks.push_back({"o", "../../victim", "D:\\clip.avi"});
    WriteFileText(dir.file("victim.OVQ"), "keep");
    EXPECT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), hostile, true, folder, project),
              RESTORE_IMPORT_FAILED);
    EXPECT_EQ(ReadFileText(dir.file("victim.OVQ")), "keep");
}

TEST_F(DiscRestore, ADiscWithoutArchiveOrFreeFolderSaysSo) {
    DiscContentList content;
    std::string folder, project;
    EXPECT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, false, folder, project),
              RESTORE_NO_ARCHIVE);
    WriteFileText(disc + "/Backup/x.zip", "not a zip");
    EXPECT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, false, folder, project),
              RESTORE_UNPACK_FAILED);
    for (int n = 0; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Backup%02d", n);
        fs::create_directories(target + "/" + name);
    }
    EXPECT_FALSE(FindFreeBackupFolder(target.c_str(), folder));
    EXPECT_EQ(UnzipBackupFromDisc(disc.c_str(), target.c_str(), content, false, folder, project),
              RESTORE_UNPACK_FAILED);
}

// The media of a track go back into the movies it names ("File" and "File_backup"), copied from
// the disc once; other movies and tracks whose movie is not open get nothing.
TEST_F(DiscRestore, ATracksMediaArePlacedIntoTheMoviesItNames) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    int fakeView = 0;
    auto movie = [&](const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = name;
        d.pd_Folder = target.c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p)
            p->pi_View = &fakeView;
        return p;
    };
    auto objects = [](ProjektInfo* p) {
        int n = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(p); t; t = modelwalk::NextTrack(t))
            n += t->si_PlayListEntryList.count;
        return n;
    };
    ProjektInfo* film = movie("Film.OVQ");
    ProjektInfo* backup = movie("film_backup.OVQ");
    ProjektInfo* other = movie("Other.OVQ");
    ASSERT_TRUE(film && backup && other);
    for (ProjektInfo* p : {film, backup, other})
        p->pi_BackupMark = 1; // movies of a backup copy
    ASSERT_EQ(
        RunCommand("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t 0.5 -ac 2 -c:a pcm_s16le '" +
                   disc + "/voice.wav'"),
        0);
    const std::string folder = target + "/Backup00/";
    fs::create_directories(folder);
    EXPECT_EQ(RestoreTrack(disc.c_str(), folder, {"voice.wav", "Film", "E:\\voice.wav"}, 1), RESTORE_DONE);
    EXPECT_TRUE(Same(folder + "voice.wav", disc + "/voice.wav"));
    EXPECT_EQ(objects(film), 1);
    EXPECT_EQ(objects(backup), 1);
    EXPECT_EQ(objects(other), 0);
    // The objects put back carry the restored mark; their movies keep the backup mark.
    for (ProjektInfo* p : {film, backup}) {
        const PlayListEntry* o = CountedListFirst<PlayListEntry>(modelwalk::FirstTrack(p)->si_PlayListEntryList);
        for (SampleInfo* t = modelwalk::FirstTrack(p); !o && t; t = modelwalk::NextTrack(t))
            o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->ple_RestoredMark, 1);
        EXPECT_EQ(p->pi_BackupMark, 1);
    }
    // A track of a movie that is not open: nothing copied.
    EXPECT_EQ(RestoreTrack(disc.c_str(), folder, {"again.wav", "Gone", "E:\\voice.wav"}, 2),
              RESTORE_IMPORT_FAILED);
    EXPECT_FALSE(fs::exists(folder + "again.wav"));
    // Media missing on the disc: the movie stays as it was.
    EXPECT_EQ(RestoreTrack(disc.c_str(), folder, {"x.wav", "Other", "E:\\missing.wav"}, 3),
              RESTORE_IMPORT_FAILED);
    EXPECT_EQ(objects(other), 0);
    EXPECT_EQ(other->pi_BackupMark, 0) << "a movie whose media did not come back is no backup's any more";
    for (ProjektInfo* p : {film, backup, other})
        p->pi_View = nullptr;
    FreeProjects();
}

// After a backup's project opened, its empty movies close as the disc project's own, unchanged
// (no save question), the others stay (one with objects, one the disc project's closing left),
// and the disc project is written as its movie file; without a disc project nothing closes.
TEST_F(DiscRestore, EmptyMoviesCloseAndTheDiscProjectIsSavedAfterTheLoad) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    ResetDiscProjectInfo();
    int fakeView = 0;
    auto movie = [&](const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 4;
        d.pd_FileName = name;
        d.pd_Folder = target.c_str();
        ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
        if (p)
            p->pi_View = &fakeView;
        return p;
    };
    auto open = [](ProjektInfo* wanted) {
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = modelwalk::NextProjekt(p))
            if (p == wanted)
                return true;
        return false;
    };
    ProjektInfo* empty = movie("Empty.OVQ");
    ProjektInfo* full = movie("Full.OVQ");
    ProjektInfo* left = movie("Left.OVQ");
    ASSERT_TRUE(empty && full && left);
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i sine=sample_rate=48000 -t 0.5 -ac 2 -c:a pcm_s16le '" +
                         dir.file("voice.wav") + "'"),
              0);
    const std::string voice = dir.file("voice.wav");
    ASSERT_NE(LoadFileIntoArrangement(voice.c_str(), voice.c_str(), GetDefaultTrackForFile(full, voice.c_str()),
                                      0x7FFFFFFF, full, 0, 1, 0, 0x1004u, -1),
              nullptr);
    left->pi_StateFlags |= PI_STATE_NO_RECENT_FILE;
    empty->pi_ChangeCount = 3;

    CloseEmptyDiscArrangements();
    EXPECT_TRUE(open(empty) && open(full) && open(left)) << "no disc project: nothing closes";

    DiscProjectInfo* disc = RegisterDiscProjectRecord();
    SetDiscProjectFolder((target + "/").c_str());
    SetDiscProjectFileName("Summer");
    disc->dpi_HasDiscProject = true;
    disc->pi_ChangeCount = 2;
    shown.clear();
    CloseEmptyDiscArrangements();
    EXPECT_FALSE(open(empty));
    EXPECT_TRUE(open(full));
    EXPECT_TRUE(open(left));
    EXPECT_TRUE(shown.empty()) << "the empty movie was asked about: " << shown.front();
    std::string riff;
    ASSERT_EQ(RunCommand("head -c 4 '" + target + "/Summer.MFI'", &riff), 0);
    EXPECT_EQ(riff, "RIFF");
    EXPECT_EQ(disc->pi_ChangeCount, 0);
    for (ProjektInfo* p : {full, left})
        p->pi_View = nullptr;
    ResetDiscProjectInfo();
    FreeProjects();
}

// Without a disc project to close the restore does not start: nothing is unpacked and the
// failure is told.
TEST_F(DiscRestore, ARestoreThatMayNotCloseTheOpenProjectsUnpacksNothing) {
    MakeBackupDisc();
    EXPECT_EQ(RunProjectBackupRestore(disc.c_str(), target.c_str(), false, {}), RESTORE_LOAD_FAILED);
    EXPECT_FALSE(fs::exists(target + "/Backup00"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Impossible de charger le projet de sauvegarde"), std::string::npos) << shown[0];
}

// The dialog lists the disc in the CD-ROM drive with its movies ticked; "Restaurer" without a
// ticked movie asks for one, with one it runs the restore, which here may not close the open
// projects. Without a disc it says so and closes.
TEST_F(DiscRestore, TheDialogListsTheDiscsMoviesAndRestoresOnlyWhatIsTicked) {
    MakeBackupDisc();
    SetRestoreTargetFolder(target.c_str());
    SetRestoreImagesOnly(false);
    struct Seen {
        std::vector<std::string> drives, movies;
        std::vector<UINT> ticks;
    } seen;
    bool untick = false;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind != "Dialog:Restauration de la sauvegarde du projet") {
            shown.push_back(q.text);
            return q.defaultAnswer;
        }
        HWND dlg = ::FindWindowA(nullptr, "Restauration de la sauvegarde du projet");
        if (!dlg)
            return IDOK;
        char text[MAX_PATH] = {};
        const LRESULT drives = ::SendDlgItemMessageA(dlg, 2184, CB_GETCOUNT, 0, 0);
        for (LRESULT d = 0; d < drives; ++d) {
            ::SendDlgItemMessageA(dlg, 2184, CB_GETLBTEXT, d, reinterpret_cast<LPARAM>(text));
            seen.drives.push_back(text);
        }
        HWND list = ::GetDlgItem(dlg, 2235);
        const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int n = 0; n < count; ++n) {
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = n;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            seen.movies.push_back(text);
            seen.ticks.push_back(
                static_cast<UINT>(::SendMessageA(list, LVM_GETITEMSTATE, n, LVIS_STATEIMAGEMASK)) >> 12);
            if (untick) {
                LVITEMA off{};
                off.stateMask = LVIS_STATEIMAGEMASK;
                off.state = INDEXTOSTATEIMAGEMASK(1);
                ::SendMessageA(list, LVM_SETITEMSTATE, n, reinterpret_cast<LPARAM>(&off));
            }
        }
        return 197; // "Restaurer"
    });
    win32::SetMountInfoForTesting(("21 1 11:0 / " + disc + " ro - iso9660 /dev/sr0 ro\n").c_str());
    EXPECT_EQ(RunRestoreProjectBackupDialog(), RESTORE_LOAD_FAILED);
    EXPECT_EQ(seen.drives, std::vector<std::string>{disc + "/"});
    EXPECT_EQ(seen.movies, (std::vector<std::string>{"Film.OVQ", "Film.OVQ"}));
    EXPECT_EQ(seen.ticks, (std::vector<UINT>{2, 2}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Impossible de charger le projet de sauvegarde"), std::string::npos) << shown[0];
    EXPECT_FALSE(fs::exists(target + "/Backup00"));

    shown.clear();
    untick = true;
    EXPECT_EQ(RunRestoreProjectBackupDialog(), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("lectionner un film"), std::string::npos) << shown[0];

    // No disc in any drive.
    shown.clear();
    win32::SetMountInfoForTesting("");
    EXPECT_EQ(RunRestoreProjectBackupDialog(), -1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("introuvable"), std::string::npos) << shown[0];
    win32::SetMountInfoForTesting(nullptr);
}

// Ending an on-disc editing closes the movies loaded from the disc, deletes their files in the
// editing's folder and that folder itself, only when it is named BackupNN; declining the question
// keeps everything open.
TEST_F(DiscRestore, EndingAnOnDiscEditingDeletesOnlyItsOwnBackupFolder) {
    ASSERT_EQ(InitSampleBase(), 1);
    int fakeView = 0;
    int firstAnswer = 1;
    win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return q.text.find("encore ouvert") != std::string::npos ? firstAnswer : q.defaultAnswer;
    });
    struct Case {
        const char* folder;
        bool deleted;
    } cases[] = {{"Backup07", true},
                 {"backup12", true},
                 {"Backup7", false},
                 {"BackupX1", false},
                 {"MyBackup01", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        const std::string folder = target + "/" + k.folder + "/";
        fs::create_directories(folder);
        WriteFileText(folder + "Film.OVQ", "movie");
        WriteFileText(dir.file("Kept.OVQ"), "kept");
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        ProjektInfo* onDisc = NewProjekt(&d, NP_NO_MASTER);
        d.pd_FileName = "Kept.OVQ";
        const std::string elsewhere = dir.str() + "/";
        d.pd_Folder = elsewhere.c_str();
        ProjektInfo* kept = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_TRUE(onDisc && kept);
        std::snprintf(onDisc->pi_DirName, sizeof onDisc->pi_DirName, "%s", folder.c_str());
        onDisc->pi_View = kept->pi_View = &fakeView;
        onDisc->pi_Flags2 |= DISC_PI2_ON_DISC;
        StartRestoreContext()->folder = folder;

        firstAnswer = 2; // "Annuler"
        EXPECT_EQ(DiscardBackupRestore(), 1);
        EXPECT_NE(GetRestoreContext(), nullptr);
        EXPECT_TRUE(fs::exists(folder + "Film.OVQ"));

        firstAnswer = 1;
        EXPECT_EQ(DiscardBackupRestore(), 0);
        EXPECT_EQ(GetRestoreContext(), nullptr);
        EXPECT_FALSE(fs::exists(folder + "Film.OVQ"));
        EXPECT_EQ(fs::exists(folder), !k.deleted);
        EXPECT_TRUE(fs::exists(dir.file("Kept.OVQ")));
        bool keptOpen = false, onDiscOpen = false;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = modelwalk::NextProjekt(p)) {
            keptOpen = keptOpen || p == kept;
            onDiscOpen = onDiscOpen || IsOnDiscArrangement(p);
        }
        EXPECT_TRUE(keptOpen);
        EXPECT_FALSE(onDiscOpen);
        kept->pi_View = nullptr;
        DeleteProjekt(kept);
    }
    FreeProjects();
}

// A movie loaded during an on-disc editing is marked as the disc's and takes the size of the disc
// file its track names: a title-set part counts by its part 0, any other file as it is (a plain
// name's fifth character from the end is not rewritten); a file gone gives -1, a movie no track
// names keeps 0, and without a content list nothing is marked.
TEST_F(DiscRestore, AMovieOfAnOnDiscEditingTakesTheSizeOfItsDiscFile) {
    WriteFileText(disc + "/VIDEO_TS/VTS_01_0.VOB", std::string(3000, 'v'));
    WriteFileText(disc + "/VIDEO_TS/VTS_01_1.VOB", std::string(7000, 'v'));
    WriteFileText(disc + "/clip.avi", std::string(5000, 'c'));
    WriteFileText(disc + "/cli0.avi", std::string(11, 'x'));
    struct Case {
        const char* file;
        const char* path;
        bool contentList;
        bool marked;
        int64_t size;
    } cases[] = {
        {"Film", "D:\\VIDEO_TS\\VTS_01_1.VOB", true, true, 3000},
        {"film", "E:\\clip.avi", true, true, 5000},
        {"Film", "D:\\gone.mpg", true, true, -1},
        {"Film", "D:\\..\\clip.avi", true, true, -1},
        {"Other", "D:\\clip.avi", true, true, 0},
        {"Film", "D:\\clip.avi", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.path);
        fs::remove(disc + "/Content.plv");
        Crudini("DISK", "Name", "Summer");
        Crudini("Track_1", "Origin", "a.mpg");
        Crudini("Track_1", "File", c.file);
        Crudini("Track_1", "Path", c.path);
        CRestoreContext* context = StartRestoreContext();
        if (c.contentList)
            context->contentList = disc + "/Content.plv";
        ProjektInfo movie{};
        std::snprintf(movie.pi_FileName, sizeof movie.pi_FileName, "Film.OVQ");
        SetOnDiscSourceSize(&movie);
        EndRestoreContext();
        EXPECT_EQ(IsOnDiscArrangement(&movie), c.marked);
        EXPECT_EQ(movie.pi_OnDiscSourceSize, c.size);
    }
}

class OnDiscEditing : public DiscHostTest {
protected:
    OnDiscEditing() : DiscHostTest({1}) {}
    void TearDown() override {
        win32::SetMountInfoForTesting(nullptr);
        unsetenv("MOVANTO_DISCWRIGHT_LOG");
        DiscHostTest::TearDown();
    }
    static size_t Count(const std::string& text, const std::string& line) {
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }
    // The component bound with its log, the messages shown collected.
    void BindWithLog() {
        setenv("MOVANTO_DISCWRIGHT_LOG", log.c_str(), 1);
        Bind();
        win32::SetAnswerHook([this](const win32::Question& q) {
            shown.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    // A backup disc whose archive is missing, at the folder's place.
    static void MakeDiscWithoutArchive(const std::string& disc) {
        fs::create_directories(disc + "/Backup");
        WriteFileText(disc + "/Content.plv",
                      "[DISK]\r\nName=Summer\r\n[Track_1]\r\nOrigin=a.mpg\r\nFile=Film\r\nPath=D:\\a.mpg\r\n");
    }
    // The letter of the drive at the root, as the host counts the drives.
    static char LetterOf(const std::string& root) {
        const std::vector<std::string> roots = GetDriveRoots();
        const auto at = std::find(roots.begin(), roots.end(), root);
        return at == roots.end() ? 0 : static_cast<char>('A' + (at - roots.begin()));
    }

    const std::string log = dir.file("discwright.log");
    std::vector<std::string> shown;
};

// The component's start of an on-disc editing (slot 31, a drive letter) runs the restore of the
// disc in that drive: whatever its result, the component's generic entry hears of it (code 0)
// after the result's message; the context lives until the component's end (slot 32). A letter
// without a drive runs nothing.
TEST_F(OnDiscEditing, TheComponentHearsThatTheRestoreRanWhateverItsResult) {
    BindWithLog();
    const std::string disc = dir.file("disc");
    MakeDiscWithoutArchive(disc);
    win32::SetMountInfoForTesting(("21 1 11:0 / " + disc + " ro - iso9660 /dev/sr0 ro\n").c_str());
    const std::vector<std::string> roots = GetDriveRoots();
    const char letter = LetterOf(disc + "/");
    ASSERT_NE(letter, 0);

    EXPECT_EQ(CBStartOnDiscEditing(letter), 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Sauvegarde de projet introuvable"), std::string::npos) << shown[0];
    EXPECT_EQ(Count(ReadFileText(log), "CallFunction 0\n"), 1u);
    EXPECT_NE(GetRestoreContext(), nullptr);
    EXPECT_EQ(CBEndOnDiscEditing(), 0);
    EXPECT_EQ(GetRestoreContext(), nullptr);

    EXPECT_EQ(CBStartOnDiscEditing(static_cast<char>('A' + roots.size())), 1);
    EXPECT_EQ(Count(ReadFileText(log), "CallFunction 0\n"), 1u);
    EXPECT_EQ(shown.size(), 1u);
}

// The component's tab offers the on-disc editing: its button has the host load the backup of the
// disc in the first disc drive that holds a content list (slot 31 with that drive's letter, as
// the host counts the drives); an editing that did not load is ended at once (slot 32), so that
// nothing of it stays, and the button keeps offering it. Without such a disc the host is not
// asked and the tab says so.
TEST_F(OnDiscEditing, TheTabsButtonStartsTheEditingOfTheDiscInTheDrive) {
    BindWithLog();
    ASSERT_EQ(EnterDiscScreen(0), 1);
    HWND tab = ::FindWindowExA(GetDiscEditTabWindow(), nullptr, "DiscWrightTab", nullptr);
    ASSERT_NE(tab, nullptr);
    HWND button = ::FindWindowExA(tab, nullptr, "BUTTON", "Éditer le disque");
    ASSERT_NE(button, nullptr);

    ::SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(Count(ReadFileText(log), "StartOnDiscEditing: no backup disc\n"), 1u);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(GetRestoreContext(), nullptr);

    // A data disc without content list in one drive, a backup disc (without its archive) in the
    // next one.
    const std::string data = dir.file("data"), disc = dir.file("disc");
    fs::create_directories(data);
    MakeDiscWithoutArchive(disc);
    win32::SetMountInfoForTesting(("21 1 11:0 / " + data + " ro - iso9660 /dev/sr0 ro\n" + "22 1 11:1 / " + disc +
                                   " ro - iso9660 /dev/sr1 ro\n")
                                      .c_str());
    const char letter = LetterOf(disc + "/");
    ASSERT_NE(letter, 0);
    ::SendMessageA(button, BM_CLICK, 0, 0);
    const std::string calls = ReadFileText(log);
    EXPECT_EQ(Count(calls, std::string("StartOnDiscEditing ") + letter + " result 1\n"), 1u) << calls;
    EXPECT_EQ(Count(calls, "CallFunction 0\n"), 1u) << "the restore ran";
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Sauvegarde de projet introuvable"), std::string::npos) << shown[0];
    EXPECT_EQ(Count(calls, "EndOnDiscEditing result 0\n"), 1u) << calls;
    EXPECT_EQ(GetRestoreContext(), nullptr);
    char text[64] = {};
    ::GetWindowTextA(button, text, sizeof text);
    EXPECT_STREQ(text, "Éditer le disque");
}

} // namespace
