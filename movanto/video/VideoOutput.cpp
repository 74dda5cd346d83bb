/*
 * Brings an arrangement's picture to the active display mode or, without one, to a GDI device
 * context. PaintRealTimeFrame takes the render mutex, makes an output device and calls
 * RenderToOutputDevice, which gets a frame from the registered renderer and has
 * PrepareFrameForOutput fit it and draw the overlays. The result is then painted by a GPU mode,
 * stored in the frame cache or passed to PaintVideoDirect. The renderer, the service table and the
 * cache hooks are set from outside; without a renderer nothing is drawn. Devices and returned
 * frames belong to the caller, who must release them.
 */
#include "video/VideoOutput.h"

#include "video/VideoLoggers.h"
#include "video/SampleGeometry.h"

#include "core/LoggerRegistry.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/Logger.h"
#include "core/MutexDispatch.h"
#include "core/SystemInfo.h"
#include "frames/MediaSubtypes.h"
#include "frames/StretchLock.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/ViewServices.h"
#include "model/EffectPointsServices.h"
#include "model/MediaThumbnails.h"
#include "model/records/ProjektInfo.h"
#include "video/Video1.h"
#include "video/VideoOverlays.h"
#include "core/ServiceSeams.h"

#include <vfw.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kUnit = "Video0_draw.cpp";
constexpr TMemoryType kVideoMemory = 18;

// Guards both g_services and g_cacheHooks. The renderer is a single pointer, for which an atomic
// is enough.
std::mutex g_servicesLock;
VideoOutputServices g_services{}; // set at start-up
std::atomic<TOutputFrameRenderer> g_renderer{nullptr};
OutputFrameCacheHooks g_cacheHooks{}; // set at start-up

// Hands out a copy so that the callbacks run outside the lock. The mutex is not recursive, so a
// callback that set the services again would otherwise block itself.
VideoOutputServices Services() {
    std::lock_guard<std::mutex> guard(g_servicesLock);
    return g_services;
}

OutputFrameCacheHooks CacheHooks() {
    std::lock_guard<std::mutex> guard(g_servicesLock);
    return g_cacheHooks;
}

// T must be the interface that iid names, because the void pointer is cast unchecked. A non-null
// result carries a reference that the caller has to release, usually by putting it in a Held; a
// null object gives null.
template <typename T> T* Query(IUnknown* object, REFIID iid) {
    void* p = nullptr;
    if (!object || FAILED(object->QueryInterface(iid, &p)))
        return nullptr;
    return static_cast<T*>(p);
}

// Releases an interface pointer when it goes.
template <typename T> struct Held {
    T* p = nullptr;
    // Takes over the reference it is given without an AddRef. A borrowed pointer must get its own
    // AddRef first, or it is released once too often.
    explicit Held(T* q = nullptr) : p(q) {}
    ~Held() {
        if (p)
            p->Release();
    }
    // A copy would release the same reference a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    explicit operator bool() const { return p != nullptr; }
    T* operator->() const { return p; }
};

// Asks for IWOXVideoModeInfo first and falls back to the mode's parameters. On false the record
// may not have been written at all, so callers must not read it then.
bool DescribeMode(IUnknown* mode, VideoModeDescription* description) {
    Held<IWOXVideoModeInfo> info(Query<IWOXVideoModeInfo>(mode, IID_IWOXVideoModeInfo));
    if (info) {
        *description = VideoModeDescription{};
        description->vmd_Size = sizeof(VideoModeDescription);
        return SUCCEEDED(info->GetDescription(description));
    }
    // A display mode of the video preview describes itself through its parameters.
    Held<IWoxVideoMode> own(Query<IWoxVideoMode>(mode, IID_IWoxVideoMode));
    if (!own)
        return false;
    VideoModeParams p{};
    p.cbSize = sizeof p;
    p.validMask = VMP_OWNER_WINDOW | VMP_WINDOW_RECT | VMP_MODE_TYPE;
    if (FAILED(own->GetParams(&p)))
        return false;
    *description = VideoModeDescription{};
    description->vmd_Size = sizeof(VideoModeDescription);
    description->vmd_Window = p.ownerWindow;
    description->vmd_Rect = p.windowRect;
    // Kind 6 is a mode that composes on the graphics card; any other mode is painted frames.
    Held<IWOXVideoModeGpu> gpu(Query<IWOXVideoModeGpu>(mode, IID_IWOXVideoModeGpu));
    // The GPU interface decides here, not the type: a mode of type 6 without that interface is
    // reported as 0, so that it is not taken for a composing one. A type of -1 wraps to 0xFFFFFFFF
    // and becomes -1 again when the device stores it as a signed kind.
    description->vmd_DeviceKind = gpu ? 6u : p.ModeType == 6 ? 0u : static_cast<uint32_t>(p.ModeType);
    return true;
}

