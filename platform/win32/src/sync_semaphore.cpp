// Semaphores, named ones shared inside the process.
#include "sync_waitable.h"
#include "win32/errors.h"

namespace win32 {
namespace {

// Does no locking of its own: ReleaseSemaphore and the wait code hold WaitLock() around these
// calls. The count stays between 0 and max_.
class SemaphoreCore : public Waitable {
public:
    SemaphoreCore(LONG initial, LONG maximum)
        : Waitable(ObjectKind::Semaphore), count_(initial), max_(maximum) {}
    bool CanAcquire(DWORD) const override { return count_ > 0; }
    // Needs a positive count, checked through CanAcquire. The answer is false because a semaphore
    // has no owner that could abandon it.
    bool Acquire(DWORD) override {
        --count_;
        return false;
    }
    // Adds n to the count unless that would pass the maximum.
    bool Release(LONG n, LONG* previous) {
        // Written as a subtraction because count_ + n could overflow a LONG. With count_ 3 and
        // max_ 5, n of 2 is accepted and 3 is refused, leaving the count and *previous untouched.
        if (n > max_ - count_)
            return false;
        if (previous)
            *previous = count_;
        count_ += n;
        WakeWaiters();
        return true;
    }

private:
    LONG count_;
    LONG max_;
};

} // namespace
} // namespace win32

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
    using namespace win32;
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        HANDLE h = MakeSyncHandle(std::make_shared<SemaphoreCore>(initialCount, maximumCount));
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    // An existing semaphore keeps its own count and maximum; the values passed here are checked
    // but otherwise unused.
    if (auto existing = FindNamedObject(n, ObjectKind::Semaphore, &mismatch)) {
        HANDLE h = MakeSyncHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    if (mismatch) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto core = std::make_shared<SemaphoreCore>(initialCount, maximumCount);
    RegisterNamedObject(n, core);
    HANDLE h = MakeSyncHandle(core);
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
    using namespace win32;
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    auto existing = FindNamedObject(n, ObjectKind::Semaphore, &mismatch);
    if (!existing) {
        // A null result has two causes: the name belongs to another kind of object, or no live
        // object has it.
        SetLastError(mismatch ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return MakeSyncHandle(existing);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    using namespace win32;
    auto core = CoreFromHandleAs<SemaphoreCore>(semaphore, ObjectKind::Semaphore);
    if (!core) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A negative count would pass the limit check in Release and lower the semaphore, so it must
    // be stopped here.
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(WaitLock());
    if (!core->Release(releaseCount, previousCount)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}
