// The sort of 20,000 file names by type (with their find-data records) beside std::stable_sort of
// the same keys (type number, then name) over the same records, in the same run.
//
// The summary prints ratio = ours / std::stable_sort (goal: at most 1.5).
#include "dialogs/SortStringArray.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNames = 20000;

// Names and records belong together by index. Numbers are drawn from 100,000 values, so equal
// names can occur, and the endings include an empty one and the same letters in both cases.
struct Input {
    std::vector<std::string> names;
    std::vector<WIN32_FIND_DATAA> records;
    Input() {
        // The fixed seed gives the program the same names on every run.
        std::mt19937 random(9);
        const char* kinds[] = {".wav", ".avi", ".mp3", ".jpg", ".mpg", "", ".WAV"};
        // The records get their full size up front and are not resized later, so the pointers that
        // both benchmarks take into the vector stay valid.
        records.resize(kNames);
        for (int i = 0; i < kNames; ++i) {
            names.push_back("clip" + std::to_string(random() % 100000) + kinds[random() % 7]);
            records[size_t(i)] = WIN32_FIND_DATAA{};
            // Every fiftieth entry is a directory, 400 in all. The other records keep attributes
            // of 0, which is why the peer can test for any nonzero value.
            if (i % 50 == 0)
                records[size_t(i)].dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        }
    }
};

Input& TheInput() {
    static Input input;
    return input;
}

double g_oursNs = 0, g_peerNs = 0;

void BM_SortByFileTypeTooWithWFD(benchmark::State& state) {
    Input& in = TheInput();
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The arrays are refilled for each round because the sort works in place; a second round
        // would otherwise start from sorted names. The filling is outside the timed part.
        CSortStringArray names;
        CPtrArray data;
        for (int i = 0; i < kNames; ++i) {
            names.Add(in.names[size_t(i)].c_str());
            data.Add(&in.records[size_t(i)]);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        names.SortByFileTypeTooWithWFD(nullptr, &data);
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(names.GetData());
        ++rounds;
    }
    g_oursNs = ns / double(rounds ? rounds : 1);
}

void BM_StdStableSort(benchmark::State& state) {
    Input& in = TheInput();
    // The peer keeps name, record pointer and type in one element, so a single move keeps them
    // together.
    struct Entry {
        CString name;
        void* data;
        uint32_t type;
    };
    double ns = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entry> entries;
        entries.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            const std::string& name = in.names[size_t(i)];
            const size_t dot = name.find_last_of('.');
            // The type is the largest 32-bit value for a directory, 0 for a name without a dot,
            // and otherwise the first character after the last dot. So .wav gives 119 and .WAV
            // gives 87, while .mp3 and .mpg share 109.
            const uint32_t type = in.records[size_t(i)].dwFileAttributes ? uint32_t(-1)
                                  : dot == std::string::npos             ? 0u
                                                                         : uint32_t(name[dot + 1]);
            entries.push_back({CString(name.c_str()), &in.records[size_t(i)], type});
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // The less important key is sorted first. The second pass is stable and keeps this name
        // order within each type; with the passes swapped, the types would end up scattered.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.name.CompareNoCase(b.name) < 0; });
        // Types run downwards: directories, then .wav (119), .mp3 with .mpg (109), .jpg (106),
        // .avi (97), .WAV (87) and names without an ending.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.type > b.type; });
        ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(entries.data());
        ++rounds;
    }
    g_peerNs = ns / double(rounds ? rounds : 1);
}

BENCHMARK(BM_SortByFileTypeTooWithWFD)->Iterations(20);
BENCHMARK(BM_StdStableSort)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The means are kept in nanoseconds, so dividing by 1e6 gives milliseconds. Without a peer
    // time there is no divisor and no summary.
    if (g_peerNs > 0)
        std::printf("sort by file type: ours %.2f ms, std::stable_sort %.2f ms, ratio %.2f (goal <= 1.5)\n",
                    g_oursNs / 1e6, g_peerNs / 1e6, g_oursNs / g_peerNs);
    benchmark::Shutdown();
    return 0;
}
