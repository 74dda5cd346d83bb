// Encoded exports of a 60-second 1280x720 H.264 movie with AAC sound (ffmpeg-made, placed by
// movanto-edit) through movanto-export, each beside ffmpeg encoding the same source file into the
// same kind of file:
//   - a PAL DV AVI beside ffmpeg -target pal-dv (into an AVI, like ours): goal within 1.2x;
//   - a DVD MPEG-2 program stream beside ffmpeg -target pal-dvd: goal ahead of it (below 1.0).
// The two run in turn, the order swapped every round, five rounds, medians, so both see the same
// load. Beside each ratio the processors each used (processor time over wall time); where a ratio
// misses its goal, the bound this machine allows is printed too: our processor time spread over
// every processor the machine has, against ffmpeg's wall time.
// Beside them, in the same rounds, the floor the source sets: ffmpeg decoding the clip into the RGB
// pictures the program's reader makes of it (bicubic, the colour at every pixel, exactly rounded,
// in eight slices as the reader does), writing nothing. Every export of the movie takes those
// pictures; where a ratio misses its goal the floor's own ratio to the peer is printed beside it.
// MOVANTO_BENCH_SECONDS sets the length (default 60).
#include "CrossfadeMovie.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Pair {
    const char* name;
    const char* ours; // the output's name in the folder
    const char* peer; // ffmpeg's output options and name
    double goal;      // the ratio's bound
    bool strictly;    // the goal is "below", not "within"
    std::vector<double> oursWall, peerWall, oursCpu, peerCpu;
};

Pair g_pairs[] = {
    {"PAL DV AVI / ffmpeg -target pal-dv",
     "ours.avi",
     "-target pal-dv -f avi peer.avi",
     1.2,
     false,
     {},
     {},
     {},
     {}},
    {"DVD MPEG-2 / ffmpeg -target pal-dvd",
     "ours.mpg",
     "-target pal-dvd peer.mpg",
     1.0,
     true,
     {},
     {},
     {},
     {}},
};

struct Movie {
    std::string folder, clip, movie;
    int seconds = 60;
} g_movie;

// The floor's wall and processor seconds, over the rounds of both pairs.
std::vector<double> g_floorWall, g_floorCpu;

double ChildCpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// Runs the command; its wall and processor seconds into wall and cpu. false when it failed.
bool TimedCommand(const std::string& command, std::vector<double>& wall, std::vector<double>& cpu) {
    const double cpu0 = ChildCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = RunCommand(command) == 0;
    wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    cpu.push_back(ChildCpuSeconds() - cpu0);
    return ok;
}

void BM_ExportBesideFfmpeg(benchmark::State& state) {
    Pair& p = g_pairs[state.range(0)];
    const std::string ours = "MOVANTO_HEADLESS=1 '" MOVANTO_EXPORT_PATH "' '" + g_movie.movie + "' '" +
                             g_movie.folder + "/" + p.ours + "' >/dev/null";
    const std::string peer = "cd '" + g_movie.folder + "' && ffmpeg -nostdin -loglevel error -y -i '" +
                             g_movie.clip + "' " + p.peer;
    const std::string floor = "ffmpeg -nostdin -loglevel error -y -i '" + g_movie.clip +
                              "' -an -filter_threads 8 -sws_flags bicubic+full_chroma_int+accurate_rnd "
                              "-pix_fmt bgr24 -f null -";
    int round = 0;
    for (auto _ : state) {
        bool ok = true;
        if (round++ % 2) {
            ok = TimedCommand(ours, p.oursWall, p.oursCpu) && TimedCommand(peer, p.peerWall, p.peerCpu) &&
                 TimedCommand(floor, g_floorWall, g_floorCpu);
        } else {
            ok = TimedCommand(floor, g_floorWall, g_floorCpu) && TimedCommand(peer, p.peerWall, p.peerCpu) &&
                 TimedCommand(ours, p.oursWall, p.oursCpu);
        }
        if (!ok) {
            state.SkipWithError("movanto-export or ffmpeg failed");
            break;
        }
    }
    if (!p.oursWall.empty() && !p.peerWall.empty()) {
        state.counters["ours_s"] = Median(p.oursWall);
        state.counters["ffmpeg_s"] = Median(p.peerWall);
    }
}

BENCHMARK(BM_ExportBesideFfmpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

bool MakeMovie(Movie* m, const char* editTool) {
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        m->seconds = std::max(2, std::atoi(s));
    char pattern[] = "/tmp/movanto_bench_hdencXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    m->folder = pattern;
    m->clip = m->folder + "/hd.mp4";
    m->movie = m->folder + "/film.ovq";
    const std::string d = std::to_string(m->seconds);
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=d=" + d +
                   ":r=25:s=1280x720 -f lavfi -i sine=f=1000:r=48000:d=" + d +
                   " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest '" + m->clip + "'") !=
        0)
        return false;
    const std::string script = m->folder + "/s.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f, "place %s 0 0\n", m->clip.c_str());
        std::fclose(f);
    }
    return RunCommand(std::string("MOVANTO_HEADLESS=1 '") + editTool + "' --save '" + m->movie + "' new:1 '" +
                      script + "' >/dev/null") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (!MakeMovie(&g_movie, MOVANTO_EDIT_PATH)) {
        std::fprintf(stderr, "the clip or the movie could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (const Pair& p : g_pairs) {
        if (p.oursWall.empty() || p.peerWall.empty())
            continue;
        const double ours = Median(p.oursWall), peer = Median(p.peerWall);
        const double ratio = ours / peer;
        const bool met = p.strictly ? ratio < p.goal : ratio <= p.goal;
        char bound[320] = "";
        if (!met)
            std::snprintf(bound, sizeof bound,
                          ", out of reach here: bound %.2fx (our %.1f processor s over %u processors); the "
                          "source's exact RGB pictures alone %.2fx (%.2f s)",
                          Median(p.oursCpu) / processors / peer, Median(p.oursCpu), processors,
                          g_floorWall.empty() ? 0.0 : Median(g_floorWall) / peer,
                          g_floorWall.empty() ? 0.0 : Median(g_floorWall));
        std::printf("%s, %d s 1280x720 H.264 movie: %.2fx (goal %s%.1fx), ours %.2f s, ffmpeg %.2f s, "
                    "processors used %.1f / %.1f%s\n",
                    p.name, g_movie.seconds, ratio, p.strictly ? "< " : "", p.goal, ours, peer,
                    Median(p.oursCpu) / ours, Median(p.peerCpu) / peer, bound);
    }
    RunCommand("rm -rf '" + g_movie.folder + "'");
    return 0;
}
