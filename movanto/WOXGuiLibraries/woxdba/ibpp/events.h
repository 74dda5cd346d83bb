// Database events: a handler is told on a kit thread of its own how often each named event was
// posted by committed transactions. The client's notification only wakes that thread.
#pragma once

#include "ibpp/ibpp.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace IBPP {

class EventInterface {
public:
    virtual ~EventInterface() = default;
    // On the kit's thread, one call per named event that was posted since the last call.
    virtual void ibppEventHandler(const std::string& name, int count) = 0;
};

class IEvents {
public:
    explicit IEvents(Database db);
    ~IEvents();
    IEvents(const IEvents&) = delete;
    IEvents& operator=(const IEvents&) = delete;
    // Up to 15 names; the watch starts with the first.
    void Add(const std::string& name, EventInterface* handler);
    // All names at once, before the first is watched: one baseline for all of them, so no count
    // posted before the call is reported. Only on an object that watches nothing yet.
    void Watch(const std::vector<std::pair<std::string, EventInterface*>>& events);
    void Clear();

    struct State; // shared with the client's notification

private:
    void Queue();
    void Cancel();
    void Run();
    Database m_db;
    std::vector<std::pair<std::string, EventInterface*>> m_events;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
using Events = std::shared_ptr<IEvents>;

Events EventsFactory(Database db);

} // namespace IBPP
