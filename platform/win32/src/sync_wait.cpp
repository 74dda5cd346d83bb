// WaitForSingleObject / WaitForMultipleObjects and the wait machinery they share.
#include "sync_waitable.h"
#include "win32/errors.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace win32 {

namespace {

// Waits that include objects of other processes look again at this interval.
constexpr auto kPollInterval = std::chrono::milliseconds(2);

// A thread waiting for its wakeup alone (an answer to its sent message, or new messages) watches
// it for this long before it sleeps: another thread's answer usually comes within microseconds,
// while waking a sleeping thread again costs tens of them on a busy machine.
constexpr auto kWakeupSpin = std::chrono::microseconds(50);

// Tells the processor that this is a spin loop; on other architectures it does nothing.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Watches the wakeup for up to kWakeupSpin (or the wait's own time, when shorter); answers
// whether it was raised.
bool SpinOnWakeup(const WaitWakeup::State& state, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto limit = milliseconds == INFINITE
                           ? kWakeupSpin
                           : std::min<Clock::duration>(kWakeupSpin, std::chrono::milliseconds(milliseconds));
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        // Reads the flag 64 times for each look at the clock. No lock is taken: the acquire load
        // makes what the raising thread wrote before setting the flag visible here.
        for (int i = 0; i < 64; ++i) {
            if (state.raised.load(std::memory_order_acquire))
                return true;
            CpuRelax();
        }
        if (Clock::now() >= end)
            return false;
        std::this_thread::yield(); // the raiser may be waiting for this very processor
    }
}

} // namespace

// One lock for all objects of the process, which is what lets a wait-all test and take several of
// them as a single step. It is not recursive.
std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex; // never destroyed: threads may wait during exit
    return *lock;
}

// Called under WaitLock() after an object may have become available. Waiters are tried in the
// order they registered, and the object is acquired on the waiter's behalf before its thread runs
// again. Waiters that already have a result stay listed until their own thread removes them, hence
// the check.
void Waitable::WakeWaiters() {
    for (Waiter* w : waiters_)
        if (w->result == kWaitPending)
            TrySatisfy(*w, false);
}

// Call under WaitLock(); self is true when the waiting thread itself calls. A polled mutex belongs
// to the thread that locks it, so any other thread can only notify the waiter and let it try for
// itself.
bool TrySatisfy(Waiter& w, bool self) {
    if (w.result != kWaitPending)
        return false;
    const DWORD n = static_cast<DWORD>(w.objects.size());
    if (!w.waitAll) {
        // The lowest index that can be had wins. An abandoned mutex at index 2 gives
        // WAIT_ABANDONED_0 + 2.
        for (DWORD i = 0; i < n; ++i) {
            Waitable* o = w.objects[i];
            bool abandoned = false;
            if (o->IsPolled()) {
                if (!self) {
                    w.cv.notify_one();
                    // A later object in the list may still be one that can be acquired for the
                    // waiter from here.
                    continue;
                }
                if (!o->TryAcquirePolled(w.threadId, &abandoned))
                    continue;
            } else {
                if (!o->CanAcquire(w.threadId))
                    continue;
                abandoned = o->Acquire(w.threadId);
            }
            w.result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            w.cv.notify_one();
            return true;
        }
        return false;
    }
    // Nothing is taken until every ordinary object is known to be ready. WaitLock() stays held, so
    // that answer still stands when they are acquired below.
    bool anyPolled = false;
    for (Waitable* o : w.objects) {
        if (o->IsPolled())
            anyPolled = true;
        else if (!o->CanAcquire(w.threadId))
            return false;
    }
    if (anyPolled && !self) {
        w.cv.notify_one();
        return false;
    }
    // Objects of other processes can only be tried; give back what was taken when one fails.
    DWORD firstAbandoned = n;
    std::vector<DWORD> taken;
    for (DWORD i = 0; i < n; ++i) {
        Waitable* o = w.objects[i];
        if (!o->IsPolled())
            continue;
        bool abandoned = false;
        if (!o->TryAcquirePolled(w.threadId, &abandoned)) {
            for (DWORD t : taken)
                w.objects[t]->UndoPolled(w.threadId);
            return false;
        }
        taken.push_back(i);
        if (abandoned && firstAbandoned == n)
            firstAbandoned = i;
    }
    // Ordinary objects come last because they can no longer fail. Acquire has to stand before the
    // index test: && stops early, and the object must be taken either way. If a polled mutex at 2
    // and an ordinary one at 0 were both abandoned, the result names 0.
    for (DWORD i = 0; i < n; ++i) {
        Waitable* o = w.objects[i];
        if (!o->IsPolled() && o->Acquire(w.threadId) && i < firstAbandoned)
            firstAbandoned = i;
    }
    w.result = firstAbandoned < n ? WAIT_ABANDONED_0 + firstAbandoned : WAIT_OBJECT_0;
    w.cv.notify_one();
    return true;
}

std::shared_ptr<Waitable> CoreFromHandle(HANDLE h) {
    if (h == GetCurrentThread())
        return CurrentThreadCore();
    auto* s = dynamic_cast<SyncHandle*>(ObjectFromHandle(h));
    return s ? s->core() : nullptr;
}

HANDLE MakeSyncHandle(std::shared_ptr<Waitable> core) {
    // Read before the pointer is moved: within one argument list the move could come first.
    ObjectKind kind = core->kind();
    return MakeHandle(new SyncHandle(kind, std::move(core)));
}

WaitWakeup::WaitWakeup() : state_(new State) {}

WaitWakeup::~WaitWakeup() {
    delete state_;
}

