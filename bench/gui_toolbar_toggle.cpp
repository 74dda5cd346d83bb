// A group toggle in a tool bar outline of 200 buttons on three levels (8 groups of 4 subgroups of
// 5 buttons, everything open): the press on a top-level group button flips its flag, the rules are
// rebuilt (the description's own read again, the outline's added), applied, and the buttons laid
// out on the sheet; beside the peer, SetWindowPos of the same 200 button windows to new places.
// Goal: ratio <= 3.
//
// Summary line: toggle and peer times per operation and ratio = toggle / peer.
#include "WOXToolBar.h"

#include <windows.h>

#include <afxwin.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a description file into a temporary directory, builds the tool bar from it and keeps the
// button windows for the peer. The constructor returns early on failure and leaves ok false, so
// callers must test ok before using group or buttons.
struct Outline {
    fs::path dir;
    CWnd host;
    CWOX_ToolBar bar;
    std::vector<HWND> buttons;
    CWOX_UniButton* group = nullptr;
    bool ok = false;

    Outline() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char name[] = "/tmp/bench_gui_toolbar_XXXXXX";
        if (!mkdtemp(name))
            return;
        dir = name;
        std::ofstream out(dir / "Bar.ini", std::ios::binary);
        std::string tree = "[TREE_ELEMENTS]\n";
        int n = 0;
        // Writes one button section at once but only collects its tree line, since all the tree
        // lines must follow the single [dialog] header written after the loops. Ids count up in
        // call order, so IDC_B0 is the first top-level group, key 01.01.00.00.
        auto button = [&](const char* key, int height) {
            const std::string id = "IDC_B" + std::to_string(n++);
            out << "[" << id << "]\ntype=CWOX_UniButton\nstyle=WS_CHILD|WS_VISIBLE\nrect=0,0,120," << height << "\n";
            tree += std::string(key) + "=" + id + "\n";
        };
        char key[32];
        for (int g = 1; g <= 8; ++g) {
            std::snprintf(key, sizeof key, "01.%02d.00.00", g);
            button(key, 24);
            for (int s = 1; s <= 4; ++s) {
                std::snprintf(key, sizeof key, "01.%02d.%02d.00", g, s);
                button(key, 20);
                for (int b = 1; b <= 5; ++b) {
                    std::snprintf(key, sizeof key, "01.%02d.%02d.%02d", g, s, b);
                    button(key, 16);
                }
            }
        }
        out << "[dialog]\n" << tree;
        // Flushes the description to disk before bar.Create reads it.
        out.close();
        if (!host.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 300, 800, nullptr, nullptr) ||
            !bar.Create((dir.string() + "/").c_str(), "Bar.ini", &host))
            return;
        bar.SetStyle(WOXTB_STYLE_OUTLINE);
        bar.SetWindowPos(nullptr, 0, 0, 300, 800, SWP_NOMOVE | SWP_NOZORDER);
        // Every group open.
        TreeAlignmentBuilder* builder = bar.GetBuilder();
        for (int i = 0; i < bar.GetDesigner().GetControlCount(); ++i) {
            const WOXControlDescription* d = bar.GetDesigner().GetControlDescription(i);
            // Only elements with children are expanded, while the window of every described
            // control is collected.
            if (auto element = builder->FindByName(d->strName); element && !element->children.empty())
                builder->SetExpanded(builder->GetRoot(), element->value, true);
            buttons.push_back(d->hWnd);
        }
        group = dynamic_cast<CWOX_UniButton*>(bar.GetControlByName("IDC_B0"));
        // 8 groups + 8*4 subgroups + 8*4*5 leaves = 200; any other count would make the peer move
        // a different number of windows.
        ok = buttons.size() == 200 && group;
    }
    ~Outline() {
        bar.DestroyWindow();
        host.DestroyWindow();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Calls the bar's press handler directly with the group button as sender, so no mouse message
    // is sent or timed.
    void Toggle() {
        const CWOX_Sender sender(static_cast<CWOX_ControlBase*>(group), 0);
        bar.OnLButtonDown(sender, 0, CPoint(1, 1));
    }
};

// Built on first use, after main has set the environment, and shared by repeated runs of the
// benchmark function. It is destroyed at normal process exit, which also removes the directory.
Outline& TheOutline() {
    static Outline outline;
    return outline;
}

// Mean microseconds per call over n calls; n must be above zero.
template <typename F> double TimeUs(F f, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

// Results of the latest run, kept for main's summary line. They stay 0 when the benchmark is
// skipped.
double g_ours = 0, g_peer = 0;

void BM_GroupToggle200(benchmark::State& state) {
    Outline& o = TheOutline();
    if (!o.ok) {
        state.SkipWithError("the tool bar was not built");
        return;
    }
    int shift = 0;
    auto peer = [&] {
        // Steps 7, 14, ... 49, 6, so successive calls never use the same offset and every window
        // gets a new position each time.
        shift = (shift + 7) % 50;
        int y = shift;
        for (HWND w : o.buttons) {
            SetWindowPos(w, nullptr, 10, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
            y += 16;
        }
    };
    double ours = 0, theirs = 0;
    AlternateRounds(
        state, [&] { ours += TimeUs([&] { o.Toggle(); }, 20); }, [&] { theirs += TimeUs(peer, 20); });
    // Each sum holds one per-call mean per round, so dividing by the rounds gives the average time
    // of a single operation.
    const double rounds = static_cast<double>(state.iterations());
    state.counters["toggle_us"] = ours / rounds;
    state.counters["setwindowpos_us"] = theirs / rounds;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    g_ours = ours / rounds;
    g_peer = theirs / rounds;
}
BENCHMARK(BM_GroupToggle200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the first TheOutline call, which creates windows; the final 0 keeps a value
    // already set by the user.
    setenv("MOVANTO_HEADLESS", "1", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Without a peer time there is nothing to divide by, so no summary is printed.
    if (g_peer > 0)
        std::printf("group toggle in a 200-button outline: %.1f us, SetWindowPos of the 200 windows: %.1f us, "
                    "ratio %.2f (goal <= 3)\n",
                    g_ours, g_peer, g_ours / g_peer);
    return 0;
}
