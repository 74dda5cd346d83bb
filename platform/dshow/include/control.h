// The graph's window and picture interfaces, its event interface with a notify window, and the
// mixing renderer's deinterlace control. As with IMediaControl, they sit on IUnknown here and
// carry the methods that need no automation types.
#pragma once

#include "strmif.h"

DEFINE_GUID(IID_IVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBasicVideo, 0x56A868B5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IVMRDeinterlaceControl9, 0xA215FB8D, 0x13C2, 0x4F7F, 0x99, 0x3C, 0x00, 0x3D, 0x62, 0x71, 0xA4,
            0x59);

#define OATRUE (-1)
#define OAFALSE (0)

// Event codes a renderer sends beside the ones of strmif.h.
#define EC_REPAINT 0x05
#define EC_VIDEO_SIZE_CHANGED 0x0A

// The window a renderer draws into. Positions are in the owner's client coordinates once the
// window has an owner.
struct IVideoWindow : public IUnknown {
    STDMETHOD(put_WindowStyle)(LONG style) PURE;
    STDMETHOD(get_WindowStyle)(LONG* style) PURE;
    STDMETHOD(put_Visible)(LONG visible) PURE;
    STDMETHOD(get_Visible)(LONG* visible) PURE;
    STDMETHOD(put_Left)(LONG left) PURE;
    STDMETHOD(get_Left)(LONG* left) PURE;
    STDMETHOD(put_Width)(LONG width) PURE;
    STDMETHOD(get_Width)(LONG* width) PURE;
    STDMETHOD(put_Top)(LONG top) PURE;
    STDMETHOD(get_Top)(LONG* top) PURE;
    STDMETHOD(put_Height)(LONG height) PURE;
    STDMETHOD(get_Height)(LONG* height) PURE;
    // The window becomes a child of the owner (none: a hidden window of its own again).
    STDMETHOD(put_Owner)(OAHWND owner) PURE;
    STDMETHOD(get_Owner)(OAHWND* owner) PURE;
    // Mouse and key messages of the video window are posted to the drain.
    STDMETHOD(put_MessageDrain)(OAHWND drain) PURE;
    STDMETHOD(get_MessageDrain)(OAHWND* drain) PURE;
    STDMETHOD(SetWindowPosition)(LONG left, LONG top, LONG width, LONG height) PURE;
    STDMETHOD(GetWindowPosition)(LONG* left, LONG* top, LONG* width, LONG* height) PURE;
    STDMETHOD(HideCursor)(LONG hide) PURE;
    STDMETHOD(IsCursorHidden)(LONG* hidden) PURE;

protected:
    ~IVideoWindow() = default;
};

// The part of the picture drawn (source, in picture pixels) and where in the window (destination).
struct IBasicVideo : public IUnknown {
    STDMETHOD(get_AvgTimePerFrame)(REFTIME* seconds) PURE;
    STDMETHOD(get_VideoWidth)(LONG* width) PURE;
    STDMETHOD(get_VideoHeight)(LONG* height) PURE;
    STDMETHOD(GetVideoSize)(LONG* width, LONG* height) PURE;
    STDMETHOD(SetSourcePosition)(LONG left, LONG top, LONG width, LONG height) PURE;
    STDMETHOD(GetSourcePosition)(LONG* left, LONG* top, LONG* width, LONG* height) PURE;
    STDMETHOD(SetDefaultSourcePosition)() PURE;
    STDMETHOD(IsUsingDefaultSource)() PURE;
    STDMETHOD(SetDestinationPosition)(LONG left, LONG top, LONG width, LONG height) PURE;
    STDMETHOD(GetDestinationPosition)(LONG* left, LONG* top, LONG* width, LONG* height) PURE;
    STDMETHOD(SetDefaultDestinationPosition)() PURE;
    STDMETHOD(IsUsingDefaultDestination)() PURE;

protected:
    ~IBasicVideo() = default;
};

