// The strip of thumbnails a video object shows on its arranger track: one tile per tile width
// across the object's rectangle. Stored thumbnails are painted at once, missing ones are asked of
// the cache reader thread, whose arrival marks the objects that show them for redrawing. A single
// frame (a fixed position) can be painted synchronously instead. GUI thread only.
#pragma once

#include "frames/CacheReaderThread.h"
#include "model/Forward.h"
#include "model/ViewServices.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// Flag bits of the arranger's view types.
#define THUMB_VIEW_SPREAD 0x80u        // the last tile reaches the right edge, middle tiles take near frames
#define THUMB_VIEW_STORED 0x2000u      // tiles at the object's stored thumbnail positions
#define THUMB_VIEW_SINGLE 0x10000u     // one tile (first and last with the object's flag below)
#define THUMB_VIEW_STORED_ALL 0x12000u // the stored positions also give the tiles' source positions
// ple_Flags: a single-tile view shows the first and the last tile.
#define PLE_THUMBS_FIRST_AND_LAST 0x400000u

// Paint modes.
#define THUMB_PAINT_INTERACTIVE 0 // messages pumped between tiles
#define THUMB_PAINT_NO_PUMP 1
#define THUMB_PAINT_ANY_STORED 2 // no pumping, any stored thumbnail accepted

// Results of PaintObjectFrames.
#define THUMB_PAINT_DONE 0
#define THUMB_PAINT_INTERRUPTED (-1)
#define THUMB_PAINT_READ_FAILED (-2)

// Messages a synchronous strip paint lets through besides WM_PAINT and WM_TIMER.
#define WM_THUMB_PASS_FIRST 955
#define WM_THUMB_PASS_LAST 957

#define THUMB_STORED_POSITIONS 32
#define THUMB_STORED_END static_cast<int32_t>(0x80000000u)

// The object's layout record: its rectangle in the row, the displayed span, the row height and
// the source range in milliseconds (0, 0: not computed; DrawObjectThumbStrip fills it).
struct ThumbStripLayout {
    TrackViewLayout tsl_View;
    TrackViewState* tsl_Row; // the arrangement view data: x to arrangement positions
    int32_t tsl_RowHeight;   // 0: the rectangle's height
    double tsl_SourceStart;
    double tsl_SourceEnd;
};

// The track data: the track and where its row lies in the first device context; the second
// device context holds the row alone.
struct ThumbStripTrack {
    SampleInfo* tst_Track;
    TrackViewState* tst_Row;
    POINT tst_Origin;
};

// What the strip asks of the arranger views. Registered by them; without them every answer is
// the one given with each entry.
struct ThumbStripViewServices {
    // The flag word of the current view type (none: 0, the plain strip).
    uint32_t (*currentViewTypeFlags)(ProjektInfo* arrangement);
    // The storyboard presentation (none: false).
    bool (*isStoryboard)(ProjektInfo* arrangement);
    // Whether the track shows an audio strip of its own, and that strip's height (none: true, 0).
    bool (*hasOwnAudioStrip)(SampleInfo* track);
    int32_t (*audioStripHeight)();
    // The interruption test (none: a mouse button or key going down interrupts).
    bool (*isPaintInterruptMessage)(const MSG* message);
    // The arranger's redraw-in-progress flag (none: null).
    bool* (*redrawInProgressFlag)();
    // The arranger drawing's performance stopwatch (none: nothing measured).
    void (*startStopwatch)();
    void (*stopStopwatch)();
    // The object's stored thumbnail positions: up to THUMB_STORED_POSITIONS x positions with their
    // source positions (ms); the count (none: 0, no stored positions).
    int32_t (*storedThumbPositions)(const PlayListEntry* object, int32_t* x, int64_t* sourcePositions);
};
void SetThumbStripViewServices(const ThumbStripViewServices* services); // null: none

