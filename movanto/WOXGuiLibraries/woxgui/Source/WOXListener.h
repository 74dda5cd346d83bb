// The GUI library's observer mechanism: listeners, the sender record and listener accumulators.
#pragma once

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

// Root of every listener interface of the library.
class CWOX_Listener {
public:
    virtual ~CWOX_Listener() = default;
};

// Goes with every notification: the sending object and its control id (0 without a window).
class CWOX_Sender {
public:
    CWOX_Sender(void* owner, DWORD id) : m_pOwner(owner), m_dwId(id) {}
    ~CWOX_Sender() = default;
    void* GetOwner() const { return m_pOwner; }
    DWORD GetId() const { return m_dwId; }

private:
    void* m_pOwner;
    DWORD m_dwId;
};

// A locked list of listeners in registration order.
template <class L> class CListenerAccu {
public:
    CListenerAccu() = default;
    CListenerAccu(const CListenerAccu&) = delete;
    CListenerAccu& operator=(const CListenerAccu&) = delete;
    virtual ~CListenerAccu() = default;

    virtual void RemoveAllListeners() {
        Lock lock(this);
        m_listeners.clear();
    }
    // Registers a listener once; a null listener is ignored.
    virtual void AddListener(L* listener) {
        if (!listener)
            return;
        Lock lock(this);
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    virtual void RemoveListener(L* listener) {
        if (!listener)
            return;
        Lock lock(this);
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    }
    // Takes over the other accumulator's listeners in its order.
    virtual void CopyListeners(const CListenerAccu& other) {
        if (&other == this)
            return;
        std::vector<L*> copy;
        {
            Lock theirs(&other);
            copy = other.m_listeners;
        }
        Lock lock(this);
        m_listeners = std::move(copy);
    }

    BOOL IsEmpty() const {
        Lock lock(this);
        return m_listeners.empty() ? TRUE : FALSE;
    }
    size_t GetListenerCount() const {
        Lock lock(this);
        return m_listeners.size();
    }
    bool HasListener(const L* listener) const {
        Lock lock(this);
        return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
    }
    // Copy of the list, to walk without holding the lock while listeners run.
    std::vector<L*> GetListeners() const {
        Lock lock(this);
        return m_listeners;
    }

protected:
    struct Lock {
        explicit Lock(const CListenerAccu* accu) : cs(&accu->m_cs) { cs->lock(); }
        ~Lock() { cs->unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        std::recursive_mutex* cs;
    };

    // Recursive: deliveries take it again inside.
    mutable std::recursive_mutex m_cs;
    std::vector<L*> m_listeners;
};

// The accumulator every event source of the library derives from: listeners with an event mask
// each (0 = all events), a delivering mark per event and a suspended state.
class CWOX_ListenerAccu : public CListenerAccu<CWOX_Listener> {
public:
    CWOX_ListenerAccu() = default;
    ~CWOX_ListenerAccu() override;

    void RemoveAllListeners() override;
    void AddListener(CWOX_Listener* listener) override;
    void RemoveListener(CWOX_Listener* listener) override;
    void CopyListeners(const CListenerAccu<CWOX_Listener>& other) override;

    // Registers the listener once, or updates the mask of one already registered.
    void AddListenerWithMask(CWOX_Listener* listener, DWORD mask);
    // The recorded mask; 0 (all events) for a null or absent listener.
    DWORD GetListenerMask(const CWOX_Listener* listener) const;

    // While suspended (and once destruction began) nothing is delivered.
    void SetSuspended(bool suspended);
    bool IsSuspended() const;
    // Whether a delivery of the event is running on this accumulator.
    bool IsDelivering(unsigned event) const;

protected:
    // Delivers event number `event` (0..31; its mask bit is 1 << event) to every listener of
    // interface LI, in registration order. call(LI*) answers true to stop the walk. Answers false
    // when nothing was delivered (no listener, nested delivery of the same event, suspended).
    // A listener removed by an earlier one during the walk is not called.
    template <class LI, class Call> bool Dispatch(unsigned event, Call&& call, bool* stopped = nullptr) {
        if (stopped)
            *stopped = false;
        // The walk's copy of the list: inline for the usual few listeners, no allocation per event.
        CWOX_Listener* few[kInlineListeners];
        std::vector<CWOX_Listener*> many;
        size_t count = 0;
        if (!BeginDelivery(event, few, &many, &count))
            return false;
        CWOX_Listener* const* listeners = count <= kInlineListeners ? few : many.data();
        for (size_t i = 0; i < count; ++i) {
            CWOX_Listener* listener = listeners[i];
            if (!IsListening(listener, event))
                continue;
            LI* target = dynamic_cast<LI*>(listener);
            if (!target)
                continue;
            if (call(target)) {
                if (stopped)
                    *stopped = true;
                break;
            }
        }
        EndDelivery(event);
        return true;
    }

    // An event without result: every listener gets it.
    template <class LI, class Call> bool FireEvent(unsigned event, Call&& call) {
        return Dispatch<LI>(event, [&](LI* listener) {
            call(listener);
            return false;
        });
    }
    // An event with a boolean result: stops at the first listener that answers true.
    template <class LI, class Call> bool FireQuery(unsigned event, Call&& call) {
        bool answered = false;
        Dispatch<LI>(
            event, [&](LI* listener) { return call(listener); }, &answered);
        return answered;
    }
    // An event that needs every listener's consent: stops at the first false; true when none
    // refused (also without listeners).
    template <class LI, class Call> bool FireConsent(unsigned event, Call&& call) {
        bool refused = false;
        Dispatch<LI>(
            event, [&](LI* listener) { return !call(listener); }, &refused);
        return !refused;
    }

private:
    static constexpr size_t kInlineListeners = 8;
    // Copies the listeners into few (up to kInlineListeners of them) or else into many.
    bool BeginDelivery(unsigned event, CWOX_Listener** few, std::vector<CWOX_Listener*>* many, size_t* count);
    void EndDelivery(unsigned event);
    bool IsListening(const CWOX_Listener* listener, unsigned event) const;
    DWORD MaskOf(const CWOX_Listener* listener) const; // the caller holds the lock

    std::vector<std::pair<CWOX_Listener*, DWORD>> m_masks;
    DWORD m_dwDelivering = 0;
    bool m_bSuspended = false;
};
