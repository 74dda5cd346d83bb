// DirectInput as the program asks it of the built-in "dinput.dll" (LoadLibrary("DINPUT.DLL") and
// GetProcAddress("DirectInputCreateA")): the attached joysticks as devices, read through a data
// format (c_dfDIJoystick gives the 80-byte DIJOYSTATE) after Acquire and Poll. A device that goes
// away answers DIERR_INPUTLOST once and stays unacquired.
#pragma once

#include <unknwn.h>
#include <windows.h>

// Declares the constants, records and COM interfaces through which a caller finds a joystick and
// reads it. Control runs from DirectInputCreateA to EnumDevices, whose callback receives an
// instance GUID, and on to CreateDevice with that GUID. The device then needs SetDataFormat before
// Acquire, since the format fixes the layout of what is read. After that each reading is a Poll
// followed by GetDeviceState. Poll belongs to IDirectInputDevice2A, while CreateDevice hands out
// the older interface, so a QueryInterface lies between them.
#define DIRECTINPUT_VERSION 0x0700

#define DI_OK S_OK
#define DI_NOEFFECT S_FALSE
// A positive HRESULT, so SUCCEEDED accepts it just as it accepts S_FALSE; only a comparison with
// DI_OK tells them apart.
#define DI_POLLEDDEVICE static_cast<HRESULT>(2)
#define DI_NOTATTACHED S_FALSE
// The 0x8007 values carry a Win32 error code in the low word: 0x8007001E is error 30. The cast
// turns the unsigned literal into the signed HRESULT, whose set top bit is what FAILED looks for.
#define DIERR_OLDDIRECTINPUTVERSION static_cast<HRESULT>(0x8007047Eu)
#define DIERR_BETADIRECTINPUTVERSION static_cast<HRESULT>(0x80070481u)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_NOAGGREGATION CLASS_E_NOAGGREGATION
#define DIERR_DEVICENOTREG REGDB_E_CLASSNOTREG
#define DIERR_OBJECTNOTFOUND static_cast<HRESULT>(0x80070002u)
#define DIERR_OTHERAPPHASPRIO E_ACCESSDENIED
#define DIERR_NOTINITIALIZED static_cast<HRESULT>(0x80070015u)
#define DIERR_ACQUIRED static_cast<HRESULT>(0x800700AAu)
#define DIERR_NOTACQUIRED static_cast<HRESULT>(0x8007000Cu)
#define DIERR_INPUTLOST static_cast<HRESULT>(0x8007001Eu)
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_UNPLUGGED static_cast<HRESULT>(0x80040209u)

// Device types and enumeration.
#define DIDEVTYPE_DEVICE 1u
#define DIDEVTYPE_MOUSE 2u
#define DIDEVTYPE_KEYBOARD 3u
#define DIDEVTYPE_JOYSTICK 4u
#define DIDEVTYPE_HID 0x00010000u
#define DIDEVTYPEJOYSTICK_GAMEPAD 4u
// Keeps the low byte only, because the subtype and the HID flag lie above it: a HID gamepad of
// type 0x00010404 gives 4, DIDEVTYPE_JOYSTICK.
#define GET_DIDEVICE_TYPE(t) ((t)&0xFFu)
#define DIEDFL_ALLDEVICES 0u
#define DIEDFL_ATTACHEDONLY 1u
#define DIENUM_STOP 0
#define DIENUM_CONTINUE 1

// Cooperative levels.
#define DISCL_EXCLUSIVE 0x1u
#define DISCL_NONEXCLUSIVE 0x2u
#define DISCL_FOREGROUND 0x4u
#define DISCL_BACKGROUND 0x8u

