// Frames, documents and views: MDI documents made by a template, command routing from the
// active view through its document and frames to the application, titles, closing, and
// CScrollView's scrolling.
#include <afxcmdroute.h>
#include <afxwin.h>

#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The first four commands each have a handler in exactly one class, the view, document, frame and
// application in that order. The last has none, to show what happens when the route runs out.
constexpr UINT ID_VIEW_CMD = 33001, ID_DOC_CMD = 33002, ID_FRAME_CMD = 33003, ID_APP_CMD = 33004,
               ID_NOBODY_CMD = 33005;
// Shared by the handlers below, which append their own name; a test compares the entries to see
// who was reached and in what order.
std::vector<std::string> g_log;

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    // Counts live instances, so tests can see a document being deleted without touching a pointer
    // that may be dead.
    static int alive;
    CTestDoc() { alive++; }
    ~CTestDoc() override { alive--; }
    // Opening a document leaves "new" in the log, so tests that look at commands clear it
    // afterwards. With failNew set, the refusal comes after the base class has succeeded, the late
    // kind of failure the template has to undo.
    BOOL OnNewDocument() override {
        if (!CDocument::OnNewDocument())
            return FALSE;
        g_log.push_back("new");
        return !failNew;
    }
    // Static because the template creates the document itself and calls OnNewDocument before a
    // test could get hold of the object. A test that sets it has to reset it, or later documents
    // would fail as well.
    static BOOL failNew;

protected:
    afx_msg void OnDocCmd() { g_log.push_back("doc"); }
    // Disabling the command here also blocks OnDocCmd: the framework asks this handler before it
    // carries the command out.
    afx_msg void OnUpdateDocCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};
int CTestDoc::alive = 0;
BOOL CTestDoc::failNew = FALSE;
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
ON_COMMAND(ID_DOC_CMD, &CTestDoc::OnDocCmd)
ON_UPDATE_COMMAND_UI(ID_DOC_CMD, &CTestDoc::OnUpdateDocCmd)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    int initialUpdates = 0;
    // Opening a document already raises this, since the base OnInitialUpdate calls OnUpdate. Tests
    // that count notifications set it to zero first.
    int updates = 0;
    int draws = 0;
    void OnDraw(CDC*) override { draws++; }
    void OnInitialUpdate() override {
        initialUpdates++;
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
        updates++;
        CView::OnUpdate(pSender, lHint, pHint);
    }

protected:
    afx_msg void OnViewCmd() { g_log.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND(ID_VIEW_CMD, &CTestView::OnViewCmd)
END_MESSAGE_MAP()

class CTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestChild)
};
IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)

class CTestMain : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CTestMain)
public:
    // Tells TearDown whether the frame still exists, which its own pointer cannot do.
    static int alive;
    CTestMain() { alive++; }
    ~CTestMain() override { alive--; }

protected:
    afx_msg void OnFrameCmd() { g_log.push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
int CTestMain::alive = 0;
IMPLEMENT_DYNCREATE(CTestMain, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CTestMain, CMDIFrameWnd)
ON_COMMAND(ID_FRAME_CMD, &CTestMain::OnFrameCmd)
END_MESSAGE_MAP()

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("Studio") {}

protected:
    afx_msg void OnAppCmd() { g_log.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(ID_APP_CMD, &CTestApp::OnAppCmd)
END_MESSAGE_MAP()

class WinFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // Message boxes are answered with No, so closing a modified document goes ahead without
        // saving.
        previousHook = win32::SetAnswerHook([this](const win32::Question& q) {
            questions.push_back(q);
            return q.kind == "MessageBox" ? IDNO : q.defaultAnswer;
        });
        // Allocated with new because a frame window deletes itself once its window is destroyed;
        // nothing here calls delete on it.
        main = new CTestMain;
        ASSERT_TRUE(
            main->Create(nullptr, "Studio", WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CRect(0, 0, 640, 480)));
        app.m_pMainWnd = main;
        // The three runtime classes are what the template instantiates for each document, which is
        // why each of them is declared with DYNCREATE.
        tmpl = new CMultiDocTemplate(7300, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestChild),
                                     RUNTIME_CLASS(CTestView));
        // The application takes over the template, so the fixture does not delete it.
        app.AddDocTemplate(tmpl);
    }
    void TearDown() override {
        // A test may have closed the frame already, and main would then point to a deleted object.
        if (CTestMain::alive)
            main->DestroyWindow();
        // The main window's end posted the end of the loop.
        MSG msg;
        // Empties the queue so that a leftover WM_QUIT does not end a loop in the next test.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        win32::SetAnswerHook(previousHook);
        win32::ResetInputState();
    }
    // With the notification code and the control handle both zero, the message looks like a menu
    // choice.
    void Command(UINT id) { main->SendMessage(WM_COMMAND, id, 0); }

    CTestApp app;
    CTestMain* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
    win32::AnswerHook previousHook;
    std::vector<win32::Question> questions;
};

