// What the model asks of the document and arranger views before they exist: redraw and caption
// requests (recorded per project for the views to pick up), the release of view resources a
// track or object holds, the skin layout points, the draw-mode property table, the program-wide
// view-state word and scrolling the views; and of the neighbouring services the markers call:
// the video monitor's frame (recorded per project), the disc host's chapter hooks and the
// requesters' text prompt (both registered by their owners).
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// Kinds of recorded view requests.
enum TViewRequest : int32_t {
    VR_REDRAW_ARRANGEMENT = 0, // RedrawArrangement
    VR_UPDATE_VIEWS,           // UpdateProjektViews
    VR_UPDATE_CAPTION,         // UpdateProjektCaption
    VR_INVALIDATE_TRACK,       // InvalidateTrackViews (counted on the track's project when known)
    VR_COUNT
};

void RedrawArrangement(ProjektInfo* arrangement, uint32_t flags);
void UpdateProjektViews(ProjektInfo* arrangement, uint32_t flags);
void UpdateProjektCaption(ProjektInfo* project);
// Sets the track's change words so that its row is drawn again (view index or -1 for all).
void InvalidateTrackViews(SampleInfo* track, int32_t viewIndex);

// Requests recorded for the project since the last take (the views take them when they draw).
int32_t GetViewRequestCount(const ProjektInfo* project, TViewRequest kind);
// Returns and clears the project's counts (all kinds).
void TakeViewRequests(const ProjektInfo* project, int32_t counts[VR_COUNT]);
// Forgets everything recorded for the project (done when it is deleted).
void ForgetViewRequests(const ProjektInfo* project);

// View resources of tracks and objects (drawing contexts and cached bitmaps) belong to the views,
// which register their release; without it, nothing is ever created that needs releasing.
struct ViewResourceReleaser {
    void (*releaseTrackDCs)(void* drawContexts);
    void (*releaseBitmap)(void* bitmap);
};
void SetViewResourceReleaser(const ViewResourceReleaser* releaser);
void ReleaseTrackViewDCs(void* drawContexts);
void ReleaseObjectBitmap(void* bitmap);

// Closing an arrangement through its frame window (WM_CLOSE: the window asks to save and ends in
// DeleteProjekt). The views register the closer; false when the arrangement has no live window.
typedef bool (*ArrangementWindowCloser)(ProjektInfo* arrangement);
void SetArrangementWindowCloser(ArrangementWindowCloser closer);
bool CloseArrangementWindow(ProjektInfo* arrangement);

// Points of the skin's layout file; the default when the skin has none.
POINT ReadLayoutPoint(const char* section, const char* key, POINT defaultPoint);
// The skin loader stores the points it reads.
void SetLayoutPoint(const char* section, const char* key, POINT point);
void ClearLayoutPoints();

// The draw-mode property table: one 64-bit property word per draw mode 0..3.
#define DRAWMODE_COUNT 4
#define DRAWMODE_STORYBOARD 0x100ull              // a storyboard-type mode
#define DRAWMODE_DEFAULT 0x10000ull               // the default display mode (second arranger variant)
#define DRAWMODE_ARRANGER 0x2000ull               // the first arranger variant
#define DRAWMODE_SKIP (1ull << 32)                // passed over when cycling to the next mode
#define DRAWMODE_MULTI_LINE (1ull << 33)          // multi-line storyboard
#define DRAWMODE_SINGLE_LINE (1ull << 34)         // single-line storyboard
#define DRAWMODE_KEEPS_LAYOUT_257 (1ull << 35)    // may stay in screen layout 257
// The modes the program starts with: the two arranger variants at 0 and 2, the single-line
// storyboard at 1, the multi-line storyboard at 3 (passed over while it has no window).
uint64_t DefaultDrawModeProperties(int32_t drawMode); // 0 outside 0..3
// The first mode whose word has any of the bits, -1 when none has.
int32_t FirstDrawModeWith(uint64_t bits);
uint64_t GetDrawModeProperties(int32_t drawMode); // 0 outside 0..3
void SetDrawModeProperties(int32_t drawMode, uint64_t properties);

// The program-wide view-state word (bit 0x1000000: the storyboard indicator).
#define VIEWSTATE_STORYBOARD 0x1000000u
uint32_t GetViewStateWord();
void SetViewStateWord(uint32_t word);

// --- Scrolling the views (the follow margin and "scroll so that it shows") ---
// The span of the view keeps its length and stays inside 0..pi_Size; every track of the view
// takes it and the rows whose span changed are drawn again. Nothing for a null row or an
// empty span.
// Moves the span to begin at newStart; true when it moved.
bool ScrollViewTo(ProjektInfo* arrangement, TrackViewState* tvs, int64_t newStart, int redraw);
// Shows the position: nothing when it already lies in the span; else the span is centred on it.
void ScrollTrackView(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position, int32_t mode,
                     int32_t reserved, int redraw);
