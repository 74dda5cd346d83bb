// The user-interface callback the program hands the modules it calls (readers, writers,
// plug-ins): status text, a progress display, cancelling, messages, and a second interface for a
// few questions of modules. The program's own implementation lives with the video effects.
#pragma once

#include <unknwn.h>

#include <cstdint>

// {CED48C11-2DEA-406B-AB3D-3A688D76A7A9}
DEFINE_GUID(IID_IWOXUserInterfaceCallback, 0xCED48C11, 0x2DEA, 0x406B, 0xAB, 0x3D, 0x3A, 0x68, 0x8D, 0x76,
            0xA7, 0xA9);
// {3D3ABAA9-324F-4367-879E-64E6A0EA29D3}
DEFINE_GUID(IID_IWOXUserInterfaceCallback2, 0x3D3ABAA9, 0x324F, 0x4367, 0x87, 0x9E, 0x64, 0xE6, 0xA0, 0xEA,
            0x29, 0xD3);

// SetMode flags.
#define UIC_MODE_NO_ESCAPE 0x8u
#define UIC_SET_CONTINUE_RESULT 0x10u
#define UIC_SET_PROGRESS_SCALE 0x20u
#define UIC_GET_CONTINUE_RESULT 0x80u

// CheckContinue's answer when the user pressed Escape.
#define UIC_E_CANCELLED static_cast<HRESULT>(0x80040006L)

struct IWOXUserInterfaceCallback : public IUnknown {
    // A positive length shows nothing.
    STDMETHOD(SetStatusText)(const char* text, int32_t length) PURE;
    STDMETHOD(OpenProgress)(const char* text, void* object, uint32_t flags) PURE;
    // A value of 0..1000; a negative value is a step relative to the last.
    STDMETHOD(SetProgress)(int32_t value) PURE;
    STDMETHOD(CloseProgress)() PURE;
    STDMETHOD(CloseUI)() PURE;
    // Negative when the work is to stop.
    STDMETHOD(CheckContinue)() PURE;
    STDMETHOD(ShowUserMessage)(const char* text, int32_t kind) PURE;
    STDMETHOD(SetMode)(uint32_t flags, void* data, int32_t size) PURE;
};

struct IWOXUserInterfaceCallback2 : public IUnknown {
    STDMETHOD(QueryModuleDecision)(int32_t question, void* data) PURE;
    // With no buffer the size needed is stored in *size; else up to *size - 2 characters.
    STDMETHOD(GetModuleText)(int32_t textId, char* buffer, int32_t* size) PURE;
};
