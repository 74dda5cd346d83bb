// The built-in "dinput.dll": SDL2's joysticks as DirectInput devices. A device is read through
// the data format its caller set: each object of the format is given one of the device's axes,
// sliders, POV hats or buttons (by its GUID, kind and instance), and an optional object the
// device lacks reads as resting. Axes report 0 ... 65535, POVs hundredths of a degree or
// 0xFFFFFFFF, buttons 0x80 when held.
#include <dinput.h>

#include "user_joystick_sdl.h"

#include "win32/sysinfo.h"
#include "win32/user.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

namespace js = win32::user::joystick;

// The objects of c_dfDIJoystick: six axes, two sliders, four POVs and 32 buttons, all optional.
constexpr std::array<DIOBJECTDATAFORMAT, 44> JoystickObjects() {
    // One type word serves the axes and the sliders: the instance is left open, so SetDataFormat
    // picks it, and DIDFT_OPTIONAL lets a device without that axis still accept the format.
    constexpr DWORD axis = DIDFT_AXIS | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL;
    // GUID_Slider stands twice because each entry claims one slider; the second takes the next one
    // still free.
    const GUID* const axes[8] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                 &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
    std::array<DIOBJECTDATAFORMAT, 44> objects{};
    size_t n = 0;
    // The axes and sliders are consecutive 4-byte fields at the start of DIJOYSTATE, so entry 6,
    // the first slider, lands at offset 4 * 6 = 24, which is rglSlider[0].
    for (DWORD a = 0; a < 8; ++a)
        objects[n++] = {axes[a], 4 * a, axis, DIDOI_ASPECTPOSITION};
    for (DWORD p = 0; p < 4; ++p)
        objects[n++] = {&GUID_POV, static_cast<DWORD>(offsetof(DIJOYSTATE, rgdwPOV)) + 4 * p,
                        DIDFT_POV | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0};
    // Buttons carry no GUID, so SetDataFormat recognises them by the DIDFT_BUTTON bit. Each takes
    // one byte, hence the step of 1 instead of 4.
    for (DWORD b = 0; b < 32; ++b)
        objects[n++] = {nullptr, static_cast<DWORD>(offsetof(DIJOYSTATE, rgbButtons)) + b,
                        DIDFT_BUTTON | DIDFT_ANYINSTANCE | DIDFT_OPTIONAL, 0};
    // 8 axes and sliders + 4 POVs + 32 buttons fill the 44 entries exactly; a change to one loop
    // needs the array size changed with it.
    return objects;
}

// constinit forces compile-time initialisation, so the table is already filled when static
// initialisers elsewhere use c_dfDIJoystick, which points into it.
constinit std::array<DIOBJECTDATAFORMAT, 44> g_joystickObjects = JoystickObjects();

} // namespace

// The two structure sizes and the data size are the ones SetDataFormat checks, and GetDeviceState
// then demands a buffer of exactly sizeof(DIJOYSTATE).
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT),
                                     sizeof(DIOBJECTDATAFORMAT),
                                     DIDF_ABSAXIS,
                                     sizeof(DIJOYSTATE),
                                     static_cast<DWORD>(g_joystickObjects.size()),
                                     g_joystickObjects.data()};

