// The main frame: where commands go (active movie, frame, application, the frame's table), the
// messages it answers, its info line, its menus and recent files, its placement and its shut-down.
#include "shell/MainFrame.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/MainFrameApp.h"
#include "shell/InstallationData.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"
#include "shell/RecentFiles.h"
#include "shell/UsageCounters.h"

#include "ShellTestFixture.h"
#include "audio/Playback.h"
#include "audio/samples/StatusProgress.h"
#include "shell/AppObject.h"
#include "core/ConfigurationManager.h"
#include "core/ProgramPaths.h"
#include "layout/Layout.h"
#include "layout/LayoutAccess.h"
#include "layout/LayoutWnd.h"
#include "layout/ScreenLayoutManager.h"
#include "model/ObjectListServices.h"

#include <afxcmdroute.h>
#include <afxwin.h>
#include <gtest/gtest.h>
#include <win32/menutemplate.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Handlers append in the order they run, so one vector shows both who took a command and in what
// order. Nothing empties it by itself; a test clears it before each command it wants to look at.
std::vector<std::string> g_route; // who took each routed command

// The frame's table has no handler for these three ids, so a command that neither a movie nor the
// application takes ends with an empty route.
constexpr UINT kChildAndApp = 5002; // both the movie's window and the application take it
constexpr UINT kChildOnly = 5001;
constexpr UINT kAppOnly = 5003;

// The plain document and view have no command handlers at all. In a movie built from them, what is
// recorded comes from the window, the application, the template or the table. The DYNCREATE macros
// are needed because the document template creates its three parts through their runtime classes.
class CRouteDoc : public CDocument {
    DECLARE_DYNCREATE(CRouteDoc)
};
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)

class CRouteView : public CView {
    DECLARE_DYNCREATE(CRouteView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CRouteView, CView)

class CRouteChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CRouteChild)
protected:
    afx_msg void OnBoth() { g_route.push_back("child"); }
    afx_msg void OnChildOnly() { g_route.push_back("child"); }
    // Serves the ids 482 to 488 through one map entry and records the id, so the mouse mode test
    // can see which mode command was sent.
    afx_msg void OnMouseMode(UINT id) { g_route.push_back("child " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRouteChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CRouteChild, CMDIChildWnd)
ON_COMMAND(kChildAndApp, &CRouteChild::OnBoth)
ON_COMMAND(kChildOnly, &CRouteChild::OnChildOnly)
ON_COMMAND_RANGE(482, 488, &CRouteChild::OnMouseMode)
END_MESSAGE_MAP()

class CRouteApp : public CNelk4App {
protected:
    // Also takes the id the movie window takes, which makes the order visible: with a movie open
    // the route shows "child", without one "application".
    afx_msg void OnBoth() { g_route.push_back("application"); }
    afx_msg void OnAppOnly() { g_route.push_back("application"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CRouteApp, CNelk4App)
ON_COMMAND(kChildAndApp, &CRouteApp::OnBoth)
ON_COMMAND(kAppOnly, &CRouteApp::OnAppOnly)
END_MESSAGE_MAP()

std::string Text(const RECT& r) {
    // Rectangles are compared as text so that a failed check prints all four edges of both.
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Empties the thread's message queue and returns without waiting for more. Posted messages take
// effect here, so a test that posts, or whose subject posts to itself, calls this before it looks
// at the result.
void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Whether a WM_COMMAND of the preview's in point runs its handler: it has one, but no file
// preview runs, so the command is disabled.
bool DisabledPreviewInRuns(HWND frame) {
    // The command's handler is swapped for a counter and put back afterwards. With a handler
    // surely in place, a count of 0 can come only from the command being disabled and not from a
    // missing handler.
    void (*const previewIn)() = GetMainFrameCommandHandler(33396);
    static int previewIns = 0;
    // The static keeps its value between calls, and the helper is called several times, so the
    // count starts again each time.
    previewIns = 0;
    SetMainFrameCommandHandler(33396, [] { ++previewIns; });
    ::SendMessageA(frame, WM_COMMAND, 33396, 0);
    SetMainFrameCommandHandler(33396, previewIn);
    return previewIns != 0;
}

// Gives each test a settings file, an application that records its commands, one template for
// plain movies and a main frame that has finished starting. The members are constructed in the
// order they stand: the settings come before the application that may read them, and outlive it.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_route.clear();
        // The application owns the template from AddDocTemplate on and frees it with itself, so
        // nothing here deletes it.
        docs = new CMultiDocTemplate(2001, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteChild),
                                     RUNTIME_CLASS(CRouteView));
        app.AddDocTemplate(docs);
        // No test deletes the frame, because an MFC frame window deletes itself when its window is
        // destroyed. The pointer is then dead, which is why hwnd is kept beside it: IsWindow can
        // still be asked of the handle.
        frame = new CMainFrame;
        ASSERT_TRUE(frame->CreateMainFrame(CRect(0, 0, 800, 600)));
        hwnd = frame->m_hWnd;
        // Until this call the frame holds a close back as part of its start-up, so the tests that
        // send WM_CLOSE rely on it.
        frame->StartUpDone();
        CreateRecentFileList();
    }
    void TearDown() override {
        // A frame refuses to close while something plays, so a test that stopped half-way must not
        // leave the flag set for the next one.
        SetPlayingFlag(false);
        app.CloseAllDocuments(TRUE);
        // Several tests close or destroy the frame themselves, so the window may already be gone
        // here.
        if (::IsWindow(hwnd))
            ::DestroyWindow(hwnd);
        // Handles what the destruction left in the queue, so that the next test starts with an
        // empty one.
        Pump();
        DestroyRecentFileList();
    }
    // A null path makes a new movie without a file. Its window becomes the active one, so the
    // movie opened last is the one commands go to first.
    CDocument* OpenMovie() { return docs->OpenDocumentFile(nullptr, TRUE); }

    shelltest::SettingsFile settings;
    CRouteApp app;
    CMultiDocTemplate* docs = nullptr;
    CMainFrame* frame = nullptr;
    HWND hwnd = nullptr;
};

TEST_F(MainFrameTest, CommandsGoToTheMovieThenTheApplicationThenTheFramesTable) {
    ASSERT_NE(OpenMovie(), nullptr);
    EXPECT_EQ(GetMainFrameWindow(), frame);
    EXPECT_EQ(GetMainFrameHwnd(), hwnd);
    struct Case {
        UINT id;
        BOOL routed;
        std::vector<std::string> takers;
    };
    // The first row has two possible takers and expects one: the movie window comes first, and a
    // command that was taken goes no further.
    const Case cases[] = {
        {kChildAndApp, TRUE, {"child"}},
        {kChildOnly, TRUE, {"child"}},
        {kAppOnly, TRUE, {"application"}},
        {4242, FALSE, {}}, // in no map: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_route.clear();
        // Here the routing is called directly and its result checked as well; the messages below
        // show only who took the command.
        EXPECT_EQ(frame->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), c.routed);
        EXPECT_EQ(g_route, c.takers);
        // A WM_COMMAND from a menu or a key takes the same road.
        for (WORD source : {0, 1}) {
            // The high word of wParam is 0 for a menu and 1 for a key. The route must come out the
            // same for both.
            g_route.clear();
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(c.id, source), 0);
            EXPECT_EQ(g_route, c.takers);
        }
    }
}

TEST_F(MainFrameTest, ARoutedCommandsHandlerMaySendCommandsOrDestroyTheFrame) {
    ASSERT_NE(OpenMovie(), nullptr);
    // A disabled command is refused.
    EXPECT_FALSE(DisabledPreviewInRuns(hwnd));

    // A handler that sends commands of its own: each takes its whole road, and the outer road goes
    // on as before.
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    // The lambda captures nothing and so reaches the frame through GetMainFrameHwnd, as a handler
    // of the program would.
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] {
        ::SendMessageA(GetMainFrameHwnd(), WM_COMMAND, kAppOnly, 0);
        ::SendMessageA(GetMainFrameHwnd(), WM_COMMAND, kChildOnly, 0);
        g_route.push_back("guide");
    }));
    // Two commands go out before one check. The second shows that the nested ones left nothing
    // behind that would turn a later command aside.
    g_route.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
    ::SendMessageA(hwnd, WM_COMMAND, kChildAndApp, 0);
    // Traced: the guide handler sends kAppOnly ("application"), then kChildOnly ("child"), then
    // records itself ("guide"). After it has returned, kChildAndApp is sent from here and gives
    // the last "child".
    EXPECT_EQ(g_route, (std::vector<std::string>{"application", "child", "guide", "child"}));

    // A handler that destroys the frame: the routing leaves the gone frame alone, and the next
    // frame routes afresh.
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { ::DestroyWindow(GetMainFrameHwnd()); }));
    ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    // The mark for a command that came from a menu must be cleared although its frame vanished in
    // the middle of the command; otherwise later uses would be counted as menu uses.
    EXPECT_FALSE(IsCurrentMessageMenuCommand());
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
    // The old pointer is dead by now. The new frame and its handle replace both members, so that
    // TearDown closes a living window.
    frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(0, 0, 800, 600)));
    hwnd = frame->m_hWnd;
    g_route.clear();
    ::SendMessageA(hwnd, WM_COMMAND, kAppOnly, 0);
    EXPECT_EQ(g_route, std::vector<std::string>{"application"});
}

TEST_F(MainFrameTest, WithoutAMovieCommandsGoToTheApplicationThenTheTableAndDisabledOnesAreRefused) {
    // No movie window: the frame's own road, through the application's maps to the table.
    struct Case {
        UINT id;
        std::vector<std::string> takers;
    };
    // The last row is the command of the movie's window: without a movie it reaches nobody, and
    // the route stays empty.
    const Case cases[] = {
        {kChildAndApp, {"application"}},
        {kAppOnly, {"application"}},
        {kChildOnly, {}},
    };
    for (const Case& c : cases)
        for (WORD source : {0, 1}) {
            SCOPED_TRACE(c.id);
            g_route.clear();
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(c.id, source), 0);
            EXPECT_EQ(g_route, c.takers);
        }
    // The table's commands run exactly when they are enabled.
    EXPECT_FALSE(DisabledPreviewInRuns(hwnd));
    // Kept and put back at the end, because the table's handlers outlast the frame of this test.
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("guide"); }));
    g_route.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
    EXPECT_EQ(g_route, std::vector<std::string>{"guide"});
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
}

