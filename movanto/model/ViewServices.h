// What the model asks of the document and arranger views before they exist: redraw and caption
// requests (recorded per project for the views to pick up), the release of view resources a
// track or object holds, the skin layout points, the draw-mode property table and the
// program-wide view-state word.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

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
