// DirectDraw's vertical blank from a clock at the display's refresh rate: SDL's current display
// mode when the presenter shows windows, 60 Hz when headless or when the mode gives no rate.
#include <ddraw.h>

#include "com/unknown.h"
#include "win32/present.h"
#include "win32/timeapi.h"

#include <SDL.h>

#include <chrono>
#include <thread>

namespace win32::audio {

bool IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz) {
    if (refreshHz == 0)
        return false;
    const uint64_t period = 1000000000ull / refreshHz;
    return nanoseconds % period < period / 20;
}

namespace {

constexpr DWORD kHeadlessRefreshHz = 60;

DWORD DisplayRefreshHz() {
    if (GetPresenterMode() == PresenterMode::Headless || !SDL_WasInit(SDL_INIT_VIDEO))
        return kHeadlessRefreshHz;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0)
        return kHeadlessRefreshHz;
    return static_cast<DWORD>(mode.refresh_rate);
}

uint64_t NowNanoseconds() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return static_cast<uint64_t>(c.QuadPart);
}

class DirectDraw final : public CUnknown, public IDirectDraw {
public:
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
        if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND)
            return DDERR_UNSUPPORTED;
        const uint64_t period = 1000000000ull / hz_;
        const uint64_t now = NowNanoseconds();
        const uint64_t start = now - now % period;
        const uint64_t target = flags == DDWAITVB_BLOCKBEGIN ? start + period : start + period / 20;
        const uint64_t until = target > now ? target : target + period;
        std::this_thread::sleep_for(std::chrono::nanoseconds(until - now));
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
    if (device && *device != GUID{})
        return DDERR_INVALIDPARAMS;
    auto* dd = new win32::audio::DirectDraw(win32::audio::DisplayRefreshHz());
    dd->NonDelegatingAddRef();
    *directDraw = dd;
    return DD_OK;
}
