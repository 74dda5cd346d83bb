// The stopwatch of one named step of the built-in effects, started and stopped around the step
// unless the run flags ask for no measures (bit 3). One stopwatch per name for the program's
// life; a step that finds its stopwatch busy on another thread goes unmeasured.
#pragma once

#include "core/PerfStopwatch.h"

#include <cstdint>
#include <mutex>

class CFxStopwatch {
public:
    explicit CFxStopwatch(const char* name) : m_watch(name) {}
    CPerfStopwatch& Watch() { return m_watch; }
    std::mutex& Lock() { return m_lock; }

private:
    CPerfStopwatch m_watch;
    std::mutex m_lock;
};

class CFxMeasure {
public:
    CFxMeasure(CFxStopwatch& stopwatch, uint32_t runFlags) {
        if (!(runFlags & 8) && stopwatch.Lock().try_lock()) {
            m_stopwatch = &stopwatch;
            stopwatch.Watch().Start();
        }
    }
    ~CFxMeasure() {
        if (m_stopwatch) {
            m_stopwatch->Watch().Stop();
            m_stopwatch->Lock().unlock();
        }
    }
    CFxMeasure(const CFxMeasure&) = delete;
    CFxMeasure& operator=(const CFxMeasure&) = delete;

private:
    CFxStopwatch* m_stopwatch = nullptr;
};
