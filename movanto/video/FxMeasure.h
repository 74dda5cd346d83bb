// The measuring point of one named step of the engine, started and stopped around the step unless
// the run flags ask for no measures (bit 3). The point is registered in the performance measuring
// tree on first use and again after the monitor pruned it; a step that finds its point busy on
// another thread goes unmeasured.
#pragma once

#include "video/PerformanceTree.h"

#include <atomic>
#include <cstdint>

class CFxStopwatch {
public:
    // A point of the built-in table measures in the table's slot, under its table parent, with its
    // table flags. Another name gets a slot of its own, an optional point under the parent slot
    // given, or under "DoSingleFX" (the built-in effects) without one.
    explicit CFxStopwatch(const char* name, PerfSlot* parent = nullptr);
    CFxStopwatch(const CFxStopwatch&) = delete;
    CFxStopwatch& operator=(const CFxStopwatch&) = delete;

    PerfSlot& Slot() { return *m_slot; }
    // The point's stopwatch, registered when missing; null when it cannot be registered.
    CPerfStopwatch* Acquire();
    // Taken by one measuring thread at a time.
    bool TryEnter() { return !m_busy.exchange(true, std::memory_order_acquire); }
    void Leave() { m_busy.store(false, std::memory_order_release); }

private:
    PerfSlot m_ownSlot{nullptr};
    PerfSlot* m_slot;
    PerfSlot* m_parent;
    uint32_t m_flags;
    char m_name[32];
    std::atomic<bool> m_busy{false};
};

class CFxMeasure {
public:
    CFxMeasure(CFxStopwatch& point, uint32_t runFlags) {
        if ((runFlags & 8) || !point.TryEnter())
            return;
        m_point = &point;
        m_watch = point.Acquire();
        if (m_watch)
            m_watch->Start();
    }
    ~CFxMeasure() {
        if (m_watch)
            m_watch->Stop();
        if (m_point)
            m_point->Leave();
    }
    CFxMeasure(const CFxMeasure&) = delete;
    CFxMeasure& operator=(const CFxMeasure&) = delete;

private:
    CFxStopwatch* m_point = nullptr;
    CPerfStopwatch* m_watch = nullptr;
};
