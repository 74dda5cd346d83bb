/*
 * Takes a frame from the program through size and aspect checks, colour conversion and the mode's
 * own drawing. PaintVideo sets the order: it reads the mode's stored parameters and the frame's
 * format, refuses a mismatch, has PrepareBitmap produce a frame in the mode's colour format, and
 * passes that to Handle_DoPaintVideo, which a derived mode supplies. Conversion and sending are
 * timed on stopwatches that all handlers share, while two thread-local flags remember whether this
 * thread's run is really being measured.
 */
#include "preview/PlaybackVideoModeHandler.h"

#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "core/PerfStopwatch.h"
#include "frames/MediaSubtypes.h"
#include "imaging/ImageKernels.h"
#include "preview/VideoModeBase.h"
#include "video/FxMeasure.h"
#include "video/Video1.h"
#include "video/VideoFrameAllocator.h"

namespace {

const char kUnit[] = "WoxVideoMode";

// The three measurements, registered on first use under the engine's root point.
CFxStopwatch& SendFrameWatch() {
    static CFxStopwatch watch("VideoMode SendFrame", &g_perfSlots[PP_OneFrame]);
    return watch;
}
CFxStopwatch& ColorConvWatch() {
    static CFxStopwatch watch("VideoMode ColorConv", &g_perfSlots[PP_OneFrame]);
    return watch;
}
CFxStopwatch& ResizeWatch() {
    static CFxStopwatch watch("VideoMode Resize", &g_perfSlots[PP_OneFrame]);
    return watch;
}

// A measurement begun on this thread and ended by the matching end call; a point busy on
// another thread leaves this run unmeasured.
bool BeginMeasure(CFxStopwatch& point) {
    if (!point.TryEnter())
        return false;
    if (CPerfStopwatch* watch = point.Acquire()) {
        watch->Start();
        return true;
    }
    // The point was entered but has no watch to start. It is left again at once, else it would
    // stay busy for later runs.
    point.Leave();
    return false;
}
// Call only after BeginMeasure returned true: the point is left here without a test whether this
// thread entered it.
void EndMeasure(CFxStopwatch& point) {
    if (CPerfStopwatch* watch = point.Acquire())
        watch->Stop();
    point.Leave();
}
// Kept per thread, not per handler: a second begin on the same thread is ignored while the first
// runs, and the first end stops the measurement, even if it comes from another handler.
thread_local bool t_sending = false;
thread_local bool t_converting = false;

// A stored pitch of 0 stands for the width of the frame rectangle: pitch 0 with left 0 and right
// 720 gives 720.
int32_t ModePitch(const VideoModeParams& p) {
    return p.pitch != 0 ? p.pitch : p.frameRect.right - p.frameRect.left;
}

} // namespace

CLoggerRegistryItem& VideoModeLog() {
    // Allocated once and never deleted, so the reference stays valid while other static objects
    // are being destroyed.
    static auto* item = new CLoggerRegistryItem("WoxVideoMode", 1);
    return *item;
}

CWoxPlaybackVideoModeHandler::CWoxPlaybackVideoModeHandler() {
    // Earlier results are cleared for a new handler. The watches are shared, so a running one is
    // left alone; it may be timing another mode's frame.
    for (CFxStopwatch* point : {&SendFrameWatch(), &ColorConvWatch(), &ResizeWatch()})
        if (CPerfStopwatch* watch = point->Slot().load())
            if (!watch->IsRunning())
                watch->Reset();
}

HRESULT CWoxPlaybackVideoModeHandler::BeginSendFrame(IWOXVideoFrame*, int) {
    if (!t_sending)
        t_sending = BeginMeasure(SendFrameWatch());
    return S_OK;
}
HRESULT CWoxPlaybackVideoModeHandler::EndSendFrame(IWOXVideoFrame*, int) {
    if (t_sending)
        EndMeasure(SendFrameWatch());
    t_sending = false;
    return S_OK;
}
HRESULT CWoxPlaybackVideoModeHandler::BeginColorConv() {
    if (!t_converting)
        t_converting = BeginMeasure(ColorConvWatch());
    return S_OK;
}
HRESULT CWoxPlaybackVideoModeHandler::EndColorConv() {
    if (t_converting)
        EndMeasure(ColorConvWatch());
    t_converting = false;
    return S_OK;
}

