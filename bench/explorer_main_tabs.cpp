// The main screen's explorer window: a switch between tabs whose views are made beside one frame
// of a 60 Hz display (16.7 ms), and a tab's first view (its configuration, description, main
// window, tool bar and list at its folder) beside loading the same description into an empty
// skinned dialog. The tab switch is measured against the display's frame, a time budget rather
// than a peer. No outside program makes these views: the first view beside the loaded
// description is two forms of our own code; it shows what the view adds, and names no goal.
#include "SideBySide.h"

#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "core/IniFile.h"

#include "WOXBeautyDialog.h"
#include "WOXRuviBeautyDialog.h"

#include <win32/dialog.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr UINT kEmptyTemplate = 5722;

std::string SkinFolder() {
    return CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
}

// A folder of 40 files the first tab's list opens.
std::string MediaFolder() {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/bench-explorer-tabs-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::fprintf(stderr, "explorer_main_tabs: no temporary folder\n");
            std::exit(1);
        }
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        for (int i = 0; i < 40; ++i)
            std::fclose(std::fopen((folder + "/clip" + std::to_string(i) + ".mp4").c_str(), "wb"));
    }
    return folder;
}

void BM_TabSwitchBesideOneFrame(benchmark::State& state) {
    InitIniFileRegistry();
    ExplorerPageStateRecord(0)->lastLocation = "fs::" + MediaFolder() + "/";
    auto* window = new CExplorerLayoutWindowHRTQ;
    if (!window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr)) {
        state.SkipWithError("the explorer window could not be made");
        delete window;
        return;
    }
    ::SetWindowPos(window->m_hWnd, nullptr, 0, 0, 640, 420, SWP_NOZORDER);
    for (int view = 1391; view <= 1395; ++view)
        window->ActivateView(view); // every view made once
    int next = 0;
    std::vector<double> times;
    Timed(state, times, [&] {
        window->ActivateView(1391 + next);
        next = (next + 1) % 5;
    });
    const double ms = Median(times) * 1000.0;
    state.counters["switch_ms"] = ms;
    state.counters["frame_ms"] = kFrameMs;
    state.counters["frames"] = ms / kFrameMs;
    std::printf("tab switch %.3f ms beside one 60 Hz frame's %.1f ms: %.2f frames\n", ms, kFrameMs, ms / kFrameMs);
    ExplorerDestroyLayoutWindow();
}
BENCHMARK(BM_TabSwitchBesideOneFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_FirstViewBesideLoadDescription(benchmark::State& state) {
    InitIniFileRegistry();
    ExplorerPageStateRecord(0)->lastLocation = "fs::" + MediaFolder() + "/";
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.cx = 320;
    t.cy = 210;
    win32::RegisterDialogTemplate(kEmptyTemplate, t);
    CWnd host;
    if (!host.CreateEx(0, nullptr, "host", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 420, nullptr, nullptr)) {
        state.SkipWithError("no host window");
        return;
    }
    const std::string skin = SkinFolder();
    const std::string file = CExplorerConfigZezaHRTQ::ViewDescriptionFile(0);
    const InterleavedTimes times = TimeInterleaved(
        state,
        [&] {
            CExplorerConfigZezaHRTQ view(0);
            view.BuildPages();
            view.RestorePageState();
            if (!view.CreateView(&host, skin))
                std::fprintf(stderr, "explorer_main_tabs: the view was not made\n");
        },
        [&] {
            CWOX_BeautyDialog dialog;
            if (!dialog.CreateModeless(kEmptyTemplate, &host) ||
                !dialog.LoadDescription(skin.c_str(), file.c_str()))
                std::fprintf(stderr, "explorer_main_tabs: the description was not loaded\n");
            dialog.DestroyWindow();
        },
        3);
    // The page table alone (settings folders, drives, content folders), part of the first view.
    state.counters["pages_ms"] = TimeMs([] {
        CExplorerConfigZezaHRTQ pages(0);
        pages.BuildPages();
    }, 3);
    // The configuration alone (type filters, content folders), without its view.
    state.counters["config_ms"] = TimeMs([] { CExplorerConfigZezaHRTQ alone(0); }, 3);
    state.counters["first_view_ms"] = times.oursMs;
    state.counters["load_description_ms"] = times.peerMs;
    state.counters["ratio"] = times.peerMs > 0 ? times.oursMs / times.peerMs : 0;
    std::printf("first view %.2f ms / its description loaded into an empty dialog %.2f ms: ratio %.2f (two "
                "forms of our own code, no outside peer, no goal)\n",
                times.oursMs, times.peerMs, times.peerMs > 0 ? times.oursMs / times.peerMs : 0);
    host.DestroyWindow();
}
BENCHMARK(BM_FirstViewBesideLoadDescription)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