// A null mode, one with neither interface or one whose query fails counts as not scaling, which
// makes FitVideoToDevice do the scaling in software.
bool ModeScalesItself(IUnknown* mode) {
    Held<IWOXVideoModeInfo> info(Query<IWOXVideoModeInfo>(mode, IID_IWOXVideoModeInfo));
    if (info) {
        VideoModeCapabilities caps{};
        caps.vmc_Size = sizeof caps;
        return SUCCEEDED(info->GetCapabilities(&caps)) && (caps.vmc_Flags & VMC_SCALES_ITSELF);
    }
    Held<IWoxVideoMode> own(Query<IWoxVideoMode>(mode, IID_IWoxVideoMode));
    if (!own)
        return false;
    VideoModeCaps caps{sizeof(VideoModeCaps), VMC_REQUEST_CAPS, 0, nullptr, 0};
    return SUCCEEDED(own->GetCapabilities(&caps)) && (caps.caps & VMC_SCALES_ITSELF);
}

VideoOutputDeviceInfo ActionRecord(const VideoOutputTarget& target) {
    VideoOutputDeviceInfo record;
    // Clears the fields an action does not use, so that apart from the size only the target's id
    // carries information.
    std::memset(&record, 0, sizeof record);
    record.cbSize = sizeof record;
    // The target's four words are the device id itself, so the copy holds only while both have the
    // same size.
    static_assert(sizeof target.words == sizeof record.deviceId);
    std::memcpy(&record.deviceId, target.words, sizeof record.deviceId);
    return record;
}

// Sends the target's record as the action; false when the action failed.
bool DoAction(IWOXVideoModeDeviceActions* actions, const VideoOutputTarget& target, DWORD action) {
    VideoOutputDeviceInfo record = ActionRecord(target);
    return SUCCEEDED(actions->DoDeviceAction(&record, static_cast<int>(action)));
}

// The frame's picture for the target, or the frame itself (both a new reference).
IWOXVideoFrame* FrameForTarget(IWOXVideoFrame* frame, const VideoOutputTarget* target) {
    if (target) {
        Held<IWOXVideoFrameTargets> targets(Query<IWOXVideoFrameTargets>(frame, IID_IWOXVideoFrameTargets));
        IWOXVideoFrame* own = nullptr;
        if (targets && SUCCEEDED(targets->GetFrameForTarget(target->words, &own)) && own)
            return own;
    }
    // The AddRef makes this path equal to the one above: the caller releases the result without
    // knowing which frame it got.
    frame->AddRef();
    return frame;
}

void UploadToOutputSurface(IWOXVideoModeGpu* gpu, IWOXVideoFrame* frame) {
    gpu->BeginSurface(GUID_VideoModeOutputSurface);
    gpu->Upload(GUID_VideoModeOutputSurface, frame);
    gpu->EndSurface(GUID_VideoModeOutputSurface);
}

// The overlay stage object of a GPU mode, when it has one.
bool GpuHasOverlayStage(IWOXVideoModeGpu* gpu) {
    IUnknown* stage = nullptr;
    // Only the presence of the object matters, so its reference is dropped at once.
    if (FAILED(gpu->QueryObject(IID_IWOXVideoModeGpuOverlayStage, 10, &stage)) || !stage)
        return false;
    stage->Release();
    return true;
}

// Tells whether finished frames may go to the cache instead of being painted. A mode without the
// asynchronous display interface does not stand in the way, but one that has it and fails the
// capability query does. The store hook is tested here too, because RenderToOutputDevice calls it
// on the strength of this answer.
bool FrameCacheTakesFrames(ProjektInfo* arrangement, IUnknown* mode) {
    if (!VideoSettings.vs_UseDynamicFrameCache)
        return false;
    if (mode) {
        Held<IWOXVideoModeAsyncDisplay> async(
            Query<IWOXVideoModeAsyncDisplay>(mode, IID_IWOXVideoModeAsyncDisplay));
        if (async && FAILED(async->QueryCapability()))
            return false;
    }
    const OutputFrameCacheHooks hooks = CacheHooks();
    return hooks.usable && hooks.store && hooks.usable(arrangement);
}

int32_t FrameWidth(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    return h ? h->biWidth : 0;
}

// A top-down bitmap has a negative biHeight, hence the absolute value.
int32_t FrameHeight(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    return h ? std::abs(h->biHeight) : 0;
}

// The frame's picture aspect, or its size's when it states none.
double FrameAspect(IWOXVideoFrame* frame) {
    const double aspect = frame->GetAspectRatio();
    if (aspect > 0.0 && std::isfinite(aspect))
        return aspect;
    const int32_t h = FrameHeight(frame);
    // A 720x576 frame that states no aspect gives 1.25; a frame without height gives 0.
    return h > 0 ? static_cast<double>(FrameWidth(frame)) / h : 0.0;
}

