/*
 * Turns differences of the performance counter into milliseconds and keeps the count, sum, last,
 * smallest and largest of the samples. Start and Stop bracket a run; between BeginAccumulate and
 * EndAccumulate the runs add up and Record sees only their total.
 */
#include "core/PerfStopwatch.h"

#include <windows.h>

#include <cstring>

namespace {

int64_t Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksToMs(int64_t ticks) {
    // Queried once, on the first conversion, then kept. At 10,000,000 ticks per second, 25,000
    // ticks give 2.5 ms.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? static_cast<double>(f.QuadPart) : 1e9;
    }();
    return static_cast<double>(ticks) * 1000.0 / frequency;
}

} // namespace

CPerfStopwatch::CPerfStopwatch(const char* name) {
    // strncpy writes no terminator when the name has 20 or more characters, hence the explicit one
    // in the last byte.
    std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
    m_name[sizeof m_name - 1] = '\0';
}

void CPerfStopwatch::Start() {
    m_runs = m_runs + 1;
    m_running = true;
    m_startTicks = Ticks();
}

double CPerfStopwatch::Stop() {
    if (!m_running || !m_enabled) {
        m_running = false;
        return -1.0;
    }
    m_running = false;
    const double ms = TicksToMs(Ticks() - m_startTicks);
    if (m_accumulating)
        m_accumulated = m_accumulated + ms;
    else
        Record(ms);
    return ms;
}

void CPerfStopwatch::BeginAccumulate() {
    m_accumulating = true;
    m_accumulated = 0.0;
}

void CPerfStopwatch::EndAccumulate() {
    if (!m_accumulating)
        return;
    m_accumulating = false;
    if (m_enabled)
        Record(m_accumulated);
}

void CPerfStopwatch::Reset() {
    m_running = false;
    m_accumulating = false;
    m_accumulated = 0.0;
    m_runs = 0;
    m_samples = 0;
    m_sum = 0.0;
    m_current = 0.0;
    m_min = 0.0;
    m_max = 0.0;
}

double CPerfStopwatch::GetElapsed() const {
    const double ms = m_running ? TicksToMs(Ticks() - m_startTicks) : 0.0;
    return m_accumulating ? ms + m_accumulated : ms;
}

void CPerfStopwatch::Record(double ms) {
    const int64_t samples = m_samples;
    // The first sample sets both bounds; otherwise the initial 0 would remain the minimum.
    if (samples == 0 || ms < m_min)
        m_min = ms;
    if (samples == 0 || ms > m_max)
        m_max = ms;
    m_current = ms;
    m_sum = m_sum + ms;
    m_samples = samples + 1;
}
