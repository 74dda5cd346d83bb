// The thumbnail strip of a video object on its arranger track.
#include "video/ObjectThumbStrip.h"

#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "frames/AviCache.h"
#include "frames/PreviewGeometry.h"
#include "frames/bm_lpbi.h"
#include "model/EffectChainSets.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/MediaVideoInfo.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjectFinding.h"
#include "model/ProjektConstruction.h"
#include "model/TrackViews.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ProjectFileHelpers.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/SampleGeometry.h"
#include "video/Video3.h"
#include "video/Video4.h"
#include "core/ServiceSeams.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// PaintObjectFrameTile passes this type both when it duplicates a bitmap and when it frees it; the
// two have to agree.
constexpr TMemoryType kTemporary = 12;

// The table is not owned and must stay valid while it is registered. Each helper below loads the
// pointer once into a local, so its null test and its call use the same table even if another one
// is registered in between.
std::atomic<const ThumbStripViewServices*> g_views{nullptr};

const ThumbStripViewServices* Views() {
    return g_views.load();
}

uint32_t ViewTypeFlags(ProjektInfo* arrangement) {
    const ThumbStripViewServices* v = Views();
    // Without views no flag is set, which makes LayoutThumbTiles fill the object with tiles side
    // by side.
    return v && v->currentViewTypeFlags ? v->currentViewTypeFlags(arrangement) : 0u;
}

bool IsStoryboard(ProjektInfo* arrangement) {
    const ThumbStripViewServices* v = Views();
    return v && v->isStoryboard && v->isStoryboard(arrangement);
}

void StartStopwatch() {
    if (const ThumbStripViewServices* v = Views(); v && v->startStopwatch)
        v->startStopwatch();
}

void StopStopwatch() {
    if (const ThumbStripViewServices* v = Views(); v && v->stopStopwatch)
        v->stopStopwatch();
}

// Without views a button or key going down interrupts.
bool IsInterruptMessage(const MSG& msg) {
    const ThumbStripViewServices* v = Views();
    if (v && v->isPaintInterruptMessage)
        return v->isPaintInterruptMessage(&msg);
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return true;
    default:
        return false;
    }
}

bool IsVideoObject(const PlayListEntry* object) {
    return object && object->ple_Sample && (object->ple_Sample->si_Flags & SI_VIDEO);
}

// True only when the reader has filled info. For a wave project the media file must still exist on
// disk, and this is checked before the reader is asked; other project types have no such check.
bool SourceReaderUsable(ProjektInfo* source, VideoStreamInfo* info) {
    if (!source || !source->pi_VideoReader)
        return false;
    if (source->pi_Type == PI_TYPE_WAVE) {
        char path[MAX_PATH] = {};
        if (!GetWaveProjektMediaPath(source, path, sizeof path) ||
            GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
            return false;
    }
    std::memset(info, 0, sizeof *info);
    info->vsi_Size = VIDEO_STREAM_INFO_SIZE;
    return SUCCEEDED(source->pi_VideoReader->GetStreamInfo(info));
}

// 0.0 stands for an unknown rate. Zero, negative, NaN and infinite rates all end up there, so
// PaintObjectFrames needs just one test before it divides.
double FrameRateOf(const VideoStreamInfo& info) {
    return (info.vsi_ValidMask & VSI_VALID_FRAME_RATE) && info.vsi_FrameRate > 0.0 &&
                   std::isfinite(info.vsi_FrameRate)
               ? info.vsi_FrameRate
               : 0.0;
}

// The object's source position (ms) at an arrangement position.
double SourcePositionAt(PlayListEntry* object, ProjektInfo* source, int32_t position) {
    return VipSamplesToMs(source, double(CalcLocalPosition(object, position, CALC_LOCAL_LOOPING)));
}

} // namespace

void SetThumbStripViewServices(const ThumbStripViewServices* services) {
    NoteServiceSeam("SetThumbStripViewServices", services != nullptr);
    g_views = services;
    NoteServiceTableSource("SetThumbStripViewServices", [] { return g_views.load(); });
}

