// The requesters' hot paths, each beside its peer in the same run:
//  - opening, laying out and closing a message box with four buttons and a check box (skin
//    loaded, text fitted, controls placed) beside the sample build of bench/gui_dialog_build.cpp
//    (60 described controls with placement rules, its template file held, as the requesters'
//    is between runs); goal <= 1.5x; and, for information, beside the same modal run of the
//    default skin's 5-control sample dialog (CWOXSampleSkinDialog.ini);
//  - fitting and wrapping a 4,000-character message beside one DrawText of it with
//    DT_WORDBREAK | DT_CALCRECT in the same font; goal <= 3x;
//  - a worker thread's scripted message box (handed to the GUI thread and back) beside the GUI
//    thread's own; goal <= 2x.
//  - a requester shown and answered headless (the window made, laid out, its button pressed by
//    the answer and the window closed) beside the same requester's window created with the same
//    content and destroyed without a message loop; goal <= 2x.
// Summary line: the pairs of times and their ratios.
#include "BenchDialogSkin.h"

#include <windows.h>

#include "dialogs/ReqTextFit.h"
#include "dialogs/ReqWOXGUI.h"
#include "dialogs/RequesterIds.h"
#include "dialogs/RequesterSetup.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/SkinnedRequesters.h"

#include "core/AppServices.h"

#include "WOXRuviBeautyDialog.h"

#include "win32/messagebox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kSampleTemplate = 7461;

// Every requester runs its window; the window's own question closes it at once.
int Script(const win32::Question& q) {
    if (q.kind == "CReqWOXGUI" || q.kind == "CReq")
        return 0;
    if (q.kind == "Dialog:Movanto")
        return IDC_REQ_BUTTON1;
    if (q.kind.rfind("Dialog:", 0) == 0)
        return IDOK;
    return q.defaultAnswer;
}

int ScriptOne(const win32::Question&) {
    return 1;
}

class CSampleDialog : public CWOXRuvi_BeautyDialog {
public:
    CSampleDialog() : CWOXRuvi_BeautyDialog(kSampleTemplate, nullptr) {}
    BOOL OnInitDialog() override {
        CWOXRuvi_BeautyDialog::OnInitDialog();
        LoadDialogDescription("CWOXSampleSkinDialog.ini", TRUE, nullptr, TRUE);
        return TRUE;
    }
};

void RegisterSample() {
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_CLIPCHILDREN;
    t.caption = "Exemple";
    t.cx = 240;
    t.cy = 150;
    win32::RegisterDialogTemplate(kSampleTemplate, t);
}

void OpenRequester() {
    const char* texts[] = {"Le fichier existe déjà. Voulez-vous le remplacer, le garder sous un autre nom, "
                           "garder les deux ou annuler l'opération ?",
                           "Ne plus afficher ce message.", "Remplacer", "Renommer", "Garder", "Annuler"};
    CReqWOXGUI req;
    req.SetContent(texts, 6, 0x2 | 0x4 | 0x8 | 0x20 | 0x80 | 0x200 | 0x800, 32515, 0);
    req.DoModal();
    benchmark::DoNotOptimize(req.GetAnswer());
}

// The same requester's window made modeless (its template, skin, texts and layout) and destroyed:
// no question, no message loop.
void CreateAndDestroyRequester() {
    const char* texts[] = {"Le fichier existe déjà. Voulez-vous le remplacer, le garder sous un autre nom, "
                           "garder les deux ou annuler l'opération ?",
                           "Ne plus afficher ce message.",
                           "Remplacer",
                           "Renommer",
                           "Garder",
                           "Annuler"};
    CReqWOXGUI req;
    req.SetContent(texts, 6, 0x2 | 0x4 | 0x8 | 0x20 | 0x80 | 0x200 | 0x800, 32515, 0);
    if (!req.Create(IDD_REQ_WOXGUI, nullptr) || !req.GetDlgItem(IDC_REQ_BUTTON1)) {
        std::fprintf(stderr, "the requester's window was not made\n");
        std::exit(1);
    }
    req.DestroyWindow();
}

