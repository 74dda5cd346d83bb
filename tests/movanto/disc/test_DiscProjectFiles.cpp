// Disc projects in files: the movie list of a ".DIP" (moved, missing and nonsense entries), saving
// and opening a ".DIP" through the component, a save refused on a CD-ROM drive, and a failed
// ".MFI" save that keeps the old file.
#include "TestSupport.h"
#include "disc/DiscEncoderSettings.h"
#include "disc/DiscFillLevel.h"
#include "disc/DiscHostCallbacks.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscRestore.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "project/ProjectWriter.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "shell/AppObject.h"
#include "core/ConfiguredDirectories.h"
#include "views/DocCommands.h"
#include "project/ProjectFileName.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"
#include "shell/MainFrameCommands.h"
#include "model/ModelFileServices.h"

#include "DiscHostFixture.h"

#include "win32/fileapi.h"
#include "win32/messagebox.h"

#include <gtest/gtest.h>
#include <win32/menutemplate.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFileText;
using testsupport::RunCommand;
using testsupport::ScopedTempDir;
using testsupport::WriteFileText;

class DiscProjectFiles : public DiscHostTest {
protected:
    DiscProjectFiles() : DiscHostTest({1, 2, 3, 4, 5, 6}) {}
    void SetUp() override {
        DiscHostTest::SetUp();
        win32::SetAnswerHook([this](const win32::Question& q) {
            asked.push_back(q.kind + ": " + q.text);
            if (q.kind == "FileDialog" && q.pathAnswer) {
                if (answers.empty())
                    return IDCANCEL;
                *q.pathAnswer = answers.front();
                answers.erase(answers.begin());
                return IDOK;
            }
            // The question before another project opens: its buttons by number.
            if (q.kind == "CReq" && !q.buttons.empty() && q.buttons[0] == "Fermer le projet actuel")
                return closeOrAppend;
            // The save question: "Enregistrer", "Ne pas enregistrer", "Annuler".
            if (q.kind == "CReq" && !q.buttons.empty() && q.buttons[0] == "Enregistrer")
                return saveAnswer;
            if (q.kind.rfind("Dialog:", 0) == 0) {
                dialogs.push_back(q.kind);
                if (dialogAnswer)
                    return dialogAnswer;
            }
            return q.defaultAnswer;
        });
    }
    void TearDown() override {
        win32::SetMountInfoForTesting(nullptr);
        DiscHostTest::TearDown();
    }
    void Bind() {
        SetDiscProjectFileName("Holidays");
        DiscHostTest::Bind();
    }
    std::string Dip(const std::string& name, int movies, const std::vector<std::string>& files) {
        std::string text = "[COMMON]\nMovies=" + std::to_string(movies) + "\n";
        for (size_t n = 0; n < files.size(); ++n)
            text += "[Movie" + std::to_string(n) + "]\nMoviefile=" + files[n] + "\n";
        WriteFileText(dir.file(name), text);
        return dir.file(name);
    }

    std::vector<std::string> asked;
    std::vector<std::string> answers;
    int closeOrAppend = 1; // the first button: close the current project
    int saveAnswer = 3;    // the save question's button, "Annuler" unless told
    std::vector<std::string> dialogs; // the modal dialogs shown
    int dialogAnswer = 0;             // their answer; 0: the dialog's own default
};

TEST_F(DiscProjectFiles, TheMovieListFindsMovedFilesAndSkipsWhatIsGone) {
    std::filesystem::create_directories(dir.file("project"));
    WriteFileText(dir.file("project/Moved.MFI"), "x");
    WriteFileText(dir.file("Here.MFI"), "x");
    std::filesystem::create_directories(dir.file("picked"));
    WriteFileText(dir.file("picked/Picked.MFI"), "x");
    const std::string here = dir.file("Here.MFI");
    struct Case {
        const char* name;
        int movies;
        std::vector<std::string> files;
        std::vector<std::string> answers;
        std::vector<std::string> found;
    } cases[] = {
        {"none.DIP", 0, {here}, {}, {}},
        {"negative.DIP", -4, {here}, {}, {}},
        {"huge.DIP", 2000000000, {here}, {}, {}},
        {"fewer.DIP", 3, {here}, {}, {here}},
        {"project/moved.DIP", 1, {"/old/place/Moved.MFI"}, {}, {dir.file("project/Moved.MFI")}},
        {"gone.DIP", 2, {"/old/Gone.MFI", here}, {dir.file("picked/Picked.MFI")}, {dir.file("picked/Picked.MFI"), here}},
        {"cancelled.DIP", 2, {"/old/Gone.MFI", here}, {}, {here}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers = c.answers;
        EXPECT_EQ(ReadDiscProjectMovieFiles(Dip(c.name, c.movies, c.files).c_str(), true), c.found);
    }
    // The folder of a movie picked by hand is the project folder from then on.
    char folder[MAX_PATH] = {};
    ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0), S_OK);
    EXPECT_EQ(std::string(folder), dir.file("picked") + "/");
    EXPECT_TRUE(ReadDiscProjectMovieFiles(dir.file("missing.DIP").c_str(), true).empty());
}