// Returns the nominal width of a tile, or 0 with an empty list when there is nothing to lay out.
// Single tiles can be narrower or wider than that width, as the last one may be cut or stretched.
int32_t LayoutThumbTiles(const ThumbTileParams& p, std::vector<RECT>* tiles) {
    if (tiles)
        tiles->clear();
    if (!tiles || p.right <= p.left || p.bottom <= p.top || p.rowHeight < 1)
        return 0;
    int32_t width = 0;
    int32_t count = 1;
    if (p.single) {
        if (p.sourceWidth < 1 || p.sourceHeight < 1)
            return 0;
        // Scales the source to the row height; the extra pixel makes up for the truncation. 1920 x
        // 1080 in a row of 100 gives 177.8, so 177 + 1 = 178.
        width = int32_t(double(p.rowHeight) / p.sourceHeight * p.sourceWidth) + 1;
    } else {
        // An aspect outside the known range, NaN included, falls back to 4:3.
        const double aspect = p.aspect >= 0.1 && p.aspect <= 10.0 ? p.aspect : 4.0 / 3.0;
        width = int32_t(std::lround(aspect * p.rowHeight)) + 1;
        // One tile more than fits, to cover the rest: 500 pixels with tiles of 161 give 3 + 1 = 4,
        // the last cut to 17 pixels. When the tiles fit exactly the extra one has no width, and
        // PaintObjectFrameTile returns at once for it.
        count = std::max<int32_t>(1, (p.right - p.left) / width + 1);
        if (p.viewFlags & THUMB_VIEW_SINGLE)
            count = p.firstAndLast ? 2 : 1;
        else if (p.viewFlags & THUMB_VIEW_SPREAD)
            count = std::max<int32_t>(1, (p.right - p.left) / width);
    }
    // Stored positions replace the count chosen above. A single frame never uses them.
    const bool stored = !p.single && (p.viewFlags & THUMB_VIEW_STORED) && p.stored > 0 && p.storedX;
    if (stored)
        count = std::min<int32_t>(p.stored, THUMB_STORED_POSITIONS);
    tiles->reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RECT tile{p.left + i * width, p.top, 0, p.bottom};
        // Set against the right edge, but not left of the object when that is narrower than a
        // tile; the two then overlap.
        if ((p.viewFlags & THUMB_VIEW_SINGLE) && !p.single && count == 2 && i == 1 && !stored)
            tile.left = std::max(p.left, p.right - width); // the last of first and last
        // The storyboard takes over the number of stored tiles but keeps them side by side.
        if (stored && !p.storyboard)
            tile.left = p.storedX[i];
        tile.right = tile.left + width;
        const bool last = i == count - 1;
        if (last && !stored && (p.single || (p.viewFlags & THUMB_VIEW_SPREAD)))
            tile.right = p.right;
        // Tiles never leave the object: the last one may be cut.
        tile.right = std::min<LONG>(tile.right, p.right);
        tiles->push_back(tile);
    }
    return width;
}

// Works in place on the bitmap. Returns -1 for a bitmap it does not handle, 0 when the object
// needs no effects and 1 when they were applied.
int32_t ApplyPLEBuiltInEffects(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                               BYTE* alphaBits, uint32_t alphaState, PlayListEntry* object,
                               ProjektInfo* arrangement, int32_t position, uint32_t, const RECT& rect,
                               uint32_t mode, uint32_t runFlags) {
    // Needs uncompressed 24 bit pixels. The height test also turns away top-down bitmaps, whose
    // height is negative.
    if (!header || !bits || header->biBitCount != 24 || header->biCompression != BI_RGB ||
        header->biWidth < 1 || header->biHeight < 1)
        return -1;
    SampleInfo* track = nullptr;
    ProjektInfo* found = object ? FindArrangementAndTrack(object, &track) : nullptr;
    // When the object belongs to another arrangement than the given one, its track is not used and
    // the effects run with a null track.
    if (arrangement && found && found != arrangement)
        track = nullptr;
    if (!ObjectNeedsBuiltInFX(object, track, position, CEffFlags(), runFlags, mode))
        return 0;
    RECT place = rect;
    // An empty rectangle stands for the whole bitmap; PaintObjectFrameTile passes one for that
    // reason.
    if (place.right <= place.left || place.bottom <= place.top)
        place = RECT{0, 0, header->biWidth, header->biHeight};
    DoBuiltInFX(header, bits, alphaHeader, alphaBits, &place, object, track, position, alphaState,
                CEffFlags(), runFlags, mode);
    return 1;
}

