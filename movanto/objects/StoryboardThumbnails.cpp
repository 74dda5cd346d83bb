/*
 * Paints a slide's picture along one of two paths, chosen by the sample's SI_VIDEO flag. The video
 * path turns the object's start sample into milliseconds, requests that frame and draws a copy if
 * the call returned one; otherwise nothing is drawn, and OnFrameReady later finds the slides by
 * the same reader and the same millisecond value. The picture path takes its bitmap from a map by
 * file name, which drawing and ThumbnailPlace share, so both arrive at the same fitted rectangle.
 * The map owns its bitmaps until ClearStoryboardPictureCache frees them.
 */
#include "objects/StoryboardThumbnails.h"

#include "Formate/import/ImportInterfaces.h"
#include "frames/AviCache.h"
#include "frames/PictureFiles.h"
#include "frames/PreviewGeometry.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/MediaThumbnails.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/FotoOverViewBase.h"
#include "video/SampleGeometry.h"

#include <vfw.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

namespace {

using namespace modelwalk;

// Memory type given both when the frame copy is made and when it is freed.
constexpr TMemoryType kThumbnailCopy = 52;

std::atomic<long> g_requests{0};

// The pictures of still-picture slides by file (null: the file could not be read).
std::map<std::string, BITMAPINFOHEADER*>& Pictures() {
    static std::map<std::string, BITMAPINFOHEADER*> pictures;
    return pictures;
}

// The object's own file name wins over its source's. The result can be null or an empty string, so
// the caller tests for both.
const char* PicturePath(const PlayListEntry* o) {
    if (o->ple_SourceFileName[0])
        return o->ple_SourceFileName;
    return o->ple_PI ? o->ple_PI->pi_FileName : nullptr;
}

BITMAPINFOHEADER* PictureOf(const PlayListEntry* o) {
    const char* path = PicturePath(o);
    if (!path || !path[0])
        return nullptr;
    // The entry goes in as null before the load, so an unreadable file is remembered and not tried
    // again on the next paint. The key is the path alone: a file changed on disk keeps its old
    // picture until the cache is cleared.
    auto [it, inserted] = Pictures().try_emplace(path, nullptr);
    if (inserted) {
        BITMAPINFOHEADER* dib = nullptr;
        DWORD flags = PICTURE_LOAD_QUIET;
        if (LoadImageFileToDIB(&dib, nullptr, path, &flags))
            it->second = dib;
    }
    return it->second;
}

constexpr TMemoryType kResized = 17;

// Reduced to the target's size first (area-averaged), then drawn 1:1; a picture the target is
// larger than (the cache's small video frames) is stretched by the drawing with interpolation,
// as is one the resampler refuses.
void DrawDIBInto(HDRAWDIB drawDib, HDC dc, const RECT& target, BITMAPINFOHEADER* dib) {
    const LONG w = target.right - target.left, h = target.bottom - target.top;
    // Both sides must be at least as large as the bitmap. An 80 x 60 bitmap is stretched into 160
    // x 120, but for 160 x 50 it goes to the resampler because the height shrinks. biHeight is
    // negative for a top-down bitmap, hence the abs.
    if (w >= dib->biWidth && h >= std::abs(dib->biHeight)) {
        const RECT whole{0, 0, dib->biWidth, std::abs(dib->biHeight)};
        // The mode belongs to the caller's dc, so the old one is kept and put back after painting.
        const int mode = ::SetStretchBltMode(dc, HALFTONE);
        PaintVideo(drawDib, dc, target, dib, GetDIBBits(dib), whole, false);
        ::SetStretchBltMode(dc, mode);
        return;
    }
    BITMAPINFOHEADER* resized = (w != dib->biWidth || h != std::abs(dib->biHeight))
                                    ? ResizeDIB(dib, GetDIBBits(dib), w, h, false)
                                    : nullptr;
    BITMAPINFOHEADER* shown = resized ? resized : dib;
    const RECT source{0, 0, shown->biWidth, std::abs(shown->biHeight)};
    PaintVideo(drawDib, dc, target, shown, GetDIBBits(shown), source, false);
    // The bitmap passed in stays the caller's: for a still picture it is the cached one, which
    // later paints use again.
    if (resized)
        FreeDIB(resized, kResized);
}

// The frame cache's position of the object's source start: the source's milliseconds.
int64_t SourceStartMs(const PlayListEntry* o) {
    // The cast drops the fraction, 1234.9 becoming 1234. Request and callback both come through
    // here, so their positions can be compared for equality.
    return int64_t(VipSamplesToMs(o->ple_PI, double(o->ple_StartSample)));
}

// A still picture fitted into the thumbnail area at its own aspect, centred.
RECT PictureFit(const BITMAPINFOHEADER* picture, const RECT& area) {
    const double aspect = double(picture->biWidth) / double(std::abs(picture->biHeight));
    // The fit is computed from width and height alone and then moved to the area's corner. A 400 x
    // 200 picture in a 100 x 100 area at (10, 20) becomes 100 x 50, from (10, 45) to (110, 95).
    RECT fit = FitRectToAspect(aspect, area.right - area.left, area.bottom - area.top);
    ::OffsetRect(&fit, area.left, area.top);
    return fit;
}

} // namespace

