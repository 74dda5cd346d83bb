// Bulk copy and clear: the C library's memcpy/memset for blocks that stay in the caches, and
// non-temporal (cache-bypassing) stores for blocks large enough that they would only push the
// working set out. The wide variants are chosen at run time from the processor's features.
#include "RuViCore/CoreMemory.h"
#include "RuViCore/FastMemoryKernels.h"

#include "core/AppServices.h"

#include <atomic>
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

} // namespace

extern "C" {

bool HasStreamingExtensions() {
    return fastmem::CpuHasSse2();
}

void ReloadFastMemorySettings() {
    const bool allowed = HasStreamingExtensions() && CNelk4App::ReadSettingInt("system", "usekatmai", 1) != 0;
    g_streaming.store(allowed ? 1 : 0);
}

void SetFastMemoryStreaming(bool allowed) {
    g_streaming.store(allowed && HasStreamingExtensions() ? 1 : 0);
}

bool IsFastMemoryStreaming() {
    return StreamingAllowed();
}

void FastCopyMemory(void* destination, const void* source, size_t length) {
    if (length == 0 || !destination || !source)
        return;
    if (length >= fastmem::StreamingCopyThreshold() && StreamingAllowed())
        fastmem::StreamingCopy(destination, source, length);
    else
        std::memcpy(destination, source, length);
}

void FastZeroMemory(void* buffer, size_t length) {
    if (length == 0 || !buffer)
        return;
    if (length >= fastmem::StreamingZeroThreshold() && StreamingAllowed())
        fastmem::StreamingZero(buffer, length);
    else
        std::memset(buffer, 0, length);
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
