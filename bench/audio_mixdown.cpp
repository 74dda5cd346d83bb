// The mixdown of an arrangement of 8 tracks of 10 minutes into a wave file, the sources in the
// page cache:
// - of 44.1 kHz stereo 32-bit float WAVE files with the float mix, beside reading the same sources
//   with read() and summing them with OpenBLAS's cblas_saxpy (one thread) (goal: at most 3);
// - of 16-bit WAVE files with the float and the 16-bit mix, beside reading them with read() and
//   summing them in a plain loop (target: at most 3).
// Prints the ratios of the median times; a mixdown that fails, or a source the program does not
// read as floats, is an error (exit status 1).
#include "audio/Mixdown.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "win32/messagebox.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 8;
constexpr int32_t kRate = 44100;
// Ten minutes: 26,460,000 frames, or 52,920,000 samples over both channels.
constexpr int32_t kFrames = kRate * 600;
// The size of the headers written below, and the offset at which the peers start reading samples.
constexpr size_t kHeader = 44;
// Seconds per round, appended by the benchmarks and reduced to medians in main once they have run.
std::vector<double> g_ours, g_ours16, g_peer, g_oursFloat, g_peerFloat;
std::string g_folder;
std::vector<std::string> g_sources, g_floatSources;
// Becomes the exit status, so a failure inside a benchmark still reaches the caller of the
// program.
bool g_failed = false;

// Takes a copy because sorting reorders it. The list must not be empty; main checks that before
// calling. An even count gives the mean of the two middle values: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Little-endian, as RIFF wants it, whatever the byte order of the machine.
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A stereo 16-bit WAVE file of kFrames frames of a quiet pseudo-random signal.
bool WriteSource(const std::string& path, uint32_t seed) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    // Sizes and rates are left at 0 here and filled in below. The fixed fields say format 1 (PCM),
    // 2 channels, 4 bytes a frame and 16 bits a sample.
    unsigned char h[kHeader] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  1, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   4,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // 105,840,000 bytes of samples. The RIFF size adds the 36 header bytes that follow its own
    // field.
    const uint32_t data = static_cast<uint32_t>(kFrames) * 4;
    Put32(h + 4, data + 36);
    Put32(h + 24, kRate);
    Put32(h + 28, kRate * 4);
    Put32(h + 40, data);
    bool ok = write(fd, h, kHeader) == static_cast<ssize_t>(kHeader);
    std::vector<int16_t> block(1 << 16);
    uint32_t x = seed;
    // Counts samples, not frames. The count is signed because the last step takes it below zero:
    // 807 full blocks of 65,536 leave 32,448 samples for a last, shorter write.
    for (int64_t left = int64_t(kFrames) * 2; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
        for (auto& v : block) {
            x = x * 1664525u + 1013904223u;
            // The upper 16 bits, 0 to 65535, become 0 to 4095 and then -2048 to 2047, a sixteenth
            // of full scale. Eight such tracks sum to -16384 at the lowest, so even the unhalved
            // sum fits 16 bits.
            v = static_cast<int16_t>(static_cast<int32_t>(x >> 16) / 16 - 2048);
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size()))) * 2;
        // A short write counts as a failure and ends the loop, so a full disk cannot pass for a
        // complete source.
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    }
    close(fd);
    return ok;
}

// A stereo 32-bit float WAVE file (format 3) of kFrames frames of the same kind of signal.
bool WriteFloatSource(const std::string& path, uint32_t seed) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    // As in WriteSource, but with format 3 (IEEE float), 8 bytes a frame and 32 bits a sample.
    unsigned char h[kHeader] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                                ' ', 16,  0,   0,   0,  3, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                                0,   0,   8,   0,   32, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    const uint32_t data = static_cast<uint32_t>(kFrames) * 8;
    Put32(h + 4, data + 36);
    Put32(h + 24, kRate);
    Put32(h + 28, kRate * 8);
    Put32(h + 40, data);
    bool ok = write(fd, h, kHeader) == static_cast<ssize_t>(kHeader);
    std::vector<float> block(1 << 16);
    uint32_t x = seed;
    for (int64_t left = int64_t(kFrames) * 2; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
        for (auto& v : block) {
            x = x * 1664525u + 1013904223u;
            // The same integer steps as in WriteSource, then scaled to -0.0625 up to just under
            // 0.0625. Dividing by a power of two is exact here, so one seed gives the same signal
            // in both formats.
            v = static_cast<float>(static_cast<int32_t>(x >> 16) / 16 - 2048) / 32768.0f;
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size()))) * 4;
        ok = write(fd, block.data(), n) == static_cast<ssize_t>(n);
    }
    close(fd);
    return ok;
}

