/*
 * Keeps one critical section for painting, with an atomic flag telling whether it exists; a mutex
 * serialises making and deleting it.
 */
#include "frames/StretchLock.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_lifeLock;
CRITICAL_SECTION g_section;
std::atomic<bool> g_ready{false};

} // namespace

bool InitStretchDIBitsLock() {
    std::lock_guard<std::mutex> guard(g_lifeLock);
    if (!g_ready.load()) {
        InitializeCriticalSection(&g_section);
        g_ready.store(true);
    }
    return true;
}

void DeleteStretchDIBitsLock() {
    std::lock_guard<std::mutex> guard(g_lifeLock);
    if (g_ready.exchange(false))
        DeleteCriticalSection(&g_section);
}

CRITICAL_SECTION* GetStretchDIBitsLock() {
    return g_ready.load() ? &g_section : nullptr;
}

// The pointer is fetched once and kept, so the destructor leaves what was entered, or nothing,
// even if the section is made in between.
CStretchDIBitsGuard::CStretchDIBitsGuard() : m_section(GetStretchDIBitsLock()) {
    if (m_section)
        EnterCriticalSection(m_section);
}

CStretchDIBitsGuard::~CStretchDIBitsGuard() {
    if (m_section)
        LeaveCriticalSection(m_section);
}
