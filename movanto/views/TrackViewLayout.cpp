/*
 * Turns pixel heights and track counts into shown track ranges, row heights and view rectangles.
 * FitTrackRange chooses or shrinks a range, and FitVisibleTracks runs it on the arrangement and
 * stores the result there. The fewer and more steps change a range the caller holds, and
 * ShownTrackHeights then divides the area over such a range, using TrackRowHeight as its unit.
 * Apart from FitVisibleTracks, everything works on its arguments alone and keeps no state.
 */
#include "views/TrackViewLayout.h"

#include "model/records/ProjektInfo.h"

#include <algorithm>

namespace views {

bool FitTrackRange(int32_t trackCount, int32_t height, int32_t minimum, bool reset, int32_t& first, int32_t& end) {
    if (minimum <= 0 || height <= 0)
        return false;
    if (reset) {
        // As many tracks as fit at 1.25 times the minimum (height / (minimum * 1.25), that is
        // 4 * height / (5 * minimum), truncated), at least 8 and at most all of them. The
        // division is needed only when fewer than all of them fit.
        const int32_t tracks = std::max(trackCount, 0);
        int32_t count = tracks;
        // Compared in 64 bits so the products cannot overflow. With height 400, minimum 20 and 40
        // tracks, 1600 is below 4000, so the count becomes 1600 / 100 = 16.
        if (tracks > 8 && int64_t{height} * 4 < int64_t{minimum} * 5 * tracks)
            count = std::max(static_cast<int32_t>(int64_t{height} * 4 / (int64_t{minimum} * 5)), 8);
        // Whole pixels a track: the count stays unless the tracks would be thinner than one
        // pixel (height / (height / count) is never below count), and is made even.
        count = std::min(height, count) & ~1;
        // The range keeps its old start if it can; past the last track the end is cut and the
        // start moves back to keep the count. With first 30, count 16 and 40 tracks, 46 is cut to
        // 40 and first becomes 24.
        const int64_t wanted = int64_t(first) + count;
        end = wanted < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(wanted, trackCount));
        first = std::max(0, end - count);
    }
    if (first >= end)
        return false;
    // Every track has at least one pixel.
    if (minimum == 1)
        return true;
    for (;;) {
        const int32_t pixels = std::max(1, height / (end - first));
        // Four tracks or fewer are accepted however thin they are.
        if (end <= 4 || pixels <= 1 || pixels >= minimum)
            return true;
        // Too thin: fewer tracks from the first one on, an even number of them.
        first = 0;
        // The end is halved, not the number shown, because the range now starts at 0. For 6 to 22
        // with height 200 and minimum 20, rows of 12 pixels are too thin: end goes 22, 11, made
        // even 12 (16 pixels), then 6 (33 pixels), which fits.
        end = end > 8 ? end / 2 : end - 2;
        if (end & 1)
            ++end;
        if (end <= 0) {
            end = 0;
            return false;
        }
        if (end < 3)
            return true;
    }
}

bool FitVisibleTracks(ProjektInfo* a, int32_t height, int32_t minimum, bool reset) {
    if (!a)
        return false;
    int32_t first = a->pi_ViewFirstTrack[0], end = a->pi_ViewLastTrack[0];
    const bool shown = FitTrackRange(a->pi_SampleInfoList.count, height, minimum, reset, first, end);
    // Written back even when the result is false, so the model can then hold an empty range.
    a->pi_ViewFirstTrack[0] = first;
    a->pi_ViewLastTrack[0] = end;
    return shown;
}

int32_t TrackRowHeight(const TrackHeightInput& in) {
    if (in.storyboard)
        return std::max(1, in.height);
    const int32_t shown = in.end - in.first;
    // An empty range takes the whole height, which also avoids dividing by zero.
    return std::max(1, shown > 0 ? in.height / shown : in.height);
}

