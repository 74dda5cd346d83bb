// The program-wide logger: callers format and queue lines, a writer thread of the logger appends
// them to the log file and moves the file to its ".bak" name when it grows past its size budget.
#pragma once

#include <windows.h>

#include "core/LoggerFormat.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>

// Line flags passed with a message.
#define LOGGER_FLAG_NO_TIMESTAMP 0x01u // no time stamp in front of the text
#define LOGGER_FLAG_TRACE 0x02u        // the finished line goes to TraceLog as well
#define LOGGER_FLAG_ONE_LINE 0x04u     // line feeds and carriage returns become '|'
#define LOGGER_FLAG_NO_NEWLINE 0x10u   // no closing CR LF

// Results of Write and VPrintf besides 0 (queued or filtered out by the level).
#define LOGGER_ERR_FAILED (-1)     // no implementation, no memory, no default file name
#define LOGGER_ERR_EMPTY (-2)      // null or empty text; SetFileName: the default name was used
#define LOGGER_ERR_NO_WRITER (-3)  // no writer running: the line is dropped
#define LOGGER_ERR_QUEUE_FULL (-4) // the queue is over its byte budget: the line is refused

#define LOGGER_MIN_LEVEL 0
#define LOGGER_MAX_LEVEL 5

class CLoggerImpl;

// Thread-safe facade over one CLoggerImpl. Every operation holds the facade lock for its whole
// duration; without an implementation the operations with a result answer -1. A line the level
// filters out is answered 0 before the lock is taken: its caller never waits for a busy logger.
class CLogger {
public:
    CLogger();
    virtual ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    virtual int Close();
    virtual int SetFileName(const char* name);
    virtual void GetFileName(char* buffer, int size);
    virtual int SetMaxFileSize(int32_t bytes);
    virtual int32_t GetMaxFileSize();
    virtual int SetMaxQueuedBytes(int32_t bytes);
    virtual int32_t GetMaxQueuedBytes();
    virtual int SetLevel(int32_t level);
    virtual int32_t GetLevel();
    virtual bool IsEnabledFor(int32_t severity);
    // IsEnabledFor without the lock, on the level's copy the facade keeps (a real-time section
    // asks this one).
    bool LevelLets(int32_t severity) const;
    virtual int Write(const char* text);
    virtual int Write(int32_t severity, const char* text);
    virtual int Write(int32_t severity, DWORD flags, const char* text);
    // The formats take the Windows forms (%ld/%lu/%lx are 32-bit, %I64d/%I64u/%I64x 64-bit),
    // checked against the arguments when compiled (LogFormat).
    template <typename... Args> int Printf(LogFormat<Args...> format, Args... args) {
        return PrintfOwnLevelArgs(format.Text(), args...);
    }
    template <typename... Args> int Printf(int32_t severity, LogFormat<Args...> format, Args... args) {
        return PrintfArgs(severity, 0, format.Text(), args...);
    }
    template <typename... Args>
    int Printf(int32_t severity, DWORD flags, LogFormat<Args...> format, Args... args) {
        return PrintfArgs(severity, flags, format.Text(), args...);
    }
    // Unchecked: for formats passed on by a caller that checked them.
    virtual int VPrintf(int32_t severity, DWORD flags, const char* format, va_list args);
    virtual void DeleteLevelKey(const char* keyPath);
    virtual void LoadLevel(const char* keyPath);
    virtual void SaveLevel(const char* keyPath);

private:
    // The variadic ends of Printf, only reached through the checked formats.
    int PrintfOwnLevelArgs(const char* format, ...);
    int PrintfArgs(int32_t severity, DWORD flags, const char* format, ...);
    void NoteLevel();

    CLoggerImpl* m_pImpl;
    CRITICAL_SECTION m_Lock;
    std::atomic<int32_t> m_nLevel{0};
};

extern "C" {

// The program-wide logger (the only CLogger the program makes). Built on the first call, which
// also loads its level from the registry; null once it has been destroyed at exit.
CLogger* GetGlobalLogger();

int GlobalLogClose();
void GlobalLogGetFileName(char* buffer, int size);
int GlobalLogSetMaxFileSize(int32_t bytes);
int32_t GlobalLogGetMaxFileSize();
int GlobalLogSetMaxQueuedBytes(int32_t bytes);
int32_t GlobalLogGetMaxQueuedBytes();
int GlobalLogSetLevel(int32_t level);
int32_t GlobalLogGetLevel();
bool GlobalLogIsEnabledFor(int32_t severity);
// Unchecked: for formats passed on by a caller that checked them; GlobalLogPrintf and the
// other formatting functions below take checked formats.
int GlobalLogVPrintf(int32_t severity, DWORD flags, const char* format, va_list args);
void GlobalLogDeleteLevelKey();
void GlobalLogLoadLevel();
void GlobalLogSaveLevel();

// "Software\<CompanyName>\<InternalName>\Logging\GlobalLogger" below HKEY_CURRENT_USER; false when
// a version string is empty or the buffer (callers pass 512 bytes) is too small.
bool GetGlobalLoggerKeyPath(char* buffer, int size);

} // extern "C"

namespace logger_detail {
// The variadic ends of the formatting functions below, only reached through checked formats.
int GlobalLogPrintfArgs(int32_t severity, DWORD flags, const char* format, ...);
int GlobalLogPrintfOwnLevelArgs(const char* format, ...);
int TraceLogArgs(const char* format, ...);
} // namespace logger_detail

// The formatting functions take the Windows forms (%ld/%lu/%lx are 32-bit, %I64d/%I64u/%I64x
// 64-bit); a format whose conversions do not match the arguments' widths does not compile.
template <typename... Args> int GlobalLogPrintf(int32_t severity, LogFormat<Args...> format, Args... args) {
    return logger_detail::GlobalLogPrintfArgs(severity, 0, format.Text(), args...);
}

template <typename... Args>
int GlobalLogPrintfEx(int32_t severity, DWORD flags, LogFormat<Args...> format, Args... args) {
    return logger_detail::GlobalLogPrintfArgs(severity, flags, format.Text(), args...);
}

template <typename... Args> int GlobalLogPrintfOwnLevel(LogFormat<Args...> format, Args... args) {
    return logger_detail::GlobalLogPrintfOwnLevelArgs(format.Text(), args...);
}

// The system's trace function: writes through the global logger with the level of the
// "Trace logging" item as severity. Trace texts begin with "%s(%ld) " (source file and line).
// Inside a real-time section the line is only counted (core/LoggerDeferred.h) and written by
// FlushDeferredLogLines after the section.
template <typename... Args> int TraceLog(LogFormat<Args...> format, Args... args) {
    return logger_detail::TraceLogArgs(format.Text(), args...);
}
