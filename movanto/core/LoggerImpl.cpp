// CLoggerImpl: builds lines, queues them and runs the writer thread that appends them to the
// log file. Callers never wait for the disk: they format, allocate and queue.
#include "core/LoggerImpl.h"
#include "core/Logger.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace {

constexpr int32_t kDefaultMaxFileSize = 10000000;
constexpr int32_t kDefaultMaxQueuedBytes = 2000000;
constexpr int kStampLength = 21;
// Pause after a batch, so that lines arriving in quick succession are written together.
constexpr DWORD kBatchPauseMs = 50;
// A log file that would not open is tried again after this long (lines stay queued meanwhile).
constexpr DWORD kRetryMs = 1000;
// Entries of 128, 256, ... 4096 bytes are kept for reuse; longer ones are freed when written.
constexpr int kSpareClasses = 6;
constexpr size_t kMinLineCapacity = 128;
// Lines up to this size are built on the stack (any printf form fits).
constexpr size_t kLocalLine = 4096 + 32;

// The size class of a capacity or of a needed size, -1 beyond the largest.
int SpareClass(size_t bytes) {
    size_t c = kMinLineCapacity;
    for (int i = 0; i < kSpareClasses; ++i, c <<= 1)
        if (bytes <= c)
            return i;
    return -1;
}

TLogLine* AllocLine(size_t needed) {
    int cls = SpareClass(needed);
    size_t capacity = cls >= 0 ? kMinLineCapacity << cls : (needed + 63) & ~size_t{63};
    TLogLine* line = static_cast<TLogLine*>(std::malloc(offsetof(TLogLine, szText) + capacity));
    if (line)
        line->nCapacity = static_cast<int32_t>(capacity);
    return line;
}

void FreeChain(TLogLine* line) {
    while (line) {
        TLogLine* next = line->pNext;
        std::free(line);
        line = next;
    }
}

template <typename T> T LoadRelaxed(const T& v) {
    return __atomic_load_n(&v, __ATOMIC_RELAXED);
}
template <typename T> void StoreRelaxed(T& v, T x) {
    __atomic_store_n(&v, x, __ATOMIC_RELAXED);
}
// The stop flags are written with interlocked calls from other threads; read them atomically too.
LONG LoadFlag(const volatile LONG& flag) {
    return __atomic_load_n(&flag, __ATOMIC_ACQUIRE);
}

// The local time stamp of the current second, formatted once per second and thread.
bool CurrentStamp(char* out) {
    thread_local time_t lastSecond = -1;
    thread_local char stamp[kStampLength + 1];
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    if (now.tv_sec != lastSecond) {
        tm local;
        if (!localtime_r(&now.tv_sec, &local))
            return false;
        SYSTEMTIME st = {};
        st.wYear = static_cast<WORD>(local.tm_year + 1900);
        st.wMonth = static_cast<WORD>(local.tm_mon + 1);
        st.wDay = static_cast<WORD>(local.tm_mday);
        st.wHour = static_cast<WORD>(local.tm_hour);
        st.wMinute = static_cast<WORD>(local.tm_min);
        st.wSecond = static_cast<WORD>(local.tm_sec);
        if (FormatLogTimeStamp(st, stamp, sizeof(stamp)) != kStampLength)
            return false;
        lastSecond = now.tv_sec;
    }
    std::memcpy(out, stamp, kStampLength);
    return true;
}

int64_t FileSizeOf(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

} // namespace

CLoggerImpl::CLoggerImpl()
    : m_bClosed(false), m_nMaxFileSize(kDefaultMaxFileSize), m_nMaxQueuedBytes(kDefaultMaxQueuedBytes),
      m_nQueuedBytes(0), m_nLevel(1), m_szFileName{}, m_pQueueHead(nullptr), m_pQueueTail(nullptr),
      m_nQueueCount(0), m_pSpare{}, m_nSpareBytes(0), m_nStopping(0), m_nQuitting(0), m_nDrain(0),
      m_bInDefaultName(false), m_dwThreadId(0), m_hThread(nullptr) {
    InitializeCriticalSection(&m_QueueLock);
    InitializeCriticalSection(&m_SettingsLock);
    InitializeCriticalSection(&m_ThreadLock);
    m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hDataEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hWrittenEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hFinishedEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EnterCriticalSection(&m_SettingsLock);
    DefaultFileName();
    LeaveCriticalSection(&m_SettingsLock);
    StartWriter();
}

