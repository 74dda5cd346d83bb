// The tree-list element pools: 100,000 CreateTreeElement then FreeTreeElement (freed in LIFO
// order, and shuffled), beside glibc malloc/free of the record's size in the same orders.
// Goal: ratio <= 1 (no slower).
//
// Counters: ours_ms, malloc_ms, ratio = ours / malloc (per order).
#include "PixmanPeer.h"
#include "WOXTreeListManager.h"

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kElements = 100000;

void Run(benchmark::State& state, bool shuffled) {
    CWOXTreeListManager manager;
    std::vector<TreeElement*> elements(kElements);
    std::vector<void*> blocks(kElements);
    std::vector<int> order(kElements);
    for (int i = 0; i < kElements; ++i)
        order[i] = shuffled ? i : kElements - 1 - i;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    auto ours = [&] {
        for (int i = 0; i < kElements; ++i)
            elements[i] = manager.CreateTreeElement(1);
        for (int i : order)
            manager.FreeTreeElement(elements[i]);
        benchmark::DoNotOptimize(elements.data());
    };
    auto peer = [&] {
        for (int i = 0; i < kElements; ++i) {
            // The same fields written as CreateTreeElement writes them.
            auto* e = static_cast<TreeElement*>(std::malloc(sizeof(TreeElement)));
            ElementList::InitList(&e->children);
            e->state = 1;
            e->image = e->selectedImage = e->cachedWidth = e->cachedHeight = -1;
            blocks[i] = e;
        }
        for (int i : order)
            std::free(blocks[i]);
        benchmark::DoNotOptimize(blocks.data());
    };
    const InterleavedTimes t = TimeInterleaved(state, ours, peer, 3);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["malloc_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

void BM_PoolsLifo(benchmark::State& state) {
    Run(state, false);
}
void BM_PoolsShuffled(benchmark::State& state) {
    Run(state, true);
}

} // namespace

BENCHMARK(BM_PoolsLifo)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PoolsShuffled)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