// Reads the file to its end and drops the data, to have its pages in the page cache before timing
// starts. A file that does not open is passed over.
void Warm(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    std::vector<char> b(1 << 20);
    while (fd >= 0 && read(fd, b.data(), b.size()) > 0) {
    }
    if (fd >= 0)
        close(fd);
}

// Builds a project of kTracks tracks and puts one source at position 0 of each track. It needs
// SampleBase and the loader services set up by main, and at least kTracks paths. Returns null as
// soon as a step fails.
ProjektInfo* BuildArrangement(const std::vector<std::string>& sources) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = kTracks;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = kRate;
    d.pd_FileName = "Bench.OVQ";
    // A pointer into g_folder's own buffer, so g_folder must not change while the description is
    // in use.
    d.pd_Folder = g_folder.c_str();
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    if (!a)
        return nullptr;
    for (int i = 0; i < kTracks; ++i) {
        CProjectLoader loader(sources[static_cast<size_t>(i)].c_str(), nullptr, nullptr, nullptr, nullptr);
        ProjektInfo* w = nullptr;
        if (loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !w)
            return nullptr;
        // The loaded wave project reaches the insert through this global slot rather than a
        // parameter. It is set right before the call and emptied after it, so the next track does
        // not start with the previous one's project.
        SampleBase->sb_HandOverWaveProjekt = w;
        if (!InsertObjectForProjekt(a, 0, i, CREATE_DEFAULT_COLOUR, 0, 0, 0, w->pi_FileName,
                                    sources[static_cast<size_t>(i)].c_str(), CREATE_UPDATE_LENGTH))
            return nullptr;
        SampleBase->sb_HandOverWaveProjekt = nullptr;
    }
    return a;
}

// state.range(0): the mix sample format (2 float, 1 16-bit).
void BM_Mixdown(benchmark::State& state) {
    // Built on the first entry and kept, so the float and the 16-bit run mix the same arrangement
    // and loading stays out of the times. A null result is kept too: a failed build is not tried
    // again.
    static ProjektInfo* a = BuildArrangement(g_sources);
    const int32_t format = static_cast<int32_t>(state.range(0));
    // A global setting that outlives the benchmark, so each mixdown benchmark sets it for itself
    // before mixing.
    SaveSampleBase.ssb_MixSampleFormat = format;
    std::vector<double>& times = format == 2 ? g_ours : g_ours16;
    if (!a) {
        state.SkipWithError("arrangement not built");
        return;
    }
    const std::string out = g_folder + "/mix.HDP";
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (MixdownToHdProjekt(a, out.c_str(), MIXDOWN_FILE_ONLY, 0, kFrames, -1) != 1) {
            state.SkipWithError("mixdown failed");
            g_failed = true;
        }
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // After the time is taken, so deleting is not measured and the next round has to write its
        // wave file anew.
        unlink((g_folder + "/mix.WAV").c_str());
    }
}

