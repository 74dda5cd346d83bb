// New arrangement documents made through the model's hand-over: the command reaches the
// template, the document builds its project from the description, the view and frame are the
// project's, and a document without a description fails with its message.
#include "views/Nelk4Doc.h"

#include "model/ProjectSaving.h"

#include "TestSupport.h"
#include "audio/samples/SbGlobals.h"
#include "shell/AppObject.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"
#include "core/ProgramOptionBits.h"
#include "model/ViewServices.h"
#include "views/DrawModeWindows.h"

#include <gtest/gtest.h>

#include <afxcmdroute.h>
#include <afxwin.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Movanto") {}
};

// The program's interface choice for the time of a test.
class SimpleInterface {
public:
    explicit SimpleInterface(bool on) : m_saved(ProgramOptionWord) {
        if (on)
            ProgramOptionWord |= PROGRAM_OPTION_SIMPLE_INTERFACE;
        else
            ProgramOptionWord &= ~PROGRAM_OPTION_SIMPLE_INTERFACE;
    }
    ~SimpleInterface() { ProgramOptionWord = m_saved; }

private:
    uint32_t m_saved;
};

class Nelk4DocTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q.text);
            return q.defaultAnswer;
        });
        settings = folder.file("settings.ini");
        CNelk4App::SetSettingsFile(settings.c_str());
        CNelk4App::WriteSettingString("Paths", "VipDirectory", folder.str().c_str());
        main = new CMainFrame;
        ASSERT_TRUE(main->CreateMainFrame(CRect(0, 0, 640, 480)));
        app.m_pMainWnd = main;
        ASSERT_NE(RegisterNelk4Documents(&app), nullptr);
    }
    void TearDown() override {
        UnregisterNelk4Documents();
        app.CloseAllDocuments(TRUE);
        main->DestroyWindow();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        SetCurrentArrangement(nullptr);
        CNelk4App::SetSettingsFile("");
        win32::SetAnswerHook(previousHook);
        FreeSampleBase();
    }
    testsupport::ScopedTempDir folder;
    std::string settings;
    CTestApp app;
    CMainFrame* main = nullptr;
    win32::AnswerHook previousHook;
    std::vector<std::string> questions;
};

TEST_F(Nelk4DocTest, TheNewWindowCommandMakesADocumentWithItsProjectViewAndFrame) {
    CNelk4App::WriteSettingInt("Project", "AutoSaveActive", 0);
    SetRememberedDrawMode(3);
    // The simple interface keeps the storyboard mode the movie is made in.
    const SimpleInterface simple(true);
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GlobalNewProjekt, nullptr);
    EXPECT_EQ(GlobalNewProjektResult, nullptr);
    EXPECT_TRUE(IsOpenArrangement(a));
    // A visible arrangement: its view and MDI child frame are the document's.
    ASSERT_NE(a->pi_View, nullptr);
    auto* view = static_cast<CNelk4View*>(a->pi_View);
    EXPECT_EQ(view->GetDocument()->GetProjekt(), a);
    // The model keeps the frame's window handle, which its own window routines use.
    EXPECT_EQ(a->pi_FrameWnd, view->GetParentFrame()->GetSafeHwnd());
    ASSERT_NE(MovieFrameOf(a), nullptr);
    EXPECT_TRUE(MovieFrameOf(a)->IsKindOf(RUNTIME_CLASS(CNelk4ChildFrame)));
    EXPECT_EQ(CountVisibleArrangements(), 1);
    // The command reset the remembered mode; without a current arrangement it stays 1.
    EXPECT_EQ(a->pi_DrawMode, 1);
    EXPECT_EQ(a->pi_Size, 384000);
    // Finishing ran: START and END markers, one undo step.
    EXPECT_EQ(a->pi_CursorList.count, 2);
    EXPECT_EQ(a->pi_UndoPIList.count, 1);
}

// Without the simple interface (the program's default) a new movie shows in the timeline, the
// arranger's window, although it is made in the storyboard mode; with it, in the storyboard.
TEST_F(Nelk4DocTest, ANewMovieTakesTheProgramsInterfaceChoice) {
    for (const bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "simple interface" : "advanced interface");
        const SimpleInterface choice(simple);
        ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
        ASSERT_NE(a, nullptr);
        const int32_t wanted = simple ? FirstDrawModeWith(DRAWMODE_SINGLE_LINE) : 0;
        EXPECT_EQ(a->pi_DrawMode, wanted);
        // The frames are not on the screen here: the windows' own visible style tells.
        auto shownStyle = [](HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) != 0; };
        HWND view = static_cast<CNelk4View*>(a->pi_View)->GetSafeHwnd();
        HWND shown = views::GetDrawModeWindowWnd(view, wanted);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shownStyle(shown));
        HWND other = views::GetDrawModeWindowWnd(view, simple ? 0 : FirstDrawModeWith(DRAWMODE_SINGLE_LINE));
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(shownStyle(other));
        app.CloseAllDocuments(TRUE);
    }
}

