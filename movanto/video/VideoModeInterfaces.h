// The display modes' interfaces as the render entry calls them. The modes themselves belong to
// the video preview; the identifiers, records and call order here are what painting relies on.
// The paint interface is IWoxPlaybackVideoMode (video/Video1.h).
#pragma once

#include "frames/VideoFrame.h"
#include "video/Video1.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <objbase.h>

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

// Device actions 3 and 4 prepare a target (the device whose id is the target's four words) and
// make it current: the modes' IWoxVideoModeOutputDevice, below.
#define VIDEO_DEVICE_ACTION_PREPARE 3u
#define VIDEO_DEVICE_ACTION_SELECT 4u
DEFINE_GUID(IID_IWOXVideoModeDeviceActions, 0xCE89FC25, 0xE0C7, 0x43E0, 0x9A, 0xDD, 0x60, 0xEF, 0x72, 0x41,
            0x28, 0x04);

// A frame that holds one picture per output target.
DEFINE_GUID(IID_IWOXVideoFrameTargets, 0x23FBDA04, 0x00B3, 0x471A, 0x99, 0x98, 0x02, 0x3C, 0x33, 0xEC, 0x5B,
            0x7B);
struct IWOXVideoFrameTargets : public IUnknown {
    STDMETHOD(GetFrameForTarget)(const uint32_t target[4], IWOXVideoFrame** frame) PURE;

protected:
    ~IWOXVideoFrameTargets() = default;
};

// Told of a format change (value 3): the DirectShow modes' interface (IID_IWoxDShowVideoMode).
DEFINE_GUID(IID_IWOXVideoModeFormatNotify, 0x2277246E, 0xFB3D, 0x452F, 0x8A, 0x7D, 0x5A, 0x13, 0x15, 0x25,
            0x84, 0x11);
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
DEFINE_GUID(IID_IWOXVideoModeGpu, 0xAF2FAF37, 0x21DF, 0x455D, 0xBE, 0x5F, 0xBD, 0xA8, 0xED, 0xE8, 0x3D, 0x83);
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

// ---------------------------------------------------------------------------------------------
// The modes' own contract: every display mode implements IWoxVideoMode; playback modes also
// IWoxPlaybackVideoMode, modes with several output windows IWoxVideoModeOutputDevice. Records
// begin with their size, the native sizeof; handles and pointers have the native width, so only
// the fields before the first handle sit at fixed offsets.

DEFINE_GUID(IID_IWoxVideoMode, 0xB2E7C064, 0xDC67, 0x4CD8, 0xBB, 0x59, 0x49, 0xCD, 0xF8, 0xB7, 0x15, 0xD3);
DEFINE_GUID(IID_IWoxPlaybackVideoMode, 0xA75E072E, 0x4AB0, 0x4837, 0xA4, 0xC6, 0x25, 0x9A, 0x30, 0x14, 0x04,
            0xD9);
DEFINE_GUID(IID_IWoxVideoModeOutputDevice, 0xCE89FC25, 0xE0C7, 0x43E0, 0x9A, 0xDD, 0x60, 0xEF, 0x72, 0x41,
            0x28, 0x04);
DEFINE_GUID(IID_IWoxDShowVideoMode, 0x2277246E, 0xFB3D, 0x452F, 0x8A, 0x7D, 0x5A, 0x13, 0x15, 0x25, 0x84,
            0x11);
DEFINE_GUID(IID_IWoxPlaybackVideoModeNotify, 0xE9F42C46, 0xDEED, 0x4C59, 0xA5, 0xF3, 0xB1, 0xB6, 0x12, 0x54,
            0x9F, 0x34);
DEFINE_GUID(IID_IWoxVideoModeLock, 0x9FE69927, 0x1EF7, 0x4700, 0xBF, 0xF2, 0x16, 0xEB, 0x23, 0x88, 0x6A,
            0xF4);
// The media subtype a mode shows by default.
DEFINE_GUID(MEDIASUBTYPE_VideoModeYUY2, 0x32595559, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
            0x71);

// Mode types; -2 asks for the program's default, -1 is no mode.
#define VIDEO_MODE_VFW 0
#define VIDEO_MODE_DSHOW_VMR9 3
#define VIDEO_MODE_DSHOW_OVERLAY 4
#define VIDEO_MODE_DSHOW_DEFAULT_RENDERER 5
#define VIDEO_MODE_D3D_DRAW 6
#define VIDEO_MODE_DEFAULT (-2)
#define VIDEO_MODE_NONE (-1)

