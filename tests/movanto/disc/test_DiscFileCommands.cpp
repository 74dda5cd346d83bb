// The disc screen's import commands: where a chosen video goes (the current movie or a new one,
// after the add-or-new question), which movie a project file replaces, the cancelled box, and the
// main window's caption naming the disc project.
#include "ShownMovies.h"
#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "disc/DiscFileCommands.h"
#include "model/ListEntries.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectFileHelpers.h"
#include "project/ProjectLoader.h"
#include "project/SaveLinks.h"
#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"

#include <gtest/gtest.h>
#include <win32/menutemplate.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string g_chosen;            // the open box's answer ("" cancels)
int32_t g_type = 45;             // the chosen file's import type
std::vector<int> g_answers;      // the questions' answers in turn
std::vector<std::string> g_asked;
std::vector<std::string> g_loadedProjects;
std::string g_folderWhileLoading; // the configured project folder the loader saw
bool g_recording = false;

// Counts the openings of the file box. SetUp leaves it alone, so a test that reads it sets it to
// zero first.
int g_browsed = 0;

// These stand in for the file box, the type lookup, the question box and the project loader. The
// lambdas capture nothing and work on the globals above, so a test steers them by setting
// g_chosen, g_type and g_answers before it calls a command.
const TDiscFileCommandServices kFakes{
    [](UINT, const char*, const char*) {
        ++g_browsed;
        return g_chosen;
    },
    [](const char*) { return g_type; },
    [](const char* text, UINT, UINT, UINT) {
        g_asked.push_back(text);
        // An unprepared question is answered with 2, the code of "Annuler" and "Ne pas fermer",
        // since front() on an empty vector is undefined. The text is stored before this, so
        // g_asked still shows that the question came.
        if (g_answers.empty())
            return 2;
        const int answer = g_answers.front();
        g_answers.erase(g_answers.begin());
        return answer;
    },
    [](const char* path) -> ProjektInfo* {
        // The configured folder is read during the call because the command puts the old one back
        // before it returns; afterwards the test could not see it.
        g_loadedProjects.push_back(path);
        char folder[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, folder, sizeof folder, 0);
        g_folderWhileLoading = folder;
        // The current movie stands for the loaded one. No file is read, so the chosen project need
        // not exist and the open movie keeps its objects.
        return GetCurrentArrangement();
    }};

// Each test starts with an empty sample base, a registered disc project without a name and the
// fakes in place. Some tests call TearDown and SetUp themselves to start over, so the two must
// stay an exact pair that can run repeatedly within one test.
class DiscFileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here makes GoogleTest skip the test body, but only when the framework calls
        // SetUp; in a call made by a test, the assertion just leaves this function.
        ASSERT_EQ(InitSampleBase(), 1);
        ResetDiscProjectInfo();
        RegisterDiscProjectRecord(); // the disc project of a bound component
        RegisterProjectLoaderServices();
        SetAppCommandHandler(&shownmovies::DocumentStandIn);
        SetDiscFileCommandServices(&kFakes);
        // The flag is read at each query, so a test may set g_recording after SetUp and still
        // reach the recorder check.
        SetRecorderActiveQuery([] { return g_recording; });
        g_chosen.clear();
        g_type = 45;
        g_answers.clear();
        g_asked.clear();
        g_loadedProjects.clear();
        g_recording = false;
    }
    void TearDown() override {
        // The movies go first, while the sample base that holds their list still exists;
        // FreeSampleBase comes last for that reason.
        shownmovies::DeleteAll();
        SetRecorderActiveQuery(nullptr);
        SetDiscFileCommandServices(nullptr);
        SetAppCommandHandler(nullptr);
        ResetDiscProjectInfo();
        FreeSampleBase();
    }
    // A shown, unchanged movie of `count` objects.
    ProjektInfo* Movie(const char* name, int count) {
        ProjektInfo* p = shownmovies::Movie(dir.str(), name, count);
        if (p)
            p->pi_ChangeCount = 0;
        return p;
    }
    // Makes a tenth of a second of stereo tone, which needs ffmpeg on the path. The stem "Voyage"
    // matters: the tests expect it in the question, in the movie's name and in the disc project's
    // name.
    std::string Tone() {
        const std::string wav = dir.file("Voyage.wav");
        EXPECT_EQ(testsupport::RunCommand("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000 "
                                          "-t 0.1 -ac 2 -c:a pcm_s16le '" + wav + "'"),
                  0);
        return wav;
    }
    // Walks the sample base's own list in its order; the import test takes the last entry as the
    // movie just made.
    static std::vector<ProjektInfo*> Movies() {
        std::vector<ProjektInfo*> out;
        for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
            out.push_back(p);
        return out;
    }

    // Belongs to the fixture object, so a TearDown and SetUp called by a test do not renew it, and
    // a file made before such a restart stays valid.
    testsupport::ScopedTempDir dir;
};

