// FastCopyMemory and FastZeroMemory beside the C library's memcpy and memset, on blocks that
// stay in the caches (4 KiB, 256 KiB) and on blocks far beyond them (64 MiB), plus the raw
// non-temporal kernels on the sizes between, which is where the switch-over size comes from.
#include "RuViCore/CoreMemory.h"
#include "RuViCore/FastMemoryKernels.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct TFreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TBlock = std::unique_ptr<unsigned char, TFreeDeleter>;

TBlock MakeBlock(size_t size, int fill) {
    TBlock block(static_cast<unsigned char*>(std::aligned_alloc(64, (size + 63) / 64 * 64)));
    std::memset(block.get(), fill, size); // fault the pages in before timing
    return block;
}

template <void (*Copy)(void*, const void*, size_t)> void BM_Copy(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    TBlock src = MakeBlock(size, 1);
    TBlock dst = MakeBlock(size, 2);
    for (auto _ : state) {
        Copy(dst.get(), src.get(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

template <void (*Zero)(void*, size_t)> void BM_Zero(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    TBlock dst = MakeBlock(size, 3);
    for (auto _ : state) {
        Zero(dst.get(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void GlibcMemcpy(void* d, const void* s, size_t n) {
    std::memcpy(d, s, n);
}
void GlibcMemset(void* d, size_t n) {
    std::memset(d, 0, n);
}

} // namespace

// Each size runs ours right after the C library's, so that both meet the same machine load.
int main(int argc, char** argv) {
    const int64_t sizes[] = {4 << 10,  256 << 10, 1 << 20,  4 << 20,  8 << 20,
                             12 << 20, 16 << 20,  24 << 20, 32 << 20, 64 << 20};
    for (int64_t size : sizes) {
        const bool between = size >= (1 << 20);
        benchmark::RegisterBenchmark("memcpy", BM_Copy<GlibcMemcpy>)->Arg(size);
        benchmark::RegisterBenchmark("FastCopyMemory", BM_Copy<FastCopyMemory>)->Arg(size);
        if (between) {
            benchmark::RegisterBenchmark("StreamingCopy", BM_Copy<fastmem::StreamingCopy>)->Arg(size);
            benchmark::RegisterBenchmark("CopyMemoryStreamingSse", BM_Copy<CopyMemoryStreamingSse>)
                ->Arg(size);
            benchmark::RegisterBenchmark("CopyMemoryBlockPrefetch", BM_Copy<CopyMemoryBlockPrefetch>)
                ->Arg(size);
        }
        benchmark::RegisterBenchmark("memset", BM_Zero<GlibcMemset>)->Arg(size);
        benchmark::RegisterBenchmark("FastZeroMemory", BM_Zero<FastZeroMemory>)->Arg(size);
        if (between)
            benchmark::RegisterBenchmark("StreamingZero", BM_Zero<fastmem::StreamingZero>)->Arg(size);
    }
    std::printf("streaming from %zu bytes (copy), %zu bytes (clear); last-level cache %zu bytes\n",
                fastmem::StreamingCopyThreshold(), fastmem::StreamingZeroThreshold(),
                fastmem::LastLevelCacheSize());
    // Interleaved runs by default: on a shared machine the load drifts between the pairs.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
