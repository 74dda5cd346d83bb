// The multimedia timer: one timer thread runs the callbacks of all timers in due order, except
// that a periodic timer of 2 ms or less (an audio feeder) gets a thread of its own, so that the
// other timers' callbacks never delay it. A callback that throws goes to the crash hook.
#include "win32/synch.h"
#include "win32/timeapi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;
constexpr MMRESULT kInvalidParameter = 11; // the multimedia "invalid parameter" result
constexpr UINT kCallbackKinds = TIME_CALLBACK_EVENT_SET | TIME_CALLBACK_EVENT_PULSE;
constexpr UINT kOwnThreadPeriod = 2; // ms: periodic timers this fast run on a thread of their own

struct Timer {
    UINT delay;
    UINT flags;
    LPTIMECALLBACK callback;
    DWORD_PTR user;
    Clock::time_point due;
    UINT lane; // 0: the shared thread; else the timer's own thread (its id)
};

struct TimerService {
    std::mutex lock;
    std::condition_variable changed; // timers added or removed
    std::condition_variable done;    // a callback returned
    std::map<UINT, Timer> timers;
    UINT nextId = 1;
    std::map<UINT, UINT> running; // lane -> id whose callback runs now
    bool started = false;
    std::set<std::thread::id> threads; // every timer thread, for kills from inside a callback
};

std::atomic<win32::TimerCrashHook> g_crashHook{nullptr};

// The lane the calling thread runs the callbacks of (~0u: no timer thread).
thread_local UINT t_lane = ~0u;

TimerService& Service() {
    static auto* s = new TimerService; // never destroyed: the timer thread outlives main
    return *s;
}

void Call(UINT id, const Timer& t) {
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

// False when the callback threw (and the crash hook, when there is one, was told).
bool Fire(UINT id, const Timer& t) {
    try {
        Call(id, t);
        return true;
    } catch (...) {
        if (win32::TimerCrashHook hook = g_crashHook.load())
            hook(id);
        else
            throw; // as an unhandled exception of the timer thread
        return false;
    }
}

void RunTimers(UINT lane) {
    TimerService& s = Service();
    std::unique_lock<std::mutex> lock(s.lock);
    s.threads.insert(std::this_thread::get_id());
    t_lane = lane;
    for (;;) {
        auto next = s.timers.end();
        for (auto it = s.timers.begin(); it != s.timers.end(); ++it)
            if (it->second.lane == lane && (next == s.timers.end() || it->second.due < next->second.due))
                next = it;
        if (next == s.timers.end()) {
            if (lane != 0) {
                // The own thread of a timer ends with its timer.
                s.threads.erase(std::this_thread::get_id());
                return;
            }
            s.changed.wait(lock);
            continue;
        }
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
        s.running[lane] = id;
        lock.unlock();
        const bool ok = Fire(id, t);
        lock.lock();
        s.running.erase(lane);
        if (!ok)
            s.timers.erase(id); // a callback that threw is not called again
        s.done.notify_all();
    }
}

bool IsRunning(const TimerService& s, UINT id) {
    for (const auto& [lane, running] : s.running)
        if (running == id)
            return true;
    return false;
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
            std::thread(RunTimers, 0u).detach();
        } catch (const std::system_error&) {
            return 0;
        }
        s.started = true;
    }
    UINT id = s.nextId;
    while (id == 0 || s.timers.count(id) || IsRunning(s, id))
        ++id;
    s.nextId = id + 1;
    const bool ownThread = (flags & TIME_PERIODIC) && delay <= kOwnThreadPeriod;
    s.timers[id] = Timer{
        delay, flags, callback, user, Clock::now() + std::chrono::milliseconds(delay), ownThread ? id : 0};
    if (ownThread) {
        try {
            std::thread(RunTimers, id).detach();
        } catch (const std::system_error&) {
            s.timers.erase(id);
            return 0;
        }
    }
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
    const UINT lane = it->second.lane;
    s.timers.erase(it);
    s.changed.notify_all();
    // A callback of the timer's own lane is the one running, or none is: there is nothing to wait
    // for (and waiting would never end). A callback of another timer thread waits as any thread.
    if (synchronous && t_lane != lane)
        s.done.wait(lock, [&] { return !IsRunning(s, timerId); });
    return TIMERR_NOERROR;
}

namespace win32 {

TimerCrashHook SetTimerCrashHook(TimerCrashHook hook) {
    return g_crashHook.exchange(hook);
}

} // namespace win32