bool GetObjectThumbnailRect(RECT* out, PlayListEntry* object, TrackViewState* viewData,
                            const ThumbStripLayout* layout, ProjektInfo* source, const ThumbStripTrack* track,
                            double aspect) {
    if (!out || !object || !layout)
        return false;
    (void)source;
    // Written as a negated range so that NaN is replaced too. DrawObjectThumbStrip passes 0.0 to
    // ask for the object's own aspect, and 4:3 remains if that is unknown as well.
    if (!(aspect >= 0.1 && aspect <= 10.0))
        aspect = GetPLEDisplayAspect(object);
    if (!(aspect >= 0.1 && aspect <= 10.0))
        aspect = 4.0 / 3.0;
    const RECT& r = layout->tsl_View.tvl_Rect;
    // The height has three sources, the later one winning: the height of the view rectangle, the
    // row height when it is set, and the picture layout when that succeeds and is not empty.
    int32_t height = layout->tsl_RowHeight > 0 ? layout->tsl_RowHeight : int32_t(r.bottom - r.top);
    SampleInfo* t = track ? track->tst_Track : nullptr;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    TrackViewLayout picture{};
    if (CalcTrackViewLayout(&picture, viewData, object, t, arrangement, 4, 1, 0) == 1 &&
        picture.tvl_Rect.bottom > picture.tvl_Rect.top)
        height = picture.tvl_Rect.bottom - picture.tvl_Rect.top;
    const ThumbStripViewServices* v = Views();
    // When the view reports that the track has no audio strip of its own, the height of such a
    // strip and 2 more pixels are taken off the picture. This can use up a low row, hence the
    // minimum of 1 that follows.
    if (IsVideoObject(object) && v && v->hasOwnAudioStrip && !v->hasOwnAudioStrip(t))
        height -= (v->audioStripHeight ? v->audioStripHeight() : 0) + 2;
    height = std::max<int32_t>(height, 1);
    // The storyboard fits the picture into the view rectangle. Elsewhere it starts at the top left
    // corner with a width that follows from the height, 160 for 90 at 16:9, and may reach past the
    // right edge of the object.
    if (IsStoryboard(arrangement)) {
        FitRectToAspect(out, r, aspect, FIT_INSIDE);
        return true;
    }
    *out = RECT{r.left, r.top, r.left + LONG(std::floor(height * aspect)), r.top + height};
    return true;
}

int32_t DrawObjectThumbStrip(HDC dc, PlayListEntry* object, TrackViewState* viewData,
                             const ThumbStripLayout* layout, ProjektInfo* source, HDC secondDc,
                             const ThumbStripTrack* track, int32_t paintMode) {
    RECT rect{};
    if (!GetObjectThumbnailRect(&rect, object, viewData, layout, source, track, 0.0))
        return 0;
    // The source range and the row are set in a copy, so the caller's layout stays as it was.
    ThumbStripLayout copy = *layout;
    copy.tsl_Row = viewData ? viewData : layout->tsl_Row;
    // The source range the object shows, scaled by its speed.
    double start = VipSamplesToMs(source, object->ple_StartSample);
    // Subtracted as doubles, so that far apart sample positions cannot overflow an integer.
    double length = VipSamplesToMs(source, double(object->ple_EndSample) - object->ple_StartSample);
    // At double speed an object uses up twice the source in the same time: 4 s on the track cover
    // 8 s of media. The factors multiply, so the speed effects and the factor from
    // GetPLETSPSFactor add up in one length.
    if (IsObjectEffectActive(object, FX_SPEED_DOUBLE, 0))
        length *= 2.0;
    if (IsObjectEffectActive(object, FX_SPEED_HALF, 0))
        length *= 0.5;
    length *= GetPLETSPSFactor(object, TSPS_FACTOR_SOURCE, nullptr);
    // A reversed object counts from the end of the source, so the range is mirrored. It needs the
    // final length and therefore comes after the scaling: in a source of 10000 ms, start 1000 with
    // length 3000 becomes 6000 to 9000.
    if (IsObjectEffectActive(object, FX_REVERSE, 0) && source)
        start = VipSamplesToMs(source, source->pi_Size) - (start + length);
    copy.tsl_SourceStart = start;
    copy.tsl_SourceEnd = start + length;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    // The strip runs across the object; the storyboard's picture is one rectangle.
    const int32_t right =
        IsStoryboard(arrangement) ? int32_t(rect.right) : int32_t(layout->tsl_View.tvl_Rect.right);
    // Position -1 selects the strip instead of a single frame, and the height of the rectangle
    // serves as the row height that determines the tile width.
    return PaintObjectFrames(dc, source, &copy, -1, rect.left, rect.top, right, rect.bottom, object,
                             arrangement, rect.bottom - rect.top, secondDc, track, paintMode);
}

