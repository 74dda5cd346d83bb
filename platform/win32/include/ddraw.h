// DirectDraw as far as the program asks it: the vertical-blank status of the display, from a
// clock at the display's refresh rate (60 Hz without a display).
#pragma once

#include <unknwn.h>

#define DD_OK 0
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_UNSUPPORTED E_NOTIMPL

#define DDWAITVB_BLOCKBEGIN 0x00000001u
#define DDWAITVB_BLOCKEND 0x00000004u

DEFINE_GUID(IID_IDirectDraw, 0x6C14DB80, 0xA733, 0x11CE, 0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60);

// The members the program calls; the rest of the system's interface is not offered.
struct IDirectDraw : public IUnknown {
    // TRUE while the display is in its vertical blank.
    STDMETHOD(GetVerticalBlankStatus)(LPBOOL inVerticalBlank) PURE;
    // Refresh rate in hertz.
    STDMETHOD(GetMonitorFrequency)(LPDWORD frequency) PURE;
    // Blocks until the blank begins (DDWAITVB_BLOCKBEGIN) or ends (DDWAITVB_BLOCKEND).
    STDMETHOD(WaitForVerticalBlank)(DWORD flags, HANDLE event) PURE;
};
typedef IDirectDraw* LPDIRECTDRAW;

// The device GUID must be null (the primary display); outer must be null.
extern "C" HRESULT WINAPI DirectDrawCreate(GUID* device, LPDIRECTDRAW* directDraw, IUnknown* outer);

namespace win32::audio {
// The clock's phase: the blank is the first 1/20 of each refresh period, counted from the
// monotonic clock (QueryPerformanceCounter). Exposed for tests.
bool IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz);
} // namespace win32::audio
