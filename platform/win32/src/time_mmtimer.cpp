// The multimedia timer: one timer thread runs the callbacks of all timers in due order.
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;
constexpr MMRESULT kInvalidParameter = 11; // the multimedia "invalid parameter" result
constexpr UINT kCallbackKinds = TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE;

struct Timer {
    UINT delay;
    UINT flags;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    Clock::time_point due;
};

struct TimerService {
    std::mutex lock;
    std::condition_variable changed; // timers added or removed
    std::condition_variable done;    // a callback returned
    std::map<UINT, Timer> timers;
    UINT nextId = 1;
    UINT running = 0; // id whose callback runs now
    bool started = false;
    std::thread::id thread;
};

TimerService& Service() {
    static auto* s = new TimerService; // never destroyed: the timer thread outlives main
    return *s;
}

void Fire(UINT id, const Timer& t) {
    switch (t.flags & kCallbackKinds) {
    case TIME_CALLBACK_EVENT_SET:
        SetEvent(reinterpret_cast<HANDLE>(t.callback));
        break;
    case TIME_CALLBACK_EVENT_PULSE:
        PulseEvent(reinterpret_cast<HANDLE>(t.callback));
        break;
    default:
        t.callback(id, 0, t.user, 0, 0);
        break;
    }
}

void RunTimers() {
    TimerService& s = Service();
    std::unique_lock<std::mutex> lock(s.lock);
    for (;;) {
        if (s.timers.empty()) {
            s.changed.wait(lock);
            continue;
        }
        auto next = s.timers.begin();
        for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;
        const Clock::time_point now = Clock::now();
        if (next->second.due > now) {
            const Clock::time_point due = next->second.due; // the entry may go while we wait
            s.changed.wait_until(lock, due);
            continue;
        }
        const UINT id = next->first;
        const Timer t = next->second;
        if (t.flags & TIME_PERIODIC) {
            // Keep the rhythm; after a long stall start again from now rather than bursting.
            next->second.due += std::chrono::milliseconds(t.delay);
            if (next->second.due < now)
                next->second.due = now + std::chrono::milliseconds(t.delay);
        } else {
            s.timers.erase(next);
        }
        s.running = id;
        lock.unlock();
        Fire(id, t);
        lock.lock();
        s.running = 0;
        s.done.notify_all();
    }
}

} // namespace

MMRESULT timeBeginPeriod(UINT period) {
    return period >= kPeriodMin && period <= kPeriodMax ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period) {
    return period >= kPeriodMin && period <= kPeriodMax ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
    if (!caps || size < sizeof(TIMECAPS))
        return TIMERR_NOCANDO;
    caps->wPeriodMin = kPeriodMin;
    caps->wPeriodMax = kPeriodMax;
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    if (delay < kPeriodMin || delay > kPeriodMax || !callback || (flags & kCallbackKinds) == kCallbackKinds)
        return 0;
    TimerService& s = Service();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.started) {
        try {
            std::thread t(RunTimers);
            s.thread = t.get_id();
            t.detach();
        } catch (const std::system_error&) {
            return 0;
        }
        s.started = true;
    }
    UINT id = s.nextId;
    while (id == 0 || s.timers.count(id) || id == s.running)
        ++id;
    s.nextId = id + 1;
    s.timers[id] = Timer{delay, flags, callback, user, Clock::now() + std::chrono::milliseconds(delay)};
    s.changed.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT timerId) {
    TimerService& s = Service();
    std::unique_lock<std::mutex> lock(s.lock);
    auto it = s.timers.find(timerId);
    if (it == s.timers.end())
        return kInvalidParameter;
    const bool synchronous = (it->second.flags & TIME_KILL_SYNCHRONOUS) != 0;
    s.timers.erase(it);
    s.changed.notify_all();
    // From the callback itself there is nothing to wait for (and waiting would never end).
    if (synchronous && std::this_thread::get_id() != s.thread)
        s.done.wait(lock, [&] { return s.running != timerId; });
    return TIMERR_NOERROR;
}