RECT OffsetRectBy(RECT r, LONG dx, LONG dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

HDRAWDIB OutputDrawDib() {
    // Opened on the first paint that needs it and then shared by later ones.
    static HDRAWDIB handle = DrawDibOpen();
    return handle;
}

// The last step of a GDI paint: the whole bitmap into the destination through DrawDib, under
// the StretchDIBits lock; without pixels the rectangle is filled dark grey.
void PaintBitmapToDC(HDC dc, const RECT& destination, BITMAPINFOHEADER* header, BYTE* bits,
                     HDRAWDIB drawDib = nullptr) {
    if (!dc)
        return;
    if (!header || !bits) {
        // A stock brush must not be deleted, but the former brush has to go back into the DC,
        // which may belong to someone else.
        HGDIOBJ old = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
        PatBlt(dc, destination.left, destination.top, destination.right - destination.left,
               destination.bottom - destination.top, PATCOPY);
        SelectObject(dc, old);
        return;
    }
    // Held until the function returns, so it covers the DrawDib call and the logging of its
    // failure.
    CStretchDIBitsGuard lock;
    const int w = header->biWidth, h = std::abs(header->biHeight);
    if (!DrawDibDraw(drawDib ? drawDib : OutputDrawDib(), dc, destination.left, destination.top,
                     destination.right - destination.left, destination.bottom - destination.top, header, bits,
                     0, 0, w, h, 0))
        TraceLog("%s(%ld): -  Help me! PaintVideo failed, dest rect: %ld,%ld,%ld,%ld, source rect: "
                 "%ld,%ld,%ld,%ld, GetLastError returned %ld\n",
                 kUnit, __LINE__, destination.left, destination.top, destination.right, destination.bottom, 0,
                 0, w, h, static_cast<int>(GetLastError()));
}

} // namespace

// ---- Services ----

void SetVideoOutputServices(const VideoOutputServices* services) {
    NoteServiceSeam("SetVideoOutputServices", services != nullptr);
    std::lock_guard<std::mutex> guard(g_servicesLock);
    // Null empties the table. GetActiveVideoMode then fails and the device search finds no
    // windows.
    g_services = services ? *services : VideoOutputServices{};
    NoteServiceTable("SetVideoOutputServices", &g_services);
}

HRESULT GetActiveVideoMode(IUnknown** mode) {
    if (!mode)
        return E_POINTER;
    *mode = nullptr;
    const VideoOutputServices s = Services();
    if (!s.getActiveVideoMode)
        return E_FAIL; // the program has no display modes
    const HRESULT hr = s.getActiveVideoMode(mode);
    // Success without a mode is turned into a failure, so a caller that sees success has a mode to
    // use. That mode carries a reference the caller must release.
    if (SUCCEEDED(hr) && !*mode)
        return E_FAIL;
    return hr;
}

// Asks only whether the interface exists, not whether its QueryCapability succeeds, which
// FrameCacheTakesFrames does check.
bool ActiveVideoModeHasAsyncDisplay() {
    IUnknown* mode = nullptr;
    if (FAILED(GetActiveVideoMode(&mode)) || !mode)
        return false;
    IUnknown* async = nullptr;
    const bool has =
        SUCCEEDED(mode->QueryInterface(IID_IWOXVideoModeAsyncDisplay, reinterpret_cast<void**>(&async))) &&
        async;
    if (async)
        async->Release();
    mode->Release();
    return has;
}

// Null is allowed and takes the renderer away; RenderToOutputDevice then returns E_FAIL.
void SetOutputFrameRenderer(TOutputFrameRenderer renderer) {
    g_renderer.store(renderer);
}

void SetOutputFrameCacheHooks(const OutputFrameCacheHooks* hooks) {
    NoteServiceSeam("SetOutputFrameCacheHooks", hooks != nullptr);
    std::lock_guard<std::mutex> guard(g_servicesLock);
    // As with the services, null leaves empty hooks, with which no frame goes to the cache.
    g_cacheHooks = hooks ? *hooks : OutputFrameCacheHooks{};
    NoteServiceTable("SetOutputFrameCacheHooks", &g_cacheHooks);
}

// ---- Devices ----

VideoOutputDevice* MakeVideoOutputDevice(HWND window, HDC dc, const RECT& rect, int32_t origin) {
    if (!dc)
        return nullptr;
    auto* device = new VideoOutputDevice{};
    device->window = window;
    device->dc = dc;
    device->rect = rect;
    device->origin = origin;
    // With a window the DC is taken to come from GetDC and passes to the device, which gives it
    // back. Without a window, as for the disc preview, it stays with whoever supplied it.
    if (window)
        device->flags |= VOD_FLAG_OWNS_DC;
    return device;
}

// Builds a device that holds its own reference to the mode, so the caller can release its own
// straight away. If the mode cannot describe itself, the device still comes back, but with no
// window, no DC and an empty rectangle; it can then be painted only through the mode.
VideoOutputDevice* MakeVideoOutputDeviceFromMode(IUnknown* mode) {
    if (!mode)
        return nullptr;
    auto* device = new VideoOutputDevice{};
    mode->AddRef();
    device->mode = mode;
    device->origin = VOD_ORIGIN_MONITOR;
    VideoModeDescription description;
    if (DescribeMode(mode, &description)) {
        device->window = description.vmd_Window;
        device->kind = static_cast<int32_t>(description.vmd_DeviceKind);
        device->rect = description.vmd_Rect;
        // The flag is set only when GetDC succeeded, so that the release does not try to give back
        // a DC that was never obtained.
        if (device->window && (device->dc = GetDC(device->window)) != nullptr)
            device->flags |= VOD_FLAG_OWNS_DC;
    }
    return device;
}

// Undoes what the two Make functions took: the DC if it is owned, the mode's reference and the
// target list. Null is accepted.
void ReleaseVideoOutputDevice(VideoOutputDevice* device) {
    if (!device)
        return;
    if (device->flags & VOD_FLAG_OWNS_DC) {
        if (!device->window || !device->dc || !ReleaseDC(device->window, device->dc))
            TraceLog("%s(%ld) ReleaseVideoOutputDevice: failed to release DC\n", kUnit, __LINE__);
    }
    if (device->mode)
        device->mode->Release();
    delete device->targets;
    delete device;
}

