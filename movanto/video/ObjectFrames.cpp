// One object alone in the video output, and its source frame read in the background.
#include "video/ObjectFrames.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "Formate/import/VideoReaderWrapper.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "core/MutexDispatch.h"
#include "core/SystemInfo.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"
#include "video/Video3Picture.h"
#include "video/VideoOutput.h"

#include <cmath>
#include <new>

namespace {

// Passed with __LINE__ to the mutex helpers, so each wait and release names its place in the code.
constexpr const char* kUnit = "Video0_draw.cpp";

std::atomic<RecorderSourceTest> g_recorderSourceTest{nullptr};

// Holds the global allocator for one scope and gives its reference back on every way out. p stays
// null when none could be had, so users test it before drawing.
struct Allocator {
    IWOXVideoAllocator* p = nullptr;
    Allocator() { GetGlobalVideoAllocator(&p); }
    ~Allocator() {
        if (p)
            p->Release();
    }
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
};

// Edges are exclusive, so right equal to left is already empty; a rectangle with swapped edges
// counts as empty too.
bool DeviceRectEmpty(const VideoOutputDevice* device) {
    return device->rect.right <= device->rect.left || device->rect.bottom <= device->rect.top;
}

// An engine holding the entry's object alone, its list built but not rendered: what the callback
// renders once the frame has come. One reference; null when it cannot be made.
CVideoEngine* ReplayEngineFor(const CVideoListEntry* entry) {
    CVideoEngine* engine = entry->m_pEngine;
    // The copy takes arrangement, position, request, flags and allocator from the entry's engine,
    // so the later picture matches the one asked for now.
    CVideoEngine* replay = CreateVideoEngine(engine->Arrangement(), engine->Position(), &engine->Request(),
                                             engine->RequestFlags(), engine->Allocator(), nullptr);
    // Only the threaded-fetch and preloader bits are handed on; the entry's other flags stay
    // behind. An engine that can't take the object is released here, so the caller gets either a
    // filled engine or null.
    if (replay && !replay->AddRenderEntry(entry->m_pPLE, entry->m_pTrack, entry->m_dwFlags & (VLE_THREADED_FETCH | VLE_PRELOADER))) {
        replay->Release();
        replay = nullptr;
    }
    return replay;
}

// The engine renders the output's frames.
IWOXVideoFrame* RenderForOutput(ProjektInfo* arrangement, int32_t position, const VideoFrameRequest* request,
                                DWORD flags, IWOXVideoAllocator* allocator, VideoOutputDevice* device) {
    // Without a device the mode is passed as null.
    return GetVideoFrameFromVIPForDevice(arrangement, position, request, flags, allocator,
                                         device ? device->mode : nullptr);
}

// ---- the media files behind the threaded requests ----

IUnknown* ReaderOf(ProjektInfo* source) {
    // The reader is returned with an added reference that the caller must release.
    if (!source || !source->pi_VideoReader)
        return nullptr;
    source->pi_VideoReader->AddRef();
    return source->pi_VideoReader;
}

// Milliseconds to the frame number at the stream's frame rate.
bool FrameNumberOf(ProjektInfo* source, int64_t position, int64_t* frame) {
    if (!source || !source->pi_VideoReader || !frame)
        return false;
    VideoStreamInfo info = {};
    info.vsi_Size = VIDEO_STREAM_INFO_SIZE;
    // Written as a negated greater-than, the rate test also turns away NaN, and isfinite turns
    // away infinity. The result is rounded down: at 25 frames a second 40 ms gives frame 1 and 39
    // ms (0.975) gives frame 0. The added 1e-6 keeps a product that floating point left just below
    // a whole number from falling back one frame.
    if (FAILED(source->pi_VideoReader->GetStreamInfo(&info)) ||
        !(info.vsi_ValidMask & VSI_VALID_FRAME_RATE) || !(info.vsi_FrameRate > 0.0) ||
        !std::isfinite(info.vsi_FrameRate))
        return false;
    *frame =
        static_cast<int64_t>(std::floor(static_cast<double>(position) * info.vsi_FrameRate / 1000.0 + 1e-6));
    return true;
}

uint32_t KindFlagsOf(const ProjektInfo* source) {
    return GetWaveProjektFlags(source);
}

// Finds the project by comparing stream pointers along the project list. The queried stream is
// held until the walk is over, and the project comes back without a reference of its own. Null
// means no list, no video stream interface or no match.
ProjektInfo* ProjectOfReader(IUnknown* reader) {
    if (!reader || !SampleBase)
        return nullptr;
    IWOXVideoStream* stream = nullptr;
    if (FAILED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) || !stream)
        return nullptr;
    ProjektInfo* found = nullptr;
    for (auto* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p && !found;
         p = CountedListNext(p))
        if (p->pi_VideoReader == stream)
            found = p;
    stream->Release();
    return found;
}