// Lays out the tiles first, then gets and paints one frame for each. With position -1 it draws a
// strip that follows the view flags, and its frames are requested through the queue; any other
// position reads and paints one frame before returning. Cases with nothing to draw also report
// THUMB_PAINT_DONE, so that result does not prove that something was painted.
int32_t PaintObjectFrames(HDC dc, ProjektInfo* source, const ThumbStripLayout* layout, int32_t position,
                          int32_t left, int32_t top, int32_t right, int32_t bottom, PlayListEntry* object,
                          ProjektInfo* arrangement, int32_t rowHeight, HDC secondDc,
                          const ThumbStripTrack* track, int32_t paintMode) {
    const bool single = position != -1;
    // No strip is drawn while recording; a single frame still is.
    if (!single && IsRecorderActive())
        return THUMB_PAINT_DONE;
    VideoStreamInfo info;
    if (!SourceReaderUsable(source, &info))
        return THUMB_PAINT_DONE;
    if (right <= left || bottom <= top || rowHeight < 1)
        return THUMB_PAINT_DONE;

    // A single frame ignores the view flags, so the spread and stored modes cannot affect it.
    const uint32_t viewFlags = single ? 0u : ViewTypeFlags(arrangement);
    ThumbTileParams params{};
    params.left = left;
    params.top = top;
    params.right = right;
    params.bottom = bottom;
    params.rowHeight = rowHeight;
    params.single = single;
    params.viewFlags = viewFlags;
    params.firstAndLast = object && (object->ple_Flags & PLE_THUMBS_FIRST_AND_LAST);
    params.storyboard = IsStoryboard(arrangement);
    if (single) {
        if (!(info.vsi_ValidMask & VSI_VALID_SOURCE))
            return THUMB_PAINT_DONE;
        params.sourceWidth = info.vsi_Source.right - info.vsi_Source.left;
        params.sourceHeight = info.vsi_Source.bottom - info.vsi_Source.top;
    } else {
        // For a picture the aspect is that of the object, with its crop and turn; for the rest it
        // is that of the source.
        params.aspect = (GetWaveProjektFlags(source) & SI_PICTURE) && object ? GetPLEDisplayAspect(object)
                                                                             : GetSampleAspectRatio(source);
    }
    int32_t storedX[THUMB_STORED_POSITIONS] = {};
    int64_t storedSource[THUMB_STORED_POSITIONS] = {};
    const ThumbStripViewServices* views = Views();
    if (!single && (viewFlags & THUMB_VIEW_STORED) && views && views->storedThumbPositions && object) {
        // The count comes from a callback, so it is limited to the size of the two arrays before
        // it is used as an index.
        int32_t n = std::clamp<int32_t>(views->storedThumbPositions(object, storedX, storedSource), 0,
                                        THUMB_STORED_POSITIONS);
        // An end mark cuts the list short. If it comes first, no position is left and
        // LayoutThumbTiles falls back to the layout without stored positions.
        for (int32_t i = 0; i < n; ++i)
            if (storedX[i] == THUMB_STORED_END) {
                n = i;
                break;
            }
        params.stored = n;
        params.storedX = storedX;
    }
    std::vector<RECT> tiles;
    const int32_t tileWidth = LayoutThumbTiles(params, &tiles);
    if (tileWidth < 1)
        return THUMB_PAINT_DONE;
    const int32_t count = int32_t(tiles.size());

    // A new paint replaces the object's stale requests.
    if (object)
        CancelThreadedRequestsOf(object, 0);

    const double rate = FrameRateOf(info);
    // The source time one tile spans, from the object's source range over its width.
    double tileSpanMs = 0.0;
    if (layout && layout->tsl_SourceEnd != layout->tsl_SourceStart) {
        const LONG objectWidth = layout->tsl_View.tvl_Rect.right - layout->tsl_View.tvl_Rect.left;
        // In proportion to the width: 10000 ms of source over 1610 pixels give a tile of 161
        // pixels 1000 ms. The absolute value allows for a range that runs backwards.
        if (objectWidth > 0)
            tileSpanMs = std::fabs(layout->tsl_SourceEnd - layout->tsl_SourceStart) * tileWidth / objectWidth;
    }
    const bool anyStored = paintMode == THUMB_PAINT_ANY_STORED || IsExportModeActive();
    TrackViewState* row = layout ? layout->tsl_Row : nullptr;
    bool readFailed = false;
    bool interrupted = false;
    // The nominal tile size, not that of the tile drawn, so that a cut tile shows part of a
    // picture instead of a squeezed one.
    const SIZE thumbSize{tileWidth, bottom - top};
    for (int32_t i = 0; i < count && !interrupted; ++i) {
        if (paintMode == THUMB_PAINT_INTERACTIVE)
            StartStopwatch();
        const RECT& tile = tiles[size_t(i)];
        int32_t at = 0; // the arrangement position of the tile
        int64_t sourcePosition = 0;
        if (single) {
            at = position;
            sourcePosition =
                object ? int64_t(SourcePositionAt(object, source, position)) : int64_t{position} + 1;
        } else {
            // The left edge of the tile decides which moment it shows. Without a row the edge
            // cannot be converted, and the tiles all take the start of the object.
            at = row ? ViewXToPosition(row, tile.left) : (object ? object->ple_StartZeit : 0);
            if (params.stored > 0 && (viewFlags & THUMB_VIEW_STORED_ALL) == THUMB_VIEW_STORED_ALL)
                sourcePosition = storedSource[i];
            else
                sourcePosition = object ? int64_t(SourcePositionAt(object, source, at)) : int64_t{at};
        }

        IWOXVideoFrame* frame = nullptr;
        if (single) {
            // Through the registered read, which asks the reader to begin reading frames first.
            const CacheReadServices& reads = GetCacheReadServices();
            if (reads.readRGB24Frame) {
                frame = reads.readRGB24Frame(source->pi_VideoReader, sourcePosition, __FILE__, __LINE__);
            } else {
                // The call takes the position by pointer, so it gets a copy.
                int64_t read = sourcePosition;
                if (FAILED(GetRGB24Frame(source->pi_VideoReader, &read, &frame, 0, __FILE__, __LINE__)))
                    frame = nullptr;
            }
            readFailed = !frame;
        } else {
            // How far a stored frame may lie from the wanted one and still be used; 0 allows no
            // distance. The inner tiles of a spread strip accept a twentieth of the frames that a
            // tile spans: 4000 ms at 25 frames per second are 100 frames, so 5. The first and last
            // tile stay at 0, as do spans below 20 frames.
            int64_t maxDistance = 0;
            if (anyStored) {
                maxDistance = INT64_MAX;
            } else if ((viewFlags & THUMB_VIEW_SPREAD) && i > 0 && i < count - 1 && rate > 0.0 &&
                       tileSpanMs > 1000.0 / rate) {
                maxDistance = int64_t(tileSpanMs * rate / 1000.0) / 20;
            }
            // If the allocation fails, the request still goes out with a null callback.
            CThreadeGetFramePaintStuffCB* callback =
                new (std::nothrow) CThreadeGetFramePaintStuffCB(arrangement);
            RequestFrameForSample(&frame, source, sourcePosition, maxDistance, callback,
                                  TFR_QUEUE | TFR_NEAREST, 0, object);
            // Gives up the reference from new. A request that is still waiting has to hold one of
            // its own, as usual in COM.
            if (callback)
                callback->Release();
        }

        // A tile whose frame is not there yet stays unpainted. When the frame arrives,
        // OnFrameReady marks the object as changed and has the views redrawn.
        if (frame) {
            if (BITMAPINFOHEADER* bitmap = frame->GetBitmapInfo()) {
                PaintObjectFrameTile(object, at, arrangement, source, dc, tile, bitmap, thumbSize, i, count,
                                     viewFlags, secondDc, track, paintMode);
                interrupted = PumpPaintMessages(object, paintMode);
            }
            frame->Release();
        }
        if (paintMode == THUMB_PAINT_INTERACTIVE)
            StopStopwatch();
    }
    // A failed read outranks an interruption. Only the single frame path sets it; a missing frame
    // in a strip is no error.
    if (readFailed)
        return THUMB_PAINT_READ_FAILED;
    return interrupted ? THUMB_PAINT_INTERRUPTED : THUMB_PAINT_DONE;
}

