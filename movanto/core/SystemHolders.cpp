// Counted critical sections, the global render mutex, the library holder and the wide-text holder.
#include "core/SystemInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<LONG> g_entered{0};
std::atomic<LONG> g_left{0};

std::mutex g_renderMutexLock;
HANDLE g_renderMutex = nullptr;

} // namespace

void EnterCriticalSectionCounted(CRITICAL_SECTION* section, const char* /*sourceFile*/, int /*line*/) {
    if (section == nullptr)
        return;
    EnterCriticalSection(section);
    g_entered.fetch_add(1, std::memory_order_relaxed);
}

void LeaveCriticalSectionCounted(CRITICAL_SECTION* section) {
    if (section == nullptr)
        return;
    g_left.fetch_add(1, std::memory_order_relaxed);
    LeaveCriticalSection(section);
}

void GetCountedLockStatistics(LONG* entered, LONG* left) {
    if (entered != nullptr)
        *entered = g_entered.load(std::memory_order_relaxed);
    if (left != nullptr)
        *left = g_left.load(std::memory_order_relaxed);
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
