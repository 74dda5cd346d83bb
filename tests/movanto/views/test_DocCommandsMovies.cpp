// The movie, disc, export and online commands over a real arrangement with recording neighbours:
// which neighbour each command calls with what, the gates of their updates, the movie list and
// closing movies, and the disc shrinker's private working folder.
#include "views/DocCommands.h"

#include "../model/ArrangementFixture.h"
#include "DocCommandTestSupport.h"
#include "audio/samples/PlaybackState.h"
#include "dialogs/RequesterHost.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "views/DocumentInterface.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The neighbour lambdas capture nothing, so what they record goes into these globals. They outlive
// a test, which is why SetUp clears the list and the burner switch.
std::vector<std::string> g_calls;
// Read by isBurnerAvailable at the moment of the call, so a case can flip it without installing
// another table.
bool g_burner = false;
// A copy of the folder name handed to runDiscShrinker. SetUp does not reset it, so it means
// something only once "shrinker" stands in g_calls.
std::string g_shrinkerFolder;

void Note(const std::string& call) {
    g_calls.push_back(call);
}

// Built once and never changed; the tests switch between its address and null. Entries not
// assigned here keep the value-initialised state from n{}.
const DocumentNeighbours kNeighbours = [] {
    DocumentNeighbours n{};
    n.explorerRefreshUsedMarks = [] { Note("marks"); };
    n.setMovieOnDisc = [](ProjektInfo*, bool on) { Note(on ? "on disc" : "off disc"); };
    // Both numbers are recorded because a command can fix the job as well: 33343 has to arrive as
    // "export 39 52", while the commands that take their type from the id pass job 0.
    n.runExportType = [](ProjektInfo*, int32_t type, int32_t job) {
        Note("export " + std::to_string(type) + " " + std::to_string(job));
        return true;
    };
    n.runQuickExport = [](ProjektInfo*, UINT id) {
        Note("quick " + std::to_string(id));
        return true;
    };
    n.exportMovieFile = [](ProjektInfo*) {
        Note("movie file");
        return true;
    };
    n.openBatchExporter = [](ProjektInfo*, int32_t mode) {
        Note("batch " + std::to_string(mode));
        return true;
    };
    // Constant, so whether the batch exporter's item is enabled in the update cases depends on the
    // table being installed.
    n.canRunBatchExporter = [] { return true; };
    n.isBurnerAvailable = [] { return g_burner; };
    n.runDiscTask = [](ProjektInfo*, UINT id) {
        Note("disc " + std::to_string(id));
        return true;
    };
    n.runDiscShrinker = [](const char* folder) {
        g_shrinkerFolder = folder;
        Note("shrinker");
        return true;
    };
    n.generateChapterMarkers = [](ProjektInfo*) {
        Note("chapters");
        return true;
    };
    n.runOnlineCommand = [](ProjektInfo*, UINT id) {
        Note("online " + std::to_string(id));
        return true;
    };
    // Refuses a single id, which lets the update cases tell a neighbour that is there but declines
    // (34282) from one that is absent (34281 without a table).
    n.canRunOnlineCommand = [](ProjektInfo*, UINT id) { return id != 34282; };
    n.runOrDownload = [](const char* link, const char*) {
        Note(std::string("download ") + link);
        return true;
    };
    return n;
}();

using doccommandtest::RecordingUI;


// Movies whose window was closed through the closer that SetUp installs, in the order of closing.
std::vector<ProjektInfo*> g_closed;