// Movies whose window, view or document take the table's guide command, by their maps or by an
// OnCmdMsg of their own, or refuse it by an update handler.
class CGuideDoc : public CDocument {
    DECLARE_DYNCREATE(CGuideDoc)
protected:
    // Reached through the view: MFC offers a command to the active view, which passes what it does
    // not take to its document.
    afx_msg void OnGuide() { g_route.push_back("document"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CGuideDoc, CDocument)
BEGIN_MESSAGE_MAP(CGuideDoc, CDocument)
ON_COMMAND(ID_MAINFRAME_GUIDE, &CGuideDoc::OnGuide)
END_MESSAGE_MAP()

class COwnRoutingDoc : public CDocument {
    DECLARE_DYNCREATE(COwnRoutingDoc)
public:
    // Answers the guide command for every notification code, which no message map shows. A frame
    // that looked for takers in the maps alone would miss this document.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nID != ID_MAINFRAME_GUIDE)
            return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        // The same function is called to update menus and, with a handler info, to ask who would
        // take a command. Only a command that is really carried out is recorded.
        if (nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("document's own routing");
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(COwnRoutingDoc, CDocument)

// A document whose own routing answers the command only while it is set to, and declares the ids it
// answers each time that changes.
bool g_declaringDocAnswers = false;
// Stands for a target whose own routing changes while the program runs. The frame may have kept a
// way past it, so each change is declared.
class CDeclaringDoc : public CDocument {
    DECLARE_DYNCREATE(CDeclaringDoc)
public:
    // Used both for the declaration and by OnCmdMsg below, so what is declared and what is
    // answered cannot drift apart.
    static bool Answers(unsigned id) { return g_declaringDocAnswers && id == ID_MAINFRAME_GUIDE; }
    static void Declare(bool answers) {
        // The flag is set before the declaration, so that whoever asks Answers because of the
        // declaration already gets the new state.
        g_declaringDocAnswers = answers;
        AfxDeclareOwnCommandIds(typeid(CDeclaringDoc), &Answers);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (!Answers(nID))
            return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        if (nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("declaring document");
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(CDeclaringDoc, CDocument)

// A document and a view with an OnCmdMsg of their own that take nothing: they are asked, and pass
// the command on.
class CPassingDoc : public CDocument {
    DECLARE_DYNCREATE(CPassingDoc)
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // Records that it was asked and then lets the base class go on, so the route shows this
        // entry followed by the real taker.
        if (nID == ID_MAINFRAME_GUIDE && nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("document asked");
        return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};
IMPLEMENT_DYNCREATE(CPassingDoc, CDocument)

class CPassingView : public CView {
    DECLARE_DYNCREATE(CPassingView)
public:
    void OnDraw(CDC*) override {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // With the passing document behind it this view shows the order of asking: "view asked"
        // stands before "document asked".
        if (nID == ID_MAINFRAME_GUIDE && nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("view asked");
        return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};
IMPLEMENT_DYNCREATE(CPassingView, CView)

class CGuideView : public CView {
    DECLARE_DYNCREATE(CGuideView)
public:
    void OnDraw(CDC*) override {}

protected:
    afx_msg void OnGuide() { g_route.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CGuideView, CView)
BEGIN_MESSAGE_MAP(CGuideView, CView)
ON_COMMAND(ID_MAINFRAME_GUIDE, &CGuideView::OnGuide)
END_MESSAGE_MAP()

class CGuideRefusingView : public CView {
    DECLARE_DYNCREATE(CGuideRefusingView)
public:
    void OnDraw(CDC*) override {}

protected:
    // The view has no handler for the command but disables it. The expected route is then empty: a
    // command disabled on its way does not reach the table either.
    afx_msg void OnUpdateGuide(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CGuideRefusingView, CView)
BEGIN_MESSAGE_MAP(CGuideRefusingView, CView)
ON_UPDATE_COMMAND_UI(ID_MAINFRAME_GUIDE, &CGuideRefusingView::OnUpdateGuide)
END_MESSAGE_MAP()

class CGuideChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CGuideChild)
protected:
    // Takes the command at the movie's window, which is asked after the view and the document have
    // passed it on.
    afx_msg void OnGuide() { g_route.push_back("movie window"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CGuideChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CGuideChild, CMDIChildWnd)
ON_COMMAND(ID_MAINFRAME_GUIDE, &CGuideChild::OnGuide)
END_MESSAGE_MAP()

class CGuideTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;

protected:
    // The template is the last stop on a movie's side: an MFC document passes on to its template
    // what it does not take itself.
    afx_msg void OnGuide() { g_route.push_back("template"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CGuideTemplate, CMultiDocTemplate)
ON_COMMAND(ID_MAINFRAME_GUIDE, &CGuideTemplate::OnGuide)
END_MESSAGE_MAP()

class COwnRoutingTemplate : public CMultiDocTemplate {
public:
    using CMultiDocTemplate::CMultiDocTemplate;
    // The template's counterpart to the document with its own routing: it takes the guide command
    // for every code and leaves all other ids to the base class.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nID != ID_MAINFRAME_GUIDE)
            return CMultiDocTemplate::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        if (nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("template's own routing");
        return TRUE;
    }
};

// Checks that a way kept for one movie is not used for a movie of another kind. The table's
// handler stands at the end of the road, so "table" in a route means that no part of the movie
// took the command.
TEST_F(MainFrameTest, ATableCommandGoesThroughEachMovieThatTakesItWhateverMovieCameBefore) {
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); }));
    struct Case {
        const char* movie;
        CRuntimeClass* doc;
        CRuntimeClass* child;
        CRuntimeClass* view;
        bool ownTemplate;
        std::vector<std::string> takers;
    };
    // Nothing in this movie takes the command, so its way leads to the table. That is the way that
    // must not be reused for the movie that follows.
    const Case plain{
        "plain",  RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteChild), RUNTIME_CLASS(CRouteView), false,
        {"table"}};
    // Rows with two or three takers show the order of asking; in the others a single part takes
    // the command. Behind a view that takes it the document is not asked, so "document asked" is
    // missing there although the document would record it.
    const Case cases[] = {
        {"document's maps",
         RUNTIME_CLASS(CGuideDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CRouteView),
         false,
         {"document"}},
        {"document's own routing",
         RUNTIME_CLASS(COwnRoutingDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CRouteView),
         false,
         {"document's own routing"}},
        {"document passing it on",
         RUNTIME_CLASS(CPassingDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CRouteView),
         false,
         {"document asked", "table"}},
        {"document passing it on behind a view passing it on",
         RUNTIME_CLASS(CPassingDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CPassingView),
         false,
         {"view asked", "document asked", "table"}},
        {"document passing it on behind a view taking it",
         RUNTIME_CLASS(CPassingDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CGuideView),
         false,
         {"view"}},
        {"view's maps",
         RUNTIME_CLASS(CRouteDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CGuideView),
         false,
         {"view"}},
        {"view refusing it",
         RUNTIME_CLASS(CRouteDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CGuideRefusingView),
         false,
         {}},
        {"movie window's maps",
         RUNTIME_CLASS(CRouteDoc),
         RUNTIME_CLASS(CGuideChild),
         RUNTIME_CLASS(CRouteView),
         false,
         {"movie window"}},
        {"template's maps",
         RUNTIME_CLASS(CRouteDoc),
         RUNTIME_CLASS(CRouteChild),
         RUNTIME_CLASS(CRouteView),
         true,
         {"template"}},
    };
    // Each movie comes after a plain one, whose way through the table the frame has kept.
    auto commandWith = [&](const Case& c) {
        SCOPED_TRACE(c.movie);
        CMultiDocTemplate* movies = c.ownTemplate ? new CGuideTemplate(2002, c.doc, c.child, c.view)
                                                  : new CMultiDocTemplate(2002, c.doc, c.child, c.view);
        // Each call adds one more template, and the application keeps it until its own end.
        // Closing the movie below does not remove the template.
        app.AddDocTemplate(movies);
        CDocument* movie = movies->OpenDocumentFile(nullptr, TRUE);
        ASSERT_NE(movie, nullptr);
        // The second command follows at once by key, so a way kept from the first one is used as
        // well and must give the same takers.
        for (WORD source : {0, 1}) {
            g_route.clear();
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, source), 0);
            EXPECT_EQ(g_route, c.takers);
        }
        movie->OnCloseDocument();
    };
    // The order is plain, special, plain, special and so on: every special movie meets a frame
    // that has just routed past a plain one, and the other way round.
    for (const Case& c : cases) {
        commandWith(plain);
        commandWith(c);
    }
    // After the last special movie, whose template took the command, a plain one must reach the
    // table again.
    commandWith(plain);
    // With no movie left, the table takes it again.
    g_route.clear();
    ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
    EXPECT_EQ(g_route, std::vector<std::string>{"table"});
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
}

// The frame keeps the way a command took; each change that can move the way gives the next
// command to its new target. Every case sends the command twice before the change (the second
// takes the kept way) and twice after it, by menu and by key.
TEST_F(MainFrameTest, AfterEachChangeOfTheRouteTheNextCommandReachesItsNewTarget) {
    // The handler found here is put back at the end. In between "table" is the answer expected
    // whenever no movie takes the command.
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); }));
    // One template for each kind of movie the cases open. They are added once, before the cases,
    // and stay with the application, so a case can open a movie of any kind without building it
    // first.
    auto* guideMovies = new CMultiDocTemplate(2002, RUNTIME_CLASS(CGuideDoc), RUNTIME_CLASS(CRouteChild),
                                              RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(guideMovies);
    auto* guideTemplateMovies = new CGuideTemplate(2003, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteChild),
                                                   RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(guideTemplateMovies);
    auto* ownRoutingMovies = new CMultiDocTemplate(2004, RUNTIME_CLASS(COwnRoutingDoc), RUNTIME_CLASS(CRouteChild),
                                                   RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(ownRoutingMovies);
    auto* ownRoutingTemplateMovies = new COwnRoutingTemplate(2005, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteChild),
                                                             RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(ownRoutingTemplateMovies);
    auto* passingMovies = new CMultiDocTemplate(2006, RUNTIME_CLASS(CPassingDoc), RUNTIME_CLASS(CRouteChild),
                                                RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(passingMovies);
    auto* declaringMovies = new CMultiDocTemplate(2007, RUNTIME_CLASS(CDeclaringDoc), RUNTIME_CLASS(CRouteChild),
                                                  RUNTIME_CLASS(CRouteView));
    app.AddDocTemplate(declaringMovies);
    // Gives the first view, or null when the document has none. childOf below uses the result
    // without a check and so needs a document that has a view.
    auto viewOf = [](CDocument* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? doc->GetNextView(pos) : nullptr;
    };
    auto childOf = [&](CDocument* doc) { return static_cast<CMDIChildWnd*>(viewOf(doc)->GetParentFrame()); };
    // A view in the window without a document.
    auto makeView = [](CRuntimeClass* kind, CWnd* parent) {
        // The view has no creation context and so no document. Unless a case adds it to one, a
        // command it does not take finds no document behind it.
        auto* view = static_cast<CView*>(kind->CreateObject());
        EXPECT_TRUE(view->Create(nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), parent, 0x7F01, nullptr));
        return view;
    };
    // What each case opens and changes; the state the movies are left in is closed after it.
    struct World {
        // A case fills the members it needs and leaves the others null. They are not all named
        // after their content: one case keeps the document that passes commands on in
        // ownRoutingDoc.
        CDocument* plain = nullptr;
        CDocument* guideDoc = nullptr;
        CDocument* guideTemplateDoc = nullptr;
        CDocument* ownRoutingDoc = nullptr;
        CView* view = nullptr;
        CWnd* child = nullptr;
        CWnd* other = nullptr;
        HWND detached = nullptr;
    };
    using Step = std::function<void(World&)>;
    // before builds the starting state, change_ makes the one change under test, and after undoes
    // what closing the movies would not. after may be null. The two lists are the takers expected
    // on either side of the change.
    struct Case {
        const char* change;
        Step before, change_, after;
        std::vector<std::string> takersBefore, takersAfter;
    };
    // The rows cover the points at which a kept way can go stale: the table's handler, the active
    // window and view, the links between view, document and template, the window's object,
    // declared ids and the modal state.
    const Case cases[] = {
        {"the table's handler replaced", [](World&) {},
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("new handler"); }); },
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); }); },
         {"table"}, {"new handler"}},
        {"the table's handler replaced behind a document passing it on",
         [&](World& w) { w.ownRoutingDoc = passingMovies->OpenDocumentFile(nullptr, TRUE); },
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("new handler"); }); },
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); }); },
         {"document asked", "table"}, {"document asked", "new handler"}},
        {"the table's handler taken away", [](World&) {},
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, nullptr); },
         [](World&) { SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); }); },
         {"table"}, {}},
        {"another movie window made active",
         [&](World& w) {
             // The guide movie is opened first, so the plain one is active and the table takes the
             // command until the change activates the other window.
             w.guideDoc = guideMovies->OpenDocumentFile(nullptr, TRUE);
             w.plain = OpenMovie();
         },
         [&](World& w) { frame->MDIActivate(childOf(w.guideDoc)); }, nullptr, {"table"}, {"document"}},
        {"the active movie window closed, the one behind it active",
         [&](World& w) {
             w.guideDoc = guideMovies->OpenDocumentFile(nullptr, TRUE);
             w.plain = OpenMovie();
         },
         [&](World& w) {
             w.plain->OnCloseDocument();
             // The document is gone once it has closed, so the pointer is cleared and cannot be
             // used by mistake.
             w.plain = nullptr;
         },
         nullptr, {"table"}, {"document"}},
        {"a view of the frame's own made active",
         [&](World& w) { w.view = makeView(RUNTIME_CLASS(CGuideView), frame); }, [&](World& w) { frame->SetActiveView(w.view); },
         [&](World& w) {
             // The frame lets go of the view before the view's window is destroyed; otherwise it
             // would be left with a dead active view.
             frame->SetActiveView(nullptr);
             w.view->DestroyWindow();
         },
         {"table"}, {"view"}},
        {"the movie window's other view made active",
         [&](World& w) {
             // The new view stands in the same window beside the movie's own one and has no effect
             // until it is made active.
             w.plain = OpenMovie();
             w.view = makeView(RUNTIME_CLASS(CGuideView), childOf(w.plain));
         },
         [&](World& w) { childOf(w.plain)->SetActiveView(w.view); }, nullptr, {"table"}, {"view"}},
        {"the active view given to a document that takes it",
         [&](World& w) {
             w.guideDoc = guideMovies->OpenDocumentFile(nullptr, TRUE);
             w.plain = OpenMovie();
             // This view takes nothing and has no document yet, so the command reaches the table.
             // The change gives it to the guide document of the other movie, and the command
             // follows the document, not the window the view stands in.
             w.view = makeView(RUNTIME_CLASS(CRouteView), childOf(w.plain));
             childOf(w.plain)->SetActiveView(w.view);
         },
         [&](World& w) { w.guideDoc->AddView(w.view); }, [&](World& w) { w.guideDoc->RemoveView(w.view); },
         {"table"}, {"document"}},
        // The kept ways through a target's own routing.
        {"the active view taken from the document whose routing takes it",
         [&](World& w) {
             w.ownRoutingDoc = ownRoutingMovies->OpenDocumentFile(nullptr, TRUE);
             w.plain = OpenMovie();
             w.view = makeView(RUNTIME_CLASS(CRouteView), childOf(w.plain));
             childOf(w.plain)->SetActiveView(w.view);
             // The view stands in the plain movie's window but belongs to the other document,
             // whose own routing therefore takes the command. Removing it cuts this link while
             // window and active view stay the same.
             w.ownRoutingDoc->AddView(w.view);
         },
         [&](World& w) { w.ownRoutingDoc->RemoveView(w.view); }, nullptr, {"document's own routing"}, {"table"}},
        {"the document taken from the template whose routing takes it",
         [&](World& w) { w.plain = ownRoutingTemplateMovies->OpenDocumentFile(nullptr, TRUE); },
         [&](World& w) { ownRoutingTemplateMovies->RemoveDocument(w.plain); },
         [&](World& w) { ownRoutingTemplateMovies->AddDocument(w.plain); }, {"template's own routing"}, {"table"}},
        {"a movie window closed behind which one with a document of its own routing is active",
         [&](World& w) {
             // Opened first, so it lies behind the movie with its own routing and becomes active
             // when that one closes.
             w.plain = OpenMovie();
             w.ownRoutingDoc = ownRoutingMovies->OpenDocumentFile(nullptr, TRUE);
         },
         [&](World& w) {
             w.ownRoutingDoc->OnCloseDocument();
             w.ownRoutingDoc = nullptr;
         },
         nullptr, {"document's own routing"}, {"table"}},
        {"the document given to a template that takes it",
         [&](World& w) {
             w.plain = OpenMovie();
             // Leaves the document without a template, so that nothing behind it takes the command
             // before the change.
             docs->RemoveDocument(w.plain);
         },
         [&](World& w) { guideTemplateMovies->AddDocument(w.plain); },
         [&](World& w) {
             // Hands the document back to the template it came from, so that it is closed as one
             // of that template's movies.
             guideTemplateMovies->RemoveDocument(w.plain);
             docs->AddDocument(w.plain);
         },
         {"table"}, {"template"}},
        {"the movie window's object replaced by one that takes it",
         [&](World& w) {
             w.plain = OpenMovie();
             w.child = childOf(w.plain);
         },
         [&](World& w) {
             // The window itself stays as it is; only the object behind its handle is exchanged. A
             // way kept by window handle alone would still lead to the old object.
             w.detached = w.child->Detach();
             w.other = static_cast<CWnd*>(RUNTIME_CLASS(CGuideChild)->CreateObject());
             w.other->Attach(w.detached);
         },
         [&](World& w) {
             // Detached before it is deleted, because the destructor of a CWnd destroys a window
             // still attached to it. The handle then goes back to the object it belonged to.
             w.other->Detach();
             delete w.other;
             w.child->Attach(w.detached);
         },
         {"table"}, {"movie window"}},
        {"the ids a document answers itself declared again, the command's among them",
         [&](World& w) {
             // Declared as answering nothing before the movie opens, so the first commands pass
             // the document and reach the table.
             CDeclaringDoc::Declare(false);
             w.plain = declaringMovies->OpenDocumentFile(nullptr, TRUE);
         },
         [](World&) { CDeclaringDoc::Declare(true); }, [](World&) { CDeclaringDoc::Declare(false); }, {"table"},
         {"declaring document"}},
        {"the frame's modal state begun", [&](World& w) { w.plain = OpenMovie(); },
         [&](World&) { frame->BeginModalState(); }, [&](World&) { frame->EndModalState(); }, {"table"}, {}},
    };
    // Each case starts from the state the one before left, with no movie open and the table's
    // recorder in place. The check at the end of the loop makes sure of that, so a failure is
    // reported with the case that caused it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        World w;
        c.before(w);
        for (WORD source : {0, 1}) {
            g_route.clear();
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, source), 0);
            EXPECT_EQ(g_route, c.takersBefore) << "before, source " << source;
        }
        // No message is pumped between the change and the next command: the change has to take
        // effect at once and not with the next idle time.
        c.change_(w);
        for (WORD source : {0, 1}) {
            g_route.clear();
            ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, source), 0);
            EXPECT_EQ(g_route, c.takersAfter) << "after, source " << source;
        }
        // Runs before the movies are closed, because several of these steps still use their
        // documents and windows.
        if (c.after)
            c.after(w);
        app.CloseAllDocuments(TRUE);
        Pump();
        g_route.clear();
        ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
        EXPECT_EQ(g_route, std::vector<std::string>{"table"}) << "with every movie closed";
    }
    // Null takes the declaration back; it belongs to the class and would otherwise outlast the
    // test.
    AfxDeclareOwnCommandIds(typeid(CDeclaringDoc), nullptr);
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
}