// The import itself is real; only the boxes and the type are faked, with SetUp's type 45 for each
// row. In the row "added to the movie", a movie of 2 objects and the answer 1 give one question,
// still one movie, 3 objects and the old name.
TEST_F(DiscFileCommands, AVideoGoesIntoTheCurrentOrANewMovieAsThePersonAnswers) {
    struct Case {
        const char* what;
        int objects; // of the current movie, -1 none
        bool recording;
        int answer;   // 1 "Ajouter", 5 "Nouveau film", 2 "Annuler"
        bool asked;
        size_t movies;    // afterwards
        int targetObjects; // of the current movie afterwards (-1: nothing loaded)
        bool named;        // the movie took the video's name
    };
    const Case cases[] = {
        {"no movie: a new one", -1, false, 0, false, 1, 1, true},
        {"an empty movie takes it", 0, false, 0, false, 1, 1, true},
        {"added to the movie", 2, false, 1, true, 1, 3, false},
        {"into a new movie", 2, false, 5, true, 2, 1, true},
        {"cancelled", 2, false, 2, true, 1, -1, false},
        {"the recorder runs: a new movie", 2, true, 0, false, 2, 1, true},
    };
    const std::string wav = Tone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp, so the teardown comes first, and the last SetUp is
        // matched by the framework's own TearDown. The globals are filled after this pair because
        // SetUp clears them.
        TearDown();
        SetUp();
        ProjektInfo* before = c.objects >= 0 ? Movie("Film.OVQ", c.objects) : nullptr;
        g_chosen = wav;
        g_recording = c.recording;
        // An answer of 0 leaves the queue empty, for the rows in which no question may come.
        if (c.answer)
            g_answers = {c.answer};
        const bool loaded = ImportFilesForDisc();
        EXPECT_EQ(loaded, c.targetObjects >= 0);
        EXPECT_EQ(g_asked.size(), c.asked ? 1u : 0u);
        if (c.asked && !g_asked.empty()) {
            EXPECT_NE(g_asked[0].find("Voyage.wav"), std::string::npos) << g_asked[0];
            EXPECT_NE(g_asked[0].find("Film.OVQ"), std::string::npos) << g_asked[0];
        }
        EXPECT_EQ(Movies().size(), c.movies);
        // More movies than before means that the last one is the target, otherwise the movie that
        // was open. With no movie 1 > 0 picks the new one, after "Ajouter" 1 > 1 fails and picks
        // the old one, after "Nouveau film" 2 > 1 picks the new one.
        ProjektInfo* target = c.movies > (before ? 1u : 0u) ? Movies().back() : before;
        ASSERT_NE(target, nullptr);
        if (c.targetObjects >= 0)
            EXPECT_EQ(CountArrangementObjects(target), c.targetObjects);
        else
            EXPECT_EQ(CountArrangementObjects(target), c.objects);
        // Two truth values are compared, so a row without the name also fails if the movie was
        // renamed by mistake.
        EXPECT_EQ(std::string(target->pi_FileName) == "Voyage.OVQ", c.named) << target->pi_FileName;
        if (c.named)
            EXPECT_NE(VIPHasDiscProject(target), 0);
        // Only a video imported while no movie was open names the disc project (a movie file's name).
        EXPECT_EQ(HasDiscProject() && std::string(GetDiscProjectFileName()) == "Voyage.MFI", !before);
    }
}

