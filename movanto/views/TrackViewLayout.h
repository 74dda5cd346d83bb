// The layout decisions of the arranger's track views: how many tracks view 0 shows and how tall
// each is. The arithmetic stands alone; the arrangement forms read and write the model's ranges.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace views {

// The shown track range [first, end) for a track area of `height` pixels and at least
// `minimum` pixels a track. With reset the range is chosen afresh (at least 8 tracks asked for,
// an even number kept); without, the range is shrunk only while its tracks are too thin. False
// when no track is shown.
bool FitTrackRange(int32_t trackCount, int32_t height, int32_t minimum, bool reset, int32_t& first, int32_t& end);

// The same on the arrangement's view 0; false without an arrangement.
bool FitVisibleTracks(ProjektInfo* arrangement, int32_t height, int32_t minimum, bool reset);

struct TrackHeightInput {
    int32_t height = 0;       // the track area of view 0
    int32_t first = 0;        // the shown range of view 0
    int32_t end = 0;
    int32_t trackCount = 0;   // tracks of the arrangement
    bool storyboard = false;  // a storyboard-type draw mode
    int32_t layoutKind = 0;   // the arrangement's track layout kind
    bool showHiddenTracks = false;
};

// The row height of the shown tracks (the whole area in a storyboard), at least 1.
int32_t TrackRowHeight(const TrackHeightInput& in);
// The height of each shown track, from `first` on; what is left of the area goes to the track
// the layout names for it.
std::vector<int32_t> ShownTrackHeights(const TrackHeightInput& in);

// Fewer shown tracks: the end comes down by 1, 2 or 4 as more are shown; false with fewer than 2.
bool ShowFewerTracksRange(int32_t& first, int32_t& end);
// More shown tracks: the end goes up by 1, 2 or 4; kept when the rows would be lower than the
// minimum; an end past the tracks is cut and the start moves up by what was cut.
bool ShowMoreTracksRange(int32_t& first, int32_t& end, int32_t trackCount, int32_t height, int32_t minimumRow);

// The skin margins around the track views: the widths of the left and right top edges, the
// height of the top edge and of the bottom edge.
struct ViewEdges {
    int32_t leftTopEdgeWidth = 0;
    int32_t topEdgeHeight = 0;
    int32_t rightTopEdgeWidth = 0;
    int32_t bottomEdgeHeight = 0;
};
// The track view rectangles inside the draw area for 1 to 3 views: view 0 inside the edges (the
// area's own height when the edges leave none), view 1 the rendered picture when there is one,
// view 2 the right half beside it. Other view counts only move view 0 by the left margin.
void CalcViewRects(const RECT& area, int32_t viewCount, const ViewEdges& edges, const SIZE* picture,
                   RECT rects[3]);
// The video thumbnail height for a view 0 of that height.
int32_t ThumbnailHeightFor(const RECT& view0);

} // namespace views