TEST_F(MainFrameTest, TableCommandsAreEnabledExactlyWhenTheyHaveAHandler) {
    struct Case {
        UINT id;
        bool enabled;
    };
    const Case cases[] = {
        {ID_MAINFRAME_NEW_MOVIE, true},
        {ID_MAINFRAME_EXIT, true},
        {ID_TOOLS_HARDDISK_CLEANING, true},
        {ID_MAINFRAME_BURN_TAB, false},
        {ID_MAINFRAME_ABOUT, true},
        {ID_MAINFRAME_MONITOR_MAXIMIZE, false},
        {33340, false},
        {ID_MAINFRAME_RECENT_FIRST, false}, // no recent file yet
        {ID_MAINFRAME_DEMO_PROJECT, true},
        {52373, true},  // the transport's play
        {33396, false}, // the preview's in point: no file preview runs
        {ID_MAINFRAME_IMPORT_TAB, true},
        {ID_MAINFRAME_EDIT_TAB, true},
        {ID_MAINFRAME_SETTINGS, true},
        {ID_MAINFRAME_RECORDING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Starts as enabled, so a false can come only from a call of Enable(FALSE): the frame has
        // to grey the command actively.
        struct Probe : CCmdUI {
            bool enabled = true;
            void Enable(BOOL on) override { enabled = on != FALSE; }
        } probe;
        probe.m_nID = c.id;
        // TRUE also for the disabled rows: the frame answers the question for every id in its
        // table, and the answer may be that the command is greyed.
        EXPECT_TRUE(frame->OnCmdMsg(c.id, CN_UPDATE_COMMAND_UI, &probe, nullptr));
        EXPECT_EQ(probe.enabled, c.enabled);
    }
    // An absent owner's command does nothing (and says so once in the log); an owner that
    // registers later makes it run.
    EXPECT_FALSE(RunMainFrameCommand(ID_MAINFRAME_MONITOR_MAXIMIZE));
    static int maximized = 0;
    // The command got its handler only now, so the same id that ran nothing above runs after an
    // owner registers. The frame therefore cannot fix the set of commands at its creation.
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_MONITOR_MAXIMIZE, [] { ++maximized; }));
    EXPECT_TRUE(frame->OnCmdMsg(ID_MAINFRAME_MONITOR_MAXIMIZE, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(maximized, 1);
    SetMainFrameCommandHandler(ID_MAINFRAME_MONITOR_MAXIMIZE, nullptr);
    // 4242 is not in the table. A handler can be set for an id the table lists, but no new id can
    // be added this way.
    EXPECT_FALSE(SetMainFrameCommandHandler(4242, [] {}));
}

std::vector<std::string> g_countedAs;

TEST_F(MainFrameTest, AMenuCommandIsCountedAsAMenuUseAndAKeyCommandAsAButton) {
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] {
        // The key is made inside the handler because its ending depends on the message being
        // handled at that moment: high word 0 gives "Demo_MENU", 1 gives "Demo_BUTTON".
        g_countedAs.push_back(static_cast<const char*>(CUsageCounters::MakeKey("Demo", 0)));
    }));
    g_countedAs.clear();
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, 0), 0); // from a menu
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, 1), 0); // from a key
    EXPECT_EQ(g_countedAs, (std::vector<std::string>{"Demo_MENU", "Demo_BUTTON"}));
    // Once the commands are done the mark is off again, so a use counted outside any command is
    // not taken for a menu use.
    EXPECT_FALSE(IsCurrentMessageMenuCommand());
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, nullptr);
}