// The component writes the ".DIP" and reads it back: its type and movie files; the host's movie
// list reads the same file.
TEST_F(DiscProjectFiles, OpeningOverASavedProjectAsksOnceToCloseOrAppend) {
    Bind();
    const std::string movie = dir.file("clip.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=160x120:r=25 '" + movie + "'"), 0);
    const std::string dip = Dip("Other.DIP", 1, {movie});
    DiscProjectInfo* disc = GetDiscProjectInfo();
    disc->dpi_HasDiscProject = true;
    const uint32_t handle = GetDiscProjectHandle(disc);
    struct Case {
        int button;
        bool opened;
    } cases[] = {{3, false}, {2, false}, {1, true}}; // "Annuler", "Ajouter un nouveau projet", "Fermer..."
    for (const Case& k : cases) {
        asked.clear();
        closeOrAppend = k.button;
        DiscProjectInfo* opened = OpenProjectOrDiscProject(false, dip.c_str(), 0);
        EXPECT_EQ(opened != nullptr, k.opened) << k.button;
        const auto questions = std::count_if(asked.begin(), asked.end(), [](const std::string& a) {
            return a.rfind("CReq: Un projet est déjà ouvert.", 0) == 0;
        });
        EXPECT_EQ(questions, 1) << k.button;
        if (!k.opened)
            EXPECT_EQ(GetDiscProjectHandle(GetDiscProjectInfo()), handle) << k.button;
    }
    // Nothing open yet: no question.
    asked.clear();
    GetDiscProjectInfo()->dpi_HasDiscProject = false;
    GetDiscProjectInfo()->pi_ChangeCount = 0;
    EXPECT_EQ(AskCloseOrAppend(dip.c_str(), 0), 1);
    EXPECT_TRUE(asked.empty());
}

TEST_F(DiscProjectFiles, ADiscProjectSavedAsDipOpensAgain) {
    Bind();
    const std::string movie = dir.file("clip.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=160x120:r=25 '" + movie + "'"), 0);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    ASSERT_EQ(addFile(GetDiscProjectHandle(disc), movie.c_str()), 0);
    ASSERT_EQ(ApplyDiscType(3, 1, 0), S_OK);
    SetDiscProjectFolder((dir.str() + "/").c_str());
    disc->pi_ChangeCount = 2;
    // Never saved: the name is asked even without ask.
    answers = {dir.file("Summer")};
    char out[MAX_PATH] = {};
    asked.clear();
    ASSERT_TRUE(SaveDiscProject(disc, false, out));
    EXPECT_EQ(std::string(out), dir.file("Summer.DIP"));
    EXPECT_EQ(disc->pi_ChangeCount, 0);
    // The dialog proposed the project's own place with the disc projects' filter.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "FileDialog: " + dir.file("Holidays.DIP") +
                            "\nProjets de disque (*.dip)|*.dip|Tous les fichiers (*.*)|*.*||");
    // The component's file is the ".DIP"; the project is named after the host's movie file.
    EXPECT_STREQ(GetDiscProjectFileName(), "Summer.MFI");
    std::string count;
    ASSERT_EQ(RunCommand("crudini --get '" + dir.file("Summer.DIP") + "' COMMON Movies", &count), 0);
    EXPECT_EQ(count, "1\n");
    EXPECT_EQ(ReadDiscProjectMovieFiles(out, false), std::vector<std::string>{movie});

    ASSERT_EQ(ApplyDiscType(0, 1, 0), S_OK);
    DiscProjectInfo* opened = OpenProjectOrDiscProject(false, out, 0);
    ASSERT_NE(opened, nullptr);
    auto discType = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscType");
    auto movies = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscMovieFileCount");
    EXPECT_EQ(discType(GetDiscProjectHandle(opened)), 3);
    ASSERT_NE(movies, nullptr);
    EXPECT_EQ(movies(GetDiscProjectHandle(opened)), 1);
    int32_t type = -1;
    GetCurrentDiscType(&type);
    EXPECT_EQ(type, 3);
    EXPECT_TRUE(opened->dpi_HasDiscProject);
}

// A ".DIP" loaded: the notice with its one "OK" and the box that switches it off; ticked once
// (kept in the settings under "DIPLoadingHint"), the next load shows it no more. The disc's fill
// level is shown once the project is loaded.
TEST_F(DiscProjectFiles, ALoadedDiscProjectShowsItsNoticeUntilSwitchedOff) {
    const std::string settings = dir.file("settings.ini");
    CNelk4App::SetSettingsFile(settings.c_str());
    // The notice runs on the main window's thread: a plain window stands for it.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    SetMainFrameHwnd(main.m_hWnd);
    struct Forget {
        ~Forget() {
            SetMainFrameHwnd(nullptr);
            CNelk4App::SetSettingsFile("");
            ConnectDiscFillLevel(false);
        }
    } forget;
    Bind();
    ConnectDiscFillLevel(true);
    const std::string movie = dir.file("clip.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=160x120:r=25 '" + movie + "'"), 0);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    ASSERT_EQ(addFile(GetDiscProjectHandle(disc), movie.c_str()), 0);
    ASSERT_EQ(ApplyDiscType(3, 1, 0), S_OK);
    SetDiscProjectFolder((dir.str() + "/").c_str());
    answers = {dir.file("Summer")};
    char out[MAX_PATH] = {};
    ASSERT_TRUE(SaveDiscProject(disc, false, out));

    std::vector<win32::Question> notices;
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.text.find("projet de disque a été chargé") == std::string::npos)
            return q.defaultAnswer;
        notices.push_back(q);
        return 1 | win32::kAnswerTicked;
    });
    ASSERT_NE(LoadDiscProject(false, out, DISC_LOAD_NO_APPEND_QUESTION), nullptr);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(notices[0].checkText.empty());
    std::string stored;
    ASSERT_EQ(RunCommand("crudini --get '" + settings + "' 'Hidden Dialogs' DIPLoadingHint", &stored), 0);
    EXPECT_NE(stored, "");
    EXPECT_EQ(GetDiscFillLevelText().rfind("Disque : ", 0), 0u) << GetDiscFillLevelText();
    EXPECT_NE(GetDiscFillLevelText().find(" Mo sur "), std::string::npos) << GetDiscFillLevelText();

    ASSERT_NE(LoadDiscProject(false, out, DISC_LOAD_NO_APPEND_QUESTION), nullptr);
    EXPECT_EQ(notices.size(), 1u);
}