// Returns null when no child is open. The cast relies on the template above, which creates
// CTestView and no other view class.
CTestView* ActiveView(CMDIFrameWnd* frame) {
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? static_cast<CTestView*>(child->GetActiveView()) : nullptr;
}

TEST_F(WinFrameTest, NewDocumentGetsAFrameAndAView) {
    EXPECT_EQ(app.OpenDocumentFile(nullptr), nullptr); // the application needs a file name
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(CTestDoc)));
    EXPECT_EQ(doc->GetDocTemplate(), tmpl);
    EXPECT_EQ(doc->GetTitle(), "Sans titre");
    CMDIChildWnd* child = main->MDIGetActive();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CTestChild)));
    CTestView* view = ActiveView(main);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(child->GetMDIFrame(), main);
    EXPECT_EQ(main->GetActiveFrame(), child);
    // The failed call at the top of the test left no document behind to be counted.
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
    // Titles: the child shows the document, the frame "document - title".
    CString text;
    child->GetWindowText(text);
    EXPECT_EQ(text, "Sans titre");
    main->GetWindowText(text);
    EXPECT_EQ(text, "Sans titre - Studio");
    // The view fills the child's client area.
    CRect viewRect, clientRect;
    view->GetWindowRect(&viewRect);
    child->GetClientRect(&clientRect);
    // Sizes are compared rather than positions, since one rectangle is in screen coordinates and
    // the other in client coordinates.
    EXPECT_EQ(viewRect.Width(), clientRect.Width());
    EXPECT_EQ(viewRect.Height(), clientRect.Height());
}

TEST_F(WinFrameTest, CommandsRouteFromTheViewToTheApplication) {
    ASSERT_NE(tmpl->OpenDocumentFile(nullptr), nullptr);
    // Removes the "new" entry left by opening the document.
    g_log.clear();
    for (UINT id : {ID_VIEW_CMD, ID_FRAME_CMD, ID_APP_CMD, ID_NOBODY_CMD})
        Command(id);
    // Four commands were sent and three are logged: the one without a handler goes through the
    // whole route and leaves no trace.
    EXPECT_EQ(g_log, (std::vector<std::string>{"view", "frame", "app"}));
    // The document's update handler disables its command: it is not carried out.
    g_log.clear();
    Command(ID_DOC_CMD);
    EXPECT_TRUE(g_log.empty());

    // Menu items: enabled by handlers, disabled without one (auto-enable).
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, ID_VIEW_CMD, "Vue");
    popup.AppendMenu(MF_STRING, ID_DOC_CMD, "Document");
    popup.AppendMenu(MF_STRING, ID_NOBODY_CMD, "Personne");
    // The message makes the frame refresh each item of the popup, as it would just before the menu
    // is shown.
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
    EXPECT_EQ(popup.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, 0u);
    // The document does have a command handler, but its update handler has the last word and grays
    // the item.
    EXPECT_NE(popup.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_NE(popup.GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, 0u);
}

// The default handling passes WM_MOUSEACTIVATE on to the parent, so a click into this plain window
// can still reach the view that holds it.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

