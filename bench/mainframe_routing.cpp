// 10,000 WM_COMMANDs sent to the main frame and routed (enabled check, then active movie, frame,
// application, the frame's own commands) to one of the program's own command handlers, "Fermer les
// menus" (it closes an open menu, none here), beside 10,000 direct calls of that same handler, both
// without a movie window and with one open (its window, view and document take other commands,
// not this one; once more with a document that routes by an OnCmdMsg of its own and declares the
// ids it answers itself, as the program's does, and once with one that does not); and one idle
// update pass of the frame's command states beside the update handlers called directly. No outside
// program routes these commands: both pairs are two forms of our own code (routed beside direct), they
// show what the routing costs, and name no goal.
#include "shell/AppObject.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"

#include <afxcmdroute.h>
#include <afxpriv.h>
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kCommands = 10000;
constexpr UINT kCommand = ID_MAINFRAME_HIDE_POPUPS;

HWND g_frame = nullptr;
CMultiDocTemplate* g_movies = nullptr;
CMultiDocTemplate* g_ownRoutingMovies = nullptr;
CMultiDocTemplate* g_undeclaredMovies = nullptr;

// A movie window as the frame holds one: its window, view and document have commands of their own.
constexpr UINT kMovieCommand = 5001;
class CBenchMovie : public CDocument {
    DECLARE_DYNCREATE(CBenchMovie)
protected:
    afx_msg void OnMovieCommand() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchMovie, CDocument)
BEGIN_MESSAGE_MAP(CBenchMovie, CDocument)
ON_COMMAND(kMovieCommand, &CBenchMovie::OnMovieCommand)
END_MESSAGE_MAP()

// A movie document with a routing of its own in front of its maps, as the program's has: it
// declares the ids it answers itself, as the program's does.
class CBenchOwnRoutingMovie : public CBenchMovie {
    DECLARE_DYNCREATE(CBenchOwnRoutingMovie)
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (AnswersItself(nID))
            return TRUE;
        return CBenchMovie::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    static bool AnswersItself(unsigned id) { return id == kMovieCommand + 3; }
};
IMPLEMENT_DYNCREATE(CBenchOwnRoutingMovie, CBenchMovie)

// The same document without the declaration: every command asks its routing.
class CBenchUndeclaredMovie : public CBenchOwnRoutingMovie {
    DECLARE_DYNCREATE(CBenchUndeclaredMovie)
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        return CBenchOwnRoutingMovie::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};
IMPLEMENT_DYNCREATE(CBenchUndeclaredMovie, CBenchOwnRoutingMovie)

class CBenchMovieView : public CView {
    DECLARE_DYNCREATE(CBenchMovieView)
public:
    void OnDraw(CDC*) override {}

protected:
    afx_msg void OnMovieCommand() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchMovieView, CView)
BEGIN_MESSAGE_MAP(CBenchMovieView, CView)
ON_COMMAND(kMovieCommand + 1, &CBenchMovieView::OnMovieCommand)
END_MESSAGE_MAP()

class CBenchMovieFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CBenchMovieFrame)
protected:
    afx_msg void OnMovieCommand() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CBenchMovieFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CBenchMovieFrame, CMDIChildWnd)
ON_COMMAND(kMovieCommand + 2, &CBenchMovieFrame::OnMovieCommand)
END_MESSAGE_MAP()
void (*volatile g_handler)() = nullptr;

[[gnu::noipa]] void Routed() {
    for (int i = 0; i < kCommands; ++i)
        ::SendMessageA(g_frame, WM_COMMAND, kCommand, 0);
}

// The same loop with a movie window open, a function of its own so that a profile tells the two
// apart.
[[gnu::noipa]] void RoutedWithAMovie() {
    for (int i = 0; i < kCommands; ++i)
        ::SendMessageA(g_frame, WM_COMMAND, kCommand, 0);
}

[[gnu::noipa]] void RoutedWithAnOwnRoutingMovie() {
    for (int i = 0; i < kCommands; ++i)
        ::SendMessageA(g_frame, WM_COMMAND, kCommand, 0);
}

[[gnu::noipa]] void RoutedWithAnUndeclaredMovie() {
    for (int i = 0; i < kCommands; ++i)
        ::SendMessageA(g_frame, WM_COMMAND, kCommand, 0);
}

[[gnu::noinline]] void Direct() {
    for (int i = 0; i < kCommands; ++i)
        g_handler();
}

// One idle pass: the frame and its children asked for their command states.
[[gnu::noinline]] void IdlePass() {
    ::SendMessageA(g_frame, WM_IDLEUPDATECMDUI, TRUE, 0);
}

// The same states asked of the frame's table directly, one per command of its menu buttons.
[[gnu::noinline]] void DirectUpdates() {
    struct Probe : CCmdUI {
        void Enable(BOOL) override {}
    } probe;
    for (UINT id : {ID_MAINFRAME_NEW_MOVIE, ID_MAINFRAME_EXIT, ID_TOOLS_HARDDISK_CLEANING}) {
        probe.m_nID = id;
        RouteMainFrameCommand(id, CN_UPDATE_COMMAND_UI, &probe);
    }
}