// The fill level an edit or an import asks for through the model's services: the component's used
// size beside its capacity; nothing while the estimate is suspended.
TEST_F(DiscProjectFiles, TheFillLevelFollowsTheDiscsContent) {
    struct Forget {
        ~Forget() { ConnectDiscFillLevel(false); }
    } forget;
    const struct {
        uint64_t used, capacity;
        const char* text;
    } texts[] = {
        {0, 4700000000ull, "Disque : 0 Mo sur 4700 Mo (0 %)"},
        {2350000000ull, 4700000000ull, "Disque : 2350 Mo sur 4700 Mo (50 %)"},
        {5000000000ull, 4700000000ull, "Disque : 5000 Mo sur 4700 Mo (106 %)"},
        {1499999, 0, "Disque : 1 Mo"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(FormatDiscFillLevel(t.used, t.capacity), t.text) << t.used << " " << t.capacity;

    Bind();
    ConnectDiscFillLevel(true);
    ASSERT_NE(ModelFileServices().updateDiscFillLevel, nullptr);
    ASSERT_EQ(ApplyDiscType(3, 1, 0), S_OK);
    ModelFileServices().updateDiscFillLevel();
    const std::string empty = GetDiscFillLevelText();
    EXPECT_NE(empty.find(" Mo sur "), std::string::npos) << empty;

    const std::string movie = dir.file("clip.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=d=4:s=320x240:r=25 -b:v 4M '" + movie + "'"), 0);
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    ASSERT_EQ(addFile(GetDiscProjectHandle(GetDiscProjectInfo()), movie.c_str()), 0);
    uint64_t used = 0;
    ASSERT_TRUE(EstimateUsedDiscSpace(&used));
    EXPECT_GT(used, 0u);
    SetDiscEstimateSuspended(true);
    uint64_t waiting = 7;
    EXPECT_FALSE(EstimateUsedDiscSpace(&waiting));
    ModelFileServices().updateDiscFillLevel();
    EXPECT_EQ(GetDiscFillLevelText(), empty);
    SetDiscEstimateSuspended(false);
    GetDocumentNeighbours().updateDiscFillLevel();
    EXPECT_NE(GetDiscFillLevelText(), empty);
    EXPECT_FALSE(EstimateUsedDiscSpace(nullptr));

}

TEST_F(DiscProjectFiles, ASaveOnACdRomDriveIsRefusedAndTheProjectStaysModified) {
    Bind();
    std::filesystem::create_directories(dir.file("cd"));
    win32::SetMountInfoForTesting(("21 1 11:0 / " + dir.file("cd") + " ro - iso9660 /dev/sr0 ro\n").c_str());
    DiscProjectInfo* disc = GetDiscProjectInfo();
    SetDiscProjectFolder((dir.file("cd") + "/").c_str());
    SetDiscProjectFileName("Holidays");
    disc->dpi_HasDiscProject = true;
    disc->pi_ChangeCount = 3;
    char out[MAX_PATH] = "old";
    asked.clear();
    EXPECT_FALSE(SaveDiscProject(disc, false, out));
    EXPECT_FALSE(SaveDiscProjectAsMovieFile(disc, false, out, nullptr));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find(dir.file("cd/Holidays.DIP")), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find(dir.file("cd/Holidays.MFI")), std::string::npos) << asked[1];
    EXPECT_EQ(disc->pi_ChangeCount, 3);
    EXPECT_STREQ(GetDiscProjectFileName(), "Holidays.MFI");
    EXPECT_FALSE(std::filesystem::exists(dir.file("cd/Holidays.DIP")));
}

// A movie file whose writing fails (here the encoder module answers no settings) leaves the old
// file as it was and says so.
TEST_F(DiscProjectFiles, AFailedMovieFileSaveKeepsTheOldFile) {
    Bind();
    ConnectDiscToProjectFiles(true);
    ASSERT_EQ(ApplyDiscType(0, 1, 0), S_OK);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    SetDiscProjectFolder((dir.str() + "/").c_str());
    SetDiscProjectFileName("Kept");
    disc->dpi_HasDiscProject = true;
    disc->pi_ChangeCount = 1;
    char out[MAX_PATH] = {};
    ASSERT_TRUE(SaveDiscProjectAsMovieFile(disc, false, out, nullptr));
    const std::string saved = ReadFileText(out);
    EXPECT_EQ(disc->pi_ChangeCount, 0);

    disc->pi_ChangeCount = 1;
    Module()->blob.clear();
    asked.clear();
    EXPECT_FALSE(SaveDiscProjectAsMovieFile(disc, false, out, nullptr));
    EXPECT_EQ(ReadFileText(dir.file("Kept.MFI")), saved);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("criture du fichier projet"), std::string::npos) << asked[0];
    EXPECT_EQ(disc->pi_ChangeCount, 1);
    ConnectDiscToProjectFiles(false);
}