// Data formats.
#define DIDF_ABSAXIS 1u
#define DIDF_RELAXIS 2u
#define DIDFT_ALL 0u
#define DIDFT_RELAXIS 0x01u
#define DIDFT_ABSAXIS 0x02u
// The union of the relative and absolute bits (0x01 | 0x02), so a test against it accepts either
// kind of axis; DIDFT_BUTTON joins its two kinds the same way.
#define DIDFT_AXIS 0x03u
#define DIDFT_PSHBUTTON 0x04u
#define DIDFT_TGLBUTTON 0x08u
#define DIDFT_BUTTON 0x0Cu
#define DIDFT_POV 0x10u
#define DIDFT_ANYINSTANCE 0x00FFFF00u
#define DIDFT_INSTANCEMASK DIDFT_ANYINSTANCE
// Puts the instance number in bits 8 to 23, clear of the type bits below: instance 3 gives 0x300,
// and with DIDFT_ABSAXIS 0x302.
#define DIDFT_MAKEINSTANCE(n) (static_cast<DWORD>(static_cast<WORD>(n)) << 8)
// The WORD cast drops flags above the instance: 0x80000302 shifts to 0x00800003 and yields 3, even
// with DIDFT_OPTIONAL set.
#define DIDFT_GETINSTANCE(n) static_cast<WORD>((n) >> 8)
#define DIDFT_OPTIONAL 0x80000000u
#define DIDOI_ASPECTPOSITION 0x00000100u

// Capabilities.
#define DIDC_ATTACHED 0x00000001u
#define DIDC_POLLEDDEVICE 0x00000002u
#define DIDC_EMULATED 0x00000004u
#define DIDC_POLLEDDATAFORMAT 0x00000008u

DEFINE_GUID(IID_IDirectInputA, 0x89521360, 0xAA8A, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(IID_IDirectInputDeviceA, 0x5944E680, 0xC92E, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00,
            0x00);
DEFINE_GUID(IID_IDirectInputDevice2A, 0x5944E682, 0xC92E, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00,
            0x00);
DEFINE_GUID(GUID_XAxis, 0xA36D02E0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_YAxis, 0xA36D02E1, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_ZAxis, 0xA36D02E2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RxAxis, 0xA36D02F4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RyAxis, 0xA36D02F5, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_RzAxis, 0xA36D02E3, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Slider, 0xA36D02E4, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_Button, 0xA36D02F0, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);
DEFINE_GUID(GUID_POV, 0xA36D02F2, 0xC9F3, 0x11CF, 0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00);

// The joystick state of c_dfDIJoystick: 80 bytes. Axes run 0 ... 65535; a POV rests at
// 0xFFFFFFFF; a held button reads 0x80.
typedef struct DIJOYSTATE {
    // The field order fixes the byte offsets a data format refers to: axes from 0, sliders from
    // 24, POVs from 32, buttons from 48, ending at 80.
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    // Test for the rest value before using a POV as an angle, as it would otherwise read as a huge
    // one.
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
} DIJOYSTATE, *LPDIJOYSTATE;
// Stops the build if a type or field change moves the layout away from the size the joystick
// format describes.
static_assert(sizeof(DIJOYSTATE) == 80);

// Maps one device object to a place in the caller's buffer: dwOfs is the byte offset there, so a
// button going to rgbButtons[5] has 48 + 5 = 53.
typedef struct _DIOBJECTDATAFORMAT {
    const GUID* pguid; // null matches an object of any kind
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
} DIOBJECTDATAFORMAT, *LPDIOBJECTDATAFORMAT;
typedef const DIOBJECTDATAFORMAT* LPCDIOBJECTDATAFORMAT;

// dwObjSize is the size of one rgodf entry, while dwDataSize is the size of the whole state
// record. dwNumObjs must match the length of the rgodf array; six axes, two sliders, four POVs and
// 32 buttons make 44.
typedef struct _DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    LPDIOBJECTDATAFORMAT rgodf;
} DIDATAFORMAT, *LPDIDATAFORMAT;
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;

// The joystick data format (six axes, two sliders, four POVs and 32 buttons into DIJOYSTATE).
extern const DIDATAFORMAT c_dfDIJoystick;

typedef struct DIDEVCAPS {
    // Set by the caller to sizeof(DIDEVCAPS) before GetCapabilities, as DirectInput tells record
    // versions apart by size.
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
} DIDEVCAPS, *LPDIDEVCAPS;

typedef struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    // The GUID to hand to CreateDevice; guidProduct names the model, which two attached joysticks
    // may share.
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    CHAR tszInstanceName[MAX_PATH];
    CHAR tszProductName[MAX_PATH];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
} DIDEVICEINSTANCEA, *LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
// Called once per device found; the LPVOID is the ref given to EnumDevices. Returning DIENUM_STOP
// ends the enumeration early, DIENUM_CONTINUE goes on.
typedef BOOL(STDMETHODCALLTYPE* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA, LPVOID);

