/*
 * Keeps listeners and their event masks side by side, and guards every delivery. m_listeners
 * decides who is registered and in what order, while m_masks only adds a mask per address, so both
 * change under the same lock. A walk starts with BeginDelivery, which marks the event and takes a
 * copy of the list, asks IsListening before each call and closes with EndDelivery.
 */
#include "WOXListener.h"

#include <algorithm>

namespace {

// Shifting a 32-bit value by 32 or more is undefined, so such numbers get no bit and BeginDelivery
// refuses them. Event 5 gives 0x20.
DWORD EventBit(unsigned event) {
    return event < 32 ? (1u << event) : 0u;
}

} // namespace

CWOX_ListenerAccu::~CWOX_ListenerAccu() {
    Lock lock(this);
    m_bSuspended = true;
    m_masks.clear();
    m_listeners.clear();
}

void CWOX_ListenerAccu::RemoveAllListeners() {
    Lock lock(this);
    m_listeners.clear();
    m_masks.clear();
}

void CWOX_ListenerAccu::AddListener(CWOX_Listener* listener) {
    // Adding a listener again this way resets its mask: one registered with 0x4 hears all events
    // afterwards.
    AddListenerWithMask(listener, 0);
}

void CWOX_ListenerAccu::RemoveListener(CWOX_Listener* listener) {
    if (!listener)
        return;
    Lock lock(this);
    CListenerAccu<CWOX_Listener>::RemoveListener(listener);
    // A mask left behind would still be reported by GetListenerMask after the listener has gone.
    std::erase_if(m_masks, [listener](const auto& entry) { return entry.first == listener; });
}

void CWOX_ListenerAccu::CopyListeners(const CListenerAccu<CWOX_Listener>& other) {
    if (&other == this)
        return;
    // A plain accumulator has no masks; the list stays empty then and MaskOf answers 0 for each
    // copied listener.
    const auto* accu = dynamic_cast<const CWOX_ListenerAccu*>(&other);
    std::vector<std::pair<CWOX_Listener*, DWORD>> masks;
    std::vector<CWOX_Listener*> listeners;
    {
        // The other lock is released before our own is taken, so two accumulators copying from
        // each other cannot deadlock.
        Lock theirs(&other);
        listeners = other.GetListeners();
        if (accu)
            masks = accu->m_masks;
    }
    Lock lock(this);
    m_listeners = std::move(listeners);
    m_masks = std::move(masks);
}

void CWOX_ListenerAccu::AddListenerWithMask(CWOX_Listener* listener, DWORD mask) {
    if (!listener)
        return;
    Lock lock(this);
    // The base ignores a duplicate and locks again inside, which the recursive mutex allows.
    CListenerAccu<CWOX_Listener>::AddListener(listener);
    for (auto& entry : m_masks) {
        if (entry.first == listener) {
            entry.second = mask;
            return;
        }
    }
    m_masks.emplace_back(listener, mask);
}

DWORD CWOX_ListenerAccu::MaskOf(const CWOX_Listener* listener) const {
    for (const auto& entry : m_masks) {
        if (entry.first == listener)
            return entry.second;
    }
    return 0;
}

DWORD CWOX_ListenerAccu::GetListenerMask(const CWOX_Listener* listener) const {
    if (!listener)
        return 0;
    Lock lock(this);
    return MaskOf(listener);
}

void CWOX_ListenerAccu::SetSuspended(bool suspended) {
    Lock lock(this);
    m_bSuspended = suspended;
}

bool CWOX_ListenerAccu::IsSuspended() const {
    Lock lock(this);
    return m_bSuspended;
}

bool CWOX_ListenerAccu::IsDelivering(unsigned event) const {
    Lock lock(this);
    return (m_dwDelivering & EventBit(event)) != 0;
}

bool CWOX_ListenerAccu::BeginDelivery(unsigned event, CWOX_Listener** few, std::vector<CWOX_Listener*>* many,
                                      size_t* count) {
    const DWORD bit = EventBit(event);
    Lock lock(this);
    // The mark is per event: during event 3 (bit 0x8) a nested event 3 is refused, but event 4
    // goes through.
    if (m_listeners.empty() || bit == 0 || m_bSuspended || (m_dwDelivering & bit))
        return false;
    m_dwDelivering |= bit;
    *count = m_listeners.size();
    if (*count <= kInlineListeners)
        std::copy(m_listeners.begin(), m_listeners.end(), few);
    else
        *many = m_listeners;
    return true;
}

// Call it only after BeginDelivery answered true; otherwise it would clear the mark of the
// delivery still running.
void CWOX_ListenerAccu::EndDelivery(unsigned event) {
    Lock lock(this);
    m_dwDelivering &= ~EventBit(event);
}

// Looks in the live list, not the walk's copy, and compares addresses only, so a listener already
// removed is never dereferenced here.
bool CWOX_ListenerAccu::IsListening(const CWOX_Listener* listener, unsigned event) const {
    Lock lock(this);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        return false;
    const DWORD mask = MaskOf(listener);
    // Mask 0x6 lets events 1 and 2 through and holds back event 3.
    return mask == 0 || (mask & EventBit(event)) != 0;
}
