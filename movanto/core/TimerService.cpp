/*
 * Runs periodic callbacks on the Windows multimedia timer and tells each client how much real time
 * went by since its previous tick. AddTimer starts a platform timer and files the client with a
 * stopwatch under the timer id; TimerProc looks the id up, works out the elapsed time and calls
 * the client. One mutex guards the table and the instance count, and it is released before a
 * client is called or a platform timer is killed.
 */
#include "core/TimerService.h"

#include "core/Exceptions.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct TimerEntry {
    CIWOXTimerObjectInterface* client = nullptr; // not owned
    CWOXHighPerformanceTimer stopwatch;
};

using TimerTable = std::map<UINT, TimerEntry>;

// Instances and the table; the table lock is never held while a client runs.
std::mutex& ServiceLock() {
    static std::mutex lock;
    return lock;
}
// Guarded by ServiceLock().
int32_t g_instanceCount = 0;
TimerTable* g_table = nullptr;

void CALLBACK TimerProc(UINT timerId, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    CIWOXTimerObjectInterface* client = nullptr;
    double elapsed = 0.0;
    {
        std::lock_guard<std::mutex> g(ServiceLock());
        if (!g_table)
            return;
        auto it = g_table->find(timerId);
        if (it == g_table->end() || !it->second.client)
            return;
        CWOXHighPerformanceTimer& sw = it->second.stopwatch;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // With a frequency of 10,000,000 counts per second, 160,000 counts since m_last give 0.016
        // seconds.
        elapsed = static_cast<double>(now.QuadPart - sw.m_last) * sw.m_secondsPerCount;
        sw.m_last = now.QuadPart;
        client = it->second.client;
    }
    client->OnTimerTick(timerId, elapsed);
}

// The platform timer behind an entry: periodic, and killed so that no tick follows the kill.
UINT StartPlatformTimer(int periodMilliseconds) {
    return timeSetEvent(static_cast<UINT>(periodMilliseconds), 1, TimerProc, 0,
                        TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
}

void KillPlatformTimer(UINT timerId) {
    timeKillEvent(timerId);
}

} // namespace

CWOXHighPerformanceTimer::CWOXHighPerformanceTimer() : m_last(0), m_secondsPerCount(0.0) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
        return;
    m_secondsPerCount = 1.0 / static_cast<double>(frequency.QuadPart);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_last = now.QuadPart;
}

CWOXHighPerformanceTimer::~CWOXHighPerformanceTimer() = default;

CWOXTimerObject::CWOXTimerObject() {
    std::lock_guard<std::mutex> g(ServiceLock());
    // A constructor that throws gets no destructor call, so the count must still be untouched
    // here.
    if (g_instanceCount > 0)
        throw CWOXTextException("CWOXTimerObject::CWOXTimerObject (): More than one instance requested. \n");
    ++g_instanceCount;
    if (!g_table)
        g_table = new TimerTable;
}

CWOXTimerObject::~CWOXTimerObject() {
    TimerTable* table = nullptr;
    {
        std::lock_guard<std::mutex> g(ServiceLock());
        if (--g_instanceCount > 0)
            return;
        // Ticks that arrive from now on find no table and return. The kills wait until the lock is
        // released, because a synchronous kill waits for a running TimerProc, which may itself be
        // waiting for this lock.
        table = std::exchange(g_table, nullptr);
    }
    if (!table)
        return;
    for (auto& entry : *table)
        KillPlatformTimer(entry.first);
    delete table;
}

INT_PTR CWOXTimerObject::AddTimer(int periodMilliseconds, CIWOXTimerObjectInterface* client) {
    std::lock_guard<std::mutex> g(ServiceLock());
    if (periodMilliseconds <= 0 || !client || !g_table)
        return -1;
    // The entry goes in before a first tick can look for it: the tick waits for the lock.
    CWOXHighPerformanceTimer started;
    UINT id = StartPlatformTimer(periodMilliseconds);
    if (id == 0)
        return 0;
    TimerEntry& entry = (*g_table)[id];
    entry.client = client;
    // This stopwatch was started before the platform timer, so the first elapsed time covers the
    // whole first period.
    entry.stopwatch = started;
    return static_cast<INT_PTR>(id);
}

bool CWOXTimerObject::RemoveTimer(UINT timerId) {
    if (timerId == 0)
        return false;
    {
        // Erasing comes first, so a late tick finds no entry; the kill follows outside the lock
        // for the same reason as in the destructor.
        std::lock_guard<std::mutex> g(ServiceLock());
        if (!g_table || !g_table->erase(timerId))
            return false;
    }
    KillPlatformTimer(timerId);
    return true;
}
