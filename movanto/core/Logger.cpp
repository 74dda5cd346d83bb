// CLogger, the thread-safe facade, and the program-wide logger with its free functions.
#include "core/Logger.h"
#include "core/AppServices.h"
#include "core/LoggerDeferred.h"
#include "core/LoggerImpl.h"
#include "core/LoggerRegistry.h"

#include <atomic>
#include <cstring>
#include <new>

#include "win32/realtime.h"

// Each logger passes its calls through a critical section to one implementation object, and lines
// are first tested against an atomic copy of the level, so a filtered line takes no lock. That
// copy is refreshed on construction, SetLevel, LoadLevel and destruction. The free functions share
// one logger, which the first GetGlobalLogger call builds, gives its stored level and then
// publishes through an atomic pointer; while they get null from it, they fail or do nothing. Trace
// lines take the same road, except inside a real-time section, where they are handed to
// DeferRealTimeLogLine.
CLogger::CLogger() : m_pImpl(nullptr) {
    InitializeCriticalSection(&m_Lock);
    CAutoCriticalSection lock(&m_Lock);
    m_pImpl = new (std::nothrow) CLoggerImpl();
    if (m_pImpl) {
        m_pImpl->SetMaxFileSize(10000000);
        m_pImpl->SetLevel(5);
    }
    NoteLevel();
}

// Level 0 shuts everything off; from 1 up a line passes when its severity is at least the level.
// With level 3, severity 2 is refused and 3 passes. The load can be relaxed because only the
// number matters and no other data is reached through it; a thread may go by the previous level
// for a moment after a change.
bool CLogger::LevelLets(int32_t severity) const {
    const int32_t level = m_nLevel.load(std::memory_order_relaxed);
    return level >= 1 && severity >= level;
}

// Needs m_Lock held, since it reads m_pImpl and asks it for the level. Without an implementation
// it stores 0, which makes LevelLets refuse every severity.
void CLogger::NoteLevel() {
    m_nLevel.store(m_pImpl ? m_pImpl->GetLevel() : 0, std::memory_order_relaxed);
}

CLogger::~CLogger() {
    {
        // The inner block ends the hold before DeleteCriticalSection, because a critical section
        // must not be deleted while it is owned.
        CAutoCriticalSection lock(&m_Lock);
        delete m_pImpl;
        m_pImpl = nullptr;
        NoteLevel();
    }
    DeleteCriticalSection(&m_Lock);
}

int CLogger::Close() {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->Close() : LOGGER_ERR_FAILED;
}

int CLogger::SetFileName(const char* name) {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->SetFileName(name) : LOGGER_ERR_FAILED;
}

void CLogger::GetFileName(char* buffer, int size) {
    CAutoCriticalSection lock(&m_Lock);
    if (m_pImpl)
        m_pImpl->GetFileName(buffer, size);
}

int CLogger::SetMaxFileSize(int32_t bytes) {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->SetMaxFileSize(bytes) : LOGGER_ERR_FAILED;
}

int32_t CLogger::GetMaxFileSize() {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->GetMaxFileSize() : LOGGER_ERR_FAILED;
}

int CLogger::SetMaxQueuedBytes(int32_t bytes) {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->SetMaxQueuedBytes(bytes) : LOGGER_ERR_FAILED;
}

int32_t CLogger::GetMaxQueuedBytes() {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->GetMaxQueuedBytes() : LOGGER_ERR_FAILED;
}

int CLogger::SetLevel(int32_t level) {
    CAutoCriticalSection lock(&m_Lock);
    const int r = m_pImpl ? m_pImpl->SetLevel(level) : LOGGER_ERR_FAILED;
    // The level is read back from the implementation instead of taken from the argument, so the
    // copy follows what was really kept, even when the call was refused.
    NoteLevel();
    return r;
}

int32_t CLogger::GetLevel() {
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->GetLevel() : LOGGER_ERR_FAILED;
}

// The copied level can only rule a line out; one that gets past it still needs the
// implementation's own answer under the lock.
bool CLogger::IsEnabledFor(int32_t severity) {
    if (!LevelLets(severity))
        return false;
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl && m_pImpl->IsEnabledFor(severity);
}

// The text gets the logger's own level as severity, so the first test comes down to whether that
// level is at least 1. The level is fetched again under the lock, so the line carries the one in
// force when it is written.
int CLogger::Write(const char* text) {
    if (!LevelLets(m_nLevel.load(std::memory_order_relaxed)))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->Write(m_pImpl->GetLevel(), 0, text) : LOGGER_ERR_FAILED;
}