// Follow margin: the span ends at the position (left) / begins at it (right).
void ScrollViewLeft(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position);
void ScrollViewRight(ProjektInfo* arrangement, TrackViewState* tvs, int32_t position);
// The program's option that the views follow a moving cursor (on by default).
bool GetFollowCursorOption();
void SetFollowCursorOption(bool on);

// --- Video engine: the frame shown in the video monitor ---
// Every request is recorded per project for the monitor to take, and painted by the drawer the
// video engine registers (none: only recorded).
void DrawRealTimeBMPandAvi(ProjektInfo* arrangement, int32_t position, uint32_t flags);
using TRealTimeFrameDrawer = void (*)(ProjektInfo* arrangement, int32_t position, uint32_t flags);
void SetRealTimeFrameDrawer(TRealTimeFrameDrawer drawer); // null: none
void DrawFrameAsync(ProjektInfo* project, int32_t position, int32_t reserved);
// The threaded renderer of the video engine takes the asynchronous draws once it registers;
// until then they are recorded. Null: recorded again.
using AsyncFrameDrawer = void (*)(ProjektInfo* project, int32_t position, int32_t reserved);
void SetAsyncFrameDrawer(AsyncFrameDrawer drawer);
struct FrameRequest {
    int32_t fr_Position; // the last position asked for
    int32_t fr_Async;    // 1 when it came through DrawFrameAsync
    int32_t fr_Count;    // requests since the last take
};
// The project's last frame request and count; false (and nothing taken) when there is none.
bool TakeFrameRequest(const ProjektInfo* project, FrameRequest* request);

// --- Disc authoring host: its chapters follow the markers ---
// The host registers the hooks; without a host no marker carries a chapter.
struct MarkerChapterHooks {
    void (*markerFreed)(MarkerListEntry* marker);
    void (*markerCopied)(MarkerListEntry* newMarker, const MarkerListEntry* source);
};
void SetMarkerChapterHooks(const MarkerChapterHooks* hooks); // null: none
void MarkerChapterFreed(MarkerListEntry* marker);
void MarkerChapterCopied(MarkerListEntry* newMarker, const MarkerListEntry* source);

// --- Requesters: the text prompt ---
// The requesters register the prompt; it writes the typed text (at most size - 1 bytes) into
// result and answers false when cancelled. Without one the prompt counts as cancelled.
typedef bool (*TextPromptFn)(char* result, int32_t size, HWND parent, UINT titleId, const char* initialText);
void SetTextPromptService(TextPromptFn prompt);
// The typed text in result, empty when cancelled (or when no prompt exists).
void PromptText(char* result, int32_t size, HWND parent, UINT titleId, const char* initialText);

// --- The arranger views' geometry and services (registered by the views) ---
// The model calls up into the views through this table; the views fill it when they start. With
// no views registered the answers are the least ones given with each function.

// Hit regions of one object in one row, in client pixels of the arranger window.
enum TObjectRegion : int32_t {
    OR_START_STRIP = 0, // 6 pixels at the left edge, full row height
    OR_END_STRIP,       // 6 pixels at the right edge, full row height
    OR_START_SQUARE,    // 12 x 12 at the bottom left
    OR_END_SQUARE,      // 12 x 12 at the bottom right
    OR_VOLUME,          // the volume (or pitch) handle, 12 wide in the middle
    OR_FADE_IN,         // 12 x 8 at the end of the fade-in
    OR_FADE_OUT,        // 12 x 8 at the start of the fade-out
    OR_EFFECT_SWITCH,   // 10 wide, 10 pixels from the left edge
    OR_MENU_BUTTON,     // 20 x 12 left of the end square
    // the crossfade from the previous clip and into the next: their spans between the edge strips,
    // above the squares' row
    OR_CROSSFADE_START,
    OR_CROSSFADE_END,
    // storyboard clips
    OR_SB_TRANSITION_LEFT,
    OR_SB_TRANSITION_RIGHT,
    OR_SB_PICTURE_EDIT,
    OR_SB_MENU,
    OR_SB_CURSOR,
    OR_SB_TITLE,
    OR_COUNT
};
struct ObjectHitRegions {
    RECT ohr_Rects[OR_COUNT];
    uint32_t ohr_Valid; // bit (1 << region) for each region that exists
};
inline bool HasRegion(const ObjectHitRegions& r, TObjectRegion region) {
    return (r.ohr_Valid >> region) & 1u;
}

// An object's layout in one view; with stage 4 tvl_Rect is its drawing rectangle there.
struct TrackViewLayout {
    RECT tvl_Rect;
    int32_t tvl_Start; // the displayed span of the object
    int32_t tvl_End;
    int32_t tvl_Stage;
};