void PaintObjectFrameTile(PlayListEntry* object, int32_t position, ProjektInfo* arrangement,
                          ProjektInfo* source, HDC dc, const RECT& tile, BITMAPINFOHEADER* bitmap,
                          SIZE thumbnailSize, int32_t tileIndex, int32_t tileCount, uint32_t viewTypeFlags,
                          HDC secondDc, const ThumbStripTrack* track, int32_t paintMode) {
    if (!dc || !bitmap || tile.right <= tile.left || tile.bottom <= tile.top)
        return;
    HDRAWDIB drawDib = GetSampleDrawDib(source);
    // The height of a top-down bitmap is negative, but the source rectangle needs the number of
    // rows.
    const RECT sourceRect{0, 0, bitmap->biWidth, std::abs(bitmap->biHeight)};
    // The picture fills the whole tile; a cut tile shows the part of it that falls inside.
    const RECT whole{tile.left, tile.top,
                     tile.left + std::max<LONG>(thumbnailSize.cx, tile.right - tile.left), tile.bottom};
    // The state is saved before the clip region is narrowed, and restore puts it back on each way
    // out of the function. SaveDC returns 0 on failure, and then there is nothing to restore.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, tile.left, tile.top, tile.right, tile.bottom);
    struct RestoreClip {
        HDC dc;
        int saved;
        ~RestoreClip() {
            if (saved)
                RestoreDC(dc, saved);
        }
    } restore{dc, saved};
    // Effects belong to an object; without one the frame is painted as it is.
    if (!object) {
        PaintVideo(drawDib, dc, whole, bitmap, GetDIBBits(bitmap), sourceRect, false);
        return;
    }
    // The effects change pixels in place, so they work on a copy and the bitmap of the frame,
    // which belongs to the caller, stays as it was.
    BITMAPINFOHEADER* copy = DuplicateDIB(bitmap, GetDIBBits(bitmap), kTemporary);
    if (!copy)
        return;
    const int32_t effectPosition = position + object->ple_StartZeit - object->ple_StartSample;
    ApplyPLEBuiltInEffects(copy, GetDIBBits(copy), nullptr, nullptr, 0, object, arrangement, effectPosition,
                           0, RECT{0, 0, 0, 0}, 13, 1);
    PaintVideo(drawDib, dc, whole, copy, GetDIBBits(copy), sourceRect, false);
    // Copies the finished tile from dc, so it has to follow PaintVideo. The track origin is
    // subtracted to get from the coordinates of dc to those of the second one. The last tile is
    // left out.
    if ((viewTypeFlags & THUMB_VIEW_STORED) && secondDc && paintMode == THUMB_PAINT_INTERACTIVE &&
        tileIndex < tileCount - 1) {
        const POINT origin = track ? track->tst_Origin : POINT{0, 0};
        BitBlt(secondDc, tile.left - origin.x, tile.top - origin.y, tile.right - tile.left,
               tile.bottom - tile.top, dc, tile.left, tile.top, SRCCOPY);
    }
    FreeDIB(copy, kTemporary);
}