// Which fields of VideoModeParams a call reads or writes.
#define VMP_DEINTERLACE_MODE 0x1u
#define VMP_PITCH 0x2u
#define VMP_WINDOW_RECT 0x4u
#define VMP_VISIBLE_RECT 0x8u
#define VMP_FRAME_RECT 0x10u
#define VMP_COLOUR_FORMAT 0x20u
#define VMP_ASPECT_RATIO 0x40u
#define VMP_OWNER_WINDOW 0x80u
#define VMP_MODE_TYPE 0x200u
#define VMP_OUTPUT_KIND 0x400u
#define VMP_INTERLACE_FLAGS 0x800u
#define VMP_FRAME_RATE 0x1000u
#define VMP_DISPLAY_FLAGS 0x2000u
#define VMP_RESERVED_A 0x8000u
#define VMP_RESERVED_B 0x10000u
#define VMP_SETTINGS_KIND 0x20000u
#define VMP_ALL 0x3BEFFu
// The fields a device record is made from.
#define VMP_DEVICE_FIELDS                                                                                    \
    (VMP_WINDOW_RECT | VMP_VISIBLE_RECT | VMP_FRAME_RECT | VMP_ASPECT_RATIO | VMP_OWNER_WINDOW)

// displayFlags: keep the picture's aspect ratio (fitted with bars); set by capture owners.
#define VMP_FLAG_KEEP_ASPECT 0x100000u
#define VMP_FLAG_CAPTURE_REQUEST 0x2000000u
#define VMP_STORED_PROPERTY_FLAGS 0xFFFFFu

#define VM_OUTPUT_CAPTURE_PREVIEW 1
#define VM_OUTPUT_PLAYBACK 2
#define VM_SETTINGS_CAPTURE 1
#define VM_SETTINGS_PLAYBACK 2

struct VideoModeParams {
    uint32_t cbSize;
    uint32_t validMask;
    GUID deinterlaceMode;
    int32_t pitch;
    RECT windowRect;
    RECT visibleRect;
    RECT frameRect;
    GUID colourFormat;
    uint32_t reserved0;
    double aspectRatio;
    HWND ownerWindow;
    uint32_t displayFlags;
    double frameRate;
    uint32_t interlaceFlags;
    int32_t ModeType;
    int32_t OutputKind;
    uint32_t reservedA;
    uint32_t reservedB;
    int32_t SettingsKind;
};
static_assert(sizeof(RECT) == 16 && sizeof(GUID) == 16, "rectangles and GUIDs have 16 bytes");
static_assert(offsetof(VideoModeParams, validMask) == 4);
static_assert(offsetof(VideoModeParams, deinterlaceMode) == 8);
static_assert(offsetof(VideoModeParams, pitch) == 24);
static_assert(offsetof(VideoModeParams, windowRect) == 28);
static_assert(offsetof(VideoModeParams, visibleRect) == 44);
static_assert(offsetof(VideoModeParams, frameRect) == 60);
static_assert(offsetof(VideoModeParams, colourFormat) == 76);
static_assert(offsetof(VideoModeParams, aspectRatio) == 96);
static_assert(offsetof(VideoModeParams, ownerWindow) == 104);
static_assert(sizeof(void*) == 4 || sizeof(VideoModeParams) != 144,
              "the 32-bit size is never the native one");

struct VideoOutputDeviceInfo {
    uint32_t cbSize;
    uint32_t reserved;
    RECT sourceRect;
    double viewWindow[4]; // left, top, right, bottom, normalised; {0, 0, 1, 1} = all
    double aspectRatio;
    RECT windowRect;
    HWND window;
    GUID deviceId;
    uint32_t primary;
};
static_assert(offsetof(VideoOutputDeviceInfo, sourceRect) == 8);
static_assert(offsetof(VideoOutputDeviceInfo, viewWindow) == 24);
static_assert(offsetof(VideoOutputDeviceInfo, aspectRatio) == 56);
static_assert(offsetof(VideoOutputDeviceInfo, windowRect) == 64);
static_assert(offsetof(VideoOutputDeviceInfo, window) == 80);
static_assert(sizeof(void*) == 4 || sizeof(VideoOutputDeviceInfo) != 104);

