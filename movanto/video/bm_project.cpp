#include "video/bm_project.h"

#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/PhotoFrames.h"
#include "video/PhotoProjects.h"
#include "video/Video1.h"

#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <utility>

namespace {

// The plain render entry of the object for the output of its arrangement.
struct ArrangementEntry {
    explicit ArrangementEntry(const ProjektInfo* arrangement, int quarterTurns)
        : request(RequestFor(arrangement)),
          entry(request.width, request.height, RECT{0, 0, request.width, request.height}, quarterTurns) {}
    static VideoFrameRequest RequestFor(const ProjektInfo* arrangement) {
        VideoFrameRequest r;
        InitVideoFrameRequestForProject(&r, arrangement);
        return r;
    }
    bool Valid() const { return request.width > 0 && request.height > 0; }
    VideoFrameRequest request;
    CPlainPhotoRenderEntry entry;
};

} // namespace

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
        // A generated picture is made for the output of the arrangement that holds the object.
        ProjektInfo* arrangement = FindArrangementOfObject(object);
        if (!arrangement)
            return nullptr;
        ArrangementEntry entry(arrangement, 0);
        if (!entry.Valid())
            return nullptr;
        hr = GetBitmapFrame(cache, &frame, &mask, &entry.entry, 0, 0, 0, 0);
    } else {
        hr = GetBitmapFrame(cache, &frame, &mask, nullptr, 0, 0, 0, 0);
    }
    return SUCCEEDED(hr) ? frame : nullptr;
}

IWOXVideoFrame* GetRotatedPictureObjectFrame(PlayListEntry* object, SIZE size, uint32_t effectState) {
    if (!IsPictureObject(object) || !object->ple_PI)
        return nullptr;
    BMPObject* cache = GetBMPObject(object->ple_PI);
    ProjektInfo* arrangement = cache ? FindArrangementOfObject(object) : nullptr;
    if (!arrangement)
        return nullptr;
    const int turns = int(object->ple_FXFlags & PLE_FX_ROTATION_MASK);
    const VideoFrameRequest request = ArrangementEntry::RequestFor(arrangement);
    return GetTurnedPictureFrame(cache, turns, SIZE{request.width, request.height}, size, effectState);
}

IWOXVideoFrame* GetTurnedPictureFrame(BMPObject* cache, int turns, SIZE output, SIZE size,
                                      uint32_t effectState) {
    if (!cache || output.cx <= 0 || output.cy <= 0)
        return nullptr;
    turns &= 3;
    CPlainPhotoRenderEntry entry(output.cx, output.cy, RECT{0, 0, output.cx, output.cy}, turns);
    if (turns & 1)
        std::swap(size.cx, size.cy);
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_THUMBNAIL;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, &entry, effectState, size.cx, size.cy, 0)) || !frame)
        return nullptr;
    if (turns == 0)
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
    if (!(mask & BMPCACHE_PREFX))
        ok = Replace(&frame, entry->ApplyCorrections(frame));
    if (ok && (mask & BMPCACHE_GEOMETRY)) {
        if (entry->IsSpecialKind() && (entry->State() & 0x1u))
            entry->SpecialKindStep();
    } else if (ok) {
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
    if (ok && !(mask & BMPCACHE_FX2)) {
        ok = entry->SingleFX(&frame);
    } else if (ok) {
        if (entry->SecondSingleFXAllowed(effectState))
            ok = entry->SecondSingleFX(&frame, effectState);
        else
            entry->RecordTime();
    }
    if (!ok) {
        frame->Release();
        return nullptr;
    }
    return frame;
}

HRESULT PrefetchPictureFrame(IPictureObjectEntry* entry) {
    PlayListEntry* object = entry ? entry->Object() : nullptr;
    if (!object || !object->ple_Sample || !(object->ple_Sample->si_Flags & SI_PICTURE) || !object->ple_PI)
        return E_FAIL;
    BMPObject* cache = GetBMPObject(object->ple_PI);
    if (!cache)
        return E_FAIL;
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_RENDER;
    if (SUCCEEDED(GetBitmapFrame(cache, &frame, &mask, entry, 0, 0, 0, BMPREQ_KEEP_BUDGET))) {
        if (frame)
            frame->Release();
        return E_FAIL;
    }
    FrameRequestKey key;
    MakeFrameRequestKey(&key, object->ple_PI, entry->RequestPosition(), 2);
    if (IsFrameRequestQueued(key))
        return HRESULT(0x60000001);
    return entry->ScheduleLoad();
}
