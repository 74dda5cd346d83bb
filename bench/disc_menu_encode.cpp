// A 10-second main menu from a menu template of three clip placeholders (tools/make_menu_template.py)
// filled with excerpts of two movies of the program, rendered by the program and encoded through
// the menu callback (movanto-disc author --template --menu-only), beside ffmpeg encoding the same
// frames from a raw file (the menu decoded to raw YUV beforehand) with -target pal-dvd and a silent
// sound track. Both are whole processes; the program's side also renders the menu's arrangement,
// the peer only encodes. The peer is put on the program encoder's settings where -target pal-dvd
// differs from them (the rate, peak rate, buffer, GOP of 15 and threads are the same): two
// B-pictures, closed GOPs without scene-cut GOPs, AC-3 at 192 kbit/s.
#include "BenchFolder.h"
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

const fs::path kRoot = benchsupport::MakeTempFolder("disc_menu_encode", "/tmp/disc-menu-bench-XXXXXX");

int Run(const std::string& command) {
    return benchsupport::RunQuiet(command);
}

fs::path Movie(const std::string& name, const char* colour) {
    const fs::path clip = kRoot / (name + ".mp4"), film = kRoot / (name + ".ovq");
    if (!fs::exists(film)) {
        Run(std::string("ffmpeg -y -f lavfi -i testsrc=size=720x576:rate=25:duration=8 -vf drawbox=c=") + colour +
            ":t=20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + clip.string() + "'");
        const fs::path script = kRoot / (name + ".txt");
        std::ofstream(script) << "place " << clip.string() << " 0 0\n";
        if (Run("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + film.string() + "' new:2:48000 '" +
                script.string() + "'") != 0)
            std::fprintf(stderr, "movanto-edit failed\n");
    }
    return film;
}

void BM_TenSecondMenuOfThreeExcerpts(benchmark::State& state) {
    const fs::path one = Movie("one", "red"), two = Movie("two", "green");
    const fs::path templ = kRoot / "template";
    if (!fs::exists(templ / "Menu.ovq") &&
        Run("python3 '" MOVANTO_SOURCE_DIR "/tools/make_menu_template.py' '" MOVANTO_EDIT_PATH "' '" + templ.string() +
            "' 10") != 0)
        std::fprintf(stderr, "the menu template was not made\n");
    const fs::path menu = kRoot / "ours" / ".menu" / "menu.mpg", raw = kRoot / "menu.yuv", peer = kRoot / "peer.mpg";
    const std::string ours = "MOVANTO_HEADLESS=1 '" MOVANTO_DISC_TOOL "' author '" + one.string() + "' '" +
                             two.string() + "' --type 0 --out '" + (kRoot / "ours").string() + "' --template '" +
                             (templ / "Menu.ovq").string() + "' --menu-only";
    const std::string byHand = "ffmpeg -y -f rawvideo -pix_fmt yuv420p -s 720x576 -r 25 -i '" + raw.string() +
                               "' -f lavfi -i anullsrc=r=48000:cl=stereo -t 10 -target pal-dvd -aspect 16:9 -bf 2 -flags +cgop "
                               "-sc_threshold 1000000000 -b:a 192k '" +
                               peer.string() + "'";
    std::vector<double> oursTimes, peerTimes;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool made = Run(ours) == 0 && fs::exists(menu);
        const auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        // The same frames for the peer, untimed.
        if (made)
            Run("ffmpeg -y -i '" + menu.string() + "' -f rawvideo -pix_fmt yuv420p '" + raw.string() + "'");
        state.ResumeTiming();
        const auto t2 = std::chrono::steady_clock::now();
        // A side that made no menu gives no figure.
        if (!made || Run(byHand) != 0) {
            state.SkipWithError(made ? "ffmpeg failed" : "movanto-disc made no menu");
            return;
        }
        const auto t3 = std::chrono::steady_clock::now();
        oursTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        peerTimes.push_back(std::chrono::duration<double>(t3 - t2).count());
    }
    state.counters["ours_s"] = Median(oursTimes);
    state.counters["ffmpeg_raw_s"] = Median(peerTimes);
    state.counters["ratio"] = Median(peerTimes) > 0 ? Median(oursTimes) / Median(peerTimes) : 0;
    // The machine's load beside the figures: both sides run threads of their own.
    double load[1] = {0.0};
    if (getloadavg(load, 1) != 1)
        load[0] = -1.0;
    state.counters["load"] = load[0];
    std::printf("10 s menu of 3 excerpts: program %.3f s, ffmpeg from raw frames %.3f s, ratio %.2f (goal 1.5), "
                "load %.1f\n",
                Median(oursTimes), Median(peerTimes),
                Median(peerTimes) > 0 ? Median(oursTimes) / Median(peerTimes) : 0.0, load[0]);
}

} // namespace

BENCHMARK(BM_TenSecondMenuOfThreeExcerpts)->Iterations(3)->Unit(benchmark::kSecond);

// The scratch folder goes at exit (benchsupport::MakeTempFolder).
BENCHMARK_MAIN();
