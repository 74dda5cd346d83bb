// DirectDraw as far as the program asks it: the vertical-blank status of the display, from the
// presenter's refresh clock at the primary monitor's rate (60 Hz without a display). The same
// device object serves DirectDraw 7 (win32/ddraw7.h) of the built-in "ddraw.dll".
#pragma once

#include "win32/ddraw7.h"
#include "win32/present.h"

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
inline bool IsInVerticalBlankAt(uint64_t nanoseconds, DWORD refreshHz) {
    return win32::IsInVerticalBlankAt(nanoseconds, refreshHz);
}
} // namespace win32::audio
