// What a capture device is, from its moniker: the kind (Video for Windows driver, software
// filter, WDM device; display, IEEE 1394, DV, USB; with a TV tuner), whether it is present,
// whether it is an audio source or a DV device, what types its capture pins offer, its tuner
// properties, and the names of media subtypes. Free functions of the GUI thread.
#pragma once

#include <windows.h>
#include <afx.h>

#include <dshow.h>

#include <cstdint>

// The kind flags of a device.
#define DEVICE_KIND_LOW_MASK 0x0Fu
#define DEVICE_KIND_WDM 0x1u
#define DEVICE_KIND_SOFTWARE 0x2u
#define DEVICE_KIND_VFW 0x3u
#define DEVICE_KIND_DISPLAY 0x70u
#define DEVICE_KIND_1394 0x80u
#define DEVICE_KIND_DV 0x280u
#define DEVICE_KIND_USB 0x90u
#define DEVICE_KIND_TV_TUNER 0x100u

// The reserved device handle of an entry without a device of its own (its sound comes with the
// video device): it stands where a moniker would, and names no device.
constexpr uintptr_t kNoOwnDeviceHandle = 291;
// False for a null moniker and for the reserved handle; every function below answers "no
// device" (empty, 0, false or E_POINTER) for them.
bool IsDeviceMoniker(IMoniker* moniker);

CString GetMonikerDisplayName(IMoniker* moniker);
CString GetMonikerFriendlyName(IMoniker* moniker);
// The device's "Device Parameters" key below the class key (read access; the caller closes
// it) and the device key name relative to the class key. E_POINTER without a moniker, E_FAIL
// when neither key name opens, else 0.
HRESULT OpenDeviceParametersKey(IMoniker* moniker, const char* classKey, CString* deviceKeyName, HKEY* key);
// The "DeviceInstance" of the device's interface under the capture, BDA tuner or TV tuner
// class; empty when anything is missing.
CString GetCaptureDeviceInstance(IMoniker* moniker);
CString GetBdaTunerDeviceInstance(IMoniker* moniker);
CString GetTvTunerDeviceInstance(IMoniker* moniker);
// The registry key of a device class ("SYSTEM\CurrentControlSet\Control\DeviceClasses\{...}").
CString DeviceClassKey(REFGUID deviceClass);

// The kind flags (0 for a null moniker); the kind of a display name and instance path alone.
DWORD GetDeviceKind(IMoniker* moniker);
DWORD GetDeviceKindLow(IMoniker* moniker);
DWORD DeviceKindOfNames(const char* displayName, const char* deviceInstance, bool sharesTvTuner);

int IsDevicePresent(IMoniker* moniker, REFGUID deviceClass, CString* displayName);
int IsAudioCaptureSource(IMoniker* moniker);
bool HasTvTuner(IMoniker* moniker);
bool HasBDATuner(IMoniker* moniker);
bool HasAudioRendererOfSameName(IMoniker* moniker);
// Whether two device instances name the same device: never for an empty one.
bool SameDeviceInstance(const CString& a, const CString& b);
HRESULT FindMatchingDevice(REFGUID category, IMoniker* moniker);
int DeviceHasOutputMediaType(IMoniker* moniker, AM_MEDIA_TYPE mediaTemplate);
int IsDVDevice(IMoniker* moniker);
CString GetFilterFileOfMoniker(IMoniker* moniker);
CString GetMediaSubtypeName(REFGUID subtype, bool stripPrefix);

HRESULT KsPropertySet(IBaseFilter* filter, REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                      LPVOID data, DWORD dataSize);
HRESULT KsPropertyGet(IBaseFilter* filter, REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                      LPVOID data, DWORD dataSize, DWORD* returned);
HRESULT GetTunerModeCaps(IBaseFilter* filter, BYTE* buffer56);
HRESULT SetTunerFrequency(IBaseFilter* filter, BYTE* buffer56);
HRESULT GetTunerStatus(IBaseFilter* filter, BYTE* buffer40);