TEST_F(MainFrameTest, TheDemoProjectOpensFromTheContentFolderOrSaysItIsMissing) {
    shelltest::ProgramFolder program;
    const std::string install = static_cast<const char*>(ProfilePrimaryFile(0x60009));
    ASSERT_FALSE(install.empty());
    std::filesystem::create_directories(std::filesystem::path(install).parent_path());
    CConfigurationManager* manager = GetConfigurationManager();
    ASSERT_NE(manager, nullptr);
    const std::string content = static_cast<const char*>(manager->GetContentFolder());
    ASSERT_FALSE(content.empty());
    // The content folder may come with or without a closing slash; a double one would make the
    // path differ from the one the opener receives.
    const std::string base = content.back() == '/' ? content : content + "/";
    std::filesystem::create_directories(base + "Demo");
    const std::string demo = base + "Demo/Demo.wav";
    testsupport::WriteFileText(demo, "RIFF");
    // The program's opener, as the command line's file is opened.
    static std::vector<std::string> opened;
    opened.clear();
    // Records the path in place of opening the file and reports success. The demo thus shares the
    // opener of the command line's file, and the test needs no loader.
    CApplicationLifeCycle::SetFileOpener([](const char* path) {
        opened.push_back(path);
        return true;
    });
    struct Case {
        const char* entry;
        bool opens;
    };
    // The first row is stored with a backslash and must arrive as "Demo/Demo.wav" below the
    // content folder. The others name a missing file, a path that climbs out of the folder, and no
    // file at all.
    const Case cases[] = {
        {"Demo\\Demo.wav", true},
        {"Demo/Missing.wav", false},
        {"..\\Demo\\Demo.wav", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        testsupport::WriteFileText(install, std::string("[DEMO_PROJECTS]\nDemoDefault=") + c.entry + "\n");
        opened.clear();
        // A new script for each row, so that the number of questions counts this row alone.
        shelltest::ScriptedAnswers answers(IDOK);
        // TRUE tells that the command has a handler that ran, not that a demo was opened: it is
        // expected in all four rows.
        EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_DEMO_PROJECT));
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{demo} : std::vector<std::string>{});
        EXPECT_EQ(answers.asked.size(), c.opens ? 0u : 1u) << "a missing demo project is said once";
    }
    CApplicationLifeCycle::SetFileOpener(nullptr);
}

TEST_F(MainFrameTest, TheHelpMenuHoldsTheDemoTheInstalledTutorialVideosAndTheAboutBox) {
    shelltest::ProgramFolder program;
    const std::string install = static_cast<const char*>(ProfilePrimaryFile(TUTORIAL_LOCATION));
    ASSERT_FALSE(install.empty());
    std::filesystem::create_directories(std::filesystem::path(install).parent_path());
    // Of the two videos listed below, only the second gets a file.
    testsupport::WriteFileText(program.file("Tutorial2.mp4"), "x");
    testsupport::WriteFileText(install,
                               "[WEB]\nTutorialVideo_1=Missing.mp4\nTutorialVideo_2=Tutorial2.mp4\n");
    // The menu is registered after the files and entries are written, because it lists the videos
    // that are installed at that moment.
    RegisterMainFrameMenus();
    const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_HELP));
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    for (const auto& item : menu->items[0].popup)
        ids.push_back(item.id);
    // 33339 stands for the second video and 33338 for the first. The first has an entry but no
    // file and is left off the menu; 0 is the separator.
    EXPECT_EQ(ids, (std::vector<UINT>{ID_MAINFRAME_DEMO_PROJECT, 33339, 0, ID_MAINFRAME_ABOUT}));
    EXPECT_EQ(menu->items[0].popup.back().text, std::string("À propos de ") + AfxGetAppName() + "...");
    for (UINT id = ID_MAINFRAME_TUTORIAL_FIRST; id <= ID_MAINFRAME_TUTORIAL_LAST; ++id) {
        SCOPED_TRACE(id);
        struct Probe : CCmdUI {
            bool enabled = true;
            void Enable(BOOL on) override { enabled = on != FALSE; }
        } probe;
        // All tutorial ids are asked, also those without an entry: each has to be answered, and
        // 33339 alone is enabled.
        probe.m_nID = id;
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr));
        EXPECT_EQ(probe.enabled, id == 33339);
    }
    // A video that is not installed plays nothing (and says so in the log).
    EXPECT_TRUE(RunMainFrameCommand(33338));
    EXPECT_TRUE(RunMainFrameCommand(33339));
    // The about box names the program.
    shelltest::ScriptedAnswers answers(IDOK);
    EXPECT_TRUE(RunMainFrameCommand(ID_MAINFRAME_ABOUT));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].text.find(AfxGetAppName()), std::string::npos);
}

TEST_F(MainFrameTest, MessagesWithoutTheirOwnersGetTheirDocumentedAnswers) {
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
    };
    // Most messages are answered with 0 when nobody has registered for them. The two that differ
    // tell the sender what did not happen: no requester there gives -1, and no backup made gives
    // 1.
    const Case cases[] = {
        {0x417, 0, 0, -1}, // a requester message without requester
        {0x413, 0, 0, 1},  // the project backup did not happen
        {0x411, 27, 4000, 0},
        {0x418, 0, 0, 0},
        {0x419, 1, 0, 0},
        {1143, 0, 0, 0},
        {1184, 0, 0, 0},
        {2069, 0, 0, 0},
        {2255, 0, 0, 0},
        {1042, 0, 0, 0}, // no path: nothing opens
        {1027, 5, 0, 0},
        // The helper programs' registered messages, while no helper host is there.
        {::RegisterWindowMessageA("CmOpenMessage"), 0, 0, 0},
        {::RegisterWindowMessageA("CmCloseMessage"), 1, 0, 0},
        {::RegisterWindowMessageA("CmSyncMessage"), 0, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(::SendMessageA(hwnd, c.message, c.wParam, c.lParam), c.answer);
    }
    EXPECT_TRUE(::IsWindow(hwnd));
    // Queued copies of the preview-state message are handled once.
    for (int i = 0; i < 3; ++i)
        ::PostMessageA(hwnd, WM_MAINFRAME_PREVIEW_STATE, 0, 0);
    Pump();
    // Three were posted and one was handled, so the first must have taken the waiting copies out
    // of the queue with it.
    EXPECT_EQ(frame->GetPreviewStateMessages(), 1);
}

TEST_F(MainFrameTest, TheDiscSpaceNoticeGoesToTheDiscHostAndIsAnswered0) {
    static WPARAM seenKind;
    static LPARAM seenCapacity;
    TMainFrameDiscHooks hooks{};
    hooks.discSpaceNotice = [](WPARAM kind, LPARAM capacity) -> LRESULT {
        seenKind = kind;
        seenCapacity = capacity;
        // The hook answers 1 while the message is expected to answer 0: the frame passes the
        // notice on but not the host's result.
        return 1;
    };
    SetMainFrameDiscHooks(&hooks);
    EXPECT_EQ(::SendMessageA(hwnd, 0x411, 27, 4000), 0);
    // The struct is a local of this test, so it is unregistered before it goes out of scope.
    SetMainFrameDiscHooks(nullptr);
    EXPECT_EQ(seenKind, 27u);
    EXPECT_EQ(seenCapacity, 4000);
}

TEST_F(MainFrameTest, TheUpdaterMessageRunsTheUpdaterAndIsAnswered0) {
    static int runs;
    runs = 0;
    SetMainFrameUpdaterHook([] { ++runs; });
    EXPECT_EQ(::SendMessageA(hwnd, 2255, 0, 0), 0);
    SetMainFrameUpdaterHook(nullptr);
    // With the hook taken away the answer is still 0 but the count stays at 1, so the sender
    // cannot tell from the answer whether an updater ran.
    EXPECT_EQ(::SendMessageA(hwnd, 2255, 0, 0), 0);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFrameTest, ConnectorNoticesGoToTheRegisteredDelivery) {
    static void* seenConnector;
    static uint32_t seenFlags;
    SetMainFrameConnectorHook([](void* connector, uint32_t flags) -> HRESULT {
        seenConnector = connector;
        seenFlags = flags;
        // Unlike with the disc notice, the hook's result is the answer to the message, so a
        // failure has to come back to the sender unchanged.
        return E_FAIL;
    });
    // Serves only as an address to recognise; its value is not looked at.
    int connector = 0;
    EXPECT_EQ(::SendMessageA(hwnd, WM_MAINFRAME_HELPER_0418, reinterpret_cast<WPARAM>(&connector), 0x102),
              LRESULT(E_FAIL));
    EXPECT_EQ(seenConnector, &connector);
    EXPECT_EQ(seenFlags, 0x102u);
    SetMainFrameConnectorHook(nullptr);
    EXPECT_EQ(::SendMessageA(hwnd, WM_MAINFRAME_HELPER_0418, 0, 1), 0);
}

// A plug-in's failure code (message 1049, wParam 1) goes to the registered telling, other kinds
// and the message without a hook to nobody.
TEST_F(MainFrameTest, PluginFailureCodesGoToTheRegisteredTelling) {
    static std::vector<int32_t> told;
    told.clear();
    SetMainFramePluginErrorHook([](int32_t code) { told.push_back(code); });
    ::PostMessageA(hwnd, WM_MAINFRAME_PLUGIN_REFUSED, 1, LPARAM(-9));
    ::PostMessageA(hwnd, WM_MAINFRAME_PLUGIN_REFUSED, 0, LPARAM(-3));
    // The codes were posted, so the hook runs only here. Of the two messages the one with wParam 1
    // is told, and -9 keeps its sign on the way through lParam.
    Pump();
    EXPECT_EQ(told, std::vector<int32_t>{-9});
    SetMainFramePluginErrorHook(nullptr);
    ::PostMessageA(hwnd, WM_MAINFRAME_PLUGIN_REFUSED, 1, LPARAM(-1));
    Pump();
    // Still the one code from before: without a hook the message is dropped and not kept for a
    // later one.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(MainFrameTest, TheInfoLineIgnoresRepeatsClearsOnNullAndHonoursItsLock) {
    SetMainFrameInfoText("Lecture");
    EXPECT_EQ(std::string(frame->GetInfoText()), "Lecture");
    // Null empties the line; it does not mean "leave the text as it is".
    SetInfoText(nullptr);
    EXPECT_EQ(std::string(frame->GetInfoText()), "");
    // The lock stops SetInfoText but not SetMainStatusText, so whoever holds it can still show a
    // text of its own while others write.
    LockMainFrameInfoText(true);
    SetInfoText("ignored while locked");
    EXPECT_EQ(std::string(frame->GetInfoText()), "");
    SetMainStatusText("the locker's text");
    EXPECT_EQ(std::string(frame->GetInfoText()), "the locker's text");
    // Released again, because a lock left on would swallow the texts of what runs later.
    LockMainFrameInfoText(false);
}

TEST_F(MainFrameTest, TheStatusProgressDrawsItsBarInTheStatusLine) {
    // The progress is started through the audio side's own call and not on the frame, which shows
    // that the status line is connected to it.
    StartStatusProgressText(0, 1000, "Calcul de l'aperçu", 0, 0, PROGRESS_MODE_PLAIN);
    EXPECT_TRUE(frame->IsProgressShown());
    EXPECT_EQ(std::string(frame->GetInfoText()), "Calcul de l'aperçu");
    EndStatusProgress();
    EXPECT_FALSE(frame->IsProgressShown());
}

