/*
 * Measures processor load as the busy share of the growth in the /proc/stat counters between two
 * readings. Each successful GetUsage becomes the next one's baseline, so callers sharing the meter
 * of GetProcessorLoad also share its intervals.
 */
#include "shell/ProcessorUsage.h"

#include <cstdio>
#include <mutex>

CProcessorUsage::CProcessorUsage() {
    m_open = ReadTimes(m_busy, m_total);
}

CProcessorUsage::~CProcessorUsage() {
    Close();
}

void CProcessorUsage::Close() {
    m_open = false;
}

// The summed times of all processors from the first line of /proc/stat.
bool CProcessorUsage::ReadTimes(uint64_t& busy, uint64_t& total) const {
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f)
        return false;
    unsigned long long v[8] = {};
    const int n = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3],
                              &v[4], &v[5], &v[6], &v[7]);
    std::fclose(f);
    // The fourth field is idle time, without which no share can be formed; later fields that are
    // absent stay 0.
    if (n < 4)
        return false;
    total = 0;
    for (unsigned long long x : v)
        total += x;
    const uint64_t idle = v[3] + v[4]; // idle and waiting for input/output
    busy = total - idle;
    return true;
}

double CProcessorUsage::GetUsage() {
    if (!m_open)
        return -1.0;
    uint64_t busy = 0, total = 0;
    if (!ReadTimes(busy, total))
        return -1.0;
    const uint64_t dt = total - m_total;
    const uint64_t db = busy - m_busy;
    m_busy = busy;
    m_total = total;
    // Two readings within one counter tick would otherwise divide by zero.
    if (dt == 0)
        return 0.0;
    // If the total grew by 400 and the busy part by 100, this gives 25.
    return 100.0 * static_cast<double>(db) / static_cast<double>(dt);
}

double GetProcessorLoad() {
    static std::mutex lock;
    static CProcessorUsage meter;
    std::lock_guard<std::mutex> g(lock);
    return meter.GetUsage();
}
