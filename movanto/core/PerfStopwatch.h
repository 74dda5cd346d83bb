// A named stopwatch on the high-resolution counter with the statistics of its runs.
//
// Every value is a relaxed atomic load or store (no read-modify-write, so as cheap as a plain one):
// a monitor on another thread may read, reset or disable a stopwatch that a measuring thread starts
// and stops. The values are diagnostic: each one is whole, the set of them need not agree.
#pragma once

#include <atomic>
#include <cstdint>

// A value that other threads may read or write at any time, each access on its own.
template <class T> class CRelaxedValue {
public:
    explicit CRelaxedValue(T value = T{}) : m_value(value) {}
    operator T() const { return m_value.load(std::memory_order_relaxed); }
    CRelaxedValue& operator=(T value) {
        m_value.store(value, std::memory_order_relaxed);
        return *this;
    }
    CRelaxedValue(const CRelaxedValue&) = delete;
    CRelaxedValue& operator=(const CRelaxedValue&) = delete;

private:
    std::atomic<T> m_value;
};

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
    double GetAverage() const {
        const int64_t samples = m_samples;
        return samples ? m_sum / static_cast<double>(samples) : 0.0;
    }

    const char* GetName() const { return m_name; }
    CRelaxedValue<int64_t> m_runs{0};    // Start calls since the reset
    CRelaxedValue<int64_t> m_samples{0}; // recorded samples
    CRelaxedValue<double> m_sum{0.0};    // sum of all samples

private:
    void Record(double ms);
    char m_name[21];
    CRelaxedValue<bool> m_enabled{true};
    CRelaxedValue<bool> m_running{false};
    CRelaxedValue<bool> m_accumulating{false};
    CRelaxedValue<double> m_accumulated{0.0};
    CRelaxedValue<int64_t> m_startTicks{0};
    CRelaxedValue<double> m_current{0.0}, m_min{0.0}, m_max{0.0};
};
