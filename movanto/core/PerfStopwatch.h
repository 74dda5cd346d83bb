// A named stopwatch on the high-resolution counter with the statistics of its runs.
#pragma once

#include <cstdint>

class CPerfStopwatch {
public:
    explicit CPerfStopwatch(const char* name = ""); // at most 20 characters are kept

    void Start(); // counts a run and starts measuring
    // Milliseconds of the run; -1 (nothing recorded) when not running or disabled. The run is
    // one sample, or is added to the sum while accumulating.
    double Stop();
    void BeginAccumulate();
    // Records the accumulated sum as one sample (also a sum of 0) when enabled.
    void EndAccumulate();
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    bool IsRunning() const { return m_running; }
    // Stops a running measurement and empties the statistics.
    void Reset();
    // Milliseconds of the running measurement, plus the accumulated sum while accumulating.
    double GetElapsed() const;

    // Last, smallest, largest and mean sample since the reset; 0 without samples.
    double GetCurrent() const { return m_samples ? m_current : 0.0; }
    double GetMin() const { return m_samples ? m_min : 0.0; }
    double GetMax() const { return m_samples ? m_max : 0.0; }
    double GetAverage() const { return m_samples ? m_sum / static_cast<double>(m_samples) : 0.0; }

    const char* GetName() const { return m_name; }
    int64_t m_runs = 0;    // Start calls since the reset
    int64_t m_samples = 0; // recorded samples
    double m_sum = 0.0;    // sum of all samples

private:
    void Record(double ms);
    char m_name[21];
    bool m_enabled = true;
    bool m_running = false;
    bool m_accumulating = false;
    double m_accumulated = 0.0;
    int64_t m_startTicks = 0;
    double m_current = 0.0, m_min = 0.0, m_max = 0.0;
};