namespace {

// Size of the shorter structure, which ends just before guidFFDriver. GetDeviceInfo accepts this
// dwSize or the full one, and nothing past the given size may be written.
constexpr DWORD kDx3InstanceSize = offsetof(DIDEVICEINSTANCEA, guidFFDriver);
constexpr DWORD kDx3CapsSize = offsetof(DIDEVCAPS, dwFFSamplePeriod);

// Instance GUIDs: {instance id, 4A53, 11D0, "MovantoJ"}.
GUID InstanceGuid(int32_t instance) {
    return GUID{static_cast<DWORD>(instance), 0x4A53, 0x11D0, {'M', 'o', 'v', 'a', 'n', 't', 'o', 'J'}};
}

// Reverses InstanceGuid: everything except Data1 must match the fixed pattern, and Data1 is the
// instance id. Data1 = 3 gives 3; 0x80000000 or more turns negative and is refused.
bool InstanceOfGuid(REFGUID guid, int32_t* instance) {
    const GUID probe = InstanceGuid(0);
    if (guid.Data2 != probe.Data2 || guid.Data3 != probe.Data3 ||
        std::memcmp(guid.Data4, probe.Data4, 8) != 0)
        return false;
    *instance = static_cast<int32_t>(guid.Data1);
    return *instance >= 0;
}

// The device index of an attached instance, or −1.
int IndexOf(int32_t instance) {
    // An index only holds for the list as it is now, so callers keep the instance id and look the
    // index up again when they need it.
    for (int i = 0, n = js::Count(); i < n; ++i)
        if (js::InstanceAt(i) == instance)
            return i;
    return -1;
}

// The caller must have set dwSize and checked that size is one of the two known sizes. Clearing
// starts after the first DWORD, so dwSize itself survives.
void FillInstance(const js::Description& d, DIDEVICEINSTANCEA* info, DWORD size) {
    std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->guidInstance = InstanceGuid(d.instance);
    std::memcpy(&info->guidProduct, d.guid, sizeof(GUID));
    info->dwDevType = DIDEVTYPE_JOYSTICK | DIDEVTYPE_HID;
    // Copying at most MAX_PATH - 1 characters into the cleared field keeps the last byte zero, so
    // a longer name is cut but still terminated.
    std::strncpy(info->tszInstanceName, d.name.c_str(), MAX_PATH - 1);
    std::strncpy(info->tszProductName, d.name.c_str(), MAX_PATH - 1);
    // These two fields lie beyond the shorter structure; writing them for a caller who passed that
    // size would overrun its memory.
    if (size >= sizeof(DIDEVICEINSTANCEA)) {
        info->wUsagePage = 0x01; // generic desktop
        info->wUsage = 0x04;     // joystick
    }
}

// Where one object of a data format reads from.
struct Binding {
    enum Kind { Axis, Pov, Button } kind;
    int source; // axis 0 … 7 (6 and 7 the sliders), hat or button number; −1 when the device lacks it
    // Byte position in the caller's state block. SetDataFormat has checked that the value fits
    // there, so GetDeviceState writes without testing again.
    DWORD offset;
};

// One opened joystick, used in the order SetDataFormat, Acquire, then GetDeviceState or Poll. The
// format cannot change while the device is acquired. It keeps its own copy of the description, so
// the counts that bindings are made from stay those of the moment it was created, while attachment
// and positions are read afresh.
class JoystickDevice final : public IDirectInputDevice2A {
public:
    explicit JoystickDevice(const js::Description& d) : description_(d) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirectInputDeviceA || riid == IID_IDirectInputDevice2A) {
            *object = static_cast<IDirectInputDevice2A*>(this);
            // The pointer handed out counts as a new reference, which the caller has to release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is copied before the delete because refs_ dies with the object. The atomic
        // decrement lets exactly one caller see zero.
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP GetCapabilities(LPDIDEVCAPS caps) override {
        if (!caps || (caps->dwSize != sizeof(DIDEVCAPS) && caps->dwSize != kDx3CapsSize))
            return DIERR_INVALIDPARAM;
        std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, caps->dwSize - sizeof(DWORD));
        caps->dwFlags = DIDC_POLLEDDEVICE | DIDC_POLLEDDATAFORMAT;
        // Attachment is asked for at each call, whereas the counts below come from the stored
        // description and remain available after the device is gone.
        if (js::Read(description_.instance).attached)
            caps->dwFlags |= DIDC_ATTACHED;
        caps->dwDevType = DIDEVTYPE_JOYSTICK | DIDEVTYPE_HID;
        caps->dwAxes = static_cast<DWORD>(description_.axisCount);
        caps->dwButtons = static_cast<DWORD>(description_.buttonCount);
        caps->dwPOVs = static_cast<DWORD>(description_.hatCount);
        return DI_OK;
    }
    STDMETHODIMP EnumObjects(LPVOID, LPVOID, DWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP GetProperty(REFGUID, LPVOID) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP SetProperty(REFGUID, LPCVOID) override { return DIERR_UNSUPPORTED; }

    // Needs a data format first, since without one there is no layout to read into. A second call
    // returns DI_NOEFFECT, which is a success code, so callers testing with FAILED() pass.
    STDMETHODIMP Acquire() override {
        if (!formatSet_)
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DI_NOEFFECT;
        if (!js::Read(description_.instance).attached)
            return DIERR_UNPLUGGED;
        acquired_ = true;
        return DI_OK;
    }
    // Drops only the acquired flag. The bindings stay, so the device can be acquired again without
    // another SetDataFormat.
    STDMETHODIMP Unacquire() override {
        if (!acquired_)
            return DI_NOEFFECT;
        acquired_ = false;
        return DI_OK;
    }

    STDMETHODIMP GetDeviceState(DWORD size, LPVOID data) override {
        if (!data || !formatSet_ || size != dataSize_)
            return DIERR_INVALIDPARAM;
        js::Sample s;
        const HRESULT hr = Sample(&s);
        if (hr != DI_OK)
            return hr;
        auto* out = static_cast<BYTE*>(data);
        // Bytes of the block that no object of the format covers read as zero.
        std::memset(out, 0, size);
        for (const Binding& b : bindings_) {
            if (b.kind == Binding::Button) {
                // The shift binds tighter than the &, so this tests one bit: with buttons = 5
                // (binary 101), source 2 gives 0x80 and source 1 gives 0.
                out[b.offset] = b.source >= 0 && (s.buttons >> b.source & 1u) ? 0x80 : 0;
                continue;
            }
            DWORD value;
            // The source is checked against the sample's own count as well, because the binding
            // was made from the description stored earlier. An absent POV must give 0xFFFFFFFF, as
            // 0 would mean pushed up.
            if (b.kind == Binding::Axis)
                value = b.source >= 0 && b.source < s.axisCount ? js::Position(s.axes[b.source]) : 0;
            else
                value = b.source >= 0 && b.source < s.hatCount
                            ? js::HatDirection(s.hats[b.source], 0xFFFFFFFFu)
                            : 0xFFFFFFFFu;
            // Copied bytewise, so the caller's buffer needs no particular alignment.
            std::memcpy(out + b.offset, &value, sizeof value);
        }
        return DI_OK;
    }
    STDMETHODIMP GetDeviceData(DWORD, LPVOID, LPDWORD, DWORD) override { return DIERR_UNSUPPORTED; }

    // Gives each object of the format a source on the device. The work goes into a local list that
    // replaces bindings_ only at the end, so a refused format leaves the previous one in force.
    STDMETHODIMP SetDataFormat(LPCDIDATAFORMAT format) override {
        if (acquired_)
            return DIERR_ACQUIRED;
        // The data size must be a nonzero multiple of 4, hence at least 4; the offset check
        // further down subtracts up to 4 from it and relies on this not wrapping.
        if (!format || format->dwSize != sizeof(DIDATAFORMAT) ||
            format->dwObjSize != sizeof(DIOBJECTDATAFORMAT) || format->dwDataSize == 0 ||
            format->dwDataSize % 4 != 0 || (format->dwNumObjs && !format->rgodf))
            return DIERR_INVALIDPARAM;
        std::vector<Binding> bindings;
        // Marks what earlier objects have claimed, so that no axis, hat or button feeds two
        // objects. The order of the objects therefore decides who gets what.
        bool axisUsed[js::kMaxAxes] = {}, hatUsed[js::kMaxHats] = {}, buttonUsed[js::kMaxButtons] = {};
        for (DWORD i = 0; i < format->dwNumObjs; ++i) {
            const DIOBJECTDATAFORMAT& o = format->rgodf[i];
            const WORD instance = DIDFT_GETINSTANCE(o.dwType);
            // DIDFT_ANYINSTANCE fills all 16 instance bits, which reads back as 0xFFFF.
            const bool any = instance == 0xFFFF;
            Binding b{};
            b.offset = o.dwOfs;
            b.source = -1;
            // A GUID, when given, decides the kind; the type bits count only without one.
            if (o.pguid ? *o.pguid == GUID_Button : (o.dwType & DIDFT_BUTTON) != 0) {
                b.kind = Binding::Button;
                // With any instance, the search starts at 0 and takes the first free button. With
                // a fixed one, say 3, only button 3 is tried: if it is taken or beyond the
                // device's count, source stays -1. On a 10-button device the standard format binds
                // buttons 0 to 9 and leaves the other 22 objects at -1.
                for (int n = any ? 0 : instance; n < description_.buttonCount && n < js::kMaxButtons; ++n)
                    if (!buttonUsed[n]) {
                        b.source = n;
                        break;
                    } else if (!any)
                        break;
                if (b.source >= 0)
                    buttonUsed[b.source] = true;
            } else if (o.pguid ? *o.pguid == GUID_POV : (o.dwType & DIDFT_POV) != 0) {
                b.kind = Binding::Pov;
                for (int n = any ? 0 : instance; n < description_.hatCount; ++n)
                    if (!hatUsed[n]) {
                        b.source = n;
                        break;
                    } else if (!any)
                        break;
                if (b.source >= 0)
                    hatUsed[b.source] = true;
            } else if (o.pguid || (o.dwType & DIDFT_AXIS)) {
                b.kind = Binding::Axis;
                static const GUID* const named[6] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                     &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
                // Without a GUID every axis is a candidate. A named axis narrows the range to its
                // own number, and a slider to 6 and up, so on a device with 7 axes the first
                // slider gets axis 6 and the second gets none.
                int first = 0, last = js::kMaxAxes - 1;
                if (o.pguid) {
                    first = 6; // a slider: the axes past the six named ones
                    for (int n = 0; n < 6; ++n)
                        if (*o.pguid == *named[n])
                            first = last = n;
                    // first is still 6 both for a slider and for a GUID that matched no name; this
                    // second test turns the latter away.
                    if (first == 6 && *o.pguid != GUID_Slider)
                        return DIERR_INVALIDPARAM;
                }
                // An axis object without a GUID takes the lowest free axis, so one listed before
                // GUID_XAxis claims axis 0 and the X object then finds nothing.
                for (int n = first; n <= last && n < description_.axisCount; ++n)
                    if (!axisUsed[n]) {
                        b.source = n;
                        break;
                    }
                if (b.source >= 0)
                    axisUsed[b.source] = true;
            } else {
                return DIERR_INVALIDPARAM;
            }
            const DWORD width = b.kind == Binding::Button ? 1 : 4;
            // Subtracting from the size avoids the wrap that offset + width could have for a huge
            // offset. With 80 bytes of data, a button may sit at 79 and a 4-byte value at 76 at
            // the latest.
            if (b.offset > format->dwDataSize - width || (width == 4 && b.offset % 4 != 0))
                return DIERR_INVALIDPARAM;
            // Only an optional object may go without a source; it is still recorded, with -1, so
            // that GetDeviceState writes its default value.
            if (b.source < 0 && !(o.dwType & DIDFT_OPTIONAL))
                return DIERR_OBJECTNOTFOUND;
            bindings.push_back(b);
        }
        bindings_ = std::move(bindings);
        dataSize_ = format->dwDataSize;
        formatSet_ = true;
        return DI_OK;
    }
    STDMETHODIMP SetEventNotification(HANDLE) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP SetCooperativeLevel(HWND window, DWORD flags) override {
        const DWORD share = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        const DWORD when = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        // Exactly one flag of each pair is required: both together and neither are refused alike,
        // as is a handle that is not a window.
        if (share == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) ||
            when == (DISCL_FOREGROUND | DISCL_BACKGROUND) || !share || !when || !window || !IsWindow(window))
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DIERR_ACQUIRED;
        return DI_OK;
    }
    STDMETHODIMP GetObjectInfo(LPVOID, DWORD, DWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP GetDeviceInfo(LPDIDEVICEINSTANCEA info) override {
        if (!info || (info->dwSize != sizeof(DIDEVICEINSTANCEA) && info->dwSize != kDx3InstanceSize))
            return DIERR_INVALIDPARAM;
        FillInstance(description_, info, info->dwSize);
        return DI_OK;
    }
    STDMETHODIMP RunControlPanel(HWND, DWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP Initialize(HINSTANCE, DWORD version, REFGUID guid) override {
        if (version > DIRECTINPUT_VERSION)
            return DIERR_OLDDIRECTINPUTVERSION;
        return guid == InstanceGuid(description_.instance) ? DI_OK : DIERR_DEVICENOTREG;
    }

    STDMETHODIMP CreateEffect(REFGUID, LPCVOID, LPVOID* out, LPUNKNOWN) override {
        // The result is cleared even on failure, so a caller cannot mistake leftover stack
        // contents for an effect.
        if (out)
            *out = nullptr;
        return DIERR_UNSUPPORTED;
    }
    STDMETHODIMP EnumEffects(LPVOID, LPVOID, DWORD) override { return DI_OK; } // no effects to list
    STDMETHODIMP GetEffectInfo(LPVOID, REFGUID) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP GetForceFeedbackState(LPDWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP SendForceFeedbackCommand(DWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP EnumCreatedEffectObjects(LPVOID, LPVOID, DWORD) override { return DI_OK; }
    STDMETHODIMP Escape(LPVOID) override { return DIERR_UNSUPPORTED; }
    // Takes a reading and throws it away; the return value is the point, telling the caller
    // whether the device is still acquired and attached.
    STDMETHODIMP Poll() override {
        js::Sample s;
        return Sample(&s);
    }
    STDMETHODIMP SendDeviceData(DWORD, LPCVOID, LPDWORD, DWORD) override { return DIERR_UNSUPPORTED; }

private:
    // Private, so the object can be destroyed only through Release and cannot live on the stack.
    ~JoystickDevice() = default;

    // Reads the device; one that went away is unacquired and reports the loss.
    HRESULT Sample(js::Sample* s) {
        if (!acquired_)
            return DIERR_NOTACQUIRED;
        *s = js::Read(description_.instance);
        if (!s->attached) {
            // Clearing the flag means the loss is reported once as DIERR_INPUTLOST; later reads
            // return DIERR_NOTACQUIRED until Acquire succeeds again.
            acquired_ = false;
            return DIERR_INPUTLOST;
        }
        return DI_OK;
    }

    // Starts at one: the reference that CreateDevice hands to its caller.
    std::atomic<ULONG> refs_{1};
    js::Description description_;
    std::vector<Binding> bindings_;
    DWORD dataSize_ = 0;
    bool formatSet_ = false;
    bool acquired_ = false;
};

// The entry object holds nothing but its reference count. Devices keep no pointer back to it, so
// they may outlive it.
class DirectInput final : public IDirectInputA {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirectInputA) {
            *object = static_cast<IDirectInputA*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) override {
        if (!device)
            return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer)
            return DIERR_NOAGGREGATION;
        int32_t instance;
        js::Description d;
        // The order matters: instance has a value to look up only once InstanceOfGuid has accepted
        // the GUID.
        if (!InstanceOfGuid(guid, &instance) || !js::Describe(IndexOf(instance), &d))
            return DIERR_DEVICENOTREG;
        *device = new JoystickDevice(d);
        return DI_OK;
    }
    STDMETHODIMP EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD) override {
        if (!callback)
            return DIERR_INVALIDPARAM;
        // The device type is the low byte of the argument; 0 asks for every type.
        const DWORD kind = GET_DIDEVICE_TYPE(type);
        if (kind != 0 && kind != DIDEVTYPE_JOYSTICK)
            return DI_OK; // no mouse or keyboard devices here
        // The list is gathered before the first callback, so whatever the callback does, such as
        // creating a device, cannot disturb the walk over the indices.
        std::vector<js::Description> found;
        for (int i = 0, n = js::Count(); i < n; ++i) {
            js::Description d;
            if (js::Describe(i, &d))
                found.push_back(d);
        }
        for (const js::Description& d : found) {
            DIDEVICEINSTANCEA info{};
            info.dwSize = sizeof info;
            FillInstance(d, &info, sizeof info);
            // Stopping early is no error; the result is DI_OK either way.
            if (callback(&info, ref) == DIENUM_STOP)
                break;
        }
        return DI_OK;
    }
    // A GUID of another form is an error, while a well-formed one whose device is absent gives
    // DI_NOTATTACHED, a success code.
    STDMETHODIMP GetDeviceStatus(REFGUID guid) override {
        int32_t instance;
        if (!InstanceOfGuid(guid, &instance))
            return DIERR_DEVICENOTREG;
        return IndexOf(instance) >= 0 ? DI_OK : DI_NOTATTACHED;
    }
    STDMETHODIMP RunControlPanel(HWND, DWORD) override { return DIERR_UNSUPPORTED; }
    STDMETHODIMP Initialize(HINSTANCE, DWORD version) override {
        return version > DIRECTINPUT_VERSION ? DIERR_OLDDIRECTINPUTVERSION : DI_OK;
    }

private:
    ~DirectInput() = default;
    std::atomic<ULONG> refs_{1};
};

FARPROC Lookup(const char* name) {
    if (name && !std::strcmp(name, "DirectInputCreateA"))
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DirectInputCreateA));
    return nullptr;
}

// The comma expression exists for its side effect: registration runs during static initialisation,
// and the variable merely gives it a place.
[[maybe_unused]] const bool g_registered = (win32::RegisterBuiltInModule("dinput", &Lookup), true);

} // namespace

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, LPDIRECTINPUTA* out, LPUNKNOWN outer) {
    if (!out)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer)
        return DIERR_NOAGGREGATION;
    // A caller built for a newer interface is refused; older versions are accepted.
    if (version > DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    *out = new DirectInput;
    return DI_OK;
}
