// The program's shut-down beside its start-up, on an Xvfb server of this run with a fresh profile
// (the default layouts): start-up from the start of the process to the first lasting map of its
// main frame; shut-down from the frame's close request (WM_DELETE_WINDOW, as a window manager's
// close button sends it) to the end of the process, which must end with code 0. The shut-down
// should take no longer than the start-up (within 1x).
#include "SideBySide.h"
#include "XWindowTimes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_display;
std::vector<double> g_start, g_stop;

struct Run {
    double start = -1, stop = -1;
    int exitCode = -1;
};
int g_width = 0, g_height = 0; // the frame's window

Run StartAndClose() {
    Run run;
    char dir[] = "/tmp/shutdownXXXXXX";
    if (!mkdtemp(dir))
        return run;
    const fs::path root = dir;
    for (const char* sub : {"home", "config", "data", "cache"})
        fs::create_directories(root / sub);
    const std::vector<std::string> env = {"DISPLAY=" + g_display,
                                          "SDL_VIDEODRIVER=x11",
                                          "MOVANTO_HEADLESS",
                                          "HOME=" + (root / "home").string(),
                                          "XDG_CONFIG_HOME=" + (root / "config").string(),
                                          "XDG_DATA_HOME=" + (root / "data").string(),
                                          "XDG_CACHE_HOME=" + (root / "cache").string()};
    xtimes::MapWatch watch(g_display);
    if (watch.Ok()) {
        const auto begin = xtimes::Clock::now();
        const pid_t pid = xtimes::Spawn({MOVANTO_PATH}, env);
        if (pid) {
            const auto frame = watch.LastingMap(400, 300, begin + std::chrono::seconds(30));
            if (frame) {
                run.start = xtimes::Seconds(frame->at - begin);
                g_width = frame->width;
                g_height = frame->height;
                // The frame settles (its first arrangement, the idle work) before it is closed.
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                const auto asked = xtimes::Clock::now();
                watch.AskToClose(frame->window);
                run.exitCode = xtimes::WaitExit(pid, asked + std::chrono::seconds(30));
                if (run.exitCode >= 0)
                    run.stop = xtimes::Seconds(xtimes::Clock::now() - asked);
            }
            if (run.exitCode < 0)
                xtimes::Stop(pid);
        }
    }
    fs::remove_all(root);
    return run;
}

void BM_ShutDownBesideStartUp(benchmark::State& state) {
    for (auto _ : state) {
        const Run run = StartAndClose();
        if (run.start < 0) {
            state.SkipWithError("the main frame was not mapped within 30 s");
            return;
        }
        if (run.stop < 0 || run.exitCode != 0) {
            state.SkipWithError("the program did not end with code 0 within 30 s of its close");
            return;
        }
        g_start.push_back(run.start);
        g_stop.push_back(run.stop);
        state.SetIterationTime(run.stop);
    }
    state.counters["start_ms"] = Median(g_start) * 1e3;
}

} // namespace

BENCHMARK(BM_ShutDownBesideStartUp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return xtimes::OnOwnServer("shut-down beside start-up", "1920x1080x24", [&](const std::string& display) {
        g_display = display;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (g_stop.empty())
            return 1;
        const double start = Median(g_start), stop = Median(g_stop);
        std::printf("runs (start-up, shut-down ms):");
        for (size_t i = 0; i < g_stop.size(); ++i)
            std::printf(" %.0f/%.0f", g_start[i] * 1e3, g_stop[i] * 1e3);
        std::printf("\nprogram shut-down / start-up (default layouts, frame %dx%d): %.2fx (%.0f ms vs %.0f ms, "
                    "medians of %zu; target within 1x)\n",
                    g_width, g_height, stop / start, stop * 1e3, start * 1e3, g_stop.size());
        return 0;
    });
}
