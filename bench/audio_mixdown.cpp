// The mixdown of an arrangement of 8 tracks of 10 minutes (44.1 kHz stereo 16-bit WAVE files in
// the page cache) into a wave file, beside reading the same sources with read() and summing them
// in a plain loop. Prints the ratio of the median times (target: at most 3).
#include "audio/Mixdown.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "win32/messagebox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = kRate * 600;
constexpr size_t kHeader = 44;
std::vector<double> g_ours, g_ours16, g_peer;
std::string g_folder;
std::vector<std::string> g_sources;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A stereo 16-bit WAVE file of kFrames frames of a quiet pseudo-random signal.
bool WriteSource(const std::string& path, uint32_t seed) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    unsigned char h[kHeader] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    const uint32_t data = static_cast<uint32_t>(kFrames) * 4;
    Put32(h + 4, data + 36);
    Put32(h + 24, kRate);
    Put32(h + 28, kRate * 4);
    Put32(h + 40, data);
    bool ok = write(fd, h, kHeader) == static_cast<ssize_t>(kHeader);
    std::vector<int16_t> block(1 << 16);
    uint32_t x = seed;
    for (int64_t left = int64_t(kFrames) * 2; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
        for (auto& v : block) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<int16_t>(static_cast<int32_t>(x >> 16) / 16 - 2048);
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size()))) * 2;
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    }
    close(fd);
    return ok;
}

void Warm(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> b(1 << 20);
    while (fd >= 0 && read(fd, b.data(), b.size()) > 0) {
    }
    if (fd >= 0)
        close(fd);
}

ProjektInfo* BuildArrangement() {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = kTracks;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = kRate;
    d.pd_FileName = "Bench.OVQ";
    d.pd_Folder = g_folder.c_str();
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    if (!a)
        return nullptr;
    for (int i = 0; i < kTracks; ++i) {
        CProjectLoader loader(g_sources[static_cast<size_t>(i)].c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        if (loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !w)
            return nullptr;
        SampleBase->sb_HandOverWaveProjekt = w;
        if (!InsertObjectForProjekt(a, 0, i, CREATE_DEFAULT_COLOUR, 0, 0, 0, w->pi_FileName,
                                    g_sources[static_cast<size_t>(i)].c_str(), CREATE_UPDATE_LENGTH))
            return nullptr;
        SampleBase->sb_HandOverWaveProjekt = nullptr;
    }
    return a;
}

// state.range(0): the mix sample format (2 float, 1 16-bit).
void BM_Mixdown(benchmark::State& state) {
    static ProjektInfo* a = BuildArrangement();
    const int32_t format = static_cast<int32_t>(state.range(0));
    SaveSampleBase.ssb_MixSampleFormat = format;
    std::vector<double>& times = format == 2 ? g_ours : g_ours16;
    if (!a) {
        state.SkipWithError("arrangement not built");
        return;
    }
    const std::string out = g_folder + "/mix.HDP";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (MixdownToHdProjekt(a, out.c_str(), MIXDOWN_FILE_ONLY, 0, kFrames, -1) != 1)
            state.SkipWithError("mixdown failed");
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        unlink((g_folder + "/mix.WAV").c_str());
    }
}

// Reads the sources block by block and sums them into one clamped 16-bit stereo block.
void BM_ReadAndSum(benchmark::State& state) {
    constexpr size_t kBlock = 32768 * 2;
    std::vector<std::vector<int16_t>> in(kTracks, std::vector<int16_t>(kBlock));
    std::vector<int32_t> sum(kBlock);
    std::vector<int16_t> out(kBlock);
    int64_t checksum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        int fds[kTracks];
        for (int i = 0; i < kTracks; ++i) {
            fds[i] = open(g_sources[static_cast<size_t>(i)].c_str(), O_RDONLY);
            if (fds[i] < 0 || lseek(fds[i], kHeader, SEEK_SET) < 0)
                state.SkipWithError("open failed");
        }
        for (int64_t left = int64_t(kFrames) * 2; left > 0; left -= static_cast<int64_t>(kBlock)) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kBlock)));
            std::fill(sum.begin(), sum.begin() + static_cast<long>(n), 0);
            for (int t = 0; t < kTracks; ++t) {
                if (read(fds[t], in[static_cast<size_t>(t)].data(), n * 2) != static_cast<ssize_t>(n * 2))
                    state.SkipWithError("short read");
                for (size_t i = 0; i < n; ++i)
                    sum[i] += in[static_cast<size_t>(t)][i];
            }
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<int16_t>(std::clamp(sum[i] >> 1, -32768, 32767));
            checksum += out[n / 2];
        }
        for (int fd : fds)
            close(fd);
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(checksum);
}

BENCHMARK(BM_ReadAndSum)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mixdown)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/movanto_bench_mixdownXXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 1;
    g_folder = dir;
    for (int i = 0; i < kTracks; ++i) {
        g_sources.push_back(g_folder + "/track" + std::to_string(i) + ".wav");
        if (!WriteSource(g_sources.back(), 12345u + static_cast<uint32_t>(i)))
            return 1;
        Warm(g_sources.back());
    }
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    InitSampleBase();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_ours.empty() && !g_ours16.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), ours16 = Median(g_ours16), peer = Median(g_peer);
        std::printf(
            "8 tracks x 10 minutes, median of %zu runs: read() and sum %.3f s; mixdown with the float mix "
            "%.3f s, ratio %.2f; with the 16-bit mix %.3f s, ratio %.2f (target <= 3)\n",
            g_ours.size(), peer, ours, ours / peer, ours16, ours16 / peer);
    }
    FreeSampleBase();
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return 0;
}
