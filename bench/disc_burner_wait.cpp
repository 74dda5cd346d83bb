// The program's CPU time while it waits for the burner: LaunchBurner starts a burner that only
// sleeps, and the process's user and system time over the launch is set beside the wait itself
// (the ratio is the share of one core the wait costs; the brief's bound is 0.02).
#include "BenchFolder.h"
#include "SideBySide.h"

#include "disc/DiscBurner.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = benchsupport::MakeTempFolder("disc_burner_wait", "/tmp/burner-bench-XXXXXX");

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A burner that sleeps for the wait, and the installation naming it.
void Setup(int seconds) {
    const fs::path burner = kRoot / "sleeping_burner.sh";
    std::ofstream(burner) << "#!/bin/sh\nexec sleep " << seconds << "\n";
    ::chmod(burner.c_str(), 0755);
    std::ofstream(kRoot / "install.cfg") << "[install]\nBurnerPath=" << burner.string() << "\n";
    setenv("MOVANTO_PROGRAM_DIR", kRoot.c_str(), 1);
    setenv("TMPDIR", kRoot.c_str(), 1);
}

void BM_CpuTimeOverTheBurnerWait(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    Setup(seconds);
    std::vector<double> shares;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        LaunchBurner(nullptr, "", 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        shares.push_back((CpuSeconds() - cpu0) / wall);
    }
    state.counters["ratio"] = Median(shares);
}

} // namespace

BENCHMARK(BM_CpuTimeOverTheBurnerWait)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
