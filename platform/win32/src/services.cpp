// The scripted service control manager (see win32/services.h).
#include "win32/services.h"

#include "win32/errors.h"

#include <mutex>
#include <set>
#include <strings.h>

namespace {

// A service is kept by name and looked up again on each use, so a handle survives changes to the
// table. The access is fixed at opening and checked by Service.
struct Handle {
    bool manager;
    std::string service; // for a service handle
    DWORD access;
};

// State shared by all calls, guarded by lock; the helpers below take a Manager and expect the lock
// to be held already. The vectors services, positions and stopping run in parallel, so an entry
// must be added to all three at once.
struct Manager {
    std::mutex lock;
    bool available = false;
    DWORD openError = 0;
    std::vector<win32::ScriptedService> services;
    std::set<Handle*> handles;
    // Where each service is in its start or stop sequence.
    std::vector<size_t> positions;
    // Selects the list CurrentState reads: statesAfterStop when true, otherwise statesAfterStart.
    std::vector<bool> stopping;
};

// The table is never destroyed, so calls made while static objects are being torn down still find
// it.
Manager& Table() {
    static Manager* m = new Manager;
    return *m;
}

// The pointer is looked up in the set before anything reads through it, so a closed or foreign
// handle gives null and is not dereferenced.
Handle* Find(Manager& m, SC_HANDLE h) {
    auto* p = reinterpret_cast<Handle*>(h);
    return m.handles.count(p) ? p : nullptr;
}

// Ignores case and skips deleted entries, which makes a deleted name free for CreateServiceA
// again.
int IndexOf(Manager& m, const std::string& name) {
    for (size_t i = 0; i < m.services.size(); ++i)
        if (!m.services[i].deleted && strcasecmp(m.services[i].name.c_str(), name.c_str()) == 0)
            return int(i);
    return -1;
}

// The new handle belongs to the set until CloseServiceHandle takes it out and deletes it.
SC_HANDLE Make(Manager& m, bool manager, const std::string& service, DWORD access) {
    auto* h = new Handle{manager, service, access};
    m.handles.insert(h);
    return reinterpret_cast<SC_HANDLE>(h);
}

// The service a handle names, with the access it needs; null (last error set) otherwise.
win32::ScriptedService* Service(Manager& m, SC_HANDLE h, DWORD access, int* index = nullptr) {
    Handle* handle = Find(m, h);
    if (!handle || handle->manager) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Every requested bit must have been granted at opening. An access of 0 passes with any
    // service handle.
    if ((handle->access & access) != access) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const int i = IndexOf(m, handle->service);
    if (i < 0) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (index)
        *index = i;
    // The pointer leads into the vector and holds only while the lock is kept and no service is
    // added or cleared.
    return &m.services[size_t(i)];
}

// The last state repeats once the list is used up. With a pending and a running state, positions
// 0, 1 and 2 give pending, running, running. The empty test also keeps size() - 1 from wrapping
// around.
DWORD CurrentState(Manager& m, size_t i) {
    const auto& list = m.stopping[i] ? m.services[i].statesAfterStop : m.services[i].statesAfterStart;
    if (list.empty())
        return SERVICE_STOPPED;
    return list[std::min(m.positions[i], list.size() - 1)];
}

} // namespace

// Fails until ScriptServiceManager has made the manager available, and then with the scripted
// error if one is set. Machine and database names are ignored.
SC_HANDLE OpenSCManagerA(LPCSTR, LPCSTR, DWORD access) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    if (!m.available) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return nullptr;
    }
    if (m.openError) {
        SetLastError(m.openError);
        return nullptr;
    }
    return Make(m, true, "", access);
}