int CLogger::Write(int32_t severity, const char* text) {
    // Without an implementation the copied level is 0, so that case ends up in this branch too,
    // and the answer tells it apart from a line that was merely filtered.
    if (!LevelLets(severity))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->Write(severity, 0, text) : LOGGER_ERR_FAILED;
}

int CLogger::Write(int32_t severity, DWORD flags, const char* text) {
    if (!LevelLets(severity))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->Write(severity, flags, text) : LOGGER_ERR_FAILED;
}

int CLogger::PrintfOwnLevelArgs(const char* format, ...) {
    if (!LevelLets(m_nLevel.load(std::memory_order_relaxed)))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    if (!m_pImpl)
        return LOGGER_ERR_FAILED;
    va_list args;
    va_start(args, format);
    // Goes straight to the implementation, so that looking up the level and writing the line
    // happen in one hold of the lock.
    int r = m_pImpl->VPrintf(m_pImpl->GetLevel(), 0, format, args);
    va_end(args);
    return r;
}

int CLogger::PrintfArgs(int32_t severity, DWORD flags, const char* format, ...) {
    if (!LevelLets(severity))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    if (!m_pImpl)
        return LOGGER_ERR_FAILED;
    va_list args;
    // Started only after the last early return, so that va_start is matched by va_end on every
    // path.
    va_start(args, format);
    int r = m_pImpl->VPrintf(severity, flags, format, args);
    va_end(args);
    return r;
}

int CLogger::VPrintf(int32_t severity, DWORD flags, const char* format, va_list args) {
    if (!LevelLets(severity))
        return m_pImpl ? 0 : LOGGER_ERR_FAILED;
    CAutoCriticalSection lock(&m_Lock);
    return m_pImpl ? m_pImpl->VPrintf(severity, flags, format, args) : LOGGER_ERR_FAILED;
}

void CLogger::DeleteLevelKey(const char* keyPath) {
    CAutoCriticalSection lock(&m_Lock);
    if (m_pImpl)
        m_pImpl->DeleteLevelKey(keyPath);
}

void CLogger::LoadLevel(const char* keyPath) {
    CAutoCriticalSection lock(&m_Lock);
    if (m_pImpl)
        m_pImpl->LoadLevel(keyPath);
    // Loading may have changed the implementation's level, and the unlocked tests would go on
    // using the old one without this.
    NoteLevel();
}

void CLogger::SaveLevel(const char* keyPath) {
    CAutoCriticalSection lock(&m_Lock);
    if (m_pImpl)
        m_pImpl->SaveLevel(keyPath);
}

// ---- The program-wide logger ---------------------------------------------------------------------

namespace {

std::atomic<CLogger*> g_pGlobalLogger{nullptr};
// Needed beside the pointer because null alone does not tell a logger that is not built yet from
// one already destroyed.
std::atomic<bool> g_bGlobalLoggerGone{false};
// Kept per thread because only the thread doing the building must be turned away; others wait at
// the static's initialisation and then get the finished logger.
thread_local bool t_bBuildingGlobalLogger = false;

struct CGlobalLoggerHolder {
    CGlobalLoggerHolder() {
        char path[512];
        // The stored level is loaded before the pointer is published, so other callers never see
        // the logger with a level it is about to lose. When no key path can be made, the
        // constructor's level stays.
        if (GetGlobalLoggerKeyPath(path, sizeof(path)))
            Logger.LoadLevel(path);
        g_pGlobalLogger.store(&Logger, std::memory_order_release);
    }
    ~CGlobalLoggerHolder() {
        // A destructor's body runs before its members are destroyed, so the pointer is withdrawn
        // while Logger still exists.
        g_pGlobalLogger.store(nullptr, std::memory_order_release);
        g_bGlobalLoggerGone.store(true, std::memory_order_release);
    }
    CLogger Logger;
};

} // namespace