TEST_F(Nelk4DocTest, ASecondMovieTilesTheWindowsAndTheMenuBarGoes) {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 100, "Fichier");
    ::SetMenu(main->GetSafeHwnd(), menu);
    SetMainFrameHwnd(main->GetSafeHwnd());
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(::GetMenu(main->GetSafeHwnd()), nullptr);
    ProjektInfo* b = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CountVisibleArrangements(), 2);
    // Tiled: the two frames share the MDI client without overlapping.
    CRect ra, rb, client, both;
    ::GetWindowRect(static_cast<HWND>(a->pi_FrameWnd), &ra);
    ::GetWindowRect(static_cast<HWND>(b->pi_FrameWnd), &rb);
    ::GetClientRect(main->m_hWndMDIClient, &client);
    EXPECT_FALSE(both.IntersectRect(&ra, &rb));
    EXPECT_EQ(ra.Width() * ra.Height() + rb.Width() * rb.Height(), client.Width() * client.Height());
    // Horizontally: one above the other, each the client's whole width.
    EXPECT_EQ(ra.Width(), client.Width());
    EXPECT_EQ(rb.Width(), client.Width());
    EXPECT_EQ(ra.left, rb.left);
    // The model brings either movie's window forward.
    ActivateProjektWindow(a);
    EXPECT_EQ(main->MDIGetActive(), MovieFrameOf(a));
    ActivateProjektWindow(b);
    EXPECT_EQ(main->MDIGetActive(), MovieFrameOf(b));
    SetMainFrameHwnd(nullptr);
    DestroyMenu(menu);
}

TEST_F(Nelk4DocTest, AnInvisibleDescriptionGetsAMinimisedFrame) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    FillDefaultNewProjektDescription(&d, nullptr);
    d.pd_Reserved1 = 0;
    ProjektInfo* a = HandOverNewProjekt(&d);
    ASSERT_NE(a, nullptr);
    // Not shown: the arrangement does not count as visible, its frame waits minimised.
    EXPECT_EQ(a->pi_View, nullptr);
    EXPECT_FALSE(IsVisibleArrangement(a));
    POSITION pos = GetArrangementTemplate()->GetFirstDocPosition();
    ASSERT_NE(pos, nullptr);
    auto* doc = static_cast<CNelk4Doc*>(GetArrangementTemplate()->GetNextDoc(pos));
    EXPECT_EQ(doc->GetProjekt(), a);
    POSITION views = doc->GetFirstViewPosition();
    ASSERT_NE(views, nullptr);
    CFrameWnd* frame = doc->GetNextView(views)->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->GetStyle() & WS_MINIMIZE);
}

TEST_F(Nelk4DocTest, WaveProjectsOutsideTheListMakeNoDocumentAndNoDescriptionFails) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_CreationFlags = PD_CREATE_UNLISTED;
    EXPECT_EQ(HandOverNewProjekt(&d), nullptr);
    EXPECT_TRUE(questions.empty());
    // A new document without a description says so and fails.
    EXPECT_EQ(GetArrangementTemplate()->OpenDocumentFile(nullptr, TRUE), nullptr);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("No GlobalNewProjekt in OnNewDocument"), std::string::npos);
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList), nullptr);
}

TEST_F(Nelk4DocTest, OpeningByFileNameLeavesNoEmptyDocument) {
    auto documents = [] {
        int n = 0;
        for (POSITION pos = GetArrangementTemplate()->GetFirstDocPosition(); pos;) {
            GetArrangementTemplate()->GetNextDoc(pos);
            ++n;
        }
        return n;
    };
    // A missing file: no document, no project.
    const std::string missing = folder.file("missing.ovq");
    EXPECT_EQ(GetArrangementTemplate()->OpenDocumentFile(missing.c_str(), TRUE), nullptr);
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList), nullptr);
}

TEST_F(Nelk4DocTest, AMovieWithChangesIsAskedForOnceAndAnnulerKeepsIt) {
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ProjektInfo* b = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_TRUE(a && b);
    // Fresh movies have nothing to save.
    questions.clear();
    EXPECT_TRUE(app.SaveAllModified());
    EXPECT_TRUE(questions.empty());
    // A change of one movie: only that one is asked about, by its name.
    a->pi_ChangeCount = 1;
    int answer = IDCANCEL;
    win32::SetAnswerHook([&](const win32::Question& q) {
        questions.push_back(q.text);
        return answer;
    });
    EXPECT_FALSE(app.SaveAllModified());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(a->pi_FileName), std::string::npos) << questions[0];
    EXPECT_TRUE(IsOpenArrangement(a));
    EXPECT_EQ(a->pi_ChangeCount, 1);
    answer = IDNO;
    EXPECT_TRUE(app.SaveAllModified());
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(a->pi_ChangeCount, 1) << "not saved";
    win32::SetAnswerHook(previousHook);
}

} // namespace

