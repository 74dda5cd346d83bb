// Internal: the common base of waitable objects and the one lock that guards their state.
//
// Every waitable handle is a SyncHandle (a KernelObject) pointing at a shared Waitable core, so
// that named objects can be opened again from their core and a wait keeps its objects alive.
// State changes happen under WaitLock(); a signalling object offers itself to its registered
// waiters in arrival order and completes the waits it can satisfy, which gives exact
// auto-reset and PulseEvent behaviour without waking every waiter.
#pragma once

#include "win32/handles.h"
#include "win32/synch.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win32 {

class Waitable;

inline constexpr DWORD kWaitPending = 0xFFFFFFFEu;

struct Waiter {
    std::condition_variable cv;
    std::vector<Waitable*> objects;
    bool waitAll = false;
    DWORD threadId = 0;
    DWORD result = kWaitPending;
};

struct WaitWakeup::State {
    // Written under WaitLock(); read without it by a waiter spinning before it sleeps.
    std::atomic<bool> raised{false};
    std::vector<Waiter*> waiters;
};

std::mutex& WaitLock();

class Waitable : public std::enable_shared_from_this<Waitable> {
public:
    explicit Waitable(ObjectKind kind) : kind_(kind) {}
    virtual ~Waitable() = default;
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    ObjectKind kind() const { return kind_; }

    // All of the following are called with WaitLock() held.
    // Whether the calling thread could take the object now (in-process state only).
    virtual bool CanAcquire(DWORD threadId) const = 0;
    // Takes the object (after CanAcquire answered true); answers true when it was abandoned.
    virtual bool Acquire(DWORD threadId) = 0;
    // Objects whose state lives outside the process are tried instead of checked, and waits
    // that include them poll.
    virtual bool IsPolled() const { return false; }
    // For polled objects: try to take it; *abandoned tells whether it was abandoned.
    virtual bool TryAcquirePolled(DWORD /*threadId*/, bool* /*abandoned*/) { return false; }
    // Gives back a polled object taken by TryAcquirePolled during a wait-all that then failed.
    virtual void UndoPolled(DWORD /*threadId*/) {}
    // A polled object waited on alone may block in its own way (called without WaitLock()).
    // Answers a WAIT_ result, or kWaitPending when it has no such wait.
    virtual DWORD WaitAlone(DWORD /*milliseconds*/) { return kWaitPending; }

    // Offers the object to its waiters (call after it became signalled, under WaitLock()).
    void WakeWaiters();

    std::vector<Waiter*>& waiters() { return waiters_; }

private:
    ObjectKind kind_;
    std::vector<Waiter*> waiters_;
};

// Tries to complete the wait now (under WaitLock()); sets waiter.result and notifies on success.
// Objects of other processes can only be taken by the waiting thread itself: from another
// thread (onWaiterThread false) the waiter is only woken to try them.
bool TrySatisfy(Waiter& waiter, bool onWaiterThread);

// Mutexes are owned by threads; a thread that ends while owning one abandons it.
class MutexBase : public Waitable {
public:
    MutexBase() : Waitable(ObjectKind::Mutex) {}
    // ReleaseMutex (called without WaitLock()); false when the thread does not own it.
    virtual bool Release(DWORD threadId) = 0;
    // Called on the ending thread, without WaitLock(), for every mutex it still owns.
    virtual void AbandonOnThreadExit() = 0;
};

// Bookkeeping of owned mutexes per thread (under WaitLock()).
void NoteMutexOwned(DWORD threadId, std::shared_ptr<MutexBase> mutex);
void NoteMutexReleased(DWORD threadId, MutexBase* mutex);
// Makes sure the calling thread abandons its mutexes when it ends (call without WaitLock()).
void EnsureThreadExitHook();
// Abandons the calling thread's mutexes now (a thread made by CreateThread, as it ends).
void AbandonMutexesOfCurrentThread();

// The handle object of every waitable: one per open handle, sharing the core.
class SyncHandle : public KernelObject {
public:
    SyncHandle(ObjectKind kind, std::shared_ptr<Waitable> core)
        : KernelObject(kind), core_(std::move(core)) {}
    const std::shared_ptr<Waitable>& core() const { return core_; }

private:
    std::shared_ptr<Waitable> core_;
};

// The core behind a handle (any waitable kind, or only the given kind); null for others.
std::shared_ptr<Waitable> CoreFromHandle(HANDLE h);
template <typename T> std::shared_ptr<T> CoreFromHandleAs(HANDLE h, ObjectKind kind) {
    auto* o = ObjectFromHandle(h);
    if (!o || o->kind() != kind)
        return nullptr;
    auto* s = dynamic_cast<SyncHandle*>(o);
    return s ? std::static_pointer_cast<T>(s->core()) : nullptr;
}
HANDLE MakeSyncHandle(std::shared_ptr<Waitable> core);

// The running thread's own core (threads made by CreateThread), or null.
std::shared_ptr<Waitable> CurrentThreadCore();

// Object names: "Local\" names are the plain ones; named objects of all kinds share one space.
std::string NormaliseObjectName(const char* name);
// Finds a live named core; *kindMismatch is set when the name belongs to another kind.
std::shared_ptr<Waitable> FindNamedObject(const std::string& name, ObjectKind kind, bool* kindMismatch);
void RegisterNamedObject(const std::string& name, const std::shared_ptr<Waitable>& core);
// Serialises create-or-open of named objects.
std::mutex& NamedObjectLock();

} // namespace win32
