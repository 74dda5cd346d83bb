// Counted critical sections, the global render mutex, the library holder and the wide-text holder.
#include "core/SystemInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The lock statistics are counted per thread, so that counting costs no atomic operation on a
// line every thread shares; a reading sums the live threads and what ended threads left.
struct LockCounts {
    std::atomic<LONG> entered{0};
    std::atomic<LONG> left{0};
};

struct LockCountRegistry {
    std::mutex lock;
    std::vector<LockCounts*> live;
    LONG endedEntered = 0;
    LONG endedLeft = 0;
};

// Lives until the process ends: threads may count while static objects are destroyed.
LockCountRegistry& Registry() {
    static auto* registry = new LockCountRegistry;
    return *registry;
}

struct ThreadLockCounts {
    LockCounts counts;
    ThreadLockCounts() {
        LockCountRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        r.live.push_back(&counts);
    }
    ~ThreadLockCounts() {
        LockCountRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        r.endedEntered += counts.entered.load(std::memory_order_relaxed);
        r.endedLeft += counts.left.load(std::memory_order_relaxed);
        r.live.erase(std::find(r.live.begin(), r.live.end(), &counts));
    }
};

LockCounts& ThisThreadCounts() {
    thread_local ThreadLockCounts counts;
    return counts.counts;
}

// Only the owning thread writes its counter: a plain add, read atomically by the summing side.
void Count(std::atomic<LONG>& counter) {
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

std::mutex g_renderMutexLock;
// Guarded by g_renderMutexLock.
HANDLE g_renderMutex = nullptr;

} // namespace

void EnterCriticalSectionCounted(CRITICAL_SECTION* section, const char* /*sourceFile*/, int /*line*/) {
    if (section == nullptr)
        return;
    EnterCriticalSection(section);
    Count(ThisThreadCounts().entered);
}

void LeaveCriticalSectionCounted(CRITICAL_SECTION* section) {
    if (section == nullptr)
        return;
    Count(ThisThreadCounts().left);
    LeaveCriticalSection(section);
}

void GetCountedLockStatistics(LONG* entered, LONG* left) {
    LockCountRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    LONG inSum = r.endedEntered, outSum = r.endedLeft;
    for (const LockCounts* c : r.live) {
        inSum += c->entered.load(std::memory_order_relaxed);
        outSum += c->left.load(std::memory_order_relaxed);
    }
    if (entered != nullptr)
        *entered = inSum;
    if (left != nullptr)
        *left = outSum;
}

CCountedLock::CCountedLock(CRITICAL_SECTION* section, const char* sourceFile, int line, int value)
    : m_section(section), m_sourceFile(sourceFile), m_line(line), m_value(value) {
    EnterCriticalSectionCounted(m_section, m_sourceFile, m_line);
}

CCountedLock::~CCountedLock() {
    LeaveCriticalSectionCounted(m_section);
    if (m_deleteSection && m_section != nullptr)
        DeleteCriticalSection(m_section);
}

HANDLE GetGlobalRenderMutex() {
    std::lock_guard<std::mutex> guard(g_renderMutexLock);
    if (g_renderMutex == nullptr)
        g_renderMutex = CreateMutexA(nullptr, FALSE, nullptr);
    return g_renderMutex;
}

void CloseGlobalRenderMutex() {
    std::lock_guard<std::mutex> guard(g_renderMutexLock);
    if (g_renderMutex != nullptr) {
        CloseHandle(g_renderMutex);
        g_renderMutex = nullptr;
    }
}

CWOXDLL::CWOXDLL(const char* libraryName) : m_name(libraryName ? libraryName : "") {
    if (!m_name.IsEmpty())
        m_module = LoadLibraryA(m_name);
}

CWOXDLL::~CWOXDLL() {
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

FARPROC CWOXDLL::GetProcAddress(const char* name) const {
    if (m_module == nullptr || name == nullptr)
        return nullptr;
    return ::GetProcAddress(m_module, name);
}

void WideTextHolder::Set(const char* text) {
    Free();
    const size_t length = text ? std::strlen(text) : 0;
    m_text = new WCHAR[length + 1]();
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), m_text, static_cast<int>(length));
}

void WideTextHolder::Free() {
    delete[] m_text;
    m_text = nullptr;
}