// Prefers the window the mode names and falls back to the program's monitor window when there is
// no mode, no description or no window in it.
VideoOutputDevice* MonitorOutputDevice(ProjektInfo*) {
    const VideoOutputServices s = Services();
    HWND monitor = s.getMonitorWindow ? s.getMonitorWindow() : nullptr;
    IUnknown* mode = nullptr;
    const bool haveMode = SUCCEEDED(GetActiveVideoMode(&mode));
    HWND window = nullptr;
    VideoModeDescription description;
    if (haveMode && DescribeMode(mode, &description) && description.vmd_Window)
        window = description.vmd_Window;
    else
        window = monitor;
    HDC dc = window ? GetDC(window) : nullptr;
    // Without a window and its DC there is no device, even if a mode was found; its reference is
    // given back first.
    if (!window || !dc) {
        if (mode)
            mode->Release();
        return nullptr;
    }
    if (!haveMode) {
        TraceLog("%s(%ld): WARNING! We didn't get the active video mode - was it destroyed by anyone?\n",
                 kUnit, __LINE__);
        RECT client{};
        GetClientRect(window, &client);
        // The DC passes to the device here, so this path does not release it.
        return MakeVideoOutputDevice(window, dc, client, VOD_ORIGIN_MONITOR);
    }
    VideoOutputDevice* device = MakeVideoOutputDeviceFromMode(mode);
    mode->Release();
    // This DC only proved that the window can be drawn to. The device got one of its own from the
    // mode's window.
    ReleaseDC(window, dc);
    return device;
}

// Tries the disc preview, the video window, the style wizard and at last the monitor. The first
// callback that answers true decides, with no later attempt if its device cannot be made. When a
// mode is active, the DC and rectangle from the callback are dropped and the mode's own
// description is used.
VideoOutputDevice* CreateVideoOutputDevicePtr(ProjektInfo* arrangement) {
    const VideoOutputServices s = Services();
    VideoOutputDevice* device = nullptr;
    IUnknown* mode = nullptr;
    const bool haveMode = SUCCEEDED(GetActiveVideoMode(&mode));
    HDC dc = nullptr;
    RECT rect{};
    HWND window = nullptr;
    if (s.discMakerPreview && s.discMakerPreview(&dc, &rect)) {
        device = haveMode ? MakeVideoOutputDeviceFromMode(mode)
                          : MakeVideoOutputDevice(nullptr, dc, rect, VOD_ORIGIN_DISC_PREVIEW);
    } else if (s.videoWindow && s.videoWindow(&dc, &rect)) {
        device = haveMode ? MakeVideoOutputDeviceFromMode(mode)
                          : MakeVideoOutputDevice(nullptr, dc, rect, VOD_ORIGIN_VIDEO_WINDOW);
    } else if (s.styleWizardPreview && s.styleWizardPreview(&window, &rect)) {
        HDC own = window ? GetDC(window) : nullptr;
        // The wizard supplies a window rather than a DC. The DC fetched for it goes into the
        // device only when no mode is active; otherwise it is released below. If it cannot be had,
        // no device is made, mode or not.
        if (own && !haveMode) {
            device = MakeVideoOutputDevice(window, own, rect, VOD_ORIGIN_STYLE_WIZARD);
        } else {
            if (own)
                ReleaseDC(window, own);
            if (own && haveMode)
                device = MakeVideoOutputDeviceFromMode(mode);
        }
    } else {
        device = MonitorOutputDevice(arrangement);
    }
    if (mode)
        mode->Release();
    if (!device)
        TraceLog(
            "%s(%ld): CreateVideoOutputDevicePtr: ERROR: no VideoOutputDevice pointer available - drawing "
            "will fail\n",
            kUnit, __LINE__);
    return device;
}

// The device is made only to learn which mode the request has to suit, and is gone again on
// return. The caller deletes the request; null means no device or no valid layout.
VideoFrameRequest* NewRequestForMonitor(ProjektInfo* project) {
    VideoOutputDevice* device = MonitorOutputDevice(project);
    if (!device)
        return nullptr;
    auto* request = new VideoFrameRequest{};
    InitVideoFrameRequestForDevice(request, project, device->mode);
    ReleaseVideoOutputDevice(device);
    if (!IsVideoFrameRequestValid(request)) {
        delete request;
        return nullptr;
    }
    return request;
}

// ---- Fitting ----

void FitRectForMonitor(RECT* out, const RECT& rect, double aspect) {
    if (!out)
        return;
    *out = rect;
    if (VideoSettings.vs_KeepAspRatioForVideoMonitor && aspect > 0.0) {
        // The fit is given only a width and a height, so its result has to be moved to where the
        // rectangle lies. An empty result leaves the whole rectangle in use.
        const RECT inner = FitRectToAspect(aspect, rect.right - rect.left, rect.bottom - rect.top);
        if (!IsRectEmpty(&inner))
            *out = OffsetRectBy(inner, rect.left, rect.top);
    }
}

