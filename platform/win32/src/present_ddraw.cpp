// The built-in "ddraw.dll": the process's monitors as DirectDraw devices (the primary with a
// null GUID, each other with a GUID of its own), no hardware overlay, and the vertical blank of
// the presenter's refresh clock at the device monitor's rate. Loaded into the process with the
// window library, as a program's imports load the system's. The same device object is the
// program's DirectDraw (ddraw.h: DirectDrawCreate for the primary display).
#include <ddraw.h>

#include "win32/errors.h"
#include "win32/present.h"
#include "win32/sysinfo.h"
#include "win32/timeapi.h"
#include "win32/user.h"

#include <atomic>
#include <cstring>

namespace {

// Bounds both the GUID table and the layout array in DirectDrawCreateEx, so an index below it is
// valid for either.
constexpr int kMaxDevices = 32;

// Device GUIDs: {5A3E0000-7D2B-4A51-9E0C-6D6F76616E74} with the monitor index in the first word.
GUID DeviceGuid(int index) {
    return GUID{0x5A3E0000u + static_cast<unsigned>(index),
                0x7D2B,
                0x4A51,
                {0x9E, 0x0C, 0x6D, 0x6F, 0x76, 0x61, 0x6E, 0x74}};
}
GUID g_deviceGuids[kMaxDevices];
// Filled during static initialization. It stands above g_registered because objects of one source
// file are initialized in order, so the GUIDs are ready before the module can be looked up.
const bool g_guidsMade = [] {
    for (int i = 0; i < kMaxDevices; ++i)
        g_deviceGuids[i] = DeviceGuid(i);
    return true;
}();

// The counter value is passed on unscaled, so the name holds only while the counter runs at
// 1,000,000,000 ticks per second.
uint64_t NowNanoseconds() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    return static_cast<uint64_t>(c.QuadPart);
}

// One display device, offered as DirectDraw 7 and as the first DirectDraw interface (whose
// members are a part of the seventh's).
class DirectDrawDevice final : public IDirectDraw7, public IDirectDraw {
public:
    // A rate of 0 becomes 60, so the blank clock is never asked about a zero rate.
    explicit DirectDrawDevice(DWORD hz) : hz_(hz ? hz : 60) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // Both bases derive from IUnknown. It is answered through the IDirectDraw7 side whichever
        // interface is asked, so comparing IUnknown pointers identifies the object. The casts
        // matter because the two bases lie at different addresses and the result goes out as a
        // plain void pointer.
        if (riid == IID_IUnknown || riid == IID_IDirectDraw7) {
            *object = static_cast<IDirectDraw7*>(this);
            AddRef();
            return S_OK;
        }
        if (riid == IID_IDirectDraw) {
            *object = static_cast<IDirectDraw*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs_); }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because the member is gone after the delete.
        const long n = --refs_;
        if (n == 0)
            delete this;
        return static_cast<ULONG>(n);
    }
    STDMETHODIMP GetCaps(DDCAPS* driver, DDCAPS* emulation) override {
        // The caller must set dwSize in each structure it passes. Both are checked before either
        // is written, so a refused call changes nothing.
        if ((!driver && !emulation) || (driver && driver->dwSize != sizeof(DDCAPS)) ||
            (emulation && emulation->dwSize != sizeof(DDCAPS)))
            return DDERR_INVALIDPARAMS;
        for (DDCAPS* caps : {driver, emulation}) {
            if (!caps)
                continue;
            std::memset(caps, 0, sizeof *caps);
            caps->dwSize = sizeof *caps; // no overlay, no counts
        }
        return DD_OK;
    }
    STDMETHODIMP GetMonitorFrequency(LPDWORD frequency) override {
        if (!frequency)
            return DDERR_INVALIDPARAMS;
        *frequency = hz_;
        return DD_OK;
    }
    STDMETHODIMP GetVerticalBlankStatus(LPBOOL inBlank) override {
        if (!inBlank)
            return DDERR_INVALIDPARAMS;
        *inBlank = win32::IsInVerticalBlankAt(NowNanoseconds(), hz_) ? TRUE : FALSE;
        return DD_OK;
    }
    // Blocks the calling thread until the blank begins or ends. The event form is refused, which
    // is why the handle goes unused.
    STDMETHODIMP WaitForVerticalBlank(DWORD flags, HANDLE) override {
        if (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND)
            return DDERR_UNSUPPORTED;
        win32::WaitForVerticalBlankOnClock(hz_, flags == DDWAITVB_BLOCKEND);
        return DD_OK;
    }