TEST_F(MainFrameTest, TheProgressBarIsDrawnOnlyForANewLength) {
    frame->ShowProgress(true, 0, "Calcul");
    EXPECT_TRUE(frame->IsProgressShown());
    EXPECT_EQ(std::string(frame->GetInfoText()), "Calcul");
    // Read after the first call, so the drawing that brings up the bar is not counted.
    const int first = frame->GetProgressRedraws();
    frame->ShowProgress(true, 0, nullptr);
    frame->ShowProgress(true, 10, nullptr);
    frame->ShowProgress(true, 10, nullptr);
    // Traced: 0 again draws nothing, 10 draws once, and 10 again draws nothing, so three calls add
    // one redraw. The null texts leave drawing to the bar's length alone.
    EXPECT_EQ(frame->GetProgressRedraws(), first + 1);
    frame->ShowProgress(false, 0, nullptr);
    EXPECT_FALSE(frame->IsProgressShown());
}

TEST_F(MainFrameTest, TheFileMenuHoldsTheRecentFilesAndAGoneFileLeavesTheList) {
    testsupport::ScopedTempDir dir;
    const std::string kept = dir.file("kept.wav");
    // The temporary stream is closed at the end of the statement, so the file is on the disk.
    // gone.wav is put on the list without ever being created.
    std::ofstream(kept) << "x";
    AddToRecentFileList(dir.file("gone.wav").c_str());
    // Added last and therefore the newest: it gets the first recent id, 57616, and gone.wav the
    // second, 57617.
    AddToRecentFileList(kept.c_str());
    RegisterMainFrameMenus();
    const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_FILE));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 1u);
    std::vector<UINT> ids;
    for (const auto& item : menu->items[0].popup)
        ids.push_back(item.id);
    // The recent files stand above the exit, the newest first.
    ASSERT_GE(ids.size(), 4u);
    // The four last entries are compared from the end, so the menu may have other entries above
    // them without breaking the check.
    EXPECT_EQ(std::vector<UINT>(ids.end() - 4, ids.end()),
              (std::vector<UINT>{57616, 57617, 0, ID_MAINFRAME_EXIT}));
    EXPECT_NE(menu->items[0].popup[ids.size() - 4].text.find("kept.wav"), std::string::npos);
    // The second entry is gone from the disk: choosing it removes it.
    EXPECT_TRUE(RunMainFrameCommand(57617));
    CStringArray files;
    GetRecentFileList(files);
    ASSERT_EQ(files.GetSize(), 1);
    EXPECT_EQ(std::string(files[0]), kept);
    // The stored list has shrunk too; otherwise the missing file would be back at the next start.
    EXPECT_EQ(CNelk4App::ReadSettingString("Recent File List", "File2", "none"), CString("none"));
    // Buttons without a registered menu open nothing.
    EXPECT_FALSE(frame->OpenMainMenuPullDown(IDC_MENU_EDIT));
    // The same button leads to another menu when the second argument is true; other buttons keep
    // to one menu.
    EXPECT_EQ(MainMenuOfButton(IDC_MENU_FILE, true), IDR_MENU_FILE_DISC);
    EXPECT_EQ(MainMenuOfButton(IDC_MENU_WIZARD, false), IDR_MENU_WIZARD);
}

TEST_F(MainFrameTest, EveryMenuButtonIsThereAndTheWindowMenuHoldsCommandsTheFrameTakes) {
    // Side by side on the bar, the extras at its right end.
    CRect client;
    frame->GetClientRect(&client);
    std::vector<CRect> placed;
    // Relies on the ids of the menu buttons following one another without a gap from the first to
    // the last.
    for (UINT id = IDC_MENU_FILE; id <= IDC_MENU_SERVICES; ++id) {
        SCOPED_TRACE(id);
        CWnd* button = frame->GetMenuButton(id);
        ASSERT_NE(button, nullptr);
        CRect r, overlap;
        button->GetWindowRect(&r);
        frame->ScreenToClient(&r);
        EXPECT_EQ(r.top, 0);
        // Each button is compared with all those placed before it. Neighbours that share an edge
        // do not overlap, because the right edge of a rectangle lies outside it.
        for (const CRect& other : placed)
            EXPECT_FALSE(overlap.IntersectRect(&r, &other));
        if (id == IDC_MENU_EXTRA)
            EXPECT_EQ(r.right, client.right);
        placed.push_back(r);
    }
    RegisterMainFrameMenus();
    const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_WINDOW));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 1u);
    ASSERT_FALSE(menu->items[0].popup.empty());
    // The movies' windows, the screens' tabs and the frame's states are the frame's own; the
    // views' commands beside them are the movie's.
    std::vector<UINT> own;
    for (const auto& item : menu->items[0].popup) {
        SCOPED_TRACE(item.text);
        if (item.id == 0)
            continue;
        EXPECT_FALSE(item.text.empty());
        struct Probe : CCmdUI {
            // Starts as disabled here, so that an entry counts as the frame's own only if
            // something really enabled it.
            bool enabled = false;
            void Enable(BOOL on) override { enabled = on != FALSE; }
        } probe;
        probe.m_nID = item.id;
        AFX_CMDHANDLERINFO info{};
        // With a handler info OnCmdMsg only looks for a taker and runs nothing, so every entry can
        // be tried without closing or resizing the frame. An entry without a handler in the maps
        // still counts if its update enables it.
        if (frame->OnCmdMsg(item.id, CN_COMMAND, nullptr, &info) ||
            (frame->OnCmdMsg(item.id, CN_UPDATE_COMMAND_UI, &probe, nullptr) && probe.enabled))
            own.push_back(item.id);
    }
    // "Restaurer" is greyed on a frame that is neither maximised nor minimised (the test below).
    EXPECT_EQ(own, (std::vector<UINT>{ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                                      ID_WINDOW_TILE_VERT, ID_MAINFRAME_IMPORT_TAB, ID_MAINFRAME_EDIT_TAB,
                                      ID_MAINFRAME_MINIMIZE, ID_MAINFRAME_MAXIMIZE}));
}

// Whether the frame's menus offer the command: its update answers it enabled.
bool Offered(CMainFrame* frame, UINT id) {
    struct Probe : CCmdUI {
        // Starts as disabled, so that a command nobody answers is not reported as offered.
        bool enabled = false;
        void Enable(BOOL on) override { enabled = on != FALSE; }
    } probe;
    probe.m_nID = id;
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr)) << id;
    return probe.enabled;
}

// "Agrandir" is offered while the frame is not maximised, "Restaurer" while it is maximised or
// minimised: each where it changes the frame.
TEST_F(MainFrameTest, MaximiseAndRestoreAreOfferedWhereTheyChangeTheFrame) {
    const auto offered = [&](UINT id) { return Offered(frame, id); };
    // The rows run in order on one window, each starting from the state the last one left. When
    // minimised both commands are offered, since either would change the frame; in the normal
    // state only maximising would.
    const struct {
        int show;
        bool maximise, restore;
    } cases[] = {{SW_SHOWNORMAL, true, false},
                 {SW_MAXIMIZE, false, true},
                 {SW_MINIMIZE, true, true},
                 {SW_RESTORE, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        ::ShowWindow(hwnd, c.show);
        Pump();
        EXPECT_EQ(offered(ID_MAINFRAME_MAXIMIZE), c.maximise);
        EXPECT_EQ(offered(ID_MAINFRAME_RESTORE), c.restore);
    }
}

TEST_F(MainFrameTest, ScreensSwitchThroughTheLayoutAndTheOneShownAtCloseIsKept) {
    ASSERT_TRUE(StartScreenLayout(1));
    struct Case {
        int asked, shown;
    };
    // Unknown screens give the editing screen.
    const Case cases[] = {{2, 2}, {0, 0}, {7, 1}, {2, 2}, {-1, 1}};
    // The unknown screens follow 0 and 2, so the 1 they give cannot be left over from the row
    // before. Mode and layout are both checked, because they must change together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        SetMainScreenMode(c.asked);
        EXPECT_EQ(GetMainScreenMode(), c.shown);
        EXPECT_EQ(GetActiveLayoutNumber(), LayoutNumberFromInt(c.shown));
    }
    ShowDiscScreen();
    EXPECT_EQ(GetMainScreenMode(), 2);
    // Set to another value than the screen shown, so the 2 found after the close can come only
    // from the close itself.
    ProgramValues.pv_InitialTab = 1;
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(ProgramValues.pv_InitialTab, 2) << "the next start shows the disc screen";
    // Without a frame the mode reads as 0 whatever was shown last, which is why the last screen
    // has to be stored before the window goes.
    EXPECT_EQ(GetMainScreenMode(), 0);
    EndScreenLayout();
}

// The screen layout arranges the windows about the frame and leaves the frame itself where it was
// put, maximised or not, through every screen switch.
TEST_F(MainFrameTest, ScreenSwitchesLeaveTheFramesPlaceAndMaximisedState) {
    ::DestroyWindow(hwnd); // this frame came before the layout: a layout window only with one
    Pump();
    ASSERT_TRUE(StartScreenLayout(1));
    // TearDown looks at the members, so the new frame takes the place of the one just destroyed.
    frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(200, 150, 1100, 850))); // above the skin's least size
    hwnd = frame->m_hWnd;
    frame->StartUpDone();
    // Shown in the normal state before its place is read, so the rectangle kept in placed is the
    // one that restoring must give back.
    frame->ShowWindow(SW_SHOWNORMAL);
    CRect placed, now;
    frame->GetWindowRect(&placed);
    EXPECT_EQ(placed.TopLeft(), CPoint(200, 150));
    // The layout started with screen 1, so the order 0, 2, 1 makes every pass a real switch.
    for (int screen : {0, 2, 1}) {
        SetMainScreenMode(screen);
        frame->GetWindowRect(&now);
        EXPECT_EQ(Text(now), Text(placed)) << screen;
    }
    frame->ShowWindow(SW_MAXIMIZE);
    for (int screen : {0, 1}) {
        SetMainScreenMode(screen);
        EXPECT_TRUE(frame->IsZoomed()) << screen;
    }
    frame->ShowWindow(SW_RESTORE);
    SetMainScreenMode(2);
    EXPECT_FALSE(frame->IsZoomed());
    // The frame went through two switches while maximised and one after; had a layout moved it in
    // between, the restored rectangle would differ.
    frame->GetWindowRect(&now);
    EXPECT_EQ(Text(now), Text(placed));
    ::DestroyWindow(hwnd);
    // The frame goes before the layout does, and TearDown then finds no window left to destroy.
    Pump();
    EndScreenLayout();
}

// Cascading and tiling would pull the movie windows out of the places the screen layout gives
// them: greyed while the layout places the client, offered with a movie window where none does.
TEST_F(MainFrameTest, CascadeAndTileAreGreyedWhileTheLayoutPlacesTheMovieWindows) {
    const UINT arranging[] = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT};
    ASSERT_NE(OpenMovie(), nullptr);
    ASSERT_NE(frame->MDIGetActive(), nullptr);
    // The frame made in SetUp came before any layout, so here the movie windows are free to be
    // arranged.
    ASSERT_FALSE(frame->LayoutPlacesClient());
    for (UINT id : arranging)
        EXPECT_TRUE(Offered(frame, id)) << id;
    app.CloseAllDocuments(TRUE);
    ::DestroyWindow(hwnd); // this frame came before the layout: a layout window only with one
    Pump();
    ASSERT_TRUE(StartScreenLayout(1));
    frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(100, 80, 1100, 850)));
    hwnd = frame->m_hWnd;
    frame->StartUpDone();
    frame->ShowWindow(SW_SHOWNORMAL);
    // A movie is open in this half too. The greying therefore comes from the layout and not from
    // there being nothing to arrange.
    ASSERT_NE(OpenMovie(), nullptr);
    ASSERT_NE(frame->MDIGetActive(), nullptr);
    ASSERT_TRUE(frame->LayoutPlacesClient());
    for (UINT id : arranging)
        EXPECT_FALSE(Offered(frame, id)) << id;
    app.CloseAllDocuments(TRUE);
    ::DestroyWindow(hwnd);
    Pump();
    EndScreenLayout();
}