bool StretchFrameIntoRect(BITMAPINFOHEADER* destination, BYTE* destinationBits, BITMAPINFOHEADER* source,
                          const BYTE* sourceBits, const RECT& rect, double aspect) {
    if (!destination || !destinationBits || !source || !sourceBits)
        return false;
    RECT target = rect;
    // Outside 0.1 to 10 no fitting takes place and the picture fills the rectangle. FitVideo
    // relies on this when it passes 0.0.
    if (aspect >= 0.1 && aspect <= 10.0) {
        const RECT inner = FitRectToAspect(aspect, rect.right - rect.left, rect.bottom - rect.top);
        if (!IsRectEmpty(&inner))
            target = OffsetRectBy(inner, rect.left, rect.top);
    }
    if (IsRectEmpty(&target))
        return false;
    const LONG w = destination->biWidth, h = std::abs(destination->biHeight);
    // Decides whether old pixels could remain visible. In a 720x576 destination a target from 0,72
    // to 720,504 leaves strips above and below, which are cleared first; a target over the whole
    // bitmap saves the clearing.
    const bool covers = target.left <= 0 && target.top <= 0 && target.right >= w && target.bottom >= h;
    if (!covers) {
        // This debug bit paints the uncovered part white, so that the bars stand out.
        if (VideoSettings.vs_DebugMarkFrames & 0x4)
            FillBitmapColorRef(destination, destinationBits, RGB(255, 255, 255), nullptr);
        else
            ClearBitmap(destination, destinationBits, nullptr);
    }
    RECT whole{0, 0, source->biWidth, std::abs(source->biHeight)};
    return StretchCopyBitmap(destination, destinationBits, &target, source, sourceBits, &whole);
}

// Returns a frame with a reference for the caller: the same one if nothing has to change,
// otherwise a new RGB24 bitmap of the rectangle's full size with the bars drawn in. Only the size
// of the rectangle counts, not its position. Null means that there was no picture or no memory for
// one, or that the stretch failed.
IWOXVideoFrame* FitVideo(const RECT& rect, IWOXVideoFrame* frame, bool keepAspect,
                         IWOXVideoAllocator* allocator) {
    if (!frame || IsRectEmpty(&rect))
        return nullptr;
    BITMAPINFOHEADER* source = frame->GetBitmapInfo();
    BYTE* sourceBits = frame->GetBits();
    if (!source || !sourceBits)
        return nullptr;
    const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
    RECT target{0, 0, width, height};
    if (keepAspect) {
        const RECT inner = FitRectToAspect(FrameAspect(frame), width, height);
        if (!IsRectEmpty(&inner))
            target = inner;
    }
    const LONG tw = target.right - target.left, th = target.bottom - target.top;
    // Equal size alone is not enough. A 768x576 frame for a 1024x576 rectangle may match its
    // fitted target, yet it still needs a wider bitmap that holds the bars, so the target must
    // fill the rectangle as well.
    if (source->biWidth == tw && std::abs(source->biHeight) == th && tw == width && th == height) {
        frame->AddRef();
        return frame;
    }
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{width, height}, 0.0, 0);
    IWOXVideoFrame* fitted = nullptr;
    if (allocator) {
        // A failure is reduced to null, so that both ways of making the frame share the check
        // below.
        if (FAILED(allocator->AllocVideoFrame(&fitted, &request, 0, kUnit, __LINE__)))
            fitted = nullptr;
    } else {
        fitted = CreateVideoFrameForFormat(&request, 0, kVideoMemory, kUnit, __LINE__);
    }
    if (!fitted || !fitted->GetBitmapInfo() || !fitted->GetBits()) {
        TraceLog("%s(%ld): FitVideo error: couldn't generate paint bitmap\n", kUnit, __LINE__);
        if (fitted)
            fitted->Release();
        return nullptr;
    }
    // The target is fitted already; the aspect of 0.0 prevents a second fit.
    if (!StretchFrameIntoRect(fitted->GetBitmapInfo(), fitted->GetBits(), source, sourceBits, target, 0.0)) {
        TraceLog("%s(%ld): FitVideo error: couldn't generate paint bitmap\n", kUnit, __LINE__);
        fitted->Release();
        return nullptr;
    }
    return fitted;
}

// Returns null only for a null frame. In the other cases the caller gets a reference to release,
// to the unscaled frame if it could not or need not be fitted.
IWOXVideoFrame* FitVideoToDevice(VideoOutputDevice* device, IWOXVideoFrame* frame,
                                 IWOXVideoAllocator* allocator) {
    if (!frame)
        return nullptr;
    if (!device) {
        TraceLog("%s(%ld): FitVideo ERROR: no output device\n", kUnit, __LINE__);
        frame->AddRef();
        return frame;
    }
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    // Only uncompressed 24 and 32 bit RGB is stretched here; a YUY2 frame, for example, goes to
    // the mode in its own size.
    const bool rgb = h && h->biCompression == BI_RGB && (h->biBitCount == 24 || h->biBitCount == 32);
    if (rgb && !ModeScalesItself(device->mode)) {
        const RECT rect{0, 0, device->rect.right - device->rect.left, device->rect.bottom - device->rect.top};
        if (IWOXVideoFrame* fitted =
                FitVideo(rect, frame, VideoSettings.vs_KeepAspRatioForVideoMonitor != 0, allocator))
            return fitted;
    }
    frame->AddRef();
    return frame;
}

