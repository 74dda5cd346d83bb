/*
 * Passes the playback's calls on to whatever hook table is set, so the callers need not know the
 * monitor window. Each call loads the table pointer once and tests that copy and the entry, so
 * clearing the table meanwhile cannot turn the call into one through null. The release store makes
 * a table's contents visible to the threads that load it.
 */
#include "frames/CacheMonitorMarks.h"

#include "core/ServiceSeams.h"

#include <atomic>

namespace {

// Set at start, read from the playback's threads.
std::atomic<const CacheMonitorMarkHooks*> g_hooks{nullptr};

const CacheMonitorMarkHooks* Hooks() {
    return g_hooks.load(std::memory_order_acquire);
}

} // namespace

void SetCacheMonitorMarkHooks(const CacheMonitorMarkHooks* hooks) {
    NoteServiceSeam("SetCacheMonitorMarkHooks", hooks != nullptr);
    g_hooks.store(hooks, std::memory_order_release);
    NoteServiceTableSource("SetCacheMonitorMarkHooks", [] { return g_hooks.load(); });
}

void UpdateCacheMonitor(int32_t frame) {
    if (const CacheMonitorMarkHooks* h = Hooks(); h && h->update)
        h->update(frame);
}

bool UpdateCacheMonitorTitle(DWORD now) {
    const CacheMonitorMarkHooks* h = Hooks();
    // False also when no table or entry is set.
    return h && h->updateTitle && h->updateTitle(now);
}

void CacheMonitorMarkTime(COLORREF colour) {
    if (const CacheMonitorMarkHooks* h = Hooks(); h && h->markTime)
        h->markTime(colour);
}

void CacheMonitorMarkFrameTime(int32_t frame, int32_t durationMs, COLORREF colour) {
    if (const CacheMonitorMarkHooks* h = Hooks(); h && h->markFrameTime)
        h->markFrameTime(frame, durationMs, colour);
}

void CacheMonitorMarkClockTick(bool severalFrames, COLORREF colour) {
    if (const CacheMonitorMarkHooks* h = Hooks(); h && h->markClockTick)
        h->markClockTick(severalFrames, colour);
}