// Needs a manager handle and an existing service. The access asked for is recorded as given and
// limits what the new handle can do later.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    Handle* h = Find(m, manager);
    if (!h || !h->manager || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (IndexOf(m, name) < 0) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    return Make(m, false, name, access);
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD, DWORD startType,
                         DWORD, LPCSTR path, LPCSTR, LPDWORD, LPCSTR, LPCSTR, LPCSTR) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    Handle* h = Find(m, manager);
    if (!h || !h->manager || !name || !path) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!(h->access & SC_MANAGER_CREATE_SERVICE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (IndexOf(m, name) >= 0) {
        SetLastError(ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    win32::ScriptedService s;
    s.name = name;
    s.displayName = displayName ? displayName : "";
    s.path = path;
    s.startType = startType;
    // The three appends belong together: an index found in services is also used for the other
    // two.
    m.services.push_back(s);
    m.positions.push_back(0);
    m.stopping.push_back(false);
    return Make(m, false, name, access);
}

// A disabled service is refused before any scripted start error is considered. Only a successful
// start is counted and puts the service back at the beginning of its start list.
BOOL StartServiceA(SC_HANDLE service, DWORD, LPCSTR*) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    int i = 0;
    win32::ScriptedService* s = Service(m, service, SERVICE_START, &i);
    if (!s)
        return FALSE;
    if (s->startType == SERVICE_DISABLED) {
        SetLastError(ERROR_SERVICE_DISABLED);
        return FALSE;
    }
    if (s->startError) {
        SetLastError(s->startError);
        return FALSE;
    }
    ++s->starts;
    m.positions[size_t(i)] = 0;
    m.stopping[size_t(i)] = false;
    return TRUE;
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    int i = 0;
    if (!Service(m, service, SERVICE_QUERY_STATUS, &i) || !status)
        return FALSE;
    *status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, CurrentState(m, size_t(i)), 0, 0, 0, 0, 0};
    // The step comes after the state was read, so each successful query moves the script on by
    // one. A caller polling for a state makes progress without any clock.
    ++m.positions[size_t(i)];
    return TRUE;
}

// Stop is the only control supported, so the handle needs SERVICE_STOP whichever code is passed.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    int i = 0;
    win32::ScriptedService* s = Service(m, service, SERVICE_STOP, &i);
    if (!s)
        return FALSE;
    if (control != SERVICE_CONTROL_STOP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (s->stopError) {
        SetLastError(s->stopError);
        return FALSE;
    }
    // Switches to the stop list from its first state. The status filled in below does not advance
    // the position, so the next query reports that same state again.
    m.stopping[size_t(i)] = true;
    m.positions[size_t(i)] = 0;
    if (status)
        *status = SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, CurrentState(m, size_t(i)), 0, 0, 0, 0, 0};
    return TRUE;
}

// Changes only what was passed: SERVICE_NO_CHANGE and null texts keep the present values.
BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD, DWORD startType, DWORD, LPCSTR path, LPCSTR, LPDWORD, LPCSTR,
                          LPCSTR, LPCSTR, LPCSTR displayName) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    win32::ScriptedService* s = Service(m, service, SERVICE_CHANGE_CONFIG);
    if (!s)
        return FALSE;
    if (startType != SERVICE_NO_CHANGE)
        s->startType = startType;
    if (path)
        s->path = path;
    if (displayName)
        s->displayName = displayName;
    return TRUE;
}

BOOL DeleteService(SC_HANDLE service) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    win32::ScriptedService* s = Service(m, service, 0);
    if (!s)
        return FALSE;
    // The entry is only marked, so the indexes of other services stay valid and
    // ScriptedServiceState can still read it. Open handles remain closable, but other calls
    // through them find no service unless the name is created again.
    s->deleted = true;
    return TRUE;
}

// Serves manager and service handles alike. Closing a handle does not affect the service it names.
BOOL CloseServiceHandle(SC_HANDLE handle) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    Handle* h = Find(m, handle);
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    m.handles.erase(h);
    delete h;
    return TRUE;
}

// Affects later calls to OpenSCManagerA only; handles already open keep working. The error has no
// effect while the manager is unavailable.
void win32::ScriptServiceManager(bool available, DWORD openError) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    m.available = available;
    m.openError = openError;
}

void win32::ScriptService(const ScriptedService& service) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    m.services.push_back(service);
    m.positions.push_back(0);
    m.stopping.push_back(false);
}

// Searches from the newest entry and includes deleted ones, so after a delete and a new create the
// later entry is returned. The result is a copy made under the lock; out is untouched when nothing
// matches.
bool win32::ScriptedServiceState(const char* name, ScriptedService& out) {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    for (auto it = m.services.rbegin(); it != m.services.rend(); ++it)
        if (name && strcasecmp(it->name.c_str(), name) == 0) {
            out = *it;
            return true;
        }
    return false;
}

// Open handles stay in the set, so their holders can still close them, while service calls through
// them report that the service does not exist.
void win32::ClearScriptedServices() {
    Manager& m = Table();
    std::lock_guard<std::mutex> g(m.lock);
    m.services.clear();
    m.positions.clear();
    m.stopping.clear();
    m.available = false;
    m.openError = 0;
}
