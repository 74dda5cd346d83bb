// The display modes' interfaces as the render entry calls them. The modes themselves belong to
// the video preview; the identifiers, records and call order here are what painting relies on.
// The paint interface is IWOXVideoModePaint (video/Video1.h).
#pragma once

#include "frames/VideoFrame.h"
#include "video/Video1.h"

#include <cstddef>
#include <cstdint>

// A mode's description: window, device kind (6: a mode with GPU composition), output rectangle
// and name; size set to 144 by the caller.
struct VideoModeDescription {
    uint32_t vmd_Size;
    uint32_t vmd_DeviceKind;
    HWND vmd_Window;
    RECT vmd_Rect;
    char vmd_Name[96];
    uint32_t vmd_Reserved[4];
};
static_assert(sizeof(VideoModeDescription) == 144, "the description record has 144 bytes");

// What a mode can do; size set to 20 by the caller. Flags bit 0x8: the mode scales frames itself.
struct VideoModeCapabilities {
    uint32_t vmc_Size;
    uint8_t vmc_Flags;
    uint8_t vmc_Pad[3];
    uint32_t vmc_Reserved[3];
};
static_assert(sizeof(VideoModeCapabilities) == 20, "the capability record has 20 bytes");
#define VMC_SCALES_ITSELF 0x8u
#define VMC_WANTS_MULTIPLE4 0x40u // frames in multiples of 4 pixels

DEFINE_GUID(IID_IWOXVideoModeInfo, 0x8F76446B, 0x81CF, 0x40A0, 0x8C, 0xDD, 0x3A, 0x62, 0xDB, 0xF1, 0xA7,
            0x50);
struct IWOXVideoModeInfo : public IUnknown {
    STDMETHOD(GetDescription)(VideoModeDescription* description) PURE;
    STDMETHOD(GetCapabilities)(VideoModeCapabilities* capabilities) PURE;

protected:
    ~IWOXVideoModeInfo() = default;
};

// Device actions: a 104-byte record whose first word is its size; a target's four words lie at
// offsets 84 to 96. Actions 3 and 4 prepare a target and make it current.
struct VideoDeviceActionRecord {
    uint32_t vda_Size;
    uint32_t vda_Words[20];
    uint32_t vda_Target[4];
    uint32_t vda_Tail;
};
static_assert(sizeof(VideoDeviceActionRecord) == 104, "the device-action record has 104 bytes");
static_assert(offsetof(VideoDeviceActionRecord, vda_Target) == 84, "the target starts at offset 84");
#define VIDEO_DEVICE_ACTION_PREPARE 3u
#define VIDEO_DEVICE_ACTION_SELECT 4u

DEFINE_GUID(IID_IWOXVideoModeDeviceActions, 0xCE89FC25, 0xE0C7, 0x43E0, 0x9A, 0xDD, 0x60, 0xEF, 0x72, 0x41,
            0x28, 0x04);
struct IWOXVideoModeDeviceActions : public IUnknown {
    STDMETHOD(DoDeviceAction)(VideoDeviceActionRecord* record, DWORD action) PURE;

protected:
    ~IWOXVideoModeDeviceActions() = default;
};

// A frame that holds one picture per output target.
DEFINE_GUID(IID_IWOXVideoFrameTargets, 0x23FBDA04, 0x00B3, 0x471A, 0x99, 0x98, 0x02, 0x3C, 0x33, 0xEC, 0x5B,
            0x7B);
struct IWOXVideoFrameTargets : public IUnknown {
    STDMETHOD(GetFrameForTarget)(const uint32_t target[4], IWOXVideoFrame** frame) PURE;

protected:
    ~IWOXVideoFrameTargets() = default;
};

// Told of a format change (value 3).
DEFINE_GUID(IID_IWOXVideoModeFormatNotify, 0x2277246E, 0xFB3D, 0x452F, 0x8D, 0x5A, 0x13, 0x15, 0x25, 0x84,
            0x11, 0x00);
struct IWOXVideoModeFormatNotify : public IUnknown {
    STDMETHOD(Notify)(DWORD value) PURE;

protected:
    ~IWOXVideoModeFormatNotify() = default;
};

// The asynchronous display and GPU frame cache of a mode.
DEFINE_GUID(IID_IWOXVideoModeAsyncDisplay, 0xF88D55CF, 0x9BEE, 0x4D70, 0x90, 0xFD, 0x36, 0xDD, 0xEA, 0xBC,
            0x6B, 0x8B);
struct IWOXVideoModeAsyncDisplay : public IUnknown {
    STDMETHOD(QueryCapability)() PURE;
    STDMETHOD(Show)(LONG frame, LONG first, LONG last, DWORD flags) PURE;

protected:
    ~IWOXVideoModeAsyncDisplay() = default;
};

// GPU composition: surfaces named by identifier.
DEFINE_GUID(IID_IWOXVideoModeGpu, 0xAF2FAF37, 0x21DF, 0x452F, 0xBE, 0x5F, 0xBD, 0xA8, 0xED, 0xE8, 0x3D, 0x83);
DEFINE_GUID(IID_IWOXVideoModeGpuOverlayStage, 0x4A24BCC7, 0x203B, 0x439D, 0xA0, 0xE9, 0xE0, 0x00, 0xC2, 0xFD,
            0xA1, 0x97);
DEFINE_GUID(GUID_VideoModeOutputSurface, 0x64F855A6, 0xBEAF, 0x4EC6, 0x84, 0x31, 0x54, 0x06, 0x2F, 0x4F, 0x15,
            0xAA);
struct IWOXVideoModeGpu : public IUnknown {
    STDMETHOD(BeginSurface)(REFGUID surface) PURE;
    STDMETHOD(EndSurface)(REFGUID surface) PURE;
    STDMETHOD(QueryObject)(REFIID riid, DWORD value, IUnknown** object) PURE;
    STDMETHOD(SetParameter)(const DWORD block[5], const void* data) PURE;
    STDMETHOD(QueryCapability)() PURE;
    STDMETHOD(Upload)(REFGUID surface, IWOXVideoFrame* frame) PURE;
    STDMETHOD(Draw)(REFGUID surface) PURE;
    STDMETHOD(GetAsFrame)(REFGUID surface, IWOXVideoFrame** frame) PURE;

protected:
    ~IWOXVideoModeGpu() = default;
};
