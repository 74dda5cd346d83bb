// The records of lines counted inside real-time sections and their flush.
#include "core/LoggerDeferred.h"
#include "core/Logger.h"
#include "core/LoggerImpl.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// The table is fixed: records are claimed in order and kept for the whole run, so the 33rd
// distinct format finds none free and its calls count as lost.
constexpr int kRecords = 32;
constexpr size_t kRecordText = 256;

struct Record {
    std::atomic<const char*> format{nullptr}; // the record's owner: set once, never cleared
    std::atomic<bool> ready{false};           // text and severity are written
    std::atomic<uint32_t> count{0};           // calls since the last flush
    int32_t severity = 1;
    char text[kRecordText] = {};
};

// Each record's severity and text are ordered by Record::ready (its format claims it once).
constinit Record g_records[kRecords];
constinit std::atomic<uint32_t> g_lost{0};
constinit std::atomic<uint32_t> g_waiting{0};
constinit std::atomic<uint64_t> g_lastFlush{0}; // steady milliseconds, 0 before the first
std::mutex g_flushLock;                         // one flush at a time; never taken in a section

} // namespace

// Formats are compared by address, not by content, so equal texts at two addresses take two
// records. The first call's severity and argument values stand for every later call.
int DeferRealTimeLogLine(int32_t severity, const char* format, va_list args) {
    if (!format)
        return LOGGER_ERR_EMPTY;
    for (Record& r : g_records) {
        const char* owner = r.format.load(std::memory_order_acquire);
        if (!owner) {
            // When another thread claims the record first, the failed exchange loads its format
            // into owner; if that is the same format, this call still counts here, otherwise the
            // search goes on.
            if (r.format.compare_exchange_strong(owner, format, std::memory_order_acq_rel)) {
                r.severity = severity;
                va_list copy;
                va_copy(copy, args);
                if (LogVFormat(r.text, sizeof r.text, format, copy) < 0)
                    std::snprintf(r.text, sizeof r.text, "%s", format);
                va_end(copy);
                // Publishes severity and text to the flush, which skips a record until it sees
                // this; calls counted before then keep until a later flush.
                r.ready.store(true, std::memory_order_release);
                owner = format;
            }
        }
        if (owner == format) {
            r.count.fetch_add(1, std::memory_order_relaxed);
            g_waiting.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
    }
    g_lost.fetch_add(1, std::memory_order_relaxed);
    // Lost lines count as waiting too, or a flush with nothing else to write would return before
    // reporting them.
    g_waiting.fetch_add(1, std::memory_order_relaxed);
    return LOGGER_ERR_QUEUE_FULL;
}

namespace {

// The added 1 keeps 0 free to mean that no period has started.
uint64_t SteadyMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) +
           1;
}

} // namespace

// With 30000, a first call at 1000 only sets the mark, one at 30999 does nothing and one at 31000
// flushes.
void FlushDeferredLogLinesEvery(uint32_t milliseconds) {
    const uint64_t last = g_lastFlush.load(std::memory_order_relaxed);
    if (last == 0)
        g_lastFlush.store(SteadyMs(), std::memory_order_relaxed); // the period starts with the first call
    else if (SteadyMs() - last >= milliseconds)
        FlushDeferredLogLines();
}

void FlushDeferredLogLines() {
    g_lastFlush.store(SteadyMs(), std::memory_order_relaxed);
    if (g_waiting.load(std::memory_order_relaxed) == 0)
        return;
    std::lock_guard<std::mutex> guard(g_flushLock);
    CLogger* logger = GetGlobalLogger();
    for (Record& r : g_records) {
        if (!r.ready.load(std::memory_order_acquire))
            continue;
        // Reading and clearing in one step puts a concurrent call either in this line or in the
        // next flush, never in both.
        const uint32_t n = r.count.exchange(0, std::memory_order_relaxed);
        if (n == 0)
            continue;
        g_waiting.fetch_sub(n, std::memory_order_relaxed);
        // Trailing line ends go, since the count must follow on the same line.
        size_t length = std::strlen(r.text);
        while (length > 0 && (r.text[length - 1] == '\n' || r.text[length - 1] == '\r'))
            --length;
        char line[kRecordText + 64];
        if (n == 1)
            std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length), r.text);
        else
            std::snprintf(line, sizeof line, "%.*s (%u times in the real-time path)",
                          static_cast<int>(length), r.text, n);
        if (logger)
            logger->Write(r.severity, 0, line);
    }
    if (const uint32_t lost = g_lost.exchange(0, std::memory_order_relaxed)) {
        g_waiting.fetch_sub(lost, std::memory_order_relaxed);
        char line[96];
        std::snprintf(line, sizeof line, "%u lines of the real-time path lost: no record left", lost);
        // SetLevel caps the level at this value, so the notice passes the severity filter whenever
        // logging is on.
        if (logger)
            logger->Write(LOGGER_MAX_LEVEL, 0, line);
    }
}

uint32_t DeferredLogLinesWaiting() {
    return g_waiting.load(std::memory_order_relaxed);
}