void BM_RoutedCommands(benchmark::State& state) {
    for (auto _ : state)
        Routed();
    state.SetItemsProcessed(state.iterations() * kCommands);
}
void BM_RoutedCommandsWithAMovie(benchmark::State& state) {
    CDocument* movie = g_movies->OpenDocumentFile(nullptr, TRUE);
    if (!movie) {
        state.SkipWithError("no movie window");
        return;
    }
    for (auto _ : state)
        RoutedWithAMovie();
    state.SetItemsProcessed(state.iterations() * kCommands);
    movie->OnCloseDocument();
}
void BM_DirectCalls(benchmark::State& state) {
    for (auto _ : state)
        Direct();
    state.SetItemsProcessed(state.iterations() * kCommands);
}

void BM_IdlePass(benchmark::State& state) {
    for (auto _ : state)
        IdlePass();
}
void BM_DirectUpdates(benchmark::State& state) {
    for (auto _ : state)
        DirectUpdates();
}

double Seconds(void (*loop)(), int repeat = 1) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeat; ++i)
        loop();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutedCommands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoutedCommandsWithAMovie)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectUpdates);
BENCHMARK(BM_IdlePass);

int main(int argc, char** argv) {
    CNelk4App app;
    g_movies = new CMultiDocTemplate(2001, RUNTIME_CLASS(CBenchMovie), RUNTIME_CLASS(CBenchMovieFrame),
                                     RUNTIME_CLASS(CBenchMovieView));
    app.AddDocTemplate(g_movies);
    g_ownRoutingMovies = new CMultiDocTemplate(2002, RUNTIME_CLASS(CBenchOwnRoutingMovie),
                                               RUNTIME_CLASS(CBenchMovieFrame), RUNTIME_CLASS(CBenchMovieView));
    app.AddDocTemplate(g_ownRoutingMovies);
    AfxDeclareOwnCommandIds(typeid(CBenchOwnRoutingMovie), &CBenchOwnRoutingMovie::AnswersItself);
    g_undeclaredMovies = new CMultiDocTemplate(2003, RUNTIME_CLASS(CBenchUndeclaredMovie),
                                               RUNTIME_CLASS(CBenchMovieFrame), RUNTIME_CLASS(CBenchMovieView));
    app.AddDocTemplate(g_undeclaredMovies);
    auto* frame = new CMainFrame;
    if (!frame->CreateMainFrame(CRect(0, 0, 800, 600)))
        return 1;
    g_frame = frame->m_hWnd;
    g_handler = GetMainFrameCommandHandler(kCommand);
    if (!g_handler)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double routed = 1e9, direct = 1e9, idle = 1e9, updates = 1e9, withMovie = 1e9, withOwnRouting = 1e9,
           withUndeclared = 1e9;
    for (int round = 0; round < 5; ++round) {
        direct = std::min(direct, Seconds(Direct));
        routed = std::min(routed, Seconds(Routed));
        idle = std::min(idle, Seconds(IdlePass, 1000));
        updates = std::min(updates, Seconds(DirectUpdates, 1000));
    }
    // The fastest of five rounds of a loop with a movie of the template open.
    auto withAMovieOf = [&direct](CMultiDocTemplate* movies, void (*loop)(), double& fastest) {
        CDocument* movie = movies->OpenDocumentFile(nullptr, TRUE);
        if (!movie)
            return false;
        for (int round = 0; round < 5; ++round) {
            direct = std::min(direct, Seconds(Direct));
            fastest = std::min(fastest, Seconds(loop));
        }
        movie->OnCloseDocument();
        return true;
    };
    if (!withAMovieOf(g_movies, RoutedWithAMovie, withMovie) ||
        !withAMovieOf(g_ownRoutingMovies, RoutedWithAnOwnRoutingMovie, withOwnRouting) ||
        !withAMovieOf(g_undeclaredMovies, RoutedWithAnUndeclaredMovie, withUndeclared))
        return 1;
    std::printf("routed WM_COMMAND / direct call: %.2fx (%.1f ns vs %.1f ns per command; two forms of our own code, no outside peer, no goal)\n",
                routed / direct, routed * 1e9 / kCommands, direct * 1e9 / kCommands);
    std::printf(
        "with a movie window open, routed WM_COMMAND / direct call: %.2fx (%.1f ns vs %.1f ns per command; "
        "two forms of our own code, no outside peer, no goal)\n",
        withMovie / direct, withMovie * 1e9 / kCommands, direct * 1e9 / kCommands);
    std::printf("with a movie whose document routes by an OnCmdMsg of its own (declaring the ids it answers), routed "
                "WM_COMMAND / direct call: %.2fx "
                "(%.1f ns vs %.1f ns per command; two forms of our own code, no outside peer, no goal)\n",
                withOwnRouting / direct, withOwnRouting * 1e9 / kCommands, direct * 1e9 / kCommands);
    std::printf("the same document not declaring the ids it answers, routed WM_COMMAND / direct call: %.2fx "
                "(%.1f ns vs %.1f ns per command; two forms of our own code, no outside peer, no goal)\n",
                withUndeclared / direct, withUndeclared * 1e9 / kCommands, direct * 1e9 / kCommands);
    std::printf("idle update pass / update handlers called directly: %.2fx (%.2f us vs %.2f us per pass; "
                "two forms of our own code, no outside peer, no goal)\n",
                idle / updates, idle * 1e6 / 1000, updates * 1e6 / 1000);
    ::DestroyWindow(g_frame);
    return 0;
}