// The frame's MDI client: in the room the bars leave while no layout shows it; once the screen
// layout shows it, its layout window "MDIClient" is placed by the layout, within the same room,
// also after the frame's size changed.
TEST_F(MainFrameTest, TheActiveLayoutPlacesTheClientWithinTheRoomTheBarsLeave) {
    // Gives the client's rectangle in screen coordinates, the same in which the frame reports the
    // room between its bars, so the two can be compared directly.
    auto clientRect = [&] {
        RECT r{};
        ::GetWindowRect(frame->m_hWndMDIClient, &r);
        return r;
    };
    EXPECT_FALSE(frame->LayoutPlacesClient());
    EXPECT_EQ(Text(clientRect()), Text(frame->LayoutRoomOnScreen())) << "the frame's own sizing";

    ::DestroyWindow(hwnd); // this frame came before the layout: a layout window only with one
    Pump();
    ASSERT_TRUE(StartScreenLayout(1));
    frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(100, 80, 1100, 850)));
    hwnd = frame->m_hWnd;
    frame->StartUpDone();
    frame->ShowWindow(SW_SHOWNORMAL);
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    ASSERT_NE(manager, nullptr);
    CLayoutWnd* client = manager->FindWindow(LAYOUT_WINDOW_VISIBLE_MDICLIENT);
    ASSERT_NE(client, nullptr);
    // The layout works on the client's own window and not on a container around it, so placing the
    // layout window moves the movies' room itself.
    EXPECT_EQ(client->GetLayoutHwnd(), frame->m_hWndMDIClient);
    EXPECT_EQ(client->m_name, "MDIClient");
    for (int screen : {0, 1}) {
        SCOPED_TRACE(screen);
        SetMainScreenMode(screen);
        EXPECT_TRUE(frame->LayoutPlacesClient());
        for (int width : {1000, 900}) {
            // Sizes tried are 1000x900 and 900x900 on screen 0, then 1000x850 and 900x850 on
            // screen 1. Each differs from the one before, so a client left at its old size is
            // noticed.
            frame->MoveWindow(100, 80, width, 900 - 50 * screen);
            // Where the layout's rules put the client, kept off the bars.
            tLayoutRectMap rects;
            // The expected place is calculated afresh from the active layout's rules for the
            // present size and then cut to the room between the bars. A rule that reaches under a
            // bar must not put the client there.
            manager->GetActiveLayout()->Calculate(&rects, 12, nullptr, 0);
            ASSERT_EQ(rects.count(LAYOUT_WINDOW_VISIBLE_MDICLIENT), 1u);
            const RECT room = frame->LayoutRoomOnScreen();
            RECT wanted;
            IntersectRect(&wanted, &rects[LAYOUT_WINDOW_VISIBLE_MDICLIENT], &room);
            EXPECT_EQ(Text(clientRect()), Text(wanted)) << width;
            EXPECT_EQ(wanted.bottom, room.bottom) << "the skin's client reaches down to the status line";
        }
    }
    ::DestroyWindow(hwnd);
    Pump();
    EndScreenLayout();
}

TEST_F(MainFrameTest, ClosingIsRefusedWhilePlayingAndAsksForEachModifiedMovie) {
    CDocument* first = OpenMovie();
    CDocument* second = OpenMovie();
    ASSERT_TRUE(first && second);
    const std::string firstPath = settings.dir.file("Film.mvp");
    // Only the first movie gets a path. The second stays without a file and so must not appear in
    // the list for the next start.
    first->SetPathName(firstPath.c_str(), FALSE);
    // A use counted during the run, and one stored by an earlier run.
    CUsageCounters counters;
    const std::string countersFile = settings.dir.file("UsageCounters.ini");
    counters.SetFile(countersFile.c_str());
    ::WritePrivateProfileStringA("MODULES", "Export_BUTTON", "2,2", countersFile.c_str());
    // One use is counted in memory beside the stored "2,2"; added once, they give the "3,3"
    // expected after the close.
    counters.Count("Export", "MODULES", 0, 1, 1);
    SetUsageCounters(&counters);
    first->SetModifiedFlag(TRUE);
    second->SetModifiedFlag(TRUE);
    {
        // An answer is prepared although none may be needed: the refusal while playing has to come
        // before any question about the movies.
        shelltest::ScriptedAnswers answers(IDNO);
        SetPlayingFlag(true);
        ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(::IsWindow(hwnd)) << "refused while playing";
        EXPECT_TRUE(answers.asked.empty());
        SetPlayingFlag(false);
    }
    {
        // "Annuler" keeps the frame and every movie.
        shelltest::ScriptedAnswers answers(IDCANCEL);
        ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(::IsWindow(hwnd));
        // Two movies are modified but one question is asked: the first "Annuler" ends the closing,
        // and neither movie has been closed by then.
        EXPECT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(app.GetOpenDocumentCount(), 2);
    }
    {
        shelltest::ScriptedAnswers answers(IDNO);
        ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
        EXPECT_EQ(answers.asked.size(), 2u) << "one question per modified movie";
        EXPECT_FALSE(::IsWindow(hwnd));
        EXPECT_EQ(GetMainFrameWindow(), nullptr);
        // Both the object and the handle read as null once the window is gone, so a service called
        // after the close finds no frame instead of a dead one.
        EXPECT_EQ(GetMainFrameHwnd(), nullptr);
        EXPECT_EQ(app.GetOpenDocumentCount(), 0);
    }
    // The open movies with a file were listed for the next start, and the counted uses were
    // added to the stored totals once, by the close.
    EXPECT_EQ(std::string(CNelk4App::ReadSettingString("LastOpenProjects", "Project1", "")), firstPath);
    EXPECT_EQ(std::string(CNelk4App::ReadSettingString("LastOpenProjects", "Project2", "")), "");
    char stored[32] = {};
    ::GetPrivateProfileStringA("MODULES", "Export_BUTTON", "", stored, sizeof stored, countersFile.c_str());
    EXPECT_STREQ(stored, "3,3");
    // Succeeds with nothing left to add. The uses written by the close must no longer be pending,
    // or this would store "4,4".
    EXPECT_TRUE(counters.WriteAll());
    ::GetPrivateProfileStringA("MODULES", "Export_BUTTON", "", stored, sizeof stored, countersFile.c_str());
    EXPECT_STREQ(stored, "3,3") << "the exit's write adds nothing twice";
    // The counters are a local of this test, so the global must stop pointing at them before it
    // ends.
    SetUsageCounters(nullptr);
    // The placement was written for the next start.
    TMainFramePlacement placement{};
    ASSERT_TRUE(ReadMainFramePlacement(&placement));
    // The width is that of the rectangle the frame was created with, from 0 to 800.
    EXPECT_EQ(placement.rect.right - placement.rect.left, 800);
    EXPECT_FALSE(placement.maximized);
}

TEST_F(MainFrameTest, TheCaptionsButtonsAreTheFramesCommands) {
    CRect window;
    frame->GetWindowRect(&window);
    // A height in the middle of the caption: the top edge plus the frame's border plus half the
    // caption.
    const int y = window.top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    // From the right edge leftwards: close, maximise, minimise, then the title.
    std::vector<int> seen;
    // Walks 119 pixels to the left and notes a command only when it changes, so the list holds the
    // buttons in their order however wide they are. Gaps between them give 0 and are skipped.
    for (int x = window.right - 1; x > window.right - 120; --x) {
        const int command = frame->CaptionButtonAt(CPoint(x, y));
        if (command && (seen.empty() || seen.back() != command))
            seen.push_back(command);
    }
    EXPECT_EQ(seen, (std::vector<int>{ID_MAINFRAME_CLOSE, ID_MAINFRAME_MAXIMIZE, ID_MAINFRAME_MINIMIZE}));
    EXPECT_EQ(frame->CaptionButtonAt(CPoint(window.left + 30, y)), 0);
    // A press on the close button closes the frame.
    int x = window.right - 1;
    // Looks for a point the frame itself reports as the close button, so the press does not depend
    // on the button's size.
    while (frame->CaptionButtonAt(CPoint(x, y)) != int(ID_MAINFRAME_CLOSE))
        --x;
    ::SendMessageA(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(x, y));
    // Only after the queue is empty must the window be gone; the press need not close it while it
    // is still being handled.
    Pump();
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(MainFrameTest, ACloseDuringTheStartUpRunsOnceItHasEnded) {
    ::DestroyWindow(hwnd);
    Pump();
    // StartUpDone is deliberately not called yet, so this frame is still starting when the closes
    // arrive.
    frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(0, 0, 640, 480)));
    hwnd = frame->m_hWnd;
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    ::SendMessageA(hwnd, WM_CLOSE, 0, 0);
    Pump();
    // Pumping does not help the close along: it stays held back until the start-up is reported as
    // finished. Two requests are sent to show that they end in one orderly close.
    EXPECT_TRUE(::IsWindow(hwnd));
    frame->StartUpDone();
    Pump();
    EXPECT_FALSE(::IsWindow(hwnd));
}

// The program's own application, or one with an OnCmdMsg of its own, in front of a frame without
// a movie window.
class COwnRoutingApp : public CNelk4App {
public:
    // Takes one id outside any message map and leaves the rest to the base class. As with the
    // documents above, only a command really carried out is recorded.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nID != kAppOnly)
            return CNelk4App::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
        if (nCode == CN_COMMAND && !pHandlerInfo)
            g_route.push_back("own routing");
        return TRUE;
    }
};

// Runs the same steps for an application with plain maps and for one with its own routing, as the
// frame may take a shorter way for the first. The frame is made by hand, since the fixture would
// bring its own application.
template <class App>
void RunTableCommandsWithout(const char* appName) {
    SCOPED_TRACE(appName);
    shelltest::SettingsFile settings;
    App app;
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->CreateMainFrame(CRect(0, 0, 800, 600)));
    HWND hwnd = frame->m_hWnd;
    frame->StartUpDone();

    // An OnCmdMsg of the application's own is asked before the table.
    constexpr bool ownRouting = std::is_same_v<App, COwnRoutingApp>;
    g_route.clear();
    ::SendMessageA(hwnd, WM_COMMAND, kAppOnly, 0);
    EXPECT_EQ(g_route.size(), ownRouting ? 1u : 0u);

    // A disabled command is refused; an enabled one runs, and may send commands of its own.
    void (*const previewIn)() = GetMainFrameCommandHandler(33396);
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    // The disabled command gets a recording handler. If it ran in spite of being disabled,
    // "preview in" would show up in the route and the comparison would fail.
    ASSERT_TRUE(SetMainFrameCommandHandler(33396, [] { g_route.push_back("preview in"); }));
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] {
        ::SendMessageA(GetMainFrameHwnd(), WM_COMMAND, 33396, 0);
        ::SendMessageA(GetMainFrameHwnd(), WM_COMMAND, MAKEWPARAM(kAppOnly, 1), 0);
        g_route.push_back("guide");
    }));
    g_route.clear();
    for (WORD source : {0, 1})
        ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_GUIDE, source), 0);
    // With its own routing: 33396 is refused, kAppOnly gives "own routing", then the handler
    // records "guide". With the plain application nobody takes kAppOnly and "guide" stands alone.
    const std::vector<std::string> once =
        ownRouting ? std::vector<std::string>{"own routing", "guide"} : std::vector<std::string>{"guide"};
    // The command is sent once as from a menu and once as from a key, so the whole sequence is
    // expected twice over.
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(g_route, twice);

    // A handler that destroys the frame: the routing leaves the gone frame alone.
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { ::DestroyWindow(GetMainFrameHwnd()); }));
    ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
    EXPECT_FALSE(::IsWindow(hwnd));
    // The handler destroyed the frame while a menu command was being handled; the mark must be off
    // nevertheless.
    EXPECT_FALSE(IsCurrentMessageMenuCommand());
    SetMainFrameCommandHandler(33396, previewIn);
    SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
    Pump();
}