// The interfaces in their slot order. Slots the joystick here has nothing for (objects,
// properties, buffered data, effects) answer DIERR_UNSUPPORTED.
struct IDirectInputDeviceA : public IUnknown {
    STDMETHOD(GetCapabilities)(LPDIDEVCAPS caps) PURE;
    STDMETHOD(EnumObjects)(LPVOID callback, LPVOID ref, DWORD flags) PURE;
    STDMETHOD(GetProperty)(REFGUID property, LPVOID header) PURE;
    STDMETHOD(SetProperty)(REFGUID property, LPCVOID header) PURE;
    STDMETHOD(Acquire)() PURE;
    STDMETHOD(Unacquire)() PURE;
    // The size has to agree with dwDataSize of the format set before, 80 for c_dfDIJoystick.
    STDMETHOD(GetDeviceState)(DWORD size, LPVOID data) PURE;
    STDMETHOD(GetDeviceData)(DWORD objectSize, LPVOID data, LPDWORD inOut, DWORD flags) PURE;
    STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT format) PURE;
    STDMETHOD(SetEventNotification)(HANDLE event) PURE;
    // Takes one of exclusive or nonexclusive together with one of foreground or background, such
    // as DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, 0xA.
    STDMETHOD(SetCooperativeLevel)(HWND window, DWORD flags) PURE;
    STDMETHOD(GetObjectInfo)(LPVOID info, DWORD object, DWORD how) PURE;
    STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA info) PURE;
    STDMETHOD(RunControlPanel)(HWND owner, DWORD flags) PURE;
    STDMETHOD(Initialize)(HINSTANCE instance, DWORD version, REFGUID guid) PURE;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile; a
    // reference is given up with Release.
    ~IDirectInputDeviceA() = default;
};
typedef IDirectInputDeviceA* LPDIRECTINPUTDEVICEA;

// Appends its slots after those of the base, so a pointer to it also serves as an
// IDirectInputDeviceA. Reordering or inserting a method in either struct would shift the slots for
// callers already built.
struct IDirectInputDevice2A : public IDirectInputDeviceA {
    STDMETHOD(CreateEffect)(REFGUID effect, LPCVOID params, LPVOID* out, LPUNKNOWN outer) PURE;
    STDMETHOD(EnumEffects)(LPVOID callback, LPVOID ref, DWORD type) PURE;
    STDMETHOD(GetEffectInfo)(LPVOID info, REFGUID effect) PURE;
    STDMETHOD(GetForceFeedbackState)(LPDWORD out) PURE;
    STDMETHOD(SendForceFeedbackCommand)(DWORD command) PURE;
    STDMETHOD(EnumCreatedEffectObjects)(LPVOID callback, LPVOID ref, DWORD flags) PURE;
    STDMETHOD(Escape)(LPVOID escape) PURE;
    // DI_OK after the device was read; DIERR_NOTACQUIRED before Acquire; DIERR_INPUTLOST when the
    // device went away (it is then unacquired).
    STDMETHOD(Poll)() PURE;
    STDMETHOD(SendDeviceData)(DWORD objectSize, LPCVOID data, LPDWORD inOut, DWORD flags) PURE;

protected:
    ~IDirectInputDevice2A() = default;
};
typedef IDirectInputDevice2A* LPDIRECTINPUTDEVICE2A;

struct IDirectInputA : public IUnknown {
    // An instance GUID from EnumDevices; DIERR_DEVICENOTREG for any other.
    STDMETHOD(CreateDevice)(REFGUID guid, LPDIRECTINPUTDEVICEA* device, LPUNKNOWN outer) PURE;
    STDMETHOD(EnumDevices)(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) PURE;
    // An absent device is reported as DI_NOTATTACHED, which is S_FALSE and passes SUCCEEDED;
    // compare with DI_OK instead.
    STDMETHOD(GetDeviceStatus)(REFGUID guid) PURE;
    STDMETHOD(RunControlPanel)(HWND owner, DWORD flags) PURE;
    STDMETHOD(Initialize)(HINSTANCE instance, DWORD version) PURE;

protected:
    ~IDirectInputA() = default;
};
typedef IDirectInputA* LPDIRECTINPUTA;

// Versions up to DIRECTINPUT_VERSION; a newer one gives DIERR_OLDDIRECTINPUTVERSION.
HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* out, LPUNKNOWN outer);
