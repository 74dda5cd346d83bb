/*
 * Fetches the pictures of photo and title objects from their BMPObject cache and finishes them for
 * display, as thumbnails or for rendering. GetBitmapFrame returns a frame together with a mask of
 * the steps it already contains, and FetchPictureFrame carries out the rest in a fixed order.
 * Where a picture depends on the arrangement's output, a TemporaryEngine supplies the entry
 * through which the cache is asked. Frames are handed out with a reference the caller must
 * release, and a step that makes a new frame releases the one before it.
 */
#include "video/bm_project.h"

#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/PhotoFrames.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"
#include "video/Video3Picture.h"
#include "video/VideoEngine.h"

#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <utility>

namespace {

// A temporary engine of the object's arrangement, at the arrangement's output size and at the
// object's start, holding the object's entry prepared for that output.
class TemporaryEngine {
public:
    // Each early return leaves m_entry null, so a null Entry() is how callers learn that the setup
    // failed.
    explicit TemporaryEngine(PlayListEntry* object) {
        SampleInfo* track = nullptr;
        ProjektInfo* arrangement = FindArrangementAndTrack(object, &track);
        if (!arrangement)
            return;
        VideoFrameRequest request;
        InitVideoFrameRequestForProject(&request, arrangement);
        if (request.width <= 0 || request.height <= 0)
            return;
        IWOXVideoAllocator* allocator = nullptr;
        if (FAILED(GetGlobalVideoAllocator(&allocator)) || !allocator)
            return;
        m_engine = CreateVideoEngine(arrangement, object->ple_StartZeit, &request, 0, allocator, nullptr);
        allocator->Release();
        if (!m_engine)
            return;
        // The entry has to be in the engine before PrepareList and DecideOutputFormat, which work
        // on what the engine holds by then.
        m_entry = m_engine->AddRenderEntry(object, track, 0);
        m_engine->PrepareList();
        m_engine->DecideOutputFormat();
    }
    ~TemporaryEngine() {
        // The entry is not released here: Entry() lends a pointer that must not be used after this
        // object is gone.
        if (m_engine)
            m_engine->Release();
    }
    // A copy would release the same engine a second time.
    TemporaryEngine(const TemporaryEngine&) = delete;
    TemporaryEngine& operator=(const TemporaryEngine&) = delete;

    CVideoListEntry* Entry() const { return m_entry; }

private:
    CVideoEngine* m_engine = nullptr;
    CVideoListEntry* m_entry = nullptr;
};

} // namespace

// True also guarantees that ple_Sample is set, so callers read it without a test of their own.
bool IsPictureObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & (SI_PICTURE | SI_TITLE));
}

IWOXVideoFrame* GetPictureObjectFrame(PlayListEntry* object) {
    if (!IsPictureObject(object) || !object->ple_PI)
        return nullptr;
    BMPObject* cache = GetBMPObject(object->ple_PI);
    if (!cache)
        return nullptr;
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_SOURCE;
    HRESULT hr;
    if (object->ple_Sample->si_Flags & SI_TITLE) {
        // A generated picture is made for the output of the arrangement that holds the object,
        // through the object's entry in a temporary engine of that arrangement.
        TemporaryEngine engine(object);
        if (!engine.Entry())
            return nullptr;
        // Declared after the engine and so destroyed before it, while the entry it was built on
        // still exists.
        CVideoListEntryPicture view(engine.Entry(), engine.Entry()->GetEngineQuality());
        hr = GetBitmapFrame(cache, &frame, &mask, &view, 0, 0, 0, 0);
    } else {
        hr = GetBitmapFrame(cache, &frame, &mask, nullptr, 0, 0, 0, 0);
    }
    return SUCCEEDED(hr) ? frame : nullptr;
}

IWOXVideoFrame* GetRotatedPictureObjectFrame(PlayListEntry* object, SIZE size, uint32_t effectState) {
    if (!IsPictureObject(object) || !object->ple_PI)
        return nullptr;
    BMPObject* cache = GetBMPObject(object->ple_PI);
    if (!cache)
        return nullptr;
    TemporaryEngine engine(object);
    CVideoListEntry* entry = engine.Entry();
    if (!entry)
        return nullptr;
    const int turns = int(object->ple_FXFlags & PLE_FX_ROTATION_MASK);
    // The size is meant for the turned picture, so an odd number of quarter turns swaps it for the
    // request: 160 x 90 is fetched as 90 x 160, and TurnFrame makes it 160 x 90 again.
    if (turns & 1)
        std::swap(size.cx, size.cy);
    CVideoListEntryPicture view(entry, entry->GetEngineQuality());
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_THUMBNAIL;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, &view, effectState, size.cx, size.cy, 0)) || !frame)
        return nullptr;
    return TurnFrame(frame, turns);
}

IWOXVideoFrame* GetTurnedPictureFrame(BMPObject* cache, int turns, SIZE output, SIZE size,
                                      uint32_t effectState) {
    if (!cache || output.cx <= 0 || output.cy <= 0)
        return nullptr;
    // Any count is brought into 0 to 3: 5 becomes 1 and -1 becomes 3.
    turns &= 3;
    // Takes the place of an engine entry, so this path needs neither an object nor an arrangement.
    CPlainPhotoRenderEntry entry(output.cx, output.cy, RECT{0, 0, output.cx, output.cy}, turns);
    if (turns & 1)
        std::swap(size.cx, size.cy);
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_THUMBNAIL;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, &entry, effectState, size.cx, size.cy, 0)) || !frame)
        return nullptr;
    return TurnFrame(frame, turns);
}