// The tiles of a paint: their width (the single frame's from the source size, the strip's from
// the aspect), their count (adjusted by the view type's flags; the stored positions give count and
// x positions) and their rectangles, the last one cut at the right edge.
struct ThumbTileParams {
    int32_t left, top, right, bottom;
    int32_t rowHeight;
    bool single; // a single frame: sourceWidth x sourceHeight
    LONG sourceWidth, sourceHeight;
    double aspect; // the strip's aspect
    uint32_t viewFlags;
    bool firstAndLast; // the object's PLE_THUMBS_FIRST_AND_LAST
    bool storyboard;
    int32_t stored; // stored positions (0 none)
    const int32_t* storedX;
};
// The tile width; 0 (and no tiles) when nothing can be laid out.
int32_t LayoutThumbTiles(const ThumbTileParams& params, std::vector<RECT>* tiles);

// The engine's built-in effects of the object at an arrangement position applied to a 24-bit
// bitmap in place (the empty rectangle: the whole bitmap). 1 when the chain ran, 0 when the object
// needs none, -1 for a bitmap it cannot take.
int32_t ApplyPLEBuiltInEffects(BITMAPINFOHEADER* header, BYTE* bits, BITMAPINFOHEADER* alphaHeader,
                               BYTE* alphaBits, uint32_t alphaState, PlayListEntry* object,
                               ProjektInfo* arrangement, int32_t position, uint32_t reserved,
                               const RECT& rect, uint32_t mode, uint32_t runFlags);

// The object's first thumbnail rectangle; aspect outside 0.1 .. 10 is the object's display aspect.
// False without rectangle, object or layout.
bool GetObjectThumbnailRect(RECT* out, PlayListEntry* object, TrackViewState* viewData,
                            const ThumbStripLayout* layout, ProjektInfo* source, const ThumbStripTrack* track,
                            double aspect);

// The object's strip: the result of PaintObjectFrames (0 when nothing could be laid out).
int32_t DrawObjectThumbStrip(HDC dc, PlayListEntry* object, TrackViewState* viewData,
                             const ThumbStripLayout* layout, ProjektInfo* source, HDC secondDc,
                             const ThumbStripTrack* track, int32_t paintMode);

// position -1: the strip across left .. right; else the single frame at that arrangement position.
// THUMB_PAINT_DONE, THUMB_PAINT_INTERRUPTED or THUMB_PAINT_READ_FAILED.
int32_t PaintObjectFrames(HDC dc, ProjektInfo* source, const ThumbStripLayout* layout, int32_t position,
                          int32_t left, int32_t top, int32_t right, int32_t bottom, PlayListEntry* object,
                          ProjektInfo* arrangement, int32_t rowHeight, HDC secondDc,
                          const ThumbStripTrack* track, int32_t paintMode);

// One tile: the bitmap scaled to the thumbnail size (the whole tile) and painted into the tile
// rectangle (a cut tile shows the left part of the picture), with the object's built-in effects on
// a copy when there is an object.
void PaintObjectFrameTile(PlayListEntry* object, int32_t position, ProjektInfo* arrangement,
                          ProjektInfo* source, HDC dc, const RECT& tile, BITMAPINFOHEADER* bitmap,
                          SIZE thumbnailSize, int32_t tileIndex, int32_t tileCount, uint32_t viewTypeFlags,
                          HDC secondDc, const ThumbStripTrack* track, int32_t paintMode);

// True when the user interrupted the paint.
bool PumpPaintMessages(PlayListEntry* object, int32_t paintMode);

// The request callback of the strip: marks the objects showing the delivered frame for redrawing
// and redraws their track views.
class CThreadeGetFramePaintStuffCB : public CFrameCallback {
public:
    explicit CThreadeGetFramePaintStuffCB(ProjektInfo* arrangement) : m_arrangement(arrangement) {}
    // E_INVALIDARG when the reader is no video stream or the arrangement was closed.
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown* sourceReader, DWORD positionLow,
                              DWORD positionHigh) override;

private:
    ProjektInfo* m_arrangement;
};