// The graph's events, with a window told of each new one.
struct IMediaEventEx : public IMediaEvent {
    // Posts message (wParam 0, lParam instance) to the window whenever an event is queued; a null
    // window stops the messages.
    STDMETHOD(SetNotifyWindow)(OAHWND window, LONG message, LONG_PTR instance) PURE;
    // AM_MEDIAEVENT_NONOTIFY (1) turns the event handle and the messages off.
    STDMETHOD(SetNotifyFlags)(LONG flags) PURE;
    STDMETHOD(GetNotifyFlags)(LONG* flags) PURE;

protected:
    ~IMediaEventEx() = default;
};
#define AM_MEDIAEVENT_NONOTIFY 0x01

// ---------------------------------------------------------------------------------------------
// Deinterlacing of the mixing renderer.
typedef enum _VMR9_SampleFormat {
    VMR9_SampleReserved = 1,
    VMR9_SampleProgressiveFrame = 2,
    VMR9_SampleFieldInterleavedEvenFirst = 3,
    VMR9_SampleFieldInterleavedOddFirst = 4,
    VMR9_SampleFieldSingleEven = 5,
    VMR9_SampleFieldSingleOdd = 6
} VMR9_SampleFormat;

typedef struct _VMR9Frequency {
    DWORD dwNumerator;
    DWORD dwDenominator;
} VMR9Frequency;

typedef struct _VMR9VideoDesc {
    DWORD dwSize;
    DWORD dwSampleWidth;
    DWORD dwSampleHeight;
    VMR9_SampleFormat SampleFormat;
    DWORD dwFourCC;
    VMR9Frequency InputSampleFreq;
    VMR9Frequency OutputFrameFreq;
} VMR9VideoDesc;
static_assert(sizeof(VMR9VideoDesc) == 36, "VMR9VideoDesc keeps its stored size");

typedef enum _VMR9DeinterlaceTech {
    VMR9DeinterlaceTech_Unknown = 0,
    VMR9DeinterlaceTech_BOBLineReplicate = 0x1,
    VMR9DeinterlaceTech_BOBVerticalStretch = 0x2,
    VMR9DeinterlaceTech_MedianFiltering = 0x4,
    VMR9DeinterlaceTech_EdgeFiltering = 0x10,
    VMR9DeinterlaceTech_FieldAdaptive = 0x20,
    VMR9DeinterlaceTech_PixelAdaptive = 0x40,
    VMR9DeinterlaceTech_MotionVectorSteered = 0x80
} VMR9DeinterlaceTech;

typedef struct _VMR9DeinterlaceCaps {
    DWORD dwSize;
    DWORD dwNumPreviousOutputFrames;
    DWORD dwNumForwardRefSamples;
    DWORD dwNumBackwardRefSamples;
    VMR9DeinterlaceTech DeinterlaceTechnology;
} VMR9DeinterlaceCaps;
static_assert(sizeof(VMR9DeinterlaceCaps) == 20, "VMR9DeinterlaceCaps keeps its stored size");

// Preferences of SetDeinterlacePrefs.
#define DeinterlacePref9_NextBest 0x01
#define DeinterlacePref9_BOB 0x02
#define DeinterlacePref9_Weave 0x04
#define DeinterlacePref9_Mask 0x07

struct IVMRDeinterlaceControl9 : public IUnknown {
    // With a null array the count alone; else up to *count ids, *count set to those written.
    STDMETHOD(GetNumberOfDeinterlaceModes)(VMR9VideoDesc* desc, DWORD* count, GUID* modes) PURE;
    STDMETHOD(GetDeinterlaceModeCaps)(GUID* mode, VMR9VideoDesc* desc, VMR9DeinterlaceCaps* caps) PURE;
    // Stream 0xFFFFFFFF stands for every stream.
    STDMETHOD(GetDeinterlaceMode)(DWORD stream, GUID* mode) PURE;
    STDMETHOD(SetDeinterlaceMode)(DWORD stream, GUID* mode) PURE;
    STDMETHOD(GetDeinterlacePrefs)(LPDWORD prefs) PURE;
    STDMETHOD(SetDeinterlacePrefs)(DWORD prefs) PURE;
    STDMETHOD(GetActualDeinterlaceMode)(DWORD stream, GUID* mode) PURE;

protected:
    ~IVMRDeinterlaceControl9() = default;
};
