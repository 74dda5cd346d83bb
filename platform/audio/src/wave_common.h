// What wave output and input share: callbacks, capability records, handle bookkeeping.
#pragma once

#include "backend.h"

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

// A buffer header the caller may hand over: the record's size, and data unless it is empty.
bool HeaderOk(LPWAVEHDR header, UINT size);
// Marks a header prepared, or no longer so, for a device found open (both directions alike).
MMRESULT PrepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size);
MMRESULT UnprepareWaveHeader(bool deviceOpen, LPWAVEHDR header, UINT size);

// Copies the error text of a wave or mixer result.
MMRESULT ErrorText(MMRESULT error, LPSTR text, UINT size);

// The position record for a count of bytes.
MMRESULT FillPosition(LPMMTIME time, UINT size, uint64_t bytes, const Format& format, bool bytesOnly);

} // namespace win32::audio
