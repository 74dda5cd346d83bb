/*
 * Ties a named step to the slot its stopwatch is published in, once at construction; each start
 * then looks there and registers the stopwatch when the slot is empty.
 */
#include "video/FxMeasure.h"

#include <cstring>

CFxStopwatch::CFxStopwatch(const char* name, PerfSlot* parent) {
    std::strncpy(m_name, name ? name : "", sizeof m_name - 1);
    m_name[sizeof m_name - 1] = '\0';
    if (const PerfMeasurePoint* point = FindPerfMeasurePoint(m_name)) {
        m_slot = point->slot;
        m_parent = point->parentSlot;
        m_flags = point->flags;
    } else {
        m_slot = &m_ownSlot;
        m_parent = parent ? parent : &g_perfSlots[PP_DoSingleFX];
        m_flags = 1;
    }
}

CPerfStopwatch* CFxStopwatch::Acquire() {
    CPerfStopwatch* watch = m_slot->load(std::memory_order_acquire);
    if (watch)
        return watch;
    StartPerformanceMeasure(m_parent ? m_parent->load(std::memory_order_acquire) : nullptr, m_slot, m_name,
                            m_flags);
    // Read again because registration can leave the slot null, which CFxMeasure takes as
    // unmeasured.
    return m_slot->load(std::memory_order_acquire);
}