extern "C" {

CLogger* GetGlobalLogger() {
    if (CLogger* logger = g_pGlobalLogger.load(std::memory_order_acquire))
        return logger;
    // Calls made while the logger is being built (the default file name and the level are looked
    // up then, and those may trace) or after it was destroyed at exit find no logger.
    if (t_bBuildingGlobalLogger || g_bGlobalLoggerGone.load(std::memory_order_acquire))
        return nullptr;
    // Without this flag, a trace made during the building would enter the initialisation of the
    // same static again on the same thread, which the language leaves undefined.
    t_bBuildingGlobalLogger = true;
    static CGlobalLoggerHolder holder;
    t_bBuildingGlobalLogger = false;
    return g_pGlobalLogger.load(std::memory_order_acquire);
}

int GlobalLogClose() {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->Close() : LOGGER_ERR_FAILED;
}

void GlobalLogGetFileName(char* buffer, int size) {
    // Without a logger the buffer becomes an empty string, so the caller can still read it; a null
    // buffer or a size below 1 is left alone.
    if (CLogger* logger = GetGlobalLogger())
        logger->GetFileName(buffer, size);
    else if (buffer && size > 0)
        buffer[0] = '\0';
}

int GlobalLogSetMaxFileSize(int32_t bytes) {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->SetMaxFileSize(bytes) : LOGGER_ERR_FAILED;
}

int32_t GlobalLogGetMaxFileSize() {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->GetMaxFileSize() : LOGGER_ERR_FAILED;
}

int GlobalLogSetMaxQueuedBytes(int32_t bytes) {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->SetMaxQueuedBytes(bytes) : LOGGER_ERR_FAILED;
}

int32_t GlobalLogGetMaxQueuedBytes() {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->GetMaxQueuedBytes() : LOGGER_ERR_FAILED;
}

int GlobalLogSetLevel(int32_t level) {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->SetLevel(level) : LOGGER_ERR_FAILED;
}

int32_t GlobalLogGetLevel() {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->GetLevel() : LOGGER_ERR_FAILED;
}

bool GlobalLogIsEnabledFor(int32_t severity) {
    CLogger* logger = GetGlobalLogger();
    return logger && logger->IsEnabledFor(severity);
}

int GlobalLogVPrintf(int32_t severity, DWORD flags, const char* format, va_list args) {
    CLogger* logger = GetGlobalLogger();
    return logger ? logger->VPrintf(severity, flags, format, args) : LOGGER_ERR_FAILED;
}

void GlobalLogDeleteLevelKey() {
    char path[512];
    CLogger* logger = GetGlobalLogger();
    if (logger && GetGlobalLoggerKeyPath(path, sizeof(path)))
        logger->DeleteLevelKey(path);
}

// If this is the first use of the logger, building it has already loaded the level, and it is read
// a second time here. Without a key path the current level stays.
void GlobalLogLoadLevel() {
    char path[512];
    CLogger* logger = GetGlobalLogger();
    if (logger && GetGlobalLoggerKeyPath(path, sizeof(path)))
        logger->LoadLevel(path);
}

void GlobalLogSaveLevel() {
    char path[512];
    CLogger* logger = GetGlobalLogger();
    if (logger && GetGlobalLoggerKeyPath(path, sizeof(path)))
        logger->SaveLevel(path);
}

} // extern "C"

namespace logger_detail {

int GlobalLogPrintfArgs(int32_t severity, DWORD flags, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int r = GlobalLogVPrintf(severity, flags, format, args);
    va_end(args);
    return r;
}

int GlobalLogPrintfOwnLevelArgs(const char* format, ...) {
    CLogger* logger = GetGlobalLogger();
    if (!logger)
        return LOGGER_ERR_FAILED;
    va_list args;
    va_start(args, format);
    // The severity equals the level just read, so the line passes whenever that level is at least
    // 1 and has not been raised in between.
    int r = logger->VPrintf(logger->GetLevel(), 0, format, args);
    va_end(args);
    return r;
}

int TraceLogArgs(const char* format, ...) {
    const bool realTime = win32::tRealTimeDepth != 0;
    // A real-time section builds neither the item nor the logger: both look in the registry.
    CLoggerRegistryItem* item = realTime ? PeekTraceLoggingItem() : GetTraceLoggingItem();
    // Without an item the severity is 1, the lowest that can pass, and it does so only while the
    // logger's level is 1.
    const int32_t severity = item ? item->GetLevel() : 1;
    va_list args;
    va_start(args, format);
    int r = 0;
    if (realTime) {
        // The pointer is loaded directly because GetGlobalLogger could start the building. With no
        // logger yet the level is unknown, so the line is deferred instead of dropped; with a
        // logger at level 3, a line of severity 2 leaves the result at 0.
        CLogger* logger = g_pGlobalLogger.load(std::memory_order_acquire);
        if (!logger || logger->LevelLets(severity))
            r = DeferRealTimeLogLine(severity, format, args);
    } else {
        r = GlobalLogVPrintf(severity, 0, format, args);
    }
    va_end(args);
    return r;
}

} // namespace logger_detail