// ---- Painting ----

DWORD GetOutputOverlayFlags(DWORD requestFlags) {
    // Nothing is drawn over the picture while the recorder is the output, whatever the settings
    // say.
    const VideoOutputServices s = Services();
    if (s.recorderIsOutput && s.recorderIsOutput())
        return 0;
    const int32_t debug = VideoSettings.vs_DebugMarkFrames;
    // During an export the user's display settings are left out of account; only the debug bit can
    // bring in the time code.
    if (IsExportModeActive())
        return (debug & 0x8) ? VOF_TIME_CODE : 0;
    DWORD flags = 0;
    if (SaveSampleBase.ssb_TimeWindowFlags & 0x1)
        flags |= VOF_TIME_CODE;
    if (SaveSampleBase.ssb_AntiCroppingShowFrame && !(requestFlags & DRT_NO_TV_CROP_FRAME))
        flags |= VOF_TV_CROP_FRAME;
    if (debug & 0x10)
        flags |= VOF_DEBUG_MARKS;
    return flags;
}

// Gives back the frame to paint, with a reference for the caller, and announces its format to the
// mode. It paints nothing itself, but it must run before the painting so that the mode knows what
// is coming.
IWOXVideoFrame* PrepareFrameForOutput(VideoOutputDevice* device, IWOXVideoFrame* frame,
                                      IWOXVideoAllocator* allocator, ProjektInfo* arrangement,
                                      int32_t position, DWORD overlayFlags) {
    if (!frame)
        return nullptr;
    IUnknown* mode = device ? device->mode : nullptr;
    Held<IWOXVideoModeGpu> gpu(
        device && device->kind == 6 ? Query<IWOXVideoModeGpu>(mode, IID_IWOXVideoModeGpu) : nullptr);
    IWOXVideoFrame* result = nullptr;
    if (gpu && !GpuHasOverlayStage(gpu.p)) {
        // The GPU draws the crop frame itself.
        if (overlayFlags & VOF_TV_CROP_FRAME) {
            int32_t crop[4];
            GetArrangementTVCrop(arrangement, crop);
            const DWORD block[5] = {24, 16, 5, 19, 0};
            gpu->BeginSurface(GUID_VideoModeOutputSurface);
            gpu->SetParameter(block, crop);
            gpu->Upload(GUID_VideoModeOutputSurface, nullptr);
            gpu->EndSurface(GUID_VideoModeOutputSurface);
        }
        // On this path the frame stays unscaled, and of the overlay flags only the crop frame has
        // an effect.
        frame->AddRef();
        result = frame;
    } else {
        IWOXVideoFrame* cropped = nullptr;
        // The crop frame goes into the picture before the fit and is scaled with it. Time code and
        // debug marks follow after the fit, at output size.
        if (overlayFlags & VOF_TV_CROP_FRAME)
            cropped = DrawTVCropFrame(arrangement, frame, allocator);
        // Without a cropped copy the output goes on with the plain frame.
        IWOXVideoFrame* base = cropped ? cropped : frame;
        result = FitVideoToDevice(device, base, allocator);
        // The fitted result has its own reference, even when it is this same frame, so the copy
        // can go now.
        if (cropped)
            cropped->Release();
        // Passed by address, so that the call can put another frame in place of this one.
        if (result && (overlayFlags & VOF_TIME_CODE))
            DrawTime(&result, allocator, arrangement, position);
        if (result && (overlayFlags & VOF_DEBUG_MARKS))
            MarkFramesForDebugging(&result, allocator, device);
    }
    if (mode && result) {
        Held<IWOXVideoModeDeviceActions> actions(
            Query<IWOXVideoModeDeviceActions>(mode, IID_IWOXVideoModeDeviceActions));
        // A device without a target list still gets one pass, with a null target and no selection.
        const size_t passes = device->targets && !device->targets->empty() ? device->targets->size() : 1;
        for (size_t i = 0; i < passes; ++i) {
            const VideoOutputTarget* target =
                device->targets && !device->targets->empty() ? &(*device->targets)[i] : nullptr;
            // The target is made current first, so that the format below is announced for it and
            // not for the one before.
            if (actions && target)
                DoAction(actions.p, *target, VIDEO_DEVICE_ACTION_SELECT);
            Held<IWOXVideoModePaint> paint(Query<IWOXVideoModePaint>(mode, IID_IWOXVideoModePaint));
            if (!paint)
                continue;
            Held<IWOXVideoModeAsyncDisplay> async(
                Query<IWOXVideoModeAsyncDisplay>(mode, IID_IWOXVideoModeAsyncDisplay));
            // A mode with asynchronous display gets the format requested for the device, which
            // need not be that of this frame. Other modes get the frame's actual format, followed
            // by the notice of a format change.
            if (async) {
                VideoFrameRequest request;
                InitVideoFrameRequestForDevice(&request, arrangement, mode);
                if (IsVideoFrameRequestValid(&request))
                    paint->PrepareFrameFormat(&request, 1);
            } else {
                VideoFrameRequest format{};
                if (SUCCEEDED(result->GetFormat(&format)))
                    paint->PrepareFrameFormat(&format, 1);
                Held<IWOXVideoModeFormatNotify> notify(
                    Query<IWOXVideoModeFormatNotify>(mode, IID_IWOXVideoModeFormatNotify));
                if (notify)
                    notify->Notify(3);
            }
        }
    }
    return result;
}