// Before the disc project closes the person saves it, leaves it unsaved or cancels: a cancel
// keeps the project changed and writes nothing, "do not save" writes nothing and lets it close,
// a save writes the movie file (under a name asked for when the project never had one).
TEST_F(DiscProjectFiles, TheQuestionBeforeClosingSavesDropsOrKeepsTheChanges) {
    Bind();
    ConnectDiscToProjectFiles(true);
    ASSERT_EQ(ApplyDiscType(0, 1, 0), S_OK);
    DiscProjectInfo* disc = GetDiscProjectInfo();
    // Without a main frame nothing is asked and nothing may close.
    disc->pi_ChangeCount = 2;
    EXPECT_FALSE(QuerySaveBeforeClose());
    SetMainFrameHwnd(reinterpret_cast<HWND>(0x1000));
    struct Case {
        const char* what;
        bool savedBefore;
        int button;
        bool goesOn;
        const char* written; // the file made in the folder, null for none
        int32_t countAfter;
    } cases[] = {
        {"cancel", true, 3, false, nullptr, 2},
        {"closed", true, win32::kAnswerClosed, false, nullptr, 2},
        {"do not save", true, 2, true, nullptr, 0},
        {"save", true, 1, true, "Kept.MFI", 0},
        {"save, never saved", false, 1, true, "Fresh.MFI", 0},
    };
    for (const Case& k : cases) {
        std::filesystem::remove(dir.file("Kept.MFI"));
        std::filesystem::remove(dir.file("Fresh.MFI"));
        SetDiscProjectFolder((dir.str() + "/").c_str());
        SetDiscProjectFileName("Kept");
        disc->dpi_HasDiscProject = k.savedBefore;
        disc->pi_ChangeCount = 2;
        saveAnswer = k.button;
        answers = {dir.file("Fresh")};
        asked.clear();
        EXPECT_EQ(QuerySaveBeforeClose(), k.goesOn) << k.what;
        EXPECT_EQ(disc->pi_ChangeCount, k.countAfter) << k.what;
        const auto questions = std::count_if(asked.begin(), asked.end(), [](const std::string& a) {
            return a.rfind("CReq: Voulez-vous enregistrer les modifications du projet « Kept.MFI »", 0) == 0;
        });
        EXPECT_EQ(questions, 1) << k.what;
        const std::string written = k.written ? k.written : "";
        EXPECT_EQ(std::filesystem::exists(dir.file("Kept.MFI")), written == "Kept.MFI") << k.what;
        EXPECT_EQ(std::filesystem::exists(dir.file("Fresh.MFI")), written == "Fresh.MFI") << k.what;
        EXPECT_FALSE(std::filesystem::exists(dir.file("Kept"))) << k.what;
    }
    // Nothing changed: no question.
    asked.clear();
    disc->pi_ChangeCount = 0;
    EXPECT_TRUE(QuerySaveBeforeClose());
    EXPECT_TRUE(asked.empty());
    SetMainFrameHwnd(nullptr);
}

// The new-disc-project command replaces the disc only when the person lets the old one go.
TEST_F(DiscProjectFiles, ANewDiscProjectComesOnlyAfterTheOldOneMayClose) {
    Bind();
    SetMainFrameHwnd(reinterpret_cast<HWND>(0x1000));
    DiscProjectInfo* disc = GetDiscProjectInfo();
    SetDiscProjectFolder((dir.str() + "/").c_str());
    SetDiscProjectFileName("Old");
    disc->dpi_HasDiscProject = true;
    disc->pi_ChangeCount = 1;
    const uint32_t old = GetDiscProjectHandle(disc);
    saveAnswer = 3;
    EXPECT_FALSE(NewDiscProjectCommand(false));
    EXPECT_EQ(GetDiscProjectHandle(disc), old);
    EXPECT_STREQ(GetDiscProjectFileName(), "Old.MFI");
    EXPECT_EQ(disc->pi_ChangeCount, 1);

    saveAnswer = 2;
    // The old project's date does not stay: the new one takes the new-project request's (none).
    disc->pi_DateBlock.pdb_Value = 20260101;
    std::snprintf(disc->pi_DateBlock.pdb_Description, sizeof disc->pi_DateBlock.pdb_Description, "Nouvel an");
    EXPECT_TRUE(NewDiscProjectCommand(false));
    EXPECT_EQ(disc->pi_DateBlock.pdb_Value, PROJECT_DATE_NONE);
    EXPECT_STREQ(disc->pi_DateBlock.pdb_Description, "");
    EXPECT_NE(GetDiscProjectHandle(disc), 0u);
    EXPECT_NE(GetDiscProjectHandle(disc), old);
    EXPECT_STRNE(GetDiscProjectFileName(), "Old.MFI");
    EXPECT_FALSE(disc->dpi_HasDiscProject);
    EXPECT_EQ(disc->pi_ChangeCount, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Old.MFI")));
    SetMainFrameHwnd(nullptr);
}

// The main frame's command 33478 is the new-disc-project command while the disc host is bound:
// the new-project dialog comes first, its cancel keeps the disc, its OK makes a new one; unbound,
// the frame no longer routes the command.
TEST_F(DiscProjectFiles, TheFramesNewDiscProjectCommandShowsTheNewProjectDialogFirst) {
    Bind();
    ConnectDiscToProjectFiles(true);
    SetMainFrameHwnd(reinterpret_cast<HWND>(0x1000));
    DiscProjectInfo* disc = GetDiscProjectInfo();
    const uint32_t old = GetDiscProjectHandle(disc);
    struct Case {
        int answer;
        bool replaced;
    } cases[] = {{IDCANCEL, false}, {IDOK, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs.clear();
        dialogAnswer = c.answer;
        const uint32_t before = GetDiscProjectHandle(disc);
        EXPECT_TRUE(RouteMainFrameCommand(33478, CN_COMMAND, nullptr));
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_NE(dialogs[0].find("nouveau projet"), std::string::npos) << dialogs[0];
        EXPECT_EQ(GetDiscProjectHandle(disc) != before, c.replaced);
    }
    EXPECT_NE(GetDiscProjectHandle(disc), old);
    EXPECT_NE(GetDiscProjectHandle(disc), 0u);
    // The disc screen's file menu offers it while the disc host takes it, and only then.
    const auto fileMenuOffersIt = [] {
        const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_FILE_DISC));
        if (!menu || menu->items.empty())
            return false;
        for (const auto& item : menu->items[0].popup)
            if (item.id == ID_MAINFRAME_NEW_DISC_PROJECT)
                return item.text.find("nouveau projet de disque") != std::string::npos;
        return false;
    };
    EXPECT_TRUE(fileMenuOffersIt());

    ConnectDiscToProjectFiles(false);
    EXPECT_FALSE(fileMenuOffersIt());
    const uint32_t now = GetDiscProjectHandle(disc);
    dialogs.clear();
    EXPECT_FALSE(RouteMainFrameCommand(33478, CN_COMMAND, nullptr));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(GetDiscProjectHandle(disc), now);
    SetMainFrameHwnd(nullptr);
}

} // namespace

