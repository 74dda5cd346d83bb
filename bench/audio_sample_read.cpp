// Sequential reading of a one-hour 48 kHz stereo 16-bit wave project: through virtual sample
// pointers (page by page, the values summed straight from the page) beside read() of the same file
// into a buffer with the same sum. Prints the ratio of the median times (target: within 1.2x).
#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/SampleBlocks.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSeconds = 3600;
// 345600000 values counting both channels, or 691200000 bytes.
constexpr int64_t kValues = kSeconds * 48000 * 2;
// The header is written as zeros. Neither reader parses it; both just start 44 bytes in.
constexpr int64_t kHeader = 44;

std::string g_path;
std::vector<double> g_pointerSeconds;
std::vector<double> g_readSeconds;

// Takes a copy, since sorting reorders it. The vector must not be empty. An even count averages
// the middle two: 1, 2, 3, 4 gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The wave file: a header and a ramp, written once.
void MakeFile() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp.
    g_path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_audio_sample_read.wav";
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f)
        std::abort();
    std::vector<char> chunk(1 << 20);
    std::memset(chunk.data(), 0, kHeader);
    std::fwrite(chunk.data(), 1, kHeader, f);
    int16_t v = 0;
    // done counts bytes. 659 full chunks of 1 MiB are followed by one of 188416 bytes; each n is
    // even, so no value is split between chunks.
    for (int64_t done = 0; done < kValues * 2;) {
        const size_t n =
            static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), kValues * 2 - done));
        // v is not reset per chunk, so the ramp runs on through the file, starting again at -32768
        // after 32767.
        for (size_t i = 0; i + 1 < n; i += 2, ++v)
            std::memcpy(&chunk[i], &v, 2);
        std::fwrite(chunk.data(), 1, n, f);
        done += static_cast<int64_t>(n);
    }
    std::fclose(f);
}

struct FileSample {
    FileSample() {
        // The base is created once and kept for later instances; main frees it at the end.
        if (!SampleBase)
            InitSampleBase();
        // Clearing has to come before the list setup, which it would otherwise wipe out.
        std::memset(static_cast<void*>(&si), 0, sizeof si);
        std::memset(static_cast<void*>(&fsi), 0, sizeof fsi);
        CountedListInit(&si.si_Blocks);
        CountedListInit(&si.si_PointerList);
        si.si_Bits = 16;
        si.si_BytesPerSample = si.si_FileBytesPerSample = 2;
        si.si_Channels = 2;
        si.si_Flags = SI_HARDDISK | SI_STEREO;
        std::snprintf(fsi.fsi_Name, sizeof fsi.fsi_Name, "%s", g_path.c_str());
        fsi.fsi_File = CoreFileOpen(g_path.c_str(), MMIO_READ, 0);
        fsi.fsi_DataOffset = kHeader;
        fsi.fsi_OpenFlags = FSI_OPEN_READONLY;
        // si now points into this same object, so a FileSample must not be copied or moved: the
        // copy would still refer to the old fsi.
        si.si_Extension = &fsi;
        // Called once the format, flags and file are in place. The length is in values of both
        // channels, not in frames.
        AllocSampleMem(&si, 2, kValues);
    }
    ~FileSample() {
        // Pages and block entries are released while the file is still open; closing it comes
        // last.
        FreeAllPagesForSI(&si);
        InvalidateBlockIndex(&si);
        FreeBlockEntryList(&si.si_Blocks.list, &si.si_Blocks.count);
        CoreFileClose(fsi.fsi_File);
    }
    SampleInfo si;
    struct FileSampleInfo fsi;
};

void BM_VPointerSequentialRead(benchmark::State& state) {
    // Opening the sample stays outside the timed part; creating and freeing the pointer is inside,
    // as open and close are for the peer.
    FileSample s;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        int64_t sum = 0;
        VPointer* p = CreateShortPointer(&s.si, 0, VP_READ, __FILE__, __LINE__);
        // The new pointer already stands on its first page, so the page is summed before the first
        // advance. The loop ends when no further page follows.
        do {
            for (const uint8_t* c = p->vp_Current; c < p->vp_PageEnd; c += 2) {
                int16_t v;
                std::memcpy(&v, c, 2);
                // The sum needs 64 bits: hundreds of millions of 16-bit values can far exceed a
                // 32-bit range.
                sum += v;
            }
        } while (AdvanceVPointerPage(p));
        FreeVPointer(p, __FILE__, __LINE__);
        benchmark::DoNotOptimize(sum);
        g_pointerSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(state.iterations() * kValues * 2);
}

void BM_PosixReadSequential(benchmark::State& state) {
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = open(g_path.c_str(), O_RDONLY);
        lseek(fd, kHeader, SEEK_SET);
        int64_t sum = 0;
        // read may return less than the buffer holds, so n sets how much is summed; 0 at the end
        // of the file or -1 on an error ends the loop.
        for (ssize_t n; (n = read(fd, buffer.data(), buffer.size())) > 0;)
            for (ssize_t i = 0; i + 1 < n; i += 2) {
                int16_t v;
                std::memcpy(&v, &buffer[static_cast<size_t>(i)], 2);
                sum += v;
            }
        close(fd);
        benchmark::DoNotOptimize(sum);
        g_readSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(state.iterations() * kValues * 2);
}

BENCHMARK(BM_PosixReadSequential)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_VPointerSequentialRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Both benchmarks open this file, so it has to exist before they run.
    MakeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave one benchmark out, and Median needs at least one time from
    // each.
    if (!g_readSeconds.empty() && !g_pointerSeconds.empty()) {
        const double pointer = Median(g_pointerSeconds), plain = Median(g_readSeconds);
        std::printf(
            "one hour, 48 kHz stereo 16-bit, median of %zu runs: virtual pointers %.3f s, read() %.3f s, "
            "ratio %.2f (target <= 1.2)\n",
            g_pointerSeconds.size(), pointer, plain, pointer / plain);
    }
    std::remove(g_path.c_str());
    FreeSampleBase();
    return 0;
}