// Each test gets a fresh two-track movie with one object, while the neighbours, playback hooks,
// window closer and answer hook are global settings that TearDown has to take back.
class DocMovieCommandsTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Every question is kept as "kind: text". One without buttons gets IDCANCEL; the others
        // get whatever the test last put into answer, so a test sets answer before it runs the
        // command.
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.kind + ": " + q.text);
            return q.buttons.empty() ? IDCANCEL : answer;
        });
        // The requesters are shown by a host window of this thread.
        ASSERT_TRUE(CreateRequesterHost());
        SetDocumentNeighbourServices(&kNeighbours);
        SetPlaybackHooks(&doccommandtest::PlaybackHooks());
        // A closed window leaves its movie without a view.
        SetArrangementWindowCloser([](ProjektInfo* p) {
            // Both pointers are only cleared, nothing is destroyed: the window they name is the
            // fixture's own fakeView. The movie itself stays valid after its window is closed.
            g_closed.push_back(p);
            p->pi_View = p->pi_FrameWnd = nullptr;
            return true;
        });
        g_calls.clear();
        g_closed.clear();
        doccommandtest::Playing() = false;
        g_burner = false;
        a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SetCurrentArrangement(a);
        // Commands that need a movie with objects find this one; an arrangement made without it is
        // the counterexample in the update test.
        AddObject(a, 0, 1000, 5000);
    }
    void TearDown() override {
        SetDocumentNeighbourServices(nullptr);
        SetPlaybackHooks(nullptr);
        SetArrangementWindowCloser(nullptr);
        ResetAbsentNeighbourLog();
        DestroyRequesterHost();
        // The installed hook captures this fixture, so it must be gone before the fixture is
        // destroyed.
        win32::SetAnswerHook(previousHook);
        ArrangementTest::TearDown();
    }

    std::string Calls() const { return doccommandtest::JoinCalls(g_calls); }

    win32::AnswerHook previousHook;
    std::vector<std::string> questions;
    // 1 goes ahead and 2 cancels, as the tests below use it.
    int answer = 1;
    // A window for the movie: only its address is looked at.
    void Show(ProjektInfo* p) { p->pi_View = p->pi_FrameWnd = &fakeView; }
    ProjektInfo* a = nullptr;
    CWnd fakeView; // a window stands for the view: only its address is looked at
};

// burner is the state during the command; calls is the whole joined log, so an empty string means
// the command was accepted but reached no neighbour.
struct CallCase {
    const char* what;
    UINT id;
    bool burner;
    const char* calls;
};