void OpenSample() {
    CSampleDialog dialog;
    benchmark::DoNotOptimize(dialog.DoModal());
}

benchskin::SampleBuild& TheBuild() {
    static benchskin::SampleBuild build;
    return build;
}

void BuildSample() {
    benchmark::DoNotOptimize(TheBuild().Build());
}

// The message and a DC with the message font.
struct Text {
    std::string message;
    HDC dc = nullptr;
    HFONT font = nullptr;
    Text() {
        const char* words[] = {"le ", "fichier ", "C:\\Films\\Vacances\\plage.avi ", "ne ", "peut ", "être ",
                               "lu, ", "car ", "le ", "disque ", "est ", "plein. "};
        for (size_t i = 0; message.size() < 4000; ++i)
            message += words[i % std::size(words)];
        message.resize(4000);
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        SelectObject(dc, font);
    }
};

Text& TheText() {
    static Text text;
    return text;
}

void FitOnce() {
    HDC dc = TheText().dc;
    const ReqTextFit fit = FitRequesterText(TheText().message, 0, 330, nullptr, "", [dc](const char* t, int n) {
        SIZE s{-1, 0};
        GetTextExtentPoint32A(dc, t, n, &s);
        return s;
    });
    benchmark::DoNotOptimize(fit.blockHeight);
}

void DrawTextOnce() {
    RECT r{0, 0, 560, 0};
    benchmark::DoNotOptimize(DrawTextA(TheText().dc, TheText().message.c_str(), -1, &r, DT_WORDBREAK | DT_CALCRECT));
}

double MedianMicros(const std::function<void()>& f, int runs);

// A worker thread runs `ask` again and again and times each run itself, while the GUI thread
// serves it from its message loop, as the program's GUI thread does: what is timed is the work
// and its hand-over to the GUI thread and back, no hand-over of the benchmark's own.
double WorkerMicros(const std::function<void()>& ask, int runs) {
    const DWORD gui = GetCurrentThreadId();
    std::atomic<bool> done{false};
    double median = 0;
    std::thread worker([&] {
        median = MedianMicros(ask, runs);
        done = true;
        PostThreadMessageA(gui, WM_NULL, 0, 0); // wakes the GUI thread's wait
    });
    while (!done.load()) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    worker.join();
    return median;
}

void BM_RequesterOpenClose(benchmark::State& state) {
    win32::AnswerHook old = win32::SetAnswerHook(&Script);
    for (auto _ : state)
        OpenRequester();
    win32::SetAnswerHook(old);
}
BENCHMARK(BM_RequesterOpenClose)->Unit(benchmark::kMicrosecond);

void BM_SampleDialogOpenClose(benchmark::State& state) {
    win32::AnswerHook old = win32::SetAnswerHook(&Script);
    for (auto _ : state)
        OpenSample();
    win32::SetAnswerHook(old);
}
BENCHMARK(BM_SampleDialogOpenClose)->Unit(benchmark::kMicrosecond);

void BM_SampleBuild60Warm(benchmark::State& state) {
    if (!TheBuild().Ready()) {
        state.SkipWithError("skin or dialog could not be prepared");
        return;
    }
    benchskin::SampleBuild::WarmCache warm(TheBuild());
    for (auto _ : state)
        BuildSample();
}
BENCHMARK(BM_SampleBuild60Warm)->Unit(benchmark::kMicrosecond);

void BM_FitAndWrap4000(benchmark::State& state) {
    for (auto _ : state)
        FitOnce();
}
BENCHMARK(BM_FitAndWrap4000)->Unit(benchmark::kMicrosecond);

void BM_DrawTextWordBreak4000(benchmark::State& state) {
    for (auto _ : state)
        DrawTextOnce();
}
BENCHMARK(BM_DrawTextWordBreak4000)->Unit(benchmark::kMicrosecond);

void BM_ScriptedBoxOnTheGuiThread(benchmark::State& state) {
    win32::AnswerHook old = win32::SetAnswerHook(&ScriptOne);
    for (auto _ : state)
        benchmark::DoNotOptimize(SkinnedMessageBox("gui", MB_OKCANCEL, 0));
    win32::SetAnswerHook(old);
}
BENCHMARK(BM_ScriptedBoxOnTheGuiThread)->Unit(benchmark::kMicrosecond);

