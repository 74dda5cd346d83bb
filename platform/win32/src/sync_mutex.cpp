// Mutexes inside the process, and what every mutex shares: ownership per thread and
// abandonment when the owner ends.
#include "sync_mutex_shared.h"
#include "sync_waitable.h"
#include "win32/errors.h"

#include <algorithm>
#include <unordered_map>

namespace win32 {
namespace {

// Thread id to the mutexes it owns, in-process and shared ones alike; read and changed under
// WaitLock(). The shared_ptr keeps an owned mutex alive after its last handle is closed. The map
// is never destroyed, so exit hooks that run late can still use it.
std::unordered_map<DWORD, std::vector<std::shared_ptr<MutexBase>>>& OwnedMutexes() {
    static auto* owned = new std::unordered_map<DWORD, std::vector<std::shared_ptr<MutexBase>>>;
    return *owned;
}

// Lives as long as its thread; on the way out abandons what the thread still owns.
struct ThreadExitHook {
    ~ThreadExitHook() { AbandonMutexesOfCurrentThread(); }
};

// CanAcquire and Acquire expect the caller to hold WaitLock(); Release and AbandonOnThreadExit
// take it themselves and would deadlock if it were already held. An owner_ of 0 means free.
class MutexCore : public MutexBase {
public:
    bool CanAcquire(DWORD threadId) const override { return owner_ == 0 || owner_ == threadId; }
    // The result tells whether the previous owner ended without releasing, not whether the acquire
    // worked, so CanAcquire must have said yes before. The abandoned mark is cleared as it is
    // read: only the first new owner hears of it.
    bool Acquire(DWORD threadId) override {
        if (owner_ == threadId) {
            ++recursion_;
            return false;
        }
        owner_ = threadId;
        recursion_ = 1;
        NoteMutexOwned(threadId, std::static_pointer_cast<MutexBase>(shared_from_this()));
        bool abandoned = abandoned_;
        abandoned_ = false;
        return abandoned;
    }
    bool Release(DWORD threadId) override {
        std::lock_guard<std::mutex> g(WaitLock());
        if (owner_ != threadId || recursion_ == 0)
            return false;
        // Three acquires by one thread need three releases; only the last one frees the mutex. The
        // owner must be cleared before WakeWaiters, which asks CanAcquire and may hand the mutex
        // to a waiter at once.
        if (--recursion_ == 0) {
            owner_ = 0;
            NoteMutexReleased(threadId, this);
            WakeWaiters();
        }
        return true;
    }
    // Leaves the ownership table alone, because AbandonMutexesOfCurrentThread has already removed
    // the thread's entry.
    void AbandonOnThreadExit() override {
        std::lock_guard<std::mutex> g(WaitLock());
        owner_ = 0;
        recursion_ = 0;
        abandoned_ = true;
        WakeWaiters();
    }

private:
    DWORD owner_ = 0;
    DWORD recursion_ = 0;
    bool abandoned_ = false;
};

} // namespace

void NoteMutexOwned(DWORD threadId, std::shared_ptr<MutexBase> mutex) {
    OwnedMutexes()[threadId].push_back(std::move(mutex));
}

// A mutex is listed once per ownership, however deep the recursion, so one erase is enough.
// Dropping an empty list keeps ids of threads that own nothing out of the map.
void NoteMutexReleased(DWORD threadId, MutexBase* mutex) {
    auto it = OwnedMutexes().find(threadId);
    if (it == OwnedMutexes().end())
        return;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(), [mutex](const auto& m) { return m.get() == mutex; });
    if (pos != list.end())
        list.erase(pos);
    if (list.empty())
        OwnedMutexes().erase(it);
}

// The hook is built on a thread's first call and its destructor runs when that thread ends; later
// calls change nothing. It must run before the thread can own a mutex.
void EnsureThreadExitHook() {
    thread_local ThreadExitHook hook;
}

void AbandonMutexesOfCurrentThread() {
    // The list is moved out first because AbandonOnThreadExit takes WaitLock() again, and that
    // lock is not recursive. Being declared outside the block, it also drops its references after
    // the lock is free.
    std::vector<std::shared_ptr<MutexBase>> left;
    {
        std::lock_guard<std::mutex> g(WaitLock());
        auto it = OwnedMutexes().find(GetCurrentThreadId());
        if (it == OwnedMutexes().end())
            return;
        left = std::move(it->second);
        OwnedMutexes().erase(it);
    }
    for (auto& m : left)
        m->AbandonOnThreadExit();
}

} // namespace win32

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    using namespace win32;
    EnsureThreadExitHook();
    const DWORD self = GetCurrentThreadId();
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        auto core = std::make_shared<MutexCore>();
        if (initialOwner) {
            std::lock_guard<std::mutex> g(WaitLock());
            core->Acquire(self);
        }
        HANDLE h = MakeSyncHandle(core);
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    // Held from the lookup to the registration, so two threads creating the same name cannot both
    // find it missing.
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    // A name already open in this process; the initial-owner request is ignored then.
    if (auto existing = FindNamedObject(n, ObjectKind::Mutex, &mismatch)) {
        HANDLE h = MakeSyncHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    if (mismatch) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool existed = false;
    auto core = OpenSharedMutex(n, true, &existed);
    if (!core)
        return nullptr; // last error set
    RegisterNamedObject(n, core);
    // Acquire does nothing for a shared mutex, so ownership is taken by WaitAlone, which locks
    // WaitLock() itself. A time of 0 makes it one try without blocking.
    if (initialOwner && !existed)
        core->WaitAlone(0);
    HANDLE h = MakeSyncHandle(core);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    using namespace win32;
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    if (auto existing = FindNamedObject(n, ObjectKind::Mutex, &mismatch))
        return MakeSyncHandle(existing);
    if (mismatch) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool existed = false;
    // With create false, a name that no process has open fails with ERROR_FILE_NOT_FOUND, even if
    // its file is still there.
    auto core = OpenSharedMutex(n, false, &existed);
    if (!core)
        return nullptr;
    RegisterNamedObject(n, core);
    return MakeSyncHandle(core);
}

BOOL ReleaseMutex(HANDLE mutex) {
    using namespace win32;
    auto core = CoreFromHandleAs<MutexBase>(mutex, ObjectKind::Mutex);
    if (!core) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Fails for a free mutex as well as for one owned by another thread.
    if (!core->Release(GetCurrentThreadId())) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