HWND MakePlainChild(HWND parent, const RECT& place) {
    // A static local runs the registration once per process. A second RegisterClassA under the
    // same name would fail, and both windows of the test share the class.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "FramePlainChild";
        return RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExA(0, "FramePlainChild", "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent, nullptr, nullptr, nullptr);
}

TEST_F(WinFrameTest, AClickIntoAViewGivesItTheKeysAndActivatesItsFrame) {
    // A pane of the main frame beside the documents (a docked list) has taken the keys: a click
    // into the active view, or into a window the view holds, gives them back to the view; a click
    // into another document's view activates that document with the keys.
    main->ShowWindow(SW_SHOW);
    main->SetActiveWindow();
    CDocument* first = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(first, nullptr);
    CTestView* view = ActiveView(main);
    ASSERT_NE(view, nullptr);
    // The child is confined to the left 200 pixels so that it covers neither the pane at x = 600
    // nor the place the second document gets later.
    main->MDIGetActive()->MoveWindow(0, 0, 200, 200);
    HWND pane = MakePlainChild(main->m_hWnd, CRect(600, 0, 620, 20));
    HWND inner = MakePlainChild(view->m_hWnd, CRect(20, 20, 60, 60));
    ASSERT_TRUE(pane && inner);
    for (HWND target : {view->m_hWnd, inner}) {
        ::SetFocus(pane);
        // Without the focus on the pane first, the check after the click would pass even if the
        // click did nothing.
        ASSERT_EQ(::GetFocus(), pane);
        win32::InjectClick(target, 5, 5);
        // The injected click waits in the queue until it is pumped; the focus moves while the
        // messages are dispatched.
        win32::PumpPendingMessages();
        EXPECT_EQ(::GetFocus(), view->m_hWnd) << (target == inner ? "the view's window" : "the view");
    }

    ASSERT_NE(tmpl->OpenDocumentFile(nullptr), nullptr);
    // The second frame spans x = 250 to 450 and the first 0 to 200, so the click at (5, 5) of the
    // first view is not caught by the new frame.
    main->MDIGetActive()->MoveWindow(250, 0, 200, 200);
    ASSERT_NE(ActiveView(main), view);
    win32::InjectClick(view->m_hWnd, 5, 5);
    win32::PumpPendingMessages();
    EXPECT_EQ(ActiveView(main), view);
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
}

TEST_F(WinFrameTest, SeveralDocumentsAndFramesOfOneDocument) {
    CDocument* first = tmpl->OpenDocumentFile(nullptr);
    CMDIChildWnd* firstChild = main->MDIGetActive();
    CDocument* second = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CMDIChildWnd* secondChild = main->MDIGetActive();
    EXPECT_NE(firstChild, secondChild);
    EXPECT_EQ(ActiveView(main)->GetDocument(), second);
    main->MDIActivate(firstChild);
    EXPECT_EQ(main->MDIGetActive(), firstChild);
    // With two children open, the next one after the first is the second.
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), secondChild);
    EXPECT_EQ(main->GetMDIChildCount(), 2);

    // Tiled horizontally the frames lie one above the other, each the client's width; vertically
    // side by side, each its height.
    CRect client, a, b;
    ::GetClientRect(main->m_hWndMDIClient, &client);
    const struct {
        int kind;
        bool stacked;
    } tilings[] = {{MDITILE_HORIZONTAL, true}, {MDITILE_VERTICAL, false}};
    for (const auto& tiling : tilings) {
        main->MDITile(tiling.kind);
        firstChild->GetWindowRect(&a);
        secondChild->GetWindowRect(&b);
        // Both sides are booleans: stacked frames must both have the client's width, and side by
        // side at least one must not. The height check below is the mirror image.
        EXPECT_EQ(a.Width() == client.Width() && b.Width() == client.Width(), tiling.stacked) << tiling.kind;
        EXPECT_EQ(a.Height() == client.Height() && b.Height() == client.Height(), !tiling.stacked)
            << tiling.kind;
        EXPECT_EQ(a.left == b.left, tiling.stacked) << tiling.kind;
    }

    // A second frame on the second document numbers the titles.
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_EQ(main->GetMDIChildCount(), 3);
    // The new frame becomes the active one, which is how the test gets hold of it.
    CMDIChildWnd* third = main->MDIGetActive();
    CString text;
    third->GetWindowText(text);
    EXPECT_EQ(text, "Sans titre:2");
    secondChild->GetWindowText(text);
    EXPECT_EQ(text, "Sans titre:1");
    // All views of the document hear of a change but the sender.
    static_cast<CTestView*>(third->GetActiveView())->updates = 0;
    // Both counters are cleared after the frames exist, so the initial updates are not mistaken
    // for the notification.
    static_cast<CTestView*>(secondChild->GetActiveView())->updates = 0;
    second->UpdateAllViews(third->GetActiveView());
    EXPECT_EQ(static_cast<CTestView*>(secondChild->GetActiveView())->updates, 1);
    EXPECT_EQ(static_cast<CTestView*>(third->GetActiveView())->updates, 0);

    // Closing one of its frames keeps the document; the title loses its number.
    third->SendMessage(WM_CLOSE);
    EXPECT_EQ(main->GetMDIChildCount(), 2);
    // The second document still has a view in secondChild, so both documents live on.
    EXPECT_EQ(CTestDoc::alive, 2);
    secondChild->GetWindowText(text);
    EXPECT_EQ(text, "Sans titre");
    // Closing the document closes its frames.
    second->OnCloseDocument();
    EXPECT_EQ(CTestDoc::alive, 1);
    EXPECT_EQ(main->MDIGetActive(), firstChild);
    EXPECT_EQ(app.GetOpenDocumentCount(), 1);
}

