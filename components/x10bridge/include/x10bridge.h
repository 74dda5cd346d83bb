// The X10 bridge: the in-process COM component "x10bridge.dll" of the component folder that
// reaches an X10 radio receiver. The program uses two operations of its interface (slots 9 and
// 10 of the table): registering an event callback and asking whether the receiver is ready.
#pragma once

#include "oleauto.h"
#include "unknwn.h"

// {E1F09F1F-1628-4819-9C46-4F767B43197A}
inline constexpr CLSID CLSID_X10Bridge = {0xE1F09F1F, 0x1628, 0x4819, {0x9C, 0x46, 0x4F, 0x76, 0x7B, 0x43, 0x19, 0x7A}};
// {04C88E09-2254-496C-A133-2BACAA4454A6}
inline constexpr IID IID_IX10Bridge = {0x04C88E09, 0x2254, 0x496C, {0xA1, 0x33, 0x2B, 0xAC, 0xAA, 0x44, 0x54, 0xA6}};

// An event: the context given at registration and seven values; the first is the event kind
// ("recvrf" for a received radio key), the third the key's code text, the fourth its state, the
// fifth the time stamp "day.month.year hour:minute:second".
typedef void (*X10EventCallback)(void* context, VARIANT v1, VARIANT v2, VARIANT v3, VARIANT v4, VARIANT v5,
                                 VARIANT v6, VARIANT v7);

// Slots 4 to 7 keep an automation interface's places; the bridge does not offer them (E_NOTIMPL).
struct IX10Bridge : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, DWORD locale, void** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, void* names, UINT count, DWORD locale,
                                                    LONG* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params,
                                             VARIANT* result, void* exception, UINT* argError) = 0;
    // Slot 8: the number of events delivered since the bridge was made.
    virtual HRESULT STDMETHODCALLTYPE GetEventCount(LONG* count) = 0;
    // Slot 9: events go to callback(context, ...) on the registering thread; a null callback ends them.
    virtual HRESULT STDMETHODCALLTYPE RegisterCallback(X10EventCallback callback, void* context) = 0;
    // Slot 10: VARIANT_TRUE when the receiver is ready.
    virtual HRESULT STDMETHODCALLTYPE GetReady(VARIANT_BOOL* ready) = 0;
};
