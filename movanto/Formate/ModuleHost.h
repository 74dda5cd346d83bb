// The one host object the outside modules are handed (WOXSetHost): the program's data a module may
// ask for (arrangement, video properties, folders, names, log levels), requesters and help shown
// for a module, and a module's log lines written into the program's loggers. It may be called from
// any thread; it keeps no state besides its reference count.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <cstddef>
#include <cstdint>

DEFINE_GUID(IID_IWOXHostComm, 0xD98D117A, 0xFB42, 0x4AD4, 0xBE, 0x22, 0xFC, 0x5E, 0x48, 0xD8, 0x2D, 0xA1);
DEFINE_GUID(IID_IWOXLogDelegator, 0xCE32BB15, 0x896D, 0x4F10, 0xA4, 0xF6, 0xAC, 0x5B, 0x37, 0xD6, 0xE5, 0x9D);

// The video properties a module asks for: the caller sets the size and the request mask; only the
// fields whose bit is set are written. The layout crosses into modules and is fixed (64 bytes).
#pragma pack(push, 4)
struct HostVideoProperties {
    uint32_t size = 64;
    int32_t width = 0;        // 0x100
    int32_t height = 0;       // 0x100
    int32_t largeVideo = 0;   // 0x1000
    double aspectRatio = 0;   // 0x400
    double frameRate = 0;     // 0x200
    int32_t reserved32 = 0;   // 0x800
    int32_t standard = 0;     // 0x4000: 1 PAL, 2 NTSC
    int32_t sampleRate = 0;   // 0x8000
    int32_t channels = 0;     // 0x10000
    uint8_t unused48[8] = {};
    int32_t reserved56 = 0;   // 0x2000
    uint32_t request = 0;
};
#pragma pack(pop)
static_assert(sizeof(HostVideoProperties) == 64 && offsetof(HostVideoProperties, aspectRatio) == 16 &&
              offsetof(HostVideoProperties, reserved56) == 56 && offsetof(HostVideoProperties, request) == 60);

#define HVP_SIZE 0x100u
#define HVP_FRAME_RATE 0x200u
#define HVP_ASPECT 0x400u
#define HVP_RESERVED32 0x800u
#define HVP_LARGE_VIDEO 0x1000u
#define HVP_RESERVED56 0x2000u
#define HVP_STANDARD 0x4000u
#define HVP_SAMPLE_RATE 0x8000u
#define HVP_CHANNELS 0x10000u

// A requester a module asks the host to show (parameter 14). The texts are pointers of the
// platform's width; size must be sizeof(HostRequest).
struct HostRequest {
    uint32_t size = sizeof(HostRequest);
    uint32_t flags = 0; // bit 0: check-box state in and out; one of the two kinds below
    const char* message = nullptr;
    const char* checkText = nullptr;
    const char* rememberKey = nullptr;
    const char* buttons[4] = {};
    int32_t chosen = -1; // out
};
#define HOST_REQUEST_CHECKED 0x1u
#define HOST_REQUEST_REMEMBERED 0x800000u // a don't-show-again box, its answer kept under rememberKey
#define HOST_REQUEST_CHECKBOX 0x1000000u  // a plain check box with checkText

// Parameter types of the host's IWOXParameter.
#define HOST_PARAM_TEXT 1u
#define HOST_PARAM_WORDS 3u
#define HOST_PARAM_BYTE 4u
#define HOST_PARAM_RECORD 5u
#define HOST_PARAM_REQUEST 10u

struct IWOXHostComm : public IUnknown {
    // Kind 1: the current arrangement; kind 2: null; other kinds leave *object alone.
    STDMETHOD(GetHostObject)(uint32_t kind, void** object) PURE;
    // S_OK, S_FALSE when the given arrangement is not an open one (defaults used), E_FAIL for a
    // null record or a wrong size.
    STDMETHOD(GetVideoProperties)(const void* arrangement, HostVideoProperties* properties) PURE;
};

struct IWOXLogDelegator : public IUnknown {
    // Channel 1 "WOX3D-World", 2 "new VFX Plugins"; raised marks the line. E_FAIL otherwise.
    STDMETHOD(LogForModule)(uint32_t channel, BOOL raised, const char* text) PURE;
};

// The program's one host object (its primary interface); never destroyed.
IWOXHostComm* GetHostCommObject();

// 1 PAL, 2 NTSC for a frame size of one of the television standards, else 0.
int32_t IsVideoStandardSize(int32_t width, int32_t height);
