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
#define DRAWMODE_DEFAULT 0x10000ull               // the default display mode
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
// The monitor does not exist yet: the request is recorded per project for it to take.
void DrawRealTimeBMPandAvi(ProjektInfo* arrangement, int32_t position, uint32_t flags);
void DrawFrameAsync(ProjektInfo* project, int32_t position, int32_t reserved);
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