namespace {

// At a test's end: the restore context, the disc project, every project and the sample base.
struct FreeSampleBaseAtEnd {
    ~FreeSampleBaseAtEnd() {
        EndRestoreContext();
        ResetDiscProjectInfo();
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
    }
};

ProjektInfo* OpenMovieNamed(const char* name) {
    for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr; p;
         p = CountedListNext(p))
        if (strcasecmp(p->pi_FileName, name) == 0)
            return p;
    return nullptr;
}

} // namespace

// A ".DIP" naming a movie of the program that moved with it: the component asks for it, the movie
// is opened from beside the ".DIP" (the video file it lists stays the disc's own); loaded for an
// on-disc editing's restore the movie is marked as one of the disc, otherwise it is not.
TEST_F(DiscProjectFiles, TheMoviesOfADipOpenBesideItAndAreMarkedOnlyForAnOnDiscRestore) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    FreeSampleBaseAtEnd freeBase;
    Bind();
    const std::string clip = dir.file("clip.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=d=1:s=160x120:r=25 '" + clip + "'"), 0);
    {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = "Trip.OVQ";
        const std::string folder = dir.str() + "/";
        d.pd_Folder = folder.c_str();
        ProjektInfo* trip = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(trip, nullptr);
        ASSERT_EQ(SaveProjektFile(trip, dir.file("Trip.OVQ").c_str(), 1, 0), 1);
        DeleteProjekt(trip);
    }
    const std::string dip = Dip("Summer.DIP", 2, {clip, "/gone/elsewhere/Trip.OVQ"});
    saveAnswer = 2; // each open replaces the last one unsaved
    struct Case {
        uint32_t flags;
        bool onDiscEditing;
        bool marked;
    } cases[] = {
        {DISC_LOAD_NO_APPEND_QUESTION, false, false},
        {DISC_LOAD_NO_APPEND_QUESTION | DISC_LOAD_RESTORE, false, false},
        {DISC_LOAD_NO_APPEND_QUESTION | DISC_LOAD_RESTORE, true, true},
        {DISC_LOAD_NO_APPEND_QUESTION, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.onDiscEditing);
        if (ProjektInfo* left = OpenMovieNamed("Trip.OVQ"))
            DeleteProjekt(left);
        if (c.onDiscEditing)
            StartRestoreContext()->contentList = dir.file("Content.plv");
        asked.clear();
        DiscProjectInfo* disc = OpenProjectOrDiscProject(false, dip.c_str(), c.flags);
        EndRestoreContext();
        ASSERT_NE(disc, nullptr);
        ProjektInfo* trip = OpenMovieNamed("Trip.OVQ");
        ASSERT_NE(trip, nullptr) << "the movie was not opened";
        EXPECT_EQ(std::filesystem::path(trip->pi_DirName), std::filesystem::path(dir.str() + "/"));
        EXPECT_EQ(IsOnDiscArrangement(trip), c.marked);
        // Found without the file dialog (the replaced project's save question aside).
        for (const std::string& question : asked)
            EXPECT_EQ(question.rfind("FileDialog", 0), std::string::npos) << question;
        auto files = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscMovieFileCount");
        EXPECT_EQ(files(GetDiscProjectHandle(disc)), 1);
    }
}