// The program-wide ruler layout: the ruler lies above the first row of a view; its marker area
// (where the marker flags stand) is the upper rl_MarkerAreaHeight pixels, the grid marker area
// the lower rl_ExtraRulerHeight pixels next to the rows.
struct RulerLayoutRecord {
    int32_t rl_MarkerAreaHeight;
    int32_t rl_ExtraRulerHeight;
    int32_t rl_FlagHalfWidth; // a marker flag reaches this far either side of its x
    int32_t rl_FlagHeight;    // and this far down from the marker area's top + 4
};
#define RULER_MARKER_AREA_HEIGHT 16
#define RULER_EXTRA_HEIGHT 12
#define RULER_FLAG_HALF_WIDTH 5
#define RULER_FLAG_HEIGHT 10
const RulerLayoutRecord& RulerLayout();
// The top pixel of the ruler over a view whose first row is tvs.
int32_t RulerTop(const TrackViewState* firstRow);
// The flag rectangle of a marker at x over the view whose first row is tvs (edges inclusive).
RECT MarkerFlagRect(const TrackViewState* firstRow, int32_t x);

struct ArrangerViewServices {
    // Recomputes ple_TempEndZeit (and the temporary drawing offsets) of a track's objects.
    void (*calcTempObjectBounds)(ProjektInfo* arrangement, SampleInfo* track);
    void (*getObjectDisplaySpan)(const PlayListEntry* object, const TrackViewState* row,
                                 const ProjektInfo* arrangement, int32_t* start, int32_t* end);
    // Fills the regions; the number of regions made.
    int32_t (*calcObjectHitRects)(ObjectHitRegions* regions, const PlayListEntry* object,
                                  const TrackViewState* row, SampleInfo* track, ProjektInfo* arrangement);
    bool (*showsPitchLine)(const PlayListEntry* object);
    int32_t (*positionToViewX)(int32_t position, const TrackViewState* row, const ProjektInfo* arrangement);
    int32_t (*viewXToSnappedPosition)(int32_t x, const TrackViewState* row, ProjektInfo* arrangement);
    int32_t (*calcTrackViewLayout)(TrackViewLayout* layout, const TrackViewState* row,
                                   const PlayListEntry* object, SampleInfo* track, ProjektInfo* arrangement,
                                   int32_t stage, int32_t rowIndex, uint32_t flags);
    bool (*isObjectVisibleInView)(const TrackViewLayout* layout, const PlayListEntry* object,
                                  SampleInfo* track, ProjektInfo* arrangement);
    bool (*isTrackNotDrawn)(SampleInfo* track, ProjektInfo* arrangement);
    void (*showDragGuides)(ProjektInfo* arrangement, int32_t start, int32_t end, int32_t reserved,
                           int32_t flag);
    // The chosen command, 0 when the menu was dismissed or does not exist.
    UINT (*showObjectPopupMenu)(HWND window, int32_t x, int32_t y, UINT menuId, int32_t reserved);
    bool (*getGridLines)(HDC dc, ProjektInfo* arrangement, const TrackViewState* row, int32_t reserved,
                         int32_t* firstPosition, int32_t* step, int32_t* count);
};
void SetArrangerViewServices(const ArrangerViewServices* services); // null: none
bool HasArrangerViewServices();

// Without views: no regions (0).
int32_t CalcObjectHitRects(ObjectHitRegions* regions, const PlayListEntry* object, const TrackViewState* row,
                           SampleInfo* track, ProjektInfo* arrangement);
// Without views: false.
bool ShowsPitchLine(const PlayListEntry* object);
// Without views: the timeline mapping (PositionToViewXClamped / ViewXToPosition).
int32_t PositionToViewX(int32_t position, const TrackViewState* row, const ProjektInfo* arrangement);
int32_t ViewXToSnappedPosition(int32_t x, const TrackViewState* row, ProjektInfo* arrangement);
// Without views: 0 (no layout computed).
int32_t CalcTrackViewLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry* object,
                            SampleInfo* track, ProjektInfo* arrangement, int32_t stage, int32_t rowIndex,
                            uint32_t flags);
// Without views: false.
bool IsObjectVisibleInView(const TrackViewLayout* layout, const PlayListEntry* object, SampleInfo* track,
                           ProjektInfo* arrangement);
// Without views: false (every track's row is drawn).
bool IsTrackNotDrawn(SampleInfo* track, ProjektInfo* arrangement);
// Without views: nothing.
void ShowDragGuides(ProjektInfo* arrangement, int32_t start, int32_t end, int32_t reserved, int32_t flag);
// Without views: 0, no menu.
UINT ShowObjectPopupMenu(HWND window, int32_t x, int32_t y, UINT menuId, int32_t reserved);
// Without views: false and no lines.
bool GetGridLines(HDC dc, ProjektInfo* arrangement, const TrackViewState* row, int32_t reserved,
                  int32_t* firstPosition, int32_t* step, int32_t* count);

// Object popup menus.
#define IDR_MENU_TRANSITIONS 987
#define IDR_MENU_TRANSITIONS_INTRO 1009
#define IDR_MENU_TRANSITIONS_END 1010
#define IDR_POPUPMENU_AVI_DISC 1011
#define IDR_MENU_AUDIO_OBJECT 1013
#define IDR_MENU_TRANSITIONS_ARR 4397
#define IDR_MENU_SETTINGS 920

// The track index the object popup menus act on (-1 none).
void SetMenuTrack(ProjektInfo* arrangement, int32_t trackIndex, int32_t reserved, int32_t flag);
int32_t GetMenuTrack();
