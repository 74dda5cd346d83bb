// MD5 of 1 GB: ours over the file read in 1 MiB pieces, beside coreutils' md5sum of the same
// file in the same run (both read from the page cache after a warm-up read).
//
// Counters: ours_mb_s, md5sum_mb_s, ratio = md5sum time / ours (goal: at least 0.9).
#include "core/Md5.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBytes = size_t(1) << 30;

const std::string& TestFile() {
    static std::string path = [] {
        std::string p = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_md5_bench.bin";
        FILE* f = fopen(p.c_str(), "wb");
        std::vector<unsigned char> block(1 << 20);
        uint32_t x = 1;
        for (size_t done = 0; f && done < kBytes; done += block.size()) {
            for (auto& b : block) {
                x = x * 1664525u + 1013904223u;
                b = static_cast<unsigned char>(x >> 24);
            }
            fwrite(block.data(), 1, block.size(), f);
        }
        if (f)
            fclose(f);
        return p;
    }();
    return path;
}

double OursSeconds() {
    const auto start = std::chrono::steady_clock::now();
    int fd = open(TestFile().c_str(), O_RDONLY);
    std::vector<unsigned char> buffer(1 << 20);
    MD5_CTX context;
    MD5Init(&context);
    ssize_t n;
    while ((n = read(fd, buffer.data(), buffer.size())) > 0)
        MD5Update(&context, buffer.data(), size_t(n));
    close(fd);
    unsigned char digest[16];
    MD5Final(digest, &context);
    benchmark::DoNotOptimize(digest);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Md5sumSeconds() {
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "md5sum '" + TestFile() + "' >/dev/null";
    if (system(command.c_str()) != 0)
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Md5OneGigabyte(benchmark::State& state) {
    Md5sumSeconds(); // warm the page cache
    double ours = 0, peer = 0;
    for (auto _ : state) {
        ours += OursSeconds();
        peer += Md5sumSeconds();
    }
    const double mb = double(kBytes) / (1 << 20) * double(state.iterations());
    state.counters["ours_mb_s"] = mb / ours;
    state.counters["md5sum_mb_s"] = peer > 0 ? mb / peer : 0;
    state.counters["ratio"] = peer > 0 ? peer / ours : 0;
}
BENCHMARK(BM_Md5OneGigabyte)->Iterations(3)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
