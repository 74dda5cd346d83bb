/*
 * Holds a fixed array of critical sections behind one ready flag, which is set after all are
 * initialised and cleared before the first is deleted; while it is clear, lookups return null.
 */
#include "core/GlobalLocks.h"

#include <atomic>

namespace {
CRITICAL_SECTION g_sections[GL_COUNT];
std::atomic<bool> g_ready{false};
} // namespace

bool InitGlobalCriticalSections() {
    if (g_ready.load())
        return true;
    for (CRITICAL_SECTION& cs : g_sections)
        InitializeCriticalSection(&cs);
    g_ready.store(true);
    return true;
}

void DeleteGlobalCriticalSections() {
    if (!g_ready.exchange(false))
        return;
    for (CRITICAL_SECTION& cs : g_sections)
        DeleteCriticalSection(&cs);
}

bool GlobalCriticalSectionsReady() { return g_ready.load(); }

CRITICAL_SECTION* GetGlobalCriticalSection(TGlobalLock lock) {
    if (!g_ready.load() || lock < 0 || lock >= GL_COUNT)
        return nullptr;
    return &g_sections[lock];
}
