// SplitReaderAudio of ten minutes of 6-channel 16-bit 44.1 kHz audio (through the wave reader)
// into three stereo wave projects, beside plain read() and write() moving the same bytes from the
// source into three files in 128 KiB steps (three runs each). Prints the ratio of the median
// times (target: at most 2.0).
#include "Formate/audioimport/AudioExtraction.h"

#include "Formate/import/AudioReader.h"
#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times SplitReaderAudio on a generated six-channel file against bare system calls on the same
// source. Source makes the file in Folder on first use, and both benchmarks read it from there.
// Their seconds collect in g_ours and g_peer, which main compares at the end before it deletes the
// folder with everything in it.
std::vector<double> g_ours;
std::vector<double> g_peer;

// An unset or empty TMPDIR falls back to /tmp. The static makes the folder once and keeps the path
// for later calls.
std::string Folder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        const std::string f = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_reader_split";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The file is generated on the first call and reused after that: 600 s of 44,100 frames at 12
// bytes, about 317.5 MB. If sox fails the program aborts, since neither side has anything to read.
const std::string& Source() {
    static const std::string path = [] {
        const std::string p = Folder() + "/six.wav";
        const std::string cmd =
            "sox -n -r 44100 -b 16 -c 6 '" + p +
            "' synth 600 sine 220 sine 330 sine 440 sine 550 sine 660 sine 770 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return p;
    }();
    return path;
}

void BM_SplitReaderAudio(benchmark::State& state) {
    InitSampleBase();
    for (auto _ : state) {
        IWOXBasicAudioReader* reader = CreateACMReader();
        ProjektInfo* made[3] = {};
        const auto t0 = std::chrono::steady_clock::now();
        if (!SplitReaderAudio(nullptr, reader, Source().c_str(), made, 3, 0, (Folder() + "/Ours.wav").c_str(),
                              0))
            state.SkipWithError("split failed");
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        reader->Release();
        // The projects go with their files, so that the next run makes them anew.
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        state.ResumeTiming();
    }
    FreeSampleBase();
}

void BM_ReadWrite(benchmark::State& state) {
    // Allocated once, outside the timed lambda.
    std::vector<char> buffer(131072);
    Timed(state, g_peer, [&] {
        const int in = open(Source().c_str(), O_RDONLY);
        int out[3];
        // O_TRUNC empties the files of the previous run, so each run writes from the start.
        for (int i = 0; i < 3; ++i)
            out[i] = open((Folder() + "/peer_" + std::to_string(i) + ".raw").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Splits by position, not by channel: a full read of 131,072 bytes is cut at offsets 0,
        // 43,690 and 87,380. The peer thus stands for the cost of moving the data without sorting
        // samples.
        for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
            for (int i = 0; i < 3; ++i)
                if (write(out[i], buffer.data() + n / 3 * i, static_cast<size_t>(n / 3)) < 0)
                    state.SkipWithError("write failed");
        for (int fd : out)
            close(fd);
        close(in);
    });
}

BENCHMARK(BM_ReadWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitReaderAudio)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Both medians need at least one run, and a command-line filter may have left a benchmark out.
    if (!g_ours.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), peer = Median(g_peer);
        std::printf(
            "ten minutes of 6 channels, 16-bit 44.1 kHz, median of %zu runs: SplitReaderAudio %.3f s, "
            "read()/write() %.3f s, ratio %.2f (target <= 2.0)\n",
            g_ours.size(), ours, peer, ours / peer);
    }
    std::filesystem::remove_all(Folder());
    return 0;
}