// The argument says whether a movie with objects needs the person's consent; with false it is
// returned without a question. As soon as two movies are shown, both functions return null.
TEST_F(DiscFileCommands, AProjectFileReplacesOnlyTheOneMovieThatIsEmptyOrGivenUp) {
    ProjektInfo* a = Movie("Film.OVQ", 0);
    EXPECT_EQ(FindEmptyArrangement(), a);
    EXPECT_EQ(FindArrangementToReplace(true), a) << "empty: not asked";
    EXPECT_TRUE(g_asked.empty());

    Movie("Film.OVQ", 3);
    EXPECT_EQ(FindEmptyArrangement(), nullptr) << "two movies shown";
    EXPECT_EQ(FindArrangementToReplace(false), nullptr);
    EXPECT_EQ(FindArrangementToReplace(true), nullptr);
    EXPECT_TRUE(g_asked.empty()) << "two movies: never asked";

    // Starting over removes both movies, so the pointer a must not be used from here on.
    TearDown();
    SetUp();
    ProjektInfo* full = Movie("Film.OVQ", 3);
    EXPECT_EQ(FindEmptyArrangement(), nullptr);
    EXPECT_EQ(FindArrangementToReplace(false), full) << "not asked: taken as it is";
    g_answers = {1};
    EXPECT_EQ(FindArrangementToReplace(true), full) << "\"Fermer\"";
    g_answers = {2};
    EXPECT_EQ(FindArrangementToReplace(true), nullptr) << "\"Ne pas fermer\"";
    EXPECT_EQ(g_asked.size(), 2u);

    // The import command: types 100 and 126 load as projects, the question asked for a full movie,
    // the chosen file's folder the project folder while loading, the configured one afterwards.
    char before[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, before, sizeof before, 0);
    std::filesystem::create_directories(dir.file("elsewhere"));
    for (int32_t type : {100, 126}) {
        g_asked.clear();
        g_loadedProjects.clear();
        g_type = type;
        g_chosen = dir.file("elsewhere/Autre.OVQ");
        // Declining keeps the full movie but does not stop the import: the loader still gets the
        // path and the command returns true.
        g_answers = {2};
        EXPECT_TRUE(ImportFilesForDisc()) << type;
        EXPECT_EQ(g_asked.size(), 1u) << type;
        EXPECT_EQ(g_loadedProjects, std::vector<std::string>{g_chosen}) << type;
        EXPECT_EQ(CountArrangementObjects(full), 3) << "kept";
        EXPECT_EQ(g_folderWhileLoading, dir.file("elsewhere/")) << type;
        char after[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, after, sizeof after, 0);
        EXPECT_STREQ(after, before) << type;
    }
}