// The movie of the active window is the current arrangement: it follows the activation, and a
// closed movie's window leaves none current.
TEST_F(Nelk4DocTest, TheActiveMoviesWindowMakesItTheCurrentArrangement) {
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ProjektInfo* b = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_TRUE(a && b);
    ActivateProjektWindow(a);
    EXPECT_EQ(GetCurrentArrangement(), a);
    ActivateProjektWindow(b);
    EXPECT_EQ(GetCurrentArrangement(), b);
    MovieFrameOf(b)->DestroyWindow();
    EXPECT_NE(GetCurrentArrangement(), b);
}

// With a movie open, the frame gives each command to what answers it, the first time and once it
// keeps the way: a command the document's map names to the document, a table command past it (the
// document declares the ids it answers itself, which the table's is not among).
TEST_F(Nelk4DocTest, TheFrameGivesTheDocumentsCommandsToItAndTheTablesPastIt) {
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ActivateProjektWindow(a);
    const AFX_OWNCOMMANDIDS answers = AfxOwnCommandIdsOf(typeid(CNelk4Doc));
    ASSERT_NE(answers, nullptr);
    EXPECT_FALSE(answers(ID_MAINFRAME_HIDE_POPUPS));
    static int tableRuns;
    tableRuns = 0;
    void (*const hide)() = GetMainFrameCommandHandler(ID_MAINFRAME_HIDE_POPUPS);
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_HIDE_POPUPS, [] { ++tableRuns; }));
    for (int i = 1; i <= 3; ++i) {
        ::SendMessageA(main->m_hWnd, WM_COMMAND, ID_MAINFRAME_HIDE_POPUPS, 0);
        EXPECT_EQ(tableRuns, i);
    }
    SetMainFrameCommandHandler(ID_MAINFRAME_HIDE_POPUPS, hide);
    // A marker at the play position, by the document's map.
    constexpr UINT kMarkerAtPlayPosition = 33092;
    EXPECT_TRUE(answers(kMarkerAtPlayPosition));
    for (int i = 1; i <= 3; ++i) {
        a->pi_CurrentCursor = nullptr;
        ::SendMessageA(main->m_hWnd, WM_COMMAND, kMarkerAtPlayPosition, 0);
        EXPECT_NE(a->pi_CurrentCursor, nullptr) << "command " << i;
    }
}

namespace {

// "Fenêtre › Nouvelle fenêtre" is the frame's new-window command without a description handed
// over: a new movie in a window of its own beside the open one, and no message.
TEST_F(Nelk4DocTest, TheWindowMenusNewWindowMakesANewMovieBesideTheOpenOne) {
    ASSERT_NE(CreateNewArrangement(nullptr, 0, nullptr), nullptr);
    questions.clear();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_TRUE(questions.empty()) << questions[0];
    EXPECT_EQ(CountVisibleArrangements(), 2);
    EXPECT_EQ(GlobalNewProjekt, nullptr);
    EXPECT_EQ(GlobalNewProjektResult, nullptr);
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new movie saved by Ctrl+S under a name of the user's: its window and the question before
// closing name it so, and "Oui" writes the very file Ctrl+S wrote.
TEST_F(Nelk4DocTest, TheCloseQuestionNamesTheMovieByItsSavedNameAndSavesAsCtrlSDoes) {
    RegisterProjectLoaderServices(); // the saves write through the project files
    // A movie file holds the moment it was written: both saves write the same one.
    SetProjectWriteTimeSource([] { return int32_t{1700000000}; });
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    const std::string film = folder.file("film2.OVQ");
    ASSERT_NE(std::string(a->pi_FileName), "film2.OVQ");
    win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "FileDialog" && q.pathAnswer) {
            *q.pathAnswer = film;
            return IDOK;
        }
        questions.push_back(q.text);
        return IDYES;
    });
    auto* doc = static_cast<CNelk4View*>(a->pi_View)->GetDocument();
    // Ctrl+S: the document's save command through the frame's routing.
    main->MDIActivate(MovieFrameOf(a));
    main->SendMessage(WM_COMMAND, 33116, 0);
    const std::string saved = FileBytes(film);
    ASSERT_GT(saved.size(), 1000u);
    EXPECT_EQ(std::string(doc->GetTitle()), "film2.OVQ") << "the window names the movie by its file";
    EXPECT_EQ(a->pi_ChangeCount, 0);
    std::filesystem::remove(film);
    a->pi_ChangeCount = 1;
    questions.clear();
    EXPECT_TRUE(app.SaveAllModified());
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("film2.OVQ"), std::string::npos) << questions[0];
    EXPECT_EQ(FileBytes(film), saved) << "the question's save is Ctrl+S's";
    EXPECT_EQ(a->pi_ChangeCount, 0);
    SetProjectWriteTimeSource(nullptr);
    win32::SetAnswerHook(previousHook);
}

} // namespace