double MedianMicros(const std::function<void()>& f, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

void PrintSummary() {
    constexpr int kRuns = 41;
    win32::AnswerHook old = win32::SetAnswerHook(&Script);
    const double req = MedianMicros(OpenRequester, kRuns), sample = MedianMicros(OpenSample, kRuns);
    // Shown and answered beside created and destroyed, taking turns.
    std::vector<double> shown, created;
    for (int i = 0; i < kRuns; ++i) {
        shown.push_back(MedianMicros(OpenRequester, 5));
        created.push_back(MedianMicros(CreateAndDestroyRequester, 5));
    }
    std::nth_element(shown.begin(), shown.begin() + kRuns / 2, shown.end());
    std::nth_element(created.begin(), created.begin() + kRuns / 2, created.end());
    const double shownUs = shown[kRuns / 2], createdUs = created[kRuns / 2];
    // The same from a worker thread: handed to the GUI thread, shown and answered there.
    const double workerShownUs = WorkerMicros(OpenRequester, kRuns);
    double build = 0;
    if (TheBuild().Ready()) {
        benchskin::SampleBuild::WarmCache warm(TheBuild());
        build = MedianMicros(BuildSample, kRuns);
    }
    win32::SetAnswerHook(&ScriptOne);
    const double gui = MedianMicros([] { benchmark::DoNotOptimize(SkinnedMessageBox("gui", MB_OKCANCEL, 0)); }, 201);
    const double worker =
        WorkerMicros([] { benchmark::DoNotOptimize(SkinnedMessageBox("worker", MB_OKCANCEL, 0)); }, 201);
    // The hand-over alone, for scale: a message the host window answers at once.
    const HWND host = GetRequesterHostWindow();
    const double send =
        WorkerMicros([host] { benchmark::DoNotOptimize(SendMessageA(host, WM_NULL, 0, 0)); }, 201);
    // And the requester object the worker builds to hand over (the GUI thread builds its own).
    const double workerBuild = WorkerMicros(
        [] {
            CReqWOXGUI built(nullptr);
            benchmark::DoNotOptimize(&built);
        },
        201);
    win32::SetAnswerHook(old);
    const double fit = MedianMicros(FitOnce, kRuns), draw = MedianMicros(DrawTextOnce, kRuns);
    if (build <= 0)
        std::printf("sample build not measured (no default skin): no ratio for the requester's open\n");
    std::printf("requester shown and answered / the same window created and destroyed without a message loop "
                "(%.1f us beside %.1f us): %.2fx (goal 2x)\n",
                shownUs, createdUs, shownUs / createdUs);
    std::printf(
        "a worker's requester shown and answered on the GUI thread / the same window created and destroyed "
        "(%.1f us beside %.1f us): %.2fx (goal 2x)\n",
        workerShownUs, createdUs, workerShownUs / createdUs);
    std::printf(
        "requester open/layout/close %.1f us, sample build of %d controls %.1f us: ratio %.2f (goal <= 1.5); "
        "beside the 5-control sample dialog %.1f us: ratio %.2f (information); "
        "fit and wrap of 4000 characters %.1f us, DrawText word break %.1f us: ratio %.2f (goal <= 3); "
        "worker's scripted box %.1f us, GUI thread's %.1f us: ratio %.2f (goal <= 2; of it a bare "
        "cross-thread SendMessage %.1f us, building and destroying the worker's requester %.1f us)\n",
        req, benchskin::SampleBuild::kControls, build, build > 0 ? req / build : NAN, sample, req / sample, fit,
        draw, fit / draw, worker, gui, worker / gui, send, workerBuild);
}

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    SetGuiThreadId(GetCurrentThreadId());
    RegisterSample();
    InitRequesters();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintSummary();
    benchmark::Shutdown();
    TheBuild().Close();
    ExitRequesters();
    return 0;
}
