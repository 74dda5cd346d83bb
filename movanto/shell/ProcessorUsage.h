// The processor-usage meter: the share of processor time that was not idle between readings.
#pragma once

#include <cstdint>

class CProcessorUsage {
public:
    CProcessorUsage(); // opens the system's processor times
    ~CProcessorUsage();
    void Close();
    bool IsOpen() const { return m_open; }
    // Percent busy since the previous reading (the first reading: since the meter was opened);
    // -1 when the times cannot be read.
    double GetUsage();

private:
    bool ReadTimes(uint64_t& busy, uint64_t& total) const;
    bool m_open = false;
    uint64_t m_busy = 0, m_total = 0;
};

// The processor load in percent (the program-wide meter, opened on first use).
double GetProcessorLoad();
