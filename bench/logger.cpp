// The logger's callers never wait for the disk: a burst of 100,000 trace lines through a CLogger
// beside formatting the same lines into memory with snprintf, in the same run.
//
// Counters: ns_per_line (ours, per call), snprintf_ns_per_line, ratio = ours / snprintf (goal
// within 3), refused (lines the queue budget turned away; 0 means every line was queued).
#include "core/Logger.h"
#include "core/LoggerImpl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBurst = 100000;
constexpr char kFormat[] = "%s(%ld) CExportEngine::RenderFrame INFO frame %d of %d written to %s\n";
const char* const kSource = "movanto/Formate/ExportEngine.cpp";
const char* const kTarget = "/home/user/Videos/Holidays 2009.mpg";

double NanosSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    uintmax_t n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

void WaitUntilWritten(const std::string& path) {
    uintmax_t last = 0;
    int still = 0;
    while (still < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        uintmax_t now = FileSize(path) + FileSize(path + ".bak");
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

void LoggerBurst(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("movanto-bench-logger-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "bench.log").string();
    double oursNs = 0, peerNs = 0;
    long refused = 0;
    char line[4096];
    CLogger logger;
    logger.SetFileName(path.c_str());
    // The burst (about 9 MB of lines) fits the queue, so every call takes the full path.
    logger.SetMaxQueuedBytes(64 * 1024 * 1024);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i)
            refused += logger.Printf(5, 0, kFormat, kSource, 1234, i, kBurst, kTarget) != 0;
        oursNs += NanosSince(t0);

        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBurst; ++i) {
            std::snprintf(line, sizeof(line),
                          "%s(%d) CExportEngine::RenderFrame INFO frame %d of %d written to %s\n", kSource,
                          1234, i, kBurst, kTarget);
            benchmark::DoNotOptimize(line);
        }
        peerNs += NanosSince(t0);

        // The writer finishes the burst outside the measured time: until the files stop growing.
        state.PauseTiming();
        WaitUntilWritten(path);
        state.ResumeTiming();
    }
    logger.Close();
    const double lines = static_cast<double>(state.iterations()) * kBurst;
    state.counters["ns_per_line"] = oursNs / lines;
    state.counters["snprintf_ns_per_line"] = peerNs / lines;
    state.counters["ratio"] = oursNs / peerNs;
    state.counters["refused"] = static_cast<double>(refused);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace

BENCHMARK(LoggerBurst)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