// Reads the sources block by block and sums them into one clamped 16-bit stereo block.
void BM_ReadAndSum(benchmark::State& state) {
    // In samples: 32,768 stereo frames, or 128 KiB of each 16-bit source a read.
    constexpr size_t kBlock = 32768 * 2;
    std::vector<std::vector<int16_t>> in(kTracks, std::vector<int16_t>(kBlock));
    // Wider than the samples so that the eight tracks add up without overflow; at most 8 x 32,768
    // = 262,144 in magnitude.
    std::vector<int32_t> sum(kBlock);
    std::vector<int16_t> out(kBlock);
    int64_t checksum = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        int fds[kTracks];
        for (int i = 0; i < kTracks; ++i) {
            // Opening, seeking past the header and closing are inside the timed span, since the
            // mixdown also has to get at its sources.
            fds[i] = open(g_sources[static_cast<size_t>(i)].c_str(), O_RDONLY);
            if (fds[i] < 0 || lseek(fds[i], kHeader, SEEK_SET) < 0)
                state.SkipWithError("open failed");
        }
        for (int64_t left = int64_t(kFrames) * 2; left > 0; left -= static_cast<int64_t>(kBlock)) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(kBlock)));
            // Only the n samples of this block are cleared and used; the last block is shorter
            // than the buffers.
            std::fill(sum.begin(), sum.begin() + static_cast<long>(n), 0);
            for (int t = 0; t < kTracks; ++t) {
                if (read(fds[t], in[static_cast<size_t>(t)].data(), n * 2) != static_cast<ssize_t>(n * 2))
                    state.SkipWithError("short read");
                for (size_t i = 0; i < n; ++i)
                    sum[i] += in[static_cast<size_t>(t)][i];
            }
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<int16_t>(std::clamp(sum[i] >> 1, -32768, 32767));
            // One sample a block feeds a value that is handed to DoNotOptimize after the loop,
            // which keeps the summing from being dropped as unused.
            checksum += out[n / 2];
        }
        for (int fd : fds)
            close(fd);
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(checksum);
}

// The float sources mixed down with the float mix, taking turns with the peer: the same float
// sources read block by block with read() and summed with cblas_saxpy at the half gain of two
// tracks' sum.
void BM_FloatSources(benchmark::State& state) {
    // An arrangement of its own, kept like the one in BM_Mixdown, because the objects here refer
    // to the float files.
    static ProjektInfo* a = BuildArrangement(g_floatSources);
    if (!a) {
        state.SkipWithError("arrangement of float sources not built");
        g_failed = true;
        return;
    }
    // The program must read them as floats, not narrowed on the way in.
    for (SampleInfo* s = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); s; s = CountedListNext(s))
        for (auto* o = CountedListFirst<PlayListEntry>(s->si_PlayListEntryList); o; o = CountedListNext(o))
            if (o->ple_Sample && o->ple_Sample->si_FileBytesPerSample != 4) {
                // With another sample size the two sides would not be handling the same data and
                // the ratio would mean nothing, so the benchmark stops before timing.
                state.SkipWithError("a float source is not read as 32-bit floats");
                g_failed = true;
                return;
            }
    SaveSampleBase.ssb_MixSampleFormat = 2;
    openblas_set_num_threads(1); // one thread, as the mixdown's mix runs
    constexpr size_t kBlock = 32768 * 2;
    std::vector<std::vector<float>> in(kTracks, std::vector<float>(kBlock));
    std::vector<float> sum(kBlock);
    float checksum = 0;
    const std::string out = g_folder + "/mixf.HDP";
    int round = 0;
    // One timed mixdown. Its time is stored before the file is checked and deleted, so neither
    // step counts.
    const auto ours = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (MixdownToHdProjekt(a, out.c_str(), MIXDOWN_FILE_ONLY, 0, kFrames, -1) != 1) {
            state.SkipWithError("mixdown of float sources failed");
            g_failed = true;
        }
        g_oursFloat.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The whole span mixed: the wave file holds the ten minutes.
        struct stat st {};
        if (stat((g_folder + "/mixf.WAV").c_str(), &st) != 0 || st.st_size < int64_t(kFrames) * 4) {
            state.SkipWithError("the mixdown of float sources wrote less than the span");
            g_failed = true;
        }
        unlink((g_folder + "/mixf.WAV").c_str());
    };
    // One timed pass of the peer over the float files, sharing the buffers allocated above so that
    // no round pays for allocation.
    const auto peer = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        int fds[kTracks];
        for (int i = 0; i < kTracks; ++i) {
            fds[i] = open(g_floatSources[static_cast<size_t>(i)].c_str(), O_RDONLY);
            if (fds[i] < 0 || lseek(fds[i], kHeader, SEEK_SET) < 0)
                state.SkipWithError("open failed");
        }
        for (int64_t left = int64_t(kFrames) * 2; left > 0; left -= static_cast<int64_t>(kBlock)) {
            // An int because cblas_saxpy takes its count as a signed integer; it is widened to
            // size_t again for the byte counts.
            const int n = static_cast<int>(std::min<int64_t>(left, static_cast<int64_t>(kBlock)));
            // cblas_saxpy adds to what is already in sum, so without this the previous block would
            // be mixed into this one.
            std::fill(sum.begin(), sum.begin() + n, 0.0f);
            for (int t = 0; t < kTracks; ++t) {
                float* block = in[static_cast<size_t>(t)].data();
                if (read(fds[t], block, size_t(n) * 4) != static_cast<ssize_t>(size_t(n) * 4))
                    state.SkipWithError("short read");
                // Half of each track is added. At the sources' peak of 0.0625, eight tracks reach
                // 8 x 0.5 x 0.0625 = 0.25, and a float sum needs no clamping.
                cblas_saxpy(n, 0.5f, block, 1, sum.data(), 1);
            }
            checksum += sum[size_t(n) / 2];
        }
        for (int fd : fds)
            close(fd);
        g_peerFloat.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    };
    for (auto _ : state) {
        // The sides swap order from round to round, so that neither always runs on the cache state
        // the other leaves. Round 0 starts with the peer; of seven rounds the peer leads four and
        // our side three.
        if (round++ % 2) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
    }
    benchmark::DoNotOptimize(checksum);
}

