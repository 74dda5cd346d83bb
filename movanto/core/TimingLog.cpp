/*
 * Measures named steps and logs their duration with a running average. A Step formats its text and
 * takes the start time when made, then adds its duration to a shared, mutex-guarded table when
 * destroyed.
 */
#include "core/TimingLog.h"

#include "core/Logger.h"
#include "core/LoggerRegistry.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace timinglog {

namespace {

// Allocated once and not deleted, so steps that end during program shutdown can still use it.
CLoggerRegistryItem& Category() {
    static auto* item = new CLoggerRegistryItem("Timing log", 1);
    return *item;
}

struct Averages {
    std::mutex lock;
    std::map<std::string, std::pair<int64_t, double>, std::less<>> steps; // count, total ms
};

Averages& TheAverages() {
    static auto* a = new Averages;
    return *a;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool IsEnabled() {
    return GlobalLogIsEnabledFor(Category().GetLevel());
}

void ResetAverages() {
    Averages& a = TheAverages();
    std::lock_guard<std::mutex> g(a.lock);
    a.steps.clear();
}

Step::Step(const char* format, ...) {
    m_text[0] = 0;
    if (!format || !IsEnabled())
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_text, sizeof m_text, format, args);
    va_end(args);
    GlobalLogPrintf(Category().GetLevel(), "%s START\n", static_cast<const char*>(m_text));
    // Taken after the START line is written, so the cost of logging it is not measured.
    m_startNs = NowNs();
}

Step::~Step() {
    if (m_startNs < 0)
        return;
    const double ms = double(NowNs() - m_startNs) / 1e6;
    double average = ms;
    {
        Averages& a = TheAverages();
        std::lock_guard<std::mutex> g(a.lock);
        // The text is the key, cut to 191 characters by the buffer. Durations of 10 and 20 ms
        // under one text give an average of 15.
        auto& [count, total] = a.steps[m_text];
        ++count;
        total += ms;
        average = total / double(count);
    }
    GlobalLogPrintf(Category().GetLevel(), "%s FINISH %7.2f ms (average %7.2f ms)\n",
                    static_cast<const char*>(m_text), ms, average);
}

} // namespace timinglog
