// Threaded frame requests and the thread results.
#include "frames/AviCache.h"

#include "audio/samples/SbGlobals.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "core/ServiceSeams.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

SourceReaderServices g_sources{}; // set at start-up

// Zero means neither video nor picture, which makes RequestFrame refuse the source. The registered
// service takes precedence over the flags stored in the record.
uint32_t KindFlagsOf(const ProjektInfo* source) {
    if (!source || source->pi_Type != PI_TYPE_WAVE)
        return 0;
    if (g_sources.kindFlagsOf)
        return g_sources.kindFlagsOf(source);
    return source->pi_SampleFlags;
}

// Null until SampleBase exists, so each user of the list has to handle a missing store.
TCountedList* Results() {
    return SampleBase ? &SampleBase->sb_ThreadResultList : nullptr;
}

// Drops the store's reference only: a caller still holding the frame keeps it alive. The entry
// must be unlinked first, because its list node lies inside the memory freed here.
void FreeResult(ThreadResult* r) {
    if (r->tr_Frame)
        r->tr_Frame->Release();
    CoreFree(r, sizeof(ThreadResult), MEMTYPE_VIDEO_CACHE);
}

int64_t FrameNumberOf(ProjektInfo* source, int64_t position) {
    int64_t frame = -1;
    if (g_sources.frameNumberOf && g_sources.frameNumberOf(source, position, &frame))
        return frame;
    return -1;
}

// The bitmap bytes a thread result keeps: header, table and image.
bool IsCompressed(const BITMAPINFOHEADER* h) {
    return h->biCompression != BI_RGB;
}

} // namespace

void SetSourceReaderServices(const SourceReaderServices* services) {
    NoteServiceSeam("SetSourceReaderServices", services != nullptr);
    // The table is copied, so the caller's structure need not outlive the call. Null clears every
    // entry, and the users below test a function pointer before calling it.
    g_sources = services ? *services : SourceReaderServices{};
    NoteServiceTable("SetSourceReaderServices", &g_sources);
}

void MakeFrameRequestKey(FrameRequestKey* key, ProjektInfo* source, int64_t position, int32_t kind) {
    // Clearing the whole key gives the path's unused tail and any padding a fixed value, and
    // leaves the path empty when there is no source.
    std::memset(key, 0, sizeof(*key));
    if (source) {
        // The lengths are bounded by the arrays, so a name that fills its field without a
        // terminator is not read past its end.
        const size_t dir = strnlen(source->pi_DirName, sizeof(source->pi_DirName));
        // A separator is added only between a non-empty folder and the name: "/a" and "b.avi" give
        // "/a/b.avi", while "/a/" or an empty folder adds none.
        const char* sep = dir > 0 && source->pi_DirName[dir - 1] != '/' && source->pi_DirName[dir - 1] != '\\' ? "/" : "";
        std::snprintf(key->frk_Path, sizeof(key->frk_Path), "%.*s%s%.*s", static_cast<int>(dir), source->pi_DirName,
                      sep, static_cast<int>(strnlen(source->pi_FileName, sizeof(source->pi_FileName))),
                      source->pi_FileName);
    }
    key->frk_Position = position;
    key->frk_Kind = kind;
    key->frk_Source = source;
    key->frk_KindFlags = KindFlagsOf(source);
}