void PaintVideoDirect(VideoOutputDevice* device, ProjektInfo* project, IWOXVideoFrame* frame) {
    if (!device || !frame || !frame->GetBitmapInfo()) {
        TraceLog("%s(%ld): ERROR: PaintVideoDirect called with bad parameters\n", kUnit, __LINE__);
        return;
    }
    // While the monitor shows the film overview a still frame (one that arrives late, a repaint)
    // leaves it there; playback takes the monitor back.
    if (project && (project->pi_StateFlags & PI_STATE_FILM_OVERVIEW)) {
        if (!IsPlaying(project, 0))
            return;
        project->pi_StateFlags &= ~PI_STATE_FILM_OVERVIEW;
    }
    // Stays false if there is no mode, if the mode cannot paint or if painting failed. In these
    // cases the GDI path below takes over, provided the device has a DC.
    bool painted = false;
    if (device->mode) {
        Held<IWOXVideoModePaint> paint(Query<IWOXVideoModePaint>(device->mode, IID_IWOXVideoModePaint));
        if (paint) {
            Held<IWOXVideoModeGpu> gpu(Query<IWOXVideoModeGpu>(device->mode, IID_IWOXVideoModeGpu));
            if (gpu) {
                // The GPU path does not ask for the frame's bits; the check for them comes only in
                // the branch after it.
                UploadToOutputSurface(gpu.p, frame);
                painted = SUCCEEDED(paint->PaintVideo(frame, 0));
                Held<IWOXVideoModeAsyncDisplay> async(
                    Query<IWOXVideoModeAsyncDisplay>(device->mode, IID_IWOXVideoModeAsyncDisplay));
                if (async)
                    async->Show(0, -1, -1, 0);
            } else if (!frame->GetBits()) {
                TraceLog("%s(%ld): ERROR: PaintVideoDirect: GetBits() failed \n", kUnit, __LINE__);
                // Leaves without trying GDI, which would have no pixels to show either and would
                // fill the rectangle grey.
                return;
            } else if (device->targets && !device->targets->empty()) {
                Held<IWOXVideoModeDeviceActions> actions(
                    Query<IWOXVideoModeDeviceActions>(device->mode, IID_IWOXVideoModeDeviceActions));
                painted = true;
                for (const VideoOutputTarget& target : *device->targets) {
                    if (actions)
                        DoAction(actions.p, target, VIDEO_DEVICE_ACTION_SELECT);
                    Held<IWOXVideoFrame> own(FrameForTarget(frame, &target));
                    // The paint call stands left of the && so that it still runs for the remaining
                    // targets after one has failed. A single failure makes the whole result false.
                    painted = SUCCEEDED(paint->PaintVideo(own.p, 0)) && painted;
                }
            } else {
                painted = SUCCEEDED(paint->PaintVideo(frame, 0));
            }
            if (!painted)
                TraceLog("%s(%ld): PaintVideoDirect: PaintVideoFrame with active videomode failed!\n", kUnit,
                         __LINE__);
        }
    }
    // A DC is needed from here on; a device known only through its mode ends here even if the
    // painting failed.
    if (painted || !device->dc)
        return;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const double aspect = frame->GetAspectRatio();
    const int32_t w = header->biWidth, h = std::abs(header->biHeight);
    const double sizeAspect = h > 0 && w > 0 ? static_cast<double>(w) / h : -1.0;
    // Compares the width the stated aspect calls for with the real one, allowing one pixel for
    // rounding. At 720x576 an aspect of 1.25 gives 720 and passes, while 4:3 gives 768 and is
    // logged. The frame is painted in either case.
    if (aspect > 0.0 && (h <= 0 || std::fabs(aspect * h - w) > 1.0))
        GlobalLogPrintf(VideoEngineLog().GetLevel(),
                        "%s(%ld) PaintVideoDirect() - VFWPaintVideo: ASPECT RATIO ERROR - paint bitmap "
                        "aspect ratio (%g) incompatible with paint aspect ratio (%g) (error in "
                        "PaintVideoPrepareLPBI?)\n",
                        kUnit, __LINE__, sizeAspect, aspect);
    PaintBitmapToDC(device->dc, device->rect, header, frame->GetBits(), GetSampleDrawDib(project));
}

void PaintFrameToDevice(VideoOutputDevice* device, IWOXVideoFrame* frame, IWOXVideoAllocator* allocator,
                        ProjektInfo* arrangement, int32_t position, DWORD overlayFlags) {
    // If the preparation gives no frame, PaintVideoDirect logs the null and returns.
    Held<IWOXVideoFrame> prepared(
        PrepareFrameForOutput(device, frame, allocator, arrangement, position, overlayFlags));
    PaintVideoDirect(device, arrangement, prepared.p);
}