long StoryboardFrameRequestCount() {
    return g_requests.load();
}

// Pointers obtained from PictureOf are invalid afterwards. Failed loads are forgotten too, so
// those files are tried again.
void ClearStoryboardPictureCache() {
    for (auto& [path, dib] : Pictures())
        if (dib)
            FreePictureDIB(dib);
    Pictures().clear();
}

bool DrawItemThumbnail(CFotoOverViewBase* overview, HDC dc, const RECT& target, const RECT& area, PlayListEntry* o) {
    ProjektInfo* a = overview ? overview->GetArrangement() : nullptr;
    if (!a || !o || !dc || ::IsRectEmpty(&target))
        return false;
    ProjektInfo* source = o->ple_PI;
    if (o->ple_Sample && (o->ple_Sample->si_Flags & SI_VIDEO)) {
        if (!source || !source->pi_VideoReader)
            return false;
        HDRAWDIB drawDib = GetSampleDrawDib(source);
        // If the allocation fails the request still goes out with a null callback; a frame that is
        // ready at once can be drawn all the same.
        auto* callback = new (std::nothrow) CThreadeGetFrameDrawItemCB(a, overview);
        IWOXVideoFrame* frame = nullptr;
        // Counts requests, including those the cache answers at once.
        ++g_requests;
        RequestFrameForSample(&frame, source, SourceStartMs(o), 0, callback, TFR_QUEUE, 0, o);
        if (callback)
            callback->Release();
        if (!frame)
            return false; // drawn when the frame arrives
        bool drawn = false;
        if (BITMAPINFOHEADER* bitmap = frame->GetBitmapInfo()) {
            // The cached frame stays untouched: the copy is what gets drawn. The frame's bits are
            // its own buffer, not necessarily behind the header.
            BYTE* bits = frame->GetBits();
            if (BITMAPINFOHEADER* copy = DuplicateDIB(bitmap, bits ? bits : GetDIBBits(bitmap), kThumbnailCopy)) {
                DrawDIBInto(drawDib, dc, target, copy);
                FreeDIB(copy, kThumbnailCopy);
                drawn = true;
            }
        }
        // Header and bits belong to the frame, so it is released after the copy has been made and
        // drawn.
        frame->Release();
        return drawn;
    }
    if (!o->ple_Sample || !source)
        return false;
    BITMAPINFOHEADER* picture = PictureOf(o);
    if (!picture || ::IsRectEmpty(&area))
        return false;
    const RECT fit = PictureFit(picture, area);
    HDRAWDIB drawDib = GetSampleDrawDib(source);
    DrawDIBInto(drawDib, dc, fit, picture);
    return true;
}

// Follows the same video or picture choice as the drawing. For a video, place is written even when
// target is empty and the result is false; for a picture it is left alone on failure.
bool ThumbnailPlace(const PlayListEntry* o, const RECT& target, const RECT& area, RECT* place) {
    if (!o || !place || !o->ple_Sample)
        return false;
    if (o->ple_Sample->si_Flags & SI_VIDEO) {
        *place = target;
        return !::IsRectEmpty(&target);
    }
    BITMAPINFOHEADER* picture = o->ple_PI ? PictureOf(o) : nullptr;
    if (!picture || ::IsRectEmpty(&area))
        return false;
    *place = PictureFit(picture, area);
    return true;
}

STDMETHODIMP CThreadeGetFrameDrawItemCB::OnFrameReady(IWOXVideoFrame*, IUnknown* sourceReader, DWORD positionLow,
                                                      DWORD positionHigh) {
    if (!sourceReader)
        return E_POINTER;
    // Both pointers are plain addresses kept since the request, and their objects may be gone by
    // now. They are checked here before anything is read through them.
    if (!IsOpenArrangement(m_arrangement) || GetCurrentArrangement() != m_arrangement ||
        !CFotoOverViewBase::IsLive(m_overview))
        return E_INVALIDARG;
    IUnknown* stream = nullptr;
    if (FAILED(sourceReader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) || !stream)
        return E_INVALIDARG;
    // The position arrives in two halves: high 1 and low 5 give 4294967301.
    const int64_t delivered = int64_t((uint64_t{positionHigh} << 32) | positionLow);
    // Several objects can start at the same frame of the same source, so the walk goes on after a
    // match and redraws each of them.
    for (SampleInfo* t = FirstTrack(m_arrangement); t; t = NextTrack(t))
        for (PlayListEntry* o = FirstObject(t); o; o = NextObject(o)) {
            ProjektInfo* source = o->ple_PI;
            if (source && static_cast<IUnknown*>(source->pi_VideoReader) == stream &&
                SourceStartMs(o) == delivered)
                m_overview->RedrawObjectItem(o);
        }
    // QueryInterface added a reference; it is held until the comparisons are done.
    stream->Release();
    return S_OK;
}
