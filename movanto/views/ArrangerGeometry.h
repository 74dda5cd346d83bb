// The arranger views' geometry: where an object lies in a row, its hit regions, the grid lines
// of a view and the mapping between positions and pixels. Painting may change; these stay.
// GUI thread only.
#pragma once

#include "model/ViewServices.h"

#include <cstdint>
#include <functional>

// Region sizes in pixels.
#define HIT_STRIP_WIDTH 6
#define HIT_SQUARE_SIZE 12
#define HIT_HANDLE_WIDTH 12
#define HIT_FADE_HANDLE_HEIGHT 8
#define HIT_PITCH_HANDLE_HEIGHT 8
#define HIT_MENU_BUTTON_WIDTH 20
#define HIT_MENU_BUTTON_HEIGHT 12
#define HIT_EFFECT_SWITCH_WIDTH 10
#define HIT_MIN_OBJECT_WIDTH 12
// Grid lines closer than this are thinned out (every second, fourth ... line).
#define GRID_MIN_PIXELS 4

namespace views {

// The x of a position in the row, not clamped (int64 so that far positions stay ordered).
int64_t PositionX(const TrackViewState& row, int64_t position);

// The services of model/ViewServices.h as the views answer them. Each rectangle is
// {left, top, left + width, top + height}; the mouse code tests them with both ends inside.
int32_t CalcObjectHitRects(ObjectHitRegions* regions, const PlayListEntry* object, const TrackViewState* row,
                           SampleInfo* track, ProjektInfo* arrangement);
void GetObjectDisplaySpan(const PlayListEntry* object, const TrackViewState* row,
                          const ProjektInfo* arrangement, int32_t* start, int32_t* end);
// The temporary ends are the GUI thread's, as the rest of the model: the mix and the renderers
// take an object's end from ple_EndZeit and never call this.
void CalcTempObjectBounds(ProjektInfo* arrangement, SampleInfo* track);
bool ShowsPitchLine(const PlayListEntry* object);
int32_t PositionToViewX(int32_t position, const TrackViewState* row, const ProjektInfo* arrangement);
int32_t ViewXToSnappedPosition(int32_t x, const TrackViewState* row, ProjektInfo* arrangement);
int32_t CalcTrackViewLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry* object,
                            SampleInfo* track, ProjektInfo* arrangement, int32_t stage, int32_t rowIndex,
                            uint32_t flags);
bool IsObjectVisibleInView(const TrackViewLayout* layout, const PlayListEntry* object, SampleInfo* track,
                           ProjektInfo* arrangement);
bool GetGridLines(HDC dc, ProjektInfo* arrangement, const TrackViewState* row, int32_t reserved,
                  int32_t* firstPosition, int32_t* step, int32_t* count);
// Both ends inside, as the hit regions are tested.
inline bool RectHolds(const RECT& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
// The objects of the track whose drawn rectangle in the row holds the point, in track order, each
// with its hit regions, until `accept` takes one: that one, null when none was taken.
PlayListEntry*
FindObjectUnderPoint(ProjektInfo* arrangement, SampleInfo* track, TrackViewState* row, int32_t x, int32_t y,
                     const std::function<bool(PlayListEntry*, const ObjectHitRegions&)>& accept);

// The y of the volume line of an object in its row (65535 at the top, 0 at the bottom).
int32_t VolumeY(const TrackViewState& row, int32_t volume);

} // namespace views
