// Time from the start of a program to the first lasting map of its window (mapped and not
// unmapped again), read from the X server's own events: the window demo (uidemo, the window layer
// on SDL) beside a bare SDL program that maps a window of the same size and fills it once, started
// in turns on one Xvfb server of this run (the peer is bench/peers/bare_sdl_window, linking SDL
// alone). The demo should stay within 2x.
#include "SideBySide.h"
#include "XWindowTimes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

std::string g_display;
int g_width = 0, g_height = 0; // the demo's window, which the peer copies
std::vector<double> g_demo, g_peer;

// Seconds from the start of the program to its window's lasting map; negative when none came.
double TimeToLastingMap(const std::vector<std::string>& argv, const std::vector<std::string>& env, int minW,
                        int minH, int* width = nullptr, int* height = nullptr) {
    xtimes::MapWatch watch(g_display);
    if (!watch.Ok())
        return -1;
    const auto start = xtimes::Clock::now();
    const pid_t pid = xtimes::Spawn(argv, env);
    if (!pid)
        return -1;
    const auto mapped = watch.LastingMap(minW, minH, start + std::chrono::seconds(20));
    xtimes::Stop(pid);
    if (!mapped)
        return -1;
    if (width)
        *width = mapped->width;
    if (height)
        *height = mapped->height;
    return xtimes::Seconds(mapped->at - start);
}

std::vector<std::string> Env() {
    return {"DISPLAY=" + g_display, "SDL_VIDEODRIVER=x11", "MOVANTO_HEADLESS", "SDL_FRAMEBUFFER_ACCELERATION"};
}

double Demo() {
    char dir[] = "/tmp/firstmapXXXXXX";
    if (!mkdtemp(dir))
        return -1;
    const double t = TimeToLastingMap({UIDEMO_PATH, "--control-dir", dir}, Env(), 100, 100, &g_width, &g_height);
    std::filesystem::remove_all(dir);
    return t;
}

double Peer() {
    return TimeToLastingMap({PEER_PATH, std::to_string(g_width), std::to_string(g_height)}, Env(), g_width,
                            g_height);
}

void BM_FirstLastingMap(benchmark::State& state) {
    int round = 0;
    for (auto _ : state) {
        // Turns at going first, so both see the same server and caches.
        const bool demoFirst = round++ % 2 == 0;
        const double a = demoFirst ? Demo() : Peer();
        const double b = demoFirst ? Peer() : Demo();
        const double demo = demoFirst ? a : b, peer = demoFirst ? b : a;
        if (demo < 0 || peer < 0) {
            state.SkipWithError("a window was not mapped within 20 s");
            return;
        }
        g_demo.push_back(demo);
        g_peer.push_back(peer);
        state.SetIterationTime(demo);
    }
    state.counters["peer_ms"] = Median(g_peer) * 1e3;
}

} // namespace

BENCHMARK(BM_FirstLastingMap)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return xtimes::OnOwnServer("first lasting map", "1280x800x24", [&](const std::string& display) {
        g_display = display;
        // A first start of the demo learns its window's size (and warms the caches for both).
        if (Demo() < 0) {
            std::printf("first lasting map: the demo's window was not mapped\n");
            return 1;
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (g_demo.empty())
            return 1;
        const double demo = Median(g_demo), peer = Median(g_peer);
        std::printf("first lasting map, demo window / bare SDL window (%dx%d): %.2fx (%.1f ms vs %.1f ms, medians "
                    "of %zu; target within 2x)\n",
                    g_width, g_height, demo / peer, demo * 1e3, peer * 1e3, g_demo.size());
        return 0;
    });
}