// The frame's own thread reads its client's active child directly; another thread asks the client,
// whose thread answers, and hears the same.
TEST_F(WinFrameTest, AnotherThreadHearsTheSameActiveChildAsTheFramesOwn) {
    tmpl->OpenDocumentFile(nullptr);
    tmpl->OpenDocumentFile(nullptr);
    CMDIChildWnd* active = main->MDIGetActive();
    ASSERT_NE(active, nullptr);
    // The second round runs with the child maximized, so both values of the flag are compared
    // across the threads.
    for (bool maximize : {false, true}) {
        SCOPED_TRACE(maximize);
        if (maximize)
            main->MDIMaximize(active);
        // -1 is neither TRUE nor FALSE, so a call that fails to fill in the flag is noticed.
        BOOL ownMaximized = -1;
        EXPECT_EQ(main->MDIGetActive(&ownMaximized), active);
        EXPECT_EQ(ownMaximized, maximize ? TRUE : FALSE);
        // Set after heard has been written, and atomic because the waiting loop reads it from the
        // other thread.
        std::atomic<bool> done{false};
        CMDIChildWnd* heard = nullptr;
        BOOL heardMaximized = -1;
        std::thread other([&] {
            heard = main->MDIGetActive(&heardMaximized);
            done = true;
        });
        // Joining at once would deadlock: the other thread waits for an answer from this one.
        // PeekMessageA delivers messages sent from other threads even with PM_NOREMOVE, and the 10
        // ms limit lets the loop notice done when no message arrives.
        while (!done) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        // The lambda holds references to locals of this round, so the thread has to end before
        // they go out of scope, and before heard is read.
        other.join();
        EXPECT_EQ(heard, active);
        EXPECT_EQ(heardMaximized, ownMaximized);
    }
}

TEST_F(WinFrameTest, FailedNewDocumentLeavesNothingBehind) {
    CTestDoc::failNew = TRUE;
    EXPECT_EQ(tmpl->OpenDocumentFile(nullptr), nullptr);
    // Reset before the checks, since the flag is static and would outlast this test.
    CTestDoc::failNew = FALSE;
    EXPECT_EQ(CTestDoc::alive, 0);
    EXPECT_EQ(main->GetMDIChildCount(), 0);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    // The base class cannot read files by itself.
    EXPECT_EQ(tmpl->OpenDocumentFile("/tmp/nothing.kvo"), nullptr);
    // The failed open has deleted the document object it had created.
    EXPECT_EQ(CTestDoc::alive, 0);
}