CLoggerImpl::~CLoggerImpl() {
    Close();
    for (HANDLE h : {m_hStopEvent, m_hDataEvent, m_hWrittenEvent, m_hFinishedEvent})
        if (h)
            CloseHandle(h);
    FreeQueue();
    DeleteCriticalSection(&m_ThreadLock);
    DeleteCriticalSection(&m_SettingsLock);
    DeleteCriticalSection(&m_QueueLock);
}

int CLoggerImpl::Close() {
    if (m_bClosed)
        return 0;
    InterlockedExchange(&m_nStopping, 1);
    // The lines already queued are written before the writer ends: the last lines of a run are
    // the ones most often needed.
    StopWriter(true);
    FreeQueue();
    m_bClosed = true;
    return 0;
}

int CLoggerImpl::DefaultFileName() {
    if (m_bInDefaultName)
        return LOGGER_ERR_FAILED;
    m_bInDefaultName = true;
    int r = ComputeDefaultFileName();
    m_bInDefaultName = false;
    return r;
}

int CLoggerImpl::SetFileNameAndGet(const char* name, char* buffer, int size) {
    int result = SetFileName(name);
    GetFileName(buffer, size);
    return result;
}

int CLoggerImpl::SetFileName(const char* name) {
    int result = 0;
    {
        EnterCriticalSection(&m_SettingsLock);
        size_t length = name ? std::strlen(name) : 0;
        if (length >= 1 && length <= MAX_PATH) {
            std::memcpy(m_szFileName, name, length + 1);
        } else {
            DefaultFileName();
            result = LOGGER_ERR_EMPTY;
        }
        LeaveCriticalSection(&m_SettingsLock);
    }
    // Lines may be waiting for a file name.
    if (m_hDataEvent)
        SetEvent(m_hDataEvent);
    return result;
}

void CLoggerImpl::GetFileName(char* buffer, int size) {
    if (!buffer || size <= 0)
        return;
    EnterCriticalSection(&m_SettingsLock);
    size_t n = std::strlen(m_szFileName);
    size_t limit = static_cast<size_t>(size) - 1;
    if (limit > MAX_PATH)
        limit = MAX_PATH;
    if (n > limit)
        n = limit;
    std::memcpy(buffer, m_szFileName, n);
    buffer[n] = '\0';
    LeaveCriticalSection(&m_SettingsLock);
}

int CLoggerImpl::SetMaxFileSize(int32_t bytes) {
    EnterCriticalSection(&m_SettingsLock);
    m_nMaxFileSize = bytes;
    LeaveCriticalSection(&m_SettingsLock);
    return 0;
}

int32_t CLoggerImpl::GetMaxFileSize() {
    EnterCriticalSection(&m_SettingsLock);
    int32_t v = m_nMaxFileSize;
    LeaveCriticalSection(&m_SettingsLock);
    return v;
}

int CLoggerImpl::SetMaxQueuedBytes(int32_t bytes) {
    EnterCriticalSection(&m_QueueLock);
    StoreRelaxed(m_nMaxQueuedBytes, bytes);
    LeaveCriticalSection(&m_QueueLock);
    return 0;
}

int32_t CLoggerImpl::GetMaxQueuedBytes() {
    return LoadRelaxed(m_nMaxQueuedBytes);
}

int CLoggerImpl::SetLevel(int32_t level) {
    if (level < LOGGER_MIN_LEVEL)
        level = LOGGER_MIN_LEVEL;
    if (level > LOGGER_MAX_LEVEL)
        level = LOGGER_MAX_LEVEL;
    EnterCriticalSection(&m_SettingsLock);
    StoreRelaxed(m_nLevel, level);
    LeaveCriticalSection(&m_SettingsLock);
    if (level > 0)
        StartWriter();
    else
        StopWriter(false);
    return 0;
}

int32_t CLoggerImpl::GetLevel() {
    return LoadRelaxed(m_nLevel);
}

bool CLoggerImpl::IsEnabledFor(int32_t severity) {
    int32_t level = LoadRelaxed(m_nLevel);
    return level >= 1 && severity >= level;
}

