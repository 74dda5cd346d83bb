// The screen layout's hot paths, each beside a peer doing the same work in the same run:
// - loading every layout of a surface description and a settings file of 10 layouts x 16 windows,
//   beside one parse of both files with the core's CWOXIniFileReader (goal: ratio <= 3);
// - a screen switch of 8 windows with style changes and a locked main frame, beside the same
//   SetWindowPos / ShowWindow calls made directly (goal: ratio <= 2);
// - a rule pass over 16 windows of 4 rules each, beside ApplyPlacementRule on the same rectangles
//   (goal: ratio <= 5); SnapMovingRect among 16 windows beside 16 GetWindowRect (goal: ratio <= 2).
// Counters: ours_ms, peer_ms, ratio = ours / peer.
#include "SideBySide.h"

#include "layout/LayoutCalculator.h"
#include "layout/LayoutDock.h"
#include "layout/ScreenLayoutManager.h"

#include "core/AppServices.h"
#include "core/IniFileReader.h"

#include <WOXPlacementRule.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kNames[16] = {
    "MAINFRAME", "VIDEO", "EXPLORER", "PROJECT", "BURN", "CLIPHOLDER", "BURN_DVDAUDIO", "IMPORT",
    "VIP_SELECT", "SOUNDPOOL", "FTP_EXPLORER", "EFFECT_EXPLORER", "MDICLIENT", "PROJECT_FREE", "VIDEO2", "BIN"};

struct Files {
    fs::path dir;
    std::string surface, settings;
};

// A program folder whose surface description holds 10 layouts of 16 windows (4 rules each) and a
// settings file with the user state of all of them.
const Files& MakeFiles() {
    static Files files = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("movanto_layout_bench_" + std::to_string(::getpid()));
        fs::create_directories(f.dir / "bitmaps/default");
        ::setenv("MOVANTO_PROGRAM_DIR", f.dir.c_str(), 1);
        f.surface = (f.dir / "bitmaps/default/surface.ini").string();
        f.settings = (f.dir / "settings.ini").string();
        std::ofstream s(f.surface), u(f.settings);
        s << "[LAYOUT]\ncount=10\n";
        u << "[LAYOUT]\ncount=10\n";
        for (int l = 0; l < 10; ++l)
            s << l << "=L" << l << "\n", u << l << "=L" << l << "\n";
        for (int l = 0; l < 10; ++l) {
            const char* options = l % 2 ? "LAYOUT_OPT_FREE|LAYOUT_OPT_DOCKING" : "LAYOUT_OPT_EMBEDDED";
            s << "[LAYOUT:L" << l << "]\nnumber=" << (l < 2 ? (l ? "LAYOUT_NUM_EDIT" : "LAYOUT_NUM_IMPORT") : "LAYOUT_NUM_VCR")
              << "\nflags=";
            for (int w = 0; w < 16; ++w)
                s << (w ? "|" : "") << "LAYOUT_WINDOW_VISIBLE_" << kNames[w];
            s << "\noptions=" << options << "\n";
            u << "[LAYOUT:L" << l << "]\nnumber=" << (l < 2 ? (l ? "LAYOUT_NUM_EDIT" : "LAYOUT_NUM_IMPORT") : "LAYOUT_NUM_VCR")
              << "\noptions=" << options << "\nversion=2\n";
            for (int w = 0; w < 16; ++w) {
                s << "[LAYOUT:L" << l << ":LAYOUT_WINDOW_VISIBLE_" << kNames[w] << "]\n"
                  << "defaultPosition=" << w * 40 << ", " << w * 10 << ", " << w * 40 + 200 << ", " << w * 10 + 150
                  << "\nminSize=50, 40\n";
                for (int r = 0; r < 4; ++r)
                    s << "align00" << r << "=" << (w ? "LAYOUT_WINDOW_VISIBLE_MAINFRAME" : "0")
                      << ", WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, " << -(w + r) << ", " << -(w * 2 + r)
                      << ", 0, 0, 0, 0\n";
                u << "[LAYOUT:L" << l << ":LAYOUT_WINDOW_VISIBLE_" << kNames[w] << "]\nposition=" << w << ", " << w
                  << ", " << w + 300 << ", " << w + 200 << "\nisMaximized=0\nisFirstCalculated=1\nuserFlags=0\n"
                  << "insertAfter=0\n";
            }
        }
        CAppServices::SetSettingsFile(f.settings.c_str());
        return f;
    }();
    return files;
}

using Wnd = CLayoutWndTmpl<CWnd, CLayoutWndHandleCloseAndChangeStyle>;