IWOXVideoFrame* ReadRGB24(IUnknown* reader, int64_t position, const char* file, int line) {
    IWOXVideoStream* stream = nullptr;
    if (!reader || FAILED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) ||
        !stream)
        return nullptr;
    // A reader reads frames only once asked to begin.
    if (!(GetRecordedStateFlags(stream) & RWS_FRAME_READING))
        stream->BeginFrameRead(2, 0, 0);
    IWOXVideoFrame* frame = nullptr;
    // The request takes the position by address, so it gets a local copy.
    int64_t at = position;
    // A failed read is reported as null; a frame that is returned carries a reference for the
    // caller.
    if (FAILED(GetRGB24Frame(stream, &at, &frame, 0, file, line)))
        frame = nullptr;
    stream->Release();
    return frame;
}

const SourceReaderServices kSourceReaders = {ReaderOf, FrameNumberOf, KindFlagsOf, ProjectOfReader};
const CacheReadServices kCacheReads = {ReadRGB24, PreparePictureOnWorker, nullptr, nullptr};

} // namespace

// ---- the repaint callback ----

CDrawRealTimeBMPandAviForObjectCB::CDrawRealTimeBMPandAviForObjectCB(CVideoEngine* engine, bool addRef)
    : m_engine(engine), m_refs(addRef ? 1 : 0) {
    // The callback takes its own reference, so the creator can release the engine straight after
    // construction.
    if (m_engine)
        m_engine->AddRef();
}

CDrawRealTimeBMPandAviForObjectCB::~CDrawRealTimeBMPandAviForObjectCB() {
    if (m_engine)
        m_engine->Release();
}