int CLoggerImpl::VPrintf(int32_t severity, DWORD flags, const char* format, va_list args) {
    if (!IsEnabledFor(severity))
        return 0;
    if (m_szFileName[0] == '\0') {
        EnterCriticalSection(&m_SettingsLock);
        int r = m_szFileName[0] == '\0' ? DefaultFileName() : 0;
        LeaveCriticalSection(&m_SettingsLock);
        if (r != 0)
            return LOGGER_ERR_FAILED;
    }
    if (!format)
        return Write(severity, flags, nullptr);
    // Each caller formats into its own buffer: lines are logged from several threads at once.
    char text[kFormatBufferSize];
    if (LogVFormat(text, sizeof(text), format, args) < 0) {
        // A format the C library refuses: the bare format text is logged instead.
        Write(severity, flags, format);
        return LOGGER_ERR_FAILED;
    }
    return Write(severity, flags, text);
}

int CLoggerImpl::Write(int32_t severity, DWORD flags, const char* text) {
    if (!IsEnabledFor(severity))
        return 0;
    if (LoadRelaxed(m_nQueuedBytes) > LoadRelaxed(m_nMaxQueuedBytes))
        return LOGGER_ERR_QUEUE_FULL;
    if (!text || !*text)
        return LOGGER_ERR_EMPTY;

    const size_t textLength = std::strlen(text);
    const bool stamp = !(flags & LOGGER_FLAG_NO_TIMESTAMP);
    const bool newline = !(flags & LOGGER_FLAG_NO_NEWLINE);
    const size_t needed = textLength + (stamp ? 22 : 0) + (newline ? 3 : 0) + 1;
    if (needed > 0x7FFFFFF0u)
        return LOGGER_ERR_FAILED;

    // The line is built on the stack (or, when long, straight into its own queue entry).
    char local[kLocalLine];
    TLogLine* own = nullptr;
    char* out = local;
    if (needed > sizeof(local)) {
        own = AllocLine(needed);
        if (!own)
            return LOGGER_ERR_FAILED;
        out = own->szText;
    }
    char* p = out;
    if (stamp && CurrentStamp(p))
        p += kStampLength;
    char* body = p;
    std::memcpy(p, text, textLength);
    p += textLength;
    if (flags & LOGGER_FLAG_ONE_LINE)
        for (char* c = body; c < p; ++c)
            if (*c == '\n' || *c == '\r')
                *c = '|';
    if (newline) {
        *p++ = '\r';
        *p++ = '\n';
    }
    *p = '\0';
    const int32_t length = static_cast<int32_t>(p - out);

    if (flags & LOGGER_FLAG_TRACE)
        TraceLog("%s", out);

    bool queued = false, wasEmpty = false, noMemory = false;
    EnterCriticalSection(&m_QueueLock);
    for (;;) {
        if (LoadFlag(m_nStopping) || LoadFlag(m_nQuitting) || !LoadRelaxed(m_hThread))
            break;
        TLogLine* line = own;
        const int cls = own ? -1 : SpareClass(static_cast<size_t>(length) + 1);
        if (cls >= 0 && m_pSpare[cls]) {
            line = m_pSpare[cls];
            m_pSpare[cls] = line->pNext;
            m_nSpareBytes -= line->nCapacity;
        }
        if (!line) {
            // No entry to reuse: allocate outside the lock, then look at the state again.
            LeaveCriticalSection(&m_QueueLock);
            own = AllocLine(static_cast<size_t>(length) + 1);
            EnterCriticalSection(&m_QueueLock);
            if (!own) {
                noMemory = true;
                break;
            }
            continue;
        }
        if (line->szText != out)
            std::memcpy(line->szText, out, static_cast<size_t>(length) + 1);
        line->nLength = length;
        line->pNext = nullptr;
        line->pPrev = m_pQueueTail;
        if (m_pQueueTail)
            m_pQueueTail->pNext = line;
        else
            m_pQueueHead = line;
        m_pQueueTail = line;
        wasEmpty = m_nQueueCount == 0;
        ++m_nQueueCount;
        // Only lines that are queued count against the budget.
        StoreRelaxed(m_nQueuedBytes, m_nQueuedBytes + length);
        queued = true;
        own = nullptr;
        break;
    }
    LeaveCriticalSection(&m_QueueLock);
    if (!queued) {
        std::free(own);
        return noMemory ? LOGGER_ERR_FAILED : LOGGER_ERR_NO_WRITER;
    }
    // A writer busy with a non-empty queue writes this line in the same batch.
    if (wasEmpty)
        SetEvent(m_hDataEvent);
    return 0;
}

int32_t CLoggerImpl::GetQueuedBytes() {
    EnterCriticalSection(&m_QueueLock);
    int32_t v = m_nQueuedBytes;
    LeaveCriticalSection(&m_QueueLock);
    return v;
}