// Benchmarks run in the order they are registered. The iteration counts are fixed and odd, so a
// single run gives each median a real middle value.
BENCHMARK(BM_FloatSources)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_ReadAndSum)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Mixdown)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/movanto_bench_mixdownXXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir)
        return 1;
    g_folder = dir;
    for (int i = 0; i < kTracks; ++i) {
        g_sources.push_back(g_folder + "/track" + std::to_string(i) + ".wav");
        g_floatSources.push_back(g_folder + "/float" + std::to_string(i) + ".wav");
        // The same seed for both files of a track, so the 16-bit and the float source carry the
        // same signal. The sixteen files take about 2.5 GB of the scratch folder, and of the page
        // cache if they are to stay warm.
        if (!WriteSource(g_sources.back(), 12345u + static_cast<uint32_t>(i)) ||
            !WriteFloatSource(g_floatSources.back(), 12345u + static_cast<uint32_t>(i)))
            return 1;
        Warm(g_sources.back());
        Warm(g_floatSources.back());
    }
    // Questions the program would put to a user get their default answer, so the run does not wait
    // for anybody.
    win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
    // Must come before the next line, which writes through SampleBase, and before the benchmarks,
    // whose first entry loads the sources through the registered services. This thread runs the
    // benchmarks, so it is entered as the GUI thread.
    InitSampleBase();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The lists are empty when a filter on the command line leaves the benchmark out or its
    // arrangement could not be built. That is reported and makes the exit status 1.
    if (!g_oursFloat.empty() && !g_peerFloat.empty()) {
        const double ours = Median(g_oursFloat), peer = Median(g_peerFloat);
        std::printf(
            "mixdown of float sources / read() + cblas_saxpy, 8 tracks x 10 minutes (median of %zu, %.3f s "
            "beside %.3f s): %.2fx (goal 3x)\n",
            g_oursFloat.size(), ours, peer, ours / peer);
    } else {
        std::fprintf(stderr, "mixdown of float sources: not measured\n");
        g_failed = true;
    }
    // Needs the times of three runs: both mix formats and the 16-bit peer. If one is missing, the
    // line is left out and the exit status stays as it is.
    if (!g_ours.empty() && !g_ours16.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), ours16 = Median(g_ours16), peer = Median(g_peer);
        std::printf(
            "8 tracks x 10 minutes, median of %zu runs: read() and sum %.3f s; mixdown with the float mix "
            "%.3f s, ratio %.2f; with the 16-bit mix %.3f s, ratio %.2f (target <= 3)\n",
            g_ours.size(), peer, ours, ours / peer, ours16, ours16 / peer);
    }
    FreeSampleBase();
    // Removes the sources and whatever else the mixdowns left in the scratch folder, after the
    // last use of its files.
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return g_failed ? 1 : 0;
}
