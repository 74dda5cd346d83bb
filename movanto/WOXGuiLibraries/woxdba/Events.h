// Receivers of database events: a receiver registers for named events on a connection and is
// called on the kit's event thread; the window receiver turns each event into a posted window
// message carrying the kind of change and a value its owner chose.
#pragma once

#include "ibpp/events.h"
#include "ibpp/ibpp.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace woxdba {

// Kinds of change: the first parameter of the posted message and the bits of a watch's mask.
enum ChangeKind : int { kChangeInsert = 1, kChangeUpdate = 2, kChangeDelete = 4 };

// The kind an event name stands for: "_INS_", "_UPD_", "_DEL_" in that order, else 0.
int ChangeKindOfEvent(const char* name);

class CDBEvent : public IBPP::EventInterface {
public:
    CDBEvent() = default;
    CDBEvent(const CDBEvent&) = delete;
    CDBEvent& operator=(const CDBEvent&) = delete;
    ~CDBEvent() override;
    // Registers the receiver for the event on the database; kit exceptions pass to the caller.
    // The registrations stay with the database they were made on, whichever thread removes them.
    virtual void AddEvent(const std::string& name, const IBPP::Database& db);
    // Removes every registration of the receiver, on the databases they were made on. A receiver
    // whose handler a derived class implements calls this before that part is gone.
    void RemoveEvents();
    bool Registered() const { return m_registered.load(); }

private:
    struct Registration {
        IBPP::Database db;
        std::vector<std::string> names;
        std::vector<IBPP::Events> watches; // up to 15 names each
    };
    void Rewatch(Registration& r);

    std::mutex m_lock;
    std::vector<Registration> m_registrations;
    std::atomic<int> m_registered{0};
};

class CWindowEvent : public CDBEvent {
public:
    ~CWindowEvent() override;
    // Posts message to window with the kind of change and the value; nothing while either is 0.
    void ibppEventHandler(const std::string& name, int count) override;
    // Where the messages go; safe while events arrive.
    void SetTarget(HWND window, UINT message, LPARAM value);

private:
    std::atomic<HWND> m_window{nullptr};
    std::atomic<UINT> m_message{0};
    std::atomic<LPARAM> m_value{0};
};

} // namespace woxdba
