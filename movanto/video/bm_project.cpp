#include "video/bm_project.h"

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
    ArrangementEntry entry(arrangement, turns);
    if (!entry.Valid())
        return nullptr;
    if (turns & 1)
        std::swap(size.cx, size.cy);
    IWOXVideoFrame* frame = nullptr;
    DWORD mask = BMPREQ_THUMBNAIL;
    if (FAILED(GetBitmapFrame(cache, &frame, &mask, &entry.entry, effectState, size.cx, size.cy, 0)) ||
        !frame)
        return nullptr;
    if (turns == 0)
        return frame;
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const LONG w = h->biWidth, ht = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // The final size is the frame's turned: ResizeRotateFrame takes the size after the turn.
    IWOXVideoFrame* turned =
        (turns & 1) ? ResizeRotateFrame(frame, ht, w, turns, frame->GetAlphaBitmapInfo() != nullptr)
                    : ResizeRotateFrame(frame, w, ht, turns, frame->GetAlphaBitmapInfo() != nullptr);
    if (turned) {
        frame->Release();
        frame = turned;
    }
    return frame;
}