struct Screen {
    std::unique_ptr<CScreenLayoutManager> manager;
    std::vector<std::unique_ptr<Wnd>> windows;
    explicit Screen(int count) {
        MakeFiles();
        manager = std::make_unique<CScreenLayoutManager>();
        _tLayoutDescriptionBlock block{};
        manager->Init(&block, LAYOUT_NUM_IMPORT);
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<Wnd>();
            w->CreateEx(0, nullptr, "w", WS_POPUP | WS_VISIBLE, i * 30, i * 20, 200, 150, nullptr, nullptr);
            w->RegisterLayoutWindow("w", 1u << i, manager.get(), TRUE);
            windows.push_back(std::move(w));
        }
    }
    ~Screen() {
        windows.clear();
        manager.reset();
    }
};

void BM_LoadLayouts(benchmark::State& state) {
    const Files& f = MakeFiles();
    auto ours = [&] {
        CScreenLayoutManager manager;
        _tLayoutDescriptionBlock block{};
        manager.Init(&block, LAYOUT_NUM_IMPORT);
        benchmark::DoNotOptimize(manager.GetLayouts().size());
    };
    auto peer = [&] {
        CWOXIniFileReader a, b;
        benchmark::DoNotOptimize(a.Load(f.surface.c_str()));
        benchmark::DoNotOptimize(b.Load(f.settings.c_str()));
    };
    // The manager saves at its end; saving is switched off so that each round reads the same file.
    CAppServices::WriteSettingString("SaveLayout", "SaveLayout", "0");
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 3);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("loading the layouts: ours / peer = %.2f (goal <= 3)\n", t.oursMs / t.peerMs);
}

void BM_ScreenSwitch(benchmark::State& state) {
    Screen screen(8);
    tLayoutNumber number = LAYOUT_NUM_EDIT;
    auto ours = [&] {
        screen.manager->SetActiveLayoutNumber(number);
        number = number == LAYOUT_NUM_EDIT ? LAYOUT_NUM_IMPORT : LAYOUT_NUM_EDIT;
    };
    bool flip = false;
    auto peer = [&] {
        // What the switch does to each window: a style change, a move and a show.
        ::LockWindowUpdate(screen.windows[0]->GetSafeHwnd());
        for (auto& w : screen.windows) {
            CWnd::ModifyStyle(w->GetSafeHwnd(), flip ? WS_CAPTION : 0, flip ? 0 : WS_CAPTION,
                              SWP_NOACTIVATE | SWP_NOREDRAW);
            ::SetWindowPos(w->GetSafeHwnd(), nullptr, flip ? 10 : 20, 10, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
            ::ShowWindow(w->GetSafeHwnd(), SW_SHOWNOACTIVATE);
        }
        ::LockWindowUpdate(nullptr);
        ::UpdateWindow(screen.windows[0]->GetSafeHwnd());
        flip = !flip;
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 20);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("a screen switch: ours / peer = %.2f (goal <= 2)\n", t.oursMs / t.peerMs);
}

void BM_RulePass(benchmark::State& state) {
    Screen screen(16);
    CLayout* layout = screen.manager->GetActiveLayout();
    std::vector<RECT> rects(16);
    for (int i = 0; i < 16; ++i)
        rects[i] = RECT{i * 40, i * 10, i * 40 + 200, i * 10 + 150};
    auto ours = [&] {
        tLayoutRectMap map; // one pass: the size check is off in this layout
        benchmark::DoNotOptimize(layout->Calculate(&map, 0, nullptr, 0));
    };
    auto peer = [&] {
        RECT reference{0, 0, 1280, 1024};
        for (int w = 0; w < 16; ++w)
            for (int r = 0; r < 4; ++r) {
                RECT rc = rects[w];
                ApplyPlacementRule(rc, reference, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -(w + r), -(w * 2 + r), 0, 0,
                                   POINT{0, 0});
                benchmark::DoNotOptimize(rc);
            }
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 100);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("a rule pass: ours / peer = %.2f (goal <= 5)\n", t.oursMs / t.peerMs);
}

void BM_SnapMovingRect(benchmark::State& state) {
    Screen screen(16);
    screen.manager->SetActiveLayoutNumber(LAYOUT_NUM_EDIT); // L1: free, docking
    CLayout* layout = screen.manager->GetActiveLayout();
    CLayoutDock* dock = layout->GetDock();
    CLayoutWnd* moving = screen.windows[3].get();
    auto ours = [&] {
        RECT n{333, 222, 433, 322};
        dock->SnapMovingRect(moving, &n);
        benchmark::DoNotOptimize(n);
    };
    auto peer = [&] {
        for (auto& w : screen.windows) {
            RECT r;
            ::GetWindowRect(w->GetSafeHwnd(), &r);
            benchmark::DoNotOptimize(r);
        }
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 200);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["peer_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
    std::printf("SnapMovingRect: ours / peer = %.2f (goal <= 2)\n", t.oursMs / t.peerMs);
}

} // namespace

BENCHMARK(BM_LoadLayouts)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ScreenSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);
// The rule pass's calls are short: each round makes a hundred of each (about 1.5 ms), and a hundred
// rounds are averaged, so that a round taken off the CPU on a busy machine moves the ratio little.
BENCHMARK(BM_RulePass)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_SnapMovingRect)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
