#include "Events.h"

#include "DBErrors.h"

#include <cstring>

namespace woxdba {

namespace {
constexpr size_t kNamesPerWatch = 15;
}

int ChangeKindOfEvent(const char* name) {
    if (!name)
        return 0;
    // The markers are plain ASCII: a byte search cannot match inside a multibyte character.
    if (std::strstr(name, "_INS_"))
        return kChangeInsert;
    if (std::strstr(name, "_UPD_"))
        return kChangeUpdate;
    if (std::strstr(name, "_DEL_"))
        return kChangeDelete;
    return 0;
}

CDBEvent::~CDBEvent() {
    RemoveEvents();
}

void CDBEvent::Rewatch(Registration& r) {
    // The kit watches a fixed list: the old watches end (their threads are joined, so no call of
    // the handler is under way afterwards) and new ones start with one baseline each.
    r.watches.clear();
    for (size_t first = 0; first < r.names.size(); first += kNamesPerWatch) {
        std::vector<std::pair<std::string, IBPP::EventInterface*>> list;
        for (size_t i = first; i < r.names.size() && i < first + kNamesPerWatch; ++i)
            list.emplace_back(r.names[i], this);
        IBPP::Events watch = IBPP::EventsFactory(r.db);
        watch->Watch(list);
        r.watches.push_back(std::move(watch));
    }
}

void CDBEvent::AddEvent(const std::string& name, const IBPP::Database& db) {
    if (!db)
        throw IBPP::LogicException("CDBEvent::AddEvent", "No database to register the event on.");
    std::lock_guard<std::mutex> g(m_lock);
    Registration* r = nullptr;
    for (Registration& each : m_registrations)
        if (each.db == db)
            r = &each;
    if (!r) {
        m_registrations.push_back(Registration{db, {}, {}});
        r = &m_registrations.back();
    }
    for (const std::string& known : r->names)
        if (known == name) {
            m_registered = 1;
            return;
        }
    r->names.push_back(name);
    try {
        Rewatch(*r);
    } catch (...) {
        r->names.pop_back();
        try {
            Rewatch(*r);
        } catch (const IBPP::Exception& e) {
            dbtrace::Line(2, "CDBEvent::AddEvent could not watch the earlier events again " +
                                 dbtrace::Describe(e));
        }
        throw;
    }
    m_registered = 1;
}

void CDBEvent::RemoveEvents() {
    std::lock_guard<std::mutex> g(m_lock);
    // Each registration is removed on its own database object, not the calling thread's.
    m_registrations.clear();
}

CWindowEvent::~CWindowEvent() {
    RemoveEvents();
}

void CWindowEvent::SetTarget(HWND window, UINT message, LPARAM value) {
    m_value = value;
    m_message = message;
    m_window = window;
}

void CWindowEvent::ibppEventHandler(const std::string& name, int) {
    const HWND window = m_window.load();
    const UINT message = m_message.load();
    if (!window || !message)
        return;
    PostMessageA(window, message, static_cast<WPARAM>(ChangeKindOfEvent(name.c_str())), m_value.load());
}

} // namespace woxdba