TEST(MainFrameRouting, WithoutAMovieTableCommandsRunWhenEnabledWhateverTheApplication) {
    RunTableCommandsWithout<CNelk4App>("the program's application");
    RunTableCommandsWithout<COwnRoutingApp>("an application with its own OnCmdMsg");
}

// An application with an OnCmdMsg of its own that takes nothing of the table: with a movie open,
// it is asked as the movie window and the frame each ask it, then the table runs the command.
class CAskedApp : public CNelk4App {
public:
    int asked = 0;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // Counts real commands only. Questions about the state or the handler of the command pass
        // through uncounted, so the tests can demand exact numbers.
        if (nID == ID_MAINFRAME_GUIDE && nCode == CN_COMMAND && !pHandlerInfo)
            ++asked;
        return CNelk4App::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};

// A main frame of its own with plain movies, whose guide command the table takes, for an
// application made by the test.
struct GuideFrame {
    explicit GuideFrame(CWinApp& app) {
        movies = new CMultiDocTemplate(2001, RUNTIME_CLASS(CRouteDoc), RUNTIME_CLASS(CRouteChild),
                                       RUNTIME_CLASS(CRouteView));
        app.AddDocTemplate(movies);
        auto* frame = new CMainFrame;
        // The result is kept for the test to assert on, because a fatal gtest assertion cannot be
        // used in a constructor.
        created = frame->CreateMainFrame(CRect(0, 0, 800, 600));
        hwnd = frame->m_hWnd;
        frame->StartUpDone();
        SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, [] { g_route.push_back("table"); });
    }
    ~GuideFrame() {
        // The table outlasts this frame, so its former handler is put back before the window goes.
        SetMainFrameCommandHandler(ID_MAINFRAME_GUIDE, guide);
        ::DestroyWindow(hwnd);
        Pump();
    }
    // Who took one guide command.
    std::vector<std::string> Guide() const {
        // Cleared before sending and returned as a copy, so the result is not touched by later
        // commands.
        g_route.clear();
        ::SendMessageA(hwnd, WM_COMMAND, ID_MAINFRAME_GUIDE, 0);
        return g_route;
    }
    // The initialiser runs before the constructor's body and so catches the table's handler before
    // the body replaces it.
    void (*const guide)() = GetMainFrameCommandHandler(ID_MAINFRAME_GUIDE);
    CMultiDocTemplate* movies = nullptr;
    HWND hwnd = nullptr;
    bool created = false;
};

TEST(MainFrameRouting, WithAMovieAnApplicationOfItsOwnRoutingIsAskedTwiceBeforeTheTable) {
    shelltest::SettingsFile settings;
    CAskedApp app;
    GuideFrame frame(app);
    ASSERT_TRUE(frame.created);
    // The change goes both ways, from no movie to one and back, so a way kept for one state would
    // show in the other.
    for (bool movie : {false, true, false}) {
        SCOPED_TRACE(movie ? "a movie open" : "no movie");
        CDocument* doc = movie ? frame.movies->OpenDocumentFile(nullptr, TRUE) : nullptr;
        for (int command = 0; command < 2; ++command) {
            app.asked = 0;
            EXPECT_EQ(frame.Guide(), std::vector<std::string>{"table"});
            // With a movie the application is asked twice, for the movie window and for the frame;
            // without one the frame alone asks. The second command must give the same count, so a
            // kept way may not leave out an application with its own routing.
            EXPECT_EQ(app.asked, movie ? 2 : 1);
        }
        if (doc)
            doc->OnCloseDocument();
    }
}

TEST(MainFrameRouting, AnApplicationMadeAfterAWayWasKeptIsAskedByTheNextCommand) {
    shelltest::SettingsFile settings;
    CNelk4App app;
    GuideFrame frame(app);
    ASSERT_TRUE(frame.created);
    CDocument* doc = frame.movies->OpenDocumentFile(nullptr, TRUE);
    ASSERT_NE(doc, nullptr);
    // The second command runs over the way kept by the first. That way leads past the plain
    // application, which the next step makes out of date.
    for (int command = 0; command < 2; ++command)
        EXPECT_EQ(frame.Guide(), std::vector<std::string>{"table"});
    {
        // While this object exists it is the application the commands ask. It ends with the block,
        // and the command after the block must no longer reach it.
        CAskedApp other;
        for (int command = 0; command < 2; ++command) {
            EXPECT_EQ(frame.Guide(), std::vector<std::string>{"table"});
            // The count is not reset between the commands: 2 after the first and 4 after the
            // second.
            EXPECT_EQ(other.asked, 2 * (command + 1));
        }
    }
    // The other application has gone: no application is asked.
    EXPECT_EQ(frame.Guide(), std::vector<std::string>{"table"});
    doc->OnCloseDocument();
}

TEST(MainFramePlacement, APlaceOnNoMonitorIsMovedOntoThePrimaryALargerOneShrinksAndSavingCanBeOff) {
    shelltest::SettingsFile settings;
    // A rectangle of 1000 by 700 far outside any usual screen. It has to be moved into view with
    // its width unchanged.
    RECT off{-5000, -5000, -4000, -4300};
    EXPECT_TRUE(FitRectToMonitors(&off));
    EXPECT_NE(::MonitorFromRect(&off, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(off.right - off.left, 1000);
    RECT on{10, 10, 500, 400};
    EXPECT_FALSE(FitRectToMonitors(&on));
    EXPECT_EQ(on.left, 10);

    // On a monitor: a window larger than the work area shrinks to it, one that only reaches over
    // an edge keeps its place unless it is to stand wholly inside (the first start's place).
    MONITORINFO info{};
    // The structure's size must be filled in before the call, or GetMonitorInfo fails.
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetMonitorInfoA(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const RECT work = info.rcWork;
    const LONG w = work.right - work.left, h = work.bottom - work.top;
    // 300 wider than the work area and half as high. Only the width has to give way: left and
    // right end at the work area's edges, while top and height stay.
    RECT wide{work.left + 40, work.top + 30, work.left + 40 + w + 300, work.top + 30 + h / 2};
    EXPECT_TRUE(FitRectToMonitors(&wide));
    EXPECT_EQ(wide.left, work.left);
    EXPECT_EQ(wide.right, work.right);
    EXPECT_EQ(wide.top, work.top + 30);
    EXPECT_EQ(wide.bottom - wide.top, h / 2);
    // 200 wide with 100 of them beyond the right edge. Without the second argument it stays and
    // FALSE is returned; with it the window moves left by 100 and keeps its width.
    RECT over{work.right - 100, work.top + 10, work.right + 100, work.top + 210};
    EXPECT_FALSE(FitRectToMonitors(&over));
    EXPECT_EQ(over.right, work.right + 100);
    EXPECT_TRUE(FitRectToMonitors(&over, true));
    EXPECT_EQ(over.right, work.right);
    EXPECT_EQ(over.right - over.left, 200);
    EXPECT_EQ(over.top, work.top + 10);
    RECT inside{work.left + 5, work.top + 5, work.left + 105, work.top + 105};
    EXPECT_FALSE(FitRectToMonitors(&inside, true));

    TMainFramePlacement none{};
    // With nothing stored the read fails, so a first start can be told from a stored place at 0,0.
    EXPECT_FALSE(ReadMainFramePlacement(&none));
    WriteMainFramePlacement({RECT{200, 150, 1000, 750}, true});
    TMainFramePlacement read{};
    ASSERT_TRUE(ReadMainFramePlacement(&read));
    EXPECT_EQ(read.rect.left, 200);
    EXPECT_EQ(read.rect.top, 150);
    EXPECT_TRUE(read.maximized);
    CNelk4App::WriteSettingInt("SaveLayout", "SaveLayout", 0);
    // With saving switched off this write must have no effect; the read that follows still finds
    // the place stored before, with left at 200.
    WriteMainFramePlacement({RECT{0, 0, 300, 300}, false});
    ASSERT_TRUE(ReadMainFramePlacement(&read));
    EXPECT_EQ(read.rect.left, 200) << "not saved with SaveLayout 0";
    // Without a frame the screen is 0 and the services do nothing.
    EXPECT_EQ(GetMainScreenMode(), 0);
    RECT rect{};
    EXPECT_FALSE(GetMainFrameRect(&rect));
}

} // namespace

// A key the table binds without Ctrl or Alt is text while an edit field has it: the field gets
// it, and the same key elsewhere in the frame is the command.
TEST_F(MainFrameTest, PlainKeysTypedIntoAnEditFieldStayText) {
    const ACCEL plain{FVIRTKEY, 'Q', ID_MAINFRAME_GUIDE};
    // Added with FVIRTKEY alone, without Ctrl or Alt, which is what makes the key ambiguous
    // between text and command.
    AddMainFrameKeys(&plain, 1);
    HWND edit = ::CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hwnd, nullptr, nullptr,
                                  nullptr);
    ASSERT_NE(edit, nullptr);
    MSG key{};
    key.message = WM_KEYDOWN;
    key.wParam = 'Q';
    key.hwnd = edit;
    // FALSE leaves the message to go on to the field. The same message, addressed to the frame
    // below, is used up as the command and answers TRUE.
    EXPECT_FALSE(frame->PreTranslateMessage(&key));
    key.hwnd = hwnd;
    EXPECT_TRUE(frame->PreTranslateMessage(&key));
    ::DestroyWindow(edit);
}

TEST_F(MainFrameTest, TheArrangersMouseModeGoesToTheMovieAndAnswersTheModeBefore) {
    // The starting point for the answers below: this word belongs to mode 482, which the first
    // call reports as the mode before.
    SetEditToolWord(1026u); // "Intelli"
    // Without a movie the frame's road takes no mode command: the mode is set alone.
    EXPECT_EQ(SetArrangerMouseMode(483), 482);
    // The tool word follows the mode also when no movie is there to receive the command.
    EXPECT_EQ(GetEditToolWord(), 2u);
    ASSERT_NE(OpenMovie(), nullptr);
    struct Case {
        int32_t mode;
        int32_t before;
        uint32_t word;
        std::vector<std::string> route;
    };
    // The rows build on one another: each expects the mode of the row before as its answer. The
    // two invalid modes both answer 482, which shows that the first of them changed nothing.
    const Case cases[] = {
        {484, 483, 4u, {"child 484"}},      // "Rubber"
        {488, 484, 262144u, {"child 488"}}, // the last mode
        {482, 488, 1026u, {"child 482"}},
        {999, 482, 1026u, {}}, // no mode: nothing changes, nothing is sent
        {0, 482, 1026u, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Cleared for each row, so the empty routes of the last two prove that no command was sent
        // for an invalid mode.
        g_route.clear();
        EXPECT_EQ(SetArrangerMouseMode(c.mode), c.before);
        EXPECT_EQ(GetEditToolWord(), c.word);
        EXPECT_EQ(g_route, c.route);
    }
}

TEST_F(MainFrameTest, OwnersFillTheEditEffectsAndExtrasMenus) {
    const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'Z', 33070}};
    // Added before the menu is set, because an entry's text carries its key: 33070 becomes
    // "Annuler", a tab and "Ctrl+Z".
    AddMainFrameKeys(keys, 1);
    auto entries = [](UINT menuId) {
        std::vector<std::string> out;
        // A menu that is not registered gives an empty list, so a missing menu fails the
        // comparison instead of stopping the test.
        if (const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(menuId)))
            for (const auto& item : menu->items[0].popup)
                out.push_back(item.id ? std::to_string(item.id) + " " + item.text : "-");
        return out;
    };
    // Separators only between entries; a command without a string is left out.
    const UINT edit[] = {0, 33070, 0, 0, 4242, 33486, 0};
    ASSERT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EDIT, edit, 7));
    EXPECT_EQ(entries(IDR_MENU_EDIT),
              (std::vector<std::string>{"33070 Annuler\tCtrl+Z", "-", "33486 Copie les objets sélectionnés"}));
    // A submenu holds the entries up to its end; one without entries is left out.
    const UINT nested[] = {33070, 0, MainFrameSubmenu(16111), 57634, 0, kMainFrameSubmenuEnd,
                           MainFrameSubmenu(16112), 4242, kMainFrameSubmenuEnd, 0};
    ASSERT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EDIT, nested, int(std::size(nested))));
    const win32::MenuTemplate* withSub = win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_EDIT));
    ASSERT_NE(withSub, nullptr);
    // A reference into the registered menu; it is used up before the menu is set again further
    // down.
    const auto& top = withSub->items[0].popup;
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].id, 33070u);
    EXPECT_EQ(top[1].id, 0u);
    EXPECT_EQ(top[2].text, "Plage");
    ASSERT_EQ(top[2].popup.size(), 1u);
    EXPECT_EQ(top[2].popup[0].id, 57634u);
    EXPECT_EQ(top[2].popup[0].text, "Copier plage");
    const UINT effects[] = {33444};
    ASSERT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EFFECTS, effects, 1));
    EXPECT_EQ(entries(IDR_MENU_EFFECTS), (std::vector<std::string>{"33444 Symétrie verticale"}));
    // The frame's own menus are not the owners'; no commands take a menu away.
    EXPECT_FALSE(SetMainFrameOwnerMenu(IDR_MENU_FILE, edit, 1));
    EXPECT_FALSE(entries(IDR_MENU_FILE).empty());
    // The extras hold the programme guide and the timer dialog after the owners' entries, greyed
    // while nobody takes them.
    const UINT unknown[] = {4242};
    EXPECT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EXTRA, unknown, 1));
    // The one command offered has no string and is left out, yet the menu exists: its two fixed
    // entries do not depend on the owners.
    const std::vector<std::string> extras = entries(IDR_MENU_EXTRA);
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_EQ(extras[0].rfind("36843 Guide des programmes", 0), 0u) << extras[0];
    EXPECT_EQ(extras[1].rfind("34379 Timer", 0), 0u) << extras[1];
    // An empty list removes the menu altogether, so that its button finds nothing to open, rather
    // than leaving an empty one behind.
    EXPECT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EDIT, nullptr, 0));
    EXPECT_EQ(win32::FindMenuTemplate(MAKEINTRESOURCEA(IDR_MENU_EDIT)), nullptr);
    ASSERT_TRUE(SetMainFrameOwnerMenu(IDR_MENU_EFFECTS, nullptr, 0));
}