namespace {

// During an on-disc editing the movie reader marks the movies it reads from the folder the
// editing unpacked into as the disc's, each with the size of the disc file its track names, and
// the component learns both from the movie's information; the same movie read from elsewhere is
// left as it is.
TEST_F(DiscProjectFiles, TheMoviesTheReaderTakesFromTheEditingsFolderAreTheDiscs) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    FreeSampleBaseAtEnd freeBase;
    Bind();
    ConnectDiscToProjectFiles(true);
    const std::string backup = dir.file("Backup00"), other = dir.file("other"), disc = dir.file("disc");
    for (const std::string& folder : {backup, other, disc})
        std::filesystem::create_directories(folder);
    // The disc project's movie file with one movie, in both folders.
    {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = "Film.OVQ";
        const std::string withSlash = backup + "/";
        d.pd_Folder = withSlash.c_str();
        ProjektInfo* film = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(film, nullptr);
        int shown = 0;
        film->pi_View = &shown;
        ASSERT_NE(SaveVIPWithDiscProject(GetDiscProjectInfo(), (backup + "/Summer.MFI").c_str(), 0), 0);
        film->pi_View = nullptr;
        DeleteProjekt(film);
        std::filesystem::copy_file(backup + "/Summer.MFI", other + "/Summer.MFI");
    }
    WriteFileText(disc + "/clip.mpg", std::string(5000, 'c'));
    WriteFileText(disc + "/Content.plv",
                  "[DISK]\r\nName=Summer\r\n[Track_1]\r\nOrigin=clip.mpg\r\nFile=Summer\r\nPath=D:\\clip.mpg\r\n");
    CRestoreContext* context = StartRestoreContext();
    context->contentList = disc + "/Content.plv";
    context->folder = backup + "/";
    const struct {
        std::string folder;
        bool marked;
        int64_t size;
    } cases[] = {{backup, true, 5000}, {other, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_NE(LoadProjektFileByType((c.folder + "/Summer.MFI").c_str(), 0, 0, 0), nullptr);
        // The movie of a movie file takes the file's name.
        ProjektInfo* film = OpenMovieNamed("Summer.OVQ");
        ASSERT_NE(film, nullptr);
        EXPECT_EQ(IsOnDiscArrangement(film), c.marked);
        EXPECT_EQ(film->pi_OnDiscSourceSize, c.size);
        uint8_t info[120] = {120};
        ASSERT_EQ(CBGetMovieInfo(film, info), 0);
        int64_t told = 0;
        std::memcpy(&told, info + 96, 8);
        EXPECT_EQ(info[88], c.marked ? 1 : 0);
        EXPECT_EQ(told, c.size);
        DeleteProjekt(film);
    }
}

} // namespace

namespace {

// After a load the current movie's aspect is remembered: within 0.01 of 16/9 it counts as 16:9,
// anything else as 4:3; without a current movie the last one stays.
TEST_F(DiscProjectFiles, TheRememberedAspectIsWideOnlyNear16To9) {
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_FileName = "Film.OVQ";
    ProjektInfo* film = NewProjekt(&d, NP_NO_MASTER);
    struct FreeBase {
        ProjektInfo* film;
        ~FreeBase() {
            SetCurrentArrangement(nullptr);
            if (film)
                DeleteProjekt(film);
            FreeSampleBase();
        }
    } freeBase{film};
    ASSERT_NE(film, nullptr);
    const struct {
        double aspect;
        bool wide;
    } cases[] = {{16.0 / 9, true}, {16.0 / 9 + 0.009, true}, {16.0 / 9 - 0.0099, true},
                 {16.0 / 9 + 0.011, false}, {4.0 / 3, false}, {2.35, false}};
    SetCurrentArrangement(film);
    for (const auto& c : cases) {
        film->pi_AspectRatio = c.aspect;
        RememberDiscProjectAspect();
        EXPECT_DOUBLE_EQ(GetRememberedDiscAspect(), c.aspect);
        EXPECT_EQ(IsRememberedAspectWide(), c.wide) << c.aspect;
    }
    film->pi_AspectRatio = 16.0 / 9;
    RememberDiscProjectAspect();
    SetCurrentArrangement(nullptr);
    RememberDiscProjectAspect();
    EXPECT_TRUE(IsRememberedAspectWide());
}

} // namespace

namespace {

bool g_burnScreen = false;

// A project opened while the burn screen is shown: the component's tab is hidden before the old
// disc goes and shown again (with its window) after the new one is loaded, once however deep
// the opening goes; on the editing screen, or before the burn screen made its tab, the tab is left
// alone. Whatever the opening did with
// the project folder (the component's movie found in its own folder, a failed load), the
// configured project folder is the one from before.
TEST_F(DiscProjectFiles, OpeningOnTheBurnScreenHidesTheTabMeanwhileAndKeepsTheProjectFolder) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    FreeSampleBaseAtEnd freeBase;
    const std::string log = dir.file("discwright.log");
    setenv("MOVANTO_DISCWRIGHT_LOG", log.c_str(), 1);
    struct Off {
        ~Off() {
            SetBurnScreenQuery(nullptr);
            unsetenv("MOVANTO_DISCWRIGHT_LOG");
        }
    } off;
    SetBurnScreenQuery([] { return g_burnScreen; });
    Bind();
    ConnectDiscToProjectFiles(true);

