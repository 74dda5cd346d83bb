// Writing ten minutes of 48 kHz stereo 16-bit audio into a hard-disk sample through a virtual
// sample pointer, with the waveform overview built page by page (VP_SUBSAMPLE) beside writing
// alone. Dirty pages reach the file as they are replaced and at the end. Prints the ratio of the
// median times (target: at most 1.3).
#include "BenchStereoSample.h"
#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/SampleBlocks.h"
#include "model/records/SampleInfo.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills a hard-disk sample from end to end with a 16-bit ramp, page by page, and times two write
// modes against each other. Run builds a Target outside the clock, lets WriteAll go over it once
// per iteration and appends the seconds to the vector of its mode. One benchmark's Target is
// destroyed before the next is built, so both can use the same file path. main reads the two
// vectors after the benchmarks have ended.
constexpr int64_t kValues = 600 * 48000 * 2;

std::vector<double> g_withOverview;
std::vector<double> g_alone;

// Takes a copy, so sorting leaves the caller's order alone. v must not be empty, which main tests
// first. Five runs give v[2]; four would give the mean of v[1] and v[2].
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// si points at the members fsi and sub, so a Target has to stay where it was built: a copy would
// still refer to the first one's members.
struct Target {
    Target() : path(benchsupport::TempPath("bench_audio_overview_write.raw")) {
        if (!SampleBase)
            InitSampleBase();
        InitStereo16Records(si);
        std::memset(static_cast<void*>(&fsi), 0, sizeof fsi);
        si.si_Flags = SI_HARDDISK | SI_STEREO;
        std::snprintf(fsi.fsi_Name, sizeof fsi.fsi_Name, "%s", path.c_str());
        fsi.fsi_File = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 0);
        fsi.fsi_OpenFlags = FSI_OPEN_CREATED;
        // 57,600,000 values of 2 bytes make 115,200,000, which fits the int32_t.
        CoreFileReopen(&fsi.fsi_File, static_cast<int32_t>(kValues * 2), 0, fsi.fsi_Name);
        si.si_Extension = &fsi;
        AllocSampleMem(&si, 2, kValues);
        // The overview: one value per 128 values, in memory.
        InitStereo16Records(sub);
        sub.si_Flags = SI_MEMORY | SI_STEREO;
        AppendMemoryBlocks(sub, kValues / 128);
        si.si_SubSample = &sub;
    }
    ~Target() {
        FreeAllPagesForSI(&si);
        // CoreFree gets the memory a block points to, not the entry, so the walk can go on from b;
        // the entries themselves go afterwards with the list.
        for (auto* b = CountedListFirst<BlockEntry>(sub.si_Blocks); b; b = CountedListNext(b))
            CoreFree(b->be_Memory, b->be_ByteSize, 11);
        InvalidateBlockIndex(&sub);
        FreeBlockEntryList(&sub.si_Blocks.list, &sub.si_Blocks.count);
        InvalidateBlockIndex(&si);
        FreeBlockEntryList(&si.si_Blocks.list, &si.si_Blocks.count);
        CoreFileClose(fsi.fsi_File);
        std::remove(path.c_str());
    }
    std::string path;
    SampleInfo si;
    SampleInfo sub;
    struct FileSampleInfo fsi;
};

void WriteAll(Target& t, uint32_t mode) {
    MarkBlocksEmpty(&t.si, 0, kValues);
    VPointer* w = CreateShortPointer(&t.si, 0, mode, __FILE__, __LINE__);
    int16_t v = 0;
    // The first page is filled before the first advance. v runs on across pages and the cast wraps
    // it: 32767 + 7 becomes -32762.
    do {
        for (uint8_t* c = w->vp_Current; c < w->vp_PageEnd; c += 2, v = static_cast<int16_t>(v + 7))
            std::memcpy(c, &v, 2);
    } while (AdvanceVPointerPage(w));
    FreeVPointer(w, __FILE__, __LINE__);
    // Inside the timed part, so that pages still waiting in memory count in both modes.
    WriteAllPagesForSI(nullptr, &t.si);
}

void Run(benchmark::State& state, uint32_t mode, std::vector<double>* seconds) {
    Target t;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        WriteAll(t, mode);
        seconds->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(state.iterations() * kValues * 2);
}

void BM_WriteAlone(benchmark::State& state) {
    Run(state, VP_WRITE, &g_alone);
}

void BM_WriteBuildingOverview(benchmark::State& state) {
    Run(state, VP_WRITE | VP_SUBSAMPLE, &g_withOverview);
}

BENCHMARK(BM_WriteAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WriteBuildingOverview)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave one benchmark out; its vector is then empty and there is no
    // ratio to print.
    if (!g_alone.empty() && !g_withOverview.empty()) {
        const double with = Median(g_withOverview), alone = Median(g_alone);
        std::printf(
            "ten minutes, 48 kHz stereo 16-bit, median of %zu runs: writing with overview %.3f s, alone "
            "%.3f s, ratio %.2f (target <= 1.3)\n",
            g_alone.size(), with, alone, with / alone);
    }
    FreeSampleBase();
    return 0;
}