TEST_F(WinFrameTest, ClosingTheMainFrameAsksAndEndsTheLoop) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    ASSERT_NE(doc, nullptr);
    // An unmodified document would close without asking, and there would be no question to
    // examine.
    doc->SetModifiedFlag();
    main->SendMessage(WM_CLOSE);
    // The modified document asked to be saved (the answer was no).
    ASSERT_EQ(questions.size(), 1u);
    // The mask drops the icon and default button bits, leaving the set of buttons to compare.
    EXPECT_EQ(questions[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_NE(questions[0].text.find("Sans titre"), std::string::npos);
    EXPECT_EQ(CTestDoc::alive, 0);
    // From here on main is a dead pointer, and TearDown relies on this count to leave it alone.
    EXPECT_EQ(CTestMain::alive, 0);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    MSG msg;
    // The filter looks for WM_QUIT alone, whatever else is still queued.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(WinFrameTest, CancelledSaveQuestionKeepsEverything) {
    CDocument* doc = tmpl->OpenDocumentFile(nullptr);
    doc->SetModifiedFlag();
    // Replaces the hook of the fixture. TearDown restores the one saved before SetUp, so this one
    // need not be put back.
    win32::SetAnswerHook([](const win32::Question&) { return IDCANCEL; });
    main->SendMessage(WM_CLOSE);
    EXPECT_EQ(CTestMain::alive, 1);
    EXPECT_EQ(CTestDoc::alive, 1);
    doc->SetModifiedFlag(FALSE);
}

// ---------------------------------------------------------------------------------------------

class CBigView : public CScrollView {
    DECLARE_DYNCREATE(CBigView)
public:
    // Starts at a value the test does not expect, so a drawing that did not take place cannot pass
    // for a correct one.
    CPoint originSeen{1, 1};
    void OnDraw(CDC* pDC) override { originSeen = pDC->GetViewportOrg(); }
    void OnInitialUpdate() override {
        // After the total come the page, 100 by 80, and the line, 10 by 8; the scroll messages in
        // the test move by these steps.
        SetScrollSizes(MM_TEXT, CSize(1000, 800), CSize(100, 80), CSize(10, 8));
    }
};
IMPLEMENT_DYNCREATE(CBigView, CScrollView)

// A class's declaration of the ids it answers itself: held for exactly that class, replaced by the
// next one, taken away by null; each moves the route number on.
TEST(OwnCommandIdsTest, ADeclarationHoldsForItsClassAloneUntilReplacedOrTakenAway) {
    class CDeclared : public CDocument {};
    class CDerived : public CDeclared {};
    auto answersDoc = [](unsigned id) { return id == ID_DOC_CMD; };
    auto answersView = [](unsigned id) { return id == ID_VIEW_CMD; };
    struct Step {
        AFX_OWNCOMMANDIDS declared;
        AFX_OWNCOMMANDIDS expected;
    };
    // The last step takes away a declaration that is already gone: the lookup stays null, but the
    // counters still have to move.
    const Step steps[] = {{answersDoc, answersDoc}, {answersView, answersView}, {nullptr, nullptr}, {nullptr, nullptr}};
    for (const Step& step : steps) {
        // Both counters are read before the declaration, as the checks below compare them with
        // their values afterwards.
        const uint64_t route = AfxCommandRouteGeneration();
        const unsigned declarations = AfxOwnCommandIdsDeclarations();
        AfxDeclareOwnCommandIds(typeid(CDeclared), step.declared);
        EXPECT_EQ(AfxOwnCommandIdsOf(typeid(CDeclared)), step.expected);
        // The lookup goes by the exact type: neither the class derived from CDeclared nor its base
        // inherits the declaration.
        EXPECT_EQ(AfxOwnCommandIdsOf(typeid(CDerived)), nullptr);
        EXPECT_EQ(AfxOwnCommandIdsOf(typeid(CDocument)), nullptr);
        EXPECT_NE(AfxCommandRouteGeneration(), route);
        EXPECT_NE(AfxOwnCommandIdsDeclarations(), declarations);
    }
}

TEST(WinScrollViewTest, ScrollsWithinTheTotalSize) {
    CCreateContext context;
    // There is no document template here; the frame creates its view from this context while it is
    // being created.
    context.m_pNewViewClass = RUNTIME_CLASS(CBigView);
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Grand", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, nullptr,
                              0, &context));
    // Triggers the view's OnInitialUpdate, where the scroll sizes are set, so it has to come
    // before the size and scroll bar checks.
    frame->InitialUpdateFrame(nullptr, TRUE);
    auto* view = static_cast<CBigView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetStyle() & WS_VSCROLL);
    EXPECT_TRUE(view->GetStyle() & WS_HSCROLL);
    EXPECT_EQ(view->GetTotalSize(), CSize(1000, 800));

    view->ScrollToPosition(CPoint(100, 50));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(100, 50));
    view->Invalidate();
    view->UpdateWindow();
    // Drawing at scroll position (100, 50) moves the origin the opposite way, so the document
    // point (100, 50) lands in the window's top left corner.
    EXPECT_EQ(view->originSeen, CPoint(-100, -50));

    // A line down and a page right.
    view->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    view->SendMessage(WM_HSCROLL, SB_PAGEDOWN, 0);
    // One page right adds 100 to 100, and one line down adds 8 to 50. SB_PAGEDOWN has the same
    // value as SB_PAGERIGHT, so it serves the horizontal bar too.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(200, 58));
    // The end stops at the total less the visible part.
    view->SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    CRect client;
    view->GetClientRect(&client);
    // With a client height of 150, for example, the last position would be 650, which shows rows
    // 650 to 799.
    EXPECT_EQ(view->GetScrollPosition().y, 800 - client.Height());
    // The view is at its lower end, so the position cannot change and the call reports FALSE.
    EXPECT_FALSE(view->OnScrollBy(CSize(0, 10))); // nothing left to scroll
    // The wheel scrolls back up.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_LT(view->GetScrollPosition().y, 800 - client.Height());
    // Takes the view down with it, and the frame object deletes itself.
    frame->DestroyWindow();
}

} // namespace