// Takes over the caller's reference and returns one in exchange, for the same frame or a new one.
// When the turn fails the frame comes back unturned, so null comes out only if null went in.
IWOXVideoFrame* TurnFrame(IWOXVideoFrame* frame, int turns) {
    turns &= 3;
    if (!frame || turns == 0 || !frame->GetBitmapInfo())
        return frame;
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const LONG w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    const bool alpha = frame->GetAlphaBitmapInfo() != nullptr;
    // ResizeRotateFrame takes the size after the turn: the frame's own, turned.
    IWOXVideoFrame* turned = (turns & 1) ? ResizeRotateFrame(frame, ht, w, turns, alpha)
                                         : ResizeRotateFrame(frame, w, ht, turns, alpha);
    if (turned) {
        frame->Release();
        frame = turned;
    }
    return frame;
}

namespace {

// Replaces the frame with the result of a frame operation; false when it failed.
bool Replace(IWOXVideoFrame** frame, IWOXVideoFrame* result) {
    // On failure *frame keeps its reference and the caller still has to release it. A result equal
    // to the old frame must carry a reference of its own, since the old one is given up.
    if (!result)
        return false;
    (*frame)->Release();
    *frame = result;
    return true;
}

} // namespace

IWOXVideoFrame* FetchPictureFrame(IPictureObjectEntry* entry, uint32_t effectState) {
    PlayListEntry* object = entry ? entry->Object() : nullptr;
    BMPObject* cache = IsPictureObject(object) && object->ple_PI ? GetBMPObject(object->ple_PI) : nullptr;
    if (!cache)
        return nullptr;
    CancelThreadedRequestsOf(object, 1); // the picture preloads
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_RENDER;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, entry, effectState, 0, 0, BMPREQ_CLEAR_PRELOADED)) ||
        !frame)
        return nullptr;
    if (entry->State() & 0x1u)
        entry->ResetGPU();
    bool ok = true;
    // A bit set in the mask means that the cached frame already contains the step, so it must not
    // be applied twice.
    if (!(mask & BMPCACHE_PREFX))
        ok = Replace(&frame, entry->ApplyCorrections(frame));
    if (ok && (mask & BMPCACHE_GEOMETRY)) {
        if (entry->IsSpecialKind() && (entry->State() & 0x1u))
            entry->SpecialKindStep();
    } else if (ok) {
        // The whole fetched frame becomes the source rectangle, and this has to be set before
        // ResizePosRotate works with the entry.
        if (mask & BMPCACHE_FIT) {
            RECT rect{};
            frame->GetRect(&rect);
            entry->SetSourceRect(rect);
            entry->ClearState(0x6u);
        }
        ok = Replace(&frame, entry->ResizePosRotate(frame, frame->GetAlphaBitmapInfo() != nullptr));
    }
    if (ok && !(mask & BMPCACHE_FX))
        ok = entry->EffectStep(&frame, effectState);
    // SingleFX runs only for a frame without BMPCACHE_FX2. With that bit the second effect gets
    // its turn if the entry allows it, otherwise only the time is recorded.
    if (ok && !(mask & BMPCACHE_FX2)) {
        ok = entry->SingleFX(&frame);
    } else if (ok) {
        if (entry->SecondSingleFXAllowed(effectState))
            ok = entry->SecondSingleFX(&frame, effectState);
        else
            entry->RecordTime();
    }
    // All failed steps end here with frame still holding one reference, so each step has to leave
    // a valid frame behind when it fails.
    if (!ok) {
        frame->Release();
        return nullptr;
    }
    return frame;
}

HRESULT PrefetchPictureFrame(IPictureObjectEntry* entry) {
    PlayListEntry* object = entry ? entry->Object() : nullptr;
    // Titles are left out: unlike IsPictureObject this accepts SI_PICTURE only.
    if (!object || !object->ple_Sample || !(object->ple_Sample->si_Flags & SI_PICTURE) || !object->ple_PI)
        return E_FAIL;
    BMPObject* cache = GetBMPObject(object->ple_PI);
    if (!cache)
        return E_FAIL;
    // Only a picture already read is finished here: reading it on the rendering thread is the
    // work the preload takes to the picture worker.
    if (IWOXVideoFrame* source = cache->FindSourceFrame()) {
        // The source frame only shows that the picture has been read; its pixels are not needed
        // here.
        source->Release();
        IWOXVideoFrame* frame = nullptr;
        DWORD mask = BMPREQ_RENDER;
        if (SUCCEEDED(GetBitmapFrame(cache, &frame, &mask, entry, 0, 0, 0, BMPREQ_KEEP_BUDGET))) {
            if (frame)
                frame->Release();
            // Says that no load was scheduled, not that the picture is missing. If GetBitmapFrame
            // fails instead, the code goes on to the queue below.
            return E_FAIL;
        }
    }
    FrameRequestKey key;
    MakeFrameRequestKey(&key, object->ple_PI, entry->RequestPosition(), 2);
    // A request with the same key is not queued twice. The value returned has its top bit clear,
    // so SUCCEEDED accepts it although it differs from S_OK.
    if (IsFrameRequestQueued(key))
        return HRESULT(0x60000001);
    return entry->ScheduleLoad();
}