TEST_F(DiscFileCommands, ACancelledBoxOrAFileOfNoUseLoadsNothing) {
    ProjektInfo* a = Movie("Film.OVQ", 1);
    const std::string wav = Tone();
    struct Case {
        const char* what;
        std::string chosen;
        int32_t type;
        bool choice; // "Importer..." rather than the disc's import
    };
    // The type comes from the fake, not from the file, so one tone can stand for several kinds.
    // The rows share one movie, since each must leave it with its single object.
    const Case cases[] = {
        {"cancelled", "", 45, false},
        {"cancelled (choice)", "", 45, true},
        {"a disc project file is no media", wav, 127, true},
        {"no import type", wav, -1, true},
        {"a sound is no movie for the disc", wav, 46, false},
        {"a movie file without the disc component", dir.file("x.MFI"), 208, false},
    };
    for (const Case& c : cases) {
        g_chosen = c.chosen;
        g_type = c.type;
        EXPECT_FALSE(c.choice ? ImportFileChoice() : ImportFilesForDisc()) << c.what;
        EXPECT_EQ(Movies().size(), 1u) << c.what;
        EXPECT_EQ(CountArrangementObjects(a), 1) << c.what;
    }
    EXPECT_TRUE(g_asked.empty());
    EXPECT_TRUE(g_loadedProjects.empty());

    // Any other importable file goes into the current movie without a question.
    g_chosen = wav;
    // Type 46 was refused by the disc's import above; the general import takes the same file, and
    // the movie goes from 1 object to 2.
    g_type = 46;
    EXPECT_TRUE(ImportFileChoice());
    EXPECT_EQ(CountArrangementObjects(a), 2);
    EXPECT_STREQ(a->pi_FileName, "Film.OVQ");
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(DiscFileCommands, TheCaptionNamesTheDiscProjectAndTheMovieWhenTheyDiffer) {
    EXPECT_EQ(GetDiscTitleText(), "-- Aucun projet actif --");
    SetDiscProjectFolder((dir.str() + "/").c_str());
    SetDiscProjectFileName("Voyage");
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI") << "no movie";
    ProjektInfo* a = Movie("voyage", 0);
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI") << "same name, letter case aside";
    // With a matching name the movie has no part of its own in the caption, so its change shows as
    // a star on the disc project's name.
    a->pi_ChangeCount = 1;
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI*");
    a->pi_ChangeCount = 0;
    std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "Film?.OVQ");
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI ( Film.OVQ )") << "names cleaned";
    a->pi_ChangeCount = 2;
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI* ( Film.OVQ* )");
    a->pi_ChangeCount = 0;
    std::snprintf(a->pi_FileName, sizeof a->pi_FileName, "voyage");
    Movie("Autre.OVQ", 0);
    // Makes the first movie current again, so the caption is built for "voyage". Its name matches
    // the disc project, yet it is shown because a second movie is open.
    SetCurrentArrangement(a);
    EXPECT_EQ(GetDiscTitleText(), "Voyage.MFI ( voyage )") << "two movies shown";
}

TEST_F(DiscFileCommands, TheCommandsReachTheirOwnersOnlyWhileConnected) {
    // Static, because a lambda without captures cannot use an automatic local.
    static std::vector<UINT> before;
    DocumentNeighbours n = GetDocumentNeighbours();
    const auto saved = n.runRecordingCommand;
    n.runRecordingCommand = [](ProjektInfo*, UINT id) {
        before.push_back(id);
        return true;
    };
    SetDocumentNeighbourServices(&n);
    g_browsed = 0;
    ConnectDiscFileCommands(true);
    EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_IMPORT));
    EXPECT_EQ(g_browsed, 1) << "\"Importer...\" opens the file box";
    // The disc screen's file menu offers it while connected, and only then.
    const auto discFileMenuHoldsImport = [] {
        // The template is looked up at each call, because connecting and disconnecting change what
        // the menu holds.
        const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_FILE_DISC));
        if (!menu || menu->items.empty())
            return false;
        for (const auto& item : menu->items[0].popup)
            if (item.id == ID_MAINFRAME_IMPORT)
                return true;
        return false;
    };
    EXPECT_TRUE(discFileMenuHoldsImport());
    // Without the disc-maker component the document's import stays the recorder's.
    GetDocumentNeighbours().runRecordingCommand(nullptr, ID_DISC_IMPORT_FILES);
    GetDocumentNeighbours().runRecordingCommand(nullptr, 33192);
    EXPECT_EQ(before, (std::vector<UINT>{ID_DISC_IMPORT_FILES, 33192}));
    EXPECT_EQ(g_browsed, 1);
    ConnectDiscFileCommands(false);
    EXPECT_FALSE(HasMainFrameCommandHandler(ID_MAINFRAME_IMPORT));
    EXPECT_FALSE(discFileMenuHoldsImport());
    GetDocumentNeighbours().runRecordingCommand(nullptr, 33192);
    EXPECT_EQ(before.size(), 3u) << "the command before comes back";
    // The table is read afresh and only this one entry is put back, so the other entries stay as
    // they are now.
    n = GetDocumentNeighbours();
    n.runRecordingCommand = saved;
    SetDocumentNeighbourServices(&n);
}

} // namespace