// Renders one position and brings it to the device. E_FAIL means that no frame came about; a
// failed paint is not reported, since S_OK says only that the frame was handed on.
HRESULT RenderToOutputDevice(VideoOutputDevice* device, ProjektInfo* arrangement, int32_t position,
                             DWORD flags, IWOXVideoAllocator* allocator) {
    if (!device || !arrangement)
        return E_INVALIDARG;
    VideoFrameRequest request;
    InitVideoFrameRequestForDevice(&request, arrangement, device->mode);
    // Read once, so that the null test and the call see the same pointer even if another thread
    // changes it.
    const TOutputFrameRenderer renderer = g_renderer.load();
    Held<IWOXVideoFrame> frame(
        renderer ? renderer(arrangement, position, &request, flags | DRT_RENDER_FOR_OUTPUT, allocator, device)
                 : nullptr);
    if (!frame)
        return E_FAIL;
    const DWORD overlays = GetOutputOverlayFlags(flags);
    Held<IWOXVideoFrame> prepared(
        PrepareFrameForOutput(device, frame.p, allocator, arrangement, position, overlays));
    if (!prepared)
        return E_FAIL;
    IUnknown* mode = device->mode;
    // Modes that compose on the graphics card are served completely in this block and reach
    // neither the store hook nor PaintVideoDirect.
    if (device->kind == 6 && mode) {
        Held<IWOXVideoModeDeviceActions> actions(
            Query<IWOXVideoModeDeviceActions>(mode, IID_IWOXVideoModeDeviceActions));
        Held<IWOXVideoModeGpu> gpu(Query<IWOXVideoModeGpu>(mode, IID_IWOXVideoModeGpu));
        Held<IWOXVideoModePaint> paint(Query<IWOXVideoModePaint>(mode, IID_IWOXVideoModePaint));
        const size_t passes = device->targets && !device->targets->empty() ? device->targets->size() : 1;
        for (size_t i = 0; i < passes; ++i) {
            const VideoOutputTarget* target =
                device->targets && !device->targets->empty() ? &(*device->targets)[i] : nullptr;
            if (actions && target) {
                DoAction(actions.p, *target, VIDEO_DEVICE_ACTION_PREPARE);
                // A failed selection is only logged, and the target's painting goes ahead.
                if (!DoAction(actions.p, *target, VIDEO_DEVICE_ACTION_SELECT))
                    TraceLog("%s(%ld): DoDeviceAction failed\n", kUnit, __LINE__);
            }
            // A frame that holds a picture for this target supplies it here; any other frame is
            // painted unchanged on each target.
            Held<IWOXVideoFrame> own(FrameForTarget(prepared.p, target));
            if (gpu && GpuHasOverlayStage(gpu.p))
                UploadToOutputSurface(gpu.p, own.p);
            if (paint)
                paint->PaintVideo(own.p, 0);
        }
        // With the cache switched on but not taking this frame, the mode is told to show what was
        // just painted.
        if (VideoSettings.vs_UseDynamicFrameCache && !FrameCacheTakesFrames(arrangement, mode)) {
            Held<IWOXVideoModeAsyncDisplay> async(
                Query<IWOXVideoModeAsyncDisplay>(mode, IID_IWOXVideoModeAsyncDisplay));
            if (async && SUCCEEDED(async->QueryCapability()))
                async->Show(0, -1, -1, 0);
        }
        return S_OK;
    }
    const OutputFrameCacheHooks hooks = CacheHooks();
    // What is stored is the prepared frame, overlays included. If the hook accepts it, nothing is
    // painted here; if it declines, the frame is painted at once.
    if (FrameCacheTakesFrames(arrangement, mode) && hooks.store(arrangement, position, prepared.p))
        return S_OK;
    PaintVideoDirect(device, arrangement, prepared.p);
    return S_OK;
}

// During an export a call is dropped unless it carries DRT_PAINT_DURING_EXPORT.
void PaintRealTimeFrame(ProjektInfo* arrangement, int32_t position, uint32_t flags) {
    if (IsExportModeActive() && !(flags & DRT_PAINT_DURING_EXPORT))
        return;
    HANDLE mutex = GetGlobalRenderMutex();
    // Messages sent to this thread are handled during the wait, so other code of the thread may
    // run before the call returns. Once the mutex is held, the way must lead to the release at the
    // end, so no early return may be added in between.
    if (!WaitMutexDispatching(mutex, kUnit, __LINE__))
        return;
    if (VideoOutputDevice* device = CreateVideoOutputDevicePtr(arrangement)) {
        // Stays null if no allocator can be had; FitVideo then creates its frame without a pool.
        IWOXVideoAllocator* allocator = nullptr;
        GetGlobalVideoAllocator(&allocator);
        // The export flag has done its work in the check above and is kept from the renderer.
        RenderToOutputDevice(device, arrangement, position, flags & ~DRT_PAINT_DURING_EXPORT, allocator);
        if (allocator)
            allocator->Release();
        ReleaseVideoOutputDevice(device);
    }
    ReleaseMutexLogged(mutex, kUnit, __LINE__);
}

void RegisterRealTimeFramePainter() {
    RegisterVideoLoggers();
    RegisterSampleGeometryServices();
    // Comes last, so the loggers and geometry services are in place before a frame can be
    // requested through this hook.
    SetRealTimeFrameDrawer(&PaintRealTimeFrame);
}
