// 1,000 locked 100-byte updates of one shared file by two processes at once (500 each): through
// the locked write-through cache file (mutex, byte-range lock, reload when the other changed it,
// write-back of the changed span with a flush), beside flock + pwrite + fdatasync of the same
// bytes, in the same run.
//
// The summary prints ratio = cache file / flock (goal: at most 3).
#include "core/LockedWriteThroughCacheFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kUpdatesEach = 500;
constexpr int kBytes = 100;

std::string FilePath(const char* name) {
    return std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_locked_updates_" +
           std::to_string(getpid()) + name;
}

void CacheUpdates(const std::string& path, int who) {
    CLockedWriteThroughCacheFile file;
    if (!file.Open(path.c_str(), CFile::modeReadWrite | CFile::modeCreate))
        std::exit(3);
    char bytes[kBytes];
    for (int i = 0; i < kUpdatesEach; ++i) {
        std::snprintf(bytes, sizeof bytes, "%d:%d", who, i);
        file.Seek(LONGLONG((i % 50) * kBytes * 2 + who * kBytes), CFile::begin);
        file.Write(bytes, kBytes);
        file.Release();
    }
    file.Close();
}

void FlockUpdates(const std::string& path, int who) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0)
        std::exit(3);
    char bytes[kBytes];
    for (int i = 0; i < kUpdatesEach; ++i) {
        std::snprintf(bytes, sizeof bytes, "%d:%d", who, i);
        flock(fd, LOCK_EX);
        if (pwrite(fd, bytes, kBytes, off_t((i % 50) * kBytes * 2 + who * kBytes)) != kBytes)
            std::exit(4);
        fdatasync(fd);
        flock(fd, LOCK_UN);
    }
    close(fd);
}

double TwoProcesses(void (*updates)(const std::string&, int), const char* name) {
    const std::string path = FilePath(name);
    unlink(path.c_str());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        updates(path, 1);
        _exit(0);
    }
    updates(path, 0);
    int status = 0;
    waitpid(child, &status, 0);
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    unlink(path.c_str());
    return ns / (2.0 * kUpdatesEach);
}

double g_cacheNs = 0, g_flockNs = 0;

void BM_CacheFileUpdates(benchmark::State& state) {
    for (auto _ : state)
        g_cacheNs = TwoProcesses(CacheUpdates, ".woxc2");
    state.counters["ns_per_update"] = g_cacheNs;
}

void BM_FlockPwriteUpdates(benchmark::State& state) {
    for (auto _ : state)
        g_flockNs = TwoProcesses(FlockUpdates, ".bin");
    state.counters["ns_per_update"] = g_flockNs;
}

BENCHMARK(BM_CacheFileUpdates)->Iterations(3);
BENCHMARK(BM_FlockPwriteUpdates)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_flockNs > 0)
        std::printf("locked updates: cache file %.0f ns, flock + pwrite %.0f ns, ratio %.2f (goal <= 3)\n",
                    g_cacheNs, g_flockNs, g_cacheNs / g_flockNs);
    benchmark::Shutdown();
    return 0;
}
