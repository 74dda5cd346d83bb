// Looking up the block that holds a sample value, in 16-bit stereo samples of one minute, one
// hour and three hours at 48 kHz: FindBlockEntry (the sample's block index) beside a walk along
// the block chain from its head, the way a chain without an index is searched. The index keeps
// the time per access flat over the length; the walk grows with it.
#include "audio/samples/SbGlobals.h"
#include "model/SampleBlocks.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int64_t kValuesPerSecond = 48000 * 2;

struct TestSample {
    explicit TestSample(int64_t seconds) {
        if (!SampleBase)
            InitSampleBase();
        CountedListInit(&sample.si_Blocks);
        AllocSampleMem(&sample, 2, seconds * kValuesPerSecond);
        std::mt19937_64 random(1);
        std::uniform_int_distribution<int64_t> pick(0, sample.si_Size - 1);
        for (int64_t& i : indices)
            i = pick(random);
    }
    ~TestSample() {
        InvalidateBlockIndex(&sample);
        FreeBlockEntryList(&sample.si_Blocks.list, &sample.si_Blocks.count);
    }
    SampleInfo sample{};
    int64_t indices[4096];
};

BlockEntry* WalkChain(SampleInfo* s, int64_t index) {
    for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b; b = CountedListNext(b))
        if (b->be_FirstSample <= index && index < b->be_EndSample)
            return b;
    return nullptr;
}

template <BlockEntry* (*Find)(SampleInfo*, int64_t)> void BM_Lookup(benchmark::State& state) {
    auto data = std::make_unique<TestSample>(state.range(0));
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Find(&data->sample, data->indices[n++ & 4095]));
    }
    state.counters["blocks"] = data->sample.si_Blocks.count;
}

void Lengths(benchmark::internal::Benchmark* b) {
    b->ArgName("seconds")->Arg(60)->Arg(3600)->Arg(3 * 3600);
}

BENCHMARK(BM_Lookup<FindBlockEntry>)->Name("FindBlockEntry")->Apply(Lengths);
BENCHMARK(BM_Lookup<WalkChain>)->Name("ChainWalk")->Apply(Lengths);

} // namespace

BENCHMARK_MAIN();
