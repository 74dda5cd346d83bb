// The render entry: the arrangement's picture at a position painted into the current video
// output device (the active display mode, or a window's device context through GDI), fitted
// into the device rectangle with the overlays of the preview (video/VideoOverlays.h).
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "video/VideoFrameAllocator.h"
#include "video/VideoModeInterfaces.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Where a device came from.
#define VOD_ORIGIN_MONITOR 2      // a display mode or the monitor window
#define VOD_ORIGIN_VIDEO_WINDOW 3 // the video window without mode
#define VOD_ORIGIN_DISC_PREVIEW 4 // the disc-maker preview rectangle
#define VOD_ORIGIN_STYLE_WIZARD 5 // the style wizard's preview
#define VOD_FLAG_OWNS_DC 0x1u     // dc taken with GetDC from the window, given back with ReleaseDC

struct VideoOutputTarget {
    uint32_t words[4];
};

struct VideoOutputDevice {
    IUnknown* mode; // one reference held, or null
    HWND window;
    HDC dc;
    int32_t kind; // 6: a mode with GPU composition
    RECT rect;
    int32_t origin;
    uint32_t flags;
    std::vector<VideoOutputTarget>* targets; // only a display mode fills it
};

// Overlay flags of a paint.
#define VOF_TIME_CODE 0x1u
#define VOF_TV_CROP_FRAME 0x2u
#define VOF_DEBUG_MARKS 0x8u

// Render flags of DrawRealTimeBMPandAvi.
#define DRT_PAINT_DURING_EXPORT 0x10u
#define DRT_NO_TV_CROP_FRAME 0x20u
#define DRT_RENDER_FOR_OUTPUT 0x400u

// ---- What the video preview, the disc host, the style wizard and the recorder answer ----
// Registered from above; each empty entry answers as when that window does not exist: no
// display mode (GetActiveVideoMode fails), no monitor window, no disc-maker preview, no video
// window, no style-wizard preview, the recorder not the output.
struct VideoOutputServices {
    HRESULT (*getActiveVideoMode)(IUnknown** mode);
    HWND (*getMonitorWindow)();                    // the video monitor window, made ready
    bool (*discMakerPreview)(HDC* dc, RECT* rect); // true while visible with its record
    bool (*videoWindow)(HDC* dc, RECT* rect);      // the asynchronous frame display's window
    bool (*styleWizardPreview)(HWND* window, RECT* rect);
    bool (*recorderIsOutput)();
};
void SetVideoOutputServices(const VideoOutputServices* services); // null: none
HRESULT GetActiveVideoMode(IUnknown** mode);
// Whether the active display mode offers the asynchronous display and GPU frame cache
// (IID_IWOXVideoModeAsyncDisplay, the hardware mixer's interface); false without a mode.
bool ActiveVideoModeHasAsyncDisplay();

// The engine's frame for a device; registered by the frame-composing engine. Without it no
// frame comes (the paint ends with E_FAIL).
using TOutputFrameRenderer = IWOXVideoFrame* (*)(ProjektInfo* arrangement, int32_t position,
                                                 const VideoFrameRequest* request, DWORD flags,
                                                 IWOXVideoAllocator* allocator, VideoOutputDevice* device);
void SetOutputFrameRenderer(TOutputFrameRenderer renderer);

// The output frame cache's store of a frame to be shown later by play time; registered by the
// cache. Without it (or with "UseDynamicFrameCache" 0) frames are painted at once.
struct OutputFrameCacheHooks {
    bool (*usable)(ProjektInfo* arrangement);
    bool (*store)(ProjektInfo* arrangement, int32_t position, IWOXVideoFrame* frame);
};
void SetOutputFrameCacheHooks(const OutputFrameCacheHooks* hooks);

// ---- Devices ----
VideoOutputDevice* CreateVideoOutputDevicePtr(ProjektInfo* arrangement);
void ReleaseVideoOutputDevice(VideoOutputDevice* device);
VideoOutputDevice* MakeVideoOutputDevice(HWND window, HDC dc, const RECT& rect, int32_t origin);
VideoOutputDevice* MakeVideoOutputDeviceFromMode(IUnknown* mode);
VideoOutputDevice* MonitorOutputDevice(ProjektInfo* arrangement);
VideoFrameRequest* NewRequestForMonitor(ProjektInfo* project);

// ---- Painting ----
// The body of DrawRealTimeBMPandAvi (model/ViewServices.h), which every part of the program
// calls: nothing while an export runs unless flags has 0x10; otherwise under the render mutex
// the current device's frame, the other flags passed to the engine with 0x400.
void PaintRealTimeFrame(ProjektInfo* arrangement, int32_t position, uint32_t flags);
// Hands PaintRealTimeFrame to DrawRealTimeBMPandAvi (the shell at start-up).
void RegisterRealTimeFramePainter();
HRESULT RenderToOutputDevice(VideoOutputDevice* device, ProjektInfo* arrangement, int32_t position,
                             DWORD flags, IWOXVideoAllocator* allocator);
DWORD GetOutputOverlayFlags(DWORD requestFlags);
IWOXVideoFrame* PrepareFrameForOutput(VideoOutputDevice* device, IWOXVideoFrame* frame,
                                      IWOXVideoAllocator* allocator, ProjektInfo* arrangement,
                                      int32_t position, DWORD overlayFlags);
void PaintFrameToDevice(VideoOutputDevice* device, IWOXVideoFrame* frame, IWOXVideoAllocator* allocator,
                        ProjektInfo* arrangement, int32_t position, DWORD overlayFlags);
void PaintVideoDirect(VideoOutputDevice* device, ProjektInfo* arrangement, IWOXVideoFrame* frame);

// ---- Fitting ----
// The frame fitted into the device rectangle (a new reference; the frame itself when no fitting
// is needed or possible); null without frame.
IWOXVideoFrame* FitVideoToDevice(VideoOutputDevice* device, IWOXVideoFrame* frame,
                                 IWOXVideoAllocator* allocator);
// A new RGB24 frame of the rectangle's size holding the frame stretched into it (into its largest
// centred rectangle of the frame's aspect with keepAspect, black bars beside); the frame itself
// (a new reference) when it already fills the rectangle; null for an empty rectangle, no frame
// or a failed allocation.
IWOXVideoFrame* FitVideo(const RECT& rect, IWOXVideoFrame* frame, bool keepAspect,
                         IWOXVideoAllocator* allocator);
// Clears the destination (white with "DebugMarkFrames" 0x4) unless the rectangle covers it, then
// stretches the whole source into the rectangle, first reduced to its centred sub-rectangle of
// the aspect when that lies within 0.1 to 10.
bool StretchFrameIntoRect(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                          const BYTE* sourceBits, const RECT& rect, double aspect);
// The rectangle, or its centred sub-rectangle of the aspect with "KeepAspRatioForVideoMonitor".
void FitRectForMonitor(RECT* out, const RECT& rect, double aspect);
