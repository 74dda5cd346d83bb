// A batch of 20 ten-second movies exported through the H.264 module (640x360 at 1 Mbit/s, the
// settings block in the batch file), read from its batch file and run as the unattended batch
// runs it, beside 20 ExportCommand runs of the same jobs: each movie loaded, exported as type 58
// with a preset of the same block into the same folder, and closed (target: within 1.1x).
// MOVANTO_BENCH_SECONDS sets the movies' length (default 10); the printed line names it.
#include "export_program.h"

#include "CrossfadeMovie.h"
#include "Formate/BatchExporter.h"
#include "Formate/ExportJob.h"
#include "Formate/ProjectExporter.h"
#include "SideBySide.h"
#include "core/Base64.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Both sides run this many jobs, so the two medians compare equal work; LoadBatchFile must also
// return exactly this number.
constexpr int kItems = 20;
constexpr int32_t kType = 58;

// Its folder takes the clip, the movies, the preset, the batch file and both sides' outputs, so
// StartExportProgram has to succeed before MakeMovies builds a path.
ExportProgram g_program;
int g_seconds = 10;
std::string g_bcf, g_preset;
// Zero-based, while the names on disk count from 1: g_movies[0] is film1.ovq and g_movies[19] is
// film20.ovq.
std::vector<std::string> g_movies;
std::vector<double> g_oursTimes, g_peerTimes;

bool MakeMovies() {
    const std::string clip = g_program.folder + "/clip.avi";
    const std::string script = g_program.folder + "/s.txt";
    const std::string movie = g_program.folder + "/film.ovq";
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=d=" + std::to_string(g_seconds) +
                   ":r=25:s=640x360 -c:v mjpeg -q:v 3 '" + clip + "'") != 0)
        return false;
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before movanto-edit reads it.
    std::ofstream(script) << "place " << clip << " 0 0\n";
    if (RunCommand("MOVANTO_HEADLESS=1 '" MOVANTO_EDIT_PATH "' --save '" + movie + "' new:1 '" + script +
                   "' >/dev/null") != 0)
        return false;
    // One block feeds both sides, raw in the .prs file and as Base64 in the batch file, so the
    // settings cannot drift apart.
    const std::vector<uint8_t> block = Mpeg4StatusBlock(640, 360, 1000000);
    g_preset = g_program.folder + "/item.prs";
    std::ofstream(g_preset, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                    static_cast<std::streamsize>(block.size()));
    g_bcf = g_program.folder + "/batch.bcf";
    std::ofstream f(g_bcf);
    f << "[input]\ncount=" << kItems << "\n";
    for (int i = 1; i <= kItems; ++i) {
        g_movies.push_back(g_program.folder + "/film" + std::to_string(i) + ".ovq");
        // Links give every job a movie name of its own while one project lies on disk. symlink
        // fails on an existing name, so the folder must not hold these names yet.
        if (symlink(movie.c_str(), g_movies.back().c_str()) != 0)
            return false;
        f << "filename" << i << "=" << g_movies.back() << "\n";
    }
    // presetlength1 carries the size before encoding: a 48-byte block would become 64 characters
    // of text, with 48 written as its length.
    const std::string text = EncodeBase64(block.data(), block.size());
    // The sections need a loop of their own: a key belongs to the section opened last, so the
    // filename keys must all be out before [filename1] starts.
    for (int i = 1; i <= kItems; ++i)
        f << "[filename" << i << "]\ncount=1\nformat1=" << kType << "\nfilenameout1=batch_*\npresetlength1="
          << block.size() << "\npreset1=" << text << "\n";
    return f.good();
}

void BM_BatchExport(benchmark::State& state) {
    Timed(state, g_oursTimes, [&] {
        // The star stands outside the quotes so that the shell expands it, and -f keeps the first
        // run, with nothing to delete, from complaining. The other side deletes its outputs in the
        // same place.
        RunCommand("rm -f '" + g_program.folder + "'/batch_*");
        CBatchExporter batch;
        batch.showResults = false;
        const HRESULT loaded = batch.LoadBatchFile(g_bcf.c_str());
        // A batch that loads with fewer or more than 20 items is not run at all but counted as
        // failed.
        const HRESULT ran = loaded == kItems ? batch.RunAll() : E_FAIL;
        // Stricter than FAILED: another success code such as S_FALSE also ends the benchmark,
        // after each item's line is printed.
        if (ran != S_OK) {
            for (const SBatchConfig& item : batch.Items())
                std::fprintf(stderr, "%s\n", batch.FormatItemLine(item, true, true).c_str());
            state.SkipWithError("the batch failed");
        }
    });
}

void BM_ExportCommand(benchmark::State& state) {
    Timed(state, g_peerTimes, [&] {
        RunCommand("rm -f '" + g_program.folder + "'/single_*");
        for (int i = 0; i < kItems; ++i) {
            ProjektInfo* movie =
                LoadProjektFileByType(g_movies[size_t(i)].c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
            if (!movie) {
                state.SkipWithError("a movie could not be loaded");
                return;
            }
            ExportJobParams job;
            InitExportJobParams(&job);
            job.SetTargetFile((g_program.folder + "/single_film" + std::to_string(i + 1) + ".mp4").c_str());
            job.ejp_ModeFlags = EJM_PREPARED | EJM_QUIET | EJM_NO_PROGRESS;
            std::snprintf(job.ejp_Settings[1], sizeof job.ejp_Settings[1], "%s", g_preset.c_str());
            SetExportBaseName(job.ejp_szTargetFile);
            const HRESULT hr = ExportCommand(movie, kType, &job);
            // Freed before hr is looked at, so a failed export does not leave its movie loaded.
            DeleteProjekt(movie);
            if (FAILED(hr)) {
                state.SkipWithError("an export failed");
                return;
            }
        }
    });
}

BENCHMARK(BM_ExportCommand)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BatchExport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text without a leading number, which max raises to 1, so the clip never has
    // zero length.
    if (const char* s = std::getenv("MOVANTO_BENCH_SECONDS"))
        g_seconds = std::max(1, std::atoi(s));
    if (!StartExportProgram(&g_program) || !MakeMovies()) {
        std::fprintf(stderr, "the export services or the movies could not be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one side without times; there is no ratio then.
    if (!g_oursTimes.empty() && !g_peerTimes.empty())
        std::printf("batch of %d %d s movies / %d ExportCommand runs, H.264 640x360 at 1 Mbit/s: ratio %.2f "
                    "(target <= 1.1)\n",
                    kItems, g_seconds, kItems, Median(g_oursTimes) / Median(g_peerTimes));
    StopExportProgram(&g_program);
    return 0;
}