VideoModeResizeMeasure::VideoModeResizeMeasure() : m_started(BeginMeasure(ResizeWatch())) {}
VideoModeResizeMeasure::~VideoModeResizeMeasure() {
    if (m_started)
        EndMeasure(ResizeWatch());
}

HRESULT CWoxPlaybackVideoModeHandler::Handle_DoPaintVideo(IWOXVideoFrame*, int) {
    return E_FAIL;
}
HRESULT CWoxPlaybackVideoModeHandler::OnFrameNotify(int) {
    return S_OK;
}
HRESULT CWoxPlaybackVideoModeHandler::SetEnabled(int enabled) {
    m_enabled = enabled;
    return S_OK;
}

// These checks are virtual, so a derived mode can replace a single rule. PaintVideo itself calls
// only the size and aspect checks.
HRESULT CWoxPlaybackVideoModeHandler::CheckSubtypes(const VideoFrameRequest& format, const GUID& subtype) {
    return CheckVideoModeSubtypes(format, subtype);
}
HRESULT CWoxPlaybackVideoModeHandler::CheckAspect(const VideoModeParams* params, double aspect) {
    return CheckVideoModeAspect(params, aspect);
}
HRESULT CWoxPlaybackVideoModeHandler::CheckBitmapSize(const VideoModeParams* params,
                                                      const VideoFrameRequest& format) {
    return CheckVideoModeBitmapSize(params, format);
}
HRESULT CWoxPlaybackVideoModeHandler::AdaptParamsToFrame(const VideoFrameRequest& format,
                                                         VideoModeParams* params) {
    return AdaptVideoModeParamsToFrame(format, params);
}

HRESULT CWoxPlaybackVideoModeHandler::PrepareBitmap(IWOXVideoFrame** holder, IWOXVideoFrame* frame) {
    if (!holder || !frame)
        return E_POINTER;
    // A failed conversion still passes through EndColorConv, so the measurement does not stay
    // open.
    BeginColorConv();
    const HRESULT hr = ConvertFrame(holder, frame);
    EndColorConv();
    return hr;
}

HRESULT CWoxPlaybackVideoModeHandler::ParamsAndFormat(IWOXVideoFrame* frame, const VideoModeParams** params,
                                                      VideoFrameRequest* format) {
    if (!frame)
        return E_POINTER;
    *params = GetStoredParams();
    *format = VideoFrameRequest{};
    return *params && SUCCEEDED(frame->GetFormat(format)) ? S_OK : E_FAIL;
}

