// DirectDraw 7 as the program asks it of the built-in "ddraw.dll" (LoadLibrary("ddraw") and
// GetProcAddress): the monitors as DirectDraw devices, their driver capabilities (no hardware
// overlay here) and the vertical blank of the presenter's refresh clock.
#pragma once

#include <unknwn.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#ifndef DD_OK
#define DD_OK 0
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDWAITVB_BLOCKBEGIN 0x00000001u
#define DDWAITVB_BLOCKEND 0x00000004u
#endif
#define DDERR_INVALIDDIRECTDRAWGUID static_cast<HRESULT>(0x88760231u)
#define DDCAPS_OVERLAY 0x00000800u
#define DDENUM_ATTACHEDSECONDARYDEVICES 0x00000001u

DEFINE_GUID(IID_IDirectDraw7, 0x15E65EC0, 0x3B9C, 0x11D2, 0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B);

// The driver capabilities (the 380-byte DirectX 7 record).
struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps; // DDCAPS_OVERLAY when the device has a hardware overlay
    DWORD dwCaps2;
    DWORD dwCKeyCaps;
    DWORD dwFXCaps;
    DWORD dwFXAlphaCaps;
    DWORD dwPalCaps;
    DWORD dwSVCaps;
    DWORD dwAlphaDepths[6];
    DWORD dwZBufferBitDepths;
    DWORD dwVidMemTotal;
    DWORD dwVidMemFree;
    DWORD dwMaxVisibleOverlays;
    DWORD dwCurrVisibleOverlays;
    DWORD dwRest[76];
};
static_assert(sizeof(DDCAPS) == 380, "the DirectX 7 capability record has 380 bytes");
static_assert(offsetof(DDCAPS, dwMaxVisibleOverlays) == 68, "overlay counts at 68 and 72");

// The members the program calls.
struct IDirectDraw7 : public IUnknown {
    // Either record may be null; a record's dwSize must be 380.
    STDMETHOD(GetCaps)(DDCAPS* driverCaps, DDCAPS* emulationCaps) PURE;
    STDMETHOD(GetMonitorFrequency)(LPDWORD frequency) PURE;
    STDMETHOD(GetVerticalBlankStatus)(LPBOOL inVerticalBlank) PURE;
    // Blocks until the blank begins (DDWAITVB_BLOCKBEGIN) or ends (DDWAITVB_BLOCKEND).
    STDMETHOD(WaitForVerticalBlank)(DWORD flags, HANDLE event) PURE;
};

// The entry points of "ddraw.dll". The enumeration calls back once per monitor, the primary
// first with a null GUID; a callback answering FALSE ends it. DirectDrawCreateEx takes null or
// a GUID the enumeration gave and IID_IDirectDraw7.
typedef BOOL (*LPDDENUMCALLBACKEXA)(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context,
                                    HMONITOR monitor);
typedef HRESULT (*LPDIRECTDRAWENUMERATEEXA)(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags);
typedef HRESULT (*LPDIRECTDRAWCREATEEX)(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer);