    // A ".DIP" beside the program's movie it names, and a project file, in a folder of their own.
    const std::string films = dir.file("films") + "/", projects = dir.file("projects") + "/";
    std::filesystem::create_directories(films);
    std::filesystem::create_directories(projects);
    {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = "Trip.OVQ";
        d.pd_Folder = films.c_str();
        ProjektInfo* trip = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(trip, nullptr);
        ASSERT_EQ(SaveProjektFile(trip, (films + "Trip.OVQ").c_str(), 1, 0), 1);
        int shownView = 0;
        trip->pi_View = &shownView;
        ASSERT_NE(SaveVIPWithDiscProject(GetDiscProjectInfo(), (films + "Trip.MFI").c_str(), 0), 0);
        trip->pi_View = nullptr;
        DeleteProjekt(trip);
    }
    WriteFileText(films + "Summer.DIP", "[COMMON]\nMovies=1\n[Movie0]\nMoviefile=/gone/Trip.OVQ\n");
    saveAnswer = 2; // each open replaces the last one unsaved

    // The burn screen before its first entry (the screen the program last ended on) has no tab
    // yet: none is shown for the load.
    g_burnScreen = true;
    ASSERT_NE(LoadDiscProject(false, (films + "Summer.DIP").c_str(), DISC_LOAD_NO_APPEND_QUESTION), nullptr);
    EXPECT_EQ(ReadFileText(log).find("ShowEditTab"), std::string::npos) << ReadFileText(log);
    EXPECT_EQ(GetDiscEditTabWindow(), nullptr);

    ASSERT_EQ(EnterDiscScreen(0), 1);
    HWND tab = ::FindWindowExA(GetDiscEditTabWindow(), nullptr, "DiscWrightTab", nullptr);
    ASSERT_NE(tab, nullptr);
    using Open = DiscProjectInfo* (*)(const char* path);
    const struct {
        const char* what;
        Open open;
        const char* file;
        bool burnScreen;
        bool opened;
    } cases[] = {
        {"a .DIP loaded", [](const char* p) { return LoadDiscProject(false, p, DISC_LOAD_NO_APPEND_QUESTION); },
         "Summer.DIP", true, true},
        {"a .DIP opened", [](const char* p) { return OpenProjectOrDiscProject(false, p, DISC_LOAD_NO_APPEND_QUESTION); },
         "Summer.DIP", true, true},
        {"a project file opened",
         [](const char* p) { return OpenProjectOrDiscProject(false, p, DISC_LOAD_NO_APPEND_QUESTION); }, "Trip.MFI",
         true, true},
        {"on the editing screen",
         [](const char* p) { return LoadDiscProject(false, p, DISC_LOAD_NO_APPEND_QUESTION); }, "Summer.DIP",
         false, true},
        {"a file that is not there",
         [](const char* p) { return OpenProjectOrDiscProject(false, p, DISC_LOAD_NO_APPEND_QUESTION); }, "Gone.MFI",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (ProjektInfo* left = OpenMovieNamed("Trip.OVQ"); left; left = OpenMovieNamed("Trip.OVQ"))
            DeleteProjekt(left);
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, projects.c_str(), 0), S_OK);
        g_burnScreen = c.burnScreen;
        const size_t before = ReadFileText(log).size();
        EXPECT_EQ(c.open((films + c.file).c_str()) != nullptr, c.opened);
        const std::string calls = ReadFileText(log).substr(before);
        const size_t hidden = calls.find("HideEditTab\n"), made = calls.find("CreateVideoDisc"),
                     shown = calls.rfind("ShowEditTab");
        if (c.burnScreen && c.opened) {
            ASSERT_NE(hidden, std::string::npos) << calls;
            ASSERT_NE(made, std::string::npos) << calls;
            EXPECT_LT(hidden, made) << calls;
            EXPECT_EQ(calls.find("HideEditTab\n", hidden + 1), std::string::npos) << "hidden once\n" << calls;
            ASSERT_NE(shown, std::string::npos) << calls;
            EXPECT_GT(shown, calls.rfind("VideoDisc")) << "shown after the load\n" << calls;
            EXPECT_EQ(calls.find("ShowEditTab"), shown) << "shown once\n" << calls;
        } else {
            EXPECT_EQ(hidden, std::string::npos) << calls;
            EXPECT_EQ(shown, std::string::npos) << calls;
        }
        EXPECT_TRUE(::IsWindowVisible(tab));
        EXPECT_TRUE(::IsWindowVisible(GetDiscEditTabWindow()));
        char folder[MAX_PATH] = {};
        ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0), S_OK);
        EXPECT_EQ(std::string(folder), projects);
    }
}

} // namespace