// Lets waiting messages through between two tiles and returns true when the user has done
// something that should stop the painting. Callers that asked for no pumping, and threaded
// thumbnails, skip it and are never interrupted.
bool PumpPaintMessages(PlayListEntry*, int32_t paintMode) {
    if (paintMode == THUMB_PAINT_NO_PUMP || paintMode == THUMB_PAINT_ANY_STORED ||
        IsThreadingEnabled(THREADING_THUMBNAILS))
        return false;
    const ThumbStripViewServices* v = Views();
    bool* redrawing = v && v->redrawInProgressFlag ? v->redrawInProgressFlag() : nullptr;
    const bool wasRedrawing = redrawing ? *redrawing : false;
    // Cleared while messages are dispatched and set back to its old value afterwards, so a redraw
    // that was under way finds it unchanged.
    if (redrawing)
        *redrawing = false;
    bool interrupted = false;
    int32_t passedInRow = 0;
    MSG seen{};
    // Looks before taking, so that an interrupting message remains in the queue. 1023 is the last
    // number below WM_USER, which leaves messages private to windows and the application where
    // they are.
    while (PeekMessageKeepingQuit(&seen, nullptr, 0, 1023, PM_NOREMOVE)) {
        if (IsInterruptMessage(seen)) {
            interrupted = true; // left waiting for the arranger
            break;
        }
        MSG taken{};
        if (!PeekMessageKeepingQuit(&taken, nullptr, 0, 1023))
            break;
        // The queue can change between the two calls. The message actually taken is the one
        // handled below.
        if (taken.message != seen.message || taken.hwnd != seen.hwnd)
            TraceLog(
                "PeekMessage with PM_REMOVE got a different message as the call we just made to PeekMessage "
                "with PM_NOREMOVE\n");
        // Only painting, timers and the WM_THUMB_PASS range are dispatched. Other messages below
        // WM_USER are removed without being dispatched and restart the count.
        if (taken.message == WM_PAINT || taken.message == WM_TIMER ||
            (taken.message >= WM_THUMB_PASS_FIRST && taken.message <= WM_THUMB_PASS_LAST)) {
            DispatchMessageA(&taken);
            // WM_PAINT keeps coming back as long as a window has an invalid area, so without a
            // limit this loop might not end.
            if (++passedInRow >= 2)
                break;
        } else {
            passedInRow = 0;
        }
    }
    if (redrawing)
        *redrawing = wasRedrawing;
    return interrupted;
}

