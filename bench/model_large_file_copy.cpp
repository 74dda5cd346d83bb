// CopyLargeFile of a 1 GiB file held in the page cache beside a plain read/write loop with 1 MiB
// buffers into a new file of the same folder. Prints the ratio of the median times (target: at
// most 1.3).
#include "audio/samples/SbGlobals.h"
#include "model/LargeFileCopy.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1,073,741,824 bytes. Source() writes whole blocks of 1 MiB, so this must stay a multiple of 1
// MiB for the file to have exactly this size: 1024 blocks now.
constexpr int64_t kBytes = 1LL << 30;
// Seconds per run, one entry for each iteration, filled by the two benchmarks and read by main
// after they have run.
std::vector<double> g_ours;
std::vector<double> g_peer;

// Takes a copy, so the sort leaves the caller's order alone. v must not be empty, which main
// checks first. Five runs give the element at index 2, four the mean of those at 1 and 2.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The path of the shared source file. The static's initializer writes the file on the first call;
// later calls only return the path.
const std::string& Source() {
    static const std::string path = [] {
        const std::string p = benchsupport::TempPath("bench_large_copy_source.bin");
        int fd = open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31);
        for (int64_t done = 0; done < kBytes; done += static_cast<int64_t>(block.size()))
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                std::abort();
        close(fd);
        // Read once so that both sides copy from the page cache.
        fd = open(p.c_str(), O_RDONLY);
        while (read(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
        return p;
    }();
    return path;
}

// The peer copy: one buffer of 1 MiB, refilled until read returns 0 at the end of the file. A
// short write counts as a failure and ends the loop.
bool PeerCopy(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY);
    const int out = open(to.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    std::vector<char> buffer(1 << 20);
    bool ok = in >= 0 && out >= 0;
    for (ssize_t n; ok && (n = read(in, buffer.data(), buffer.size())) > 0;)
        ok = write(out, buffer.data(), static_cast<size_t>(n)) == n;
    close(in);
    close(out);
    return ok;
}

void BM_CopyLargeFile(benchmark::State& state) {
    const std::string target = benchsupport::TempPath("bench_large_copy_ours.bin");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!CopyLargeFile(target.c_str(), Source().c_str(), CLF_SEQUENTIAL_SCAN, 0))
            state.SkipWithError("copy failed");
        // The time is taken before the unlink, so removing the target stays out of g_ours, and the
        // next run again copies into a new file.
        g_ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        unlink(target.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ReadWriteLoop(benchmark::State& state) {
    const std::string target = benchsupport::TempPath("bench_large_copy_peer.bin");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!PeerCopy(Source(), target))
            state.SkipWithError("copy failed");
        g_peer.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        unlink(target.c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The fixed count gives five entries per side in a plain run, so the median is a measured time.
BENCHMARK(BM_ReadWriteLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyLargeFile)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    InitSampleBase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one side without runs; then there is no ratio to print.
    if (!g_ours.empty() && !g_peer.empty()) {
        const double ours = Median(g_ours), peer = Median(g_peer);
        std::printf(
            "1 GiB cached file, median of %zu runs: CopyLargeFile %.3f s, read/write loop %.3f s, ratio "
            "%.2f (target <= 1.3)\n",
            g_ours.size(), ours, peer, ours / peer);
    }
    // Removed only here because both benchmarks read the same source.
    unlink(Source().c_str());
    FreeSampleBase();
    return 0;
}