// Export ids count from 34845: 34857 gives type 12 and 34846 gives type 1. Without a burner the
// commands differ: 33404 and 34287 fall back to the download, 34286 does nothing, and 33390 and
// 34179 still reach the disc task.
TEST_F(DocMovieCommandsTest, CommandsReachTheirNeighbourWithTheirArguments) {
    const CallCase cases[] = {
        {"export type by id", 34857, false, "export 12 0"},
        {"the first export type", 34846, false, "export 1 0"},
        {"export 56", 34727, false, "export 56 0"},
        {"render to the DV device", 33343, false, "export 39 52"},
        {"quick export of id - 481", 35330, false, "quick 34849"},
        {"batch conversion", 35407, false, "batch 1"},
        {"movie file export", 36796, false, "movie file"},
        {"burn files", 33390, false, "disc 33390"},
        {"backup burn without burner", 33404, false, "download BrenvoDownloadLink"},
        {"project burn without burner", 34287, false, "download BrenvoDownloadLink"},
        {"backup burn with burner", 33404, true, "disc 33404"},
        {"burn from an image waits for the burner", 34286, false, ""},
        {"burn from an image", 34286, true, "disc 34286"},
        {"burner program", 34179, false, "disc 34179"},
        {"project backup", 33600, false, "disc 33600"},
        {"project restore", 33601, false, "disc 33601"},
        {"chapter markers", 33513, false, "chapters"},
        {"selected media upload", 34281, false, "online 34281"},
        {"service link", 7430, false, "online 7430"},
        {"online flag", 34971, false, "online 34971"},
        {"always disabled, accepted", 34284, false, ""},
        {"accepted without action", 57612, false, ""},
    };
    for (const CallCase& c : cases) {
        // All cases share one movie and one log, so the log is emptied to keep the previous case's
        // calls out of the comparison.
        g_calls.clear();
        g_burner = c.burner;
        EXPECT_TRUE(RunDocCommand(a, c.id)) << c.what;
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
}

// With neighbours false the whole table is taken away, not just the entry the command would use.
struct UpdateCase {
    const char* what;
    UINT id;
    bool neighbours;
    BOOL enabled;
};

TEST_F(DocMovieCommandsTest, UpdatesFollowConditionsAndAbsentNeighboursDisable) {
    const UpdateCase cases[] = {
        {"export with objects", 34850, true, TRUE},
        {"export without an export engine", 34850, false, FALSE},
        {"quick export", 35330, true, TRUE},
        {"quick export absent", 35330, false, FALSE},
        {"batch exporter", 36798, true, TRUE},
        {"batch exporter absent", 36798, false, FALSE},
        {"burner not there", 33390, true, FALSE},
        {"online upload", 34281, true, TRUE},
        {"online refuses", 34282, true, FALSE},
        {"online absent", 34281, false, FALSE},
        {"always disabled", 35317, true, FALSE},
        {"backup of the movie: condition 17", 33134, false, TRUE},
        {"no next movie", 35288, true, FALSE},
    };
    for (const UpdateCase& c : cases) {
        SetDocumentNeighbourServices(c.neighbours ? &kNeighbours : nullptr);
        RecordingUI ui;
        ui.m_nID = c.id;
        EXPECT_TRUE(UpdateDocCommand(a, &ui, c.id)) << c.what;
        EXPECT_EQ(ui.enabled, c.enabled) << c.what;
    }
    // Without objects condition 17 fails.
    SetDocumentNeighbourServices(&kNeighbours);
    // The table is installed again first, so that 34850, enabled for the movie with an object, can
    // be disabled here only because this movie has none.
    ProjektInfo* empty = NewArrangement(1);
    RecordingUI ui;
    UpdateDocCommand(empty, &ui, 34850);
    EXPECT_EQ(ui.enabled, FALSE);
}

// The list ids are 32854 plus the position. 32854 is position 0, the fixture's movie; 32904 is
// position 50, past the two movies, and so stands for the last one, b. The item is checked when
// the listed movie is the one being updated.
TEST_F(DocMovieCommandsTest, MovieListCommandsTakeTheLastMovieForIdsPastTheList) {
    ProjektInfo* b = NewArrangement(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ListedMovie(0), modelwalk::FirstArrangement());
    EXPECT_EQ(ListedMovie(1), b);
    EXPECT_EQ(ListedMovie(99), b);
    RecordingUI first, beyond;
    UpdateDocCommand(a, &first, 32854);
    UpdateDocCommand(b, &beyond, 32854 + 50);
    EXPECT_EQ(first.checked, 1);
    EXPECT_EQ(beyond.checked, 1);
    // The next movie needs a window.
    RecordingUI next;
    UpdateDocCommand(a, &next, 35288);
    EXPECT_EQ(next.enabled, FALSE);
    // The view pointer alone makes b count as the next movie; its frame pointer stays null.
    b->pi_View = &fakeView;
    UpdateDocCommand(a, &next, 35288);
    EXPECT_EQ(next.enabled, TRUE);
    b->pi_View = nullptr;
}

// Three movies are open: one shown, one shown but flagged PI2_MENU_ARRANGEMENT, and one never
// shown. Only the first may be closed.
TEST_F(DocMovieCommandsTest, ClosingAllMoviesPassesHiddenAndKeptOnesAndACancelChangesNothing) {
    ProjektInfo* kept = NewArrangement(1);
    ProjektInfo* hidden = NewArrangement(1);
    Show(a);
    Show(kept);
    kept->pi_Flags2 |= PI2_MENU_ARRANGEMENT;
    answer = 2;
    RunDocCommand(a, 34678);
    EXPECT_TRUE(g_closed.empty());
    // Shows that the question was really asked; otherwise an empty g_closed could also come from a
    // command that did nothing.
    EXPECT_FALSE(questions.empty());
    answer = 1;
    RunDocCommand(a, 34678);
    ASSERT_EQ(g_closed.size(), 1u);
    EXPECT_EQ(g_closed[0], a);
    // The closer would have cleared this pointer, so its old value proves the flagged movie was
    // passed over.
    EXPECT_EQ(kept->pi_View, &fakeView);
    (void)hidden;
    kept->pi_View = nullptr;
}

TEST_F(DocMovieCommandsTest, DeletingAMovieAsksAndACancelKeepsIt) {
    answer = 2;
    RunDocCommand(a, 33480);
    EXPECT_TRUE(IsOpenArrangement(a));
    EXPECT_EQ(Calls(), "");
    answer = 1;
    // From here on a names a deleted movie; it may be compared with the open ones but not read
    // through.
    RunDocCommand(a, 33480);
    EXPECT_FALSE(IsOpenArrangement(a));
    // Without a main window there is no disc fill display to refresh.
    EXPECT_EQ(Calls(), "off disc, marks");
}

TEST_F(DocMovieCommandsTest, NewMovieReplacesASingleEmptyShownMovieWithoutAQuestion) {
    // The program holds this one movie.
    DeleteProjekt(a);
    ProjektInfo* empty = NewArrangement(1);
    // SetUp had made the movie just deleted the current one, so the new one has to take its place.
    SetCurrentArrangement(empty);
    empty->pi_DrawMode = 1;
    // Playback running: nothing.
    doccommandtest::Playing() = true;
    const size_t before = SampleBase->sb_PLProjektList.count;
    RunDocCommand(empty, 33114);
    EXPECT_EQ(SampleBase->sb_PLProjektList.count, before);
    doccommandtest::Playing() = false;
    // Until now the movie had no window. Shown and empty, it is closed once and without a question
    // when the new movie comes.
    Show(empty);
    RunDocCommand(empty, 33114);
    ASSERT_EQ(g_closed.size(), 1u);
    EXPECT_EQ(g_closed[0], empty);
    EXPECT_TRUE(questions.empty());
    // The single movie's draw mode is the one new movies take.
    EXPECT_EQ(GetRememberedDrawMode(), empty->pi_DrawMode);
}

TEST_F(DocMovieCommandsTest, ACancelledSaveAsOfANeverSavedMovieShowsNoFailure) {
    RunDocCommand(a, 33116);
    RunDocCommand(a, 33119);
    // Other questions may appear; only the failure text is ruled out. It is searched for because
    // each entry begins with the question's kind.
    for (const std::string& q : questions)
        EXPECT_EQ(q.find("Impossible de sauvegarder"), std::string::npos) << q;
}

TEST_F(DocMovieCommandsTest, TheDiscShrinkerWorksInAPrivateFolderOfTheRun) {
    RunDocCommand(a, 34180);
    ASSERT_EQ(Calls(), "shrinker");
    const std::string folder = g_shrinkerFolder;
    struct stat st {};
    // lstat does not follow a symbolic link, so a link that points to a directory would fail the
    // S_ISDIR check below.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(folder.find("DiscShrink\\"), std::string::npos);
    EXPECT_NE(folder, "/tmp/DiscShrink");
    // The same folder while it stays private; a new one when it went or was opened to others.
    EXPECT_EQ(DiscShrinkerFolder(), folder);
    ::chmod(folder.c_str(), 0755);
    // Mode 0755 lets others read and enter the folder, so it is given up for a new one. The old
    // folder still exists at this point, hence the different name.
    const std::string second = DiscShrinkerFolder();
    EXPECT_NE(second, folder);
    ::rmdir(folder.c_str());
    ::rmdir(second.c_str());
    // With both earlier folders removed, the remembered name must not be handed out again; a new
    // folder is made, again with mode 0700.
    const std::string third = DiscShrinkerFolder();
    EXPECT_NE(third, second);
    ASSERT_EQ(::lstat(third.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DocMovieCommandsTest, AbsentNeighboursAreLoggedAndDoNothing) {
    SetDocumentNeighbourServices(nullptr);
    // One id for each kind of neighbour: export type, quick export, disc task, shrinker, chapters,
    // online and movie file. The command still counts as handled when its neighbour is absent.
    for (UINT id : {34857u, 35330u, 33390u, 34180u, 33513u, 34281u, 36796u}) {
        g_calls.clear();
        EXPECT_TRUE(RunDocCommand(a, id)) << id;
        EXPECT_EQ(Calls(), "") << id;
    }
}

TEST_F(DocMovieCommandsTest, TipsNameTheKeysReallyBound) {
    // The keys must be bound before the tips are asked for, since a tip shows only a bound key;
    // 33115 has none and so ends without brackets.
    AddDocCommandKeys();
    struct TipCase {
        UINT id;
        const char* tip;
    } tips[] = {{33114, "Nouveau film (Ctrl+Alt+N)"},
                {33116, "Enregistrer le film (Ctrl+S)"},
                {33115, "Charger film"}};
    for (const TipCase& t : tips)
        EXPECT_EQ(std::string(DocCommandTip(t.id)), t.tip) << t.id;
}

} // namespace

TEST_F(DocMovieCommandsTest, DeleteOffTheEditingScreenDeletesTheMovieAfterItsQuestion) {
    // A main window that is no main frame: the program is off the editing screen.
    CWinApp app;
    CFrameWnd frame;
    app.m_pMainWnd = &frame;
    PlayListEntry* object = CountedListFirst<PlayListEntry>(Track(a, 0)->si_PlayListEntryList);
    // The selected object gives the command something else it could delete, so the count checked
    // after the cancel shows that the movie was meant and not its selection.
    object->ple_Flags |= PLE_SELECTED;

    // The program's only movie stays, without a question.
    RunDocCommand(a, 33120);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(IsOpenArrangement(a));

    // A second movie makes the first one deletable, and now the question comes.
    ProjektInfo* other = NewArrangement(1);
    answer = 2;
    RunDocCommand(a, 33120);
    // Exactly one, which also confirms that the attempt on the only movie added none.
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(IsOpenArrangement(a));
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1u) << "the objects stay too";

    answer = 1;
    RunDocCommand(a, 33120);
    EXPECT_FALSE(IsOpenArrangement(a));
    EXPECT_TRUE(IsOpenArrangement(other));
    EXPECT_EQ(Calls(), "off disc, marks");
    // frame is declared after app and therefore destroyed first; the pointer is dropped while the
    // window still exists.
    app.m_pMainWnd = nullptr;
}