private:
    // Private, so that an object can end only through Release and cannot be made on the stack.
    ~DirectDrawDevice() = default;
    // Starts at 1: the creating function hands this first reference to its caller without an
    // AddRef.
    std::atomic<long> refs_{1};
    DWORD hz_;
};

struct EnumContext {
    LPDDENUMCALLBACKEXA callback;
    LPVOID context;
    DWORD flags;
    int index = 0;
    bool stopped = false;
};

BOOL EnumMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* e = reinterpret_cast<EnumContext*>(data);
    // Counted before anything can fail, so a monitor whose information cannot be read still uses
    // up its index and the later ones keep their GUIDs.
    const int index = e->index++;
    // Without the secondary-devices flag the walk ends at the second monitor, so just index 0 is
    // offered.
    if (index >= kMaxDevices || (index > 0 && !(e->flags & DDENUM_ATTACHEDSECONDARYDEVICES)))
        return FALSE;
    MONITORINFOEXA info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, reinterpret_cast<LPMONITORINFO>(&info)))
        return TRUE;
    char description[64];
    std::strcpy(description, index == 0 ? "Primary Display Driver" : "Secondary Display Driver");
    char name[CCHDEVICENAME];
    std::memcpy(name, info.szDevice, sizeof name);
    // The two strings live in this call's frame, so a callback that wants to keep them must copy
    // them. The GUID pointer leads into the static table and stays valid.
    if (!e->callback(index == 0 ? nullptr : &g_deviceGuids[index], description, name, e->context, monitor)) {
        e->stopped = true;
        return FALSE;
    }
    return TRUE;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    EnumContext e{callback, context, flags};
    // The monitors are walked before this returns, so the context can live on the stack. A
    // callback that stops early still gives DD_OK.
    EnumDisplayMonitors(nullptr, nullptr, &EnumMonitor, reinterpret_cast<LPARAM>(&e));
    return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (iid != IID_IDirectDraw7)
        return DDERR_INVALIDPARAMS;
    win32::MonitorLayoutEntry monitors[kMaxDevices];
    // The index found from a GUID is used in this array, so the layout must list the monitors in
    // the order in which EnumMonitor counted them.
    const int count = win32::GetMonitorLayout(monitors, kMaxDevices);
    // Index 0, the primary, serves a null or empty GUID. If the layout reports no monitor, count
    // is 0 and the device is made with 60 Hz.
    int index = 0;
    if (guid && *guid != GUID{}) {
        index = -1;
        // Starts at 1 because the primary is offered with a null GUID; the table's entry 0 is
        // therefore refused as invalid.
        for (int i = 1; i < count && i < kMaxDevices; ++i)
            if (*guid == g_deviceGuids[i])
                index = i;
        if (index < 0)
            return DDERR_INVALIDDIRECTDRAWGUID;
    }
    *directDraw = static_cast<IDirectDraw7*>(new DirectDrawDevice(count > index ? monitors[index].refreshHz : 60));
    return DD_OK;
}

// GetProcAddress turns ordinals away before it calls this, and sets the error itself when null
// comes back.
FARPROC Lookup(const char* name) {
    if (!name)
        return nullptr;
    if (!std::strcmp(name, "DirectDrawEnumerateExA"))
        return reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA);
    if (!std::strcmp(name, "DirectDrawCreateEx"))
        return reinterpret_cast<FARPROC>(&DirectDrawCreateEx);
    return nullptr;
}

// Registration must come first, or LoadLibraryA would look for a file. The load gives the module a
// count, without which GetModuleHandleA would not report this built-in.
[[maybe_unused]] const bool g_registered = [] {
    win32::RegisterBuiltInModule("ddraw", &Lookup);
    LoadLibraryA("ddraw");
    return true;
}();

} // namespace

// Serves just the primary display, at the presenter's rate rather than one from the monitor
// layout. The caller owns the one reference and can reach the seventh interface through
// QueryInterface.
HRESULT WINAPI DirectDrawCreate(GUID* device, LPDIRECTDRAW* directDraw, IUnknown* outer) {
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (device && *device != GUID{})
        return DDERR_INVALIDPARAMS;
    *directDraw = static_cast<IDirectDraw*>(new DirectDrawDevice(win32::PresenterRefreshHz()));
    return DD_OK;
}
