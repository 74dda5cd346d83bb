// One update pass of the tabbed property dialog (UpdateControlsUI: the update-command routing
// over every child of the dialog and of its three pages, 60 controls) beside a plain loop asking
// GetDlgCtrlID and IsWindowVisible of the same children; goal <= 5x, and no allocation in the
// pass. Summary line: the two times, their ratio and the allocations counted per pass.
#include <windows.h>

#include "dialogs/OrvelPropertyDialog.h"

#include "core/AppServices.h"

#include "win32/dialog.h"

#include "AllocationCounter.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDialogTemplate = 9201, kTabId = 3000;
// These numbers serve both as template ids and as the pages' keys in Desc, so the two uses have to
// stay in step.
constexpr int kPages[] = {2448, 2450, 2454};
constexpr int kControlsPerPage = 20;

void RegisterTemplates() {
    win32::DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.cx = 400;
    d.cy = 300;
    d.AddItem(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP, kTabId, 5, 5, 390, 260);
    win32::RegisterDialogTemplate(kDialogTemplate, d);
    // The id runs on across the pages: 2000 to 2019 on the first, 2020 to 2039 on the second, 2040
    // to 2059 on the third. No two page controls share an id.
    int id = 2000;
    for (int page : kPages) {
        win32::DialogTemplate p;
        p.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        p.cx = 380;
        p.cy = 240;
        for (int i = 0; i < kControlsPerPage; ++i) {
            // The kinds rotate by i % 3, which gives each page 7 edit fields, 7 check boxes and 6
            // push buttons. They sit in four columns: i = 7 is column 3, row 1, at x = 275, y =
            // 25.
            const char* cls = i % 3 == 0 ? "Edit" : "Button";
            const DWORD style = i % 3 == 0 ? WS_BORDER : (i % 3 == 1 ? BS_AUTOCHECKBOX : BS_PUSHBUTTON);
            p.AddItem(cls, "x", WS_VISIBLE | WS_TABSTOP | style, id++, static_cast<short>(5 + (i % 4) * 90),
                      static_cast<short>(5 + (i / 4) * 20), 80, 12);
        }
        win32::RegisterDialogTemplate(page, p);
    }
}

tPropertyDialogDesc Desc() {
    tPropertyDialogDesc d;
    d.templateId = kDialogTemplate;
    d.tabControlId = kTabId;
    d.initialKey = kPages[0];
    d.pageCount = 3;
    // pageCount and this bound both have to match the length of kPages.
    for (int i = 0; i < 3; ++i)
        d.entries[i] = tPropertyPageEntry{kPages[i], "Page", RUNTIME_CLASS(COrvelPropertyPage)};
    return d;
}

// The update pass runs while the modal loop has asked to continue; the bench asks as it does.
class BenchDialog : public COrvelPropertyDialog {
public:
    using COrvelPropertyDialog::COrvelPropertyDialog;
    void Pass() {
        ContinueModal();
        UpdateControlsUI();
    }
};

// Lists the direct children of the dialog, then those of each page; deeper windows are not
// entered. The handles are gathered once, outside the timing, and hold good until the dialog is
// destroyed.
std::vector<HWND> Children(BenchDialog& dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog.GetSafeHwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    for (int i = 0; i < dialog.GetPageCount(); ++i)
        for (HWND c = GetWindow(dialog.GetPage(i)->GetSafeHwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            out.push_back(c);
    return out;
}

double g_oursMs = 0, g_peerMs = 0;
// Stays -1 if the dialog can't be created, so the summary shows that nothing was counted.
long g_allocationsPerPass = -1;
size_t g_children = 0;

void BM_UpdatePassBesidePlainLoop(benchmark::State& state) {
    CWnd owner;
    owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr);
    BenchDialog dialog(Desc(), &owner);
    if (!dialog.CreateModeless(kDialogTemplate, &owner)) {
        state.SkipWithError("the dialog was not created");
        return;
    }
    const std::vector<HWND> children = Children(dialog);
    g_children = children.size();
    volatile int sink = 0;
    auto peer = [&] {
        for (HWND c : children) {
            const int id = GetDlgCtrlID(c);
            // Children with id 0 or -1 carry no command id of their own, so the visibility call is
            // skipped for them.
            if (id != 0 && id != -1 && IsWindowVisible(c))
                sink = sink + id;
        }
    };
    // One pass goes ahead of the count, so allocations made once on first use are not charged to
    // the steady state.
    dialog.Pass(); // warm
    g_allocations = 0;
    g_counting = true;
    constexpr int kCountedPasses = 10;
    for (int i = 0; i < kCountedPasses; ++i)
        dialog.Pass();
    // Counting ends before TimeInterleaved starts, which keeps the timing code's own allocations
    // out of the figure.
    g_counting = false;
    // Whole-number division: 20 allocations over the 10 passes give 2, and fewer than 10 give 0.
    g_allocationsPerPass = g_allocations.load() / kCountedPasses;
    const InterleavedTimes t = TimeInterleaved(state, [&] { dialog.Pass(); }, peer, 50);
    g_oursMs = t.oursMs;
    g_peerMs = t.peerMs;
    dialog.DestroyWindow();
    owner.DestroyWindow();
}
BENCHMARK(BM_UpdatePassBesidePlainLoop)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    // The thread is named as the GUI thread and the templates are registered before the benchmark
    // creates its windows from their numbers.
    SetGuiThreadId(GetCurrentThreadId());
    RegisterTemplates();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("update pass over %zu children: %.4f ms, plain loop %.4f ms, ratio %.2fx (goal <= 5x), "
                "allocations per pass %ld (goal 0)\n",
                g_children, g_oursMs, g_peerMs, g_peerMs > 0 ? g_oursMs / g_peerMs : 0.0, g_allocationsPerPass);
    benchmark::Shutdown();
    return 0;
}