// Request bits and the capability bits the program reads.
#define VMC_REQUEST_COLOUR_FORMATS 0x1u
#define VMC_REQUEST_CAPS 0x2u
#define VMC_REQUEST_DEINTERLACE_MODES 0x4u
#define VMC_DEINTERLACE 0x1u
#define VMC_CAPTURE_PREVIEW 0x2u
#define VMC_PLAYBACK 0x4u

struct VideoModeCaps {
    uint32_t cbSize;
    uint32_t request;
    uint32_t caps;
    GUID* list;
    uint32_t count;
};
static_assert(offsetof(VideoModeCaps, request) == 4);
static_assert(offsetof(VideoModeCaps, caps) == 8);
static_assert(sizeof(void*) == 4 || sizeof(VideoModeCaps) != 20);

// Device actions; a mode answers E_NOTIMPL for those it does not support.
#define VMD_ADD 0
#define VMD_UPDATE 1
#define VMD_REMOVE 2
#define VMD_GET 3
#define VMD_ACTIVATE 4
#define VMD_GET_ACTIVE 5
#define VMD_PLAYBACK_STARTS 8
#define VMD_PLAYBACK_STOPPED 9
#define VMD_REPAINT 10

struct IWoxVideoModeLock : public IUnknown {
    // Waits without limit while dispatching sent messages; 0.
    STDMETHOD(Lock)() PURE;
    STDMETHOD(Unlock)() PURE;

protected:
    ~IWoxVideoModeLock() = default;
};

struct IWoxVideoMode : public IUnknown {
    STDMETHOD(Create)(VideoModeParams* params, int createFlags, IWoxVideoModeLock* lock) PURE;
    STDMETHOD(Close)(int partsMask) PURE; // 31 releases everything
    STDMETHOD(Notify)(int flags) PURE;
    STDMETHOD(GetCapabilities)(VideoModeCaps* caps) PURE;
    STDMETHOD(GetParams)(VideoModeParams* params) PURE;
    STDMETHOD(SetParams)(VideoModeParams* params) PURE;
    STDMETHOD(GetDeinterlaceModeName)(const GUID* mode, char* buffer, int size) PURE;

protected:
    ~IWoxVideoMode() = default;
};

// IWoxPlaybackVideoMode, the paint interface, is in video/Video1.h (the engine calls it too).

struct IWoxVideoModeOutputDevice : public IUnknown {
    STDMETHOD(DoDeviceAction)(VideoOutputDeviceInfo* device, int action) PURE;
    STDMETHOD(Reserved)() PURE; // E_NOTIMPL

protected:
    ~IWoxVideoModeOutputDevice() = default;
};
using IWOXVideoModeDeviceActions = IWoxVideoModeOutputDevice;

struct IWoxPlaybackVideoModeNotify : public IUnknown {
    STDMETHOD(SetNotifySink)(const GUID* deviceId, IUnknown* sink) PURE;

protected:
    ~IWoxPlaybackVideoModeNotify() = default;
};

// Graph information handed to a DirectShow mode: flags bit 0 = a filter graph is given.
struct VideoModeGraphInfo {
    uint32_t reserved;
    uint32_t flags;
    IUnknown* filterGraph;
};

// The DirectShow media type (dshow's strmif.h).
typedef struct _AMMediaType AM_MEDIA_TYPE;

// Its first method is the format-change notice (IWOXVideoModeFormatNotify, one IID for both).
struct IWoxDShowVideoMode : public IWOXVideoModeFormatNotify {
    STDMETHOD(SetGraphInfo)(VideoModeGraphInfo* info) PURE;
    STDMETHOD(GetInputFilter)(IUnknown** filter) PURE;
    STDMETHOD(GetRendererFilter)(IUnknown** filter) PURE;
    STDMETHOD(BuildGraph)(int flags) PURE;
    // A complete copy of the type the mode offers its renderer, format block included, which the
    // caller frees (FreeMediaType).
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE* type) PURE;
    // A timer code of the mode's own (the 100 ms poll timer sends 3).
    STDMETHOD(OnTimer)(int code) PURE;

protected:
    ~IWoxDShowVideoMode() = default;
};

// The hardware mixer's interface (the mode of type 6 from its outside module). Its first two
// operations are the engine's view of it, IWOXVideoModeAsyncDisplay; the frame queue follows:
// frames committed under their numbers wait there until shown. The program calls the status
// query (slot 6), the capacity (slot 7) and the options (slot 10).
DEFINE_GUID(IID_IWoxHardwareVideoMixer, 0xF88D55CF, 0x9BEE, 0x4D70, 0x90, 0xFD, 0x36, 0xDD, 0xEA, 0xBC, 0x6B,
            0x8B);
