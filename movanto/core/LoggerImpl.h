// The working half of CLogger: line building, the queue and the writer thread.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdint>

// One queued line (the queue is a doubly linked list in the order of arrival). Written lines are
// kept for reuse by the callers, so that the writer thread never frees what a caller allocated.
struct TLogLine {
    TLogLine* pNext;
    TLogLine* pPrev;
    int32_t nLength;   // characters, without the terminating zero
    int32_t nCapacity; // bytes of szText
    char szText[1];    // allocated to nCapacity
};

class CLoggerImpl {
public:
    CLoggerImpl();
    virtual ~CLoggerImpl();
    CLoggerImpl(const CLoggerImpl&) = delete;
    CLoggerImpl& operator=(const CLoggerImpl&) = delete;

    virtual int Close();
    virtual int SetFileNameAndGet(const char* name, char* buffer, int size);
    virtual int SetFileName(const char* name);
    virtual void GetFileName(char* buffer, int size);
    virtual int SetMaxFileSize(int32_t bytes);
    virtual int32_t GetMaxFileSize();
    virtual int SetMaxQueuedBytes(int32_t bytes);
    virtual int32_t GetMaxQueuedBytes();
    virtual int SetLevel(int32_t level);
    virtual int32_t GetLevel();
    virtual bool IsEnabledFor(int32_t severity);
    virtual int VPrintf(int32_t severity, DWORD flags, const char* format, va_list args);
    virtual int Write(int32_t severity, DWORD flags, const char* text);
    virtual void DeleteLevelKey(const char* keyPath);
    virtual void LoadLevel(const char* keyPath);
    virtual void SaveLevel(const char* keyPath);

    // What is waiting for the writer (bytes and lines), and whether a writer thread runs.
    int32_t GetQueuedBytes();
    int32_t GetQueuedLines();
    bool IsWriterRunning();

private:
    static DWORD WINAPI WriterThreadProc(LPVOID param);
    void WriterLoop();
    // One open-write-close cycle; false when the file would not open. *emptied: queue found empty.
    bool WriteBatch(bool* emptied);
    int StartWriter();
    void StopWriter(bool drain);
    // The default file name into the file name (settings lock held); re-entrance gives -1.
    int DefaultFileName();
    int ComputeDefaultFileName();
    // Writer side: hands back the written lines (their bytes leave the budget) and, when asked,
    // takes every queued line; the lines it could not write go back to the front.
    TLogLine* ExchangeLines(TLogLine* written, int32_t writtenBytes, bool take);
    void PutBackLines(TLogLine* lines);
    void FreeQueue();

    bool m_bClosed;
    int32_t m_nMaxFileSize;
    int32_t m_nMaxQueuedBytes;
    int32_t m_nQueuedBytes; // lines queued or being written
    int32_t m_nLevel;
    char m_szFileName[MAX_PATH + 1];
    TLogLine* m_pQueueHead;
    TLogLine* m_pQueueTail;
    int32_t m_nQueueCount;
    // Written lines for reuse, by size class (128 to 4096 bytes), singly linked; their bytes stay
    // within the queue budget.
    TLogLine* m_pSpare[6];
    int32_t m_nSpareBytes;
    CRITICAL_SECTION m_QueueLock;
    CRITICAL_SECTION m_SettingsLock;
    CRITICAL_SECTION m_ThreadLock;
    volatile LONG m_nStopping;
    volatile LONG m_nQuitting;
    volatile LONG m_nDrain; // Close: write what is queued before the writer ends
    bool m_bInDefaultName;  // the default name's look-up may trace into this logger
    HANDLE m_hStopEvent;
    HANDLE m_hDataEvent;
    HANDLE m_hWrittenEvent;
    HANDLE m_hFinishedEvent;
    DWORD m_dwThreadId;
    HANDLE m_hThread;
    static constexpr size_t kFormatBufferSize = 4096; // the longest formatted line
};

// "%.4d/%.2d/%.2d %.2d:%.2d:%.2d: " of a local time into buffer (at least 22 bytes); the length.
int FormatLogTimeStamp(const SYSTEMTIME& time, char* buffer, int size);

// Formats like vsnprintf, taking the Windows forms of the program's format texts as well
// (%ld, %lu, %lx, %li are 32-bit; %I64d, %I64u, %I64x, %I64i are 64-bit; %I32d 32-bit).
// Always terminates; the result is the length written, or -1 when the format is bad.
int LogVFormat(char* buffer, size_t size, const char* format, va_list args);
