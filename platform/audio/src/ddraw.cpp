// DirectDraw's vertical blank from the presenter's refresh clock (win32/present.h): the primary
// monitor's rate, 60 Hz when it states none.
#include <ddraw.h>

#include "com/unknown.h"
#include "win32/present.h"
#include "win32/timeapi.h"

#include <chrono>
#include <thread>

namespace win32::audio {

// Takes time and rate as arguments and reads no clock, so the result can be worked out for a
// chosen moment. GetVerticalBlankStatus passes it the current time.
bool IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz) {
    return win32::IsInVerticalBlankAt(nanoseconds, refreshHz);
}

namespace {

DWORD DisplayRefreshHz() {
    return win32::PresenterRefreshHz();
}

uint64_t NowNanoseconds() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    // The raw count goes out without division by the counter's frequency, so this relies on a
    // counter that ticks once a nanosecond.
    return static_cast<uint64_t>(c.QuadPart);
}

class DirectDraw final : public CUnknown, public IDirectDraw {
public:
    // The rate is fixed when the object is made. Blank status, frequency and waits all use this
    // one value, so they agree with each other for the object's whole life.
    explicit DirectDraw(DWORD hz) : CUnknown("DirectDraw", nullptr), hz_(hz) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object && riid == IID_IDirectDraw)
            return GetInterface(static_cast<IDirectDraw*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP GetVerticalBlankStatus(LPBOOL inBlank) override {
        if (!inBlank)
            return DDERR_INVALIDPARAMS;
        *inBlank = IsInVerticalBlankAt(NowNanoseconds(), hz_) ? TRUE : FALSE;
        return DD_OK;
    }
    STDMETHODIMP GetMonitorFrequency(LPDWORD frequency) override {
        if (!frequency)
            return DDERR_INVALIDPARAMS;
        *frequency = hz_;
        return DD_OK;
    }
    STDMETHODIMP WaitForVerticalBlank(DWORD flags, HANDLE) override {
        // Only the two blocking waits are offered. The event form is refused with the other flags,
        // which is why the handle parameter has no name.
        if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND)
            return DDERR_UNSUPPORTED;
        win32::WaitForVerticalBlankOnClock(hz_, flags == DDWAITVB_BLOCKEND);
        return DD_OK;
    }

private:
    DWORD hz_;
};

} // namespace
} // namespace win32::audio

HRESULT WINAPI DirectDrawCreate(GUID* device, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // There is one display to serve, so only a null pointer or a zero GUID, both meaning the
    // default device, is accepted.
    if (device && *device != GUID{})
        return DDERR_INVALIDPARAMS;
    auto* dd = new win32::audio::DirectDraw(win32::audio::DisplayRefreshHz());
    // This reference belongs to the caller, who gives it up with Release.
    dd->NonDelegatingAddRef();
    *directDraw = dd;
    return DD_OK;
}