// Options of slot 10.
#define HVM_OPTION_FRAME_QUEUE 0x1u   // "UseDynamicFrameCache"
#define HVM_OPTION_VBLANK_WAIT 0x2u   // "UseVBIWaitForVideoPlayback"
#define HVM_OPTION_POST_REPAINTS 0x4u // repaint requests are posted to the owner
struct IWoxHardwareVideoMixer : public IWOXVideoModeAsyncDisplay {
    // Empties the frame queue.
    STDMETHOD(ResetFrameQueue)() PURE;
    // The state word (1 once the mode is created; may be null) and the free places of the queue.
    STDMETHOD(GetQueueStatus)(DWORD* state, int* freeSlots) PURE;
    // The places of the queue; 0 or less: the mixer's own number.
    STDMETHOD(SetQueueCapacity)(DWORD reserved, int frames) PURE;
    // Keeps a reference to the frame under its number (the oldest goes when the queue is full).
    STDMETHOD(CommitFrame)(LONG frameNumber, IWOXVideoFrame* frame) PURE;
    // The number of the frame in a place of the queue (E_INVALIDARG past its end).
    STDMETHOD(GetQueuedFrameNumber)(int slot, LONG* frameNumber) PURE;
    STDMETHOD(SetOptions)(DWORD reserved, DWORD flags) PURE;

protected:
    ~IWoxHardwareVideoMixer() = default;
};

// The interface through which a mode takes the program's video-mode listener (slot 5 with a
// record that is zero but for its last field, the listener). The listener is the program's
// IWOXUserInterfaceCallback (core/UserInterfaceCallback.h): its SetMode tells whether frames are
// drawn by the processor (1) or the graphics card (2).
DEFINE_GUID(IID_IWoxVideoModeListenerRegistration, 0x8D69F388, 0x7DC9, 0x4DAA, 0x9A, 0x35, 0xA5, 0xCC, 0x3E,
            0x30, 0x98, 0x87);
struct VideoModeListenerRecord {
    uint8_t reserved[48];
    IUnknown* listener;
};
static_assert(sizeof(void*) != 8 || sizeof(VideoModeListenerRecord) == 56);
struct IWoxVideoModeListenerRegistration : public IUnknown {
    STDMETHOD(Reserved3)() PURE;
    STDMETHOD(Reserved4)() PURE;
    STDMETHOD(RegisterListener)(VideoModeListenerRecord* record) PURE;

protected:
    ~IWoxVideoModeListenerRegistration() = default;
};

// Converting between the records. To a device: E_INVALIDARG unless the mask names a device
// field; viewWindow stays as the caller set it. Back: the mask gains the device fields.
HRESULT VideoModeParamsToDevice(const VideoModeParams* params, VideoOutputDeviceInfo* device);
HRESULT VideoModeDeviceToParams(const VideoOutputDeviceInfo* device, VideoModeParams* params);
// The record with its size set and every field at its default (NTSC: 720x480 at 30000/1001).
void InitVideoModeParams(VideoModeParams* params, bool ntsc);

// A mutex whose wait keeps dispatching messages sent to the waiting thread.
class CMsgCriticalSection {
public:
    CMsgCriticalSection();
    ~CMsgCriticalSection();
    CMsgCriticalSection(const CMsgCriticalSection&) = delete;
    CMsgCriticalSection& operator=(const CMsgCriticalSection&) = delete;
    void Lock(const char* sourceFile = nullptr, int line = 0);
    void Unlock(const char* sourceFile = nullptr, int line = 0);

private:
    HANDLE m_mutex;
};
// Enter and leave that do nothing for a null lock.
void EnterMsgCriticalSection(CMsgCriticalSection* lock, const char* sourceFile, int line);
void LeaveMsgCriticalSection(CMsgCriticalSection* lock, const char* sourceFile, int line);

// The lock an owner and its mode share; the count starts at 0.
class CWoxVideoModeLock final : public IWoxVideoModeLock, public CMsgCriticalSection {
public:
    CWoxVideoModeLock() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Lock() override;
    STDMETHODIMP Unlock() override;

private:
    ~CWoxVideoModeLock() = default;
    std::atomic<LONG> m_refs{0};
};