// Ends each pending wait with the index just past its objects, so a wait on 3 handles returns
// WAIT_OBJECT_0 + 3. The flag stays up until Clear, so a wait that starts later sees it too.
void WaitWakeup::Raise() {
    std::lock_guard<std::mutex> g(WaitLock());
    state_->raised = true;
    for (Waiter* w : state_->waiters) {
        if (w->result == kWaitPending) {
            w->result = WAIT_OBJECT_0 + static_cast<DWORD>(w->objects.size());
            w->cv.notify_one();
        }
    }
}

bool WaitWakeup::IsRaised() const {
    std::lock_guard<std::mutex> g(WaitLock());
    return state_->raised;
}

void WaitWakeup::Clear() {
    std::lock_guard<std::mutex> g(WaitLock());
    state_->raised = false;
}

// Waits for the handles, the wakeup or both. A count of 0 is valid only with a wakeup, whose index
// is then 0.
DWORD WaitForObjectsOrWakeup(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                             WaitWakeup* wakeup) {
    if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !wakeup) || (count > 0 && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive for the whole wait, even if another thread closes a
    // handle; the Waiter holds only raw pointers.
    std::vector<std::shared_ptr<Waitable>> cores;
    cores.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto core = CoreFromHandle(handles[i]);
        if (!core) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Compares objects, not handles, so two handles to one object are caught. Otherwise a
        // semaphore with count 1 would pass CanAcquire twice and be taken down to -1.
        if (waitAll && std::find(cores.begin(), cores.end(), core) != cores.end()) {
            SetLastError(ERROR_INVALID_PARAMETER); // the same object twice in a wait-all
            return WAIT_FAILED;
        }
        cores.push_back(std::move(core));
    }
    EnsureThreadExitHook();
    if (count == 0 && milliseconds != 0 && SpinOnWakeup(*wakeup->state(), milliseconds))
        return WAIT_OBJECT_0;
    // A single shared mutex can block in its own lock instead of being polled. The answer
    // kWaitPending falls through to the general wait.
    if (count == 1 && !wakeup && cores[0]->IsPolled()) {
        DWORD r = cores[0]->WaitAlone(milliseconds);
        if (r != kWaitPending)
            return r;
    }

    Waiter w;
    w.waitAll = waitAll;
    w.threadId = GetCurrentThreadId();
    bool polled = false;
    for (auto& c : cores) {
        w.objects.push_back(c.get());
        polled = polled || c->IsPolled();
    }

    using Clock = std::chrono::steady_clock;
    const bool infinite = milliseconds == INFINITE;
    // Taken before WaitLock(), so time spent getting the lock counts towards the time-out.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : milliseconds);

    std::unique_lock<std::mutex> lock(WaitLock());
    // Tried even with a time of 0, and before the wakeup is looked at: a ready object wins over a
    // raised wakeup.
    if (count > 0 && TrySatisfy(w, true))
        return w.result;
    if (wakeup && wakeup->state()->raised)
        return WAIT_OBJECT_0 + count;
    if (milliseconds == 0)
        return WAIT_TIMEOUT;

    // Registered under the same hold of the lock as the checks above, so no release or Raise can
    // slip in between unseen. The lists now point to a local variable, so every way out from here
    // must pass the unregistering below.
    for (Waitable* o : w.objects)
        o->waiters().push_back(&w);
    if (wakeup)
        wakeup->state()->waiters.push_back(&w);

    // The lock is free while the thread sleeps, and another thread may fill in the result
    // meanwhile. Each wakeup tries the objects once more before the deadline is checked, so one
    // that comes free at the last moment still counts. A polled wait of 5 ms looks again after
    // about 2, 4 and 5 ms.
    while (w.result == kWaitPending) {
        Clock::time_point now = Clock::now();
        if (!infinite && now >= deadline) {
            w.result = WAIT_TIMEOUT;
            break;
        }
        if (polled) {
            Clock::time_point next = now + kPollInterval;
            w.cv.wait_until(lock, infinite ? next : std::min(next, deadline));
        } else if (infinite) {
            w.cv.wait(lock);
        } else {
            w.cv.wait_until(lock, deadline);
        }
        if (w.result == kWaitPending && count > 0)
            TrySatisfy(w, true);
    }

    // Removes every copy of the pointer: a wait for any object may name the same one twice and is
    // then listed twice.
    auto unregister = [&w](std::vector<Waiter*>& list) {
        list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    };
    for (Waitable* o : w.objects)
        unregister(o->waiters());
    if (wakeup)
        unregister(wakeup->state()->waiters);
    DWORD result = w.result;
    lock.unlock();
    return result;
}

} // namespace win32

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    return win32::WaitForObjectsOrWakeup(1, &h, false, milliseconds, nullptr);
}

DWORD WaitForSingleObjectEx(HANDLE h, DWORD milliseconds, BOOL) {
    return WaitForSingleObject(h, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return win32::WaitForObjectsOrWakeup(count, handles, waitAll != FALSE, milliseconds, nullptr);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL) {
    return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
}

// Signals first, then waits, as two separate steps. If signalling fails, no wait starts and the
// last error is the one set by the failed step. A semaphore is raised by 1.
DWORD SignalObjectAndWait(HANDLE toSignal, HANDLE toWaitOn, DWORD milliseconds, BOOL) {
    using win32::ObjectKind;
    win32::KernelObject* o = win32::ObjectFromHandle(toSignal);
    BOOL signalled = FALSE;
    if (o && o->kind() == ObjectKind::Event)
        signalled = SetEvent(toSignal);
    else if (o && o->kind() == ObjectKind::Mutex)
        signalled = ReleaseMutex(toSignal);
    else if (o && o->kind() == ObjectKind::Semaphore)
        signalled = ReleaseSemaphore(toSignal, 1, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    if (!signalled)
        return WAIT_FAILED;
    return WaitForSingleObject(toWaitOn, milliseconds);
}