STDMETHODIMP CDrawRealTimeBMPandAviForObjectCB::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only IUnknown is answered; for other interfaces the pointer stays null.
    if (riid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDrawRealTimeBMPandAviForObjectCB::AddRef() {
    return static_cast<ULONG>(++m_refs);
}

STDMETHODIMP_(ULONG) CDrawRealTimeBMPandAviForObjectCB::Release() {
    // The new count is kept in a local because the member is gone after the delete. Only the step
    // to exactly 0 deletes, and a count below that is reported as 0.
    const LONG left = --m_refs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

// The delivered frame is not used: the whole engine is rendered again and finds the frame through
// its entries. The cheap checks come first, and the render mutex is taken only when there is
// something to paint.
STDMETHODIMP CDrawRealTimeBMPandAviForObjectCB::OnFrameReady(IWOXVideoFrame*, IUnknown*, DWORD, DWORD) {
    if (!m_engine || IsPlaying(nullptr, 0))
        return E_UNEXPECTED;
    ProjektInfo* arrangement = m_engine->Arrangement();
    if (!arrangement || (!IsOpenArrangement(arrangement) && arrangement != GetCurrentArrangement()))
        return E_INVALIDARG;
    // The objects may have been deleted or moved while the frame was read.
    for (const CVideoListEntry* e = m_engine->Head(); e; e = e->next) {
        SampleInfo* track = nullptr;
        if (FindArrangementAndTrack(e->m_pPLE, &track) != arrangement || track != e->m_pTrack)
            return E_INVALIDARG;
    }
    // A picture somebody else still renders would be stale by the time it is painted.
    m_engine->AddRef();
    // The pair reads the count: with this callback as sole holder it goes 1, 2, 1 and the work
    // goes on; with a second holder Release returns 2.
    if (m_engine->Release() > 1)
        return 1;
    // Must be set before Render: the answered flag makes FetchEntryFrameThreaded take the stored
    // frame and never queue again, otherwise a repaint could request another repaint.
    for (CVideoListEntry* e = m_engine->Head(); e; e = e->next)
        e->m_dwFlags |= VLE_THREADED_FETCH | VLE_WORKER_ANSWERED;
    HANDLE mutex = GetGlobalRenderMutex();
    if (!WaitMutexDispatching(mutex, kUnit, __LINE__))
        return E_FAIL;
    // Stays E_FAIL when there is no device or Render gives no frame; both cases still reach the
    // mutex release below.
    HRESULT hr = E_FAIL;
    if (VideoOutputDevice* device = CreateVideoOutputDevicePtr(arrangement)) {
        if (IWOXVideoFrame* frame = m_engine->Render()) {
            PaintFrameToDevice(device, frame, m_engine->Allocator(), arrangement, m_engine->Position(),
                               GetOutputOverlayFlags(m_engine->RequestFlags()));
            frame->Release();
            hr = S_OK;
        }
        ReleaseVideoOutputDevice(device);
    }
    ReleaseMutexLogged(mutex, kUnit, __LINE__);
    return hr;
}

CDrawRealTimeBMPandAviForObjectCB* CreateDrawForObjectCallback(CVideoEngine* engine, bool addRef) {
    return new (std::nothrow) CDrawRealTimeBMPandAviForObjectCB(engine, addRef);
}

// ---- the entry's background fetch ----

bool FetchEntryFrameThreaded(CVideoListEntry* entry, IWOXVideoFrame** frame) {
    // Cleared before the checks, so a false return never leaves an old pointer with the caller.
    if (frame)
        *frame = nullptr;
    if (!frame || !entry || !entry->m_pEngine || !entry->m_pPLE || !entry->m_pPLE->ple_PI ||
        !(entry->m_dwFlags & VLE_THREADED_FETCH) || !IsThreadingEnabled(THREADING_ENGINE_FRAMES))
        return false;
    ProjektInfo* source = entry->m_pPLE->ple_PI;
    // The entry's prepared source millisecond, which follows the object's speed and direction.
    const int64_t position = entry->m_llSourceTime;
    if (entry->m_dwFlags & VLE_WORKER_ANSWERED) {
        // Rendered again for the worker: its stored frame, or a plain read when it went meanwhile.
        const HRESULT hr =
            RequestFrameForSample(frame, source, position, 0, nullptr, TFR_NEVER_QUEUE, 1, entry->m_pPLE);
        // Any other status, or S_OK without a frame, sends the caller to its synchronous read.
        return hr == S_OK && *frame;
    }
    CVideoEngine* replay = ReplayEngineFor(entry);
    CDrawRealTimeBMPandAviForObjectCB* callback =
        replay ? CreateDrawForObjectCallback(replay, true) : nullptr;
    // The new engine starts with one reference and the callback adds a second. Dropping ours
    // leaves 1, which the sole-holder check in OnFrameReady needs; if no callback was made, this
    // frees the engine.
    if (replay)
        replay->Release();
    if (!callback)
        return false;
    // The nearest stored frame shows at once while the exact one is read.
    const HRESULT hr = RequestFrameForSample(frame, source, position, 0, callback, TFR_QUEUE | TFR_NEAREST, 1,
                                             entry->m_pPLE);
    // From here only references taken by the request keep the callback, and with it the replay
    // engine, alive.
    callback->Release();
    if (hr == S_OK)
        return true;
    if (hr == S_REQUEST_QUEUED || hr == S_REQUEST_ALREADY_QUEUED)
        return true; // nothing to show until the worker has read it
    return false;
}

// ---- one object alone into the output ----

void SetRecorderSourceTest(RecorderSourceTest test) {
    g_recorderSourceTest = test;
}

void DrawPLEFrameToOutput(PlayListEntry* object, int32_t position, uint32_t flags) {
    if (!object || IsPlaying(nullptr, 0))
        return;
    HANDLE mutex = GetGlobalRenderMutex();
    if (!WaitMutexDispatching(mutex, kUnit, __LINE__))
        return;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    VideoOutputDevice* device = arrangement ? CreateVideoOutputDevicePtr(arrangement) : nullptr;
    Allocator allocator;
    // Loaded once, so the pointer tested for null is the one that gets called.
    const RecorderSourceTest claimed = g_recorderSourceTest.load();
    // The claim is asked last because the test also marks the project; with no device, no
    // allocator or an empty rectangle the source stays unmarked.
    if (device && allocator.p && !DeviceRectEmpty(device) &&
        !(claimed && object->ple_PI && claimed(object->ple_PI))) {
        VideoFrameRequest request;
        InitVideoFrameRequestForObject(&request, object, device->mode);
        // The frame is only painted and released here, so a read-only one will do.
        if (IWOXVideoFrame* frame = GetPLEVideoFrameAtPosition(object, position, &request,
                                                               flags | VEF_READONLY_OK, allocator.p)) {
            PaintFrameToDevice(device, frame, allocator.p, arrangement, position,
                               GetOutputOverlayFlags(flags));
            frame->Release();
        }
    }
    // Null when the object belongs to no arrangement or no device could be made; otherwise it is
    // released while the mutex is still held.
    if (device)
        ReleaseVideoOutputDevice(device);
    ReleaseMutexLogged(mutex, kUnit, __LINE__);
}

void DrawPLEFrameToOutputThreaded(PlayListEntry* object, int32_t position, uint32_t flags) {
    // With threading off the flags pass unchanged and the call equals the plain draw.
    if (IsThreadingEnabled(THREADING_ENGINE_FRAMES))
        flags |= DPF_THREADED_SOURCE;
    DrawPLEFrameToOutput(object, position, flags);
}

// ---- registration ----

const SourceReaderServices* GetEngineSourceReaderServices() {
    // The table is static and constant: the pointer stays valid while the program runs and is not
    // freed by the caller.
    return &kSourceReaders;
}

const CacheReadServices* GetEngineCacheReadServices() {
    return &kCacheReads;
}

void RegisterEngineFrameRenderer() {
    SetOutputFrameRenderer(&RenderForOutput);
}