namespace {

// The file an open takes from the file dialog: projects, ".DIP" files and project backups go on
// (their folder becomes the project folder); a movie file opens as a film of its own and anything
// else is refused, both leaving the disc project and the project folder alone. The dialog offers
// the project backups only when asked to.
TEST_F(DiscProjectFiles, TheFileChosenToOpenIsAProjectADipOrABackup) {
    ASSERT_EQ(InitSampleBase(), 1);
    RegisterProjectLoaderServices();
    FreeSampleBaseAtEnd freeBase;
    Bind();
    const std::string folder = dir.file("films") + "/", projects = dir.file("projects") + "/";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(projects);
    Dip("films/Other.DIP", 0, {});
    WriteFileText(folder + "Film.OV_", "x");
    WriteFileText(folder + "clip.mpg", "x");
    WriteFileText(folder + "Fake.MFI", "not a movie file");
    {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 1;
        d.pd_FileName = "Trip.OVQ";
        d.pd_Folder = folder.c_str();
        ProjektInfo* trip = NewProjekt(&d, NP_NO_MASTER);
        ASSERT_NE(trip, nullptr);
        ASSERT_EQ(SaveProjektFile(trip, (folder + "Trip.OVQ").c_str(), 1, 0), 1);
        int shown = 0;
        trip->pi_View = &shown;
        ASSERT_NE(SaveVIPWithDiscProject(GetDiscProjectInfo(), (folder + "Summer.MFI").c_str(), 0), 0);
        trip->pi_View = nullptr;
        DeleteProjekt(trip);
    }
    // A movie file by its content (the fake one is none).
    ASSERT_TRUE(CProjectFileName((folder + "Summer.MFI").c_str()).IsMovieFile(TRUE));
    const uint32_t handle = GetDiscProjectHandle(GetDiscProjectInfo());
    const struct {
        const char* picked; // null: the dialog is cancelled
        uint32_t flags;
        int result;
        const char* filter; // the dialog's filter begins so
    } cases[] = {
        {"Other.DIP", 0, 1, "Projets et films"},
        {"Trip.OVQ", 0, 1, "Projets et films"},
        {"Film.OV_", DISC_LOAD_BACKUP_FILTER, 1, "Copies de sauvegarde des projets"},
        {"clip.mpg", 0, 0, "Projets et films"},
        {"Fake.MFI", 0, 0, "Projets et films"},
        {"Gone.OVQ", 0, 0, "Projets et films"},
        {"Summer.MFI", 0, 0, "Projets et films"},
        {nullptr, DISC_LOAD_BACKUP_FILTER, 0, "Copies de sauvegarde des projets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked ? c.picked : "cancelled");
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, projects.c_str(), 0), S_OK);
        answers.clear();
        if (c.picked)
            answers.push_back(folder + c.picked);
        asked.clear();
        char out[MAX_PATH] = "left";
        EXPECT_EQ(ChooseDiscProjectFile(true, nullptr, out, sizeof out, DISC_LOAD_NO_APPEND_QUESTION | c.flags),
                  c.result);
        EXPECT_EQ(std::string(out), c.result ? folder + c.picked : "");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].rfind("FileDialog: " + projects, 0), 0u) << asked[0];
        EXPECT_NE(asked[0].find("\n" + std::string(c.filter)), std::string::npos) << asked[0];
        char now[MAX_PATH] = {};
        ASSERT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, now, sizeof now, 0), S_OK);
        EXPECT_EQ(std::string(now), c.result ? folder : projects);
        EXPECT_EQ(GetDiscProjectHandle(GetDiscProjectInfo()), handle);
    }
    // Without the dialog the path given is taken as it is, the proposal of the dialog is its file.
    char out[MAX_PATH] = {};
    EXPECT_EQ(ChooseDiscProjectFile(false, (folder + "Trip.OVQ").c_str(), out, sizeof out, DISC_LOAD_NO_APPEND_QUESTION),
              1);
    EXPECT_EQ(std::string(out), folder + "Trip.OVQ");
    asked.clear();
    EXPECT_EQ(ChooseDiscProjectFile(true, (folder + "Trip.OVQ").c_str(), out, sizeof out, 0), 0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].rfind("FileDialog: " + folder + "Trip.OVQ\n", 0), 0u) << asked[0];
}

// An arrangement put on and taken off the disc: on the disc project's disc only the current-disc
// road and the removal count as a change of the disc project; what the component refuses, or a
// missing arrangement or disc, is its code.
TEST_F(DiscProjectFiles, ArrangementsGoOnAndOffTheDiscAndTheRemovalCountsAsAChange) {
    int first = 0, second = 0;
    auto* a = reinterpret_cast<ProjektInfo*>(&first);
    auto* b = reinterpret_cast<ProjektInfo*>(&second);
    // Without the component nothing is taken off.
    EXPECT_EQ(RemoveArrangementFromDisc(a), 0);
    Bind();
    DiscProjectInfo* disc = GetDiscProjectInfo();
    const uint32_t handle = GetDiscProjectHandle(disc);
    auto movies = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscMovieCount");
    ASSERT_NE(movies, nullptr);
    const int32_t before = movies(handle);
    using Step = int32_t (*)(ProjektInfo*);
    const struct {
        const char* what;
        Step step;
        ProjektInfo* arrangement;
        int32_t result;
        int32_t onDisc; // movies more than before
        int32_t changeCount;
    } steps[] = {
        {"added to its disc", [](ProjektInfo* p) { return AddArrangementToDisc(GetDiscProjectHandle(GetDiscProjectInfo()), p); },
         a, 0, 1, 0},
        {"added to the current disc", &AddArrangementToCurrentDisc, b, 0, 2, 1},
        {"removed", &RemoveArrangementFromDisc, a, 0, 1, 1},
        {"removed again", &RemoveArrangementFromDisc, a, 1, 1, 1},
        {"no arrangement", [](ProjektInfo*) { return AddArrangementToDisc(GetDiscProjectHandle(GetDiscProjectInfo()), nullptr); },
         a, 3, 1, 0},
        {"no disc", [](ProjektInfo* p) { return AddArrangementToDisc(0, p); }, a, 3, 1, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        disc->pi_ChangeCount = 0;
        EXPECT_EQ(s.step(s.arrangement), s.result);
        EXPECT_EQ(movies(handle), before + s.onDisc);
        EXPECT_EQ(disc->pi_ChangeCount, s.changeCount);
    }
}

} // namespace