int32_t CLoggerImpl::GetQueuedLines() {
    EnterCriticalSection(&m_QueueLock);
    int32_t v = m_nQueueCount;
    LeaveCriticalSection(&m_QueueLock);
    return v;
}

bool CLoggerImpl::IsWriterRunning() {
    return LoadRelaxed(m_hThread) != nullptr;
}

TLogLine* CLoggerImpl::ExchangeLines(TLogLine* written, int32_t writtenBytes, bool take) {
    // Sorted into size classes outside the lock; under it each class is one splice.
    TLogLine* head[kSpareClasses] = {};
    TLogLine* tail[kSpareClasses] = {};
    int32_t bytes[kSpareClasses] = {};
    TLogLine* excess = nullptr;
    while (written) {
        TLogLine* next = written->pNext;
        int cls = SpareClass(static_cast<size_t>(written->nCapacity));
        if (cls >= 0) {
            written->pNext = head[cls];
            if (!head[cls])
                tail[cls] = written;
            head[cls] = written;
            bytes[cls] += written->nCapacity;
        } else {
            written->pNext = excess;
            excess = written;
        }
        written = next;
    }
    TLogLine* taken = nullptr;
    EnterCriticalSection(&m_QueueLock);
    for (int cls = 0; cls < kSpareClasses; ++cls) {
        if (!head[cls])
            continue;
        if (m_nSpareBytes + bytes[cls] <= m_nMaxQueuedBytes) {
            tail[cls]->pNext = m_pSpare[cls];
            m_pSpare[cls] = head[cls];
            m_nSpareBytes += bytes[cls];
        } else {
            tail[cls]->pNext = excess;
            excess = head[cls];
        }
    }
    StoreRelaxed(m_nQueuedBytes, m_nQueuedBytes - writtenBytes);
    if (take) {
        taken = m_pQueueHead;
        m_pQueueHead = m_pQueueTail = nullptr;
        m_nQueueCount = 0;
    }
    LeaveCriticalSection(&m_QueueLock);
    FreeChain(excess);
    return taken;
}

void CLoggerImpl::PutBackLines(TLogLine* lines) {
    // Their bytes still count: they were never written.
    if (!lines)
        return;
    TLogLine* last = lines;
    int32_t count = 1;
    while (last->pNext) {
        last = last->pNext;
        ++count;
    }
    EnterCriticalSection(&m_QueueLock);
    lines->pPrev = nullptr;
    last->pNext = m_pQueueHead;
    if (m_pQueueHead)
        m_pQueueHead->pPrev = last;
    else
        m_pQueueTail = last;
    m_pQueueHead = lines;
    m_nQueueCount += count;
    LeaveCriticalSection(&m_QueueLock);
}

void CLoggerImpl::FreeQueue() {
    EnterCriticalSection(&m_QueueLock);
    TLogLine* queue = m_pQueueHead;
    TLogLine* spare[kSpareClasses];
    for (int i = 0; i < kSpareClasses; ++i) {
        spare[i] = m_pSpare[i];
        m_pSpare[i] = nullptr;
    }
    m_pQueueHead = m_pQueueTail = nullptr;
    m_nQueueCount = 0;
    m_nSpareBytes = 0;
    StoreRelaxed(m_nQueuedBytes, 0);
    LeaveCriticalSection(&m_QueueLock);
    FreeChain(queue);
    for (TLogLine* chain : spare)
        FreeChain(chain);
}

int CLoggerImpl::StartWriter() {
    EnterCriticalSection(&m_ThreadLock);
    int result = 0;
    if (!m_bClosed && !m_hThread) {
        InterlockedExchange(&m_nStopping, 0);
        InterlockedExchange(&m_nQuitting, 0);
        InterlockedExchange(&m_nDrain, 0);
        DWORD id = 0;
        HANDLE h = (m_hStopEvent && m_hDataEvent) ? CreateThread(nullptr, 0, WriterThreadProc, this, 0, &id)
                                                  : nullptr;
        if (h) {
            m_dwThreadId = id;
            __atomic_store_n(&m_hThread, h, __ATOMIC_RELEASE);
            // Lines left by a stopped writer are written by the new one.
            SetEvent(m_hDataEvent);
        } else {
            result = LOGGER_ERR_FAILED;
        }
    }
    LeaveCriticalSection(&m_ThreadLock);
    return result;
}

