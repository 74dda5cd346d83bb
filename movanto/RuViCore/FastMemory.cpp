// Bulk copy and clear: the C library's memcpy/memset for blocks that stay in the caches, and
// non-temporal (cache-bypassing) stores for blocks large enough that they would only push the
// working set out. The wide variants are chosen at run time from the processor's features.
#include "RuViCore/CoreMemory.h"
#include "RuViCore/FastMemoryKernels.h"

#include "core/AppServices.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace {

// -1: not read yet, 0: plain stores only, 1: streaming allowed.
std::atomic<int> g_streaming{-1};

bool StreamingAllowed() {
    int state = g_streaming.load(std::memory_order_relaxed);
    if (state < 0) {
        ReloadFastMemorySettings();
        state = g_streaming.load(std::memory_order_relaxed);
    }
    return state > 0;
}

// The switch-over sizes, read once: before that (static initialisation of other units) every
// block takes the C library's path.
size_t g_copyThreshold = SIZE_MAX;
size_t g_zeroThreshold = SIZE_MAX;
const bool g_thresholdsRead = [] {
    g_copyThreshold = fastmem::StreamingCopyThreshold();
    g_zeroThreshold = fastmem::StreamingZeroThreshold();
    return true;
}();

} // namespace

extern "C" {

bool HasStreamingExtensions() {
    return fastmem::CpuHasSse2();
}

void ReloadFastMemorySettings() {
    const bool allowed =
        HasStreamingExtensions() && CAppServices::ReadSettingInt("system", "usekatmai", 1) != 0;
    g_streaming.store(allowed ? 1 : 0);
}

void SetFastMemoryStreaming(bool allowed) {
    g_streaming.store(allowed && HasStreamingExtensions() ? 1 : 0);
}

bool IsFastMemoryStreaming() {
    return StreamingAllowed();
}

void FastCopyMemory(void* destination, const void* source, size_t length) {
    if (!destination || !source)
        return;
    if (length < g_copyThreshold || !StreamingAllowed())
        std::memcpy(destination, source, length);
    else
        fastmem::StreamingCopy(destination, source, length);
}

void FastZeroMemory(void* buffer, size_t length) {
    if (!buffer)
        return;
    if (length < g_zeroThreshold || !StreamingAllowed())
        std::memset(buffer, 0, length);
    else
        fastmem::StreamingZero(buffer, length);
}

void CopyMemoryStreamingMmx(void* destination, const void* source, size_t length) {
    if (!destination || !source)
        return;
    if (!HasStreamingExtensions()) {
        FastCopyMemory(destination, source, length);
        return;
    }
    fastmem::CopyPieces16(destination, source, length / 16, false);
}

void CopyMemoryStreamingMmxPrefetch(void* destination, const void* source, size_t length) {
    if (!destination || !source)
        return;
    if (!HasStreamingExtensions()) {
        FastCopyMemory(destination, source, length);
        return;
    }
    fastmem::CopyPieces16(destination, source, length / 16, true);
}

void CopyMemoryBlockPrefetch(void* destination, const void* source, size_t length) {
    if (!destination || !source || length == 0)
        return;
    if (!HasStreamingExtensions()) {
        std::memcpy(destination, source, length);
        return;
    }
    fastmem::BlockPrefetchCopy(destination, source, length);
}

void CopyMemoryStreamingSse(void* destination, const void* source, size_t length) {
    if (!destination || !source || length == 0)
        return;
    if (!HasStreamingExtensions()) {
        std::memcpy(destination, source, length);
        return;
    }
    fastmem::StreamingSseCopy(destination, source, length);
}

} // extern "C"
