// What wave output and input share: callbacks, capability records, handle bookkeeping.
#pragma once

#include "backend.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace win32::audio {

// Where a device's messages go (the flags and callback of the open call).
struct Callback {
    DWORD kind = CALLBACK_NULL;
    DWORD_PTR target = 0;
    DWORD_PTR instance = 0;
    // Checks the kind; false for an unknown one.
    bool Set(DWORD flags, DWORD_PTR callback, DWORD_PTR inst);
    void Notify(HANDLE device, UINT message, DWORD_PTR param1) const;
};

// The capability fields of a device of that name.
void FillCapsName(CHAR (&out)[MAXPNAMELEN], const std::string& name);
DWORD AllFormats();

// Handles given out, so that a foreign or closed one is refused.
class HandleSet {
public:
    void Add(const void* h) {
        std::lock_guard<std::mutex> g(lock_);
        set_.insert(h);
    }
    void Remove(const void* h) {
        std::lock_guard<std::mutex> g(lock_);
        set_.erase(h);
    }
    bool Has(const void* h) {
        std::lock_guard<std::mutex> g(lock_);
        return h && set_.count(h);
    }

private:
    std::mutex lock_;
    std::unordered_set<const void*> set_;
};

// A header's flags are the hand-over between the device's thread and the caller, who may poll
// WHDR_DONE on any thread (see win32::LoadWaveHeaderFlags): the device stores them with release.
inline DWORD LoadHeaderFlags(const WAVEHDR* header) {
    return win32::LoadWaveHeaderFlags(*header);
}
inline void StoreHeaderFlags(WAVEHDR* header, DWORD flags) {
    std::atomic_ref<DWORD>(header->dwFlags).store(flags, std::memory_order_release);
}
// Moves a header out of the device's queue: done.
inline void MarkHeaderDone(WAVEHDR* header) {
    StoreHeaderFlags(header, (LoadHeaderFlags(header) & ~WHDR_INQUEUE) | WHDR_DONE);
}

// A buffer header the caller may hand over: the record's size, and data unless it is empty.
bool HeaderOk(LPWAVEHDR header, UINT size);
// Marks a header prepared, or no longer so, for a device found open (both directions alike).
MMRESULT PrepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size);
MMRESULT UnprepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size);

// Copies the error text of a wave or mixer result.
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size);

// The position record for a count of bytes.
MMRESULT FillPosition(LPMMTIME time, UINT size, uint64_t bytes, const Format& format, bool bytesOnly);

// Headers a device holds at once, queued and not yet told done; one beyond them is refused.
constexpr size_t kQueuedHeaders = 1024;
// Done headers waiting that wake the notifier before its time.
constexpr size_t kWakeNotifierAt = kQueuedHeaders / 4;

// A device whose done headers the notifier thread tells its callback of (Deliver, always under
// NotifierLock), so that its device thread posts no message and calls no callback.
class NotifiedDevice {
public:
    virtual void Deliver() = 0;

protected:
    ~NotifiedDevice() = default;
};

// The notifier: one thread for every open device, which looks every 2 ms. Its lock is held by
// every delivery (the thread's own, a reset's or a close's, and the virtual clock's after each
// step), so that each device's messages go out in order, and it guards the list of devices.
std::recursive_mutex& NotifierLock();
void RegisterNotified(NotifiedDevice* device);
void UnregisterNotified(NotifiedDevice* device);
// From a device thread: no lock, no allocation, one system call.
void WakeNotifier();

// The last steps of an open, alike both ways: the device is listed with the notifier and among the
// handles, the caller gets its handle and its callback the open message. The opened device.
template <typename Device, typename Handle>
Device* ListOpenedDevice(std::unique_ptr<Device> made, HandleSet& handles, Handle* device, UINT openMessage) {
    Device* raw = made.release();
    RegisterNotified(raw);
    handles.Add(raw);
    *device = raw->Handle();
    raw->callback.Notify(reinterpret_cast<HANDLE>(raw->Handle()), openMessage, 0);
    return raw;
}

// Closes a device found open (null: an unknown handle), alike both ways: refused while it holds
// queued buffers; otherwise its stream stops, the buffers done before the close come back before
// its close message, and it goes.
template <typename Device, typename Handle>
MMRESULT CloseListedDevice(Device* w, Handle device, HandleSet& handles, UINT closeMessage) {
    if (!w)
        return MMSYSERR_INVALHANDLE;
    if (!w->queued.Empty())
        return WAVERR_STILLPLAYING;
    handles.Remove(w);
    w->stream.reset(); // no device thread runs for it after this
    {
        std::lock_guard<std::recursive_mutex> g(NotifierLock());
        w->Deliver();
        UnregisterNotified(w);
    }
    w->callback.Notify(reinterpret_cast<HANDLE>(device), closeMessage, 0);
    delete w;
    return MMSYSERR_NOERROR;
}

} // namespace win32::audio