void CLoggerImpl::StopWriter(bool drain) {
    EnterCriticalSection(&m_ThreadLock);
    m_dwThreadId = 0;
    HANDLE h = m_hThread;
    if (h) {
        if (drain)
            InterlockedExchange(&m_nDrain, 1);
        InterlockedExchange(&m_nStopping, 1);
        InterlockedExchange(&m_nQuitting, 1);
        ResetEvent(m_hFinishedEvent);
        SetEvent(m_hStopEvent);
        // The writer ends at its next check of the flags; it is joined, never killed.
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
        __atomic_store_n(&m_hThread, static_cast<HANDLE>(nullptr), __ATOMIC_RELEASE);
    }
    LeaveCriticalSection(&m_ThreadLock);
}

DWORD WINAPI CLoggerImpl::WriterThreadProc(LPVOID param) {
    CLoggerImpl* self = static_cast<CLoggerImpl*>(param);
    self->WriterLoop();
    SetEvent(self->m_hFinishedEvent);
    return 0;
}

void CLoggerImpl::WriterLoop() {
    HANDLE events[2] = {m_hStopEvent, m_hDataEvent};
    bool retry = false;
    for (;;) {
        DWORD w = WaitForMultipleObjects(2, events, FALSE, retry ? kRetryMs : INFINITE);
        if (w != WAIT_OBJECT_0 + 1 && w != WAIT_TIMEOUT)
            break; // stop event (or a failed wait)
        retry = false;
        if (!LoadFlag(m_nQuitting)) {
            bool emptied = false;
            for (;;) {
                EnterCriticalSection(&m_SettingsLock);
                bool named = m_szFileName[0] != '\0';
                LeaveCriticalSection(&m_SettingsLock);
                if (!named)
                    break;
                if (!WriteBatch(&emptied)) {
                    retry = true; // the file would not open: try again later, do not spin
                    break;
                }
                if (emptied || LoadFlag(m_nQuitting))
                    break;
            }
        }
        if (!LoadFlag(m_nStopping) && !LoadFlag(m_nQuitting) &&
            WaitForSingleObject(m_hStopEvent, kBatchPauseMs) == WAIT_OBJECT_0)
            break;
    }
    if (LoadFlag(m_nDrain)) {
        bool emptied = false;
        while (!emptied && WriteBatch(&emptied)) {
        }
    }
}

bool CLoggerImpl::WriteBatch(bool* emptied) {
    char name[MAX_PATH + 1];
    EnterCriticalSection(&m_SettingsLock);
    std::memcpy(name, m_szFileName, sizeof(name));
    int32_t maxSize = m_nMaxFileSize;
    LeaveCriticalSection(&m_SettingsLock);
    if (!name[0]) {
        *emptied = true;
        return true;
    }

    int64_t size = FileSizeOf(name);
    if (maxSize > 0 && size >= maxSize) {
        char backup[MAX_PATH + 8];
        std::snprintf(backup, sizeof(backup), "%s.bak", name);
        std::remove(backup);
        std::rename(name, backup);
        std::remove(name); // when the move failed
        size = 0;
    }

    FILE* f = std::fopen(name, "ab+");
    if (!f)
        return false;
    const bool drain = LoadFlag(m_nDrain) != 0;
    TLogLine* written = nullptr;
    int32_t writtenBytes = 0;
    bool stop = false;
    while (!stop) {
        TLogLine* line = ExchangeLines(written, writtenBytes, true);
        written = nullptr;
        writtenBytes = 0;
        if (!line) {
            *emptied = true;
            break;
        }
        // Lines queued after the file was renamed go to the new file, in the next batch.
        EnterCriticalSection(&m_SettingsLock);
        const bool renamed = std::strcmp(name, m_szFileName) != 0;
        LeaveCriticalSection(&m_SettingsLock);
        if (renamed) {
            PutBackLines(line);
            break;
        }
        while (line) {
            TLogLine* next = line->pNext;
            std::fwrite(line->szText, 1, static_cast<size_t>(line->nLength), f);
            size += line->nLength;
            writtenBytes += line->nLength;
            line->pNext = written;
            written = line;
            line = next;
            // A line that takes the file past the limit is still written into it.
            if ((maxSize > 0 && size > maxSize) || (LoadFlag(m_nQuitting) && !drain)) {
                stop = true;
                break;
            }
        }
        PutBackLines(line);
    }
    ExchangeLines(written, writtenBytes, false);
    // A batch that stopped at the size limit with nothing left leaves the move to the next line.
    if (!*emptied && GetQueuedLines() == 0)
        *emptied = true;
    std::fclose(f);
    SetEvent(m_hWrittenEvent);
    return true;
}
