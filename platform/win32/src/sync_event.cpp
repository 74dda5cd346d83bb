// Events: manual- and auto-reset, named ones shared inside the process.
#include "sync_waitable.h"
#include "win32/errors.h"

namespace win32 {
namespace {

class EventCore : public Waitable {
public:
    EventCore(bool manualReset, bool signalled)
        : Waitable(ObjectKind::Event), manual_(manualReset), set_(signalled) {}
    bool CanAcquire(DWORD) const override { return set_; }
    bool Acquire(DWORD) override {
        if (!manual_)
            set_ = false;
        return false;
    }
    void Set() {
        set_ = true;
        WakeWaiters();
    }
    void Reset() { set_ = false; }
    // Releases the threads waiting now (all of them, or one for auto-reset), then resets.
    void Pulse() {
        set_ = true;
        WakeWaiters();
        set_ = false;
    }

private:
    bool manual_;
    bool set_;
};

std::shared_ptr<EventCore> EventFromHandle(HANDLE h) {
    auto core = CoreFromHandleAs<EventCore>(h, ObjectKind::Event);
    if (!core)
        SetLastError(ERROR_INVALID_HANDLE);
    return core;
}

} // namespace
} // namespace win32

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    using namespace win32;
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        HANDLE h = MakeSyncHandle(std::make_shared<EventCore>(manualReset != FALSE, initialState != FALSE));
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    if (auto existing = FindNamedObject(n, ObjectKind::Event, &mismatch)) {
        HANDLE h = MakeSyncHandle(existing);
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    if (mismatch) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto core = std::make_shared<EventCore>(manualReset != FALSE, initialState != FALSE);
    RegisterNamedObject(n, core);
    HANDLE h = MakeSyncHandle(core);
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE CreateEventExA(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags, DWORD) {
    return CreateEventA(attributes, (flags & CREATE_EVENT_MANUAL_RESET) ? TRUE : FALSE,
                        (flags & CREATE_EVENT_INITIAL_SET) ? TRUE : FALSE, name);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
    using namespace win32;
    std::string n = NormaliseObjectName(name);
    if (n.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(NamedObjectLock());
    bool mismatch = false;
    auto existing = FindNamedObject(n, ObjectKind::Event, &mismatch);
    if (!existing) {
        SetLastError(mismatch ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return MakeSyncHandle(existing);
}

BOOL SetEvent(HANDLE event) {
    auto core = win32::EventFromHandle(event);
    if (!core)
        return FALSE;
    std::lock_guard<std::mutex> g(win32::WaitLock());
    core->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto core = win32::EventFromHandle(event);
    if (!core)
        return FALSE;
    std::lock_guard<std::mutex> g(win32::WaitLock());
    core->Reset();
    return TRUE;
}

BOOL PulseEvent(HANDLE event) {
    auto core = win32::EventFromHandle(event);
    if (!core)
        return FALSE;
    std::lock_guard<std::mutex> g(win32::WaitLock());
    core->Pulse();
    return TRUE;
}