// Called when a queued frame has arrived. It does not paint: it marks the objects that show this
// part of the source and has their views redrawn, and the next paint requests the frame again.
STDMETHODIMP CThreadeGetFramePaintStuffCB::OnFrameReady(IWOXVideoFrame*, IUnknown* sourceReader,
                                                        DWORD positionLow, DWORD positionHigh) {
    IWOXVideoStream* stream = nullptr;
    if (!sourceReader ||
        FAILED(sourceReader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) ||
        !stream)
        return E_INVALIDARG;
    // The arrangement may have been closed between the request and the delivery, so it is checked
    // before its tracks are walked.
    if (!m_arrangement || !IsOpenArrangement(m_arrangement)) {
        stream->Release();
        return E_INVALIDARG;
    }
    // The position comes in two halves; the high one is widened before the shift, as shifting a
    // DWORD by 32 bits is undefined.
    const double delivered = double((int64_t{positionHigh} << 32) | positionLow);
    // The whole arrangement is searched, because several objects can share one reader and all of
    // them may show the frame.
    for (SampleInfo* t = modelwalk::FirstTrack(m_arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            ProjektInfo* source = o->ple_PI;
            if (!source || source->pi_VideoReader != stream)
                continue;
            double start = SourcePositionAt(o, source, o->ple_StartZeit);
            double end = SourcePositionAt(o, source, o->ple_EndZeit);
            // Played backwards, an object can have its later source position at its start; the
            // range test needs the bounds in order.
            if (start > end)
                std::swap(start, end);
            // Requests cut the position to whole milliseconds, so a frame for 1000.7 arrives as
            // 1000, just before the start. The margin of 1 ms on both sides still catches it.
            if (delivered >= start - 1.0 && delivered <= end + 1.0)
                o->ple_Flags |= PLE_CHANGED;
        }
    }
    stream->Release();
    // Once, after all objects are marked, so that one redraw covers them together.
    RedrawDirtyTrackViews(m_arrangement);
    return S_OK;
}
