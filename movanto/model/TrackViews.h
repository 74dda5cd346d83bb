// Track views: the mapping between timeline positions and the pixels of a track row
// (TrackViewState), the row under a point, the visible span of the views, the cursor line over
// all rows and the redraw of the rows whose span changed. GUI thread only.
#pragma once

#include "model/records/SampleInfo.h"
#include "model/Forward.h"

#include <cstdint>

// The five words of a visible span, in the order SetTrackViewSpan takes them.
struct TrackViewSpan {
    int32_t tvsp_ValueTop;
    int32_t tvsp_ValueBottom;
    int32_t tvsp_Start;
    int32_t tvsp_End;
    int32_t tvsp_Extra;
};

// Pixels within which two positions count as near.
#define NEAR_PIXELS 10
#define DISTANCE_NONE 2147483647

// Rows whose views lay their pixels out their own way (the storyboard's equal slots): the views
// answer for such a row, false leaves it the timeline's even mapping. The three mappings below
// ask it first; lengths stay even.
struct RowPixelHooks {
    bool (*positionToX)(const TrackViewState* tvs, double position, int64_t* x);
    bool (*xToPosition)(const TrackViewState* tvs, int32_t x, int64_t* position);
};
void SetRowPixelHooks(const RowPixelHooks* mapping); // null: every row is the timeline's

int32_t PositionToViewXClamped(const TrackViewState* tvs, int32_t position);
// -1 when tvs is null, its width below 1 or its span empty.
int32_t PositionToViewXRounded(const TrackViewState* tvs, double position);
// Never negative: 0 for a negative result, a null tvs or a width below 1.
int32_t ViewXToPosition(const TrackViewState* tvs, int32_t x);
int32_t LengthToPixels(const TrackViewState* tvs, int32_t length);
int32_t PixelsToLength(const TrackViewState* tvs, int32_t pixels);
int32_t ViewYToValue(const TrackViewState* tvs, int32_t y);
int32_t ValueToViewY(const TrackViewState* tvs, int32_t value);
// Both positions map to x pixels less than NEAR_PIXELS apart; false for an unusable tvs.
bool IsNearInPixels(double a, double b, const TrackViewState* tvs);
// 0 inside the row (edges included), else the distance to it; DISTANCE_NONE for a null tvs.
int32_t DistanceToViewRect(const TrackViewState* tvs, int32_t x, int32_t y);
// The row under the point (view 0 first, the shown tracks of each view); null when none.
TrackViewState* HitTestTrackView(ProjektInfo* arrangement, int32_t x, int32_t y, SampleInfo** track);
void SetCurrentViewOfTracks(ProjektInfo* arrangement);
// Stores the span; any change sets TVS_SPAN_CHANGED.
void SetTrackViewSpan(TrackViewState* tvs, const TrackViewSpan& span);
TrackViewSpan GetTrackViewSpan(const TrackViewState* tvs);
// The cursor and range to 0, the range's vertical bounds to half the first track's value range,
// and every view of every track to the whole arrangement with the first track's value range.
void ResetArrangementViews(ProjektInfo* arrangement);
// Copies the first track's span of the view to every other track.
void SyncViewSpan(ProjektInfo* arrangement, int32_t view);
bool NeedsRedraw(const TrackViewState* tvs, int32_t mode);
void CommitDrawnSpan(TrackViewState* tvs, int32_t mode);

// Sets the visible span of one block to the length span (at least 2) around the anchor (a
// negative anchor or one outside the span: around the cursor or the middle), kept in 0..pi_Size.
void ZoomViewAround(ProjektInfo* arrangement, TrackViewState* tvs, int32_t span, int32_t anchor);
// The span a ruler drag last asked for (kept for ZoomCurrentViewTo).
void SetRulerZoomSpan(int32_t span);
int32_t GetRulerZoomSpan();
void ZoomCurrentViewTo(ProjektInfo* arrangement, int32_t anchor);

// Erases the cursor line at the old position and draws it at the new one on every shown row.
void MoveCursorLine(ProjektInfo* arrangement, int32_t newPosition, int32_t oldPosition);
// Redraws the rows that need it (all with mode 0); true when any row was drawn.
bool RedrawChangedViews(ProjektInfo* arrangement, int withMarks, int32_t mode);