std::vector<int32_t> ShownTrackHeights(const TrackHeightInput& in) {
    std::vector<int32_t> heights;
    if (in.end <= in.first)
        return heights;
    const int32_t row = TrackRowHeight(in);
    // These kinds give track 0 two rows and track 3 none. With height 600 and tracks 0 to 5 the
    // row is 100 and the heights are 200, 100, 100, 0, 100, 100.
    const bool wide = in.layoutKind == 2 || in.layoutKind == 4;
    const bool eightShown = wide && !in.showHiddenTracks && in.trackCount == 8;
    // The sum handed out so far; the track that takes the rest absorbs the rounding, as in 33, 33,
    // 34 for a height of 100 and three tracks.
    int32_t given = 0;
    for (int32_t i = in.first; i < in.end; ++i) {
        const bool last = i == in.end - 1;
        int32_t h;
        if (in.storyboard)
            h = i == 0 ? in.height : 0;
        else if (eightShown) {
            // The cases are absolute track numbers. With height 800 and all eight tracks in range
            // the row is 100, giving 300, 150, 150, 0, 200 and three zeros; track 4 takes the
            // rest.
            switch (i) {
            case 0: h = 3 * row; break;
            case 1:
            case 2: h = static_cast<int32_t>(1.5 * row); break;
            case 4: h = in.height - given; break;
            default: h = 0; break;
            }
        } else if (wide)
            h = i == 3 ? 0 : last ? in.height - given : i == 0 ? 2 * row : row;
        else
            h = last ? in.height - given : row;
        heights.push_back(h);
        given += h;
    }
    return heights;
}

bool ShowFewerTracksRange(int32_t& first, int32_t& end) {
    const int32_t shown = end - first;
    if (shown < 2)
        return false;
    // Two shown become 1, three become 1, eight become 6 and nine become 5, so at least one track
    // stays.
    end -= shown < 3 ? 1 : shown <= 8 ? 2 : 4;
    return true;
}

bool ShowMoreTracksRange(int32_t& first, int32_t& end, int32_t trackCount, int32_t height, int32_t minimumRow) {
    const int32_t shown = end - first;
    if (shown < 1)
        return false;
    int32_t newEnd = end + (shown == 1 ? 1 : shown > 7 ? 4 : 2);
    int32_t newFirst = first;
    if (newEnd > trackCount) {
        // With 10 to 18 shown of 20 tracks, the end would be 22; it is cut to 20 and the start
        // moves to 8, so 12 are shown.
        newFirst = std::max(0, newFirst - (newEnd - trackCount));
        newEnd = trackCount;
    }
    // The first test refuses when no track was gained and also guarantees a divisor above zero.
    // The caller's range is written only after both tests pass.
    if (newEnd - newFirst <= shown || height / (newEnd - newFirst) < minimumRow)
        return false;
    first = newFirst;
    end = newEnd;
    return true;
}

void CalcViewRects(const RECT& area, int32_t viewCount, const ViewEdges& e, const SIZE* picture, RECT rects[3]) {
    const LONG lm = e.leftTopEdgeWidth - 4, tm = e.topEdgeHeight, rm = e.rightTopEdgeWidth - 4,
               bm = e.bottomEdgeHeight - 4;
    // Reads the top of rects[1] as the caller passed it, before the next step may replace that
    // rectangle, so the order matters.
    if (viewCount == 3)
        rects[2] = RECT{area.left + (area.right - area.left) / 2 + 3, rects[1].top, area.right, area.bottom};
    if ((viewCount == 2 || viewCount == 3) && picture && picture->cx > 0 && picture->cy > 0)
        rects[1] = RECT{0, 0, picture->cx, picture->cy};
    if (viewCount >= 1 && viewCount <= 3) {
        rects[0] = RECT{area.left + lm, area.top + tm, area.right - rm - 4, area.bottom - bm};
        if (rects[0].bottom < rects[0].top) {
            rects[0].top = area.top;
            rects[0].bottom = area.bottom;
        }
    } else {
        rects[0].left += lm;
        rects[0].right += lm;
    }
}

int32_t ThumbnailHeightFor(const RECT& view0) {
    // A view 400 pixels high gives 88; below 52 pixels the result is zero or negative.
    return (view0.bottom - view0.top) / 4 - 12;
}

} // namespace views