namespace {

// The entries of a registered menu as "id text", "-" for a separator.
std::vector<std::string> MenuEntries(UINT menuId) {
    // Lists the first menu's top level only; a submenu would appear as its heading without what it
    // holds.
    std::vector<std::string> out;
    if (const win32::MenuTemplate* menu = win32::FindMenuTemplate(MAKEINTRESOURCEA(menuId)))
        for (const auto& item : menu->items[0].popup)
            out.push_back(item.id ? std::to_string(item.id) + " " + item.text : "-");
    return out;
}

} // namespace

TEST_F(MainFrameTest, TheMenusHoldTheirCommandsWithTheirKeysWhetherTheirOwnersAreThereOrNot) {
    // The keys as the movies' commands add them.
    const ACCEL keys[] = {{FVIRTKEY, 'A', 33275}, {FVIRTKEY | FCONTROL, 'S', 33116}};
    // Added before the menus are registered, since the expected texts below carry these keys after
    // the tab.
    AddMainFrameKeys(keys, 2);
    RegisterMainFrameMenus();
    // Nothing takes saving, exporting or the disc screen here: they stay on the menu (greyed).
    EXPECT_EQ(MenuEntries(IDR_MENU_FILE),
              (std::vector<std::string>{"33114 Nouveau film", "33115 Charger film...",
                                        "33116 Enregistrer le film\tCtrl+S", "57604 Enregistrer sous...",
                                        "33134 Enregistrer tout", "-", "36858 Importer...",
                                        "33473 Exporter le film...", "34170 Transfert DV...",
                                        "33406 Reproduction audio/vidéo...", "34229 Enregistrement", "-",
                                        "1076 Graver", "-", "57665 Quitter"}));
    EXPECT_EQ(MenuEntries(IDR_MENU_SERVICES),
              (std::vector<std::string>{"33275 Paramètres du programme...\tA", "-",
                                        "35304 Mémoire vidéo...\tCtrl+Maj+Alt+A"}));
    EXPECT_EQ(
        MenuEntries(IDR_MENU_WIZARD),
        (std::vector<std::string>{"33499 Assistant de suppression...\tCtrl+Maj+Suppr", "34750 Cadenzo..."}));
    // The online services name their entries as the client captions them, with the access data.
    SetMainFrameServiceListUpdated(+[] {});
    // The menu is read next without being registered again, so setting the entries has to rebuild
    // it. The line for the access data comes with them although it is not in the list.
    SetMainFrameServiceEntries({{7426, CString("Charger dans l'album en ligne...")}});
    EXPECT_EQ(MenuEntries(IDR_MENU_SERVICES),
              (std::vector<std::string>{"7426 Charger dans l'album en ligne...", "52012 Données d'accès en ligne...",
                                        "-", "33275 Paramètres du programme...\tA", "-",
                                        "35304 Mémoire vidéo...\tCtrl+Maj+Alt+A"}));
    // Hook and entries are both taken back, and the menu must return to its earlier form, without
    // the service lines and their separator.
    SetMainFrameServiceListUpdated(nullptr);
    SetMainFrameServiceEntries({});
    EXPECT_EQ(MenuEntries(IDR_MENU_SERVICES),
              (std::vector<std::string>{"33275 Paramètres du programme...\tA", "-",
                                        "35304 Mémoire vidéo...\tCtrl+Maj+Alt+A"}));
    struct Case {
        UINT id;
        bool enabled;
    };
    // Commands nobody takes are greyed; the frame's own run.
    const Case cases[] = {{33116, false},
                          {57604, false},
                          {33473, false},
                          {ID_MAINFRAME_BURN_TAB, false},
                          {ID_MAINFRAME_RECORDING, false},
                          {33275, true},
                          {ID_TOOLS_HARDDISK_CLEANING, true},
                          {ID_MAINFRAME_EXIT, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        struct Probe : CCmdUI {
            bool enabled = true;
            void Enable(BOOL on) override {
                enabled = on != FALSE;
                // The override replaces the base class's Enable, which would have set this flag.
                // DoUpdate reads it: without it an answered command would be judged a second time,
                // by whether a handler can be found.
                m_bEnableChanged = TRUE;
            }
        } probe;
        probe.m_nID = c.id;
        // As an opening menu asks: what no target takes is disabled.
        probe.DoUpdate(frame, TRUE);
        EXPECT_EQ(probe.enabled, c.enabled);
    }
}

TEST_F(MainFrameTest, TheScreensTabsSwitchTheScreenAndTheDiscScreensOwnerMayRefuseIt) {
    ASSERT_TRUE(StartScreenLayout(1));
    // Asks for a tab's mark as the tool bar would. The value -1 means that nobody answered, which
    // differs from an answer of "not checked"; the empty Enable keeps the base class from acting
    // on a menu or control.
    auto checked = [this](UINT tab) {
        struct Probe : CCmdUI {
            int check = -1;
            void Enable(BOOL) override {}
            void SetCheck(int on) override { check = on; }
        } probe;
        probe.m_nID = tab;
        frame->OnCmdMsg(tab, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        return probe.check;
    };
    // A click on a tab is its command, as the tool bar sends it.
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_IMPORT_TAB, BN_CLICKED), LPARAM(hwnd));
    EXPECT_EQ(GetMainScreenMode(), 0);
    EXPECT_EQ(GetActiveLayoutNumber(), LayoutNumberFromInt(0));
    EXPECT_EQ(checked(ID_MAINFRAME_IMPORT_TAB), 1);
    EXPECT_EQ(checked(ID_MAINFRAME_EDIT_TAB), 0);
    // With 1 as second argument the switch goes through the tab's command and not straight to the
    // screen, so the screen's owner has a say in it.
    SetMainScreenMode(1, 1);
    EXPECT_EQ(GetMainScreenMode(), 1);
    EXPECT_EQ(checked(ID_MAINFRAME_EDIT_TAB), 1);
    // Without the disc host the disc screen's tab does nothing.
    SetMainScreenMode(2, 1);
    // The disc tab has no handler yet, so the request ends there and the editing screen stays.
    EXPECT_EQ(GetMainScreenMode(), 1);
    // Its owner enters the screen, or refuses and the frame stays.
    static bool enters = false;
    static int asked = 0;
    asked = 0;
    ASSERT_TRUE(SetMainFrameCommandHandler(ID_MAINFRAME_BURN_TAB, [] {
        ++asked;
        if (enters)
            ShowDiscScreen();
    }));
    enters = false;
    SetMainScreenMode(2, 1);
    EXPECT_EQ(GetMainScreenMode(), 1);
    enters = true;
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_BURN_TAB, BN_CLICKED), LPARAM(hwnd));
    // One question came from SetMainScreenMode and one from the click: both roads pass the owner.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(GetMainScreenMode(), 2);
    EXPECT_EQ(GetActiveLayoutNumber(), LayoutNumberFromInt(2));
    EXPECT_EQ(checked(ID_MAINFRAME_BURN_TAB), 1);
    EXPECT_EQ(checked(ID_MAINFRAME_EDIT_TAB), 0);
    // And back.
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ID_MAINFRAME_EDIT_TAB, BN_CLICKED), LPARAM(hwnd));
    EXPECT_EQ(GetMainScreenMode(), 1);
    EXPECT_EQ(GetActiveLayoutNumber(), LayoutNumberFromInt(1));
    // The handler belongs to the table and would outlast the test, so the disc tab goes back to
    // having no owner.
    SetMainFrameCommandHandler(ID_MAINFRAME_BURN_TAB, nullptr);
    EndScreenLayout();
}