// On success *holder owns one reference, which the caller releases; a frame held there before is
// released. On failure *holder is left as it was. It must therefore start as null or as a valid
// frame.
HRESULT CWoxPlaybackVideoModeHandler::ConvertFrame(IWOXVideoFrame** holder, IWOXVideoFrame* frame) {
    if (!holder)
        return E_POINTER;
    const VideoModeParams* params = nullptr;
    VideoFrameRequest format;
    if (const HRESULT ready = ParamsAndFormat(frame, &params, &format); FAILED(ready))
        return ready;
    if (IsEqualGUID(format.subtype, params->colourFormat)) {
        // The new reference is taken before the old one is given up: *holder may already be this
        // same frame, which could otherwise be destroyed in between.
        frame->AddRef();
        if (*holder)
            (*holder)->Release();
        *holder = frame;
        return S_OK;
    }
    const bool toYuy2 = IsEqualGUID(params->colourFormat, MEDIASUBTYPE_YUY2);
    const bool toYv12 = IsEqualGUID(params->colourFormat, MEDIASUBTYPE_YV12);
    if (!IsEqualGUID(format.subtype, MEDIASUBTYPE_RGB24) || !(toYuy2 || toYv12))
        return E_INVALIDARG;
    BITMAPINFOHEADER* source = frame->GetBitmapInfo();
    const BYTE* sourceBits = frame->GetBits();
    const LONG width = format.width, height = format.height;
    if (!source || !sourceBits || width <= 0 || height <= 0 || source->biWidth < width ||
        std::abs(source->biHeight) < height)
        return E_FAIL;
    IWOXVideoAllocator* allocator = nullptr;
    if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
        return E_FAIL;
    VideoFrameRequest request;
    const SIZE size{params->frameRect.right - params->frameRect.left, params->frameRect.bottom - params->frameRect.top};
    InitVideoFrameRequest(&request, params->colourFormat, size, frame->GetAspectRatio(), params->pitch);
    IWOXVideoFrame* converted = nullptr;
    const HRESULT made = allocator->AllocVideoFrame(&converted, &request, AVF_REUSABLE, kUnit, __LINE__);
    allocator->Release();
    if (FAILED(made) || !converted || !converted->GetBits())
        return E_FAIL;
    // The frame path checked the size before; a caller that did not gets a refusal, not an
    // overrun of the new frame.
    const LONG stride = VideoFrameRequestBufferWidth(request);
    if (size.cx < width || size.cy < height || stride < width) {
        converted->Release();
        return E_FAIL;
    }
    BYTE* out = converted->GetBits();
    // Rows of a 24-bit bitmap are padded to four bytes: a width of 718 needs 2154 bytes, and the
    // stride becomes 2156.
    const int sourceStride = (width * 3 + 3) & ~3;
    if (toYuy2) {
        ConvertRGB24ToYUY2(out, sourceBits, 2 * stride, sourceStride, width, height, 1);
    } else {
        // Three planes in one block, V before U as YV12 demands: with a stride of 720 and a height
        // of 576, V begins at byte 414720 and U at 518400.
        BYTE* y = out;
        BYTE* v = y + size_t(stride) * size.cy;
        BYTE* u = v + size_t(stride) * size.cy / 4;
        ConvertRGB24ToYV12(y, u, v, sourceBits, width, height, stride);
    }
    if (*holder)
        (*holder)->Release();
    *holder = converted;
    return S_OK;
}

HRESULT CWoxPlaybackVideoModeHandler::PaintVideo(IWOXVideoFrame* frame, int flags) {
    const VideoModeParams* params = nullptr;
    VideoFrameRequest format;
    HRESULT hr = ParamsAndFormat(frame, &params, &format);
    if (FAILED(hr))
        return hr;
    hr = CheckBitmapSize(params, format);
    if (FAILED(hr)) {
        TraceLog("%s(%ld) CWoxPlaybackVideoModeHandler::PaintVideo ERROR: wrong bitmap size (biWidth = %ld, "
                 "biHeight = %ld, VideoModeWidth = %ld, VideoModeHeight = %ld, VideoModePitch = %ld\n",
                 __FILE__, int(__LINE__), int(format.width), int(format.height),
                 int(params->frameRect.right - params->frameRect.left),
                 int(params->frameRect.bottom - params->frameRect.top), int(ModePitch(*params)));
        return hr;
    }
    const double aspect = frame->GetAspectRatio();
    hr = CheckAspect(params, aspect);
    if (FAILED(hr)) {
        TraceLog("%s(%ld) CWoxPlaybackVideoModeHandler::PaintVideo ERROR: wrong aspect ratio (biAspectRatio = "
                 "%g, VideoModeAspectRatio = %g)\n",
                 __FILE__, int(__LINE__), aspect, params->aspectRatio);
        return hr;
    }
    // Must start as null, because ConvertFrame releases whatever the holder contains.
    IWOXVideoFrame* converted = nullptr;
    hr = PrepareBitmap(&converted, frame);
    if (FAILED(hr)) {
        TraceLog("%s(%ld) CWoxPlaybackVideoModeHandler::PaintVideo: PrepareBitmap failed!\n", __FILE__,
                 int(__LINE__));
        if (converted)
            converted->Release();
        return hr;
    }
    BeginSendFrame(converted, flags);
    hr = Handle_DoPaintVideo(converted, flags);
    EndSendFrame(converted, flags);
    // Gives back the reference from PrepareBitmap. Without a conversion this is a second reference
    // on the caller's own frame, whose first one stays with the caller.
    if (converted)
        converted->Release();
    return hr;
}
