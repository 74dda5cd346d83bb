// Scanning a 4 GB HD DVD title for its VOBUs and patching the VOBU links of every navigation
// pack (one positioned read per VOBU for the scan, one read and one write for the links). The
// scan touches only the navigation packs, so it is measured over the bytes it really moves (the
// process's read and write counters), beside `cat` reading as many bytes of the title, in the
// same run. The title is made once in the temporary folder (HD_EVOSCAN_BYTES overrides the 4 GB).
//
// Counters: read_MB, written_MB, calls (per run), ours_MBps (bytes read and written / time of
// scan + links), cat_MBps (the same count of bytes read by cat), ratio = ours / cat, and
// title_MBps (title size / time: how fast a title of that size is done, not a transfer rate).
#include "hddvd/EvoScan.h"
#include "hddvd/NavPackScanner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/movanto_bench_hd_evoscan";
}

uint64_t TargetBytes() {
    const char* v = std::getenv("HD_EVOSCAN_BYTES");
    return v && *v ? std::strtoull(v, nullptr, 10) : 4ull << 30;
}

void Be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// VOBUs of 0.5 s: a navigation pack and 255 data packs (about 8 Mbit/s).
bool MakeTitle(const std::string& path, uint64_t bytes) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) >= bytes)
        return true;
    std::filesystem::create_directories(Folder(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    constexpr uint32_t kData = 255;
    std::vector<uint8_t> vobu((kData + 1) * 2048, 0x5A);
    for (uint32_t i = 0; i <= kData; ++i) {
        uint8_t* p = vobu.data() + i * 2048;
        p[0] = 0, p[1] = 0, p[2] = 1, p[3] = 0xBA;
    }
    uint8_t* nav = vobu.data();
    std::memset(nav + 4, 0, 2044);
    const uint8_t sys[] = {0, 0, 1, 0xBB}, h0[] = {0, 0, 1, 0xBF, 1, 1}, hp[] = {0, 0, 1, 0xBF, 3, 0xD1},
                  hd[] = {0, 0, 1, 0xBF, 2, 0xF3};
    std::memcpy(nav + 14, sys, 4);
    std::memcpy(nav + 41, h0, 6);
    std::memcpy(nav + 304, hp, 6);
    std::memcpy(nav + 1287, hd, 6);
    Be32(nav + 1294 + 8, kData);
    nav[1294 + 25] = 1;
    bool ok = true;
    for (uint64_t at = 0, u = 0; ok && at < bytes; at += vobu.size(), ++u) {
        Be32(nav + 311 + 12, uint32_t(u * 45000));
        Be32(nav + 311 + 16, uint32_t((u + 1) * 45000));
        Be32(nav + 1294, uint32_t(u * 45000));
        Be32(nav + 1294 + 16, 1);
        ok = std::fwrite(vobu.data(), 1, vobu.size(), f) == vobu.size();
    }
    return std::fclose(f) == 0 && ok;
}

// The process's own read and write counters.
struct Io {
    uint64_t read = 0, written = 0, calls = 0;
};
Io ReadIo() {
    Io io;
    FILE* f = std::fopen("/proc/self/io", "r");
    if (!f)
        return io;
    char key[32];
    unsigned long long v = 0;
    while (std::fscanf(f, "%31s %llu", key, &v) == 2) {
        const std::string k = key;
        if (k == "rchar:")
            io.read = v;
        else if (k == "wchar:")
            io.written = v;
        else if (k == "syscr:" || k == "syscw:")
            io.calls += v;
    }
    std::fclose(f);
    return io;
}

void BM_ScanAndLinkBesideCat(benchmark::State& state) {
    const std::string path = Folder() + "/title.evo";
    if (!MakeTitle(path, TargetBytes())) {
        state.SkipWithError("cannot write the title");
        return;
    }
    const double mb = double(std::filesystem::file_size(path)) / 1e6;
    const std::wstring wide = std::filesystem::path(path).wstring();
    const wchar_t* slots[] = {wide.c_str()};
    double ours = 0, cat = 0;
    uint64_t read = 0, written = 0, calls = 0;
    for (auto _ : state) {
        const Io before = ReadIo();
        auto t0 = std::chrono::steady_clock::now();
        HdMemBlock records = nullptr;
        const uint32_t r = hdauthor::ScanHdDvdStream({}, {}, {slots, 1}, &records, nullptr, 0);
        const uint32_t l = r ? r : hdauthor::LinkHdDvdVobus({}, {slots, 1}, records);
        HdMemFree(&records);
        auto t1 = std::chrono::steady_clock::now();
        const Io after = ReadIo();
        if (r || l) {
            state.SkipWithError("scan or link failed");
            return;
        }
        read = after.read - before.read, written = after.written - before.written;
        calls = after.calls - before.calls;
        // cat of as many bytes as the scan moved, from the start of the same title.
        const uint64_t moved = read + written;
        const auto t2 = std::chrono::steady_clock::now();
        const int rc =
            std::system(("head -c " + std::to_string(moved) + " '" + path + "' > /dev/null").c_str());
        auto t3 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError("cat failed");
            return;
        }
        ours += std::chrono::duration<double>(t1 - t0).count();
        cat += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    const double movedMB = double(read + written) / 1e6;
    state.counters["read_MB"] = double(read) / 1e6;
    state.counters["written_MB"] = double(written) / 1e6;
    state.counters["calls"] = double(calls);
    state.counters["ours_MBps"] = movedMB * n / ours;
    state.counters["cat_MBps"] = movedMB * n / cat;
    state.counters["ratio"] = cat / ours;
    state.counters["title_MBps"] = mb * n / ours;
    std::printf(
        "scan + links of a %.0f MB title: %.1f MB read and %.1f MB written (%.2f%% of the title) in %llu "
        "calls, %.0f MB/s over those bytes; cat of as many bytes %.0f MB/s; ratio %.2f "
        "(title done at %.0f MB of title per second)\n",
        mb, double(read) / 1e6, double(written) / 1e6, 100 * movedMB / mb,
        static_cast<unsigned long long>(calls), movedMB * n / ours, movedMB * n / cat, cat / ours,
        mb * n / ours);
}

BENCHMARK(BM_ScanAndLinkBesideCat)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