// Scans the whole list for the smallest distance in either direction, then applies the limit.
// Asked for frame 100 with 97 and 104 stored, it picks 97 at distance 3, which a limit of 3
// accepts and 2 refuses. On equal distances the earlier entry wins. Two unknown frame numbers,
// both -1, match at distance 0.
IWOXVideoFrame* FindThreadResult(ProjektInfo* source, int64_t frameNumber, int64_t maxDistance, int32_t kind) {
    TCountedList* list = Results();
    if (!list)
        return nullptr;
    ThreadResult* best = nullptr;
    int64_t bestDistance = 0;
    for (auto* r = CountedListFirst<ThreadResult>(*list); r; r = CountedListNext(r)) {
        if (r->tr_Kind != kind || r->tr_Source != source)
            continue;
        const int64_t d = r->tr_FrameNumber > frameNumber ? r->tr_FrameNumber - frameNumber : frameNumber - r->tr_FrameNumber;
        if (!best || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    if (!best || bestDistance > maxDistance)
        return nullptr;
    // A hit renews the time stamp, which moves the entry away from removal in AddThreadResult.
    best->tr_LastUse = timeGetTime();
    ++best->tr_UseCount;
    best->tr_Frame->AddRef();
    return best->tr_Frame;
}

IWOXVideoFrame* AddThreadResult(ProjektInfo* source, BITMAPINFOHEADER* bitmap, int64_t position, int32_t kind,
                                bool convert) {
    TCountedList* list = Results();
    if (!bitmap || !list)
        return nullptr;
    // A compressed thumbnail bitmap is refused unless it is to be converted, in which case
    // MakeCacheThumbnail builds the stored image.
    if (kind == 0 && IsCompressed(bitmap) && !convert)
        return nullptr;
    if (kind == 1) // one engine frame is kept, whatever its source
        DropThreadResults(nullptr, 1);
    // At most one entry is removed per call, and only once the count has passed the limit. With a
    // limit of 1000 the first removal happens at 1001 entries, after which each store replaces
    // one.
    if (list->count > THREAD_RESULTS_LIMIT) {
        ThreadResult* oldest = nullptr;
        for (auto* r = CountedListFirst<ThreadResult>(*list); r; r = CountedListNext(r))
            if (!oldest || r->tr_LastUse <= oldest->tr_LastUse) // equal times: the later one
                oldest = r;
        if (oldest) {
            ListRemove(&oldest->tr_Node, &list->count, 0);
            FreeResult(oldest);
        }
    }
    if (!source)
        return nullptr;
    // From here stored differs from bitmap only when a copy was made. The failure path relies on
    // that comparison to free the copy and leave the caller's bitmap alone.
    BITMAPINFOHEADER* stored = bitmap;
    if (convert) {
        if (kind != 0 && kind != 1)
            return nullptr;
        if (kind == 0) {
            stored = MakeCacheThumbnail(bitmap, GetDIBBits(bitmap));
        } else {
            stored = DuplicateDIB(bitmap, GetDIBBits(bitmap), MEMTYPE_VIDEO_CACHE);
        }
        if (!stored)
            return nullptr;
    }
    auto* r = static_cast<ThreadResult*>(CoreAlloc(sizeof(ThreadResult), MEMTYPE_VIDEO_CACHE));
    // The frame is created only after the entry's memory is secured, so a failed allocation cannot
    // leave a frame that has already taken the bitmap.
    IWOXVideoFrame* frame = r ? NewVideoFrame(stored, nullptr, -1.0, 0, true, MEMTYPE_VIDEO_CACHE) : nullptr;
    if (!frame) {
        if (r)
            CoreFree(r, sizeof(ThreadResult), MEMTYPE_VIDEO_CACHE);
        if (stored != bitmap)
            FreeDIB(stored, MEMTYPE_VIDEO_CACHE);
        return nullptr;
    }
    std::memset(r, 0, sizeof(*r));
    r->tr_Kind = kind;
    r->tr_Source = source;
    r->tr_Frame = frame;
    r->tr_Height = stored->biHeight;
    r->tr_Width = stored->biWidth;
    r->tr_FrameNumber = FrameNumberOf(source, position);
    r->tr_Position = static_cast<int32_t>(position);
    r->tr_LastUse = timeGetTime();
    r->tr_UseCount = 0;
    ListAddTail(&list->list, &r->tr_Node, &list->count, 0);
    // The first reference belongs to the list entry and is dropped by FreeResult; this second one
    // is for the caller, who must release it.
    frame->AddRef();
    return frame;
}

void DropThreadResults(ProjektInfo* source, int32_t kind) {
    TCountedList* list = Results();
    if (!list)
        return;
    for (auto* r = CountedListFirst<ThreadResult>(*list); r;) {
        // The successor is fetched before the entry may be freed. A null source matches every
        // source, which is how AddThreadResult clears the previous engine frame.
        auto* next = CountedListNext(r);
        if (r->tr_Kind == kind && (!source || r->tr_Source == source)) {
            ListRemove(&r->tr_Node, &list->count, 0);
            FreeResult(r);
        }
        r = next;
    }
}

int32_t GetThreadResultCount() {
    TCountedList* list = Results();
    return list ? list->count : 0;
}

// Reads on the calling thread, so it blocks until the frame is there. Only thumbnails are read
// this way; other kinds, a source without a reader or a missing read service give null.
IWOXVideoFrame* ReadFrameNow(ProjektInfo* source, int64_t position, int64_t, int32_t kind) {
    if (kind != 0 || !source || !g_sources.readerOf || !GetCacheReadServices().readRGB24Frame)
        return nullptr;
    IUnknown* reader = g_sources.readerOf(source);
    if (!reader)
        return nullptr;
    IWOXVideoFrame* read = GetCacheReadServices().readRGB24Frame(reader, position, __FILE__, __LINE__);
    reader->Release();
    if (!read)
        return nullptr;
    IWOXVideoFrame* stored = nullptr;
    if (BITMAPINFOHEADER* header = read->GetBitmapInfo()) {
        // The store converts: it keeps its own thumbnail copy, the read frame keeps its bitmap.
        stored = AddThreadResult(source, header, position, 0, true);
    }
    // The returned frame is the stored one with its own reference, so the frame just read can go
    // whether or not storing worked.
    read->Release();
    return stored;
}

bool IsFrameRequestQueued(const FrameRequestKey& key) {
    return IsRequestQueuedOnThread(key);
}

// Builds callback, key and reader parameters, hands them to a cache thread and then drops its own
// references. The HRESULT tells whether queueing worked, not whether a frame was read.
HRESULT QueueFrameRequest(const ThreadedFrameRequest* request) {
    if (!request)
        return E_POINTER;
    if (!request->tfr_Source)
        return E_INVALIDARG;
    IThreadedGetFrameCallback* callback = nullptr;
    // Both branches leave exactly one reference to the callback, which the release at the end
    // balances. Pictures report straight to the caller's callback; other kinds go through the
    // wrapper, which stores the frame first.
    if (request->tfr_Kind == 2) {
        callback = request->tfr_Callback;
        if (!callback)
            return E_OUTOFMEMORY;
        callback->AddRef();
    } else {
        callback = new (std::nothrow) CWrapperCallbackDynamicCache(request->tfr_Callback, request->tfr_Kind);
        if (!callback)
            return E_OUTOFMEMORY;
    }
    FrameRequestKey key;
    MakeFrameRequestKey(&key, request->tfr_Source, request->tfr_Position, request->tfr_Kind);
    CReaderParams* params = nullptr;
    uint32_t mode = 0;
    // Pictures are prepared from the engine and picture holder, so no reader is asked for.
    IUnknown* reader = request->tfr_Kind != 2 && g_sources.readerOf ? g_sources.readerOf(request->tfr_Source) : nullptr;
    switch (request->tfr_Kind) {
    case 0:
        params = new (std::nothrow) CThumbReaderParams(reader, request->tfr_Position);
        mode = 1;
        break;
    case 1:
        params = new (std::nothrow) CVideoEngineReaderParams(reader, request->tfr_Position);
        if (params) {
            params->m_options = request->tfr_ReaderOptions;
            params->m_optionFlag = request->tfr_OptionFlag;
        }
        mode = 0x10002;
        break;
    case 2:
        params = new (std::nothrow) CBitmapReaderParams(request->tfr_Engine, request->tfr_PictureHolder);
        mode = 0;
        break;
    default:
        break;
    }
    // This gives back the reference obtained from readerOf; the parameter object has to hold its
    // own for the time the worker needs the reader.
    if (reader)
        reader->Release();
    // The second engine value acts as the switch: when it is zero, none of the four extra values
    // are passed on.
    if (params && request->tfr_Kind != 2 && request->tfr_EngineValues[1] != 0) {
        params->m_extra[0] = request->tfr_Values[0];
        params->m_extra[1] = request->tfr_Values[1];
        params->m_extra[2] = request->tfr_EngineValues[0];
        params->m_extra[3] = request->tfr_EngineValues[1];
    }
    const int32_t priority = GetThreadingPriority(IsPictureRequestKey(key) ? 2 : 1);
    if (params)
        SetCacheThreadProgressSink(GetAnimatedBkgWorkDisplay(), IsPictureRequestKey(key) ? 1 : 0);
    // An unknown kind or a failed allocation leaves params null and yields E_POINTER, yet the
    // callback is still released below.
    const HRESULT hr =
        params ? QueueOnCacheThread(params, callback, request->tfr_Kind, mode, request->tfr_Owner, priority, key)
               : E_POINTER;
    if (params)
        params->ReleaseReleasable();
    callback->Release();
    return hr;
}

// Tries the store first, then depending on the flags queues the request, reads at once or gives
// up. On S_OK the caller owns a reference to *out; on every other status *out is null.
HRESULT RequestFrame(IWOXVideoFrame** out, const ThreadedFrameRequest* request) {
    if (out)
        *out = nullptr;
    if (!request || !out)
        return E_POINTER;
    ProjektInfo* source = request->tfr_Source;
    if (!source)
        return E_INVALIDARG;
    const uint32_t flags = KindFlagsOf(source);
    int64_t frameNumber = -1;
    // Video needs a frame number to measure distance. A picture keeps -1, and a source that is
    // neither is refused.
    if (flags & SI_VIDEO) {
        if (!g_sources.frameNumberOf || !g_sources.frameNumberOf(source, request->tfr_Position, &frameNumber))
            return E_INVALIDARG;
    } else if (!(flags & SI_PICTURE)) {
        return E_INVALIDARG;
    }
    HRESULT status = E_FAIL;
    IWOXVideoFrame* result = FindThreadResult(source, frameNumber, request->tfr_MaxDistance, request->tfr_Kind);
    const bool hit = result != nullptr;
    if (hit)
        status = S_OK;
    // A nearest frame is only a substitute, so status stays E_FAIL. With neither TFR_NEAREST nor
    // TFR_QUEUE the call merely reports whether the same request is already waiting.
    if (!hit) {
        if (request->tfr_Flags & TFR_NEAREST) {
            result = FindThreadResult(source, frameNumber, INT64_MAX, request->tfr_Kind);
        } else if (!(request->tfr_Flags & TFR_QUEUE)) {
            FrameRequestKey key;
            MakeFrameRequestKey(&key, source, request->tfr_Position, request->tfr_Kind);
            return IsFrameRequestQueued(key) ? S_REQUEST_ALREADY_QUEUED : E_FAIL;
        }
    }
    const uint32_t mask = request->tfr_Kind == 0 ? THREADING_THUMBNAILS
                          : request->tfr_Kind == 1 ? THREADING_ENGINE_FRAMES
                                                   : THREADING_PICTURES;
    const bool threaded = IsThreadingEnabled(mask);
    if (!hit && threaded && !(request->tfr_Flags & TFR_NEVER_QUEUE)) {
        // With a substitute at hand the caller gets S_OK and that frame at once, while the exact
        // one arrives later through the callback. In that case the queueing status is not
        // reported.
        const HRESULT queued = QueueFrameRequest(request);
        if (result) {
            *out = result;
            return S_OK;
        }
        return queued;
    }
    // Reached on a hit, with threading off for this kind, or under TFR_NEVER_QUEUE. Without a hit
    // the exact frame is read now and replaces any substitute, whose reference is dropped.
    if (!result || (!hit && (request->tfr_Flags & TFR_NEAREST))) {
        if (IWOXVideoFrame* read = ReadFrameNow(source, request->tfr_Position, request->tfr_MaxDistance, request->tfr_Kind)) {
            if (result)
                result->Release();
            result = read;
            status = S_OK;
        }
    }
    // A substitute that could not be replaced by a read still has a failing status, so it is
    // released here and not handed out.
    if (FAILED(status) || !result) {
        if (result)
            result->Release();
        return FAILED(status) ? status : E_FAIL;
    }
    *out = result;
    return S_OK;
}

HRESULT RequestFrameForSample(IWOXVideoFrame** frame, ProjektInfo* source, int64_t position, int64_t maxDistance,
                              IThreadedGetFrameCallback* callback, uint32_t flags, int32_t kind, void* owner) {
    if (frame)
        *frame = nullptr;
    if (!source)
        return E_POINTER;
    // Zero initialisation matters: the zero engine values keep QueueFrameRequest from passing
    // extra values to the reader.
    ThreadedFrameRequest r{};
    r.tfr_Source = source;
    r.tfr_Position = position;
    r.tfr_MaxDistance = maxDistance;
    r.tfr_Callback = callback;
    r.tfr_Flags = flags;
    r.tfr_Kind = kind;
    r.tfr_Owner = owner;
    return RequestFrame(frame, &r);
}

CWrapperCallbackDynamicCache::CWrapperCallbackDynamicCache(IThreadedGetFrameCallback* callback, int32_t kind)
    : m_callback(callback), m_kind(kind) {
    if (m_callback)
        m_callback->AddRef();
}

CWrapperCallbackDynamicCache::~CWrapperCallbackDynamicCache() {
    if (m_callback)
        m_callback->Release();
}

HRESULT CWrapperCallbackDynamicCache::OnFrameReady(IWOXVideoFrame* frame, IUnknown* reader, DWORD low, DWORD high) {
    if (!frame || !reader)
        return E_POINTER;
    ProjektInfo* project = g_sources.projectOfReader ? g_sources.projectOfReader(reader) : nullptr;
    if (!project)
        return E_INVALIDARG;
    // The position arrives as two 32-bit halves: high 1 and low 2 give 4294967298. The unsigned
    // steps keep sign extension out of the result.
    const int64_t position = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    IWOXVideoFrame* stored = AddThreadResult(project, frame->GetBitmapInfo(), position, m_kind, false);
    if (!stored)
        return E_FAIL;
    // The caller is told with the stored frame, on which it may keep a reference of its own.
    if (m_callback)
        m_callback->OnFrameReady(stored, reader, low, high);
    // The list entry holds its own reference, so the frame stays stored after this release.
    stored->Release();
    return S_OK;
}

// The position begins at low, not at minimum, so a reader of the record sees a valid place before
// the first Position call.
void CAnimatedBkgWorkDisplay::Start(int32_t minimum, int32_t low, int32_t high) {
    ++m_progress.starts;
    m_progress.minimum = minimum;
    m_progress.low = low;
    m_progress.high = high;
    m_progress.position = low;
    m_progress.running = true;
}

void CAnimatedBkgWorkDisplay::Position(int32_t position) {
    m_progress.position = position;
}

void CAnimatedBkgWorkDisplay::End() {
    ++m_progress.ends;
    m_progress.running = false;
}

CAnimatedBkgWorkDisplay* GetAnimatedBkgWorkDisplay() {
    // Created on first use and shared by all callers, so each worker's progress goes into the same
    // record.
    static CAnimatedBkgWorkDisplay display;
    return &display;
}
