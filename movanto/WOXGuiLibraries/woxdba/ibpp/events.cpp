#include "ibpp/events.h"

#include "ibpp/gds.h"

#include <atomic>
#include <chrono>
#include <cstring>

namespace IBPP {

struct IEvents::State {
    std::mutex lock;
    std::condition_variable wake;
    std::vector<unsigned char> updated; // the client's result block, copied by the notification
    bool fired = false;
    bool delivered = false; // the first notification, which every queueing brings, has come
    bool stopping = false;
    // The event block, used under the client lock.
    ISC_UCHAR* events = nullptr;
    ISC_UCHAR* results = nullptr;
    long length = 0;
    ISC_LONG id = 0;
    // Queued and not delivered yet. A delivery ends the queueing it answers: its id is spent, and
    // the client must not be asked to cancel it (it has freed what the id named).
    std::atomic<bool> armed{false};
};

namespace {

// Runs on the client's own thread: copies the block and wakes the kit thread, nothing more.
void Notified(void* arg, ISC_USHORT length, const ISC_UCHAR* updated) {
    auto* state = static_cast<IEvents::State*>(arg);
    state->armed.store(false);
    std::lock_guard<std::mutex> g(state->lock);
    if (updated && length)
        state->updated.assign(updated, updated + length);
    state->fired = true;
    state->delivered = true;
    // The kit thread and a clearing side may both wait.
    state->wake.notify_all();
}

} // namespace

IEvents::IEvents(Database db) : m_db(std::move(db)), m_state(std::make_shared<State>()) {}

IEvents::~IEvents() {
    Clear();
}

void IEvents::Add(const std::string& name, EventInterface* handler) {
    if (!handler || name.empty() || name.size() > 63)
        throw LogicException("Events::Add", "An event needs a name of up to 63 characters and a handler.");
    if (m_events.size() >= 15)
        throw LogicException("Events::Add", "No more than 15 events can be watched at once.");
    // The kit's thread reads the list and the event block: it is stopped, and the grown list is
    // watched afresh behind a new baseline.
    auto events = m_events;
    events.emplace_back(name, handler);
    Clear();
    Watch(events);
}

void IEvents::Watch(const std::vector<std::pair<std::string, EventInterface*>>& events) {
    if (!m_events.empty() || m_thread.joinable())
        throw LogicException("Events::Watch", "The events are watched already.");
    if (events.empty() || events.size() > 15)
        throw LogicException("Events::Watch", "Between 1 and 15 events can be watched at once.");
    for (const auto& e : events)
        if (!e.second || e.first.empty() || e.first.size() > 63)
            throw LogicException("Events::Watch", "An event needs a name of up to 63 characters and a handler.");
    m_events = events;
    try {
        Queue();
    } catch (...) {
        m_events.clear();
        throw;
    }
    m_thread = std::thread(&IEvents::Run, this);
}

void IEvents::Queue() {
    GDS::Loader& gds = GDS::Call();
    State& b = *m_state;
    const char* names[15] = {};
    for (size_t i = 0; i < m_events.size(); ++i)
        names[i] = m_events[i].first.c_str();
    GDS::Guard g(gds.lock);
    b.length = gds.m_isc_event_block(&b.events, &b.results, static_cast<ISC_USHORT>(m_events.size()), names[0],
                                     names[1], names[2], names[3], names[4], names[5], names[6], names[7], names[8],
                                     names[9], names[10], names[11], names[12], names[13], names[14]);
    ISC_STATUS_ARRAY status{};
    // Armed before the call: the first notification can come before it returns.
    b.armed.store(true);
    gds.m_isc_que_events(status, m_db->Handle(), &b.id, static_cast<short>(b.length), b.events, Notified,
                         m_state.get());
    if (status[0] == 1 && status[1] != 0) {
        b.armed.store(false);
        throw SQLException("Events::Queue", "The events could not be watched", 0, static_cast<int>(status[1]));
    }
}

void IEvents::Cancel() {
    // The kit's thread queues the events again under the client's lock: whether they are armed is
    // read under it too.
    State& b = *m_state;
    GDS::Loader& gds = GDS::Call();
    GDS::Guard g(gds.lock);
    if (!b.armed.exchange(false))
        return;
    ISC_STATUS_ARRAY status{};
    gds.m_isc_cancel_events(status, m_db->Handle(), &b.id);
}

void IEvents::Run() {
    bool baseline = true; // the first notification gives the counts so far
    for (;;) {
        std::vector<unsigned char> updated;
        {
            std::unique_lock<std::mutex> g(m_state->lock);
            m_state->wake.wait(g, [&] { return m_state->fired || m_state->stopping; });
            if (m_state->stopping)
                return;
            m_state->fired = false;
            updated.swap(m_state->updated);
        }
        GDS::Loader& gds = GDS::Call();
        State& b = *m_state;
        ISC_ULONG counts[20] = {};
        {
            GDS::Guard g(gds.lock);
            if (!updated.empty() && b.results)
                std::memcpy(b.results, updated.data(), std::min<size_t>(updated.size(), size_t(b.length)));
            gds.m_isc_event_counts(counts, static_cast<short>(b.length), b.events, b.results);
        }
        if (!baseline)
            for (size_t i = 0; i < m_events.size(); ++i)
                if (counts[i])
                    m_events[i].second->ibppEventHandler(m_events[i].first, static_cast<int>(counts[i]));
        baseline = false;
        // Queued again only while nobody is clearing: the clearing side marks the end first and
        // then cancels under the client's lock, so what is queued here is always cancelled.
        GDS::Guard g(gds.lock);
        {
            std::lock_guard<std::mutex> stop(m_state->lock);
            if (m_state->stopping)
                return;
        }
        ISC_STATUS_ARRAY status{};
        b.armed.store(true);
        gds.m_isc_que_events(status, m_db->Handle(), &b.id, static_cast<short>(b.length), b.events, Notified,
                             m_state.get());
        if (status[0] == 1 && status[1] != 0)
            b.armed.store(false);
    }
}

void IEvents::Clear() {
    {
        std::unique_lock<std::mutex> g(m_state->lock);
        // The client delivers the first notification right after the events are queued; a cancel
        // crossing that delivery can crash inside the client, so it waits for it a little while
        // (once delivered, the queueing is spent and nothing is left to cancel).
        if (m_thread.joinable())
            m_state->wake.wait_for(g, std::chrono::seconds(2), [&] { return m_state->delivered; });
        m_state->stopping = true;
        m_state->wake.notify_one();
    }
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
    m_events.clear();
    m_state = std::make_shared<State>();
}

Events EventsFactory(Database db) {
    GDS::Call();
    return std::make_shared<IEvents>(std::move(db));
}

} // namespace IBPP
