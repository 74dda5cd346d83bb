// The screen as a capture source: "Orvel Screen Capture" of the legacy filter category, listed
// only while an X display can be opened. Its "Capture" pin delivers packed 24-bit pictures
// (bottom row first) of a region of the display's root window, scaled to the pin's picture size,
// with the mouse pointer drawn in when asked (XFixes). The region is read through shared memory
// (MIT-SHM) where the server offers it, else with XGetImage.
//
// The pin's status interface (the program's IWOXStatus layout: GetStatus, SetStatus(data, size,
// kind), SetHostInfo) takes kind 1, the program's user folder (up to 256 characters; kept), and
// kind 2, the 44-byte state record below. Threads: the filter's device thread grabs and delivers;
// SetStatus may come from any thread (the record is guarded).
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <cstdint>
#include <memory>

namespace dshow {

// {E82536A0-94DA-11D2-A463-00A0C95D308D}
DEFINE_GUID(CLSID_ScreenCaptureSource, 0xE82536A0, 0x94DA, 0x11D2, 0xA4, 0x63, 0x00, 0xA0, 0xC9, 0x5D, 0x30,
            0x8D);

constexpr const char* kScreenCaptureFriendlyName = "Orvel Screen Capture";

// The capture pin's status interface, in the layout of the program's IWOXStatus (the same id).
DEFINE_GUID(IID_ScreenCaptureStatus, 0x8D69F388, 0x7DC9, 0x4DAA, 0x9A, 0x35, 0xA5, 0xCC, 0x3E, 0x30, 0x98,
            0x87);
struct IScreenCaptureStatus : public IUnknown {
    STDMETHOD(GetStatus)(void* buffer, int64_t* size, uint32_t kind) PURE;
    STDMETHOD(SetStatus)(const void* buffer, int64_t size, uint32_t kind) PURE;
    STDMETHOD(SetHostInfo)(const void* host) PURE;
};

// The state record of SetStatus kind 2 (44 bytes).
struct ScreenCaptureState {
    RECT source;            // the region of the screen, virtual-screen coordinates
    int32_t destination[4]; // x, y, width, height of the recorded picture
    int32_t mousePointer;   // non-zero: the pointer is drawn into the pictures
    int32_t stopped;        // 1 when the recording stopped
    int32_t vista;          // kept, unused
};
static_assert(sizeof(ScreenCaptureState) == 44, "the state record is 44 bytes");

// Whether an X display can be opened (the source is listed only then).
bool ScreenCaptureAvailable();

// A connection of its own to the display and the picture a region is read into; one thread at a
// time. Open answers false without a display.
class CScreenGrabber {
public:
    CScreenGrabber();
    ~CScreenGrabber();
    CScreenGrabber(const CScreenGrabber&) = delete;
    CScreenGrabber& operator=(const CScreenGrabber&) = delete;
    bool Open();
    // The region (clamped to the screen) scaled by nearest pixels into width x height, packed
    // 24-bit bottom row first (rows padded to 4 bytes); false for a region outside the screen.
    bool Grab(const RECT& region, int width, int height, bool pointer, BYTE* out, long capacity);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

// One grab of the region into a packed 24-bit bottom-up picture of width x height (rows padded to
// 4 bytes), the region scaled to it by nearest pixels; false without display or for a region
// outside the screen. For checks and benchmarks: a connection of its own each call.
bool GrabScreenRegion(const RECT& region, int width, int height, bool pointer, BYTE* out, long capacity);

} // namespace dshow
