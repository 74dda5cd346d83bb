// Device monikers and the system device enumerator: IMoniker (binding a device to its filter or
// its property bag, comparing two monikers, the display name), IEnumMoniker, IBindCtx,
// IPropertyBag, ICreateDevEnum, the pins' property set IKsPropertySet, and the ids of the device
// categories, pin categories and capture filters.
#pragma once

#include "oleauto.h"
#include "strmif.h"

DEFINE_GUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
DEFINE_GUID(IID_ICreateDevEnum, 0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86);
DEFINE_GUID(IID_IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93);

// The system device enumerator and the categories it lists.
DEFINE_GUID(CLSID_SystemDeviceEnum, 0x62BE5D10, 0x60EB, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
            0x86);
DEFINE_GUID(CLSID_VideoInputDeviceCategory, 0x860BB310, 0x5D01, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11,
            0xCE, 0x86);
DEFINE_GUID(CLSID_AudioInputDeviceCategory, 0x33D9A762, 0x90C8, 0x11D0, 0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11,
            0xCE, 0x86);
DEFINE_GUID(CLSID_AudioRendererCategory, 0xE0F158E1, 0xCB04, 0x11D0, 0xBD, 0x4E, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
            0x86);
// Kernel-streaming device classes: where the device-class keys of the registry list a device.
DEFINE_GUID(KSCATEGORY_CAPTURE, 0x65E8773D, 0x8F56, 0x11D0, 0xA3, 0xB9, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
DEFINE_GUID(KSCATEGORY_VIDEO, 0x6994AD05, 0x93EF, 0x11D0, 0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96);
DEFINE_GUID(KSCATEGORY_AUDIO_DEVICE, 0xFBF6F530, 0x07B9, 0x11D2, 0xA7, 0x1E, 0x00, 0x00, 0xF8, 0x00, 0x47,
            0x88);
DEFINE_GUID(KSCATEGORY_TVTUNER, 0xA799A800, 0xA46D, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0x24, 0x01, 0xDC, 0xD4);
DEFINE_GUID(KSCATEGORY_BDA_NETWORK_TUNER, 0x71985F48, 0x1CA1, 0x11D3, 0x9C, 0xC8, 0x00, 0xC0, 0x4F, 0x79,
            0x71, 0xE0);

// The pins' property set: AMPROPERTY_PIN_CATEGORY answers the pin's category (16 bytes).
DEFINE_GUID(AMPROPSETID_Pin, 0x9B00F101, 0x1567, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
#define AMPROPERTY_PIN_CATEGORY 0
#define AMPROPERTY_PIN_MEDIUM 1
#define KSPROPERTY_SUPPORT_GET 1
#define KSPROPERTY_SUPPORT_SET 2
DEFINE_GUID(PIN_CATEGORY_VIDEOPORT, 0xFB6C4285, 0x0353, 0x11D1, 0x90, 0x5F, 0x00, 0x00, 0xC0, 0xCC, 0x16,
            0xBA);

// The system's capture helpers: the tee that splits a capture stream into a capture and a
// preview output, and the renderer that drops what it receives.
DEFINE_GUID(CLSID_SmartTee, 0xCC58E280, 0x8AA1, 0x11D1, 0xB3, 0xF1, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5);
DEFINE_GUID(CLSID_NullRenderer, 0xC1F400A4, 0x3F08, 0x11D3, 0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37);
// The tee with one input and as many copying outputs as are connected.
DEFINE_GUID(CLSID_InfTee, 0xF8388A40, 0xD5BB, 0x11D0, 0xBE, 0x5A, 0x00, 0x80, 0xC7, 0x06, 0x56, 0x8E);

// The planar 4:2:0 picture with U before V.
DEFINE_GUID(MEDIASUBTYPE_I420, 0x30323449, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);

// IKsPropertySet's answers for a property or set it does not know.
#define E_PROP_ID_UNSUPPORTED static_cast<HRESULT>(0x80070490L)
#define E_PROP_SET_UNSUPPORTED static_cast<HRESULT>(0x80070492L)
#ifndef ERROR_DEV_NOT_EXIST
#define ERROR_DEV_NOT_EXIST 55L
#endif

// MPEG-2 video and program streams (hardware encoder cards), and their format types.
DEFINE_GUID(MEDIASUBTYPE_MPEG2_VIDEO, 0xE06D8026, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB,
            0xEA);
DEFINE_GUID(MEDIASUBTYPE_MPEG2_PROGRAM, 0xE06D8022, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB,
            0xEA);
DEFINE_GUID(FORMAT_MPEGVideo, 0x05589F82, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);
DEFINE_GUID(FORMAT_MPEG2Video, 0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA);

// A capture device's filter went (param1 the filter, param2 0 when removed, 1 when back).
#define EC_DEVICE_LOST 0x1F

struct IErrorLog;
struct IPropertyBag : public IUnknown {
    STDMETHOD(Read)(LPCOLESTR name, VARIANT* value, IErrorLog* log) PURE;
    STDMETHOD(Write)(LPCOLESTR name, VARIANT* value) PURE;

protected:
    ~IPropertyBag() = default;
};

struct IBindCtx : public IUnknown {
protected:
    ~IBindCtx() = default;
};
typedef IBindCtx* LPBC;

// A device's moniker: its filter (IBaseFilter) through BindToObject, its property bag
// ("FriendlyName", "DevicePath", "CLSID") through BindToStorage.
struct IMoniker : public IUnknown {
    STDMETHOD(BindToObject)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
    STDMETHOD(BindToStorage)(IBindCtx* context, IMoniker* left, REFIID riid, void** object) PURE;
    // S_OK when other names the same device, S_FALSE otherwise (E_INVALIDARG without one).
    STDMETHOD(IsEqual)(IMoniker* other) PURE;
    // The display name in task memory (the caller frees it with CoTaskMemFree).
    STDMETHOD(GetDisplayName)(IBindCtx* context, IMoniker* left, LPOLESTR* name) PURE;

protected:
    ~IMoniker() = default;
};

struct IEnumMoniker : public IUnknown {
    STDMETHOD(Next)(ULONG count, IMoniker** monikers, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMoniker** clone) PURE;

protected:
    ~IEnumMoniker() = default;
};

// S_FALSE with a null enumerator when the category holds no device.
struct ICreateDevEnum : public IUnknown {
    STDMETHOD(CreateClassEnumerator)(REFCLSID category, IEnumMoniker** enumerator, DWORD flags) PURE;

protected:
    ~ICreateDevEnum() = default;
};

struct IKsPropertySet : public IUnknown {
    STDMETHOD(Set)
    (REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData,
     DWORD dataLength) PURE;
    STDMETHOD(Get)
    (REFGUID set, DWORD id, LPVOID instanceData, DWORD instanceLength, LPVOID propertyData, DWORD dataLength,
     DWORD* returned) PURE;
    STDMETHOD(QuerySupported)(REFGUID set, DWORD id, DWORD* support) PURE;

protected:
    ~IKsPropertySet() = default;
};

HRESULT CreateBindCtx(DWORD reserved, IBindCtx** context);
