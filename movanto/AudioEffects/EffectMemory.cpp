/*
 * Hands out zeroed blocks from the core allocator, while two process-wide atomics count the
 * successes and drive a switch that makes later requests fail.
 */
#include "AudioEffects/EffectMemory.h"

#include "RuViCore/CoreMemory.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<int64_t> g_count{0};
std::atomic<int32_t> g_failAfter{-1};
} // namespace

void* EffectAlloc(int32_t size, int32_t type) {
    if (size <= 0)
        return nullptr;
    // With `after` = 2 the next two requests pass and leave 0, at which each later one gets null;
    // a negative value never counts down.
    int32_t left = g_failAfter.load(std::memory_order_relaxed);
    if (left == 0)
        return nullptr;
    if (left > 0)
        g_failAfter.fetch_sub(1, std::memory_order_relaxed);
    void* block = CoreAlloc(size, type);
    if (block) {
        std::memset(block, 0, static_cast<size_t>(size));
        g_count.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void EffectFree(void* block, int32_t size, int32_t type) {
    if (block)
        CoreFree(block, size, type);
}

int64_t EffectAllocationCount() {
    return g_count.load(std::memory_order_relaxed);
}
void SetEffectAllocationFailure(int32_t after) {
    g_failAfter.store(after, std::memory_order_relaxed);
}
