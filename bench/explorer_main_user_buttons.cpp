// User buttons on a tab's bar: AddUserButton for 40 buttons on a bar whose layout manager holds
// 5 layout sets, beside making the same 40 skinned buttons through the bar's designer and
// entering the same chain rules with AddRule directly (the walk to each set's last button, the
// pages and the numbering are what AddUserButton adds).
#include "SideBySide.h"

#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "core/IniFile.h"

#include "WOXBeautyDialogDesigner.h"
#include "WOXLayoutManager.h"
#include "WOXToolBar.h"
#include "WOXUniButton.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set 0 is the bar's own; FreshView fills sets 1 to 4 from it.
constexpr int kSets = 5;
constexpr int kButtons = 40;

// The steady clock never goes back, so a difference of two readings is never negative. A single
// reading means nothing, as the clock's starting point is arbitrary.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A fresh window whose first tab's bar has kSets layout sets, each a copy of the chain of set 0.
CExplorerConfigZezaHRTQ* FreshView() {
    // The window of the call before goes first, so a view returned earlier must not be used once
    // this function is called again.
    ExplorerDestroyLayoutWindow();
    *ExplorerPageStateRecord(0) = ExplorerPageState(); // no buttons kept from the run before
    auto* window = new CExplorerLayoutWindowHRTQ;
    if (!window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr))
        return nullptr;
    ::SetWindowPos(window->m_hWnd, nullptr, 0, 0, 640, 420, SWP_NOZORDER);
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    // A missing view or page window ends in a null layout, which the next check handles together
    // with a bar that has no layout set to copy from.
    CWOXLayoutManager* layout = view && view->GetPageWindow() ? view->GetPageWindow()->GetDesigner().GetLayoutManager()
                                                              : nullptr;
    if (!layout || layout->GetLayoutSetCount() < 1)
        return nullptr;
    // The count is read once and rules are added only to sets 1 and up, so set 0 stays unchanged
    // while it is being copied.
    const int rules = layout->GetRuleCount(0);
    for (int set = 1; set < kSets; ++set)
        for (int i = 0; i < rules; ++i) {
            WOXLayoutRule rule;
            layout->ReadRule(0, i, rule);
            layout->AddRule(set, rule);
        }
    return view;
}

// Each pass times both ways by hand with NowMs, each on a window of its own, and the medians go
// into the counters. The library's timer is paused for the whole body, so its own time column
// tells nothing about either side.
void BM_AddUserButtonsBesideAddRule(benchmark::State& state) {
    InitIniFileRegistry();
    *ExplorerPageStateRecord(0) = ExplorerPageState();
    std::vector<double> ours, peer;
    for (auto _ : state) {
        state.PauseTiming();
        CExplorerConfigZezaHRTQ* view = FreshView();
        if (!view) {
            state.SkipWithError("the explorer window or its bar could not be made");
            break;
        }
        double start = NowMs();
        for (int i = 0; i < kButtons; ++i) {
            ExplorerPageInfo info{"Lien " + std::to_string(i), "fs::/tmp/", "", -1};
            // A button that is refused is only reported; the run goes on and its time still
            // counts.
            if (!view->AddUserButton(explorerv3::UserButtonKey(i), info))
                std::fprintf(stderr, "explorer_main_user_buttons: button %d was not added\n", i);
        }
        ours.push_back(NowMs() - start);

        // A second fresh window gives the direct way the same starting chains, without the 40
        // buttons just added.
        view = FreshView();
        CWOX_ToolBar* bar = view ? view->GetPageWindow() : nullptr;
        if (!bar) {
            state.SkipWithError("the second window could not be made");
            break;
        }
        CWOX_BeautyDialogDesigner& designer = bar->GetDesigner();
        CWOXLayoutManager* layout = designer.GetLayoutManager();
        start = NowMs();
        // Holds the bottom control of each set's chain, the one the next button is hooked to.
        std::vector<CWnd*> last(kSets, nullptr);
        for (int set = 0; set < kSets; ++set) {
            // GetFirstControl and GetNeighbour take no set number, so the set has to be selected
            // before its chain is walked.
            layout->SelectLayoutSet(set);
            // The walk starts at the top control and follows bottom neighbours until there is
            // none; a set without a first control leaves null here. It happens once per set within
            // the timed stretch, and later buttons need no walk because last is kept up to date.
            last[size_t(set)] = layout->GetFirstControl(WOXGUI_TOP, true);
            while (CWnd* next = last[size_t(set)] ? layout->GetNeighbour(last[size_t(set)], WOXGUI_BOTTOM) : nullptr)
                last[size_t(set)] = next;
        }
        for (int i = 0; i < kButtons; ++i) {
            WOXControlDescription d;
            d.strType = "CWOX_UniButton";
            d.strName = "IDC_PEER_" + std::to_string(i);
            d.strTemplate = "btnDefault";
            d.rcPlacement = RECT{2, 2, 128, 24};
            d.nCreateMode = WOXBDD_CREATE_WINDOW;
            d.bOwnsControl = true;
            d.dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
            d.strText = "Lien " + std::to_string(i);
            d.nControlId = bar->GetNewControlID();
            // A button that fails at either step is left out and last stays as it was, so the next
            // one hooks to the same control.
            const int index = designer.AddControlDescription(&d);
            if (index < 0 || !designer.CreateControl(index))
                continue;
            CWnd* button = designer.GetControlDescription(index)->pControl;
            for (int set = 0; set < kSets; ++set) {
                // The same button gets one rule in each set, so 40 buttons over 5 sets make 200
                // calls.
                layout->AddRule(set, last[size_t(set)], button, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, WOXGUI_SIZEX, 0, -2,
                                0, 0);
                // The new button becomes the end of the chain; without this step all the buttons
                // would hang on the same control.
                last[size_t(set)] = button;
            }
        }
        // The walk above left the last set selected, so set 0 is chosen again before the layout is
        // applied, once for all the buttons.
        layout->SelectLayoutSet(0);
        layout->ApplyLayout();
        peer.push_back(NowMs() - start);
        state.ResumeTiming();
    }
    ExplorerDestroyLayoutWindow();
    const double oursMs = Median(ours), peerMs = Median(peer);
    state.counters["add_user_buttons_ms"] = oursMs;
    state.counters["add_rule_ms"] = peerMs;
    state.counters["ratio"] = peerMs > 0 ? oursMs / peerMs : 0;
    std::printf("40 user buttons over %d layout sets: AddUserButton %.2f ms, made and ruled directly %.2f ms, "
                "ratio %.2f\n", kSets, oursMs, peerMs, peerMs > 0 ? oursMs / peerMs : 0.0);
}
BENCHMARK(BM_AddUserButtonsBesideAddRule)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
